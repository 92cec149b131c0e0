#pragma once
// The instance's WhatsApp groups as the screens that pick recipients share them: the groups, one
// selection flag per group and the ids of the selected groups. Every change emits changed().
#include "api/rows_result.h"

#include <QFuture>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QStringList>

class ContactsListProvider : public QObject {
    Q_OBJECT
public:
    explicit ContactsListProvider(QObject* parent = nullptr);

    // Loads the groups with APIService::getGroups. A list replaces the groups and clears every
    // selection; anything else (a refusal, a failure) leaves no groups. Gives whether a list came.
    // A reply that arrives after a later load started is dropped.
    QFuture<bool> loadGroups();
    bool isLoading() const { return m_loading; }

    // The group rows as the backend gave them (objects only).
    const QList<QJsonObject>& groups() const { return m_groups; }
    int count() const { return int(m_groups.size()); }
    // A group's id: its "id" text, or the "_serialized" text of an "id" object; "" otherwise.
    static QString groupId(const QJsonObject& group);

    bool isSelected(int index) const;
    // Out-of-range indexes are ignored.
    void setSelected(int index, bool selected);
    void setAllSelected(bool selected);
    // The ids of the selected groups, in list order.
    QStringList selectedIds() const;

signals:
    void changed();

private:
    void apply(const RowsResult& result);

    QList<QJsonObject> m_groups;
    QList<bool> m_selected;
    bool m_loading = false;
    int m_generation = 0;
};
