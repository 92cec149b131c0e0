/*
 * Shows the items of one knowledge type as a scrolling column of cards and lets the user add,
 * edit, enable, disable and delete them. A PagedList holds the rows and does the paging; its
 * callbacks build the cards, and _show() then picks the pane that fits the list's state. Cards are
 * not patched in place: after the form, a status change or a deletion the list is loaded again
 * from its first page. A busy flag is set while a status change or deletion runs, blocks the other
 * actions, and is tested again once a menu or dialog has closed.
 */
#include "pages/v2/knowledge_type_list_page.h"

#include "api/api_service.h"
#include "model/json_read.h"
#include "pages/v2/busy_spinner.h"
#include "pages/v2/knowledge_item_form_page.h"
#include "pages/v2/knowledge_parts.h"
#include "platform/overlay_host.h"
#include "platform/future_utils.h"
#include "platform/navigator.h"
#include "platform/popup_menu.h"
#include "platform/pull_to_refresh.h"
#include "theme/app_colors.h"
#include "theme/app_type.h"
#include "widgets/cc_effects.h"
#include "widgets/cc_paint.h"
#include "widgets/cc_background.h"
#include "widgets/cc_buttons.h"
#include "widgets/cc_common.h"
#include "widgets/cc_empty_state.h"
#include "widgets/cc_pill.h"
#include "widgets/cc_snack.h"
#include "widgets/dialogs/confirm_dialog.h"
#include "widgets/flat_top_bar.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QTextLayout>
#include <QVBoxLayout>

namespace {

constexpr int kPad = 14;
// The side of the square menu button. geometry() keeps the text clear of it and resizeEvent()
// places it, so both have to work from this one value.
constexpr int kMenuEdge = 34;
constexpr int kContentLines = 2;

// The text laid out in at most maxLines lines of the width, the last cut with an ellipsis when the
// text goes on.
QStringList linesOf(const QString& whole, const QFont& font, qreal width, int maxLines)
{
    QStringList out;
    // Without text or room there are no lines at all, so the card gives the content no height.
    if (whole.isEmpty() || width <= 0) return out;
    // Only what the lines can show is laid out.
    bool cut = false;
    // The budget is the width of the lines taken together: two lines of 294 give 588. `cut` is
    // filled here and handed to ccElide() for the last line, which otherwise could not know that
    // the text went on.
    const QString text = CCPaint::lineText(whole, width * maxLines, &cut).toString();
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(ccDirOf(text));
    layout.setTextOption(option);
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        // With maxLines 2 the first pass appends a plain line. On the second, `out` holds 1 entry,
        // which equals maxLines - 1, so this branch takes everything from that line's start and
        // ends the loop. A text that fits on one line leaves through the invalid line above
        // instead.
        if (out.size() == maxLines - 1) {
            // The last line shown takes the rest of the text (line breaks as spaces), cut to fit.
            QString rest = text.mid(line.textStart()).simplified();
            out << ccElide(font, rest, width, cut);
            break;
        }
        out << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return out;
}

CCPill::Options pillOf(const KnowledgeItem& item)
{
    // Measuring, painting and pillText() all go through this one choice, so the space kept for the
    // pill matches the pill that is drawn.
    return item.isActive() ? CCPill::Options{QStringLiteral("Active"), AppColors::green}
                           : CCPill::Options{QStringLiteral("Disabled"), AppColors::muted};
}

QString photoLine(const KnowledgeItem& item)
{
    // An empty string means that there is no photo line: geometry() then reserves no height and
    // paintEvent() skips the icon. Items of another type get none even if they carry image URLs.
    if (item.type != u"product" || item.imageUrls.isEmpty()) return QString();
    const qsizetype n = item.imageUrls.size();
    return n == 1 ? QStringLiteral("1 photo") : QStringLiteral("%1 photos").arg(n);
}

// The gold "Load more" text button.
class GoldTextButton : public QAbstractButton {
public:
    GoldTextButton(const QString& text, QWidget* parent) : QAbstractButton(parent), m_text(text)
    {
        setObjectName(QStringLiteral("loadMoreButton"));
        setAccessibleName(text);
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(40);
    }
    QSize sizeHint() const override
    {
        return {int(QFontMetricsF(font()).horizontalAdvance(m_text)) + 40, 40};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The splash depends on the pointer as well as the press, which is why entering and
        // leaving the button ask for a repaint below.
        if (underMouse() || isDown()) {
            p.setPen(Qt::NoPen);
            p.setBrush(AppColors::goldSplash);
            p.drawRoundedRect(QRectF(rect()), 12, 12);
        }
        p.setFont(AppType::body().withWeight(700).font());
        p.setPen(AppColors::goldDeep);
        p.drawText(rect(), Qt::AlignCenter, m_text);
    }
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }

private:
    QString m_text;
};

} // namespace

