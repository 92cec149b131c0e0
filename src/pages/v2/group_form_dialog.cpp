/*
 * Builds the form once in the constructor and from then on redraws it from three fields: the
 * saving flag, the recipient mode and the picked contacts. A change of these is followed by
 * _refresh, which copies them into the widgets. The save button runs _submit, which sends one call
 * and, on its reply, either ends the dialog or makes it editable again. The picker's result
 * replaces the picked contacts as a whole, and the chips are rebuilt from them. The recipient
 * widgets exist only for a create, so _refresh and numbersText test for them first.
 */
#include "pages/v2/group_form_dialog.h"

#include "api/broadcast_endpoints.h"
#include "model/json_read.h"
#include "platform/flow_layout.h"
#include "platform/future_utils.h"
#include "platform/modal_barrier.h"
#include "platform/navigator.h"
#include "theme/app_colors.h"
#include "theme/app_type.h"
#include "widgets/cc_buttons.h"
#include "widgets/cc_chip.h"
#include "widgets/cc_glyph.h"
#include "widgets/cc_panel.h"
#include "widgets/cc_segmented_control.h"
#include "widgets/cc_snack.h"
#include "widgets/cc_text_button.h"
#include "widgets/cc_text_field.h"
#include "widgets/styled_label.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

// The form's column in pixels. The scroll area takes 8 more (368) and the dialog 52 more (412),
// which leaves the scroll area exactly its 368 between the outer margins of 22 on each side.
constexpr int kContentWidth = 360;

} // namespace

