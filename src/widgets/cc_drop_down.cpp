/*
 * Shows a field that opens a popup list of entries, with an optional search that filters after a
 * pause. openMenu builds the popup, applyFilter turns the search text into m_shown, and fitMenu
 * sizes and places the result. A row of the list is a position in m_shown, which holds indexes
 * into m_options.entries, and chooseRow follows that path back to a value. The choice is only
 * reported through onChanged; the field changes when its owner calls setValue. The popup deletes
 * itself on closing, so pointers into it are guarded or cleared by hand.
 */
#include "widgets/cc_drop_down.h"

#include "model/time_zones.h"
#include "theme/app_colors.h"
#include "theme/app_type.h"
#include "theme/icons.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QScreen>
#include <QStackedLayout>
#include <QStringListModel>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace {

constexpr int kInsetX = 12;
constexpr int kFieldHeight = 44;  // dense
constexpr int kRowHeight = 40;
constexpr int kGlyph = 16;
constexpr int kPad = 8;

// One name per row in the body style, a soft gold band under the pointer; the current choice
// carries no mark.
class RowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The height must stay the one fitMenu multiplies by, or the menu would be sized for other
    // rows than it shows.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {0, kRowHeight}; }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        painter->save();
        // Selected counts as well, so a row reached with the keyboard gets the same band as one
        // under the pointer.
        if (option.state & (QStyle::State_MouseOver | QStyle::State_Selected))
            painter->fillRect(option.rect, AppColors::goldSplash);
        const TextStyle body = AppType::body();
        painter->setFont(body.font());
        painter->setPen(AppColors::ink);
        const QRect text = option.rect.adjusted(kInsetX + 4, 0, -kInsetX, 0);
        const QString label = index.data().toString();
        painter->drawText(text, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                          QFontMetrics(body.font()).elidedText(label, Qt::ElideRight, text.width()));
        painter->restore();
    }
};

// The menu's search field: outlined like the closed field.
class MenuSearch : public QLineEdit {
public:
    explicit MenuSearch(QWidget* parent) : QLineEdit(parent)
    {
        setFrame(false);
        setTextMargins(kInsetX, 0, kInsetX, 0);
        setFont(AppType::body().font());
        setFixedHeight(kFieldHeight);
        QPalette palette = this->palette();
        // The base class paints after the panel below, and an opaque base would cover that panel.
        palette.setColor(QPalette::Base, Qt::transparent);
        palette.setColor(QPalette::Text, AppColors::ink);
        palette.setColor(QPalette::PlaceholderText, AppColors::muted);
        setPalette(palette);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        {
            // The inner block ends this painter before the base class opens its own, since a
            // widget may have only one active painter at a time.
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(QPen(hasFocus() ? AppColors::gold : AppColors::hairline, 1));
            p.setBrush(AppColors::panel);
            // The outline is inset by half a pixel so that the 1 px pen falls on whole pixels, and
            // the radius shrinks with it, from 13 to 12.5.
            const qreal r = CCDropDown::kRadius - 0.5;
            p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), r, r);
        }
        QLineEdit::paintEvent(event);
    }
};

// The menu's sheet: paper cream with a hairline edge.
class MenuFrame : public QFrame {
public:
    // A popup closes on a press outside it, and the attribute then deletes it. It has no parent,
    // so the destructor of CCDropDown must delete a menu that is still open.
    MenuFrame() : QFrame(nullptr, Qt::Popup | Qt::FramelessWindowHint) { setAttribute(Qt::WA_DeleteOnClose); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setPen(QPen(AppColors::hairline, 1));
        p.setBrush(AppColors::paper);
        p.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }
};

} // namespace

CCDropDown::CCDropDown(Options options, QWidget* parent) : QAbstractButton(parent), m_options(std::move(options))
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // A mouse click and the space bar both arrive as clicked.
    connect(this, &QAbstractButton::clicked, this, &CCDropDown::openMenu);
    setAccessibleName(shownText());
}

CCDropDown::~CCDropDown()
{
    if (!m_menu) return;
    // Must come before the delete: the destroyed handler would otherwise touch members and call
    // update() on a widget that is itself being destroyed.
    disconnect(m_menu, nullptr, this, nullptr);
    delete m_menu.data();
}

