/*
 * Shows a controller's attachments as a row of reusable tiles under a header with their count. The
 * strip pulls the whole list in refresh(), matches the number of tiles to it, then hands each tile
 * its attachment and position. Clicks travel the other way: a tile emits a signal with its current
 * index, and the strip passes that to the controller or to a picker made for that tap. The click
 * handlers never touch the tiles themselves, so a removal shows only once refresh() runs again.
 */
#include "pages/v2/media_attachment_preview.h"

#include "pages/v2/media_attachment_picker.h"
#include "pages/v2/safe_image_view.h"
#include "theme/icons.h"
#include "widgets/text_block.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>

namespace {

const QColor kStripGrey = QColor::fromRgba(0xFFF5F5F5);
const QColor kTileGrey = QColor::fromRgba(0xFFE0E0E0);
constexpr int kTile = 80;

// A small round icon button painted on a translucent black disc.
class BadgeButton : public QAbstractButton {
public:
    BadgeButton(Icon icon, qreal glyph, const QColor& disc, const QColor& color, QWidget* parent)
        : QAbstractButton(parent), m_icon(icon), m_glyph(glyph), m_disc(disc), m_color(color)
    {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // A default-constructed QColor is invalid and means no disc: the strip's clear-all button
        // passes one and gets the bare glyph.
        if (m_disc.isValid()) {
            p.setPen(Qt::NoPen);
            p.setBrush(m_disc);
            p.drawEllipse(QRectF(rect()));
        }
        Icons::paint(p, QRectF(rect()), m_icon, m_glyph, m_color);
    }

private:
    Icon m_icon;
    qreal m_glyph;
    QColor m_disc;
    QColor m_color;
};

// The band across a captioned tile's bottom: black at 50 %, its bottom corners rounded.
class CaptionBand : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // The top corners stay square because the band starts in the middle of the tile. Each bottom
    // corner is a quadratic curve whose control point is the corner itself: at 80 by 18 the right
    // edge runs down to y = 10, then bends to x = 72 on the bottom edge. The 8 px match the tile's
    // own corner radius.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r(rect());
        QPainterPath path;
        path.moveTo(r.topLeft());
        path.lineTo(r.topRight());
        path.lineTo(r.right(), r.bottom() - 8);
        path.quadTo(r.bottomRight(), QPointF(r.right() - 8, r.bottom()));
        path.lineTo(r.left() + 8, r.bottom());
        path.quadTo(r.bottomLeft(), QPointF(r.left(), r.bottom() - 8));
        path.closeSubpath();
        p.fillPath(path, QColor(0, 0, 0, 128));
        Icons::paint(p, r, Icon::speechBubble, 14, Qt::white);
    }
};

} // namespace

// The band and the remove badge are made once and stay for the tile's life; only the content
// beneath them is replaced. No layout is involved, so all three are placed by hand.
MediaAttachmentTile::MediaAttachmentTile(QWidget* parent) : QWidget(parent)
{
    setFixedSize(kTile, kTile);
    setCursor(Qt::PointingHandCursor);
    m_band = new CaptionBand(this);
    m_band->setObjectName(QStringLiteral("captionBand"));
    m_band->setGeometry(0, kTile - 18, kTile, 18);
    // Clicks on the band fall through to the tile and count as a tap on it.
    m_band->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_band->hide();
    // 16 px glyph with 2 px padding, 2 px from the top right corner.
    auto* remove = new BadgeButton(Icon::close, 16, QColor(0, 0, 0, 128), Qt::white, this);
    remove->setObjectName(QStringLiteral("removeBadge"));
    remove->setAccessibleName(QStringLiteral("Remove"));
    // 20 px is the 16 px glyph plus 2 px on both sides, so the badge spans x = 58 to 78 of the 80
    // px tile.
    remove->setGeometry(kTile - 2 - 20, 2, 20, 20);
    // m_index is read at the click, not captured here, because a reused tile changes position.
    connect(remove, &QAbstractButton::clicked, this, [this] { emit removeRequested(m_index); });
    m_remove = remove;
}

// Attachment must not be null. The band and the badge are raised last, in that order: newly built
// content is the youngest child and would otherwise cover both.
void MediaAttachmentTile::setAttachment(const std::shared_ptr<const MediaAttachment>& attachment, int index)
{
    // Has to be worked out before m_attachment is overwritten, since it compares the old type with
    // the new one. It is also true for two files that are not images, but those are rebuilt anyway
    // because their icon and name are fixed when built.
    const bool sameKind = m_attachment && m_content && (m_attachment->type == QLatin1String("image")) ==
                                                            (attachment->type == QLatin1String("image"));
    m_attachment = attachment;
    m_index = index;
    setAccessibleName(attachment->name);
    if (sameKind && attachment->type == QLatin1String("image")) {
        // The view checks the new path anew (and keeps its check when the path is the same).
        static_cast<SafeImageView*>(m_content)->setPath(attachment->path);
    } else {
        _buildAttachmentPreview();
    }
    m_band->setVisible(!attachment->caption.isEmpty());
    m_band->raise();
    m_remove->raise();
}

void MediaAttachmentTile::_buildAttachmentPreview()
{
    // Null on the first call, where delete does nothing.
    delete m_content;
    if (m_attachment->type == QLatin1String("image")) {
        auto* view = new SafeImageView(m_attachment->path, kTile, kTile, ImageFit::Cover, this);
        view->setCornerRadius(8);
        m_content = view;
    } else {
        m_content = _buildFileIconPreview();
    }
    m_content->setObjectName(QStringLiteral("tileContent"));
    // Lets presses reach the tile, whose mouseReleaseEvent() turns them into taps.
    m_content->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_content->setGeometry(0, 0, kTile, kTile);
    // A child added to a parent that is already visible stays hidden until it is shown explicitly.
    m_content->show();
}

