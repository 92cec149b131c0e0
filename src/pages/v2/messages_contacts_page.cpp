/*
 * Shows an account's contacts and groups as two tick lists behind one search field, and opens the
 * send screen with the ticked entries of the tab showing. Both lists take the same path: a load
 * takes a number, its reply is checked, sorted, stripped of repeated keys and put into a
 * check-list model. _refresh then derives the counts, the visible page of each tab and the compose
 * control from the models and the loading and failure flags, so a change to that state needs a
 * _refresh after it. The value that view() returns for a tab doubles as the index into that tab's
 * stack of pages.
 */
#include "pages/v2/messages_contacts_page.h"

#include "api/broadcast_endpoints.h"
#include "api/bulk_schedule_endpoints.h"
#include "pages/v2/busy_spinner.h"
#include "platform/bottom_inset.h"
#include "platform/future_utils.h"
#include "platform/navigator.h"
#include "theme/app_colors.h"
#include "theme/app_type.h"
#include "widgets/cc_buttons.h"
#include "widgets/cc_check_list.h"
#include "widgets/cc_checkable_list_tile.h"
#include "widgets/cc_empty_state.h"
#include "widgets/cc_search_field.h"
#include "widgets/cc_segmented_control.h"
#include "widgets/cc_snack.h"
#include "widgets/styled_label.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QSet>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>

using BulkRecipients::Contact;
using BulkRecipients::Group;

namespace {

// Gap in pixels that _placeCompose keeps between the compose control and the page's sides, the
// covered foot and the end of the lists.
constexpr int kSide = 16;

// Builds the four pages of one tab. They are added in the order of the View enum, because _refresh
// casts a View straight to a page index; a page added elsewhere than at the end would shift the
// others. The list, empty and failed widgets arrive without a parent, and the stack takes
// ownership of them as they are added.
QStackedWidget* tabStack(QWidget* list, QWidget* empty, QWidget* failed, QWidget* parent)
{
    auto* stack = new QStackedWidget(parent);
    auto* spinnerPage = new QWidget(stack);
    auto* spinnerLayout = new QVBoxLayout(spinnerPage);
    spinnerLayout->addWidget(new BusySpinner(28, AppColors::gold, spinnerPage), 0, Qt::AlignCenter);
    stack->addWidget(spinnerPage);  // Loading
    stack->addWidget(list);         // List
    stack->addWidget(empty);        // Empty
    stack->addWidget(failed);       // Failed
    return stack;
}

// The key of the index-th shown row; a null text when there is none.
QString shownKey(const CCCheckListModel* model, int index)
{
    int seen = 0;
    for (int i = 0; i < model->rowCount(); ++i) {
        if (model->kindAt(i) != CCCheckListModel::ItemKind::Row) continue;
        // The count is compared before it goes up, so index 0 is the first Row item. With items of
        // kinds other, Row, Row, index 1 skips the first item, passes the second and returns the
        // key of the third. A negative index matches nothing and falls through to the null text.
        if (seen++ == index) return model->rowAt(i).key;
    }
    return {};
}

} // namespace

