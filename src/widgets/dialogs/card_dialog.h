#pragma once
// A form dialog drawn as the design's card: frameless, paper, rounded, with a hairline border (the
// window's corners are cut to the card's). Subclasses fill it with their own layout.
#include "platform/dialogs.h"

class CardDialog : public ModalDialog {
    Q_OBJECT
public:
    CardDialog(QWidget* parent, bool dismissible, qreal radius = 16);

protected:
    void paintEvent(QPaintEvent* event) override;
};
