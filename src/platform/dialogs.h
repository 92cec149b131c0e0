#pragma once
// Dialogs that return a value through a future. Each caller says whether a click outside the
// dialog or Esc dismisses it; a dismissed dialog gives an invalid QVariant.
//
// The dialog is a QDialog window above a ModalBarrier over its host window (not a Qt modal
// window: a Qt modal window swallows clicks on the window below, so an outside click could not be
// seen). Opening never runs a nested event loop.
#include "platform/future_utils.h"
#include "platform/modal_barrier.h"

#include <QColor>
#include <QDialog>
#include <QFont>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <functional>

class QAbstractButton;

class ModalDialog : public QDialog {
    Q_OBJECT
public:
    explicit ModalDialog(QWidget* parent, bool dismissible = true);
    ~ModalDialog() override;

    bool isDismissible() const { return m_dismissible; }
    void setDismissible(bool dismissible) { m_dismissible = dismissible; }
    // The dimming under the dialog, taken when it is presented (the risk dialog's is darker).
    void setBarrierColor(const QColor& color) { m_barrierColor = color; }

    // Shows the dialog; the future completes when it closes: with the value given to finishWith,
    // or invalid when it was dismissed or rejected. The dialog deletes itself afterwards.
    QFuture<QVariant> present();
    // Closes the dialog with a value.
    void finishWith(const QVariant& value);
    // The layer under the dialog while it is shown (for tests: a click on it is an outside click).
    ModalBarrier* barrier() const { return m_barrier; }
    // Cuts a frameless dialog's window to a rounded card of this radius: a window is square, and
    // without a compositor its corners could not be see-through. 0 (the default) leaves it square.
    void setCornerRadius(qreal radius);
    qreal cornerRadius() const { return m_cornerRadius; }

    void done(int result) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void dismiss();
    void removeBarrier();

    bool m_dismissible;
    qreal m_cornerRadius = 0;
    QColor m_barrierColor = ModalBarrier::defaultColor();
    QVariant m_value;
    cc::Deferred<QVariant> m_result;
    QPointer<ModalBarrier> m_barrier;
};

struct AlertButton {
    AlertButton() = default;
    AlertButton(QString label, QVariant value) : label(std::move(label)), value(std::move(value)) {}

    QString label;
    QVariant value;       // what the dialog's future gives when this button closes it
    QColor fill;          // invalid: a bare text button; else a filled rounded box
    QColor labelColor;    // invalid: the look's accent
    bool bold = false;
    QString objectName;   // for tests and accessibility tools
};

// How every alert is drawn. The platform layer knows no theme: the theme installs its look once
// at start-up (AlertDialog::setLook); until then a neutral one applies.
struct AlertLook {
    QColor background = QColor(0xFF, 0xFF, 0xFF);
    QColor border = QColor(0xDD, 0xDD, 0xDD);
    qreal radius = 20;
    QFont titleFont;
    QColor titleColor = QColor(0x20, 0x20, 0x20);
    QFont messageFont;
    QColor messageColor = QColor(0x40, 0x40, 0x40);
    QFont detailFont;     // the smaller second line
    QColor detailColor = QColor(0x70, 0x70, 0x70);
    QFont buttonFont;
    QColor accent = QColor(0x20, 0x60, 0xC0);   // a bare button's label
    QColor pressTint = QColor(0, 0, 0, 24);     // hover and press over a bare button
};

struct AlertOptions {
    QString title;      // plain text; "" for none
    QString message;    // plain text
    QList<AlertButton> buttons;
    bool dismissible = true;
    QString detail;     // plain text under the message in the look's detail face; "" for none
    // A picture (a glyph, a spinner) made for the dialog: beside the title, or above it when centred.
    std::function<QWidget*(QWidget* parent)> icon;
    // Centred title and texts, buttons sharing the full width (result dialogs); else start-aligned
    // texts and the buttons at the end of their row.
    bool centred = false;
    int width = 340;
    int buttonHeight = 40;
    qreal radius = 0;   // 0: the look's
    // The texts' direction; Qt::LayoutDirectionAuto leaves the application's.
    Qt::LayoutDirection direction = Qt::LayoutDirectionAuto;
    QString objectName = QStringLiteral("alertDialog");
};

// A frameless rounded card with a title, a message and a row of the design's buttons: never a
// stock push button or message box.
class AlertDialog : public ModalDialog {
    Q_OBJECT
public:
    AlertDialog(QWidget* parent, const AlertOptions& options);
    // Opens an alert and gives what it closed with.
    static QFuture<QVariant> ask(QWidget* parent, const AlertOptions& options);
    QList<QAbstractButton*> buttons() const { return m_buttons; }

    static void setLook(const AlertLook& look);
    static const AlertLook& look();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<QAbstractButton*> m_buttons;
};
