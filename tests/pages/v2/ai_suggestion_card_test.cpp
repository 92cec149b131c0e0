// The AI draft card: verdict, reasons and action row by draft; one action at a time; editing.
#include "pages/v2/ai_suggestion_card.h"

#include "platform/future_utils.h"
#include "support/await.h"
#include "support/qt_printers.h"
#include "theme/app_colors.h"
#include "widgets/text_block.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QCoreApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPromise>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Builds AI draft cards from JSON and checks what they show and which host callbacks they fire.
// Each draft goes through PendingSuggestion::fromJson, so missing or mistyped fields are tested
// along with the card. A failed parse is reported, and an empty suggestion lets the test go on.
// Helpers read the card by object name, while Host hands out futures that stay pending until the
// test ends them, which exposes the busy state. The cards are never shown on screen, so the checks
// ask isHidden() and not isVisible().
PendingSuggestion draft(const QJsonObject& json)
{
    auto s = PendingSuggestion::fromJson(json);
    EXPECT_TRUE(s.has_value());
    return s.value_or(PendingSuggestion{});
}

// Builds a draft's `safety` object: the verdict and its reason codes. A draft that carries one is
// judged by it and not by its match flags.
QJsonObject safety(const QString& verdict, const QStringList& reasons)
{
    return {{"verdict", verdict}, {"reasons", QJsonArray::fromStringList(reasons)}};
}

// Looks the row up by object name on each call, so no caller holds on to a layout while the card
// changes its buttons.
QLayout* actionLayout(AiSuggestionCard& card)
{
    return card.findChild<QWidget*>("actions")->layout();
}

// The action row as drawn, from the leading edge: "filled:Send", "gap:8", "icon:Edit", ...
QStringList actionRow(AiSuggestionCard& card)
{
    QStringList out;
    QLayout* row = actionLayout(card);
    for (int i = 0; i < row->count(); ++i) {
        QLayoutItem* item = row->itemAt(i);
        // Style and label come from the `actionKind` property and the accessible name, so buttons
        // that show just an icon can be told apart too. An item without a widget is taken as a gap
        // and written with its width.
        if (QWidget* w = item->widget())
            out << w->property("actionKind").toString() + ":" + w->accessibleName();
        else if (item->spacerItem())
            out << "gap:" + QString::number(item->spacerItem()->sizeHint().width());
    }
    return out;
}

// Finds a button of the current row by its accessible name. The row differs between reading and
// editing, so a label such as "Send edited" is found only while the card is being edited.
QAbstractButton* action(AiSuggestionCard& card, const QString& label)
{
    QLayout* row = actionLayout(card);
    // Gaps have no widget; qobject_cast turns their null into null, and the loop passes over them.
    for (int i = 0; i < row->count(); ++i)
        if (auto* b = qobject_cast<QAbstractButton*>(row->itemAt(i)->widget()); b && b->accessibleName() == label)
            return b;
    ADD_FAILURE() << "no action " << label.toStdString();
    return nullptr;
}

// Collects the texts that would be seen. A block counts as hidden when it or its direct parent was
// hidden explicitly. isVisible() would be false for each block here, because the card itself is
// never shown.
QStringList texts(QWidget& root, const char* name)
{
    QStringList out;
    for (auto* t : root.findChildren<TextBlock*>(name))
        if (!t->isHidden() && !t->parentWidget()->isHidden()) out << t->text();
    return out;
}

// Host callbacks whose futures the test resolves; records what was called.
struct Host {
    QStringList calls;
    // Holds just the latest action's future; a new call replaces it. That is enough because the
    // card runs one action at a time.
    std::shared_ptr<cc::Deferred<void>> pending;

