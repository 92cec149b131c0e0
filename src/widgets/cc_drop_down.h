#pragma once
// The drop-down field of the business forms: a dense cream field with a hairline outline (gold
// while focused or open) showing the current choice, which opens a menu of at most 350 px under
// it, or over it when the window has no room below (inside the window either way). With a search label the menu starts with a search field; the list then shows the entries
// whose label contains the typed text (both lower-cased, in entry order) once typing has paused
// for the filter delay, and "No data found" when none does. A value that is not among the entries
// is still shown as the current choice.
// The getters hand out guarded children, which needs their full types.
#include <QAbstractButton>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <optional>

class QStackedLayout;
class QStringListModel;

class CCDropDown : public QAbstractButton {
    Q_OBJECT
public:
    struct Entry {
        QString value;  // what is stored and handed to the screen
        QString label;  // what the menu and the field show
    };
    struct Options {
        QList<Entry> entries;
        QString value;          // the current choice; "" shows the hint
        QString hint;
        bool monospace = false;  // the field shows the choice in the monospace style
        std::optional<QString> searchLabel;  // given: the menu has a search field with this label
        std::function<void(const QString& value)> onChanged;  // a row was chosen
        int filterDelayMs = 1000;  // the pause after the last keystroke before the list filters
    };

    explicit CCDropDown(Options options, QWidget* parent = nullptr);
    ~CCDropDown() override;

    // The time zone field: the time zone table as entries, in monospace, searched by
    // "Search a timezone".
    static Options timeZoneOptions(const QString& value, const QString& hint,
                                   std::function<void(const QString&)> onChanged);
    // Entries whose value is also their label.
    static QList<Entry> entriesOf(const QStringList& values);

    const Options& options() const { return m_options; }
    void setOptions(Options options);
    void setValue(const QString& value);
    // The text the closed field shows: the current entry's label, the value itself when it is not
    // an entry, else the hint.
    QString shownText() const;
    bool showsHint() const { return m_options.value.isEmpty(); }

    // The indexes of the entries whose label contains the query (lower-cased both, not trimmed), in
    // order; all of them for an empty query.
    static QList<int> matching(const QList<Entry>& entries, const QString& query);

    void openMenu();
    void closeMenu();
    // While the menu is open (else null): the menu, its search field and its list.
    QFrame* menu() const { return m_menu; }
    QLineEdit* searchInput() const { return m_search; }
    QListView* listView() const { return m_list; }
    QLabel* noDataLabel() const { return m_noData; }
    QTimer* filterTimer() const { return m_filterTimer; }
    // The labels the open menu lists right now.
    QStringList shownLabels() const;
    // Chooses the row at a position of the shown list, as a tap on it does.
    void chooseRow(int row);

    // Where the open menu stands (global coordinates): under the field when `wanted` fits there,
    // else over it when it fits there, else on the roomier side cut to its room; always inside
    // `bounds` (the window), aligned with the field's leading edge. `above` given keeps that side
    // (a menu that shrinks as it filters stays where it opened). The side taken goes to `tookAbove`.
    static QRect menuGeometry(const QRect& field, QSize wanted, const QRect& bounds, Qt::LayoutDirection direction,
                              std::optional<bool> above = std::nullopt, bool* tookAbove = nullptr);

    static constexpr int kMenuMaxHeight = 350;
    static constexpr int kMenuGap = 4;
    static constexpr int kNoDataHeight = 70;
    static constexpr qreal kRadius = 13;
    static void paintField(QPainter& painter, const QRectF& box, const Options& options, const QString& text,
                           bool highlighted);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyFilter();
    void fitMenu();
    // The window's rectangle on its screen, in global coordinates: what the menu stays inside.
    QRect menuBounds() const;

    Options m_options;
    QList<int> m_shown;  // entry indexes of the rows the open menu lists
    QPointer<QFrame> m_menu;
    QPointer<QLineEdit> m_search;
    QPointer<QListView> m_list;
    QPointer<QLabel> m_noData;
    QPointer<QStackedLayout> m_stack;
    QPointer<QTimer> m_filterTimer;
    QStringListModel* m_model = nullptr;
    std::optional<bool> m_menuAbove;  // the side the open menu took
};
