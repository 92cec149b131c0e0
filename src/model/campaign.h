#pragma once
// One bulk campaign as the backend's campaigns list brings it, with what the campaigns page derives
// from it: the status label and tone, the actions the status allows, the pause or spreading text,
// the counts line and the share of recipients already processed.
#include "theme/icons.h"

#include <QColor>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>

struct Campaign {
    QString id;
    QString messageType = QStringLiteral("TEXT");  // "DOCUMENT" marks a media campaign
    QString status;                                 // compared exactly, case included
    QString pauseReason;
    int recipientsTotal = 0;
    int sentCount = 0;
    int failedCount = 0;
    int skippedCount = 0;
    int excludedCount = 0;
    int coldCount = 0;
    int dripProjectedDays = 0;      // the days over which the backend spreads the sending
    bool contentForcedDrip = false;  // the backend spreads the sending because of the content

    static Campaign fromMap(const QJsonObject& map);

    bool isMedia() const { return messageType == u"DOCUMENT"; }
    // A running or queued campaign keeps the page's polling alive.
    bool keepsPolling() const { return status == u"running" || status == u"queued"; }

    QString statusLabel() const;
    QColor statusColor() const;
    // "pause", "resume" and "cancel", in the order the card shows them.
    QStringList actions() const;
    // The text under the counts: why a campaign is paused, or that it is spread over days.
    std::optional<QString> statusDetail() const;
    std::optional<Icon> detailIcon() const;
    QColor detailColor() const;
    // "<sent> of <total> sent", then the cold, excluded and failed counts above 0.
    QString progressLine() const;
    // Processed recipients (sent, failed, skipped, excluded) over the total; 0 without recipients.
    double processedFraction() const;

    // The pause text for a pause reason.
    static QString pauseCopy(const QString& pauseReason);

    bool operator==(const Campaign&) const = default;
};
