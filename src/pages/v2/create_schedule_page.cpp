/*
 * Runs a three-step wizard that schedules a bulk message to contacts, typed numbers or groups. The
 * constructor builds the step pages side by side in a sliding strip, then starts loading both
 * lists. The footer button validates the step shown and moves on; leaving the first step copies
 * the ticked names into the numbers box, and the last step uploads the message and shows the
 * outcome in a dialog. Choices live in the page's fields and in the two check list models, and the
 * refresh methods redraw the widgets from them, so a handler changes the state first and refreshes
 * afterwards.
 */
#include "pages/v2/create_schedule_page.h"

#include "api/broadcast_endpoints.h"
#include "api/bulk_schedule_endpoints.h"
#include "api/socket_service.h"
#include "model/file_attachment.h"
#include "pages/mobile_dashboard.h"
#include "pages/v2/busy_spinner.h"
#include "pages/v2/media_attachment_button.h"
#include "pages/v2/media_attachment_controller.h"
#include "pages/v2/media_attachment_preview.h"
#include "platform/dialogs.h"
#include "platform/flow_layout.h"
#include "platform/future_utils.h"
#include "platform/navigator.h"
#include "platform/pickers.h"
#include "theme/app_colors.h"
#include "theme/app_type.h"
#include "utils/progress_hud.h"
#include "widgets/cc_background.h"
#include "widgets/cc_buttons.h"
#include "widgets/cc_check_list.h"
#include "widgets/cc_chip.h"
#include "widgets/cc_common.h"
#include "widgets/cc_drop_down.h"
#include "widgets/cc_overlay.h"
#include "widgets/cc_panel.h"
#include "widgets/cc_search_field.h"
#include "widgets/cc_segmented_control.h"
#include "widgets/cc_snack.h"
#include "widgets/cc_stepper.h"
#include "widgets/cc_text_field.h"
#include "widgets/styled_label.h"

#include <QEvent>
#include <QGridLayout>
#include <QStyle>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QVariantAnimation>

using namespace ScheduleWizard;

namespace {

// Milliseconds for a whole slide, whatever the distance; _goTo uses 0 instead when motion is
// reduced.
constexpr int kSlideMs = 300;
constexpr int kGroupSnackMs = 3000;

// Captions and titles stand on the overlay's dark scrim.
const TextStyle& captionStyle()
{
    // Built on the first call and kept for the life of the process, so the returned reference
    // stays valid for every caption.
    static const TextStyle style = AppType::overline().withColor(AppColors::goldLight);
    return style;
}

StyledLabel* caption(const QString& text, QWidget* parent, const QString& name = {})
{
    auto* l = new StyledLabel(text, captionStyle(), parent);
    if (!name.isEmpty()) l->setObjectName(name);
    return l;
}

StyledLabel* sectionTitle(const QString& text, QWidget* parent)
{
    return new StyledLabel(text, AppType::titleMd().withColor(AppColors::cream), parent);
}

QLabel* centredMessage(const QString& text, QWidget* parent)
{
    auto* l = new StyledLabel(text, AppType::body().withColor(AppColors::faint), parent);
    l->setAlignment(Qt::AlignCenter);
    return l;
}

// Runs an action on each event of one type that reaches a widget (a click on a read-only field,
// a resize of the step strip).
class EventHook : public QObject {
public:
    // The hook is a child of the object it watches, so it is deleted along with it and the callers
    // keep no pointer. The action must not outlive what it captures; here the hooks sit on widgets
    // inside the page.
    EventHook(QObject* watched, QEvent::Type type, std::function<void()> action)
        : QObject(watched), m_type(type), m_action(std::move(action))
    {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // The action runs before the widget handles the event itself, and returning false lets the
        // event carry on to the widget as usual. For a resize that is early enough, as the widget
        // already has its new size when the event arrives.
        if (event->type() == m_type) m_action();
        return false;
    }

private:
    QEvent::Type m_type;
    std::function<void()> m_action;
};

// A row's key is a letter plus its position in the loaded list: the fourth contact is "c3", the
// fourth group "g3". Keys are therefore only meaningful for the list they were made from, and the
// rows must be rebuilt whenever that list is replaced.
QString contactKey(int index) { return QStringLiteral("c") + QString::number(index); }
QString groupKey(int index) { return QStringLiteral("g") + QString::number(index); }

// Wraps a step's content so that it scrolls vertically when the window is too low. The content
// follows the viewport's width, so no horizontal bar is needed, and the scroll area takes
// ownership of it. The backgrounds stay transparent to let the overlay show through.
QScrollArea* scrolling(QWidget* content, QWidget* parent)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setFocusPolicy(Qt::NoFocus);  // a click on the page leaves the keys in its field
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    scroll->setWidget(content);
    // This has to come after setWidget, which switches the content's background filling on; set
    // earlier, it would be undone and the content would paint an opaque block.
    content->setAutoFillBackground(false);
    return scroll;
}

} // namespace

