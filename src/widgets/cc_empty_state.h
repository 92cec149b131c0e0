#pragma once
// The centred placeholder of an empty list: a tinted circle with a glyph, a title, a message and an
// optional action under them.
#include "theme/icons.h"

#include <QColor>
#include <QPointer>
#include <QRectF>
#include <QWidget>
#include <functional>

class CCEmptyState : public QWidget {
    Q_OBJECT
public:
    struct Options {
        Icon icon = Icon::search;
        QString title;
        QString message;
        QColor tone;
    };
    // Where each part goes in an area.
    struct Geometry {
        QRectF circle, title, message, action;  // action is empty without one
        qreal contentHeight = 0;
    };

    // `action` (optional) is shown under the message and owned by the empty state.
    CCEmptyState(Options options, QWidget* action = nullptr, QWidget* parent = nullptr);
    // What a list shows in its place after its load failed, so that a failure never reads as an
    // empty list: the offline glyph in rose, the title, why, and "Try again" (object name
    // "retryButton"), which runs `retry`.
    static CCEmptyState* loadFailed(const QString& title, const QString& message, std::function<void()> retry,
                                    QWidget* parent = nullptr);
    const Options& options() const { return m_options; }
    void setOptions(Options options);
    QWidget* action() const { return m_action; }

    static Geometry layout(const QSizeF& area, const Options& options, const QSize& actionSize = QSize());
    static void paint(QPainter& painter, const QRectF& rect, const Options& options,
                      const QSize& actionSize = QSize());

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QSize actionSize() const;
    Options m_options;
    QPointer<QWidget> m_action;
    // The natural size for the action's size it was measured with: layouts ask again and again.
    mutable QSize m_hintFor = QSize(-2, -2);
    mutable QSize m_hint;
};
