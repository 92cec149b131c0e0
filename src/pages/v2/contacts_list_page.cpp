/*
 * Shows one account's contacts as a paged, searchable, sortable list of painted rows, and exports
 * them. The search field and sort chips write into m_filters and call _fetchData, which reloads
 * m_paged; its fetch builds the query, sends it and turns the reply into rows through readPage.
 * When the list changes, the hooks given to m_paged update the counter and let refreshBody choose
 * among spinner, failure, empty, no results and rows. Painting reads the rows straight from
 * m_paged and keeps the costly parts, shaped text and avatar tones, in m_shaped and
 * m_avatarColors. The widgets must be built before m_paged is attached, and attached before the
 * first fetch.
 */
#include "pages/v2/contacts_list_page.h"

#include "api/api_transport.h"
#include "api/direct_request.h"
#include "model/json_read.h"
#include "model/strict_read.h"
#include "pages/v2/busy_spinner.h"
#include "pages/v2/list_export.h"
#include "platform/glyph_images.h"
#include "theme/app_colors.h"
#include "theme/app_type.h"
#include "utils/shown_name.h"
#include "widgets/cc_effects.h"
#include "widgets/cc_avatar.h"
#include "widgets/cc_background.h"
#include "widgets/cc_buttons.h"
#include "widgets/cc_chip.h"
#include "widgets/cc_common.h"
#include "widgets/cc_data_viz.h"
#include "widgets/cc_empty_state.h"
#include "widgets/cc_paint.h"
#include "widgets/cc_panel.h"
#include "widgets/cc_search_field.h"
#include "widgets/cc_snack.h"
#include "widgets/circle_icon_button.h"
#include "widgets/painted_rows.h"
#include "widgets/styled_label.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTextLayout>
#include <QVBoxLayout>
#include <cmath>
#include <memory>
#include <random>

