#pragma once
// How the instance's outgoing messages went over a period of days: the From and To fields with the
// 7, 30 and 90 days presets, four figures (total, sent, failed, peak hour), the success ring, the
// daily volume line and the hourly bars in the backend's time zone. The page asks for one summary
// whenever the period changes or the operator pulls; only the latest request's reply is shown.
// Pushed by the settings hub as "Analytics" under a bar that holds only the back control.
#include "model/analytics_model.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QFuture>
#include <QJsonObject>
#include <QWidget>
#include <functional>
#include <optional>

class BusySpinner;
class CCChip;
class PullToRefresh;
class QScrollArea;
class QVBoxLayout;

// A From or To field: a rounded cream box with a calendar glyph, the label, and the date under it.
class AnalyticsDateField : public QAbstractButton {
    Q_OBJECT
public:
    AnalyticsDateField(const QString& label, QWidget* parent = nullptr);
    void setValue(const QString& value);
    QString label() const { return m_label; }
    QString value() const { return m_value; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_label;
    QString m_value;
};

// The hourly bars: one per row in the order received, equal widths, aligned at the bottom of a
// 152 px band; the peak hour's bar amber with a glow, the others gold; every third hour labelled.
class AnalyticsHourlyBars : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal kBand = 152;
    static constexpr qreal kLabelGap = 6;
    static constexpr qreal kLabelSlot = 12;

    AnalyticsHourlyBars(QList<AnalyticsHourly> rows, std::optional<qint64> peakHour, QWidget* parent = nullptr);
    // A bar's height for its total against the largest total: 130 x max(t / m, 0.02) for t >= 1,
    // else 0 (so every hour with traffic stays visible).
    static qreal barHeight(qint64 total, qint64 largest);
    // The label under a bar: the hour for every third hour, "" for the others.
    static QString labelFor(qint64 hour);
    const QList<AnalyticsHourly>& rows() const { return m_rows; }
    bool isPeak(int index) const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QList<AnalyticsHourly> m_rows;
    std::optional<qint64> m_peak;
    qint64 m_largest;
};

class AnalyticsPage : public QWidget {
    Q_OBJECT
public:
    using Clock = std::function<QDateTime()>;
    static inline const QString kFailedText = QStringLiteral("Failed to load analytics");

    // now: the local clock (tests give a fixed one).
    explicit AnalyticsPage(bool isMobile, QWidget* parent = nullptr, Clock now = {});

    // A period of whole days: both ends local midnights (see presetPeriod for the one exception).
    struct Period {
        QDateTime from;
        QDateTime to;
        bool operator==(const Period&) const = default;
    };

    // Year-month-day with the year in four digits and month and day in two (2024-03-07).
    static QString _ymd(const QDateTime& date);
    // The local midnight (the first moment) of the date's local calendar day.
    static QDateTime _dateOnly(const QDateTime& date);
    // A YYYY-MM-DD date as "Mar 7"; a text that is not three parts split at "-" stays as it is, a
    // month outside 1 to 12 or a part that is no number stays as written.
    static QString _shortDate(const QString& text);
    // "12 AM", "9 AM", "12 PM", "1 PM" ...; none gives "—".
    static QString _formatHour(std::optional<qint64> hour);
    // The last `days` days ending today: To today's midnight and From a fixed span of days x 24 hours
    // before it, so across a change to summer time From lands at 23:00 of the day before.
    static Period presetPeriod(int days, const QDateTime& now);
    // Whether a preset chip shows as chosen: the whole days between the ends (truncated) are `days`
    // and To is today's midnight.
    static bool presetActive(int days, const Period& period, const QDateTime& now);
    // The request's from and to: the local calendar dates with T00:00:00 and T23:59:59.
    static std::pair<QString, QString> requestRange(const Period& period);

    bool isMobile() const { return m_isMobile; }
    bool isLoading() const { return _loading; }
    const std::optional<AnalyticsSummary>& summary() const { return _summary; }
    // Why the latest load failed; none after a good one.
    const std::optional<QString>& failure() const { return m_failure; }
    Period period() const { return {_from, _to}; }

    // Loads the summary for the period (as a pull does); finishes when the reply has been applied
    // or dropped for a later request's.
    QFuture<void> _fetch();
    void _applyPreset(int days);
    void _pickDate(bool isFrom);

    // What the page shows, for tests and screenshots.
    AnalyticsDateField* fromField() const { return m_fromField; }
    AnalyticsDateField* toField() const { return m_toField; }
    CCChip* presetChip(int days) const;
    PullToRefresh* pullToRefresh() const { return m_pull; }
    QScrollArea* scrollArea() const { return m_scroll; }

signals:
    // A load has ended: its reply was applied, or dropped for a later request's.
    void loadEnded();

private:
    void _apply(const QJsonObject& reply);
    void _buildHeader(QVBoxLayout* column);
    void _showPeriod();
    void _buildContent();
    QWidget* _buildKpis(const AnalyticsSummary& s);
    QWidget* _buildSuccessCard(const AnalyticsSummary& s);
    QWidget* _buildDailyCard(const AnalyticsSummary& s);
    QWidget* _buildHourlyCard(const AnalyticsSummary& s);
    QDateTime now() const { return m_now(); }

    bool m_isMobile;
    Clock m_now;
    bool _loading = false;
    std::optional<AnalyticsSummary> _summary;
    std::optional<QString> m_failure;
    QDateTime _from;
    QDateTime _to;
    int m_generation = 0;  // the latest request; an older one's reply is dropped

    QScrollArea* m_scroll = nullptr;
    PullToRefresh* m_pull = nullptr;
    BusySpinner* m_titleSpinner = nullptr;
    AnalyticsDateField* m_fromField = nullptr;
    AnalyticsDateField* m_toField = nullptr;
    QList<std::pair<int, CCChip*>> m_chips;
    QWidget* m_content = nullptr;  // rebuilt for each summary
    QVBoxLayout* m_contentColumn = nullptr;
    QVBoxLayout* m_pageColumn = nullptr;  // the header, the content and the stretch under it
};