CreateScheduledMessage::CreateScheduledMessage(QWidget* parent)
    : QWidget(parent), m_socket(&SocketService::instance())
{
    setObjectName(QStringLiteral("createSchedule"));
    // Every week day starts unchosen.
    for (const QString& day : weekDays()) _selectedDays.insert(dayNumber(day), false);
    // Created before the steps, since _buildMessageStep hands this pointer to the preview and the
    // attach button.
    _attachmentController = new MediaAttachmentController([this](const MediaAttachmentList&) { _refresh(); }, this);

    m_pages = new QWidget;
    m_pages->setObjectName(QStringLiteral("stepPages"));
    // A page's position in this list is its step number, which _currentStep and m_offset count
    // from 0. The entries of a braced list are built from left to right, so the recipients step
    // with its two models comes first.
    m_stepPages = {_buildRecipientsStep(), _buildMessageStep(), _buildScheduleStep()};
    for (QWidget* page : m_stepPages) page->setParent(m_pages);
    m_slide = new QVariantAnimation(this);
    m_slide->setDuration(kSlideMs);
    m_slide->setEasingCurve(QEasingCurve::InOutCubic);
    // m_offset is the step strip's position: the step shown, or between two while sliding.
    const auto place = [this] {
        const qreal offset = m_offset;
        for (int i = 0; i < m_stepPages.size(); ++i) {
            QWidget* page = m_stepPages[i];
            // Each page lies one full width from the next, shifted by the offset. With a width of
            // 400 and an offset of 0.25, page 0 starts at -100, page 1 at 300 and page 2 at 700;
            // page 2 is 1.75 steps away and is hidden. At a whole offset both neighbours are
            // exactly 1.0 away, so just one page is visible.
            page->setGeometry(int(std::round((i - offset) * m_pages->width())), 0, m_pages->width(), m_pages->height());
            // Only the shown step (and, while sliding, its neighbour) takes part: focus never goes
            // into a page out of view.
            page->setVisible(std::abs(i - offset) < 1.0);
        }
    };
    connect(m_slide, &QVariantAnimation::valueChanged, this, [this, place](const QVariant& value) {
        m_offset = value.toReal();
        place();
    });
    // Snaps the offset to the whole step, so no rounding left over from the easing can keep a
    // neighbour visible.
    connect(m_slide, &QVariantAnimation::finished, this, [this, place] {
        m_offset = _currentStep;
        place();
    });
    // The pages have no layout, so this hook is what gives them their geometry, both at the first
    // resize and whenever the window changes, even in the middle of a slide.
    new EventHook(m_pages, QEvent::Resize, place);

    m_stepper = new CCStepper({{QStringLiteral("Recipients"), QStringLiteral("Message"), QStringLiteral("Schedule")}, 1});
    m_footer = new CCPrimaryButton({QStringLiteral("Continue"), [this] { _nextStep(); }, true, std::nullopt, true, 52});
    m_footer->setObjectName(QStringLiteral("footerButton"));
    m_scaffold = new CCOverlayScaffold({QStringLiteral("New schedule"), m_pages, m_stepper, m_footer, [this] { _previousStep(); }});
    m_hud = new ProgressHUD(m_scaffold, true, 0.3, ProgressHUD::kGrey, this);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(m_hud);

    // _refresh uses the stepper, the footer and the widgets of all three steps without null
    // checks, so it can only run once everything above exists. The loads come last because their
    // callbacks call it too.
    _refresh();
    _loadDeskContacts();
    _loadGroups();
}

CreateScheduledMessage::~CreateScheduledMessage()
{
    if (_attachmentController) _attachmentController->dispose();
}

// --- loading ---

