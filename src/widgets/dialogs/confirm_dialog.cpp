/*
 * Turns ConfirmOptions into a two-button alert and translates the alert's answer into a
 * ConfirmResult. alertOptions() does the mapping without opening anything, and ask() passes its
 * result to AlertDialog.
 */
#include "widgets/dialogs/confirm_dialog.h"

#include "theme/app_colors.h"
#include "widgets/cc_common.h"

namespace {
// The buttons carry these numbers and ask() reads them back. Cancel's 0 is still a valid QVariant,
// which keeps it apart from a dismissal.
constexpr int kCancel = 0;
constexpr int kConfirm = 1;
} // namespace

AlertOptions ConfirmDialog::alertOptions(const ConfirmOptions& options)
{
    AlertOptions alert;
    alert.title = options.title;
    alert.message = options.message;
    alert.detail = options.detail;
    alert.dismissible = options.dismissible;
    alert.icon = options.icon;
    alert.radius = options.radius;
    alert.width = options.width;
    alert.objectName = options.objectName;
    // An explicit direction wins; Auto follows the title, or the message when the title is empty.
    alert.direction = options.direction != Qt::LayoutDirectionAuto
                          ? options.direction
                          : ccDirOf(options.title.isEmpty() ? options.message : options.title);

    AlertButton cancel(options.cancelLabel, kCancel);
    cancel.labelColor = AppColors::inkSoft;
    cancel.objectName = QStringLiteral("cancelButton");
    AlertButton confirm(options.confirmLabel, kConfirm);
    confirm.objectName = QStringLiteral("confirmButton");
    confirm.bold = true;
    if (options.confirmStyle == ConfirmStyle::FilledButton) {
        confirm.fill = AppColors::rose;
        confirm.labelColor = Qt::white;
    } else {
        confirm.labelColor = AppColors::rose;
    }
    alert.buttons = {cancel, confirm};
    return alert;
}

QFuture<ConfirmResult> ConfirmDialog::ask(QWidget* parent, const ConfirmOptions& options)
{
    return AlertDialog::ask(parent, alertOptions(options)).then([](const QVariant& value) {
        if (!value.isValid()) return ConfirmResult::Dismissed;
        return value.toInt() == kConfirm ? ConfirmResult::Confirmed : ConfirmResult::Cancelled;
    });
}

bool ConfirmDialog::confirmed(const QFuture<ConfirmResult>& result)
{
    // The order matters: result() would block on an unfinished future, and a cancelled one can be
    // finished without holding a result.
    return result.isFinished() && result.resultCount() > 0 && result.result() == ConfirmResult::Confirmed;
}