namespace {

constexpr qreal kSideInset = 16;
// The gap is part of each row's item height: rowHeight adds it and paintRow takes it off the
// bottom again, so both must use the same value.
constexpr qreal kRowGap = 10;
constexpr int kRowWithUsername = 72;
constexpr int kRowNameOnly = 64;

// Plain text is forced so that a label never reads markup characters in its text as rich text.
StyledLabel* plainLabel(const QString& text, const TextStyle& style, QWidget* parent = nullptr)
{
    auto* label = new StyledLabel(text, style, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// FNV-1a over the UTF-8 bytes: the same for a username on every run and every machine (qHash is
// seeded per process).
quint32 stableHash(const QString& key)
{
    quint32 hash = 2166136261u;
    for (const char byte : key.toUtf8()) {
        // The cast matters: where char is signed, a UTF-8 byte such as 0xC3 would widen to
        // 0xFFFFFFC3 and give another hash than where it is unsigned.
        hash ^= quint8(byte);
        // Unsigned arithmetic wraps modulo 2^32, which the hash relies on. An empty key skips the
        // loop and returns the starting value.
        hash *= 16777619u;
    }
    return hash;
}

// A row as it is drawn: one-line texts; a contact without a name is known by its number, which then
// stands once, on the name's line.
ContactRow shownRow(const ContactRow& record)
{
    ContactRow shown{ShownName::of(record.name), ShownName::of(record.username)};
    // The test trims, so a name of blanks counts as missing: name "" with username "97150" becomes
    // name "97150" with an empty username. With both empty, the row stays empty.
    if (shown.name.trimmed().isEmpty()) std::swap(shown.name, shown.username);
    return shown;
}

} // namespace

// What a contact's row shows, shaped for a width: the name and the username on one line each (cut
// to the width), their direction, and the avatar's initials.
struct ContactsListPage::ShapedRow {
    // The whole-pixel width the texts were cut for. shapedRow compares it with the width now asked
    // for and shapes the row again when they differ, as after a resize.
    int width = -1;
    Qt::LayoutDirection direction = Qt::LeftToRight;
    std::unique_ptr<QTextLayout> name;
    std::unique_ptr<QTextLayout> username;  // none without a username
    // Kept with the texts so that a repaint does not have to derive them from the name again.
    QString initials;
};

// One table serves the chips, their selected state and the query. The chips are created in this
// order and refreshChips pairs them with it by index, so the list must stay fixed while the page
// lives.
const QList<ContactsListPage::SortOption>& ContactsListPage::sortOptions()
{
    static const QList<SortOption> options{
        {QStringLiteral("Name ↑"), QStringLiteral("Name (A-Z)"), QStringLiteral("name"), QStringLiteral("asc")},
        {QStringLiteral("Name ↓"), QStringLiteral("Name (Z-A)"), QStringLiteral("name"), QStringLiteral("desc")},
        {QStringLiteral("User ↑"), QStringLiteral("Username (A-Z)"), QStringLiteral("username"), QStringLiteral("asc")},
        {QStringLiteral("User ↓"), QStringLiteral("Username (Z-A)"), QStringLiteral("username"), QStringLiteral("desc")},
    };
    return options;
}

// The position of a tone is what toneFor draws, so reordering the list or changing its length
// gives existing contacts other colours.
const QList<QColor>& ContactsListPage::avatarTones()
{
    static const QList<QColor> tones{QColor(0xD2A23C), QColor(0x4A6E8A), QColor(0xC2415E), QColor(0xB07A1E),
                                     QColor(0xA78BFA), QColor(0x2DD4BF), QColor(0xF472B6), QColor(0xB5862C)};
    return tones;
}

QColor ContactsListPage::toneFor(const QString& username)
{
    // The standard fixes mt19937's sequence, so the draw is the same everywhere.
    std::mt19937 generator(stableHash(username));
    // The remainder is 0 to 7, one index for each of the eight tones; the divisor has to follow
    // the length of avatarTones, since at() accepts no index past the end.
    return avatarTones().at(int(generator() % 8));
}

// The order in the body is needed: buildUi creates m_view and m_counter, attach hands the view
// over and installs hooks that use the counter, and only then does the first fetch start, so its
// outcome finds everything in place.
ContactsListPage::ContactsListPage(bool isMobile, QWidget* parent)
    : QWidget(parent), m_isMobile(isMobile),
      m_paged(kPageSize, [](const ContactFilters& filters, int page) {
          // The filters and the page are captured by value, because the query is built only once a
          // login is supplied, and by then the user may have typed something else.
          auto q = [filters, page](const LoginRecord& login) { return ContactsListPage::query(login, page, filters); };
          return cc::mapFuture(DirectRequest::get(kPath, q), [](DirectReply reply) { return readPage(reply); });
      })
{
    setObjectName(QStringLiteral("contactsListPage"));
    buildUi();
    m_paged.attach(this, m_view,
                   {[this] { _fetchData(); },
                    [this](bool reload) {
                        // Rows replaced: what was shaped for the old ones goes.
                        if (reload) m_shaped.clear();
                        // The options are copied, changed and set back, so the counter keeps its
                        // style. Setting known here is what first makes the number appear; until a
                        // page has arrived it stays unset.
                        CCAnimatedNumber::Options options = m_counter->options();
                        options.value = m_paged.list.total();
                        options.known = true;
                        m_counter->setOptions(options);
                    },
                    [this] { refreshBody(); }, kRefusedText});
    _fetchData();
}

// Defaulted here rather than in the class because ShapedRow is complete only in this file, and
// destroying the kept rows needs the complete type.
ContactsListPage::~ContactsListPage() = default;

// Builds the parameters of one page request. The search is sent only when it is not empty, and the
// sort only when the chosen option is in sortOptions; "Name (Z-A)", for example, adds sort=name
// and order=desc, while an unknown option adds neither.
QueryItems ContactsListPage::query(const LoginRecord& login, int page, const ContactFilters& filters)
{
    QueryItems items{{QStringLiteral("page"), QString::number(page)},
                     {QStringLiteral("pageSize"), QString::number(kPageSize)},
                     {QStringLiteral("instanceId"), login.instanceId},
                     {QStringLiteral("tokenId"), login.tokenId}};
    if (!filters.search.isEmpty()) items.append({QStringLiteral("strSearch"), filters.search});
    for (const SortOption& option : sortOptions()) {
        if (option.option != filters.sortOption) continue;
        items.append({QStringLiteral("sort"), option.sort});
        items.append({QStringLiteral("order"), option.order});
    }
    return items;
}

// Turns a reply into a page of rows or a failure text, checking from the outside in: no response
// at all, a status other than 200, a body that is not an object, "data" that is not a list, then
// each contact. The status is tested before the body's shape so that a refusal can show the
// backend's own message.
PageReply<ContactRow> ContactsListPage::readPage(const DirectReply& reply)
{
    auto error = [](const QString& what) { return PageReply<ContactRow>::failure(QStringLiteral("Error: ") + what); };
    if (!reply.response) return error(reply.problem);
    const auto body = ApiTransport::parseBody(*reply.response);
    if (reply.response->status != 200) {
        // A refusal may come with a body that is no JSON object, such as an HTML error page; an
        // empty map then stands in for it, and the message is looked up in that.
        const ReplyMap map = body && body->isObject() ? body->toObject() : ReplyMap();
        return PageReply<ContactRow>::failure(Reply::messageOnly(map, kRefusedText));
    }
    if (!body || !body->isObject()) return error(QStringLiteral("the reply is not a JSON object"));
    const QJsonObject map = body->toObject();
    const QJsonValue data = map.value(u"data");
    if (!data.isArray()) return error(QStringLiteral("“data” is not a list"));
    QList<ContactRow> rows;
    const QJsonArray elements = data.toArray();
    rows.reserve(elements.size());
    for (const QJsonValue& element : elements) {
        // One unreadable contact fails the whole page: if the third of fifty is not an object, the
        // two rows already read are dropped with it, so the list never shows a page with silent
        // gaps.
        if (!element.isObject()) return error(QStringLiteral("a contact is not an object"));
        QString why;
        auto row = ContactRow::fromJson(element.toObject(), &why);
        if (!row) return error(why);
        rows.append(std::move(*row));
    }
    return PageReply<ContactRow>::success(std::move(rows), StrictRead::totalOf(map.value(u"total"), 0));
}

// --- building ---

void ContactsListPage::buildUi()
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 12, 0, 0);
    column->setSpacing(12);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(int(kSideInset), 0, int(kSideInset), 0);
    header->addWidget(plainLabel(QStringLiteral("Contacts"), AppType::displayMd()), 1);
    auto* exportButton = new CircleIconButton(Icon::exportFile, QStringLiteral("Export contacts"));
    exportButton->setObjectName(QStringLiteral("exportContacts"));
    // The plan is passed as a function, so it is made from the filters in force when the exporter
    // asks for it, not from those at construction.
    m_exporter = new ListExporter(this, exportButton, [this] { return exportPlan(); });
    m_exportButton = exportButton;
    header->addWidget(exportButton);
    column->addLayout(header);

