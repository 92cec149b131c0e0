/*
 * Lists scheduled messages one server page at a time, as a table on the desktop and as cards on
 * mobile, and lets the user add and delete them. Each load runs from _fetchPage through _apply,
 * which stores the rows and page numbers and has _build make the body again from them, or through
 * _loadFailed, which keeps earlier rows on screen. _setLoading swaps the body for the spinner
 * meanwhile. Deleting goes through a sheet and a confirmation before the request, and both a
 * deletion and a closed wizard end in a reload of the current page.
 */
#include "pages/v2/schedule_messages_list_screen_page.h"

#include "api/api_transport.h"
#include "api/socket_service.h"
#include "pages/v2/busy_spinner.h"
#include "pages/v2/pushed_screen.h"
#include "pages/v2/create_schedule_page.h"
#include "platform/bottom_inset.h"
#include "platform/overlay_host.h"
#include "platform/bottom_sheet.h"
#include "platform/future_utils.h"
#include "platform/navigator.h"
#include "platform/pull_to_refresh.h"
#include "theme/app_colors.h"
#include "theme/app_type.h"
#include "theme/icons.h"
#include "widgets/cc_background.h"
#include "widgets/cc_buttons.h"
#include "widgets/cc_common.h"
#include "widgets/cc_empty_state.h"
#include "widgets/cc_glyph.h"
#include "widgets/cc_panel.h"
#include "widgets/cc_pill.h"
#include "widgets/cc_snack.h"
#include "widgets/dialogs/confirm_dialog.h"
#include "widgets/styled_label.h"
#include "widgets/text_block.h"
#include "platform/flow_layout.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

constexpr int kFabSide = 20;  // the floating button's distance from the page's end

StyledLabel* label(const QString& text, const TextStyle& style, const QString& name = {}, QWidget* parent = nullptr)
{
    auto* l = new StyledLabel(text, style, parent);
    // Messages come from outside, so they are shown as typed: automatic detection could take one
    // that contains tags for rich text.
    l->setTextFormat(Qt::PlainText);
    if (!name.isEmpty()) l->setObjectName(name);
    return l;
}

// A small round glyph button: the row's action and the pager's chevrons. Inactive, its glyph is
// paler and it ignores taps.
class RoundGlyphButton : public QAbstractButton {
public:
    RoundGlyphButton(Icon icon, const QColor& color, int edge, QWidget* parent = nullptr)
        : QAbstractButton(parent), m_icon(icon), m_color(color)
    {
        setFixedSize(edge, edge);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Half a pixel inside the edge, so that the 1-pixel outline falls on whole pixels and is
        // not cut off at the widget's border.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(AppColors::hairline, 1));
        p.setBrush(isEnabled() && (underMouse() || isDown()) ? AppColors::sunken : AppColors::paper);
        p.drawEllipse(box);
        Icons::paint(p, QRectF(rect()), m_icon, 16, isEnabled() ? m_color : AppColors::withOpacity(m_color, 0.35));
    }
    // The fill depends on underMouse(), so entering and leaving must each ask for a repaint.
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }

private:
    Icon m_icon;
    QColor m_color;
};

// The sheet's one entry: a rose bin and "Delete".
class SheetEntry : public QAbstractButton {
public:
    explicit SheetEntry(QWidget* parent) : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("deleteEntry"));
        setAccessibleName(QStringLiteral("Delete"));
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(52);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (underMouse() || isDown()) {
            p.setPen(Qt::NoPen);
            p.setBrush(AppColors::withOpacity(AppColors::rose, 0.08));
            p.drawRoundedRect(QRectF(rect()), 12, 12);
        }
        Icons::paint(p, QRectF(12, 0, 28, height()), Icon::bin, 20, AppColors::rose);
        QFont font = AppType::body().withWeight(600).font();
        p.setFont(font);
        p.setPen(AppColors::rose);
        // The text begins at 52, 12 pixels after the glyph's box, which runs from 12 to 40.
        p.drawText(QRectF(52, 0, width() - 52, height()), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Delete"));
    }
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }
};

// A text from outside laid out in its own direction, starting at its own side.
void alignByText(QLabel* label, const QString& text)
{
    const Qt::LayoutDirection direction = ccDirOf(text);
    label->setLayoutDirection(direction);
    // Leading follows the label's direction (a plain right would be mirrored to the left).
    label->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
}