    // Logs the call and returns an unfinished future, so the card stays busy until finish() is
    // called.
    QFuture<void> start(const QString& what)
    {
        calls << what;
        pending = std::make_shared<cc::Deferred<void>>();
        return pending->future();
    }
    // Resolves the future, then runs pending events so that a queued reaction in the card has
    // happened before the next check. Call it only after an action has started, since `pending` is
    // null before that.
    void finish()
    {
        pending->resolve();
        QCoreApplication::processEvents();
    }
    // The order of the members matters: send, regenerate, dismiss, handoff. The lambdas keep a
    // pointer to this Host, so it must outlive the card; the tests declare it first, and locals
    // are destroyed in reverse order.
    AiSuggestionCard::Callbacks callbacks()
    {
        return {
            [this](const QString& text, bool edited) {
                return start("send " + text + (edited ? " edited" : " unedited"));
            },
            [this] { return start("regenerate"); },
            [this] { return start("dismiss"); },
            [this] { return start("handoff"); },
        };
    }
};

// The English reason texts are shared by several tests, which compare them letter for letter, dash
// included.
const QString kLow = "Low match with your knowledge — review carefully";
const QString kUngrounded = "The AI wasn't sure your knowledge answered this";

} // namespace

// One table covers both ways to a verdict: taken from `safety`, or worked out from the match flags
// when there is none. Each case checks accent, row and reasons together, since they must agree.
TEST(AiSuggestionCard, VerdictAccentReasonsAndActionsByDraft)
{
    // The filled button is the recommended action. A strong draft leads with Send; the other two
    // rows lead with Handoff and offer Send as a weaker, outlined button, placed second or last.
    const QStringList strongRow = {"filled:Send", "gap:8", "icon:Edit", "icon:Regenerate", "icon:Dismiss",
                                   "icon:Handoff"};
    const QStringList weakRow = {"filled:Handoff", "gap:8", "outlined:Send", "gap:4", "icon:Edit",
                                 "icon:Regenerate", "icon:Dismiss"};
    const QStringList handoffRow = {"filled:Handoff", "gap:8", "icon:Edit", "icon:Regenerate", "icon:Dismiss",
                                    "gap:4", "outlined:Send"};
    struct Case {
        const char* name;
        QJsonObject json;
        QColor accent;
        QStringList row;
        QStringList reasons;
    };
    // Without `safety`, a weak match gives amber, the weak row and the low-match reason. The
    // ungrounded reason is added for a real false only: "yes" is no boolean, counts as unknown and
    // adds nothing. An unknown verdict such as "review" takes the handoff row but the gold accent,
    // and an unknown code such as "other_code" gives no line.
    const QList<Case> cases = {
        {"no safety, weak match, ungrounded", {{"strongMatch", false}, {"grounded", false}}, AppColors::amber, weakRow,
         {kLow, kUngrounded}},
        {"no safety, strong and grounded", {{"strongMatch", true}, {"grounded", true}}, AppColors::gold, strongRow, {}},
        {"no safety, grounded unknown", {{"strongMatch", false}, {"grounded", "yes"}}, AppColors::amber, weakRow, {kLow}},
        {"strong verdict, no reasons", {{"safety", safety("strong", {})}}, AppColors::gold, strongRow, {}},
        {"own safety wins over the match flags", {{"strongMatch", false}, {"grounded", false}, {"safety", safety("strong", {})}},
         AppColors::gold, strongRow, {}},
        {"handoff rule", {{"safety", safety("handoff", {"handoff_rule:refund"})}}, AppColors::rose, handoffRow,
         {"Matches your handoff rule: refund"}},
        {"unknown verdict: handoff set in gold", {{"safety", safety("review", {"unverified_number", "other_code"})}},
         AppColors::gold, handoffRow, {"Contains a number not found in your knowledge"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Host host;
        AiSuggestionCard card(draft(c.json), false, host.callbacks());
        EXPECT_EQ(card.accent(), c.accent);
        EXPECT_EQ(actionRow(card), c.row);
        EXPECT_EQ(texts(card, "reasonText"), c.reasons);
        // The container has to be hidden when there are no reasons, so that an empty box takes up
        // no space.
        EXPECT_EQ(card.findChild<QWidget*>("reasons")->isHidden(), c.reasons.isEmpty());
    }
}

// The first half calls the static translation directly, the second goes through cards with
// different language tags. Five codes give four lines in the order of the codes, because the
// unknown one is dropped.
TEST(AiSuggestionCard, ReasonLinesInEnglishOrArabicAfterTheDraftsLanguage)
{
    const QStringList codes = {"handoff_rule:refund policy", "low_retrieval_score", "ungrounded", "unverified_number",
                               "something_else"};
    EXPECT_EQ(AiSuggestionCard::reasonLines(codes, false),
              (QStringList{"Matches your handoff rule: refund policy", kLow, kUngrounded,
                           "Contains a number not found in your knowledge"}));
    // Only the fixed wording is translated. What follows "handoff_rule:" was written by the user
    // and stays as it is, here "refund policy" after an Arabic lead.
    EXPECT_EQ(AiSuggestionCard::reasonLines(codes, true),
              (QStringList{QString::fromUtf8("تطابق قاعدة التحويل: ") + "refund policy",
                           QString::fromUtf8("تطابق ضعيف مع معرفتك — راجِع بعناية"),
                           QString::fromUtf8("الذكاء الاصطناعي لم يكن متأكداً أن معرفتك تجيب على هذا"),
                           QString::fromUtf8("يحتوي على رقم غير موجود في معرفتك")}));

    for (const char* lang : {"ar", "AR", "ar-SA", "en", "fr", "Arabic"}) {
        SCOPED_TRACE(lang);
        // The language is matched by prefix, ignoring case, so "AR" and "ar-SA" count as Arabic,
        // and so does the word "Arabic". "fr" falls back to English.
        const bool arabic = QString(lang).toLower().startsWith("ar");
        // No `grounded` flag is given, so the weak match is the single reason and exactly one line
        // is expected.
        AiSuggestionCard card(draft({{"language", lang}, {"strongMatch", false}}));
        const QStringList shown = texts(card, "reasonText");
        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ(shown.first(), arabic ? QString::fromUtf8("تطابق ضعيف مع معرفتك — راجِع بعناية") : kLow);
        const auto dir = arabic ? Qt::RightToLeft : Qt::LeftToRight;
        // The direction has to be right on the container, the line and the text. If one of them
        // kept the default, the mark and the words of an Arabic reason would be laid out in
        // different directions.
        EXPECT_EQ(card.findChild<QWidget*>("reasons")->layoutDirection(), dir);
        EXPECT_EQ(card.findChild<QWidget*>("reasonLine")->layoutDirection(), dir);
        EXPECT_EQ(card.findChild<TextBlock*>("reasonText")->direction(), dir);
    }
}

// Three cards: a full one, one with a single knowledge item and no score, and one with no
// knowledge at all.
TEST(AiSuggestionCard, HeaderChipsTextDirectionAndGroundedList)
{
    AiSuggestionCard card(draft({{"text", QString::fromUtf8("مرحبا بك")},
                                 {"language", "ar-SA"},
                                 {"topScore", 0.8349},
                                 {"knowledgeItemsUsed", QJsonArray{QJsonObject{{"title", "Refunds"}, {"score", 0.5}},
                                                                   QJsonObject{{"title", QString::fromUtf8("الشحن")}},
                                                                   QJsonObject{{"title", "Hours"}, {"score", 0.256}}}}}));
    // The language tag is shown in capitals, and the score is cut to two decimals: 0.8349 reads
    // 0.83.
    EXPECT_EQ(card.findChild<QLabel*>("languageChip")->text(), "AR-SA");
    EXPECT_EQ(card.findChild<QLabel*>("matchChip")->text(), "MATCH 0.83");
    EXPECT_EQ(card.findChild<TextBlock*>("draftText")->direction(), Qt::RightToLeft);

    auto* toggle = card.findChild<QAbstractButton*>("groundedToggle");
    ASSERT_TRUE(toggle);
    EXPECT_EQ(toggle->text(), "Grounded in 3 knowledge items");
    EXPECT_TRUE(texts(card, "groundedTitle").isEmpty());  // closed at first
    toggle->click();
    // Runs pending deferred deletes, so widgets dropped with deleteLater() are really gone.
    // Otherwise findChildren() could still return them beside the new ones.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(card.isGroundedOpen());
    EXPECT_EQ(texts(card, "groundedTitle"), (QStringList{"Refunds", QString::fromUtf8("الشحن"), "Hours"}));
    QStringList scores;
    for (auto* s : card.findChildren<QLabel*>("groundedScore")) scores << s->text();
    // Three items but two scores: the second has none and gets no label, not a zero. 0.256 is
    // rounded to 0.26.
    EXPECT_EQ(scores, (QStringList{"0.50", "0.26"}));
    const auto titles = card.findChildren<TextBlock*>("groundedTitle");
    // Each title takes its direction from its own text, whatever the language of the draft, so an
    // Arabic title stands right to left between two English ones.
    EXPECT_EQ(titles[0]->direction(), Qt::LeftToRight);
    EXPECT_EQ(titles[1]->direction(), Qt::RightToLeft);

    AiSuggestionCard one(draft({{"text", "Hello"}, {"knowledgeItemsUsed", QJsonArray{QJsonObject{{"title", "A"}}}}}));
    // The singular wording needs a count of exactly 1.
    EXPECT_EQ(one.findChild<QAbstractButton*>("groundedToggle")->text(), "Grounded in 1 knowledge item");
    EXPECT_TRUE(one.findChild<QLabel*>("matchChip")->isHidden());
    EXPECT_EQ(one.findChild<TextBlock*>("draftText")->direction(), Qt::LeftToRight);

    AiSuggestionCard none(draft({{"text", "Hello"}}));
    EXPECT_TRUE(none.findChild<QWidget*>("grounded")->isHidden());
    // Without knowledge the toggle is not created at all, while the container around it exists and
    // is hidden.
    EXPECT_FALSE(none.findChild<QAbstractButton*>("groundedToggle"));
}

// The second constructor argument makes the card read-only. Its knowledge list starts open, and
// clicking the toggle does not close it.
TEST(AiSuggestionCard, ReadOnlyHasNoActionsAndTheListStaysOpen)
{
    AiSuggestionCard card(draft({{"knowledgeItemsUsed", QJsonArray{QJsonObject{{"title", "A"}}}}}), true);
    EXPECT_TRUE(card.findChild<QWidget*>("actions")->isHidden());
    // The row must be empty as well as hidden, so no button is left that code or a shortcut could
    // still trigger.
    EXPECT_EQ(actionLayout(card)->count(), 0);
    EXPECT_TRUE(card.isGroundedOpen());
    card.findChild<QAbstractButton*>("groundedToggle")->click();
    EXPECT_TRUE(card.isGroundedOpen());
    // A newer draft is shown at once: a read-only card never edits.
    card.setSuggestion(draft({{"text", "next"}, {"aiRequestId", "r2"}}));
    EXPECT_EQ(card.shownSuggestion().text, "next");
}

TEST(AiSuggestionCard, OneActionAtATime)
{
    Host host;
    AiSuggestionCard card(draft({{"text", "Hi there"}, {"strongMatch", true}}), false, host.callbacks());
    // Host's future stays open after this click, so the checks that follow see the card in the
    // middle of an action.
    action(card, "Send")->click();
    EXPECT_EQ(host.calls, (QStringList{"send Hi there unedited"}));
    EXPECT_EQ(card.busyAction(), "send");
    EXPECT_FALSE(action(card, "Send")->isEnabled());  // shows its spinner

    // While the send is pending every other control is inert.
    for (const char* label : {"Regenerate", "Dismiss", "Handoff", "Edit", "Send"}) action(card, label)->click();
    EXPECT_EQ(host.calls.size(), 1);
    EXPECT_FALSE(card.isEditing());

    // Once the future ends the busy name is empty again and another action may start; Regenerate
    // is then tried to prove it.
    host.finish();
    EXPECT_EQ(card.busyAction(), "");
    EXPECT_TRUE(action(card, "Send")->isEnabled());
    action(card, "Regenerate")->click();
    EXPECT_EQ(host.calls.last(), "regenerate");
    EXPECT_EQ(card.busyAction(), "regenerate");
    host.finish();
    // The card never hides itself or changes its draft after an action.
    EXPECT_EQ(card.shownSuggestion().text, "Hi there");
}

// Covers two endings other than success: the host's future fails, or the card is deleted while the
// host is still working.
TEST(AiSuggestionCard, FailedCallbackClearsTheBusyMarkAndAGoneCardIgnoresTheEnd)
{
    QPromise<void> failing;
    // A QPromise has to be started before it can report. setException() stores the error and
    // finish() then ends the future; the card must take that as the end of the action and clear
    // its busy mark.
    failing.start();
    AiSuggestionCard::Callbacks cb;
    cb.onDismiss = [&] { return failing.future(); };
    AiSuggestionCard card(draft({}), false, cb);
    action(card, "Dismiss")->click();
    EXPECT_EQ(card.busyAction(), "dismiss");
    failing.setException(std::make_exception_ptr(std::runtime_error("offline")));
    failing.finish();
    EXPECT_TRUE(testutil::waitFor([&] { return card.busyAction().isEmpty(); }, 1000));

    cc::Deferred<void> later;
    // The callbacks are given by position, so the third one is dismiss. The other three are left
    // empty.
    auto* gone = new AiSuggestionCard(draft({}), false, {{}, {}, [&] { return later.future(); }, {}});
    action(*gone, "Dismiss")->click();
    delete gone;
    later.resolve();
    // Gives a late reaction time to run after the card has gone. There is nothing to compare: the
    // test passes if it gets through this without a crash.
    testutil::spin(20);  // nothing may touch the deleted card
}

// A missing callback shows differently by button style. The filled button is disabled, while icon
// and outlined buttons keep their look and ignore the click. Only regenerate is set, so any
// recorded call would be a mistake.
TEST(AiSuggestionCard, MissingCallbacks)
{
    Host host;
    AiSuggestionCard::Callbacks cb;
    cb.onRegenerate = [&] { return host.start("regenerate"); };
    AiSuggestionCard strong(draft({{"strongMatch", true}}), false, cb);
    EXPECT_FALSE(action(strong, "Send")->isEnabled());  // looks and acts disabled
    EXPECT_TRUE(action(strong, "Dismiss")->isEnabled());  // looks enabled, does nothing
    action(strong, "Dismiss")->click();
    action(strong, "Handoff")->click();
    EXPECT_TRUE(host.calls.isEmpty());
    // A click without a callback must not mark the card busy, because no future would ever come to
    // clear the mark.
    EXPECT_EQ(strong.busyAction(), "");

    // An empty draft has no strong match, so Handoff is the filled button here and Send the
    // outlined one. The roles are swapped compared with the card above.
    AiSuggestionCard weak(draft({}), false, cb);
    EXPECT_FALSE(action(weak, "Handoff")->isEnabled());
    EXPECT_TRUE(action(weak, "Send")->isEnabled());  // outlined: same look, ignores the tap
    action(weak, "Send")->click();
    EXPECT_TRUE(host.calls.isEmpty());
}

// The text is trimmed before it is compared and sent. "  Hi there\n" becomes "Hi there", equals
// the draft and is reported as unedited, while the trimmed "Thanks, see you soon!" differs and is
// reported as edited. Blank text calls nothing.
TEST(AiSuggestionCard, EditThenSendReportsWhetherTheTextChanged)
{
    struct Case {
        QString field;
        QString expected;  // "" means nothing is sent
    };
    const QList<Case> cases = {
        {"  Thanks, see you soon!  ", "send Thanks, see you soon! edited"},
        {"  Hi there\n", "send Hi there unedited"},
        {"   \n ", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field.toStdString());
        Host host;
        AiSuggestionCard card(draft({{"text", "Hi there"}, {"strongMatch", true}}), false, host.callbacks());
        action(card, "Edit")->click();
        ASSERT_TRUE(card.isEditing());
        auto* field = card.findChild<QPlainTextEdit*>("editField");
        // Editing starts from the draft's own text, and the row shrinks to sending the edit or
        // cancelling it.
        EXPECT_EQ(field->toPlainText(), "Hi there");
        EXPECT_EQ(actionRow(card), (QStringList{"filled:Send edited", "gap:8", "icon:Cancel edit"}));
        field->setPlainText(c.field);
        action(card, "Send edited")->click();
        EXPECT_EQ(host.calls, c.expected.isEmpty() ? QStringList{} : QStringList{c.expected});
        // finish() needs a started action, so the blank cases must skip it: no send was made and
        // there is no future to resolve.
        if (!c.expected.isEmpty()) {
            host.finish();
            EXPECT_TRUE(card.isEditing());  // a send does not leave editing
        }
    }
}

// Typing changes the direction at once, by the content of the field. An empty field has nothing to
// judge by and falls back to the draft, which is Arabic here, so it turns right to left again.
TEST(AiSuggestionCard, EditFieldDirectionFollowsItsTextOrTheDraft)
{
    AiSuggestionCard card(draft({{"text", QString::fromUtf8("شكرا")}, {"strongMatch", true}}), false,
                          {[](const QString&, bool) { return cc::readyFuture(); }, {}, {}, {}});
    action(card, "Edit")->click();
    auto* field = card.findChild<QPlainTextEdit*>("editField");
    EXPECT_EQ(field->document()->defaultTextOption().textDirection(), Qt::RightToLeft);
    field->setPlainText("Thanks");
    EXPECT_EQ(field->document()->defaultTextOption().textDirection(), Qt::LeftToRight);
    field->clear();  // empty: the draft's direction
    EXPECT_EQ(field->document()->defaultTextOption().textDirection(), Qt::RightToLeft);
}

// A draft is new when its request id differs from the one shown. During an edit it is held back
// behind a chip so the user's text is not lost; outside an edit it replaces the old one directly.
TEST(AiSuggestionCard, NewerDraftWaitsWhileEditing)
{
    Host host;
    const auto first = draft({{"text", "First"}, {"aiRequestId", "r1"}, {"strongMatch", true}});
    AiSuggestionCard card(first, false, host.callbacks());

    // Same request id, other text: nothing changes.
    card.setSuggestion(draft({{"text", "Changed"}, {"aiRequestId", "r1"}}));
    EXPECT_EQ(card.shownSuggestion().text, "First");

    action(card, "Edit")->click();
    auto* field = card.findChild<QPlainTextEdit*>("editField");
    field->setPlainText("My edit");
    // The waiting draft has another verdict, so the checks after the chip is clicked can tell that
    // accent and row were adopted with it, not just the text.
    card.setSuggestion(draft({{"text", "Second"}, {"aiRequestId", "r2"}, {"safety", safety("handoff", {})}}));
    EXPECT_EQ(card.shownSuggestion().text, "First");
    EXPECT_EQ(field->toPlainText(), "My edit");
    EXPECT_TRUE(card.hasNewerWaiting());
    auto* chip = card.findChild<QAbstractButton*>("newerChip");
    EXPECT_FALSE(chip->isHidden());

    // Clicking the chip gives up the edit and adopts the waiting draft. Both the editing state and
    // the chip must be gone afterwards.
    chip->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(card.isEditing());
    EXPECT_FALSE(card.hasNewerWaiting());
    EXPECT_TRUE(chip->isHidden());
    EXPECT_EQ(card.shownSuggestion().text, "Second");
    EXPECT_EQ(card.accent(), AppColors::rose);
    EXPECT_EQ(actionRow(card).first(), "filled:Handoff");

    // Not editing: a newer draft is shown at once; Cancel edit drops the edited text.
    card.setSuggestion(draft({{"text", "Third"}, {"aiRequestId", "r3"}}));
    EXPECT_EQ(card.shownSuggestion().text, "Third");
    action(card, "Edit")->click();
    // This uses the pointer found during the first edit, so the test also relies on the card
    // keeping one edit field instead of building a new one for each edit.
    field->setPlainText("scrap");
    action(card, "Cancel edit")->click();
    EXPECT_FALSE(card.isEditing());
    EXPECT_EQ(card.shownSuggestion().text, "Third");
    EXPECT_EQ(card.findChild<TextBlock*>("draftText")->text(), "Third");
}

// Drafts follow one another on a live thread: the card changes what differs and keeps the rest,
// buttons included, and a draft of another verdict still gets that verdict's row, accent and reasons.
TEST(AiSuggestionCard, ANewDraftIsShownInPlace)
{
    // Makes a list of one item with a given title, so two drafts can share the same knowledge or
    // differ in just that.
    const auto knowledge = [](const QString& title) { return QJsonArray{QJsonObject{{"title", title}, {"score", 0.5}}}; };
    Host host;
    AiSuggestionCard card(draft({{"aiRequestId", "a"}, {"text", "One"}, {"language", "en"}, {"topScore", 0.9},
                                 {"knowledgeItemsUsed", knowledge("Refunds")}, {"safety", safety("strong", {})}}),
                          false, host.callbacks());
    card.findChild<QAbstractButton*>("groundedToggle")->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Remembers the buttons by pointer. Comparing the same list after the next draft shows whether
    // the row was kept or rebuilt; a rebuilt row would look the same but hold other objects.
    const QList<QAbstractButton*> buttons = card.findChild<QWidget*>("actions")->findChildren<QAbstractButton*>(
        QString(), Qt::FindDirectChildrenOnly);
    // The chip's style follows the accent. It is expected unchanged for the next strong draft,
    // different for the weak one, and back to this value for the last strong one.
    const QString chipStyle = card.findChild<QLabel*>("languageChip")->styleSheet();
    const QStringList strongRow = actionRow(card);

    // Text, language and score change while verdict and knowledge stay, so the labels must be
    // updated but the buttons must not be replaced.
    card.setSuggestion(draft({{"aiRequestId", "b"}, {"text", "Two"}, {"language", "fr"}, {"topScore", 0.5},
                              {"knowledgeItemsUsed", knowledge("Refunds")}, {"safety", safety("strong", {})}}));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(card.findChild<TextBlock*>("draftText")->text(), "Two");
    EXPECT_EQ(card.findChild<QLabel*>("languageChip")->text(), "FR");
    EXPECT_EQ(card.findChild<QLabel*>("matchChip")->text(), "MATCH 0.50");
    EXPECT_EQ(card.findChild<QLabel*>("languageChip")->styleSheet(), chipStyle);
    EXPECT_EQ(card.findChild<QWidget*>("actions")->findChildren<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly),
              buttons);
    EXPECT_EQ(actionRow(card), strongRow);
    EXPECT_EQ(texts(card, "groundedTitle"), QStringList{"Refunds"});
    // The kept button must send the new draft's text. One still bound to the old draft would send
    // "One".
    action(card, "Send")->click();
    EXPECT_EQ(host.calls, QStringList{"send Two unedited"});
    host.finish();

    // Another verdict, other knowledge: the list stays open with the new items.
    card.setSuggestion(draft({{"aiRequestId", "c"}, {"text", "Three"}, {"knowledgeItemsUsed", knowledge("Hours")},
                              {"safety", safety("weak", {"low_retrieval_score"})}}));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(card.accent(), AppColors::amber);
    EXPECT_EQ(actionRow(card), (QStringList{"filled:Handoff", "gap:8", "outlined:Send", "gap:4", "icon:Edit",
                                            "icon:Regenerate", "icon:Dismiss"}));
    EXPECT_EQ(texts(card, "reasonText"), QStringList{kLow});
    // The list was opened on the first draft and is not touched again, so finding the new title
    // here shows that it stayed open while its content changed.
    EXPECT_EQ(texts(card, "groundedTitle"), QStringList{"Hours"});
    EXPECT_NE(card.findChild<QLabel*>("languageChip")->styleSheet(), chipStyle);
    EXPECT_TRUE(card.findChild<QLabel*>("matchChip")->isHidden());

    // Goes back to strong with neither reasons nor knowledge, to check that what the weak draft
    // added is taken away again.
    card.setSuggestion(draft({{"aiRequestId", "d"}, {"text", "Four"}, {"safety", safety("strong", {})}}));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(card.accent(), AppColors::gold);
    EXPECT_EQ(actionRow(card), strongRow);
    EXPECT_TRUE(card.findChild<QWidget*>("reasons")->isHidden());
    EXPECT_TRUE(card.findChild<QWidget*>("grounded")->isHidden());
    EXPECT_EQ(card.findChild<QLabel*>("languageChip")->styleSheet(), chipStyle);
}