// --- an item's card ---

struct KnowledgeItemRow::Geometry {
    // The places of a card's parts for one width. It is worked out afresh for each measurement and
    // each paint rather than stored, so it cannot go stale when the width changes.
    QRectF card, title, pill, photoIcon, photoText;
    QStringList content;
    QList<QRectF> contentLines;
    int height = 0;
};

KnowledgeItemRow::KnowledgeItemRow(const KnowledgeItem& item, const KnowledgeTypeMeta& meta, QWidget* parent)
    : QAbstractButton(parent), m_item(item), m_meta(meta)
{
    setObjectName(QStringLiteral("itemRow"));
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(item.title);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The content wraps, so a narrower card may need another line. The layout has to ask
    // heightForWidth() instead of relying on a fixed height.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    m_menu = new GlyphButton(Icon::more, 18, AppColors::muted, kMenuEdge, this);
    m_menu->setObjectName(QStringLiteral("itemMenuButton"));
    m_menu->setAccessibleName(QStringLiteral("Item actions"));
    // The menu button is a child widget that takes its own clicks, so pressing it asks for the
    // menu without also firing the card's clicked(), which opens the form.
    connect(m_menu, &QAbstractButton::clicked, this, &KnowledgeItemRow::menuRequested);
}

QString KnowledgeItemRow::pillText() const { return CCPill::shownText(pillOf(m_item)); }
QString KnowledgeItemRow::photoText() const { return photoLine(m_item); }
QAbstractButton* KnowledgeItemRow::menuButton() const { return m_menu; }

KnowledgeItemRow::Geometry KnowledgeItemRow::geometry(int width) const
{
    Geometry g;
    const qreal textLeft = kPad;
    // Room is kept for the menu button and a gap of 4. At a width of 360 the text runs from 14 to
    // 360 - 14 - 34 - 4 = 308, which is 294 wide.
    const qreal textRight = width - kPad - kMenuEdge - 4;
    qreal y = kPad;
    const QFont titleFont = AppType::titleMd().font();
    const qreal titleHeight = QFontMetricsF(titleFont).height();
    const QSizeF pill = CCPill::sizeFor(pillOf(m_item));
    // The title gets its own width plus 2 of slack, or what the pill leaves over. With 294
    // available and a pill 60 wide the limit is 294 - 60 - 8 = 226: the title ends at 240 and the
    // pill fills 248 to 308. The lower bound of 0 keeps a very narrow card from giving a negative
    // width.
    const qreal titleWidth = qMin<qreal>(QFontMetricsF(titleFont).horizontalAdvance(m_item.title) + 2,
                                         qMax<qreal>(0, textRight - textLeft - pill.width() - 8));
    g.title = QRectF(textLeft, y, titleWidth, titleHeight);
    g.pill = QRectF(QPointF(g.title.right() + 8, y + (titleHeight - pill.height()) / 2), pill);
    if (ccDirOf(m_item.title) == Qt::RightToLeft) {
        // A right-to-left title starts at the right, its pill after it on the left.
        g.title.moveRight(textRight);
        g.pill.moveRight(g.title.left() - 8);
    }
    // The taller of title and pill sets the row's height, so the content below overlaps neither.
    y += qMax(titleHeight, pill.height()) + 4;

    const QFont contentFont = AppType::body().font();
    const qreal lineHeight = QFontMetricsF(contentFont).lineSpacing();
    g.content = linesOf(m_item.content, contentFont, textRight - textLeft, kContentLines);
    for (int i = 0; i < g.content.size(); ++i) {
        g.contentLines << QRectF(textLeft, y, textRight - textLeft, lineHeight);
        y += lineHeight;
    }
    if (!photoText().isEmpty()) {
        y += 4;
        g.photoIcon = QRectF(textLeft, y, 16, 18);
        g.photoText = QRectF(textLeft + 20, y, textRight - textLeft - 20, 18);
        y += 18;
    }
    // A card with little text must still hold the menu button with 8 above and below it, so the
    // height is at least 34 + 16 = 50. Rounding up keeps a fractional line height from clipping
    // the bottom.
    g.height = int(std::ceil(qMax<qreal>(y + kPad, kMenuEdge + 2 * 8)));
    g.card = QRectF(0, 0, width, g.height);
    return g;
}