CCPill* recurrencePill(const QString& text, bool withIcon, QWidget* parent)
{
    CCPill::Options o{text, AppColors::goldDeep, std::nullopt, std::nullopt, true};
    if (withIcon) o.icon = Icon::calendar;
    auto* pill = new CCPill(o, parent);
    pill->setObjectName(QStringLiteral("recurrence"));
    return pill;
}

// Only makes the button. The callers connect its click, and only for a row with an id, because the
// id is what the delete request names.
QAbstractButton* deleteButton(const ScheduleDataModel& row, QWidget* parent)
{
    auto* b = new RoundGlyphButton(Icon::more, AppColors::inkSoft, 30, parent);
    b->setObjectName(QStringLiteral("deleteButton"));
    b->setAccessibleName(QStringLiteral("Schedule actions"));
    // A row without an id cannot be deleted: its control does nothing.
    if (!row.id) b->setCursor(Qt::ArrowCursor);
    return b;
}

} // namespace

ScheduleMessagesListScreenPage::ScheduleMessagesListScreenPage(bool isMobile, QWidget* parent)
    : QWidget(parent), m_isMobile(isMobile), m_socket(&SocketService::instance())
{
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setSpacing(0);

    m_spinner = new QWidget(content);
    m_spinner->setObjectName(QStringLiteral("scheduleLoading"));
    auto* spinnerBox = new QVBoxLayout(m_spinner);
    spinnerBox->addWidget(new BusySpinner(28, AppColors::gold, m_spinner), 0, Qt::AlignCenter);
    column->addWidget(m_spinner, 1);

    m_body = new QWidget(content);
    m_bodyColumn = new QVBoxLayout(m_body);
    m_bodyColumn->setContentsMargins(0, 0, 0, 0);
    m_bodyColumn->setSpacing(14);
    // Spinner and body both stretch, but _setLoading shows only one of them at a time, so
    // whichever is visible gets the full height.
    column->addWidget(m_body, 1);
    m_scroll = screenScrollArea(content, this);
    m_scroll->setObjectName(QStringLiteral("scheduleScroll"));
    root->addWidget(m_scroll);

    // The pull is handed the load's own future, so it lasts until that request has ended, whether
    // it succeeded or not.
    m_pull = new PullToRefresh(m_scroll, [this] { return _fetchData(); });
    m_pull->setColor(AppColors::gold);

    m_fab = new CCFab({[this] { _openWizard(); }, QStringLiteral("Schedule message")}, this);
    m_fab->setObjectName(QStringLiteral("scheduleFab"));
    // Under a host's floating bar: the scrolling ends, and the button stands, above it.
    BottomInset::follow(this, [this, column](int inset) {
        const int side = m_isMobile ? 16 : 24;
        // The desktop table's last column holds each row's menu button: the table ends left of the
        // floating button, which would stand over a row's menu otherwise. The cards fill the width:
        // their list ends above the button instead (_placeFab).
        const int end = m_isMobile ? side : kFabSide + m_fab->sizeHint().width() + 12;
        // On mobile the column leaves no bottom room of its own, because _placeFab takes it from
        // the page's outer layout; adding the inset here too would count it twice.
        column->setContentsMargins(side, 16, end, m_isMobile ? 0 : inset);
        _placeFab();
    });

    // The body is built once without rows, and the fetch right after it hides that body behind the
    // spinner until the first reply.
    _build();
    _fetchData();
}

void ScheduleMessagesListScreenPage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The page paints the background itself; the scroll area above it is transparent and lets it
    // show through.
    CommandCenterBackground::paint(p, QRectF(rect()));
}

void ScheduleMessagesListScreenPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    _placeFab();
}

// Runs on each resize and each change of the inset, as the button's place depends on both: a page
// 800 high with an inset of 60 passes 800 - 60 - 24 = 716.
void ScheduleMessagesListScreenPage::_placeFab()
{
    m_fab->placeInCorner(kFabSide, height() - BottomInset::of(this) - 24);
    if (m_isMobile) {
        // No card passes under the button, so it never lies on a card's menu.
        const QMargins margins = layout()->contentsMargins();
        // Only the bottom margin changes. It belongs to the outer layout, so the scroll area
        // itself gets shorter, rather than its content getting longer.
        layout()->setContentsMargins(margins.left(), margins.top(), margins.right(), BottomInset::roomAbove({m_fab}, 12));
    }
}

