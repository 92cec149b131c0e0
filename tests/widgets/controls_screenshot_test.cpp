// Pictures of the action, choice, navigation, figure and overlay controls with sample values, under
// <build>/screenshots/. They are taken under reduced motion so every control shows its resting state.
#include "platform/motion.h"
#include "support/screenshots.h"
#include "theme/app_colors.h"
#include "theme/app_type.h"
#include "widgets/cc_avatar.h"
#include "widgets/cc_bottom_nav.h"
#include "widgets/cc_buttons.h"
#include "widgets/cc_check.h"
#include "widgets/cc_checkable_list_tile.h"
#include "widgets/cc_data_viz.h"
#include "widgets/cc_overlay.h"
#include "widgets/cc_pill.h"
#include "widgets/cc_search_field.h"
#include "widgets/cc_segmented_control.h"
#include "widgets/cc_stepper.h"
#include "widgets/chat_doodle_background.h"

#include <QBoxLayout>
#include <QLineEdit>

using screenshots::atRest;

namespace {

// The items one under the other (or side by side), `width` wide.
QWidget* stacked(std::initializer_list<QWidget*> items, int width, bool across = false, int spacing = 12)
{
    // The box has no parent, so it belongs to the caller. Adding the items to its layout makes
    // them its children, and they are deleted with it.
    auto* box = new QWidget;
    // Lets whatever lies behind the box show between the items.
    box->setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QBoxLayout(across ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom, box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget* item : items) layout->addWidget(item);
    // Only the width is fixed; the height follows from the items and the spacing.
    box->setFixedWidth(width);
    return box;
}

// Shared by the steppers in the pictures below, so these differ only in their current step.
const QStringList wizardSteps{QStringLiteral("Recipients"), QStringLiteral("Message"), QStringLiteral("Schedule")};

}  // namespace

CC_SCREENSHOT(OverlayWizard, 440, 640)
{
    auto* body = new QWidget;
    auto* list = new QVBoxLayout(body);
    list->setContentsMargins(16, 16, 16, 0);
    list->setSpacing(0);
    // The fields are given by position, so their order must match the options struct. The two rows
    // differ in accent and in the flag after it, which shows a chosen row next to an unchosen one.
    list->addWidget(CCCheckableListTile::contact({QStringLiteral("Amira Hassan"), QStringLiteral("+971 50 123 4567"),
                                                  AppColors::gold, true, [] {}, 0, {}, nullptr}));
    list->addWidget(CCCheckableListTile::contact({QStringLiteral("Jo Park"), QStringLiteral("+44 7700 900123"),
                                                  AppColors::slate, false, [] {}, 1, {}, nullptr}));
    // Takes up the spare height, so the rows stay at the top of the body instead of spreading over
    // it.
    list->addStretch();
    // At step 2 the stepper shows the three states at once: Recipients done, Message current,
    // Schedule to come.
    auto* overlay = new CCOverlayScaffold(
        {QStringLiteral("New schedule"), body, new CCStepper({wizardSteps, 2}),
         new CCPrimaryButton({QStringLiteral("Continue"), [] {}, true, std::nullopt, true, 52})});
    overlay->setFixedSize(392, 592);
    return atRest(overlay);
}

CC_SCREENSHOT(OverlayPlain, 400, 360)
{
    // Only title and body are given; the stepper and button of the wizard picture are left at
    // their defaults, and the body is an empty widget.
    auto* overlay = new CCOverlayScaffold({QStringLiteral("Add recipients"), new QWidget});
    overlay->setFixedSize(352, 312);
    return atRest(overlay);
}

CC_SCREENSHOT(StepperStates, 440, 560)
{
    // The stepper at 1 goes where the wizard picture has its own, and the other three fill the
    // body. At 3 two steps are done and the last is current, at 4 the three are done, and at 0
    // they are still to come.
    auto* overlay = new CCOverlayScaffold(
        {QStringLiteral("Stepper at 1, 3 and 4"),
         stacked({new CCStepper({wizardSteps, 3}), new CCStepper({wizardSteps, 4}), new CCStepper({wizardSteps, 0})}, 360,
                 false, 28),
         new CCStepper({wizardSteps, 1})});
    overlay->setFixedSize(392, 512);
    return atRest(overlay);
}