void CreateScheduledMessage::_loadDeskContacts()
{
    _isLoadingContacts = true;
    _refreshBusy();
    cc::whenDone(BroadcastEndpoints::getContacts(), this, [this](const QFuture<RowsResult>& f) {
        std::optional<QList<Contact>> contacts;
        // resultCount is checked before result is read, because a future that failed or was
        // cancelled holds no result. The other callbacks of this page follow the same rule.
        if (f.resultCount() > 0 && f.result().isRows()) contacts = contactsFrom(f.result().rows);
        // Contacts that cannot be had leave the tab empty ("No contacts found"); numbers can still be
        // typed on the next step.
        _contacts = contacts.value_or(QList<Contact>());
        QList<CCCheckListRow> rows;
        rows.reserve(_contacts.size());
        for (int i = 0; i < _contacts.size(); ++i) {
            const Contact& c = _contacts[i];
            rows.append({contactKey(i), c.name, c.username.value_or(QString()), CCCheckListRow::Kind::Contact,
                         contactTint(c.name), QString(), i});
        }
        // _contacts has already been replaced here, so the keys of the new rows and the list they
        // index belong together when selectedContacts looks them up.
        m_contactsModel->setRows(rows);
        _isLoadingContacts = false;
        _refresh();
    });
}

void CreateScheduledMessage::_loadGroups()
{
    _isLoadingGroups = true;
    _refreshBusy();
    cc::whenDone(BulkScheduleEndpoints::getGroups(), this, [this](const QFuture<RowsResult>& f) {
        QString problem;
        std::optional<QList<Group>> groups;
        const bool isList = f.resultCount() > 0 && f.result().isRows();
        if (isList) groups = groupsFrom(f.result().rows, &problem);
        // No sample groups stand in: a group that does not exist must never be offered.
        _groups = groups.value_or(QList<Group>());
        QList<CCCheckListRow> rows;
        for (int i = 0; i < _groups.size(); ++i) {
            CCCheckListRow row{groupKey(i), _groups[i].name, QString(), CCCheckListRow::Kind::Group, AppColors::green, QString(), i};
            // A group that cannot be ticked is still listed, so the operator sees that it exists
            // but cannot choose it as a recipient.
            row.tickable = _groups[i].canTick();
            rows.append(row);
        }
        m_groupsModel->setRows(rows);
        // Cleared before _refresh, because _refreshLists keeps the spinner in front for as long as
        // this flag is set.
        _isLoadingGroups = false;
        _refresh();
        // Two failures are told apart: no list came back at all, or a list came back that
        // groupsFrom could not turn into groups, in which case its reason is added to the text. An
        // empty but valid list shows no snack, just the "No groups found" message.
        if (!isList) _snack(QStringLiteral("Failed to load groups."), kGroupSnackMs);
        else if (!groups) _snack(QStringLiteral("Error loading groups: ") + problem, kGroupSnackMs);
    });
}

// Both models get the query, so the filter still holds after a change of tab. The lists are
// refreshed afterwards because a query that matches nothing has to swap the list for its message.
void CreateScheduledMessage::_filterItems()
{
    const QString q = m_search->controller()->text();
    m_contactsModel->setQuery(q);
    m_groupsModel->setQuery(q);
    _refreshLists();
}

QList<Contact> CreateScheduledMessage::selectedContacts() const
{
    QList<Contact> out;
    // Drops the leading letter and reads the rest as an index, so "c12" gives contact 12. The
    // contacts come in the order in which the model returns its keys.
    for (const QString& key : m_contactsModel->selectedKeys()) out << _contacts.value(key.mid(1).toInt());
    return out;
}

// Walks the loaded groups rather than the model's keys, so the result keeps the loaded order
// whatever order they were ticked in. isSelected is set on the copies only; the model remains the
// one place that knows what is ticked, and _groups is left as loaded.
QList<Group> CreateScheduledMessage::selectedGroups() const
{
    QList<Group> out;
    for (int i = 0; i < _groups.size(); ++i)
        if (m_groupsModel->isSelected(groupKey(i))) {
            Group g = _groups[i];
            g.isSelected = true;
            out << g;
        }
    return out;
}

void CreateScheduledMessage::selectTab(int index)
{
    _isGroupTab = index == 1;
    _refresh();
}

// --- steps ---

bool CreateScheduledMessage::_validateCurrentStep()
{
    const auto refuse = [this](const QString& text) {
        _snack(text);
        return false;
    };
    switch (_currentStep) {
    case 0:
        // Only the group tab insists on a tick. On the contacts tab the operator may go on with
        // none and type numbers in the next step; whether there is any recipient at all is checked
        // on submission.
        if (_isGroupTab && selectedGroups().isEmpty()) return refuse(QStringLiteral("Please select at least one group"));
        return true;
    case 1:
        // An attachment alone is enough, and text made only of spaces or line breaks counts as
        // empty.
        if (m_message->text().trimmed().isEmpty() && !_attachmentController->hasAttachments())
            return refuse(QStringLiteral("Please enter a message"));
        return true;
    default:
        if (_date.isEmpty()) return refuse(QStringLiteral("Please select a date"));
        if (_time.isEmpty()) return refuse(QStringLiteral("Please select a time"));
        // Days matter only for the recurrence types that repeat on chosen days. The map holds an
        // entry for each week day from the start, so its values are tested rather than its size.
        if (needsDays(_recurrenceType) && !std::any_of(_selectedDays.cbegin(), _selectedDays.cend(), [](bool b) { return b; }))
            return refuse(QStringLiteral("Please select at least one day"));
        return true;
    }
}

