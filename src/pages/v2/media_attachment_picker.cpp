/*
 * Leads the user from the "Add media" sheet to captioned attachments in the controller. The chosen
 * source goes to run, which shows a loading dialog and asks the pickers; finishPick then closes
 * that dialog, filters and cuts the result, and adds what remains. A caption dialog follows, and
 * its text goes back through the controller. These steps run in separate turns of the event loop,
 * so each holds a shared reference to the picker and checks again that the host or the controller
 * is still there.
 */
#include "pages/v2/media_attachment_picker.h"


#include "pages/v2/busy_spinner.h"
#include "pages/v2/media_attachment_thumbnails.h"
#include "pages/v2/safe_image_view.h"
#include "platform/bottom_sheet.h"
#include "platform/dialogs.h"
#include "platform/future_utils.h"
#include "platform/overlay_host.h"
#include "theme/command_center_theme.h"
#include "theme/app_colors.h"
#include "theme/app_type.h"
#include "theme/icons.h"
#include "widgets/cc_text_field.h"
#include "widgets/text_block.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTimer>

namespace {

const QColor kPreviewGrey = QColor::fromRgba(0xFFE0E0E0);
const QColor kBoxGrey = QColor::fromRgba(0xFFEEEEEE);
const QColor kDarkGrey = QColor::fromRgba(0xFF616161);

// Writes the colour as "#AARRGGBB", so that a translucent theme colour keeps its alpha in a style
// sheet; kBoxGrey becomes "#ffeeeeee".
QString css(const QColor& c)
{
    return c.name(QColor::HexArgb);
}

// One row of the "Add media" sheet: a tinted badge with the icon, the label and a chevron.
class OptionRow : public QAbstractButton {
public:
    OptionRow(const QString& label, Icon icon, const QColor& color, QWidget* parent)
        : QAbstractButton(parent), m_icon(icon), m_color(color)
    {
        setText(label);
        setAccessibleName(label);
        setObjectName(QStringLiteral("option:") + label);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override { return {320, 64}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (underMouse() || isDown()) p.fillRect(rect(), AppColors::goldSplash);
        // Centred vertically: in a row 64 high the badge starts at y = 12 and ends at x = 60. The
        // label then starts at x = 74, and in a row 320 wide it gets 200 pixels, ending at 274,
        // just before the chevron's box at 276.
        const QRectF badge(20, (height() - 40) / 2.0, 40, 40);
        p.setPen(Qt::NoPen);
        p.setBrush(AppColors::withOpacity(m_color, 0.16));
        p.drawRoundedRect(badge, 12, 12);
        Icons::paint(p, badge, m_icon, 20, m_color);
        const TextStyle label = AppType::titleMd();
        p.setFont(label.font());
        p.setPen(label.color);
        p.drawText(QRectF(badge.right() + 14, 0, width() - badge.right() - 60, height()),
                   Qt::AlignVCenter | Qt::AlignLeft, text());
        Icons::paint(p, QRectF(width() - 44, 0, 24, height()), Icon::chevronRight, 18, AppColors::faint);
    }

private:
    Icon m_icon;
    QColor m_color;
};

// A widget drawn by a function passed in, which spares a subclass for each small shape. The
// function runs at each repaint, so whatever it captures must live as long as the widget.
class Painted : public QWidget {
public:
    Painted(std::function<void(QPainter&, const QRect&)> paint, QWidget* parent)
        : QWidget(parent), m_paint(std::move(paint))
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        m_paint(p, rect());
    }

private:
    std::function<void(QPainter&, const QRect&)> m_paint;
};

// The caption field: outlined, multi-line, growing to at most three lines.
class CaptionField : public CCTextEdit {
public:
    CaptionField(const QString& text, const QString& hint, QWidget* parent) : CCTextEdit(1, 3, parent)
    {
        setObjectName(QStringLiteral("captionField"));
        setPlaceholderText(hint);
        setFont(AppType::body().font());
        setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; color: %2; border: 1px solid %3;"
                                     " border-radius: 13px; padding: 6px 8px; }"
                                     "QPlainTextEdit:focus { border-color: %4; }")
                          .arg(css(AppColors::panel), css(AppColors::ink), css(AppColors::hairline), css(AppColors::gold)));
        setPlainText(text);
    }
};

