/*
 * Builds the form that adds or edits one knowledge item, with fields chosen by the item's type,
 * and sends it. The constructor first copies the stored item into members and text fields with
 * _prefill(), then builds the panels around them, so the controls start from those values and
 * write back into the same members. _save() turns the members and fields into one request, and
 * only after its success are the pending photos uploaded, one at a time, before the page is
 * popped. Removing a stored photo goes to the backend at once, apart from saving; _saving keeps
 * the two from overlapping.
 */
#include "pages/v2/knowledge_item_form_page.h"


#include "api/api_service.h"
#include "model/json_read.h"
#include "pages/v2/knowledge_parts.h"
#include "pages/v2/media_attachment_controller.h"
#include "pages/v2/media_attachment_thumbnails.h"
#include "pages/v2/media_attachment_picker.h"
#include "pages/v2/safe_image_view.h"
#include "platform/overlay_host.h"
#include "platform/flow_layout.h"
#include "platform/future_utils.h"
#include "platform/image_loader.h"
#include "platform/navigator.h"
#include "platform/pickers.h"
#include "theme/app_colors.h"
#include "theme/app_type.h"
#include "widgets/cc_background.h"
#include "widgets/cc_buttons.h"
#include "widgets/cc_chip.h"
#include "widgets/cc_drop_down.h"
#include "widgets/cc_panel.h"
#include "widgets/cc_segmented_control.h"
#include "widgets/cc_snack.h"
#include "widgets/cc_text_field.h"
#include "widgets/flat_top_bar.h"
#include "widgets/styled_label.h"

#include <QApplication>
#include <QDateTime>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScrollArea>
#include <QVBoxLayout>
#include <cmath>

namespace {

constexpr int kTileEdge = 72;
const QDate kFirstDate(2020, 1, 1);
const QDate kLastDate(2035, 1, 1);
// The position is the link between screen and request: _languageIndex selects the language segment
// and indexes this list, so the order has to match KnowledgeVocabularies::language().
const QStringList kLanguages{"ar", "en", "both"};

QString storedText(const QJsonObject& structured, const char* key)
{
    // A missing key and a JSON null both read as empty text; other values go through
    // JsonRead::textForm(), so a value that is not a string can still fill a text field.
    const QJsonValue value = structured.value(QLatin1String(key));
    return value.isUndefined() || value.isNull() ? QString() : JsonRead::textForm(value);
}

int indexIn(const KnowledgeVocabulary& vocabulary, const QString& value)
{
    // Falls back to position 0 for an unknown or empty value, so a new item starts on the first
    // option.
    for (int i = 0; i < vocabulary.options.size(); ++i)
        if (vocabulary.options[i].value == value) return i;
    return 0;
}

// A segment per option; a tap stores its position and selects it.
CCSegmentedControl* segmentsOf(const KnowledgeVocabulary& vocabulary, int* index, QWidget* parent)
{
    // The caller's int must outlive the control, since taps write through the pointer; both uses
    // here pass a member of the page.
    CCSegmentedControl::Options o;
    for (const KnowledgeOption& option : vocabulary.options) o.segments << CCSegment{option.label, {}, {}, {}};
    o.selectedIndex = *index;
    auto* control = new CCSegmentedControl(o, parent);
    // The control exists before its callback is set, because the callback needs the pointer; that
    // is why the options are applied a second time below.
    o.onChanged = [control, index](int chosen) {
        *index = chosen;
        CCSegmentedControl::Options next = control->options();
        next.selectedIndex = chosen;
        control->setOptions(next);
    };
    control->setOptions(o);
    return control;
}

StyledLabel* fieldLabel(const QString& text, QWidget* parent)
{
    auto* label = new StyledLabel(text, AppType::caption().withColor(AppColors::muted), parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// A control under its small muted label.
QWidget* labelled(const QString& label, QWidget* control)
{
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(fieldLabel(label, box));
    column->addWidget(control);
    return box;
}

// The box of a date chip: the calendar glyph and the date, or "Pick a date" muted.
class DateBox : public QAbstractButton {
public:
    explicit DateBox(QWidget* parent) : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(44);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    // Hides QWidget::show() for anyone holding a DateBox, and does not make the widget visible.
    // With chosen false the text is drawn muted, which serves the empty prompt and a stored text
    // that could not be read as a date.
    void show(const QString& text, bool chosen)
    {
        m_text = text;
        m_chosen = chosen;
        setAccessibleName(text);
        update();
    }
    QString shown() const { return m_text; }
    QSize sizeHint() const override { return {140, 44}; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(hasFocus() ? AppColors::gold : AppColors::hairline, 1));
        p.setBrush(underMouse() ? AppColors::sunken : AppColors::panel);
        p.drawRoundedRect(box, 13, 13);
        const QRectF glyph(box.left() + 10, box.top(), 20, box.height());
        Icons::paint(p, glyph, Icon::calendar, 15, m_chosen ? AppColors::goldDeep : AppColors::muted);
        const TextStyle style = m_chosen ? AppType::mono().withSize(13).withColor(AppColors::ink)
                                         : AppType::body().withColor(AppColors::muted);
        p.setFont(style.font());
        p.setPen(style.color);
        p.drawText(box.adjusted(36, 0, -8, 0), Qt::AlignVCenter | Qt::AlignLeft, m_text);
    }
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }

private:
    QString m_text;
    bool m_chosen = false;
};

// The small round dark button with a white cross at a photo tile's corner.
class RemoveButton : public QAbstractButton {
public:
    explicit RemoveButton(QWidget* parent) : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("removePhotoButton"));
        setAccessibleName(QStringLiteral("Remove photo"));
        setCursor(Qt::PointingHandCursor);
        setFixedSize(22, 22);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, isEnabled() ? 170 : 90));
        p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
        Icons::paint(p, QRectF(rect()), Icon::close, 12, Qt::white);
    }
};

