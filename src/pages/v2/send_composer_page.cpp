/*
 * Shows one contact list as a broadcast conversation: a header with a members strip, the messages
 * sent since the page opened, an attachment preview and an input bar. The constructor builds the
 * widgets once. After that, handlers change the loaded group, the attachment, the bubbles or the
 * flags, then call _refresh, which works out visibility and button state from them again. Changes
 * to members or list details go to the server first, and a good reply starts a new _fetchGroup
 * instead of patching the local copy. Sheets, pickers, dialogs and requests are asynchronous, and
 * their continuations run through cc::whenDone. The page ends through _close, whose result tells
 * the opener whether the list was changed or deleted.
 */
#include "pages/v2/send_composer_page.h"

#include "api/broadcast_endpoints.h"
#include "model/json_read.h"
#include "pages/v2/busy_spinner.h"
#include "pages/v2/contact_picker_page.h"
#include "pages/v2/group_form_dialog.h"
#include "pages/v2/paste_numbers_dialog.h"
#include "pages/v2/safe_image_view.h"
#include "platform/bottom_sheet.h"
#include "platform/future_utils.h"
#include "platform/motion.h"
#include "platform/overlay_host.h"
#include "platform/pickers.h"
#include "theme/app_colors.h"
#include "theme/app_type.h"
#include "utils/shown_name.h"
#include "widgets/cc_avatar.h"
#include "widgets/cc_background.h"
#include "widgets/cc_chip.h"
#include "widgets/cc_empty_state.h"
#include "widgets/cc_common.h"
#include "widgets/cc_glyph.h"
#include "widgets/cc_panel.h"
#include "widgets/chip_flow_view.h"
#include "widgets/cc_snack.h"
#include "widgets/cc_text_field.h"
#include "widgets/dialogs/confirm_dialog.h"
#include "widgets/flat_top_bar.h"
#include "widgets/styled_label.h"

#include <QAbstractButton>
#include <algorithm>
#include <QEasingCurve>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

// Height limit in pixels handed to the member chips' view, so that a long list leaves room for the
// conversation below the header.
constexpr int kChipAreaMax = 168;
// Shared by the strip's opening and closing and by the slide to the newest bubble.
constexpr int kStripMs = 220;

// With widgetResizable on and the horizontal bar off, the content takes the viewport's width and
// wraps instead of scrolling sideways. The viewport is left unfilled so the page's painted
// background shows through; the caller must do the same for the content widget after setWidget.
QScrollArea* bareScroll(QWidget* parent)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setFocusPolicy(Qt::NoFocus);  // a click on the page leaves the keys in its field
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    return scroll;
}

// The flag says how the file was picked, and canRead looks at the file itself on every call. A
// picked image that has since been deleted, or whose format Qt cannot read, therefore falls back
// to the document look.
bool showsAsImage(const SendComposerPage::Attachment& a) { return a.isImage && QImageReader(a.path).canRead(); }

// A document's tile: the document glyph and the file name on one line.
QWidget* documentTile(const QString& name, int width, QWidget* parent)
{
    auto* tile = new QWidget(parent);
    tile->setObjectName(QStringLiteral("documentTile"));
    tile->setFixedWidth(width);
    auto* row = new QHBoxLayout(tile);
    row->setContentsMargins(10, 8, 10, 8);
    row->setSpacing(8);
    row->addWidget(new CCGlyph(Icon::file, 20, AppColors::goldDeep, tile));
    auto* label = new StyledLabel(name, AppType::caption().withColor(AppColors::ink).withWeight(600), tile);
    // Cutting the middle keeps the file's extension in view.
    label->setElideMode(Qt::ElideMiddle);
    row->addWidget(label, 1);
    // A plain QWidget paints its palette's Window colour only when this is on; without it the
    // colour set below would not show.
    tile->setAutoFillBackground(true);
    QPalette pal = tile->palette();
    pal.setColor(QPalette::Window, AppColors::sunken);
    tile->setPalette(pal);
    return tile;
}

// One sent message, at the right: the file, the text, and the time with the status mark.
class BubbleWidget : public QWidget {
public:
    // The bubble's data is read only while the widget is built. Later changes reach it through
    // setStatus alone, so altering the stored Bubble does not repaint anything by itself.
    BubbleWidget(const SendComposerPage::Bubble& bubble, int maxWidth, QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("bubble"));
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(10, 8, 10, 6);
        column->setSpacing(6);
        if (bubble.attachment) {
            if (showsAsImage(*bubble.attachment)) {
                auto* image = new SafeImageView(bubble.attachment->path, 220, 150, ImageFit::Cover, this);
                image->setCornerRadius(10);
                column->addWidget(image);
            } else {
                column->addWidget(documentTile(bubble.attachment->name, 210, this));
            }
        }
        if (!bubble.text.isEmpty()) {
            auto* text = new StyledLabel(bubble.text, AppType::body().withColor(AppColors::ink), this);
            text->setObjectName(QStringLiteral("bubbleText"));
            text->setWordWrap(true);
            // The direction comes from the text, not the interface, and the leading alignment
            // below follows it: right-to-left text starts at the right edge of its bubble.
            text->setLayoutDirection(ccDirOf(bubble.text));
            text->setAlignment(Qt::AlignLeading | Qt::AlignTop);
            // A right-aligned bubble gets its size hint, and a wrapping label's hint is a guess that
            // can cut a long text to its first line: the text is measured at the widest the bubble
            // may be and given that size.
            const int widest = std::max(120, maxWidth - 20);
            // The 20 taken from maxWidth is the column's left and right margin of 10 each: a limit
            // of 312 leaves 292 for the text. The height of 1 << 20 is only a bound too large to
            // matter, so the measured rectangle is limited by width alone.
            const QRect measured = text->fontMetrics().boundingRect(QRect(0, 0, widest, 1 << 20), Qt::TextWordWrap, bubble.text);
            // A short text shrinks the bubble to its own width. The extra pixel is slack, so that
            // a line which just fits is not wrapped again. The height must come after the width,
            // because it is computed for the width just fixed.
            text->setFixedWidth(std::min(widest, measured.width() + 1));
            text->setFixedHeight(text->heightForWidth(text->width()));
            column->addWidget(text);
        }
        auto* footer = new QHBoxLayout;
        footer->setSpacing(4);
        footer->addStretch(1);
        footer->addWidget(new StyledLabel(bubble.time, AppType::caption().withColor(AppColors::muted).withSize(10.5), this));
        m_mark = new CCGlyph(Icon::delivered, 13, AppColors::muted, this);
        m_mark->setObjectName(QStringLiteral("statusMark"));
        footer->addWidget(m_mark);
        column->addLayout(footer);
        // Must come after m_mark is created, since setStatus writes to it at once.
        setStatus(bubble.status);
    }
    // Sending and Sent share one glyph and differ only in colour; Failed changes both. The switch
    // has no default, so a new Status value leaves the mark as it was until a case is added here.
    void setStatus(SendComposerPage::Status status)
    {
        switch (status) {
        case SendComposerPage::Status::Failed: m_mark->set(Icon::failure, AppColors::rose); break;
        case SendComposerPage::Status::Sent: m_mark->set(Icon::delivered, AppColors::green); break;
        case SendComposerPage::Status::Sending: m_mark->set(Icon::delivered, AppColors::muted); break;
        }
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The one-pixel pen is centred on the outline, so the rectangle below is pulled in by half
        // a pixel to keep the whole line inside the widget.
        p.setPen(QPen(AppColors::withOpacity(AppColors::gold, 0.35), 1));
        p.setBrush(AppColors::mix(AppColors::paper, AppColors::gold, 0.16));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
    }