MessagesContactsPage::MessagesContactsPage(bool isMobile, QWidget* parent) : QWidget(parent), m_isMobile(isMobile)
{
    setObjectName(QStringLiteral("messagesContactsPage"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 18, 20, 0);
    column->setSpacing(12);

    auto* title = new StyledLabel(QStringLiteral("Bulk Messages"), AppType::displayLg().withColor(AppColors::ink), this);
    title->setObjectName(QStringLiteral("bulkTitle"));
    column->addWidget(title);

    // The controls start with empty options; _refresh and _buildToolbar fill them in at the end of
    // the constructor, once every widget they touch exists.
    m_segments = new CCSegmentedControl({}, this);
    column->addWidget(m_segments);

    m_search = new CCSearchField({}, this);
    column->addWidget(m_search);
    m_selectAll = new CCSelectAllRow({}, this);
    column->addWidget(m_selectAll);
    m_capNote = new StyledLabel(QString(), AppType::caption().withColor(AppColors::muted), this);
    m_capNote->setObjectName(QStringLiteral("contactsCapNote"));
    m_capNote->setWordWrap(true);
    column->addWidget(m_capNote);

    m_contactModel = new CCCheckListModel(this);
    m_groupModel = new CCCheckListModel(this);
    // The views get no parent here, since tabStack hands them to their stack below.
    m_contactView = new CCCheckListView(m_contactModel);
    m_contactView->setObjectName(QStringLiteral("contactList"));
    m_groupView = new CCCheckListView(m_groupModel);
    m_groupView->setObjectName(QStringLiteral("groupList"));
    m_contactEmpty = _emptyState(false);
    m_groupEmpty = _emptyState(true);
    m_failedView[ContactsTab] = CCEmptyState::loadFailed(QStringLiteral("Couldn’t load contacts"),
                                                         QStringLiteral("Check the connection and try again."),
                                                         [this] { _retryFailed(); });
    m_failedView[GroupsTab] = CCEmptyState::loadFailed(QStringLiteral("Couldn’t load groups"),
                                                       QStringLiteral("Check the connection and try again."),
                                                       [this] { _retryFailed(); });
    m_pages = new QStackedWidget(this);
    m_contactStack = tabStack(m_contactView, m_contactEmpty, m_failedView[ContactsTab], m_pages);
    m_groupStack = tabStack(m_groupView, m_groupEmpty, m_failedView[GroupsTab], m_pages);
    // The order of these two pages must match the Tab enum, as _handleTabChange uses m_tab as the
    // page index.
    m_pages->addWidget(m_contactStack);
    m_pages->addWidget(m_groupStack);
    column->addWidget(m_pages, 1);

    connect(m_contactModel, &CCCheckListModel::selectionChanged, this, [this] { _refresh(); });
    connect(m_groupModel, &CCCheckListModel::selectionChanged, this, [this] { _refresh(); });

    m_fab = new CCFab({[this] { _navigateToSend(); }, QStringLiteral("Compose message")}, this);
    m_fab->setObjectName(QStringLiteral("composeFab"));
    m_bar = new CCComposeBar({0, 0, [this] { _navigateToSend(); }, QStringLiteral("Compose message")}, this);
    m_bar->setObjectName(QStringLiteral("composeBar"));

    // Under a host's floating bar the compose control stands above it, and the lists end above
    // the control.
    BottomInset::follow(this, [this](int) { _placeCompose(); });
    _buildToolbar();
    _refresh();
    _loadDeskContacts();
    _loadGroups();
}

// ---- loading

void MessagesContactsPage::_loadDeskContacts()
{
    // The reply's handler keeps this number and compares it with m_contactLoad when it runs. If
    // load 2 has started by the time load 1 answers, 1 no longer equals 2 and the old rows are
    // dropped instead of replacing newer ones.
    const int load = ++m_contactLoad;
    m_failed[ContactsTab] = false;
    _isLoadingContacts = true;
    _refresh();
    cc::whenDone(BroadcastEndpoints::getContacts(), this, [this, load](const QFuture<RowsResult>& f) {
        // A dropped reply still emits loadEnded, so a listener gets one signal for each reply
        // handled, but the lists and flags stay as the newer load set them.
        if (load != m_contactLoad) return emit loadEnded(ContactsTab);
        // A future can finish without a result, for example when it was cancelled, and result()
        // must not be called then. That case is treated as a failed load.
        const RowsResult result = f.resultCount() > 0 ? f.result() : RowsResult::failed();
        QList<Contact> contacts;
        bool readable = result.isRows();
        for (const QJsonValue& row : result.rows) {
            // One entry that is not an object makes the whole reply unreadable, and the contacts
            // read before it are thrown away below. An entry that is an object but is not listed()
            // is merely left out and does not count as a failure.
            if (!row.isObject()) {
                readable = false;
                break;
            }
            Contact c = Contact::fromJson(row.toObject());
            if (c.listed()) contacts << c;
        }
        // Cleared on each accepted reply, so that a cap note from an earlier load cannot outlast a
        // later load that failed or was complete.
        m_contactsCap.reset();
        if (!readable) {
            contacts.clear();
            // The failure flag has to be set before _applyContacts, whose _refresh would otherwise
            // find no rows and no failure and show the tab as empty.
            _loadFailed(ContactsTab);
        } else if (result.cappedTotal) {
            // This counts the rows as fetched, before unlisted and repeated contacts are taken
            // out, so the note can name a higher number than the Contacts tab holds.
            m_contactsCap = qMakePair(result.rows.size(), *result.cappedTotal);
        }
        _applyContacts(std::move(contacts));
        emit loadEnded(ContactsTab);
    });
}

// The locale is fixed to match the English sentence, whatever the system's own number format is. A
// call with 5000 and 12345 reads "Only the first 5,000 of 12,345 contacts are loaded", followed by
// the hint about search and Select All.
QString MessagesContactsPage::_capText(qsizetype fetched, qint64 total)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    return QStringLiteral("Only the first ") + english.toString(qint64(fetched)) + QStringLiteral(" of ") +
           english.toString(total) + QStringLiteral(" contacts are loaded; search and Select All cover these alone.");
}

