#pragma once
// Incoming Webhook: the one address to which the backend posts every incoming WhatsApp message. The
// screen reads the address the backend holds, lets the operator save another (http or https with a
// host) or clear it, and lists the keys of the payload. The address is sent only in the request's
// body and never logged: such addresses often carry a secret. An empty field is not sent as a clear
// until a load has succeeded, since it would wipe a stored address the operator never saw. Pushed by
// the settings hub as "WebhookSettings".
#include <QStringList>
#include <QWidget>
#include <optional>

class CCPrimaryButton;
class CCTextField;
class QStackedLayout;

class WebhookSettingsScreen : public QWidget {
    Q_OBJECT
public:
    static inline const QString kInvalidText = QStringLiteral("Enter a valid http(s) URL");
    static inline const QString kLoadFailedText = QStringLiteral("Could not load the saved webhook.");
    // The keys of each posted message, in their order.
    static const QStringList& payloadKeys();

    explicit WebhookSettingsScreen(QWidget* parent = nullptr);

    // The message for a text that cannot be saved, or none: the empty text (a clear) and http or
    // https addresses with a host, surrounding white space ignored.
    static std::optional<QString> _validate(const QString& text);

    // For tests and the host.
    bool isLoading() const { return _loading; }
    bool isSaving() const { return _saving; }
    bool loadFailed() const { return m_loadFailed; }
    const std::optional<QString>& savedUrl() const { return _savedUrl; }
    CCTextField* urlField() const { return m_field; }
    CCPrimaryButton* saveButton() const { return m_save; }
    QWidget* savedRow() const { return m_savedRow; }
    QWidget* loadFailedRow() const { return m_failedRow; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void _load();
    void _save();
    void _refresh();
    void _snack(const QString& text, bool error, bool withRetry = false);

    bool _loading = true;
    bool _saving = false;
    bool m_loadFailed = false;
    std::optional<QString> _savedUrl;

    QStackedLayout* m_stack = nullptr;
    CCTextField* m_field = nullptr;
    CCPrimaryButton* m_save = nullptr;
    QWidget* m_savedRow = nullptr;
    QWidget* m_failedRow = nullptr;
};
