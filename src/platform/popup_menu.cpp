#include "platform/popup_menu.h"

#include "platform/plain_text.h"

#include <QTimer>

PopupMenu::PopupMenu(QWidget* parent, const QList<MenuItem>& items) : QMenu(parent)
{
    for (const MenuItem& item : items) addItem(item);
    connect(this, &QMenu::triggered, this, [this](QAction* action) {
        m_result.resolve(action->data());
        if (isVisible()) hide();
        deleteLater();
    });
    connect(this, &QMenu::aboutToHide, this, [this] {
        // A chosen item is reported after the menu starts hiding, so wait a turn before calling
        // it a close without a choice.
        QTimer::singleShot(0, this, [this] {
            m_result.resolve(std::nullopt);
            deleteLater();
        });
    });
}

PopupMenu::~PopupMenu() { m_result.resolve(std::nullopt); }

QAction* PopupMenu::addItem(const MenuItem& item)
{
    QAction* action = addAction(item.icon, withoutMnemonic(item.label));
    action->setData(item.value);
    action->setEnabled(item.enabled);
    return action;
}

QFuture<std::optional<QVariant>> PopupMenu::popupAt(const QPoint& globalPos)
{
    popup(globalPos);
    return m_result.future();
}

QFuture<std::optional<QVariant>> PopupMenu::open(QWidget* parent, const QList<MenuItem>& items, const QPoint& globalPos)
{
    return (new PopupMenu(parent, items))->popupAt(globalPos);
}
