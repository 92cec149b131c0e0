#include "pages/desktop_v2/desk_messages_split.h"

#include "api/socket_service.h"
#include "pages/v2/conversation_page.h"
#include "pages/v2/inbox_page.h"
#include "provider/app_providers.h"
#include "provider/inbox_provider.h"
#include "theme/app_colors.h"
#include "theme/icons.h"
#include "widgets/cc_empty_state.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QStackedLayout>
#include <QTimer>

namespace {

// A plain area in one colour.
class Fill : public QWidget {
public:
    Fill(const QColor& color, QWidget* parent) : QWidget(parent), m_color(color) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), m_color);
    }

private:
    QColor m_color;
};

}  // namespace

DeskMessagesSplit::DeskMessagesSplit(QWidget* parent)
    : DeskMessagesSplit(&AppProviders::current().inbox(), nullptr, parent)
{
}

DeskMessagesSplit::DeskMessagesSplit(InboxProvider* inbox, SocketService* socket, QWidget* parent)
    : QWidget(parent), m_inbox(inbox), m_socket(socket ? socket : &SocketService::instance())
{
    setObjectName(QStringLiteral("deskMessagesSplit"));
    // Not by a click: a press in the thread pane (on an inactive send button, a bubble) leaves the
    // keys in the reply field. Opening a row hands the arrows to the split instead.
    setFocusPolicy(Qt::TabFocus);
    auto* root = new QHBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
}

DeskMessagesSplit::~DeskMessagesSplit()
{
    // The thread gives the socket's slots back before anything else of the split goes.
    delete m_thread;
}

void DeskMessagesSplit::_build(bool wide)
{
    m_built = true;
    m_wide = wide;
    // The previous layout's list and thread go now (the thread restores the socket's slots); the
    // list of the new layout is a fresh one.
    delete m_thread;
    m_thread = nullptr;
    delete m_content;
    m_list = nullptr;
    m_pane = nullptr;
    m_paneStack = nullptr;
    m_empty = nullptr;

    m_content = new QWidget(this);
    layout()->addWidget(m_content);
    auto* row = new QHBoxLayout(m_content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    if (!wide) {
        // The list alone: rows push full thread screens and none is marked.
        m_list = new InboxPage({}, m_inbox, m_content);
        row->addWidget(m_list);
        if (_selected || _selectedKey || _pending) {
            QTimer::singleShot(0, this, [this] {
                if (!m_wide) _clearSelection();
            });
        }
        m_content->show();
        return;
    }

    InboxPage::Params params;
    params.isMobile = true;
    params.onOpen = [this](const Conversation& c) {
        setFocus(Qt::MouseFocusReason);
        select(c);
    };
    params.selectedKey = _selectedKey;
    params.onDeleted = [this](const Conversation& c) { _onDeleted(c); };
    m_list = new InboxPage(std::move(params), m_inbox, m_content);
    m_list->setFixedWidth(kListWidth);
    row->addWidget(m_list);
    auto* divider = new Fill(AppColors::hairline, m_content);
    divider->setObjectName(QStringLiteral("splitDivider"));
    divider->setFixedWidth(1);
    row->addWidget(divider);

    m_pane = new Fill(AppColors::cream, m_content);
    m_pane->setObjectName(QStringLiteral("threadPane"));
    m_paneStack = new QStackedLayout(m_pane);
    m_empty = new CCEmptyState({Icon::messages, QStringLiteral("Select a conversation"),
                                QStringLiteral("Pick a chat on the left to read and reply — the list stays put."),
                                AppColors::gold},
                               nullptr, m_pane);
    m_paneStack->addWidget(m_empty);
    row->addWidget(m_pane, 1);
    m_content->show();
    _rebuild();
}

void DeskMessagesSplit::_rebuild()
{
    if (!m_wide || !m_list) return;
    m_list->setSelectedKey(_selectedKey);
    const QString key = _selected ? InboxPage::keyOf(*_selected) : QString();
    if (m_thread && (!_selected || m_thread->property("threadKey").toString() != key)) {
        // Destroyed at once, not later: its slots must be back before the next thread saves them.
        delete m_thread;
        m_thread = nullptr;
    }
    if (_selected && !m_thread) {
        m_thread = new ConversationPage(InboxPage::threadParams(*_selected, true), m_inbox, m_socket, m_pane);
        m_thread->setProperty("threadKey", key);
        m_paneStack->addWidget(m_thread);
    }
    m_paneStack->setCurrentWidget(m_thread ? static_cast<QWidget*>(m_thread) : m_empty);
}

void DeskMessagesSplit::select(const Conversation& conversation)
{
    const QString key = InboxPage::keyOf(conversation);
    if (_selectedKey && *_selectedKey == key && !_pending) return;
    const bool scheduled = _pending.has_value();
    _pending = conversation;
    _selected.reset();
    _selectedKey.reset();
    _rebuild();
    // One later turn installs the last one pending; several selections before it leave one.
    if (!scheduled) QTimer::singleShot(0, this, &DeskMessagesSplit::_installPending);
}

void DeskMessagesSplit::_installPending()
{
    if (!_pending) return;
    if (!m_wide) return _pending.reset();  // a narrow window shows no thread
    _selected = std::move(_pending);
    _pending.reset();
    _selectedKey = InboxPage::keyOf(*_selected);
    _rebuild();
}

void DeskMessagesSplit::_onDeleted(const Conversation& conversation)
{
    if (_selectedKey && *_selectedKey == InboxPage::keyOf(conversation)) _clearSelection();
}

void DeskMessagesSplit::_clearSelection()
{
    _selected.reset();
    _selectedKey.reset();
    _pending.reset();
    _rebuild();
}

void DeskMessagesSplit::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const bool wide = width() >= kBreakpoint;
    if (!m_built || wide != m_wide) _build(wide);
}

void DeskMessagesSplit::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_built) _build(width() >= kBreakpoint);
    if (!m_focused) {
        m_focused = true;
        setFocus(Qt::OtherFocusReason);
    }
}

void DeskMessagesSplit::keyPressEvent(QKeyEvent* event)
{
    // Key-down and key-repeat of the two arrows only; every other key is left for others.
    const bool down = event->key() == Qt::Key_Down;
    if (!m_wide || !(down || event->key() == Qt::Key_Up) || !m_inbox || m_inbox->count() == 0) {
        event->ignore();
        return;
    }
    // Every loaded row, whatever the list's search hides.
    const int count = m_inbox->count();
    int position = -1;
    if (_selectedKey)
        for (int i = 0; i < count; ++i)
            if (InboxPage::isKeyOf(m_inbox->row(i), *_selectedKey)) {
                position = i;
                break;
            }
    int next = 0;
    if (position >= 0) next = down ? qMin(position + 1, count - 1) : qMax(position - 1, 0);
    select(m_inbox->at(next));
    event->accept();
}