// "Add Caption" and its kin: a title, something above the field, the field, CANCEL and one action.
// Closes with the field's text when the action is used; a tap outside closes it without change.
class CaptionDialog : public ModalDialog {
public:
    CaptionDialog(QWidget* parent, const QString& title, QWidget* above, const QString& text, const QString& hint,
                  const QString& action)
        : ModalDialog(parent, true)
    {
        setObjectName(QStringLiteral("captionDialog"));
        setWindowTitle(title);
        // The id selector limits the background to the dialog itself; a bare rule would also reach
        // the child widgets.
        setStyleSheet(QStringLiteral("#captionDialog { background: %1; }").arg(css(AppColors::paper)));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(24, 20, 24, 12);
        layout->setSpacing(14);
        auto* heading = new QLabel(title, this);
        heading->setObjectName(QStringLiteral("captionTitle"));
        heading->setTextFormat(Qt::PlainText);
        heading->setFont(AppType::displayMd().font());
        heading->setStyleSheet(QStringLiteral("color: %1;").arg(css(AppType::displayMd().color)));
        layout->addWidget(heading);
        // The widget above the field arrives without a parent; from here the dialog owns it and
        // deletes it with itself.
        above->setParent(this);
        layout->addWidget(above, 0, Qt::AlignHCenter);
        m_field = new CaptionField(text, hint, this);
        layout->addWidget(m_field);
        auto* row = new QHBoxLayout;
        row->addStretch(1);
        const QString buttonCss = QStringLiteral("QPushButton { color: %1; background: transparent; border: none;"
                                                 " padding: 8px 12px; font-weight: 700; }"
                                                 "QPushButton:hover { background: %2; border-radius: 8px; }")
                                      .arg(css(AppColors::gold), css(AppColors::goldSplash));
        auto* cancel = new QPushButton(QStringLiteral("CANCEL"), this);
        auto* ok = new QPushButton(action, this);
        for (QPushButton* b : {cancel, ok}) {
            // Keeps Enter from pressing either button as the dialog's default.
            b->setAutoDefault(false);
            b->setStyleSheet(buttonCss);
            b->setCursor(Qt::PointingHandCursor);
            row->addWidget(b);
        }
        connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
        // An emptied field still gives a valid value, which the callers can tell from a cancelled
        // dialog: they test isValid() before they look at the text.
        connect(ok, &QPushButton::clicked, this, [this] { finishWith(m_field->toPlainText()); });
        layout->addLayout(row);
        setMinimumWidth(320);
    }

    void showEvent(QShowEvent* event) override
    {
        ModalDialog::showEvent(event);
        // Puts the cursor in the field as the dialog appears, so typing can start without a tap on
        // it.
        m_field->setFocus(Qt::OtherFocusReason);
    }

private:
    CaptionField* m_field;
};

// Leaves its pen and brush set on the painter, so a caller that goes on drawing must set its own.
void paintPanel(QPainter& p, const QRectF& r, const QColor& fill)
{
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRect(r);
}

} // namespace

// The picker has to be owned by a shared_ptr before a sheet, pick or dialog starts, because those
// methods call shared_from_this. A maximum of 0 or less means no limit. Without a value in
// allowedExtensions documents are not filtered; a list that is given is enforced in finishPick.
std::shared_ptr<MediaAttachmentPicker> MediaAttachmentPicker::create(QWidget* context,
                                                                     MediaAttachmentController* controller,
                                                                     int maxAttachments,
                                                                     std::optional<QStringList> allowedExtensions)
{
    return std::shared_ptr<MediaAttachmentPicker>(
        new MediaAttachmentPicker(context, controller, maxAttachments, std::move(allowedExtensions)));
}

