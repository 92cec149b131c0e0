// The risk preview: its reader on awkward replies, the warning rule, and the dialog's texts, chips
// and buttons for each form of preview; the dialog's closing paths.
#include "widgets/dialogs/risk_assessment_dialog.h"

#include "platform/modal_barrier.h"
#include "support/await.h"
#include "support/dialog_probes.h"
#include "support/qt_printers.h"
#include "support/screenshots.h"
#include "support/test_window.h"
#include "theme/app_colors.h"
#include "widgets/cc_buttons.h"
#include "widgets/cc_pill.h"

#include <QApplication>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Follows a risk preview from JSON text to a dialog on the test window. The read helper turns a
// literal into a CampaignPreview, which feeds every test and screenshot here. The record tests pin
// how odd values are read and when a warning is due, and the text tests call RiskDialog's static
// functions without opening a window. The fixture tests open the dialog through
// showRiskAssessmentDialog, close it and wait for its future of bool. Malformed JSON parses to an
// empty object, so a typo in a literal shows up as default values and not as a parse error.
CampaignPreview read(const char* json) { return CampaignPreview::fromMap(QJsonDocument::fromJson(QByteArray(json)).object()); }

} // namespace

TEST(CampaignPreviewRecord, ReadsEachKeyTolerantly)
{
    const CampaignPreview p = read(R"({"recipientsTotal":3.9,"cold":7.9,"neutral":"4","warm":-1.5,"excluded":true,
                                       "riskLevel":"high","reasons":["a",2,null],"dripProjectedDays":6,
                                       "dripPacingOn":"true","forceDrip":true,"other":1})");
    // Fractions are cut toward zero, so 3.9 gives 3 and 7.9 gives 7.
    EXPECT_EQ(p.recipientsTotal, 3);
    EXPECT_EQ(p.cold, 7);
    EXPECT_EQ(p.neutral, 0);  // a text is not a count
    // Cutting toward zero makes -1.5 into -1, where rounding down would give -2. Negative counts
    // are kept, not raised to zero.
    EXPECT_EQ(p.warm, -1);
    EXPECT_EQ(p.excluded, 0);
    EXPECT_EQ(p.riskLevel, "HIGH");
    // Each element becomes text; a null stays in the list as the word "null" instead of being
    // dropped.
    EXPECT_EQ(p.reasons, (QStringList{"a", "2", "null"}));
    EXPECT_EQ(p.dripProjectedDays, 6);
    EXPECT_FALSE(p.dripPacingOn);  // only the JSON true
    EXPECT_TRUE(p.forceDrip);

    // A null level falls back to LOW and reasons that are not an array give an empty list, so the
    // whole record equals a default one.
    const CampaignPreview empty = read(R"({"riskLevel":null,"reasons":"x"})");
    EXPECT_EQ(empty, CampaignPreview{});
    EXPECT_EQ(empty.riskLevel, "LOW");
    EXPECT_TRUE(empty.reasons.isEmpty());
    // A number as the level is turned into text, not replaced by the default.
    EXPECT_EQ(read(R"({"riskLevel":3})").riskLevel, "3");
}

// Fewer than two recipients never warn in these cases, even at EXTREME with 50 cold. Of 9
// recipients, 4 cold do not warn but 5 do, and the same holds for excluded. The two are judged
// apart: 4 cold and 4 excluded make 8 of 9 and still do not warn. One projected drip day is enough
// for two recipients.
TEST(CampaignPreviewRecord, WarnsOnlyForRiskyPreviewsOfTwoOrMore)
{
    struct Case {
        const char* json;
        bool warns;
    } cases[] = {
        {R"({"recipientsTotal":3,"riskLevel":"low"})", false},
        {R"({"recipientsTotal":1,"riskLevel":"EXTREME","cold":50})", false},
        {R"({"recipientsTotal":2,"riskLevel":"MEDIUM"})", true},
        {R"({"recipientsTotal":9,"cold":4,"excluded":4})", false},
        {R"({"recipientsTotal":9,"cold":5})", true},
        {R"({"recipientsTotal":9,"excluded":5})", true},
        {R"({"recipientsTotal":2,"dripProjectedDays":1})", true},
        {R"({"recipientsTotal":2,"dripPacingOn":true,"forceDrip":true})", false},  // flags alone do not warn
        {R"({})", false},
    };
    for (const Case& c : cases) EXPECT_EQ(read(c.json).shouldWarn(), c.warns) << c.json;
}

