/*
 * Fetches pages of report records and paints them as table rows or cards, beneath a header with
 * export and filter buttons and a filter panel that folds away. Panel controls write their choices
 * to one shared filter record; apply and reset then hand it to the paged list, whose load state
 * decides whether the spinner, the failure notice, the empty notice or the rows are shown. Replies
 * pass through one parser that yields either rows with a total or a text for the operator. Row
 * heights are measured apart from painting, so both must use the same fonts, widths and gaps. The
 * widgets have to be built before the list is attached to the view and the first fetch starts.
 */
#include "pages/v2/message_report_page_list.h"

#include "api/api_transport.h"
#include "api/direct_request.h"
#include "pages/v2/busy_spinner.h"
#include "pages/v2/list_export.h"
#include "platform/bottom_inset.h"
#include "platform/pickers.h"
#include "theme/app_colors.h"
#include "theme/app_type.h"
#include "utils/csv.h"
#include "utils/shown_name.h"
#include "widgets/cc_effects.h"
#include "widgets/cc_paint.h"
#include "widgets/cc_buttons.h"
#include "widgets/cc_common.h"
#include "widgets/cc_drop_down.h"
#include "widgets/cc_empty_state.h"
#include "widgets/cc_panel.h"
#include "widgets/cc_pill.h"
#include "widgets/cc_snack.h"
#include "widgets/circle_icon_button.h"
#include "widgets/outlined_button.h"
#include "widgets/painted_rows.h"
#include "widgets/styled_label.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QTimer>
#include <QLocale>
#include <QPainter>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QTextLayout>
#include <QVBoxLayout>

namespace {

// A fixed locale, so the filter dates read the same whatever language the system is set to.
const QLocale kEnUs(QLocale::English, QLocale::UnitedStates);

// Table geometry: side padding, the columns' flex (recipient, message, type, date, status).
constexpr qreal kTableInset = 24;
// Also the height reported for a row index past the end of the list, in either layout.
constexpr int kTableRow = 62;
// The order here is the column order everywhere: tableColumns, the titles and the indexes used in
// paintRow all count on it.
constexpr int kFlex[] = {2, 3, 1, 2, 2};
// Must stay the sum of kFlex (2 + 3 + 1 + 2 + 2 = 10). A smaller value would push the last column
// over the right edge, a larger one would leave a strip unused.
constexpr int kFlexSum = 10;
// Stands between neighbouring columns only, so five columns have four gaps.
constexpr qreal kColumnGap = 12;
// Cards.
constexpr qreal kCardInset = 16;
// The card sizes from here on are used twice, to add up the height in rowHeight and to place the
// parts in paintRow. A new part or gap has to go into both.
constexpr qreal kCardPad = 16;
constexpr qreal kCardGap = 10;
constexpr qreal kCardHeadLine = 24;
constexpr qreal kCardFootLine = 22;

// Splits an item into its five cells. At a width of 1000, the insets (48) and gaps (48) leave 904,
// so the cells are 180.8, 271.2, 90.4, 180.8 and 180.8 wide and start at 24, 216.8, 500, 602.4 and
// 795.2; the last one ends at 976, one inset short of the edge.
QList<QRectF> tableColumns(const QRectF& item)
{
    const qreal width = item.width() - 2 * kTableInset - kColumnGap * 4;
    QList<QRectF> out;
    qreal x = item.left() + kTableInset;
    for (int flex : kFlex) {
        const qreal w = width * flex / kFlexSum;
        out << QRectF(x, item.top(), w, item.height());
        x += w + kColumnGap;
    }
    return out;
}

// The message of a card cut to at most three lines, the last one with an ellipsis when more follows.
QStringList messageLines(const QString& text, const QFont& font, qreal width, Qt::LayoutDirection direction)
{
    QStringList lines;
    // An empty message gives no lines at all rather than one blank line, which rowHeight uses to
    // choose the smaller gap.
    if (text.isEmpty() || width <= 0) return lines;
    // Control characters would draw as boxes; a layout breaks lines only at a line separator.
    QString flat = ShownName::lines(text);
    flat.replace(u'\n', QChar::LineSeparator);
    QTextLayout layout(flat, font);
    QTextOption option;
    option.setTextDirection(direction);
    // Breaks between words where it can and inside a word where it must, so a long link or number
    // can't run out of the card.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QList<QPair<int, int>> spans;
    // The whole text is laid out although three lines at most are kept: the number of spans tells
    // whether anything follows the third. Each line needs its width before the next is created,
    // since that settles where the next one starts.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        spans.append({line.textStart(), line.textLength()});
    }
    layout.endLayout();
    const QFontMetricsF metrics(font);
    for (int i = 0; i < spans.size() && i < 3; ++i) {
        QString line = flat.mid(spans[i].first, spans[i].second);
        line.replace(QChar::LineSeparator, u' ');
        // The ellipsis is added before eliding, so it shows even when the third line itself fits.
        // If line and ellipsis together are too wide, eliding cuts further back. A message of
        // exactly three lines is left whole.
        if (i == 2 && spans.size() > 3) line = metrics.elidedText(line + QStringLiteral("…"), Qt::ElideRight, width);
        lines << line.trimmed();
    }
    return lines;
}

