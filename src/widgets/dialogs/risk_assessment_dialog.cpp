/*
 * Reads a campaign's risk preview from JSON, decides whether it deserves a warning, and shows that
 * warning as a card with a send and a cancel choice. The static RiskDialog functions turn the
 * preview into texts, colours and chips; the constructor lays these out once. Sending finishes the
 * dialog with true, while the close and cancel buttons reject it, and showRiskAssessmentDialog()
 * reduces the outcome to a bool. It does not consult shouldWarn() itself, so a caller that wants
 * that filter must apply it first.
 */
#include "widgets/dialogs/risk_assessment_dialog.h"

#include "model/json_read.h"
#include "platform/flow_layout.h"
#include "theme/app_colors.h"
#include "theme/app_type.h"
#include "widgets/cc_buttons.h"
#include "widgets/cc_common.h"
#include "widgets/cc_paint.h"
#include "widgets/cc_pill.h"
#include "widgets/flat_top_bar.h"
#include "widgets/styled_label.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

// ---- the record

CampaignPreview CampaignPreview::fromMap(const QJsonObject& map)
{
    CampaignPreview p;
    p.recipientsTotal = JsonRead::integer(map, u"recipientsTotal");
    p.cold = JsonRead::integer(map, u"cold");
    p.neutral = JsonRead::integer(map, u"neutral");
    p.warm = JsonRead::integer(map, u"warm");
    p.excluded = JsonRead::integer(map, u"excluded");
    const QJsonValue level = map.value(u"riskLevel");
    // An absent level leaves the field's default in place. Upper-casing matters because later
    // comparisons are case-sensitive: "high" must become "HIGH" to be recognised.
    if (!JsonRead::isAbsent(level)) p.riskLevel = JsonRead::textForm(level).toUpper();
    const QJsonValue reasons = map.value(u"reasons");
    // A value that is not an array is passed over, and no reasons are added.
    if (reasons.isArray())
        for (const QJsonValue& r : reasons.toArray()) p.reasons << JsonRead::textForm(r);
    p.dripProjectedDays = JsonRead::integer(map, u"dripProjectedDays");
    p.dripPacingOn = JsonRead::isTrue(map, u"dripPacingOn");
    p.forceDrip = JsonRead::isTrue(map, u"forceDrip");
    return p;
}

// A single recipient does not warn, whatever the other numbers say. From two on, one sign is
// enough: at level LOW with no projected days, 4 cold and 4 excluded stay quiet, but a fifth of
// either warns. A level other than LOW, even an unknown one, also warns.
bool CampaignPreview::shouldWarn() const
{
    if (recipientsTotal < 2) return false;
    return riskLevel != u"LOW" || dripProjectedDays > 0 || cold >= 5 || excluded >= 5;
}

// ---- the texts

