/*
 * Shows message figures for a span of days: a header with two date fields and preset chips, and
 * below it cards with totals, a success ring, daily lines and hourly bars. The span lives in _from
 * and _to; whatever changes them must then call _showPeriod(), which redraws the header, and
 * _fetch(), which asks the server for the new span. The reply goes through _apply(), which stores
 * a summary or a failure, and _buildContent() then replaces everything under the header. A request
 * counter keeps a late reply for an older span off the screen. The small widgets at the top paint
 * themselves from values fixed at construction.
 */
#include "pages/v2/analytics_page.h"

#include "api/bulk_schedule_endpoints.h"
#include "model/json_read.h"
#include "pages/v2/busy_spinner.h"
#include "pages/v2/pushed_screen.h"
#include "platform/flow_layout.h"
#include "platform/future_utils.h"
#include "platform/pickers.h"
#include "platform/pull_to_refresh.h"
#include "theme/app_colors.h"
#include "theme/app_type.h"
#include "theme/icons.h"
#include "widgets/cc_chip.h"
#include "widgets/cc_data_viz.h"
#include "widgets/cc_empty_state.h"
#include "widgets/cc_panel.h"
#include "widgets/cc_paint.h"
#include "widgets/cc_snack.h"
#include "widgets/styled_label.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// 64-bit on purpose: 30 days already come to 2,592,000,000 ms, more than a 32-bit int holds.
constexpr qint64 kDayMs = 24LL * 3600 * 1000;
// Lower bound given to the date picker; the presets do not consult it.
const QDate kFirstSelectable(2020, 1, 1);

StyledLabel* label(const QString& text, const TextStyle& style, QWidget* parent = nullptr)
{
    auto* l = new StyledLabel(text, style, parent);
    // A label left to itself guesses whether its text is markup. Text from the reply ends up here,
    // such as a date _shortDate() could not split, and has to appear literally.
    l->setTextFormat(Qt::PlainText);
    return l;
}

// Grouped the US English way whatever the system locale, so 12345 reads "12,345" on every machine.
QString counted(qint64 n) { return QLocale(QLocale::English, QLocale::UnitedStates).toString(n); }

// A column without margins on `body`.
QVBoxLayout* columnOf(QWidget* body, int spacing)
{
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    return column;
}

// A small glowing dot and a text.
class Legend : public QWidget {
public:
    // The text is both painted and given as the accessible name, since a painted text is otherwise
    // invisible to a screen reader.
    Legend(const QColor& color, const QString& text, QWidget* parent = nullptr)
        : QWidget(parent), m_color(color), m_text(text)
    {
        setObjectName(QStringLiteral("legend"));
        setAccessibleName(text);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override
    {
        const QSizeF t = CCPaint::textSize(m_text, style());
        // The extra 4 px are the 2 px in front of the dot and 2 px of slack after the text. A text
        // 50 px wide gives 8 + 6 + 50 + 4 = 68; paintEvent() starts it at x = 16, which leaves it
        // 52 px.
        return QSize(int(std::ceil(kDot + kGap + t.width())) + 4, int(std::ceil(std::max<qreal>(t.height(), 14))));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Set in by 2 px so the glow is not cut off right at the dot's left edge.
        const QRectF dot(2, (height() - kDot) / 2.0, kDot, kDot);
        CCPaint::boxShadow(p, dot, kDot / 2, AppColors::statusDotGlow(m_color));
        p.setPen(Qt::NoPen);
        p.setBrush(m_color);
        p.drawEllipse(dot);
        CCPaint::text(p, QRectF(dot.right() + kGap, 0, width() - dot.right() - kGap, height()), m_text, style());
    }

private:
    static constexpr qreal kDot = 8;
    static constexpr qreal kGap = 6;
    static TextStyle style() { return AppType::body().withColor(AppColors::inkSoft).withSize(12); }
    QColor m_color;
    QString m_text;
};

// The rounded tile in a figure's tone holding its glyph.
class StatTile : public QWidget {
public:
    StatTile(Icon icon, const QColor& tone, QWidget* parent) : QWidget(parent), m_icon(icon), m_tone(tone)
    {
        setFixedSize(28, 28);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(AppColors::withOpacity(m_tone, 0.28), 1));
        p.setBrush(AppColors::withOpacity(m_tone, 0.14));
        // The half pixel inset puts the 1 px outline on whole pixels and inside the widget; on the
        // bare rect half of it would be clipped.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 9, 9);
        Icons::paint(p, QRectF(rect()), m_icon, 15, m_tone);
    }

private:
    Icon m_icon;
    QColor m_tone;
};