CCDropDown::Options CCDropDown::timeZoneOptions(const QString& value, const QString& hint,
                                                std::function<void(const QString&)> onChanged)
{
    // Built on the first call and shared by all later ones; copying a QList shares its data until
    // one side changes.
    static const QList<Entry> entries = entriesOf(TimeZones::names());
    Options o;
    o.entries = entries;
    o.value = value;
    o.hint = hint;
    o.monospace = true;
    o.searchLabel = QStringLiteral("Search a timezone");
    o.onChanged = std::move(onChanged);
    return o;
}

QList<CCDropDown::Entry> CCDropDown::entriesOf(const QStringList& values)
{
    QList<Entry> out;
    out.reserve(values.size());
    for (const QString& v : values) out.append({v, v});
    return out;
}

void CCDropDown::setOptions(Options options)
{
    m_options = std::move(options);
    setAccessibleName(shownText());
    update();
}

// Does not call onChanged, so a screen can set the choice back from its handler without a loop.
void CCDropDown::setValue(const QString& value)
{
    m_options.value = value;
    setAccessibleName(shownText());
    update();
}

// An empty value means the hint even if an entry has an empty value. When two entries share a
// value, the label of the first is shown.
QString CCDropDown::shownText() const
{
    if (m_options.value.isEmpty()) return m_options.hint;
    for (const Entry& e : m_options.entries)
        if (e.value == m_options.value) return e.label;
    return m_options.value;
}

// With the labels "Europe/Berlin" and "Asia/Tokyo", the query "TOK" gives {1} and "o" gives {0,
// 1}. Blanks in the query count as text.
QList<int> CCDropDown::matching(const QList<Entry>& entries, const QString& query)
{
    QList<int> out;
    const QString needle = query.toLower();
    for (int i = 0; i < int(entries.size()); ++i)
        if (needle.isEmpty() || entries[i].label.toLower().contains(needle)) out << i;
    return out;
}

void CCDropDown::openMenu()
{
    // Closing deletes the menu only once control is back in the event loop, so m_menu can still be
    // set for a moment after closeMenu, and opening does nothing until then.
    if (m_menu) return;
    auto* menu = new MenuFrame;
    menu->setObjectName(QStringLiteral("dropDownMenu"));
    auto* column = new QVBoxLayout(menu);
    column->setContentsMargins(kPad, kPad, kPad, kPad);
    column->setSpacing(kPad);

    if (m_options.searchLabel) {
        m_search = new MenuSearch(menu);
        m_search->setPlaceholderText(*m_options.searchLabel);
        m_search->setAccessibleName(*m_options.searchLabel);
        column->addWidget(m_search);
        // A child of the menu, so closing during the pause also drops the pending filter run.
        m_filterTimer = new QTimer(menu);
        m_filterTimer->setSingleShot(true);
        m_filterTimer->setTimerType(Qt::PreciseTimer);  // the pause is a promise to the operator
        m_filterTimer->setInterval(std::max(0, m_options.filterDelayMs));
        // Every keystroke restarts the pause; the list filters only when it runs out.
        connect(m_search, &QLineEdit::textEdited, m_filterTimer, qOverload<>(&QTimer::start));
        connect(m_filterTimer, &QTimer::timeout, this, &CCDropDown::applyFilter);
        m_search->installEventFilter(this);
    }

    auto* stack = new QStackedLayout;
    m_stack = stack;
    m_list = new QListView(menu);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setItemDelegate(new RowDelegate(m_list));
    // Spares the view from measuring each row; allowed because the delegate gives every row the
    // same height.
    m_list->setUniformItemSizes(true);
    m_list->setMouseTracking(true);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setAutoFillBackground(false);
    m_model = new QStringListModel(m_list);
    m_list->setModel(m_model);
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex& index) { chooseRow(index.row()); });
    connect(m_list, &QListView::activated, this, [this](const QModelIndex& index) { chooseRow(index.row()); });
    m_noData = new QLabel(QStringLiteral("No data found"), menu);
    m_noData->setAlignment(Qt::AlignCenter);
    m_noData->setFixedHeight(kNoDataHeight);
    m_noData->setFont(AppType::body().font());
    QPalette muted = m_noData->palette();
    muted.setColor(QPalette::WindowText, AppColors::muted);
    m_noData->setPalette(muted);
    stack->addWidget(m_list);
    stack->addWidget(m_noData);
    column->addLayout(stack, 1);

    // Set before applyFilter, which returns at once without a menu.
    m_menu = menu;
    // Forgets the side of the previous menu, so that this one chooses afresh.
    m_menuAbove.reset();
    connect(menu, &QObject::destroyed, this, [this] {
        // Unlike the guarded pointers, m_model is a plain one and would dangle here, and
        // shownLabels and applyFilter rely on it being null when no menu exists. The repaint takes
        // the gold outline away.
        m_model = nullptr;
        m_shown.clear();
        update();
    });
    applyFilter();  // sizes and places the menu
    menu->show();
    if (m_search) m_search->setFocus();
    else m_list->setFocus();
    update();
}