namespace {

// Zero or one projected day reads as "gradually", so the text does not speak of "1 days"; 3 gives
// "over about 3 days". _primaryLabel() uses the same threshold, which keeps the body and the
// button in agreement.
QString pacing(const CampaignPreview& p)
{
    return p.dripProjectedDays <= 1 ? QStringLiteral("gradually")
                                    : QStringLiteral("over about %1 days").arg(p.dripProjectedDays);
}

// A count chip: small bold text in its colour on a faint tint of it.
class MiniChip : public QWidget {
public:
    MiniChip(const RiskChip& chip, QWidget* parent) : QWidget(parent), m_chip(chip)
    {
        setObjectName(QStringLiteral("riskChip"));
        setAccessibleName(chip.text);
        // style() takes its colour from m_chip, so m_chip must already be initialised here, as the
        // initialiser list ensures.
        const QSizeF text = CCPaint::textSize(chip.text, style());
        // Rounded up so a fractional text width is not cut, plus 18 for 9 pixels of padding on
        // either side.
        setFixedSize(int(std::ceil(text.width())) + 18, 24);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset keeps the one-pixel border inside the widget and centred on whole
        // pixels.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(AppColors::withOpacity(m_chip.color, 0.20), 1));
        p.setBrush(AppColors::withOpacity(m_chip.color, 0.12));
        p.drawRoundedRect(box, 8, 8);
        CCPaint::text(p, QRectF(rect()), m_chip.text, style(), Qt::AlignHCenter, Qt::LeftToRight);
    }

private:
    // Hides QWidget::style(): within this class, style() means the text style. Measuring and
    // painting both use it, so the fixed width fits what is drawn.
    TextStyle style() const { return AppType::caption().withSize(11.5).withWeight(700).withColor(m_chip.color); }
    RiskChip m_chip;
};

// A reason: a small dot and the backend's text in a muted tone, in the text's own direction.
QWidget* reasonRow(const QString& text, QWidget* parent)
{
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("riskReason"));
    // Set on the row itself, this overrides the dialog's left-to-right direction and passes to the
    // children. For an Arabic reason the dot moves to the right of the text.
    row->setLayoutDirection(ccDirOf(text));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* dot = new QWidget(row);
    dot->setFixedSize(5, 5);
    dot->setAttribute(Qt::WA_StyledBackground);
    dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;").arg(AppColors::muted.name()));
    layout->addWidget(dot, 0, Qt::AlignTop);
    auto* label = new StyledLabel(text, AppType::caption().withSize(12).withColor(AppColors::muted), row);
    label->setWordWrap(true);
    // AlignLeading follows the layout direction, so right-to-left text starts at the right edge.
    label->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    layout->addWidget(label, 1);
    return row;
}

// The muted "Cancel" text button.
class TextButton : public QAbstractButton {
public:
    TextButton(const QString& text, QWidget* parent) : QAbstractButton(parent)
    {
        setText(text);
        setAccessibleName(text);
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(36);
    }
    QSize sizeHint() const override
    {
        // The 28 leaves about 14 pixels on either side of the text, which also absorbs the
        // fraction that int() drops.
        return {int(CCPaint::textSize(text(), style()).width()) + 28, 36};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (underMouse() || isDown()) {
            p.setPen(Qt::NoPen);
            p.setBrush(AppColors::withOpacity(AppColors::muted, 0.12));
            p.drawRoundedRect(QRectF(rect()), 10, 10);
        }
        CCPaint::text(p, QRectF(rect()), text(), style(), Qt::AlignHCenter, Qt::LeftToRight);
    }

private:
    // Hides QWidget::style() as in MiniChip; sizeHint() and paintEvent() share it so that the
    // measured and drawn text match.
    static TextStyle style() { return AppType::body().withWeight(600).withColor(AppColors::muted); }
};


} // namespace

// Compares upper-case names, which fromMap() provides. It tests the same values as _riskColor(),
// so the pill's words and tone agree; a new level must be added to both.
QString RiskDialog::_riskLabel(const QString& riskLevel)
{
    if (riskLevel == u"EXTREME") return QStringLiteral("EXTREME RISK");
    if (riskLevel == u"HIGH") return QStringLiteral("HIGH RISK");
    return QStringLiteral("LOW RISK");
}

QColor RiskDialog::_riskColor(const QString& riskLevel)
{
    if (riskLevel == u"EXTREME") return AppColors::rose;
    if (riskLevel == u"HIGH") return AppColors::amber;
    return AppColors::green;
}

// forceDrip is tested first here and in _body(), so when both flags are set the title and the text
// describe the same case.
QString RiskDialog::_title(const CampaignPreview& p)
{
    if (p.forceDrip) return QStringLiteral("High-risk content detected");
    if (p.dripPacingOn) return QStringLiteral("Protecting your number");
    return QStringLiteral("Before you send");
}