QFont fontOf(const TextStyle& style) { return style.font(); }

// Draws one line of text, shortened to the width of its rectangle. The painter's layout direction
// is put back to left-to-right afterwards, so a right-to-left message doesn't affect what is drawn
// next.
void drawText(QPainter& p, const QRectF& rect, const QString& text, const TextStyle& style, int flags,
              Qt::TextElideMode elide = Qt::ElideRight, Qt::LayoutDirection direction = Qt::LeftToRight)
{
    p.setFont(style.font());
    p.setPen(style.color);
    p.setLayoutDirection(direction);
    const QString shown =
        elide == Qt::ElideRight ? ccElide(p.font(), text, rect.width()) : QFontMetricsF(p.font()).elidedText(text, elide, rect.width());
    // AlignAbsolute keeps left and right as the caller gave them. Without it Qt swaps the two
    // under a right-to-left layout direction, and a message aligned right would land on the left.
    p.drawText(rect, flags | Qt::AlignAbsolute, shown);
    p.setLayoutDirection(Qt::LeftToRight);
}

// A date field of the filter panel: its label while empty (muted), else the date in the monospaced
// face; a calendar glyph at its end.
class DateField : public QAbstractButton {
public:
    DateField(const QString& label, QWidget* parent) : QAbstractButton(parent), m_label(label)
    {
        setAccessibleName(label);
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(46);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    // The date goes into the accessible description while the label stays the accessible name, so
    // a screen reader can tell the two fields apart once both hold a date.
    void setShown(const QString& text)
    {
        m_text = text;
        setAccessibleDescription(text);
        update();
    }
    QString shownText() const { return m_text.isEmpty() ? m_label : m_text; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Half a pixel inwards on each side, so the border one pixel wide falls on whole pixels
        // and isn't clipped at the widget's edge.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(underMouse() ? AppColors::gold : AppColors::hairline, 1));
        p.setBrush(AppColors::panel);
        p.drawRoundedRect(box, 13, 13);
        // Keeps 40 pixels free at the end for the glyph, whose box runs from 36 to 8 pixels before
        // the right edge.
        const QRectF text = box.adjusted(14, 0, -40, 0);
        if (m_text.isEmpty()) drawText(p, text, m_label, AppType::body().withColor(AppColors::muted), Qt::AlignVCenter);
        else drawText(p, text, m_text, AppType::mono().withColor(AppColors::ink).withSize(13), Qt::AlignVCenter);
        Icons::paint(p, QRectF(box.right() - 36, box.top(), 28, box.height()), Icon::calendar, 16, AppColors::goldDeep);
    }
    // The border colour depends on underMouse(), so entering and leaving must each ask for a
    // repaint.
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }

private:
    QString m_label;
    QString m_text;
};

// The fifth of March 2024 gives "Mar 5, 2024". An invalid date gives an empty string, which makes
// the field show its label instead.
QString dateText(const QDate& date) { return date.isValid() ? kEnUs.toString(date, QStringLiteral("MMM d, yyyy")) : QString(); }