    // The toolbar: the counter tile, the search field, the sort chips.
    auto* toolbar = new QVBoxLayout;
    toolbar->setContentsMargins(int(kSideInset), 0, int(kSideInset), 0);
    toolbar->setSpacing(12);
    auto* counterContent = new QWidget;
    auto* counterRow = new QHBoxLayout(counterContent);
    counterRow->setContentsMargins(0, 0, 0, 0);
    counterRow->setSpacing(14);
    class Tile : public QWidget {
    public:
        Tile() { setFixedSize(48, 48); }

    protected:
        void paintEvent(QPaintEvent*) override
        {
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(QPen(AppColors::withOpacity(AppColors::gold, 0.28), 1));
            p.setBrush(AppColors::withOpacity(AppColors::gold, 0.14));
            // The half-pixel inset puts the one-pixel outline on pixel centres: in the 48-pixel
            // tile it runs from 0.5 to 47.5, so no side is clipped or smeared over two pixels.
            p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
            Icons::paint(p, QRectF(rect()), Icon::contacts, 22, AppColors::goldDeep);
        }
    };
    counterRow->addWidget(new Tile);
    auto* figures = new QVBoxLayout;
    figures->setSpacing(0);
    // No count before the first page has come: a "0" would say the account has no contacts.
    m_counter = new CCAnimatedNumber(
        {0, AppType::statValue().withSize(28), true, AppColors::withOpacity(AppColors::gold, 0.35), false});
    m_counter->setObjectName(QStringLiteral("contactsCounter"));
    figures->addWidget(m_counter);
    figures->addWidget(plainLabel(QStringLiteral("All Contacts"), AppType::caption()));
    counterRow->addLayout(figures, 1);
    CCPanel::Options tileOptions;
    tileOptions.padding = QMargins(16, 14, 16, 14);
    toolbar->addWidget(new CCPanel(counterContent, tileOptions));

