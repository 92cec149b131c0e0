#pragma once
// The progress row of a full-screen task: three numbered circles joined by lines, each with a
// label, showing which steps are done, which is current and which are still to come.
#include "widgets/cc_shadow_layer.h"

#include <QLineF>
#include <QRectF>
#include <QStringList>
#include <QWidget>

#include <array>

class CCStepper : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QStringList steps;  // the labels; the first three are drawn (a missing one is empty)
        int current = 1;    // counted from 1; 0 or less: all to come, 4 or more: all done
    };

    enum class StepState { done, current, toCome };

    struct Layout {
        std::array<QRectF, 3> circles;
        std::array<QRectF, 3> labels;
        std::array<QRectF, 2> connectors;  // empty when the row has no room for them
        qreal height = 0;
    };

    explicit CCStepper(Options options, QWidget* parent = nullptr);

    const Options& options() const { return m_options; }
    void setOptions(Options options);

    static StepState stateOf(int step, int current);
    // The geometry for a row `width` wide whose labels are this wide.
    static Layout layout(qreal width, const std::array<qreal, 3>& labelWidths);
    static Layout layout(qreal width, const QStringList& steps);
    static void paint(QPainter& painter, qreal width, const Options& options);
    static QString label(const QStringList& steps, int index);
    static qreal height();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Options m_options;
    CCShadowLayer* _shadow = nullptr;

    void redraw() { ccRedraw(this, _shadow); }
};
