#pragma once
// The console's date and time-of-day pickers, drawn in the design: a cream dialog with the choice
// in the serif face, a painted month grid (Sunday first) or hour and minute fields, and Cancel /
// OK. Screens reach them through Pickers (platform/pickers.h), which tests replace.
#include "platform/dialogs.h"
#include "platform/pickers.h"

#include <QDate>
#include <QTime>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QSpinBox;
class QToolButton;

// One month of days; only days of that month inside [first, last] can be chosen.
class CCMonthGrid : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QDate month;     // any day of the month shown
        QDate selected;  // ringed in gold when it lies in the month
        QDate first;
        QDate last;
        QDate today;     // outlined
        std::function<void(QDate)> onPick;      // a click or a key moved the choice
        std::function<void(QDate)> onConfirm;   // a double click or Enter on a day
    };

    static constexpr qreal cellWidth = 40;
    static constexpr qreal cellHeight = 36;
    static constexpr qreal weekdayRow = 28;

    explicit CCMonthGrid(Options options, QWidget* parent = nullptr);
    const Options& options() const { return m_options; }
    void setOptions(Options options);

    // The Sunday on or before the month's first day: the grid's first cell.
    static QDate gridStart(QDate month);
    static QRectF cellRect(int index);  // index 0..41, row by row
    // The day a point falls on when it can be chosen (in the month and the range), else none.
    static std::optional<QDate> dateAt(const Options& options, const QPointF& pos);
    static bool selectable(const Options& options, QDate date);
    static void paint(QPainter& painter, const Options& options, int hoveredIndex = -1);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent*) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    Options m_options;
    int m_hovered = -1;
};

class CCDatePickerDialog : public ModalDialog {
    Q_OBJECT
public:
    CCDatePickerDialog(QWidget* parent, const DatePickRequest& request);
    // Opens the picker; the future gives the chosen date, or none when it was cancelled.
    static QFuture<std::optional<QDate>> open(QWidget* parent, const DatePickRequest& request);

    QDate selected() const { return m_selected; }
    QDate shownMonth() const { return m_month; }
    CCMonthGrid* grid() const { return m_grid; }
    // Shows another month (kept inside the range's months).
    void showMonth(QDate month);
    void select(QDate date);

    // The header's text for a date ("Tue, Dec 15, 2026").
    static QString headline(QDate date);

private:
    void refresh();

    DatePickRequest m_request;
    QDate m_month;
    QDate m_selected;
    CCMonthGrid* m_grid = nullptr;
    QLabel* m_headline = nullptr;
    QLabel* m_monthLabel = nullptr;
    QToolButton* m_prevYear = nullptr;
    QToolButton* m_prevMonth = nullptr;
    QToolButton* m_nextMonth = nullptr;
    QToolButton* m_nextYear = nullptr;
};

class CCTimePickerDialog : public ModalDialog {
    Q_OBJECT
public:
    CCTimePickerDialog(QWidget* parent, QTime initial);
    // Opens the picker; the future gives the chosen time (seconds 0), or none when cancelled.
    static QFuture<std::optional<QTime>> open(QWidget* parent, QTime initial);

    QTime time() const;
    QSpinBox* hourField() const { return m_hour; }
    QSpinBox* minuteField() const { return m_minute; }

private:
    QSpinBox* m_hour = nullptr;
    QSpinBox* m_minute = nullptr;
};