// The daily lines as wide as the card, over each other on one scale: their width follows the
// holder's.
class WideSparkline : public QWidget {
public:
    struct Line {
        QList<qreal> values;
        QColor color;
        QString name;
    };
    WideSparkline(const QList<Line>& lines, std::optional<CCSparkline::Scale> scale, QWidget* parent) : QWidget(parent)
    {
        for (const Line& line : lines) {
            // The width starts at 0 because the holder has no size yet; resizeEvent() fills it in.
            // The sparklines are stacked children, so a line later in the list is drawn over the
            // earlier ones.
            auto* spark = new CCSparkline({line.values, line.color, 0, 90, scale}, this);
            spark->setObjectName(line.name);
            m_lines << spark;
        }
        setFixedHeight(90);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override { return {200, 90}; }

protected:
    // There is no layout here: each sparkline gets the whole rect so that the lines overlay, and
    // also the width in its options, which setting the geometry alone would not change.
    void resizeEvent(QResizeEvent*) override
    {
        for (CCSparkline* line : m_lines) {
            CCSparkline::Options o = line->options();
            o.width = width();
            line->setOptions(o);
            line->setGeometry(rect());
        }
    }

private:
    QList<CCSparkline*> m_lines;
};

// A chart's panel: the bold title with an optional muted subtitle on its baseline, the chart below.
QWidget* chartCard(const QString& title, QWidget* content, const QString& subtitle = QString())
{
    auto* body = new QWidget;
    QVBoxLayout* column = columnOf(body, 14);
    auto* titles = new QHBoxLayout;
    titles->setSpacing(6);
    titles->addWidget(label(title, AppType::titleMd()), 0, Qt::AlignBaseline);
    // Without a subtitle no label is added, so the row holds no empty item with its spacing.
    if (!subtitle.isEmpty()) titles->addWidget(label(subtitle, AppType::caption()), 0, Qt::AlignBaseline);
    titles->addStretch(1);
    column->addLayout(titles);
    column->addWidget(content);
    auto* panel = new CCPanel(body);
    panel->setObjectName(QStringLiteral("chartCard"));
    panel->setAccessibleName(title);
    return panel;
}

// "Sent n" in green and "Failed n" in rose, the pair both charts show.
QList<QWidget*> sentAndFailed(const AnalyticsTotals& totals)
{
    // These widgets have no parent yet. The caller has to pass them on to legendRow(), whose
    // layout adopts them.
    return {new Legend(AppColors::green, QStringLiteral("Sent ") + counted(totals.sent)),
            new Legend(AppColors::rose, QStringLiteral("Failed ") + counted(totals.failed))};
}

// The legends wrap onto further lines when the card is narrow. Centring takes a second widget
// around the row, because the flow itself fills its lines from the start.
QWidget* legendRow(const QList<QWidget*>& legends, bool centred)
{
    auto* row = new QWidget;
    auto* flow = new FlowLayout(row, 16, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    for (QWidget* l : legends) flow->addWidget(l);
    if (!centred) return row;
    auto* holder = new QWidget;
    auto* line = new QHBoxLayout(holder);
    line->setContentsMargins(0, 0, 0, 0);
    line->addWidget(row, 0, Qt::AlignHCenter);
    return holder;
}

} // namespace

// --- the date field ---

AnalyticsDateField::AnalyticsDateField(const QString& label, QWidget* parent) : QAbstractButton(parent), m_label(label)
{
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(label);
}

// The value is painted by hand, so it is also set as the accessible description and a repaint has
// to be requested here.
void AnalyticsDateField::setValue(const QString& value)
{
    m_value = value;
    setAccessibleDescription(value);
    update();
}

QSize AnalyticsDateField::sizeHint() const { return {150, 56}; }
QSize AnalyticsDateField::minimumSizeHint() const { return {60, 56}; }

void AnalyticsDateField::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = AppColors::paper;
    if (isDown()) fill = fill.darker(104);
    else if (underMouse()) fill = fill.darker(102);
    p.setPen(QPen(AppColors::hairline, 1));
    p.setBrush(fill);
    p.drawRoundedRect(box, 14, 14);
    const QRectF glyph(box.left() + 12, box.center().y() - 9, 18, 18);
    Icons::paint(p, glyph, Icon::calendar, 16, AppColors::goldDeep);
    const qreal textLeft = glyph.right() + 10;
    // For a field 150 px wide the text starts at 40.5 and gets 149.5 - 12 - 40.5 = 97 px. Under 53
    // px the difference would turn negative, hence the floor of 0.
    const qreal textWidth = std::max<qreal>(0, box.right() - 12 - textLeft);
    const TextStyle small = AppType::caption();
    const TextStyle mono = AppType::mono().withColor(AppColors::ink).withSize(13);
    CCPaint::text(p, QRectF(textLeft, box.top() + 9, textWidth, small.lineBox()), m_label, small);
    const QString shown = QFontMetricsF(mono.font()).elidedText(m_value, Qt::ElideRight, textWidth);
    CCPaint::text(p, QRectF(textLeft, box.top() + 9 + small.lineBox() + 2, textWidth, mono.lineBox()), shown, mono);
}

