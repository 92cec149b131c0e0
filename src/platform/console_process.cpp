/*
 * Starts a program in a role named by its first argument, and tells a process whether it was
 * started in one. A table of replacements, empty until setProgram() fills it, is looked up at each
 * start; a role without an entry uses this executable.
 */
#include "platform/console_process.h"

#include <QCoreApplication>
#include <QHash>
#include <QProcess>
#include <cstring>

namespace {
QHash<QByteArray, QString>& programs()
{
    static QHash<QByteArray, QString> named;
    return named;
}
} // namespace

bool ConsoleProcess::isAsked(int argc, char** argv, const char* argument)
{
    // Only the first argument counts; the same text further along does not select the role.
    return argc > 1 && std::strcmp(argv[1], argument) == 0;
}

void ConsoleProcess::start(QProcess* process, const char* argument, const QStringList& more)
{
    const QString named = programs().value(QByteArray(argument));
    process->start(named.isEmpty() ? QCoreApplication::applicationFilePath() : named,
                   QStringList{QString::fromLatin1(argument)} + more);
}

void ConsoleProcess::setProgram(const char* argument, const QString& program)
{
    if (program.isEmpty())
        programs().remove(QByteArray(argument));
    else
        programs().insert(QByteArray(argument), program);
}