// A stored photo, fetched through the image loader and cropped to fill; the muted photo glyph
// while it is not there or cannot be shown.
class StoredPhoto : public QWidget {
public:
    StoredPhoto(const QString& address, QWidget* parent) : QWidget(parent)
    {
        setFixedSize(kTileEdge, kTileEdge);
        // Decoded no larger than the tile it fills on this screen.
        const int edge = int(std::ceil(kTileEdge * devicePixelRatioF()));
        // A picture already in the cache is there for the first paint. This matters because
        // _refreshPhotos() rebuilds every tile after each change. At a pixel ratio of 1.25 the
        // edge asked for is 90.
        if (auto cached = ImageLoader::instance().cached(address, edge)) {
            m_image = *cached;
        } else {
            // The tile is the context of the callback, so a reply that arrives after the tile was
            // deleted by a refresh touches nothing.
            cc::whenDone(ImageLoader::instance().load(address, edge), this, [this](const QFuture<QImage>& f) {
                if (f.resultCount() > 0) m_image = f.result();
                update();
            });
        }
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRectF box(rect());
        QPainterPath clip;
        clip.addRoundedRect(box, 12, 12);
        p.setClipPath(clip);
        p.fillRect(box, AppColors::sunken);
        if (m_image.isNull()) {
            Icons::paint(p, box, Icon::photo, 22, AppColors::muted);
            return;
        }
        // Scaled until both sides cover the tile, then centred: a 200 x 100 picture becomes 144 x
        // 72 and loses 36 px at each side to the clip.
        const QSizeF drawn = QSizeF(m_image.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
        p.drawImage(QRectF(box.center() - QPointF(drawn.width() / 2, drawn.height() / 2), drawn), m_image);
    }

private:
    QImage m_image;
};

// One photo tile: the picture with the remove button at its top right.
class PhotoTile : public QWidget {
public:
    PhotoTile(QWidget* picture, bool pending, QWidget* parent) : QWidget(parent)
    {
        setObjectName(pending ? QStringLiteral("pendingPhotoTile") : QStringLiteral("storedPhotoTile"));
        setFixedSize(kTileEdge, kTileEdge);
        picture->setParent(this);
        picture->setGeometry(rect());
        // Created after the picture has been made a child, so it lies on top of it. It sits 3 px
        // in from the corner: 72 - 22 - 3 = 47 px from the left.
        remove = new RemoveButton(this);
        remove->move(kTileEdge - remove->width() - 3, 3);
    }
    RemoveButton* remove = nullptr;
};

// The gold border of a pending tile, drawn over its picture.
class BorderLayer : public QWidget {
public:
    explicit BorderLayer(QWidget* parent) : QWidget(parent)
    {
        // The layer covers the whole tile and is decoration only, so mouse events go on to what
        // lies beneath.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(parent->rect());
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(AppColors::gold, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 12, 12);
    }
};

// The tiles' strip: as tall as its rows at its width. The panels and the form's column around it
// take their heights from size hints (one row), so a strip that wraps at a narrow width would be
// cut to its first row, the add tile with it. Fitted again when its width changes and when a tile
// comes or goes (a new tile shows a turn after it is added, which asks for a layout).
class PhotoStrip : public QWidget {
public:
    using QWidget::QWidget;
    void fit()
    {
        // The height follows from the width alone, so the resize caused here settles at once. Five
        // 72 px tiles with 8 px gaps in 300 px make three per row and two rows, thus 72 + 8 + 72 =
        // 152 px.
        if (QLayout* flow = layout()) setMinimumHeight(flow->heightForWidth(width()));
    }

protected:
    bool event(QEvent* event) override
    {
        const bool handled = QWidget::event(event);
        if (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest) fit();
        return handled;
    }
};

// The add tile: a cream square with a hairline border and the add glyph.
class AddTile : public QAbstractButton {
public:
    explicit AddTile(QWidget* parent) : QAbstractButton(parent)
    {
        setObjectName(QStringLiteral("addPhotoTile"));
        setAccessibleName(QStringLiteral("Add photos"));
        setCursor(Qt::PointingHandCursor);
        setFixedSize(kTileEdge, kTileEdge);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(AppColors::hairline, 1));
        p.setBrush(underMouse() ? AppColors::sunken : AppColors::panel);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        Icons::paint(p, QRectF(rect()), Icon::create, 22, AppColors::muted);
    }
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }
};

} // namespace

// --- helpers ---

std::optional<QDate> KnowledgeItemFormPage::parseStoredDate(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    const QDate date = QDate::fromString(t, Qt::ISODate);
    // Only a text of exactly ten characters counts as a plain date. Longer ones must also hold a
    // valid time, so 2025-05-01 followed by stray words gives no date at all rather than a
    // half-read one.
    if (date.isValid() && t.size() == 10) return date;
    // A date-time keeps the calendar date it was written with (no move to another zone).
    const QDateTime at = QDateTime::fromString(t, Qt::ISODateWithMs);
    // Only the first ten characters are used: 2025-05-31T23:30:00Z stays 31 May even where the
    // local clock already says 1 June.
    if (at.isValid()) return QDate::fromString(t.left(10), Qt::ISODate);
    return std::nullopt;
}

