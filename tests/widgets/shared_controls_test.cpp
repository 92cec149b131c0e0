// The controls the business pages share: the switch that only asks, chips, the labelled text field,
// the snack bar tones, and the date and time pickers' own dialogs.
#include "platform/overlay_host.h"
#include "theme/app_colors.h"
#include "widgets/cc_chip.h"
#include "widgets/cc_snack.h"
#include "widgets/cc_switch.h"
#include "widgets/cc_text_field.h"
#include "widgets/dialogs/cc_date_time_pickers.h"

#include "support/await.h"
#include "support/test_window.h"
#include "support/widget_probes.h"
#include "theme/command_center_theme.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

namespace {

// Drives the shared controls with mouse, key and drop events and checks what comes back through
// callbacks, futures, colours and geometry. Tests that need a live widget use a WindowTest fixture
// and put it in its window; those of static layout and paint functions need none. Typing goes
// through typeText, which typeLines repeats with Return between the lines. Where a test loops over
// cases with a new widget for each, it deletes the widget at the end of the round, so the next one
// starts in a window without it.
class SharedControls : public WindowTest {};

// Types text as a keyboard would (QTest::keyClicks takes Latin letters only).
void typeText(QWidget* input, const QString& text)
{
    // One press carries the whole string, so the input gets it as a single edit. sendEvent
    // delivers at once, which lets the event live on the stack.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
    QApplication::sendEvent(input, &press);
}

// ---- CCSwitch

TEST_F(SharedControls, ASwitchTapAsksForTheOtherValueAndShowsOnlyWhatThePageSets)
{
    QList<bool> asked;
    auto* toggle = new CCSwitch({false, AppColors::green, [&](bool on) { asked.append(on); }, "Auto-reply"}, &window);
    toggle->show();
    QTest::mouseClick(toggle, Qt::LeftButton);
    QTest::keyClick(toggle, Qt::Key_Space);
    // Both taps ask for true, because the switch still stands at false after the first one. Had it
    // flipped itself, the second would have asked for false.
    EXPECT_EQ(asked, (QList<bool>{true, true}));
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_EQ(toggle->shownPosition(), 0);

    // The backend said yes: the page sets the value.
    toggle->setOptions({true, AppColors::green, [&](bool on) { asked.append(on); }, "Auto-reply"});
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_EQ(toggle->shownPosition(), 1);
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_EQ(asked.last(), false);

    // Inactive while saving: taps ask nothing.
    toggle->setEnabled(false);
    QTest::mouseClick(toggle, Qt::LeftButton);
    // Two asks for true and one for false; the tap on the disabled switch adds none.
    EXPECT_EQ(asked.size(), 3);
    EXPECT_EQ(toggle->accessibleName(), "Auto-reply");
}

TEST(SwitchGeometry, TheThumbRunsFromTheStartToTheEndAndMirrors)
{
    const QRectF track(0, 0, CCSwitch::trackWidth, CCSwitch::trackHeight);
    // The thumb keeps 3 px from the track's edge at both ends, and right to left swaps the ends.
    EXPECT_EQ(CCSwitch::thumbRect(track, 0).left(), 3);
    EXPECT_EQ(CCSwitch::thumbRect(track, 1).right(), track.right() - 3);
    EXPECT_EQ(CCSwitch::thumbRect(track, 0, Qt::RightToLeft).right(), track.right() - 3);
    EXPECT_EQ(CCSwitch::thumbRect(track, 2), CCSwitch::thumbRect(track, 1));  // clamped
}

// ---- CCChip

TEST_F(SharedControls, AChipTapsOrRemovesAndNeverChoosesItself)
{
    int taps = 0, removes = 0;
    CCChip::Options options;
    options.label = "Marketing Team";
    options.onTap = [&] { ++taps; };
    options.onRemove = [&] { ++removes; };
    auto* chip = new CCChip(options, &window);
    chip->resize(chip->sizeHint());
    chip->show();
    // The click points come from the static layout at the chip's real size, so each click lands in
    // the part it is meant for even if the font changes the widths.
    const CCChip::Layout geometry = CCChip::layout(QSizeF(chip->size()), options);
    QTest::mouseClick(chip, Qt::LeftButton, {}, geometry.label.center().toPoint());
    QTest::mouseClick(chip, Qt::LeftButton, {}, geometry.remove.center().toPoint());
    // One click each: a click on the remove part must not count as a tap as well.
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(removes, 1);
    EXPECT_FALSE(chip->isChecked());
    chip->setFocus();
    // The keyboard's way to remove, which needs the focus set just before.
    QTest::keyClick(chip, Qt::Key_Delete);
    EXPECT_EQ(removes, 2);

    // Without actions it is a plain label that takes no tap.
    chip->setOptions({"7 days"});
    EXPECT_FALSE(chip->isEnabled());
}

TEST(ChipGeometry, PartsFollowTheLabelsScriptAndSquareChipsCentre)
{
    CCChip::Options latin;
    latin.label = "Weekly";
    latin.icon = Icon::group;
    latin.onRemove = [] {};
    const QSizeF size = CCChip::sizeFor(latin);
    CCChip::Layout l = CCChip::layout(size, latin);
    // Left to right the order is icon, label, remove, with gaps between them and the last part
    // still inside the chip.
    EXPECT_LT(l.icon.right(), l.label.left());
    EXPECT_LT(l.label.right(), l.remove.left());
    EXPECT_LE(l.remove.right(), size.width());

    CCChip::Options arabic = latin;
    // Only the label differs from the Latin chip and no direction is passed in, so the mirrored
    // order can come from nothing but the label's letters.
    arabic.label = QString::fromUtf8("العائلة");
    l = CCChip::layout(CCChip::sizeFor(arabic), arabic);
    EXPECT_GT(l.icon.left(), l.label.right());
    EXPECT_GT(l.label.left(), l.remove.right());

    CCChip::Options day;
    day.label = "Mon";
    day.square = true;
    const QSizeF square = CCChip::sizeFor(day);
    EXPECT_EQ(square.width(), square.height());
    l = CCChip::layout(square, day);
    // One pixel of slack leaves room for rounding in the label's rectangle.
    EXPECT_NEAR(l.label.center().x(), square.width() / 2, 1);
}

TEST(ChipPaint, ChosenSolidIsGoldAndRestingIsCream)
{
    CCChip::Options options;
    options.label = "Daily";
    options.look = CCChip::Look::Solid;
    const QSizeF size = CCChip::sizeFor(options);
    // Paints the chip off screen at a given selection, 0 for resting and 1 for chosen, and reads
    // one pixel 4 px in from the left at half height, where the fill is expected rather than the
    // label.
    auto probe = [&](qreal selection) {
        QImage image(size.toSize(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        CCChip::paint(p, CCChip::layout(size, options), options, selection);
        // Painting has to be finished before the image is read.
        p.end();
        return image.pixelColor(4, int(size.height() / 2));
    };
    EXPECT_EQ(probe(0), AppColors::panel);
    const QColor chosen = probe(1);
    EXPECT_GT(chosen.red(), chosen.blue() + 60);   // gold, not cream
    // Red may differ from the theme's gold by up to 29, so the test holds the fill to a gold tone
    // without fixing its exact shade.
    EXPECT_LT(std::abs(chosen.red() - AppColors::gold.red()), 30);
}

// ---- CCTextField

TEST_F(SharedControls, AFieldFollowsTheDirectionOfItsOwnTextAfterEveryEdit)
{
    // One line is held by a QLineEdit and three by a QPlainTextEdit, so the same steps run through
    // both kinds of input.
    for (int lines : {1, 3}) {
        SCOPED_TRACE(lines);
        QStringList seen;
        CCTextField::Options options;
        options.label = "Description";
        options.hint = "Short who we are";
        options.lines = lines;
        options.onChanged = [&](const QString& text) { seen.append(text); };
        auto* field = new CCTextField(options, &window);
        field->resize(300, field->height());
        field->show();
        // An empty field starts left to right.
        EXPECT_EQ(field->textDirection(), Qt::LeftToRight);
        typeText(field->input(), QString::fromUtf8("مرحبا"));
        EXPECT_EQ(field->textDirection(), Qt::RightToLeft);
        EXPECT_EQ(seen.last(), QString::fromUtf8("مرحبا"));
        field->setText("Glow Salon");
        EXPECT_EQ(field->textDirection(), Qt::LeftToRight);
        // A text set from code is reported through onChanged just like a typed one.
        EXPECT_EQ(seen.last(), "Glow Salon");
        delete field;
    }
}

TEST_F(SharedControls, AOneLineFieldFilledWithALongTextShowsItsStart)
{
    const struct {
        QString text;
        Qt::LayoutDirection direction;
    } cases[] = {
        {QStringLiteral("Glow Beauty Salon & Spa, ground floor of Al Wasl Plaza, Jumeirah 1, Dubai — open daily"),
         Qt::LeftToRight},
        {QString::fromUtf8("صالون جلو للتجميل، الطابق الأرضي في الوصل بلازا، جميرا ١، دبي — مفتوح يومياً"), Qt::RightToLeft},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        CCTextField::Options options;
        options.label = "Location";
        auto* field = new CCTextField(options, &window);
        field->resize(220, field->height());
        field->show();
        field->setText(c.text);
        // Lets pending layout and paint events run, so the caret is measured where it ends up.
        QCoreApplication::processEvents();
        QLineEdit* line = field->lineEdit();
        // If the text fitted, the checks below would pass without any scrolling to test, so a
        // wider font or a shorter sample has to stop here.
        ASSERT_GT(line->fontMetrics().horizontalAdvance(c.text), line->width()) << "the text must overflow the box";
        EXPECT_EQ(field->textDirection(), c.direction);
        // The caret, at the text's start, stands at the side the script starts from.
        const QRect caret = line->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        // QLineEdit leaves the cursor at the end after setText, which would scroll a long text to
        // its last words; the field has to bring it back to 0.
        EXPECT_EQ(line->cursorPosition(), 0);
        // The caret must be within 16 px of the starting side: near the right edge for Arabic,
        // near the left for Latin.
        if (c.direction == Qt::RightToLeft)
            EXPECT_GT(caret.right(), line->width() - 16);
        else
            EXPECT_LT(caret.left(), 16);
        delete field;
    }
}

TEST_F(SharedControls, AFieldShowsOneToFourLinesWithoutAFrameOrScrollBar)
{
    CCTextField::Options options;
    options.label = "Ask";
    options.lines = 9;   // at most four
    int submitted = 0;
    options.onSubmit = [&] { ++submitted; };
    CCTextField field(options, &window);
    ASSERT_NE(field.textEdit(), nullptr);
    EXPECT_EQ(field.lineEdit(), nullptr);
    EXPECT_EQ(field.textEdit()->frameShape(), QFrame::NoFrame);
    EXPECT_EQ(field.textEdit()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    // Nine lines and four give the same height, so the cap holds in the static height as well as
    // in the widget.
    EXPECT_EQ(CCTextField::boxHeight(9, false), CCTextField::boxHeight(4, false));
    EXPECT_GT(CCTextField::boxHeight(4, false), CCTextField::boxHeight(1, false));
    field.setText("where are you?");
    // In a multi-line input Return alone starts a new line, so submitting takes Control with it.
    // The text checked below shows that no line break slipped in.
    QTest::keyClick(field.textEdit(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(submitted, 1);
    EXPECT_EQ(field.text(), "where are you?");

    // Fewer lines: a one-line input takes over, keeping the text.
    options.lines = 1;
    field.setOptions(options);
    // The inputs are asked for again after setOptions: the multi-line one has been replaced, so a
    // pointer kept from before would be out of date.
    ASSERT_NE(field.lineEdit(), nullptr);
    EXPECT_EQ(field.text(), "where are you?");
    EXPECT_FALSE(field.lineEdit()->hasFrame());
    QTest::keyClick(field.lineEdit(), Qt::Key_Return);
    EXPECT_EQ(submitted, 2);
    // Plain text keeps a label with "<" or "&" in it from being read as markup.
    EXPECT_EQ(field.findChild<QLabel*>()->textFormat(), Qt::PlainText);
}

// ---- Multi-line inputs: every line in view

// Types lines as a keyboard would, one Return between them, the cursor ending on the last.
void typeLines(QPlainTextEdit* input, const QStringList& lines)
{
    input->setFocus();
    for (int i = 0; i < lines.size(); ++i) {
        // Return goes before every line but the first, so n lines take n - 1 presses and an empty
        // list types nothing. A second call goes on from the cursor without a break of its own.
        if (i > 0) QTest::keyClick(input, Qt::Key_Return);
        typeText(input, lines[i]);
    }
}

QStringList numbered(int count, const QString& word = QStringLiteral("line"))
{
    QStringList out;
    for (int i = 1; i <= count; ++i) out << QStringLiteral("%1 %2").arg(word).arg(i);
    return out;
}

TEST_F(SharedControls, AGrowingInputShowsItsHintAndEveryLineUpToItsLast)
{
    // The theme gives every QPlainTextEdit 12 px of padding and a border: the input's height must
    // count them, as it must count a box of its own or none.
    CommandCenterTheme::apply(*qApp);
    struct Look {
        const char* name;
        std::function<void(CCTextEdit*)> apply;
    };
    const QList<Look> looks{
        {"the theme's field", [](CCTextEdit*) {}},
        {"bare, in a box of the page's", [](CCTextEdit* e) { e->setBare(); }},
        {"its own padded box",
         [](CCTextEdit* e) { e->setStyleSheet("QPlainTextEdit { border: 1px solid #ccc; border-radius: 13px; padding: 6px 8px; }"); }},
    };
    for (const Look& look : looks) {
        SCOPED_TRACE(look.name);
        // 0 leaves the hint showing, and 5 is the input's upper limit, the largest count that must
        // fit without scrolling.
        for (int count : {0, 1, 3, 5}) {
            SCOPED_TRACE(count);
            auto* box = new QWidget(&window);
            box->setGeometry(20, 20, 320, 300);
            auto* input = new CCTextEdit(1, 5, box);
            input->setPlaceholderText("Type a message");
            // The look comes before the height is read, since padding and border are part of that
            // height.
            look.apply(input);
            input->move(10, 10);
            input->resize(300, input->height());
            box->show();
            typeLines(input, numbered(count));
            QCoreApplication::processEvents();
            EXPECT_EQ(input->verticalScrollBar()->value(), 0) << "the first line scrolled away";
            // An empty document still lays out one line, so a count of 0 expects 1.
            EXPECT_EQ(testutil::lineRects(input, &window).size(), std::max(1, count));
            // -1 means that no line is hidden; any other value is the index of the first that is.
            EXPECT_EQ(testutil::firstHiddenLine(input, input), -1);
            EXPECT_EQ(input->height(), input->heightForLines(std::max(1, count)));
            delete box;
        }
    }
}

TEST_F(SharedControls, PastItsLastLineAnInputScrollsAndKeepsTheTypedLineInView)
{
    CommandCenterTheme::apply(*qApp);
    auto* input = new CCTextEdit(1, 5, &window);
    input->setBare();
    input->resize(300, input->height());
    input->show();
    typeLines(input, numbered(5));
    // The height at the limit, which two more lines must not change.
    const int fiveLines = input->height();
    typeLines(input, {"", "line 6", "line 7"});
    QCoreApplication::processEvents();
    EXPECT_EQ(input->height(), fiveLines);
    EXPECT_EQ(input->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    const QRect cursor = input->cursorRect();
    EXPECT_TRUE(input->viewport()->rect().contains(cursor)) << "the line being typed is hidden";
    input->clear();
    // Clearing undoes both effects of the overflow: the height goes back to one line and the
    // scroll bar is switched off again.
    EXPECT_EQ(input->height(), input->heightForLines(1));
    EXPECT_EQ(input->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    delete input;
}

TEST_F(SharedControls, AFourLineFieldKeepsItsFirstLineWhenFourAreTyped)
{
    CommandCenterTheme::apply(*qApp);
    // Both fonts are tried because the box height is worked out for the font in use.
    for (bool mono : {true, false}) {
        SCOPED_TRACE(mono);
        CCTextField::Options options;
        options.label = "Numbers";
        options.lines = 4;
        options.mono = mono;
        options.hint = "One per line";
        auto* field = new CCTextField(options, &window);
        field->resize(320, field->height());
        field->show();
        // Checked before typing, while the hint is what the input shows.
        EXPECT_EQ(testutil::firstHiddenLine(field->textEdit(), field), -1) << "the hint";
        typeLines(field->textEdit(), {"+971501234567", "+971501234568", "+971501234569", "+971501234570"});
        QCoreApplication::processEvents();
        EXPECT_EQ(field->textEdit()->verticalScrollBar()->value(), 0);
        EXPECT_EQ(testutil::lineRects(field->textEdit(), field).size(), 4);
        EXPECT_EQ(testutil::firstHiddenLine(field->textEdit(), field), -1);
        // The input stands inside the box's border and padding.
        const QRect input = field->textEdit()->geometry();
        // The box fills the lower part of the field, so its top is the field's height less the box
        // height. With a field of 140, a box of 100 and a padY of 10, the input may start at 50 or
        // lower and end at 129 or higher up. The 1 is there because QRect::bottom() is the last
        // row inside the rectangle.
        EXPECT_GE(input.top(), field->height() - CCTextField::boxHeight(4, mono) + CCTextField::padY);
        EXPECT_LE(input.bottom(), field->height() - 1 - CCTextField::padY);
        delete field;
    }
}

TEST_F(SharedControls, AMultiLineFieldAlignsItsTextToTheSideItsScriptStartsFrom)
{
    struct Case {
        QString text;
        // Goes into followsDirection. When false, the field stays left to right even for Arabic
        // text, as the third case shows.
        bool follows;
        Qt::LayoutDirection direction;
    };
    const QList<Case> cases{
        {QString::fromUtf8("نحن صالون في دبي"), true, Qt::RightToLeft},
        {"We are a salon in Dubai", true, Qt::LeftToRight},
        {QString::fromUtf8("مرحبا"), false, Qt::LeftToRight},  // numbers and addresses keep the page's
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        CCTextField::Options options;
        options.lines = 3;
        options.followsDirection = c.follows;
        auto* field = new CCTextField(options, &window);
        field->resize(320, field->height());
        field->show();
        field->setText(c.text);
        QCoreApplication::processEvents();
        EXPECT_EQ(field->textDirection(), c.direction);
        // The text has no line break, so its first block is the whole of it. The layout tells
        // where the glyphs really stand, which the field's direction alone does not.
        const QTextLayout* layout = field->textEdit()->document()->begin().layout();
        // lineAt(0) needs a laid out line, and with a second line the side would be checked for
        // part of the text only.
        ASSERT_TRUE(layout && layout->lineCount() == 1);
        // The natural rectangle covers just the text. The line's full rectangle spans the width
        // and would look the same for either alignment.
        const QRectF line = layout->lineAt(0).naturalTextRect();
        const qreal width = field->textEdit()->viewport()->width();
        // Against the side the script starts from: the right edge for Arabic, the left for Latin.
        if (c.direction == Qt::RightToLeft)
            EXPECT_NEAR(line.right(), width, 3) << "Arabic stands at the left";
        else
            EXPECT_NEAR(line.left(), 0, 3);
        delete field;
    }
}

// Every multi-line field takes the plain text of a paste, a middle click or a drop, and nothing of a
// source without text: no crash on an empty source, no file paths for copied files.
TEST_F(SharedControls, AMultiLineFieldTakesOnlyTheTextOfWhatIsDropped)
{
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    struct Case {
        const char* name;
        std::function<void(QMimeData&)> fill;
        QString taken;
    };
    const QList<Case> cases{
        {"nothing at all", [](QMimeData&) {}, QString()},
        {"a picture", [&](QMimeData& m) { m.setImageData(picture); }, QString()},
        {"a picture as PNG bytes", [](QMimeData& m) { m.setData("image/png", QByteArray("\x89PNG")); }, QString()},
        {"copied files", [](QMimeData& m) { m.setUrls({QUrl::fromLocalFile("/tmp/a.png"), QUrl::fromLocalFile("/tmp/b.pdf")}); },
         QString()},
        {"files with their paths as text",
         [](QMimeData& m) {
             // Local files win over the text that comes with them: a path is not something the
             // user meant to type.
             m.setUrls({QUrl::fromLocalFile("/tmp/a.png")});
             m.setText("/tmp/a.png");
         },
         QString()},
        {"a link with its text",
         [](QMimeData& m) {
             // A web address is not a local file, so its text is taken.
             m.setUrls({QUrl("https://example.com/offer")});
             m.setText("https://example.com/offer");
         },
         "https://example.com/offer"},
        {"rich text", [](QMimeData& m) {
             // Of the two forms the plain one is taken, and the bold tag does not reach the field.
             m.setHtml("<b>Bold</b> offer");
             m.setText("Bold offer");
         }, "Bold offer"},
        {"Arabic over lines", [](QMimeData& m) { m.setText(QString::fromUtf8("مرحبا\nسطر ثان 😀")); },
         QString::fromUtf8("مرحبا\nسطر ثان 😀")},
    };
    EXPECT_TRUE(CCPlainEdit::pastedText(nullptr).isEmpty());
    auto* field = new CCTextEdit(1, 5, &window);
    field->resize(300, field->height());
    field->show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One field serves all the cases, so what the last one dropped has to go first.
        field->clear();
        // The events keep a pointer to the data and do not own it, so it has to outlive both of
        // them.
        QMimeData data;
        c.fill(data);
        EXPECT_EQ(CCPlainEdit::pastedText(&data), c.taken);
        const QPoint at(5, 5);
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // Drag events of a scroll area arrive at its viewport, so they are sent there and not to
        // the field itself.
        QApplication::sendEvent(field->viewport(), &enter);
        EXPECT_EQ(enter.isAccepted(), !c.taken.isEmpty()) << "the drop is offered only for text";
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // Sent even when the enter was refused, so the field has to ignore a source without text
        // at the drop as well.
        QApplication::sendEvent(field->viewport(), &drop);
        EXPECT_EQ(field->toPlainText(), c.taken);
    }
    delete field;
}

// ---- Snack bars

TEST_F(SharedControls, SnackBarsComeInThreeTonesAndOnlyForAShownPage)
{
    EXPECT_EQ(ccSnackBar("x", SnackTone::Error).background, AppColors::rose);
    EXPECT_EQ(ccSnackBar("x", SnackTone::Success).background, AppColors::green);
    EXPECT_EQ(ccSnackBar("x", SnackTone::Neutral).background, AppColors::paper);
    EXPECT_EQ(ccSnackBar("x", SnackTone::Neutral).textColor, AppColors::ink);

    int retried = 0;
    QWidget page(&window);
    page.show();
    // The result tells whether a bar was shown, which the hidden page and the null page below rely
    // on.
    ASSERT_TRUE(ccSnack(&page, "Failed to load groups", SnackTone::Error,
                        {SnackBarAction{"Retry", [&] { ++retried; }}, 3000}));
    // The bar belongs to the overlay of the window, although it was asked for with the page.
    SnackBarWidget* bar = OverlayHost::of(&window)->currentSnackBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->text(), "Failed to load groups");
    ASSERT_NE(bar->actionButton(), nullptr);
    bar->actionButton()->click();
    EXPECT_EQ(retried, 1);

    page.hide();
    EXPECT_FALSE(ccSnack(&page, "Saved", SnackTone::Success));
    EXPECT_FALSE(ccSnack(nullptr, "Saved", SnackTone::Success));
}

// ---- The pickers' dialogs

TEST(MonthGrid, CellsStartOnSundayAndOnlyDaysOfTheMonthInTheRangeCanBeChosen)
{
    // December 2026 starts on a Tuesday: the grid starts on Sunday 29 November.
    EXPECT_EQ(CCMonthGrid::gridStart(QDate(2026, 12, 15)), QDate(2026, 11, 29));
    // A month that starts on a Sunday gets no row of earlier days before it.
    EXPECT_EQ(CCMonthGrid::gridStart(QDate(2026, 11, 3)), QDate(2026, 11, 1));   // a Sunday
    const CCMonthGrid::Options options{QDate(2026, 12, 1), QDate(2026, 12, 15), QDate(2026, 12, 3), QDate(2026, 12, 20)};
    // Goes from a cell to its centre and back to a date, so cellRect and dateAt are checked
    // against each other. Index 0 is 29 November and index 2 is 1 December, so day d of December
    // sits at d + 1: the 3rd at 4, the 20th at 21.
    auto at = [&](int index) { return CCMonthGrid::dateAt(options, CCMonthGrid::cellRect(index).center()); };
    EXPECT_EQ(at(0), std::nullopt);                      // 29 November
    EXPECT_EQ(at(3), std::nullopt);                      // 2 December, before the first
    EXPECT_EQ(at(4), std::optional(QDate(2026, 12, 3)));
    EXPECT_EQ(at(23), std::nullopt);                     // 22 December, after the last
    EXPECT_EQ(at(21), std::optional(QDate(2026, 12, 20)));
    EXPECT_EQ(CCMonthGrid::dateAt(options, QPointF(5, 5)), std::nullopt);   // the weekday row
}

class PickerDialogs : public WindowTest {};

TEST_F(PickerDialogs, TheDatePickerConfirmsItsChoiceAndCancelGivesNone)
{
    // The dates are the chosen one, the first and the last allowed. The choice starts on the last,
    // which is what switches off the buttons that go forward.
    auto* dialog = new CCDatePickerDialog(&window, {QDate(2030, 1, 1), QDate(2020, 1, 1), QDate(2030, 1, 1)});
    // The dialog answers with a QVariant; an invalid one means that nothing was chosen and becomes
    // nullopt.
    QFuture<std::optional<QDate>> chosen = dialog->present().then([](const QVariant& v) {
        return v.isValid() ? std::optional<QDate>(v.toDate()) : std::nullopt;
    });
    EXPECT_EQ(dialog->shownMonth(), QDate(2030, 1, 1));
    // The last month: no way further; a step back and a day picked by a click.
    QList<QToolButton*> nav = dialog->findChildren<QToolButton*>();
    // The buttons are told apart by their order among the dialog's children, so adding or moving
    // one changes what the indexes below mean.
    ASSERT_EQ(nav.size(), 4);
    EXPECT_TRUE(nav[0]->isEnabled());
    EXPECT_FALSE(nav[2]->isEnabled());
    EXPECT_FALSE(nav[3]->isEnabled());
    nav[1]->click();
    EXPECT_EQ(dialog->shownMonth(), QDate(2029, 12, 1));
    // The grid for December 2029 starts on Sunday 25 November, so the 24th is 29 days on, at index
    // 29.
    const int index = int(CCMonthGrid::gridStart(QDate(2029, 12, 1)).daysTo(QDate(2029, 12, 24)));
    QTest::mouseClick(dialog->grid(), Qt::LeftButton, {}, CCMonthGrid::cellRect(index).center().toPoint());
    EXPECT_EQ(dialog->selected(), QDate(2029, 12, 24));
    QTest::keyClick(dialog->grid(), Qt::Key_Down);   // a week later
    EXPECT_EQ(dialog->selected(), QDate(2029, 12, 31));
    QTest::keyClick(dialog->grid(), Qt::Key_Down);
    EXPECT_EQ(dialog->selected(), QDate(2029, 12, 31));   // a week later is past the last date: stays
    EXPECT_EQ(CCDatePickerDialog::headline(dialog->selected()), "Mon, Dec 31, 2029");
    dialog->findChild<QPushButton*>("pickerOk")->click();
    EXPECT_EQ(testutil::await(chosen), std::optional(QDate(2029, 12, 31)));

    auto cancelled = CCDatePickerDialog::open(&window, {QDate(2024, 1, 1), QDate(2020, 1, 1), QDate(2030, 1, 1)});
    // open() returns just the future, so the dialog is looked up in the window. The first one may
    // still be among the children, hence the last.
    auto* second = window.findChildren<CCDatePickerDialog*>().last();
    ASSERT_NE(second, nullptr);
    second->findChild<QPushButton*>("pickerCancel")->click();
    EXPECT_EQ(testutil::await(cancelled), std::nullopt);
}

TEST_F(PickerDialogs, TheTimePickerGivesHoursAndMinutesOrNone)
{
    auto chosen = CCTimePickerDialog::open(&window, QTime(7, 5));
    auto* dialog = window.findChild<CCTimePickerDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->hourField()->text(), "07");
    // Both fields pad to two digits, so 5 shows as "05".
    EXPECT_EQ(dialog->minuteField()->text(), "05");
    dialog->hourField()->setValue(23);
    // From 23 one step up gives 0, not 24, and the minutes set next stay apart from it: the answer
    // is 0:45.
    dialog->hourField()->stepBy(1);   // wraps
    dialog->minuteField()->setValue(45);
    dialog->findChild<QPushButton*>("pickerOk")->click();
    EXPECT_EQ(testutil::await(chosen), std::optional(QTime(0, 45)));

    auto none = CCTimePickerDialog::open(&window, QTime(9, 0));
    auto* second = window.findChildren<CCTimePickerDialog*>().last();
    ASSERT_NE(second, nullptr);
    // Escape gives the same empty answer as the date picker's cancel button.
    QTest::keyClick(second, Qt::Key_Escape);
    EXPECT_EQ(testutil::await(none), std::nullopt);
}

}  // namespace
