/*
 * Loads a fixture by name from the source tree set at compile time; a file that can't be opened or
 * parsed gives an empty result, not a failure.
 */
#pragma once
// Small JSON files under tests/support/fixtures/.
#include <QByteArray>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

namespace testutil {

inline QByteArray fixtureBytes(const QString& name)
{
    QFile f(QStringLiteral(CC_SOURCE_DIR "/tests/support/fixtures/") + name);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

inline QJsonObject fixtureObject(const QString& name) { return QJsonDocument::fromJson(fixtureBytes(name)).object(); }

} // namespace testutil
