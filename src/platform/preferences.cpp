/*
 * Reads typed settings out of loosely typed stored values and picks the store that serves the
 * process. The typed readers go through the virtual value(), so the same conversions apply
 * whichever store is installed. The QSettings store syncs after every change, so a write can
 * report failure to its caller at once.
 */
#include "platform/preferences.h"

#include <QSettings>

namespace {
Preferences* g_override = nullptr;
}

Preferences& Preferences::instance()
{
    // Checked first, so the settings store is not even constructed until a call finds no override
    // installed.
    if (g_override) return *g_override;
    static SettingsPreferences settings;
    return settings;
}

void Preferences::setInstance(Preferences* prefs) { g_override = prefs; }

bool Preferences::boolValue(const QString& key, bool defaultValue) const
{
    const QVariant v = value(key);
    if (!v.isValid()) return defaultValue;
    if (v.typeId() == QMetaType::Bool) return v.toBool();
    // Text is trimmed and lowercased before comparing: " TRUE " gives true, while "yes" gives the
    // default.
    if (v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray) {
        const QString s = v.toString().trimmed().toLower();
        if (s == u"true" || s == u"1") return true;
        if (s == u"false" || s == u"0") return false;
        return defaultValue;
    }
    if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong) {
        const auto n = v.toLongLong();
        // Only 0 and 1 count as booleans; a stored 2 falls through to the default.
        if (n == 0 || n == 1) return n == 1;
    }
    return defaultValue;
}

std::optional<int> Preferences::intValue(const QString& key) const
{
    const QVariant v = value(key);
    if (!v.isValid()) return std::nullopt;
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong: {
        bool ok = false;
        const int n = v.toInt(&ok);
        return ok ? std::optional<int>(n) : std::nullopt;
    }
    case QMetaType::QString:
    case QMetaType::QByteArray: {
        bool ok = false;
        // " 42 " gives 42; "4.5", an empty text and "3000000000", which does not fit an int, clear
        // ok and give nothing.
        const int n = v.toString().trimmed().toInt(&ok);
        return ok ? std::optional<int>(n) : std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

std::optional<QString> Preferences::stringValue(const QString& key) const
{
    const QVariant v = value(key);
    // Numbers are not turned into text here. A missing key gives an invalid variant, which matches
    // neither type, while a stored empty text is still returned as a value.
    if (v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray) return v.toString();
    return std::nullopt;
}

SettingsPreferences::SettingsPreferences()
    : m_settings(std::make_unique<QSettings>(QStringLiteral("Morvik"), QStringLiteral("Console")))
{
}

SettingsPreferences::SettingsPreferences(const QString& iniFile)
    : m_settings(std::make_unique<QSettings>(iniFile, QSettings::IniFormat))
{
}

SettingsPreferences::~SettingsPreferences() = default;

QVariant SettingsPreferences::value(const QString& key) const { return m_settings->value(key); }

bool SettingsPreferences::contains(const QString& key) const { return m_settings->contains(key); }

bool SettingsPreferences::setValue(const QString& key, const QVariant& value)
{
    m_settings->setValue(key, value);
    // setValue alone only changes the in-memory state; syncing first lets status() reflect the
    // attempt to write it out.
    m_settings->sync();
    return m_settings->status() == QSettings::NoError;
}

void SettingsPreferences::remove(const QString& key)
{
    m_settings->remove(key);
    m_settings->sync();
}
