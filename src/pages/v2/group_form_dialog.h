#pragma once
// The broadcast list's form: creates a list (with optional first members, picked from the account's
// contacts or pasted as numbers, both sent together) or edits the name and description of one.
//
//   cc::whenDone(GroupFormDialog::ask(this, std::nullopt), this, [](QFuture<QVariant> f) {
//       if (GroupFormDialog::saved(f)) ...;   // true after a save; false from Cancel; none if dismissed
//   });
//
// While a save is under way the dialog cannot be dismissed and nothing can be sent again, so a
// created list is never lost from view or created twice. A refused save keeps everything typed and
// picked. The contact picker it opens is shown above it (the dialog steps aside meanwhile).
#include "api/api_transport.h"
#include "model/contact_group.h"
#include "pages/v2/contact_picker_page.h"
#include "widgets/dialogs/card_dialog.h"

#include <QList>
#include <optional>

class CCPrimaryButton;
class CCSegmentedControl;
class CCTextButton;
class CCTextField;
class CCChip;
class CCPanel;
class QStackedLayout;
class StyledLabel;

class GroupFormDialog : public CardDialog {
    Q_OBJECT
public:
    static inline const QString kFailedText = QStringLiteral("Failed to save broadcast list");

    // No group: create a list; a group: edit its name and description.
    GroupFormDialog(QWidget* parent, std::optional<ContactGroup> group);
    static QFuture<QVariant> ask(QWidget* parent, std::optional<ContactGroup> group);
    // True only for a route that ended with a successful save.
    static bool saved(const QFuture<QVariant>& result);

    bool isEdit() const { return m_group.has_value(); }
    bool isSaving() const { return m_saving; }
    int recipientMode() const { return m_recipientMode; }
    // The picked contacts, in the picker's order.
    const QList<PickedContact>& picked() const { return m_picked; }
    // The numbers text a create sends (picked phones, then the pasted text), "" for none.
    QString numbersText() const;
    // The success text of a save's reply.
    QString successText(const ReplyMap& reply) const;

    CCTextField* nameField() const { return m_name; }
    CCTextField* descriptionField() const { return m_desc; }
    CCTextField* pasteField() const { return m_paste; }
    CCSegmentedControl* segments() const { return m_segments; }
    CCPanel* pickerRow() const { return m_pickerRow; }
    QString pickerRowText() const;
    QList<CCChip*> chips() const { return m_chips; }
    CCPrimaryButton* saveButton() const { return m_save; }
    CCTextButton* cancelButton() const { return m_cancel; }

    void _openPicker();
    void _submit();
    void _setRecipientMode(int mode);

private:
    void _refresh();
    void _rebuildChips();

    std::optional<ContactGroup> m_group;
    bool m_saving = false;
    int m_recipientMode = 0;
    QList<PickedContact> m_picked;

    CCTextField* m_name = nullptr;
    CCTextField* m_desc = nullptr;
    CCTextField* m_paste = nullptr;
    CCSegmentedControl* m_segments = nullptr;
    QStackedLayout* m_modes = nullptr;
    QWidget* m_pasteBox = nullptr;
    QWidget* m_pickBox = nullptr;
    CCPanel* m_pickerRow = nullptr;
    StyledLabel* m_pickerText = nullptr;
    QWidget* m_chipBox = nullptr;
    QList<CCChip*> m_chips;
    CCTextButton* m_cancel = nullptr;
    CCPrimaryButton* m_save = nullptr;
};
