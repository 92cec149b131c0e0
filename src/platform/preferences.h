#pragma once
// The key-value preferences store. Values written by another program or an older build may come
// back as text, so booleans and integers are read tolerantly.
#include <QHash>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>

class QSettings;

class Preferences {
public:
    virtual ~Preferences() = default;
    virtual QVariant value(const QString& key) const = 0;
    virtual bool contains(const QString& key) const = 0;
    // Whether the store accepted the value.
    virtual bool setValue(const QString& key, const QVariant& value) = 0;
    virtual void remove(const QString& key) = 0;

    // A stored boolean (or the texts "true"/"false", "1"/"0"); anything else gives the default.
    bool boolValue(const QString& key, bool defaultValue) const;
    // A stored integer (or a text of one); anything else gives nothing.
    std::optional<int> intValue(const QString& key) const;
    // A stored text; anything else gives nothing.
    std::optional<QString> stringValue(const QString& key) const;

    // The process-wide store: QSettings unless a test installed another.
    static Preferences& instance();
    // Installs a store (not owned); nullptr restores the default.
    static void setInstance(Preferences* prefs);
};

// QSettings in the user's configuration folder, or in a given file.
class SettingsPreferences final : public Preferences {
public:
    SettingsPreferences();
    explicit SettingsPreferences(const QString& iniFile);
    ~SettingsPreferences() override;
    QVariant value(const QString& key) const override;
    bool contains(const QString& key) const override;
    bool setValue(const QString& key, const QVariant& value) override;
    void remove(const QString& key) override;

private:
    std::unique_ptr<QSettings> m_settings;
};

// An in-memory store, for tests and for machines where nothing may be written.
class MemoryPreferences final : public Preferences {
public:
    QVariant value(const QString& key) const override { return m_values.value(key); }
    bool contains(const QString& key) const override { return m_values.contains(key); }
    bool setValue(const QString& key, const QVariant& value) override
    {
        m_values.insert(key, value);
        return true;
    }
    void remove(const QString& key) override { m_values.remove(key); }

private:
    QHash<QString, QVariant> m_values;
};
