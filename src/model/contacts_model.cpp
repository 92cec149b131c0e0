#include "model/contacts_model.h"

#include "model/strict_read.h"

namespace ContactRecords {

std::optional<DataModel> DataModel::fromJson(const QJsonObject& map, QString* error)
{
    const auto name = StrictRead::text(map, {QStringLiteral("name")}, error);
    if (!name) return std::nullopt;
    const auto username = StrictRead::text(map, {QStringLiteral("username")}, error);
    if (!username) return std::nullopt;
    // Not kept, but a page that sends it must send a text.
    if (!StrictRead::text(map, {QStringLiteral("shortName")}, error)) return std::nullopt;
    return DataModel{*name, *username};
}

} // namespace ContactRecords
