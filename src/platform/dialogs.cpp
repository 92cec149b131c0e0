#include "platform/dialogs.h"

#include "platform/modal_barrier.h"
#include "platform/plain_text.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

ModalDialog::ModalDialog(QWidget* parent, bool dismissible) : QDialog(parent), m_dismissible(dismissible)
{
    setModal(false);
}

ModalDialog::~ModalDialog()
{
    removeBarrier();
    m_result.resolve(QVariant());
}

void ModalDialog::removeBarrier()
{
    // Later, not at once: the barrier may be the one whose click is closing the dialog.
    if (!m_barrier) return;
    m_barrier->hide();
    m_barrier->deleteLater();
    m_barrier = nullptr;
}

QFuture<QVariant> ModalDialog::present()
{
    if (parentWidget() && !m_barrier) {
        m_barrier = new ModalBarrier(parentWidget(), m_barrierColor);
        connect(m_barrier, &ModalBarrier::outsideClicked, this, &ModalDialog::dismiss);
        connect(m_barrier, &ModalBarrier::escapePressed, this, &ModalDialog::dismiss);
        m_barrier->show();
        m_barrier->setFocus(Qt::OtherFocusReason);
    }
    show();
    raise();
    activateWindow();
    return m_result.future();
}

void ModalDialog::dismiss()
{
    if (m_dismissible) {
        reject();
        return;
    }
    // Not dismissible: the click only brings the dialog back to the front.
    raise();
    activateWindow();
}

void ModalDialog::finishWith(const QVariant& value)
{
    m_value = value;
    accept();
}

void ModalDialog::done(int result)
{
    QDialog::done(result);
    removeBarrier();
    m_result.resolve(result == QDialog::Accepted ? m_value : QVariant());
    deleteLater();
}

void ModalDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        dismiss();
        return;
    }
    QDialog::keyPressEvent(event);
}

void ModalDialog::closeEvent(QCloseEvent* event)
{
    // The window's own close button counts as a dismissal.
    if (!m_dismissible) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

AlertDialog::AlertDialog(QWidget* parent, const AlertOptions& options) : ModalDialog(parent, options.dismissible)
{
    setObjectName(QStringLiteral("alertDialog"));
    setWindowTitle(options.title.isEmpty() ? QApplication::applicationDisplayName() : options.title);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(12);
    if (!options.title.isEmpty()) {
        auto* title = new QLabel(this);
        title->setObjectName(QStringLiteral("alertTitle"));
        title->setTextFormat(Qt::PlainText);
        title->setWordWrap(true);
        title->setText(options.title);
        QFont font = title->font();
        font.setBold(true);
        font.setPointSizeF(font.pointSizeF() * 1.2);
        title->setFont(font);
        layout->addWidget(title);
    }
    auto* message = new QLabel(this);
    message->setObjectName(QStringLiteral("alertMessage"));
    message->setTextFormat(Qt::PlainText);
    message->setWordWrap(true);
    message->setText(options.message);
    layout->addWidget(message);

    auto* row = new QHBoxLayout;
    row->addStretch(1);
    for (const AlertButton& entry : options.buttons) {
        auto* button = new QPushButton(withoutMnemonic(entry.label), this);
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, [this, value = entry.value] { finishWith(value); });
        row->addWidget(button);
        m_buttons.append(button);
    }
    layout->addLayout(row);
    setMinimumWidth(320);
}

QFuture<QVariant> AlertDialog::ask(QWidget* parent, const AlertOptions& options)
{
    return (new AlertDialog(parent, options))->present();
}
