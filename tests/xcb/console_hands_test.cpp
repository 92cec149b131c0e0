// The console on a real X server against the local backend, worked by the operator's hands
// (support/x_hands.h): a long thread scrolled back by wheel, scroll bar and keys in both shells,
// paste into every multi-line field from an empty clipboard, from another program's text and from a
// picture, and the screens drawn under xcb. One console and one window serve every test, in the
// order they stand here; a test run alone signs in first.
#include "api/shared_service.h"
#include "api/socket_service.h"
#include "pages/dashboard.h"
#include "pages/desktop_v2/desk_dashboard.h"
#include "pages/desktop_v2/desk_messages_split.h"
#include "pages/login_page.h"
#include "pages/mobile_dashboard.h"
#include "pages/my_app.h"
#include "pages/v2/conversation_page.h"
#include "pages/v2/create_schedule_page.h"
#include "pages/v2/group_form_dialog.h"
#include "pages/v2/inbox_list.h"
#include "pages/v2/inbox_page.h"
#include "pages/v2/knowledge_item_form_page.h"
#include "pages/v2/message_report_page_list.h"
#include "pages/v2/send_composer_page.h"
#include "pages/v2/test_your_ai_page.h"
#include "pages/v2/thread_message_view.h"
#include "platform/app_config.h"
#include "platform/motion.h"
#include "platform/navigator.h"
#include "model/knowledge_item_model.h"
#include "support/await.h"
#include "support/dev_backend.h"
#include "support/images.h"
#include "support/socketio_peer.h"
#include "support/x_hands.h"
#include "widgets/cc_bottom_nav.h"
#include "widgets/cc_buttons.h"
#include "widgets/cc_check_list.h"
#include "widgets/cc_text_field.h"

#include <QApplication>
#include <QJsonArray>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

#include <memory>

using testutil::waitFor;

namespace {

constexpr int kWait = 20000;
const QString kPhone = QStringLiteral("+971501234567");  // the demo's first conversation

// What the console shares between the tests: the backend, the live session, the console itself.
struct Console {
    DevBackend backend{{QStringLiteral("--linked")}};
    SocketService session{fastSocketIoOptions()};
    std::unique_ptr<MyApp> root;
    xhands::ClipboardOwner clipboard;
    bool threadGrown = false;
};
Console* console = nullptr;

// A picture and nothing else in the clipboard, as an image viewer copies it.
xhands::ClipboardOwner::Formats pictureOnly()
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    return {{QStringLiteral("image/png"), testutil::pngBytes(image)}};
}

// What other programs leave in the clipboard, and what a paste must put in the field ("" for nothing).
struct Clip {
    const char* name;
    std::optional<xhands::ClipboardOwner::Formats> formats;  // none: nobody owns the clipboard
    QString pasted;
};

QString longText()
{
    QString text;
    for (int i = 0; text.size() < 100 * 1024; ++i) text += QStringLiteral("Line %1 of a long note, pasted whole.\n").arg(i);
    return text;
}

const QString kMixed = QStringLiteral("Hello \u0645\u0631\u062D\u0628\u0627 \U0001F600\nsecond line\n\u0627\u0644\u0633\u0637\u0631 \u0627\u0644\u062B\u0627\u0644\u062B");

