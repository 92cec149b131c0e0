// The anchor of the start with a login stored: Qt Widgets, Network and WebSockets alone, a window of
// the console's size that sends the GETs it is given (the addresses the console asked for on its own
// start) with QNetworkAccessManager, all at once, opens the live session's web socket to the same
// backend as the console does (answering its pings, nothing more), and shows the rows of the reply
// that holds the conversations ("name · last message") in a plain list view. It reports its paints
// as the console does (MORVIK_REPORT_FIRST_PAINT=rows: the first paint of the rows, then the settled
// memory).
//   inbox_anchor [--socket WS-URL] URL...
#include "bench_rows.h"
#include "platform/first_paint_probe.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListView>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStringListModel>
#include <QUrl>
#include <QWebSocket>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    FirstPaintProbe::installIfAsked(app);
    QStringListModel rows;
    QListView window;
    window.setUniformItemSizes(true);
    window.setModel(&rows);
    window.resize(1280, 800);
    window.show();

    QStringList addresses = QApplication::arguments().mid(1);
    QWebSocket socket;
    if (addresses.size() >= 2 && addresses.first() == u"--socket") {
        // The engine's open packet is answered with the namespace's connect, its pings with pongs.
        QObject::connect(&socket, &QWebSocket::textMessageReceived, &socket, [&socket](const QString& packet) {
            if (packet.startsWith(u'0')) socket.sendTextMessage(QStringLiteral("40"));
            else if (packet == u"2") socket.sendTextMessage(QStringLiteral("3"));
        });
        socket.open(QUrl(addresses.at(1)));
        addresses = addresses.mid(2);
    }
    QNetworkAccessManager network;
    for (const QString& address : addresses) {
        QNetworkReply* reply = network.get(QNetworkRequest(QUrl(address)));
        QObject::connect(reply, &QNetworkReply::finished, &window, [reply, &rows] {
            reply->deleteLater();
            const QJsonObject body = QJsonDocument::fromJson(reply->readAll()).object();
            const QJsonArray data = body.value(u"data").toArray();
            if (data.isEmpty() || !data.first().toObject().contains(u"lastMessage")) return;
            rows.setStringList(BenchRows::rowTexts(data));
        });
    }
    return app.exec();
}
