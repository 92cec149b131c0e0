#pragma once
// Instagram: the accounts the business connected to the backend (from the companion mobile app),
// each with the state of its stored session, and disconnecting one after a confirmation. The page
// loads on open, on a pull and after a disconnect; a 404 means the feature is off for the account.
// Pushed by the settings hub as "InstagramConnect"; a full screen with its own top bar.
#include <QColor>
#include <QFuture>
#include <QJsonObject>
#include <QList>
#include <QWidget>
#include <optional>

class CCAvatar;
class GlyphButton;
class PullToRefresh;
class QAbstractButton;
class QHBoxLayout;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;
class StyledLabel;

// One connected account: what the page reads of the backend's account object.
struct InstagramAccount {
    QJsonObject raw;

    QString id() const;      // as text, for the disconnect request
    QString userId() const;  // igUserId as text
    // The one test for a user name: a non-empty text. Without one the account is named by its id,
    // and no text reads "@" with nothing after it.
    std::optional<QString> userName() const;
    std::optional<QString> tokenStatus() const;  // absent or null: none

    QString title() const;       // "@name", else "ID " + igUserId
    QString avatarName() const;  // the user name, else igUserId
    QString disconnectMessage() const;
};

class InstagramAccountTile : public QWidget {
    Q_OBJECT
public:
    InstagramAccountTile(const InstagramAccount& account, QWidget* parent = nullptr);
    const InstagramAccount& account() const { return m_account; }
    void setBusy(bool busy);

    QString title() const;
    QString statusText() const;
    QColor statusColor() const;
    QAbstractButton* reconnectButton() const;  // nullptr when the state allows none
    QAbstractButton* disconnectButton() const;

signals:
    void reconnectRequested();
    void disconnectRequested();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeReconnect();

    InstagramAccount m_account;
    QHBoxLayout* m_row = nullptr;
    QVBoxLayout* m_texts = nullptr;
    bool m_stacked = false;
    StyledLabel* m_title = nullptr;
    class StatusLine;
    StatusLine* m_status = nullptr;
    QAbstractButton* m_reconnect = nullptr;
    GlyphButton* m_disconnect = nullptr;
};

class InstagramConnectPage : public QWidget {
    Q_OBJECT
public:
    static inline const QString kConnectFromAppText =
        QStringLiteral("Connect Instagram from the Morvik mobile app (iOS or Android).");
    static inline const QString kLoadFailedText = QStringLiteral("Could not load your Instagram accounts.");

    // How a session state is shown (compared exactly; none counts as "active").
    struct StatusDisplay {
        QColor color;
        QString text;
        bool canReconnect = false;
        bool operator==(const StatusDisplay&) const = default;
    };
    static StatusDisplay _statusDisplay(const std::optional<QString>& tokenStatus);

    explicit InstagramConnectPage(QWidget* parent = nullptr);

    enum class Body { Loading, FeatureOff, LoadFailed, Empty, List };
    Body body() const;
    bool isLoading() const { return _loading; }
    bool isBusy() const { return _busy; }
    bool featureOff() const { return _featureOff; }
    const QList<InstagramAccount>& accounts() const { return _accounts; }
    QList<InstagramAccountTile*> tiles() const { return m_tiles; }
    PullToRefresh* pullToRefresh() const { return m_pull; }
    QWidget* connectNote() const { return m_note; }

    // Loads as a pull does; finishes when that load has ended.
    QFuture<void> reload() { return _load(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QFuture<void> _load();
    void _apply(const QJsonObject& reply);
    void _body();
    void _accountsList();
    void _startConnect();
    void _disconnect(const InstagramAccount& account);
    void _snack(const QString& text, bool isError, bool withRetry = false);

    bool _loading = true;
    bool _busy = false;
    bool _featureOff = false;
    bool m_loaded = false;  // a load has succeeded (or said the feature is off)
    int m_generation = 0;   // the latest load; older replies are dropped
    QList<InstagramAccount> _accounts;

    QStackedLayout* m_stack = nullptr;
    QScrollArea* m_scroll = nullptr;
    PullToRefresh* m_pull = nullptr;
    QWidget* m_featureOffCard = nullptr;
    QWidget* m_failedCard = nullptr;
    QWidget* m_emptyCard = nullptr;
    QWidget* m_listPanel = nullptr;
    QVBoxLayout* m_listColumn = nullptr;
    QWidget* m_note = nullptr;
    QList<InstagramAccountTile*> m_tiles;
};
