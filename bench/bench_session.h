#pragma once
// What the start figures run in, made by the benchmark for its run alone: an X server when asked for
// xcb without one, and a private desktop session (home and settings folders, a session bus and an
// unlocked keyring) so that a login can be stored as the console stores it, and the machine's own
// settings and keyring are neither read nor touched. Everything is ended, and the folders removed,
// when the object goes.
#include <QByteArray>
#include <QString>
#include <sys/types.h>
#include <vector>

class BenchSession {
public:
    BenchSession() = default;
    BenchSession(const BenchSession&) = delete;
    BenchSession& operator=(const BenchSession&) = delete;
    ~BenchSession();

    // Starts Xvfb on a display it picks itself and points DISPLAY at it. Call before the application
    // object. False (with the reason on stderr) when it could not be started.
    bool startX();
    // Makes the private folders and starts the session bus and the keyring in them, and points this
    // process's environment (and so every process it starts) at them. Call before the application
    // object. False (with the reason on stderr) when a part could not be started.
    bool startDesktop();

private:
    struct Child {
        pid_t pid = -1;
        int output = -1;  // kept open: a child that writes again must not die of a closed pipe
    };
    // Starts `argv` with its standard output on a pipe and gives its first line (without the line
    // end), or nothing when none came within a few seconds.
    QByteArray startReadingLine(const std::vector<QByteArray>& argv);

    std::vector<Child> m_children;
    QString m_home;
};
