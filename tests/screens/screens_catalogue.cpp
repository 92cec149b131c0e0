// What `scripts/screens.sh` pictures: every tab of both shells, every page the settings hub opens
// (and the pages those open), the dialogs and sheets, the sign-in page and the gate's linking
// states. Each walk starts from a fresh console and goes where an operator would go; arm() marks
// the step whose requests are the screen's own. A screen that joins the console adds its shot here.
#include "api/api_service.h"
#include "pages/dashboard.h"
#include "pages/desktop_v2/desk_dashboard.h"
#include "pages/desktop_v2/desk_messages_split.h"
#include "pages/login_page.h"
#include "pages/mobile_dashboard.h"
#include "pages/settings_page.h"
#include "pages/v2/ai_settings_page.h"
#include "pages/v2/business_profile_page.h"
#include "pages/v2/contact_groups_page.h"
#include "pages/v2/contact_picker_page.h"
#include "pages/v2/conversation_page.h"
#include "pages/v2/create_schedule_page.h"
#include "pages/v2/group_form_dialog.h"
#include "pages/v2/inbox_list.h"
#include "pages/v2/inbox_page.h"
#include "pages/v2/knowledge_home_page.h"
#include "pages/v2/knowledge_item_form_page.h"
#include "pages/v2/knowledge_type_list_page.h"
#include "pages/v2/message_report_page_list.h"
#include "pages/v2/messages_contacts_page.h"
#include "pages/v2/paste_numbers_dialog.h"
#include "pages/v2/schedule_messages_list_screen_page.h"
#include "pages/v2/send_composer_page.h"
#include "pages/v2/send_messages_page.h"
#include "pages/v2/test_your_ai_page.h"
#include "model/knowledge_item_model.h"
#include "platform/app_config.h"
#include "platform/navigator.h"
#include "screens/screens_run.h"
#include "support/dev_backend.h"
#include "widgets/cc_buttons.h"
#include "widgets/cc_check_list.h"
#include "widgets/cc_panel.h"
#include "widgets/cc_search_field.h"
#include "widgets/cc_send_button.h"
#include "widgets/cc_text_field.h"

#include <QApplication>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace screens {

