/*
 * Lists the business's connected Instagram accounts as rows and lets the operator disconnect one
 * after a confirmation. A load goes from _load through the request to _apply, which stores the
 * outcome in the flags and the account list, and then to _body, which derives the visible state
 * from them and has _accountsList make the rows again. A generation counter decides which reply
 * counts when loads overlap, and the busy flag keeps a second disconnect from starting while one
 * is under way. Rows hold no logic of their own: they signal a press, and the page acts on it. The
 * constructor has to make every card and the list before its first load, because a load updates
 * them at once.
 */
#include "pages/v2/instagram_connect_page.h"

#include "api/api_service.h"
#include "model/json_read.h"
#include "pages/v2/pushed_screen.h"
#include "platform/future_utils.h"
#include "platform/pull_to_refresh.h"
#include "theme/app_colors.h"
#include "theme/app_type.h"
#include "utils/shown_name.h"
#include "widgets/cc_avatar.h"
#include "widgets/cc_background.h"
#include "widgets/cc_buttons.h"
#include "widgets/cc_glyph.h"
#include "widgets/cc_panel.h"
#include "widgets/cc_snack.h"
#include "widgets/dialogs/confirm_dialog.h"
#include "widgets/flat_top_bar.h"
#include "widgets/styled_label.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

QWidget* hairline(QWidget* parent)
{
    // A bare widget with a style sheet colour; the styled-background attribute is what has that
    // colour painted.
    auto* line = new QWidget(parent);
    line->setFixedHeight(1);
    line->setAttribute(Qt::WA_StyledBackground);
    line->setStyleSheet(QStringLiteral("background: %1;").arg(AppColors::hairline.name()));
    return line;
}

StyledLabel* wrapped(const QString& text, const TextStyle& style, QWidget* parent)
{
    auto* label = new StyledLabel(text, style, parent);
    label->setWordWrap(true);
    return label;
}

// A panel holding a glyph beside (or above) a bold line, an optional text and an optional action under it.
QWidget* noticeCard(Icon icon, const QColor& tone, const QString& title, const QString& text, bool stacked,
                    QWidget* action = nullptr)
{
    // Made without a parent: the panel at the end takes it as its content, and the panel gets its
    // own parent when the caller adds it to a layout.
    auto* inner = new QWidget;
    // The cast gives both branches one pointer type, as the conditional operator cannot join a
    // QVBoxLayout pointer and a QHBoxLayout pointer by itself.
    QBoxLayout* box = stacked ? static_cast<QBoxLayout*>(new QVBoxLayout(inner)) : new QHBoxLayout(inner);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(stacked ? 8 : 12);
    box->addWidget(new CCGlyph(icon, stacked ? 28 : 20, tone, inner), 0, stacked ? Qt::AlignHCenter : Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto* head = wrapped(title, AppType::titleMd(), inner);
    if (stacked) head->setAlignment(Qt::AlignHCenter);
    texts->addWidget(head);
    if (!text.isEmpty()) {
        auto* body = wrapped(text, AppType::body().withColor(AppColors::inkSoft), inner);
        if (stacked) body->setAlignment(Qt::AlignHCenter);
        texts->addWidget(body);
    }
    if (action) {
        // The caller makes the button before this card exists, so it is moved under the card's
        // content here and is destroyed with it.
        action->setParent(inner);
        texts->addSpacing(6);
        texts->addWidget(action, 0, stacked ? Qt::AlignHCenter : Qt::AlignLeading);
    }
    box->addLayout(texts, 1);
    return new CCPanel(inner);
}

// The intro's tile: the Instagram gradient (orange, pink, purple from top left to bottom right)
// behind a white camera.
class GradientTile : public QWidget {
public:
    explicit GradientTile(QWidget* parent) : QWidget(parent) { setFixedSize(44, 44); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The gradient runs over the widget's own size, so its middle colour at 0.5 falls on the
        // diagonal through the centre, behind the glyph.
        QLinearGradient g(QPointF(0, 0), QPointF(width(), height()));
        g.setColorAt(0, QColor(0xF5, 0x85, 0x29));
        g.setColorAt(0.5, QColor(0xDD, 0x2A, 0x7B));
        g.setColorAt(1, QColor(0x81, 0x34, 0xAF));
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawRoundedRect(QRectF(rect()), 13, 13);
        Icons::paint(p, QRectF(rect()), Icon::camera, 22, Qt::white);
    }
};

} // namespace