// --- the hourly bars ---

AnalyticsHourlyBars::AnalyticsHourlyBars(QList<AnalyticsHourly> rows, std::optional<qint64> peakHour, QWidget* parent)
    : QWidget(parent), m_rows(std::move(rows)), m_peak(peakHour)
{
    setObjectName(QStringLiteral("hourlyBars"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(int(kBand + kLabelGap + kLabelSlot));
    // Starts at 1 rather than 0 so that a day without messages never leads to a division by zero.
    m_largest = 1;
    for (const AnalyticsHourly& h : m_rows) m_largest = std::max(m_largest, h.total);
}

// The height is the hour's share of the largest hour, out of 130 px, with a floor of 2% so that a
// single message stays visible. 50 of 200 gives 32.5 px; 1 of 1000 would give 0.13 px and is
// raised to 2.6 px. An hour without messages gets no bar at all.
qreal AnalyticsHourlyBars::barHeight(qint64 total, qint64 largest)
{
    if (total < 1 || largest < 1) return 0;
    return 130.0 * std::max(double(total) / double(largest), 0.02);
}

// Only hours divisible by three are labelled (0, 3, 6 and so on), as the slots are too narrow for
// a text under each bar. The empty string tells paintEvent() to skip the label.
QString AnalyticsHourlyBars::labelFor(qint64 hour) { return hour % 3 == 0 ? AnalyticsPage::_formatHour(hour) : QString(); }

// False throughout when the reply named no peak. The row is matched by its hour, not its position,
// so the rows need not start at hour 0.
bool AnalyticsHourlyBars::isPeak(int index) const { return m_peak && m_rows.value(index).hour == *m_peak; }

QSize AnalyticsHourlyBars::sizeHint() const { return {300, int(kBand + kLabelGap + kLabelSlot)}; }
QSize AnalyticsHourlyBars::minimumSizeHint() const { return {100, int(kBand + kLabelGap + kLabelSlot)}; }

void AnalyticsHourlyBars::paintEvent(QPaintEvent*)
{
    // Also keeps the slot width below from being divided by zero rows.
    if (m_rows.isEmpty()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // 24 rows in 300 px give slots of 12.5 px; with 1.5 px left free on each side a bar is 9.5 px
    // wide.
    const qreal slot = qreal(width()) / m_rows.size();
    const TextStyle labelStyle = AppType::caption().withSize(9);
    for (int i = 0; i < m_rows.size(); ++i) {
        const qreal x = i * slot;
        const qreal h = barHeight(m_rows[i].total, m_largest);
        // A slot of 3 px or less would leave a bar of zero or negative width, so then only the
        // labels are drawn.
        if (h > 0 && slot > 3) {
            const QRectF bar(x + 1.5, kBand - h, slot - 3, h);
            // Capped by half the width and by the height, so a bar of 2.6 px gets a radius of 2.6
            // instead of 4.
            const qreal r = std::min({4.0, bar.width() / 2, h});
            const bool peak = isPeak(i);
            // The glow must come before the clip below is set; inside the clip it would be cut
            // back to the bar itself.
            if (peak) CCPaint::boxShadow(p, bar, r, {AppColors::withOpacity(AppColors::amber, 0.45), 10, 0, {}});
            // Rounded at the top only: the lower corners are cut off by the clip.
            p.save();
            p.setClipRect(bar);
            p.setPen(Qt::NoPen);
            p.setBrush(peak ? AppColors::amber : AppColors::withOpacity(AppColors::gold, 0.55));
            p.drawRoundedRect(bar.adjusted(0, 0, 0, r), r, r);
            // Drops the clip again, without which the label under the bar would not show.
            p.restore();
        }
        const QString text = labelFor(m_rows[i].hour);
        if (text.isEmpty()) continue;
        // Shrunk to fit the bar's width.
        const qreal natural = CCPaint::textSize(text, labelStyle).width();
        // The size shrinks in proportion: a label 20 px wide at size 9 in a slot of 12.5 px is
        // drawn at 9 * 12.5 / 20 = 5.6.
        const TextStyle fitted = natural > slot && natural > 0 ? labelStyle.withSize(9 * slot / natural) : labelStyle;
        CCPaint::text(p, QRectF(x - 2, kBand + kLabelGap, slot + 4, kLabelSlot), text, fitted, Qt::AlignHCenter);
    }
}

// --- the page ---

AnalyticsPage::AnalyticsPage(bool isMobile, QWidget* parent, Clock now)
    : QWidget(parent), m_isMobile(isMobile), m_now(now ? std::move(now) : Clock([] { return QDateTime::currentDateTime(); }))
{
    // Written with this-> because the constructor's parameter hides the member function of the
    // same name, and may have been moved from by now.
    const Period start = presetPeriod(30, this->now());
    _from = start.from;
    _to = start.to;

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 8, 16, 96);
    column->setSpacing(16);
    _buildHeader(column);
    m_content = new QWidget(content);
    m_contentColumn = columnOf(m_content, 14);
    column->addWidget(m_content);
    // This stretch has to stay the last item of the column: _buildContent() finds it by that
    // position when it centres the content.
    column->addStretch(1);
    m_pageColumn = column;
    m_scroll = screenScrollArea(content, this);
    m_scroll->setObjectName(QStringLiteral("analyticsScroll"));
    root->addWidget(m_scroll);
    // The gesture gets the future of _fetch(), so its indicator can end with that request.
    m_pull = new PullToRefresh(m_scroll, [this] { return _fetch(); });
    m_pull->setColor(AppColors::gold);

    // Both calls need the widgets made above: the fields and chips for _showPeriod(), the content
    // column and the title's spinner for _fetch().
    _showPeriod();
    _fetch();
}

// Takes the calendar day in the value's own time zone and pads it with zeros, so 5 March 2024
// becomes "2024-03-05". _shortDate() relies on this form.
QString AnalyticsPage::_ymd(const QDateTime& date)
{
    const QDate d = date.date();
    return QStringLiteral("%1-%2-%3")
        .arg(d.year(), 4, 10, QLatin1Char('0'))
        .arg(d.month(), 2, 10, QLatin1Char('0'))
        .arg(d.day(), 2, 10, QLatin1Char('0'));
}

QDateTime AnalyticsPage::_dateOnly(const QDateTime& date)
{
    // On a day whose clocks jump at midnight this is the first moment that exists.
    return date.toLocalTime().date().startOfDay();
}

// Turns "2024-03-05" into "Mar 5". It is used on the page's own dates and on those of the reply,
// so it has to cope with other input: a text without exactly three parts comes back unchanged, a
// month number outside 1 to 12 and a day that is no number are shown as they came.
QString AnalyticsPage::_shortDate(const QString& text)
{
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const QStringList parts = text.split(QLatin1Char('-'));
    if (parts.size() != 3) return text;
    const int month = JsonRead::parseInteger(parts[1]).value_or(1);
    const QString monthText = month >= 1 && month <= 12 ? QString::fromLatin1(months[month - 1]) : parts[1];
    const auto day = JsonRead::parseInteger(parts[2]);
    return monthText + QLatin1Char(' ') + (day ? QString::number(*day) : parts[2]);
}

QString AnalyticsPage::_formatHour(std::optional<qint64> hour)
{
    if (!hour) return QStringLiteral("—");
    // The second modulo keeps a negative hour inside 0 to 11. Hour 0 gives 12 AM, 12 gives 12 PM
    // and 13 gives 1 PM, as a remainder of 0 is read as 12.
    qint64 h = ((*hour % 12) + 12) % 12;
    if (h == 0) h = 12;
    return QString::number(h) + (*hour <= 11 ? QStringLiteral(" AM") : QStringLiteral(" PM"));
}

// Ends at the start of today and begins the given number of days before. On 15 June a preset of 7
// days gives 8 June to 15 June, and requestRange() includes both of these days.
AnalyticsPage::Period AnalyticsPage::presetPeriod(int days, const QDateTime& now)
{
    const QDateTime to = _dateOnly(now);
    return {to.addMSecs(-qint64(days) * kDayMs), to};
}

// Whether a chip is lit is worked out from the dates, not remembered. Picking the same days by
// hand therefore lights it too, and a period that ends before today lights none.
bool AnalyticsPage::presetActive(int days, const Period& period, const QDateTime& now)
{
    return period.to == _dateOnly(now) && period.from.msecsTo(period.to) / kDayMs == days;
}

// Stretches the period to whole days, so that From and To on the same date still cover that day
// from 00:00:00 to 23:59:59. The times carry no zone offset.
std::pair<QString, QString> AnalyticsPage::requestRange(const Period& period)
{
    return {_ymd(period.from) + QStringLiteral("T00:00:00"), _ymd(period.to) + QStringLiteral("T23:59:59")};
}

// Null for a number of days that has no chip.
CCChip* AnalyticsPage::presetChip(int days) const
{
    for (const auto& [n, chip] : m_chips)
        if (n == days) return chip;
    return nullptr;
}

void AnalyticsPage::_buildHeader(QVBoxLayout* column)
{
    auto* header = new QWidget;
    auto* rows = new QVBoxLayout(header);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(12);

    auto* titleRow = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(label(QStringLiteral("Analytics"), AppType::displayMd().withColor(AppColors::ink)));
    titles->addWidget(label(QStringLiteral("Message volume, delivery rate and peak hours"),
                            AppType::body().withColor(AppColors::muted)));
    titleRow->addLayout(titles, 1);
    // Shown and hidden by _fetch() and _buildContent(), which also runs once from the constructor.
    m_titleSpinner = new BusySpinner(18, AppColors::gold, header);
    m_titleSpinner->setObjectName(QStringLiteral("analyticsLoading"));
    titleRow->addWidget(m_titleSpinner, 0, Qt::AlignTop | Qt::AlignRight);
    rows->addLayout(titleRow);

    auto* fields = new QHBoxLayout;
    fields->setSpacing(12);
    m_fromField = new AnalyticsDateField(QStringLiteral("From"), header);
    m_fromField->setObjectName(QStringLiteral("fromField"));
    m_toField = new AnalyticsDateField(QStringLiteral("To"), header);
    m_toField->setObjectName(QStringLiteral("toField"));
    connect(m_fromField, &QAbstractButton::clicked, this, [this] { _pickDate(true); });
    connect(m_toField, &QAbstractButton::clicked, this, [this] { _pickDate(false); });
    fields->addWidget(m_fromField, 1);
    fields->addWidget(m_toField, 1);
    rows->addLayout(fields);

    auto* chips = new QHBoxLayout;
    chips->setSpacing(8);
    for (int days : {7, 30, 90}) {
        CCChip::Options o;
        o.label = QStringLiteral("%1 days").arg(days);
        // The number is captured by value because the loop variable is gone by the time the chip
        // is tapped.
        o.onTap = [this, days] { _applyPreset(days); };
        auto* chip = new CCChip(o, header);
        chip->setObjectName(QStringLiteral("preset%1").arg(days));
        m_chips.append({days, chip});
        chips->addWidget(chip);
    }
    chips->addStretch(1);
    rows->addLayout(chips);
    column->addWidget(header);
}

void AnalyticsPage::_showPeriod()
{
    m_fromField->setValue(_shortDate(_ymd(_from)));
    m_toField->setValue(_shortDate(_ymd(_to)));
    // Read once for all chips, so that they are judged against the same moment even around
    // midnight.
    const QDateTime current = now();
    for (const auto& [days, chip] : m_chips) {
        // The options are read, changed and set back as a whole, which keeps the chip's label and
        // tap handler.
        CCChip::Options o = chip->options();
        o.selected = presetActive(days, period(), current);
        chip->setOptions(o);
    }
}

QFuture<void> AnalyticsPage::_fetch()
{
    // Each request remembers its own number. A reply is applied only while that number is still
    // the current one, so starting a new request is enough to make the older ones stale.
    const int generation = ++m_generation;
    _loading = true;
    // A reload keeps what is shown and only turns the title's spinner on.
    if (_summary) m_titleSpinner->setVisible(true);
    else _buildContent();
    const auto [from, to] = requestRange(period());
    cc::Deferred<void> ended;
    cc::whenDone(BulkScheduleEndpoints::getAnalyticsSummary(from, to), this,
                 [this, generation, ended](const QFuture<ReplyMap>& f) {
                     // Only the reply to the latest request is shown: an earlier period's reply
                     // arriving last must not stand under the fields of the later one.
                     if (generation == m_generation)
                         _apply(Reply::of(f));
                     // Resolved for a stale reply as well; otherwise a pull overtaken by a preset
                     // tap would wait forever.
                     ended.resolve();
                     // Emitted once per finished request, stale ones included, so a listener
                     // cannot take it to mean that the latest period is on screen.
                     emit loadEnded();
                 });
    return ended.future();
}

void AnalyticsPage::_apply(const QJsonObject& reply)
{
    _loading = false;
    // Both the call and the body's own success flag must hold; a reply that arrived but reports no
    // success counts as a failure.
    if (Reply::ok(reply) && JsonRead::isTrue(reply, u"success")) {
        _summary = AnalyticsSummary::fromJson(reply);
        m_failure.reset();
    } else {
        // An empty summary rather than none: a later _fetch() then keeps the failure on screen and
        // only turns on the title's spinner. It also means that _fetch() does not itself rebuild
        // the content, and so does not delete the retry button during its own tap.
        _summary = AnalyticsSummary::empty();
        m_failure = Reply::messageOnly(reply, kFailedText);
        SnackOptions options;
        // The snack may outlive the page, so its action holds a guarded pointer and does nothing
        // once the page is gone.
        options.action = SnackBarAction{QStringLiteral("Retry"), [page = QPointer<AnalyticsPage>(this)] {
                                            if (page) page->_fetch();
                                        }};
        ccSnack(this, Reply::messageOnly(reply, kFailedText), SnackTone::Error, options);
    }
    _buildContent();
}

// Tapping a chip that is already lit fetches again, which makes it work as a reload.
void AnalyticsPage::_applyPreset(int days)
{
    const Period p = presetPeriod(days, now());
    _from = p.from;
    _to = p.to;
    _showPeriod();
    _fetch();
}

void AnalyticsPage::_pickDate(bool isFrom)
{
    const QDate initial = (isFrom ? _from : _to).date();
    // Today is the upper bound, read from the page's clock when the picker opens.
    cc::whenDone(Pickers::instance().pickDate(initial, kFirstSelectable, now().date(), this), this,
                 [this, isFrom](const QFuture<std::optional<QDate>>& f) {
                     if (f.resultCount() == 0 || !f.result()) return;  // cancelled
                     // Both ends of the period are kept as the start of a day, which is what
                     // presetActive() compares with.
                     const QDateTime chosen = f.result()->startOfDay();
                     if (isFrom) {
                         _from = chosen;
                         // The other end is pulled along so that From never lies after To. With 1
                         // to 10 June shown, choosing 15 June as From gives 15 to 15 June;
                         // choosing To works the same way in the other direction.
                         if (_from > _to) _to = _from;
                     } else {
                         _to = chosen;
                         if (_to < _from) _from = _to;
                     }
                     _showPeriod();
                     _fetch();
                 });
}

void AnalyticsPage::_buildContent()
{
    m_titleSpinner->setVisible(_loading);
    // The old content goes at once, so a test or a screenshot never finds two.
    while (QLayoutItem* item = m_contentColumn->takeAt(0)) {
        // A layout item does not own its widget, so both are deleted. For an item without a widget
        // the first delete gets null and does nothing.
        delete item->widget();
        delete item;
    }
    // The first spinner and a failure stand in the middle of the room under the header, as on
    // every page; figures and charts start under it.
    const bool centred = (_loading && !_summary) || m_failure;
    // Exactly one of the two takes the spare height: the content when it is centred, otherwise the
    // stretch that the constructor put last.
    m_pageColumn->setStretchFactor(m_content, centred ? 1 : 0);
    m_pageColumn->setStretch(m_pageColumn->count() - 1, centred ? 0 : 1);
    if (_loading && !_summary) {
        auto* spinner = new BusySpinner(28, AppColors::gold);
        spinner->setObjectName(QStringLiteral("analyticsFirstLoad"));
        m_contentColumn->addWidget(spinner, 1, Qt::AlignCenter);
        return;
    }
    if (m_failure) {
        // Zeros in every card would say that nothing was sent: a failure says it failed.
        auto* failed = CCEmptyState::loadFailed(QStringLiteral("Couldn’t load analytics"), *m_failure,
                                                [this] { _fetch(); });
        failed->setObjectName(QStringLiteral("analyticsFailed"));
        m_contentColumn->addWidget(failed);
        return;
    }
    const AnalyticsSummary s = _summary.value_or(AnalyticsSummary::empty());
    m_contentColumn->addWidget(_buildKpis(s));
    // The figures above stay even at zero; only the charts give way to the empty state, as they
    // would have nothing to draw.
    if (s.totals.total <= 0) {
        auto* empty = new CCEmptyState(
            {Icon::analytics, QStringLiteral("No data in this range"),
             QStringLiteral("No messages were sent for this instance in the selected dates. Try a wider range."),
             AppColors::gold});
        empty->setObjectName(QStringLiteral("analyticsEmpty"));
        m_contentColumn->addWidget(empty);
        return;
    }
    m_contentColumn->addWidget(_buildSuccessCard(s));
    m_contentColumn->addWidget(_buildDailyCard(s));
    m_contentColumn->addWidget(_buildHourlyCard(s));
}

QWidget* AnalyticsPage::_buildKpis(const AnalyticsSummary& s)
{
    auto* grid = new QWidget;
    grid->setObjectName(QStringLiteral("analyticsFigures"));
    auto* layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    // Puts one figure's panel into its cell of the two by two grid. It captures by reference,
    // which holds because it is only called inside this function.
    const auto card = [&](int row, int col, Icon icon, const QString& title, const QColor& tone, QWidget* value) {
        auto* body = new QWidget;
        QVBoxLayout* column = columnOf(body, 10);
        auto* head = new QHBoxLayout;
        head->setSpacing(8);
        head->addWidget(new StatTile(icon, tone, body));
        head->addWidget(label(title, AppType::caption().withColor(AppColors::inkSoft).withWeight(600)), 1);
        column->addLayout(head);
        column->addWidget(value);
        auto* panel = new CCPanel(body);
        panel->setObjectName(QStringLiteral("figure"));
        panel->setAccessibleName(title);
        layout->addWidget(panel, row, col);
    };
    const auto number = [](qint64 value, const QColor& tone) {
        auto* n = new CCAnimatedNumber({value, AppType::statValue().withColor(tone), true, tone});
        n->setObjectName(QStringLiteral("figureValue"));
        return n;
    };
    card(0, 0, Icon::analytics, QStringLiteral("Total"), AppColors::gold, number(s.totals.total, AppColors::gold));
    card(0, 1, Icon::sentCheck, QStringLiteral("Sent"), AppColors::green, number(s.totals.sent, AppColors::green));
    card(1, 0, Icon::failure, QStringLiteral("Failed"), AppColors::rose, number(s.totals.failed, AppColors::rose));
    // A plain label, unlike the other three figures, because an hour is a text and not a count.
    // Without a peak hour it shows a dash.
    auto* peak = label(_formatHour(s.peakHour), AppType::statValue().withColor(AppColors::slate));
    peak->setObjectName(QStringLiteral("peakValue"));
    peak->setElideMode(Qt::ElideRight);
    // As tall as the counting figures beside it (their line box), so the two cards of a row match.
    peak->setFixedHeight(int(std::ceil(AppType::statValue().lineBox())));
    card(1, 1, Icon::clock, QStringLiteral("Peak Hour"), AppColors::slate, peak);
    // Equal stretch keeps the two columns the same width whatever the length of the figures.
    layout->setColumnStretch(0, 1);
    layout->setColumnStretch(1, 1);
    return grid;
}

QWidget* AnalyticsPage::_buildSuccessCard(const AnalyticsSummary& s)
{
    auto* body = new QWidget;
    QVBoxLayout* column = columnOf(body, 14);
    CCRing::Options ring;
    // Keeps a rate from the reply that lies outside 0 to 100 from reaching the ring; 100.4 is
    // drawn as 100.
    ring.value = std::clamp(s.totals.successRate, 0.0, 100.0);
    ring.size = 150;
    ring.stroke = 16;
    ring.color = AppColors::green;
    ring.label = QStringLiteral("success");
    auto* r = new CCRing(ring, body);
    r->setObjectName(QStringLiteral("successRing"));
    column->addWidget(r, 0, Qt::AlignHCenter);
    QList<QWidget*> legends = sentAndFailed(s.totals);
    // Pending is named only when there is something pending, so the usual legend stays a pair.
    if (s.totals.pending > 0) legends << new Legend(AppColors::amber, QStringLiteral("Pending ") + counted(s.totals.pending));
    column->addWidget(legendRow(legends, true));
    return chartCard(QStringLiteral("Success vs Fail"), body);
}

QWidget* AnalyticsPage::_buildDailyCard(const AnalyticsSummary& s)
{
    auto* body = new QWidget;
    QVBoxLayout* column = columnOf(body, 10);
    // One day that carries the split is enough to draw sent and failed lines for the whole range.
    const bool split = std::any_of(s.daily.begin(), s.daily.end(), [](const AnalyticsDaily& d) { return d.split; });
    // A line needs at least two points; with fewer days a note of fixed height takes its place.
    if (s.daily.size() >= 2) {
        // The legend names sent and failed: with the days' split those are the lines drawn, on one
        // scale from 0; a backend without it gives the day's total alone.
        QList<qreal> sent, failed, totals;
        // Starts at 1 so that a range with only zeros does not give a scale from 0 to 0. Sent
        // counts of 40 and 10 with failed counts of 3 and 55 give 55, and both lines are measured
        // against it.
        qreal top = 1;
        for (const AnalyticsDaily& d : s.daily) {
            sent << qreal(d.sent);
            failed << qreal(d.failed);
            totals << qreal(d.total);
            top = std::max({top, qreal(d.sent), qreal(d.failed)});
        }
        if (split) {
            column->addWidget(new WideSparkline({{sent, AppColors::green, QStringLiteral("dailySentLine")},
                                                 {failed, AppColors::rose, QStringLiteral("dailyFailedLine")}},
                                                CCSparkline::Scale{0, top}, body));
        } else {
            column->addWidget(new WideSparkline({{totals, AppColors::gold, QStringLiteral("dailySparkline")}},
                                                std::nullopt, body));
        }
    } else {
        auto* few = label(QStringLiteral("Not enough data to chart"), AppType::body().withColor(AppColors::muted));
        few->setObjectName(QStringLiteral("notEnoughData"));
        few->setAlignment(Qt::AlignCenter);
        few->setFixedHeight(80);
        column->addWidget(few);
    }
    // The ends are labelled with the first and last row as they come; nothing here sorts the days,
    // so the order of the reply decides.
    if (!s.daily.isEmpty()) {
        auto* dates = new QWidget(body);
        dates->setObjectName(QStringLiteral("dailyDates"));
        auto* row = new QHBoxLayout(dates);
        row->setContentsMargins(0, 0, 0, 0);
        const TextStyle small = AppType::caption();
        auto* first = label(_shortDate(s.daily.first().date), small);
        first->setObjectName(QStringLiteral("firstDate"));
        auto* last = label(_shortDate(s.daily.last().date), small);
        last->setObjectName(QStringLiteral("lastDate"));
        row->addWidget(first);
        row->addStretch(1);
        row->addWidget(last);
        column->addWidget(dates);
    }
    // These numbers are the totals of the whole reply, not sums over the days drawn above.
    column->addWidget(legendRow(sentAndFailed(s.totals), false));
    return chartCard(QStringLiteral("Message Volume Over Time"), body);
}

QWidget* AnalyticsPage::_buildHourlyCard(const AnalyticsSummary& s)
{
    auto* body = new QWidget;
    QVBoxLayout* column = columnOf(body, 0);
    // The same peak hour marks the bar here and fills the legend below, so the two cannot
    // disagree.
    column->addWidget(new AnalyticsHourlyBars(s.hourly, s.peakHour, body));
    if (s.peakHour) {
        column->addSpacing(8);
        auto* peak = new Legend(AppColors::amber, QStringLiteral("Peak: ") + _formatHour(s.peakHour), body);
        peak->setObjectName(QStringLiteral("peakLegend"));
        column->addWidget(peak);
    }
    // The hours are shown as the reply gives them, without conversion; the subtitle names the time
    // zone that came with it.
    return chartCard(QStringLiteral("Peak Sending Hours"), body, QStringLiteral("(") + s.tz + QStringLiteral(")"));
}