// Fills the numbers box from the ticks of the current tab when the first step is left. Example:
// contacts are ticked and the box is filled, then the operator goes back, unticks them all and
// continues; nothing is ticked but m_boxFromTicks is still true, so the box is emptied. Had the
// operator typed the text, the flag would be false and the text would stay.
void CreateScheduledMessage::_initializeContactData()
{
    QString fill;
    bool fromTicks = false;
    if (!_isGroupTab && !m_contactsModel->selectedKeys().isEmpty()) {
        fill = contactLines(selectedContacts());
        fromTicks = true;
    } else if (_isGroupTab && !selectedGroups().isEmpty()) {
        QStringList names;
        for (const Group& g : selectedGroups()) names << g.name;
        fill = names.join(QLatin1Char('\n'));
        fromTicks = true;
    }
    // Numbers the operator typed stay unless ticks have something to put in their place; what
    // earlier ticks put there goes.
    if (!fromTicks && !m_boxFromTicks) return;
    // Raised around setText so that the box's change handler does not take this fill for typing by
    // the operator.
    m_fillingBox = true;
    m_numbers->setText(fill);
    m_fillingBox = false;
    m_boxFromTicks = fromTicks;
}

void CreateScheduledMessage::_nextStep()
{
    // Nothing happens while the page is busy, which also keeps a second press from submitting
    // twice. Validation comes before the box is filled, so a refused step leaves the box as it
    // was.
    if (isBusy() || !_validateCurrentStep()) return;
    if (_currentStep == 0) _initializeContactData();
    if (_currentStep < 2) return _goTo(_currentStep + 1);
    _submitScheduledMessage();
}

void CreateScheduledMessage::_previousStep()
{
    // Only a submission blocks going back; the operator may leave while the lists are still
    // loading. On the first step the page is popped only if it is the navigator's current page, so
    // a late call cannot close a different page.
    if (_isSubmitting) return;
    if (_currentStep == 0) {
        if (Navigator* navigator = Navigator::of(this); navigator && navigator->currentPage() == this) navigator->pop();
        return;
    }
    _goTo(_currentStep - 1);
}

void CreateScheduledMessage::_goTo(int step)
{
    // Stopping first and starting from m_offset lets a new slide take over a running one without a
    // jump: going back when the strip has reached 0.4 slides from 0.4 to 0. _currentStep changes
    // at once, so the footer and the stepper show the target step while the pages are still
    // moving.
    m_slide->stop();
    _currentStep = step;
    m_slide->setStartValue(m_offset);
    m_slide->setEndValue(qreal(step));
    m_slide->setDuration(ccReduceMotion(this) ? 0 : kSlideMs);
    m_slide->start();
    _refresh();
}

// --- the schedule step ---

void CreateScheduledMessage::chooseRecurrence(const QString& value)
{
    _recurrenceType = value;
    _refreshScheduleStep();
}

void CreateScheduledMessage::toggleDay(const QString& day)
{
    const int n = dayNumber(day);
    // A name that is no week day has number 0 and is ignored; otherwise it would add an entry that
    // the validation and the recurrence text would count as a day.
    if (n == 0) return;
    _selectedDays[n] = !_selectedDays.value(n);
    _refreshScheduleStep();
}

void CreateScheduledMessage::setTimezone(const QString& name)
{
    _timezone = name.isEmpty() ? kDefaultTimezone : name;
    _refreshScheduleStep();
}

// Opens the date picker and stores the choice as text, year first and zero-padded. The returned
// future resolves whether a date was picked or the picker was closed, and closing it keeps the
// earlier date. _selectTime works in the same way.
QFuture<void> CreateScheduledMessage::_selectDate()
{
    const QDate today = QDate::currentDate();
    cc::Deferred<void> done;
    cc::whenDone(Pickers::instance().pickDate(today, QDate(2000, 1, 1), movingLastDate(QDate(2030, 1, 1), today), window()),
                 this, [this, done](const QFuture<std::optional<QDate>>& f) {
                     if (f.resultCount() > 0 && f.result()) {
                         _date = f.result()->toString(QStringLiteral("yyyy-MM-dd"));
                         _refreshScheduleStep();
                     }
                     done.resolve();
                 });
    return done.future();
}

