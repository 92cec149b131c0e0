#pragma once
// File, image and camera pickers, the save-file dialog, and the date and time-of-day pickers.
// Screens ask Pickers::instance(); tests install a fake, so no real dialog ever opens under test.
// Every request completes its future: with the choice, with none (cancelled), or with an error.
#include <QDate>
#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>
#include <optional>

class QWidget;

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

// What a date picker opens with. The range holds both ends; the initial date always lies in it.
struct DatePickRequest {
    QDate initial;
    QDate first;
    QDate last;

    // The request made sound: a missing initial date is today, a range given backwards (or without
    // its last date) shrinks to its first date, and the initial date is clamped into the range (a
    // stored date outside it must not make the picker fail).
    static DatePickRequest clamped(QDate initial, QDate first, QDate last, QDate today = QDate::currentDate());
    bool operator==(const DatePickRequest&) const = default;
};

// A page's fixed last selectable date (1 January 2030, 2035) moved so that it is never earlier than
// five years after today; a later fixed date stays as it is.
QDate movingLastDate(QDate fixedLast, QDate today = QDate::currentDate());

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
    // Where to save a file: the chosen path, or nothing when the operator cancels. The dialog opens
    // in startFolder (when given) with the suggested name.
    virtual QFuture<std::optional<QString>> saveFile(const QString& suggestedName, const QStringList& allowedExtensions,
                                                     const QString& startFolder = {}) = 0;

    // A date in [first, last], opened at the initial date clamped into that range; none when
    // cancelled. parent: the window the picker stands over (the active one when null).
    QFuture<std::optional<QDate>> pickDate(QDate initial, QDate first, QDate last, QWidget* parent = nullptr);
    // A time of day (hours and minutes), opened at `initial`; none when cancelled.
    QFuture<std::optional<QTime>> pickTime(QTime initial, QWidget* parent = nullptr);

    // The process-wide pickers: the file dialogs unless a test installed others.
    static Pickers& instance();
    // Installs pickers (not owned); nullptr restores the file dialogs.
    static void setInstance(Pickers* pickers);

protected:
    // The pickers proper; the request is already clamped.
    virtual QFuture<std::optional<QDate>> openDatePicker(const DatePickRequest& request, QWidget* parent) = 0;
    virtual QFuture<std::optional<QTime>> openTimePicker(QTime initial, QWidget* parent) = 0;
};

// The desktop's file dialogs, opened without a nested event loop. There is no camera.
class FileDialogPickers final : public Pickers {
public:
    QFuture<PickResult> pickFiles(const QStringList& allowedExtensions = {}) override;
    QFuture<PickResult> pickFile() override;
    QFuture<PickResult> pickGalleryImages() override;
    QFuture<PickResult> pickImage(ImageSource source, int quality = 100) override;
    QFuture<std::optional<QString>> saveFile(const QString& suggestedName, const QStringList& allowedExtensions,
                                             const QString& startFolder = {}) override;

    // The dialog's filter for a list of extensions ("" for any file).
    static QString nameFilter(const QString& label, const QStringList& extensions);
    static const QString kNoCamera;

protected:
    // The console's own date and time dialogs (cc_date_time_pickers).
    QFuture<std::optional<QDate>> openDatePicker(const DatePickRequest& request, QWidget* parent) override;
    QFuture<std::optional<QTime>> openTimePicker(QTime initial, QWidget* parent) override;
};