// --- the account record ---

QString InstagramAccount::id() const { return JsonRead::text(raw, u"id"); }
QString InstagramAccount::userId() const { return JsonRead::text(raw, u"igUserId"); }

std::optional<QString> InstagramAccount::userName() const
{
    // A missing, null or numeric value is no name, so title and avatarName fall back to the user
    // id.
    const QJsonValue v = raw.value(u"igUsername");
    if (!v.isString()) return std::nullopt;
    // Cleaned as every shown name is: its direction controls would turn "@" and the name around,
    // and one in first place leaves the avatar without a letter. A name of nothing else is none.
    const QString shown = ShownName::of(v.toString());
    if (shown.isEmpty()) return std::nullopt;
    return shown;
}

std::optional<QString> InstagramAccount::tokenStatus() const { return JsonRead::optionalText(raw, u"tokenStatus"); }

QString InstagramAccount::title() const
{
    // A user name "shop" gives "@shop"; with no usable name and a user id of 178 the title is "ID
    // 178".
    if (const auto name = userName()) return QStringLiteral("@") + *name;
    return QStringLiteral("ID ") + userId();
}

QString InstagramAccount::avatarName() const { return userName().value_or(userId()); }

QString InstagramAccount::disconnectMessage() const
{
    if (const auto name = userName())
        return QStringLiteral("Disconnect @") + *name +
               QStringLiteral("? Its inbox stops syncing and the stored session is wiped. Your message history is "
                              "kept. You can reconnect later.");
    return QStringLiteral("Disconnect this Instagram account? Its inbox stops syncing and the stored session is "
                          "wiped. Your message history is kept.");
}

// --- one row ---

// The small dot and the state's text in its colour, one line cut with an ellipsis.
class InstagramAccountTile::StatusLine : public QWidget {
public:
    StatusLine(const InstagramConnectPage::StatusDisplay& display, QWidget* parent) : QWidget(parent), m_display(display)
    {
        setMinimumHeight(18);
        // Ignored width keeps a long state text from widening the row: the line takes what the
        // layout leaves it, and paintEvent cuts the text to fit.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        // The accessible name holds the whole text, also when the painted one ends in an ellipsis.
        setAccessibleName(display.text);
    }
    const InstagramConnectPage::StatusDisplay& display() const { return m_display; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal dot = 7;
        p.setPen(Qt::NoPen);
        p.setBrush(m_display.color);
        // Centred on the height: at 18 pixels the 7 pixel dot starts at 5.5.
        p.drawEllipse(QRectF(0, (height() - dot) / 2, dot, dot));
        const TextStyle style = AppType::caption().withColor(m_display.color);
        p.setFont(style.font());
        p.setPen(style.color);
        const QRectF text(dot + 6, 0, width() - dot - 6, height());
        p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(style.font()).elidedText(m_display.text, Qt::ElideRight, text.width()));
    }

private:
    InstagramConnectPage::StatusDisplay m_display;
};

