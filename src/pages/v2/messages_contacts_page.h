#pragma once
// The Bulk tab: the account's server contacts and the business's WhatsApp groups in two tabs, one
// search over both, ticks one by one or on everything shown, and the compose control that opens the
// send screen for the ticked entries of the tab showing (or for typed numbers when nothing is
// ticked on Contacts). Both lists load once, when the page opens; a failed load says so and offers
// a retry. Lists of thousands are painted rows.
#include "model/bulk_recipients.h"
#include "pages/v2/send_messages_page.h"

#include <QList>
#include <QPair>
#include <QWidget>
#include <optional>

class CCCheckListModel;
class CCCheckListView;
class CCComposeBar;
class CCEmptyState;
class CCFab;
class CCSearchField;
class CCSegmentedControl;
class CCSelectAllRow;
class QStackedWidget;
class StyledLabel;

class MessagesContactsPage : public QWidget {
    Q_OBJECT
public:
    static inline const QString kContactsFailed = QStringLiteral("Could not load contacts.");
    static inline const QString kGroupsFailed = QStringLiteral("Could not load groups.");
    static inline const QString kBothFailed = QStringLiteral("Could not load contacts or groups.");
    static inline const QString kGroupsUnreadable = QStringLiteral("Error loading groups: ");
    static constexpr int kGroupsErrorMs = 3000;

    enum Tab { ContactsTab = 0, GroupsTab = 1 };
    // In the order of each tab's stack of pages.
    enum class View { Loading, List, Empty, Failed };

    explicit MessagesContactsPage(bool isMobile, QWidget* parent = nullptr);

    bool isMobile() const { return m_isMobile; }
    const QList<BulkRecipients::Contact>& contacts() const { return _contacts; }
    const QList<BulkRecipients::Group>& groups() const { return _groups; }
    int currentTab() const { return m_tab; }
    View view(Tab tab) const;
    // The entries of a tab that the search shows, in list order.
    int shownCount(Tab tab) const;
    // The note under the counts when the contacts stopped at the client's cap; its search and
    // Select All reach those rows alone.
    StyledLabel* capNote() const { return m_capNote; }
    static QString _capText(qsizetype fetched, qint64 total);

    // What the page offers to a test or a screenshot.
    CCSegmentedControl* segments() const { return m_segments; }
    CCSearchField* searchField() const { return m_search; }
    CCSelectAllRow* selectAllRow() const { return m_selectAll; }
    CCCheckListView* listView(Tab tab) const { return tab == ContactsTab ? m_contactView : m_groupView; }
    CCEmptyState* emptyState(Tab tab) const { return tab == ContactsTab ? m_contactEmpty : m_groupEmpty; }
    CCEmptyState* failureView(Tab tab) const { return m_failedView[tab]; }
    CCFab* fab() const { return m_fab; }
    CCComposeBar* composeBar() const { return m_bar; }

    // The actions of the page's controls.
    void showTab(int tab);
    void setSearchText(const QString& text);
    void _toggleContactSelection(int index);  // index in the shown contacts
    void _toggleGroupSelection(int index);    // index in the shown groups
    void _selectAllForTab();
    void _navigateToSend();

    // What the compose control hands over for the tab showing.
    SendMessageScreen::Recipients handOver() const;

signals:
    // A load of a tab has ended (applied or dropped).
    void loadEnded(int tab);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void _loadDeskContacts();
    void _loadGroups();
    void _filterItems();
    void _handleTabChange();
    void _loadFailed(Tab tab);
    void _retryFailed();
    void _applyContacts(QList<BulkRecipients::Contact> contacts);
    void _applyGroups(QList<BulkRecipients::Group> groups);
    void _buildToolbar();
    void _refresh();
    void _placeCompose();
    CCEmptyState* _emptyState(bool groups);
    void _setEmptyState(bool groups);
    QString keyOf(const BulkRecipients::Contact& contact) const;
    QString keyOf(const BulkRecipients::Group& group, int index) const;

    bool m_isMobile;
    int m_tab = ContactsTab;
    QList<BulkRecipients::Contact> _contacts;
    QList<BulkRecipients::Group> _groups;
    QStringList m_groupKeys;  // the model key of each entry of _groups
    bool _isLoadingContacts = true;
    bool _isLoadingGroups = true;
    int m_contactLoad = 0;  // the latest load of each list; older replies are dropped
    int m_groupLoad = 0;
    bool m_failed[2] = {false, false};  // a list's latest load failed
    std::optional<QPair<qsizetype, qint64>> m_contactsCap;  // rows fetched and the server's count, when capped

    CCSegmentedControl* m_segments = nullptr;
    CCSearchField* m_search = nullptr;
    CCSelectAllRow* m_selectAll = nullptr;
    StyledLabel* m_capNote = nullptr;
    QStackedWidget* m_pages = nullptr;
    QStackedWidget* m_contactStack = nullptr;
    QStackedWidget* m_groupStack = nullptr;
    CCCheckListModel* m_contactModel = nullptr;
    CCCheckListModel* m_groupModel = nullptr;
    CCCheckListView* m_contactView = nullptr;
    CCCheckListView* m_groupView = nullptr;
    CCEmptyState* m_contactEmpty = nullptr;
    CCEmptyState* m_groupEmpty = nullptr;
    CCEmptyState* m_failedView[2] = {nullptr, nullptr};
    CCFab* m_fab = nullptr;
    CCComposeBar* m_bar = nullptr;
};