MediaAttachmentPicker::MediaAttachmentPicker(QWidget* context, MediaAttachmentController* controller,
                                             int maxAttachments, std::optional<QStringList> allowedExtensions)
    : m_context(context),
      m_controller(controller),
      m_maxAttachments(maxAttachments),
      m_allowedExtensions(std::move(allowedExtensions))
{
}

QString MediaAttachmentPicker::maximumMessage(int maximum)
{
    return QStringLiteral("Maximum ") + QString::number(maximum) + QStringLiteral(" attachments allowed");
}

QString MediaAttachmentPicker::imagesMessage(int kept)
{
    return QStringLiteral("Added ") + QString::number(kept) + QStringLiteral(" images (maximum reached)");
}

QString MediaAttachmentPicker::filesMessage(int kept)
{
    return QStringLiteral("Added ") + QString::number(kept) + QStringLiteral(" files (maximum reached)");
}

QString MediaAttachmentPicker::multiCaptionTitle(int held)
{
    return QStringLiteral("Add Caption to ") + QString::number(held) + QStringLiteral(" Images");
}

// 1 gives "1 image selected" and 3 gives "3 images selected".
QString MediaAttachmentPicker::countText(int held)
{
    return QString::number(held) + (held < 2 ? QStringLiteral(" image selected") : QStringLiteral(" images selected"));
}

void MediaAttachmentPicker::showAttachmentOptions()
{
    auto self = shared_from_this();
    // Waits for the next turn of the event loop, so the tap that asked for the sheet is fully
    // handled first. The captured reference keeps the picker alive until then, and the host is
    // tested inside because it may have closed meanwhile.
    QTimer::singleShot(0, [self] {
        if (!self->hostShown()) return;
        auto* content = new QWidget;
        content->setObjectName(QStringLiteral("addMediaSheet"));
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(0, 10, 0, 8);
        column->setSpacing(0);
        auto* handle = new Painted(
            [](QPainter& p, const QRect& r) {
                p.setPen(Qt::NoPen);
                p.setBrush(AppColors::faint);
                // The grab handle: 40 wide and centred, so in a sheet 360 wide it starts at x =
                // 160.
                p.drawRoundedRect(QRectF((r.width() - 40) / 2.0, 0, 40, 4), 2, 2);
            },
            content);
        handle->setFixedHeight(4);
        column->addWidget(handle);

        auto* header = new QHBoxLayout;
        header->setContentsMargins(20, 10, 8, 10);
        auto* title = new QLabel(QStringLiteral("Add media"), content);
        title->setTextFormat(Qt::PlainText);
        title->setFont(AppType::displayMd().font());
        title->setStyleSheet(QStringLiteral("color: %1;").arg(css(AppType::displayMd().color)));
        header->addWidget(title, 1);
        auto* close = new QPushButton(Icons::text(Icon::close), content);
        close->setObjectName(QStringLiteral("closeSheet"));
        close->setAccessibleName(QStringLiteral("Close"));
        close->setFont(Icons::font(20));
        close->setFixedSize(40, 40);
        close->setCursor(Qt::PointingHandCursor);
        close->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none; }")
                                 .arg(css(AppColors::muted)));
        header->addWidget(close);
        column->addLayout(header);
        auto* divider = new Painted([](QPainter& p, const QRect& r) { paintPanel(p, r, AppColors::hairlineSoft); },
                                    content);
        divider->setFixedHeight(1);
        column->addWidget(divider);

        struct Option {
            const char* label;
            Icon icon;
            QColor color;
            Source source;
        };
        const Option options[] = {
            {"Camera", Icon::camera, AppColors::rose, Source::Camera},
            {"Gallery", Icon::gallery, AppColors::gold, Source::Gallery},
            {"Document", Icon::file, AppColors::slate, Source::Document},
        };
        for (const Option& o : options) {
            auto* row = new OptionRow(QString::fromLatin1(o.label), o.icon, o.color, content);
            // The rows are built before the sheet exists, so a row looks its sheet up at the tap.
            // The source travels as an int inside the sheet's result and is turned back into a
            // Source below.
            QObject::connect(row, &QAbstractButton::clicked, row, [row, source = o.source] {
                if (BottomSheet* sheet = BottomSheet::of(row)) sheet->finish(int(source));
            });
            column->addWidget(row);
        }
        column->addSpacing(8);  // the desktop has no bottom inset

        SheetOptions sheetOptions;
        sheetOptions.surface = SurfaceStyle{AppColors::paper, AppColors::hairline, 20, true};
        auto* sheet = new BottomSheet(self->m_context, content, sheetOptions);
        QObject::connect(close, &QPushButton::clicked, sheet, [sheet] { sheet->dismiss(); });
        // The sheet is closed by now; the chosen source starts without being waited for.
        cc::onResult(sheet->present(), [self](const std::optional<QVariant>& chosen) {
            // An empty result or an invalid value means that no source was chosen, and then
            // nothing is started.
            if (!chosen || !chosen->isValid()) return;
            self->run(Source(chosen->toInt()));
        });
    });
}

