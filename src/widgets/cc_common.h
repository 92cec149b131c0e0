#pragma once
// Text direction, reduced motion and the list entrance shared by the design system and the screens.
#include <QGraphicsEffect>
#include <QPixmap>
#include <QPointer>
#include <QString>

class QVariantAnimation;
class QWidget;

// True when the text holds at least one Hebrew or Arabic character (one UTF-16 unit of the Hebrew,
// Arabic, Arabic Supplement, Arabic Extended-A or Arabic Presentation Forms-A/B blocks).
bool ccIsRtl(const QString& text);
// Right to left exactly when ccIsRtl(text); never taken from the locale.
Qt::LayoutDirection ccDirOf(const QString& text);
// A sentence that quotes texts of either direction ('e.g. "How much?" or "كم؟"'): the inside of
// each quoted run ("…", “…”, «…») is isolated (U+2068 … U+2069), so that an Arabic quote does not
// carry the sentence's words and marks around with it.
QString ccIsolateQuotes(const QString& text);
// The direction of such a sentence: that of its own words, the quoted runs left out; a text that is
// only quotes takes ccDirOf of the whole.
Qt::LayoutDirection ccSentenceDirOf(const QString& text);
// True when the console is set to reduce motion; every design-system animation then shows its end
// state at once. `context` is the asking control (may be null).
bool ccReduceMotion(const QWidget* context);
// Gives `child` its staggered entrance (it fades in and rises 10 px, 40 ms later per index) when it
// is first shown, without moving it in its layout; under reduced motion `child` is left untouched.
// Returns `child`.
QWidget* ccEntrance(const QWidget* context, QWidget* child, int index);

// The entrance's drawing: paints the item at the entrance's opacity and offset; removes itself once
// the item rests in place.
class EntranceEffect : public QGraphicsEffect {
    Q_OBJECT
public:
    static constexpr int kStaggerMs = 40;
    // From the tenth item on the delay stops growing, so a long list does not trickle in.
    static constexpr int kStaggerCap = 9;
    static constexpr int kDurationMs = 400;
    static constexpr qreal kRise = 10;

    struct Frame {
        qreal opacity;
        qreal offset;  // pixels below the resting place
        bool operator==(const Frame&) const = default;
    };
    // The entrance at `elapsedMs` after the item was first shown.
    static Frame frameAt(int elapsedMs, int index);

    EntranceEffect(QWidget* target, int index);
    int delayMs() const { return m_index * kStaggerMs; }
    bool started() const { return m_started; }
    Frame frame() const { return m_frame; }

protected:
    QRectF boundingRectFor(const QRectF& rect) const override;
    void draw(QPainter* painter) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void start();
    void finish();

    QPointer<QWidget> m_target;
    int m_index = 0;
    bool m_started = false;
    Frame m_frame{0, kRise};
    QVariantAnimation* m_animation = nullptr;
    // The item as drawn when it first showed in its entrance, drawn again for every later frame;
    // taken again when the item's size changes, and when a press, a key, the focus or the pointer
    // reaches the item or anything in it.
    QPixmap m_picture;
    QPoint m_pictureOffset;
};