private:
    CCGlyph* m_mark;
};

// A sheet's choice: a row (leading glyph, label, trailing arrow) or a tile (glyph over label).
class SheetButton : public QAbstractButton {
public:
    SheetButton(Icon icon, const QString& label, bool tile, QWidget* parent)
        : QAbstractButton(parent), m_icon(icon), m_tile(tile)
    {
        setText(label);
        setAccessibleName(label);
        setCursor(Qt::PointingHandCursor);
        // Makes Qt repaint the button when the pointer enters or leaves; paintEvent reads
        // underMouse() and would otherwise keep a stale fill.
        setAttribute(Qt::WA_Hover);
        // The heights belong with the fixed offsets in paintEvent: in a tile of 92 the glyph takes
        // 14 to 44 and the label 52 to 76. Change them together.
        setFixedHeight(tile ? 92 : 54);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(AppColors::hairline, 1));
        p.setBrush(underMouse() || isDown() ? AppColors::sunken : AppColors::panel);
        p.drawRoundedRect(box, 14, 14);
        const QFont font = AppType::body().withWeight(600).font();
        p.setFont(font);
        p.setPen(AppColors::ink);
        if (m_tile) {
            Icons::paint(p, QRectF(box.left(), box.top() + 14, box.width(), 30), m_icon, 24, AppColors::goldDeep);
            p.drawText(QRectF(box.left(), box.top() + 52, box.width(), 24), Qt::AlignCenter, text());
            return;
        }
        // QPainter does not mirror rectangles, so the glyphs' places are swapped by hand. In a box
        // 300 wide, left to right, the leading glyph spans 8 to 44 and the arrow 264 to 292; right
        // to left they span 256 to 292 and 8 to 36. The one text rectangle, 52 to 256, stays clear
        // of both in either direction.
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        const QRectF lead(rtl ? box.right() - 44 : box.left() + 8, box.top(), 36, box.height());
        const QRectF trail(rtl ? box.left() + 8 : box.right() - 36, box.top(), 28, box.height());
        Icons::paint(p, lead, m_icon, 19, AppColors::goldDeep);
        Icons::paint(p, trail, rtl ? Icon::chevronLeft : Icon::chevronRight, 16, AppColors::muted);
        p.drawText(QRectF(box.left() + 52, box.top(), box.width() - 96, box.height()),
                   Qt::AlignVCenter | Qt::AlignLeading, text());
    }

private:
    Icon m_icon;
    bool m_tile;
};

// The value serves twice: it is the sheet's result, and with the prefix "sheet_" it is the
// button's object name. The sheet is looked up at the click because the button is made before the
// sheet that will hold it.
QAbstractButton* sheetButton(Icon icon, const QString& label, const QString& value, bool tile, QWidget* parent)
{
    auto* button = new SheetButton(icon, label, tile, parent);
    button->setObjectName(QStringLiteral("sheet_") + value);
    QObject::connect(button, &QAbstractButton::clicked, button, [button, value] {
        if (BottomSheet* sheet = BottomSheet::of(button)) sheet->finish(value);
    });
    return button;
}

// Opens a sheet over the page and gives the chosen value ("" when dismissed).
void askSheet(QWidget* page, QWidget* content, std::function<void(const QString&)> chosen)
{
    SheetOptions options;
    options.surface = SurfaceStyle{AppColors::paper, AppColors::hairline, 20, true};
    auto* sheet = new BottomSheet(page, content, options);
    cc::whenDone(sheet->present(), page, [chosen = std::move(chosen)](const QFuture<std::optional<QVariant>>& f) {
        // result() may only be called on a future that holds one, so the count is checked first. A
        // missing result and an empty optional both end as an empty string, which callers let fall
        // through their comparisons.
        const std::optional<QVariant> value = f.resultCount() > 0 ? f.result() : std::nullopt;
        chosen(value ? value->toString() : QString());
    });
}

// The sheet's drag handle.
QWidget* dragHandle(QWidget* parent)
{
    auto* handle = new QWidget(parent);
    handle->setFixedSize(40, 4);
    handle->setAutoFillBackground(true);
    QPalette pal = handle->palette();
    pal.setColor(QPalette::Window, AppColors::hairline);
    handle->setPalette(pal);
    return handle;
}

} // namespace

// The header's tap area: the group avatar, the title, the count line and the chevron.
class SendComposerPage::HeaderArea : public QAbstractButton {
public:
    explicit HeaderArea(QWidget* parent) : QAbstractButton(parent)
    {
        setFocusPolicy(Qt::TabFocus);
        // Not a button's policy, whose minimum is its preferred width: a long title is cut with an
        // ellipsis instead of widening the window.
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }

protected:
    // QAbstractButton leaves paintEvent pure, so it has to be defined. It draws nothing because
    // the child avatar, labels and chevron are the button's whole look.
    void paintEvent(QPaintEvent*) override {}
};

