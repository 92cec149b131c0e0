// Pictures of the shared controls of the business pages with sample values, under
// <build>/screenshots/, taken under reduced motion so each shows its resting state.
#include "platform/flow_layout.h"
#include "platform/motion.h"
#include "support/screenshots.h"
#include "theme/app_colors.h"
#include "widgets/cc_check_list.h"
#include "widgets/cc_chip.h"
#include "widgets/cc_snack.h"
#include "widgets/cc_switch.h"
#include "widgets/cc_text_field.h"
#include "widgets/dialogs/cc_date_time_pickers.h"

#include <QBoxLayout>
#include <QTimer>

using screenshots::atRest;

namespace {

// Builds sample controls and hands each finished widget to atRest() for its picture. column()
// stacks rows at a fixed width, flow() sets widgets side by side, and chip() makes a chip from a
// few values; the larger pictures are put together from these. Nobody taps anything here, so the
// callbacks are empty. Widgets are made without a parent and pass to the holder whose layout they
// are added to, which leaves one root to return.
QWidget* column(std::initializer_list<QWidget*> rows, int width)
{
    auto* box = new QWidget;
    // Keeps the holder from painting a background of its own, so the controls stand directly on
    // the picture's backdrop.
    box->setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    for (QWidget* row : rows) layout->addWidget(row);
    // The width is fixed here because the rows have none of their own to agree on, and a row of
    // chips needs one to know where to wrap.
    box->setFixedWidth(width);
    return box;
}

QWidget* flow(std::initializer_list<QWidget*> widgets)
{
    auto* holder = new QWidget;
    holder->setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new FlowLayout(holder, 8, 8);
    for (QWidget* w : widgets) layout->addWidget(w);
    return holder;
}

CCChip* chip(const QString& label, bool selected, CCChip::Look look = CCChip::Look::Tint, QColor color = AppColors::gold)
{
    CCChip::Options o;
    o.label = label;
    o.selected = selected;
    o.look = look;
    o.color = color;
    // A chip without any action is disabled, so even an empty callback is needed to show it in its
    // normal state.
    o.onTap = [] {};
    return new CCChip(o);
}

}  // namespace

CC_SCREENSHOT(SharedSwitches, 360, 140)
{
    auto* row = new QWidget;
    row->setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QHBoxLayout(row);
    layout->setSpacing(18);
    layout->addWidget(new CCSwitch({true, AppColors::gold, [](bool) {}, "AI Assistant"}));
    layout->addWidget(new CCSwitch({false, AppColors::gold, [](bool) {}, "Off"}));
    layout->addWidget(new CCSwitch({true, AppColors::green, [](bool) {}, "Auto-reply"}));
    auto* inactive = new CCSwitch({false, AppColors::green, [](bool) {}, "Inactive"});
    // Switched off after it is made: being inactive is the widget's enabled state, not one of the
    // options.
    inactive->setEnabled(false);
    layout->addWidget(inactive);
    return atRest(row);
}

CC_SCREENSHOT(SharedChips, 460, 420)
{
    CCChip::Options available;
    available.label = "Available";
    available.selected = true;
    available.color = AppColors::green;
    available.restingText = AppColors::muted;
    available.expand = true;
    available.onTap = [] {};
    // Copied after the first is filled in, so the two share expand, resting text and callback and
    // differ just in label, selection and colour.
    CCChip::Options unavailable = available;
    unavailable.label = "Unavailable";
    unavailable.selected = false;
    unavailable.color = AppColors::muted;
    auto* choice = new QWidget;
    choice->setAttribute(Qt::WA_TranslucentBackground);
    auto* pair = new QHBoxLayout(choice);
    pair->setContentsMargins(0, 0, 0, 0);
    pair->addWidget(new CCChip(available));
    pair->addWidget(new CCChip(unavailable));

    auto day = [](const QString& label, bool on) {
        CCChip::Options o;
        o.label = label;
        o.selected = on;
        o.square = true;
        o.look = CCChip::Look::Solid;
        o.onTap = [] {};
        return new CCChip(o);
    };
    CCChip::Options member;
    member.label = "+971 50 123 4567";
    // This chip has a remove action and no tap, while the group chip below has neither.
    member.mono = true;
    member.onRemove = [] {};
    CCChip::Options group;
    group.label = "Neighbourhood Wa";
    group.selected = true;
    group.color = AppColors::green;
    group.icon = Icon::group;
    // Everything but the label comes from the group chip, so the pair shows the same parts in both
    // directions.
    CCChip::Options arabic = group;
    arabic.label = QString::fromUtf8("العائلة");
    return atRest(column(
        {choice,
         flow({chip("7 days", false), chip("30 days", true), chip("90 days", false), chip("Name A-Z", false)}),
         flow({chip("Once", false, CCChip::Look::Solid), chip("Daily", true, CCChip::Look::Solid),
               chip("Weekly", false, CCChip::Look::Solid), chip("Monthly", false, CCChip::Look::Solid),
               chip("Specific days", false, CCChip::Look::Solid)}),
         flow({day("Mon", true), day("Tue", false), day("Wed", true), day("Thu", false), day("Fri", false),
               day("Sat", false), day("Sun", false)}),
         flow({new CCChip(member), new CCChip(group), new CCChip(arabic)})},
        420));
}