QFuture<void> ScheduleMessagesListScreenPage::_fetchData() { return _fetchPage(m_currentPage); }

// Asks for one page and gives a future that ends with this request, also when a newer load has
// overtaken it and its reply is dropped. Without that, a pull waiting on an overtaken load would
// never end. m_currentPage is left alone here; _apply moves it once the rows have arrived.
QFuture<void> ScheduleMessagesListScreenPage::_fetchPage(int page)
{
    const int generation = ++m_generation;
    // A scroll position still waiting to be restored after an earlier failure must not jump into
    // the rows of this load.
    QObject::disconnect(m_scrollBack);
    // The position is read only while rows are on screen. When a load starts during another one
    // the body is already hidden and the bar no longer stands where the rows were, so the value
    // kept first remains.
    if (m_loaded && !m_loading) m_keptScroll = m_scroll->verticalScrollBar()->value();
    _setLoading(true);
    cc::Deferred<void> ended;
    const QueryItems query{{QStringLiteral("page"), QString::number(page)}};
    cc::whenDone(DirectRequest::send("GET", {QStringLiteral("schedule-messages")}, query), this,
                 [this, generation, page, ended](const QFuture<DirectReply>& f) {
                     // Only the reply of the latest load is shown.
                     if (generation == m_generation)
                         _apply(f.resultCount() > 0 ? f.result() : DirectReply{std::nullopt, DirectRequest::kNoResponse},
                                page);
                     ended.resolve();
                     emit loadEnded();
                 });
    return ended.future();
}

// Reads a reply's body as one page of schedules. On nullopt the reason is meant for `problem`,
// which must not be null: it is written here for a body that is not a JSON object, and handed on
// to fromJson for an object that does not fit.
std::optional<ScheduleMessageModel> ScheduleMessagesListScreenPage::readPage(const HttpResponse& response, QString* problem)
{
    const auto body = ApiTransport::parseBody(response);
    if (!body || !body->isObject()) {
        *problem = DirectRequest::kNotJson;
        return std::nullopt;
    }
    return ScheduleMessageModel::fromJson(body->toObject(), problem);
}

// The page number moves only with rows shown: after a failed load the pager still names the
// page of the rows on screen, and its next tap asks for the page after that one.
void ScheduleMessagesListScreenPage::_apply(const DirectReply& reply, int page)
{
    // Without a response there is no status to look at, so this case comes first and shows the
    // request's own problem.
    if (!reply.response) return _loadFailed(QStringLiteral("Error: ") + reply.problem);
    // For any status other than 200 the text is a fixed one; the reply's body is not read.
    if (reply.status() != 200) return _loadFailed(kLoadFailed);
    QString problem;
    const std::optional<ScheduleMessageModel> read = readPage(*reply.response, &problem);
    if (!read) return _loadFailed(QStringLiteral("Error: ") + problem);
    // A page past the end (its last row was deleted) while rows remain: show the last page instead.
    if (read->data.isEmpty() && page > 1 && read->total > 0) {
        // On page 3, empty, with 2 pages left, this asks for min(2, 2) = 2; on page 5 with 2 left,
        // for min(4, 2) = 2. The number falls by at least one each time, so the repeats end at
        // page 1 at the latest. The spinner stays up, as m_loading is still set.
        _fetchPage(qMax(1, qMin(page - 1, read->pageCount())));
        return;
    }
    // All of these are set before _build, which reads them to choose between rows, empty state and
    // failure and to fill in the pager.
    m_rows = read->data;
    m_loaded = true;
    m_failure.clear();
    m_currentPage = page;
    m_pageCount = read->pageCount();
    // Only the flag changes here. _build shows the body for it, and does so in the same call that
    // replaces the old rows.
    m_loading = false;
    _build();
}