QFuture<void> CreateScheduledMessage::_selectTime()
{
    cc::Deferred<void> done;
    cc::whenDone(Pickers::instance().pickTime(QTime::currentTime(), window()), this,
                 [this, done](const QFuture<std::optional<QTime>>& f) {
                     if (f.resultCount() > 0 && f.result()) {
                         _time = formatTimeOfDay(*f.result());
                         _refreshScheduleStep();
                     }
                     done.resolve();
                 });
    return done.future();
}

// Collects the numbers of the ticked days and leaves the wording to the wizard's rules. The first
// and third week days give 1 and 3. Days ticked earlier are passed along even when the current
// type does not repeat on days.
QString CreateScheduledMessage::recurrenceText() const
{
    QList<int> days;
    for (auto it = _selectedDays.cbegin(); it != _selectedDays.cend(); ++it)
        if (it.value()) days << it.key();
    return ScheduleWizard::recurrenceText(_recurrenceType, _time, days, _date);
}

// Decides who receives the message. On the group tab it is the ids of the ticked groups, and the
// box, which shows their names, is not read. On the contacts tab ticked contacts win over the box,
// and the box's text is parsed only when nothing is ticked.
QStringList CreateScheduledMessage::recipients() const
{
    if (_isGroupTab) {
        QStringList ids;
        for (const Group& g : selectedGroups()) ids << g.id;
        return ids;
    }
    const QString box = m_numbers->text();
    const QList<Contact> ticked = selectedContacts();
    if (!ticked.isEmpty() || box.isEmpty()) return contactRecipients(ticked);
    return typedRecipients(box);
}

// --- submission ---

void CreateScheduledMessage::_submitScheduledMessage()
{
    if (_date.isEmpty() || _time.isEmpty()) return;
    // Stays set until the result dialog is closed, so going back is blocked for the whole upload
    // and while the dialog is open. The early exit below has to clear it itself, or the page would
    // stay locked.
    _isSubmitting = true;
    _refreshBusy();
    const QStringList to = recipients();
    if (to.isEmpty()) {
        _isSubmitting = false;
        _refreshBusy();
        _snack(QStringLiteral("Please select or enter at least one phone number"));
        return;
    }
    const auto files = FileAttachment::fromAttachments(_attachmentController->attachments());
    cc::whenDone(BulkScheduleEndpoints::addScheduleMessage(recurrenceText(), _timezone, to, m_message->text(), files,
                                                           _isGroupTab),
                 this, [this](const QFuture<ScheduleUpload>& f) {
                     // A future that ended without a result is reported through a
                     // default-constructed upload, so the dialog appears in that case as well and
                     // the page is released.
                     const ScheduleUpload upload = f.resultCount() > 0 ? f.result() : ScheduleUpload{};
                     // The backend is told to look at its jobs whatever the answer.
                     m_socket->scheduleMessage();
                     _showResult(upload.accepted, upload.unsent);
                 });
}

void CreateScheduledMessage::_showResult(bool ok, const QString& unsent)
{
    AlertOptions o;
    o.title = QStringLiteral("Morvik");
    // An upload that never left the console says why: it is no refusal of the backend's, and
    // pressing again may well work (a keyring that was busy, a file put back).
    o.message = ok                 ? QStringLiteral("Message scheduled successfully!")
                : unsent.isEmpty() ? QStringLiteral("Failed to schedule message")
                                   : QStringLiteral("The message was not scheduled. ") + unsent;
    AlertButton button(QStringLiteral("OK"), true);
    button.objectName = QStringLiteral("okButton");
    o.buttons = {button};
    o.objectName = QStringLiteral("scheduleResultDialog");
    // Closing the dialog in any way counts as OK, so a success can never be scheduled twice.
    cc::whenDone(AlertDialog::ask(this, o), this, [this, ok](const QFuture<QVariant>&) {
        // The page is released before a success replaces the screen. After a failure it stays on
        // the last step with everything still filled in, ready for another try.
        _isSubmitting = false;
        _refreshBusy();
        if (ok) MobileDashboard::replaceScreen(this);
    });
}

void CreateScheduledMessage::_snack(const QString& text, int durationMs)
{
    SnackOptions options;
    options.durationMs = durationMs;
    ccSnack(this, text, SnackTone::Neutral, options);
}

// --- the screen ---

