#pragma once
// The items of one knowledge type, 50 a page with "Load more": a card per item with its status pill,
// its photo count (products) and a menu to edit, disable or enable, and delete it. The list starts
// again from page 1 when the item form returns (saved or not), after a successful status change or
// deletion, and on a pull. Pushed by the knowledge home as "Knowledge:" + the type key.
#include "model/knowledge_item_model.h"
#include "provider/paged_list.h"

#include <QAbstractButton>
#include <QFuture>
#include <QWidget>
#include <memory>

class CCEmptyState;
class CCPrimaryButton;
class GlyphButton;
class QVBoxLayout;

// One item's card. A tap on it asks to open the item; the menu button asks for its menu.
class KnowledgeItemRow : public QAbstractButton {
    Q_OBJECT
public:
    KnowledgeItemRow(const KnowledgeItem& item, const KnowledgeTypeMeta& meta, QWidget* parent = nullptr);
    const KnowledgeItem& item() const { return m_item; }
    QString pillText() const;           // as drawn (capitals)
    QString photoText() const;          // "" when no photo line shows
    QAbstractButton* menuButton() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {160, heightForWidth(160)}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

signals:
    void menuRequested();

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }

private:
    struct Geometry;
    Geometry geometry(int width) const;

    KnowledgeItem m_item;
    KnowledgeTypeMeta m_meta;
    GlyphButton* m_menu = nullptr;
};

class KnowledgeTypeListPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPageSize = 50;
    static inline const QString kLoadFailedText = QStringLiteral("Could not load items");

    // "Knowledge:" + type key.
    static QString routeName(const QString& type) { return QStringLiteral("Knowledge:") + type; }
    // The word of the Add button: "FAQ", "product / service", ...; "item" for a type not in the table.
    static QString _singular(const KnowledgeTypeMeta& meta);

    // A page of a load's reply, `held` rows being shown before it: a failure when the reply was
    // refused or cannot be read, or when "items" holds no list or no item at all. Without a total,
    // what is held once these rows are in is all there is.
    static PageReply<KnowledgeItem> readPage(const QJsonObject& reply, qint64 held);

    explicit KnowledgeTypeListPage(const KnowledgeTypeMeta& meta, QWidget* parent = nullptr);
    ~KnowledgeTypeListPage() override;

    const KnowledgeTypeMeta& meta() const { return m_meta; }
    enum class Body { Loading, Failed, Empty, List };
    Body body() const;
    const QList<KnowledgeItem>& items() const;
    qint64 total() const;
    bool isBusy() const { return _busy; }
    bool loadingMore() const;
    QList<KnowledgeItemRow*> rows() const { return m_rows; }
    KnowledgeItemRow* row(const QString& id) const;
    // The "Load more" button, or null while the row is not shown (or shows its spinner).
    QAbstractButton* loadMoreButton() const;
    CCPrimaryButton* addButton() const { return m_addButton; }
    CCEmptyState* emptyState() const { return m_empty; }

    // Starts again from page 1, as a pull does; finishes when that load has ended.
    QFuture<void> reload();
    // The row menu's three entries, as choosing them does.
    void _openForm(const std::optional<KnowledgeItem>& item = std::nullopt);
    void _toggleStatus(const KnowledgeItem& item);
    void _confirmDelete(const KnowledgeItem& item);
    void _loadMore();

signals:
    // A page load has ended (applied, failed or dropped for a newer one).
    void loadEnded();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    using List = PagedList<KnowledgeItem, QString>;

    void _show();
    void _showRows(const List::Applied& applied);
    void _itemMenu(KnowledgeItemRow* row);
    void _setBusy(bool busy);
    void _afterLoad();

    KnowledgeTypeMeta m_meta;
    std::unique_ptr<List> m_list;
    bool _busy = false;
    bool m_failed = false;  // the first load failed and nothing was ever shown
    QList<cc::Deferred<void>> m_waiting;  // the callers of reload() waiting for their load to end

    QWidget* m_spinnerPane = nullptr;
    QWidget* m_rowsPane = nullptr;
    CCEmptyState* m_empty = nullptr;
    CCEmptyState* m_failure = nullptr;
    QVBoxLayout* m_rowsColumn = nullptr;
    QList<KnowledgeItemRow*> m_rows;
    QWidget* m_loadMoreRow = nullptr;
    QAbstractButton* m_loadMoreButton = nullptr;
    QWidget* m_loadMoreSpinner = nullptr;
    CCPrimaryButton* m_addButton = nullptr;
};
