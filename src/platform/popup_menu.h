#pragma once
// A pop-up menu that returns a value: a QMenu shown without a nested event loop, whose future
// gives the chosen item's value, or nothing when it closed without a choice. The menu deletes
// itself once closed. An item may have a colour of its own (a rose "Delete"); the others take the
// menu's text colour.
#include "platform/future_utils.h"

#include <QColor>
#include <QIcon>
#include <QList>
#include <QMenu>
#include <QVariant>
#include <optional>

struct MenuItem {
    QString label;
    QVariant value;
    QIcon icon = {};
    bool enabled = true;
    QColor color = {};   // the label's colour (a rose "Delete"); invalid: the menu's own
};

class PopupMenu : public QMenu {
    Q_OBJECT
public:
    explicit PopupMenu(QWidget* parent, const QList<MenuItem>& items = {});
    ~PopupMenu() override;

    QAction* addItem(const MenuItem& item);
    // Shows the menu with its top-left corner at a global position.
    QFuture<std::optional<QVariant>> popupAt(const QPoint& globalPos);
    // Builds a menu of items under parent and shows it.
    static QFuture<std::optional<QVariant>> open(QWidget* parent, const QList<MenuItem>& items, const QPoint& globalPos);

    // The margin before an item's icon or label.
    static constexpr int kItemPadding = 12;

protected:
    // The items are painted here rather than by the style: a style sheet's menu colour would
    // otherwise override an item's own colour.
    void paintEvent(QPaintEvent* event) override;

private:
    cc::Deferred<std::optional<QVariant>> m_result;
};
