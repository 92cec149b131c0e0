#pragma once
// A button drawn as a rounded outline with a glyph and (unless hidden) a label centred in it: the
// settings hub's "Logout" and "Delete Account" and the rail's "Log out".
#include "theme/app_type.h"
#include "theme/icons.h"

#include <QAbstractButton>

class OutlinedButton : public QAbstractButton {
    Q_OBJECT
public:
    struct Look {
        Icon icon;
        qreal glyphSize = 18;
        TextStyle label;   // its colour is the glyph's too
        QColor fill;
        QColor border;
        qreal radius = 16;
        int height = 50;
    };

    OutlinedButton(const QString& text, Look look, QWidget* parent = nullptr);
    // Off: the glyph alone (the text stays the button's accessible name).
    void setShowsLabel(bool shows);
    bool showsLabel() const { return m_showsLabel; }

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }

private:
    Look m_look;
    bool m_showsLabel = true;
};
