#pragma once
// The message list of a conversation thread: one painted column of bubbles over a transparent
// viewport (the thread's doodle background shows through). Only the bubbles near what is shown are
// laid out, each once per width; the others stand at an estimated height until they come near the
// view, which then keeps what it shows where it was. Only visible bubbles are painted, so a long
// thread opens and scrolls at the cost of a screenful.
#include "model/conversation_thread.h"

#include <QAbstractScrollArea>
#include <QList>
#include <QRectF>
#include <memory>
#include <optional>

class QTextLayout;
class QVariantAnimation;

class ThreadMessageView : public QAbstractScrollArea {
    Q_OBJECT
public:
    // Consecutive messages on the same side (inbound, or not inbound) form a run.
    struct RunFlags {
        bool first = true;
        bool last = true;
        bool operator==(const RunFlags&) const = default;
    };
    // What stands under a bubble's text.
    enum class Footer { None, AutoSent, IgStatus, Time };
    // The Instagram delivery mark of an outbound message.
    enum class IgStatus { None, Sent, Failed, Sending };

    static constexpr int kScrollMs = 220;

    explicit ThreadMessageView(QWidget* parent = nullptr);
    ~ThreadMessageView() override;

    void setMessages(const QList<ThreadMessage>& messages, Qt::LayoutDirection direction, bool instagram);
    // Adds one message at the end and lays out only it (and the bubble before it, whose run may
    // end); a view at its end stays at its end.
    void appendMessage(const ThreadMessage& message);
    const QList<ThreadMessage>& messages() const { return m_messages; }
    Qt::LayoutDirection threadDirection() const { return m_direction; }

    // Animates to the end (at once under reduced motion).
    void scrollToBottom();
    int scrollOffset() const;
    int maxScrollOffset() const;
    // The bubble of message `index` in content coordinates (0 at the top of the first bubble's
    // spacing); empty for an index out of range. A bubble not yet laid out has its estimated height.
    QRectF bubbleRect(int index) const;
    bool isLaidOut(int index) const { return index >= 0 && index < m_items.size() && m_items[index].laid; }
    int contentHeight() const { return m_contentHeight; }

    static RunFlags runFlags(const QList<ThreadMessage>& messages, int index);
    static Footer footerOf(const ThreadMessage& message, bool lastOfRun, bool instagram);
    static IgStatus igStatusOf(const QString& status);
    // "" when absent or not an ISO-8601 date-time; else the local time as "h:mm AM".
    static QString bubbleTime(const std::optional<QString>& at);
    // The line above a media message's text.
    static QString mediaMark(const ThreadMessage& message) { return u'[' + message.messageType + u']'; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Item {
        QRectF bubble;      // content coordinates
        RunFlags run;
        Footer footer = Footer::None;
        qreal textHeight = 0;
        qreal textShift = 0;  // how much wider than the bubble's text the lines were laid out
        std::shared_ptr<QTextLayout> text;  // laid out in the bubble's width; none without text
        QString time;                       // the footer's time text
        bool laid = false;                  // else the bubble's height is an estimate
    };

    void relayout();
    void updateRange();
    // Replaces the bubbles from index `first` on by estimates, keeping those before it.
    void layoutFrom(int first);
    // Lays out one bubble in the current width.
    void layItem(int index);
    // Places the bubbles from index `first` on under each other; sets the scroll range.
    void placeFrom(int first);
    // Lays out the bubbles within a screen of what is shown, keeping the first one shown in place
    // (or the end in view when it was).
    void ensureShown();
    // The bubbles that meet the content band [top, bottom].
    std::pair<int, int> itemsWithin(qreal top, qreal bottom) const;
    void paintItem(QPainter& painter, const ThreadMessage& message, const Item& item, qreal dy) const;

    QList<ThreadMessage> m_messages;
    QList<Item> m_items;
    Qt::LayoutDirection m_direction = Qt::LeftToRight;
    bool m_instagram = false;
    int m_contentHeight = 0;
    int m_laidOutWidth = -1;
    bool m_ensuring = false;
    bool m_toEnd = false;  // the scroll under way ends at the end
    QVariantAnimation* m_scroll = nullptr;
};