    m_search = new CCSearchField({QStringLiteral("Search contacts"), [this](const QString& text) { _onSearchChanged(text); }, {}});
    m_search->setObjectName(QStringLiteral("contactsSearch"));
    toolbar->addWidget(m_search);

    auto* chipsStrip = new QWidget;
    auto* chipsRow = new QHBoxLayout(chipsStrip);
    chipsRow->setContentsMargins(0, 0, 0, 0);
    chipsRow->setSpacing(8);
    for (const SortOption& option : sortOptions()) {
        CCChip::Options chip;
        chip.label = option.chip;
        // The option's value is copied into the closure, since the loop variable is gone by the
        // time the chip is tapped.
        chip.onTap = [this, value = option.option] { _onSortChanged(value); };
        auto* widget = new CCChip(chip);
        widget->setObjectName(QStringLiteral("sort_") + option.option);
        m_chips << widget;
        chipsRow->addWidget(widget);
    }
    // The strip is stretched to the viewport by setWidgetResizable below; this takes up the spare
    // width so that the chips stay together on the left. When they do not fit, the strip scrolls
    // sideways.
    chipsRow->addStretch(1);
    auto* chipsScroll = new QScrollArea;
    chipsScroll->setFocusPolicy(Qt::NoFocus);  // a click on the page leaves the keys in its field
    chipsScroll->setWidget(chipsStrip);
    chipsScroll->setWidgetResizable(true);
    chipsScroll->setFrameShape(QFrame::NoFrame);
    chipsScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    chipsScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipsScroll->setFixedHeight(int(CCChip::height) + 6);
    chipsScroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    chipsScroll->viewport()->setAutoFillBackground(false);
    chipsStrip->setAutoFillBackground(false);
    toolbar->addWidget(chipsScroll);
    column->addLayout(toolbar);

    // All five states are built once and stay in the stack; refreshBody only switches between
    // them, so the rows view and its scroll area outlive a reload.
    m_content = new QStackedWidget;
    m_loadingView = new QWidget;
    auto* spin = new QVBoxLayout(m_loadingView);
    spin->addWidget(new BusySpinner(28, AppColors::gold, m_loadingView), 0, Qt::AlignCenter);
    m_content->addWidget(m_loadingView);

    m_emptyView = new CCEmptyState({Icon::contacts, QStringLiteral("No contacts found"),
                                    QStringLiteral("Your WhatsApp contacts will appear here"), AppColors::gold});
    m_content->addWidget(m_emptyView);

    auto* clear = new CCPrimaryButton({QStringLiteral("Clear search"), [this] { clearSearch(); }, false, std::nullopt, true, 52});
    clear->setObjectName(QStringLiteral("clearSearch"));
    m_clearSearch = clear;
    m_noResultsView = new CCEmptyState({Icon::search, QStringLiteral("No results"), QStringLiteral("Try a different search term"),
                                        AppColors::gold},
                                       clear);
    m_content->addWidget(m_noResultsView);