QStringList KnowledgeItemFormPage::nonEmptyLines(const QString& text)
{
    // The two-character break is listed first so that it counts as one. The last two are the
    // Unicode line and paragraph separators, which pasted text can carry.
    static const QRegularExpression lineBreak(QStringLiteral("\\r\\n|[\\n\\r\\x{2028}\\x{2029}]"));
    QStringList out;
    // Lines that are blank after trimming are dropped, so empty text gives an empty list, not a
    // list with one empty string.
    for (const QString& line : text.trimmed().split(lineBreak))
        if (!line.trimmed().isEmpty()) out << line.trimmed();
    return out;
}

QStringList KnowledgeItemFormPage::commaParts(const QString& text)
{
    QStringList out;
    // Trims each part and drops blank ones: "colour, , ladies," gives colour and ladies. Only the
    // ASCII comma separates.
    for (const QString& part : text.split(QLatin1Char(',')))
        if (!part.trimmed().isEmpty()) out << part.trimmed();
    return out;
}

OrderedJson KnowledgeItemFormPage::priorityValue(const QString& text)
{
    const double value = JsonRead::realFromText(text.trimmed());
    // A whole number is sent as an integer and a fraction as a double: 2.0 becomes 2, 1.5 stays.
    // The bound is just under 2^53, up to which a double holds every integer exactly; it also
    // keeps infinity out of the cast, and NaN fails the first comparison.
    if (value == std::trunc(value) && std::fabs(value) < 9.0e15) return OrderedJson(qint64(value));
    return OrderedJson(value);
}

QString KnowledgeItemFormPage::savedText(const PhotoUploads& uploads)
{
    if (uploads.failed == 0) return QStringLiteral("Saved to knowledge base");
    if (uploads.unavailable) return QStringLiteral("Item saved — photos aren't available yet");
    return QStringLiteral("Item saved, but %1 photo(s) failed to upload").arg(uploads.failed);
}

namespace {

// The state of one run of uploads, held through a shared pointer by each waiting callback, so it
// lives until the last reply is handled.
struct UploadRun {
    QString id;
    QStringList paths;
    int next = 0;
    KnowledgeItemFormPage::PhotoUploads outcome;
    cc::Deferred<KnowledgeItemFormPage::PhotoUploads> done;
};

void uploadNext(const std::shared_ptr<UploadRun>& run)
{
    // The end of the chain, and the single place that resolves the future; an empty list gets here
    // at once.
    if (run->next >= run->paths.size()) {
        run->done.resolve(run->outcome);
        return;
    }
    // The position moves on before the request is sent, so a photo that fails is counted and
    // skipped, not tried again.
    const QString path = run->paths.at(run->next++);
    // The application, not the form, carries the chain: it finishes when the form has closed.
    cc::whenDone(APIService::uploadKnowledgeImage(run->id, path), QCoreApplication::instance(),
                 [run](const QFuture<ReplyMap>& f) {
                     const ReplyMap reply = Reply::of(f);
                     if (!Reply::ok(reply)) {
                         ++run->outcome.failed;
                         if (Reply::status(reply) == 503) run->outcome.unavailable = true;
                     }
                     // The next upload starts only when this reply is in, so requests for one item
                     // never overlap within a run.
                     uploadNext(run);
                 });
}

} // namespace

QFuture<KnowledgeItemFormPage::PhotoUploads> KnowledgeItemFormPage::uploadPhotos(const QString& itemId,
                                                                                 const QStringList& paths)
{
    auto run = std::make_shared<UploadRun>();
    run->id = itemId;
    run->paths = paths;
    uploadNext(run);
    return run->done.future();
}

// --- the page ---

KnowledgeItemFormPage::KnowledgeItemFormPage(const KnowledgeTypeMeta& meta_, const std::optional<KnowledgeItem>& item_,
                                             QWidget* parent)
    : QWidget(parent), meta(meta_), item(item_)
{
    // The callback holds a guarded pointer, so a change reported after the page is gone does
    // nothing. One that comes before the photo section is built ends early in _refreshPhotos().
    _attach = new MediaAttachmentController(
        [page = QPointer<KnowledgeItemFormPage>(this)](const MediaAttachmentList&) {
            if (page) page->_refreshPhotos();
        },
        this);

    // Text fields first (made empty), so that the prefill can fill them.
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(new FlatTopBar(title(), this));

    QScrollArea* scroll = KnowledgeParts::scrollColumn(this, &m_column);
    scroll->setObjectName(QStringLiteral("knowledgeFormScroll"));
    m_column->setContentsMargins(16, 4, 16, 24);
    m_column->setSpacing(0);
    root->addWidget(scroll, 1);

    // Has to come before the panels: _field() picks up the fields made here with their text, and
    // the menus, segments and chips read their starting values from the members it sets.
    _prefill();

    auto panel = [](QWidget* content) {
        CCPanel::Options options;
        options.padding = QMargins(16, 16, 16, 16);
        return new CCPanel(content, options);
    };
    m_column->addWidget(KnowledgeParts::sectionCaption(meta.name.toUpper(), meta.color));
    m_column->addWidget(panel(_typeFields()));
    // Photos belong to products alone; for the other types the strip is not built, which
    // _refreshPhotos() and pendingNote() allow for.
    if (meta.type == u"product") {
        m_column->addWidget(KnowledgeParts::sectionCaption(QStringLiteral("PHOTOS"), AppColors::muted));
        m_column->addWidget(panel(_photosSection()));
    }
    m_column->addWidget(KnowledgeParts::sectionCaption(QStringLiteral("DETAILS"), AppColors::muted));
    m_column->addWidget(panel(_detailsPanel()));
    m_column->addSpacing(20);

    CCPrimaryButton::Options save;
    save.label = QStringLiteral("Save to knowledge base");
    save.icon = Icon::aiSpark;
    save.height = 52;
    save.onPressed = [this] { _save(); };
    m_save = new CCPrimaryButton(save, this);
    m_save->setObjectName(QStringLiteral("saveItemButton"));
    m_column->addWidget(m_save);
    OverlayHost::keepSnackBarsAbove(m_save);
    m_column->addStretch(1);

    _refreshDates();
    _refreshPhotos();
}

