#pragma once
// The on/off switch of the settings rows. It never flips itself: a tap only asks, through onToggle
// with the wanted value, and the switch shows what the page sets afterwards (after the backend
// answered). Inactive (setEnabled(false)) it is drawn pale and ignores taps.
#include "theme/app_colors.h"

#include <QAbstractButton>
#include <functional>

class CCTween;

class CCSwitch : public QAbstractButton {
    Q_OBJECT
public:
    struct Options {
        bool on = false;
        QColor accent = AppColors::gold;      // the track when on
        std::function<void(bool)> onToggle;   // called with !on
        QString label;                        // accessible name
    };

    explicit CCSwitch(Options options, QWidget* parent = nullptr);
    const Options& options() const { return m_options; }
    void setOptions(Options options);
    // Where the thumb is drawn right now: 0 off, 1 on (animated).
    qreal shownPosition() const;

    static constexpr qreal trackWidth = 44;
    static constexpr qreal trackHeight = 26;
    static constexpr int durationMs = 160;
    // The thumb's circle in a track at a position from 0 (off, at the start) to 1.
    static QRectF thumbRect(const QRectF& track, qreal position, Qt::LayoutDirection direction = Qt::LeftToRight);
    static void paint(QPainter& painter, const QRectF& track, const QColor& accent, qreal position, bool enabled,
                      Qt::LayoutDirection direction = Qt::LeftToRight);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Options m_options;
    CCTween* _position;
};
