/*
 * Launches helper processes and publishes where they can be reached through environment variables,
 * which later child processes inherit. The X server and the session bus both start through one
 * helper that forks, execs and waits for a single announced line: a display number or a bus
 * address. Those children are recorded in start order, and the destructor stops them in reverse
 * before deleting the temporary home.
 */
#include "bench_session.h"

#include <QDir>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

BenchSession::~BenchSession()
{
    // The bus goes first: the keyring daemon ends with it.
    for (auto child = m_children.rbegin(); child != m_children.rend(); ++child) {
        kill(child->pid, SIGTERM);
        // Waiting reaps the child, so it has exited before its pipe is closed and the home folder
        // is removed.
        waitpid(child->pid, nullptr, 0);
        close(child->output);
    }
    if (!m_home.isEmpty()) QDir(m_home).removeRecursively();
}

QByteArray BenchSession::startReadingLine(const std::vector<QByteArray>& argv)
{
    int fds[2];
    // Close-on-exec keeps the pipe's ends out of exec'd programs; the dup2 copy on standard output
    // does not carry the flag.
    if (pipe2(fds, O_CLOEXEC) != 0) return {};
    std::vector<char*> args;
    for (const QByteArray& arg : argv) args.push_back(const_cast<char*>(arg.constData()));
    args.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], STDOUT_FILENO);
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) dup2(null, STDERR_FILENO);
        execvp(args[0], args.data());
        // Reached only if exec failed; _exit skips the exit handlers and stdio buffers copied from
        // the parent.
        _exit(127);
    }
    // With the parent's write end closed, a child that exits early gives end of file instead of a
    // full timeout.
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        return {};
    }
    // Recorded before reading, so the destructor also ends a child that never gives a line.
    m_children.push_back({pid, fds[0]});
    QByteArray line;
    char c = 0;
    // The 10 seconds apply to each byte, not to the whole line.
    pollfd ready{fds[0], POLLIN, 0};
    while (!line.endsWith('\n') && poll(&ready, 1, 10000) > 0 && read(fds[0], &c, 1) == 1) line += c;
    return line.endsWith('\n') ? line.chopped(1) : QByteArray();
}

bool BenchSession::startX()
{
    // Xvfb picks a free display and writes its number on the descriptor it is given.
    const QByteArray display = startReadingLine({"Xvfb", "-displayfd", "1", "-screen", "0", "1920x1080x24", "-nolisten", "tcp"});
    if (display.isEmpty()) {
        std::fprintf(stderr, "Xvfb could not be started (Debian's xvfb package)\n");
        return false;
    }
    // A reply of "99" becomes ":99".
    setenv("DISPLAY", (":" + display).constData(), 1);
    return true;
}

bool BenchSession::startDesktop()
{
    char folder[] = "/tmp/scale-bench-XXXXXX";
    if (!mkdtemp(folder)) return false;
    m_home = QString::fromLocal8Bit(folder);
    const QByteArray home(folder);
    setenv("HOME", home.constData(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/.config").constData(), 1);
    setenv("XDG_DATA_HOME", (home + "/.local/share").constData(), 1);
    setenv("XDG_CACHE_HOME", (home + "/.cache").constData(), 1);
    setenv("XDG_RUNTIME_DIR", (home + "/run").constData(), 1);
    QDir().mkpath(m_home + QStringLiteral("/.local/share/keyrings"));
    QDir().mkpath(m_home + QStringLiteral("/run"));
    chmod((home + "/run").constData(), 0700);

    const QByteArray bus = startReadingLine({"dbus-daemon", "--session", "--nofork", "--print-address=1"});
    if (bus.isEmpty()) {
        std::fprintf(stderr, "no session bus could be started (dbus-daemon)\n");
        return false;
    }
    setenv("DBUS_SESSION_BUS_ADDRESS", bus.constData(), 1);
    // A login keyring made and unlocked with a throwaway password, so nothing ever prompts; the
    // daemon lives on the private bus and ends with it.
    if (std::system("printf 'scale-bench' | gnome-keyring-daemon --daemonize --login >/dev/null 2>&1") != 0 ||
        std::system("gnome-keyring-daemon --start --components=secrets >/dev/null 2>&1") != 0) {
        std::fprintf(stderr, "no keyring could be started (gnome-keyring)\n");
        return false;
    }
    return true;
}
