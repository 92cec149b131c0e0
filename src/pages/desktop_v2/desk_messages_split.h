#pragma once
// Messages on the desktop: on a wide window the conversation list in a fixed left pane and the
// selected conversation's thread beside it, with the arrow keys moving the selection; on a narrow one
// the list alone, whose rows push full thread screens.
//
// A thread takes over the socket session's live slots when it starts and gives them back when it
// closes, so the selection changes in two steps: the old thread is destroyed at once (its slots are
// back), and the new one is made in a later turn of the event loop.
#include "model/conversation.h"

#include <QPointer>
#include <QWidget>
#include <optional>

class CCEmptyState;
class ConversationPage;
class InboxPage;
class InboxProvider;
class QStackedLayout;
class SocketService;

class DeskMessagesSplit : public QWidget {
    Q_OBJECT
public:
    static constexpr int kBreakpoint = 960;  // the width from which list and thread stand side by side
    static constexpr int kListWidth = 340;

    // The root's inbox state and the process's socket session.
    explicit DeskMessagesSplit(QWidget* parent = nullptr);
    // `inbox` not owned; `socket` the process's one when null.
    DeskMessagesSplit(InboxProvider* inbox, SocketService* socket, QWidget* parent = nullptr);
    ~DeskMessagesSplit() override;

    // Selects a conversation: the pane empties now and shows the conversation's thread in a later
    // turn. The selected row again, with nothing pending, changes nothing.
    void select(const Conversation& conversation);

    const std::optional<Conversation>& selected() const { return _selected; }
    const std::optional<QString>& selectedKey() const { return _selectedKey; }
    const std::optional<Conversation>& pending() const { return _pending; }
    bool isWide() const { return m_wide; }
    InboxPage* list() const { return m_list; }
    ConversationPage* thread() const { return m_thread; }
    CCEmptyState* emptyPane() const { return m_empty; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void _build(bool wide);
    // Shows the state in one step: the list's marked row and the pane.
    void _rebuild();
    void _installPending();
    void _onDeleted(const Conversation& conversation);
    void _clearSelection();

    QPointer<InboxProvider> m_inbox;
    QPointer<SocketService> m_socket;
    std::optional<Conversation> _selected;
    std::optional<QString> _selectedKey;
    std::optional<Conversation> _pending;

    bool m_wide = false;
    bool m_built = false;
    bool m_focused = false;
    QWidget* m_content = nullptr;
    InboxPage* m_list = nullptr;
    QWidget* m_pane = nullptr;
    QStackedLayout* m_paneStack = nullptr;
    CCEmptyState* m_empty = nullptr;
    ConversationPage* m_thread = nullptr;
};