// The rows of the last good load stay; without any, the failure stands where the empty state would.
void ScheduleMessagesListScreenPage::_loadFailed(const QString& text)
{
    ccSnack(this, text, SnackTone::Error);
    m_loading = false;
    // True after any good load, also one that found no rows: the page then goes back to what it
    // showed before, without a rebuild.
    if (m_loaded) {
        _setLoading(false);
        // The range that holds the old position comes with the rows' next layout.
        QScrollBar* bar = m_scroll->verticalScrollBar();
        const int kept = m_keptScroll;
        // While the body is hidden the range can be too short for the old position, and setValue
        // would cut it to the maximum. With 400 kept, a maximum of 0 or 250 is passed over and the
        // first one of 400 or more restores it. The connection ends before the value is set, so it
        // acts once and later changes of the range leave the user's scrolling alone.
        m_scrollBack = connect(bar, &QScrollBar::rangeChanged, this, [this, bar, kept](int, int maximum) {
            if (maximum < kept) return;
            QObject::disconnect(m_scrollBack);
            bar->setValue(kept);
        });
        // When the range already reaches far enough there may be no further change to wait for, so
        // the position is set at once. A kept position of 0 always ends here.
        if (bar->maximum() >= kept) {
            QObject::disconnect(m_scrollBack);
            bar->setValue(kept);
        }
        return;
    }
    // Nothing has loaded yet, so the text is stored for _build, which shows it in a view with its
    // own retry.
    m_failure = text;
    _build();
}

// Keeps the flag and the two visibilities together. Hiding the whole body takes the row menus and
// the pager away too, so they cannot be tapped during a request.
void ScheduleMessagesListScreenPage::_setLoading(bool loading)
{
    m_loading = loading;
    m_spinner->setVisible(loading);
    m_body->setVisible(!loading);
}

// Throws the body's contents away and makes them again from the stored rows, failure and page
// numbers. It can run at any time, as it keeps nothing from the previous build.
void ScheduleMessagesListScreenPage::_build()
{
    _setLoading(m_loading);
    while (QLayoutItem* item = m_bodyColumn->takeAt(0)) {
        // Deleting a layout item does not delete its widget, so each is removed on its own;
        // stretches and spacings have no widget. The widget goes later, in case one of its events
        // is still being handled.
        if (QWidget* w = item->widget()) w->deleteLater();
        delete item;
    }
    // These point at widgets that are about to go. Branches below that do not make a part leave
    // its pointer null, and pagerText relies on that.
    m_rowWidgets.clear();
    m_empty = nullptr;
    m_failedView = nullptr;
    m_pager = nullptr;
    m_pagerLabel = nullptr;
    m_previous = m_next = nullptr;

    auto* title = label(QStringLiteral("Scheduled"), AppType::displayMd().withSize(22).withColor(AppColors::ink),
                        QStringLiteral("title"), m_body);
    m_bodyColumn->addWidget(title);
    // The failure is tested before the plain empty case. A good load clears its text, so it is
    // seen here only while no load has succeeded.
    if (m_rows.isEmpty() && !m_failure.isEmpty()) {
        m_failedView = CCEmptyState::loadFailed(QStringLiteral("Couldn’t load scheduled messages"), m_failure,
                                                [this] { _fetchData(); }, m_body);
        m_bodyColumn->addWidget(m_failedView, 1);
    } else if (m_rows.isEmpty()) {
        auto* action = new CCPrimaryButton({QStringLiteral("Schedule message"), [this] { _openWizard(); }, false,
                                            Icon::create, true, 48});
        action->setObjectName(QStringLiteral("emptyAction"));
        m_empty = new CCEmptyState({Icon::schedule, QStringLiteral("No scheduled messages"),
                                    QStringLiteral("Schedule a message to send it automatically later"), AppColors::gold},
                                   action, m_body);
        m_empty->setObjectName(QStringLiteral("emptyState"));
        m_bodyColumn->addWidget(m_empty, 1);
    } else {
        m_bodyColumn->addWidget(m_isMobile ? _buildMobileScheduleList() : _buildScheduleTable());
        m_bodyColumn->addWidget(_buildPager(), 0, Qt::AlignHCenter);
        m_bodyColumn->addStretch(1);
    }
    // Room under the last row for the floating button, beside the table; the cards' list ends above it.
    if (!m_isMobile) m_bodyColumn->addSpacing(96);
}