// Disposed here, while the page's own members still exist; child objects are deleted later, by the
// base class.
KnowledgeItemFormPage::~KnowledgeItemFormPage() { _attach->dispose(); }

void KnowledgeItemFormPage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    CommandCenterBackground::paint(p, QRectF(rect()));
}

QString KnowledgeItemFormPage::title() const
{
    return (_isEdit() ? QStringLiteral("Edit ") : QStringLiteral("Add ")) + meta.name;
}

CCTextField* KnowledgeItemFormPage::_c(const QString& key) const { return _controllers.value(key); }

void KnowledgeItemFormPage::_prefill()
{
    // Every text field of the type exists before it is filled: _field() looks its controller up.
    auto text = [this](const char* key, const QString& value) {
        CCTextField::Options o;
        auto* field = new CCTextField(o, this);
        field->setText(value);
        _controllers.insert(QString::fromLatin1(key), field);
    };
    // A new item reads from an empty object, so every stored() below gives empty text and adding
    // takes the same path as editing.
    const QJsonObject s = item ? item->structured : QJsonObject();
    auto stored = [&s](const char* key) { return storedText(s, key); };
    auto joinedLines = [&s](const char* key) { return KnowledgeItem::_strList(s.value(QLatin1String(key))).join('\n'); };
    const QString& type = meta.type;
    if (type == u"business_info") {
        _subject = KnowledgeVocabularies::subject().valueOf(stored("subject"));
        text("value", stored("value"));
    } else if (type == u"product") {
        for (const char* key : {"name", "description", "price", "currency", "duration", "conditions"})
            text(key, stored(key));
        text("links", joinedLines("links"));
        // Anything but the exact word counts as available, so a new product starts that way.
        _available = stored("availability") != u"unavailable";
        if (item) {
            // The two lists are read together because position links them: the tile of URL i
            // removes the image with key i.
            _imageUrls = item->imageUrls;
            _imageKeys = item->imageKeys();
        }
    } else if (type == u"faq") {
        text("question", stored("question"));
        text("answer", stored("answer"));
        text("altQuestions", joinedLines("altQuestions"));
    } else if (type == u"policy") {
        _policyType = KnowledgeVocabularies::policyType().valueOf(stored("policyType"));
        text("text", stored("text"));
    } else if (type == u"example_reply") {
        text("customerQuestion", stored("customerQuestion"));
        text("idealReply", stored("idealReply"));
        _toneIndex = indexIn(KnowledgeVocabularies::tone(), stored("tone"));
    } else if (type == u"offer") {
        for (const char* key : {"offerName", "description", "terms", "eligibility"}) text(key, stored(key));
        // The raw text is kept beside the parsed date, so that _buildStructured() can send back a
        // text the parser did not accept.
        _startStored = stored("startDate");
        _endStored = stored("endDate");
        _startDate = parseStoredDate(_startStored);
        _endDate = parseStoredDate(_endStored);
    } else if (type == u"handoff_rule") {
        _trigger = KnowledgeVocabularies::trigger().valueOf(stored("trigger"));
        text("action", stored("action"));
        text("note", stored("note"));
    }
    _categoryCtrl = new CCTextField({}, this);
    _tagsCtrl = new CCTextField({}, this);
    _priorityCtrl = new CCTextField({}, this);
    if (item) {
        _categoryCtrl->setText(item->category);
        // Joined with the separator that commaParts() splits on, so tags without commas of their
        // own survive an edit unchanged.
        _tagsCtrl->setText(item->tags.join(QStringLiteral(", ")));
        // Priority 0 leaves the field empty and its hint, also 0, visible.
        if (item->priority != 0) _priorityCtrl->setText(OrderedJson(item->priority).textForm());
        const qsizetype language = kLanguages.indexOf(item->language);
        _languageIndex = language < 0 ? 2 : int(language);
    }
}

