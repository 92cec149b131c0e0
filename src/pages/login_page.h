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

    // A stored login that the keyring would not give (refused, or its unlock cancelled): the reason
    // above the form, with Try again, which asks the keyring once more and goes on to the gate when
    // it gives the login. Hidden again when a retry finds nothing stored.
    void showStoredLoginProblem(const QString& problem);
    QLabel* storedLoginProblem() const { return m_problemText; }
    QPushButton* retryButton() const { return m_retry; }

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
    void _retryStoredLogin();

    QLineEdit* m_instance = nullptr;
    QLineEdit* m_token = nullptr;
    QLabel* m_instanceError = nullptr;
    QLabel* m_tokenError = nullptr;
    QPushButton* m_login = nullptr;
    QPushButton* m_siteLink = nullptr;
    bool m_checking = false;
    QWidget* m_problem = nullptr;
    QLabel* m_problemText = nullptr;
    QPushButton* m_retry = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_content = nullptr;  // until the page is first shown
};
