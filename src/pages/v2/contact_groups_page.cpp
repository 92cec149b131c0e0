/*
 * Shows the saved recipient lists one page at a time, with a search, a pager and a button to make
 * a new list. m_paged holds the rows and the load state and calls back: new rows go to _showRows,
 * a failure to a snack bar, and a change of state ends the waiting reloads. _refresh then derives
 * what is visible from m_paged and m_query, and can be repeated freely. Row widgets and loaded
 * groups share one index, which the search relies on. _refresh ends in _placeBottom, because the
 * margins and the floating button depend on whether the pager shows.
 */
#include "pages/v2/contact_groups_page.h"

#include "api/broadcast_endpoints.h"
#include "model/json_read.h"
#include "pages/v2/busy_spinner.h"
#include "pages/v2/pushed_screen.h"
#include "pages/v2/group_form_dialog.h"
#include "pages/v2/send_composer_page.h"
#include "platform/bottom_inset.h"
#include "platform/overlay_host.h"
#include "platform/navigator.h"
#include "platform/pull_to_refresh.h"
#include "theme/app_colors.h"
#include "theme/app_type.h"
#include "utils/shown_name.h"
#include "widgets/cc_avatar.h"
#include "widgets/cc_buttons.h"
#include "widgets/cc_common.h"
#include "widgets/cc_empty_state.h"
#include "widgets/cc_glyph.h"
#include "widgets/cc_panel.h"
#include "widgets/cc_pill.h"
#include "widgets/cc_search_field.h"
#include "widgets/cc_snack.h"
#include "widgets/flat_top_bar.h"
#include "widgets/styled_label.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Only 1 takes the singular; 0 reads "0 members".
QString membersText(int count)
{
    return count == 1 ? QStringLiteral("1 member") : QStringLiteral("%1 members").arg(count);
}

// One list's row: the group avatar, the name, the description and the member pill, an arrow.
CCPanel* groupRow(const ContactGroup& group, std::function<void()> onTap, QWidget* parent)
{
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(new CCGroupAvatar(44, content), 0, Qt::AlignVCenter);
    const QString shownName = ShownName::of(group.name);
    const QString description = ShownName::of(group.description);
    // The name, the description and the pill read in the name's direction, together.
    auto* texts = new QWidget(content);
    texts->setLayoutDirection(ccDirOf(shownName));
    auto* column = new QVBoxLayout(texts);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    auto* name = new StyledLabel(shownName, AppType::titleMd().withColor(AppColors::ink), texts);
    name->setObjectName(QStringLiteral("groupName"));
    name->setElideMode(Qt::ElideRight);
    // Leading follows the direction set on texts, so a right-to-left name starts at the right
    // edge, with its description and pill below it.
    name->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    column->addWidget(name);
    if (!description.isEmpty()) {
        auto* desc = new StyledLabel(description, AppType::caption().withColor(AppColors::muted), texts);
        desc->setElideMode(Qt::ElideRight);
        desc->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
        column->addWidget(desc);
    }
    auto* pill = new CCPill({membersText(group.memberCount), AppColors::green, std::nullopt, Icon::group, false}, texts);
    pill->setObjectName(QStringLiteral("memberPill"));
    column->addWidget(pill, 0, Qt::AlignLeading);
    row->addWidget(texts, 1);
    row->addWidget(new CCGlyph(Icon::chevronRight, 18, AppColors::muted, content), 0, Qt::AlignVCenter);

    CCPanel::Options options;
    options.padding = QMargins(14, 14, 14, 14);
    options.radius = 20;
    options.onTap = std::move(onTap);
    auto* panel = new CCPanel(content, options, parent);
    panel->setObjectName(QStringLiteral("groupRow"));
    panel->setCursor(Qt::PointingHandCursor);
    panel->setAccessibleName(group.name);
    return panel;
}

} // namespace

