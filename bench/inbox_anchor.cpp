// The anchor of the start with a login stored: Qt Widgets and Qt Network alone, a window of the
// console's size that sends the GETs it is given (the addresses the console asked for on its own
// start) with QNetworkAccessManager, all at once, and shows the rows of the reply that holds the
// conversations ("name · last message") in a plain list view. It reports its paints as the console
// does (MORVIK_REPORT_FIRST_PAINT=rows: the first paint of the rows, then the settled memory).
//   inbox_anchor URL...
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

    QNetworkAccessManager network;
    for (const QString& address : QApplication::arguments().mid(1)) {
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
