#pragma once
// AI Assistant: the two switches of the instance's assistant (drafting, and auto-reply), which only
// ever show what the backend last answered. Auto-reply is refused while the knowledge base holds
// too few active items, asks for a one-time consent the first time and a short confirmation later.
// Each change is one partial save of the company profile, and every set of switches the page adopts
// goes into the shared inbox state at once.
#include "api/api_transport.h"
#include "model/instance_ai_state.h"
#include "theme/icons.h"

#include <QColor>
#include <QDateTime>
#include <QFuture>
#include <QPointer>
#include <QWidget>
#include <optional>

class CCSwitch;
class InboxProvider;
class LoadFailureView;
class QAbstractButton;
class QStackedLayout;

// One switch row: a tinted icon badge, the bold title with an optional tag, a one-line subtitle and
// a switch at the end. The switch never moves by itself: a tap asks for the other state through
// `toggleRequested`, and the row shows whatever the page sets next.
class AiSwitchRow : public QWidget {
    Q_OBJECT
public:
    struct State {
        bool on = false;
        bool active = true;    // inactive rows are drawn at 55 % and refuse taps
        bool accepts = true;   // false while a save runs
        QString subtitle;
        QString tag;           // "" for none
    };

    AiSwitchRow(Icon icon, const QString& title, const QColor& color, QWidget* parent = nullptr);
    void setState(const State& state);
    const State& state() const { return m_state; }
    QString title() const { return m_title; }
    QAbstractButton* switchButton() const;
    qreal opacity() const { return m_state.active ? 1.0 : 0.55; }

    QSize sizeHint() const override;

signals:
    void toggleRequested(bool value);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    Icon m_icon;
    QString m_title;
    QColor m_color;
    State m_state;
    CCSwitch* m_switch;
};

class AiSettingsPage : public QWidget {
    Q_OBJECT
public:
    // The page follows and updates the given inbox state; without one, the application's.
    explicit AiSettingsPage(QWidget* parent = nullptr);
    explicit AiSettingsPage(InboxProvider* inbox, QWidget* parent = nullptr);

    // Knowledge readiness for n active items (n at least 3): "Basic" amber below 10, "Good" gold
    // below 20, "Excellent" green from 20.
    struct Readiness {
        QString level;
        QColor color;
    };
    static Readiness _kbReadiness(int activeCount);
    // "Knowledge Base: 12 items · Good"
    static QString readinessText(int activeCount);

    // For tests and the host.
    bool isLoading() const { return _loading; }
    bool isSaving() const { return _saving; }
    bool loadFailed() const { return m_loadFailed; }
    const InstanceAiState& ai() const { return _ai; }
    std::optional<QDateTime> autoReplyAcknowledgedAt() const { return _autoReplyAcknowledgedAt; }
    std::optional<int> activeCount() const { return _activeCount; }
    AiSwitchRow* aiRow() const { return m_aiRow; }
    // Shown in place of the switches after a failed load.
    LoadFailureView* failureView() const { return m_failure; }
    AiSwitchRow* autoReplyRow() const { return m_autoRow; }

    void _onAutoReplyToggle(bool value);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void _load();
    void _retry();
    void _adopt(const ReplyMap& reply);
    void _saveSwitch(const OrderedJson& body);
    QFuture<bool> _showConsentDialog();
    QFuture<bool> _confirmAutoReply();
    void _snack(const QString& text, bool withRetry = false);
    QWidget* _switchPanel();
    QWidget* _infoPanel();
    void _refresh();

    bool _loading = true;
    bool _saving = false;
    InstanceAiState _ai = kDefaultInstanceAiState;
    std::optional<QDateTime> _autoReplyAcknowledgedAt;
    std::optional<int> _activeCount;
    bool m_loadFailed = false;

    QPointer<InboxProvider> m_inbox;
    QStackedLayout* m_stack = nullptr;
    AiSwitchRow* m_aiRow = nullptr;
    AiSwitchRow* m_autoRow = nullptr;
    LoadFailureView* m_failure = nullptr;
};