// Without a shown host no dialog is made; closeLoadingDialog copes with that, so run need not
// know.
void MediaAttachmentPicker::_showLoadingDialog()
{
    if (!hostShown()) return;
    auto* dialog = new ModalDialog(m_context, false);
    dialog->setObjectName(QStringLiteral("loadingDialog"));
    dialog->setStyleSheet(QStringLiteral("#loadingDialog { background: %1; }").arg(css(AppColors::paper)));
    auto* row = new QHBoxLayout(dialog);
    row->setContentsMargins(24, 20, 24, 20);
    row->addWidget(new BusySpinner(24, AppColors::gold, dialog));
    row->addSpacing(20);
    auto* text = new QLabel(QStringLiteral("Loading..."), dialog);
    text->setTextFormat(Qt::PlainText);
    text->setFont(AppType::body().font());
    row->addWidget(text);
    // Remembered so that finishPick can close the dialog whatever the outcome of the pick.
    m_loading = dialog;
    dialog->present();
}

void MediaAttachmentPicker::closeLoadingDialog()
{
    if (m_loading) m_loading->finishWith(QVariant());
    // Cleared so that a second call does nothing.
    m_loading = nullptr;
}

// With the host gone the message is dropped, so a pick that fails after its screen has closed ends
// quietly.
void MediaAttachmentPicker::showSnackBar(const QString& text) const
{
    if (!hostShown()) return;
    OverlayHost::of(m_context)->showSnackBar(CommandCenterTheme::neutralSnackBar(text, AppColors::gold));
}

void MediaAttachmentPicker::_showMaxAttachmentsDialog()
{
    showSnackBar(maximumMessage(m_maxAttachments));
}

void MediaAttachmentPicker::run(Source source)
{
    auto self = shared_from_this();
    _showLoadingDialog();
    QFuture<PickResult> request;
    // A picker may throw before it hands back a future. The exception becomes a ready future with
    // an error, so this failure takes the same way through finishPick as a later one and the
    // loading dialog does not stay open.
    try {
        Pickers& pickers = Pickers::instance();
        switch (source) {
        case Source::Camera: request = pickers.pickImage(ImageSource::Camera, 100); break;
        case Source::Gallery: request = pickers.pickGalleryImages(); break;
        // No filter is passed on as an empty list; finishPick still looks at the optional itself
        // to decide whether to check the extensions.
        case Source::Document: request = pickers.pickFiles(m_allowedExtensions.value_or(QStringList())); break;
        }
    } catch (const std::exception& e) {
        request = cc::readyFuture(PickResult{{}, QString::fromUtf8(e.what())});
    }
    // The context is the application, not the screen: finishPick has to run even when the host has
    // closed, to end the loading dialog.
    cc::whenDone(request, qApp, [self, source](QFuture<PickResult> answered) {
        PickResult result;
        try {
            // A future that was cancelled or holds no result has nothing to read, so it counts as
            // a pick of no files.
            if (answered.isCanceled() || answered.resultCount() == 0) result = PickResult{};
            else result = answered.result();
        } catch (const std::exception& e) {
            result.error = QString::fromUtf8(e.what());
        } catch (...) {
            result.error = QStringLiteral("unknown error");
        }
        self->finishPick(source, result);
    });
}

