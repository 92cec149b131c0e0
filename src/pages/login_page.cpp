/*
 * Builds the sign-in form and offers two ways on to DashboardPage: _submit() has the typed pair
 * checked by the backend, and _retryStoredLogin() reads the stored login again. Both wait for
 * their answer without blocking, keep their button disabled meanwhile, and hold the page through a
 * QPointer because it may be destroyed before the answer comes. Success replaces the navigator's
 * stack; otherwise the page stays, with an alert or the notice above the form. loginSection() must
 * run before the other methods, since it creates the widgets they use.
 */
#include "pages/login_page.h"

#include "api/api_service.h"
#include "api/shared_service.h"
#include "pages/dashboard.h"
#include "pages/page_frame.h"
#include "platform/app_config.h"
#include "platform/dialogs.h"
#include "platform/modal_barrier.h"
#include "platform/future_utils.h"
#include "platform/navigator.h"
#include "platform/overlay_host.h"
#include "platform/page_opener.h"
#include "theme/command_center_theme.h"
#include "widgets/cc_app_header.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <utility>

namespace {

// The sign-in page's own blue (links, step badges, the page viewer's bar).
const QColor kBlue = QColor(0x21, 0x96, 0xF3);
const QColor kErrorRed = QColor(0xD3, 0x2F, 0x2F);
constexpr int kLogoHeight = 30;
constexpr int kFormWidth = 560;

// Works on a copy of the base font, so the family and other traits carry over and only size and
// weight change. The size is in pixels, not points.
QFont sized(const QFont& base, int pixels, bool bold)
{
    QFont f = base;
    f.setPixelSize(pixels);
    f.setBold(bold);
    return f;
}

// QLabel guesses the format of its text by default; fixing it to plain text makes any markup in
// the string appear literally.
QLabel* plainLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// A line that tells what went wrong, in the page's red.
QLabel* errorLabel(const QString& text, const QFont& font, QWidget* parent)
{
    auto* label = plainLabel(text, parent);
    label->setFont(font);
    QPalette palette = label->palette();
    // WindowText is the role a label draws its text with. The palette is the label's own copy, so
    // no other widget turns red.
    palette.setColor(QPalette::WindowText, kErrorRed);
    label->setPalette(palette);
    return label;
}

QPushButton* pageButton(const QString& text, const QString& name, int height, const QString& rules, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    // A minimum, not a fixed height, so that a larger font can still make the button taller.
    button->setMinimumHeight(height);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(rules);
    return button;
}

// A step's text, wrapped to the width it gets. The page's layouts ask its height for the same few
// widths over and over while the page is first sized, and each answer lays the whole text out
// again; the answers are kept until the label changes (its text is set once).
class StepText : public QLabel {
public:
    StepText(const QString& text, QWidget* parent) : QLabel(text, parent)
    {
        setTextFormat(Qt::PlainText);
        setWordWrap(true);
    }
    // Answers from the kept pairs when the width is known, and otherwise asks QLabel once and
    // keeps the result. The cache changes no answer, only how often the text is laid out.
    int heightForWidth(int width) const override
    {
        for (const auto& [w, h] : m_heights)
            if (w == width) return h;
        const int h = QLabel::heightForWidth(width);
        // At most four widths are kept. The one added first is dropped for a fifth, however
        // recently it was used.
        if (m_heights.size() == 4) m_heights.removeFirst();
        m_heights.append({width, h});
        return h;
    }

protected:
    void changeEvent(QEvent* event) override
    {
        // A new font or style changes the wrapped height, so the old answers go before QLabel
        // reacts and the layouts ask again. setText() does not pass through here, which is why the
        // text must stay the one given at construction.
        m_heights.clear();
        QLabel::changeEvent(event);
    }

private:
    // Pairs of width and height, oldest first; mutable because the const heightForWidth() fills
    // it.
    mutable QList<std::pair<int, int>> m_heights;
};

// A circular badge with the step's number in white on blue.
class StepBadge : public QWidget {
public:
    StepBadge(int number, QWidget* parent) : QWidget(parent), m_number(number) { setFixedSize(28, 28); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(kBlue);
        p.drawEllipse(QRectF(rect()));
        // The circle was drawn without an outline. The pen has to be set again here, or the number
        // would not appear.
        p.setPen(Qt::white);
        p.setFont(sized(font(), 14, true));
        p.drawText(rect(), Qt::AlignCenter, QString::number(m_number));
    }

private:
    int m_number;
};

// The title bar: the brand mark and the product name, 30 px high, over a hairline.
class LogoBar : public QWidget {
public:
    explicit LogoBar(QWidget* parent) : QWidget(parent)
    {
        setFixedHeight(56);
        // It fills its whole rectangle, so the page need not fill beneath it first.
        setAttribute(Qt::WA_OpaquePaintEvent);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(16, 0, 16, 0);
        row->setSpacing(10);
        row->addStretch(1);
        row->addWidget(new CCBrandMark(kLogoHeight, this));
        // The name's size is tied to the mark's: 30 * 0.7 = 21. The equal stretches before and
        // after keep the pair centred.
        row->addWidget(new CCWordmark(kLogoHeight * 0.7, this));
        row->addStretch(1);
        setAccessibleName(CCWordmark::kName);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // This fill has to cover the whole rectangle and come first: with WA_OpaquePaintEvent Qt
        // clears nothing beforehand, and the hairline lies on top of the white.
        p.fillRect(rect(), Qt::white);
        p.fillRect(QRect(0, height() - 1, width(), 1), QColor(0xE0, 0xE0, 0xE0));
    }
};

} // namespace

