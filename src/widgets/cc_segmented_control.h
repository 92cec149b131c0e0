#pragma once
// The pill-shaped segmented control: one row of equal segments, the selected one in gold. The
// screen holds the selection; a tap calls back with the segment's position, also when it is the
// selected one.
#include "theme/icons.h"
#include "widgets/cc_shadow_layer.h"
#include "widgets/cc_tap_target.h"

#include <QColor>
#include <QList>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <optional>

class CCSelectionTweens;

// One segment: a plain value.
struct CCSegment {
    QString label;
    std::optional<int> count;  // shown in a small badge after the caption
    QColor tone;               // carried with the segment; the control does not draw it
    std::optional<Icon> icon;  // shown before the caption
};

class CCSegmentedControl : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QList<CCSegment> segments;
        int selectedIndex = 0;
        std::function<void(int)> onChanged;
    };

    // Where a segment's content stands (caption already cut to fit).
    struct SegmentContent {
        QRectF icon;
        QRectF caption;
        QString captionText;
        QRectF badge;
        QRectF count;
    };

    explicit CCSegmentedControl(Options options, QWidget* parent = nullptr);

    const Options& options() const { return m_options; }
    void setOptions(Options options);
    // How selected segment i is drawn right now (0 to 1; the fill and shadow run, the rest does not).
    qreal shownSelection(int index) const;

    static constexpr int durationMs = 200;
    static QList<QRectF> segmentRects(const QRectF& box, int count);
    static SegmentContent content(const QRectF& segment, const CCSegment& entry);
    static qreal height();
    // Paints the control; `selection` holds the drawn amount of each segment's fill.
    static void paint(QPainter& painter, const QRectF& box, const Options& options, const QList<qreal>& selection);
    static void paintShadows(QPainter& painter, const QRectF& box, const Options& options,
                             const QList<qreal>& selection);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeTargets();

    Options m_options;
    CCSelectionTweens* _selection;
    CCTapRow _targets;
    CCShadowLayer* _shadow = nullptr;
    bool _built = false;

    void redraw() { ccRedraw(this, _shadow); }
};