// The small down-chevron that turns half a turn while the strip is open.
class SendComposerPage::Chevron : public QWidget {
public:
    explicit Chevron(QWidget* parent) : QWidget(parent)
    {
        setFixedSize(16, 16);
        m_turn = new QVariantAnimation(this);
        m_turn->setDuration(200);
        connect(m_turn, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            m_angle = v.toReal();
            update();
        });
    }
    void setOpen(bool open, bool animate)
    {
        // Kept as qreal, like m_angle, because QVariantAnimation interpolates only between two
        // values of the same type.
        const qreal target = open ? 180 : 0;
        m_turn->stop();
        if (!animate) {
            m_angle = target;
            update();
            return;
        }
        // The turn starts from the angle reached so far, not from the opposite end. A tap that
        // reverses it at 120 degrees runs from 120 to 0 without a jump.
        m_turn->setStartValue(m_angle);
        m_turn->setEndValue(target);
        m_turn->start();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The origin moves to the centre before the rotation, and the glyph is drawn around it
        // from -8 to 8. In the other order the chevron would swing about the widget's corner.
        p.translate(width() / 2.0, height() / 2.0);
        p.rotate(m_angle);
        Icons::paint(p, QRectF(-8, -8, 16, 16), Icon::chevronDown, 14, AppColors::muted);
    }

private:
    QVariantAnimation* m_turn;
    // Half a turn is the open position, which matches the setOpen(true, false) in the page's
    // constructor.
    qreal m_angle = 180;
};

// The message field: 1 to 5 lines tall as the text grows, then it scrolls; the rounded box around
// it is its one frame.
class SendComposerPage::InputField : public CCTextEdit {
public:
    explicit InputField(QWidget* parent) : CCTextEdit(1, 5, parent)
    {
        setObjectName(QStringLiteral("messageInput"));
        setPlaceholderText(QStringLiteral("Type a message"));
        setBare();
        setFont(AppType::body().withSize(14).font());
    }
};