void CCDropDown::closeMenu()
{
    if (m_menu) m_menu->close();
}

// Runs once on opening and then after each pause in typing. If m_shown becomes {2, 5}, row 1 of
// the list stands for entry 5.
void CCDropDown::applyFilter()
{
    if (!m_menu || !m_model) return;
    m_shown = matching(m_options.entries, m_search ? m_search->text() : QString());
    QStringList labels;
    labels.reserve(m_shown.size());
    for (int i : m_shown) labels << m_options.entries[i].label;
    m_model->setStringList(labels);
    if (m_shown.isEmpty()) m_stack->setCurrentWidget(m_noData);
    else m_stack->setCurrentWidget(m_list);
    fitMenu();
}

// With a search field, three rows need 16 + 52 + 120 = 188 px and no match needs 138. Eight rows
// would need 388, so the menu stops at 350 and the list scrolls.
void CCDropDown::fitMenu()
{
    const int searchHeight = m_search ? kFieldHeight + kPad : 0;
    const int listHeight = m_shown.isEmpty() ? kNoDataHeight : int(m_shown.size()) * kRowHeight;
    const int height = std::min(kMenuMaxHeight, 2 * kPad + searchHeight + listHeight);
    bool above = false;
    const QRect place = menuGeometry(QRect(mapToGlobal(QPoint(0, 0)), size()), QSize(std::max(width(), 200), height),
                                     menuBounds(), layoutDirection(), m_menuAbove, &above);
    // Kept for the next filter run, so a menu that gets shorter does not jump to the other side of
    // the field.
    m_menuAbove = above;
    m_menu->setFixedSize(place.size());
    m_menu->move(place.topLeft());
}

QRect CCDropDown::menuBounds() const
{
    const QWidget* host = window();
    QRect bounds(host->mapToGlobal(QPoint(0, 0)), host->size());
    if (const QScreen* screen = host->screen()) {
        const QRect available = screen->availableGeometry();
        // A window wholly off the available area keeps its own rectangle, as the intersection
        // would be empty and leave no room at all.
        if (bounds.intersects(available)) bounds &= available;
    }
    return bounds;
}

// Take bounds from 0 to 599 and a field 44 high. With its top at 100 there are 452 px below, so a
// menu of 350 starts at y = 148. With its top at 400 only 152 px remain below but 396 above, so
// the menu starts at y = 46 and ends 4 px over the field.
QRect CCDropDown::menuGeometry(const QRect& field, QSize wanted, const QRect& bounds, Qt::LayoutDirection direction,
                               std::optional<bool> above, bool* tookAbove)
{
    const int roomBelow = bounds.bottom() - (field.bottom() + kMenuGap);
    const int roomAbove = (field.top() - kMenuGap) - bounds.top();
    // The upper side is taken only when the menu does not fit below and either fits above or has
    // more room there; equal room goes below.
    if (!above) above = wanted.height() > roomBelow && (wanted.height() <= roomAbove || roomAbove > roomBelow);
    if (tookAbove) *tookAbove = *above;
    // Cut to its side's room, but never below a search field and a row: in a window too short for
    // that, the menu rather covers the field than shows nothing to choose.
    const int floor = std::min(wanted.height(), kFieldHeight + kRowHeight + 3 * kPad);
    // The order matters: cut to the side's room, raise to the floor of at most 108, then limit to
    // the bounds. With 60 px of room a menu of 350 becomes 108 high, and the clamp of y pushes it
    // over the field.
    const int height = std::min(bounds.height(), std::max(floor, std::min(wanted.height(), *above ? roomAbove : roomBelow)));
    const int width = std::min(wanted.width(), bounds.width());
    // QRect::right() is the last pixel inside, hence the + 1 to line up the right edges.
    int x = direction == Qt::RightToLeft ? field.right() + 1 - width : field.left();
    // std::clamp needs its lower limit not to exceed the upper one, which holds because the width
    // was cut to the bounds first. The same goes for y and the height.
    x = std::clamp(x, bounds.left(), bounds.right() + 1 - width);
    int y = *above ? field.top() - kMenuGap - height : field.bottom() + 1 + kMenuGap;
    y = std::clamp(y, bounds.top(), bounds.bottom() + 1 - height);
    return {x, y, width, height};
}