void MessagesContactsPage::_loadFailed(Tab tab)
{
    // A failed load never looks like an empty list: one bar names what failed (one bar shows at a
    // time, so both lists share it) and its Retry loads each failed list again.
    m_failed[tab] = true;
    // If contacts fail first, the bar names contacts; if groups then fail while the contacts flag
    // is still set, it names both. A new load of a list clears its own flag at the start, so a
    // list being loaded again is not named.
    const QString text = m_failed[ContactsTab] && m_failed[GroupsTab] ? kBothFailed
                         : tab == ContactsTab                        ? kContactsFailed
                                                                     : kGroupsFailed;
    // The Retry action holds a guarded pointer, because the bar's callback may run after this page
    // has been destroyed.
    ccSnack(this, text, SnackTone::Error, {SnackBarAction{QStringLiteral("Retry"), [self = QPointer(this)] {
                                               if (self) self->_retryFailed();
                                           }}});
}

void MessagesContactsPage::_retryFailed()
{
    if (m_failed[ContactsTab]) _loadDeskContacts();
    if (m_failed[GroupsTab]) _loadGroups();
}

// Turns a checked reply into the page's list and the model's rows. The sort is stable, so contacts
// of the same name keep the order of the reply, and of several with the same key the first is
// kept. A failed load comes through here too, with an empty list, which clears the old rows and
// ends the loading state.
void MessagesContactsPage::_applyContacts(QList<Contact> contacts)
{
    // Code-unit order, no locale: capitals before small letters.
    std::stable_sort(contacts.begin(), contacts.end(), [](const Contact& a, const Contact& b) { return a.name < b.name; });
    // The same name and number twice is one recipient: one row stands for both.
    QSet<QString> seen;
    _contacts.clear();
    QList<CCCheckListRow> rows;
    for (const Contact& c : contacts) {
        const QString key = keyOf(c);
        if (seen.contains(key)) continue;
        seen.insert(key);
        _contacts << c;
        CCCheckListRow row;
        row.key = key;
        row.title = c.name;
        // A contact without a username gets an empty subtitle, and handOver likewise passes an
        // empty phone number for it.
        row.subtitle = c.username.value_or(QString());
        row.tone = BulkRecipients::avatarColor(c.name);
        rows << row;
    }
    // The rows go in before the loading flag drops, because view() chooses between the list and
    // the empty page by the model's shown count.
    m_contactModel->setRows(rows);
    _isLoadingContacts = false;
    _refresh();
}

// Works like _loadDeskContacts with its own load number and flags, but tells two failures apart: a
// reply without rows goes through _loadFailed and its Retry bar, while a reply holding an
// unreadable entry gets its own message.
void MessagesContactsPage::_loadGroups()
{
    const int load = ++m_groupLoad;
    m_failed[GroupsTab] = false;
    _isLoadingGroups = true;
    _refresh();
    cc::whenDone(BulkScheduleEndpoints::getGroups(), this, [this, load](const QFuture<RowsResult>& f) {
        if (load != m_groupLoad) return emit loadEnded(GroupsTab);
        const RowsResult result = f.resultCount() > 0 ? f.result() : RowsResult::failed();
        QList<Group> groups;
        if (!result.isRows()) {
            _loadFailed(GroupsTab);
        } else {
            bool readable = true;
            for (const QJsonValue& row : result.rows) {
                if (!row.isObject()) {
                    readable = false;
                    break;
                }
                groups << Group::fromJson(row.toObject());
            }
            // Never made-up groups: a reply that cannot be read leaves the tab empty and says why.
            if (!readable) {
                groups.clear();
                // Set directly rather than through _loadFailed, which would put up the general
                // message. The flag still makes view() show the Failed page with its retry
                // callback, and lets a later contacts failure be reported as both.
                m_failed[GroupsTab] = true;
                ccSnack(this, kGroupsUnreadable + QStringLiteral("the reply holds an entry that is not a group."),
                        SnackTone::Error, {std::nullopt, kGroupsErrorMs});
            }
        }
        _applyGroups(std::move(groups));
        emit loadEnded(GroupsTab);
    });
}