// Builds the desktop table: a header and one line per schedule, each with its own layout. The
// columns line up only because both kinds of line use the same side margins, spacing and
// stretches, so a change to one must be made to the other.
QWidget* ScheduleMessagesListScreenPage::_buildScheduleTable()
{
    auto* table = new QWidget(m_body);
    table->setObjectName(QStringLiteral("scheduleTable"));
    auto* column = new QVBoxLayout(table);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The cells ignore their contents' widths, so every row splits its width 3 : 2 : 2 and the
    // columns line up.
    const auto columns = [](QHBoxLayout* row, QWidget* message, QWidget* schedule, QWidget* recipients, QWidget* action) {
        for (QWidget* cell : {message, schedule, recipients}) cell->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        row->addWidget(message, 3);
        row->addWidget(schedule, 2);
        row->addWidget(recipients, 2);
        row->addWidget(action, 0);
    };
    const TextStyle head = AppType::overline().withColor(AppColors::muted);
    auto* header = new QWidget(table);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(14, 10, 14, 10);
    headerRow->setSpacing(12);
    auto* blank = new QWidget(header);
    blank->setFixedWidth(30);
    columns(headerRow, label(QStringLiteral("MESSAGE"), head), label(QStringLiteral("SCHEDULE"), head),
            label(QStringLiteral("RECIPIENTS"), head), blank);
    column->addWidget(header);

    const TextStyle small = AppType::caption().withColor(AppColors::muted);
    for (const ScheduleDataModel& row : m_rows) {
        // Each row brings the line above it, so the first one parts the header from the rows and
        // none is left under the last.
        auto* hairline = new QFrame(table);
        hairline->setFixedHeight(1);
        hairline->setStyleSheet(QStringLiteral("background: %1;").arg(AppColors::hairline.name()));
        column->addWidget(hairline);

        auto* line = new QWidget(table);
        line->setObjectName(QStringLiteral("scheduleRow"));
        auto* cells = new QHBoxLayout(line);
        cells->setContentsMargins(14, 12, 14, 12);
        cells->setSpacing(12);
        // The cut text is shown whole: wrapped (inside a word too, for one without blanks), on at
        // most two lines, the second cut with one ellipsis only in a very narrow column.
        auto* message = new TextBlock(AppType::body().withWeight(700).withColor(AppColors::ink));
        message->setObjectName(QStringLiteral("message"));
        message->setText(row.tableMessage());
        message->setDirection(ccDirOf(row.tableMessage()));
        message->setMaxLines(2);

        auto* schedule = new QWidget;
        auto* scheduleColumn = new QVBoxLayout(schedule);
        scheduleColumn->setContentsMargins(0, 0, 0, 0);
        scheduleColumn->setSpacing(4);
        scheduleColumn->addWidget(recurrencePill(row.formattedRecurrence(), false, schedule), 0, Qt::AlignLeft);
        // A weekly row names each of its days: in a narrow column they wrap rather than lose the time.
        auto* when = label(row.formattedTime(), small, QStringLiteral("time"));
        when->setWordWrap(true);
        scheduleColumn->addWidget(when);

        auto* recipients = new QWidget;
        auto* recipientsColumn = new QVBoxLayout(recipients);
        recipientsColumn->setContentsMargins(0, 0, 0, 0);
        recipientsColumn->setSpacing(4);
        auto* info = label(row.recipientsInfo(), AppType::body().withColor(AppColors::ink), QStringLiteral("recipients"));
        info->setElideMode(Qt::ElideRight);
        recipientsColumn->addWidget(info);
        recipientsColumn->addWidget(label(row.recipientsCount(), small, QStringLiteral("count")));

        QAbstractButton* action = deleteButton(row, line);
        // The id is copied into the handler, since m_rows is replaced by the next load while a
        // reference into it would dangle.
        if (row.id) connect(action, &QAbstractButton::clicked, this, [this, id = *row.id] { _confirmDeleteSheet(id); });
        columns(cells, message, schedule, recipients, action);
        column->addWidget(line);
        m_rowWidgets << line;
    }
    CCPanel::Options options;
    // Without padding the hairlines run from edge to edge; the rows bring their own margins.
    options.padding = QMargins(0, 0, 0, 0);
    options.radius = 18;
    options.clip = true;
    auto* panel = new CCPanel(table, options, m_body);
    return panel;
}

