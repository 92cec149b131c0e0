#pragma once
// The contacts page's record: a contact's name and username (its phone number). The reader is
// strict: name, username and shortName must each be text when present and not null; any other kind
// fails the row, and with it the page it came in.
#include <QJsonObject>
#include <QString>
#include <optional>

namespace ContactRecords {

struct DataModel {
    QString name;
    QString username;

    static std::optional<DataModel> fromJson(const QJsonObject& map, QString* error = nullptr);
    bool operator==(const DataModel&) const = default;
};

} // namespace ContactRecords

using ContactRow = ContactRecords::DataModel;
