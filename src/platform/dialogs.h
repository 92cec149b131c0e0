#pragma once
// Dialogs that return a value through a future. Each caller says whether a click outside the
// dialog or Esc dismisses it; a dismissed dialog gives an invalid QVariant.
//
// The dialog is a QDialog window above a ModalBarrier over its host window (not a Qt modal
// window: a Qt modal window swallows clicks on the window below, so an outside click could not be
// seen). Opening never runs a nested event loop.
#include "platform/future_utils.h"
#include "platform/modal_barrier.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>

class QPushButton;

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

    void done(int result) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void dismiss();
    void removeBarrier();

    bool m_dismissible;
    QColor m_barrierColor = ModalBarrier::defaultColor();
    QVariant m_value;
    cc::Deferred<QVariant> m_result;
    QPointer<ModalBarrier> m_barrier;
};

struct AlertButton {
    QString label;
    QVariant value;   // what the dialog's future gives when this button closes it
};

struct AlertOptions {
    QString title;      // plain text; "" for none
    QString message;    // plain text
    QList<AlertButton> buttons;
    bool dismissible = true;
};

// A title, a message and a row of buttons.
class AlertDialog : public ModalDialog {
    Q_OBJECT
public:
    AlertDialog(QWidget* parent, const AlertOptions& options);
    // Opens an alert and gives what it closed with.
    static QFuture<QVariant> ask(QWidget* parent, const AlertOptions& options);
    QList<QPushButton*> buttons() const { return m_buttons; }

private:
    QList<QPushButton*> m_buttons;
};
