#pragma once
// The sign-in page: the instance id and the token, checked by the backend; on success the whole
// screen stack is replaced by the post-login gate. Below the form, the three steps that tell a new
// business where its instance id and token come from.
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

class LoginPage : public QWidget {
    Q_OBJECT
public:
    static inline const QString kRequired = QStringLiteral("* Required");
    static inline const QString kFailure = QStringLiteral("Invalid Instance Details or Instance Expired");
    // The backend accepted the pair but the desktop keyring would not keep the login record.
    static inline const QString kNotStored = QStringLiteral(
        "Signed in, but the login could not be stored securely. Start or unlock the desktop keyring (Secret Service) "
        "and try again.");

    explicit LoginPage(QWidget* parent = nullptr);

    QLineEdit* instanceField() const { return m_instance; }
    QLineEdit* tokenField() const { return m_token; }
    QPushButton* loginButton() const { return m_login; }
    // The "* Required" line under each field (hidden while the field passes).
    QLabel* instanceError() const { return m_instanceError; }
    QLabel* tokenError() const { return m_tokenError; }
    // The step-1 link: the public web site's home page in the page viewer.
    QPushButton* siteLink() const { return m_siteLink; }

    // What pressing Login does.
    void _submit();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* loginSection();
    QWidget* _buildStep(const QString& text, int number, const QString& url = {});
    // Runs both field checks (together, as one form); true when both pass.
    bool _validate();
    void _openSite();

    QLineEdit* m_instance = nullptr;
    QLineEdit* m_token = nullptr;
    QLabel* m_instanceError = nullptr;
    QLabel* m_tokenError = nullptr;
    QPushButton* m_login = nullptr;
    QPushButton* m_siteLink = nullptr;
    bool m_checking = false;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_content = nullptr;  // until the page is first shown
};
