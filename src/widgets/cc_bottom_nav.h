#pragma once
// The floating bottom navigation bar: a frosted, rounded bar of equal entries, the current one in
// gold. The screen holds the current entry; a tap calls back with the entry's position, also when
// it is the current one.
#include "theme/icons.h"
#include "widgets/cc_shadow_layer.h"
#include "widgets/cc_tap_target.h"

#include <QImage>
#include <QList>
#include <QRectF>
#include <QWidget>

#include <functional>

class CCSelectionTweens;

// One entry: a plain value.
struct CCNavItem {
    Icon icon;
    QString label;
    bool badge = false;  // a rose dot on the glyph
};

class CCBottomNav : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QList<CCNavItem> items;
        int currentIndex = 0;
        std::function<void(int)> onTap;
    };

    struct Layout {
        QRectF bar;          // the rounded bar
        QRectF inner;        // inside its border and inset
        QList<QRectF> entries;
        bool captions = false;
    };

    explicit CCBottomNav(Options options, QWidget* parent = nullptr);

    const Options& options() const { return m_options; }
    void setOptions(Options options);
    qreal shownSelection(int index) const;

    static constexpr int durationMs = 220;
    static constexpr qreal minCaptionedWidth = 42;
    static constexpr qreal backdropSigma = 24;

    // Captions are shown when the bar's inner width gives every entry at least 42 px.
    static bool showsCaptions(qreal innerWidth, int count);
    static Layout layout(const QSizeF& size, int count);
    static qreal height();
    // The glyph, badge dot and caption boxes of one entry.
    static QRectF glyphRect(const QRectF& entry, bool captions);
    static QRectF badgeRect(const QRectF& glyph);
    // Paints the bar over `blurredBackdrop` (what lies behind the widget, blurred; may be null).
    static void paint(QPainter& painter, const QSizeF& size, const Options& options, const QList<qreal>& selection,
                      const QImage& blurredBackdrop);
    static void paintShadows(QPainter& painter, const QSizeF& size, const Options& options,
                             const QList<qreal>& selection);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent*) override;

private:
    void placeTargets();
    void takeBackdrop();

    Options m_options;
    CCSelectionTweens* _selection;
    CCTapRow _targets;
    QImage _backdrop;  // what lies behind, blurred and kept small; taken again on resize only
    CCShadowLayer* _shadow = nullptr;

    void redraw() { ccRedraw(this, _shadow); }
};