int KnowledgeItemRow::heightForWidth(int width) const { return geometry(width).height; }
// Before the first layout the widget may have no width to measure with, so 360 stands in for it.
QSize KnowledgeItemRow::sizeHint() const { return {360, heightForWidth(width() > 0 ? width() : 360)}; }

void KnowledgeItemRow::resizeEvent(QResizeEvent* event)
{
    QAbstractButton::resizeEvent(event);
    // The button ends 8 from the right edge, the same distance as from the top. At a width of 360
    // it covers 318 to 352, clear of the text that stops at 308.
    m_menu->move(width() - kPad + 6 - kMenuEdge, 8);
}

void KnowledgeItemRow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The same calculation that gave heightForWidth() its answer, so the lines painted are the
    // ones the height was made for.
    const Geometry g = geometry(width());
    QColor fill = AppColors::panel;
    // The press is tested first because a pressed card is normally under the pointer as well. A
    // card disabled by _setBusy() shows no hover shade.
    if (isDown()) fill = fill.darker(106);
    else if (underMouse() && isEnabled()) fill = fill.darker(102);
    p.setPen(QPen(AppColors::hairline, 1));
    p.setBrush(fill);
    // Half a pixel inwards on each side keeps the whole one-pixel outline inside the widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);

    const bool active = m_item.isActive();
    // Each text runs in its own direction (an Arabic title from the right); the content's lines all
    // in the content's.
    auto drawLine = [&p](const QRectF& box, const QString& text, const QFont& font, const QColor& color,
                         Qt::LayoutDirection direction) {
        p.setFont(font);
        p.setPen(color);
        // Absolute: a plain right would be mirrored by the right-to-left direction back to the left.
        QTextOption option((direction == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute |
                           Qt::AlignVCenter);
        option.setTextDirection(direction);
        option.setWrapMode(QTextOption::NoWrap);
        p.drawText(box, text, option);
    };
    const QFont titleFont = AppType::titleMd().font();
    drawLine(g.title, ccElide(titleFont, m_item.title, g.title.width()), titleFont,
             active ? AppColors::ink : AppColors::muted, ccDirOf(m_item.title));
    CCPill::paint(p, g.pill, pillOf(m_item));
    const QFont contentFont = AppType::body().font();
    const Qt::LayoutDirection contentDirection = ccDirOf(m_item.content);
    for (int i = 0; i < g.content.size(); ++i)
        drawLine(g.contentLines[i], g.content[i], contentFont, active ? AppColors::inkSoft : AppColors::faint,
                 contentDirection);
    if (!g.photoText.isEmpty()) {
        Icons::paint(p, g.photoIcon, Icon::photo, 13, m_meta.color);
        drawLine(g.photoText, photoText(), AppType::caption().withWeight(600).font(), m_meta.color, Qt::LeftToRight);
    }
}

// --- the page ---

