#pragma once
// The round icon buttons of the report's and the contacts page's headers: a cream circle with a
// hairline border and a glyph; highlighted, gold. While busy the circle holds a small gold spinner
// and takes no taps (an export is under way).
#include "theme/icons.h"

#include <QAbstractButton>

class BusySpinner;

class CircleIconButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kSize = 42;

    CircleIconButton(Icon icon, const QString& accessibleName, QWidget* parent = nullptr);
    void setHighlighted(bool highlighted);
    bool isHighlighted() const { return m_highlighted; }
    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }
    QSize sizeHint() const override { return {kSize, kSize}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }

private:
    Icon m_icon;
    bool m_highlighted = false;
    bool m_busy = false;
    BusySpinner* m_spinner;
};
