#pragma once
// A long list whose rows the page paints: a model of N row items plus, while a next page loads, one
// spinner item, and last an empty item of the room kept under the rows; a view that asks the page for each row's height (known without laying
// the row out) and its painting. Appending rows inserts them (no reset), so the rows shown keep
// their place. Used by the activity report (table rows and cards) and the contacts page.
#include <QAbstractListModel>
#include <QColor>
#include <QListView>
#include <QPixmap>
#include <QPointer>
#include <QStyledItemDelegate>
#include <functional>

class QTimer;

// Makes a list view paint only its items, over whatever lies behind it: no frame, no background, no
// selection, scrolled by the pixel and never sideways.
void ccBareListView(QListView* view);

class PaintedRowsModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    int rows() const { return m_rows; }
    bool showsSpinner() const { return m_spinner; }
    bool isSpinner(int item) const { return m_spinner && item == m_rows; }
    int footer() const { return m_footer; }
    bool isFooter(int item) const { return m_footer > 0 && item == m_rows + (m_spinner ? 1 : 0); }

    // All rows replaced by `rows` rows.
    void reset(int rows);
    // Rows added at the end (the count grew to `rows`).
    void append(int rows);
    void setSpinner(bool shown);
    // The empty item after every other, `pixels` high (none at 0).
    void setFooter(int pixels);
    // Row `row` must be painted again.
    void rowChanged(int row);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    int m_rows = 0;
    bool m_spinner = false;
    int m_footer = 0;
};

class PaintedRowsView : public QListView {
    Q_OBJECT
public:
    struct Rows {
        // The height of a row item for the viewport's width.
        std::function<int(int row, int width)> height;
        // Paints a row item into its rectangle (viewport coordinates).
        std::function<void(QPainter& painter, const QRectF& item, int row)> paint;
    };
    static constexpr int kSpinnerItem = 58;  // 22 px spinner, 18 px above and below

    PaintedRowsView(Rows rows, QColor spinnerColor, QWidget* parent = nullptr);
    PaintedRowsModel* rowsModel() const { return m_model; }
    // Whether the list is shown with all `rowsHeld` rows of its page and its end is within `distance`
    // pixels of the viewport's bottom (always, when nothing scrolls). Lays out rows still waiting for
    // it first, so a list just filled is measured as it will show.
    bool nearEnd(int rowsHeld, int distance);
    // The widths changed the rows' heights: lays them out again.
    void relayout();
    // The page's rows changed: all replaced (back at the top) or `rows` reached by appending; the
    // spinner item goes. Neither reports a scroll: only the operator's moves do.
    void showRows(int rows, bool replaced);
    void setSpinnerShown(bool shown);
    // Free space under the last item, so that it can be scrolled above what covers the list's foot.
    // It is the model's last item, so the list's own layout counts it: a range lengthened after the
    // layout made the scroll bar's need differ between the two, and the bar came and went without end.
    void setBottomSpace(int pixels);
    int bottomSpace() const { return m_model->footer(); }
    // The page's background, painted by `paint` over `backdrop` (an ancestor), shows between the rows.
    // The view paints its part itself, from a picture made once for the viewport's size and place,
    // and its viewport is opaque: a scroll then repaints neither the page behind it nor, where the
    // platform moves what is shown, more than the rows it uncovers. The picture goes while the view
    // is hidden.
    void setBackdrop(QWidget* backdrop, std::function<void(QPainter&, const QRectF&)> paint);

signals:
    // The operator (or a test) moved the scroll position.
    void scrolled();
    // The viewport's size changed: what is near the end may have changed too.
    void resized();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    class Delegate;
    PaintedRowsModel* m_model;
    Rows m_rows;
    QColor m_spinnerColor;
    QTimer* m_spinTimer;
    qreal m_angle = 0;
    bool m_quiet = false;
    QPointer<QWidget> m_backdrop;
    std::function<void(QPainter&, const QRectF&)> m_paintBackdrop;
    QPixmap m_backdropPicture;
    QRect m_backdropPlace;  // the viewport in the backdrop's coordinates, when the picture was made
    QSize m_backdropSize;

    void quietly(const std::function<void()>& change);
};