LoginPage::LoginPage(QWidget* parent) : QWidget(parent)
{
    auto* column = pageColumn(this, Qt::white);
    column->addWidget(new LogoBar(this));

    auto* scroll = new QScrollArea(this);
    scroll->setFocusPolicy(Qt::NoFocus);  // a click on the page leaves the keys in its field
    scroll->setObjectName(QStringLiteral("loginScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // Its bars carry the theme's rules themselves: at the start the application's follow the page's
    // first paint.
    for (QScrollBar* bar : {scroll->verticalScrollBar(), scroll->horizontalScrollBar()})
        bar->setStyleSheet(CommandCenterTheme::scrollBarRules());
    // The scroll area takes its content when the page is first shown: holding it, the area would
    // measure (and so polish) the whole form again at every move of the page to a new parent.
    auto* content = new QWidget(this);
    // Until showEvent() hands it over, the form is a direct child of the page and in no layout.
    // Left unhidden, it would appear with the page, on top of the other widgets.
    content->hide();
    m_content = content;
    m_scroll = scroll;
    content->setAutoFillBackground(true);
    content->setPalette(palette());
    auto* centre = new QHBoxLayout(content);
    centre->setContentsMargins(20, 24, 20, 24);
    centre->addStretch(1);
    QWidget* section = loginSection();
    section->setParent(content);
    section->setMaximumWidth(kFormWidth);
    // The large factor gives the form nearly all the width until it reaches its maximum, and the
    // two stretches then share the rest. In a page 1000 wide, the margins leave 960, the form
    // takes 560 and each side gets about 200.
    centre->addWidget(section, 100);
    centre->addStretch(1);
    column->addWidget(scroll, 1);
}

void LoginPage::showEvent(QShowEvent* event)
{
    // Runs at the first show only: the exchange leaves m_content null, so later shows skip it. The
    // scroll area owns the form from here on.
    if (m_content) m_scroll->setWidget(std::exchange(m_content, nullptr));
    QWidget::showEvent(event);
}

// Returns the form without a parent, which the constructor then gives it. Besides laying out the
// widgets it sets the member pointers behind the accessors, so it is meant to run once per page.
QWidget* LoginPage::loginSection()
{
    auto* form = new QWidget;
    auto* col = new QVBoxLayout(form);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);

    // Hidden until the keyring refuses a stored login.
    m_problem = new QWidget(form);
    m_problem->setObjectName(QStringLiteral("storedLoginNotice"));
    auto* problemRow = new QHBoxLayout(m_problem);
    problemRow->setContentsMargins(0, 0, 0, 8);
    problemRow->setSpacing(12);
    // Empty for now; showStoredLoginProblem() supplies the reason and decides whether the row is
    // seen.
    m_problemText = errorLabel(QString(), sized(font(), 14, false), m_problem);
    m_problemText->setObjectName(QStringLiteral("storedLoginProblem"));
    m_problemText->setWordWrap(true);
    problemRow->addWidget(m_problemText, 1);
    m_retry = pageButton(tr("Try again"), QStringLiteral("storedLoginRetry"), 36,
                         QStringLiteral("QPushButton { color: #2196F3; border: 1px solid #2196F3; border-radius: 4px;"
                                        " background: white; font-weight: bold; padding: 0 14px; }"
                                        "QPushButton:disabled { color: #90CAF9; border-color: #90CAF9; }"),
                         m_problem);
    connect(m_retry, &QPushButton::clicked, this, &LoginPage::_retryStoredLogin);
    problemRow->addWidget(m_retry, 0, Qt::AlignVCenter);
    m_problem->hide();
    col->addWidget(m_problem);

    // Adds a caption, an input and its error line to the column, and stores the last two through
    // the references into the members. The error's object name derives from the input's:
    // tokenField gives tokenFieldError.
    const auto field = [&](const QString& caption, QLineEdit*& edit, QLabel*& error, const QString& name) {
        auto* label = plainLabel(caption, form);
        label->setFont(sized(font(), 15, true));
        col->addWidget(label);
        edit = new QLineEdit(form);
        edit->setObjectName(name);
        edit->setMinimumHeight(44);
        edit->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid #9E9E9E; border-radius: 4px; padding: 0 10px;"
                                           " background: white; color: black; }"
                                           "QLineEdit:focus { border: 2px solid #2196F3; }"));
        col->addWidget(edit);
        error = errorLabel(kRequired, sized(font(), 12, false), form);
        error->setObjectName(name + QStringLiteral("Error"));
        // A hidden widget takes no room in a layout, so the rows below move down when the error
        // appears and up again when it goes.
        error->hide();
        col->addWidget(error);
        col->addSpacing(8);
    };
    field(tr("Instance ID"), m_instance, m_instanceError, QStringLiteral("instanceField"));
    field(tr("Token"), m_token, m_tokenError, QStringLiteral("tokenField"));
    // Only the display is masked; text() still returns the token as typed, which _validate() and
    // _submit() rely on.
    m_token->setEchoMode(QLineEdit::Password);

    m_login = pageButton(tr("Login"), QStringLiteral("loginButton"), 44,
                         QStringLiteral("QPushButton { background: #2196F3; color: white; border: none; border-radius: 4px;"
                                        " font-weight: bold; font-size: 15px; }"
                                        "QPushButton:disabled { background: #90CAF9; }"),
                         form);
    connect(m_login, &QPushButton::clicked, this, &LoginPage::_submit);
    col->addWidget(m_login);
    col->addSpacing(24);

    auto* heading = plainLabel(tr("How to Use:"), form);
    heading->setFont(sized(font(), 20, true));
    heading->setAlignment(Qt::AlignCenter);
    col->addWidget(heading);
    col->addSpacing(8);
    // The one step given an address, so the link and m_siteLink come from this call.
    col->addWidget(_buildStep(tr("Visit the Morvik website and complete the registration process to create a username and password."),
                              1, AppConfig::siteBaseUrl().toString()));
    col->addWidget(_buildStep(tr("After registration, you will get an Instance ID and Token inside dashboard."), 2));
    col->addWidget(_buildStep(tr("Copy the Instance ID and Token. Open the Morvik mobile app and enter the Instance ID and Token to complete the setup."),
                              3));
    // Takes the spare height, so in a tall window the rows stay together at the top.
    col->addStretch(1);
    return form;
}

