// The webhook screen against the recording server: the address check, the bodies of a save and a
// clear, the saved row following the backend's answer, refusals, and the failed load that still
// lets an address be saved but never sends a clear.
#include "pages/v2/webhook_settings_screen.h"
#include "platform/navigator.h"
#include "platform/overlay_host.h"
#include "support/await.h"
#include "support/fake_stores.h"
#include "support/recording_http_server.h"
#include "support/screenshots.h"
#include "support/test_window.h"
#include "support/widget_probes.h"
#include "widgets/cc_buttons.h"
#include "widgets/cc_text_field.h"

#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

class Webhook : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        window.resize(420, 760);
        stores.signIn(QStringLiteral("inst-3"), QStringLiteral("tok-3"));
        server.useAsApiBase();
        server.setHandler([this](const RecordedRequest& r) {
            if (r.method == "GET") return loads.size() > 1 ? loads.takeFirst() : loads.value(0);
            posts << r.body;
            return answers.isEmpty() ? CannedResponse::json(200, "{}") : answers.takeFirst();
        });
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        nav = new Navigator(&window);
        layout->addWidget(nav);
        nav->push(new QWidget, QStringLiteral("Settings"));
    }
    WebhookSettingsScreen& open(QList<CannedResponse> replies)
    {
        loads = std::move(replies);
        page = new WebhookSettingsScreen;
        nav->push(page, QStringLiteral("WebhookSettings"));
        EXPECT_TRUE(testutil::waitFor([&] { return !page->isLoading(); }));
        return *page;
    }
    WebhookSettingsScreen& open(const QByteArray& body, int status = 200) { return open({CannedResponse::json(status, body)}); }
    void save(int expected)
    {
        QTest::mouseClick(page->saveButton(), Qt::LeftButton);
        ASSERT_TRUE(testutil::waitFor([&] { return posts.size() >= expected && !page->isSaving(); }));
    }
    QString snack() const
    {
        SnackBarWidget* bar = OverlayHost::of(const_cast<QWidget*>(&window))->currentSnackBar();
        return bar ? bar->text() : QString();
    }
    void answer(const QByteArray& body, int status = 200) { answers << CannedResponse::json(status, body); }

    ScopedFakeStores stores;
    RecordingHttpServer server;
    QList<CannedResponse> loads;
    QList<CannedResponse> answers;
    QList<QByteArray> posts;
    Navigator* nav = nullptr;
    WebhookSettingsScreen* page = nullptr;
};

} // namespace

TEST(WebhookCheck, AcceptsHttpAndHttpsWithAHostOnly)
{
    const char* valid[] = {"", "   ", "https://hooks.example.com/webhook/whatsapp", "HTTP://Example.com",
                           "  http://127.0.0.1:5678/webhook?x=1  ", "https://user:secret@n8n.example/hook#a",
                           "http://[::1]:8080/"};
    for (const char* t : valid) EXPECT_FALSE(WebhookSettingsScreen::_validate(QString::fromUtf8(t))) << t;
    const char* invalid[] = {"ftp://files.example.com/in", "hooks.example.com/webhook", "https:/hooks.example.com",
                             "https:hooks.example.com", "https://", "mailto:ops@example.com", "//example.com/x",
                             "javascript://alert(1)", "http://exa mple.com/", "https://example.com/%zz"};
    for (const char* t : invalid)
        EXPECT_EQ(WebhookSettingsScreen::_validate(QString::fromUtf8(t)), WebhookSettingsScreen::kInvalidText) << t;
}