// Lays out the avatar, the title over the state, Reconnect where the state allows it, and the bin.
// Both layouts are kept, since placeReconnect moves the button between them, and it repeats the
// avatar's 40 pixels in its sum.
InstagramAccountTile::InstagramAccountTile(const InstagramAccount& account, QWidget* parent)
    : QWidget(parent), m_account(account)
{
    setObjectName(QStringLiteral("instagramAccountTile"));
    const InstagramConnectPage::StatusDisplay display = InstagramConnectPage::_statusDisplay(account.tokenStatus());
    auto* row = new QHBoxLayout(this);
    m_row = row;
    row->setContentsMargins(0, 10, 0, 10);
    row->setSpacing(12);
    row->addWidget(new CCAvatar({account.avatarName(), AppColors::gold, 40, QString()}, this));
    auto* texts = new QVBoxLayout;
    m_texts = texts;
    texts->setSpacing(3);
    m_title = new StyledLabel(account.title(), AppType::titleMd(), this);
    m_title->setElideMode(Qt::ElideRight);
    // Like the state's line, the title asks for no width of its own, so a long name is elided
    // instead of pushing the buttons out.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(m_title);
    m_status = new StatusLine(display, this);
    texts->addWidget(m_status);
    row->addLayout(texts, 1);
    // For a state that allows no reconnecting the button is not made at all and m_reconnect stays
    // null, which placeReconnect and setBusy test for.
    if (display.canReconnect) {
        auto* reconnect = new QPushButton(QStringLiteral("Reconnect"), this);
        reconnect->setObjectName(QStringLiteral("reconnectButton"));
        reconnect->setFlat(true);
        reconnect->setCursor(Qt::PointingHandCursor);
        reconnect->setStyleSheet(QStringLiteral("QPushButton { color: %1; font-weight: 700; border: none; padding: 6px 8px; }"
                                                "QPushButton:disabled { color: %2; }")
                                     .arg(AppColors::goldDeep.name(), AppColors::faint.name()));
        // Passed on as the tile's own signal; the page decides what a press does.
        connect(reconnect, &QPushButton::clicked, this, &InstagramAccountTile::reconnectRequested);
        row->addWidget(reconnect);
        m_reconnect = reconnect;
    }
    m_disconnect = new GlyphButton(Icon::bin, 18, AppColors::rose, 36, this);
    m_disconnect->setObjectName(QStringLiteral("disconnectButton"));
    m_disconnect->setToolTip(QStringLiteral("Disconnect"));
    m_disconnect->setAccessibleName(QStringLiteral("Disconnect"));
    connect(m_disconnect, &QAbstractButton::clicked, this, &InstagramAccountTile::disconnectRequested);
    row->addWidget(m_disconnect);
}

void InstagramAccountTile::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The room beside the button depends on the width alone once the tile is made, so each resize
    // is the moment to choose the place again.
    placeReconnect();
}

// The state's line stays one line: where it would be cut beside "Reconnect", the button moves under
// it, to the line's start, so that the state can be read whole.
void InstagramAccountTile::placeReconnect()
{
    if (!m_reconnect) return;
    const QFontMetricsF metrics(AppType::caption().font());
    // The width the whole state needs: dot, gap and text as StatusLine paints them, with 2 pixels
    // to spare so that rounding does not bring on the ellipsis.
    const qreal statusWidth = 7 + 6 + metrics.horizontalAdvance(m_status->display().text) + 2;
    const int spacing = m_row->spacing();
    // The room for the state if the button stood beside it, whatever its place now, so the choice
    // cannot flip back and forth. With a width of 360, a 90 pixel Reconnect and a 36 pixel bin,
    // 360 - 40 - 36 - 90 - 36 leaves 158, the first 36 being three spacings of 12. A text of 150
    // needs 165 and stacks; one of 140 needs 155 and stays beside.
    const qreal beside = width() - 40 - spacing - spacing - m_reconnect->sizeHint().width() - spacing -
                         m_disconnect->sizeHint().width();
    const bool stacked = statusWidth > beside;
    // Most resizes change nothing, and leaving here spares the layouts a needless rebuild.
    if (stacked == m_stacked) return;
    m_stacked = stacked;
    if (stacked) {
        // Taking a widget out of a layout does not delete it or change its parent, so the same
        // button, with its connection, goes into the other layout.
        m_row->removeWidget(m_reconnect);
        m_texts->addWidget(m_reconnect, 0, Qt::AlignLeading);
    } else {
        m_texts->removeWidget(m_reconnect);
        // Put at the bin's index, which moves the bin one place on and restores the order the
        // constructor made.
        m_row->insertWidget(m_row->indexOf(m_disconnect), m_reconnect);
    }
}

void InstagramAccountTile::setBusy(bool busy)
{
    // The button is absent for states that cannot reconnect.
    if (m_reconnect) m_reconnect->setEnabled(!busy);
    m_disconnect->setEnabled(!busy);
}

QString InstagramAccountTile::title() const { return m_title->text(); }
QString InstagramAccountTile::statusText() const { return m_status->display().text; }
QColor InstagramAccountTile::statusColor() const { return m_status->display().color; }
QAbstractButton* InstagramAccountTile::reconnectButton() const { return m_reconnect; }
QAbstractButton* InstagramAccountTile::disconnectButton() const { return m_disconnect; }