namespace {

// Texts an operator types, as hard to show as the fixture's.
const QString kMixed = QStringLiteral("Hello {name} 🌸 عرض خاص: خصم ٢٠٪ on every «تسريحة» this week!");
const QString kThreeLines = QStringLiteral("First line of the message\nالسطر الثاني بالعربية\nThird line with a link https://glow.example/offers");
// One number a line, the form that the numbers fields of the send screen, the wizard, the list
// form and the paste dialog are filled with.
const QString kNumbers = QStringLiteral("+971500000701\n+971500000702\n+971500000703\n+971500000704\n+971500000705");
// The fixture's conversations (devbackend/screens-data.js), by inbox key.
const QString kControlNames = QStringLiteral("wa:+971500000701");
// A key is the channel's prefix followed by the phone, or by the conversation id for Instagram.
// openThread() rebuilds it in the same form to compare.
const QString kLineBreaks = QStringLiteral("wa:+971500000702");
const QString kArabic = QStringLiteral("wa:+971500000705");
const QString kInstagram = QStringLiteral("ig:igc_screens");

// Types a text as keys would (QTest's key clicks know only ASCII).
void type(QWidget* field, const QString& text)
{
    // The key itself is unknown; the text the event carries is what a line edit inserts. That lets
    // a whole Arabic word go in with one press.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
    // sendEvent() delivers before it returns, so the event can live on the stack and the field has
    // the text when type() ends.
    QApplication::sendEvent(field, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, text);
    QApplication::sendEvent(field, &release);
}

// The shown dialog of this kind, a window of its own or drawn inside the console's, waited for.
template <class T>
T* dialogOf(Stage& s, const QString& what)
{
    T* found = nullptr;
    s.waitFor([&] {
        // Windows of their own are looked at first and count only when visible, since a hidden one
        // can still be among the top-level widgets.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && (found = qobject_cast<T*>(w))) return true;
        // Otherwise the dialog is drawn inside the console, where it is a child of the root. It
        // has to be visible here too, or the wait goes on.
        found = s.root()->findChild<T*>();
        return found && found->isVisible();
    }, what);
    return found;
}

// Describes a picture without taking it. The walk runs later on a Stage and returns whether it
// reached the screen; windows says in which window sizes the shot is taken, by default the desktop
// and the compact one.
Shot shot(const QString& name, States states, std::function<bool(Stage&)> walk, int windows = Desktop | Compact)
{
    Shot s;
    s.name = name;
    s.states = states;
    s.walk = std::move(walk);
    s.windows = windows;
    return s;
}

// Marks a shot whose walk alters the backend's data. It wraps the walks that complete a send or
// create a schedule, and takes the shot by value so that it can be put around shot() directly.
Shot changing(Shot s)
{
    s.changesData = true;
    return s;
}

// --- the shells' tabs ---

bool onTab(Stage& s, int index)
{
    // The shell has to stand before a tab can be chosen. Arming between the two keeps the shell's
    // opening requests out and takes the tab's own first load in.
    if (!s.shell()) return false;
    s.arm();
    return s.tab(index);
}

// The tab's page may be a T itself or a wrapper holding one, so both are tried. The result is null
// while there is no page or no T in it, which lets callers poll with it.
template <class T>
T* tabAs(Stage& s)
{
    QWidget* page = s.tabPage();
    if (!page) return nullptr;
    if (auto* t = qobject_cast<T*>(page)) return t;
    return page->findChild<T*>();
}

// The tab's page once its first load has ended (the next step needs its rows).
template <class T>
T* settledTab(Stage& s, int index, const std::function<bool(T*)>& ready)
{
    // This doesn't arm. The tab's load is only the way to a later step here, and the caller arms
    // when that step comes.
    if (!s.shell() || !s.tab(index)) return nullptr;
    T* page = nullptr;
    // The page is looked up again at each poll and ready() is called only on a page that was
    // found, so ready() needn't check for null.
    const bool ok = s.waitFor([&] { return (page = tabAs<T>(s)) && ready(page); }, QStringLiteral("tab %1 to load").arg(index));
    return ok ? page : nullptr;
}

// --- the inbox ---

InboxPage* inboxList(Stage& s)
{
    // In the compact shell the tab is the inbox itself. On the desktop it is a split with the list
    // on one side, so the list is taken from there.
    if (s.compact()) return tabAs<InboxPage>(s);
    auto* split = tabAs<DeskMessagesSplit>(s);
    return split ? split->list() : nullptr;
}

// Opens the conversation of this inbox key by clicking its row.
ConversationPage* openThread(Stage& s, const QString& key)
{
    // Leads to a thread in either shell: wait for the row, bring it into view, click it, then wait
    // until a visible thread shows this very key. Null means the shell or the row never came.
    if (!s.shell()) return nullptr;
    InboxPage* list = nullptr;
    int row = -1;
    // The search starts over at each poll, because the inbox may still be loading and neither the
    // page nor the row need be there at first.
    s.waitFor([&] {
        list = inboxList(s);
        if (!list) return false;
        InboxListModel* model = list->listModel();
        // The model also has items that aren't conversations, so the kind is checked before
        // conversationAt() is asked.
        for (int i = 0; i < model->visibleCount(); ++i)
            if (model->kindAt(i) == InboxListModel::Kind::Row && InboxPage::keyOf(model->conversationAt(i)) == key) row = i;
        return row >= 0;
    }, QStringLiteral("the inbox row ") + key);
    if (row < 0) return nullptr;
    InboxListView* view = list->listView();
    // Scrolled first, because the rectangle used for the click below is that of the row's place
    // after scrolling. A row out of view couldn't be hit.
    view->scrollTo(list->listModel()->index(row));
    // Armed once the inbox has its rows and before the click, so the requests that count are those
    // of the thread.
    s.arm();
    // The click goes to the viewport, the child widget that receives the mouse in a Qt item view,
    // not to the view around it.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->panelRect(row).center());
    ConversationPage* thread = nullptr;
    // Any visible thread isn't enough: the page found may still show another conversation, so its
    // parameters have to give the same key.
    s.waitFor([&] {
        thread = s.root()->findChild<ConversationPage*>();
        if (!thread || !thread->isVisible()) return false;
        const auto& p = thread->params();
        // An Instagram thread without a conversation id gives just the bare prefix, which matches
        // none of the keys used here, so the wait goes on.
        return (p.channel == u"instagram" ? QStringLiteral("ig:") + p.conversationId.value_or(QString()) : QStringLiteral("wa:") + p.phone) == key;
    }, QStringLiteral("the thread of ") + key);
    return thread;
}

// Builds the list only. Nothing is opened until a walk is called with a Stage, so the walks keep
// no references to this function's locals.
QList<Shot> inbox()
{
    QList<Shot> out;
    out << shot(QStringLiteral("messages"), kLists, [](Stage& s) {
        // The inbox loads as the shell opens.
        s.arm();
        return s.shell();
    }, Desktop | Compact | NarrowDesktop);
    // The desktop rail opened beside the inbox: in the narrow window the rows have the least room.
    out << shot(QStringLiteral("messages-rail-open"), kStill, [](Stage& s) {
        s.arm();
        if (!s.shell()) return false;
        auto* desk = s.root()->findChild<MorvikHomePage*>();
        if (!desk) return s.fail(QStringLiteral("no desktop shell"));
        // Opened through the page's own method, so the walk doesn't depend on where the rail's
        // button is.
        desk->_setCollapsed(false);
        return true;
    }, Desktop | NarrowDesktop);
    // The compact shell's admin message, opened whole by a tap.
    out << shot(QStringLiteral("messages-admin-message-open"), kStill, [](Stage& s) {
        s.arm();
        if (!s.shell()) return false;
        MobileDashboard* shell = s.compactShell();
        if (!shell) return s.fail(QStringLiteral("no compact shell"));
        QWidget* banner = shell->adminBanner();
        // The banner can be visible before the layout has given it a size. The click needs an area
        // to land on, so both are waited for.
        return s.waitFor([&] { return banner->isVisible() && !banner->rect().isEmpty(); }, QStringLiteral("the admin message")) &&
               s.click(banner);
    }, Compact);
    out << shot(QStringLiteral("thread-control-characters"), kLoads, [](Stage& s) { return openThread(s, kControlNames) != nullptr; });
    out << shot(QStringLiteral("thread-line-breaks"), kStill, [](Stage& s) { return openThread(s, kLineBreaks) != nullptr; });
    out << shot(QStringLiteral("thread-arabic-draft"), kStill, [](Stage& s) { return openThread(s, kArabic) != nullptr; });
    out << shot(QStringLiteral("thread-instagram"), kLoads, [](Stage& s) { return openThread(s, kInstagram) != nullptr; });
    out << shot(QStringLiteral("thread-typed"), kStill, [](Stage& s) {
        ConversationPage* thread = openThread(s, kArabic);
        // openThread() returns as soon as the thread is visible. The text is set only after the
        // loading has ended, so the picture holds the messages as well as the draft.
        if (!thread || !s.waitFor([&] { return !thread->loading(); }, QStringLiteral("the thread"))) return false;
        thread->input()->setPlainText(kThreeLines);
        return true;
    });
    out << shot(QStringLiteral("thread-mode-sheet"), kStill, [](Stage& s) {
        ConversationPage* thread = openThread(s, kControlNames);
        if (!thread || !s.waitFor([&] { return !thread->loading(); }, QStringLiteral("the thread"))) return false;
        // The sheet is the badge's answer to a click, so the walk succeeds only once a dialog is
        // up.
        return s.click(thread->modeBadge()) && s.waitDialog();
    });
    return out;
}

// --- bulk messages ---

MessagesContactsPage* bulkChooser(Stage& s)
{
    // Tab 1 counts as ready only when its contacts are shown as a list. The walks that follow tick
    // rows by index and need them there.
    return settledTab<MessagesContactsPage>(s, 1, [](MessagesContactsPage* p) {
        return p->view(MessagesContactsPage::ContactsTab) == MessagesContactsPage::View::List;
    });
}

// Ticks contacts the backend rates cold, so that a send with a link meets the risk preview.
bool tickColdContacts(Stage& s, MessagesContactsPage* chooser, int count)
{
    // Which contacts are cold is the backend's judgement, so the walk asks for the bands of all
    // the contacts and ticks the first cold ones in the order of the rows.
    CCCheckListModel* model = chooser->listView(MessagesContactsPage::ContactsTab)->checkModel();
    QStringList phones;
    for (const auto& c : chooser->contacts()) phones << *c.username;
    const QFuture<ReplyMap> asked = APIService::reputationBands(phones);
    // result() blocks until there is one, so the walk first waits in the stage's own way, which
    // can also give up with a message.
    if (!s.waitFor([&] { return asked.isFinished(); }, QStringLiteral("the reputation bands"))) return false;
    const QJsonObject bands = asked.result().value(u"bands").toObject();
    int ticked = 0;
    for (int i = 0; i < model->rowCount() && ticked < count; ++i) {
        // Items that aren't rows have no contact to tick, and are passed over before rowAt() is
        // called.
        if (model->kindAt(i) != CCCheckListModel::ItemKind::Row) continue;
        const CCCheckListRow& row = model->rowAt(i);
        // The bands are keyed by phone and looked up by the row's second line, so that line has to
        // hold the phone exactly as it was sent. A phone without a band gives an empty string and
        // is skipped.
        if (bands.value(row.subtitle).toString() != u"cold") continue;
        model->toggle(row.key);
        ++ticked;
    }
    // With fewer than count ticked the walk stops here and gives the reason, instead of waiting
    // later for a preview that may not come.
    return ticked == count || s.fail(QStringLiteral("the fixture has too few cold contacts"));
}

// The compose bar (with recipients ticked) or the floating button (without) opens the send screen.
SendMessageScreen* compose(Stage& s, MessagesContactsPage* chooser)
{
    // The cast gives both branches of the conditional one type. With nobody ticked the bar isn't
    // visible and the button is taken.
    QWidget* opener = chooser->composeBar()->isVisible() ? static_cast<QWidget*>(chooser->composeBar()) : chooser->fab();
    if (!s.click(opener)) return nullptr;
    SendMessageScreen* screen = nullptr;
    // The screen can be on the navigator before it is visible, and the next steps click in it, so
    // both are waited for.
    s.waitFor([&] { return (screen = s.top<SendMessageScreen>()) && screen->isVisible(); }, QStringLiteral("the send screen"));
    return screen;
}

// The send screen with cold recipients and a message with a link, its send pressed: the risk preview.
bool riskPreview(Stage& s)
{
    MessagesContactsPage* chooser = bulkChooser(s);
    // Cold recipients and a link are both needed for the preview, so the walk ends if four of them
    // can't be ticked.
    if (!chooser || !tickColdContacts(s, chooser, 4)) return false;
    SendMessageScreen* screen = compose(s, chooser);
    if (!screen) return false;
    screen->messageField()->setPlainText(kMixed + QStringLiteral(" https://glow.example/offers"));
    // Arming waits until the message is in, so what counts are the requests that pressing send
    // causes.
    s.arm();
    // The button is waited for because it may be enabled only after the text has been taken in.
    // The dialog is asked for by name, so another one doesn't pass for the preview.
    return s.waitFor([&] { return screen->sendButton()->isEnabled(); }, QStringLiteral("the send button")) &&
           s.click(screen->sendButton()) && s.waitDialog(QStringLiteral("riskDialog"));
}

QList<Shot> bulk()
{
    QList<Shot> out;
    out << shot(QStringLiteral("bulk-contacts"), kLists, [](Stage& s) { return onTab(s, 1); }, Desktop | Compact | NarrowDesktop);
    out << shot(QStringLiteral("bulk-groups"), kLists, [](Stage& s) {
        if (!onTab(s, 1)) return false;
        auto* chooser = tabAs<MessagesContactsPage>(s);
        if (!chooser) return s.fail(QStringLiteral("no recipient chooser"));
        // The tab is switched without waiting for the contacts. onTab() has armed before this, so
        // the loads of both lists fall after the mark.
        chooser->showTab(MessagesContactsPage::GroupsTab);
        return true;
    });
    out << shot(QStringLiteral("bulk-ticked"), kStill, [](Stage& s) {
        MessagesContactsPage* chooser = bulkChooser(s);
        if (!chooser) return false;
        for (int i = 0; i < 4; ++i) chooser->_toggleContactSelection(i);
        // Ticking comes after the list has settled and arming after the ticking, so the list's own
        // load stays outside the mark.
        return s.arm();
    });
    out << shot(QStringLiteral("bulk-search"), kStill, [](Stage& s) {
        MessagesContactsPage* chooser = bulkChooser(s);
        if (!chooser) return false;
        chooser->setSearchText(QStringLiteral("حصة"));
        return s.arm();
    });
    out << shot(QStringLiteral("bulk-compose"), kStill, [](Stage& s) {
        MessagesContactsPage* chooser = bulkChooser(s);
        if (!chooser) return false;
        for (int i = 0; i < 6; ++i) chooser->_toggleContactSelection(i);
        s.arm();
        SendMessageScreen* screen = compose(s, chooser);
        if (!screen) return false;
        screen->messageField()->setPlainText(kThreeLines);
        return true;
    });
    out << shot(QStringLiteral("bulk-compose-numbers"), kStill, [](Stage& s) {
        MessagesContactsPage* chooser = bulkChooser(s);
        if (!chooser) return false;
        s.arm();
        SendMessageScreen* screen = compose(s, chooser);
        // Nobody is ticked, so compose() goes through the floating button, and the send screen has
        // to offer a field for typed numbers. The field is checked because it may be null.
        if (!screen || !screen->numbersField()) return s.fail(QStringLiteral("no numbers field"));
        screen->numbersField()->setPlainText(kNumbers);
        screen->messageField()->setPlainText(kMixed);
        return true;
    });
    out << shot(QStringLiteral("bulk-compose-attachment-sheet"), kStill, [](Stage& s) {
        MessagesContactsPage* chooser = bulkChooser(s);
        if (!chooser) return false;
        // One ticked contact is enough to send compose() through the compose bar.
        chooser->_toggleContactSelection(0);
        s.arm();
        return compose(s, chooser) && s.clickNamed(QStringLiteral("attachButton")) && s.waitDialog();
    });
    out << shot(QStringLiteral("bulk-compose-no-recipients"), kStill, [](Stage& s) {
        MessagesContactsPage* chooser = bulkChooser(s);
        if (!chooser) return false;
        s.arm();
        SendMessageScreen* screen = compose(s, chooser);
        if (!screen) return false;
        screen->messageField()->setPlainText(kMixed);
        // The message alone enables the button. Pressing it without recipients is answered by a
        // dialog, which is the picture.
        return s.waitFor([&] { return screen->sendButton()->isEnabled(); }, QStringLiteral("the send button")) &&
               s.click(screen->sendButton()) && s.waitDialog();
    });
    out << shot(QStringLiteral("bulk-risk-preview"), kStill, riskPreview);
    out << changing(shot(QStringLiteral("bulk-sent"), kStill, [](Stage& s) {
        if (!riskPreview(s)) return false;
        // The risk dialog stands over the send screen at this point, and top() still finds the
        // screen by its type.
        auto* screen = s.top<SendMessageScreen>();
        bool ended = false;
        // Connected before the button is pressed. A send that ended during the click would
        // otherwise go unseen and the wait would run out.
        QObject::connect(screen, &SendMessageScreen::sendEnded, screen, [&ended] { ended = true; });
        return s.clickNamed(QStringLiteral("riskPrimaryButton")) && s.waitFor([&] { return ended; }, QStringLiteral("the send"));
    }));
    return out;
}

// --- scheduled messages ---

CreateScheduledMessage* wizard(Stage& s)
{
    // The list of schedules has to finish loading first. Only then does the walk arm, so that the
    // wizard's requests aren't mixed with the list's.
    auto* list = settledTab<ScheduleMessagesListScreenPage>(s, 2, [](ScheduleMessagesListScreenPage* p) { return !p->isLoading(); });
    if (!list) return nullptr;
    s.arm();
    if (!s.click(list->fab())) return nullptr;
    CreateScheduledMessage* w = nullptr;
    s.waitFor([&] { return (w = s.top<CreateScheduledMessage>()) && w->isVisible(); }, QStringLiteral("the wizard"));
    return w;
}

// The wizard at its last step: a contact, the message, weekly on two days.
CreateScheduledMessage* wizardWhen(Stage& s)
{
    // Each step is waited for before the next action, because the same footer button serves them
    // all. Pressed too early, it would act on the step before. The steps count from 0: recipients,
    // message, time.
    CreateScheduledMessage* w = wizard(s);
    if (!w || !s.waitFor([&] { return !w->isBusy() && !w->contactsModel()->rows().isEmpty(); }, QStringLiteral("the wizard's contacts")))
        return nullptr;
    // The wait above has made sure there is at least one row, which first() requires.
    w->contactsModel()->toggle(w->contactsModel()->rows().first().key);
    if (!s.click(w->footerButton()) || !s.waitFor([&] { return w->currentStep() == 1; }, QStringLiteral("the message step"))) return nullptr;
    w->messageField()->setText(kThreeLines);
    if (!s.click(w->footerButton()) || !s.waitFor([&] { return w->currentStep() == 2; }, QStringLiteral("the time step"))) return nullptr;
    // The recurrence is chosen before its days. Date and time stay open here; pickDateAndTime()
    // fills them for the shots that need them.
    w->chooseRecurrence(QStringLiteral("weekly"));
    w->toggleDay(QStringLiteral("Monday"));
    w->toggleDay(QStringLiteral("Thursday"));
    w->setTimezone(QStringLiteral("America/Argentina/ComodRivadavia"));
    return w;
}

// The date and the time chosen in their pickers as the operator chooses them.
bool pickDateAndTime(Stage& s, CreateScheduledMessage* w)
{
    // The date goes first and then the time, through the same sequence: open, press OK, wait until
    // closed.
    for (const bool date : {true, false}) {
        if (date) w->selectDate();
        else w->selectTime();
        // OK is pressed without changing anything, so the value taken is the one the picker opens
        // with.
        if (!s.waitDialog(QStringLiteral("pickerDialog")) || !s.clickNamed(QStringLiteral("pickerOk"))) return false;
        // Both pickers carry the same name. Without this wait the date picker, still closing,
        // could be taken for the time picker in the second round.
        if (!s.waitFor([&] { return !s.shownDialog(QStringLiteral("pickerDialog")); }, QStringLiteral("the picker to close"))) return false;
    }
    return true;
}

QList<Shot> schedule()
{
    QList<Shot> out;
    out << shot(QStringLiteral("schedule"), kLists, [](Stage& s) { return onTab(s, 2); }, Desktop | Compact | NarrowDesktop);
    // wizard() returns once the page is visible, whether or not its contacts are there. The walks
    // below, which need the lists, wait for them separately.
    out << shot(QStringLiteral("schedule-new-recipients"), kLists, [](Stage& s) { return wizard(s) != nullptr; });
    out << shot(QStringLiteral("schedule-new-groups"), kStill, [](Stage& s) {
        CreateScheduledMessage* w = wizard(s);
        // The tab with the groups is chosen only after the wizard has stopped loading, so its rows
        // are in the picture.
        if (!w || !s.waitFor([&] { return !w->isBusy(); }, QStringLiteral("the wizard's lists"))) return false;
        w->selectTab(1);
        return true;
    });
    out << shot(QStringLiteral("schedule-new-typed-numbers"), kStill, [](Stage& s) {
        CreateScheduledMessage* w = wizard(s);
        if (!w || !s.waitFor([&] { return !w->isBusy(); }, QStringLiteral("the wizard's lists"))) return false;
        // Nobody ticked: the message step's box takes typed numbers, one a line.
        w->numbersBox()->setText(kNumbers);
        // The footer lets the wizard go on although no contact is ticked, because the numbers have
        // been filled in beforehand.
        return s.click(w->footerButton()) && s.waitFor([&] { return w->currentStep() == 1; }, QStringLiteral("the message step"));
    });
    out << shot(QStringLiteral("schedule-new-message"), kStill, [](Stage& s) {
        CreateScheduledMessage* w = wizard(s);
        // Not being busy isn't enough, as the list could have ended empty and first() below needs
        // a row.
        if (!w || !s.waitFor([&] { return !w->isBusy() && !w->contactsModel()->rows().isEmpty(); }, QStringLiteral("the contacts")))
            return false;
        w->contactsModel()->toggle(w->contactsModel()->rows().first().key);
        if (!s.click(w->footerButton()) || !s.waitFor([&] { return w->currentStep() == 1; }, QStringLiteral("the message step")))
            return false;
        w->messageField()->setText(kThreeLines);
        return true;
    });
    out << shot(QStringLiteral("schedule-new-when"), kStill, [](Stage& s) { return wizardWhen(s) != nullptr; });
    out << shot(QStringLiteral("schedule-new-date-picker"), kStill, [](Stage& s) {
        CreateScheduledMessage* w = wizardWhen(s);
        if (!w) return false;
        // The picker is left open, as it is the picture itself. Only pickDateAndTime() goes on to
        // close it.
        w->selectDate();
        return s.waitDialog(QStringLiteral("pickerDialog"));
    });
    out << shot(QStringLiteral("schedule-new-time-picker"), kStill, [](Stage& s) {
        CreateScheduledMessage* w = wizardWhen(s);
        if (!w) return false;
        w->selectTime();
        return s.waitDialog(QStringLiteral("pickerDialog"));
    });
    out << shot(QStringLiteral("schedule-new-chosen"), kStill, [](Stage& s) {
        CreateScheduledMessage* w = wizardWhen(s);
        return w && pickDateAndTime(s, w);
    });
    out << changing(shot(QStringLiteral("schedule-new-done"), kStill, [](Stage& s) {
        CreateScheduledMessage* w = wizardWhen(s);
        // At the last step the footer button creates the schedule, so the shot is marked as
        // changing data. The result dialog appears when the backend has answered or the attempt
        // has ended.
        return w && pickDateAndTime(s, w) && s.click(w->footerButton()) && s.waitDialog(QStringLiteral("scheduleResultDialog"));
    }));
    // After a new schedule the console goes on in the compact shell, at the window's size.
    out << changing(shot(QStringLiteral("schedule-new-then-compact-shell"), kStill, [](Stage& s) {
        CreateScheduledMessage* w = wizardWhen(s);
        if (!w || !pickDateAndTime(s, w) || !s.click(w->footerButton()) || !s.waitDialog(QStringLiteral("scheduleResultDialog")))
            return false;
        // Closing the result leads on to another route. The route's name is checked because the
        // window keeps its size, so the size can't tell the shells apart. The shot is taken on the
        // desktop only, where this is a change of shell.
        return s.clickNamed(QStringLiteral("okButton")) &&
               s.waitFor([&] { return s.nav()->currentRouteName() == MobileDashboard::kRouteName; }, QStringLiteral("the compact shell"));
    }, Desktop));
    return out;
}

// --- broadcast lists ---

ContactGroupsPage* listsPage(Stage& s)
{
    // Tab 3 with its load ended. It doesn't arm, as the forms and composers opened from here do so
    // themselves.
    return settledTab<ContactGroupsPage>(s, 3, [](ContactGroupsPage* p) { return !p->isLoading(); });
}

GroupFormDialog* groupForm(Stage& s)
{
    ContactGroupsPage* lists = listsPage(s);
    if (!lists) return nullptr;
    s.arm();
    // dialogOf() is needed because the form may be a window of its own or be drawn inside the
    // console.
    lists->_openCreateDialog();
    return dialogOf<GroupFormDialog>(s, QStringLiteral("the list form"));
}

// A list's composer, opened from its row (the fixture's lists stand first).
SendComposerPage* composer(Stage& s, int row)
{
    ContactGroupsPage* lists = listsPage(s);
    if (!lists) return nullptr;
    // Row 2 needs at least three lists, so a size equal to the row is already too small. The comma
    // records the failure and still returns null, since fail() doesn't return a pointer.
    if (lists->shownRows().size() <= row) return s.fail(QStringLiteral("too few lists")), nullptr;
    s.arm();
    if (!s.click(lists->shownRows().at(row))) return nullptr;
    // Returns as soon as the page is visible, while the list's members may still be loading. That
    // suits the shot of the loading page; the others use loadedComposer().
    SendComposerPage* page = nullptr;
    s.waitFor([&] { return (page = s.top<SendComposerPage>()) && page->isVisible(); }, QStringLiteral("the list's composer"));
    return page;
}

SendComposerPage* loadedComposer(Stage& s, int row)
{
    SendComposerPage* page = composer(s, row);
    // && binds tighter than the conditional, so the page is returned only if it was found and its
    // list has loaded. In either other case the result is null.
    return page && s.waitFor([&] { return !page->isLoadingGroup(); }, QStringLiteral("the list")) ? page : nullptr;
}

QList<Shot> broadcasts()
{
    QList<Shot> out;
    out << shot(QStringLiteral("broadcasts"), kLists, [](Stage& s) { return onTab(s, 3); }, Desktop | Compact | NarrowDesktop);
    out << shot(QStringLiteral("broadcasts-new-list"), kStill, [](Stage& s) { return groupForm(s) != nullptr; });
    out << shot(QStringLiteral("broadcasts-new-list-pasted"), kStill, [](Stage& s) {
        GroupFormDialog* form = groupForm(s);
        if (!form) return false;
        form->nameField()->setText(QStringLiteral("عميلات الحناء 🌿 Henna regulars of the spring season"));
        form->descriptionField()->setText(kMixed);
        // Mode 1 goes with the paste field, so it is set before that field is filled.
        form->_setRecipientMode(1);
        form->pasteField()->setText(kNumbers);
        return true;
    });
    out << shot(QStringLiteral("broadcasts-contact-picker"), kLists, [](Stage& s) {
        GroupFormDialog* form = groupForm(s);
        if (!form) return false;
        // groupForm() has already armed for the form. Arming again moves the mark to the picker,
        // whose requests are the ones this picture is about.
        s.arm();
        form->_openPicker();
        return s.waitFor([&] { return s.top<ContactPickerPage>() != nullptr; }, QStringLiteral("the contact picker"));
    });
    out << shot(QStringLiteral("broadcasts-contact-picker-ticked"), kStill, [](Stage& s) {
        GroupFormDialog* form = groupForm(s);
        if (!form) return false;
        form->_openPicker();
        ContactPickerPage* picker = nullptr;
        // The page alone doesn't do, since the contacts are ticked next and have to be loaded. A
        // picker that ends in another state lets the wait run out.
        if (!s.waitFor([&] { return (picker = s.top<ContactPickerPage>()) && picker->loadState() == ContactPickerPage::LoadState::Ready; },
                       QStringLiteral("the contacts")))
            return false;
        // Ticks five contacts, or all of them if there are fewer. They are named by phone, so the
        // order of the rows on screen doesn't matter.
        for (int i = 0; i < 5 && i < picker->contacts().size(); ++i) picker->_toggle(picker->contacts().at(i).phone);
        return s.arm();
    });
    out << shot(QStringLiteral("broadcasts-list-long-name"), kLoads, [](Stage& s) { return composer(s, 0) != nullptr; });
    out << shot(QStringLiteral("broadcasts-list-arabic"), kStill, [](Stage& s) { return loadedComposer(s, 1) != nullptr; });
    out << shot(QStringLiteral("broadcasts-list-typed"), kStill, [](Stage& s) {
        SendComposerPage* page = loadedComposer(s, 1);
        if (!page) return false;
        page->input()->setPlainText(kThreeLines);
        return true;
    });
    out << shot(QStringLiteral("broadcasts-list-one-line-typed"), kStill, [](Stage& s) {
        SendComposerPage* page = loadedComposer(s, 2);
        if (!page) return false;
        page->input()->setPlainText(QStringLiteral("One line"));
        return true;
    });
    out << shot(QStringLiteral("broadcasts-list-add-members"), kStill, [](Stage& s) {
        SendComposerPage* page = loadedComposer(s, 0);
        if (!page) return false;
        // Called once the list has loaded, so the sheet opens over the finished composer.
        page->_addMembers();
        return s.waitDialog(QStringLiteral("addMembersSheet"));
    });
    out << shot(QStringLiteral("broadcasts-paste-numbers"), kStill, [](Stage& s) {
        SendComposerPage* page = loadedComposer(s, 0);
        if (!page) return false;
        page->_addMembers();
        // The sheet comes first and its paste entry opens the dialog, so the sheet has to be up
        // before the entry can be clicked.
        if (!s.waitDialog(QStringLiteral("addMembersSheet")) || !s.clickNamed(QStringLiteral("sheet_paste"))) return false;
        auto* dialog = dialogOf<PasteNumbersDialog>(s, QStringLiteral("the paste dialog"));
        if (!dialog) return false;
        dialog->field()->setText(kNumbers);
        return true;
    });
    out << shot(QStringLiteral("broadcasts-edit-list"), kStill, [](Stage& s) {
        SendComposerPage* page = loadedComposer(s, 1);
        if (!page) return false;
        page->_edit();
        // Editing uses the same form as creating. No other form is open on this path, so finding
        // it by type is enough.
        return dialogOf<GroupFormDialog>(s, QStringLiteral("the edit form")) != nullptr;
    });
    out << changing(shot(QStringLiteral("broadcasts-list-sent"), kStill, [](Stage& s) {
        SendComposerPage* page = loadedComposer(s, 1);
        if (!page) return false;
        page->input()->setPlainText(kMixed);
        page->_send();
        // The bubble appears at once with the status Sending, so its presence proves nothing yet.
        // Any other status ends the wait, a failed send as well as a good one.
        return s.waitFor([&] { return !page->bubbles().isEmpty() && page->bubbles().first().status != SendComposerPage::Status::Sending; },
                         QStringLiteral("the send"));
    }));
    return out;
}

// --- the activity report ---

QList<Shot> activity()
{
    QList<Shot> out;
    out << shot(QStringLiteral("activity"), kLists, [](Stage& s) { return onTab(s, 4); }, Desktop | Compact | NarrowDesktop);
    out << shot(QStringLiteral("activity-filters"), kStill, [](Stage& s) {
        // Any body other than Loading counts as settled, so an empty report passes too. The
        // filters are opened after that, and arming last leaves the report's own requests outside
        // the mark.
        auto* page = settledTab<MessageReportPageList>(s, 4, [](MessageReportPageList* p) {
            return p->body() != MessageReportPageList::Body::Loading;
        });
        if (!page) return false;
        page->_toggleFilters();
        return s.arm();
    });
    return out;
}

// --- the settings hub and what it opens ---

bool hubPage(Stage& s, const QString& title) { return s.shell() && s.hubRow(title); }

KnowledgeHomePage* knowledgeHome(Stage& s)
{
    if (!hubPage(s, QStringLiteral("Knowledge Base"))) return nullptr;
    KnowledgeHomePage* home = nullptr;
    // The type rows and the test button are used next, so the home has to finish loading and not
    // merely be on top.
    s.waitFor([&] { return (home = s.top<KnowledgeHomePage>()) && !home->isLoading(); }, QStringLiteral("the knowledge home"));
    return home;
}

// With settled false this returns as soon as the list page is on top, for the picture of the list
// in its loading states. Walks that go on to the add button or a row pass true, since they need
// the loaded body.
KnowledgeTypeListPage* knowledgeList(Stage& s, const QString& type, bool settled)
{
    KnowledgeHomePage* home = knowledgeHome(s);
    if (!home) return nullptr;
    // Armed after the home has loaded and before the row is clicked, so only the list's requests
    // follow the mark.
    s.arm();
    if (!s.click(home->typeRow(type))) return nullptr;
    KnowledgeTypeListPage* list = nullptr;
    s.waitFor([&] {
        return (list = s.top<KnowledgeTypeListPage>()) && (!settled || list->body() != KnowledgeTypeListPage::Body::Loading);
    }, QStringLiteral("the list of ") + type);
    return list;
}

QList<Shot> settings()
{
    QList<Shot> out;
    out << shot(QStringLiteral("settings"), kLoads, [](Stage& s) { return onTab(s, 5); }, Desktop | Compact | NarrowDesktop);
    out << shot(QStringLiteral("settings-delete-account"), kStill, [](Stage& s) {
        // The hub is asked for only after the shell stands; otherwise the null stops the chain
        // below before anything is clicked.
        SettingsPage* hub = s.shell() ? s.hub() : nullptr;
        return hub && s.arm() && s.click(hub->deleteButton()) && s.waitDialog(QStringLiteral("deleteConfirmDialog"));
    });
    // The first text ends the shot's name and the second is the title of the row on the hub.
    // hubRow() finds the row by that title, so the two have to stay the same.
    const QList<std::pair<QString, QString>> pages{
        {"contacts", "Contacts"}, {"campaigns", "Campaigns"}, {"analytics", "Analytics"},
        {"business-profile", "Business Profile"}, {"knowledge", "Knowledge Base"}, {"ai-assistant", "AI Assistant"},
        {"instagram", "Instagram"}, {"webhook", "Incoming Webhook"}};
    // The title is captured by value, because the walks run after this function has returned and
    // its local list is gone.
    for (const auto& [name, title] : pages)
        out << shot(QStringLiteral("settings-") + name, kLists, [title](Stage& s) { return hubPage(s, title); });
    out << shot(QStringLiteral("settings-message-interval"), kStill, [](Stage& s) {
        return hubPage(s, QStringLiteral("Message Interval Settings"));
    });
    out << shot(QStringLiteral("settings-contacts-search"), kStill, [](Stage& s) {
        if (!hubPage(s, QStringLiteral("Contacts"))) return false;
        auto* search = s.top<CCSearchField>();
        if (!search) return s.fail(QStringLiteral("no search field"));
        // Typed through type() because the word is Arabic, which QTest's key clicks can't enter.
        type(search->controller(), QStringLiteral("حصة"));
        return true;
    });
    out << shot(QStringLiteral("settings-ai-assistant-consent"), kStill, [](Stage& s) {
        if (!hubPage(s, QStringLiteral("AI Assistant"))) return false;
        AiSettingsPage* page = nullptr;
        // The switch is clicked only after the page has loaded its settings. Turning it on asks
        // for consent first, and that dialog is the picture.
        return s.waitFor([&] { return (page = s.top<AiSettingsPage>()) && !page->isLoading(); }, QStringLiteral("the switches")) &&
               s.click(page->autoReplyRow()->switchButton()) && s.waitDialog(QStringLiteral("autoReplyConsentDialog"));
    });
    out << shot(QStringLiteral("settings-business-profile-saved"), kStill, [](Stage& s) {
        if (!hubPage(s, QStringLiteral("Business Profile"))) return false;
        BusinessProfilePage* page = nullptr;
        // Saving before the profile has loaded would send fields that aren't filled yet, so the
        // load is waited for.
        if (!s.waitFor([&] { return (page = s.top<BusinessProfilePage>()) && !page->isLoading(); }, QStringLiteral("the profile")))
            return false;
        return s.click(page->saveButton()) && s.waitFor([&] { return !page->isSaving(); }, QStringLiteral("the save"));
    });

    // The knowledge base: each type's list, a new item's form and the fixture's item in its form.
    for (const KnowledgeTypeMeta& meta : KnowledgeTypes::all()) {
        // A copy for the walks to capture, as they run long after this loop.
        const QString type = meta.type;
        // Shot names use dashes, so a type written a_b becomes knowledge-a-b. replace() changes
        // the string it is called on, hence the temporary copy that leaves type as the backend
        // knows it.
        const QString base = QStringLiteral("knowledge-") + QString(type).replace(QLatin1Char('_'), QLatin1Char('-'));
        out << shot(base, kLists, [type](Stage& s) { return knowledgeList(s, type, false) != nullptr; });
        out << shot(base + QStringLiteral("-new"), kStill, [type](Stage& s) {
            KnowledgeTypeListPage* list = knowledgeList(s, type, true);
            return list && s.click(list->addButton()) &&
                   s.waitFor([&] { return s.top<KnowledgeItemFormPage>() != nullptr; }, QStringLiteral("the form"));
        });
        out << shot(base + QStringLiteral("-edit"), kStill, [type](Stage& s) {
            KnowledgeTypeListPage* list = knowledgeList(s, type, true);
            // The rows are checked before first() is called on them. The fixture needs one item of
            // each type for these shots.
            if (!list || list->rows().isEmpty()) return s.fail(QStringLiteral("no item to edit"));
            return s.click(list->rows().first()) &&
                   s.waitFor([&] { return s.top<KnowledgeItemFormPage>() != nullptr; }, QStringLiteral("the form"));
        });
    }
    out << shot(QStringLiteral("knowledge-test"), kStill, [](Stage& s) {
        KnowledgeHomePage* home = knowledgeHome(s);
        return home && s.arm() && s.click(home->testButton()) &&
               s.waitFor([&] { return s.top<TestYourAiPage>() != nullptr; }, QStringLiteral("the test page"));
    });
    out << shot(QStringLiteral("knowledge-test-typed"), kStill, [](Stage& s) {
        KnowledgeHomePage* home = knowledgeHome(s);
        TestYourAiPage* page = nullptr;
        // The test page asks nothing until a question is run, so here it is armed at its opening
        // and only typed into.
        if (!home || !s.arm() || !s.click(home->testButton()) ||
            !s.waitFor([&] { return (page = s.top<TestYourAiPage>()) != nullptr; }, QStringLiteral("the test page")))
            return false;
        page->questionField()->setPlainText(QStringLiteral("كم سعر صبغة الشعر؟"));
        return true;
    });
    out << shot(QStringLiteral("knowledge-test-answered"), kStill, [](Stage& s) {
        KnowledgeHomePage* home = knowledgeHome(s);
        TestYourAiPage* page = nullptr;
        if (!home || !s.click(home->testButton()) ||
            !s.waitFor([&] { return (page = s.top<TestYourAiPage>()) != nullptr; }, QStringLiteral("the test page")))
            return false;
        page->questionField()->setPlainText(QStringLiteral("How much is a keratin treatment? كم السعر؟"));
        // Armed just before the run, so the mark takes in the answer's requests and not those of
        // opening the two pages.
        s.arm();
        // Not running is also true before the run has begun, so results are asked for as well.
        // Only both together mean the answer is there.
        return s.click(page->runButton()) &&
               s.waitFor([&] { return !page->isRunning() && !page->results().isEmpty(); }, QStringLiteral("the answer"));
    });
    return out;
}

// --- signing in and linking ---

LoginPage* signInPage(Stage& s)
{
    // The session is ended before the console opens, so that it starts at the sign-in page and not
    // in a shell.
    if (!s.signOut() || !s.console()) return nullptr;
    LoginPage* page = nullptr;
    s.waitFor([&] { return (page = s.top<LoginPage>()) && page->isVisible(); }, QStringLiteral("the sign-in page"));
    return page;
}

// The gate, or in the compact window the compact shell over it, each running its linking flow.
bool linkingScreen(Stage& s)
{
    if (!s.console()) return false;
    // The compact shell is pushed straight onto the navigator, since without a linked account the
    // usual way through the gate doesn't lead there.
    if (s.compact()) s.nav()->push(new MobileDashboard, MobileDashboard::kRouteName);
    return true;
}

// One condition for both window sizes: shows() gets the linking view and whether the retry row is
// offered, read from the compact shell or from the gate.
bool linkingView(Stage& s, const std::function<bool(QrLinkState::View, bool retry)>& shows)
{
    // A code shown is decoded in the decoder's process: the picture is taken once it has answered.
    const auto decoded = [](auto* panel) { return !panel || !panel->codeImage() || panel->codeImage()->settled(); };
    return s.waitFor([&] {
        if (s.compact()) {
            MobileDashboard* shell = s.compactShell();
            // isHidden() tells whether the row itself was hidden, whatever its parents do, whereas
            // isVisible() would also be false while a parent isn't shown. A missing row counts as
            // no retry.
            return shell && shows(shell->view(), shell->retryRow() && !shell->retryRow()->isHidden()) &&
                   decoded(shell->authorizationWidget());
        }
        // The cast gives null while another page is current, and the wait goes on until the gate
        // is there.
        auto* gate = qobject_cast<DashboardPage*>(s.currentPage());
        return gate && shows(gate->view(), gate->retryRow() && !gate->retryRow()->isHidden()) &&
               decoded(gate->authorizationWidget());
    }, QStringLiteral("the linking view"));
}

QList<Shot> signIn()
{
    QList<Shot> out;
    out << shot(QStringLiteral("sign-in"), kStill, [](Stage& s) { return signInPage(s) && s.arm(); });
    out << shot(QStringLiteral("sign-in-required"), kStill, [](Stage& s) {
        LoginPage* page = signInPage(s);
        // Both fields are left empty, so the click brings up the lines that say they are required.
        // Nothing else is filled in on the way.
        return page && s.arm() && s.click(page->loginButton()) &&
               s.waitFor([&] { return !page->instanceError()->isHidden(); }, QStringLiteral("the required lines"));
    });
    out << shot(QStringLiteral("sign-in-refused"), kStill, [](Stage& s) {
        LoginPage* page = signInPage(s);
        if (!page) return false;
        // The instance is the backend's real one and only the token is wrong, so the refusal is
        // about the token. Both are plain ASCII, which keyClicks() can type.
        QTest::keyClicks(page->instanceField(), s.backend().instanceId());
        QTest::keyClicks(page->tokenField(), QStringLiteral("not-the-token"));
        s.arm();
        return s.click(page->loginButton()) && s.waitDialog();
    });
    out << shot(QStringLiteral("sign-in-plain-http"), kStill, [](Stage& s) {
        // A backend on another host named with plain http: nothing is sent, the page says why.
        AppConfig::setApiBaseUrl(QUrl(QStringLiteral("http://backend.example/")));
        // The address is set before the console opens, so the sign-in page works with it from the
        // start.
        LoginPage* page = signInPage(s);
        if (!page) return false;
        QTest::keyClicks(page->instanceField(), s.backend().instanceId());
        QTest::keyClicks(page->tokenField(), s.backend().token());
        // The instance and token are the right ones, so the address alone is the reason for the
        // message. No reply is waited for, as none is asked.
        return s.arm() && s.click(page->loginButton());
    });
    out << shot(QStringLiteral("linking"), kStill, [](Stage& s) {
        // The account is unlinked before the console opens, so that the linking flow begins as
        // soon as the screen stands.
        return s.unlinked() && linkingScreen(s) && s.arm() &&
               linkingView(s, [](QrLinkState::View v, bool) { return v == QrLinkState::View::Linking; });
    });
    out << shot(QStringLiteral("linking-waiting"), kStill, [](Stage& s) {
        // The code is slow to come: the stand-by notice.
        s.backend().control(QStringLiteral("faults"), {{"method", "GET"}, {"path", "instance/qrCode"}, {"hangMs", 600000}});
        // The request for the code is held for ten minutes, far longer than a shot takes, so the
        // stage is told that a request will still be open.
        s.expectHanging();
        s.silentSocket();
        // The fault is in place before the screen opens, because the linking flow may ask for the
        // code as soon as it starts.
        return linkingScreen(s) && s.arm() && linkingView(s, [](QrLinkState::View v, bool) { return v == QrLinkState::View::Waiting; });
    });
    out << shot(QStringLiteral("linking-no-code"), kStill, [](Stage& s) {
        s.backend().control(QStringLiteral("faults"), {{"method", "GET"}, {"path", "instance/qrCode"}, {"status", 500},
                                                      {"body", QJsonObject{{"message", "Service temporarily unavailable"}}}});
        s.silentSocket();
        // The view isn't looked at; the retry row alone shows that the failed request has been
        // taken in.
        return linkingScreen(s) && s.arm() && linkingView(s, [](QrLinkState::View, bool retry) { return retry; });
    });
    return out;
}

} // namespace

QList<Shot> catalogue()
{
    // The order of the shots: signing in and linking first, then the tabs from left to right by
    // index, with the settings and the pages they open last.
    return signIn() + inbox() + bulk() + schedule() + broadcasts() + activity() + settings();
}

} // namespace screens
