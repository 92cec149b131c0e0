#pragma once
// The risk check before a bulk send: the backend's preview of how risky the send is for the
// business's number (CampaignPreview), the rule that decides whether the operator is asked
// (shouldWarn), and the dialog with which the operator sends anyway, sends paced, or cancels.
#include "platform/dialogs.h"

#include <QColor>
#include <QFuture>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

struct CampaignPreview {
    int recipientsTotal = 0;
    int cold = 0;       // never replied
    int neutral = 0;    // no clear history
    int warm = 0;       // have replied (shown as "active")
    int excluded = 0;   // the backend will not message them
    QString riskLevel = QStringLiteral("LOW");  // upper-cased
    QStringList reasons;                        // the backend's order
    int dripProjectedDays = 0;
    bool dripPacingOn = false;
    bool forceDrip = false;

    // Counts: an integer, or a real cut toward zero; anything else 0. Flags: only JSON true.
    static CampaignPreview fromMap(const QJsonObject& map);
    // The same reader under the name the record readers share.
    static CampaignPreview fromJson(const QJsonObject& map) { return fromMap(map); }

    // Asked only for two or more recipients, and then when the level is not "LOW", the backend will
    // spread the send over days, or five or more recipients are cold or excluded.
    bool shouldWarn() const;

    bool operator==(const CampaignPreview&) const = default;
};

// One count chip of the dialog: "12 cold" in amber.
struct RiskChip {
    QString text;
    QColor color;
    bool operator==(const RiskChip&) const = default;
};

// The dialog over the send screen. Only the primary button closes it with true; its close icon,
// "Cancel", a click on the barrier and Esc close it without.
class RiskDialog : public ModalDialog {
    Q_OBJECT
public:
    static inline const QColor kBarrier = QColor(0, 0, 0, 158);  // 62 % black
    static constexpr int kMaxWidth = 400;
    static constexpr int kWindowMargin = 24;
    static constexpr qreal kRadius = 20;

    RiskDialog(QWidget* parent, const CampaignPreview& preview);

    // The texts the dialog shows, from the preview alone.
    static QString _riskLabel(const QString& riskLevel);
    static QColor _riskColor(const QString& riskLevel);
    static QString _title(const CampaignPreview& preview);
    static QString _body(const CampaignPreview& preview);
    static QString _primaryLabel(const CampaignPreview& preview);
    static bool pacingApplies(const CampaignPreview& preview) { return preview.dripPacingOn || preview.forceDrip; }
    static QList<RiskChip> _statsLine(const CampaignPreview& preview);
    // The reasons shown: the first two.
    static QStringList shownReasons(const CampaignPreview& preview);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_tone;
};

// Opens the dialog over context's window; true only when the operator pressed the primary button.
QFuture<bool> showRiskAssessmentDialog(QWidget* context, const CampaignPreview& preview);