QList<Clip> everyClip()
{
    const QString rich = QStringLiteral("Bold offer: 20% off");
    return {
        {"empty clipboard", std::nullopt, QString()},
        {"plain text", xhands::plainText(QStringLiteral("See you on Thursday")), QStringLiteral("See you on Thursday")},
        {"rich text",
         xhands::ClipboardOwner::Formats{{QStringLiteral("text/html"), QByteArray("<b>Bold</b> offer: <i>20% off</i>")},
                                         {QStringLiteral("text/plain"), rich.toUtf8()}},
         rich},
        {"Arabic", xhands::plainText(QStringLiteral("\u0647\u0644 \u064A\u0648\u062C\u062F \u0645\u0648\u0639\u062F \u063A\u062F\u0627\u061F")),
         QStringLiteral("\u0647\u0644 \u064A\u0648\u062C\u062F \u0645\u0648\u0639\u062F \u063A\u062F\u0627\u061F")},
        {"emoji and several lines", xhands::plainText(kMixed), kMixed},
        {"100 KB", xhands::plainText(longText()), longText()},
        {"picture only", pictureOnly(), QString()},
        {"file list", xhands::ClipboardOwner::Formats{{QStringLiteral("text/uri-list"), QByteArray("file:///tmp/offer.png\r\n")}},
         QString()},
    };
}

// The few clipboards every field is tried with.
QList<Clip> fewClips()
{
    QList<Clip> few;
    for (const Clip& c : everyClip())
        if (!c.formats || QByteArray(c.name) == "emoji and several lines" || QByteArray(c.name) == "picture only") few << c;
    return few;
}

