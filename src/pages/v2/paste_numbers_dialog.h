#pragma once
// Asks for pasted phone numbers and hands the text back trimmed ("Add"; possibly empty), or nothing
// ("Cancel", a click outside, Esc). The text is not checked here: the backend splits and checks it.
#include "widgets/dialogs/card_dialog.h"

#include <optional>

class CCTextButton;
class CCTextField;

class PasteNumbersDialog : public CardDialog {
    Q_OBJECT
public:
    explicit PasteNumbersDialog(QWidget* parent);
    static QFuture<QVariant> ask(QWidget* parent);
    // The text a dialog's future gave; nothing when it closed without "Add".
    static std::optional<QString> resultOf(const QFuture<QVariant>& result);

    CCTextField* field() const { return m_field; }
    CCTextButton* addButton() const { return m_add; }
    CCTextButton* cancelButton() const { return m_cancel; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    CCTextField* m_field = nullptr;
    CCTextButton* m_add = nullptr;
    CCTextButton* m_cancel = nullptr;
};
