/*
 * Shows a fixed-width card with a four-line text field and two buttons, and turns the user's
 * choice into a future. "Add" finishes the dialog with the field's trimmed text and "Cancel"
 * rejects it. ask builds and presents the dialog, and resultOf reads the finished future back,
 * telling the two endings apart by the type of the value it holds.
 */
#include "pages/v2/paste_numbers_dialog.h"

#include "theme/app_colors.h"
#include "theme/app_type.h"
#include "widgets/cc_text_button.h"
#include "widgets/cc_text_field.h"
#include "widgets/styled_label.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QVBoxLayout>

PasteNumbersDialog::PasteNumbersDialog(QWidget* parent) : CardDialog(parent, true)
{
    setObjectName(QStringLiteral("pasteNumbersDialog"));
    setWindowTitle(QStringLiteral("Add numbers"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(22, 20, 22, 14);
    column->setSpacing(14);
    column->addWidget(new StyledLabel(windowTitle(), AppType::displayMd().withColor(AppColors::ink), this));

    CCTextField::Options options;
    options.hint = QStringLiteral("Paste numbers \u2014 separated by commas, spaces or new lines");
    options.lines = 4;
    options.followsDirection = false;
    m_field = new CCTextField(options, this);
    m_field->setObjectName(QStringLiteral("numbersField"));
    column->addWidget(m_field);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    actions->addStretch(1);
    m_cancel = new CCTextButton(QStringLiteral("Cancel"), AppColors::inkSoft, false, this);
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    connect(m_cancel, &QAbstractButton::clicked, this, [this] { reject(); });
    actions->addWidget(m_cancel);
    m_add = new CCTextButton(QStringLiteral("Add"), AppColors::green, true, this);
    m_add->setObjectName(QStringLiteral("addButton"));
    connect(m_add, &QAbstractButton::clicked, this, [this] { finishWith(m_field->text().trimmed()); });
    actions->addWidget(m_add);
    column->addLayout(actions);
    setFixedWidth(380);
    adjustSize();
}

QFuture<QVariant> PasteNumbersDialog::ask(QWidget* parent) { return (new PasteNumbersDialog(parent))->present(); }

std::optional<QString> PasteNumbersDialog::resultOf(const QFuture<QVariant>& result)
{
    // Checked before result() is called, which would block on a future still running and has
    // nothing to give for one that ended empty.
    if (!result.isFinished() || result.resultCount() == 0) return std::nullopt;
    const QVariant value = result.result();
    // Only a string counts as an answer. "Add" on a blank field gives an empty string, which is
    // still a value and not nullopt.
    if (value.typeId() != QMetaType::QString) return std::nullopt;
    return value.toString();
}

void PasteNumbersDialog::showEvent(QShowEvent* event)
{
    CardDialog::showEvent(event);
    // The inner input takes the focus on each show, so a paste works without a click first.
    m_field->input()->setFocus(Qt::OtherFocusReason);
}