// Only the shown text of the "All" entry changes, to "Status · All" for instance. Its value stays
// "All", the word filterItems compares with to leave a filter out.
QList<CCDropDown::Entry> filterEntries(const QStringList& values, const QString& label)
{
    QList<CCDropDown::Entry> out;
    for (const QString& v : values)
        out << CCDropDown::Entry{v, v == ReportFilters::kAll ? label + QStringLiteral(" · All") : v};
    return out;
}

StyledLabel* plainLabel(const QString& text, const TextStyle& style, QWidget* parent = nullptr)
{
    auto* label = new StyledLabel(text, style, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

MessageReportPageList::MessageReportPageList(bool isMobile, QWidget* parent)
    : QWidget(parent), m_isMobile(isMobile),
      m_paged(kPageSize,
             [](const ReportFilters& filters, int page) {
                 // Filters and page are captured by value, so a request keeps the ones it was
                 // started with even if the operator changes the panel meanwhile. The login
                 // arrives as an argument when the query is built.
                 auto query = [filters, page](const LoginRecord& login) { return MessageReportPageList::query(login, page, kPageSize, filters); };
                 return cc::mapFuture(DirectRequest::get(kPath, query), [](DirectReply reply) { return readPage(reply); });
             })
{
    setObjectName(QStringLiteral("messageReportPage"));
    buildUi();
    // Comes after buildUi because m_view is created there, and before the first fetch so that the
    // callbacks are in place when its result arrives.
    m_paged.attach(this, m_view,
                   {[this] { _fetchData(); },
                    [this](bool reload) {
                        // Heights are stored by row index. After a reload other messages stand at
                        // the same indexes, so the old heights would give cards that are too tall
                        // or cut off.
                        if (reload) m_cardHeights.clear();
                    },
                    [this] { refreshBody(); }, kRefusedText});
    _fetchData();
}

MessageReportPageList::~MessageReportPageList() = default;

QueryItems MessageReportPageList::query(const LoginRecord& login, int page, int pageSize, const ReportFilters& filters)
{
    QueryItems items{{QStringLiteral("page"), QString::number(page)},
                     {QStringLiteral("pageSize"), QString::number(pageSize)},
                     {QStringLiteral("instanceId"), login.instanceId},
                     {QStringLiteral("tokenId"), login.tokenId}};
    return items + filterItems(filters);
}

// Leaves out a filter that isn't set instead of sending it empty. With just the status ERROR
// chosen, the result is the single item status=ERROR; with nothing chosen it is empty. Start and
// end are independent, so a range may be open on one side.
QueryItems MessageReportPageList::filterItems(const ReportFilters& filters)
{
    QueryItems items;
    // A chosen calendar day is sent as its date alone: no time of day, so no local midnight is involved.
    if (filters.start.isValid()) items.append({QStringLiteral("startDate"), filters.start.toString(Qt::ISODate)});
    if (filters.end.isValid()) items.append({QStringLiteral("endDate"), filters.end.toString(Qt::ISODate)});
    if (filters.status != ReportFilters::kAll) items.append({QStringLiteral("status"), filters.status});
    if (filters.messageType != ReportFilters::kAll) items.append({QStringLiteral("messageType"), filters.messageType});
    return items;
}

PageReply<ReportRow> MessageReportPageList::readPage(const DirectReply& reply)
{
    auto error = [](const QString& what) { return PageReply<ReportRow>::failure(QStringLiteral("Error: ") + what); };
    // With no response there is neither a status nor a body to read, so this must come before the
    // dereference below.
    if (!reply.response) return error(reply.problem);
    const HttpResponse& response = *reply.response;
    const auto body = ApiTransport::parseBody(response);
    // The status is looked at before the shape of the body. A 500 with an HTML page therefore goes
    // on with an empty map and the general refusal text, not with a complaint about JSON, while a
    // refusal with a JSON object can bring its own message.
    if (response.status != 200) {
        const ReplyMap map = body && body->isObject() ? body->toObject() : ReplyMap();
        return PageReply<ReportRow>::failure(Reply::messageOnly(map, kRefusedText));
    }
    if (!body || !body->isObject()) return error(QStringLiteral("the reply is not a JSON object"));
    QString why;
    const auto page = ReportRecords::ReportModel::fromJson(body->toObject(), &why);
    if (!page) return error(why);
    return PageReply<ReportRow>::success(page->data, page->total);
}

// The direction is taken from the message as received, not from the cleaned text. Date and time
// are separate cells because the table draws them one above the other.
MessageReportPageList::TableCells MessageReportPageList::tableCells(const ReportRow& row)
{
    // One line in the table: line breaks read as blanks, control characters left out.
    return {ShownName::of(row.recipient),
            ShownName::of(row.message),
            row.messageType,
            ReportRecords::dateLine(row.timestamp),
            ReportRecords::timeLine(row.timestamp),
            row.status,
            ccDirOf(row.message)};
}

// --- building ---

void MessageReportPageList::buildUi()
{
    // Two stacks are nested: this one swaps the whole page for the spinner, and m_content swaps
    // only the part below the header. The filters thus stay within reach when a result is empty or
    // a load has failed.
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);

    m_loadingView = new QWidget;
    auto* spin = new QVBoxLayout(m_loadingView);
    spin->addWidget(new BusySpinner(28, AppColors::gold, m_loadingView), 0, Qt::AlignCenter);
    m_stack->addWidget(m_loadingView);

    m_column = new QWidget;
    auto* column = new QVBoxLayout(m_column);
    // Header and filter panel get this margin, but the rows fill the full width and inset
    // themselves. The values equal kCardInset (16) and kTableInset (24), which keeps the left
    // edges in line.
    const int side = m_isMobile ? 16 : 24;
    column->setContentsMargins(0, m_isMobile ? 12 : 20, 0, 0);
    column->setSpacing(12);
    auto* header = buildHeader();
    header->setContentsMargins(side, 0, side, 0);
    column->addWidget(header);
    m_filterPanel = buildFilterPanel();
    auto* panelRow = new QHBoxLayout;
    panelRow->setContentsMargins(side, 0, side, 0);
    panelRow->addWidget(m_filterPanel);
    column->addLayout(panelRow);
    m_filterPanel->hide();

    m_content = new QStackedWidget;
    CCEmptyState::Options empty;
    empty.icon = Icon::activity;
    empty.title = QStringLiteral("No messages found");
    empty.message = QStringLiteral("Sent messages and their delivery status will appear here");
    empty.tone = AppColors::gold;
    m_empty = new CCEmptyState(empty);
    m_content->addWidget(m_empty);

    // A first load that failed says so (never an empty report) and offers to try again.
    CCEmptyState::Options failed;
    failed.icon = Icon::offline;
    failed.title = QStringLiteral("Couldn’t load the report");
    failed.message = QStringLiteral("Check the connection and try again.");
    failed.tone = AppColors::rose;
    auto* retry = new CCPrimaryButton({QStringLiteral("Try again"), [this] { _fetchData(); }, false, Icon::refresh});
    m_failed = new CCEmptyState(failed, retry);
    m_content->addWidget(m_failed);

    m_rowsArea = new QWidget;
    auto* rowsColumn = new QVBoxLayout(m_rowsArea);
    rowsColumn->setContentsMargins(0, 0, 0, 0);
    rowsColumn->setSpacing(0);
    // The view asks for a row's height and painting through these two functions and gets no copy
    // of the rows; both read m_paged.list at the moment of the call.
    m_view = new PaintedRowsView({[this](int row, int width) { return rowHeight(row, width); },
                                  [this](QPainter& p, const QRectF& item, int row) { paintRow(p, item, row); }},
                                 AppColors::gold);
    if (!m_isMobile) {
        // The table's column titles.
        class TableHead : public QWidget {
        public:
            explicit TableHead(QWidget* rows) : m_rows(rows) { setFixedHeight(34); }

        protected:
            void paintEvent(QPaintEvent*) override
            {
                QPainter p(this);
                p.setRenderHint(QPainter::TextAntialiasing);
                static const QString titles[] = {QStringLiteral("RECIPIENT"), QStringLiteral("MESSAGE"), QStringLiteral("TYPE"),
                                                 QStringLiteral("DATE"), QStringLiteral("STATUS")};
                // Over the rows' own width, so the titles stand above their columns.
                const QList<QRectF> columns = tableColumns(QRectF(0, 0, m_rows->width(), height()));
                for (int i = 0; i < 5; ++i)
                    drawText(p, columns[i], titles[i], AppType::overline().withColor(AppColors::muted), Qt::AlignVCenter | Qt::AlignLeft);
                p.setPen(QPen(AppColors::hairline, 1));
                p.drawLine(QPointF(kTableInset, height() - 0.5), QPointF(m_rows->width() - kTableInset, height() - 0.5));
            }

        private:
            QWidget* m_rows;
        };
        // Takes the viewport, not the view, since a scroll bar can make the viewport narrower and
        // the columns are worked out from the width the rows really have. The view must therefore
        // exist before the titles.
        rowsColumn->addWidget(new TableHead(m_view->viewport()));
    }
    m_view->setObjectName(QStringLiteral("reportRows"));
    // Under a host's floating bar the last row scrolls up above it.
    BottomInset::follow(this, [this](int inset) { m_view->setBottomSpace(inset); });
    rowsColumn->addWidget(m_view, 1);
    m_content->addWidget(m_rowsArea);
    column->addWidget(m_content, 1);
    m_stack->addWidget(m_column);

}

QWidget* MessageReportPageList::buildHeader()
{
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setSpacing(10);
    row->addWidget(plainLabel(QStringLiteral("Activity"), m_isMobile ? AppType::displayMd() : AppType::displayLg()), 1);

    auto* exportButton = new CircleIconButton(Icon::exportFile, QStringLiteral("Export report"));
    exportButton->setObjectName(QStringLiteral("exportReport"));
    // Passes a function instead of a finished plan, so the filters are read when the plan is asked
    // for and not while the header is being built.
    m_exporter = new ListExporter(this, exportButton, [this] { return exportPlan(); });
    m_exportButton = exportButton;
    row->addWidget(exportButton);

    auto* filterButton = new CircleIconButton(Icon::filter, QStringLiteral("Filter messages"));
    filterButton->setObjectName(QStringLiteral("filterMessages"));
    connect(filterButton, &QAbstractButton::clicked, this, &MessageReportPageList::_toggleFilters);
    m_filterButton = filterButton;
    row->addWidget(filterButton);
    return header;
}

QWidget* MessageReportPageList::buildFilterPanel()
{
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(plainLabel(QStringLiteral("Date Range"), AppType::overline().withColor(AppColors::muted)));

    auto* dates = new QHBoxLayout;
    dates->setSpacing(10);
    m_startField = new DateField(QStringLiteral("Start Date"), content);
    m_startField->setObjectName(QStringLiteral("startDate"));
    m_endField = new DateField(QStringLiteral("End Date"), content);
    m_endField->setObjectName(QStringLiteral("endDate"));
    connect(m_startField, &QAbstractButton::clicked, this, [this] { _selectDate(true); });
    connect(m_endField, &QAbstractButton::clicked, this, [this] { _selectDate(false); });
    dates->addWidget(m_startField);
    dates->addWidget(m_endField);
    column->addLayout(dates);

    auto* drops = new QHBoxLayout;
    drops->setSpacing(10);
    CCDropDown::Options status;
    status.entries = filterEntries(kStatuses, QStringLiteral("Status"));
    status.value = m_filters.status;
    // A choice only changes m_filters and the fields; the rows stay as they are until something
    // calls _fetchData. refreshFilterFields touches both drop-downs and the panel, so it may run
    // only once all of them are built.
    status.onChanged = [this](const QString& value) {
        m_filters.status = value;
        refreshFilterFields();
    };
    m_statusDrop = new CCDropDown(status, content);
    m_statusDrop->setObjectName(QStringLiteral("statusFilter"));
    CCDropDown::Options type;
    type.entries = filterEntries(kTypes, QStringLiteral("Type"));
    type.value = m_filters.messageType;
    type.onChanged = [this](const QString& value) {
        m_filters.messageType = value;
        refreshFilterFields();
    };
    m_typeDrop = new CCDropDown(type, content);
    m_typeDrop->setObjectName(QStringLiteral("typeFilter"));
    drops->addWidget(m_statusDrop, 1);
    drops->addWidget(m_typeDrop, 1);
    column->addLayout(drops);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    m_resetButton = new OutlinedButton(QStringLiteral("Reset"), {Icon::refresh, 16, AppType::buttonLg().withColor(AppColors::inkSoft),
                                                                 AppColors::paper, AppColors::hairline, 16, 52});
    m_resetButton->setObjectName(QStringLiteral("resetFilters"));
    connect(m_resetButton, &QAbstractButton::clicked, this, &MessageReportPageList::_resetFilters);
    CCPrimaryButton::Options apply;
    apply.label = QStringLiteral("Apply");
    apply.onPressed = [this] { _apply(); };
    m_applyButton = new CCPrimaryButton(apply);
    m_applyButton->setObjectName(QStringLiteral("applyFilters"));
    buttons->addWidget(m_resetButton, 1);
    buttons->addWidget(m_applyButton, 1);
    column->addLayout(buttons);

    CCPanel::Options options;
    options.padding = QMargins(16, 16, 16, 16);
    return new CCPanel(content, options);
}

// --- state shown ---

MessageReportPageList::Body MessageReportPageList::body() const
{
    // The order matters. Loading is asked first, so "not loaded" after it means that a load ended
    // without success; the constructor starts a fetch at once, so there is no idle state to tell
    // apart. Empty is reported only after a successful load.
    if (m_paged.list.loading()) return Body::Loading;
    if (!m_paged.list.loaded()) return Body::Failed;
    return m_paged.list.rows().isEmpty() ? Body::Empty : Body::Rows;
}

QString MessageReportPageList::startDateText() const { return dateText(m_filters.start); }
QString MessageReportPageList::endDateText() const { return dateText(m_filters.end); }

void MessageReportPageList::refreshBody()
{
    const Body shown = body();
    m_stack->setCurrentWidget(shown == Body::Loading ? m_loadingView : m_column);
    // Loading has no branch here: m_content keeps its last page, hidden behind the spinner, until
    // the outcome is known.
    if (shown == Body::Failed) m_content->setCurrentWidget(m_failed);
    else if (shown == Body::Empty) m_content->setCurrentWidget(m_empty);
    else if (shown == Body::Rows) m_content->setCurrentWidget(m_rowsArea);
}

// Brings the panel's widgets in line with m_filters and m_filtersShown. Code that changes either
// of them has to call this afterwards, as the widgets don't follow by themselves.
void MessageReportPageList::refreshFilterFields()
{
    // The cast is valid because buildFilterPanel creates both fields as DateField; the members are
    // declared as plain buttons since that class is local to this source.
    static_cast<DateField*>(m_startField)->setShown(startDateText());
    static_cast<DateField*>(m_endField)->setShown(endDateText());
    m_statusDrop->setValue(m_filters.status);
    m_typeDrop->setValue(m_filters.messageType);
    m_filterButton->setHighlighted(m_filtersShown);
    m_filterPanel->setVisible(m_filtersShown);
}


// --- actions ---

void MessageReportPageList::_fetchData()
{
    // The body is refreshed right after the reload is started, to show the loading state at once.
    // The outcome is shown later through the callback given to attach.
    m_paged.list.reload(m_filters);
    refreshBody();
}

bool MessageReportPageList::_loadMore() { return m_paged.list.loadMore(); }

void MessageReportPageList::_toggleFilters()
{
    m_filtersShown = !m_filtersShown;
    refreshFilterFields();
}

void MessageReportPageList::_selectDate(bool start)
{
    const QDate initial = start ? m_filters.start : m_filters.end;
    // The picker opens on the date already chosen, or on today if there is none. The answer
    // arrives later, so which end of the range it belongs to is captured along with the callback.
    cc::whenDone(Pickers::instance().pickDate(initial.isValid() ? initial : QDate::currentDate(), kFirstDate, kLastDate, window()),
                 this, [this, start](QFuture<std::optional<QDate>> f) {
                     const std::optional<QDate> picked = f.result();
                     // No date or an invalid one leaves the earlier choice as it was. A date once
                     // set is cleared only by _resetFilters.
                     if (!picked || !picked->isValid()) return;
                     (start ? m_filters.start : m_filters.end) = *picked;
                     refreshFilterFields();
                 });
}

// Unlike _apply, this leaves the panel as it is, open or closed, and fetches the unfiltered report
// straight away.
void MessageReportPageList::_resetFilters()
{
    m_filters = ReportFilters{};
    refreshFilterFields();
    _fetchData();
}

void MessageReportPageList::_apply()
{
    m_filtersShown = false;
    refreshFilterFields();
    _fetchData();
}

bool MessageReportPageList::exporting() const { return m_exporter->running(); }

void MessageReportPageList::exportExcel() { m_exporter->start(); }

ListExportPlan MessageReportPageList::exportPlan() const
{
    ListExportPlan plan;
    // The same path and filter items as the list uses, so a filter means the same in the file as
    // on the page.
    plan.path = kPath;
    // The filters chosen now, for every page of the file.
    plan.query = filterItems(m_filters);
    plan.pageCap = 2000;
    plan.table = [](const QList<OrderedJson>& records) { return Csv::table(records, QStringLiteral("tokenId")); };
    plan.filePrefix = QStringLiteral("MessageReport_");
    plan.emptyText = QStringLiteral("No activity available to export");
    plan.rowsWord = QStringLiteral(" rows");
    plan.failureText = QStringLiteral("Failed to export activity");
    plan.logName = QStringLiteral("activity");
    return plan;
}

// --- rows ---

int MessageReportPageList::rowHeight(int row, int width) const
{
    // The list's rows change a moment before the view hears of it: an item past them is not drawn.
    if (!m_isMobile || row >= m_paged.list.rows().size()) return kTableRow;
    if (width != m_cardWidth) {
        m_cardHeights.clear();
        m_cardWidth = width;
    }
    if (auto it = m_cardHeights.constFind(row); it != m_cardHeights.cend()) return *it;
    const ReportRow& r = m_paged.list.rows().at(row);
    const TextStyle body = AppType::body();
    // Has to equal inner.width() in paintRow, or the message would wrap into a different number of
    // lines than were measured. At a width of 360 both come to 296.
    const qreal textWidth = width - 2 * kCardInset - 2 * kCardPad;
    const int lines = int(messageLines(r.message, fontOf(body), textWidth, ccDirOf(r.message)).size());
    const qreal message = lines * body.lineBox();
    // With a line box of 20, three lines need 16 + 24 + 8 + 60 + 10 + 22 + 16 + 10 = 166, and a
    // card without a message needs 98. Fractions are rounded up so that the last line doesn't run
    // into the foot.
    const int height = int(std::ceil(kCardPad + kCardHeadLine + 8 + message + (lines ? 10 : 2) + kCardFootLine + kCardPad + kCardGap));
    m_cardHeights.insert(row, height);
    return height;
}

void MessageReportPageList::paintRow(QPainter& p, const QRectF& item, int row) const
{
    // The counterpart of the check in rowHeight: an index past the end is left blank instead of
    // being read from the list.
    if (row >= m_paged.list.rows().size()) return;
    const ReportRow& r = m_paged.list.rows().at(row);
    const CCPill::Options status = CCPill::statusOptions(r.status);
    // Measured before anything is drawn, because in a card the recipient gets only the room the
    // status pill leaves.
    const QSizeF statusSize = CCPill::sizeFor(status);
    const TextStyle mono = AppType::mono().withColor(AppColors::ink).withSize(12.5);

    if (!m_isMobile) {
        const TableCells cells = tableCells(r);
        const QList<QRectF> columns = tableColumns(item);
        drawText(p, columns[0], cells.recipient, mono, Qt::AlignVCenter | Qt::AlignLeft);
        // A right-to-left message is aligned to the right of its column; the other cells stay on
        // the left whatever the message's direction.
        drawText(p, columns[1], cells.message, AppType::body().withColor(AppColors::ink),
                 Qt::AlignVCenter | (cells.messageDirection == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft), Qt::ElideRight,
                 cells.messageDirection);
        drawText(p, columns[2], cells.type, AppType::caption().withColor(AppColors::muted), Qt::AlignVCenter | Qt::AlignLeft);
        const qreal mid = item.center().y();
        // Date and time meet at the middle of the row. In a row 62 high the date fills 13 to 31,
        // aligned to its bottom, and the time 32 to 49, aligned to its top, so they read as one
        // block.
        drawText(p, QRectF(columns[3].left(), mid - 18, columns[3].width(), 18), cells.date,
                 AppType::caption().withColor(AppColors::ink).withSize(12.5), Qt::AlignBottom | Qt::AlignLeft);
        drawText(p, QRectF(columns[3].left(), mid + 1, columns[3].width(), 17), cells.time,
                 AppType::caption().withColor(AppColors::muted), Qt::AlignTop | Qt::AlignLeft);
        CCPill::paint(p, QRectF(QPointF(columns[4].left(), mid - statusSize.height() / 2), statusSize), status);
        p.setPen(QPen(AppColors::hairline, 1));
        p.drawLine(QPointF(item.left() + kTableInset, item.bottom() - 0.5), QPointF(item.right() - kTableInset, item.bottom() - 0.5));
        return;
    }

    // The gap is taken off the bottom of the item, so cards are kept apart without any spacing
    // from the view. rowHeight includes it.
    const QRectF card(item.left() + kCardInset, item.top(), item.width() - 2 * kCardInset, item.height() - kCardGap);
    CCPanel::Options panel;
    CCPanel::paintBox(p, card, panel);
    CCPanel::paintSheen(p, card, panel.radius);
    const QRectF inner = card.adjusted(kCardPad, kCardPad, -kCardPad, -kCardPad);

    const QRectF head(inner.left(), inner.top(), inner.width(), kCardHeadLine);
    CCPill::paint(p, QRectF(QPointF(head.right() - statusSize.width(), head.center().y() - statusSize.height() / 2), statusSize), status);
    // The recipient ends 10 pixels before the pill, so a long one is shortened rather than drawn
    // beneath it.
    drawText(p, head.adjusted(0, 0, -statusSize.width() - 10, 0), ReportRecords::formatRecipient(ShownName::of(r.recipient)), mono,
             Qt::AlignVCenter | Qt::AlignLeft);

    const Qt::LayoutDirection direction = ccDirOf(r.message);
    const TextStyle body = AppType::body().withColor(AppColors::ink);
    const QStringList lines = messageLines(r.message, fontOf(body), inner.width(), direction);
    qreal y = head.bottom() + 8;
    for (const QString& line : lines) {
        // Eliding is off because messageLines has already cut the text to this width; a second
        // pass could shorten a line that only just fits.
        drawText(p, QRectF(inner.left(), y, inner.width(), body.lineBox()), line, body,
                 Qt::AlignVCenter | (direction == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft), Qt::ElideNone, direction);
        y += body.lineBox();
    }

    // Placed from the bottom up. It clears the message by 10 pixels only because rowHeight added
    // that gap; with the height of 166 above, the message ends 92 below the inner top and the foot
    // starts at 102.
    const QRectF foot(inner.left(), inner.bottom() - kCardFootLine, inner.width(), kCardFootLine);
    qreal typeWidth = 0;
    // Without a type no pill is drawn and typeWidth stays 0, which gives the time the whole width
    // of the foot. Otherwise the pill's width and 10 pixels are kept free on the left.
    if (!r.messageType.isEmpty()) {
        CCPill::Options type{r.messageType, AppColors::muted, std::nullopt, std::nullopt, true};
        const QSizeF size = CCPill::sizeFor(type);
        typeWidth = size.width() + 10;
        CCPill::paint(p, QRectF(QPointF(foot.left(), foot.center().y() - size.height() / 2), size), type);
    }
    drawText(p, foot.adjusted(typeWidth, 0, 0, 0), ReportRecords::formatTimestamp(r.timestamp),
             AppType::caption().withColor(AppColors::muted), Qt::AlignVCenter | Qt::AlignRight);
}
