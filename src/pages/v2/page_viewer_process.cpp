#include "pages/v2/page_viewer_process.h"

#include "pages/v2/custom_webview.h"
#include "platform/fontconfig_start.h"
#include "platform/page_opener.h"
#include "theme/command_center_theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSocketNotifier>
#include <QWindow>
#include <memory>

#include <unistd.h>

PageViewerWindow::~PageViewerWindow()
{
    if (m_view) m_view->disconnect(this);
    delete m_view.data();
    delete m_over.data();
}

CustomWebView* PageViewerWindow::view() const { return m_view; }

bool PageViewerWindow::show(const QByteArray& line)
{
    const QJsonObject o = QJsonDocument::fromJson(line).object();
    const QColor color(o.value(u"color").toString());
    if (!o.value(u"url").isString() || !o.value(u"title").isString() || !color.isValid()) return false;
    const QUrl url(o.value(u"url").toString());
    const QString title = o.value(u"title").toString();

    // The page shown before goes once its successor is up: the window never closes in between.
    std::unique_ptr<CustomWebView> before;
    if (!m_view || m_view->url() != url || m_view->title() != title || m_view->color() != color) {
        before.reset(m_view.data());
        if (before) before->disconnect(this);
        m_view = new CustomWebView(url, title, color);
        m_view->setAttribute(Qt::WA_DeleteOnClose);
        connect(m_view, &QObject::destroyed, this, &PageViewerWindow::closed);
        m_view->setWindowTitle(title);
        // The back arrow closes the viewer, back to the console.
        connect(m_view->backButton(), &QAbstractButton::clicked, m_view, &QWidget::close);
        if (before) m_view->setGeometry(before->geometry());
        else m_view->resize(1280, 800);
    }
    if (const QJsonArray at = o.value(u"geometry").toArray(); at.size() == 4) {
        const QRect rect(at[0].toInt(), at[1].toInt(), at[2].toInt(), at[3].toInt());
        if (rect.width() > 0 && rect.height() > 0) m_view->setGeometry(rect);
    }
    if (const quint64 over = o.value(u"over").toString().toULongLong()) {
        // The console's window, so that the window manager keeps the viewer above it.
        m_view->winId();
        if (!m_over || m_over->winId() != WId(over)) {
            delete m_over.data();
            m_over = QWindow::fromWinId(WId(over));
        }
        if (m_over && m_view->windowHandle()) m_view->windowHandle()->setTransientParent(m_over);
    }
    m_view->show();
    m_view->raise();
    m_view->activateWindow();
    return true;
}

int PageViewerProcess::run(int argc, char** argv)
{
    FontconfigStart::load();
    // The embedded web view shares its GL context with the window; this must precede the application
    // object.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // The web engine refuses to start its sandbox as root and would end the viewer the moment the
    // page opens; it only ever shows http/https pages.
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Morvik"));
    QApplication::setOrganizationName(QStringLiteral("Morvik"));
    CommandCenterTheme::apply(app);

    PageViewerWindow viewer;
    // The web engine keeps hidden windows of its own: the viewer's window is the one that counts.
    QObject::connect(&viewer, &PageViewerWindow::closed, &app, &QCoreApplication::quit);
    QByteArray pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[4096];
        const ssize_t read = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (read <= 0) {
            // The console closed its side, or is gone.
            input.setEnabled(false);
            QCoreApplication::quit();
            return;
        }
        pending.append(buffer, read);
        for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
            const bool shown = viewer.show(pending.left(end));
            pending.remove(0, end + 1);
            // Nothing to show at all: the console hears of it through the exit status.
            if (!shown && !viewer.view()) QCoreApplication::exit(2);
        }
    });
    return app.exec();
}
