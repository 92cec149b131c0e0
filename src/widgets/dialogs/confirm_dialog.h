#pragma once
// The one confirmation dialog of every page ("Delete", "Disconnect", "Cancel campaign", ...), drawn
// as the design's alert: paper, rounded, a muted "Cancel" and the action in rose.
//
//   ConfirmOptions o;
//   o.title = "Delete this item?";
//   o.message = "\"Menu\" will be removed from your knowledge base. This cannot be undone.";
//   o.confirmLabel = "Delete";                      // rose bold text (the default look)
//   o.confirmStyle = ConfirmStyle::FilledButton;   // or a filled rose button with white text
//   cc::whenDone(ConfirmDialog::ask(this, o), this, [this](QFuture<ConfirmResult> f) {
//       if (ConfirmDialog::confirmed(f)) ...;      // anything else (cancel, dismissed) is a no
//   });
//
// The future gives Confirmed, Cancelled (the cancel button) or Dismissed (Esc, a click outside or
// the window closed, only when `dismissible`; or the dialog destroyed with its page).
#include "platform/dialogs.h"

#include <QFuture>
#include <QString>

enum class ConfirmResult { Confirmed, Cancelled, Dismissed };

enum class ConfirmStyle {
    RoseText,      // the action as rose bold text beside the cancel text
    FilledButton,  // the action as a filled rose button with a white label
};

struct ConfirmOptions {
    QString title;                                   // plain text
    QString message;                                 // plain text
    QString detail;                                  // an optional smaller second line
    QString confirmLabel = QStringLiteral("Delete");
    QString cancelLabel = QStringLiteral("Cancel");
    ConfirmStyle confirmStyle = ConfirmStyle::RoseText;
    bool dismissible = true;                         // Esc and a click outside count as Dismissed
    // A glyph in the title row (for example the danger sign); nothing when null.
    std::function<QWidget*(QWidget* parent)> icon;
    qreal radius = 0;                                // 0: the theme's dialog radius
    int width = 360;
    // The texts' direction; Auto follows the title's own text (Arabic titles read right to left).
    Qt::LayoutDirection direction = Qt::LayoutDirectionAuto;
    QString objectName = QStringLiteral("confirmDialog");
};

class ConfirmDialog {
public:
    ConfirmDialog() = delete;

    // Opens the dialog over `parent`'s window (its buttons are named "cancelButton" and
    // "confirmButton").
    static QFuture<ConfirmResult> ask(QWidget* parent, const ConfirmOptions& options);
    // True only for a finished future holding Confirmed.
    static bool confirmed(const QFuture<ConfirmResult>& result);
    // The alert options the dialog is drawn from (for tests and screenshots).
    static AlertOptions alertOptions(const ConfirmOptions& options);
};