    m_failedView = CCEmptyState::loadFailed(QStringLiteral("Couldn’t load contacts"),
                                            QStringLiteral("Check the connection and try again."), [this] { _fetchData(); });
    m_content->addWidget(m_failedView);

    // The list's rows change a moment before the view hears of it: an item past them is not drawn.
    m_view = new PaintedRowsView({[this](int row, int) {
                                      const auto& rows = m_paged.list.rows();
                                      return row < rows.size() ? rowHeight(rows.at(row)) : kRowNameOnly;
                                  },
                                  [this](QPainter& p, const QRectF& item, int row) { paintRow(p, item, row); }},
                                 AppColors::gold);
    m_view->setObjectName(QStringLiteral("contactRows"));
    m_rowsView = m_view;
    m_content->addWidget(m_view);
    column->addWidget(m_content, 1);

    // Marks the chip of the initial sort, which needs every chip to exist already.
    refreshChips();
}

// --- state shown ---

ContactsListPage::Body ContactsListPage::body() const
{
    if (m_paged.list.loading()) return Body::Loading;
    if (!m_paged.list.loaded()) return Body::Failed;
    if (!m_paged.list.rows().isEmpty()) return Body::Rows;
    return m_paged.list.shownFilters()->search.isEmpty() ? Body::Empty : Body::NoResults;
}

void ContactsListPage::refreshBody()
{
    switch (body()) {
    case Body::Loading: m_content->setCurrentWidget(m_loadingView); break;
    case Body::Failed: m_content->setCurrentWidget(m_failedView); break;
    case Body::Empty: m_content->setCurrentWidget(m_emptyView); break;
    case Body::NoResults: m_content->setCurrentWidget(m_noResultsView); break;
    case Body::Rows: m_content->setCurrentWidget(m_rowsView); break;
    }
}

void ContactsListPage::refreshChips()
{
    for (int i = 0; i < m_chips.size(); ++i) {
        CCChip::Options options = m_chips[i]->options();
        // At most one chip is selected, as the options differ; a sort option that matches none
        // leaves them all unselected and, in query, unsent.
        options.selected = sortOptions().at(i).option == m_filters.sortOption;
        m_chips[i]->setOptions(options);
    }
}

// --- actions ---

void ContactsListPage::_fetchData()
{
    // The reload takes the filters as they are now, so callers must update m_filters first. The
    // refresh right after it puts the body in step with the list's new state without waiting for
    // the reply.
    m_paged.list.reload(m_filters);
    refreshBody();
}

bool ContactsListPage::_loadMore() { return m_paged.list.loadMore(); }

void ContactsListPage::_onSearchChanged(const QString& text)
{
    m_filters.search = text;
    // The clear glyph only while the field holds text.
    CCSearchField::Options options = m_search->options();
    options.onClear = text.isEmpty() ? std::function<void()>() : [this] { clearSearch(); };
    m_search->setOptions(options);
    _fetchData();
}

void ContactsListPage::clearSearch()
{
    m_search->controller()->clear();
    // Passing an empty text drops the search from the filters, removes the clear glyph and
    // reloads, the same path as typing.
    _onSearchChanged(QString());
}

void ContactsListPage::_onSortChanged(const QString& option)
{
    m_filters.sortOption = option;
    // The chips change at once, before the reply comes, so the tap is answered even on a slow
    // connection.
    refreshChips();
    _fetchData();
}

bool ContactsListPage::exporting() const { return m_exporter->running(); }

void ContactsListPage::exportExcel() { m_exporter->start(); }

