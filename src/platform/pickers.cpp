/*
 * Turns file, date and time dialogs into futures that are settled when the operator answers. The
 * file picks each choose a caption, mode and filter, then share openDialog, which builds the
 * dialog, connects its signals and shows it without waiting; saveFile wires its own because it
 * yields a path. Date and time input is put in order by the base class before the virtual openers
 * run, so an installed fake receives the same values as the real dialogs. One process-wide pointer
 * decides which pickers callers get.
 */
#include "platform/pickers.h"

#include "platform/future_utils.h"
#include "widgets/dialogs/cc_date_time_pickers.h"

#include <QApplication>
#include <algorithm>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>

namespace {
Pickers* g_override = nullptr;

PickResult toResult(const QStringList& paths)
{
    PickResult result;
    for (const QString& path : paths) result.files.append(PickedFile{QFileInfo(path).fileName(), path});
    return result;
}

// The list follows the image formats Qt can read in this installation, so the image filters offer
// nothing that QImageReader has no handler for.
QStringList imageExtensions()
{
    QStringList out;
    const auto formats = QImageReader::supportedImageFormats();
    for (const QByteArray& format : formats) out.append(QString::fromLatin1(format).toLower());
    return out;
}

QFileDialog* makeDialog(const QString& caption, QFileDialog::FileMode mode, const QString& filter)
{
    auto* dialog = new QFileDialog(QApplication::activeWindow(), caption);
    // The dialog frees itself on closing, so no caller deletes it or may keep the pointer past
    // that.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(mode);
    if (!filter.isEmpty()) dialog->setNameFilter(filter);
    return dialog;
}

QFuture<PickResult> openDialog(const QString& caption, QFileDialog::FileMode mode, const QString& filter)
{
    cc::Deferred<PickResult> result;
    QFileDialog* dialog = makeDialog(caption, mode, filter);
    // filesSelected comes before finished; a dialog closed without it was cancelled.
    QObject::connect(dialog, &QFileDialog::filesSelected, dialog,
                     [result](const QStringList& paths) { result.resolve(toResult(paths)); });
    // Also fires after a choice was accepted, so this relies on the first resolve winning: the
    // empty result counts only when filesSelected did not come before. The lambdas hold copies of
    // the deferred because this function returns while the dialog is still open.
    QObject::connect(dialog, &QDialog::finished, dialog, [result] { result.resolve(PickResult{}); });
    dialog->open();
    return result.future();
}
} // namespace

const QString FileDialogPickers::kNoCamera = QStringLiteral("No camera is available on this computer.");

Pickers& Pickers::instance()
{
    if (g_override) return *g_override;
    static FileDialogPickers dialogs;
    return dialogs;
}

void Pickers::setInstance(Pickers* pickers) { g_override = pickers; }

DatePickRequest DatePickRequest::clamped(QDate initial, QDate first, QDate last, QDate today)
{
    if (!initial.isValid()) initial = today;
    // A missing first date becomes the earlier of the initial and last dates: initial 10 March
    // with last 1 March gives first 1 March, and the initial date is then clamped to 1 March.
    if (!first.isValid()) first = std::min(initial, last.isValid() ? last : initial);
    // Needs a settled first date, so it comes after the line above. It also guarantees first <=
    // last, which std::clamp requires: first 5 May with last 1 May leaves 5 May alone.
    if (!last.isValid() || last < first) last = first;
    return {std::clamp(initial, first, last), first, last};
}

// With a fixed date of 1 January 2030 and today 3 March 2026 the result is 3 March 2031. From 29
// February, five years on is 28 February.
QDate movingLastDate(QDate fixedLast, QDate today) { return std::max(fixedLast, today.addYears(5)); }

QFuture<std::optional<QDate>> Pickers::pickDate(QDate initial, QDate first, QDate last, QWidget* parent)
{
    return openDatePicker(DatePickRequest::clamped(initial, first, last), parent);
}