// Builds the mobile cards: message and menu button on top, then the pills, the recipients and the
// creation date.
QWidget* ScheduleMessagesListScreenPage::_buildMobileScheduleList()
{
    auto* list = new QWidget(m_body);
    list->setObjectName(QStringLiteral("scheduleCards"));
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    const TextStyle small = AppType::caption().withColor(AppColors::muted);
    for (int i = 0; i < m_rows.size(); ++i) {
        const ScheduleDataModel& row = m_rows[i];
        auto* content = new QWidget;
        auto* card = new QVBoxLayout(content);
        card->setContentsMargins(0, 0, 0, 0);
        card->setSpacing(10);

        auto* top = new QHBoxLayout;
        top->setSpacing(10);
        auto* message = label(row.shownMessage(), AppType::body().withWeight(700).withColor(AppColors::ink),
                              QStringLiteral("message"));
        alignByText(message, row.shownMessage());
        message->setElideMode(Qt::ElideRight);
        // Ignoring the text's own width lets a long message shrink and be elided. Otherwise it
        // could push the card wider than the page, which does not scroll sideways.
        message->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        top->addWidget(message, 1);
        QAbstractButton* action = deleteButton(row, content);
        if (row.id) connect(action, &QAbstractButton::clicked, this, [this, id = *row.id] { _confirmDeleteSheet(id); });
        top->addWidget(action, 0, Qt::AlignTop);
        card->addLayout(top);

        const QString recurrence = row.formattedRecurrence();
        const QString time = row.formattedTime();
        // With neither text there is no pill row at all; an empty one would still add the card's
        // spacing of 10.
        if (!recurrence.isEmpty() || !time.isEmpty()) {
            auto* pills = new QWidget;
            auto* flow = new FlowLayout(pills, 8, 8);
            if (!recurrence.isEmpty()) flow->addWidget(recurrencePill(recurrence, true, pills));
            if (!time.isEmpty()) {
                auto* pill = new CCPill({time, AppColors::ink, AppColors::sunken, std::nullopt, false}, pills);
                pill->setObjectName(QStringLiteral("time"));
                flow->addWidget(pill);
            }
            card->addWidget(pills);
        }

        auto* people = new QHBoxLayout;
        people->setSpacing(6);
        people->addWidget(new CCGlyph(Icon::group, 14, AppColors::muted), 0, Qt::AlignVCenter);
        auto* recipients = label(row.recipientsInfo() + QStringLiteral(" · ") + row.recipientsCount(), small,
                                 QStringLiteral("recipients"));
        recipients->setElideMode(Qt::ElideRight);
        recipients->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        people->addWidget(recipients, 1);
        card->addLayout(people);
        card->addWidget(label(QStringLiteral("Created: ") + ScheduleDataModel::formattedDate(row.createdAt), small,
                              QStringLiteral("created")));

        CCPanel::Options options;
        options.sheen = true;
        options.radius = 18;
        auto* panel = new CCPanel(content, options, list);
        panel->setObjectName(QStringLiteral("scheduleCard"));
        // The layout takes what ccEntrance returns for the card, with its index in the list, while
        // m_rowWidgets keeps the card itself.
        column->addWidget(ccEntrance(this, panel, i));
        m_rowWidgets << panel;
    }
    return list;
}

// Builds the page switcher for the page numbers of the last good load; it is made anew with each
// build, so its buttons and text need no updating in between.
QWidget* ScheduleMessagesListScreenPage::_buildPager()
{
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto* previous = new RoundGlyphButton(Icon::chevronLeft, AppColors::ink, 32, content);
    previous->setObjectName(QStringLiteral("previousPage"));
    previous->setAccessibleName(QStringLiteral("Previous page"));
    // The limits here keep the requests in range: on page 1 of 1 both buttons are off, on 2 of 3
    // both are on, and the handlers below check nothing themselves.
    previous->setEnabled(m_currentPage >= 2);
    connect(previous, &QAbstractButton::clicked, this, [this] { _fetchPage(m_currentPage - 1); });
    auto* next = new RoundGlyphButton(Icon::chevronRight, AppColors::ink, 32, content);
    next->setObjectName(QStringLiteral("nextPage"));
    next->setAccessibleName(QStringLiteral("Next page"));
    next->setEnabled(m_currentPage < m_pageCount);
    connect(next, &QAbstractButton::clicked, this, [this] { _fetchPage(m_currentPage + 1); });
    m_pagerLabel = label(QStringLiteral("Page %1 of %2").arg(m_currentPage).arg(m_pageCount),
                         AppType::mono().withColor(AppColors::inkSoft), QStringLiteral("pagerText"));
    row->addWidget(previous);
    row->addWidget(m_pagerLabel);
    row->addWidget(next);
    m_previous = previous;
    m_next = next;

    CCPanel::Options options;
    options.padding = QMargins(8, 6, 8, 6);
    options.radius = 22;
    options.sheen = false;
    m_pager = new CCPanel(content, options, m_body);
    m_pager->setObjectName(QStringLiteral("pager"));
    // Registered again for each new pager, because the previous one is deleted with the old body.
    OverlayHost::keepSnackBarsAbove(m_pager);
    return m_pager;
}