class XConsole : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        Motion::setReduced(true);
        console = new Console;
        ASSERT_TRUE(console->backend.start()) << console->backend.error().toStdString();
        console->backend.useAsApiBase();
        AppConfig::setSocketOrigin(QUrl());
        testutil::await(SharedService::removeLoginDetails());
        SocketService::setInstance(&console->session);
        console->root = std::make_unique<MyApp>();
        console->root->window()->resize(1280, 800);
        testutil::await(console->root->start(), kWait);
        ASSERT_TRUE(xhands::showWindow(console->root->window()));
    }
    static void TearDownTestSuite()
    {
        if (!console) return;
        console->clipboard.stop();
        console->root.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SocketService::setInstance(nullptr);
        testutil::await(SharedService::removeLoginDetails());
        AppConfig::setApiBaseUrl(QUrl());
        delete std::exchange(console, nullptr);
        Motion::setReduced(false);
    }
    void SetUp() override { ASSERT_TRUE(console && console->root) << "the console did not start"; }

    static QWidget* window() { return console->root->window(); }
    static Navigator* nav() { return console->root->navigator(); }
    static DashboardPage* gate() { return qobject_cast<DashboardPage*>(nav()->currentPage()); }
    static MorvikHomePage* shell() { return gate() ? qobject_cast<MorvikHomePage*>(gate()->homeShell()) : nullptr; }

    // The window at a size, shown again and active (a resize by the X server, as a person's).
    static void resizeWindow(QSize size)
    {
        window()->resize(size);
        ASSERT_TRUE(waitFor([&] { return window()->size() == size; }, kWait));
        ASSERT_TRUE(xhands::showWindow(window()));
    }

    // Signed in and on the desktop shell, whatever an earlier test left.
    void signedIn()
    {
        if (auto* login = qobject_cast<LoginPage*>(nav()->currentPage())) {
            login->instanceField()->setText(console->backend.instanceId());
            login->tokenField()->setText(console->backend.token());
            QTest::mouseClick(login->loginButton(), Qt::LeftButton);
        }
        for (int i = 0; i < 4 && nav()->currentPage() && !gate(); ++i) {
            nav()->pop();
            waitFor([&] { return gate() != nullptr; }, 3000);
        }
        ASSERT_TRUE(waitFor([&] { return gate() && gate()->view() == DashboardPage::View::Linked && shell(); }, kWait));
        if (window()->size() != QSize(1280, 800)) resizeWindow({1280, 800});
    }

    // The compact shell over the desktop one, in a narrowed window (as the wizard opens it).
    MobileDashboard* openCompactShell()
    {
        signedIn();
        if (::testing::Test::HasFatalFailure()) return nullptr;
        // Narrowed first: the desktop shell below would keep the window wide.
        resizeWindow({420, 860});
        if (::testing::Test::HasFatalFailure()) return nullptr;
        auto* compact = new MobileDashboard;
        nav()->push(compact, MobileDashboard::kRouteName);
        return waitFor([&] { return compact->isLinked() && compact->bottomNav()->isVisible(); }, kWait) ? compact : nullptr;
    }

    // Sets what the clipboard (or the primary selection) holds: another program's formats, or
    // nothing at all.
    static void holdClipboard(const std::optional<xhands::ClipboardOwner::Formats>& formats, bool primary = false)
    {
        if (formats) {
            ASSERT_TRUE(console->clipboard.own(*formats, primary)) << "the child took the selection";
        } else {
            console->clipboard.stop();
        }
    }

    // Ctrl+V (or a middle click) into an emptied field, as a person does it: clicked first.
    // A paste that should put nothing in is followed by one typed key, which the X server delivers
    // after it: once the key shows, the paste has been handled.
    static void pasteInto(QPlainTextEdit* field, const Clip& clip, bool middleClick = false)
    {
        SCOPED_TRACE(clip.name);
        field->clear();
        // The emptied field shrinks back to its lines (and its box with it) once the layouts have
        // run: the click goes where it stands then.
        for (int i = 0; i < 4; ++i) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const QPoint inside(12, field->height() / 2);
        if (middleClick) {
            ASSERT_TRUE(xhands::middleClick(field->viewport(), inside));
        } else {
            ASSERT_TRUE(xhands::click(field->viewport(), inside));
            ASSERT_TRUE(waitFor([&] { return field->hasFocus(); }, kWait)) << "the click gave the field the focus";
            ASSERT_TRUE(xhands::key(QStringLiteral("ctrl+v")));
        }
        if (clip.pasted.isEmpty()) {
            ASSERT_TRUE(xhands::type(QStringLiteral("q")));
            EXPECT_TRUE(waitFor([&] { return field->toPlainText() == QStringLiteral("q"); }, kWait))
                << "nothing pasted, the key typed after it shows alone: " << field->toPlainText().left(80).toStdString();
        } else {
            EXPECT_TRUE(waitFor([&] { return field->toPlainText() == clip.pasted; }, kWait))
                << "holds " << field->toPlainText().left(80).toStdString();
        }
    }

    // Every clipboard into a field.
    static void pasteEach(QPlainTextEdit* field, const QList<Clip>& clips)
    {
        for (const Clip& clip : clips) {
            holdClipboard(clip.formats);
            if (::testing::Test::HasFatalFailure()) return;
            pasteInto(field, clip);
            if (::testing::Test::HasFatalFailure()) return;
        }
        holdClipboard(std::nullopt);
    }

    // The part of the window's picture that a widget covers.
    static QImage pictureOf(const QWidget* widget)
    {
        const QImage whole = xhands::picture(widget->window());
        const QRect at(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size());
        return whole.copy(at);
    }

    // The first bubble shown at the top of the thread's screen.
    static int topShown(const ThreadMessageView* view)
    {
        for (int i = 0; i < view->messages().size(); ++i)
            if (view->bubbleRect(i).bottom() > view->scrollOffset()) return i;
        return -1;
    }

    // The thread has grown past its pane with live messages (once for the suite).
    static void growThread(const ThreadMessageView* view)
    {
        if (!console->threadGrown) {
            for (int i = 1; i <= 20; ++i)
                console->backend.control(QStringLiteral("inbound"),
                                         {{"phone", kPhone},
                                          {"text", QStringLiteral("Live message %1 about the booking: could we move it to a later "
                                                                  "hour on the same day, or to the next morning?").arg(i)}});
            console->threadGrown = true;
        }
        ASSERT_TRUE(waitFor([&] {
            return view->messages().size() >= 24 && view->maxScrollOffset() > view->height() &&
                   view->scrollOffset() == view->maxScrollOffset();
        }, kWait)) << "the thread is longer than two panes and stands at its end";
    }

    // Waits until the view stands still where `done` says, and its picture is not `before`.
    static void expectScrolled(const ThreadMessageView* view, const QImage& before, const std::function<bool()>& done,
                               const char* how)
    {
        SCOPED_TRACE(how);
        EXPECT_TRUE(waitFor(done, kWait)) << "offset " << view->scrollOffset() << " of " << view->maxScrollOffset();
        EXPECT_TRUE(waitFor([&] { return pictureOf(view) != before; }, kWait)) << "the window's picture changed";
    }

    // Scrolls a long thread back by wheel, the track, the handle and keys, through the X server.
    static void scrollBack(ThreadMessageView* view)
    {
        const int end = view->maxScrollOffset();
        const int endTop = topShown(view);
        const QPoint middle(view->width() / 3, view->height() / 2);

        QImage before = pictureOf(view);
        ASSERT_TRUE(xhands::wheel(view, middle, 3));
        expectScrolled(view, before, [&] { return view->scrollOffset() < end; }, "wheel");
        EXPECT_LT(topShown(view), endTop) << "older bubbles came into view";

        // A click in the thread gives it the keys.
        ASSERT_TRUE(xhands::click(view, middle));
        ASSERT_TRUE(waitFor([&] { return view->hasFocus(); }, kWait)) << "a click in the thread takes the focus";
        ASSERT_TRUE(xhands::key(QStringLiteral("End")));
        ASSERT_TRUE(waitFor([&] { return view->scrollOffset() == view->maxScrollOffset(); }, kWait));

        // The track above the handle: a page back.
        const QPoint track(view->layoutDirection() == Qt::RightToLeft ? 4 : view->width() - 5, 6);
        before = pictureOf(view);
        ASSERT_TRUE(xhands::click(view, track));
        // Bubbles laid out on the way may move the offset a little to keep what is shown in place.
        expectScrolled(view, before, [&] { return view->scrollOffset() <= view->maxScrollOffset() - view->height() / 2; },
                       "track click");

        // The handle, dragged from where it stands at the end to the top.
        ASSERT_TRUE(xhands::key(QStringLiteral("End")));
        ASSERT_TRUE(waitFor([&] { return view->scrollOffset() == view->maxScrollOffset(); }, kWait));
        const QPoint handle(track.x(), view->height() - 2 - 8);
        before = pictureOf(view);
        // Up to the window's top edge, past the track's start.
        ASSERT_TRUE(xhands::drag(view, handle, view, QPoint(track.x(), -view->mapTo(view->window(), QPoint(0, 0)).y())));
        expectScrolled(view, before, [&] { return view->scrollOffset() == 0; }, "handle drag");
        EXPECT_EQ(topShown(view), 0) << "the first message is in view";

        ASSERT_TRUE(xhands::key(QStringLiteral("End")));
        ASSERT_TRUE(waitFor([&] { return view->scrollOffset() == view->maxScrollOffset(); }, kWait));
        before = pictureOf(view);
        ASSERT_TRUE(xhands::key(QStringLiteral("Page_Up")));
        expectScrolled(view, before, [&] { return view->scrollOffset() <= view->maxScrollOffset() - view->height() / 2; },
                       "Page Up");
        before = pictureOf(view);
        ASSERT_TRUE(xhands::key(QStringLiteral("Home")));
        expectScrolled(view, before, [&] { return view->scrollOffset() == 0; }, "Home");
        EXPECT_EQ(topShown(view), 0);
    }

    // A message that arrives while the operator reads further up brings the thread to its end.
    static void liveMessageWhileScrolledUp(ThreadMessageView* view)
    {
        ASSERT_EQ(view->scrollOffset(), 0);
        const QString text = QStringLiteral("Are you still there? %1").arg(view->messages().size());
        console->backend.control(QStringLiteral("inbound"), {{"phone", kPhone}, {"text", text}});
        EXPECT_TRUE(waitFor([&] {
            return !view->messages().isEmpty() && view->messages().last().text == text &&
                   view->scrollOffset() == view->maxScrollOffset();
        }, kWait)) << "the new message is shown at the thread's end";
    }

    // The wheel over the inbox scrolls the inbox.
    static void inboxScrolls(InboxListView* list)
    {
        QScrollBar* bar = list->verticalScrollBar();
        ASSERT_TRUE(waitFor([&] { return bar->maximum() > 0; }, kWait)) << "the demo inbox is longer than its pane";
        bar->setValue(0);
        const QImage before = pictureOf(list->viewport());
        ASSERT_TRUE(xhands::wheel(list->viewport(), list->viewport()->rect().center(), -3));
        EXPECT_TRUE(waitFor([&] { return bar->value() > 0; }, kWait));
        EXPECT_TRUE(waitFor([&] { return pictureOf(list->viewport()) != before; }, kWait));
        bar->setValue(0);
    }

    // Clicks the inbox row of a phone; gives whether it was there.
    static bool openRow(InboxPage* inbox, const QString& phone)
    {
        InboxListModel* model = inbox->listModel();
        int row = -1;
        waitFor([&] {
            for (int i = 0; i < model->visibleCount() && row < 0; ++i)
                if (model->kindAt(i) == InboxListModel::Kind::Row && model->conversationAt(i).customerPhone == phone) row = i;
            return row >= 0;
        }, kWait);
        if (row < 0) return false;
        inbox->listView()->scrollTo(model->index(row));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        return xhands::click(inbox->listView()->viewport(), inbox->listView()->panelRect(row).center());
    }

    static QJsonObject sentBody(int since, const QString& pathEnd)
    {
        for (const QJsonValue& r : console->backend.requests(since))
            if (r[u"method"].toString() == u"POST" && r[u"path"].toString().endsWith(pathEnd)) return r[u"body"].toObject();
        return {};
    }
    static int lastSeq()
    {
        const QJsonArray all = console->backend.requests();
        return all.isEmpty() ? 0 : all.last()[u"seq"].toInt();
    }
};