// --- the page ---

InstagramConnectPage::StatusDisplay InstagramConnectPage::_statusDisplay(const std::optional<QString>& tokenStatus)
{
    // An account without a state counts as connected.
    const QString s = tokenStatus.value_or(QStringLiteral("active"));
    if (s == u"active") return {AppColors::green, QStringLiteral("Connected"), false};
    if (s == u"challenge") return {AppColors::amber, QStringLiteral("Action needed on Instagram — reconnect"), true};
    if (s == u"expired") return {AppColors::amber, QStringLiteral("Session expired — reconnect"), true};
    // No Reconnect is offered here, unlike in the other states that are not connected.
    if (s == u"banned") return {AppColors::rose, QStringLiteral("Banned by Instagram (cannot reconnect)"), false};
    if (s == u"disconnected") return {AppColors::muted, QStringLiteral("Disconnected"), true};
    // A state not listed above is shown in its own words: "paused" gives a muted "paused" with
    // Reconnect.
    return {AppColors::muted, s, true};
}

InstagramConnectPage::InstagramConnectPage(QWidget* parent) : QWidget(parent)
{
    m_stack = pushedScreenFrame(this, QStringLiteral("Instagram"));
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 8, 16, 24);
    column->setSpacing(12);

    {
        auto* inner = new QWidget;
        auto* row = new QHBoxLayout(inner);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(12);
        row->addWidget(new GradientTile(inner), 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(4);
        texts->addWidget(wrapped(QStringLiteral("Instagram DMs in your inbox"), AppType::titleMd(), inner));
        texts->addWidget(wrapped(QStringLiteral("Connect an Instagram account to receive and reply to its DMs from "
                                                "this inbox, with AI replies from your Knowledge Base."),
                                 AppType::body().withColor(AppColors::inkSoft), inner));
        row->addLayout(texts, 1);
        column->addWidget(new CCPanel(inner, content));
    }

    // This card and the two after it are made once and stay in the column; _body shows the one
    // that fits the state and hides the others.
    m_featureOffCard = noticeCard(Icon::howItWorks, AppColors::slate, QStringLiteral("Not available yet"),
                                  QStringLiteral("Instagram Connect is rolling out. It isn’t enabled for your account "
                                                 "yet — please check back soon."),
                                  false);
    m_featureOffCard->setObjectName(QStringLiteral("featureOffCard"));
    column->addWidget(m_featureOffCard);
    // The pull is there too, but a button is what every operator sees.
    auto* retry = new CCPrimaryButton({QStringLiteral("Try again"), [this] { _load(); }, false, Icon::refresh, true, 44});
    retry->setObjectName(QStringLiteral("retryButton"));
    m_failedCard = noticeCard(Icon::offline, AppColors::rose, kLoadFailedText,
                              QStringLiteral("Check the connection and try again."), false, retry);
    m_failedCard->setObjectName(QStringLiteral("loadFailedCard"));
    column->addWidget(m_failedCard);
    m_emptyCard = noticeCard(Icon::linkOff, AppColors::muted, QStringLiteral("No Instagram account connected"), QString(),
                             true);
    m_emptyCard->setObjectName(QStringLiteral("emptyCard"));
    column->addWidget(m_emptyCard);

    auto* listInner = new QWidget;
    // Holds the rows and dividers alone, so _accountsList can empty it without touching the rest
    // of the page.
    m_listColumn = new QVBoxLayout(listInner);
    m_listColumn->setContentsMargins(0, 0, 0, 0);
    m_listColumn->setSpacing(0);
    CCPanel::Options listLook;
    listLook.padding = QMargins(16, 4, 12, 4);
    m_listPanel = new CCPanel(listInner, listLook, content);
    m_listPanel->setObjectName(QStringLiteral("accountsPanel"));
    column->addWidget(m_listPanel);

    {
        auto* inner = new QWidget;
        auto* row = new QHBoxLayout(inner);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(10);
        row->addWidget(new CCGlyph(Icon::phone, 18, AppColors::goldDeep, inner), 0, Qt::AlignTop);
        row->addWidget(wrapped(kConnectFromAppText, AppType::body().withColor(AppColors::inkSoft), inner), 1);
        m_note = new CCPanel(inner, content);
        m_note->setObjectName(QStringLiteral("connectNote"));
        column->addWidget(m_note);
    }
    // Takes up the spare height, so the visible cards stay at the top at their natural size.
    column->addStretch(1);
    m_scroll = screenScrollArea(content, this);
    // _body shows index 1 of the stack for every state but loading, so the scroll area has to keep
    // that index.
    m_stack->addWidget(m_scroll);

    // The pull is given the load's future, which tells it when the load has ended.
    m_pull = new PullToRefresh(m_scroll, [this] { return _load(); });
    m_pull->setColor(AppColors::gold);

    // Comes last because _load calls _body before any reply arrives, and _body sets every card,
    // the panel and the note.
    _load();
}

