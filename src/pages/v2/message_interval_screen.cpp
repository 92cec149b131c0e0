/*
 * Lets the operator change one whole number, the message interval, and store it. The value is read
 * from SharedPreferenceService when the screen is built, lives in _intervalTime while it is
 * stepped up or down, and is written back only by the save button. Loading, stepping and saving
 * all end in _refresh(), which derives the shown text and the state of the buttons from
 * _intervalTime and _isSaving. While _isSaving is set, neither a step nor a second save gets
 * through.
 */
#include "pages/v2/message_interval_screen.h"

#include "pages/v2/shared_service.h"
#include "platform/overlay_host.h"
#include "theme/app_colors.h"
#include "theme/app_type.h"
#include "widgets/cc_background.h"
#include "widgets/cc_buttons.h"
#include "widgets/cc_panel.h"
#include "widgets/cc_snack.h"
#include "widgets/flat_top_bar.h"
#include "widgets/styled_label.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <limits>

MessageIntervalScreen::MessageIntervalScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("messageIntervalScreen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_topBar = new FlatTopBar(QStringLiteral("Message Settings"), this);
    outer->addWidget(m_topBar);

    auto* column = new QVBoxLayout;
    column->setContentsMargins(20, 16, 20, 20);
    column->setSpacing(12);
    column->addWidget(new StyledLabel(QStringLiteral("Message Interval Time"), AppType::titleMd().withColor(AppColors::ink), this));

    auto* row = new QWidget;
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(16);
    rowLayout->addStretch(1);
    m_minus = new GlyphButton(Icon::decrease, 20, AppColors::gold, 44, row);
    m_minus->setObjectName(QStringLiteral("decreaseButton"));
    m_minus->setToolTip(QStringLiteral("Decrease"));
    m_minus->setAccessibleName(QStringLiteral("Decrease"));
    connect(m_minus, &QAbstractButton::clicked, this, [this] { step(-1); });
    rowLayout->addWidget(m_minus);
    m_value = new StyledLabel(QString(), AppType::statValue().withColor(AppColors::ink), row);
    m_value->setObjectName(QStringLiteral("intervalValue"));
    m_value->setAlignment(Qt::AlignCenter);
    // Keeps the two buttons from shifting while the number is narrower than this.
    m_value->setMinimumWidth(72);
    // The rule selects by object name, so it depends on the name set above.
    m_value->setStyleSheet(QStringLiteral("#intervalValue { background: %1; border: 1px solid %2; border-radius: 12px; "
                                          "padding: 6px 14px; }")
                               .arg(AppColors::paper.name(), AppColors::hairline.name()));
    rowLayout->addWidget(m_value);
    m_plus = new GlyphButton(Icon::create, 20, AppColors::gold, 44, row);
    m_plus->setObjectName(QStringLiteral("increaseButton"));
    m_plus->setToolTip(QStringLiteral("Increase"));
    m_plus->setAccessibleName(QStringLiteral("Increase"));
    connect(m_plus, &QAbstractButton::clicked, this, [this] { step(1); });
    rowLayout->addWidget(m_plus);
    rowLayout->addStretch(1);
    auto* panel = new CCPanel(row, this);
    column->addWidget(panel);

    // Starts with empty options: its label, height and press handler come from _refresh(), so
    // there is no connect() for it here.
    m_save = new CCPrimaryButton({}, this);
    m_save->setObjectName(QStringLiteral("saveButton"));
    column->addWidget(m_save);
    OverlayHost::keepSnackBarsAbove(m_save);
    column->addStretch(1);
    outer->addLayout(column, 1);

    // Has to follow the creation of the value label and all three buttons, because _refresh() uses
    // them without checking.
    _loadIntervalTime();
}

QString MessageIntervalScreen::shownValue() const { return m_value->text(); }

// A stored value below kMinimum is raised for display and editing only; the store keeps the old
// one until the operator saves.
void MessageIntervalScreen::_loadIntervalTime()
{
    _intervalTime = std::max(kMinimum, SharedPreferenceService::getIntervalTime());
    _refresh();
}

void MessageIntervalScreen::step(int delta)
{
    if (_isSaving) return;
    // Widened to 64 bits so that a step beyond the int range can be compared instead of
    // overflowing: 2147483647 + 1 becomes 2147483648 and is turned down, leaving the value as it
    // was.
    const qint64 next = qint64(_intervalTime) + delta;
    if (next < kMinimum || next > std::numeric_limits<int>::max()) return;
    _intervalTime = int(next);
    _refresh();
}

// Sets the lock and redraws first, then does the writing in a timer callback. The callback is tied
// to this screen, so it does not run if the screen is destroyed before then.
void MessageIntervalScreen::_saveIntervalTime()
{
    if (_isSaving) return;
    _isSaving = true;
    _refresh();
    // The store answers at once; the save runs a turn later so that "Saving…" is seen and a
    // second press in between finds the button inactive.
    QTimer::singleShot(0, this, [this] {
        // Read only now, but still the value shown at the press, since step() refuses changes
        // while _isSaving is set.
        const bool stored = SharedPreferenceService::saveIntervalTime(_intervalTime);
        if (stored) {
            ccSnack(this, kSaved, SnackTone::Success, {std::nullopt, kSavedSnackMs});
        } else {
            ccSnack(this, kSaveFailed + QStringLiteral("the settings store did not accept the value."), SnackTone::Error);
        }
        // Cleared after a failure as well, so the value stays on screen and can be saved again.
        _isSaving = false;
        _refresh();
        // Emitted after the lock is lifted and the buttons are redrawn, so a listener finds the
        // screen ready for input.
        emit saveEnded(stored);
    });
}

void MessageIntervalScreen::_refresh()
{
    m_value->setText(QString::number(_intervalTime));
    // The limits here mirror those in step(): a button goes inactive exactly when its step would
    // be refused.
    const bool canLower = !_isSaving && _intervalTime > kMinimum;
    m_minus->setEnabled(canLower);
    m_minus->setColor(canLower ? AppColors::gold : AppColors::faint);
    m_plus->setEnabled(!_isSaving && _intervalTime < std::numeric_limits<int>::max());
    // The options are built afresh and set as a whole, so the handler has to be given each time
    // along with the label.
    CCPrimaryButton::Options save;
    save.label = _isSaving ? QStringLiteral("Saving…") : QStringLiteral("Save");
    save.onPressed = [this] { _saveIntervalTime(); };
    save.enabled = !_isSaving;
    save.height = 52;
    m_save->setOptions(save);
}

void MessageIntervalScreen::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    CommandCenterBackground::paint(p, QRectF(rect()));
}