CCTextField* KnowledgeItemFormPage::_field(const QString& label, const QString& key, const QString& hint, int lines,
                                           bool rtlAware, bool mono)
{
    // Normally the field was made by _prefill(); a key it did not create gets a new empty field,
    // registered so that _buildStructured() finds it. An empty key gives a field that is not
    // registered.
    CCTextField* field = key.isEmpty() ? nullptr : _controllers.value(key);
    if (!field) {
        field = new CCTextField({}, this);
        if (!key.isEmpty()) _controllers.insert(key, field);
    }
    // The text is read before the options are replaced and written back after, so the prefilled
    // value does not depend on what setOptions() leaves in the field.
    const QString typed = field->text();
    CCTextField::Options o;
    o.label = label;
    o.hint = hint;
    o.lines = lines;
    o.mono = mono;
    o.followsDirection = rtlAware;
    field->setOptions(o);
    field->setText(typed);
    if (!key.isEmpty()) field->setObjectName(QStringLiteral("field_") + key);
    // Not every field need have a QLineEdit, hence the test. The hints are added to those already
    // set, so the field's own ones stay.
    if (QLineEdit* line = field->lineEdit())
        line->setInputMethodHints(line->inputMethodHints() | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    return field;
}

CCDropDown* KnowledgeItemFormPage::_enumDropdown(const KnowledgeVocabulary& vocabulary, QString* value)
{
    // The pointer names a member of the page: the menu starts from it, a choice is written to it,
    // and _buildStructured() reads it.
    CCDropDown::Options o;
    for (const KnowledgeOption& option : vocabulary.options) o.entries << CCDropDown::Entry{option.value, option.label};
    o.value = *value;
    o.onChanged = [this, value](const QString& chosen) {
        *value = chosen;
        // The menu is reached through m_menu, which holds one menu only. That fits because each
        // type has at most one; with two, a choice in the first would change the second.
        if (m_menu) m_menu->setValue(chosen);
    };
    m_menu = new CCDropDown(o, this);
    m_menu->setObjectName(QStringLiteral("optionMenu"));
    return m_menu;
}

QWidget* KnowledgeItemFormPage::_dateChip(const QString& label, bool start)
{
    auto* box = new DateBox(this);
    box->setObjectName(start ? QStringLiteral("startDateChip") : QStringLiteral("endDateChip"));
    connect(box, &QAbstractButton::clicked, this, [this, start] { _pickDate(start); });
    (start ? m_startChip : m_endChip) = box;
    return labelled(label, box);
}

QString KnowledgeItemFormPage::dateChipText(bool start) const
{
    // The cast holds because _dateChip() is the one place that makes these chips, and it makes
    // them as DateBox. Null when the type has no dates.
    auto* chip = static_cast<DateBox*>(dateChip(start));
    return chip ? chip->shown() : QString();
}

void KnowledgeItemFormPage::_refreshDates()
{
    auto show = [](QAbstractButton* chip, const std::optional<QDate>& date, const QString& stored) {
        if (!chip) return;
        auto* box = static_cast<DateBox*>(chip);
        // Three cases: a date, picked or parsed, is shown in full; a stored text that did not
        // parse, such as "next week", is shown muted; otherwise the prompt appears.
        if (date) box->show(date->toString(QStringLiteral("yyyy-MM-dd")), true);
        else if (!stored.trimmed().isEmpty()) box->show(stored, false);  // kept as stored
        else box->show(QStringLiteral("Pick a date"), false);
    };
    show(m_startChip, _startDate, _startStored);
    show(m_endChip, _endDate, _endStored);
}

void KnowledgeItemFormPage::_pickDate(bool start)
{
    const std::optional<QDate> chosen = start ? _startDate : _endDate;
    const QDate last = movingLastDate(kLastDate);
    cc::whenDone(Pickers::instance().pickDate(chosen.value_or(QDate::currentDate()), kFirstDate, last, this), this,
                 [this, start](const QFuture<std::optional<QDate>>& f) {
                     if (f.resultCount() == 0 || !f.result()) return;  // cancelled
                     (start ? _startDate : _endDate) = *f.result();
                     _refreshDates();
                 });
}

QWidget* KnowledgeItemFormPage::_typeFields()
{
    // Builds the fields of one type; each key here must also be known to _prefill(), which
    // supplies its text, and to _buildStructured(), which sends it. A key missing there would be
    // shown but not saved.
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    auto row = [](QWidget* left, QWidget* right) {
        auto* pair = new QWidget;
        auto* layout = new QHBoxLayout(pair);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(10);
        layout->addWidget(left, 1);
        layout->addWidget(right, 1);
        return pair;
    };
    const QString& type = meta.type;
    if (type == u"business_info") {
        column->addWidget(labelled(QStringLiteral("Subject"), _enumDropdown(KnowledgeVocabularies::subject(), &_subject)));
        column->addWidget(_field(QStringLiteral("Details"), "value", QStringLiteral("e.g. JLT Cluster X, Dubai — free parking at P2"), 3, true));
    } else if (type == u"product") {
        column->addWidget(_field(QStringLiteral("Service / product name"), "name", QStringLiteral("e.g. Hair colour / صبغة شعر"), 1, true));
        column->addWidget(_field(QStringLiteral("Description"), "description", QStringLiteral("What it includes"), 3, true));
        column->addWidget(row(_field(QStringLiteral("Price"), "price", QStringLiteral("e.g. 120 or \"from 120\""), 1, false, true),
                              _field(QStringLiteral("Currency"), "currency", QStringLiteral("AED"), 1, false, true)));
        column->addWidget(_field(QStringLiteral("Duration"), "duration", QStringLiteral("e.g. 90 min"), 1, false));
        auto* chips = new QWidget;
        auto* chipRow = new QHBoxLayout(chips);
        chipRow->setContentsMargins(0, 0, 0, 0);
        chipRow->setSpacing(10);
        const QList<std::pair<bool, QColor>> choices{{true, AppColors::green}, {false, AppColors::muted}};
        for (const auto& [available, color] : choices) {
            CCChip::Options o;
            o.label = available ? QStringLiteral("Available") : QStringLiteral("Unavailable");
            o.color = color;
            o.restingText = AppColors::muted;
            o.expand = true;
            o.selected = _available == available;
            // Copied by name because C++17 does not let a lambda capture a structured binding
            // directly.
            o.onTap = [this, available = available] {
                _available = available;
                for (CCChip* chip : m_availability) {
                    CCChip::Options next = chip->options();
                    // Relies on the Available chip being first in the list, as choices puts it.
                    // After a tap on Unavailable, _available is false: the first chip gives true
                    // == false and is cleared, the second gives false == false and is selected.
                    next.selected = (chip == m_availability.first()) == _available;
                    chip->setOptions(next);
                }
            };
            auto* chip = new CCChip(o, chips);
            chip->setObjectName(available ? QStringLiteral("availableChip") : QStringLiteral("unavailableChip"));
            chipRow->addWidget(chip, 1);
            m_availability << chip;
        }
        column->addWidget(labelled(QStringLiteral("Availability"), chips));
        column->addWidget(_field(QStringLiteral("Conditions (optional)"), "conditions", QStringLiteral("e.g. booking required"), 2, true));
        column->addWidget(_field(QStringLiteral("Links (optional, one per line)"), "links", QStringLiteral("https://…"), 2, false, true));
    } else if (type == u"faq") {
        column->addWidget(_field(QStringLiteral("Question"), "question", QStringLiteral("How a customer would ask it"), 1, true));
        column->addWidget(_field(QStringLiteral("Answer"), "answer", QStringLiteral("The answer the AI should give"), 4, true));
        column->addWidget(_field(QStringLiteral("Other ways it's asked (optional, one per line)"), "altQuestions", QString(), 3, true));
    } else if (type == u"policy") {
        column->addWidget(labelled(QStringLiteral("Policy type"), _enumDropdown(KnowledgeVocabularies::policyType(), &_policyType)));
        column->addWidget(_field(QStringLiteral("Policy text"), "text", QStringLiteral("e.g. Refunds within 7 days with receipt."), 4, true));
    } else if (type == u"example_reply") {
        column->addWidget(_field(QStringLiteral("Customer asks"), "customerQuestion", QStringLiteral("A typical customer message"), 1, true));
        column->addWidget(_field(QStringLiteral("Your ideal reply"), "idealReply", QStringLiteral("Exactly how YOU would answer it"), 4, true));
        m_tone = segmentsOf(KnowledgeVocabularies::tone(), &_toneIndex, content);
        m_tone->setObjectName(QStringLiteral("toneControl"));
        column->addWidget(labelled(QStringLiteral("Tone"), m_tone));
    } else if (type == u"offer") {
        column->addWidget(_field(QStringLiteral("Offer name"), "offerName", QStringLiteral("e.g. Ramadan 20% off"), 1, true));
        column->addWidget(_field(QStringLiteral("Description"), "description", QStringLiteral("What's included"), 2, true));
        column->addWidget(fieldLabel(QStringLiteral("Dates"), content));
        column->addWidget(row(_dateChip(QStringLiteral("Starts"), true), _dateChip(QStringLiteral("Ends"), false)));
        column->addWidget(_field(QStringLiteral("Terms (optional)"), "terms", QStringLiteral("e.g. Not valid with other offers"), 2, true));
        column->addWidget(_field(QStringLiteral("Eligibility (optional)"), "eligibility", QStringLiteral("e.g. New customers only"), 1, true));
    } else if (type == u"handoff_rule") {
        column->addWidget(labelled(QStringLiteral("When"), _enumDropdown(KnowledgeVocabularies::trigger(), &_trigger)));
        column->addWidget(_field(QStringLiteral("What should happen (optional)"), "action", QStringLiteral("e.g. Forward to the manager on +97150…"), 2, true));
        column->addWidget(_field(QStringLiteral("Note (optional)"), "note", QString(), 1, true));
    }
    return content;
}

QWidget* KnowledgeItemFormPage::_detailsPanel()
{
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    m_language = segmentsOf(KnowledgeVocabularies::language(), &_languageIndex, content);
    m_language->setObjectName(QStringLiteral("languageControl"));
    column->addWidget(labelled(QStringLiteral("Language"), m_language));

    // Does for these three fields what _field() does for the type's own: they live outside
    // _controllers, so _field() cannot find them, and the text is again carried over setOptions().
    auto detail = [this](CCTextField* field, const QString& label, const QString& hint, bool mono) {
        const QString typed = field->text();
        CCTextField::Options f;
        f.label = label;
        f.hint = hint;
        f.mono = mono;
        f.followsDirection = false;
        field->setOptions(f);
        field->setText(typed);
        return field;
    };
    column->addWidget(detail(_categoryCtrl, QStringLiteral("Category (optional)"), QStringLiteral("Free grouping, e.g. Hair"), false));
    column->addWidget(detail(_tagsCtrl, QStringLiteral("Tags (optional)"), QStringLiteral("Comma-separated, e.g. colour, ladies"), false));
    column->addWidget(detail(_priorityCtrl, QStringLiteral("Priority (optional)"), QStringLiteral("0"), true));
    _categoryCtrl->setObjectName(QStringLiteral("field_category"));
    _tagsCtrl->setObjectName(QStringLiteral("field_tags"));
    _priorityCtrl->setObjectName(QStringLiteral("field_priority"));
    // Replaces the hints instead of adding to them. Hints only guide an on-screen keyboard and do
    // not check what is typed, so priorityValue() may still meet text that is not a number.
    if (QLineEdit* line = _priorityCtrl->lineEdit())
        line->setInputMethodHints(Qt::ImhFormattedNumbersOnly | Qt::ImhNoPredictiveText);
    return content;
}

// --- the request ---

OrderedJson KnowledgeItemFormPage::_buildStructured() const
{
    // Every key of the type is written even when its field is blank, so an edit that clears a
    // field sends an empty value, not a missing one. The keys are those _prefill() reads.
    OrderedJson s = OrderedJson::object();
    auto text = [this, &s](const char* key) {
        const CCTextField* field = _c(QString::fromLatin1(key));
        s.insert(QString::fromLatin1(key), field ? field->text().trimmed() : QString());
    };
    // Goes out as an array, one entry per non-blank line, the reverse of joinedLines in
    // _prefill().
    auto lines = [this, &s](const char* key) {
        const CCTextField* field = _c(QString::fromLatin1(key));
        s.insert(QString::fromLatin1(key), OrderedJson(nonEmptyLines(field ? field->text() : QString())));
    };
    // A date that was parsed counts as picked, so a stored 2025-03-01T09:00:00Z goes back as
    // 2025-03-01 after a save.
    auto date = [&s](const char* key, const std::optional<QDate>& picked, const QString& stored) {
        // A stored text the form could not read goes back as it was unless a date was picked.
        s.insert(QString::fromLatin1(key), picked                   ? picked->toString(QStringLiteral("yyyy-MM-dd"))
                                           : stored.trimmed().isEmpty() ? QString()
                                                                        : stored);
    };
    const QString& type = meta.type;
    if (type == u"business_info") {
        s.insert(QStringLiteral("subject"), _subject);
        text("value");
    } else if (type == u"product") {
        for (const char* key : {"name", "description", "price", "currency", "duration"}) text(key);
        s.insert(QStringLiteral("availability"), _available ? QStringLiteral("available") : QStringLiteral("unavailable"));
        text("conditions");
        lines("links");
    } else if (type == u"faq") {
        text("question");
        text("answer");
        lines("altQuestions");
    } else if (type == u"policy") {
        s.insert(QStringLiteral("policyType"), _policyType);
        text("text");
    } else if (type == u"example_reply") {
        text("customerQuestion");
        text("idealReply");
        s.insert(QStringLiteral("tone"), KnowledgeVocabularies::tone().options.value(_toneIndex).value);
    } else if (type == u"offer") {
        text("offerName");
        text("description");
        date("startDate", _startDate, _startStored);
        date("endDate", _endDate, _endStored);
        text("terms");
        text("eligibility");
    } else if (type == u"handoff_rule") {
        s.insert(QStringLiteral("trigger"), _trigger);
        text("action");
        text("note");
    }
    return s;
}

OrderedJson KnowledgeItemFormPage::requestBody() const
{
    OrderedJson body = OrderedJson::object();
    // The type goes out only when an item is created; the form has no control for changing it.
    if (!_isEdit()) body.insert(QStringLiteral("type"), meta.type);
    body.insert(QStringLiteral("structured"), _buildStructured());
    body.insert(QStringLiteral("language"), kLanguages.value(_languageIndex, QStringLiteral("both")));
    body.insert(QStringLiteral("category"), _categoryCtrl->text().trimmed());
    body.insert(QStringLiteral("tags"), OrderedJson(commaParts(_tagsCtrl->text())));
    body.insert(QStringLiteral("priority"), priorityValue(_priorityCtrl->text()));
    return body;
}

void KnowledgeItemFormPage::_setSaving(bool saving)
{
    _saving = saving;
    CCPrimaryButton::Options o = m_save->options();
    o.label = saving ? QStringLiteral("Saving…") : QStringLiteral("Save to knowledge base");
    o.enabled = !saving;
    m_save->setOptions(o);
    for (QAbstractButton* b : m_removeButtons) b->setEnabled(!saving);
    if (m_addTile) m_addTile->setEnabled(!saving);
}

void KnowledgeItemFormPage::_save()
{
    // One request at a time: this stops a second press from creating the item twice, and a save
    // during a photo removal.
    if (_saving) return;
    _setSaving(true);
    const OrderedJson body = requestBody();
    const QFuture<ReplyMap> sent = _isEdit() ? APIService::updateKnowledgeItem(item->id, body)
                                             : APIService::createKnowledgeItem(body);
    cc::whenDone(sent, this, [this](const QFuture<ReplyMap>& f) {
        const ReplyMap reply = Reply::of(f);
        if (!Reply::ok(reply)) {
            // The form stays open with its contents, so the user can correct them and press save
            // again.
            _setSaving(false);
            ccSnack(this, Reply::messageOnly(reply, QStringLiteral("Could not save item")), SnackTone::Error);
            emit saveEnded();
            return;
        }
        // An edited item already has its id; a created one gets it from the reply, and this stays
        // empty if the reply lacks it.
        QString id;
        if (_isEdit()) id = item->id;
        else if (const auto created = JsonRead::object(reply, u"item")) id = JsonRead::text(*created, u"_id");
        QStringList paths;
        if (meta.type == u"product")
            for (const auto& attachment : _attach->attachments()) paths << attachment->path;
        // Three ways on: nothing to upload finishes at once, photos without an id finish as all
        // failed, and the rest waits for the uploads. _saving stays on until _finishSave() in each
        // of them.
        if (paths.isEmpty()) {
            _finishSave({});
        } else if (id.isEmpty()) {
            // Saved, but there is no item to put the photos on: every one of them failed.
            _finishSave({int(paths.size()), false});
        } else {
            // Bound to the page: if it closes now, the uploads carry on but no message or pop
            // follows.
            cc::whenDone(uploadPhotos(id, paths), this, [this](const QFuture<PhotoUploads>& done) {
                _finishSave(done.resultCount() > 0 ? done.result() : PhotoUploads{});
            });
        }
    });
}

void KnowledgeItemFormPage::_finishSave(const PhotoUploads& uploads)
{
    _setSaving(false);
    // The item itself is saved by now, so a photo failure changes the tone and wording but does
    // not keep the form open.
    ccSnack(this, savedText(uploads), uploads.failed == 0 ? SnackTone::Success : SnackTone::Error);
    emit saveEnded();
    Navigator* nav = Navigator::of(this);
    // Popped only while this page is on top; if the user has already moved on, a pop would close
    // some other page. The true is handed to the navigator as the page's result.
    if (nav && nav->currentPage() == this) nav->pop(true);
}

// --- photos ---

QWidget* KnowledgeItemFormPage::_photosSection()
{
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto* caption = new StyledLabel(
        QStringLiteral("Up to 5 photos (5 MB each). Customers will see them when the AI shares this item."),
        AppType::caption().withColor(AppColors::muted), content);
    caption->setWordWrap(true);
    column->addWidget(caption);
    m_photoTiles = new PhotoStrip(content);
    m_photoTiles->setObjectName(QStringLiteral("photoTiles"));
    m_photoFlow = new FlowLayout(m_photoTiles, 8, 8);
    m_photoFlow->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_photoTiles);
    m_pendingNote = new StyledLabel(QString(), AppType::caption().withWeight(600).withColor(AppColors::goldDeep), content);
    m_pendingNote->setObjectName(QStringLiteral("pendingPhotosNote"));
    column->addWidget(m_pendingNote);
    return content;
}

