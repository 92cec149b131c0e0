// Pictures of the design-system controls with sample values, under <build>/screenshots/.
#include "platform/image_loader.h"
#include "support/await.h"
#include "support/images.h"
#include "support/recording_http_server.h"
#include "support/screenshots.h"
#include "theme/app_colors.h"
#include "theme/app_type.h"
#include "utils/button_helper.h"
#include "utils/progress_hud.h"
#include "utils/responsive_text.h"
#include "widgets/cc_app_header.h"
#include "widgets/cc_avatar.h"
#include "widgets/cc_empty_state.h"
#include "widgets/cc_panel.h"
#include "widgets/cc_pill.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {
// Builds the design-system controls with sample values and hands each finished widget to the
// screenshot macro. Small helpers lay controls out in rows and columns and turn a text style into
// a label; row and column become the parents of the widgets passed to them, so the returned widget
// owns its contents. The avatar shot also needs a picture, which is served from a local HTTP
// server and loaded before the widgets are built, so that no download is pending when the picture
// is taken.
QWidget* row(std::initializer_list<QWidget*> items, int spacing = 12)
{
    auto* w = new QWidget;
    w->setAttribute(Qt::WA_TranslucentBackground);
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(spacing);
    for (QWidget* item : items) l->addWidget(item);
    return w;
}

// Each item is aligned left and so keeps its own preferred width; without an alignment the layout
// would stretch it across the column.
QWidget* column(std::initializer_list<QWidget*> items, int spacing = 12)
{
    auto* w = new QWidget;
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(spacing);
    for (QWidget* item : items) l->addWidget(item, 0, Qt::AlignLeft);
    return w;
}

// The style's colour goes into the palette's WindowText role, which QLabel uses for its text.
// Plain text keeps a sample containing tags from being read as markup.
QLabel* styled(const QString& text, const TextStyle& style)
{
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setFont(style.font());
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, style.color);
    label->setPalette(p);
    return label;
}

// A sample portrait served from loopback, loaded into the picture cache before the shot.
QString samplePortrait()
{
    // The server is created on the first call only and is never deleted, so the address stays
    // served for the rest of the run.
    static RecordingHttpServer* server = [] {
        auto* s = new RecordingHttpServer();
        QImage img(96, 96, QImage::Format_RGB32);
        QPainter p(&img);
        QLinearGradient g(0, 0, 96, 96);
        g.setColorAt(0, AppColors::slate);
        g.setColorAt(1, AppColors::teal);
        p.fillRect(img.rect(), g);
        p.setBrush(AppColors::paper);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRectF(30, 18, 36, 36));
        // This ellipse reaches down to 120 in a picture 96 high, so the lower edge cuts it off
        // like shoulders below the head.
        p.drawEllipse(QRectF(14, 60, 68, 60));
        // Painting must end before the image is read for encoding.
        p.end();
        s->respond(200, testutil::pngBytes(img), "image/png");
        return s;
    }();
    const QString url = server->baseUrl().toString() + QStringLiteral("portrait.png");
    // At the edge the shot's 44-pixel avatar asks for (offscreen, one device pixel a pixel).
    testutil::await(ImageLoader::instance().load(url, 44));
    return url;
}
} // namespace

CC_SCREENSHOT(TypeScale, 520, 520)
{
    return column({styled("Display XL — Morvik", AppType::displayXl()), styled("Display LG — Inbox", AppType::displayLg()),
                   styled("Display MD — Broadcast lists", AppType::displayMd()), styled("1,284", AppType::statValue()),
                   styled("Title MD — Conversation", AppType::titleMd()),
                   styled("Body — The customer asked about delivery times.", AppType::body()),
                   styled("Caption — 2 minutes ago", AppType::caption()), styled("OVERLINE — STATUS", AppType::overline()),
                   styled("+971 50 123 4567", AppType::mono()),
                   styled(QString::fromUtf8("مرحبا، كيف يمكنني مساعدتك؟"), AppType::body()),
                   styled(QString::fromUtf8("شكرا لك"), AppType::displayMd())},
                  6);
}

// The status names differ in case and one has a leading blank, to show how such values are
// displayed.
CC_SCREENSHOT(Pills, 560, 140)
{
    return column({row({CCPill::status("queued"), CCPill::status("Delivered"), CCPill::status("failed"),
                        CCPill::status("read"), CCPill::status(" sent")}),
                   row({new CCPill({"12 members", AppColors::gold, {}, Icon::group, false}),
                        new CCPill({QString::fromUtf8("عميل جديد"), AppColors::green, {}, {}, true}),
                        new CCConnectedPill()})});
}

CC_SCREENSHOT(Avatars, 520, 130)
{
    // Fetched before any avatar is built, at the same 44 pixels as the one that uses it.
    const QString portrait = samplePortrait();
    // The names try the awkward forms: lower case, Arabic, a leading emoji, blanks only and a
    // single short word.
    return row({new CCAvatar({"amira hassan khalil", AppColors::gold, 44, {}}),
                new CCAvatar({QString::fromUtf8("أحمد علي"), AppColors::green, 44, {}}),
                new CCAvatar({QString::fromUtf8("\U0001F600 Smile"), AppColors::violet, 40, {}}),
                new CCAvatar({"  ", AppColors::slate, 38, {}}),
                new CCAvatar({"Jo Park", AppColors::teal, 44, portrait}), new CCGroupAvatar(44),
                new CCAvatar({"Li", AppColors::rose, 28, {}})},
               18);
}

CC_SCREENSHOT(Panels, 520, 220)
{
    CCPanel::Options tappable;
    // The handler does nothing; it is set only so that the panel is drawn as one that can be
    // tapped.
    tappable.onTap = [] {};
    CCPanel::Options selected;
    selected.borderColor = AppColors::gold;
    selected.shadows = {AppColors::selectionGlow(AppColors::gold)};
    return row({new CCPanel(styled("A plain panel", AppType::titleMd()), tappable),
                new CCPanel(styled("Selected row", AppType::titleMd()), selected)},
               24);
}

CC_SCREENSHOT(EmptyState, 420, 380)
{
    auto* action = HelperUtils::imgButton({});
    return new CCEmptyState({Icon::broadcasts, "No broadcast lists yet", "Create a list to send one message to many contacts.",
                             AppColors::gold},
                            action);
}

// The same control without an action button, to show the layout when nothing follows the text.
CC_SCREENSHOT(EmptyStateNoAction, 420, 300)
{
    return new CCEmptyState({Icon::search, "Nothing found", "Try another search.", AppColors::green});
}

CC_SCREENSHOT(Brand, 360, 110)
{
    return row({new CCBrandMark(40), new CCBrandMark(34), new CCWordmark(19)}, 16);
}

CC_SCREENSHOT(ProgressHud, 360, 220)
{
    auto* content = column({styled("Saving the business profile…", AppType::titleMd()),
                            new ResponsiveTextWidget("Open WhatsApp on your phone", 14, AppColors::inkSoft)});
    auto* hud = new ProgressHUD(content, true);
    // Keeps the HUD larger than its two lines of content, yet within the 360 by 220 picture.
    hud->setMinimumSize(300, 160);
    return hud;
}