QString KnowledgeTypeListPage::_singular(const KnowledgeTypeMeta& meta)
{
    // The caller puts "Add " in front, so the key "faq" gives "Add FAQ". The table is built on the
    // first call and kept.
    static const QHash<QString, QString> words{
        {"business_info", "business info"}, {"product", "product / service"}, {"faq", "FAQ"},
        {"policy", "policy"}, {"example_reply", "example reply"}, {"offer", "offer"},
        {"handoff_rule", "handoff rule"},
    };
    return words.value(meta.type, QStringLiteral("item"));
}

PageReply<KnowledgeItem> KnowledgeTypeListPage::readPage(const QJsonObject& reply, qint64 held)
{
    const QJsonValue items = reply.value(u"items");
    const auto read = items.isArray() ? JsonRead::readPage<KnowledgeItem>(items) : std::nullopt;
    if (!Reply::loaded(reply) || !read) return PageReply<KnowledgeItem>::failure(Reply::messageOnly(reply, kLoadFailedText));
    // The fallback counts what is already shown: with 50 rows held and 12 read, the total becomes
    // 62. A "total" that is not a JSON number is treated like a missing one.
    const qint64 total = reply.value(u"total").isDouble() ? JsonRead::integer(reply, u"total") : held + read->size();
    return PageReply<KnowledgeItem>::success(*read, total);
}

KnowledgeTypeListPage::KnowledgeTypeListPage(const KnowledgeTypeMeta& meta, QWidget* parent)
    : QWidget(parent), m_meta(meta)
{
    // The lambda uses m_list, which is assigned only after it. That works because nothing is
    // fetched until the reload at the end of the constructor.
    auto fetch = [this](const QString& type, int page) {
        cc::Deferred<List::Reply> done;
        cc::whenDone(APIService::listKnowledge(page, type), this, [this, page, done](const QFuture<ReplyMap>& f) {
            // For page 1 nothing counts as held, even if rows of an earlier load are still in the
            // list; adding them would make the fallback total too high. For later pages the rows
            // are counted when the reply arrives.
            done.resolve(readPage(Reply::of(f), page > 1 ? m_list->rows().size() : 0));
        });
        return done.future();
    };
    m_list = std::make_unique<List>(List::Paging::LoadMore, kPageSize, fetch);
    List::Callbacks callbacks;
    callbacks.applied = [this](const List::Applied& applied) {
        // An applied page ends the failed state before _afterLoad() works out the body, so an
        // empty list then shows the empty message and not the failure pane.
        m_failed = false;
        _showRows(applied);
        _afterLoad();
    };
    callbacks.failed = [this](const List::Failed& failed) {
        // A list that never showed rows says so (and how to retry) instead of looking empty; later
        // failures keep the rows and the page they came from.
        if (failed.load == List::Load::Reload && failed.firstLoad) {
            m_failed = true;
            SnackOptions options;
            options.action = SnackBarAction{QStringLiteral("Retry"), [page = QPointer<KnowledgeTypeListPage>(this)] {
                                                if (page) page->reload();
                                            }};
            ccSnack(this, failed.error, SnackTone::Error, options);
        }
        _afterLoad();
    };
    // Keeps the panes, and the swap between the button and its spinner, in step with loads that
    // start or stop.
    callbacks.busyChanged = [this] { _show(); };
    m_list->setCallbacks(callbacks);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(new FlatTopBar(meta.name, this));

    QVBoxLayout* column = nullptr;
    QScrollArea* scroll = KnowledgeParts::scrollColumn(this, &column);
    scroll->setObjectName(QStringLiteral("knowledgeListScroll"));
    column->setContentsMargins(16, 8, 16, 16);
    column->setSpacing(0);

    // The spinner, empty, failure and rows panes share this column. Hidden widgets take no space
    // in a Qt layout, so the one pane that _show() leaves visible gets the room, and the stretch
    // of 1 lets a message fill the height.
    auto* spinner = new QWidget;
    spinner->setObjectName(QStringLiteral("knowledgeListLoading"));
    auto* spinnerBox = new QVBoxLayout(spinner);
    spinnerBox->addWidget(new BusySpinner(28, AppColors::gold, spinner), 0, Qt::AlignCenter);
    column->addWidget(spinner, 1);
    m_empty = new CCEmptyState({meta.icon, QStringLiteral("No ") + meta.name.toLower() + QStringLiteral(" yet"),
                                QStringLiteral("Add your first item — your AI assistant will answer from it in a "
                                               "later update."),
                                meta.color});
    m_empty->setObjectName(QStringLiteral("knowledgeEmpty"));
    column->addWidget(m_empty, 1);
    // Its own "Try again", which stays after the snack bar and its Retry have faded.
    m_failure = CCEmptyState::loadFailed(QStringLiteral("Couldn't load items"),
                                         QStringLiteral("Check the connection and try again."), [this] { reload(); });
    m_failure->setObjectName(QStringLiteral("knowledgeLoadFailed"));
    column->addWidget(m_failure, 1);

    auto* rows = new QWidget;
    rows->setObjectName(QStringLiteral("knowledgeRows"));
    m_rowsColumn = new QVBoxLayout(rows);
    m_rowsColumn->setContentsMargins(0, 0, 0, 0);
    m_rowsColumn->setSpacing(10);
    column->addWidget(rows);

    m_loadMoreRow = new QWidget;
    auto* loadMore = new QHBoxLayout(m_loadMoreRow);
    loadMore->setContentsMargins(0, 8, 0, 0);
    m_loadMoreButton = new GoldTextButton(QStringLiteral("Load more"), m_loadMoreRow);
    connect(m_loadMoreButton, &QAbstractButton::clicked, this, [this] { _loadMore(); });
    m_loadMoreSpinner = new BusySpinner(18, AppColors::gold, m_loadMoreRow);
    loadMore->addWidget(m_loadMoreButton, 0, Qt::AlignCenter);
    loadMore->addWidget(m_loadMoreSpinner, 0, Qt::AlignCenter);
    column->addWidget(m_loadMoreRow);
    // Takes up the spare height under a short list, so that the cards stay at the top at their own
    // height.
    column->addStretch(0);
    root->addWidget(scroll, 1);

    // The pull gets the future of reload(), which _afterLoad() resolves after a failure as well as
    // a success.
    auto* pull = new PullToRefresh(scroll, [this] { return reload(); });
    pull->setColor(AppColors::gold);

    auto* bottom = new QVBoxLayout;
    bottom->setContentsMargins(16, 8, 16, 16);
    CCPrimaryButton::Options add;
    add.label = QStringLiteral("Add ") + _singular(meta);
    add.icon = Icon::create;
    add.height = 52;
    add.onPressed = [this] { _openForm(); };
    m_addButton = new CCPrimaryButton(add, this);
    m_addButton->setObjectName(QStringLiteral("addItemButton"));
    bottom->addWidget(m_addButton);
    OverlayHost::keepSnackBarsAbove(m_addButton);
    root->addLayout(bottom);

    m_spinnerPane = spinner;
    m_rowsPane = rows;

    // This has to come after the callbacks are set and the panes exist, because the callbacks
    // reach _show(), which uses those pointers unchecked. It goes to the list directly since no
    // caller waits for this first load.
    m_list->reload(meta.type);
    _show();
}

