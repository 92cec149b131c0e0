#pragma once
// The bulk "Compose" screen: one message (attachments, then an optional text) to the contacts or
// WhatsApp groups ticked on the chooser, or to numbers typed one per line. A send cleans and
// de-duplicates the recipients, runs the risk check before a send to two or more numbers, sends the
// attachments in order and then the text with the stored interval, and shows "Message sent" for a
// moment. A send the backend refuses stops there and says why; what was not sent stays.
#include "pages/v2/media_attachment_controller.h"
#include "widgets/dialogs/risk_assessment_dialog.h"

#include <QFuture>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <optional>

class CCChip;
class CCOverlayScaffold;
class CCSendButton;
class MediaAttachmentPreview;
class ProgressHUD;
class QLabel;
class QPlainTextEdit;
class QStackedWidget;
class QTimer;

class SendMessageScreen : public QWidget {
    Q_OBJECT
public:
    // A ticked contact {"name", "phoneNumber"} or group {"name", "id"}.
    using Entry = QMap<QString, QString>;
    // What the chooser hands over: at most one of the two lists (absent when nothing was ticked).
    struct Recipients {
        std::optional<QList<Entry>> contacts;
        std::optional<QList<Entry>> groups;
        bool isGroupTab = false;
        bool operator==(const Recipients&) const = default;
    };

    static inline const QString kAlertTitle = QStringLiteral("Morvik");
    static inline const QString kNoNumbers = QStringLiteral("Please enter mobile no.");
    static inline const QString kNoRecipients = QStringLiteral("No recipients selected");
    static inline const QStringList kTokens{QStringLiteral("{name}"), QStringLiteral("{date}"),
                                            QStringLiteral("🔥 Offer"), QStringLiteral("Greeting")};
    static constexpr int kSentViewMs = 3000;

    explicit SendMessageScreen(Recipients recipients, QWidget* parent = nullptr, int sentViewMs = kSentViewMs);
    ~SendMessageScreen() override;

    // The recipients of a send, cleaned and de-duplicated (first place kept), blank entries dropped;
    // or the alert that stops it.
    struct Built {
        QStringList recipients;
        std::optional<QString> alert;
        bool operator==(const Built&) const = default;
    };
    static Built buildRecipients(const Recipients& from, const QString& typedNumbers);

    // A token put in place of the selection (start < 0: no cursor yet, at the end), after a blank
    // unless it follows a blank or a line break; the cursor goes after it.
    struct TokenEdit {
        QString text;
        int cursor = 0;
        bool operator==(const TokenEdit&) const = default;
    };
    static TokenEdit tokenInserted(const QString& text, int start, int end, const QString& token);
    // The chip text of a contact (the first word of its name) and of a group (16 characters).
    static QString contactChipText(const QString& name);
    static QString groupChipText(const QString& name);

    const Recipients& recipients() const { return m_recipients; }
    bool canSend() const { return _canSend; }
    bool isSending() const { return _isSending; }
    bool isChecking() const { return m_checking; }
    bool messageSent() const { return _messageSent; }
    MediaAttachmentController* attachments() const { return _attachmentController; }
    QPlainTextEdit* messageField() const { return _messageController; }
    QPlainTextEdit* numbersField() const { return _numbersController; }  // null when chips show
    CCSendButton* sendButton() const { return m_send; }
    QList<CCChip*> recipientChips() const { return m_chips; }
    QList<CCChip*> tokenChips() const { return m_tokenChips; }
    ProgressHUD* hud() const { return m_hud; }

    void _sendMessage();
    void _insertToken(const QString& token);

signals:
    // A send has ended: sent, stopped by an alert, a refusal or a cancelled risk check.
    void sendEnded();

private:
    void _updateSendButtonState();
    QFuture<bool> _confirmRiskBeforeSend(const QStringList& recipients);
    void _send(const QStringList& recipients);
    void _sendNext(const QString& numbers, int interval, MediaAttachmentList pending, int sent);
    void _sendFailed(const QString& text, const MediaAttachmentList& sentAttachments);
    void _sendDone();
    void _alert(const QString& text);
    void _showView();
    QWidget* _buildCompose();
    QWidget* _buildSent();
    QWidget* _buildFooter();

    Recipients m_recipients;
    int m_sentViewMs;
    QPlainTextEdit* _messageController = nullptr;
    QPlainTextEdit* _numbersController = nullptr;
    MediaAttachmentController* _attachmentController = nullptr;
    bool _canSend = false;
    bool _isSending = false;
    bool _messageSent = false;
    bool m_checking = false;  // the risk check (or an alert) is under way: a press sends nothing
    MediaAttachmentList m_sentAttachments;  // those of the send under way that the backend took

    ProgressHUD* m_hud = nullptr;
    CCOverlayScaffold* m_scaffold = nullptr;
    QStackedWidget* m_views = nullptr;
    QWidget* m_footer = nullptr;
    MediaAttachmentPreview* m_strip = nullptr;
    CCSendButton* m_send = nullptr;
    QList<CCChip*> m_chips;
    QList<CCChip*> m_tokenChips;
    QTimer* m_sentTimer = nullptr;
};
