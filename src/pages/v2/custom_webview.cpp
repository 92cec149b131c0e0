/*
 * Builds a viewer widget whose constructor ends in one of three states: a notice for a refused
 * address, an embedded page, or a button that hands the address to the system browser. In the
 * embedded state the engine calls back into the widget through WebPageCalls: it asks permission
 * for a navigation and reports address and load changes. Those reports update the host label,
 * _loading and _progress, and _showProgress copies the last two to the bar.
 */
#include "pages/v2/custom_webview.h"

#include "pages/page_frame.h"
#include "platform/page_opener.h"
#include "theme/app_colors.h"
#include "theme/app_type.h"
#include "widgets/flat_top_bar.h"
#include "widgets/styled_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <QCoreApplication>
#include <QLibrary>

namespace {

constexpr int kBarHeight = 3;

// Gives 80 for every scheme but https, which suffices because sameOrigin compares the schemes
// first.
int defaultPort(const QUrl& url) { return url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80; }

} // namespace

CustomWebView::CustomWebView(const QUrl& url, const QString& title, const QColor& color, QWidget* parent)
    : QWidget(parent), m_url(url), m_title(title), m_color(color), m_loadable(PageOpener::isWebAddress(url))
{
    auto* column = pageColumn(this, Qt::white);
    auto* bar = new FlatTopBar(title, this);
    m_back = bar->backButton();
    m_refresh = new GlyphButton(Icon::refresh, 20, AppColors::ink, 40);
    m_refresh->setAccessibleName(tr("Refresh"));
    m_refresh->setToolTip(tr("Refresh"));
    // Where the page comes from, as the operator could check it in a browser's address bar.
    m_host = new StyledLabel(QString(), AppType::caption().withColor(AppColors::muted), this);
    m_host->setObjectName(QStringLiteral("webViewHost"));
    m_host->setAccessibleName(tr("Site"));
    bar->addTrailing(m_host);
    bar->addTrailing(m_refresh);
    // Fills the host label before anything loads; for a refused address it stays empty.
    _onUrlChanged(m_url);
    column->addWidget(bar);

    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("webViewProgress"));
    m_bar->setRange(0, 100);
    m_bar->setTextVisible(false);
    m_bar->setFixedHeight(kBarHeight);
    m_bar->setStyleSheet(QStringLiteral("QProgressBar { border: none; background: #EEEEEE; }"
                                        "QProgressBar::chunk { background: %1; }")
                             .arg(color.name(QColor::HexRgb)));
    column->addWidget(m_bar);

    connect(m_refresh, &QAbstractButton::clicked, this, &CustomWebView::reload);

    if (!m_loadable) {
        // Nothing is loaded, so nothing is loading.
        _loading = false;
        auto* notice = new StyledLabel(tr("This address cannot be opened here."),
                                       AppType::body().withColor(AppColors::muted), this);
        notice->setObjectName(QStringLiteral("webViewRefused"));
        notice->setAlignment(Qt::AlignCenter);
        column->addWidget(notice, 1);
        _showProgress();
        return;
    }

    if (CreateWebPage create = webEngine()) {
        WebPageCalls calls;
        // The view is a child widget, so it is destroyed only in the QWidget destructor, after
        // _webViewController. The page keeps its own copy of this call, which the disconnect in
        // ~EnginePage does not remove, so the guarded pointer turns a late question into a
        // refusal. The plain captures below rely on that disconnect.
        calls.mayNavigate = [self = QPointer<CustomWebView>(this)](const QUrl& to, WebNavigation kind) {
            return self && self->_mayNavigate(to, kind);
        };
        calls.urlChanged = [this](const QUrl& url) { _onUrlChanged(url); };
        calls.started = [this] { _onLoadStarted(); };
        calls.progress = [this](int percent) { _onLoadProgress(percent); };
        calls.finished = [this](bool ok) { _onLoadFinished(ok); };
        _webViewController.reset(create(this, std::move(calls)));
        column->addWidget(_webViewController->widget(), 1);
        _showProgress();
        // Comes last, so the controller and the layout are in place before the page starts to
        // report.
        _webViewController->load(m_url);
        return;
    }
    // Without the web engine this build offers the page in the system browser.
    _loading = false;
    auto* holder = new QWidget(this);
    auto* inner = new QVBoxLayout(holder);
    inner->addStretch(1);
    auto* address = new StyledLabel(m_url.toDisplayString(), AppType::body().withColor(AppColors::inkSoft), holder);
    address->setAlignment(Qt::AlignCenter);
    inner->addWidget(address);
    auto* open = new QPushButton(tr("Open in the browser"), holder);
    connect(open, &QPushButton::clicked, this, [this] { PageOpener::instance().openInBrowser(m_url); });
    inner->addWidget(open, 0, Qt::AlignHCenter);
    inner->addStretch(1);
    column->addWidget(holder, 1);
    _showProgress();
}

