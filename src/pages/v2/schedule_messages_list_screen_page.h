#pragma once
// The Schedule tab: the instance's scheduled messages, ten to a backend page, as a table (desktop
// shell) or as cards (compact shell), with a pager, pull to refresh, deletion through a sheet and a
// confirmation, and the floating button that opens the "New schedule" wizard. The list is read by a
// direct request with the stored login; it loads when the page is made, on a pull, after a pager
// tap, after a deletion and whenever the wizard's route ends. Only the latest load's reply is shown.
#include "api/direct_request.h"
#include "model/schedule_model.h"

#include <QFuture>
#include <QList>
#include <QWidget>

class CCEmptyState;
class CCFab;
class PullToRefresh;
class QAbstractButton;
class QScrollArea;
class QVBoxLayout;
class SocketService;
class StyledLabel;

class ScheduleMessagesListScreenPage : public QWidget {
    Q_OBJECT
public:
    static inline const QString kWizardRoute = QStringLiteral("ScheduleMessages");
    static inline const QString kLoadFailed = QStringLiteral("Failed to load schedule data");
    static inline const QString kDeleteFailed = QStringLiteral("Failed to delete schedule");
    static inline const QString kDeleted = QStringLiteral("Schedule deleted successfully");

    // The page an accepted reply holds; nothing, with the problem set, when it cannot be read.
    static std::optional<ScheduleMessageModel> readPage(const HttpResponse& response, QString* problem);

    explicit ScheduleMessagesListScreenPage(bool isMobile, QWidget* parent = nullptr);

    bool isMobile() const { return m_isMobile; }
    const QList<ScheduleDataModel>& rows() const { return m_rows; }
    int currentPage() const { return m_currentPage; }
    int pageCount() const { return m_pageCount; }
    bool isLoading() const { return m_loading; }

    // Loads the current page as a pull does; finishes when that load has ended.
    QFuture<void> reload() { return _fetchData(); }
    // Pushes the wizard; the list loads again when its route ends, whatever its result.
    void openWizard() { _openWizard(); }
    // The deletion flow for a row's id: the sheet, the confirmation, the request.
    void confirmDelete(const QString& id) { _confirmDeleteSheet(id); }

    // What the page shows, for tests and screenshots.
    CCFab* fab() const { return m_fab; }
    QScrollArea* scrollArea() const { return m_scroll; }
    PullToRefresh* pullToRefresh() const { return m_pull; }
    QWidget* spinner() const { return m_spinner; }
    CCEmptyState* emptyState() const { return m_empty; }
    // Stands in the empty state's place while no load has brought rows (after a failed first load).
    CCEmptyState* failureView() const { return m_failedView; }
    QWidget* pager() const { return m_pager; }
    QString pagerText() const;
    QAbstractButton* previousButton() const { return m_previous; }
    QAbstractButton* nextButton() const { return m_next; }
    // One widget per shown row (a table row or a card), in order; each has a delete control named
    // "deleteButton" and labels named "message", "recurrence", "time", "recipients", "count",
    // "created" (cards).
    QList<QWidget*> rowWidgets() const { return m_rowWidgets; }

signals:
    // A list load has ended: its reply was shown, or dropped for a newer load's.
    void loadEnded();

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    QFuture<void> _fetchData();
    QFuture<void> _fetchPage(int page);
    void _apply(const DirectReply& reply, int page);
    void _loadFailed(const QString& text);
    void _openWizard();
    void _confirmDeleteSheet(const QString& id);
    void _deleteData(const QString& id);
    QFuture<bool> _showDeleteConfirmation();
    void _setLoading(bool loading);
    void _build();
    QWidget* _buildScheduleTable();
    QWidget* _buildMobileScheduleList();
    QWidget* _buildPager();
    void _placeFab();

    bool m_isMobile;
    SocketService* m_socket;
    QList<ScheduleDataModel> m_rows;
    int m_currentPage = 1;
    int m_pageCount = 1;
    bool m_loading = false;
    int m_generation = 0;  // the latest list load; older replies are dropped
    // Where the rows stood when a load replaced them with the spinner: a failed load brings the
    // same rows back, scrolled as they were (the pager just pressed stays in view).
    int m_keptScroll = 0;
    QMetaObject::Connection m_scrollBack;
    bool m_loaded = false;  // a load has brought its rows
    QString m_failure;      // why the latest load failed, while none has brought rows

    QScrollArea* m_scroll = nullptr;
    PullToRefresh* m_pull = nullptr;
    QWidget* m_spinner = nullptr;
    QWidget* m_body = nullptr;          // title, rows or empty state, pager; rebuilt on each change
    QVBoxLayout* m_bodyColumn = nullptr;
    CCEmptyState* m_empty = nullptr;
    CCEmptyState* m_failedView = nullptr;
    QWidget* m_pager = nullptr;
    StyledLabel* m_pagerLabel = nullptr;
    QAbstractButton* m_previous = nullptr;
    QAbstractButton* m_next = nullptr;
    QList<QWidget*> m_rowWidgets;
    CCFab* m_fab = nullptr;
};
