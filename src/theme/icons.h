/*
 * Keeps the glyphs in an X-macro: CC_ICON_TABLE takes the name of another macro and calls it once
 * per row with a meaning, a Lucide name and a code point. Each use defines a small macro that
 * picks the column it wants, expands the table and undefines the macro again. Here that makes the
 * enumerators of Icon; in icons.cpp it makes the switch cases of codePoint() and lucideName() and
 * the list in all(), so a new row reaches them together. To draw, paint() combines font() with
 * text(), which asks codePoint(). No state is kept here between calls.
 */
#pragma once
// The console's glyphs: one table from meaning to the Lucide icon font's glyph (its name and code
// point in lucide-static's font/codepoints.json). Add a glyph here by meaning; never write a code
// point anywhere else.
#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;

// X(meaning, Lucide name, Lucide code point)
#define CC_ICON_TABLE(X)                                  \
    X(brand, "message-circle", 57622)                     \
    X(group, "users", 57764)                              \
    X(contacts, "user", 57759)                            \
    X(download, "download", 57522)                        \
    X(close, "x", 57778)                                  \
    X(create, "plus", 57661)                              \
    X(forward, "arrow-right", 57417)                      \
    X(chevronRight, "chevron-right", 57455)               \
    X(chevronLeft, "chevron-left", 57454)                 \
    X(back, "arrow-left", 57416)                          \
    X(logOut, "log-out", 57614)                           \
    X(messages, "message-square", 57623)                  \
    X(campaigns, "rocket", 57990)                         \
    X(businessProfile, "store", 58340)                    \
    X(knowledge, "book-open", 57439)                      \
    X(aiAssistant, "bot", 57787)                          \
    X(instagram, "camera", 57444)                         \
    X(interval, "timer", 57824)                           \
    X(webhook, "webhook", 58228)                          \
    X(howItWorks, "info", 57593)                          \
    X(faq, "circle-help", 57474)                          \
    X(terms, "file-text", 57548)                          \
    X(privacy, "shield", 57688)                           \
    X(deleteAccount, "trash-2", 57742)                    \
    X(danger, "triangle-alert", 57747)                    \
    X(success, "circle-check", 57894)                     \
    X(failure, "circle-alert", 57463)                     \
    X(unavailable, "construction", 58292)                 \
    X(search, "search", 57681)                            \
    X(bulk, "send", 57682)                                \
    X(schedule, "calendar-clock", 58116)                  \
    X(broadcasts, "megaphone", 57909)                     \
    X(activity, "activity", 57400)                        \
    X(analytics, "chart-column", 58019)                   \
    X(settings, "settings", 57684)                        \
    X(refresh, "rotate-cw", 57673)                        \
    X(phone, "smartphone", 57699)                         \
    X(qrCode, "qr-code", 57823)                           \
    X(aiDraft, "sparkles", 58386)                         \
    X(send, "send", 57682)                                \
    X(handoff, "headset", 58813)                          \
    X(edit, "pencil", 57849)                              \
    X(regenerate, "refresh-cw", 57669)                    \
    X(warning, "triangle-alert", 57747)                   \
    X(chevronDown, "chevron-down", 57453)                 \
    X(camera, "camera", 57444)                            \
    X(gallery, "images", 58820)                           \
    X(file, "file", 57536)                                \
    X(brokenImage, "image-off", 57792)                    \
    X(imageNotSupported, "file-x", 57549)                 \
    X(video, "video", 57765)                              \
    X(audio, "music", 57634)                              \
    X(pdfDocument, "file-type", 58153)                    \
    X(textPage, "file-text", 57548)                       \
    X(tableChart, "file-spreadsheet", 58150)              \
    X(slideShow, "presentation", 58542)                   \
    X(speechBubble, "message-square", 57623)              \
    X(deleteChat, "trash-2", 57742)                       \
    X(sentCheck, "check", 57452)                          \
    X(pending, "clock", 57479)                            \
    X(media, "paperclip", 57645)                          \
    X(more, "ellipsis-vertical", 57527)                   \
    X(chevronsLeft, "chevrons-left", 57458)               \
    X(chevronsRight, "chevrons-right", 57459)             \
    X(knowledgeBusinessInfo, "building-2", 58000)         \
    X(knowledgeProduct, "package", 57641)                 \
    X(knowledgeFaq, "message-circle-question", 58728)     \
    X(knowledgePolicy, "scroll-text", 58463)              \
    X(knowledgeExampleReply, "message-square-quote", 58738)\
    X(knowledgeOffer, "badge-percent", 58489)             \
    X(knowledgeHandoffRule, "headset", 58813)             \
    X(aiSpark, "sparkles", 58386)                         \
    X(photo, "image", 57590)                              \
    X(calendar, "calendar", 57443)                        \
    X(clock, "clock", 57479)                              \
    X(autoReply, "zap", 57780)                            \
    X(noMatch, "search-x", 58541)                         \
    X(linkOff, "link-2-off", 57604)                       \
    X(bin, "trash-2", 57742)                              \
    X(delivered, "check-check", 58254)                    \
    X(pause, "pause", 57646)                              \
    X(resume, "play", 57660)                              \
    X(stop, "circle-stop", 57475)                         \
    X(pausedCircle, "circle-pause", 57471)                \
    X(inbox, "inbox", 57591)                              \
    X(offline, "cloud-off", 57485)                        \
    X(exportFile, "file-down", 58136)                     \
    X(filter, "funnel", 57564)                            \
    X(sort, "arrow-up-down", 58237)                       \
    X(trendUp, "trending-up", 57745)                      \
    X(decrease, "minus", 57628)                           \
    X(adminNotice, "megaphone", 57909)

// The enumerators come from the first column, so a meaning must be a valid C++ identifier and
// stand in the table once; a second row with the same meaning would not compile. Values count up
// from 0 in table order (brand 0, group 1, contacts 2, download 3), so a row put in the middle
// shifts the number of each later one, and a number stored elsewhere would then mean another
// glyph. The last row ends without a backslash; a row added after it needs one there, or it falls
// outside the macro.
enum class Icon {
#define CC_ICON_ENUM(meaning, name, codepoint) meaning,
    CC_ICON_TABLE(CC_ICON_ENUM)
#undef CC_ICON_ENUM
};

// A set of static functions over the table. The text from text() shows the right glyph only in the
// font from font(), because the code points are private-use ones that other faces do not define in
// the same way; paint() keeps the pair together.
class Icons {
public:
    // There is nothing to instantiate.
    Icons() = delete;

    // Looks the icon up by its meaning. Meanings may share a glyph (deleteAccount, deleteChat and
    // bin are each 57742), so a code point cannot be turned back into one Icon. A value outside
    // the enum gives 0.
    static char32_t codePoint(Icon icon);
    // Gives a string literal, valid for the whole run and not to be freed. Names repeat as code
    // points do: pending and clock both give "clock". A value outside the enum gives an empty
    // string, not null.
    static const char* lucideName(Icon icon);
    // The glyph as a one-character text of the icon font.
    static QString text(Icon icon);
    // The icon font at `pixelSize` logical pixels.
    static QFont font(qreal pixelSize);
    // Draws the glyph at `pixelSize` in `color`, centred in `rect`.
    static void paint(QPainter& painter, const QRectF& rect, Icon icon, qreal pixelSize, const QColor& color);
    // Every glyph of the table, in table order.
    static QList<Icon> all();
};
