#pragma once
// The settings hub, the sixth tab of both shells: the account card with the instance id, the rows
// that open the screens of the assistant, campaigns, interval, contacts and analytics or a page of
// the public web site, the account deletion and the logout.
#include "theme/icons.h"

#include <QAbstractButton>
#include <QColor>
#include <QFuture>
#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <optional>

class QVBoxLayout;
class StyledLabel;

// One row of a hub panel: a tinted glyph tile, the title with an optional subtitle, a chevron, and
// below it (unless it is the panel's last row) a divider indented past the tile.
class SettingsRow : public QAbstractButton {
    Q_OBJECT
public:
    struct Params {
        Icon icon;
        QColor tint;
        QString title;
        QString subtitle;  // "" for none
        bool showDivider = true;
    };

    SettingsRow(Params params, std::function<void()> onTap, QWidget* parent = nullptr);
    const Params& params() const { return m_params; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {120, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }

private:
    Params m_params;
};

class SettingsPage : public QWidget {
    Q_OBJECT
public:
    // The public site's pages, appended to the site's base address (the fragment is kept).
    static inline const QString kHowItWorksPath = QStringLiteral("index-en.html#work");
    static inline const QString kFaqPath = QStringLiteral("index-en.html#faq");
    static inline const QString kTermsPath = QStringLiteral("terms-conditions-en.html");
    static inline const QString kPrivacyPath = QStringLiteral("privacy-en.html");

    explicit SettingsPage(QWidget* parent = nullptr);

    // The address of a public page: the site's base address followed by the page's path.
    static QUrl publicPageUrl(const QString& path);

    // The pending or completed answer of the campaigns probe (made once, when the page is built).
    QFuture<bool> campaignsAvailable() const { return m_campaignsAvailable; }
    // The campaigns row: offered when the probe said yes, and when it got no answer about the
    // account (no connection, a server fault), so a failure never reads as the feature switched off.
    bool campaignsSectionShown() const;
    // The instance id the account card shows ("—" without one).
    QString shownInstanceId() const;
    // The row with this title, or nullptr (the campaigns row exists only once the probe said yes).
    SettingsRow* row(const QString& title) const;
    QAbstractButton* deleteButton() const { return m_deleteButton; }
    QAbstractButton* logoutButton() const { return m_logoutButton; }

    static QString placeholderId() { return QStringLiteral("\u2014"); }

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent*) override;

private:
    QFuture<bool> _probeCampaigns();
    QWidget* _buildAccountCard();
    void _refreshAccountCard();
    StyledLabel* _buildSectionHeader(const QString& title);
    SettingsRow* _buildRow(Icon icon, std::function<void()> onTap, const QColor& tint, const QString& title,
                           const QString& subtitle = {}, bool showDivider = true);
    QWidget* _buildPanel(const QList<SettingsRow*>& rows);
    void _showCampaigns();

    // Pushes a screen on the application's navigator under a route name.
    void _open(QWidget* page, const QString& routeName);
    void _openContacts();
    void _openCampaigns();
    void _openAnalytics();
    void _launchURL(const QString& path);
    bool _launchUrlInBrowser(const QString& path);

    QAbstractButton* _buildLogoutButton();
    void _logout();
    QAbstractButton* _buildDeleteButton();
    void _showDeleteAccountDialog();
    void _deleteAccount();
    void _showSuccessDialog();
    void _showErrorDialog(const QString& message);

    QFuture<bool> m_campaignsAvailable;
    QVBoxLayout* m_column = nullptr;
    QWidget* m_campaignsSlot = nullptr;
    StyledLabel* m_instanceLabel = nullptr;
    QString m_instanceId;
    QAbstractButton* m_deleteButton = nullptr;
    QAbstractButton* m_logoutButton = nullptr;
};
