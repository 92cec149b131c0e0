#pragma once
// Finding the dialogs a screen opens (each is its own top-level window) and closing what a test
// left open.
#include "platform/dialogs.h"
#include "support/await.h"

#include <QApplication>
#include <QLabel>

namespace testutil {

// The shown dialog (with this object name, when given), waited for; nullptr when none shows.
inline ModalDialog* shownDialog(const QString& name = {}, int timeoutMs = 5000)
{
    ModalDialog* found = nullptr;
    waitFor([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<ModalDialog*>(w); d && d->isVisible() && (name.isEmpty() || d->objectName() == name))
                found = d;
        return found != nullptr;
    }, timeoutMs);
    return found;
}

// True when one of the dialog's labels reads exactly this.
inline bool dialogSays(const ModalDialog* dialog, const QString& text)
{
    for (const QLabel* l : dialog->findChildren<QLabel*>())
        if (l->text() == text) return true;
    return false;
}

// Deletes every dialog still open.
inline void deleteDialogs()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<ModalDialog*>(w)) delete w;
}

} // namespace testutil
