#pragma once
// The business profile that the assistant's identity comes from: the profile page reads it from the
// company-profile reply's "profile" object and writes it back whole.
#include "model/working_hour.h"
#include "platform/ordered_json.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

struct CompanyProfile {
    // The allowed keys, in the order the page offers them; any other stored value reads as the first
    // fallback named below (compared exactly: "Salon" is not "salon").
    static const QStringList& industries();  // … "other" (the fallback)
    static const QStringList& languages();   // "auto" (the fallback), "ar", "en"
    static const QStringList& tones();       // "friendly" (the fallback), "formal", "concise"

    QString businessName;
    QString industry = QStringLiteral("other");
    QString country;
    QString city;
    QString timezone;  // "" for none; not checked against the time zone table
    QString languageDefault = QStringLiteral("auto");
    QString toneOfVoice = QStringLiteral("friendly");
    QString businessDescription;
    QString address;
    QList<WorkingHour> workingHours;
    QString phone;
    QString website;
    QStringList socialLinks;
    QString handoffPhone;
    QString handoffMessage;

    // Tolerant: texts default to "", elements of workingHours that are not objects are skipped, every
    // social link is turned into text and empty ones are dropped. Nothing when workingHours or
    // socialLinks is present but not a list: saving such a profile back would wipe the stored one.
    static std::optional<CompanyProfile> fromJson(const QJsonObject& map);
    // The fifteen keys in the order of the fields above.
    OrderedJson toJson() const;

    bool operator==(const CompanyProfile&) const = default;
};
