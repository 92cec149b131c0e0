#pragma once
// Removable chips over a list of texts (a broadcast list's members), painted in rows that wrap: a list
// view in a wrapping flow with a delegate over a model of the texts, so that thousands of chips cost
// about what a list of the texts does, never a widget per chip. Each chip's width is measured once per
// text. The view is as tall as its rows up to a cap and scrolls beyond it. A tap on a chip's cross, or
// Delete (or Backspace) on the current chip, asks for that text's removal; the owner removes it.
#include "widgets/cc_chip.h"

#include <QListView>
#include <QStringList>

class ChipFlowView : public QListView {
    Q_OBJECT
public:
    struct Options {
        CCChip::Options chip;  // the look of every chip; its label is each text, and it has a cross
        int maxHeight = 168;
        int spacing = 6;       // between chips, across and down
    };

    explicit ChipFlowView(Options options, QWidget* parent = nullptr);
    ~ChipFlowView() override;

    // Shows these texts, in order; the same texts again change nothing (the scroll position stays).
    void setTexts(const QStringList& texts);
    QStringList texts() const;
    // Where the chip of the text at `row` stands and its cross (viewport coordinates; empty when the
    // row is not laid out).
    QRect chipRect(int row) const;
    QRect removeRect(int row) const;
    // The height the rows take (without the cap), once they are laid out.
    int rowsHeight() const;

signals:
    // The text shown on the chip, and its row among the texts.
    void removeRequested(const QString& text, int row);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void updateGeometries() override;

private:
    class Model;
    class Delegate;
    // The chip's part of an item: the gap stands on its trailing side and below it.
    QRect chipIn(const QRect& item) const;
    // The row whose cross (with a margin for the finger) is under the point, or -1.
    int crossAt(const QPoint& point) const;
    // Takes the height of the rows, up to the cap.
    void fit();

    Options m_options;
    Model* m_model;
    int m_pressedCross = -1;
};