void InstagramConnectPage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    CommandCenterBackground::paint(p, QRectF(rect()));
}

InstagramConnectPage::Body InstagramConnectPage::body() const
{
    // The order matters. Loading hides what is held until the reply is in; the feature flag comes
    // before the account list, which is empty then too; and a failure shows only while no load has
    // ever succeeded. After one good load a failed one gives Empty or List again.
    if (_loading) return Body::Loading;
    if (_featureOff) return Body::FeatureOff;
    if (!m_loaded) return Body::LoadFailed;
    return _accounts.isEmpty() ? Body::Empty : Body::List;
}

QFuture<void> InstagramConnectPage::_load()
{
    // Each load takes the next number and its callback keeps it. If load 2 starts before load 1
    // answers, the reply of load 1 finds 2 in m_generation and is dropped, and the page stays in
    // its loading state until load 2 answers.
    const int generation = ++m_generation;
    _loading = true;
    _body();
    cc::Deferred<void> ended;
    cc::whenDone(AiKnowledgeEndpoints::igListAccounts(), this, [this, generation, ended](const QFuture<ReplyMap>& f) {
        // Only the reply of the latest load is shown.
        if (generation == m_generation) _apply(Reply::of(f));
        // Resolved for a dropped reply as well, so whoever waits on an overtaken load is not left
        // waiting.
        ended.resolve();
    });
    return ended.future();
}

void InstagramConnectPage::_apply(const QJsonObject& reply)
{
    _loading = false;
    const QJsonValue accounts = reply.value(u"accounts");
    QList<InstagramAccount> read;
    // Entries that are not objects are skipped: one object and a number give one account. An empty
    // array is a valid "no account", while an array of two numbers counts as unreadable.
    for (const QJsonValue& a : accounts.toArray())
        if (a.isObject()) read << InstagramAccount{a.toObject()};
    // A list that holds entries but no account cannot be read: it is no "no account".
    const bool readable = Reply::loaded(reply) && accounts.isArray() && (!read.isEmpty() || accounts.toArray().isEmpty());
    // Tested before readability, since a 404 is an answer about the feature and not a failed load.
    // It counts as loaded, so a later failure leaves the feature-off card in place.
    if (Reply::status(reply) == 404) {
        _featureOff = true;
        m_loaded = true;
        _accounts.clear();
    } else if (readable) {
        // A readable list also lifts an earlier feature-off state, so the page recovers once the
        // feature is turned on.
        _featureOff = false;
        m_loaded = true;
        _accounts = read;
    } else if (!m_loaded) {
        // Nothing was ever shown: say so rather than look like "no account".
        _snack(Reply::messageOnly(reply, kLoadFailedText), true, true);
    }
    // A later failure keeps what the page showed.
    _body();
}

void InstagramConnectPage::_body()
{
    const Body shown = body();
    // Index 0 is the loading view; index 1 is the scrolled content, where the flags below choose
    // the cards.
    m_stack->setCurrentIndex(shown == Body::Loading ? 0 : 1);
    m_featureOffCard->setVisible(shown == Body::FeatureOff);
    m_failedCard->setVisible(shown == Body::LoadFailed);
    m_emptyCard->setVisible(shown == Body::Empty);
    m_listPanel->setVisible(shown == Body::List);
    // The note on how to connect is of use only where connecting is possible, so it is left out
    // when the feature is off or the load failed.
    m_note->setVisible(shown == Body::Empty || shown == Body::List);
    // Skipped while loading, as the rows are hidden and the reply will remake them. In the states
    // without a list the account list is empty, so the call just clears old rows.
    if (shown != Body::Loading) _accountsList();
}