QWidget* CreateScheduledMessage::_buildRecipientsStep()
{
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(16, 16, 16, 0);
    column->setSpacing(12);
    // The tabs start without segments; _refreshLists supplies their names and counts and passes
    // this handler on each time.
    m_tabs = new CCSegmentedControl({{}, 0, [this](int index) { selectTab(index); }}, page);
    column->addWidget(m_tabs);
    m_search = new CCSearchField({QStringLiteral("Search…"), {}, [this] { m_search->controller()->clear(); }}, page);
    // Every change of the text filters, typed or set (the clear button too).
    connect(m_search->controller(), &QLineEdit::textChanged, this, [this] { _filterItems(); });
    column->addWidget(m_search);
    m_listCaption = caption(QString(), page, QStringLiteral("recipientsCaption"));
    column->addWidget(m_listCaption);

    m_contactsModel = new CCCheckListModel(this);
    m_groupsModel = new CCCheckListModel(this);
    // A tick refreshes the whole page, not just the lists, because the caption and the read-only
    // state of the numbers box on the next step depend on it.
    connect(m_contactsModel, &CCCheckListModel::selectionChanged, this, [this] { _refresh(); });
    connect(m_groupsModel, &CCCheckListModel::selectionChanged, this, [this] { _refresh(); });

    m_contactsStack = new QStackedWidget;
    m_noContacts = centredMessage(QStringLiteral("No contacts found"), m_contactsStack);
    m_contactsView = new CCCheckListView(m_contactsModel, m_contactsStack);
    m_contactsView->setObjectName(QStringLiteral("contactsList"));
    m_contactsStack->addWidget(m_noContacts);
    m_contactsStack->addWidget(m_contactsView);

    m_groupsStack = new QStackedWidget;
    auto* spinnerBox = new QWidget(m_groupsStack);
    auto* spinnerLayout = new QVBoxLayout(spinnerBox);
    spinnerLayout->addWidget(new BusySpinner(28, AppColors::green, spinnerBox), 0, Qt::AlignCenter);
    m_noGroups = centredMessage(QStringLiteral("No groups found"), m_groupsStack);
    m_groupsView = new CCCheckListView(m_groupsModel, m_groupsStack);
    m_groupsView->setObjectName(QStringLiteral("groupsList"));
    // The spinner must be added first: _refreshLists reaches it by index 0, while the other two
    // pages are reached by pointer.
    m_groupsStack->addWidget(spinnerBox);
    m_groupsStack->addWidget(m_noGroups);
    m_groupsStack->addWidget(m_groupsView);

    m_listStack = new QStackedWidget(page);
    m_listStack->addWidget(m_contactsStack);
    m_listStack->addWidget(m_groupsStack);
    column->addWidget(CCOverlayScaffold::surface(m_listStack, page), 1);
    return page;
}

QWidget* CreateScheduledMessage::_buildMessageStep()
{
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);
    m_preview = new MediaAttachmentPreview(_attachmentController, 120, content);
    column->addWidget(m_preview);
    m_boxCaption = caption(QString(), content, QStringLiteral("boxCaption"));
    column->addWidget(m_boxCaption);
    CCTextField::Options box;
    box.lines = 4;
    box.mono = true;
    box.followsDirection = false;
    // Any change that _initializeContactData did not make marks the text as the operator's own,
    // which protects it from being cleared later.
    box.onChanged = [this](const QString&) {
        if (!m_fillingBox) m_boxFromTicks = false;
    };
    m_numbers = new CCTextField(box, content);
    m_numbers->setObjectName(QStringLiteral("numbersBox"));
    m_numbers->textEdit()->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    // Read-only (filled from ticks), its text is a shade lighter.
    m_numbers->textEdit()->setStyleSheet(m_numbers->textEdit()->styleSheet() +
                                         QStringLiteral(" QPlainTextEdit:read-only { color: %1; }").arg(AppColors::muted.name()));
    column->addWidget(m_numbers);
    column->addWidget(caption(QStringLiteral("MESSAGE"), content));
    CCTextField::Options message;
    message.lines = 4;
    message.hint = QStringLiteral("Type your message…");
    m_message = new CCTextField(message, content);
    m_message->setObjectName(QStringLiteral("messageField"));
    column->addWidget(m_message);

    auto* attach = new QWidget(content);
    auto* row = new QHBoxLayout(attach);
    row->setContentsMargins(0, 4, 0, 0);
    row->setSpacing(10);
    auto* button = new MediaAttachmentButton(_attachmentController, Icon::media, AppColors::goldDeep,
                                             QStringLiteral("Add attachment"));
    button->setObjectName(QStringLiteral("attachButton"));
    CCPanel::Options tile;
    tile.padding = QMargins(4, 4, 4, 4);
    tile.radius = 12;
    row->addWidget(new CCPanel(button, tile, attach));
    row->addWidget(new StyledLabel(QStringLiteral("Add an attachment"), AppType::body().withColor(AppColors::cream), attach));
    row->addStretch(1);
    column->addWidget(attach);
    column->addStretch(1);
    return scrolling(content, nullptr);
}

