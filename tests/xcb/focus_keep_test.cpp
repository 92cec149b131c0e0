// Clicks that must leave the keys where the operator is typing: on an inactive button, on a page's
// or a panel's empty part, in a bottom sheet around its field. Pressed and typed through the X
// server, where Qt's click focus walks from the widget under the pointer up to its ancestors.
#include "pages/v2/send_composer_page.h"
#include "platform/bottom_sheet.h"
#include "platform/navigator.h"
#include "support/await.h"
#include "support/fake_stores.h"
#include "support/recording_http_server.h"
#include "support/x_hands.h"
#include "widgets/cc_panel.h"
#include "widgets/cc_send_button.h"
#include "widgets/cc_text_field.h"
#include "widgets/flat_top_bar.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using testutil::waitFor;

namespace {

// Clicks the field, types `before`, clicks `target` at `at`, types `after`: the field holds both.
void typeAroundAClick(QPlainTextEdit* field, const QWidget* target, QPoint at, const QString& before,
                      const QString& after)
{
    ASSERT_TRUE(xhands::click(field, field->rect().center()));
    ASSERT_TRUE(waitFor([&] { return field->hasFocus(); }));
    // Clicks at one point in quick succession count as a double or triple click, which selects
    // what is typed over: the cursor goes to the end, as the operator's would before going on.
    ASSERT_TRUE(xhands::key(QStringLiteral("ctrl+End")));
    ASSERT_TRUE(xhands::type(before));
    ASSERT_TRUE(waitFor([&] { return field->toPlainText().endsWith(before); })) << field->toPlainText().toStdString();
    ASSERT_TRUE(xhands::click(target, at));
    ASSERT_TRUE(xhands::type(after));
    EXPECT_TRUE(waitFor([&] { return field->toPlainText().endsWith(before + after); }))
        << "typed after the click: \"" << field->toPlainText().toStdString() << "\"";
    EXPECT_TRUE(field->hasFocus());
}

TEST(FocusKept, TheBroadcastComposersInactiveSendAndItsPageLeaveTheKeysInTheMessageField)
{
    ScopedFakeStores stores;
    stores.signIn(QStringLiteral("inst-1"), QStringLiteral("tok-1"));
    RecordingHttpServer server;
    server.setHandler([](const RecordedRequest& r) {
        if (r.path.contains("contact-groups/g1"))
            return CannedResponse::json(200, R"({"group":{"_id":"g1","name":"VIP","description":"","members":["+971500000001"]}})");
        return CannedResponse::json(404, R"({"message":"no such route"})");
    });
    server.useAsApiBase();

    QWidget window;
    window.resize(420, 760);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* nav = new Navigator(&window);
    layout->addWidget(nav);
    nav->push(new QWidget, QStringLiteral("Home"));
    auto* page = new SendComposerPage(QStringLiteral("g1"), QStringLiteral("VIP"));
    nav->push(page, QStringLiteral("SendComposer"));
    ASSERT_TRUE(xhands::showWindow(&window));
    ASSERT_TRUE(waitFor([&] { return page->isVisible() && !page->isLoadingGroup(); }));

    QPlainTextEdit* field = page->input();
    // Blanks only: the send button stays inactive.
    ASSERT_TRUE(xhands::click(field, field->rect().center()));
    ASSERT_TRUE(waitFor([&] { return field->hasFocus(); }));
    ASSERT_TRUE(xhands::type(QStringLiteral("   ")));
    ASSERT_TRUE(waitFor([&] { return field->toPlainText() == QStringLiteral("   "); }));
    ASSERT_FALSE(page->sendButton()->isEnabled());
    typeAroundAClick(field, page->sendButton(), page->sendButton()->rect().center(), QString(), QStringLiteral("xyz"));
    EXPECT_EQ(field->toPlainText(), QStringLiteral("   xyz"));

    // The page's own empty parts: the header's margin, and the message history between the header
    // and the composer.
    QWidget* header = page->findChild<QWidget*>(QStringLiteral("composerHeader"));
    ASSERT_TRUE(header);
    QPoint bare(-1, -1);
    for (int y = 1; y < header->height() - 1 && bare.x() < 0; y += 2)
        for (int x = 1; x < header->width() - 1; x += 3)
            if (!header->childAt(x, y)) {
                bare = QPoint(x, y);
                break;
            }
    ASSERT_GE(bare.x(), 0) << "the header has no bare part";
    typeAroundAClick(field, header, bare, QString(), QStringLiteral("!"));
    const QPoint history = field->mapTo(page, QPoint(field->width() / 2, 0)) - QPoint(0, 60);
    typeAroundAClick(field, page, history, QString(), QStringLiteral("?"));
    EXPECT_EQ(field->toPlainText(), QStringLiteral("   xyz!?"));
}

TEST(FocusKept, NoPanelSheetOrInactiveButtonTakesTheKeysFromAField)
{
    QWidget window;
    window.resize(420, 600);
    auto* column = new QVBoxLayout(&window);
    auto* field = new CCTextEdit(1, 4);
    column->addWidget(field);

    // A panel that acts on a tap, holding an inactive button.
    auto* inside = new QWidget;
    auto* insideRow = new QVBoxLayout(inside);
    insideRow->addWidget(new QLabel(QStringLiteral("A tappable card")));
    auto* inactive = new GlyphButton(Icon::send, 18, Qt::black, 40);
    inactive->setEnabled(false);
    insideRow->addWidget(inactive);
    CCPanel::Options options;
    int taps = 0;
    options.onTap = [&taps] { ++taps; };
    auto* panel = new CCPanel(inside, options);
    column->addWidget(panel);
    auto* send = new CCSendButton;
    column->addWidget(send);
    column->addStretch(1);
    ASSERT_TRUE(xhands::showWindow(&window));

    const struct {
        const char* what;
        const QWidget* target;
        QPoint at;
    } cases[] = {
        {"a tappable panel", panel, QPoint(panel->width() - 20, 12)},
        {"an inactive button in a tappable panel", inactive, inactive->rect().center()},
        {"an inactive send button", send, send->rect().center()},
    };
    QString typed;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString letter(QChar(char16_t(u'a' + typed.size())));
        typeAroundAClick(field, c.target, c.at, QString(), letter);
        typed += letter;
        EXPECT_EQ(field->toPlainText(), typed);
    }
    EXPECT_EQ(taps, 1) << "the panel still acts on its tap";

