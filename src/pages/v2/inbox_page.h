#pragma once
// The list of customer conversations, WhatsApp and Instagram together, drawn from the shared inbox
// state: a search over the loaded rows, the All / Unread filter, paging near the end of the scroll,
// pull-to-refresh, the AI-off notice, and a swipe that deletes a conversation with an undo bar.
// Rows open the thread screen, or, when the host passes onOpen, are handed to the host.
#include "model/conversation.h"
#include "pages/v2/conversation_page.h"
#include "provider/inbox_row.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class CCEmptyState;
class CCSearchField;
class CCSegmentedControl;
class InboxListModel;
class InboxListView;
class InboxProvider;
class PullToRefresh;
class QLabel;
class QStackedLayout;

class InboxPage : public QWidget {
    Q_OBJECT
public:
    // Fixed for the life of the page, but for the selected key, which the host moves.
    struct Params {
        bool isMobile = true;  // both hosts pass true; the list looks the same either way
        // Given: a tap hands the row to the host instead of pushing a thread screen.
        std::function<void(const Conversation&)> onOpen;
        // The key (keyOf) of the row drawn as selected.
        std::optional<QString> selectedKey;
        // Called as soon as a swipe has taken a row out, before its undo bar closes.
        std::function<void(const Conversation&)> onDeleted;
    };

    static constexpr int kPagingReach = 320;  // load the next page this close to the end
    static constexpr int kUndoMs = 5000;
    static constexpr int kFailureMs = 4000;

    // `inbox` is the shared inbox state (not owned).
    InboxPage(Params params, InboxProvider* inbox, QWidget* parent = nullptr);
    ~InboxPage() override;

    // "ig:" + conversation id for Instagram, "wa:" + customer phone otherwise.
    static QString keyOf(const Conversation& conversation);
    // Whether keyOf the row's conversation is `key`, read from the compact row without making either.
    static bool isKeyOf(const InboxRow& row, QStringView key);
    // The thread screen's parameters for a row.
    static ConversationPage::Params threadParams(const Conversation& conversation, bool embedded);

    void setSelectedKey(std::optional<QString> key);
    const Params& params() const { return m_params; }

    // What is shown, for the hosts and for tests.
    QString query() const { return _query; }
    int selectedSegment() const { return _segment; }
    CCSearchField* searchField() const { return m_search; }
    CCSegmentedControl* segments() const { return m_segments; }
    InboxListView* listView() const { return m_list; }
    InboxListModel* listModel() const { return m_model; }
    PullToRefresh* pullToRefresh() const { return m_pull; }
    QWidget* aiOffBanner() const { return m_banner; }
    // Shown while rows of the pages shown could not be read: how many, and Retry.
    QWidget* leftOutNotice() const { return m_leftOut; }
    static QString leftOutText(int count);  // "2 conversations could not be shown"
    QWidget* loadingSpinner() const { return m_spinner; }
    CCEmptyState* emptyState() const { return m_empty; }
    // Shown in place of the list when the first page could not be had and no rows are held.
    CCEmptyState* failedState() const { return m_failed; }
    // The body shown now: the spinner, the empty state or the list.
    QWidget* currentBody() const;

    // What a completed swipe on a row runs: the undoable delete.
    void deleteWithUndo(const Conversation& conversation);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void _build();
    void _setQuery(const QString& query);
    void _selectSegment(int index);
    void _onScroll();
    void _open(const Conversation& conversation);
    void _refreshBody();
    // The failure view for this failure's words (made again only when they change).
    void _showFailure(const QString& message);
    // A reload failed while rows are shown: they stay, and the operator hears of it.
    void _onRefreshFailed(const QString& message);

    Params m_params;
    QPointer<InboxProvider> m_inbox;
    QString _query;
    int _segment = 0;

    CCSearchField* m_search = nullptr;
    CCSegmentedControl* m_segments = nullptr;
    QWidget* m_banner = nullptr;
    QWidget* m_leftOut = nullptr;
    QLabel* m_leftOutText = nullptr;
    // What every row's look depends on besides the row: a change repaints the whole list, while the
    // rows' own changes repaint only their items.
    std::optional<InstanceAiState> m_shownAi;
    std::optional<quint64> m_shownAvatars;
    QStackedLayout* m_body = nullptr;
    QWidget* m_spinner = nullptr;
    CCEmptyState* m_empty = nullptr;
    CCEmptyState* m_failed = nullptr;
    InboxListModel* m_model = nullptr;
    InboxListView* m_list = nullptr;
    PullToRefresh* m_pull = nullptr;
};