CC_SCREENSHOT(SharedTextFields, 460, 470)
{
    CCTextField::Options name;
    name.label = "Business name";
    name.hint = "e.g. Glow Salon";
    CCTextField::Options description;
    description.label = "Description";
    description.lines = 3;
    // Uses the same options as an English field would; the Arabic text alone turns it right to
    // left.
    auto* arabic = new CCTextField(description);
    arabic->setText(QString::fromUtf8("صالون تجميل في دبي، نعمل كل يوم من التاسعة صباحاً حتى العاشرة مساءً."));
    CCTextField::Options phone;
    phone.label = "Public phone";
    phone.hint = QString::fromUtf8("+9714…");
    phone.mono = true;
    CCTextField::Options webhook;
    webhook.label = "Webhook URL";
    webhook.mono = true;
    webhook.trailingIcon = Icon::close;
    webhook.trailingLabel = "Clear";
    auto* hook = new CCTextField(webhook);
    hook->setText("https://example.com/hooks/whatsapp");
    // The name and phone fields stay empty so that their hints are seen.
    return atRest(column({new CCTextField(name), arabic, new CCTextField(phone), hook}, 420));
}

CC_SCREENSHOT(SharedSnackBarError, 460, 160)
{
    auto* page = new QWidget;
    page->setFixedSize(420, 120);
    // ccSnack refuses a page that is not shown, and here the page is still being built. The zero
    // timer puts the call off until the event loop runs. With the page as its context, the timer
    // does not fire if the page is gone by then.
    QTimer::singleShot(0, page, [page] {
        ccSnack(page, "Failed to load groups", SnackTone::Error, {SnackBarAction{"Retry", [] {}}, 0});
    });
    return atRest(page);
}

CC_SCREENSHOT(SharedSnackBarSuccess, 460, 160)
{
    auto* page = new QWidget;
    page->setFixedSize(420, 120);
    // Waits for the page to be shown, as the error bar does, but leaves the action empty where
    // that one has Retry.
    QTimer::singleShot(0, page, [page] { ccSnack(page, "Saved to knowledge base", SnackTone::Success, {{}, 0}); });
    return atRest(page);
}

CC_SCREENSHOT(SharedDatePicker, 420, 520)
{
    // The first allowed date is 3 December, so the picture also shows days of the month that
    // cannot be chosen, the 1st and 2nd.
    auto* dialog = new CCDatePickerDialog(nullptr, {QDate(2026, 12, 15), QDate(2026, 12, 3), QDate(2035, 1, 1)});
    // A dialog is a window of its own by default; the plain widget flag lets it be placed inside
    // the picture.
    dialog->setWindowFlags(Qt::Widget);
    return atRest(dialog);
}

CC_SCREENSHOT(SharedTimePicker, 400, 300)
{
    auto* dialog = new CCTimePickerDialog(nullptr, QTime(9, 30));
    dialog->setWindowFlags(Qt::Widget);
    return atRest(dialog);
}

CC_SCREENSHOT(SharedCheckList, 440, 560)
{
    auto* model = new CCCheckListModel;
    QList<CCCheckListRow> rows;
    const QStringList names{"Amira Hassan", "Anna Park", "Ahmed Ali", "Bilal Khan", "Bea Moreno", "Carla Diaz",
                            "Chen Wei", "Dina Saleh"};
    const QColor tones[] = {AppColors::gold, AppColors::slate, AppColors::green, AppColors::rose, AppColors::violet};
    // Keys run from 971500000 upwards in the order of the names, and the selection and badges
    // below refer to them. There are five tones for eight names, so the sixth, Carla Diaz, starts
    // again with gold.
    for (int i = 0; i < names.size(); ++i)
        rows.append({QString::number(971500000 + i), names[i], "+" + QString::number(971500000 + i),
                     CCCheckListRow::Kind::Contact, tones[i % 5], names[i].left(1), -1});
    // The one name in Arabic script is filed under "#" rather than under its first letter.
    rows.append({"n1", QString::fromUtf8("نور الهدى"), "+966502220000", CCCheckListRow::Kind::Contact, AppColors::teal,
                 "#", -1});
    model->setRows(rows);
    // Together with the badges this covers the four mixes: 971500001 is selected without a badge,
    // 971500000 has a badge but is not selected, 971500003 and n1 have both, and the other rows
    // neither.
    model->setSelectedKeys({"971500001", "971500003", "n1"});
    model->setBadges({{"971500000", {QString::fromUtf8("🔥 ACTIVE"), AppColors::green}},
                      {"971500003", {QString::fromUtf8("😴 IDLE"), AppColors::amber}},
                      {"n1", {QString::fromUtf8("🚫 EXCLUDED"), AppColors::rose}}});
    model->setFooterHeight(40);
    auto* view = new CCCheckListView(model);
    // The view is what gets returned, so it takes the model as its child and the model is deleted
    // along with it.
    model->setParent(view);
    view->setFixedSize(400, 520);
    return atRest(view);
}

CC_SCREENSHOT(SharedGroupList, 440, 260)
{
    auto* model = new CCCheckListModel;
    model->setRows({{"1", "Marketing Team", "", CCCheckListRow::Kind::Group, AppColors::green, "", -1},
                    {"2", "Family Group", "", CCCheckListRow::Kind::Group, AppColors::green, "", -1},
                    {"3", "Project Alpha", "", CCCheckListRow::Kind::Group, AppColors::green, "", -1}});
    // The middle row is selected, so it is seen between two that are not.
    model->setSelectedKeys({"2"});
    auto* view = new CCCheckListView(model);
    model->setParent(view);
    view->setFixedSize(400, 220);
    return atRest(view);
}