// Whether a picture shows more than one colour: something was drawn.
bool drawn(const QImage& picture)
{
    if (picture.isNull()) return false;
    const QRgb first = picture.pixel(0, 0);
    for (int y = 0; y < picture.height(); y += 7)
        for (int x = 0; x < picture.width(); x += 7)
            if (picture.pixel(x, y) != first) return true;
    return false;
}

TEST_F(XConsole, TheSignInPageIsDrawnAndItsFieldsPasteOnlyText)
{
    auto* login = qobject_cast<LoginPage*>(nav()->currentPage());
    ASSERT_TRUE(login) << "signed out, the first screen is the sign-in page";
    EXPECT_TRUE(waitFor([&] { return drawn(xhands::picture(window())); }, kWait));
    // The one-line fields: nothing from an empty or a picture clipboard, text from another program.
    for (QLineEdit* field : {login->instanceField(), login->tokenField()}) {
        for (const Clip& clip : fewClips()) {
            SCOPED_TRACE(clip.name);
            holdClipboard(clip.formats);
            ASSERT_FALSE(HasFatalFailure());
            field->clear();
            ASSERT_TRUE(xhands::click(field, field->rect().center()));
            ASSERT_TRUE(waitFor([&] { return field->hasFocus(); }, kWait));
            ASSERT_TRUE(xhands::key(QStringLiteral("ctrl+v")));
            ASSERT_TRUE(xhands::type(QStringLiteral("q")));
            EXPECT_TRUE(waitFor([&] { return field->text().endsWith(u'q'); }, kWait));
            if (clip.pasted.isEmpty()) EXPECT_EQ(field->text(), QStringLiteral("q"));
            else EXPECT_TRUE(field->text().size() > 1) << field->text().toStdString();
        }
        field->clear();
    }
    holdClipboard(std::nullopt);
    ASSERT_TRUE(xhands::click(login->instanceField(), login->instanceField()->rect().center()));
    ASSERT_TRUE(xhands::type(console->backend.instanceId()));
    ASSERT_TRUE(xhands::click(login->tokenField(), login->tokenField()->rect().center()));
    ASSERT_TRUE(xhands::type(console->backend.token()));
    ASSERT_TRUE(waitFor([&] { return login->tokenField()->text() == console->backend.token(); }, kWait));
    ASSERT_TRUE(xhands::click(login->loginButton(), login->loginButton()->rect().center()));
    ASSERT_TRUE(waitFor([&] { return gate() && gate()->view() == DashboardPage::View::Linked && shell(); }, kWait))
        << "the demo credentials sign in";
}