// Stored and pending photos share one limit. With a limit of 5, two stored and one pending leave
// two places.
int KnowledgeItemFormPage::freePhotoPlaces() const { return kMaxPhotos - int(_imageKeys.size()) - _attach->count(); }

void KnowledgeItemFormPage::_refreshPhotos()
{
    // The constructor calls this for every type, and only products have a strip.
    if (!m_photoFlow) return;
    // These hold plain pointers to widgets about to be deleted, so they are emptied first.
    m_removeButtons.clear();
    m_addTile = nullptr;
    // takeAt() hands over the layout item and leaves its widget alone, so both are deleted by
    // hand. The loop ends when it returns null for an empty layout.
    while (QLayoutItem* old = m_photoFlow->takeAt(0)) {
        delete old->widget();
        delete old;
    }
    for (int i = 0; i < _imageUrls.size(); ++i) {
        auto* tile = new PhotoTile(new StoredPhoto(_imageUrls[i], nullptr), false, m_photoTiles);
        // The index is captured by value and stays right because a change to the lists rebuilds
        // all the tiles.
        connect(tile->remove, &QAbstractButton::clicked, this, [this, i] { _deleteServerImage(i); });
        m_removeButtons << tile->remove;
        m_photoFlow->addWidget(tile);
    }
    const MediaAttachmentList pending = _attach->attachments();
    for (int i = 0; i < pending.size(); ++i) {
        auto* picture = new SafeImageView(pending[i]->path, kTileEdge, kTileEdge, ImageFit::Cover);
        picture->setCornerRadius(12);
        picture->setBackground(AppColors::sunken);
        auto* tile = new PhotoTile(picture, true, m_photoTiles);
        // The border is owned by its parent tile. Being the newest child it would cover the remove
        // button, which is therefore raised above it.
        new BorderLayer(tile);
        tile->remove->raise();
        connect(tile->remove, &QAbstractButton::clicked, this, [this, i] {
            if (!_saving) _attach->removeAttachment(i);
        });
        m_removeButtons << tile->remove;
        m_photoFlow->addWidget(tile);
    }
    if (freePhotoPlaces() > 0) {
        auto* add = new AddTile(m_photoTiles);
        connect(add, &QAbstractButton::clicked, this, [this] { _pickPhotos(); });
        m_addTile = add;
        m_photoFlow->addWidget(add);
    }
    // New widgets start enabled; during a save or a removal they must take over the locked state.
    for (QAbstractButton* b : m_removeButtons) b->setEnabled(!_saving);
    if (m_addTile) m_addTile->setEnabled(!_saving);
    m_pendingNote->setVisible(!pending.isEmpty());
    m_pendingNote->setText(QStringLiteral("%1 photo(s) will upload when you save.").arg(pending.size()));
}

