#pragma once
// The inbox's painted conversation list. A model over the inbox state's rows (those a search leaves
// visible, then a spinner item while rows remain to load, then the free space under the list), a
// delegate that paints each row, and a view that follows a row's horizontal drag for the swipe that
// deletes it. No widget per row: thousands of rows scroll as smoothly as ten.
#include "model/conversation.h"
#include "model/held_optional.h"
#include "model/instance_ai_state.h"
#include "pages/v2/row_offsets.h"
#include "provider/inbox_provider.h"
#include "widgets/cc_paint.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QHash>
#include <QListView>
#include <QPointer>
#include <QRectF>
#include <QSet>
#include <QStyledItemDelegate>
#include <functional>
#include <optional>
#include <vector>

class QTimer;
class QVariantAnimation;

class InboxListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum class Kind { Row, Spinner, Footer };
    enum Role { KindRole = Qt::UserRole + 1, KeyRole };

    explicit InboxListModel(InboxProvider* inbox, QObject* parent = nullptr);

    InboxProvider* inbox() const { return m_inbox; }
    // The search query as typed; rows are matched against its trimmed, lower-cased form.
    void setQuery(const QString& query);
    QString query() const { return m_query; }
    // The free space under the last item.
    void setFooterHeight(int pixels);
    int footerHeight() const { return m_footer; }

    int visibleCount() const { return m_rows; }
    bool showsSpinner() const { return m_spinner; }
    Kind kindAt(int row) const;
    // The conversation of a row item (row < visibleCount()).
    Conversation conversationAt(int row) const;
    // The inbox's compact row of a row item, without making its conversation; null for another item.
    const InboxRow* inboxRowAt(int row) const;
    // A number that a row item keeps until its conversation changes (a move keeps it), so that what
    // is drawn of the row can be kept with it.
    quint64 revisionAt(int row) const;
    // The item of the visible row with this key, or -1.
    int rowOfKey(const QString& key) const;
    // The height of an item, known without laying its row out.
    int heightAt(int row) const;
    // Where an item's band begins (the heights of the items above it; row == rowCount() gives the
    // whole list's height), and the item whose band holds `y` (-1 outside every band).
    qint64 offsetAt(int row) const;
    int itemAtOffset(qint64 y) const;
    // The age text of a row item at `nowMs` (milliseconds since the epoch); its time was read once,
    // when the row last changed.
    QString ageTextAt(int row, qint64 nowMs) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
signals:
    // A row item's height changed with its data (dataChanged follows); the items below it moved.
    void itemHeightChanged(int row);

public:
    QModelIndex index(int row, int column = 0, const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // The trimmed, lower-cased query that rows are matched against ("" shows every row).
    static QString needleOf(const QString& query);
    // Whether a row is visible for a needle: its lower-cased name, its phone as stored, its
    // lower-cased handle or its lower-cased last message contains it.
    static bool matches(const Conversation& conversation, const QString& needle);

private:
    // What the list needs of an inbox row besides the row (which holds its time, read once), made once
    // each time the row changes; one per row, so kept to two words. A row whose searched texts
    // lower-case character by character (nearly all) is matched against its own texts, folding them
    // while comparing; only another row keeps a lower-cased copy.
    struct Prepared {
        HeldOptional<QString> lowered;  // the searched texts lower-cased, apart by U+0000; see above
        quint32 revision = 0;           // new with every preparation
    };
    static Prepared prepare(const InboxRow& row);
    static int heightOf(const InboxRow& row);
    bool matchesPrepared(int inboxRow, const Prepared& p) const;

    // Follow one change of the inbox's rows with the matching item signals: Qt's "about to" half
    // before the rows move, the rest once they have.
    void before(const InboxProvider::RowsChange& change);
    void after(const InboxProvider::RowsChange& change);
    // Takes every row again (a reset of the inbox's rows, a new needle), inside a model reset or not.
    void rebuild();
    void take();
    // Decides again which prepared rows show: all of them, or when narrowing (a needle that contains
    // the one before) only those shown now.
    void filter(bool narrowing);
    // Shows or hides the paging spinner as the inbox's state says.
    void followSpinner();
    bool filtering() const { return !m_needle.isEmpty(); }
    // The inbox row of an item, and the item of an inbox row (-1 when filtered out).
    int inboxRowOf(int row) const { return filtering() ? m_prepared.rowOfItem(row) : row; }
    int itemOf(int inboxRow) const;
    // Where a filtered inbox row would stand among the items.
    int insertionItemOf(int inboxRow) const;
    // Whether an inbox row matches the needle, and whether it is among the items now.
    bool visibleRow(int inboxRow) const;
    bool shownRow(int inboxRow) const;
    // The items [first, last) that show the inbox rows [first, first + count).
    std::pair<int, int> itemsOf(int first, int count) const;

    QPointer<InboxProvider> m_inbox;
    QString m_query;
    QString m_needle;
    // One per inbox row, in its order, with its height and whether the needle shows it: where each
    // item stands is read from here, whatever moves.
    RowOffsets<Prepared> m_prepared;
    mutable QHash<qint64, QString> m_dates;  // local dates ("Mar 5") of the times shown so far
    int m_rows = 0;
    bool m_spinner = false;
    int m_footer = 96;
    // The item signal that before() opened and after() closes, and what it knew of a moved row.
    enum class Open { None, Reset, Move, Insert, Remove } m_open = Open::None;
    bool m_movedShown = false;
    int m_movedTo = 0;
};

class InboxRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // Outer spacing of a row: the list's side inset and the gap under each row.
    static constexpr qreal kSideInset = 18;
    static constexpr qreal kGap = 10;
    static constexpr qreal kSpinnerItem = 44;

    // Where the parts of one row stand, and what they read.
    struct RowLayout {
        QRectF panel;
        QRectF avatar;
        QRectF camera;     // Instagram only
        QRectF name;
        QRectF age;
        QRectF secondary;  // empty when the row has no second line
        QRectF message;
        QRectF draftChip;  // empty without a pending draft
        QRectF modeBadge;
        QRectF unreadBadge;  // empty without unread messages
        QString ageText;
        QString secondaryText;
        QString messageText;
        Qt::LayoutDirection messageDirection = Qt::LeftToRight;
        QString modeText;
        QColor modeColor;
        QString unreadText;
    };

    // What the painting depends on besides the row.
    struct Look {
        InstanceAiState ai;
        std::optional<QString> selectedKey;
        QDateTime now;
        QImage picture;  // the avatar's picture; null: initials
        std::optional<QString> ageText = std::nullopt;  // given: shown instead of the age at `now`
    };

    InboxRowDelegate(InboxListModel* model, QWidget* view);

    void setSelectedKey(std::optional<QString> key);
    const std::optional<QString>& selectedKey() const { return m_selectedKey; }
    // The row being swiped (by key) and how far it is drawn from its place.
    void setSwipe(const QString& key, qreal offset);
    QString swipeKey() const { return m_swipeKey; }
    qreal swipeOffset() const { return m_swipeOffset; }
    void setSpinnerAngle(qreal degrees) { m_spinnerAngle = degrees; }
    // "Now" for the ages (the clock by default).
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }
    // Read once per paint of the view, so that painting a row asks no clock and no time zone; the
    // viewport's height bounds the row pictures kept (a few screens of rows).
    void takeNow(int viewportHeight = 0);
    // The rows' pictures kept, and forgetting them (while the list is hidden).
    qsizetype pictureCount() const { return m_pictured.size(); }
    void forgetPictures()
    {
        m_pictures.clear();
        m_pictured.clear();
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The height of a row item (its panel and the gap under it): one of two, by whether the row has a
    // second line.
    static int rowHeight(const Conversation& conversation);
    static int rowHeight(bool twoLines);
    // Whether the row shows a second line (an Instagram handle that says more than the name).
    static bool hasSecondLine(const Conversation& conversation);
    static RowLayout layout(const QRectF& item, const Conversation& conversation, const InstanceAiState& ai,
                            const QDateTime& now, Qt::LayoutDirection direction = Qt::LeftToRight);
    static RowLayout layout(const QRectF& item, const Conversation& conversation, const InstanceAiState& ai,
                            const QString& ageText, Qt::LayoutDirection direction = Qt::LeftToRight);
    // With `texts`, the row's texts are laid out once there and drawn again from it.
    static void paintRow(QPainter& painter, const QRectF& item, const Conversation& conversation, const Look& look,
                         Qt::LayoutDirection direction = Qt::LeftToRight, CCPaint::Texts* texts = nullptr);
    // The rose panel behind a row being swiped, with the delete glyph and "Delete" at its trailing end.
    static void paintSwipeBackground(QPainter& painter, const QRectF& panel, Qt::LayoutDirection direction);

    // The age of the last message: "" when absent or unreadable, "now" under a minute (and for a time
    // to come), then minutes "5m", hours "3h", days "2d", and from 7 days the local date "Mar 5".
    static QString ageText(const std::optional<QString>& lastMessageAt, const QDateTime& now);
    // The same from times read once: `localDate` gives the local date's text when it is needed.
    static QString ageText(qint64 atMs, qint64 nowMs, const std::function<QString()>& localDate);
    // The text of an instant's local date ("Mar 5").
    static QString dateText(qint64 atMs);
    // Reads a time as the backend writes it (ISO 8601, with or without milliseconds).
    static std::optional<qint64> readTime(const QString& text);
    // The row's tone: by the UTF-16 units of its conversation id (Instagram) or phone, gold when empty.
    static QColor identityColor(const Conversation& conversation);
    // The last line's text: "—" for an empty message, "✨ " before an automatic reply without a draft.
    static QString messageText(const Conversation& conversation);
    // The avatar's address: the Instagram avatar's, or the customer's cached one; "" for none.
    QString pictureUrl(const Conversation& conversation) const;

private:
    QImage pictureFor(const QString& url) const;
    QString pictureUrl(const InboxRow& row) const;
    // Draws a row item from its kept picture, made again when anything it shows has changed; a row
    // drawn for the first time is drawn directly. False where a picture would not land on whole
    // device pixels: the caller then paints the row.
    bool paintPictured(QPainter& painter, const QRectF& item, int row, const InboxRow& compact,
                       Qt::LayoutDirection direction) const;
    void trimPictures() const;
    // What a row item is drawn with besides its conversation: the AI switches, the selection, its
    // age as now shown and its avatar's picture.
    Look lookAt(int row, const InboxRow& compact) const;

    // A row as it was last drawn: a live change moves every row below it, and a moved row is drawn
    // again from its picture rather than painted afresh (panel, avatar, texts and badges).
    struct RowPicture {
        QImage image;  // the panel grown by the avatar glow's reach; null until drawn a second time
        quint64 revision = 0;
        QSizeF item;
        qreal ratio = 1;
        Qt::LayoutDirection direction = Qt::LeftToRight;
        bool selected = false;
        InstanceAiState ai;
        QString ageText;
        qint64 picture = 0;  // the avatar picture's cacheKey; 0 for the initials
        quint64 used = 0;    // the paint that last drew it
    };

    InboxListModel* m_model;
    QPointer<QWidget> m_view;
    std::optional<QString> m_selectedKey;
    QString m_swipeKey;
    qreal m_swipeOffset = 0;
    qreal m_spinnerAngle = 0;
    std::function<QDateTime()> m_clock;
    qint64 m_nowMs = 0;
    mutable QSet<QString> m_requested;  // picture addresses already asked for
    mutable CCPaint::Texts m_texts;      // the shown rows' texts, laid out
    // By the inbox's row, which stays in place while its conversation moves and changes.
    mutable QHash<const InboxRow*, RowPicture> m_pictures;
    // The rows of m_pictures whose picture is made, a few screens of them: a list scrolled through
    // notes a thousand rows, which a live change would otherwise look through for the oldest picture.
    mutable QList<const InboxRow*> m_pictured;
    quint64 m_paints = 0;
    int m_pictureCap = 24;
};