ListExportPlan ContactsListPage::exportPlan() const
{
    ListExportPlan plan;
    plan.path = kPath;
    // The search in force now, for every page of the file; never the sort: the file keeps the
    // backend's own order.
    if (!m_filters.search.isEmpty()) plan.query.append({QStringLiteral("strSearch"), m_filters.search});
    plan.pageCap = 500;
    plan.table = [](const QList<OrderedJson>& records) {
        // The first entry is the heading row, so an export without records still yields one row.
        QList<QStringList> rows{{QStringLiteral("Name"), QStringLiteral("Short Name"), QStringLiteral("Phone")}};
        auto cell = [](const OrderedJson& record, QStringView key) {
            const OrderedJson* value = record.find(key);
            // A record without the key gives an empty cell rather than none, which keeps the three
            // columns aligned.
            return value ? value->textForm() : QString();
        };
        for (const OrderedJson& record : records) rows << QStringList{cell(record, u"name"), cell(record, u"shortName"), cell(record, u"username")};
        return rows;
    };
    plan.filePrefix = QStringLiteral("Contacts_");
    plan.emptyText = QStringLiteral("No contacts available to export");
    plan.rowsWord = QStringLiteral(" contacts");
    plan.failureText = QStringLiteral("Failed to export contacts");
    plan.logName = QStringLiteral("contacts");
    return plan;
}

void ContactsListPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The rows stand on the page background: the list paints what of it shows between them itself,
    // so that a scroll repaints only the list.
    if (CommandCenterBackground* background = CommandCenterBackground::of(this))
        m_view->setBackdrop(background, &CommandCenterBackground::paint);
}

// --- rows ---

QColor ContactsListPage::_getAvatarColor(const QString& key) const
{
    // Seeding a generator for each painted row would be wasteful, so a tone is drawn once per key.
    // The key is the username and not the row number, so the entries stay right when a reload
    // reorders the rows.
    auto it = m_avatarColors.find(key);
    if (it == m_avatarColors.end()) it = m_avatarColors.insert(key, toneFor(key));
    return *it;
}

int ContactsListPage::rowHeight(const ContactRow& row)
{
    // The height is decided from the record alone, without shaping its text: 72 + 10 = 82 with
    // both a name and a username, 64 + 10 = 74 otherwise. It has to agree with paintRow, which
    // draws two lines when the shaped row has a username.
    const bool twoLines = !row.username.isEmpty() && !row.name.trimmed().isEmpty();
    return int((twoLines ? kRowWithUsername : kRowNameOnly) + kRowGap);
}

namespace {
const TextStyle& nameStyle()
{
    static const TextStyle style = AppType::body().withSize(14).withWeight(700).withColor(AppColors::ink);
    return style;
}
const TextStyle& usernameStyle()
{
    static const TextStyle style = AppType::mono().withSize(12).withColor(AppColors::muted);
    return style;
}

// One line of text, cut to `width` with an ellipsis, laid out once in `reading` direction.
std::unique_ptr<QTextLayout> shapedLine(const QString& text, const QFont& font, qreal width, Qt::LayoutDirection reading)
{
    auto line = std::make_unique<QTextLayout>(ccElide(font, text, width), font);
    QTextOption option;
    option.setTextDirection(reading);
    option.setWrapMode(QTextOption::NoWrap);
    // Without AlignAbsolute, left would mean the leading side, and right-to-left text would be
    // pushed to the far end of the very wide line set below.
    option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);  // from x = 0 in either direction
    line->setTextOption(option);
    line->beginLayout();
    // The text is already cut to its width, so the line gets far more room than it needs; a tight
    // width could lose the last glyph to rounding. The real extent is read later through
    // naturalTextWidth.
    line->createLine().setLineWidth(1e6);
    line->endLayout();
    return line;
}

// Draws a shaped line on the row's side of `rect`, centred in its height, where a painter's text in
// the rectangle would stand.
void drawLine(QPainter& p, const QRectF& rect, const QTextLayout& line, const QColor& color, Qt::LayoutDirection side)
{
    const QTextLine shaped = line.lineAt(0);
    // Right-to-left rows end at the right edge: with the edge at 314 and text 120 wide, drawing
    // starts at 194.
    const qreal x = side == Qt::RightToLeft ? rect.right() - shaped.naturalTextWidth() : rect.left();
    p.setPen(color);
    GlyphImages::draw(p, line, QPointF(x, rect.top() + (rect.height() - shaped.height()) / 2), rect);
}
} // namespace