KnowledgeTypeListPage::~KnowledgeTypeListPage() = default;

void KnowledgeTypeListPage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    CommandCenterBackground::paint(p, QRectF(rect()));
}

const QList<KnowledgeItem>& KnowledgeTypeListPage::items() const { return m_list->rows(); }
qint64 KnowledgeTypeListPage::total() const { return m_list->total(); }
bool KnowledgeTypeListPage::loadingMore() const { return m_list->loadingMore(); }

KnowledgeTypeListPage::Body KnowledgeTypeListPage::body() const
{
    // Rows win over the other states: as long as the list holds any, they stay visible during a
    // reload or after a failure. Without rows, loading is tested before m_failed, so a retry shows
    // the spinner although the flag is still set. A list that has neither loaded nor failed counts
    // as loading, so the empty message does not flash up early.
    if (m_list->rows().isEmpty()) {
        if (m_list->loading()) return Body::Loading;
        if (m_failed) return Body::Failed;
        if (!m_list->loaded()) return Body::Loading;
        return Body::Empty;
    }
    return Body::List;
}

KnowledgeItemRow* KnowledgeTypeListPage::row(const QString& id) const
{
    for (KnowledgeItemRow* r : m_rows)
        if (r->item().id == id) return r;
    return nullptr;
}

QAbstractButton* KnowledgeTypeListPage::loadMoreButton() const
{
    // isVisible() also needs every ancestor to be shown, so this is null before the page itself is
    // on screen. isVisibleTo() then tells whether the button or the spinner occupies the row.
    return m_loadMoreRow->isVisible() && m_loadMoreButton->isVisibleTo(m_loadMoreRow) ? m_loadMoreButton : nullptr;
}

