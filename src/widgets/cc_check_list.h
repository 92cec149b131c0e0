#pragma once
// The painted list of tickable people and groups (the contact picker, the recipient lists of the
// wizard and the bulk chooser): one model, one delegate, one view, never a widget per row, so tens
// of thousands of rows scroll like ten.
//  - Rows come in display order; consecutive rows with the same section name stand under one header
//    ("A", "B", ... "#"), which stays pinned at the top while its rows scroll under it.
//  - The model filters by a query (each row's lower-cased name prepared once), holds the ticks in
//    the order they were made, and ticks or unticks all shown rows at once.
//  - Every item's height is known without laying it out: a header, a row with or without a second
//    line, and the free space after the last row.
// Rows are painted with CCCheckableListTile's painting, its avatar and its tick box.
#include "theme/app_colors.h"

#include <QAbstractListModel>
#include <QHash>
#include <QListView>
#include <QSet>
#include <QStringList>
#include <QStyledItemDelegate>
#include <vector>

// A small badge after a row's name (a reputation band: "🔥 Active").
struct CCCheckListBadge {
    QString text;
    QColor color;
    bool operator==(const CCCheckListBadge&) const = default;
};

struct CCCheckListRow {
    enum class Kind { Contact, Group };
    QString key;         // what a tick stores (a phone, a group id); unique in the list
    QString title;       // the name
    QString subtitle;    // the monospaced second line (a phone); "" for none
    Kind kind = Kind::Contact;
    QColor tone = AppColors::gold;   // the contact avatar's tint
    QString section;     // the header the row stands under; "" for none
    int order = -1;      // where select-all puts it among new ticks (the source order); -1: its position
    bool tickable = true;  // false: listed, drawn faded, never ticked (a row that could not be read)
};

class CCCheckListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum class ItemKind { Header, Row, Footer };
    enum Role { ItemKindRole = Qt::UserRole + 1, KeyRole, SelectedRole };

    explicit CCCheckListModel(QObject* parent = nullptr);

    // Replaces the rows; ticks whose keys remain are kept.
    void setRows(QList<CCCheckListRow> rows);
    const QList<CCCheckListRow>& rows() const { return m_rows; }
    // Shows the rows whose lower-cased name contains the lower-cased query, or (people only) whose
    // second line contains it as stored; "" shows all. The query is used as typed (not trimmed).
    void setQuery(const QString& query);
    QString query() const { return m_query; }
    // Badges by key (rows without an entry lose theirs); repaints the rows, heights do not change.
    void setBadges(const QHash<QString, CCCheckListBadge>& badges);
    CCCheckListBadge badgeOf(const QString& key) const { return m_badges.value(key); }
    // The free space after the last row (room above a bar that floats over the list's end).
    void setFooterHeight(int pixels);

    // Ticks, in the order they were made.
    QStringList selectedKeys() const { return m_selected; }
    void setSelectedKeys(const QStringList& keys);
    bool isSelected(const QString& key) const { return m_selectedSet.contains(key); }
    void toggle(const QString& key);
    // When every shown tickable row is ticked (and one is shown), unticks exactly those; otherwise
    // ticks the shown rows not yet ticked, appended in their source order. Ticks of hidden rows stay.
    void toggleAllShown();
    int shownRowCount() const { return int(m_shown.size()); }
    int shownTickableCount() const;
    int shownSelectedCount() const;

    ItemKind kindAt(int item) const;
    // The row of a Row item; the header text of a Header item.
    const CCCheckListRow& rowAt(int item) const;
    QString headerAt(int item) const;
    // The Header item above an item (-1 when it has none), and the item of a key (-1 when hidden).
    int headerItemFor(int item) const;
    int itemOfKey(const QString& key) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

signals:
    void selectionChanged();

private:
    struct Item {
        ItemKind kind;
        int row;      // index into m_rows (Row), or of the section's first row (Header)
        int header;   // the header item above (-1 for none)
    };
    void rebuild();
    void repaintKeys(const QStringList& keys);
    static bool matches(const CCCheckListRow& row, const QString& lowerTitle, const QString& needle);

    QList<CCCheckListRow> m_rows;
    std::vector<QString> m_lowerTitles;   // prepared once per row
    QString m_query;
    QString m_needle;
    std::vector<int> m_shown;             // rows shown, in display order
    std::vector<Item> m_items;
    QHash<QString, int> m_itemOfKey;
    QHash<QString, CCCheckListBadge> m_badges;
    QStringList m_selected;
    QSet<QString> m_selectedSet;
    QSet<QString> m_locked;               // keys of rows that cannot be ticked
    int m_footer = 0;
};

class CCCheckListDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static constexpr qreal sideInset = 12;
    static constexpr qreal headerHeight = 30;
    static constexpr qreal avatarSize = 44;
    static qreal rowHeight(bool withSubtitle);
    static QSizeF badgeSize(const CCCheckListBadge& badge);

    // The painting, for tests and the pinned header.
    static void paintHeader(QPainter& painter, const QRectF& rect, const QString& text, Qt::LayoutDirection direction);
    static void paintRow(QPainter& painter, const QRectF& rect, const CCCheckListRow& row, bool selected,
                         const CCCheckListBadge& badge, Qt::LayoutDirection direction);
    static void paintBadge(QPainter& painter, const QRectF& rect, const CCCheckListBadge& badge);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

class CCCheckListView : public QListView {
    Q_OBJECT
public:
    explicit CCCheckListView(CCCheckListModel* model, QWidget* parent = nullptr);
    CCCheckListModel* checkModel() const { return m_model; }
    // The header drawn pinned at the top right now ("" when none).
    QString pinnedHeader() const;

signals:
    // A row was tapped (or Space pressed on it); the model has already flipped its tick.
    void toggled(const QString& key);

protected:
    void paintEvent(QPaintEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void activate(const QModelIndex& index);
    // The header item to pin and how far it is pushed up by the next section's header.
    std::pair<int, int> pinned() const;

    CCCheckListModel* m_model;
};
