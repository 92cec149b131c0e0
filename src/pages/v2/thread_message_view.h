#pragma once
// The message list of a conversation thread: one painted column of bubbles on a transparent
// widget (the thread's doodle background shows through). Opening, scrolling and appending cost
// what the screen shows, whatever the thread's length:
// - a bubble is laid out (its text shaped, its time read, its footer measured) only when it comes
//   into view, once per width; the bubbles around the screen follow right after the frame;
// - every other bubble stands at the running average height of those laid out, so positions come
//   from sums over the laid-out ones (log time), never from a pass over the whole thread;
// - when laid-out bubbles or a better average move what lies above the screen, the bubble at the
//   top of the screen keeps its place, and a view at its end stays at its end; at its end the
//   screen is laid out from the last bubble up.
// It is one plain widget that paints its own thin scroll bar over its end margin (the look of the
// app's scroll bars): a scroll area's viewport and two styled scroll bars cost more to make than the
// thread's first screen. Wheel, Up/Down, Page Up/Down, Home/End and the bar (drag, page clicks) scroll.
#include "model/conversation_thread.h"

#include <QWidget>
#include <QHash>
#include <QList>
#include <QRectF>
#include <QBasicTimer>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QVariantAnimation;

class ThreadMessageView : public QWidget {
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
    static constexpr qreal kHuge = 1e12;

    explicit ThreadMessageView(QWidget* parent = nullptr);
    ~ThreadMessageView() override;

    // What lies under the bubbles, drawn by the view itself (the region in the view's coordinates).
    // The view then paints alone: over a backdrop of its parent's, Qt draws both for every change,
    // and both twice when both change at once (as when the view takes the place of a spinner).
    void setBackdrop(std::function<void(QPainter&, const QRegion&)> paint);

    // Bubbles whose message and neighbours are unchanged keep their layout; a view at its end
    // stays at its end.
    void setMessages(const QList<ThreadMessage>& messages, Qt::LayoutDirection direction, bool instagram);
    // Adds one message at the end and lays out only it (and the bubble before it when the run goes
    // on); a view at its end stays at its end.
    void appendMessage(const ThreadMessage& message);
    const QList<ThreadMessage>& messages() const { return m_messages; }
    Qt::LayoutDirection threadDirection() const { return m_direction; }

    // Animates to the end (at once under reduced motion; from a screen above the end when further).
    void scrollToBottom();
    int scrollOffset() const { return m_offset; }
    int maxScrollOffset() const { return m_maxOffset; }
    // Clamped to [0, maxScrollOffset()]; what comes into view is laid out.
    void setScrollOffset(int offset);
    // The surface the bubbles are painted on (the view itself), as a scroll area's viewport would be.
    QWidget* viewport() const { return const_cast<ThreadMessageView*>(this); }
    // The bubble of message `index` in content coordinates (0 at the top of the first bubble's
    // spacing); empty for an index out of range. A bubble not yet laid out has its estimated height.
    QRectF bubbleRect(int index) const;
    bool isLaidOut(int index) const;
    // A bubble shows the first part of a long text, with "Show more" under it; that shows the next
    // part (laying out only it) and keeps what stands at the top of the screen in its place. False
    // when the bubble has nothing more to show or is not laid out.
    bool showMore(int index);
    // The bubble whose "Show more" stands at `at` (view coordinates), or -1.
    int showMoreAt(QPointF at) const;
    static QString showMoreText();
    // How much of the message's text (UTF-16 units from its start) bubble `index` shows; 0 when it
    // is not laid out.
    qsizetype shownLength(int index) const;
    // The lines bubble `index` shows, in order, each as laid out (its text as drawn, a line break
    // included); empty when it is not laid out at this width.
    QStringList shownLines(int index) const;
    // How many pieces of text the view has laid out so far (each a bounded share of a pass's time).
    qsizetype piecesLaidOut() const { return m_piecesLaidOut; }
    int contentHeight() const { return m_contentHeight; }

