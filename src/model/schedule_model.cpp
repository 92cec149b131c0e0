/*
 * Reads a page of scheduled messages and builds the texts that show each row.
 * ScheduleMessageModel::fromJson checks the paging numbers and the message, then hands each data
 * element to ScheduleDataModel::fromJson, which hands the recurrence to
 * ScheduleRecurrence::fromJson. A failure at any level returns nothing up the whole chain, and the
 * description is written where the problem was found, so a page is read whole or not at all. The
 * page's own keys are required, while row keys may be absent and stay unset; the display methods
 * supply the wording for unset values.
 */
#include "model/schedule_model.h"

#include "model/json_read.h"
#include "model/schedule_wizard.h"
#include "utils/text_cut.h"

#include <QDateTime>
#include <QJsonArray>
#include <QLocale>
#include <cmath>
#include <limits>

namespace {

const QString kSeparator = QStringLiteral(" • ");

// Callers may pass a null error when they do not need the reason; the read then still fails, only
// without a description.
void fail(QString* error, const QString& description)
{
    if (error) *error = description;
}

QString keyDescription(QStringView key, const char* what)
{
    return QStringLiteral("The reply's \"%1\" %2.").arg(key, QLatin1String(what));
}

// A row key that may be absent or null; a present value of another kind fails the read.
bool optionalText(const QJsonObject& map, QStringView key, std::optional<QString>& out, QString* error)
{
    const QJsonValue v = map.value(key);
    // True means no error, not that a value was found: out is left untouched here, so an absent
    // key stays an unset optional.
    if (JsonRead::isAbsent(v)) return true;
    if (!v.isString()) {
        fail(error, keyDescription(key, "is not a text"));
        return false;
    }
    out = v.toString();
    return true;
}

// A whole JSON number within int's range (the decoder cannot tell 7 from 7.0).
std::optional<int> wholeNumber(const QJsonValue& v)
{
    if (!v.isDouble()) return std::nullopt;
    const double d = v.toDouble();
    // The range check has to come before the cast, because converting a double outside int's range
    // is undefined behaviour. 7.0 gives 7, while 7.5 and 3000000000 give nothing.
    if (!std::isfinite(d) || d != std::trunc(d) || d < std::numeric_limits<int>::min() ||
        d > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(d);
}

bool requiredInteger(const QJsonObject& map, QStringView key, int& out, QString* error)
{
    const QJsonValue v = map.value(key);
    if (JsonRead::isAbsent(v)) {
        fail(error, keyDescription(key, "is missing"));
        return false;
    }
    const auto n = wholeNumber(v);
    if (!n) {
        fail(error, keyDescription(key, "is not a whole number"));
        return false;
    }
    out = *n;
    return true;
}

// The days are stored as the wizard sends them: "1" (Monday) to "7" (Sunday), written plainly.
const QString& dayName(const QString& number)
{
    // The function returns a reference, so the empty result has to outlive the call.
    static const QString none;
    bool ok = false;
    const int n = number.toInt(&ok);
    // Comparing with the number written back rejects spellings that toInt accepts: "01" parses as
    // 1 but is not equal to "1". The range test protects the index, which runs from 0 for "1" to 6
    // for "7".
    return ok && n >= 1 && n <= 7 && number == QString::number(n) ? ScheduleWizard::weekDays()[n - 1] : none;
}

} // namespace

std::optional<ScheduleRecurrence> ScheduleRecurrence::fromJson(const QJsonObject& map, QString* error)
{
    ScheduleRecurrence r;
    // The || chain stops at the first failing key, so error describes that key and is not
    // overwritten by a later one.
    if (!optionalText(map, u"type", r.type, error) || !optionalText(map, u"time", r.time, error) ||
        !optionalText(map, u"date", r.date, error))
        return std::nullopt;
    const QJsonValue days = map.value(u"days");
    if (!JsonRead::isAbsent(days)) {
        if (!days.isArray()) {
            fail(error, keyDescription(u"days", "is not a list"));
            return std::nullopt;
        }
        QStringList out;
        // Days are converted rather than checked, unlike the recipients: a JSON number 1 becomes
        // "1", the spelling dayName expects.
        for (const QJsonValue& d : days.toArray()) out << JsonRead::textForm(d);
        // Assigned only when the key held a list, so an empty list stays distinct from an absent
        // one.
        r.days = out;
    }
    return r;
}

std::optional<ScheduleDataModel> ScheduleDataModel::fromJson(const QJsonObject& map, QString* error)
{
    ScheduleDataModel row;
    const QJsonValue recurrence = map.value(u"recurrence");
    if (!JsonRead::isAbsent(recurrence)) {
        if (!recurrence.isObject()) {
            fail(error, keyDescription(u"recurrence", "is not an object"));
            return std::nullopt;
        }
        row.recurrence = ScheduleRecurrence::fromJson(recurrence.toObject(), error);
        // The nested read has already filled in error. Without this return, a broken recurrence
        // would look like a row that has none.
        if (!row.recurrence) return std::nullopt;
    }
    const QJsonValue to = map.value(u"messageTo");
    if (!JsonRead::isAbsent(to)) {
        if (!to.isArray()) {
            fail(error, keyDescription(u"messageTo", "is not a list"));
            return std::nullopt;
        }
        QStringList recipients;
        for (const QJsonValue& r : to.toArray()) {
            // A recipient that is not a text cannot be shown or told apart: the page fails.
            if (!r.isString()) {
                fail(error, keyDescription(u"messageTo", "holds an entry that is not a text"));
                return std::nullopt;
            }
            recipients << r.toString();
        }
        row.messageTo = recipients;
    }
    if (!optionalText(map, u"timezone", row.timezone, error) || !optionalText(map, u"message", row.message, error) ||
        !optionalText(map, u"createdAt", row.createdAt, error) || !optionalText(map, u"_id", row.id, error))
        return std::nullopt;
    return row;
}

QString ScheduleDataModel::formattedRecurrence() const
{
    if (!recurrence) return QString();
    // An empty kind reads as no kind: there is no first character to raise.
    const QString type = recurrence->type.value_or(QString());
    // A recurrence without a kind is a one-time schedule, whereas a row without any recurrence
    // gives an empty text above.
    if (type.isEmpty()) return QStringLiteral("One-time");
    return type.left(1).toUpper() + type.mid(1);
}

QString ScheduleDataModel::formattedTime() const
{
    if (!recurrence) return QString();
    const ScheduleRecurrence& r = *recurrence;
    std::optional<QString> first;
    // An unset type equals neither literal, so it takes the last branch and shows the date, as
    // does any kind other than weekly and monthly. The comparison is case-sensitive.
    if (r.type == u"weekly") {
        QStringList names;
        for (const QString& d : r.days.value_or(QStringList())) names << dayName(d);
        first = names.join(QStringLiteral(", "));
    } else if (r.type == u"monthly") {
        first = QStringLiteral("1st");
    } else {
        first = r.date;
    }
    // The separator appears only when both parts are set. A monthly schedule at "09:00" gives "1st
    // • 09:00"; without a time it gives "1st", and a one-time schedule without a date gives just
    // the time.
    if (!first) return r.time.value_or(QString());
    if (!r.time) return *first;
    return *first + kSeparator + *r.time;
}

QString ScheduleDataModel::recipientsInfo() const
{
    // The emptiness test also protects the first() call below. An unset list and an empty one read
    // the same here.
    if (!messageTo || messageTo->isEmpty()) return QStringLiteral("No recipients");
    if (messageTo->size() == 1) return messageTo->first();
    return QStringLiteral("Clients");
}

QString ScheduleDataModel::recipientsCount() const
{
    if (!messageTo) return QStringLiteral("0 recipients");
    const qsizetype n = messageTo->size();
    if (n == 1) return QStringLiteral("1 recipient");
    // The single recipient is handled above; 5 recipients give "5 members" and 6 give "6
    // contacts".
    return QString::number(n) + (n <= 5 ? QStringLiteral(" members") : QStringLiteral(" contacts"));
}

QString ScheduleDataModel::tableMessage() const
{
    if (!message) return QStringLiteral("No message");
    const QString cut = TextCut::firstCodePoints(*message, kTableMessageLength);
    // A cut text shorter than the message shows that something was left out, so the dots are added
    // only then and a message that fits is returned unchanged.
    return cut.size() < message->size() ? cut + QStringLiteral("...") : *message;
}

QString ScheduleDataModel::formattedDate(const std::optional<QString>& createdAt)
{
    if (!createdAt) return QStringLiteral("N/A");
    QDateTime t = QDateTime::fromString(*createdAt, Qt::ISODateWithMs);
    if (!t.isValid()) t = QDateTime::fromString(*createdAt, Qt::ISODate);
    // The wording separates a row that has no creation time from one whose text parses in neither
    // ISO form.
    if (!t.isValid()) return QStringLiteral("Invalid date");
    // The locale is fixed, so month names and AM/PM do not follow the system language. The time is
    // not converted to the local zone.
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(t, QStringLiteral("MMM d, yyyy • h:mm AP"));
}

std::optional<ScheduleMessageModel> ScheduleMessageModel::fromJson(const QJsonObject& map, QString* error)
{
    ScheduleMessageModel page;
    if (!requiredInteger(map, u"total", page.total, error) || !requiredInteger(map, u"page", page.page, error) ||
        !requiredInteger(map, u"pageSize", page.pageSize, error) ||
        !requiredInteger(map, u"result", page.result, error))
        return std::nullopt;
    const QJsonValue message = map.value(u"message");
    if (JsonRead::isAbsent(message)) {
        fail(error, keyDescription(u"message", "is missing"));
        return std::nullopt;
    }
    if (!message.isString()) {
        fail(error, keyDescription(u"message", "is not a text"));
        return std::nullopt;
    }
    page.message = message.toString();
    const QJsonValue data = map.value(u"data");
    // An absent list fails the page here; a page without rows has to send an empty list.
    if (JsonRead::isAbsent(data)) {
        fail(error, keyDescription(u"data", "is missing"));
        return std::nullopt;
    }
    if (!data.isArray()) {
        fail(error, keyDescription(u"data", "is not a list"));
        return std::nullopt;
    }
    for (const QJsonValue& element : data.toArray()) {
        if (!element.isObject()) {
            fail(error, keyDescription(u"data", "holds a row that is not an object"));
            return std::nullopt;
        }
        auto row = ScheduleDataModel::fromJson(element.toObject(), error);
        // One unreadable row discards the rows already collected, and its own description is the
        // one reported.
        if (!row) return std::nullopt;
        page.data << std::move(*row);
    }
    return page;
}

int ScheduleMessageModel::pageCount() const
{
    if (total <= 0) return 0;
    // Rounds up, so a partly filled last page counts: with 10 rows a page, a total of 21 gives (21
    // + 9) / 10 = 3. The sum is done in 64 bits because a total near int's limit would overflow
    // when the page size is added.
    return int((qint64(total) + kRowsPerPage - 1) / kRowsPerPage);
}