SendComposerPage::SendComposerPage(const QString& groupId, const QString& groupName, QWidget* parent,
                                   std::function<QTime()> clock)
    : QWidget(parent), m_groupId(groupId), m_groupName(groupName), m_clock(std::move(clock))
{
    setObjectName(QStringLiteral("sendComposerPage"));
    // Focusable for Esc, but never by a click: a press on the page or on its inactive send button
    // leaves the keys in the message field.
    setFocusPolicy(Qt::TabFocus);
    // The clock can be passed in so that bubble times are predictable; an empty function means the
    // system's time.
    if (!m_clock) m_clock = [] { return QTime::currentTime(); };
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // 1. The header.
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("composerHeader"));
    auto* head = new QVBoxLayout(header);
    head->setContentsMargins(8, 6, 12, 8);
    head->setSpacing(6);
    auto* bar = new QHBoxLayout;
    bar->setSpacing(6);
    m_back = new GlyphButton(Icon::back, 20, AppColors::ink, 40, header);
    m_back->setObjectName(QStringLiteral("backButton"));
    m_back->setAccessibleName(QStringLiteral("Back"));
    connect(m_back, &QAbstractButton::clicked, this, [this] { _leave(); });
    bar->addWidget(m_back);
    m_headerArea = new HeaderArea(header);
    m_headerArea->setObjectName(QStringLiteral("headerArea"));
    auto* area = new QHBoxLayout(m_headerArea);
    area->setContentsMargins(0, 0, 0, 0);
    area->setSpacing(10);
    area->addWidget(new CCGroupAvatar(40, m_headerArea));
    auto* titles = new QVBoxLayout;
    titles->setSpacing(1);
    m_title = new StyledLabel(QString(), AppType::titleMd().withColor(AppColors::ink), m_headerArea);
    m_title->setElideMode(Qt::ElideRight);
    // The name reads in its own direction but stays at the start of the header, by the avatar.
    m_title->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter);
    titles->addWidget(m_title);
    auto* line = new QHBoxLayout;
    line->setSpacing(4);
    m_subtitle = new StyledLabel(QString(), AppType::caption().withColor(AppColors::muted), m_headerArea);
    line->addWidget(m_subtitle);
    m_chevron = new Chevron(m_headerArea);
    line->addWidget(m_chevron);
    line->addStretch(1);
    titles->addLayout(line);
    area->addLayout(titles, 1);
    // Lets a press on the avatar, the labels or the chevron reach the button beneath them. It has
    // to run after those children exist, as a child added later would swallow its own clicks.
    for (QWidget* child : m_headerArea->findChildren<QWidget*>()) child->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(m_headerArea, &QAbstractButton::clicked, this, [this] { _toggleMembers(); });
    bar->addWidget(m_headerArea, 1);
    m_rename = new GlyphButton(Icon::edit, 18, AppColors::inkSoft, 38, header);
    m_rename->setObjectName(QStringLiteral("renameButton"));
    m_rename->setToolTip(QStringLiteral("Rename"));
    m_rename->setAccessibleName(QStringLiteral("Rename"));
    connect(m_rename, &QAbstractButton::clicked, this, [this] { _edit(); });
    bar->addWidget(m_rename);
    m_delete = new GlyphButton(Icon::bin, 18, AppColors::rose, 38, header);
    m_delete->setObjectName(QStringLiteral("deleteButton"));
    m_delete->setToolTip(QStringLiteral("Delete"));
    m_delete->setAccessibleName(QStringLiteral("Delete"));
    connect(m_delete, &QAbstractButton::clicked, this, [this] { _delete(); });
    bar->addWidget(m_delete);
    head->addLayout(bar);

    // The members strip.
    m_strip = new QWidget(header);
    m_strip->setObjectName(QStringLiteral("membersStrip"));
    auto* strip = new QVBoxLayout(m_strip);
    strip->setContentsMargins(10, 2, 4, 4);
    strip->setSpacing(8);
    m_description = new StyledLabel(QString(), AppType::body().withColor(AppColors::inkSoft), m_strip);
    m_description->setWordWrap(true);
    strip->addWidget(m_description);
    auto* recipientsRow = new QHBoxLayout;
    m_recipientsLabel = new StyledLabel(QString(), AppType::overline().withColor(AppColors::muted), m_strip);
    recipientsRow->addWidget(m_recipientsLabel, 1);
    auto* add = new CCChip({QStringLiteral("Add"), false, CCChip::Look::Tint, AppColors::gold, AppColors::goldDeep,
                            Icon::create, false, false, false, [this] { _addMembers(); }, {}, {}, false},
                           m_strip);
    add->setObjectName(QStringLiteral("addMembers"));
    m_addAction = add;
    recipientsRow->addWidget(add);
    strip->addLayout(recipientsRow);
    m_note = new StyledLabel(QStringLiteral("No members yet \u2014 tap \"Add\" to import numbers."),
                        AppType::caption().withColor(AppColors::muted), m_strip);
    m_note->setWordWrap(true);
    strip->addWidget(m_note);
    // The members as painted chips over the list's numbers: a list of thousands opens as fast and as
    // small as a list of ten.
    ChipFlowView::Options chips;
    chips.chip.mono = true;
    chips.chip.leftToRight = true;  // a number reads left to right always
    chips.chip.removeColor = AppColors::rose;
    chips.maxHeight = kChipAreaMax;
    m_chipsView = new ChipFlowView(chips, m_strip);
    m_chipsView->setObjectName(QStringLiteral("memberChips"));
    m_chipsView->setAccessibleName(QStringLiteral("Members"));
    // The chips show the numbers cleaned for the screen; the request names the member as stored.
    connect(m_chipsView, &ChipFlowView::removeRequested, this, [this](const QString&, int row) {
        // The row indexes the group's members directly, which works because _refreshMembers fills
        // the chips in the same order, one per member. The test drops a row past the end of the
        // list now held.
        if (m_group && row < m_group->members.size()) _removeMember(m_group->members.at(row));
    });
    strip->addWidget(m_chipsView);
    // The strip is part of the header's layout, so opening it takes height from the conversation
    // instead of covering it.
    head->addWidget(m_strip);
    root->addWidget(header);

    // 2. The conversation area.
    m_spinner = new QWidget(this);
    auto* spin = new QVBoxLayout(m_spinner);
    spin->addWidget(new BusySpinner(28, AppColors::gold, m_spinner), 0, Qt::AlignCenter);
    root->addWidget(m_spinner, 1);
    // Without a list there is no one to broadcast to: the failure, not "0 recipients", fills the area.
    m_failedView = CCEmptyState::loadFailed(QStringLiteral("Couldn’t load this list"),
                                            QStringLiteral("Failed to load list"), [this] {
                                                // Set before _refresh so that the spinner replaces
                                                // the failure at once; _fetchGroup itself does not
                                                // touch this flag until its reply arrives. Reloads
                                                // after a change leave it alone, which keeps the
                                                // conversation on screen meanwhile.
                                                m_loadingGroup = true;
                                                _refresh();
                                                _fetchGroup();
                                            }, this);
    root->addWidget(m_failedView, 1);
    m_scroll = bareScroll(this);
    m_scroll->setObjectName(QStringLiteral("bubbleList"));
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(10);
    m_banner = new StyledLabel(QString(), AppType::caption().withColor(AppColors::goldDeep).withWeight(700), content);
    m_banner->setObjectName(QStringLiteral("banner"));
    m_banner->setAlignment(Qt::AlignCenter);
    column->addWidget(m_banner, 0, Qt::AlignHCenter);
    m_hint = new StyledLabel(QString(), AppType::body().withColor(AppColors::muted), content);
    m_hint->setObjectName(QStringLiteral("hint"));
    m_hint->setAlignment(Qt::AlignCenter);
    m_hint->setWordWrap(true);
    column->addWidget(m_hint);
    // Bubbles get a layout of their own, placed before the stretch. New ones can then simply be
    // appended, and the stretch keeps a short conversation at the top.
    m_bubbleColumn = new QVBoxLayout;
    m_bubbleColumn->setSpacing(10);
    column->addLayout(m_bubbleColumn);
    column->addStretch(1);
    m_scroll->setWidget(content);
    // Has to follow setWidget, which turns the content's background filling on; set earlier, it
    // would be undone and the page's background hidden.
    content->setAutoFillBackground(false);
    root->addWidget(m_scroll, 1);

    // 3. The attachment preview.
    m_preview = new QWidget(this);
    m_preview->setObjectName(QStringLiteral("attachmentPreview"));
    auto* preview = new QHBoxLayout(m_preview);
    preview->setContentsMargins(14, 6, 14, 0);
    preview->setSpacing(8);
    m_previewName = new StyledLabel(QString(), AppType::caption().withColor(AppColors::ink), m_preview);
    m_previewName->setElideMode(Qt::ElideMiddle);
    m_previewName->setMaximumWidth(180);
    preview->addWidget(m_previewName);
    auto* drop = new GlyphButton(Icon::close, 15, AppColors::rose, 28, m_preview);
    drop->setObjectName(QStringLiteral("dropAttachment"));
    drop->setAccessibleName(QStringLiteral("Remove attachment"));
    connect(drop, &QAbstractButton::clicked, this, [this] { _dropAttachment(); });
    preview->addWidget(drop);
    preview->addStretch(1);
    root->addWidget(m_preview);

    // 4. The input bar.
    auto* inputBar = new QWidget(this);
    auto* input = new QHBoxLayout(inputBar);
    input->setContentsMargins(12, 8, 12, 12);
    input->setSpacing(8);
    m_mediaButton = new GlyphButton(Icon::create, 20, AppColors::goldDeep, 42, inputBar);
    m_mediaButton->setObjectName(QStringLiteral("addMediaButton"));
    m_mediaButton->setAccessibleName(QStringLiteral("Add media"));
    m_mediaButton->setFill(AppColors::panel);
    connect(m_mediaButton, &QAbstractButton::clicked, this, [this] { _openMediaSheet(); });
    input->addWidget(m_mediaButton, 0, Qt::AlignBottom);
    auto* box = new QWidget(inputBar);
    auto* boxLayout = new QHBoxLayout(box);
    boxLayout->setContentsMargins(12, 6, 12, 6);
    m_input = new InputField(box);
    boxLayout->addWidget(m_input);
    CCPanel::Options boxLook;
    boxLook.padding = QMargins(0, 0, 0, 0);
    boxLook.radius = 20;
    boxLook.sheen = false;
    input->addWidget(new CCPanel(box, boxLook, inputBar), 1);
    m_sendButton = new GlyphButton(Icon::send, 19, AppColors::onGold, 42, inputBar);
    m_sendButton->setObjectName(QStringLiteral("sendButton"));
    m_sendButton->setAccessibleName(QStringLiteral("Send broadcast"));
    connect(m_sendButton, &QAbstractButton::clicked, this, [this] { _send(); });
    input->addWidget(m_sendButton, 0, Qt::AlignBottom);
    root->addWidget(inputBar);
    // Snack bars float above the input bar, never over the text being typed or the send button.
    OverlayHost::keepSnackBarsAbove(inputBar);
    connect(m_input, &QPlainTextEdit::textChanged, this, [this] {
        // Only the change between blank and not blank matters to the page, so typing "hello"
        // refreshes once, at the "h". This spares a full _refresh, with its rebuilt attachment
        // thumbnail, on each key. Spaces and line breaks alone count as blank, as they do in
        // _send.
        const bool hasText = !m_input->toPlainText().trimmed().isEmpty();
        if (hasText == m_hasText) return;
        m_hasText = hasText;
        _refresh();
    });

    // From here on the widgets exist, which _refresh needs because it writes to nearly all of
    // them. The group is still unset, so this first pass hides the strip and the rename and delete
    // buttons until _fetchGroup brings the list.
    m_chevron->setOpen(true, false);
    _refresh();
    _fetchGroup();
}

