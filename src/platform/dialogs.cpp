/*
 * Provides a dialog that answers through a future, and on top of it a styled alert with texts, an
 * optional picture and buttons. present() puts a barrier over the parent and shows the dialog.
 * Buttons go through finishWith() to accept(), dismissals go to reject(), and both end in done(),
 * which removes the barrier, resolves the future and schedules the deletion. The alert's colours
 * and fonts come from one shared look, to be set before alerts are built.
 */
#include "platform/dialogs.h"

#include "platform/modal_barrier.h"
#include "platform/plain_text.h"

#include <QApplication>
#include <QAbstractButton>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

ModalDialog::ModalDialog(QWidget* parent, bool dismissible) : QDialog(parent), m_dismissible(dismissible)
{
    // The barrier, not Qt's modality, keeps input from the parent. A modal dialog would block the
    // parent window, and the barrier would never get the clicks that dismiss it.
    setModal(false);
}

ModalDialog::~ModalDialog()
{
    removeBarrier();
    // Answers the caller when the dialog is destroyed without done(), for example together with
    // its parent.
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
    // Without a parent there is nothing to cover. The second test keeps a repeated present() from
    // stacking another barrier.
    if (parentWidget() && !m_barrier) {
        m_barrier = new ModalBarrier(parentWidget(), m_barrierColor);
        connect(m_barrier, &ModalBarrier::outsideClicked, this, &ModalDialog::dismiss);
        connect(m_barrier, &ModalBarrier::escapePressed, this, &ModalDialog::dismiss);
        m_barrier->show();
        // Takes the keyboard focus from the parent's controls, so that Esc pressed in that window
        // reaches the barrier.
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

// The value is stored before accept(), because accept() runs done(), which reads it. An invalid
// QVariant as value looks the same to the caller as a dismissal.
void ModalDialog::finishWith(const QVariant& value)
{
    m_value = value;
    accept();
}

// Every accept() and reject() comes through here. Deletion is deferred because the call often
// starts in a signal of one of the dialog's own buttons, which must outlive its handler.
void ModalDialog::done(int result)
{
    QDialog::done(result);
    removeBarrier();
    m_result.resolve(result == QDialog::Accepted ? m_value : QVariant());
    deleteLater();
}

void ModalDialog::keyPressEvent(QKeyEvent* event)
{
    // QDialog's own handling of Esc calls reject() without looking at m_dismissible, so the key is
    // taken before it gets there.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        dismiss();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Cuts the window to a rounded shape made from its present size. The mask does not follow a
// resize, so resizeEvent() calls this again; otherwise a dialog that grew would stay clipped to
// its old outline. A radius of 0 or less restores the plain rectangle.
void ModalDialog::setCornerRadius(qreal radius)
{
    m_cornerRadius = radius;
    if (radius <= 0) {
        clearMask();
        return;
    }
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), radius, radius);
    setMask(QRegion(shape.toFillPolygon().toPolygon()));
}

void ModalDialog::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    if (m_cornerRadius > 0) setCornerRadius(m_cornerRadius);
}

void ModalDialog::closeEvent(QCloseEvent* event)
{
    // The window's own close button counts as a dismissal.
    if (!m_dismissible) {
        event->ignore();
        return;
    }
    // QDialog answers the close of a visible dialog with reject(), so this way out also passes
    // through done() and resolves the future.
    QDialog::closeEvent(event);
}

namespace {

AlertLook& currentLook()
{
    static AlertLook look;
    return look;
}

// One of the design's dialog buttons: bare text or a filled rounded box, painted here (the
// platform's push button would draw the desktop style).
class AlertDialogButton : public QAbstractButton {
public:
    // Label colour and font are taken from the look now, while paintEvent() reads the press tint
    // anew each time.
    AlertDialogButton(const AlertButton& entry, int height, QWidget* parent)
        : QAbstractButton(parent), m_fill(entry.fill),
          m_label(entry.labelColor.isValid() ? entry.labelColor : currentLook().accent)
    {
        setObjectName(entry.objectName);
        setText(withoutMnemonic(entry.label));
        setAccessibleName(text());
        m_font = currentLook().buttonFont;
        m_font.setBold(entry.bold);
        setFont(m_font);
        setFixedHeight(height);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        // Leaves 16 pixels on either side of the text: a label 60 wide gives a button at least 92
        // wide.
        setMinimumWidth(QFontMetrics(m_font).horizontalAdvance(text()) + 32);
        // Has Qt repaint the button when the pointer enters or leaves, which the tint under the
        // pointer depends on.
        setAttribute(Qt::WA_Hover);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box(rect());
        p.setPen(Qt::NoPen);
        if (m_fill.isValid()) {
            p.setBrush(m_fill);
            p.drawRoundedRect(box, 10, 10);
        }
        if (underMouse() || isDown() || hasFocus()) {
            // A filled button is lightened with translucent white, more strongly while pressed; a
            // bare one gets the same tint for hover, press and focus.
            p.setBrush(m_fill.isValid() ? QColor(255, 255, 255, isDown() ? 50 : 28) : currentLook().pressTint);
            p.drawRoundedRect(box, 10, 10);
        }
        p.setFont(m_font);
        p.setPen(m_label);
        p.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, text());
    }

private:
    QColor m_fill;
    QColor m_label;
    QFont m_font;
};