QStringList CCDropDown::shownLabels() const { return m_model ? m_model->stringList() : QStringList(); }

void CCDropDown::chooseRow(int row)
{
    if (row < 0 || row >= m_shown.size()) return;
    // Copied out first, because the handler may replace m_options and with it the entries.
    const QString value = m_options.entries[m_shown[row]].value;
    closeMenu();
    // The screen stores the choice and sets it back (setValue), as with every control here.
    if (m_options.onChanged) m_options.onChanged(value);
}

bool CCDropDown::eventFilter(QObject* watched, QEvent* event)
{
    // Down from the search field walks into the list. The event's kind is tested first: the field
    // sends focus events while it is torn down, when it is no longer a line edit to compare with.
    if (event->type() == QEvent::KeyPress && watched == m_search && m_list) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // With no rows the key passes on and the focus stays in the search field.
        if (key->key() == Qt::Key_Down && !m_shown.isEmpty()) {
            m_list->setFocus();
            m_list->setCurrentIndex(m_model->index(0));
            return true;
        }
    }
    return QAbstractButton::eventFilter(watched, event);
}

// The hint style depends on options.value and not on the text, so a value without an entry is
// still drawn as a real choice.
void CCDropDown::paintField(QPainter& painter, const QRectF& box, const Options& options, const QString& text,
                            bool highlighted)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(highlighted ? AppColors::gold : AppColors::hairline, 1));
    painter.setBrush(AppColors::panel);
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), kRadius - 0.5, kRadius - 0.5);
    const bool hint = options.value.isEmpty();
    const TextStyle style = hint ? AppType::body().withColor(AppColors::muted)
                                 : (options.monospace ? AppType::mono().withColor(AppColors::ink) : AppType::body());
    painter.setFont(style.font());
    painter.setPen(style.color.isValid() ? style.color : AppColors::ink);
    // In a box 240 wide the text runs from 12 to 206 and the glyph from 212 to 228, which leaves a
    // gap of 6 between them.
    const QRectF textBox = box.adjusted(kInsetX, 0, -(kInsetX + kGlyph + 6), 0);
    painter.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                     QFontMetricsF(style.font()).elidedText(text, Qt::ElideRight, textBox.width()));
    const QRectF glyph(box.right() - kInsetX - kGlyph, box.center().y() - kGlyph / 2.0, kGlyph, kGlyph);
    Icons::paint(painter, glyph, Icon::chevronDown, kGlyph, AppColors::muted);
    painter.restore();
}

QSize CCDropDown::sizeHint() const { return {240, kFieldHeight}; }
QSize CCDropDown::minimumSizeHint() const { return {120, kFieldHeight}; }

void CCDropDown::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The outline stays gold while the menu is open, even though the focus has then moved into the
    // popup.
    paintField(p, QRectF(rect()), m_options, shownText(), hasFocus() || m_menu);
}

// The outline depends on hasFocus(), so gaining and losing the focus each ask for a repaint.
void CCDropDown::focusInEvent(QFocusEvent* event)
{
    QAbstractButton::focusInEvent(event);
    update();
}

void CCDropDown::focusOutEvent(QFocusEvent* event)
{
    QAbstractButton::focusOutEvent(event);
    update();
}