// The order of the steps matters: files are refused before the maximum is applied, so a refused
// file takes no place from a usable one. With a maximum of 5, 3 held and 3 picked of which 1 is
// too large, the other 2 fit exactly and no maximum message appears.
void MediaAttachmentPicker::finishPick(Source source, const PickResult& result)
{
    closeLoadingDialog();  // always, also when the host has gone
    if (result.failed()) {
        const QString prefix = source == Source::Camera    ? QStringLiteral("Error capturing image: ")
                               : source == Source::Gallery ? QStringLiteral("Error selecting images: ")
                                                           : QStringLiteral("Error selecting files: ");
        showSnackBar(prefix + result.error);
        return;
    }
    QList<PickedFile> chosen = result.files;
    // The camera gives at most one record, which the maximum check below relies on.
    if (source == Source::Camera && chosen.size() > 1) chosen = chosen.mid(0, 1);
    if (source == Source::Document && m_allowedExtensions) {
        // The dialog's filter can be typed past: only the allowed extensions get through.
        QStringList allowed;
        // extensionOf returns lower case without the dot, so the allowed entries are lower-cased
        // to match: "PDF" lets "Report.pdf" through. Entries must be written without a dot.
        for (const QString& e : *m_allowedExtensions) allowed << e.toLower();
        chosen.removeIf([&](const PickedFile& f) {
            return !allowed.contains(MediaAttachment::extensionOf(f.name));
        });
    }
    // A limit of 0 or less turns the size check off.
    if (m_maxImagePixels > 0) {
        // Refused before anything else: such a picture is never uploaded, and never decoded.
        QStringList refused;
        // The predicate also collects the refusals: the first entry is the complete message for
        // the first refused picture, and the names follow. Two refusals therefore make a list of 3
        // entries, which is why the count below is the size less one.
        chosen.removeIf([&](const PickedFile& f) {
            // Camera and gallery files count as images whatever their name; a document does so by
            // its extension.
            const bool image = source != Source::Document || MediaAttachment::kindOf(f.name) == u"image";
            if (!image) return false;
            const QSize size = MediaThumbnails::pictureSize(f.path);
            // Multiplied as qint64, because 50,000 by 50,000 is 2,500,000,000 and would overflow
            // an int. A picture exactly at the limit passes, and so does a file whose size cannot
            // be told.
            if (!size.isValid() || qint64(size.width()) * size.height() <= m_maxImagePixels) return false;
            if (refused.isEmpty()) refused << MediaThumbnails::tooLargeText(f.name, size);
            refused << f.name;
            return true;
        });
        if (!refused.isEmpty()) {
            const qsizetype count = refused.size() - 1;
            // A single refusal shows its own message with the file's name; several share one with
            // their number. A limit of 40,000,000 is worded as 40 million. The files that were not
            // refused go on below.
            showSnackBar(count == 1 ? refused.first()
                                    : QStringLiteral("%1 pictures are too large to use. Photos can have at most %2 million "
                                                     "pixels.")
                                          .arg(count)
                                          .arg(m_maxImagePixels / 1'000'000));
        }
    }
    // Covers a cancelled pick as well as a list emptied by the filters. Returning here matters
    // because addAttachments notifies even for an empty list.
    if (chosen.isEmpty()) return;
    // A pick that finishes after its screen has closed is dropped with the controller.
    if (!m_controller) return;

    if (m_maxAttachments > 0) {
        const int held = m_controller->count();
        const int count = int(chosen.size());
        // One photo either fits or is refused whole, so there is nothing to cut.
        if (source == Source::Camera) {
            if (held >= m_maxAttachments) {
                _showMaxAttachmentsDialog();
                return;
            }
        } else if (held + count > m_maxAttachments) {
            if (held >= m_maxAttachments) {
                _showMaxAttachmentsDialog();
                return;
            }
            // At least 1, since a full list has returned above. With a maximum of 5, 3 held and 4
            // picked, the first 2 are kept and the message says "Added 2 files (maximum reached)",
            // or "images" for the gallery.
            const int kept = m_maxAttachments - held;
            chosen = chosen.mid(0, kept);
            showSnackBar(source == Source::Gallery ? imagesMessage(kept) : filesMessage(kept));
        }
    }

    QList<MediaAttachment> records;
    for (const PickedFile& f : chosen) {
        // A document keeps the name the picker reported, which also decides its kind. Camera and
        // gallery files take their name from the path and are "image" without a look at the
        // extension.
        if (source == Source::Document)
            records.append(MediaAttachment::make(f.path, MediaAttachment::kindOf(f.name), f.name));
        else
            records.append(MediaAttachment::make(f.path, QStringLiteral("image")));
    }
    // Counted after all the cuts: one file that is left gets its own caption dialog even when
    // several were picked.
    const int added = int(records.size());
    auto self = shared_from_this();
    // Waits until the records are in the list, because the caption index below is worked out from
    // the new count.
    cc::whenDone(m_controller->addAttachments(records), m_controller, [self, source, added](QFuture<void>) {
        if (!self->m_controller) return;
        if (added == 1) {
            // New records are appended, so the single one just added is the last.
            const int last = self->m_controller->count() - 1;
            if (source == Source::Document) self->_showSingleFileCaptionDialog(last);
            else self->_showSingleImageCaptionDialog(last);
        } else if (added > 1) {
            // Several files from any source, documents included, come to this one dialog.
            self->_showMultiImageCaptionDialog();
        }
    });
}