    static RunFlags runFlags(const QList<ThreadMessage>& messages, int index);
    static Footer footerOf(const ThreadMessage& message, bool lastOfRun, bool instagram);
    static IgStatus igStatusOf(const QString& status);
    // "" when absent or not an ISO-8601 date-time; else the local time as "h:mm AM".
    static QString bubbleTime(const std::optional<QString>& at);
    // The line above a media message's text.
    static QString mediaMark(const ThreadMessage& message) { return u'[' + message.messageType + u']'; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    struct Bubble;  // a bubble as laid out (defined with the view's code)

    // Sums over index prefixes of the laid-out bubbles' slot heights (spacing, bubble, gap below)
    // and of their count, kept in a Fenwick tree: the slot at a position and the position of a slot
    // are found in log time, the others counted at the estimate.
    class Slots {
    public:
        void reset(int count);
        void push();  // one more slot, not laid out
        void add(int index, qreal height, int count);
        int size() const { return int(m_height.size()) - 1; }
        qreal top(int index, qreal estimate) const;
        // The slot that holds content position `y` (size() past the end).
        int at(qreal y, qreal estimate) const;
        qreal total(qreal estimate) const { return m_laidHeight + (size() - m_laidCount) * estimate; }
        qreal laidHeight() const { return m_laidHeight; }
        int laidCount() const { return m_laidCount; }
        // Nothing added since the last reset: every sum is zero.
        bool untouched() const { return m_untouched; }

    private:
        std::pair<qreal, int> before(int index) const;
        std::vector<qreal> m_height{0};
        std::vector<int> m_count{0};
        qreal m_laidHeight = 0;
        int m_laidCount = 0;
        bool m_untouched = true;
    };

    // The bubble at the top of the screen and its distance from it, or the end. In a bubble of
    // several slices, the slice there and its distance (slices above it may change height).
    struct Anchor {
        int index = -1;
        qreal offset = 0;
        bool end = false;
        int slice = -1;
        qreal sliceOffset = 0;
    };

    const Bubble* laidBubble(int index) const;
    struct TextSlice;
    // Lays out the slice's next piece (from where its lines shown end); false when none is left.
    bool addPiece(const Bubble& bubble, TextSlice& slice, const QString& text);
    // Lays the slice out at this width up to `goal` (of the text), piece after piece while the pass
    // has time; the first piece whatever the time when `first` (which it then clears).
    void laySlice(const Bubble& bubble, TextSlice& slice, const QString& text, qsizetype goal, bool& first);
    // Lays the slice out as far as its end, within the pass; it was shown as far as that got.
    void askSlice(const Bubble& bubble, TextSlice& slice, const QString& text, bool& first);
    // A pass that lays bubbles out starts its time; pieces past a bubble's first are laid out only
    // where one at the pass's costliest rate would end within it.
    void startPass();
    bool withinBudget() const;
    // The slice's height and width at this width: of its lines, with what is left to lay out again
    // (and a slice not laid out at this width) estimated.
    void measure(TextSlice& slice, qreal lineWidth) const;
    // Where the slice's shown lines end: where they ended at an earlier width when not laid out.
    qsizetype shownOf(const TextSlice& slice) const;
    // Where the text of bubble `index` starts, in content coordinates.
    qreal textTop(int index) const;
    // Whether bubble `index` has slices to lay out again that meet the content band [top, bottom].
    bool pendingWithin(int index, qreal top, qreal bottom) const;
    qreal gapOf(int index) const;
    qreal slotTop(int index) const { return m_slots.top(index, m_estimate); }
    qreal slotHeight(int index) const;
    Anchor anchor() const;
    void restore(const Anchor& anchor);
    // A new width: every bubble is laid out again as it comes into view.
    void relayout();
    // Lays out one bubble in the current width (keeping what does not depend on it): of a long
    // text, the slices that meet the content band [top, bottom].
    void layItem(int index, qreal top = -kHuge, qreal bottom = kHuge);
    // Measures a bubble whose slices are laid out (or estimated) and counts it in the slot sums.
    void place(int index);
    // Goes on laying out, in passes, the slices of bubbles that are not laid out as far as shown.
    void goOn();
    // Lays out the bubbles that fill `span` above the end; whether any was not laid out yet.
    bool layOutEnd(qreal span);
    // The estimate follows what is laid out; the scroll range follows the content.
    void settle();
    void updateRange();
    // Lays out the bubbles within the content band from `above` over the screen to `below` under
    // it, keeping the anchor.
    void ensureShown(qreal above = 0, qreal below = 0);
    // The view moved or changed: what it shows is laid out now, what is around it after the frame.
    void follow();
    // The slots that meet the content band [top, bottom].
    std::pair<int, int> slotsWithin(qreal top, qreal bottom) const;
    // Whether every bubble the screen shows is laid out in the current width.
    bool screenLaidOut() const;
    // The scroll bar's handle, in the strip along the end edge; empty when nothing scrolls.
    QRectF barHandle() const;
    bool onBar(QPointF at) const;
    void paintBar(QPainter& painter) const;
    // `dirty`: the part of the view being repainted.
    void paintBubble(QPainter& painter, const ThreadMessage& message, const Bubble& bubble, QPointF at,
                     const QRect& dirty) const;
    void paintBackground(QPainter& painter, bool inbound, const QRectF& rect, qreal bottomLeft, qreal bottomRight) const;
    QVariantAnimation* scrollAnimation();
    // Stops a running scroll, and its landing at the end.
    void stopScroll();

    QList<ThreadMessage> m_messages;
    std::vector<std::unique_ptr<Bubble>> m_bubbles;  // null where never laid out or changed
    double m_passEnd = 0;  // the thread's processor time at which the pass's time is up
    double m_msPerCodePoint = 0;  // the costliest rate at which the pass has laid text out
    QHash<QString, qsizetype> m_revealed;  // how far long texts were shown past their first part
    std::vector<int> m_unfinished;  // bubbles with slices not laid out as far as shown
    QBasicTimer m_goOn;  // lays out, a pass a turn, the slices of those bubbles
    qsizetype m_piecesLaidOut = 0;
    Slots m_slots;
    qreal m_estimate = 0;  // the height of a slot not laid out
    Qt::LayoutDirection m_direction = Qt::LeftToRight;
    bool m_instagram = false;
    int m_contentHeight = 0;
    int m_laidOutWidth = -1;
    int m_generation = 0;  // bubbles laid out at another width are stale
    qreal m_maxBubble = 60;
    bool m_ensuring = false;
    bool m_barOnly = false;  // a scroll now redraws the handle alone
    bool m_toEnd = false;  // the scroll under way ends at the end
    int m_offset = 0;
    int m_maxOffset = 0;
    qreal m_wheelRest = 0;  // wheel movement below one pixel, kept for the next event
    // A drag of the handle: where it started, and the offset then.
    std::optional<std::pair<qreal, int>> m_drag;
    bool m_barHovered = false;
    QVariantAnimation* m_scroll = nullptr;  // made on the first animated scroll
    std::function<void(QPainter&, const QRegion&)> m_backdrop;
    QBasicTimer m_around;  // lays out the bubbles around the screen right after the frame (no QObject of its own)
};
