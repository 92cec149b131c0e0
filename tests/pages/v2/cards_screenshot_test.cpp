// Pictures of the AI draft card (English and Arabic, read-only) and of the attachment strip, under
// <build>/screenshots/.
#include "pages/v2/ai_suggestion_card.h"
#include "pages/v2/media_attachment_preview.h"
#include "platform/future_utils.h"
#include "support/screenshots.h"

#include <QAbstractButton>
#include <QImage>
#include <QJsonArray>
#include <QPainter>
#include <QTemporaryDir>

namespace {

// A JSON object that cannot be read gives a default suggestion, so a mistake in a sample shows up
// in the picture and not as a failed test.
PendingSuggestion sample(const QJsonObject& json)
{
    return PendingSuggestion::fromJson(json).value_or(PendingSuggestion{});
}

// Each callback returns a future that has already finished, so a click never leaves the card
// waiting. They are given by position, so their order must follow the struct.
AiSuggestionCard::Callbacks allCallbacks()
{
    return {[](const QString&, bool) { return cc::readyFuture(); }, [] { return cc::readyFuture(); },
            [] { return cc::readyFuture(); }, [] { return cc::readyFuture(); }};
}

// A read-only card gets no callbacks at all. The card has no parent, so whoever receives it has to
// take ownership.
QWidget* card(const PendingSuggestion& s, bool readOnly = false, bool openGrounded = false)
{
    auto* c = new AiSuggestionCard(s, readOnly, readOnly ? AiSuggestionCard::Callbacks{} : allCallbacks());
    c->setFixedWidth(460);
    // Opens the list of knowledge items by a click, as a user would. A card without that toggle is
    // left as it is.
    if (openGrounded)
        if (auto* toggle = c->findChild<QAbstractButton*>("groundedToggle")) toggle->click();
    return c;
}

QString samplePhoto(const QString& name, const QColor& a, const QColor& b)
{
    // Static, so the directory outlives this call: the photo is named by its path, and the file
    // must still exist when the strip loads it.
    static QTemporaryDir dir;
    QImage img(160, 120, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, 160, 120);
    g.setColorAt(0, a);
    g.setColorAt(1, b);
    p.fillRect(img.rect(), g);
    // The painter has to let go of the image before it is saved, or drawing could still be
    // pending.
    p.end();
    const QString path = dir.filePath(name);
    img.save(path);
    return path;
}

} // namespace

// The last argument opens the list of knowledge items, so the picture includes both titles with
// their scores.
CC_SCREENSHOT(AiDraftCardStrong, 540, 300)
{
    return card(sample({{"text", "Yes, we're open until 9 pm today. Would you like me to reserve a table for you?"},
                        {"language", "en"},
                        {"topScore", 0.8349},
                        {"strongMatch", true},
                        {"grounded", true},
                        {"aiRequestId", "r1"},
                        {"knowledgeItemsUsed", QJsonArray{QJsonObject{{"title", "Opening hours"}, {"score", 0.83}},
                                                          QJsonObject{{"title", "Table reservations"}, {"score", 0.61}}}}}),
                false, true);
}

// The verdict carries two kinds of reason, one with a rule name after the colon and one plain.
CC_SCREENSHOT(AiDraftCardHandoffRule, 540, 260)
{
    return card(sample({{"text", "I'm sorry about the damaged parcel. A teammate will look into your refund."},
                        {"language", "en"},
                        {"safety", QJsonObject{{"verdict", "handoff"},
                                               {"reasons", QJsonArray{"handoff_rule:refund", "unverified_number"}}}},
                        {"aiRequestId", "r2"}}));
}

// Right-to-left text with Arabic-Indic digits, together with a low score and no strong match.
CC_SCREENSHOT(AiDraftCardArabicWeak, 540, 300)
{
    return card(sample({{"text", QString::fromUtf8("نعم، التوصيل مجاني للطلبات فوق ٢٠٠ ريال داخل الرياض.")},
                        {"language", "ar"},
                        {"topScore", 0.41},
                        {"strongMatch", false},
                        {"grounded", false},
                        {"aiRequestId", "r3"},
                        {"knowledgeItemsUsed", QJsonArray{QJsonObject{{"title", QString::fromUtf8("سياسة الشحن")}, {"score", 0.41}}}}}),
                false, true);
}

CC_SCREENSHOT(AiDraftCardReadOnly, 540, 260)
{
    return card(sample({{"text", "Our return window is 14 days from delivery."},
                        {"language", "en"},
                        {"topScore", 0.9},
                        {"strongMatch", true},
                        {"aiRequestId", "r4"},
                        {"knowledgeItemsUsed", QJsonArray{QJsonObject{{"title", "Returns and exchanges policy"}, {"score", 0.9}}}}}),
                true);
}

CC_SCREENSHOT(MediaAttachmentStrip, 520, 170)
{
    auto* host = new QWidget;
    host->setFixedSize(460, 120);
    // The strip's host owns the controller, and the list's change callback does nothing, since no
    // page is listening.
    auto* controller = new MediaAttachmentController([](const MediaAttachmentList&) {}, host);
    // Covers a photo that loads, an image whose file does not exist, and three documents known by
    // path and kind alone.
    QList<MediaAttachment> list = {
        MediaAttachment::make(samplePhoto("sunset.png", QColor(0xE3, 0xC2, 0x5C), QColor(0xC2, 0x41, 0x5E)), "image"),
        MediaAttachment::make("/nowhere/missing.jpg", "image"),
        MediaAttachment::make("/docs/Quarterly report.pdf", "pdf"),
        MediaAttachment::make("/docs/price-list.xlsx", "excel"),
        MediaAttachment::make("/docs/archive.tar.gz", "document"),
    };
    controller->addAttachments(list);
    controller->updateCaption(0, "Summer sale");
    // Captions go by index: 0 is the sunset photo and 2 the PDF, as the missing image takes 1.
    controller->updateCaption(2, "Q3");
    auto* strip = new MediaAttachmentPreview(controller, 120, host);
    strip->setGeometry(0, 0, 460, 120);
    return host;
}

CC_SCREENSHOT(AiDraftCardEditingNewerWaiting, 540, 300)
{
    auto* c = new AiSuggestionCard(sample({{"text", "Yes, delivery is free above 200."}, {"strongMatch", true},
                                           {"aiRequestId", "r5"}}),
                                   false, allCallbacks());
    c->setFixedWidth(460);
    // The button is found by its accessible name. Clicking it first matters: the newer draft must
    // arrive while the older one is being edited.
    for (auto* b : c->findChildren<QAbstractButton*>())
        if (b->accessibleName() == "Edit") b->click();
    c->setSuggestion(sample({{"text", "A newer draft"}, {"aiRequestId", "r6"}}));
    return c;
}