TEST_F(XConsole, ADesktopThreadScrollsBackWhileTheInboxBesideItScrollsToo)
{
    signedIn();
    ASSERT_FALSE(HasFatalFailure());
    auto* split = qobject_cast<DeskMessagesSplit*>(shell()->page(0));
    ASSERT_TRUE(split);
    ASSERT_TRUE(waitFor([&] { return split->isWide() && split->list() && split->list()->listModel()->visibleCount() > 3; }, kWait));
    EXPECT_TRUE(drawn(pictureOf(split->list()))) << "the inbox is drawn";
    inboxScrolls(split->list()->listView());
    ASSERT_TRUE(openRow(split->list(), kPhone));
    ASSERT_TRUE(waitFor([&] { return split->thread() && split->thread()->params().phone == kPhone && !split->thread()->loading(); },
                        kWait));
    auto* view = split->thread()->findChild<ThreadMessageView*>();
    ASSERT_TRUE(view);
    growThread(view);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(drawn(pictureOf(view))) << "the thread is drawn";
    scrollBack(view);
    ASSERT_FALSE(HasFatalFailure());
    liveMessageWhileScrolledUp(view);
    // The inbox still takes the wheel with the thread open beside it.
    inboxScrolls(split->list()->listView());
}

TEST_F(XConsole, TheReplyFieldPastesOnlyTextAndSendsItAsTyped)
{
    signedIn();
    ASSERT_FALSE(HasFatalFailure());
    auto* split = qobject_cast<DeskMessagesSplit*>(shell()->page(0));
    ASSERT_TRUE(split);
    if (!split->thread() || split->thread()->params().phone != kPhone) ASSERT_TRUE(openRow(split->list(), kPhone));
    ASSERT_TRUE(waitFor([&] { return split->thread() && !split->thread()->loading(); }, kWait));
    ConversationPage* thread = split->thread();
    QPlainTextEdit* field = thread->input();
    pasteEach(field, everyClip());
    ASSERT_FALSE(HasFatalFailure());

    // The primary selection follows the same rule.
    holdClipboard(xhands::plainText(QStringLiteral("selected elsewhere")), true);
    ASSERT_FALSE(HasFatalFailure());
    pasteInto(field, {"primary selection", std::nullopt, QStringLiteral("selected elsewhere")}, true);
    holdClipboard(pictureOnly(), true);
    ASSERT_FALSE(HasFatalFailure());
    field->clear();
    ASSERT_TRUE(xhands::middleClick(field->viewport(), QPoint(12, field->height() / 2)));
    ASSERT_TRUE(xhands::type(QStringLiteral("q")));
    EXPECT_TRUE(waitFor([&] { return field->toPlainText() == QStringLiteral("q"); }, kWait)) << "a picture selection pastes nothing";
    holdClipboard(std::nullopt);

    // What was pasted goes out as it stands.
    holdClipboard(xhands::plainText(kMixed));
    ASSERT_FALSE(HasFatalFailure());
    pasteInto(field, {"to send", std::nullopt, kMixed});
    holdClipboard(std::nullopt);
    const int since = lastSeq();
    ASSERT_TRUE(xhands::click(thread->sendButton(), thread->sendButton()->rect().center()));
    EXPECT_TRUE(waitFor([&] { return !sentBody(since, QStringLiteral("/messages/chat")).isEmpty(); }, kWait));
    EXPECT_EQ(sentBody(since, QStringLiteral("/messages/chat")).value(u"message").toString(), kMixed);
    EXPECT_TRUE(waitFor([&] { return field->toPlainText().isEmpty() && !thread->sending(); }, kWait));
}

