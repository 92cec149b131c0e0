#pragma once
// The business's WhatsApp contacts as the backend holds them: 25 a request with more as the operator
// scrolls near the end, searched on the server on every keystroke, sorted by name or by username in
// either direction, with the backend's count of contacts for the search, and exported whole as a
// CSV file. The settings hub pushes it as "Contacts" under its own app bar.
#include "model/contacts_model.h"
#include "platform/url_encoding.h"
#include "pages/v2/paged_rows.h"

#include <QCache>
#include <QColor>
#include <QHash>
#include <QWidget>

class CCAnimatedNumber;
class CCChip;
class CircleIconButton;
class CCSearchField;
class ListExporter;
class PaintedRowsView;
class PullToRefresh;
class QAbstractButton;
class QStackedWidget;
struct DirectReply;
struct ListExportPlan;
struct LoginRecord;

// The search and sort a page of contacts was asked with.
struct ContactFilters {
    QString search;                                  // as typed, blanks included
    QString sortOption = QStringLiteral("Name (A-Z)");
    bool operator==(const ContactFilters&) const = default;
};

class ContactsListPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPageSize = 25;
    static inline const QString kPath = QStringLiteral("all-contacts");
    static inline const QString kRefusedText = QStringLiteral("Failed to load contacts data");

    struct SortOption {
        QString chip;    // "Name ↑"
        QString option;  // "Name (A-Z)"
        QString sort;    // "name"
        QString order;   // "asc"
    };
    static const QList<SortOption>& sortOptions();
    // The eight avatar tones, in order.
    static const QList<QColor>& avatarTones();
    // The tone of a username: the same on every run and every machine.
    static QColor toneFor(const QString& username);

    explicit ContactsListPage(bool isMobile, QWidget* parent = nullptr);
    ~ContactsListPage() override;

    bool isMobile() const { return m_isMobile; }

    // The query of a page: page, pageSize, instanceId, tokenId, strSearch (unless empty), sort, order.
    static QueryItems query(const LoginRecord& login, int page, const ContactFilters& filters);
    // A reply as a page of contacts: 200 with a list of readable rows, else the text shown for it.
    static PageReply<ContactRow> readPage(const DirectReply& reply);

    // --- what the page shows, for tests and screenshots ---
    enum class Body { Loading, Failed, Empty, NoResults, Rows };
    Body body() const;
    const QList<ContactRow>& contacts() const { return m_paged.list.rows(); }
    qint64 total() const { return m_paged.list.total(); }
    int currentPage() const { return m_paged.list.page(); }
    const QString& searchQuery() const { return m_filters.search; }
    const QString& sortOption() const { return m_filters.sortOption; }
    bool exporting() const;
    CCSearchField* searchField() const { return m_search; }
    QList<CCChip*> sortChips() const { return m_chips; }
    CCAnimatedNumber* counter() const { return m_counter; }
    CircleIconButton* exportButton() const { return m_exportButton; }
    QAbstractButton* clearSearchButton() const { return m_clearSearch; }
    PaintedRowsView* listView() const { return m_view; }
    PullToRefresh* pullToRefresh() const { return m_paged.pullToRefresh(); }
    // _getAvatarColor: the tone kept for a username (worked out on first use).
    QColor _getAvatarColor(const QString& key) const;

    void _fetchData();
    bool _loadMore();
    void _onSearchChanged(const QString& text);
    void _onSortChanged(const QString& option);
    void exportExcel();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildUi();
    ListExportPlan exportPlan() const;
    void refreshBody();
    void refreshChips();
    void clearSearch();
    static int rowHeight(const ContactRow& row);
    void paintRow(QPainter& painter, const QRectF& item, int row) const;
    struct ShapedRow;
    // The row's texts shaped for the text's width, kept for the rows painted lately.
    const ShapedRow& shapedRow(int row, qreal textWidth) const;

    bool m_isMobile;
    PagedRows<ContactRow, ContactFilters> m_paged;
    ContactFilters m_filters;  // in force: what the next reload asks
    ListExporter* m_exporter = nullptr;
    mutable QHash<QString, QColor> m_avatarColors;
    mutable QCache<int, ShapedRow> m_shaped{256};

    QStackedWidget* m_content = nullptr;
    QWidget* m_loadingView = nullptr;
    QWidget* m_emptyView = nullptr;
    QWidget* m_noResultsView = nullptr;
    QWidget* m_failedView = nullptr;
    QWidget* m_rowsView = nullptr;
    CircleIconButton* m_exportButton = nullptr;
    CCAnimatedNumber* m_counter = nullptr;
    CCSearchField* m_search = nullptr;
    QList<CCChip*> m_chips;
    QAbstractButton* m_clearSearch = nullptr;
    PaintedRowsView* m_view = nullptr;
};
