#pragma once
// What the knowledge pages' tests share: a window with a navigator over a "Home" route, the
// recording server as the backend (the test sets its handler), and ways to reach the snack bar,
// the open dialog and the open pop-up menu.
#include "platform/dialogs.h"
#include "platform/navigator.h"
#include "platform/overlay_host.h"
#include "platform/popup_menu.h"
#include "support/await.h"
#include "support/dialog_probes.h"
#include "support/fake_stores.h"
#include "support/recording_http_server.h"
#include "support/test_window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QJsonDocument>
#include <QTest>
#include <QVBoxLayout>

namespace knowledgetest {

// One item as the backend lists it.
inline QByteArray itemJson(const QString& id, const QString& type = QStringLiteral("faq"),
                           const QString& status = QStringLiteral("active"), const QByteArray& extra = {})
{
    return QStringLiteral(R"({"_id":"%1","type":"%2","title":"Title %1","content":"Content of %1","status":"%3"%4})")
        .arg(id, type, status, QString::fromUtf8(extra))
        .toUtf8();
}

// A list page: items n0..n0+count-1, with the total when given.
inline CannedResponse page(int first, int count, std::optional<int> total, const QString& type = QStringLiteral("faq"))
{
    QList<QByteArray> items;
    for (int i = first; i < first + count; ++i) items << itemJson(QStringLiteral("k%1").arg(i), type);
    QByteArray body = "{\"items\":[" + items.join(',') + "]";
    if (total) body += ",\"total\":" + QByteArray::number(*total);
    return CannedResponse::json(200, body + "}");
}

class KnowledgeTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        window.resize(420, 760);
        stores.signIn(QStringLiteral("inst-1"), QStringLiteral("tok-1"));
        server.useAsApiBase();
        server.setHandler([this](const RecordedRequest& r) { return handler ? handler(r) : CannedResponse::json(404, "{}"); });
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        nav = new Navigator(&window);
        layout->addWidget(nav);
        nav->push(new QWidget, QStringLiteral("Home"));
    }
    void TearDown() override
    {
        testutil::deleteDialogs();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<PopupMenu*>(w)) delete w;
        OverlayHost::of(&window)->hideCurrentSnackBar();
        WindowTest::TearDown();
    }

    // The requests whose method is given and whose path ends with the suffix.
    QList<RecordedRequest> requests(const QByteArray& method, const QByteArray& pathSuffix) const
    {
        QList<RecordedRequest> out;
        for (const RecordedRequest& r : server.requests)
            if (r.method == method && r.path.endsWith(pathSuffix)) out << r;
        return out;
    }
    QString snackText()
    {
        auto* bar = OverlayHost::of(&window)->currentSnackBar();
        return bar ? bar->text() : QString();
    }
    static void click(QAbstractButton* button)
    {
        ASSERT_TRUE(button);
        ASSERT_TRUE(testutil::waitFor([&] { return button->isVisible() && !button->rect().isEmpty(); }));
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    }
    // The open pop-up menu, waited for.
    static PopupMenu* shownMenu()
    {
        PopupMenu* found = nullptr;
        testutil::waitFor([&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* m = qobject_cast<PopupMenu*>(w); m && m->isVisible()) found = m;
            return found != nullptr;
        });
        return found;
    }
    // Clicks a button of the open dialog by its object name.
    static void answerDialog(const QString& button)
    {
        auto* dialog = testutil::shownDialog();
        ASSERT_TRUE(dialog);
        click(dialog->findChild<QAbstractButton*>(button));
    }

    ScopedFakeStores stores;
    RecordingHttpServer server;
    std::function<CannedResponse(const RecordedRequest&)> handler;
    Navigator* nav = nullptr;
};

} // namespace knowledgetest