QFuture<void> KnowledgeTypeListPage::reload()
{
    cc::Deferred<void> ended;
    // Registered before the load starts, so that a load ending within the call would still find
    // this caller in the list.
    m_waiting << ended;
    m_list->reload(m_meta.type);
    return ended.future();
}

void KnowledgeTypeListPage::_afterLoad()
{
    _show();
    // The list is emptied before anyone is told. A continuation that calls reload() again then
    // adds to the fresh m_waiting and not to the list being walked. The panes are updated first,
    // so those waiting see the finished state.
    const QList<cc::Deferred<void>> waiting = std::exchange(m_waiting, {});
    for (const cc::Deferred<void>& d : waiting) d.resolve();
    emit loadEnded();
}

void KnowledgeTypeListPage::_loadMore() { m_list->loadMore(); }

void KnowledgeTypeListPage::_show()
{
    const Body shown = body();
    m_spinnerPane->setVisible(shown == Body::Loading);
    m_empty->setVisible(shown == Body::Empty);
    m_failure->setVisible(shown == Body::Failed);
    m_rowsPane->setVisible(shown == Body::List);
    // The row needs both visible cards and a further page. Inside it the button and the spinner
    // exclude each other, which also prevents a second press while a page is loading.
    const bool more = shown == Body::List && m_list->hasMore();
    m_loadMoreRow->setVisible(more);
    m_loadMoreButton->setVisible(!m_list->loadingMore());
    m_loadMoreSpinner->setVisible(m_list->loadingMore());
}

void KnowledgeTypeListPage::_showRows(const List::Applied& applied)
{
    const QList<KnowledgeItem>& items = m_list->rows();
    if (applied.load == List::Load::Reload) {
        // Deleting a card also takes it out of its layout. Pointers to cards do not survive a
        // reload, which is why the menu and dialog code keeps copies of the item or its id.
        qDeleteAll(m_rows);
        m_rows.clear();
    }
    // Only the new rows get cards: after "Load more" the earlier ones stay as they are. m_rows has
    // to keep the order of the list's rows.
    for (qsizetype i = applied.firstNewRow; i < items.size(); ++i) {
        auto* row = new KnowledgeItemRow(items[i], m_meta, m_rowsPane);
        // A page can arrive while a status change or deletion is running; its cards must start out
        // disabled like the rest.
        row->setEnabled(!_busy);
        connect(row, &QAbstractButton::clicked, this, [this, row] {
            if (!_busy) _openForm(row->item());
        });
        connect(row, &KnowledgeItemRow::menuRequested, this, [this, row] { _itemMenu(row); });
        m_rowsColumn->addWidget(row);
        // The index restarts with each batch: if the first new row is 50, the cards for rows 50
        // and 51 are passed 0 and 1.
        ccEntrance(this, row, int(i - applied.firstNewRow));
        m_rows << row;
    }
}

void KnowledgeTypeListPage::_setBusy(bool busy)
{
    _busy = busy;
    // Disabling a card disables its menu button too, since a Qt child follows its parent.
    for (KnowledgeItemRow* r : m_rows) r->setEnabled(!busy);
    // The options are read, changed and set back whole, so the button keeps its label, icon and
    // handler.
    CCPrimaryButton::Options add = m_addButton->options();
    add.enabled = !busy;
    m_addButton->setOptions(add);
}