// Runs a step in the next turn of the event loop, and just when the host is still shown and the
// controller still exists. The functions passed in therefore use both without a check of their
// own; anything they start that finishes later must check again.
void MediaAttachmentPicker::afterFrame(std::function<void()> fn)
{
    auto self = shared_from_this();
    QTimer::singleShot(0, [self, fn = std::move(fn)] {
        if (self->hostShown() && self->m_controller) fn();
    });
}

void MediaAttachmentPicker::_showSingleImageCaptionDialog(int index)
{
    showSingleCaptionDialog(index, true);
}

void MediaAttachmentPicker::_showSingleFileCaptionDialog(int index)
{
    // The preview for a document goes by its kind, so a picture picked as a document is still
    // shown as a picture.
    showSingleCaptionDialog(index, false);
}

void MediaAttachmentPicker::showSingleCaptionDialog(int index, bool image)
{
    auto self = shared_from_this();
    afterFrame([self, index, image] {
        const MediaAttachmentList held = self->m_controller->attachments();
        // The list may have changed since the index was worked out, so it is checked against the
        // list as it is now.
        if (index < 0 || index >= held.size()) return;
        // The reference stays valid to the end of this step because the copied list shares
        // ownership of the record.
        const MediaAttachment& attachment = *held[index];
        // Made without a parent; the dialog adopts the preview.
        QWidget* preview = image ? _createSimpleImagePreview(attachment.path, nullptr)
                                 : _buildFilePreview(attachment, nullptr);
        auto* dialog = new CaptionDialog(self->m_context, QStringLiteral("Add Caption"), preview, attachment.caption,
                                         QStringLiteral("Add a caption..."), QStringLiteral("SAVE"));
        cc::onResult(dialog->present(), [self, index](const QVariant& value) {
            // The dialog may have been open for a while, so the controller is checked again. An
            // invalid value means that the dialog closed without SAVE.
            if (!value.isValid() || !self->m_controller) return;
            // Trimmed here because the controller stores the text as given. Saving an emptied
            // field clears the caption, and updateCaption ignores an index that has gone out of
            // range meanwhile.
            self->m_controller->updateCaption(index, value.toString().trimmed());
        });
    });
}

