#pragma once
// The strip that tells the operator the live session is down, and that it is back. Live updates
// (customer messages, drafts, the linking events) arrive only through that session, so while it is
// down nothing on screen can be taken as current. Both shells show one under their top; it follows
// the session by itself.
#include "api/socket_service.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

class LiveLinkBanner : public QWidget {
    Q_OBJECT
public:
    enum class Shown { Nothing, Down, Back };
    static constexpr int kBackMs = 3000;

    // `session` not owned; the banner shows what it holds now and follows its changes.
    explicit LiveLinkBanner(SocketService* session, QWidget* parent = nullptr);

    Shown shown() const { return m_shown; }
    static QString textOf(Shown shown);
    QString text() const { return textOf(m_shown); }

    // How long "back" stays before the strip goes (tests shorten it); 0 or less restores kBackMs.
    static void setBackDuration(int ms);

    static void paint(QPainter& painter, const QRectF& rect, Shown shown);
    static int heightFor(int width, Shown shown);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void follow(SocketService::LinkState state);
    void display(Shown shown);

    QPointer<SocketService> m_session;
    Shown m_shown = Shown::Nothing;
    QTimer m_backTimer;
};