// Lays its items out from the model's offsets rather than measuring every item, as a list view of rows
// of several heights does at each change: a move, an insert or a new page costs what it shows.
// Scrolled by the pixel, never sideways; no selection, no keyboard of its own. A list view still, for
// what reads it as one (accessibility, style sheets); its own layout is never run.
class InboxListView : public QListView {
    Q_OBJECT
public:
    explicit InboxListView(InboxListModel* model, QWidget* parent = nullptr);
    ~InboxListView() override;

    InboxListModel* inboxModel() const { return m_model; }
    InboxRowDelegate* rowDelegate() const { return m_delegate; }
    // The rectangle of the row panel of item `row`, in viewport coordinates.
    QRect panelRect(int row) const;
    bool isSwiping() const { return !m_swipeKey.isEmpty(); }
    // Repaints the rows on screen whose key (InboxPage::keyOf) is one of `keys`, with what their
    // drawing reaches past their bands.
    void updateRowsKeyed(const QStringList& keys);

    QRect visualRect(const QModelIndex& index) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    QModelIndex indexAt(const QPoint& point) const override;
    void doItemsLayout() override;

signals:
    // A tap on a row.
    void rowTapped(const Conversation& conversation);
    // A swipe past the threshold, once the row has slid out.
    void rowSwiped(const Conversation& conversation);
    // The scroll position changed, or the wheel asked to scroll where the list cannot move.
    void scrolled();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

    QModelIndex moveCursor(CursorAction, Qt::KeyboardModifiers) override { return {}; }
    int horizontalOffset() const override { return 0; }
    int verticalOffset() const override;
    bool isIndexHidden(const QModelIndex&) const override { return false; }
    void setSelection(const QRect&, QItemSelectionModel::SelectionFlags) override {}
    QRegion visualRegionForSelection(const QItemSelection&) const override { return {}; }
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles = QList<int>()) override;

private:
    void setOffset(qreal offset);
    void settle(qreal target, bool dismissing);
    void updateSpinner();
    void resetSwipe();

    InboxListModel* m_model;
    InboxRowDelegate* m_delegate;
    QTimer* m_spinnerTimer = nullptr;
    qreal m_spinAngle = 0;
    QPointer<QVariantAnimation> m_settle;
    // The press and the drag it became.
    QPoint m_pressPos;
    QString m_pressKey;
    bool m_pressed = false;
    QString m_swipeKey;
    qreal m_offset = 0;
    qreal m_swipeWidth = 0;
};
