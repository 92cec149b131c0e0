#pragma once
// A layout that places its items in rows, left to right (right to left in a right-to-left widget),
// starting a new row when the next item would pass the width; each item keeps its size hint (cut
// to the width when wider). Items stand centred in their row's height. Its height follows its width,
// so a chip strip or a photo grid grows as it wraps.
#include <QLayout>
#include <QList>
#include <QRect>

class FlowLayout : public QLayout {
public:
    explicit FlowLayout(QWidget* parent = nullptr, int horizontalSpacing = 8, int verticalSpacing = 8);
    ~FlowLayout() override;

    // The items' places for `sizes` within `width`, from x = 0 and y = 0, rows in order.
    static QList<QRect> arrange(const QList<QSize>& sizes, int width, int horizontalSpacing, int verticalSpacing,
                                Qt::LayoutDirection direction = Qt::LeftToRight);

    int horizontalSpacing() const { return m_hSpacing; }
    int verticalSpacing() const { return m_vSpacing; }

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    QList<QSize> visibleSizes() const;
    int layoutHeight(int width) const;

    QList<QLayoutItem*> m_items;
    int m_hSpacing;
    int m_vSpacing;
};