QWidget* CreateScheduledMessage::_buildScheduleStep()
{
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);
    column->addWidget(sectionTitle(QStringLiteral("Recurrence"), content));
    auto* kinds = new QWidget(content);
    auto* kindFlow = new FlowLayout(kinds, 8, 8);
    for (const auto& [label, value] : recurrenceOptions()) {
        CCChip::Options o;
        o.label = label;
        o.look = CCChip::Look::Solid;
        // The init-capture copies the value into the handler, which runs long after the loop's
        // element has gone.
        o.onTap = [this, value = value] { chooseRecurrence(value); };
        auto* chip = new CCChip(o, kinds);
        chip->setObjectName(QStringLiteral("kind_") + value);
        kindFlow->addWidget(chip);
        // Chips are kept in the order of recurrenceOptions, because _refreshScheduleStep pairs
        // them with the options by index.
        m_kindChips << chip;
    }
    column->addWidget(kinds);
    column->addSpacing(6);

    // Each field under its name in capitals, in the captions' light tone (the field's own label
    // would be too dark on the scrim).
    const auto pickerField = [content](const QString& name, Icon icon, std::function<void()> open) {
        CCTextField::Options o;
        o.hint = name;
        o.mono = true;
        o.followsDirection = false;
        o.trailingIcon = icon;
        o.trailingLabel = name;
        o.onTrailing = open;
        auto* field = new CCTextField(o, content);
        // Read-only, so the text can only come from the picker and keeps the format the rest of
        // the page expects. A click in the field and a click on its icon both open the picker.
        field->lineEdit()->setReadOnly(true);
        field->lineEdit()->setCursor(Qt::PointingHandCursor);
        new EventHook(field->lineEdit(), QEvent::MouseButtonRelease, open);
        return field;
    };
    auto* when = new QGridLayout;
    when->setHorizontalSpacing(12);
    when->setVerticalSpacing(6);
    m_dateField = pickerField(QStringLiteral("Date"), Icon::calendar, [this] { _selectDate(); });
    m_dateField->setObjectName(QStringLiteral("dateField"));
    m_timeField = pickerField(QStringLiteral("Time"), Icon::clock, [this] { _selectTime(); });
    m_timeField->setObjectName(QStringLiteral("timeField"));
    when->addWidget(caption(QStringLiteral("DATE"), content), 0, 0);
    when->addWidget(caption(QStringLiteral("TIME"), content), 0, 1);
    when->addWidget(m_dateField, 1, 0);
    when->addWidget(m_timeField, 1, 1);
    column->addLayout(when);
    column->addSpacing(6);

    column->addWidget(sectionTitle(QStringLiteral("Timezone"), content));
    m_timezoneField = new CCDropDown(
        CCDropDown::timeZoneOptions(_timezone, QStringLiteral("Timezone"), [this](const QString& name) { setTimezone(name); }),
        content);
    m_timezoneField->setObjectName(QStringLiteral("timezoneField"));
    column->addWidget(m_timezoneField);
    column->addSpacing(6);

    m_daysSection = new QWidget(content);
    auto* days = new QVBoxLayout(m_daysSection);
    days->setContentsMargins(0, 0, 0, 0);
    days->setSpacing(10);
    days->addWidget(sectionTitle(QStringLiteral("Repeat on"), m_daysSection));
    auto* dayRow = new QWidget(m_daysSection);
    auto* dayFlow = new FlowLayout(dayRow, 8, 8);
    for (const QString& day : weekDays()) {
        CCChip::Options o;
        // The chip shows the first three letters, while its handler passes the full name that
        // dayNumber is given elsewhere.
        o.label = day.left(3);
        o.look = CCChip::Look::Solid;
        o.square = true;
        o.onTap = [this, day] { toggleDay(day); };
        auto* chip = new CCChip(o, dayRow);
        chip->setObjectName(QStringLiteral("day_") + day);
        dayFlow->addWidget(chip);
        m_dayChips << chip;
    }
    days->addWidget(dayRow);
    column->addWidget(m_daysSection);
    column->addStretch(1);
    return scrolling(content, nullptr);
}