void MessagesContactsPage::_applyGroups(QList<Group> groups)
{
    std::stable_sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) { return a.name < b.name; });
    // A group id listed twice is one group.
    QSet<QString> seen;
    _groups.clear();
    m_groupKeys.clear();
    QList<CCCheckListRow> rows;
    for (const Group& g : groups) {
        // The number of groups kept so far serves as the index. It grows with each group kept, so
        // two groups that cannot be ticked never get the same key: with two groups kept, the next
        // such key ends in 2 and the one after it in 3 or higher.
        const QString key = keyOf(g, int(_groups.size()));
        if (seen.contains(key)) continue;
        seen.insert(key);
        _groups << g;
        // Must stay in step with _groups, entry for entry, since handOver looks up the tick of
        // group i through m_groupKeys.at(i).
        m_groupKeys << key;
        CCCheckListRow row;
        row.key = key;
        row.title = g.name;
        row.subtitle = QStringLiteral("WhatsApp Group");
        row.kind = CCCheckListRow::Kind::Group;
        row.tickable = g.canTick();
        rows << row;
    }
    m_groupModel->setRows(rows);
    _isLoadingGroups = false;
    _refresh();
}

QString MessagesContactsPage::keyOf(const Contact& contact) const
{
    // The separator character keeps name and number apart. Without it, name "Ann" with number "12"
    // and name "Ann1" with number "2" would both give "Ann12" and be merged into one row. A
    // missing username and an empty one give the same key.
    return contact.name + QChar(0x1f) + contact.username.value_or(QString());
}

QString MessagesContactsPage::keyOf(const Group& group, int index) const
{
    // Rows that cannot be ticked share no identity: each keeps its own key.
    return group.canTick() ? group.id : QStringLiteral("\x1f%1").arg(index);
}

// ---- search, tabs and ticks

void MessagesContactsPage::_buildToolbar()
{
    const bool groups = m_tab == GroupsTab;
    CCSearchField::Options search;
    search.hint = groups ? QStringLiteral("Search groups") : QStringLiteral("Search contacts");
    search.onChanged = [this](const QString&) { _filterItems(); };
    // The clear action is set only while there is text to clear, which is why the toolbar is
    // rebuilt after each change of the search text.
    if (!m_search->controller()->text().isEmpty()) search.onClear = [this] { setSearchText(QString()); };
    m_search->setOptions(search);
}

void MessagesContactsPage::setSearchText(const QString& text)
{
    m_search->controller()->setText(text);
    // The filter is applied directly here, so it does not depend on the field reporting a text
    // that was set from code.
    _filterItems();
}

void MessagesContactsPage::_filterItems()
{
    const QString q = m_search->controller()->text();
    // Both models get the query, not just the one showing, so the two tabs never differ in what
    // they are filtered by.
    m_contactModel->setQuery(q);
    m_groupModel->setQuery(q);
    _buildToolbar();
    _refresh();
}

void MessagesContactsPage::showTab(int tab)
{
    // Any other number is ignored, as m_tab serves as a page index and picks the model in use. It
    // is set before _handleTabChange, which reads it for the hint, the page and the counts.
    // Choosing the tab already showing also clears the search.
    if (tab != ContactsTab && tab != GroupsTab) return;
    m_tab = tab;
    _handleTabChange();
}

void MessagesContactsPage::_handleTabChange()
{
    // Each tab starts unfiltered.
    if (!m_search->controller()->text().isEmpty()) setSearchText(QString());
    m_pages->setCurrentIndex(m_tab);
    _buildToolbar();
    _refresh();
}

void MessagesContactsPage::_toggleContactSelection(int index)
{
    const QString key = shownKey(m_contactModel, index);
    // The index counts rows as the search shows them, so it is turned into a key first. An index
    // past the last shown row gives a null key and toggles nothing.
    if (!key.isNull()) m_contactModel->toggle(key);
}

void MessagesContactsPage::_toggleGroupSelection(int index)
{
    const QString key = shownKey(m_groupModel, index);
    if (!key.isNull()) m_groupModel->toggle(key);
}

void MessagesContactsPage::_selectAllForTab()
{
    (m_tab == GroupsTab ? m_groupModel : m_contactModel)->toggleAllShown();
}

int MessagesContactsPage::shownCount(Tab tab) const
{
    return (tab == GroupsTab ? m_groupModel : m_contactModel)->shownRowCount();
}