void MediaAttachmentPicker::_showMultiImageCaptionDialog()
{
    auto self = shared_from_this();
    afterFrame([self] {
        // Counts all that is held, not just the new files: with 2 held before and 3 added, the
        // title says 5, and the caption goes to all 5.
        const int held = self->m_controller->count();
        auto* box = new QLabel(countText(held));
        box->setTextFormat(Qt::PlainText);
        box->setObjectName(QStringLiteral("countBox"));
        box->setAlignment(Qt::AlignCenter);
        box->setFixedSize(250, 100);
        QFont bold = AppType::body().font();
        bold.setBold(true);
        box->setFont(bold);
        box->setStyleSheet(QStringLiteral("background: %1; color: %2;").arg(css(kBoxGrey), css(AppColors::ink)));
        auto* dialog = new CaptionDialog(self->m_context, multiCaptionTitle(held), box, QString(),
                                         QStringLiteral("Add a caption to all images..."), QStringLiteral("APPLY TO ALL"));
        cc::onResult(dialog->present(), [self](const QVariant& value) {
            if (!value.isValid() || !self->m_controller) return;
            const QString caption = value.toString().trimmed();
            // Unlike the single dialog, blank text changes nothing here. The field starts empty,
            // so applying it untouched would otherwise wipe the captions already set.
            if (!caption.isEmpty()) self->m_controller->updateAllCaptions(caption);
        });
    });
}

QWidget* MediaAttachmentPicker::_createSimpleImagePreview(const QString& path, QWidget* parent)
{
    // The same 250 by 180 as the box for other files, so both previews take equal room in the
    // dialog.
    auto* view = new SafeImageView(path, 250, 180, ImageFit::Contain, parent);
    view->setObjectName(QStringLiteral("imagePreview"));
    view->setBackground(kPreviewGrey);
    view->setSpinnerWhenMissing(true);
    return view;
}

QWidget* MediaAttachmentPicker::_buildFilePreview(const MediaAttachment& attachment, QWidget* parent)
{
    if (attachment.type == QLatin1String("image")) return _createSimpleImagePreview(attachment.path, parent);
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("filePreview"));
    box->setFixedSize(250, 180);
    // Has the style sheet's background painted on this plain widget; the id selector below keeps
    // it off the labels inside.
    box->setAttribute(Qt::WA_StyledBackground, true);
    box->setStyleSheet(QStringLiteral("#filePreview { background: %1; }").arg(css(kBoxGrey)));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(0);
    // This stretch and the one at the end share the spare height, which centres the icon, name and
    // extension.
    column->addStretch(1);
    const MediaKindStyle kind = MediaKindStyle::of(attachment.type);
    // The icon is a character of the icon font, so text and font must be set together, and the
    // kind's colour is applied as text colour.
    auto* icon = new QLabel(Icons::text(kind.icon), box);
    icon->setTextFormat(Qt::PlainText);
    icon->setObjectName(QStringLiteral("kindIcon"));
    icon->setFont(Icons::font(64));
    icon->setAlignment(Qt::AlignCenter);
    icon->setStyleSheet(QStringLiteral("color: %1;").arg(css(kind.color)));
    column->addWidget(icon);
    column->addSpacing(16);
    auto* name = new TextBlock(AppType::body().withWeight(700).withColor(AppColors::ink), box);
    name->setObjectName(QStringLiteral("fileName"));
    name->setText(attachment.name);
    // Limits a long name to two lines, as the box has a fixed height.
    name->setMaxLines(2);
    name->setCentered(true);
    column->addWidget(name);
    column->addSpacing(4);
    const qsizetype dot = attachment.name.lastIndexOf(QLatin1Char('.'));
    // Differs from extensionOf when there is no dot: "report.pdf" shows "PDF", but "README" leaves
    // the label empty instead of repeating the name.
    auto* ext = new QLabel(dot < 0 ? QString() : attachment.name.mid(dot + 1).toUpper(), box);
    ext->setObjectName(QStringLiteral("fileExtension"));
    // The text comes from a file name; as plain text it is shown literally even if it looks like
    // markup.
    ext->setTextFormat(Qt::PlainText);
    ext->setAlignment(Qt::AlignCenter);
    ext->setFont(AppType::caption().font());
    ext->setStyleSheet(QStringLiteral("color: %1;").arg(css(kDarkGrey)));
    column->addWidget(ext);
    column->addStretch(1);
    return box;
}
