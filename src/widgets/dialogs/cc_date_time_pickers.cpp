/*
 * Builds a date picker and a time picker as modal dialogs that hand back their result as a future.
 * The date dialog owns the state: the requested range, the shown month and the chosen date. Its
 * month grid draws from the Options last given to it and reports clicks and keys through
 * callbacks; the dialog then changes its state, and refresh() gives the grid new Options. The time
 * dialog keeps its state in two spin boxes, read through time(). Both share the same frame and
 * button row, and both turn an invalid QVariant from present() into an empty optional.
 */
#include "widgets/dialogs/cc_date_time_pickers.h"

#include "theme/app_colors.h"
#include "theme/app_type.h"
#include "theme/icons.h"
#include "widgets/cc_paint.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Month and weekday names are formatted with this fixed locale, so they stay English whatever the
// system language is.
const QLocale& usLocale()
{
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

// HexArgb keeps the alpha channel, which the default form of name() would drop.
QString hex(const QColor& color) { return color.name(QColor::HexArgb); }

// The frame both pickers share: the overline, the serif headline, then what the caller adds, then
// Cancel and OK.
QVBoxLayout* frame(ModalDialog* dialog, const QString& overline, QLabel*& headline)
{
    // The style sheet selects the dialog by this name, so its background rule does not spread to
    // the child widgets.
    dialog->setObjectName(QStringLiteral("pickerDialog"));
    // The colours fill %1 to %9 in argument order, so moving one means renumbering the rules; %5
    // serves both the disabled tool buttons and the spin box border.
    dialog->setStyleSheet(QStringLiteral(
        "#pickerDialog { background: %1; }"
        "QPushButton#pickerCancel, QPushButton#pickerOk { background: transparent; border: none; padding: 8px 14px; }"
        "QPushButton#pickerCancel { color: %2; font-weight: 600; }"
        "QPushButton#pickerOk { color: %3; font-weight: 700; }"
        "QToolButton { background: transparent; border: none; color: %4; padding: 4px; }"
        "QToolButton:disabled { color: %5; }"
        "QToolButton:hover { background: %6; border-radius: 8px; }"
        "QSpinBox { background: %7; color: %8; border: 1px solid %5; border-radius: 13px; padding: 4px 8px; }"
        "QSpinBox:focus { border-color: %9; }")
                              .arg(hex(AppColors::paper), hex(AppColors::muted), hex(AppColors::goldDeep),
                                   hex(AppColors::inkSoft), hex(AppColors::hairline), hex(AppColors::goldSplash),
                                   hex(AppColors::panel), hex(AppColors::ink), hex(AppColors::gold)));
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(22, 18, 22, 12);
    layout->setSpacing(6);
    auto* over = new QLabel(overline, dialog);
    over->setTextFormat(Qt::PlainText);
    over->setFont(AppType::overline().font());
    over->setStyleSheet(QStringLiteral("color: %1;").arg(hex(AppColors::muted)));
    layout->addWidget(over);
    // An out parameter: the label starts empty, and the caller sets its text again whenever the
    // choice changes. The dialog owns it as its parent.
    headline = new QLabel(dialog);
    headline->setTextFormat(Qt::PlainText);
    headline->setFont(AppType::displayMd().font());
    headline->setStyleSheet(QStringLiteral("color: %1;").arg(hex(AppColors::ink)));
    layout->addWidget(headline);
    layout->addSpacing(8);
    return layout;
}

void addButtons(ModalDialog* dialog, QVBoxLayout* layout, const std::function<void()>& confirm)
{
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), dialog);
    cancel->setObjectName(QStringLiteral("pickerCancel"));
    // Push buttons in a QDialog are auto-default, so Enter would press one of them. This is turned
    // off on both buttons, which leaves Enter to the widget with the focus; the month grid uses it
    // to confirm.
    cancel->setAutoDefault(false);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    auto* ok = new QPushButton(QStringLiteral("OK"), dialog);
    ok->setObjectName(QStringLiteral("pickerOk"));
    ok->setAutoDefault(false);
    // The connection stores its own copy of confirm, so the caller's temporary may go away, and it
    // ends when the dialog is destroyed.
    QObject::connect(ok, &QPushButton::clicked, dialog, confirm);
    row->addWidget(cancel);
    row->addWidget(ok);
    layout->addSpacing(6);
    layout->addLayout(row);
}