// Empty when the last build had no rows, as no pager is made then.
QString ScheduleMessagesListScreenPage::pagerText() const { return m_pagerLabel ? m_pagerLabel->text() : QString(); }

void ScheduleMessagesListScreenPage::_openWizard()
{
    // Without a navigator around the page there is nowhere to push the wizard, and the tap does
    // nothing.
    Navigator* navigator = Navigator::of(this);
    if (!navigator) return;
    // The route ends by its close button (a pop) or by a success (replaced by the mobile shell).
    cc::whenDone(navigator->push(new CreateScheduledMessage, kWizardRoute), this,
                 [this](const QFuture<QVariant>&) { _fetchData(); });
}

// First of the two steps before a deletion: a sheet whose one entry leads on to the confirmation.
// The id is copied into the callback, which runs long after this call has returned.
void ScheduleMessagesListScreenPage::_confirmDeleteSheet(const QString& id)
{
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(12, 14, 12, 14);
    auto* entry = new SheetEntry(content);
    column->addWidget(entry);
    SheetOptions options;
    options.surface = SurfaceStyle{AppColors::paper, QColor(), 20, true};
    auto* sheet = new BottomSheet(this, content, options);
    connect(entry, &QAbstractButton::clicked, sheet, [sheet] { sheet->finish(true); });
    cc::whenDone(sheet->present(), this, [this, id](const QFuture<std::optional<QVariant>>& f) {
        // Tests whether the sheet gave a value, not what the value is. A sheet closed without a
        // tap on the entry gives none, and nothing is deleted.
        if (f.resultCount() > 0 && f.result()) _deleteData(id);
    });
}

QFuture<bool> ScheduleMessagesListScreenPage::_showDeleteConfirmation()
{
    ConfirmOptions o;
    o.title = QStringLiteral("Delete Schedule");
    o.message = QStringLiteral("Are you sure you want to delete this scheduled message?");
    o.cancelLabel = QStringLiteral("CANCEL");
    o.confirmLabel = QStringLiteral("DELETE");
    o.objectName = QStringLiteral("deleteScheduleDialog");
    // Only an explicit confirmation becomes true; every other result of the dialog counts as a no.
    return cc::mapFuture(ConfirmDialog::ask(this, o), [](ConfirmResult r) { return r == ConfirmResult::Confirmed; });
}

// Asks for confirmation, sends the request and reloads on success. The rows are not changed
// locally: the reload brings the new list, and if the deleted row was the last on its page, _apply
// steps back to an earlier one.
void ScheduleMessagesListScreenPage::_deleteData(const QString& id)
{
    cc::whenDone(_showDeleteConfirmation(), this, [this, id](const QFuture<bool>& confirmed) {
        // A dialog that ended without a result is treated like a refusal.
        if (confirmed.resultCount() == 0 || !confirmed.result()) return;
        // The spinner hides the rows, so nothing else can start a request meanwhile.
        _setLoading(true);
        cc::whenDone(DirectRequest::send("DELETE", {QStringLiteral("schedule-messages"), id}), this,
                     [this](const QFuture<DirectReply>& f) {
                         const DirectReply reply =
                             f.resultCount() > 0 ? f.result() : DirectReply{std::nullopt, DirectRequest::kNoResponse};
                         // Exactly 200 counts as deleted; any other status, or no reply, takes the
                         // failure path below.
                         if (reply.status() == 200) {
                             _fetchData();
                             m_socket->scheduleMessage();
                             ccSnack(this, kDeleted, SnackTone::Success);
                             return;
                         }
                         // Nothing was deleted, so the rows already built are simply shown again,
                         // without a new load.
                         _setLoading(false);
                         ccSnack(this,
                                 reply.response ? kDeleteFailed : QStringLiteral("Error: ") + reply.problem,
                                 SnackTone::Error);
                     });
    });
}
