/*
 * Turns server rows and the operator's choices into what the wizard lists and uploads.
 * contactsFrom and groupsFrom convert an array one element at a time and give up the whole list at
 * the first one they cannot read; the survivors are sorted by name. Ticked contacts and typed
 * lines both go through cleaned and then distinct, so the two routes give recipients in the same
 * form. Nothing is kept between calls except constant tables built on first use.
 */
#include "model/schedule_wizard.h"

#include "model/json_read.h"
#include "model/whatsapp_group.h"

#include <QSet>
#include <algorithm>

namespace ScheduleWizard {

namespace {

QString cleaned(QString entry)
{
    return entry.remove(QLatin1Char(' ')).remove(QLatin1Char('+'));
}

// Expects entries that are already cleaned, so two spellings of one number meet here: "+49 170"
// and "49170" both arrive as "49170" and the second is dropped. The set answers the lookup while
// the list keeps the order.
QStringList distinct(const QStringList& entries)
{
    QStringList out;
    QSet<QString> seen;
    for (const QString& e : entries) {
        if (e.isEmpty() || seen.contains(e)) continue;
        seen.insert(e);
        out << e;
    }
    return out;
}

} // namespace

Contact Contact::fromRow(const QJsonObject& row)
{
    Contact c;
    const QJsonValue name = row.value(u"name");
    c.name = JsonRead::isAbsent(name) ? QString() : JsonRead::textForm(name);
    const QJsonValue username = row.value(u"username");
    if (!JsonRead::isAbsent(username)) {
        const QString text = JsonRead::textForm(username);
        // A username whose text form is "0" leaves the optional unset, and contactsFrom then
        // leaves the contact out.
        if (text != u"0") c.username = text;
    }
    return c;
}

std::optional<Group> Group::fromJson(const QJsonObject& map, QString* error)
{
    Group g;
    const QJsonValue name = map.value(u"name");
    if (!JsonRead::isAbsent(name) && !name.isString()) {
        if (error) *error = QStringLiteral("A group's name is not a text.");
        return std::nullopt;
    }
    g.name = name.toString();
    // Covers an absent or null name too, since toString() gives an empty text for both.
    if (g.name.isEmpty()) g.name = QStringLiteral("Unknown Group");
    bool readable = true;
    g.id = WhatsAppGroup::idOf(map.value(u"id"), &readable);
    if (!readable) {
        if (error) *error = QStringLiteral("A group's id is not a text.");
        return std::nullopt;
    }
    return g;
}

std::optional<QList<Contact>> contactsFrom(const QJsonArray& rows)
{
    QList<Contact> out;
    for (const QJsonValue& row : rows) {
        if (!row.isObject()) return std::nullopt;
        Contact c = Contact::fromRow(row.toObject());
        // Only the test trims: a name that passes is stored, shown and sorted with its outer
        // blanks.
        if (!c.name.trimmed().isEmpty() && c.username) out << std::move(c);
    }
    // Stable, so contacts of the same name stay in the order of their rows.
    std::stable_sort(out.begin(), out.end(), [](const Contact& a, const Contact& b) { return a.name < b.name; });
    return out;
}

std::optional<QList<Group>> groupsFrom(const QJsonArray& elements, QString* error)
{
    QList<Group> out;
    for (const QJsonValue& element : elements) {
        if (!element.isObject()) {
            if (error) *error = QStringLiteral("A group is not an object.");
            return std::nullopt;
        }
        auto g = Group::fromJson(element.toObject(), error);
        if (!g) return std::nullopt;
        out << std::move(*g);
    }
    std::stable_sort(out.begin(), out.end(), [](const Group& a, const Group& b) { return a.name < b.name; });
    return out;
}

QColor contactTint(const QString& name)
{
    static const QList<QColor> tints{QColor(0xD2, 0xA2, 0x3C), QColor(0x4A, 0x6E, 0x8A), QColor(0xB0, 0x7A, 0x1E),
                                     QColor(0xC2, 0x41, 0x5E), QColor(0xB5, 0x86, 0x2C)};
    // "A" is 65 and 65 % 5 = 0, the first tint; "B" is 66 and takes the second. An empty name
    // counts as code 0, so it shares the first tint.
    const int code = name.isEmpty() ? 0 : name.at(0).unicode();
    return tints[code % tints.size()];
}

QString contactLines(const QList<Contact>& ticked)
{
    QStringList lines;
    for (const Contact& c : ticked) {
        const QString line = c.name + QStringLiteral(" (") + c.username.value_or(QString()) + QStringLiteral(")");
        if (!line.contains(QStringLiteral("()"))) lines << line;
    }
    return lines.join(QLatin1Char('\n'));
}

QStringList contactRecipients(const QList<Contact>& ticked)
{
    QStringList entries;
    for (const Contact& c : ticked) entries << cleaned(c.username.value_or(QString()));
    return distinct(entries);
}

QStringList typedRecipients(const QString& box)
{
    QStringList entries;
    // Splitting an empty box still yields one empty entry, which distinct drops, so a blank box
    // gives an empty list.
    for (const QString& line : box.trimmed().split(QLatin1Char('\n'))) entries << cleaned(line.trimmed());
    return distinct(entries);
}

const QList<QPair<QString, QString>>& recurrenceOptions()
{
    static const QList<QPair<QString, QString>> options{
        {QStringLiteral("Daily"), QStringLiteral("daily")},
        {QStringLiteral("Weekly"), QStringLiteral("weekly")},
        {QStringLiteral("Monthly"), QStringLiteral("monthly")},
        {QStringLiteral("Specific Days"), QStringLiteral("specific_days")},
        {QStringLiteral("Specific Date"), QStringLiteral("specific_date")},
    };
    return options;
}

const QStringList& weekDays()
{
    static const QStringList days{QStringLiteral("Monday"),   QStringLiteral("Tuesday"), QStringLiteral("Wednesday"),
                                  QStringLiteral("Thursday"), QStringLiteral("Friday"),  QStringLiteral("Saturday"),
                                  QStringLiteral("Sunday")};
    return days;
}

// "Wednesday" is at index 2 and gives 3; an unknown name has index -1, which becomes 0. The match
// is exact, case included.
int dayNumber(const QString& day) { return int(weekDays().indexOf(day)) + 1; }

bool needsDays(const QString& type) { return type == u"weekly" || type == u"specific_days"; }

QString recurrenceText(const QString& type, const QString& time, const QList<int>& days, const QString& date)
{
    QStringList numbers;
    for (int d : days) numbers << QString::number(d);
    // Put together by hand because the key order and spacing are part of the result; a QJsonObject
    // would sort the keys by name. The arguments go in exactly as given, without escaping.
    return QStringLiteral("{ \"type\": \"") + type + QStringLiteral("\", \"time\": \"") + time +
           QStringLiteral("\", \"days\": [ ") + numbers.join(QStringLiteral(", ")) + QStringLiteral(" ], \"date\": \"") +
           date + QStringLiteral("\" }");
}

QString formatTimeOfDay(const QTime& time)
{
    // Width 2 with a "0" fill turns 9:05 into "09:05". The time must be valid: an invalid QTime
    // reports -1 for its hour and minute.
    return QStringLiteral("%1:%2").arg(time.hour(), 2, 10, QLatin1Char('0')).arg(time.minute(), 2, 10, QLatin1Char('0'));
}

} // namespace ScheduleWizard