QFuture<std::optional<QTime>> Pickers::pickTime(QTime initial, QWidget* parent)
{
    // Seconds are dropped, so 14:37:52 opens at 14:37; an invalid time opens at 09:00.
    const QTime start = initial.isValid() ? QTime(initial.hour(), initial.minute()) : QTime(9, 0);
    return openTimePicker(start, parent);
}

QFuture<std::optional<QDate>> FileDialogPickers::openDatePicker(const DatePickRequest& request, QWidget* parent)
{
    return CCDatePickerDialog::open(parent ? parent : QApplication::activeWindow(), request);
}

QFuture<std::optional<QTime>> FileDialogPickers::openTimePicker(QTime initial, QWidget* parent)
{
    return CCTimePickerDialog::open(parent ? parent : QApplication::activeWindow(), initial);
}

QString FileDialogPickers::nameFilter(const QString& label, const QStringList& extensions)
{
    QStringList patterns;
    for (const QString& ext : extensions) {
        // One leading dot is tolerated: ".jpg" and "png" under the label "Files" give "Files
        // (*.jpg *.png)". An entry that is empty or just a dot is skipped, and when none remains
        // the empty filter makes makeDialog set no restriction.
        const QString clean = ext.startsWith(QLatin1Char('.')) ? ext.mid(1) : ext;
        if (!clean.isEmpty()) patterns.append(QStringLiteral("*.") + clean);
    }
    if (patterns.isEmpty()) return {};
    return QStringLiteral("%1 (%2)").arg(label, patterns.join(QLatin1Char(' ')));
}

QFuture<PickResult> FileDialogPickers::pickFiles(const QStringList& allowedExtensions)
{
    return openDialog(QStringLiteral("Choose files"), QFileDialog::ExistingFiles,
                      nameFilter(QStringLiteral("Files"), allowedExtensions));
}

QFuture<PickResult> FileDialogPickers::pickFile()
{
    return openDialog(QStringLiteral("Choose a file"), QFileDialog::ExistingFile, {});
}

QFuture<PickResult> FileDialogPickers::pickGalleryImages()
{
    return openDialog(QStringLiteral("Choose images"), QFileDialog::ExistingFiles,
                      nameFilter(QStringLiteral("Images"), imageExtensions()));
}

QFuture<PickResult> FileDialogPickers::pickImage(ImageSource source, int)
{
    // The error text makes the result count as failed, not cancelled, and the future is ready at
    // once with no dialog shown.
    if (source == ImageSource::Camera) {
        PickResult none;
        none.error = kNoCamera;
        none.unavailable = true;
        return cc::readyFuture(none);
    }
    return openDialog(QStringLiteral("Choose an image"), QFileDialog::ExistingFile,
                      nameFilter(QStringLiteral("Images"), imageExtensions()));
}

QFuture<std::optional<QString>> FileDialogPickers::saveFile(const QString& suggestedName,
                                                            const QStringList& allowedExtensions,
                                                            const QString& startFolder)
{
    cc::Deferred<std::optional<QString>> result;
    QFileDialog* dialog = makeDialog(QStringLiteral("Save as"), QFileDialog::AnyFile,
                                     nameFilter(QStringLiteral("Files"), allowedExtensions));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    // A name typed without an extension gets the first allowed one: "report" becomes "report.pdf"
    // when the list starts with "pdf".
    if (!allowedExtensions.isEmpty()) dialog->setDefaultSuffix(allowedExtensions.first());
    if (!startFolder.isEmpty()) dialog->setDirectory(startFolder);
    // Comes after the folder is set, so that a bare name is taken within it.
    dialog->selectFile(suggestedName);
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog,
                     [result](const QString& path) { result.resolve(path); });
    QObject::connect(dialog, &QDialog::finished, dialog, [result] { result.resolve(std::nullopt); });
    dialog->open();
    return result.future();
}