MessagesContactsPage::View MessagesContactsPage::view(Tab tab) const
{
    // The order of the tests matters: loading wins over rows still held from an earlier load, and
    // rows win over the failure flag. A search without matches also ends up as Empty, where
    // _setEmptyState offers to clear the search; after a failed load it stays Failed.
    if (tab == GroupsTab ? _isLoadingGroups : _isLoadingContacts) return View::Loading;
    if (shownCount(tab) > 0) return View::List;
    // A failed load never reads as an account without contacts or groups.
    return m_failed[tab] ? View::Failed : View::Empty;
}

SendMessageScreen::Recipients MessagesContactsPage::handOver() const
{
    // Walks the page's own lists instead of the shown rows, so a ticked entry that the search
    // hides is included as long as the model holds it as selected. Ticks on the other tab are left
    // out. With nothing ticked, groups or contacts stays unset rather than becoming an empty list,
    // and isGroupTab still tells which tab was showing.
    SendMessageScreen::Recipients out;
    QList<SendMessageScreen::Entry> entries;
    if (m_tab == GroupsTab) {
        out.isGroupTab = true;
        for (int i = 0; i < _groups.size(); ++i)
            if (m_groupModel->isSelected(m_groupKeys.at(i)))
                entries.append({{QStringLiteral("name"), _groups.at(i).name}, {QStringLiteral("id"), _groups.at(i).id}});
        if (!entries.isEmpty()) out.groups = entries;
    } else {
        for (const Contact& c : _contacts)
            if (m_contactModel->isSelected(keyOf(c)))
                entries.append({{QStringLiteral("name"), c.name},
                                {QStringLiteral("phoneNumber"), c.username.value_or(QString())}});
        if (!entries.isEmpty()) out.contacts = entries;
    }
    return out;
}

void MessagesContactsPage::_navigateToSend()
{
    Navigator* navigator = Navigator::of(this);
    // Checked before the send screen is created, so without a navigator there is no screen left
    // without an owner.
    if (!navigator) return;
    navigator->push(new SendMessageScreen(handOver()));
}

// ---- drawing

CCEmptyState* MessagesContactsPage::_emptyState(bool groups)
{
    // Only a placeholder without text; _setEmptyState replaces it the first time the tab is found
    // empty.
    auto* state = new CCEmptyState({}, nullptr);
    state->setObjectName(groups ? QStringLiteral("groupsEmpty") : QStringLiteral("contactsEmpty"));
    return state;
}

void MessagesContactsPage::_setEmptyState(bool groups)
{
    QStackedWidget* stack = groups ? m_groupStack : m_contactStack;
    // A reference to the member pointer, so that the assignment at the end updates the page's own
    // field and emptyState() returns the new widget.
    CCEmptyState*& slot = groups ? m_groupEmpty : m_contactEmpty;
    const QColor tone = groups ? AppColors::green : AppColors::gold;
    CCEmptyState::Options o;
    QWidget* action = nullptr;
    if (m_search->controller()->text().isEmpty()) {
        o = groups ? CCEmptyState::Options{Icon::group, QStringLiteral("No groups found"),
                                           QStringLiteral("Your WhatsApp groups will appear here"), tone}
                   : CCEmptyState::Options{Icon::contacts, QStringLiteral("No contacts found"),
                                           QStringLiteral("Your contacts will appear here"), tone};
    } else {
        o = {Icon::search, QStringLiteral("No results"), QStringLiteral("Try a different search term"), tone};
        CCPrimaryButton::Options clear;
        clear.label = QStringLiteral("Clear search");
        clear.onPressed = [self = QPointer(this)] {
            if (self) self->setSearchText(QString());
        };
        clear.height = 44;
        action = new CCPrimaryButton(clear);
        action->setObjectName(QStringLiteral("clearSearchButton"));
    }
    // _refresh comes here often, so the widget is kept when nothing would change. Within a tab the
    // title tells "no entries" from "no results". The button made above has no parent yet and must
    // be deleted by hand.
    if (slot->options().title == o.title && slot->options().tone == o.tone) {
        delete action;
        return;
    }
    auto* replacement = new CCEmptyState(o, action);
    replacement->setObjectName(slot->objectName());
    // The replacement takes the old widget's index, which must remain that of View::Empty.
    // _refresh sets the current index right after this, so a shift during the swap does not last.
    const int at = stack->indexOf(slot);
    stack->insertWidget(at, replacement);
    stack->removeWidget(slot);
    // Deletion is deferred because the click on the old widget's own "Clear search" button can
    // lead here through setSearchText; deleting at once would destroy the button while it is still
    // handling that click.
    slot->deleteLater();
    slot = replacement;
}

