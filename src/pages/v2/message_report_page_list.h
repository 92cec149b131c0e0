#pragma once
// The Activity tab: the delivery report of the messages the instance sent, 25 rows a request in the
// backend's order with more as the operator scrolls near the end, filtered by a date range, a status
// and a message type (chosen in the filter panel, applied by Apply or Reset), and exported as a CSV
// file. isMobile lays the rows out as cards (the mobile shell), else as a table (the desktop shell).
#include "model/report_model.h"
#include "pages/v2/paged_rows.h"

#include "platform/url_encoding.h"

#include <QFuture>
#include <QHash>
#include <QWidget>
#include <optional>

class CCDropDown;
class CircleIconButton;
class CCEmptyState;
class ListExporter;
class PaintedRowsView;
class PullToRefresh;
class QAbstractButton;
class QStackedLayout;
class QStackedWidget;
struct DirectReply;
struct LoginRecord;
struct ListExportPlan;

class MessageReportPageList : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPageSize = 25;
    static inline const QString kPath = QStringLiteral("message-reports");
    static inline const QString kRefusedText = QStringLiteral("Failed to load report data");
    static inline const QStringList kStatuses{QStringLiteral("All"), QStringLiteral("SENT"), QStringLiteral("ERROR"),
                                               QStringLiteral("PENDING")};
    static inline const QStringList kTypes{QStringLiteral("All"), QStringLiteral("TEXT"), QStringLiteral("MEDIA"),
                                            QStringLiteral("DOCUMENT")};
    // The date pickers' range.
    static inline const QDate kFirstDate{2020, 1, 1};
    static inline const QDate kLastDate{2101, 1, 1};

    explicit MessageReportPageList(bool isMobile, QWidget* parent = nullptr);
    ~MessageReportPageList() override;

    bool isMobile() const { return m_isMobile; }

    // The query of a request, in the backend's order: page, pageSize, instanceId, tokenId, then the
    // chosen dates (yyyy-MM-dd), status and type unless "All".
    static QueryItems query(const LoginRecord& login, int page, int pageSize, const ReportFilters& filters);
    // The filters' part of it (what an export adds after its own page, size and credentials).
    static QueryItems filterItems(const ReportFilters& filters);
    // A reply read as a page of rows: 200 and a report record, else the text the page shows
    // ("Failed to load report data", or "Error: " and what went wrong).
    static PageReply<ReportRow> readPage(const DirectReply& reply);
    // The table's cells of a row, for the painting and for tests.
    struct TableCells {
        QString recipient, message, type, date, time, status;
        Qt::LayoutDirection messageDirection = Qt::LeftToRight;
    };
    static TableCells tableCells(const ReportRow& row);

    // --- what the page shows, for tests and screenshots ---
    enum class Body { Loading, Failed, Empty, Rows };
    Body body() const;
    const QList<ReportRow>& rows() const { return m_paged.list.rows(); }
    qint64 total() const { return m_paged.list.total(); }
    int currentPage() const { return m_paged.list.page(); }
    bool loadingMore() const { return m_paged.list.loadingMore(); }
    bool filtersShown() const { return m_filtersShown; }
    bool exporting() const;
    const ReportFilters& chosenFilters() const { return m_filters; }
    QString startDateText() const;  // "" while no date is chosen
    QString endDateText() const;
    PaintedRowsView* listView() const { return m_view; }
    PullToRefresh* pullToRefresh() const { return m_paged.pullToRefresh(); }
    CircleIconButton* exportButton() const { return m_exportButton; }
    CircleIconButton* filterButton() const { return m_filterButton; }
    QWidget* filterPanel() const { return m_filterPanel; }
    QAbstractButton* startDateField() const { return m_startField; }
    QAbstractButton* endDateField() const { return m_endField; }
    CCDropDown* statusDropDown() const { return m_statusDrop; }
    CCDropDown* typeDropDown() const { return m_typeDrop; }
    QAbstractButton* resetButton() const { return m_resetButton; }
    QAbstractButton* applyButton() const { return m_applyButton; }

    // The actions, as their controls run them.
    void _fetchData();
    bool _loadMore();
    void _toggleFilters();
    void _selectDate(bool start);
    void _resetFilters();
    void _apply();
    void exportExcel();

private:
    void buildUi();
    ListExportPlan exportPlan() const;
    QWidget* buildHeader();
    QWidget* buildFilterPanel();
    void refreshBody();
    void refreshFilterFields();
    int rowHeight(int row, int width) const;
    void paintRow(QPainter& painter, const QRectF& item, int row) const;

    bool m_isMobile;
    PagedRows<ReportRow, ReportFilters> m_paged;
    ReportFilters m_filters;  // as chosen in the panel
    bool m_filtersShown = false;
    ListExporter* m_exporter = nullptr;
    mutable QHash<int, int> m_cardHeights;  // cards: height per row at m_cardWidth
    mutable int m_cardWidth = -1;

    QStackedLayout* m_stack = nullptr;  // the spinner, or the page's column
    QWidget* m_loadingView = nullptr;
    QWidget* m_column = nullptr;
    CircleIconButton* m_exportButton = nullptr;
    CircleIconButton* m_filterButton = nullptr;
    QWidget* m_filterPanel = nullptr;
    QAbstractButton* m_startField = nullptr;
    QAbstractButton* m_endField = nullptr;
    CCDropDown* m_statusDrop = nullptr;
    CCDropDown* m_typeDrop = nullptr;
    QAbstractButton* m_resetButton = nullptr;
    QAbstractButton* m_applyButton = nullptr;
    QStackedWidget* m_content = nullptr;  // empty state, failure, rows
    CCEmptyState* m_empty = nullptr;
    CCEmptyState* m_failed = nullptr;
    QWidget* m_rowsArea = nullptr;
    PaintedRowsView* m_view = nullptr;
};