// Formats the time it is given on a 12-hour clock. Hours 0 and 12 both have remainder 0 and show
// as 12: 00:05 gives "12:05 AM", 12:30 gives "12:30 PM" and 13:07 gives "1:07 PM". Minutes are
// padded to two digits.
QString SendComposerPage::_now(QTime time)
{
    const int hour = time.hour() % 12 == 0 ? 12 : time.hour() % 12;
    return QStringLiteral("%1:%2 %3")
        .arg(hour)
        .arg(time.minute(), 2, 10, QLatin1Char('0'))
        .arg(time.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
}

// The added count is always stated, as 0 when the reply lacks it, while the other two parts appear
// only when shownCount yields a value. With 5 added, 2 already present and nothing for invalid,
// the text is "5 added, 2 already in list".
QString SendComposerPage::addedText(const QJsonObject& reply)
{
    const QJsonValue added = reply.value(u"added");
    QString text = QStringLiteral("%1 added").arg(JsonRead::isAbsent(added) ? QStringLiteral("0") : JsonRead::textForm(added));
    if (const auto already = JsonRead::shownCount(reply, u"alreadyPresent")) text += QStringLiteral(", %1 already in list").arg(*already);
    if (const auto invalid = JsonRead::shownCount(reply, u"invalid")) text += QStringLiteral(", %1 invalid").arg(*invalid);
    return text;
}

QString SendComposerPage::recipientsText(int count)
{
    return count == 1 ? QStringLiteral("1 recipient") : QStringLiteral("%1 recipients").arg(count);
}

QPlainTextEdit* SendComposerPage::input() const { return m_input; }
QAbstractButton* SendComposerPage::headerArea() const { return m_headerArea; }

// An empty list does not disable sending here: the button stays active, and _send answers the tap
// with the reason. Whitespace alone does not count as text, because m_hasText is taken from the
// trimmed input.
bool SendComposerPage::_canSend() const { return (m_hasText || m_attachment) && m_group.has_value(); }

QString SendComposerPage::titleText() const { return m_title->text(); }
QString SendComposerPage::subtitleText() const { return m_subtitle->text(); }
// isHidden() asks whether the widget was hidden by name, not whether it is on screen, so these
// readers also give the right text before the window is first shown.
QString SendComposerPage::bannerText() const { return m_scroll->isHidden() ? QString() : m_banner->text(); }
QString SendComposerPage::hintText() const { return m_scroll->isHidden() || m_hint->isHidden() ? QString() : m_hint->text(); }
QString SendComposerPage::membersNote() const
{
    return m_strip->isHidden() || m_note->isHidden() ? QString() : m_note->text();
}

QStringList SendComposerPage::memberChips() const { return m_chipsView->texts(); }

QFuture<void> SendComposerPage::_fetchGroup()
{
    // Each load takes the next number, and its reply counts only while that number is the latest.
    // If load 4 starts while 3 is under way, the reply to 3 changes nothing, even when it arrives
    // last.
    const int generation = ++m_loadGeneration;
    cc::Deferred<void> ended;
    cc::whenDone(BroadcastEndpoints::getContactGroup(m_groupId), this, [this, generation, ended](const QFuture<ReplyMap>& f) {
        // Only the latest load is shown.
        if (generation == m_loadGeneration) {
            const ReplyMap reply = Reply::of(f);
            const QJsonValue group = reply.value(u"group");
            m_loadingGroup = false;
            // An accepted reply without a group object is treated as a failure. A failed reload
            // leaves the earlier m_group in place, so a list already shown stays usable and only
            // the snack bar reports the problem; the failure view appears only when no list was
            // ever loaded.
            if (Reply::ok(reply) && group.isObject()) {
                m_group = ContactGroup::fromJson(group.toObject());
                _refreshMembers();
            } else {
                const QString text = Reply::messageOnly(reply, QStringLiteral("Failed to load list"));
                // The options are read, changed in one field and set back, so the view's title and
                // its retry action survive the new message.
                CCEmptyState::Options o = m_failedView->options();
                o.message = text;
                m_failedView->setOptions(o);
                ccSnack(this, text, SnackTone::Error);
            }
            _refresh();
        }
        // Runs for an outdated load too, so whoever waits on the future is released even though
        // its reply was dropped.
        ended.resolve();
        emit groupLoadEnded();
    });
    return ended.future();
}

// Derives the page's look from its current state and may be called at any time. Call it after
// changing the group, the attachment, the bubbles or the flags. It does not refill the members
// strip: that is left to _refreshMembers, which is needed only after a load.
void SendComposerPage::_refresh()
{
    const bool loaded = m_group.has_value();
    const QString name = ShownName::of(_name());
    m_title->setText(name);
    m_title->setLayoutDirection(ccDirOf(name));
    m_subtitle->setText(QStringLiteral("broadcast \u00b7 ") + recipientsText(_recipients()));
    m_chevron->setVisible(loaded);
    m_headerArea->setEnabled(loaded);
    m_headerArea->setCursor(loaded ? Qt::PointingHandCursor : Qt::ArrowCursor);
    m_rename->setVisible(loaded);
    m_delete->setVisible(loaded);
    m_strip->setVisible(loaded && m_membersExpanded);

    // The three conditions exclude one another, so exactly one of spinner, failure and
    // conversation fills the stretching middle. While loading it is the spinner, whether or not a
    // group is held; afterwards the group's presence decides.
    m_spinner->setVisible(m_loadingGroup);
    m_failedView->setVisible(!m_loadingGroup && !loaded);
    m_scroll->setVisible(!m_loadingGroup && loaded);
    m_banner->setText(QStringLiteral("Broadcasting to ") + recipientsText(_recipients()));
    // The hint stands in for an empty conversation and goes with the first bubble, whatever
    // becomes of that message.
    m_hint->setVisible(m_bubbles.isEmpty());
    m_hint->setText(_recipients() != 0
                        ? QStringLiteral("Type a message or attach media below. It will be sent privately to each of "
                                         "the %1.")
                              .arg(recipientsText(_recipients()))
                        : QStringLiteral("This list has no recipients yet. Tap the header to add members before "
                                         "sending."));

    const bool canSend = _canSend();
    m_sendButton->setEnabled(canSend);
    m_sendButton->setFill(canSend ? AppColors::gold : AppColors::sunken);
    _refreshPreview();
}

void SendComposerPage::_refreshMembers()
{
    if (!m_group) return;
    m_description->setText(ShownName::of(m_group->description));
    m_description->setLayoutDirection(ccDirOf(m_group->description));
    m_description->setVisible(!m_group->description.isEmpty());
    // The heading uses the group's memberCount, while the note and the chips go by the members
    // list itself. They are separate fields and are not compared here.
    m_recipientsLabel->setText(QStringLiteral("RECIPIENTS (%1)").arg(m_group->memberCount));
    const bool none = m_group->members.isEmpty();
    m_note->setVisible(none);
    m_chipsView->setVisible(!none);
    QStringList shown;
    shown.reserve(m_group->members.size());
    // One chip text per member, in order and with none skipped, because the remove handler uses a
    // chip's row as an index into members.
    for (const QString& number : m_group->members) shown << ShownName::of(number);
    m_chipsView->setTexts(shown);
}

void SendComposerPage::_refreshPreview()
{
    m_preview->setVisible(m_attachment.has_value());
    // The thumbnail is rebuilt every time, since it may have to change between an image view and a
    // glyph. Deleting it also takes it out of the layout, and deleting null on the first call does
    // nothing. The pointer is cleared so that the early return below leaves none dangling.
    delete m_previewThumb;
    m_previewThumb = nullptr;
    if (!m_attachment) return;
    if (showsAsImage(*m_attachment)) {
        auto* image = new SafeImageView(m_attachment->path, 34, 34, ImageFit::Cover, m_preview);
        image->setCornerRadius(8);
        m_previewThumb = image;
    } else {
        m_previewThumb = new CCGlyph(Icon::file, 26, AppColors::goldDeep, m_preview, 4);
    }
    m_previewThumb->setObjectName(QStringLiteral("previewThumb"));
    // The cast relies on the constructor giving the preview a QHBoxLayout. Index 0 puts the
    // thumbnail before the name and the remove button.
    static_cast<QHBoxLayout*>(m_preview->layout())->insertWidget(0, m_previewThumb);
    m_previewName->setText(m_attachment->name);
}

// The page holds one attachment at a time: a new pick replaces the last, and nullopt removes it.
void SendComposerPage::_setAttachment(std::optional<Attachment> attachment)
{
    m_attachment = std::move(attachment);
    _refresh();
}

void SendComposerPage::_dropAttachment() { _setAttachment(std::nullopt); }

void SendComposerPage::_toggleMembers()
{
    if (!m_group) return;
    m_membersExpanded = !m_membersExpanded;
    const bool animate = !ccReduceMotion(this);
    m_chevron->setOpen(m_membersExpanded, animate);
    if (!animate) {
        _refresh();
        return;
    }
    // The strip grows or shrinks in height, easing out.
    const int full = m_strip->sizeHint().height();
    // A hidden strip has to be shown before its growth can be seen. When closing it is still
    // visible, and it stays so until _refresh hides it at the end.
    m_strip->setVisible(true);
    auto* grow = new QPropertyAnimation(m_strip, "maximumHeight", m_strip);
    grow->setDuration(kStripMs);
    grow->setEasingCurve(QEasingCurve::OutCubic);
    // The flag was flipped above, so it already names the goal. With a full height of 180, opening
    // runs from 0 to 180 and closing from 180 to 0.
    grow->setStartValue(m_membersExpanded ? 0 : full);
    grow->setEndValue(m_membersExpanded ? full : 0);
    connect(grow, &QPropertyAnimation::finished, this, [this] {
        // Lifts the height cap that the animation leaves behind. Otherwise the strip would stay at
        // 0 after closing, or cut off members that a later load adds.
        m_strip->setMaximumHeight(QWIDGETSIZE_MAX);
        _refresh();
    });
    grow->start(QAbstractAnimation::DeleteWhenStopped);
}

void SendComposerPage::_send()
{
    const QString text = m_input->toPlainText().trimmed();
    if ((text.isEmpty() && !m_attachment) || !m_group) return;
    // Checked before anything is cleared, so the text and the attachment are still there once
    // members have been added. The count is the one from the latest successful load.
    if (m_group->memberCount == 0) {
        ccSnack(this, QStringLiteral("Add members before sending"), SnackTone::Error);
        return;
    }
    // A copy, because m_attachment is reset below while the request still needs the file.
    const std::optional<Attachment> attachment = m_attachment;
    m_bubbles.append({text, _now(m_clock()), attachment, Status::Sending});
    // The reply finds its bubble by index, not by pointer, since the list may move its elements as
    // it grows. Bubbles and their widgets are appended together here, so one index serves both
    // lists, even when replies arrive out of order.
    const int index = int(m_bubbles.size()) - 1;
    // A bubble takes at most 78 percent of the window: 780 in a window 1000 wide. The limit is
    // fixed at sending, so a later resize does not reflow it.
    const int widest = int(window()->width() * 0.78);
    auto* bubble = new BubbleWidget(m_bubbles.last(), widest, m_scroll->widget());
    bubble->setMaximumWidth(widest);
    m_bubbleColumn->addWidget(bubble, 0, Qt::AlignRight);
    m_bubbleWidgets << bubble;
    m_attachment.reset();
    // Clearing a field with text fires textChanged, whose handler refreshes the page; the
    // attachment is already gone by then. When only an attachment is sent the handler sees no
    // change, so the _refresh below is what removes the preview and disables the button.
    m_input->clear();
    m_hasText = false;
    _refresh();
    _scrollToEnd();

    // The attachment decides the request. With a file the text goes along and may be empty;
    // without one the check at the top guarantees that there is text.
    const QFuture<ReplyMap> call = attachment
                                       ? BroadcastEndpoints::sendMediaToContactGroup(m_groupId, attachment->path, text)
                                       : BroadcastEndpoints::sendToContactGroup(m_groupId, text);
    cc::whenDone(call, this, [this, index](const QFuture<ReplyMap>& f) {
        const ReplyMap reply = Reply::of(f);
        const bool ok = Reply::ok(reply);
        m_bubbles[index].status = ok ? Status::Sent : Status::Failed;
        // The list holds plain widgets, and only BubbleWidgets are put into it, which makes the
        // cast valid. A failed message keeps its bubble with the failure mark; its text does not
        // return to the input.
        static_cast<BubbleWidget*>(m_bubbleWidgets[index])->setStatus(m_bubbles[index].status);
        if (!ok) ccSnack(this, Reply::messageOnly(reply, QStringLiteral("Failed to send")), SnackTone::Error);
        emit sendEnded();
    });
}

void SendComposerPage::_scrollToEnd()
{
    // A bubble just added is not laid out yet, so the scroll bar's maximum is still the old one.
    // Waiting for the event loop lets the layout run first; scrolling at once would stop short of
    // the new bubble.
    QTimer::singleShot(0, this, [this] {
        if (m_scroll->isHidden()) return;
        QScrollBar* bar = m_scroll->verticalScrollBar();
        if (ccReduceMotion(this)) {
            bar->setValue(bar->maximum());
            return;
        }
        auto* slide = new QPropertyAnimation(bar, "value", this);
        slide->setDuration(kStripMs);
        slide->setEasingCurve(QEasingCurve::OutCubic);
        // No start value is set, so the slide begins wherever the bar stands when it starts.
        slide->setEndValue(bar->maximum());
        slide->start(QAbstractAnimation::DeleteWhenStopped);
    });
}

void SendComposerPage::_openMediaSheet()
{
    m_input->clearFocus();
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("addMediaSheet"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(18, 10, 18, 18);
    column->setSpacing(12);
    column->addWidget(dragHandle(content), 0, Qt::AlignHCenter);
    column->addWidget(new StyledLabel(QStringLiteral("Add media"), AppType::displayMd().withColor(AppColors::ink), content));
    auto* tiles = new QHBoxLayout;
    tiles->setSpacing(10);
    tiles->addWidget(sheetButton(Icon::camera, QStringLiteral("Camera"), QStringLiteral("camera"), true, content));
    tiles->addWidget(sheetButton(Icon::gallery, QStringLiteral("Gallery"), QStringLiteral("gallery"), true, content));
    tiles->addWidget(sheetButton(Icon::file, QStringLiteral("Document"), QStringLiteral("document"), true, content));
    column->addLayout(tiles);
    // A dismissed sheet gives an empty string, which matches neither branch, so nothing happens.
    askSheet(this, content, [this](const QString& chosen) {
        if (chosen == u"camera" || chosen == u"gallery") _pickImage(chosen == u"camera");
        else if (chosen == u"document") _pickDocument();
    });
}

void SendComposerPage::_pickImage(bool camera)
{
    cc::whenDone(Pickers::instance().pickImage(camera ? ImageSource::Camera : ImageSource::Gallery, 85), this,
                 [this, camera](const QFuture<PickResult>& f) {
                     const PickResult result = f.resultCount() > 0 ? f.result() : PickResult{};
                     // Three outcomes are kept apart: a failure is reported, an empty choice ends
                     // quietly with the current attachment untouched, and a file becomes the new
                     // attachment.
                     if (result.failed()) {
                         ccSnack(this, camera ? QStringLiteral("Could not open camera") : QStringLiteral("Could not open gallery"),
                                 SnackTone::Error);
                         return;
                     }
                     if (result.files.isEmpty()) return;
                     const PickedFile& file = result.files.first();
                     // When the picker gives no name, the last part of the path is used:
                     // "/tmp/a/photo.jpg" becomes "photo.jpg". The true marks the file as an
                     // image, though showsAsImage still checks that it can be read.
                     _setAttachment(Attachment{file.path, file.name.isEmpty() ? QFileInfo(file.path).fileName() : file.name, true});
                 });
}

void SendComposerPage::_pickDocument()
{
    cc::whenDone(Pickers::instance().pickFile(), this, [this](const QFuture<PickResult>& f) {
        const PickResult result = f.resultCount() > 0 ? f.result() : PickResult{};
        if (result.failed()) {
            ccSnack(this, QStringLiteral("Could not pick a document"), SnackTone::Error);
            return;
        }
        // A file without a local path cannot be uploaded.
        if (result.files.isEmpty() || result.files.first().path.isEmpty()) return;
        const PickedFile& file = result.files.first();
        // Marked as not an image, so a picture chosen as a document is shown as a file tile and
        // not as a thumbnail.
        _setAttachment(Attachment{file.path, file.name.isEmpty() ? QFileInfo(file.path).fileName() : file.name, false});
    });
}

void SendComposerPage::_addMembers()
{
    if (!m_group) return;
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("addMembersSheet"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(18, 10, 18, 18);
    column->setSpacing(10);
    column->addWidget(dragHandle(content), 0, Qt::AlignHCenter);
    column->addWidget(sheetButton(Icon::group, QStringLiteral("From contacts"), QStringLiteral("contacts"), false, content));
    column->addWidget(sheetButton(Icon::edit, QStringLiteral("Paste numbers"), QStringLiteral("paste"), false, content));
    askSheet(this, content, [this](const QString& chosen) {
        if (chosen == u"contacts") {
            Navigator* nav = Navigator::of(this);
            if (!nav || !m_group) return;
            // The members in the picker's form; one without digits has no row to tick.
            QStringList preselected;
            for (const QString& member : m_group->members) {
                const QString phone = normalizePhone(member);
                // Two stored forms that normalise to the same phone are passed on once.
                if (!phone.isEmpty() && !preselected.contains(phone)) preselected << phone;
            }
            cc::whenDone(nav->push(new ContactPickerPage(_name(), preselected)), this, [this](const QFuture<QVariant>& f) {
                const auto picked = ContactPickerPage::resultOf(f);
                if (!picked || picked->isEmpty()) return;
                QStringList phones;
                for (const PickedContact& c : *picked) phones << c.phone;
                // The picked phones are joined one to a line, so contacts and pasted text share
                // the same request and the same handling of its reply.
                _sendMembers(phones.join(u'\n'));
            });
        } else if (chosen == u"paste") {
            cc::whenDone(PasteNumbersDialog::ask(this), this, [this](const QFuture<QVariant>& f) {
                if (const auto text = PasteNumbersDialog::resultOf(f)) _sendMembers(*text);
            });
        }
    });
}

void SendComposerPage::_sendMembers(const QString& numbers)
{
    const QString trimmed = numbers.trimmed();
    // Blank input sends nothing, and membersEnded is not emitted for it either.
    if (trimmed.isEmpty()) return;
    cc::whenDone(BroadcastEndpoints::addGroupMembers(m_groupId, trimmed), this, [this](const QFuture<ReplyMap>& f) {
        const ReplyMap reply = Reply::of(f);
        if (Reply::ok(reply)) {
            ccSnack(this, addedText(reply), SnackTone::Success);
            // Remembered for _leave, so that going back later reports the change to the opener.
            m_changed = true;
            _fetchGroup();
        } else {
            ccSnack(this, Reply::messageOnly(reply, QStringLiteral("Failed to add numbers")), SnackTone::Error);
        }
        // Comes when the add request has ended, in success or failure. The reload started above is
        // still running then; groupLoadEnded marks its end.
        emit membersEnded();
    });
}

void SendComposerPage::_removeMember(const QString& number)
{
    // The number arrives as a reference into m_group's members, and the reload may replace that
    // group. The continuation therefore holds its own copy for the snack bar.
    cc::whenDone(BroadcastEndpoints::removeGroupMembers(m_groupId, {number}), this,
                 [this, number](const QFuture<ReplyMap>& f) {
                     const ReplyMap reply = Reply::of(f);
                     if (Reply::ok(reply)) {
                         ccSnack(this, QStringLiteral("Removed ") + number, SnackTone::Success);
                         m_changed = true;
                         _fetchGroup();
                     } else {
                         ccSnack(this, Reply::messageOnly(reply, QStringLiteral("Failed to remove")), SnackTone::Error);
                     }
                     emit membersEnded();
                 });
}

void SendComposerPage::_edit()
{
    if (!m_group) return;
    cc::whenDone(GroupFormDialog::ask(this, *m_group), this, [this](const QFuture<QVariant>& f) {
        // The page sends no request of its own here: it only reloads when the dialog reports a
        // save, and a cancelled dialog changes nothing.
        if (!GroupFormDialog::saved(f)) return;
        m_changed = true;
        _fetchGroup();
    });
}

void SendComposerPage::_delete()
{
    if (!m_group) return;
    ConfirmOptions dialog;
    dialog.title = QStringLiteral("Delete list?");
    dialog.message = QStringLiteral("This permanently deletes \"%1\". Members will not be messaged. This cannot be undone.")
                         .arg(_name());
    dialog.confirmLabel = QStringLiteral("Delete");
    dialog.objectName = QStringLiteral("deleteListDialog");
    cc::whenDone(ConfirmDialog::ask(this, dialog), this, [this](const QFuture<ConfirmResult>& f) {
        // The delete request goes out only after a confirmed answer. If it then fails, the page
        // stays open with its list and shows the reason.
        if (!ConfirmDialog::confirmed(f)) return;
        cc::whenDone(BroadcastEndpoints::deleteContactGroup(m_groupId), this, [this](const QFuture<ReplyMap>& d) {
            const ReplyMap reply = Reply::of(d);
            if (Reply::ok(reply)) {
                ccSnack(this, QStringLiteral("List deleted"), SnackTone::Success);
                // Passes true whatever m_changed says, because the deletion itself is a change the
                // opener has to learn of.
                _close(true);
            } else {
                ccSnack(this, Reply::messageOnly(reply, QStringLiteral("Failed to delete")), SnackTone::Error);
            }
        });
    });
}

void SendComposerPage::_leave() { _close(m_changed); }

void SendComposerPage::_close(bool result)
{
    Navigator* nav = Navigator::of(this);
    // Pops at most once, and only while this page is on top. Without the page check, a deletion
    // reply arriving when another page covers this one would pop that page instead. The flag is
    // set only after the checks, so a refused close can be tried again.
    if (m_closing || !nav || nav->currentPage() != this) return;
    m_closing = true;
    nav->pop(result);
}

void SendComposerPage::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        // Accepting the event keeps Esc from travelling on to the parent widgets, which might act
        // on it a second time.
        event->accept();
        _leave();
        return;
    }
    QWidget::keyPressEvent(event);
}

void SendComposerPage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Painted over the page's whole rectangle, not just the part being updated, so the background
    // is laid out the same way on a partial repaint.
    CommandCenterBackground::paint(p, QRectF(rect()));
}