// The group is in m_group before the body runs; isEdit reads it there, so the title, the recipient
// section and the size all follow from it.
GroupFormDialog::GroupFormDialog(QWidget* parent, std::optional<ContactGroup> group)
    : CardDialog(parent, true), m_group(std::move(group))
{
    setObjectName(QStringLiteral("groupFormDialog"));
    setWindowTitle(isEdit() ? QStringLiteral("Edit broadcast list") : QStringLiteral("New broadcast list"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(22, 20, 22, 16);
    outer->setSpacing(14);
    outer->addWidget(new StyledLabel(windowTitle(), AppType::displayMd().withColor(AppColors::ink), this));

    auto* scroll = new QScrollArea(this);
    scroll->setFocusPolicy(Qt::NoFocus);  // a click on the page leaves the keys in its field
    scroll->setFrameShape(QFrame::NoFrame);
    // The content takes the viewport's height where that is larger, and the stretch at the
    // column's end then keeps the fields at the top.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    // Made without a parent: setWidget below hands it to the scroll area.
    auto* content = new QWidget;
    content->setFixedWidth(kContentWidth);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    CCTextField::Options name;
    name.label = QStringLiteral("List name");
    name.hint = QStringLiteral("e.g. Real Estate Customers");
    m_name = new CCTextField(name, content);
    m_name->setObjectName(QStringLiteral("nameField"));
    column->addWidget(m_name);
    CCTextField::Options desc;
    desc.label = QStringLiteral("Description (optional)");
    desc.hint = QStringLiteral("Short note");
    m_desc = new CCTextField(desc, content);
    m_desc->setObjectName(QStringLiteral("descriptionField"));
    column->addWidget(m_desc);
    if (m_group) {
        m_name->setText(m_group->name);
        m_desc->setText(m_group->description);
    }

    // An edit skips this whole block, so the segments, the paste field, the picker row and the
    // chip box stay null there.
    if (!isEdit()) {
        column->addWidget(new StyledLabel(QStringLiteral("Recipients"),
                                     AppType::caption().withWeight(700).withColor(AppColors::inkSoft), content));
        // Index 0 is the picker and 1 the paste field, the numbers that _setRecipientMode and
        // _refresh use too.
        m_segments = new CCSegmentedControl(
            {{{QStringLiteral("From contacts"), std::nullopt, AppColors::gold, Icon::group},
              {QStringLiteral("Paste numbers"), std::nullopt, AppColors::gold, Icon::edit}},
             0,
             [this](int index) { _setRecipientMode(index); }},
            content);
        m_segments->setObjectName(QStringLiteral("recipientSegments"));
        column->addWidget(m_segments);

        // Shows one box at a time. The hidden one keeps its contents, so switching loses nothing
        // and numbersText can read both.
        m_modes = new QStackedLayout;
        m_pickBox = new QWidget(content);
        auto* pick = new QVBoxLayout(m_pickBox);
        pick->setContentsMargins(0, 0, 0, 0);
        pick->setSpacing(10);
        auto* rowContent = new QWidget;
        auto* row = new QHBoxLayout(rowContent);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(10);
        row->addWidget(new CCGlyph(Icon::group, 18, AppColors::goldDeep, rowContent));
        m_pickerText = new StyledLabel(QString(), AppType::body().withWeight(600).withColor(AppColors::ink), rowContent);
        row->addWidget(m_pickerText, 1);
        row->addWidget(new CCGlyph(Icon::chevronRight, 16, AppColors::muted, rowContent));
        CCPanel::Options panel;
        panel.padding = QMargins(14, 12, 14, 12);
        panel.radius = 13;
        panel.onTap = [this] { _openPicker(); };
        panel.sheen = false;
        m_pickerRow = new CCPanel(rowContent, panel, m_pickBox);
        m_pickerRow->setObjectName(QStringLiteral("pickerRow"));
        m_pickerRow->setCursor(Qt::PointingHandCursor);
        pick->addWidget(m_pickerRow);
        m_chipBox = new QWidget(m_pickBox);
        m_chipBox->setObjectName(QStringLiteral("pickedChips"));
        // The layout installs itself on m_chipBox, which owns it; _rebuildChips reaches it through
        // layout().
        new FlowLayout(m_chipBox, 6, 6);
        pick->addWidget(m_chipBox);
        m_modes->addWidget(m_pickBox);

        m_pasteBox = new QWidget(content);
        auto* paste = new QVBoxLayout(m_pasteBox);
        paste->setContentsMargins(0, 0, 0, 0);
        CCTextField::Options numbers;
        numbers.label = QStringLiteral("Phone numbers");
        numbers.hint = QStringLiteral("Paste numbers \u2014 separated by commas, spaces or new lines");
        numbers.lines = 4;
        numbers.followsDirection = false;
        m_paste = new CCTextField(numbers, m_pasteBox);
        m_paste->setObjectName(QStringLiteral("pasteField"));
        paste->addWidget(m_paste);
        paste->addStretch(1);
        m_modes->addWidget(m_pasteBox);
        column->addLayout(m_modes);

        column->addWidget(new StyledLabel(QStringLiteral("You can also add members later."),
                                     AppType::caption().withColor(AppColors::muted), content));
    }
    column->addStretch(1);
    scroll->setWidget(content);
    // Has to come after setWidget, which switches the widget's background fill on.
    content->setAutoFillBackground(false);
    scroll->setFixedWidth(kContentWidth + 8);
    outer->addWidget(scroll, 1);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    actions->addStretch(1);
    m_cancel = new CCTextButton(QStringLiteral("Cancel"), AppColors::inkSoft, false, this);
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    // The flag is tested here as well as shown by the disabled button, so this handler cannot end
    // the dialog during a save.
    connect(m_cancel, &QAbstractButton::clicked, this, [this] {
        if (!m_saving) finishWith(false);
    });
    actions->addWidget(m_cancel);
    m_save = new CCPrimaryButton({}, this);
    m_save->setObjectName(QStringLiteral("saveButton"));
    m_save->setFixedSize(120, 44);
    actions->addWidget(m_save);
    outer->addLayout(actions);

    // The save button was made with empty options; this first call gives it its label, height and
    // action.
    _refresh();
    // Tall enough for the create form without scrolling on an ordinary window.
    resize(kContentWidth + 52, isEdit() ? 300 : 560);
}

QFuture<QVariant> GroupFormDialog::ask(QWidget* parent, std::optional<ContactGroup> group)
{
    return (new GroupFormDialog(parent, std::move(group)))->present();
}

// The order of the tests matters: result() may be called only on a finished future that holds a
// result, and a dismissed route holds none. The type test keeps a value that merely converts to
// true, such as a text, from counting as a save.
bool GroupFormDialog::saved(const QFuture<QVariant>& result)
{
    return result.isFinished() && result.resultCount() > 0 && result.result().typeId() == QMetaType::Bool &&
           result.result().toBool();
}

QString GroupFormDialog::pickerRowText() const { return m_pickerText ? m_pickerText->text() : QString(); }

// A number other than 1 means the picker. Only the visible box changes: what was picked or pasted
// in the other mode stays and is still sent.
void GroupFormDialog::_setRecipientMode(int mode)
{
    m_recipientMode = mode == 1 ? 1 : 0;
    _refresh();
}

// Joins both sources whatever mode is shown. Picked phones 111 and 222 with "333, 444" pasted give
// three lines: "111", "222" and "333, 444". The pasted text is only trimmed here, not split or
// checked.
QString GroupFormDialog::numbersText() const
{
    QStringList phones;
    for (const PickedContact& c : m_picked) phones << c.phone;
    QStringList pieces{phones.join(u'\n'), m_paste ? m_paste->text().trimmed() : QString()};
    // Null and empty strings compare equal, so an empty part of either kind goes and leaves no
    // blank line in the join.
    pieces.removeAll(QString());
    return pieces.join(u'\n');
}

// For a create, the other counts are looked at only when the reply has "added". With 3 added, 1
// invalid and no count of duplicates the text ends in "3 added, 1 invalid".
QString GroupFormDialog::successText(const ReplyMap& reply) const
{
    if (isEdit()) return QStringLiteral("Broadcast list updated");
    const QJsonValue added = reply.value(u"added");
    if (JsonRead::isAbsent(added)) return QStringLiteral("Broadcast list created");
    QString text = QStringLiteral("Broadcast list created \u2022 %1 added").arg(JsonRead::textForm(added));
    if (const auto invalid = JsonRead::shownCount(reply, u"invalid")) text += QStringLiteral(", %1 invalid").arg(*invalid);
    if (const auto duplicates = JsonRead::shownCount(reply, u"duplicates")) text += QStringLiteral(", %1 duplicate").arg(*duplicates);
    return text;
}

void GroupFormDialog::_openPicker()
{
    Navigator* nav = Navigator::of(parentWidget());
    if (!nav || m_saving) return;
    QStringList phones;
    for (const PickedContact& c : m_picked) phones << c.phone;
    auto* picker = new ContactPickerPage(m_name->text(), phones);
    // The picker is a page of the window under this dialog: the dialog and its dimming step aside
    // while it shows, so it is never hidden behind them.
    hide();
    if (barrier()) barrier()->hide();
    cc::whenDone(nav->push(picker), this, [this](const QFuture<QVariant>& route) {
        // A route without a result leaves the picks as they were.
        if (const auto picked = ContactPickerPage::resultOf(route)) {
            m_picked = *picked;
            _rebuildChips();
        }
        // Runs with or without a result, or the dialog would stay hidden. The barrier is shown
        // first and the dialog is then raised above it.
        if (barrier()) barrier()->show();
        show();
        raise();
        activateWindow();
        _refresh();
    });
}

// Deletes the chips at once and makes them anew in the order of m_picked, so it must not run
// inside a chip's own click.
void GroupFormDialog::_rebuildChips()
{
    qDeleteAll(m_chips);
    m_chips.clear();
    for (const PickedContact& contact : m_picked) {
        CCChip::Options chip;
        chip.label = contact.name.isEmpty() ? contact.phone : contact.name;
        const QString phone = contact.phone;
        // The phone is captured by value, as the handler outlives this turn of the loop. All picks
        // with that phone go in one click.
        chip.onRemove = [this, phone] {
            m_picked.removeIf([&phone](const PickedContact& c) { return c.phone == phone; });
            // After the chip's own click has finished.
            QMetaObject::invokeMethod(this, [this] { _rebuildChips(); _refresh(); }, Qt::QueuedConnection);
        };
        auto* widget = new CCChip(chip, m_chipBox);
        m_chipBox->layout()->addWidget(widget);
        m_chips << widget;
    }
    m_chipBox->setVisible(!m_picked.isEmpty());
}

// Writes state to the widgets and changes none of it, so it may be called at any time and
// repeatedly.
void GroupFormDialog::_refresh()
{
    if (m_segments) {
        // A copy is changed and set back, which keeps the labels and the handler.
        CCSegmentedControl::Options options = m_segments->options();
        options.selectedIndex = m_recipientMode;
        m_segments->setOptions(options);
        m_modes->setCurrentWidget(m_recipientMode == 1 ? m_pasteBox : m_pickBox);
        m_pickerText->setText(m_picked.isEmpty() ? QStringLiteral("Pick from contacts")
                                                 : QStringLiteral("%1 selected \u00b7 tap to edit").arg(m_picked.size()));
        m_chipBox->setVisible(!m_picked.isEmpty());
    }
    m_cancel->setEnabled(!m_saving);
    // Built afresh each time, so all four values have to be given again.
    CCPrimaryButton::Options save;
    save.label = m_saving ? QStringLiteral("Saving\u2026") : isEdit() ? QStringLiteral("Save") : QStringLiteral("Create");
    save.enabled = !m_saving;
    save.onPressed = [this] { _submit(); };
    save.height = 44;
    m_save->setOptions(save);
}

// The saving flag is set before the call goes out, so a second press before the reply sends
// nothing. A name of blanks only is refused before any state changes.
void GroupFormDialog::_submit()
{
    if (m_saving) return;
    const QString name = m_name->text().trimmed();
    if (name.isEmpty()) {
        ccSnack(parentWidget(), QStringLiteral("List name is required"), SnackTone::Error);
        return;
    }
    m_saving = true;
    setDismissible(false);
    _refresh();
    const QString description = m_desc->text().trimmed();
    QFuture<ReplyMap> call;
    if (isEdit()) {
        call = BroadcastEndpoints::updateContactGroup(m_group->id, name, description);
    } else {
        const QString numbers = numbersText();
        // No numbers are passed as nullopt rather than as an empty text.
        call = BroadcastEndpoints::createContactGroup(name, description,
                                                      numbers.isEmpty() ? std::nullopt : std::optional<QString>(numbers));
    }
    cc::whenDone(call, this, [this](const QFuture<ReplyMap>& f) {
        const ReplyMap reply = Reply::of(f);
        // The form is unlocked before the outcome is looked at: a refused save leaves it ready for
        // another try, and finishWith runs with the dialog dismissible again.
        m_saving = false;
        setDismissible(true);
        _refresh();
        if (Reply::ok(reply)) {
            ccSnack(parentWidget(), successText(reply), SnackTone::Success);
            finishWith(true);
        } else {
            ccSnack(parentWidget(), Reply::messageOnly(reply, kFailedText), SnackTone::Error);
        }
    });
}