QLabel* alertLabel(const QString& text, const QFont& font, const QColor& color, const QString& name, bool centred,
                   QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    // Texts may hold characters such as '<'; as plain text they are shown as written and not read
    // as markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setText(text);
    label->setFont(font);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    label->setPalette(pal);
    // AlignLeading follows the layout direction, so the text starts at the right in a
    // right-to-left dialog.
    label->setAlignment(centred ? Qt::AlignHCenter : Qt::AlignLeading);
    return label;
}

} // namespace

// An alert already open keeps its fonts and label colours, but takes the new background, border
// and press tint at its next paint.
void AlertDialog::setLook(const AlertLook& look) { currentLook() = look; }
const AlertLook& AlertDialog::look() { return currentLook(); }

AlertDialog::AlertDialog(QWidget* parent, const AlertOptions& options) : ModalDialog(parent, options.dismissible)
{
    // The size is not final yet; the mask is made again when the dialog is resized to its
    // contents.
    setCornerRadius(options.radius > 0 ? options.radius : currentLook().radius);
    const AlertLook& look = currentLook();
    setObjectName(options.objectName);
    setWindowTitle(options.title.isEmpty() ? QApplication::applicationDisplayName() : options.title);
    setWindowFlag(Qt::FramelessWindowHint, true);
    setAttribute(Qt::WA_StyledBackground, false);
    if (options.direction != Qt::LayoutDirectionAuto) setLayoutDirection(options.direction);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 22, 24, 18);
    layout->setSpacing(12);

    QList<QWidget*> texts;
    if (!options.title.isEmpty())
        texts << alertLabel(options.title, look.titleFont, look.titleColor, QStringLiteral("alertTitle"), options.centred, this);
    if (!options.message.isEmpty()) {
        texts << alertLabel(options.message, look.messageFont, look.messageColor, QStringLiteral("alertMessage"),
                            options.centred, this);
    }
    if (!options.detail.isEmpty())
        texts << alertLabel(options.detail, look.detailFont, look.detailColor, QStringLiteral("alertDetail"), options.centred, this);
    // The picture goes above the texts when centred, else beside the first of them.
    if (QWidget* icon = options.icon ? options.icon(this) : nullptr) {
        if (options.centred || texts.isEmpty()) {
            layout->addWidget(icon, 0, Qt::AlignHCenter);
        } else {
            auto* row = new QHBoxLayout;
            row->setSpacing(12);
            row->addWidget(icon, 0, Qt::AlignVCenter);
            // Taken out of the list, so that the loop below does not add the same label again.
            // Without a title this is the message.
            row->addWidget(texts.takeFirst(), 1);
            layout->addLayout(row);
        }
    }
    for (QWidget* text : texts) layout->addWidget(text);

    if (!options.buttons.isEmpty()) {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        if (!options.centred) row->addStretch(1);
        for (const AlertButton& entry : options.buttons) {
            auto* button = new AlertDialogButton(entry, options.buttonHeight, this);
            // The value is copied into the handler, since the options may be gone by the time a
            // button is clicked.
            connect(button, &QAbstractButton::clicked, this, [this, value = entry.value] { finishWith(value); });
            // Centred buttons share the row's width; otherwise they keep their own width and the
            // stretch before them pushes them to the trailing end.
            row->addWidget(button, options.centred ? 1 : 0);
            m_buttons.append(button);
        }
        layout->addSpacing(6);
        layout->addLayout(row);
    }
    // The width is fixed first, because the height of the wrapped labels depends on it.
    setFixedWidth(options.width);
    adjustSize();
}

void AlertDialog::paintEvent(QPaintEvent*)
{
    const AlertLook& look = currentLook();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(look.border.isValid() ? QPen(look.border, 1) : Qt::NoPen);
    p.setBrush(look.background);
    // A pen one pixel wide is centred on its path. Moved in by half a pixel, the border of a box
    // 320 wide runs from 0.5 to 319.5 and fills exactly the outermost pixels.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius(), cornerRadius());
}

QFuture<QVariant> AlertDialog::ask(QWidget* parent, const AlertOptions& options)
{
    // Nobody has to delete the dialog: done() does so after an answer, and a parent takes it along
    // when destroyed earlier.
    return (new AlertDialog(parent, options))->present();
}