// The button's text is a glyph from the icon font, which says nothing to a screen reader, so the
// spoken name is set separately and doubles as the tooltip.
QToolButton* glyphButton(QWidget* parent, Icon icon, const QString& name)
{
    auto* button = new QToolButton(parent);
    button->setText(Icons::text(icon));
    button->setFont(Icons::font(18));
    button->setAccessibleName(name);
    button->setToolTip(name);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// Reducing dates to day 1 lets whole months be compared and clamped as plain dates. An invalid
// date stays invalid.
QDate firstOfMonth(QDate date) { return QDate(date.year(), date.month(), 1); }

// Calls a copy: the callback may give the grid new options, and with them a new callback.
void call(const std::function<void(QDate)>& callback, QDate date)
{
    if (!callback) return;
    // Replacing the grid's Options destroys the stored std::function. Without the copy, a callback
    // that leads to setOptions() would be destroyed while it is still running.
    const auto copy = callback;
    copy(date);
}

}  // namespace

// ---- CCMonthGrid

CCMonthGrid::CCMonthGrid(Options options, QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, move events come only while a button is held, and the hover disc would not
    // follow the pointer.
    setMouseTracking(true);
    setFixedSize(sizeHint());
    setOptions(std::move(options));
}

// Replaces the whole state of the grid, callbacks included. m_hovered is left alone because it is
// a cell index, not a date.
void CCMonthGrid::setOptions(Options options)
{
    m_options = std::move(options);
    setAccessibleName(usLocale().toString(m_options.month, QStringLiteral("MMMM yyyy")));
    setAccessibleDescription(usLocale().toString(m_options.selected, QStringLiteral("dddd, MMMM d, yyyy")));
    update();
}

QDate CCMonthGrid::gridStart(QDate month)
{
    const QDate first = firstOfMonth(month);
    // Qt numbers Monday 1 to Sunday 7, so % 7 turns a Sunday into 0 days back. December 2026
    // begins on a Tuesday (2), so its grid starts two days earlier, on Sunday, November 29.
    return first.addDays(-(first.dayOfWeek() % 7));
}

QRectF CCMonthGrid::cellRect(int index)
{
    // Index 9 is column 2 of row 1, so its cell starts at x = 80 and y = 28 + 36 = 64, below the
    // weekday letters.
    return {(index % 7) * cellWidth, weekdayRow + (index / 7) * cellHeight, cellWidth, cellHeight};
}

// An invalid first or last leaves that side of the range open; valid bounds are themselves
// selectable.
bool CCMonthGrid::selectable(const Options& options, QDate date)
{
    return date.isValid() && date.month() == options.month.month() && date.year() == options.month.year() &&
           (!options.first.isValid() || date >= options.first) && (!options.last.isValid() || date <= options.last);
}

std::optional<QDate> CCMonthGrid::dateAt(const Options& options, const QPointF& pos)
{
    // The bounds must be checked before the division: int() truncates towards zero, so a point
    // slightly left of the grid would otherwise count as column 0.
    if (pos.x() < 0 || pos.x() >= 7 * cellWidth || pos.y() < weekdayRow || pos.y() >= weekdayRow + 6 * cellHeight)
        return std::nullopt;
    // The inverse of cellRect(). The point (85, 70) gives row int(42 / 36) = 1 and column int(85 /
    // 40) = 2, so index 9, which is December 8 in the December 2026 grid.
    const int index = int((pos.y() - weekdayRow) / cellHeight) * 7 + int(pos.x() / cellWidth);
    const QDate date = gridStart(options.month).addDays(index);
    if (!selectable(options, date)) return std::nullopt;
    return date;
}