TEST(RiskDialogTexts, EachFormOfPreview)
{
    // Shared by the cases that end in the general warning; the last one puts a sentence with its
    // cold count in front.
    const QString ban = "Sending the same message to many cold contacts at once can get your WhatsApp number banned.";
    // The label and the wording come from different inputs. MEDIUM is shown as LOW RISK in green,
    // while forceDrip alone changes the title, body and button. In the EXTREME case 3 cold and 2
    // neutral give "5 here", and 6 projected days reach the button; without days both fall back to
    // general wording.
    struct Case {
        const char* json;
        QString label;
        QColor tone;
        QString title;
        QString body;
        QString primary;
        bool clock;
        // Expected in display order: recipients, cold, excluded, active. A count of zero gets no
        // chip, and neutral contacts get none even when present, as the EXTREME case shows.
        QStringList chips;
    } cases[] = {
        {R"({"recipientsTotal":2,"riskLevel":"MEDIUM"})", "LOW RISK", AppColors::green, "Before you send", ban,
         "Send anyway", false, {"2 recipients"}},
        {R"({"recipientsTotal":8,"riskLevel":"EXTREME","cold":3,"neutral":2,"forceDrip":true,"dripProjectedDays":6})",
         "EXTREME RISK", AppColors::rose, "High-risk content detected",
         "This message matches the pattern WhatsApp bans for: identical content sent to many people who have never "
         "replied (5 here). To keep your number safe it will be sent over about 6 days instead of all at once.",
         "Drip it · ~6 days", true, {"8 recipients", "3 cold"}},
        {R"({"recipientsTotal":8,"riskLevel":"HIGH","forceDrip":true})", "HIGH RISK", AppColors::amber,
         "High-risk content detected",
         "This message matches the pattern WhatsApp bans for: identical content sent to many people who have never "
         "replied. To keep your number safe it will be sent gradually instead of all at once.",
         "Send safely", true, {"8 recipients"}},
        {R"({"recipientsTotal":4,"riskLevel":"HIGH","dripPacingOn":true,"dripProjectedDays":1,"warm":4})", "HIGH RISK",
         AppColors::amber, "Protecting your number", ban, "Send safely", true, {"4 recipients", "4 active"}},
        {R"({"recipientsTotal":20,"riskLevel":"HIGH","dripPacingOn":true,"cold":12,"excluded":2})", "HIGH RISK",
         AppColors::amber, "Protecting your number",
         "12 of these contacts have never replied to you. To avoid a ban they will be messaged gradually, while "
         "contacts who have replied are sent right away.",
         "Send safely", true, {"20 recipients", "12 cold", "2 excluded"}},
        {R"({"recipientsTotal":9,"cold":1})", "LOW RISK", AppColors::green, "Before you send",
         "1 of these contacts have never replied to you. " + ban, "Send anyway", false, {"9 recipients", "1 cold"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const CampaignPreview p = read(c.json);
        EXPECT_EQ(RiskDialog::_riskLabel(p.riskLevel), c.label);
        EXPECT_EQ(RiskDialog::_riskColor(p.riskLevel), c.tone);
        EXPECT_EQ(RiskDialog::_title(p), c.title);
        EXPECT_EQ(RiskDialog::_body(p), c.body);
        EXPECT_EQ(RiskDialog::_primaryLabel(p), c.primary);
        EXPECT_EQ(RiskDialog::pacingApplies(p), c.clock);
        QStringList chips;
        for (const RiskChip& chip : RiskDialog::_statsLine(p)) chips << chip.text;
        EXPECT_EQ(chips, c.chips);
    }
    const QList<RiskChip> tones = RiskDialog::_statsLine(read(R"({"recipientsTotal":9,"cold":1,"excluded":1,"warm":1})"));
    // Stops the test if a chip is missing, since the lines below index all four.
    ASSERT_EQ(tones.size(), 4);
    EXPECT_EQ(tones[0].color, AppColors::ink);
    EXPECT_EQ(tones[1].color, AppColors::amber);
    EXPECT_EQ(tones[2].color, AppColors::rose);
    EXPECT_EQ(tones[3].color, AppColors::green);
    // Counts near the integer limit are summed without wrapping.
    EXPECT_TRUE(RiskDialog::_body(read(R"({"forceDrip":true,"cold":2147483647,"neutral":2147483647})"))
                    .contains("(4294967294 here)"));
}

class RiskDialogTest : public WindowTest {
protected:
    // A failed assertion can leave a dialog open, so dialogs are deleted first, while the window
    // they were opened on still exists.
    void TearDown() override
    {
        testutil::deleteDialogs();
        WindowTest::TearDown();
    }
    // Gives null both when no such dialog is shown and when the one found is not a RiskDialog, so
    // callers assert on it before use.
    static RiskDialog* shown() { return qobject_cast<RiskDialog*>(testutil::shownDialog("riskDialog")); }
};

TEST_F(RiskDialogTest, OnlyThePrimaryButtonGivesTrue)
{
    // Three reasons are given so that the limit of two shown can be seen to work.
    const CampaignPreview preview = read(R"({"recipientsTotal":5,"riskLevel":"HIGH","reasons":["one","two","three"]})");
    enum class Close { Primary, Cancel, CloseIcon, Barrier, Escape };
    for (Close how : {Close::Primary, Close::Cancel, Close::CloseIcon, Close::Barrier, Close::Escape}) {
        // Names the failing way by its number, from 0 for the primary button to 4 for Escape.
        SCOPED_TRACE(int(how));
        QFuture<bool> answer = showRiskAssessmentDialog(&window, preview);
        RiskDialog* dialog = shown();
        ASSERT_TRUE(dialog);
        ASSERT_TRUE(dialog->barrier());
        // The card is the whole window, its corners cut away: nothing of it needs a compositor.
        EXPECT_EQ(dialog->width(), RiskDialog::kMaxWidth);
        EXPECT_FALSE(dialog->testAttribute(Qt::WA_TranslucentBackground));
        // The corner lies outside the window's mask and the centre inside it, so the mask does cut
        // the card's shape and is not simply empty.
        EXPECT_FALSE(dialog->mask().contains(QPoint(0, 0)));
        EXPECT_TRUE(dialog->mask().contains(dialog->rect().center()));
        // Only the first two reasons show.
        QStringList reasons;
        for (QWidget* row : dialog->findChildren<QWidget*>("riskReason"))
            reasons << row->findChild<QLabel*>()->text();
        EXPECT_EQ(reasons, (QStringList{"one", "two"}));
        switch (how) {
        case Close::Primary: dialog->findChild<QAbstractButton*>("riskPrimaryButton")->click(); break;
        case Close::Cancel: dialog->findChild<QAbstractButton*>("riskCancelButton")->click(); break;
        case Close::CloseIcon: dialog->findChild<QAbstractButton*>("riskCloseButton")->click(); break;
        case Close::Barrier:
            QTest::mouseClick(dialog->barrier(), Qt::LeftButton, {}, QPoint(3, 3));
            break;
        case Close::Escape: {
            // sendEvent delivers at once and does not take the event over, so it can live on the
            // stack. The braces keep it local to this case.
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(dialog, &esc);
            break;
        }
        }
        ASSERT_TRUE(testutil::waitFor([&] { return answer.isFinished(); }));
        // True comes from the primary button alone; the other four ways must all finish the future
        // with false, not leave it open.
        EXPECT_EQ(answer.result(), how == Close::Primary);
    }
}

TEST_F(RiskDialogTest, ReasonsFollowTheirOwnDirection)
{
    QFuture<bool> answer = showRiskAssessmentDialog(
        &window, read(R"({"recipientsTotal":5,"riskLevel":"EXTREME","reasons":["مرحبا بكم","plain"]})"));
    RiskDialog* dialog = shown();
    ASSERT_TRUE(dialog);
    const auto rows = dialog->findChildren<QWidget*>("riskReason");
    ASSERT_EQ(rows.size(), 2);
    // Direction is set per row from its own text: the Arabic reason turns its row while the plain
    // one and the dialog itself stay left to right.
    EXPECT_EQ(rows[0]->layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(rows[1]->layoutDirection(), Qt::LeftToRight);
    EXPECT_EQ(dialog->layoutDirection(), Qt::LeftToRight);
    EXPECT_EQ(dialog->findChild<CCPill*>("riskPill")->options().label, "EXTREME RISK");
    EXPECT_EQ(RiskDialog::kBarrier, QColor(0, 0, 0, 158));
    // Closing from code must complete the future as well, just as the buttons do.
    dialog->reject();
    ASSERT_TRUE(testutil::waitFor([&] { return answer.isFinished(); }));
}

namespace {
// The dialog is built without a parent and nothing here deletes it, so it passes to whoever
// receives the pointer.
QWidget* dialogShot(const char* json)
{
    auto* dialog = new RiskDialog(nullptr, read(json));
    dialog->setWindowFlag(Qt::Window, false);
    return dialog;
}
} // namespace

// MEDIUM shows the LOW RISK pill, and the third reason is there to be left out of the picture.
CC_SCREENSHOT(RiskDialogBeforeYouSend, 460, 420)
{
    return dialogShot(R"({"recipientsTotal":12,"riskLevel":"MEDIUM","cold":6,"warm":3,
                          "reasons":["Most recipients have never replied","Identical text to every recipient","third"]})");
}
// All four chips appear together here: recipients, cold, excluded and active.
CC_SCREENSHOT(RiskDialogProtecting, 460, 440)
{
    return dialogShot(R"({"recipientsTotal":40,"riskLevel":"HIGH","cold":12,"excluded":2,"warm":20,
                          "dripPacingOn":true,"dripProjectedDays":3,"reasons":["Cold recipients are paced"]})");
}
// The forced drip adds cold and neutral, so the body speaks of 240 contacts (200 + 40) and about 6
// days. The Arabic reason lays its row out from the right.
CC_SCREENSHOT(RiskDialogHighRiskContent, 460, 460)
{
    return dialogShot(R"({"recipientsTotal":300,"riskLevel":"EXTREME","cold":200,"neutral":40,"excluded":9,
                          "forceDrip":true,"dripProjectedDays":6,"reasons":["مرحبا: محتوى متطابق"]})");
}
