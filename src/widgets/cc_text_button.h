#pragma once
// A dialog's bare text action ("Cancel", "Add"): the label in a colour, optionally bold, with a soft
// tint while hovered, pressed or focused. Inactive it is drawn faint and ignores taps.
#include <QAbstractButton>
#include <QColor>

class CCTextButton : public QAbstractButton {
    Q_OBJECT
public:
    CCTextButton(const QString& label, const QColor& color, bool bold, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }

private:
    QColor m_color;
};