TEST_F(XConsole, EveryOtherMultiLineFieldPastesOnlyText)
{
    signedIn();
    ASSERT_FALSE(HasFatalFailure());
    const auto pushed = [&](QWidget* page) {
        nav()->push(page);
        return waitFor([&] { return nav()->currentPage() == page && page->isVisible(); }, kWait);
    };
    const auto back = [&] {
        nav()->pop();
        ASSERT_TRUE(waitFor([&] { return gate() != nullptr; }, kWait));
    };

    {
        SCOPED_TRACE("schedule wizard's message");
        auto* wizard = new CreateScheduledMessage;
        ASSERT_TRUE(pushed(wizard));
        ASSERT_TRUE(waitFor([&] { return !wizard->isBusy() && !wizard->contactsModel()->rows().isEmpty(); }, kWait));
        wizard->contactsModel()->toggle(wizard->contactsModel()->rows().first().key);
        ASSERT_TRUE(xhands::click(wizard->footerButton(), wizard->footerButton()->rect().center()));
        ASSERT_TRUE(waitFor([&] { return wizard->currentStep() == 1 && wizard->messageField()->isVisible(); }, kWait));
        pasteEach(wizard->messageField()->textEdit(), fewClips());
        back();
    }
    {
        SCOPED_TRACE("broadcast composer");
        auto* composer = new SendComposerPage(QStringLiteral("bl_vip"), QStringLiteral("VIP clients"));
        ASSERT_TRUE(pushed(composer));
        ASSERT_TRUE(waitFor([&] { return !composer->isLoadingGroup() && composer->input()->isVisible(); }, kWait));
        pasteEach(composer->input(), fewClips());
        back();
    }
    {
        SCOPED_TRACE("knowledge form");
        auto* form = new KnowledgeItemFormPage(*KnowledgeTypes::find(QStringLiteral("faq")), std::nullopt);
        ASSERT_TRUE(pushed(form));
        CCTextEdit* field = nullptr;
        for (CCTextEdit* e : form->findChildren<CCTextEdit*>())
            if (!field && e->isVisible()) field = e;
        ASSERT_TRUE(field) << "the form has a multi-line field";
        pasteEach(field, fewClips());
        back();
    }
    {
        SCOPED_TRACE("Test your AI");
        auto* page = new TestYourAiPage;
        ASSERT_TRUE(pushed(page));
        pasteEach(page->questionField(), fewClips());
        back();
    }
    {
        SCOPED_TRACE("the list form's \"Phone numbers\"");
        QFuture<QVariant> closed = GroupFormDialog::ask(window(), std::nullopt);
        GroupFormDialog* form = nullptr;
        ASSERT_TRUE(waitFor([&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* f = qobject_cast<GroupFormDialog*>(w); f && f->isVisible()) form = f;
            return form != nullptr;
        }, kWait));
        form->_setRecipientMode(1);
        ASSERT_TRUE(waitFor([&] { return form->pasteField()->textEdit() && form->pasteField()->textEdit()->isVisible(); }, kWait));
        ASSERT_TRUE(waitFor([&] { return form->windowHandle() && form->windowHandle()->isExposed(); }, kWait));
        pasteEach(form->pasteField()->textEdit(), fewClips());
        form->reject();
        EXPECT_TRUE(waitFor([&] { return closed.isFinished(); }, kWait));
    }
}

