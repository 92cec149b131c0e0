#pragma once
// Adds local files to an attachment controller from the camera, the gallery or documents, with an
// optional maximum and extension filter, then asks for captions. Made for one use: it keeps itself
// alive (shared) while its pick, sheet or dialog is open, and is dropped afterwards.
//
// The picker holds its host and its controller by guarded pointers: a pick that finishes after its
// screen has closed is dropped, and nothing is shown for a host that is gone (the loading dialog is
// closed all the same).
#include "pages/v2/media_attachment_controller.h"
#include "platform/pickers.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <memory>
#include <optional>

class ModalDialog;

class MediaAttachmentPicker : public std::enable_shared_from_this<MediaAttachmentPicker> {
public:
    enum class Source { Camera, Gallery, Document };

    // maxAttachments: the most the controller may hold after a pick; 0 or less for no maximum.
    // allowedExtensions (without dots): what the document source offers; none for any file.
    static std::shared_ptr<MediaAttachmentPicker> create(QWidget* context, MediaAttachmentController* controller,
                                                         int maxAttachments = 0,
                                                         std::optional<QStringList> allowedExtensions = std::nullopt);

    // Opens the "Add media" sheet in a later turn, when the host is still there; returns at once.
    void showAttachmentOptions();
    // Pictures whose header claims more pixels than this are refused with a message, never added
    // (0, the default: any size).
    void refuseImagesAbove(qint64 pixels) { m_maxImagePixels = pixels; }

    // The three sources, as the sheet's rows start them; each reports to the operator.
    void _handleCameraSelection() { run(Source::Camera); }
    void _handleGallerySelection() { run(Source::Gallery); }
    void _handleFileSelection() { run(Source::Document); }

    // The caption dialogs, opened after the next frame when the host is still there.
    void _showSingleImageCaptionDialog(int index);
    void _showSingleFileCaptionDialog(int index);
    void _showMultiImageCaptionDialog();
    void _showLoadingDialog();
    void _showMaxAttachmentsDialog();

    // The texts that carry a number.
    static QString maximumMessage(int maximum);
    static QString imagesMessage(int kept);
    static QString filesMessage(int kept);
    static QString multiCaptionTitle(int held);
    static QString countText(int held);

    // The previews inside the single caption dialogs.
    static QWidget* _createSimpleImagePreview(const QString& path, QWidget* parent);
    static QWidget* _buildFilePreview(const MediaAttachment& attachment, QWidget* parent);

private:
    MediaAttachmentPicker(QWidget* context, MediaAttachmentController* controller, int maxAttachments,
                          std::optional<QStringList> allowedExtensions);

    bool hostShown() const { return !m_context.isNull(); }
    void run(Source source);
    void finishPick(Source source, const PickResult& result);
    void closeLoadingDialog();
    void showSnackBar(const QString& text) const;
    void showSingleCaptionDialog(int index, bool image);
    // Runs fn after the next frame, while the host is there.
    void afterFrame(std::function<void()> fn);

    QPointer<QWidget> m_context;
    QPointer<MediaAttachmentController> m_controller;
    int m_maxAttachments;
    std::optional<QStringList> m_allowedExtensions;
    qint64 m_maxImagePixels = 0;
    QPointer<ModalDialog> m_loading;
};