// Returns the message label standing in for the current tab's list, or null when the list itself
// or the groups' spinner is in front.
QLabel* CreateScheduledMessage::listMessage() const
{
    if (_isGroupTab) return m_groupsStack->currentWidget() == m_noGroups ? m_noGroups : nullptr;
    return m_contactsStack->currentWidget() == m_noContacts ? m_noContacts : nullptr;
}

void CreateScheduledMessage::_refresh()
{
    // The stepper counts from 1 and _currentStep from 0. Here and for the footer the present
    // options are read and passed back, so the step names and the button's handler survive.
    m_stepper->setOptions({m_stepper->options().steps, _currentStep + 1});
    CCPrimaryButton::Options footer = m_footer->options();
    footer.label = _currentStep == 2 ? QStringLiteral("Schedule message") : QStringLiteral("Continue");
    m_footer->setOptions(footer);
    _refreshBusy();
    _refreshLists();
    _refreshMessageStep();
    _refreshScheduleStep();
}

void CreateScheduledMessage::_refreshBusy()
{
    if (m_hud) m_hud->setInAsyncCall(isBusy());
}

void CreateScheduledMessage::_refreshLists()
{
    const int contacts = int(m_contactsModel->selectedKeys().size());
    const int groups = int(selectedGroups().size());
    // A count of zero is passed as no value, so the tab carries no number instead of a 0. Setting
    // the options replaces them all, which is why the tab's handler is handed back as well.
    m_tabs->setOptions({{CCSegment{QStringLiteral("Contacts"), contacts ? std::optional<int>(contacts) : std::nullopt, AppColors::gold, std::nullopt},
                         CCSegment{QStringLiteral("Groups"), groups ? std::optional<int>(groups) : std::nullopt, AppColors::green, std::nullopt}},
                        _isGroupTab ? 1 : 0,
                        m_tabs->options().onChanged});
    m_listCaption->setText(_isGroupTab ? QStringLiteral("SELECT GROUPS") : QStringLiteral("SELECT RECIPIENTS"));
    m_listStack->setCurrentWidget(_isGroupTab ? m_groupsStack : m_contactsStack);
    // No rows shown can mean an empty list or a search without matches; both bring up the same
    // message. The cast gives the two branches a common pointer type.
    m_contactsStack->setCurrentWidget(m_contactsModel->shownRowCount() == 0 ? static_cast<QWidget*>(m_noContacts)
                                                                            : m_contactsView);
    if (_isLoadingGroups) m_groupsStack->setCurrentIndex(0);
    else m_groupsStack->setCurrentWidget(m_groupsModel->shownRowCount() == 0 ? static_cast<QWidget*>(m_noGroups)
                                                                             : m_groupsView);
}

void CreateScheduledMessage::_refreshMessageStep()
{
    m_preview->refresh();
    const bool anyTicked = !m_contactsModel->selectedKeys().isEmpty() || !selectedGroups().isEmpty();
    m_boxCaption->setText(_isGroupTab  ? QStringLiteral("SELECTED GROUPS")
                          : anyTicked ? QStringLiteral("SELECTED CONTACTS")
                                      : QStringLiteral("ENTER PHONE NUMBERS"));
    CCTextField::Options box = m_numbers->options();
    box.hint = _isGroupTab ? QStringLiteral("Enter group IDs here…") : QStringLiteral("Enter phone numbers here…");
    m_numbers->setOptions(box);
    // While ticks fill the box it only shows them.
    if (m_numbers->textEdit()->isReadOnly() != anyTicked) {
        m_numbers->textEdit()->setReadOnly(anyTicked);
        m_numbers->textEdit()->style()->unpolish(m_numbers->textEdit());
        m_numbers->textEdit()->style()->polish(m_numbers->textEdit());
    }
}

void CreateScheduledMessage::_refreshScheduleStep()
{
    const auto& options = recurrenceOptions();
    for (int i = 0; i < m_kindChips.size(); ++i) {
        CCChip::Options o = m_kindChips[i]->options();
        o.selected = options[i].second == _recurrenceType;
        m_kindChips[i]->setOptions(o);
    }
    for (int i = 0; i < m_dayChips.size(); ++i) {
        CCChip::Options o = m_dayChips[i]->options();
        // Day numbers start at 1 in the order of weekDays, so the first chip reads day 1 and the
        // seventh day 7.
        o.selected = _selectedDays.value(i + 1);
        m_dayChips[i]->setOptions(o);
    }
    // Hiding the section leaves the ticked days alone, so they are back when the operator returns
    // to a type that needs them.
    m_daysSection->setVisible(needsDays(_recurrenceType));
    m_dateField->setText(_date);
    m_timeField->setText(_time);
    m_timezoneField->setValue(_timezone);
}
