/*
 * Turns a profile object into a CompanyProfile and a CompanyProfile back into an ordered JSON
 * object. Reading checks the two list keys first and gives up before any field is filled. After
 * that it takes the texts leniently and forces industry, language and tone into their fixed key
 * lists. Writing makes no such check and puts out whatever the fields hold.
 */
#include "model/company_profile.h"

#include "model/json_read.h"

namespace {

// A missing key, an unlisted text and a value that is not text all end in the fallback. The kind
// is tested first, so a number is not turned into text here as JsonRead::text would do.
QString oneOf(const QJsonObject& map, QStringView key, const QStringList& allowed, const QString& fallback)
{
    const QJsonValue v = map.value(key);
    return v.isString() && allowed.contains(v.toString()) ? v.toString() : fallback;
}

} // namespace

const QStringList& CompanyProfile::industries()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid. fromJson names its fallback "other" on its own, so a renamed key has to change
    // in both places.
    static const QStringList keys{QStringLiteral("salon"),      QStringLiteral("clinic"),   QStringLiteral("real_estate"),
                                  QStringLiteral("retail"),     QStringLiteral("restaurant"), QStringLiteral("services"),
                                  QStringLiteral("other")};
    return keys;
}

const QStringList& CompanyProfile::languages()
{
    static const QStringList keys{QStringLiteral("auto"), QStringLiteral("ar"), QStringLiteral("en")};
    return keys;
}

const QStringList& CompanyProfile::tones()
{
    static const QStringList keys{QStringLiteral("friendly"), QStringLiteral("formal"), QStringLiteral("concise")};
    return keys;
}

std::optional<CompanyProfile> CompanyProfile::fromJson(const QJsonObject& map)
{
    const auto hours = JsonRead::readRows<WorkingHour>(map.value(u"workingHours"));
    const auto links = JsonRead::list(map.value(u"socialLinks"));
    // An absent or null socialLinks arrives here as an empty list and passes; only a value of
    // another kind ends the read.
    if (!hours || !links) return std::nullopt;

    CompanyProfile p;
    p.businessName = JsonRead::text(map, u"businessName");
    // An unlisted industry such as "bank" is stored as "other", and a later toJson then writes
    // "other" back.
    p.industry = oneOf(map, u"industry", industries(), QStringLiteral("other"));
    p.country = JsonRead::text(map, u"country");
    p.city = JsonRead::text(map, u"city");
    p.timezone = JsonRead::text(map, u"timezone");
    p.languageDefault = oneOf(map, u"languageDefault", languages(), QStringLiteral("auto"));
    p.toneOfVoice = oneOf(map, u"toneOfVoice", tones(), QStringLiteral("friendly"));
    p.businessDescription = JsonRead::text(map, u"businessDescription");
    p.address = JsonRead::text(map, u"address");
    p.workingHours = *hours;
    p.phone = JsonRead::text(map, u"phone");
    p.website = JsonRead::text(map, u"website");
    for (const QJsonValue& link : *links) {
        // A number such as 5 is kept as "5". Nothing is trimmed, so a link made of spaces is not
        // empty and stays.
        const QString text = JsonRead::textForm(link);
        if (!text.isEmpty()) p.socialLinks << text;
    }
    p.handoffPhone = JsonRead::text(map, u"handoffPhone");
    p.handoffMessage = JsonRead::text(map, u"handoffMessage");
    return p;
}

OrderedJson CompanyProfile::toJson() const
{
    OrderedJson hours = OrderedJson::array();
    for (const WorkingHour& h : workingHours) hours.append(h.toJson());
    OrderedJson out = OrderedJson::object();
    out.insert(QStringLiteral("businessName"), businessName);
    out.insert(QStringLiteral("industry"), industry);
    out.insert(QStringLiteral("country"), country);
    out.insert(QStringLiteral("city"), city);
    out.insert(QStringLiteral("timezone"), timezone);
    out.insert(QStringLiteral("languageDefault"), languageDefault);
    out.insert(QStringLiteral("toneOfVoice"), toneOfVoice);
    out.insert(QStringLiteral("businessDescription"), businessDescription);
    out.insert(QStringLiteral("address"), address);
    out.insert(QStringLiteral("workingHours"), hours);
    out.insert(QStringLiteral("phone"), phone);
    out.insert(QStringLiteral("website"), website);
    out.insert(QStringLiteral("socialLinks"), OrderedJson(socialLinks));
    out.insert(QStringLiteral("handoffPhone"), handoffPhone);
    out.insert(QStringLiteral("handoffMessage"), handoffMessage);
    return out;
}
