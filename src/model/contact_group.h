/*
 * Holds one group as read from JSON; equality compares each field, including the order of the
 * members.
 */
#pragma once
// A saved broadcast list.
#include <QJsonObject>
#include <QString>
#include <QStringList>

struct ContactGroup {
    QString id;
    QString name;
    QString description;
    int memberCount = 0;
    QStringList members;

    static ContactGroup fromJson(const QJsonObject& map);
    bool operator==(const ContactGroup&) const = default;
};