CustomWebView::~CustomWebView() = default;

QAbstractButton* CustomWebView::backButton() const { return m_back; }
QAbstractButton* CustomWebView::refreshButton() const { return m_refresh; }

// Does nothing when no page is embedded, though the refresh button is still shown.
void CustomWebView::reload()
{
    if (_webViewController) _webViewController->reload();
}

// An https address without a port matches one naming 443 on the same host, since both ports
// resolve to 443; http and https never match, even on equal ports.
bool CustomWebView::sameOrigin(const QUrl& a, const QUrl& b)
{
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
           a.port(defaultPort(a)) == b.port(defaultPort(b));
}

// Compares with m_url, the address first opened, not the current page, so the allowed origin
// cannot drift. Asking has a side effect, the browser launch, so ask once for each navigation.
bool CustomWebView::_mayNavigate(const QUrl& to, WebNavigation kind)
{
    if (!PageOpener::isWebAddress(to)) return false;
    // A frame too: one of another origin would fill the page under the site's host in the bar.
    if (sameOrigin(to, m_url)) return true;
    // What the operator opened is still to be had, in the browser, under its own address; what a
    // script asks for is not the operator's to launch.
    if (kind != WebNavigation::Other) PageOpener::instance().openInBrowser(to);
    // Also reached after the hand-over to the browser: the embedded page stays where it was.
    return false;
}

QString CustomWebView::shownHost() const { return m_host->text(); }

void CustomWebView::_onUrlChanged(const QUrl& url)
{
    if (!PageOpener::isWebAddress(url)) return;
    // QUrl gives port -1 when the address names none; a named port such as 8443 is appended after
    // a colon.
    m_host->setText(url.port() < 0 ? url.host() : QStringLiteral("%1:%2").arg(url.host()).arg(url.port()));
}

CreateWebPage CustomWebView::webEngine()
{
    // The search runs once per process, and a null result is kept too, so a failed load is not
    // retried.
    static const CreateWebPage entry = []() -> CreateWebPage {
#ifdef CC_HAVE_WEBENGINE
        const QString name = QStringLiteral("libcc_webengine.so");
        // The copy beside the executable wins over the path set at build time; a module without
        // the entry symbol is passed over.
        for (const QString& path : {QCoreApplication::applicationDirPath() + u'/' + name,
                                    QStringLiteral(CC_WEBENGINE_MODULE)}) {
            QLibrary module(path);
            if (!module.load()) continue;
            // Stays loaded for the life of the process, as the engine does.
            if (auto create = reinterpret_cast<CreateWebPage>(module.resolve(kCreateWebPageSymbol))) return create;
        }
#endif
        return nullptr;
    }();
    return entry;
}

void CustomWebView::_onLoadStarted()
{
    // Resets the value, so a reload does not begin at the 100 left by the previous load.
    _loading = true;
    _progress = 0;
    _showProgress();
}

void CustomWebView::_onLoadProgress(int percent)
{
    _progress = qBound(0, percent, 100);
    _showProgress();
}

// The outcome is ignored: a failed load hides the bar as well.
void CustomWebView::_onLoadFinished(bool)
{
    _loading = false;
    _progress = 100;
    _showProgress();
}

void CustomWebView::_showProgress()
{
    m_bar->setValue(_progress);
    // A hidden bar gives up its place in the layout, so the content below moves up by its height.
    m_bar->setVisible(_loading);
}
