// A field that stays editable while its text is on its way: once the send is accepted only what
// was typed since the press stays, wherever and however it was typed, with the cursor among it; a
// send that was not accepted leaves the field as it is.
#include "widgets/sent_text_mark.h"

#include <QPlainTextEdit>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Runs SentTextMark against a live QPlainTextEdit. The field is filled, take() marks the text it
// holds, more edits follow, and then sent() cuts out what is left of the marked text or release()
// gives the mark up. The first test walks a table of edits with a new field for each row. The
// second keeps one field, so its later steps build on the text left by the earlier ones.
void moveTo(QPlainTextEdit& field, int position)
{
    QTextCursor c = field.textCursor();
    c.setPosition(position);
    field.setTextCursor(c);
}

TEST(SentTextMark, AnAcceptedSendLeavesOnlyWhatWasTypedSinceThePress)
{
    const struct {
        const char* name;
        QString atPress;
        std::function<void(QPlainTextEdit&)> meanwhile;
        QString left;
        // Position expected after sent(), counted in the text that stays: " plus" has five
        // characters, so 5.
        int cursor;
    } cases[] = {
        {"nothing typed", "Second held", [](QPlainTextEdit&) {}, "", 0},
        {"typed at the end", "Second held",
         [](QPlainTextEdit& f) {
             f.moveCursor(QTextCursor::End);
             QTest::keyClicks(&f, " plus");
         },
         " plus", 5},
        {"typed before it", "Second held",
         [](QPlainTextEdit& f) {
             f.moveCursor(QTextCursor::Start);
             QTest::keyClicks(&f, "Hi ");
         },
         "Hi ", 3},
        {"typed inside it", "Second held",
         [](QPlainTextEdit& f) {
             // Position 6 lies between "Second" and the space, giving "Second!! held". The marked
             // text now stands on both sides of the new one, and both parts must go.
             moveTo(f, 6);
             QTest::keyClicks(&f, "!!");
         },
         "!!", 2},
        {"the sent words typed again", "held",
         [](QPlainTextEdit& f) {
             // The field reads "held held": a search for the sent words could not tell the two
             // apart.
             f.moveCursor(QTextCursor::End);
             QTest::keyClicks(&f, " held");
         },
         " held", 5},
        {"a new line and more", "First line",
         [](QPlainTextEdit& f) {
             f.moveCursor(QTextCursor::End);
             QTest::keyClick(&f, Qt::Key_Return);
             QTest::keyClicks(&f, "next");
         },
         "\nnext", 5},
        {"part of it deleted, then typing", "Second held",
         [](QPlainTextEdit& f) {
             f.moveCursor(QTextCursor::End);
             // Two presses leave "Second he", and typing makes it "Second help!". The deleted "ld"
             // must not be counted again, or the cut would eat into "p!".
             QTest::keyClick(&f, Qt::Key_Backspace);
             QTest::keyClick(&f, Qt::Key_Backspace);
             QTest::keyClicks(&f, "p!");
         },
         "p!", 2},
        {"all of it typed over", "Open on Friday?",
         [](QPlainTextEdit& f) {
             f.selectAll();
             QTest::keyClicks(&f, "And on Saturday?");
         },
         "And on Saturday?", 16},
        {"all of it set anew", "Open on Friday?", [](QPlainTextEdit& f) { f.setPlainText("And on Saturday?"); },
         "And on Saturday?", 0},
        {"pasted into it", "Second held",
         [](QPlainTextEdit& f) {
             moveTo(f, 7);
             f.insertPlainText("more ");
         },
         "more ", 5},
        {"from an empty field", "",
         [](QPlainTextEdit& f) { QTest::keyClicks(&f, "typed"); }, "typed", 5},
    };
    for (const auto& c : cases) {
        QPlainTextEdit field;
        field.setPlainText(c.atPress);
        // With nothing typed, the cursor has to come from the end of the old text back to 0.
        field.moveCursor(QTextCursor::End);
        SentTextMark mark(&field);
        mark.take();
        c.meanwhile(field);
        mark.sent();
        EXPECT_EQ(field.toPlainText(), c.left) << c.name;
        EXPECT_EQ(field.textCursor().position(), c.cursor) << c.name;
        EXPECT_FALSE(mark.holding()) << c.name;
    }
}

TEST(SentTextMark, ASendNotAcceptedLeavesEverythingAndIsNotTakenLater)
{
    QPlainTextEdit field;
    field.setPlainText("Second held");
    SentTextMark mark(&field);
    mark.take();
    field.moveCursor(QTextCursor::End);
    QTest::keyClicks(&field, " plus");
    mark.release();
    EXPECT_EQ(field.toPlainText(), "Second held plus");
    // An acceptance that comes after the release takes nothing.
    mark.sent();
    EXPECT_EQ(field.toPlainText(), "Second held plus");

    // The removal is one undo step.
    mark.take();
    // The cursor is still at the end from before, so the field reads "Second held plus!" and the
    // mark covers everything but the "!".
    QTest::keyClicks(&field, "!");
    mark.sent();
    EXPECT_EQ(field.toPlainText(), "!");
    field.undo();
    EXPECT_EQ(field.toPlainText(), "Second held plus!");
}

} // namespace