QList<QAbstractButton*> KnowledgeItemFormPage::photoRemoveButtons() const { return m_removeButtons; }
QAbstractButton* KnowledgeItemFormPage::addPhotoTile() const { return m_addTile; }
QString KnowledgeItemFormPage::pendingNote() const
{
    // isHidden() tells whether the note itself was hidden, so the answer is right even while the
    // page is not on screen, when isVisible() would be false.
    return m_pendingNote && !m_pendingNote->isHidden() ? m_pendingNote->text() : QString();
}

void KnowledgeItemFormPage::_pickPhotos()
{
    if (_saving) return;
    if (freePhotoPlaces() <= 0) {
        ccSnack(this, QStringLiteral("An item can have at most 5 photos"), SnackTone::Error);
        return;
    }
    // Stored and pending photos together never pass the limit; a picture too large to decode is
    // refused before it is added (customers would never see it, and its tile could not be drawn).
    auto picker = MediaAttachmentPicker::create(this, _attach, pickerLimit(), kPhotoExtensions);
    picker->refuseImagesAbove(MediaThumbnails::kMaxPixels);
    picker->showAttachmentOptions();
}

void KnowledgeItemFormPage::_deleteServerImage(int index)
{
    // The index comes from the URL list but is used on the keys, so it is checked against the
    // keys. A new item has no id and no stored images to remove.
    if (_saving || !_isEdit() || index < 0 || index >= _imageKeys.size()) return;
    // Borrows the saving state, which blocks the save button and the other tiles while the removal
    // runs.
    _setSaving(true);
    cc::whenDone(APIService::deleteKnowledgeImage(item->id, _imageKeys.at(index)), this,
                 [this](const QFuture<ReplyMap>& f) {
                     const ReplyMap reply = Reply::of(f);
                     // Released for both outcomes before the tiles are rebuilt, so that the new
                     // tiles come out enabled.
                     _setSaving(false);
                     if (!Reply::ok(reply)) {
                         ccSnack(this, Reply::messageOnly(reply, QStringLiteral("Could not remove photo")),
                                 SnackTone::Error);
                         return;
                     }
                     // The tiles show what the backend now keeps.
                     if (const auto updated = JsonRead::object(reply, u"item")) {
                         const KnowledgeItem now = KnowledgeItem::fromJson(*updated);
                         // Replaced together, since a tile's position must name the same image in
                         // both lists.
                         _imageUrls = now.imageUrls;
                         _imageKeys = now.imageKeys();
                         _refreshPhotos();
                     }
                 });
}