TEST_F(XConsole, ACompactShellThreadScrollsBack)
{
    MobileDashboard* compact = openCompactShell();
    ASSERT_TRUE(compact);
    InboxPage* inbox = nullptr;
    ASSERT_TRUE(waitFor([&] {
        inbox = compact->findChild<InboxPage*>();
        return inbox && inbox->isVisible() && inbox->listModel()->visibleCount() > 3;
    }, kWait));
    inboxScrolls(inbox->listView());
    ASSERT_TRUE(openRow(inbox, kPhone));
    ConversationPage* thread = nullptr;
    ASSERT_TRUE(waitFor([&] {
        thread = qobject_cast<ConversationPage*>(nav()->currentPage());
        return thread && thread->isVisible() && !thread->loading();
    }, kWait)) << "the row pushes the thread";
    auto* view = thread->findChild<ThreadMessageView*>();
    ASSERT_TRUE(view);
    growThread(view);
    ASSERT_FALSE(HasFatalFailure());
    scrollBack(view);
    ASSERT_FALSE(HasFatalFailure());
    liveMessageWhileScrolledUp(view);
    nav()->pop();
    ASSERT_TRUE(waitFor([&] { return nav()->currentPage() == compact; }, kWait));
}

// A report of `count` rows, as the backend answers one page of it.
QJsonObject reportReply(int count)
{
    QJsonArray rows;
    for (int i = 0; i < count; ++i) {
        rows << QJsonObject{{"recipient", QStringLiteral("97150%1").arg(1000000 + i)},
                            {"message", QStringLiteral("Report row %1").arg(i)},
                            {"status", i % 3 == 0 ? "ERROR" : "SENT"},
                            {"messageType", "TEXT"},
                            {"createdAt", QDateTime::currentDateTimeUtc().addSecs(-60 * i).toString(Qt::ISODate)}};
    }
    return {{"total", count}, {"page", 1}, {"pageSize", 25}, {"result", count}, {"message", "Reports fetched"}, {"data", rows}};
}