// Equal stretches above and below centre the icon and the name vertically. The 4 px margins leave
// the name 72 px of width on its single line.
QWidget* MediaAttachmentTile::_buildFileIconPreview()
{
    auto* box = new QWidget(this);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(0);
    column->addStretch(1);
    const MediaKindStyle kind = MediaKindStyle::of(m_attachment->type);
    auto* icon = new QLabel(Icons::text(kind.icon), box);
    icon->setTextFormat(Qt::PlainText);
    icon->setObjectName(QStringLiteral("kindIcon"));
    icon->setFont(Icons::font(32));
    icon->setAlignment(Qt::AlignCenter);
    icon->setStyleSheet(QStringLiteral("color: %1;").arg(kind.color.name(QColor::HexArgb)));
    icon->setProperty("kindColor", kind.color);
    column->addWidget(icon);
    column->addSpacing(4);
    TextStyle small = AppType::caption().withSize(9);
    small.height = 1.2;
    auto* name = new TextBlock(small, box);
    name->setObjectName(QStringLiteral("tileName"));
    name->setText(m_attachment->name);
    name->setMaxLines(1);
    name->setCentered(true);
    column->addWidget(name);
    column->addStretch(1);
    return box;
}

// Qt sends the release to the widget that took the press, even when the pointer has left it. The
// rect() test therefore lets the operator cancel a tap by dragging off the tile.
void MediaAttachmentTile::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit tapped(m_index);
    QWidget::mouseReleaseEvent(event);
}

void MediaAttachmentTile::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(kTileGrey);
    p.drawRoundedRect(QRectF(rect()), 8, 8);
}

MediaAttachmentPreview::MediaAttachmentPreview(MediaAttachmentController* controller, qreal height, QWidget* parent)
    : QWidget(parent), m_controller(controller), m_height(height)
{
    setObjectName(QStringLiteral("mediaAttachmentPreview"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 4, 8, 8);
    column->setSpacing(4);
    auto* header = new QHBoxLayout;
    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("selectedCount"));
    m_count->setTextFormat(Qt::PlainText);
    QFont bold = font();
    bold.setBold(true);
    bold.setPixelSize(14);
    m_count->setFont(bold);
    header->addWidget(m_count, 1);
    // The invalid disc colour leaves this button without a background.
    auto* clear = new BadgeButton(Icon::close, 20, QColor(), QColor::fromRgba(0xFF616161), this);
    clear->setObjectName(QStringLiteral("clearAll"));
    clear->setAccessibleName(QStringLiteral("Remove all"));
    clear->setFixedSize(28, 28);
    connect(clear, &QAbstractButton::clicked, this, [this] {
        if (m_controller) m_controller->clearAttachments();
    });
    header->addWidget(clear);
    column->addLayout(header);

    auto* scroll = new QScrollArea(this);
    scroll->setFocusPolicy(Qt::NoFocus);  // a click on the page leaves the keys in its field
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto* strip = new QWidget(scroll);
    m_row = new QHBoxLayout(strip);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(8);
    // The trailing stretch takes the spare width and keeps the tiles at the left; refresh()
    // inserts every new tile in front of it.
    m_row->addStretch(1);
    scroll->setWidget(strip);
    column->addWidget(scroll, 1);
    // Comes last because refresh() uses m_count and m_row.
    refresh();
}

// A controller that has been destroyed counts as an empty list, so the strip collapses. Tiles are
// matched by position, not by attachment: when the first of three is removed, the third tile goes
// and the other two take over what is now at 0 and 1.
void MediaAttachmentPreview::refresh()
{
    const MediaAttachmentList held = m_controller ? m_controller->attachments() : MediaAttachmentList{};
    if (held.isEmpty()) {
        setFixedHeight(0);
        hide();
    } else {
        setFixedHeight(int(m_height));
        show();
    }
    m_count->setText(QStringLiteral("Selected Media (") + QString::number(held.size()) + QStringLiteral(")"));
    while (m_tiles.size() > held.size()) {
        MediaAttachmentTile* gone = m_tiles.takeLast();
        m_row->removeWidget(gone);
        gone->hide();
        // Deletion waits for the event loop because this tile may be the one whose remove badge is
        // still emitting, if the controller's change leads straight back here.
        gone->deleteLater();
    }
    while (m_tiles.size() < held.size()) {
        auto* tile = new MediaAttachmentTile(m_row->parentWidget());
        connect(tile, &MediaAttachmentTile::removeRequested, this, [this](int index) {
            if (m_controller) m_controller->removeAttachment(index);
        });
        connect(tile, &MediaAttachmentTile::tapped, this, [this](int index) {
            if (!m_controller) return;
            const MediaAttachmentList now = m_controller->attachments();
            // The index is checked against the list as it is at the tap, which may be shorter than
            // when the tile was last set.
            if (index < 0 || index >= now.size()) return;
            auto picker = MediaAttachmentPicker::create(this, m_controller);
            if (now[index]->type == QLatin1String("image")) picker->_showSingleImageCaptionDialog(index);
            else picker->_showSingleFileCaptionDialog(index);
        });
        // The tile count is the stretch's index at this point: with two tiles the new one goes in
        // at 2 and the stretch moves to 3. Inserting has to come before the append, which changes
        // the count.
        m_row->insertWidget(int(m_tiles.size()), tile);
        m_tiles.append(tile);
    }
    // Tiles that were already there are set again too, since a removal shifts their indexes and a
    // caption may have changed.
    for (int i = 0; i < held.size(); ++i) m_tiles[i]->setAttachment(held[i], i);
}

void MediaAttachmentPreview::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), kStripGrey);
}
