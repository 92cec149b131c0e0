#pragma once
// The operator's hands on a real X server: pointer, wheel and keys are sent through the X server
// (xdotool, XTEST), so they reach the console as a person's do, through whatever lies on top, the
// focus the window really has and the clipboard other programs own. Only for suites that run under
// support/with-xvfb.sh.
#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPair>
#include <QPoint>
#include <QProcess>
#include <QString>
#include <QStringList>

class QWidget;

namespace xhands {

// Shows a top-level window at the screen's top left, at its size, and waits until the X server has
// mapped it and given it the keyboard focus. False when that did not happen within the bound.
bool showWindow(QWidget* window, int timeoutMs = 10000);

// The pointer to a point of a widget (its own coordinates), and the buttons there.
bool moveTo(const QWidget* widget, QPoint at);
bool click(const QWidget* widget, QPoint at, int button = 1);
bool middleClick(const QWidget* widget, QPoint at);
// Wheel notches at a point: positive turns away from the operator (content moves up, as scrolling back).
bool wheel(const QWidget* widget, QPoint at, int notches);
// Presses, drags to `to` and releases: coordinates of each widget's own.
bool drag(const QWidget* fromWidget, QPoint from, const QWidget* toWidget, QPoint to);

// Keys by their X names, chorded with '+': "ctrl+v", "Home", "Page_Up", "Return".
bool key(const QString& keys);
// Types a text as key presses.
bool type(const QString& text);

// Runs xdotool with these arguments; true when it ran and succeeded.
bool xdotool(const QStringList& arguments);

// The window's picture as the X server holds it (what the operator sees), not the widget's own paint.
QImage picture(const QWidget* window);

// Another program that copied something: the test executable run again as a child that owns the
// CLIPBOARD (or PRIMARY) selection through Qt, offering each format with its bytes, until it is
// stopped. When it stops, nobody owns the selection: the clipboard is empty, as after a login.
class ClipboardOwner {
public:
    using Formats = QList<QPair<QString, QByteArray>>;  // MIME type, data
    ClipboardOwner() = default;
    ~ClipboardOwner() { stop(); }
    ClipboardOwner(const ClipboardOwner&) = delete;
    ClipboardOwner& operator=(const ClipboardOwner&) = delete;

    // Starts the owner and waits until the X server names it the selection's owner.
    bool own(const Formats& formats, bool primary = false, int timeoutMs = 15000);
    // Ends it and waits until it has gone (and with it the selection).
    void stop();

private:
    QProcess m_process;
    QString m_file;
};
// A text offered as plain text only.
ClipboardOwner::Formats plainText(const QString& text);

// The child's side: the test runner calls it when its first argument is kClipboardOwnerArgument.
inline constexpr char kClipboardOwnerArgument[] = "--x-clipboard-owner";
int runClipboardOwner(int argc, char** argv);

} // namespace xhands