const ContactsListPage::ShapedRow& ContactsListPage::shapedRow(int row, qreal textWidth) const
{
    // Rounded down, so that 258.7 and 258.2 share one shaped row and the cut text never exceeds
    // the room there is.
    const int width = int(std::floor(textWidth));
    // A kept row is found by its row number, which is valid only while the rows stay in place;
    // that is why the reload hook clears m_shaped.
    if (ShapedRow* kept = m_shaped.object(row); kept && kept->width == width) return *kept;
    const ContactRow contact = shownRow(m_paged.list.rows().at(row));
    auto* shaped = new ShapedRow;
    shaped->width = width;
    // The direction comes from the shown name, so a contact known by its number takes the
    // direction of the number.
    shaped->direction = ccDirOf(contact.name);
    static const QFont name = nameStyle().font(), username = usernameStyle().font();
    shaped->name = shapedLine(contact.name, name, width, shaped->direction);
    // The phone always reads left to right.
    if (!contact.username.isEmpty()) shaped->username = shapedLine(contact.username, username, width, Qt::LeftToRight);
    shaped->initials = CCAvatar::_initials(contact.name);
    // The cache owns the row from here on, and the returned reference points into it, so it should
    // be used at once and not held across further calls or a reload.
    m_shaped.insert(row, shaped);
    return *shaped;
}

void ContactsListPage::paintRow(QPainter& p, const QRectF& item, int row) const
{
    if (row >= m_paged.list.rows().size()) return;
    const ContactRow& record = m_paged.list.rows().at(row);
    // The record stays as the backend sent it (it is exported so); only its look changes.
    const ContactRow contact = shownRow(record);
    const QRectF panel(item.left() + kSideInset, item.top(), item.width() - 2 * kSideInset, item.height() - kRowGap);
    CCPanel::Options options;
    options.radius = 18;
    CCPanel::paintRowBox(p, panel, options);

    const QRectF inner = panel.adjusted(14, 0, -14, 0);
    const qreal avatar = 44;
    // The direction is not known until the row is shaped, but the width is the same either way: 56
    // for the avatar and its gap plus 26 for the chevron's side. An item 400 wide gives a panel of
    // 368, an inner width of 340 and 258 for the text.
    const QRectF probe = inner.adjusted(avatar + 12, 0, -26, 0);
    const ShapedRow& shaped = shapedRow(row, probe.width());
    const bool rtl = shaped.direction == Qt::RightToLeft;
    const QRectF avatarBox(rtl ? inner.right() - avatar : inner.left(), panel.center().y() - avatar / 2, avatar, avatar);
    // The tone follows the record's own username, not the shown texts, where a missing name has
    // moved it to the other field; giving the contact a name therefore leaves its colour
    // unchanged.
    const QColor tone = _getAvatarColor(record.username);
    CCAvatar::paintKept(p, avatarBox, {contact.name, tone, avatar, QString()}, QImage(), false, shaped.initials);
    const QRectF chevron(rtl ? inner.left() : inner.right() - 18, panel.top(), 18, panel.height());
    Icons::paint(p, chevron, rtl ? Icon::chevronLeft : Icon::chevronRight, 16, AppColors::faint);

    // Mirrors the margins for right-to-left rows, whose avatar is on the right and chevron on the
    // left. The width must stay equal to that of probe, for which the text was cut.
    const QRectF text = inner.adjusted(rtl ? 26 : avatar + 12, 0, rtl ? -(avatar + 12) : -26, 0);
    if (!shaped.username) {
        drawLine(p, text, *shaped.name, nameStyle().color, shaped.direction);
        return;
    }
    // The two lines make a block 40 high, 21 for the name, 1 between and 18 for the username, so
    // starting 20 above the centre centres it in the panel.
    const qreal top = panel.center().y() - 20;
    drawLine(p, QRectF(text.left(), top, text.width(), 21), *shaped.name, nameStyle().color, shaped.direction);
    // The phone is placed on the name's side.
    drawLine(p, QRectF(text.left(), top + 22, text.width(), 18), *shaped.username, usernameStyle().color,
             shaped.direction);
}