void InstagramConnectPage::_accountsList()
{
    // The rows and their dividers are made again from the list.
    while (QLayoutItem* item = m_listColumn->takeAt(0)) {
        // A layout item does not own its widget, so the widget and the item are deleted
        // separately.
        delete item->widget();
        delete item;
    }
    // The pointers just went stale, and _disconnect walks this list to set the tiles busy.
    m_tiles.clear();
    QWidget* holder = m_listColumn->parentWidget();
    for (int i = 0; i < _accounts.size(); ++i) {
        if (i > 0) m_listColumn->addWidget(hairline(holder));
        auto* tile = new InstagramAccountTile(_accounts[i], holder);
        // A reload can finish while a disconnect is under way; the new tiles then have to start
        // disabled like the ones they replace.
        tile->setBusy(_busy);
        // The handler keeps its own copy, because a later load replaces _accounts and a reference
        // or index into it would no longer name this account.
        const InstagramAccount account = _accounts[i];
        connect(tile, &InstagramAccountTile::reconnectRequested, this, [this] { _startConnect(); });
        connect(tile, &InstagramAccountTile::disconnectRequested, this, [this, account] { _disconnect(account); });
        m_listColumn->addWidget(tile);
        m_tiles << tile;
    }
}

void InstagramConnectPage::_startConnect()
{
    // Accounts are connected from the mobile app only; nothing is sent.
    _snack(kConnectFromAppText, true);
}

void InstagramConnectPage::_disconnect(const InstagramAccount& account)
{
    // One disconnect at a time; the tiles are disabled as well, and this check holds for any other
    // call.
    if (_busy) return;
    ConfirmOptions dialog;
    dialog.title = QStringLiteral("Disconnect Instagram");
    dialog.message = account.disconnectMessage();
    dialog.confirmLabel = QStringLiteral("Disconnect");
    dialog.confirmStyle = ConfirmStyle::FilledButton;
    dialog.radius = 16;
    dialog.objectName = QStringLiteral("disconnectInstagramDialog");
    cc::whenDone(ConfirmDialog::ask(this, dialog), this, [this, account](const QFuture<ConfirmResult>& f) {
        // Checked again because the dialog is answered later: if another disconnect was confirmed
        // in the meantime, this one sends nothing.
        if (!ConfirmDialog::confirmed(f) || _busy) return;
        _busy = true;
        for (InstagramAccountTile* tile : m_tiles) tile->setBusy(true);
        cc::whenDone(AiKnowledgeEndpoints::igDisconnect(account.id()), this, [this](const QFuture<ReplyMap>& done) {
            const ReplyMap reply = Reply::of(done);
            _busy = false;
            // Walks the tiles as they are now, which may not be those disabled above if a reload
            // remade them while the request ran.
            for (InstagramAccountTile* tile : m_tiles) tile->setBusy(false);
            if (Reply::ok(reply)) {
                _snack(QStringLiteral("Instagram disconnected."), false);
                // The row is not removed here. The list is asked for again, so the page shows what
                // the backend now holds, be it no row or a row with a new state.
                _load();
            } else {
                _snack(QStringLiteral("Could not disconnect. Please try again."), true);
            }
        });
    });
}

void InstagramConnectPage::_snack(const QString& text, bool isError, bool withRetry)
{
    SnackOptions options;
    if (withRetry) {
        // The bar can outlast the page, so the action holds a guarded pointer and does nothing
        // once the page is gone. It also does nothing while a load runs, such as one begun by a
        // pull after the bar appeared.
        options.action = SnackBarAction{QStringLiteral("Retry"), [page = QPointer<InstagramConnectPage>(this)] {
                                            if (page && !page->_loading) page->_load();
                                        }};
    }
    ccSnack(this, text, isError ? SnackTone::Error : SnackTone::Success, options);
}
