#pragma once
// The bulk campaigns the backend runs for the account, with live progress: a card per campaign with
// its kind, size, status, progress, counts and the pause, resume and cancel actions its status
// allows. The page loads on open, on a pull, after each action and, while a campaign is running or
// queued, again after a short pause (one pending reload at most; none once the page is gone).
// Pushed by the settings hub as "Campaigns"; a full screen with its own top bar.
#include "model/campaign.h"

#include <QAbstractButton>
#include <QFuture>
#include <QJsonObject>
#include <QList>
#include <QWidget>
#include <optional>

class CCGlyph;
class CCPanel;
class CCPill;
class FlatTopBar;
class PullToRefresh;
class QHBoxLayout;
class QScrollArea;
class QTimer;
class QVBoxLayout;
class StyledLabel;

// One action of a card: a glyph and a bold label centred; cancel in rose, the others dark on cream.
class CampaignActionButton : public QAbstractButton {
    Q_OBJECT
public:
    CampaignActionButton(const QString& action, QWidget* parent = nullptr);
    QString action() const { return m_action; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }

private:
    QString m_action;
};

// The thin progress bar of a card: a cream track filled in the status tone over the processed share.
class CampaignProgressBar : public QWidget {
    Q_OBJECT
public:
    explicit CampaignProgressBar(QWidget* parent = nullptr);
    void set(double fraction, const QColor& tone);
    double fraction() const { return m_fraction; }  // clamped to 0..1
    QColor tone() const { return m_tone; }
    QSize sizeHint() const override { return {100, 6}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    double m_fraction = 0;
    QColor m_tone;
};

// One campaign's card. A reload updates the card in place, so a button being pressed, the hover and
// the entrance survive the page's polling.
class CampaignCard : public QWidget {
    Q_OBJECT
public:
    explicit CampaignCard(const Campaign& campaign, QWidget* parent = nullptr);
    const Campaign& campaign() const { return m_campaign; }
    void setCampaign(const Campaign& campaign);

    // What the card shows, for tests and screenshots.
    QString title() const;
    QString recipientsText() const;
    QString statusLabel() const;
    QColor statusTone() const;
    QString progressText() const;
    std::optional<QString> detailText() const;  // nothing while the detail row is hidden
    QColor detailTone() const;
    QList<CampaignActionButton*> actionButtons() const { return m_buttons; }
    CampaignActionButton* actionButton(const QString& action) const;
    CampaignProgressBar* progressBar() const { return m_bar; }

signals:
    void actionRequested(const QString& action);

private:
    void apply(bool force);

    Campaign m_campaign;
    CCPanel* m_panel = nullptr;
    class KindTile;
    KindTile* m_tile = nullptr;
    StyledLabel* m_title = nullptr;
    StyledLabel* m_recipients = nullptr;
    QHBoxLayout* m_headRow = nullptr;
    CCPill* m_pill = nullptr;
    CampaignProgressBar* m_bar = nullptr;
    StyledLabel* m_progress = nullptr;
    QWidget* m_detailRow = nullptr;
    CCGlyph* m_detailGlyph = nullptr;
    StyledLabel* m_detail = nullptr;
    QWidget* m_actionsRow = nullptr;
    QList<CampaignActionButton*> m_buttons;
};

class CampaignsPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPollIntervalMs = 4000;
    static inline const QString kLoadFailedText = QStringLiteral("Could not load campaigns. Pull to retry.");
    static inline const QString kActionFailedText = QStringLiteral("Action failed");

    // The campaigns of a load's reply: nothing when it was refused or cannot be read, when
    // "campaigns" holds no list, or when its list holds no campaign at all.
    static std::optional<QList<Campaign>> readCampaigns(const QJsonObject& reply);

    // pollIntervalMs: the pause before the next reload while a campaign is running or queued.
    explicit CampaignsPage(QWidget* parent = nullptr, int pollIntervalMs = kPollIntervalMs);

    enum class Body { Loading, NotEnabled, Offline, Empty, List };
    Body body() const;

    const QList<Campaign>& campaigns() const { return m_campaigns; }
    bool isLoading() const { return m_loading; }
    bool notEnabled() const { return m_notEnabled; }
    const std::optional<QString>& error() const { return m_error; }
    // True while a reload is pending.
    bool pollPending() const;
    QTimer* pollTimer() const { return m_pollTimer; }
    FlatTopBar* topBar() const { return m_topBar; }
    PullToRefresh* pullToRefresh() const { return m_pull; }
    QScrollArea* scrollArea() const { return m_scroll; }
    QList<CampaignCard*> cards() const { return m_cards; }
    // The centred message's title and text ("" when none shows).
    QString messageTitle() const;
    QString messageText() const;
    // "Try again" under the message after a failed first load (hidden otherwise).
    QAbstractButton* retryButton() const;

    // Loads as a pull does; finishes when that load has ended.
    QFuture<void> reload() { return _load(); }

signals:
    // A load has ended: its reply was shown, or dropped for a newer load's.
    void loadEnded();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QFuture<void> _load(bool initial = false);
    void _apply(const QJsonObject& reply, bool initial);
    void _schedulePoll();
    void _body();
    void _showList();
    // `retry`: with "Try again" under the text.
    void _centeredMessage(Icon icon, const QString& message, const QString& title, bool retry = false);
    void _confirmAction(const Campaign& campaign, const QString& action);
    void _action(const Campaign& campaign, const QString& action);

    QList<Campaign> m_campaigns;
    bool m_loading = true;
    bool m_notEnabled = false;
    std::optional<QString> m_error;
    QTimer* m_pollTimer = nullptr;  // the one reload timer, single-shot
    int m_generation = 0;           // the latest load; older replies are dropped

    FlatTopBar* m_topBar = nullptr;
    QScrollArea* m_scroll = nullptr;
    PullToRefresh* m_pull = nullptr;
    QWidget* m_spinner = nullptr;
    class CenteredMessage;
    CenteredMessage* m_message = nullptr;
    QWidget* m_list = nullptr;
    QVBoxLayout* m_listColumn = nullptr;
    QList<CampaignCard*> m_cards;
};