QString RiskDialog::_body(const CampaignPreview& p)
{
    if (p.forceDrip) {
        QString text = QStringLiteral("This message matches the pattern WhatsApp bans for: identical content sent to "
                                      "many people who have never replied");
        // Summed in 64 bits: two counts near the integer limit must not wrap.
        const qint64 unanswered = qint64(p.cold) + qint64(p.neutral);
        // The count is left out when it is zero. With 30 cold and 12 neutral contacts the text
        // says "(42 here)".
        if (unanswered >= 1) text += QStringLiteral(" (%1 here)").arg(unanswered);
        return text + QStringLiteral(". To keep your number safe it will be sent ") + pacing(p) +
               QStringLiteral(" instead of all at once.");
    }
    // Needs a cold contact as well, because the sentence opens with their number. With pacing on
    // and none cold, the general warning below is used.
    if (p.dripPacingOn && p.cold > 0) {
        return QString::number(p.cold) +
               QStringLiteral(" of these contacts have never replied to you. To avoid a ban they will be messaged ") +
               pacing(p) + QStringLiteral(", while contacts who have replied are sent right away.");
    }
    QString text;
    // With no cold contacts the text starts directly at the general sentence.
    if (p.cold >= 1) text = QString::number(p.cold) + QStringLiteral(" of these contacts have never replied to you. ");
    return text + QStringLiteral("Sending the same message to many cold contacts at once can get your WhatsApp number banned.");
}

// The label tells what pressing will do: without pacing it says "Send anyway", with up to one
// projected day "Send safely", and with 3 days "Drip it · ~3 days".
QString RiskDialog::_primaryLabel(const CampaignPreview& p)
{
    if (!pacingApplies(p)) return QStringLiteral("Send anyway");
    if (p.dripProjectedDays <= 1) return QStringLiteral("Send safely");
    return QStringLiteral("Drip it · ~%1 days").arg(p.dripProjectedDays);
}

// The recipient total is shown even at zero, while the other chips need a count above zero.
// Neutral contacts have no chip, so the numbers need not add up to the total.
QList<RiskChip> RiskDialog::_statsLine(const CampaignPreview& p)
{
    QList<RiskChip> chips{{QString::number(p.recipientsTotal) + QStringLiteral(" recipients"), AppColors::ink}};
    if (p.cold > 0) chips.append({QString::number(p.cold) + QStringLiteral(" cold"), AppColors::amber});
    if (p.excluded > 0) chips.append({QString::number(p.excluded) + QStringLiteral(" excluded"), AppColors::rose});
    if (p.warm > 0) chips.append({QString::number(p.warm) + QStringLiteral(" active"), AppColors::green});
    return chips;
}

// Keeps the first two reasons so that a long list cannot stretch the card; mid() copes with
// shorter and empty lists.
QStringList RiskDialog::shownReasons(const CampaignPreview& p) { return p.reasons.mid(0, 2); }

// ---- the dialog