// Makes one numbered row, with a link under the text if an address is given. The row has no parent
// until the caller adds it to a layout.
QWidget* LoginPage::_buildStep(const QString& text, int number, const QString& url)
{
    auto* step = new QWidget;
    auto* row = new QHBoxLayout(step);
    row->setContentsMargins(0, 6, 0, 6);
    row->setSpacing(12);
    // Held at the top so that the badge stays beside the first line when the text wraps.
    row->addWidget(new StepBadge(number, step), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto* label = new StepText(text, step);
    label->setObjectName(QStringLiteral("step%1").arg(number));
    label->setFont(sized(font(), 16, false));
    texts->addWidget(label);
    if (!url.isEmpty()) {
        auto* link = new QPushButton(url, step);
        link->setObjectName(QStringLiteral("siteLink"));
        link->setFlat(true);
        link->setCursor(Qt::PointingHandCursor);
        QFont lf = sized(font(), 16, false);
        lf.setUnderline(true);
        link->setFont(lf);
        link->setStyleSheet(QStringLiteral("QPushButton { color: #2196F3; border: none; background: transparent;"
                                           " text-align: left; padding: 0; }"));
        connect(link, &QPushButton::clicked, this, &LoginPage::_openSite);
        // A second step with an address would overwrite this pointer, and siteLink() would then
        // return the later link.
        m_siteLink = link;
        // The alignment keeps the button at its own width; without it the empty space to the right
        // of the address would be clickable as well.
        texts->addWidget(link, 0, Qt::AlignLeft);
    }
    row->addLayout(texts, 1);
    return step;
}

bool LoginPage::_validate()
{
    // Only an empty text fails: blanks are text, and nothing is trimmed.
    const bool instanceOk = !m_instance->text().isEmpty();
    const bool tokenOk = !m_token->text().isEmpty();
    // Both lines are set on every run, so a field filled in since the last press loses its mark
    // even if the other still fails.
    m_instanceError->setVisible(!instanceOk);
    m_tokenError->setVisible(!tokenOk);
    return instanceOk && tokenOk;
}

void LoginPage::_submit()
{
    // The disabled button stops clicks only. This method is public, so the flag also turns away a
    // direct call while a check is running.
    if (m_checking) return;
    if (!_validate()) return;
    // Captures the bare page pointer, so the answer's handler may call it only after its own test
    // that the page still exists.
    const auto alert = [this](const QString& text) {
        AlertOptions failure;
        failure.title = QStringLiteral("Morvik");
        failure.message = text;
        failure.buttons = {AlertButton(tr("OK"), true)};
        AlertDialog::ask(this, failure);
    };
    // The token would cross a network in the clear: say which setting to change, send nothing.
    if (const QString problem = AppConfig::addressProblem(); !problem.isEmpty()) {
        alert(problem);
        return;
    }
    // Set only after the early returns above, so a failed field or address check leaves the button
    // usable.
    m_checking = true;
    m_login->setEnabled(false);
    QPointer<LoginPage> self(this);
    // The texts are read at this moment; edits made while the answer is awaited do not change what
    // is checked.
    cc::onResult(APIService::validateInstance(m_instance->text(), m_token->text()), [self, alert](SignInOutcome outcome) {
        if (!self) return;
        // Reset before the outcome is looked at, so each outcome leaves the page ready for another
        // try, also when no navigator is found.
        self->m_checking = false;
        self->m_login->setEnabled(true);
        if (outcome == SignInOutcome::Valid) {
            if (Navigator* nav = Navigator::of(self)) {
                // The test answers false for each route, so none of the earlier screens is kept
                // and there is no way back to this form.
                nav->pushAndRemoveUntil(new DashboardPage, QString(), [](const RouteInfo&) { return false; });
            }
            return;
        }
        // A pair that was accepted but could not be stored gets its own message; the remaining
        // outcomes share kFailure.
        alert(outcome == SignInOutcome::NotStored ? kNotStored : kFailure);
    });
}

void LoginPage::showStoredLoginProblem(const QString& problem)
{
    m_problemText->setText(problem);
    // An empty reason hides the whole row, button included. _retryStoredLogin() uses this to clear
    // the notice.
    m_problem->setVisible(!problem.isEmpty());
}

void LoginPage::_retryStoredLogin()
{
    // One press, one question to the keyring: a second press waits for the first one's answer.
    if (!m_retry->isEnabled()) return;
    // The button's own state serves as the busy mark here, with no separate flag as in _submit().
    m_retry->setEnabled(false);
    QPointer<LoginPage> self(this);
    cc::onResult(SharedService::readLoginForStart(), [self](LoginRead read) {
        if (!self) return;
        // Enabled again before the result is examined, so another press is possible whenever the
        // page stays.
        self->m_retry->setEnabled(true);
        if (read.record) {
            if (Navigator* nav = Navigator::of(self))
                nav->pushAndRemoveUntil(new DashboardPage, QString(), [](const RouteInfo&) { return false; });
            return;
        }
        // With no record, the unreadable flag separates two cases: a login that could not be read
        // shows its reason again, while one that is simply absent passes an empty text and hides
        // the notice.
        self->showStoredLoginProblem(read.unreadable ? read.problem : QString());
    });
}

void LoginPage::_openSite()
{
    // Held as a local value so that the viewer, the failure handler and the snack bar's action all
    // use the same address.
    const QUrl site = AppConfig::siteBaseUrl();
    QPointer<LoginPage> self(this);
    // The handler may run long after the click, when this page is gone; the snack bar needs the
    // page to find its overlay, so it is then skipped.
    PageOpener::instance().openInViewer({site, QStringLiteral("Morvik"), kBlue}, this, [self, site](ViewerFailure failure) {
        if (!self) return;
        // The page is still to be had: in the browser.
        SnackBar bar = CommandCenterTheme::neutralSnackBar(failure == ViewerFailure::NotStarted
                                                               ? QStringLiteral("The page could not be opened here.")
                                                               : QStringLiteral("The page viewer closed unexpectedly."),
                                                           kBlue);
        // The action carries its own copy of the address and no pointer to the page, so it does
        // not depend on the page's lifetime.
        bar.action = SnackBarAction{QStringLiteral("Open in browser"), [site] { PageOpener::instance().openInBrowser(site); }};
        OverlayHost::of(self)->showSnackBar(bar);
    });
}