// Turns one reply into rows and a total, or into a failure with the text to show. A refusal is
// shown with its own message where it has one; rows that cannot be read get kLoadFailedText.
PageReply<ContactGroup> ContactGroupsPage::readPage(const QJsonObject& reply)
{
    if (!Reply::loaded(reply)) return PageReply<ContactGroup>::failure(Reply::messageOnly(reply, kLoadFailedText));
    std::optional<QList<ContactGroup>> read = JsonRead::readPage<ContactGroup>(reply.value(u"data"));
    if (!read) return PageReply<ContactGroup>::failure(kLoadFailedText);
    QList<ContactGroup> rows = std::move(*read);
    const QJsonValue total = reply.value(u"total");
    qint64 count = 0;
    // A missing total leaves the count at 0. One that is present but not a number falls back to
    // the rows of this page, and a negative one becomes 0: with 20 rows, "57" gives 57, "abc"
    // gives 20 and "-3" gives 0.
    if (!JsonRead::isAbsent(total)) {
        const std::optional<int> parsed = JsonRead::parseInteger(JsonRead::textForm(total));
        count = parsed ? qMax(0, *parsed) : rows.size();
    }
    return PageReply<ContactGroup>::success(std::move(rows), count);
}

ContactGroupsPage::ContactGroupsPage(bool isMobile, QWidget* parent)
    : QWidget(parent), m_isMobile(isMobile),
      m_paged(PagedList<ContactGroup, NoFilters>::Paging::Numbered, kPageSize,
              [](const NoFilters&, int page) {
                  // The page number is all a load needs, because the search never reaches the
                  // backend.
                  return cc::mapFuture(BroadcastEndpoints::listContactGroups(page), &ContactGroupsPage::readPage);
              })
{
    setObjectName(QStringLiteral("contactGroupsPage"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto* header = new QWidget(this);
    auto* head = new QVBoxLayout(header);
    head->setContentsMargins(20, 18, 20, 10);
    head->setSpacing(4);
    head->addWidget(new StyledLabel(QStringLiteral("Broadcasts"), AppType::displayLg().withColor(AppColors::ink), header));
    head->addWidget(new StyledLabel(QStringLiteral("Reusable recipient lists for one-tap broadcasts"),
                               AppType::caption().withColor(AppColors::muted), header));
    head->addSpacing(8);
    m_search = new CCSearchField({QStringLiteral("Search broadcast lists"),
                                  [this](const QString& text) {
                                      // Typing starts no load: it filters the rows already there,
                                      // so only the page in view is searched.
                                      m_query = text;
                                      _refresh();
                                  },
                                  {}},
                                 header);
    head->addWidget(m_search);
    root->addWidget(header);

    auto* content = new QWidget;
    m_contentColumn = new QVBoxLayout(content);
    QVBoxLayout* column = m_contentColumn;
    column->setSpacing(0);
    m_spinner = new QWidget(content);
    m_spinner->setObjectName(QStringLiteral("groupsLoading"));
    auto* spin = new QVBoxLayout(m_spinner);
    spin->addWidget(new BusySpinner(28, AppColors::gold, m_spinner), 0, Qt::AlignCenter);
    column->addWidget(m_spinner, 1);
    m_list = new QWidget(content);
    m_listColumn = new QVBoxLayout(m_list);
    m_listColumn->setContentsMargins(0, 0, 0, 0);
    m_listColumn->setSpacing(10);
    column->addWidget(m_list);
    // Holds two views that never show together: the failed view made here, and the empty view that
    // _buildEmpty adds when it is first needed.
    m_emptyBox = new QWidget(content);
    new QVBoxLayout(m_emptyBox);
    m_emptyBox->layout()->setContentsMargins(0, 0, 0, 0);
    m_failedView = CCEmptyState::loadFailed(QStringLiteral("Couldn’t load broadcast lists"), kLoadFailedText,
                                            [this] { reload(); }, m_emptyBox);
    m_emptyBox->layout()->addWidget(m_failedView);
    column->addWidget(m_emptyBox);
    // _refresh finds this stretch as the last item of the column and switches it between 0 and 1,
    // so nothing may be added after it.
    column->addStretch(1);
    m_scroll = screenScrollArea(content, this);
    m_scroll->setObjectName(QStringLiteral("groupsScroll"));
    root->addWidget(m_scroll, 1);
    m_pull = new PullToRefresh(m_scroll, [this] { return reload(); });
    m_pull->setColor(AppColors::gold);

    m_pager = new QWidget(this);
    m_pager->setObjectName(QStringLiteral("groupsPager"));
    auto* pager = new QHBoxLayout(m_pager);
    // Kept because _placeBottom changes the bottom margin of this row whenever the inset or the
    // pager's visibility changes.
    m_pagerRow = pager;
    pager->setSpacing(8);
    m_pagerText = new StyledLabel(QString(), AppType::mono().withColor(AppColors::inkSoft).withSize(12), m_pager);
    m_pagerText->setElideMode(Qt::ElideRight);
    pager->addWidget(m_pagerText, 1);
    m_prev = new GlyphButton(Icon::chevronLeft, 18, AppColors::ink, 38, m_pager);
    m_prev->setObjectName(QStringLiteral("previousPage"));
    m_prev->setAccessibleName(QStringLiteral("Previous page"));
    m_prev->setFill(AppColors::panel);
    // Reads page() at the time of the click and leaves the range check to _goToPage.
    connect(m_prev, &QAbstractButton::clicked, this, [this] { _goToPage(page() - 1); });
    pager->addWidget(m_prev);
    m_next = new GlyphButton(Icon::chevronRight, 18, AppColors::ink, 38, m_pager);
    m_next->setObjectName(QStringLiteral("nextPage"));
    m_next->setAccessibleName(QStringLiteral("Next page"));
    m_next->setFill(AppColors::panel);
    connect(m_next, &QAbstractButton::clicked, this, [this] { _goToPage(page() + 1); });
    pager->addWidget(m_next);
    root->addWidget(m_pager);
    OverlayHost::keepSnackBarsAbove(m_pager);

    m_fab = new CCFab({[this] { _openCreateDialog(); }, QStringLiteral("New list")}, this);
    m_fab->setObjectName(QStringLiteral("newListFab"));
    // Comes after the pager, the content column and the floating button are made, because
    // _placeBottom uses all three.
    BottomInset::follow(this, [this](int) { _placeBottom(); });

    // Set before the first reload below, so that its outcome reaches the page. The callbacks take,
    // in this order, new rows, a failed load and a change of state; the fourth is not used.
    m_paged.setCallbacks({
        [this](const auto&) { _showRows(); },
        [this](const auto& failed) {
            const QString text = failed.error.isEmpty() ? kLoadFailedText : failed.error;
            // Until a page has loaded, the failed view fills the content area, so it gets the text
            // of this error too. After that the snack bar alone reports a failure.
            if (!m_paged.loaded()) {
                CCEmptyState::Options o = m_failedView->options();
                o.message = text;
                m_failedView->setOptions(o);
            }
            // The retry holds the page through a QPointer, so a tap on a snack bar that outlives
            // the page does nothing.
            ccSnack(this, text, SnackTone::Error,
                    {SnackBarAction{QStringLiteral("Retry"), [page = QPointer<ContactGroupsPage>(this)] {
                         if (page) page->reload();
                     }}});
        },
        [this] {
            if (!m_paged.loading()) {
                // The list is emptied before anything is resolved, so a reload started by one of
                // the waiters joins a fresh list and is not ended along with this load. Every
                // reload waiting by now ends here, also when several were asked for during one
                // load.
                for (const cc::Deferred<void>& waiting : std::exchange(m_waiting, {})) waiting.resolve();
                emit loadEnded();
            }
            _refresh();
        },
        {},
    });
    _refresh();
    m_paged.reload({}, 1);
}

// At least 1, so that an account without lists has a page 1 of 1 and the range check in _goToPage
// still holds; at most kMaxPages, however large the total is.
int ContactGroupsPage::totalPages() const { return std::clamp(m_paged.pageCount(), 1, kMaxPages); }

// Finds the query anywhere in the name or the description, ignoring case: "FAM" matches "My
// family". An empty query returns all rows of the page.
QList<ContactGroup> ContactGroupsPage::filteredGroups() const
{
    if (m_query.isEmpty()) return m_paged.rows();
    const QString needle = m_query.toLower();
    QList<ContactGroup> out;
    for (const ContactGroup& g : m_paged.rows())
        if (g.name.toLower().contains(needle) || g.description.toLower().contains(needle)) out << g;
    return out;
}

ContactGroupsPage::Body ContactGroupsPage::body() const
{
    // Tested first, so a reload shows the spinner in place of rows that are already loaded.
    if (m_paged.loading()) return Body::Loading;
    // A failed first load is not an account without lists.
    if (!m_paged.loaded()) return Body::Failed;
    return filteredGroups().isEmpty() ? Body::Empty : Body::List;
}

QList<CCPanel*> ContactGroupsPage::shownRows() const
{
    QList<CCPanel*> out;
    // The rows' own flags are updated only while the list shows, so with the list hidden they may
    // be left over from an earlier search and are not asked.
    if (m_list->isHidden()) return out;
    for (CCPanel* row : m_rows)
        if (!row->isHidden()) out << row;
    return out;
}

bool ContactGroupsPage::pagerShown() const { return !m_pager->isHidden(); }
QString ContactGroupsPage::pagerText() const { return m_pagerText->text(); }

QFuture<void> ContactGroupsPage::reload()
{
    cc::Deferred<void> ended;
    // Queued before the load is started; were it added afterwards, a load that ended at once would
    // leave this future waiting.
    m_waiting << ended;
    m_paged.reloadCurrent();
    return ended.future();
}

void ContactGroupsPage::_goToPage(int target)
{
    // Ignores a click during a load as well as a target outside the range: with 3 pages, 0 and 4
    // do nothing.
    if (m_paged.loading() || target < 1 || target > totalPages()) return;
    m_paged.goToPage(target);
}

void ContactGroupsPage::_openCreateDialog()
{
    cc::whenDone(GroupFormDialog::ask(this, std::nullopt), this, [this](const QFuture<QVariant>& f) {
        // A saved list starts again at page 1, whichever page was open; closing the dialog without
        // saving loads nothing.
        if (GroupFormDialog::saved(f)) m_paged.reload({}, 1);
    });
}

void ContactGroupsPage::_openDetail(const ContactGroup& group)
{
    Navigator* nav = Navigator::of(this);
    if (!nav) return;
    cc::whenDone(nav->push(new SendComposerPage(group.id, group.name)), this, [this](const QFuture<QVariant>& f) {
        // The count is tested first because a future can finish without a result, and result()
        // must not be read then. Only a true from the pushed page reloads, and it keeps the
        // current page number.
        if (f.resultCount() > 0 && f.result().toBool()) m_paged.reloadCurrent();
    });
}

// The rows of the page just applied; the search then only shows or hides them.
void ContactGroupsPage::_showRows()
{
    // Rows are made anew for each page applied, in the order of m_paged.rows(), so that m_rows[i]
    // belongs to group i. The _refresh at the end applies the current search to them.
    qDeleteAll(m_rows);
    m_rows.clear();
    const QList<ContactGroup>& groups = m_paged.rows();
    for (int i = 0; i < groups.size(); ++i) {
        // A copy, which the tap handler keeps, since the rows of m_paged may be replaced while the
        // widget still exists.
        const ContactGroup group = groups[i];
        CCPanel* row = groupRow(group, [this, group] { _openDetail(group); }, m_list);
        m_listColumn->addWidget(row);
        ccEntrance(this, row, i);
        m_rows << row;
    }
    _refresh();
}

void ContactGroupsPage::_buildEmpty()
{
    const bool forQuery = !m_query.isEmpty();
    // The view is kept while the reason for the emptiness stays the same: going from "a" to "ab"
    // changes nothing, while clearing the query swaps "No matches" for the invitation to create a
    // list.
    if (m_empty && m_emptyForQuery == forQuery) return;
    delete m_empty;
    m_emptyForQuery = forQuery;
    CCPrimaryButton* action = nullptr;
    if (!forQuery) {
        action = new CCPrimaryButton(
            {QStringLiteral("New broadcast list"), [this] { _openCreateDialog(); }, false, Icon::create, true, 52});
        action->setObjectName(QStringLiteral("newListButton"));
    }
    m_empty = forQuery ? new CCEmptyState({Icon::group, QStringLiteral("No matches"),
                                           QStringLiteral("Try a different search term."), AppColors::green},
                                          nullptr, m_emptyBox)
                       : new CCEmptyState({Icon::group, QStringLiteral("No broadcast lists yet"),
                                           QStringLiteral("Create a broadcast list to send to the same recipients "
                                                          "again and again."),
                                           AppColors::green},
                                          action, m_emptyBox);
    m_emptyBox->layout()->addWidget(m_empty);
}

void ContactGroupsPage::_refresh()
{
    // The clear cross only while the field holds text.
    const bool hasText = !m_search->controller()->text().isEmpty();
    // The options are set again only when the field turns from empty to filled or back, not at
    // each letter.
    if (hasText != bool(m_search->options().onClear)) {
        CCSearchField::Options options = m_search->options();
        options.onClear = hasText ? std::function<void()>([this] {
            m_search->controller()->clear();
            // The query is cleared and the page refreshed here as well, without counting on the
            // field to report a text cleared by code.
            m_query.clear();
            _refresh();
        })
                                  : std::function<void()>();
        m_search->setOptions(options);
    }

    const Body shown = body();
    m_spinner->setVisible(shown == Body::Loading);
    m_list->setVisible(shown == Body::List);
    m_emptyBox->setVisible(shown == Body::Empty || shown == Body::Failed);
    m_failedView->setVisible(shown == Body::Failed);
    if (m_empty) m_empty->setVisible(shown == Body::Empty);
    // The spinner alone shares the room with nothing: it stands in the middle, as on every page.
    m_contentColumn->setStretch(m_contentColumn->count() - 1, shown == Body::Loading ? 0 : 1);
    if (shown == Body::Empty || shown == Body::Failed) {
        if (shown == Body::Empty) _buildEmpty();
        // 12 % of the window's height below the header.
        const int gap = int((window() ? window()->height() : height()) * 0.12);
        // The gap follows the window and not the page: in a window 800 high it is 96, however much
        // the header takes.
        m_emptyBox->layout()->setContentsMargins(0, gap, 0, 0);
    }
    if (shown == Body::List) {
        // This test has to stay the same as the one in filteredGroups. body() decides by that
        // method whether there is a list to show, so if the two differed, the list could show with
        // no row in it.
        const QString needle = m_query.toLower();
        const QList<ContactGroup>& groups = m_paged.rows();
        // Bounded by both sizes, so that the index is valid in either list should a refresh come
        // while they differ in length.
        for (int i = 0; i < m_rows.size() && i < groups.size(); ++i) {
            const bool match = needle.isEmpty() || groups[i].name.toLower().contains(needle) ||
                               groups[i].description.toLower().contains(needle);
            m_rows[i]->setVisible(match);
        }
    }

    // The pager shows only when the total exceeds one page; exactly kPageSize lists need none. Its
    // text is kept current even while it is hidden.
    m_pager->setVisible(!m_paged.loading() && m_paged.total() > kPageSize);
    m_pagerText->setText(QStringLiteral("Page %1 of %2 \u00b7 %3 total").arg(page()).arg(totalPages()).arg(m_paged.total()));
    m_prev->setEnabled(page() >= 2);
    m_next->setEnabled(page() < totalPages());
    _placeBottom();
}

void ContactGroupsPage::_placeBottom()
{
    // What a host's floating bar covers lies under the pager while it shows, else under the list,
    // whose last row then scrolls above it; the floating button stands above both.
    const int inset = BottomInset::of(this);
    const bool pager = !m_pager->isHidden();
    // Set before the pager's sizeHint is read below: that height includes this margin and so
    // already holds the inset.
    m_pagerRow->setContentsMargins(20, 8, 20, 12 + (pager ? inset : 0));
    // kFabRoom lets the last row scroll clear of the floating button. The inset is added here only
    // without the pager, so that it is counted once.
    m_contentColumn->setContentsMargins(16, 6, 16, kFabRoom + (pager ? 0 : inset));
    const int floor = height() - (pager ? m_pager->sizeHint().height() : inset);
    // With a height of 700, an inset of 60 and no pager, the floor is 640 and the button is given
    // 620.
    m_fab->placeInCorner(20, floor - 20);
}

void ContactGroupsPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The floating button is placed by hand and is in no layout, so it would stay at its old spot
    // without this.
    _placeBottom();
}