void CCMonthGrid::paint(QPainter& painter, const Options& options, int hoveredIndex)
{
    static const QStringList weekdays{"S", "M", "T", "W", "T", "F", "S"};
    const TextStyle head = AppType::caption().withWeight(700).withColor(AppColors::muted);
    for (int i = 0; i < 7; ++i)
        CCPaint::text(painter, QRectF(i * cellWidth, 0, cellWidth, weekdayRow), weekdays[i], head, Qt::AlignHCenter);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QDate start = gridStart(options.month);
    const TextStyle day = AppType::mono().withSize(13);
    // Six rows are needed in the worst case: a 31-day month that begins on a Saturday has 6
    // leading cells, and 6 + 31 = 37 is more than five rows hold.
    for (int index = 0; index < 42; ++index) {
        const QDate date = start.addDays(index);
        // Cells of the neighbouring months stay blank. Comparing the month number is enough, as 42
        // days cannot reach the same month of another year.
        if (date.month() != options.month.month()) continue;
        const QRectF cell = cellRect(index);
        // The disc takes the shorter side of the cell less 4, so 36 - 4 = 32 across, centred in
        // the cell.
        const qreal edge = std::min(cell.width(), cell.height()) - 4;
        const QRectF disc(cell.center().x() - edge / 2, cell.center().y() - edge / 2, edge, edge);
        const bool can = selectable(options, date);
        const bool chosen = date == options.selected;
        QColor ink = can ? AppColors::ink : AppColors::faint;
        // The gold disc needs a date that is both chosen and selectable. A chosen date outside the
        // range gets no disc and keeps the faint ink, though its number is still bold.
        if (chosen && can) {
            painter.setPen(Qt::NoPen);
            QLinearGradient fill(disc.topLeft(), disc.bottomRight());
            fill.setColorAt(0, AppColors::goldLight);
            fill.setColorAt(1, AppColors::gold);
            painter.setBrush(fill);
            painter.drawEllipse(disc);
            ink = AppColors::onGold;
        } else if (can && index == hoveredIndex) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(AppColors::goldSplash);
            painter.drawEllipse(disc);
        }
        // Today's ring is left out when the gold disc is already drawn there; it may still
        // surround a hovered day.
        if (date == options.today && !(chosen && can)) {
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(can ? AppColors::gold : AppColors::hairline, 1.2));
            // Inset by half the 1.2 pen width, so the stroke stays within the disc's bounds.
            painter.drawEllipse(disc.adjusted(0.6, 0.6, -0.6, -0.6));
        }
        CCPaint::text(painter, cell, QString::number(date.day()), day.withColor(ink).withWeight(chosen ? 700 : 400),
                      Qt::AlignHCenter);
    }
    painter.restore();
}

// Comes to 280 by 244, with room for six weeks, so the dialog keeps its size when a shorter month
// is shown.
QSize CCMonthGrid::sizeHint() const { return {int(7 * cellWidth), int(weekdayRow + 6 * cellHeight)}; }

void CCMonthGrid::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paint(p, m_options, m_hovered);
}

void CCMonthGrid::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return;
    if (const auto date = dateAt(m_options, event->position())) call(m_options.onPick, *date);
}

// Qt delivers an ordinary press before the double click, so onPick has already run for the first
// click when onConfirm is called.
void CCMonthGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return;
    if (const auto date = dateAt(m_options, event->position())) call(m_options.onConfirm, *date);
}