RiskDialog::RiskDialog(QWidget* parent, const CampaignPreview& preview)
    : ModalDialog(parent, true), m_tone(_riskColor(preview.riskLevel))
{
    // The tone is stored in m_tone because paintEvent() needs it long after the constructor has
    // read the preview.
    setObjectName(QStringLiteral("riskDialog"));
    setWindowTitle(_title(preview));
    // Square corners cut to the card's, like every alert: a see-through window would stand on a
    // black square where no compositor draws what lies behind it.
    setWindowFlag(Qt::FramelessWindowHint, true);
    setCornerRadius(kRadius);
    setBarrierColor(kBarrier);
    // Left to right whatever the texts; only the reasons follow their own direction.
    setLayoutDirection(Qt::LeftToRight);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(22, 20, 22, 14);
    layout->setSpacing(12);

    auto* header = new QHBoxLayout;
    auto* pill = new CCPill({_riskLabel(preview.riskLevel), m_tone, std::nullopt, std::nullopt, true}, this);
    pill->setObjectName(QStringLiteral("riskPill"));
    header->addWidget(pill, 0, Qt::AlignVCenter);
    header->addStretch(1);
    auto* close = new GlyphButton(Icon::close, 18, AppColors::muted, 32, this);
    close->setObjectName(QStringLiteral("riskCloseButton"));
    close->setAccessibleName(QStringLiteral("Close"));
    connect(close, &QAbstractButton::clicked, this, [this] { reject(); });
    header->addWidget(close);
    layout->addLayout(header);

    auto* title = new StyledLabel(_title(preview), AppType::displayMd().withColor(AppColors::ink), this);
    title->setObjectName(QStringLiteral("riskTitle"));
    title->setWordWrap(true);
    layout->addWidget(title);

    auto* chips = new QWidget(this);
    chips->setObjectName(QStringLiteral("riskChips"));
    auto* flow = new FlowLayout(chips, 6, 6);
    flow->setContentsMargins(0, 0, 0, 0);
    // FlowLayout places the chips, which have fixed sizes; their parent is the chips widget, so
    // they are destroyed with it.
    for (const RiskChip& chip : _statsLine(preview)) flow->addWidget(new MiniChip(chip, chips));
    layout->addWidget(chips);

    auto* body = new StyledLabel(_body(preview), AppType::body().withColor(AppColors::inkSoft), this);
    body->setObjectName(QStringLiteral("riskBody"));
    body->setWordWrap(true);
    layout->addWidget(body);

    for (const QString& reason : shownReasons(preview)) layout->addWidget(reasonRow(reason, this));

    layout->addSpacing(4);
    CCPrimaryButton::Options primary;
    primary.label = _primaryLabel(preview);
    // The one place that finishes with true, and so the only way to a "send" answer.
    primary.onPressed = [this] { finishWith(true); };
    // The clock appears under the same condition that gives the label its pacing wording, so icon
    // and label change together.
    if (pacingApplies(preview)) primary.icon = Icon::clock;
    primary.height = 52;
    auto* send = new CCPrimaryButton(primary, this);
    send->setObjectName(QStringLiteral("riskPrimaryButton"));
    layout->addWidget(send);

    auto* cancel = new TextButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("riskCancelButton"));
    connect(cancel, &QAbstractButton::clicked, this, [this] { reject(); });
    layout->addWidget(cancel, 0, Qt::AlignHCenter);

    // Without a parent window the full maximum width is used. Otherwise the card leaves a margin
    // on both sides but does not shrink below 240, even over a window only 200 wide.
    int width = kMaxWidth;
    if (QWidget* host = parent ? parent->window() : nullptr)
        width = std::clamp(host->width() - 2 * kWindowMargin, 240, kMaxWidth);
    setFixedWidth(width);
    // Must follow setFixedWidth(): the wrapped labels need the final width before their height can
    // be worked out.
    adjustSize();
}

// Paints three layers on the same rounded shape: the opaque panel, the tint, then the border. The
// order matters, as the panel would cover the other two.
void RiskDialog::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(Qt::NoPen);
    p.setBrush(AppColors::panel);
    p.drawRoundedRect(card, kRadius, kRadius);
    // The risk colour in a faint band along the top and the border, in place of a coloured shadow.
    QLinearGradient tint(card.topLeft(), QPointF(card.left(), card.top() + 90));
    tint.setColorAt(0, AppColors::withOpacity(m_tone, 0.10));
    // Fades to full transparency 90 pixels below the top. The gradient keeps its last colour
    // beyond that point, so the rest of the card shows the plain panel.
    tint.setColorAt(1, AppColors::withOpacity(m_tone, 0));
    p.setBrush(tint);
    p.drawRoundedRect(card, kRadius, kRadius);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(AppColors::withOpacity(m_tone, 0.35), 1));
    p.drawRoundedRect(card, kRadius, kRadius);
}

QFuture<bool> showRiskAssessmentDialog(QWidget* context, const CampaignPreview& preview)
{
    auto* dialog = new RiskDialog(context, preview);
    // A result without a value counts as false, so closing or cancelling does not read as consent
    // to send.
    return dialog->present().then([](const QVariant& value) { return value.isValid() && value.toBool(); });
}
