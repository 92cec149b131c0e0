#pragma once
// The strip of what a controller holds: a header with the count and a clear-all button, and one
// tile per attachment, in which the operator removes one or opens its caption dialog. It does not
// listen to the controller: its owner calls refresh() from the controller's change callback.
#include "pages/v2/media_attachment_controller.h"

#include <QPointer>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class MediaAttachmentTile;

class MediaAttachmentPreview : public QWidget {
    Q_OBJECT
public:
    MediaAttachmentPreview(MediaAttachmentController* controller, qreal height, QWidget* parent = nullptr);

    // Builds the strip again from the controller's attachments; with none it takes no space.
    void refresh();
    QList<MediaAttachmentTile*> tiles() const { return m_tiles; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<MediaAttachmentController> m_controller;
    qreal m_height;
    QLabel* m_count;
    QHBoxLayout* m_row;
    QList<MediaAttachmentTile*> m_tiles;
};

// One 80 by 80 tile: the picture (through SafeImageView) or the kind's icon and name, a remove
// badge, and a band when the attachment has a caption. Reused for whichever attachment takes its
// place.
class MediaAttachmentTile : public QWidget {
    Q_OBJECT
public:
    explicit MediaAttachmentTile(QWidget* parent = nullptr);

    void setAttachment(const std::shared_ptr<const MediaAttachment>& attachment, int index);
    int index() const { return m_index; }
    QWidget* content() const { return m_content; }
    QWidget* removeBadge() const { return m_remove; }
    QWidget* captionBand() const { return m_band; }

signals:
    void removeRequested(int index);
    void tapped(int index);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void _buildAttachmentPreview();
    QWidget* _buildFileIconPreview();

    std::shared_ptr<const MediaAttachment> m_attachment;
    int m_index = -1;
    QWidget* m_content = nullptr;
    QWidget* m_remove;
    QWidget* m_band;
};