void CCMonthGrid::mouseMoveEvent(QMouseEvent* event)
{
    const auto date = dateAt(m_options, event->position());
    // Turns the date back into its cell index, the form paint() compares with. A day that cannot
    // be chosen gives -1, which matches no cell.
    const int index = date ? int(gridStart(m_options.month).daysTo(*date)) : -1;
    setCursor(date ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // Repaints when the pointer enters another cell, not for each pixel it moves.
    if (index != m_hovered) {
        m_hovered = index;
        update();
    }
}

void CCMonthGrid::leaveEvent(QEvent*)
{
    // No move events arrive once the pointer has left, so the last hovered day would stay
    // highlighted without this reset.
    m_hovered = -1;
    update();
}

// Arrow keys move from the selected date, not from the month on view. After paging elsewhere, an
// arrow therefore brings the dialog back to the month of the new selection.
void CCMonthGrid::keyPressEvent(QKeyEvent* event)
{
    int step = 0;
    switch (event->key()) {
    case Qt::Key_Left: step = -1; break;
    case Qt::Key_Right: step = 1; break;
    case Qt::Key_Up: step = -7; break;
    case Qt::Key_Down: step = 7; break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Confirms the selected date even while another month is shown. With no valid selection
        // the key is still consumed.
        if (m_options.selected.isValid()) call(m_options.onConfirm, m_options.selected);
        return;
    default: QWidget::keyPressEvent(event); return;
    }
    // The arrows walk across month ends; the dialog turns the page.
    const QDate next = m_options.selected.addDays(step);
    // Checks the range alone. selectable() would also demand the shown month and so stop Down on
    // December 31 from reaching January 7.
    const bool inRange = (!m_options.first.isValid() || next >= m_options.first) &&
                         (!m_options.last.isValid() || next <= m_options.last);
    if (inRange) call(m_options.onPick, next);
}

// ---- CCDatePickerDialog

CCDatePickerDialog::CCDatePickerDialog(QWidget* parent, const DatePickRequest& request)
    : ModalDialog(parent), m_request(request), m_month(firstOfMonth(request.initial)), m_selected(request.initial)
{
    // m_month is held as the first day of its month from the start; refresh() relies on that when
    // it compares it with the range's months.
    setWindowTitle(QStringLiteral("Select date"));
    QVBoxLayout* layout = frame(this, QStringLiteral("SELECT DATE"), m_headline);

    auto* nav = new QHBoxLayout;
    m_prevYear = glyphButton(this, Icon::chevronsLeft, QStringLiteral("Previous year"));
    m_prevMonth = glyphButton(this, Icon::chevronLeft, QStringLiteral("Previous month"));
    m_nextMonth = glyphButton(this, Icon::chevronRight, QStringLiteral("Next month"));
    m_nextYear = glyphButton(this, Icon::chevronsRight, QStringLiteral("Next year"));
    m_monthLabel = new QLabel(this);
    m_monthLabel->setTextFormat(Qt::PlainText);
    m_monthLabel->setAlignment(Qt::AlignCenter);
    m_monthLabel->setFont(AppType::titleMd().font());
    m_monthLabel->setStyleSheet(QStringLiteral("color: %1;").arg(hex(AppColors::ink)));
    nav->addWidget(m_prevYear);
    nav->addWidget(m_prevMonth);
    nav->addWidget(m_monthLabel, 1);
    nav->addWidget(m_nextMonth);
    nav->addWidget(m_nextYear);
    layout->addLayout(nav);
    connect(m_prevYear, &QToolButton::clicked, this, [this] { showMonth(m_month.addYears(-1)); });
    connect(m_prevMonth, &QToolButton::clicked, this, [this] { showMonth(m_month.addMonths(-1)); });
    connect(m_nextMonth, &QToolButton::clicked, this, [this] { showMonth(m_month.addMonths(1)); });
    connect(m_nextYear, &QToolButton::clicked, this, [this] { showMonth(m_month.addYears(1)); });

    // Created with empty Options, since refresh() below supplies the real ones.
    m_grid = new CCMonthGrid({}, this);
    layout->addWidget(m_grid, 0, Qt::AlignHCenter);
    // m_selected is read when OK is clicked, so the result is the choice at that moment.
    addButtons(this, layout, [this] { finishWith(m_selected); });
    // Must come after the labels, the four buttons and the grid have been created, because it
    // writes to them without null checks.
    refresh();
    m_grid->setFocus(Qt::OtherFocusReason);
}

QFuture<std::optional<QDate>> CCDatePickerDialog::open(QWidget* parent, const DatePickRequest& request)
{
    // OK and a confirmed day finish with a date; a QVariant without a value means nothing was
    // chosen and becomes nullopt.
    return (new CCDatePickerDialog(parent, request))->present().then([](const QVariant& value) {
        return value.isValid() ? std::optional<QDate>(value.toDate()) : std::nullopt;
    });
}

QString CCDatePickerDialog::headline(QDate date)
{
    return usLocale().toString(date, QStringLiteral("ddd, MMM d, yyyy"));
}

// Changes the page but not the selection. The clamp lets a year step land on the nearest allowed
// month: with a range starting in March 2026, going back a year from January 2027 shows March
// 2026.
void CCDatePickerDialog::showMonth(QDate month)
{
    const QDate lowest = firstOfMonth(m_request.first);
    const QDate highest = firstOfMonth(m_request.last);
    m_month = std::clamp(firstOfMonth(month), lowest, highest);
    refresh();
}

void CCDatePickerDialog::select(QDate date)
{
    if (!date.isValid()) return;
    // std::clamp requires that first is not after last, so the request must hold an ordered range.
    m_selected = std::clamp(date, m_request.first, m_request.last);
    // Turns the page to the new selection, which is how an arrow key crosses a month end.
    m_month = firstOfMonth(m_selected);
    refresh();
}

// Rewrites the widgets from m_month and m_selected. Code that changes either field must call it
// afterwards, or the header, the buttons and the grid fall out of step.
void CCDatePickerDialog::refresh()
{
    m_headline->setText(headline(m_selected));
    m_monthLabel->setText(usLocale().toString(m_month, QStringLiteral("MMMM yyyy")));
    const QDate lowest = firstOfMonth(m_request.first);
    const QDate highest = firstOfMonth(m_request.last);
    m_prevMonth->setEnabled(m_month > lowest);
    // The year buttons follow the same test as the month buttons: they work while at least one
    // month remains on that side, because showMonth() clamps a step that goes too far.
    m_prevYear->setEnabled(m_month > lowest);
    m_nextMonth->setEnabled(m_month < highest);
    m_nextYear->setEnabled(m_month < highest);
    m_grid->setOptions({m_month, m_selected, m_request.first, m_request.last, QDate::currentDate(),
                        [this](QDate date) { select(date); },
                        [this](QDate date) {
                            // select() replaces the grid's Options, and with them the stored
                            // original of this callback. It goes on to finishWith() safely because
                            // the grid runs a copy.
                            select(date);
                            finishWith(m_selected);
                        }});
}

// ---- CCTimePickerDialog

namespace {
// Hours and minutes always show two digits, as the pages write them.
class TwoDigitSpinBox : public QSpinBox {
public:
    TwoDigitSpinBox(int maximum, QWidget* parent) : QSpinBox(parent)
    {
        setRange(0, maximum);
        // Stepping up from 23 or 59 returns to 0. The fields are independent, so a minute wrap
        // does not change the hour.
        setWrapping(true);
        setAlignment(Qt::AlignCenter);
        setButtonSymbols(QAbstractSpinBox::NoButtons);
        setFont(AppType::mono().withSize(34).font());
        setFixedWidth(96);
    }

protected:
    // Pads to two digits with a zero, so 7 shows as 07.
    QString textFromValue(int value) const override { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); }
};
}  // namespace