CC_SCREENSHOT(PrimaryButtons, 420, 300)
{
    // The four buttons vary one thing after another: with and without an icon, the flags on and
    // off, a final figure from 52 down to 42, and, for the last one, an empty callback instead of
    // a lambda that does nothing.
    return atRest(stacked({new CCPrimaryButton({QStringLiteral("Schedule message"), [] {}, true, Icon::create, true, 52}),
                           new CCPrimaryButton({QStringLiteral("Turn on"), [] {}, false, std::nullopt, true, 46}),
                           new CCPrimaryButton({QString::fromUtf8("Saving…"), [] {}, false, std::nullopt, false, 44}),
                           new CCPrimaryButton({QStringLiteral("Retry"), {}, false, std::nullopt, true, 42})},
                          340, false, 16));
}

CC_SCREENSHOT(FabAndComposeBar, 460, 260)
{
    // The row keeps the button at its own size: the stretch takes the spare width and pushes it to
    // the right end. Added to the column directly, it would be laid out over the full 380 px.
    auto* fabRow = new QWidget;
    auto* l = new QHBoxLayout(fabRow);
    l->setContentsMargins(0, 0, 0, 0);
    l->addStretch();
    l->addWidget(new CCFab({[] {}, QStringLiteral("Compose message")}));
    // The first bar has a summary to show, "12 contacts · 3 groups"; for 0 and 0
    // CCComposeBar::summary() is empty, so the second shows the bar without one.
    return atRest(stacked({fabRow, new CCComposeBar({12, 3, [] {}, QStringLiteral("Compose message")}),
                           new CCComposeBar({0, 0, [] {}, QStringLiteral("Compose message")})},
                          380, false, 20));
}

CC_SCREENSHOT(Checks, 300, 100)
{
    // Three checks of 24 px and two gaps of 24 px fill the 120 px exactly; another check or a
    // wider gap needs a larger width here.
    return atRest(stacked({new CCCheck({true, AppColors::gold, 24}), new CCCheck({true, AppColors::green, 24}),
                           new CCCheck({false, AppColors::gold, 24})},
                          120, true, 24));
}

CC_SCREENSHOT(CheckableRows, 460, 460)
{
    auto* badge = new CCPill({QStringLiteral("warm"), AppColors::green, {}, {}, true});
    // Filled in by name, because this row is built from the general options and not through the
    // contact() or group() helpers.
    CCCheckableListTile::Options plain;
    plain.leading = new CCGroupAvatar(44);
    plain.title = QStringLiteral("Family and friends");
    plain.subtitle = QStringLiteral("WhatsApp Group");
    plain.accent = AppColors::green;
    plain.selected = true;
    plain.index = 3;
    // The 2 and 4 in the select-all row match the rows beneath it: four of them, with the first
    // contact and the plain tile selected. Change both together. As 2 is less than 4, its tick
    // stays off. The row indices run from 0 to 3 in the order shown, and one contact has an Arabic
    // name for right-to-left text.
    return atRest(stacked(
        {new CCSelectAllRow({2, 4, AppColors::gold, [] {}, QStringLiteral("Select All")}),
         CCCheckableListTile::contact({QStringLiteral("Amira Hassan"), QStringLiteral("+971 50 123 4567"),
                                       AppColors::gold, true, [] {}, 0, {}, badge}),
         CCCheckableListTile::contact({QString::fromUtf8("أحمد علي"), QStringLiteral("+966 55 765 4321"), AppColors::teal,
                                       false, [] {}, 1, {}, new CCPill({QStringLiteral("new"), AppColors::amber, {}, {}, true})}),
         CCCheckableListTile::group({QStringLiteral("Team Dubai"), false, [] {}, 2}), new CCCheckableListTile(plain)},
        400, false, 4));
}