TEST_F(Webhook, SavesAndClearsWithTheBackendsAnswerInForce)
{
    testutil::ScopedWarnings log;
    WebhookSettingsScreen& p = open(R"({"webhookUrl":"  https://old.example/hook "})");
    ASSERT_EQ(server.requests.size(), 1);
    EXPECT_TRUE(server.requests[0].path.endsWith("/api/inst-3/webhook"));
    EXPECT_EQ(p.urlField()->text(), "https://old.example/hook");
    EXPECT_TRUE(p.savedRow()->isVisible());
    EXPECT_FALSE(p.loadFailedRow()->isVisible());

    // Blanks go before the check and the send but stay in the field; the capitals stay as typed.
    const QString typed = QStringLiteral("  HTTPS://Hooks.example.com/webhook/whatsapp?key=s3cr3t ");
    p.urlField()->setText(typed);
    answer(R"({"message":"Webhook saved","webhookUrl":"HTTPS://Hooks.example.com/webhook/whatsapp?key=s3cr3t"})");
    save(1);
    EXPECT_EQ(server.requests[1].method, "POST");
    EXPECT_EQ(server.requests[1].rawQuery.contains("s3cr3t"), false);
    EXPECT_EQ(posts[0], R"({"webhookUrl":"HTTPS://Hooks.example.com/webhook/whatsapp?key=s3cr3t"})");
    EXPECT_EQ(snack(), "Webhook saved");
    EXPECT_EQ(p.urlField()->text(), typed);
    EXPECT_EQ(p.savedUrl(), "HTTPS://Hooks.example.com/webhook/whatsapp?key=s3cr3t");

    // The close icon empties the field without sending; the saved row still shows.
    QToolButton* clear = p.urlField()->trailingButton();
    ASSERT_TRUE(clear && clear->isVisible());
    QTest::mouseClick(clear, Qt::LeftButton);
    EXPECT_EQ(p.urlField()->text(), "");
    EXPECT_FALSE(clear->isVisible());
    EXPECT_TRUE(p.savedRow()->isVisible());
    EXPECT_EQ(posts.size(), 1);

    // Saving the empty field clears: the empty text is sent, and the row goes with the answer.
    answer(R"({"message":"Webhook cleared","webhookUrl":null})");
    save(2);
    EXPECT_EQ(posts[1], R"({"webhookUrl":""})");
    EXPECT_EQ(snack(), "Webhook cleared");
    EXPECT_FALSE(p.savedUrl());
    EXPECT_FALSE(p.savedRow()->isVisible());

    // An address the check refuses is never sent.
    p.urlField()->setText(QStringLiteral("ftp://files.example.com"));
    QTest::mouseClick(p.saveButton(), Qt::LeftButton);
    testutil::spin(20);
    EXPECT_EQ(snack(), WebhookSettingsScreen::kInvalidText);
    EXPECT_EQ(posts.size(), 2);

    for (const QString& line : log.messages()) EXPECT_FALSE(line.contains("s3cr3t") || line.contains("old.example")) << line.toStdString();
}

TEST_F(Webhook, RefusedSavesSayWhy)
{
    WebhookSettingsScreen& p = open(R"({"webhookUrl":null})");
    EXPECT_EQ(p.urlField()->text(), "");
    EXPECT_FALSE(p.savedRow()->isVisible());
    p.urlField()->setText(QStringLiteral("http://127.0.0.1:9/hook"));
    answer(R"({"message":"The webhook URL must be reachable","error":"E1"})", 400);
    answer(R"({"error":"E2"})", 500);
    save(1);
    EXPECT_EQ(snack(), "The webhook URL must be reachable");
    save(2);
    EXPECT_EQ(snack(), "Could not save webhook");
    EXPECT_FALSE(p.savedRow()->isVisible());
    EXPECT_EQ(p.saveButton()->options().label, "Save webhook");
}

TEST_F(Webhook, AFailedLoadSaysSoAndSendsNoClearUntilALoadSucceeds)
{
    // An accepted reply that cannot be read (bytes that are not UTF-8) fails as a refusal does.
    const struct {
        CannedResponse reply;
        QString shown;
    } cases[] = {{CannedResponse::json(503, R"({"message":"Maintenance"})"), "Maintenance"},
                 {CannedResponse::json(200, "{\"webhookUrl\":\"https://h\xff.example/\"}"),
                  WebhookSettingsScreen::kLoadFailedText}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown.toStdString());
        posts.clear();
        WebhookSettingsScreen& p = open({c.reply, CannedResponse::json(200, R"({"webhookUrl":"https://kept.example/h"})")});
        EXPECT_TRUE(p.loadFailed());
        EXPECT_TRUE(p.loadFailedRow()->isVisible());
        EXPECT_EQ(snack(), c.shown);
        EXPECT_FALSE(p.savedRow()->isVisible());

        // An empty field would wipe an address nobody saw: nothing is sent.
        OverlayHost::of(&window)->hideCurrentSnackBar();
        QTest::mouseClick(p.saveButton(), Qt::LeftButton);
        ASSERT_TRUE(testutil::waitFor([&] { return OverlayHost::of(&window)->currentSnackBar(); }));
        EXPECT_TRUE(posts.isEmpty());
        EXPECT_TRUE(snack().contains("not cleared"));

        // Retry from the bar: the load succeeds and keeps the typed text.
        p.urlField()->setText(QStringLiteral("typed meanwhile"));
        QPushButton* retry = OverlayHost::of(&window)->currentSnackBar()->actionButton();
        ASSERT_TRUE(retry);
        QTest::mouseClick(retry, Qt::LeftButton);
        ASSERT_TRUE(testutil::waitFor([&] { return !p.isLoading() && !p.loadFailed(); }));
        EXPECT_EQ(p.urlField()->text(), "typed meanwhile");
        EXPECT_FALSE(p.loadFailedRow()->isVisible());
        EXPECT_TRUE(posts.isEmpty());
    }
}

TEST_F(Webhook, ASuccessfulSaveAfterAFailedLoadIsAsGoodAsALoad)
{
    WebhookSettingsScreen& p = open(R"({"message":"Maintenance"})", 503);
    ASSERT_TRUE(p.loadFailed());

    // A typed address can still be saved; the backend's answer names what is stored now.
    p.urlField()->setText(QStringLiteral("https://new.example/h"));
    answer(R"({"webhookUrl":"https://new.example/h"})");
    save(1);
    EXPECT_EQ(posts[0], R"({"webhookUrl":"https://new.example/h"})");
    EXPECT_TRUE(p.savedRow()->isVisible());
    EXPECT_FALSE(p.loadFailed());
    EXPECT_FALSE(p.loadFailedRow()->isVisible());

    // So clearing it is no longer refused.
    p.urlField()->setText(QString());
    answer(R"({"webhookUrl":""})");
    save(2);
    EXPECT_EQ(posts[1], R"({"webhookUrl":""})");
    EXPECT_EQ(snack(), "Webhook cleared");
    EXPECT_FALSE(p.savedRow()->isVisible());

    // A refused save proves nothing about what is stored: a failed load stays failed.
    WebhookSettingsScreen& q = open(R"({"message":"Maintenance"})", 503);
    q.urlField()->setText(QStringLiteral("https://new.example/h"));
    answer(R"({"message":"No"})", 400);
    save(3);
    EXPECT_TRUE(q.loadFailed());
    EXPECT_TRUE(q.loadFailedRow()->isVisible());
}

TEST_F(Webhook, Screenshot)
{
    loads = {CannedResponse::json(200, R"({"webhookUrl":"https://hooks.example.com/webhook/whatsapp"})")};
    const QString file = screenshots::capture(QStringLiteral("WebhookSettingsScreen"), QSize(440, 760), [&]() -> QWidget* {
        auto* p = new WebhookSettingsScreen;
        p->setFixedSize(392, 712);
        testutil::waitFor([&] { return !p->isLoading(); });
        return p;
    });
    EXPECT_FALSE(file.isEmpty());
}
