#pragma once
// The frame of a full-screen task: a dark, blurred layer over the page with a close button and a
// title at the top, an optional progress row, the task's content and an optional footer.
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>

class CCPanel;
class CCTween;
class QAbstractButton;
class QGraphicsOpacityEffect;
class QLabel;
class QVBoxLayout;

class CCOverlayScaffold : public QWidget {
    Q_OBJECT
public:
    // The widgets handed over are placed in the column and owned by the scaffold; one that a later
    // build no longer passes is taken out of the column and hidden (it can be passed again).
    struct Options {
        QString title;
        QWidget* body = nullptr;
        QWidget* stepper = nullptr;     // the progress row under the title (a CCStepper)
        QWidget* footer = nullptr;      // the task's main action under the content
        std::function<void()> onClose;  // absent: leave the current page if it can be left
    };

    explicit CCOverlayScaffold(Options options, QWidget* parent = nullptr);

    const Options& options() const { return m_options; }
    void setOptions(Options options);

    // The entrance, 0 (transparent, 24 px low) to 1 (in place); 1 at once under reduced motion.
    qreal entrance() const;
    static constexpr qreal rise = 24;
    static constexpr int entranceMs = 300;
    static constexpr qreal backdropSigma = 28;

    // The layers behind the column: the blurred backdrop (may be null) and the scrim.
    static void paintBackdrop(QPainter& painter, const QRectF& box, const QImage& blurredBackdrop);
    // The cream panel a task's rows, states and ink texts stand on: the scrim is too dark for the
    // colours meant for the page's surfaces. Clipped to its corners; `padding` inside the border.
    static CCPanel* surface(QWidget* content, QWidget* parent, const QMargins& padding = QMargins(0, 6, 0, 6));
    static constexpr qreal surfaceRadius = 18;
    // The side margins of the task's content, those of the header row.
    static constexpr int sideMargin = 16;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void close();
    void place(QVBoxLayout* holder, QPointer<QWidget>& slot, QWidget* widget);
    void applyEntrance();
    void takeBackdrop();

    Options m_options;
    QWidget* _frame;
    QAbstractButton* _close;
    QLabel* _title;
    QWidget* _stepperBox;
    QWidget* _bodyBox;
    QWidget* _footerBox;
    QPointer<QWidget> _stepper, _body, _footer;
    CCTween* _entrance;
    QGraphicsOpacityEffect* _fade = nullptr;
    bool _shown = false;
    QImage _backdrop;  // what lies behind, blurred and kept small; taken again on resize only
};