void MessagesContactsPage::_refresh()
{
    const bool groups = m_tab == GroupsTab;
    // A count only once its list has come: while it loads, or after it failed, a "0" would be untrue.
    const auto counted = [this](Tab tab, qsizetype size) {
        // The count is the size of the whole loaded list, not of the search result: with 40
        // contacts and 3 matches the segment still says 40.
        const View shown = view(tab);
        return shown == View::Loading || shown == View::Failed ? std::nullopt : std::optional<int>(int(size));
    };
    m_segments->setOptions({{CCSegment{QStringLiteral("Contacts"), counted(ContactsTab, _contacts.size()),
                                       AppColors::gold, Icon::contacts},
                             CCSegment{QStringLiteral("Groups"), counted(GroupsTab, _groups.size()), AppColors::green,
                                       Icon::group}},
                            m_tab,
                            [this](int index) { showTab(index); }});
    CCCheckListModel* model = groups ? m_groupModel : m_contactModel;
    // These counts cover only the rows the search shows, matching what toggleAllShown acts on.
    m_selectAll->setOptions({model->shownSelectedCount(), model->shownTickableCount(),
                             groups ? AppColors::green : AppColors::gold, [this] { _selectAllForTab(); },
                             QStringLiteral("Select All")});
    // "0 of 0" only for a list that came back empty, not for one still loading or that failed.
    const View shown = view(Tab(m_tab));
    m_selectAll->setVisible(shown != View::Loading && shown != View::Failed);
    const bool capped = !groups && m_contactsCap && shown != View::Loading && shown != View::Failed;
    if (capped) m_capNote->setText(_capText(m_contactsCap->first, m_contactsCap->second));
    m_capNote->setVisible(capped);
    for (const bool g : {false, true}) {
        const Tab tab = g ? GroupsTab : ContactsTab;
        // Both stacks are updated, whichever tab is showing, because the load of the hidden list
        // can end at any time. The empty page is swapped before its index is made current.
        if (view(tab) == View::Empty) _setEmptyState(g);
        (g ? m_groupStack : m_contactStack)->setCurrentIndex(int(view(tab)));
    }
    // Ticks of both tabs are added up, so the bar stays in place of the round button after a
    // switch to a tab without ticks.
    const int contacts = int(m_contactModel->selectedKeys().size());
    const int groupsTicked = int(m_groupModel->selectedKeys().size());
    const bool any = contacts + groupsTicked > 0;
    m_bar->setOptions({contacts, groupsTicked, [this] { _navigateToSend(); }, QStringLiteral("Compose message")});
    m_bar->setVisible(any);
    m_fab->setVisible(!any);
    // Comes after the bar's new options, since its placement reads the bar's size hint.
    _placeCompose();
}

void MessagesContactsPage::_placeCompose()
{
    // The control stands clear of what covers the page's foot (100 px up in the compact shell); the
    // lists end above it, so on the desktop it keeps to the foot rather than leaving an empty band.
    const int lift = BottomInset::of(this) + kSide;
    // With a height of 800 and an inset of 100, lift is 116 and the control ends at y = 684; a bar
    // 56 high then starts at 628. At a width of 400 the bar is 368 wide.
    const int bottom = height() - lift;
    m_fab->placeInCorner(kSide, bottom);
    const int barHeight = m_bar->sizeHint().height();
    m_bar->setGeometry(kSide, bottom - barHeight, width() - 2 * kSide, barHeight);
    m_bar->raise();
    // The lists end above the control, whichever of the two shows: no row passes under it, so it
    // never lies on a row's tick box.
    const QMargins margins = layout()->contentsMargins();
    // Only the bottom margin changes; the other three are read back so that the values set in the
    // constructor are kept.
    layout()->setContentsMargins(margins.left(), margins.top(), margins.right(), BottomInset::roomAbove({m_fab, m_bar}, kSide));
}

// The compose controls are not in the layout, so each resize has to place them again by hand.
void MessagesContactsPage::resizeEvent(QResizeEvent*) { _placeCompose(); }

void MessagesContactsPage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), AppColors::cream);
}