void KnowledgeTypeListPage::_itemMenu(KnowledgeItemRow* row)
{
    if (_busy) return;
    // A copy, because a reload may delete the card while the menu is still open.
    const KnowledgeItem item = row->item();
    const QList<MenuItem> entries{
        {QStringLiteral("Edit"), QStringLiteral("edit")},
        {item.isActive() ? QStringLiteral("Disable") : QStringLiteral("Enable"), QStringLiteral("toggle")},
        {QStringLiteral("Delete"), QStringLiteral("delete"), {}, true, AppColors::rose},
    };
    QAbstractButton* anchor = row->menuButton();
    const QPoint at = anchor->mapToGlobal(QPoint(0, anchor->height()));
    cc::whenDone(PopupMenu::open(this, entries, at), this, [this, item](const QFuture<std::optional<QVariant>>& f) {
        // No result or an empty one means that nothing was chosen. The busy flag is read again
        // because an action may have begun since the menu opened.
        if (f.resultCount() == 0 || !f.result() || _busy) return;
        const QString choice = f.result()->toString();
        if (choice == u"edit") _openForm(item);
        else if (choice == u"toggle") _toggleStatus(item);
        else if (choice == u"delete") _confirmDelete(item);
    });
}

// Reached from the Add button without an item, and from a tap on a card or the Edit entry with
// one.
void KnowledgeTypeListPage::_openForm(const std::optional<KnowledgeItem>& item)
{
    if (_busy) return;
    Navigator* nav = Navigator::of(this);
    if (!nav) return;
    // Whatever the form's result, the list starts again from page 1.
    cc::whenDone(nav->push(new KnowledgeItemFormPage(m_meta, item), KnowledgeItemFormPage::routeName(m_meta.type)),
                 this, [this](const QFuture<QVariant>&) { reload(); });
}

void KnowledgeTypeListPage::_toggleStatus(const KnowledgeItem& item)
{
    if (_busy) return;
    // Set before the request and cleared before reload(), so that the cards built from the new
    // load are enabled. The new status is the opposite of the one in the copy passed in: an active
    // item is sent "disabled". After a failure the cards stay as they were.
    _setBusy(true);
    const OrderedJson body = OrderedJson::object().insert(
        QStringLiteral("status"), item.isActive() ? QStringLiteral("disabled") : QStringLiteral("active"));
    cc::whenDone(APIService::updateKnowledgeItem(item.id, body), this, [this](const QFuture<ReplyMap>& f) {
        const ReplyMap reply = Reply::of(f);
        _setBusy(false);
        if (Reply::ok(reply)) reload();
        else ccSnack(this, Reply::messageOnly(reply, QStringLiteral("Could not update item")), SnackTone::Error);
    });
}

void KnowledgeTypeListPage::_confirmDelete(const KnowledgeItem& item)
{
    if (_busy) return;
    ConfirmOptions dialog;
    dialog.title = QStringLiteral("Delete this item?");
    dialog.message = QStringLiteral("\"") + item.title +
                     QStringLiteral("\" will be removed from your knowledge base. This cannot be undone.");
    dialog.confirmLabel = QStringLiteral("Delete");
    dialog.cancelLabel = QStringLiteral("Cancel");
    dialog.direction = ccDirOf(item.title);
    dialog.objectName = QStringLiteral("deleteItemDialog");
    cc::whenDone(ConfirmDialog::ask(this, dialog), this, [this, id = item.id](const QFuture<ConfirmResult>& f) {
        // The page is not marked busy while the question is open, so the flag is checked once more
        // before the deletion is sent. The id was captured by value and does not depend on the
        // card still existing.
        if (!ConfirmDialog::confirmed(f) || _busy) return;
        _setBusy(true);
        cc::whenDone(APIService::deleteKnowledgeItem(id), this, [this](const QFuture<ReplyMap>& done) {
            const ReplyMap reply = Reply::of(done);
            _setBusy(false);
            if (Reply::ok(reply)) {
                ccSnack(this, QStringLiteral("Item deleted"), SnackTone::Success);
                reload();
            } else {
                ccSnack(this, Reply::messageOnly(reply, QStringLiteral("Could not delete item")), SnackTone::Error);
            }
        });
    });
}