CCTimePickerDialog::CCTimePickerDialog(QWidget* parent, QTime initial) : ModalDialog(parent)
{
    setWindowTitle(QStringLiteral("Select time"));
    QLabel* headline = nullptr;
    QVBoxLayout* layout = frame(this, QStringLiteral("SELECT TIME"), headline);
    m_hour = new TwoDigitSpinBox(23, this);
    m_minute = new TwoDigitSpinBox(59, this);
    m_hour->setAccessibleName(QStringLiteral("Hour"));
    m_minute->setAccessibleName(QStringLiteral("Minute"));
    // An invalid time opens at 09:00. Midnight is a valid QTime and is kept as 00:00.
    const QTime start = initial.isValid() ? initial : QTime(9, 0);
    m_hour->setValue(start.hour());
    m_minute->setValue(start.minute());
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(m_hour);
    auto* colon = new QLabel(QStringLiteral(":"), this);
    colon->setFont(AppType::mono().withSize(34).font());
    row->addWidget(colon);
    row->addWidget(m_minute);
    row->addStretch(1);
    layout->addLayout(row);
    auto* hint = new QLabel(QStringLiteral("24-hour clock · arrows or wheel to change"), this);
    hint->setFont(AppType::caption().font());
    hint->setStyleSheet(QStringLiteral("color: %1;").arg(hex(AppColors::muted)));
    hint->setAlignment(Qt::AlignCenter);
    layout->addWidget(hint);
    // Reads both spin boxes through time(), so both must exist before it first runs.
    auto showTime = [this, headline] { headline->setText(time().toString(QStringLiteral("HH:mm"))); };
    connect(m_hour, &QSpinBox::valueChanged, this, showTime);
    connect(m_minute, &QSpinBox::valueChanged, this, showTime);
    // The start values were set before the signals were connected, so the headline needs this
    // first call.
    showTime();
    addButtons(this, layout, [this] { finishWith(time()); });
    setMinimumWidth(300);
    m_hour->setFocus(Qt::OtherFocusReason);
}

// The spin box ranges keep the result a valid QTime. Seconds are zero, so those of the initial
// time are dropped.
QTime CCTimePickerDialog::time() const { return QTime(m_hour->value(), m_minute->value()); }

QFuture<std::optional<QTime>> CCTimePickerDialog::open(QWidget* parent, QTime initial)
{
    return (new CCTimePickerDialog(parent, initial))->present().then([](const QVariant& value) {
        return value.isValid() ? std::optional<QTime>(value.toTime()) : std::nullopt;
    });
}