CC_SCREENSHOT(SearchFields, 420, 160)
{
    // The text is set after construction, through the field's controller, and before the picture
    // is taken. The other field stays empty and shows its hint.
    auto* filled = new CCSearchField({QStringLiteral("Search contacts"), [](const QString&) {}, [] {}});
    filled->controller()->setText(QStringLiteral("Amira"));
    return atRest(stacked({new CCSearchField({QString::fromUtf8("Search conversations…"), [](const QString&) {}, {}}),
                           filled},
                          360));
}

CC_SCREENSHOT(SegmentedControls, 460, 200)
{
    // The number after each list of segments is the chosen index: 0, 1 and 2. A count of 0 is
    // passed as a value, unlike the {} of the segments that have none, so the second control shows
    // how zero is treated. The last label is much longer than its neighbours and shows how 400 px
    // are shared out then.
    return atRest(stacked(
        {new CCSegmentedControl({{{QStringLiteral("All"), {}, AppColors::gold, {}},
                                  {QStringLiteral("Unread"), {}, AppColors::gold, {}}},
                                 0,
                                 [](int) {}}),
         new CCSegmentedControl({{{QStringLiteral("Contacts"), 128, AppColors::gold, Icon::contacts},
                                  {QStringLiteral("Groups"), 0, AppColors::green, Icon::group}},
                                 1,
                                 [](int) {}}),
         new CCSegmentedControl({{{QStringLiteral("Default"), {}, {}, {}},
                                  {QStringLiteral("Friendly"), {}, {}, {}},
                                  {QStringLiteral("Formal"), {}, {}, {}},
                                  {QStringLiteral("Concise and very long"), {}, {}, {}}},
                                 2,
                                 [](int) {}})},
        400));
}

CC_SCREENSHOT(BottomNav, 460, 220)
{
    const QList<CCNavItem> tabs{{Icon::brand, QStringLiteral("Messages"), true}, {Icon::bulk, QStringLiteral("Bulk")},
                                {Icon::schedule, QStringLiteral("Schedule")},    {Icon::broadcasts, QStringLiteral("Broadcasts")},
                                {Icon::activity, QStringLiteral("Activity")},     {Icon::settings, QStringLiteral("Settings")}};
    // Fixed at 280 px, the bar keeps that width inside the 410 px column. Inside it has 280 - 38 =
    // 242 px, about 40 for each of the six entries and below the 42 that captions need. The wide
    // bar has 372 / 6 = 62 and shows them.
    auto* narrow = new CCBottomNav({tabs, 2, [](int) {}});
    narrow->setFixedWidth(280);
    return atRest(stacked({new CCBottomNav({tabs, 0, [](int) {}}), narrow}, 410, false, 20));
}

CC_SCREENSHOT(DataViz, 520, 300)
{
    // The column is as wide as the sparkline, 240 px. Its seven values are 240 / 6 = 40 px apart,
    // with 14 at the top and 3 at the bottom.
    auto* figures = stacked({new CCAnimatedNumber({1284, AppType::statValue(), true, AppColors::goldSplash}),
                             new CCSparkline({{3, 8, 5, 12, 9, 14, 11}, AppColors::gold, 240, 90})},
                            240, false, 16);
    // Ring, gap and column need 150 + 32 + 240 = 422 of the 440 px. The value 66.5 fills 0.665 of
    // the ring, while percentText() rounds it to 67%.
    return atRest(stacked({new CCRing({66.5, 150, 16, AppColors::green, QStringLiteral("success"), true}), figures}, 440,
                          true, 32));
}

CC_SCREENSHOT(ChatDoodle, 420, 320)
{
    // At 372 x 272 the pattern has 6 columns and 5 rows: 372 / 78 rounds up to 5 and 272 / 78 to
    // 4, plus one in either direction. The widget is returned directly, without atRest().
    auto* doodle = new ChatDoodleBackground;
    doodle->setFixedSize(372, 272);
    return doodle;
}