    // An active send button sends without taking the keys either.
    send->set(true, false);
    ASSERT_TRUE(send->isEnabled());
    typeAroundAClick(field, send, send->rect().center(), QString(), QStringLiteral("z"));

    // A bottom sheet with a field of its own: its panel and an inactive button there leave the
    // keys in the sheet's field.
    auto* content = new QWidget;
    auto* sheetColumn = new QVBoxLayout(content);
    sheetColumn->setContentsMargins(16, 40, 16, 40);
    auto* sheetField = new CCTextEdit(1, 3, content);
    sheetColumn->addWidget(sheetField);
    auto* sheetInactive = new GlyphButton(Icon::send, 18, Qt::black, 40, content);
    sheetInactive->setEnabled(false);
    sheetColumn->addWidget(sheetInactive);
    QPointer<BottomSheet> sheet = new BottomSheet(&window, content);
    sheet->present();
    ASSERT_TRUE(waitFor([&] { return content->isVisible(); }));
    typeAroundAClick(sheetField, sheetInactive, sheetInactive->rect().center(), QStringLiteral("q"),
                     QStringLiteral("r"));
    typeAroundAClick(sheetField, content, QPoint(content->width() / 2, 12), QString(), QStringLiteral("s"));
    EXPECT_EQ(sheetField->toPlainText(), QStringLiteral("qrs"));
    EXPECT_TRUE(sheet) << "a press on the sheet's own panel is no outside click";
    delete sheet.data();
}

} // namespace
