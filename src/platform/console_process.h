#pragma once
// The console's own executable started in a side role (the page viewer, the thumbnail decoder): the
// same program with a private first argument, which main() looks at before anything of the console
// is made, so that the role loads only what it needs and is handed nothing of the login.
#include <QString>
#include <QStringList>

class QProcess;

namespace ConsoleProcess {
// Whether this process was started in the role of `argument`.
bool isAsked(int argc, char** argv, const char* argument);
// Starts `process` in the role of `argument`, with `more` after it: this executable, unless a test
// named another program for the role.
void start(QProcess* process, const char* argument, const QStringList& more = {});
// The program started in the role of `argument` (a test runner is not the console, and a test may
// stand a failing program in); "" restores this executable.
void setProgram(const char* argument, const QString& program);
} // namespace ConsoleProcess
