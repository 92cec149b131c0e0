#pragma once
// File, image and camera pickers and the save-file dialog. Screens ask Pickers::instance(); tests
// install a fake, so no real dialog ever opens under test. Every request completes its future:
// with the chosen files, with none (cancelled), or with an error.
#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

struct PickedFile {
    QString name;   // the file's name with its extension
    QString path;   // the local path
};

struct PickResult {
    QList<PickedFile> files;   // in the order the picker gave them; empty when cancelled or failed
    QString error;             // why the picker failed, for the operator ("" when it did not)
    bool unavailable = false;  // the source does not exist here (a desktop has no camera)

    bool failed() const { return !error.isEmpty(); }
    bool cancelled() const { return files.isEmpty() && error.isEmpty(); }
};

enum class ImageSource { Camera, Gallery };

class Pickers {
public:
    virtual ~Pickers() = default;

    // Several files; with extensions (without dots, e.g. "jpg"), only files that have one of them.
    virtual QFuture<PickResult> pickFiles(const QStringList& allowedExtensions = {}) = 0;
    // One file of any type.
    virtual QFuture<PickResult> pickFile() = 0;
    // Several images from the gallery.
    virtual QFuture<PickResult> pickGalleryImages() = 0;
    // One image from the camera or the gallery. quality (1 to 100) is the re-encoding quality
    // where the source re-encodes (a camera); a file chosen on disk is handed over as it is.
    virtual QFuture<PickResult> pickImage(ImageSource source, int quality = 100) = 0;
    // Where to save a file: the chosen path, or nothing when the operator cancels.
    virtual QFuture<std::optional<QString>> saveFile(const QString& suggestedName,
                                                     const QStringList& allowedExtensions) = 0;

    // The process-wide pickers: the file dialogs unless a test installed others.
    static Pickers& instance();
    // Installs pickers (not owned); nullptr restores the file dialogs.
    static void setInstance(Pickers* pickers);
};

// The desktop's file dialogs, opened without a nested event loop. There is no camera.
class FileDialogPickers final : public Pickers {
public:
    QFuture<PickResult> pickFiles(const QStringList& allowedExtensions = {}) override;
    QFuture<PickResult> pickFile() override;
    QFuture<PickResult> pickGalleryImages() override;
    QFuture<PickResult> pickImage(ImageSource source, int quality = 100) override;
    QFuture<std::optional<QString>> saveFile(const QString& suggestedName,
                                             const QStringList& allowedExtensions) override;

    // The dialog's filter for a list of extensions ("" for any file).
    static QString nameFilter(const QString& label, const QStringList& extensions);
    static const QString kNoCamera;
};
