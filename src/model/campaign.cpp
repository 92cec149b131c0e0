/*
 * Reads a campaign row and derives what a screen shows of it: label, colours, offered actions,
 * detail line and progress. fromMap fills the fields, and the other methods compute their answer
 * from them on each call, so nothing derived can go stale. Status is matched as exact lower-case
 * text; an unknown one falls through to neutral results: its own word in capitals, the muted
 * colour and no actions.
 */
#include "model/campaign.h"

#include "model/json_read.h"
#include "theme/app_colors.h"

namespace {
// Shared by pauseCopy and detailColor, so the wording and the rose tint agree on which pauses are
// automatic, whatever follows the prefix.
bool autoPaused(const QString& pauseReason) { return pauseReason.startsWith(u"breaker_"); }
} // namespace

Campaign Campaign::fromMap(const QJsonObject& map)
{
    Campaign c;
    c.id = JsonRead::text(map, u"id");
    c.messageType = JsonRead::text(map, u"messageType", QStringLiteral("TEXT"));
    c.status = JsonRead::text(map, u"status");
    c.pauseReason = JsonRead::text(map, u"pauseReason");
    c.recipientsTotal = JsonRead::integer(map, u"recipientsTotal");
    c.sentCount = JsonRead::integer(map, u"sentCount");
    c.failedCount = JsonRead::integer(map, u"failedCount");
    c.skippedCount = JsonRead::integer(map, u"skippedCount");
    c.excludedCount = JsonRead::integer(map, u"excludedCount");
    c.coldCount = JsonRead::integer(map, u"coldCount");
    c.dripProjectedDays = JsonRead::integer(map, u"dripProjectedDays");
    c.contentForcedDrip = JsonRead::isTrue(map, u"contentForcedDrip");
    return c;
}

QString Campaign::statusLabel() const
{
    if (status == u"running") return QStringLiteral("SENDING");
    if (status == u"completed") return QStringLiteral("DONE");
    // QUEUED, PAUSED, FAILED, CANCELLED and any other status: the word in capitals.
    return status.toUpper();
}

QColor Campaign::statusColor() const
{
    if (status == u"running" || status == u"completed") return AppColors::green;
    if (status == u"queued") return AppColors::gold;
    if (status == u"paused") return AppColors::amber;
    if (status == u"failed") return AppColors::rose;
    return AppColors::muted;
}

// A queued campaign can only be cancelled, and resume is offered only from paused; finished and
// unknown statuses get an empty list.
QStringList Campaign::actions() const
{
    if (status == u"running") return {QStringLiteral("pause"), QStringLiteral("cancel")};
    if (status == u"queued") return {QStringLiteral("cancel")};
    if (status == u"paused") return {QStringLiteral("resume"), QStringLiteral("cancel")};
    return {};
}

QString Campaign::pauseCopy(const QString& pauseReason)
{
    if (autoPaused(pauseReason)) return QStringLiteral("Auto-paused to protect your number — review before resuming.");
    if (pauseReason == u"manual") return QStringLiteral("Paused by you.");
    if (pauseReason == u"session_not_connected")
        return QStringLiteral("Paused — WhatsApp disconnected. Resumes when reconnected.");
    if (pauseReason == u"governor") return QStringLiteral("Paused — daily send limit reached. Resumes tomorrow.");
    if (pauseReason == u"cold_daily_cap")
        return QStringLiteral("Paused — resumes when the daily cold-contact cap resets.");
    return QStringLiteral("Paused.");
}

std::optional<QString> Campaign::statusDetail() const
{
    if (status == u"paused") return pauseCopy(pauseReason);
    // Tested before the drip fields, which may still be set on a campaign that has ended and would
    // otherwise say it is still sending.
    if (status == u"completed" || status == u"cancelled" || status == u"failed") return std::nullopt;
    if (contentForcedDrip) {
        QString text = QStringLiteral("High-risk content — sending gradually");
        // The span is named from two days up: 3 adds " over ~3 days", while 0 or 1 leaves the
        // sentence without it.
        if (dripProjectedDays >= 2) text += QStringLiteral(" over ~%1 days").arg(dripProjectedDays);
        return text + QStringLiteral(" to protect your number.");
    }
    if (dripProjectedDays > 1)
        return QStringLiteral("Spreading cold contacts over ~%1 days to stay safe.").arg(dripProjectedDays);
    return std::nullopt;
}

std::optional<Icon> Campaign::detailIcon() const
{
    // Follows the text, so an icon never stands without a detail line beside it.
    if (!statusDetail()) return std::nullopt;
    return status == u"paused" ? Icon::pausedCircle : Icon::clock;
}

QColor Campaign::detailColor() const
{
    if (status != u"paused") return AppColors::muted;
    return autoPaused(pauseReason) ? AppColors::rose : AppColors::amber;
}

QString Campaign::progressLine() const
{
    // The sent part is always there and the others only above zero: 40 sent of 100 with 5 cold and
    // 2 failed reads "40 of 100 sent · 5 cold · 2 failed".
    QStringList parts{QStringLiteral("%1 of %2 sent").arg(sentCount).arg(recipientsTotal)};
    if (coldCount > 0) parts << QStringLiteral("%1 cold").arg(coldCount);
    if (excludedCount > 0) parts << QStringLiteral("%1 excluded").arg(excludedCount);
    if (failedCount > 0) parts << QStringLiteral("%1 failed").arg(failedCount);
    return parts.join(QStringLiteral(" · "));
}

double Campaign::processedFraction() const
{
    // Guards the division when no recipients are known. Otherwise every handled recipient counts,
    // not just the sent ones: 40 sent, 2 failed, 3 skipped and 5 excluded of 100 give 0.5.
    if (recipientsTotal <= 0) return 0;
    // Summed as reals: four counts near the integer limit must not overflow.
    return (double(sentCount) + failedCount + skippedCount + excludedCount) / recipientsTotal;
}