TEST_F(XConsole, TheCompactActivityTabDrawsEveryShortReport)
{
    // A report whose cards nearly fill the tab once made the painted rows' view show its scroll bar,
    // lay the narrower rows out again, hide it, and so on until the stack ran out.
    MobileDashboard* compact = openCompactShell();
    ASSERT_TRUE(compact);
    const auto tap = [&](int index) {
        CCBottomNav* bar = compact->bottomNav();
        const auto entries = CCBottomNav::layout(bar->size(), MobileDashboard::kTabCount).entries;
        return xhands::click(bar, entries.value(index).center().toPoint());
    };
    for (const QSize size : {QSize(420, 860), QSize(1280, 800)}) {
        resizeWindow(size);
        ASSERT_FALSE(HasFatalFailure());
        for (int count = 1; count <= 30; ++count) {
            SCOPED_TRACE(QStringLiteral("%1 rows at %2x%3").arg(count).arg(size.width()).arg(size.height()).toStdString());
            console->backend.clearFaults();
            console->backend.control(QStringLiteral("faults"), {{"method", "GET"}, {"path", "message-reports"}, {"status", 200},
                                                                {"body", reportReply(count)}});
            // Each visit builds the tab afresh and loads its report.
            ASSERT_TRUE(tap(0));
            ASSERT_TRUE(waitFor([&] { return compact->selectedIndex() == 0; }, kWait));
            ASSERT_TRUE(tap(4));
            MessageReportPageList* page = nullptr;
            ASSERT_TRUE(waitFor([&] {
                page = compact->findChild<MessageReportPageList*>();
                return page && page->body() == MessageReportPageList::Body::Rows && page->rows().size() == count;
            }, kWait));
            EXPECT_TRUE(waitFor([&] { return drawn(pictureOf(page)); }, kWait));
        }
    }
    console->backend.clearFaults();
}

} // namespace
