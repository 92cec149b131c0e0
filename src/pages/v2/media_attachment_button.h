#pragma once
// The button that opens the "Add media" sheet for a controller: no maximum, no filter, no badge,
// never disabled.
#include "pages/v2/media_attachment_controller.h"
#include "theme/icons.h"

#include <QAbstractButton>
#include <QPointer>

class MediaAttachmentButton : public QAbstractButton {
    Q_OBJECT
public:
    MediaAttachmentButton(MediaAttachmentController* controller, Icon icon, const QColor& color,
                          const QString& tooltip, QWidget* parent = nullptr);

    QSize sizeHint() const override { return {40, 40}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<MediaAttachmentController> m_controller;
    Icon m_icon;
    QColor m_color;
};
