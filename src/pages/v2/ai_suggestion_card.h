#pragma once
// The AI draft card: one draft reply with its verdict, the knowledge it was grounded in, why it is
// not strong, and what the operator can do with it. The card performs nothing itself: every action
// is an awaited callback into its host, one at a time.
#include "model/pending_suggestion.h"
#include "theme/icons.h"

#include <QColor>
#include <QFuture>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

class QAbstractButton;
class QBoxLayout;
class QLabel;
class QPlainTextEdit;
class QVBoxLayout;

class AiSuggestionCard : public QWidget {
    Q_OBJECT
public:
    using SendCallback = std::function<QFuture<void>(const QString& text, bool edited)>;
    using ActionCallback = std::function<QFuture<void>()>;

    // Missing callbacks: the filled button that uses one looks and acts disabled, the outlined Send
    // and the icon buttons ignore taps.
    struct Callbacks {
        SendCallback onSend;
        ActionCallback onRegenerate;
        ActionCallback onDismiss;
        ActionCallback onHandoff;
    };

    // readOnly: no action row, and the grounded-in list always open.
    explicit AiSuggestionCard(const PendingSuggestion& suggestion, bool readOnly = false,
                              Callbacks callbacks = {}, QWidget* parent = nullptr);
    ~AiSuggestionCard() override;

    // The host passes its draft again whenever it rebuilds the card. A draft with the shown draft's
    // aiRequestId changes nothing; another is shown at once, or, while editing, waits behind the
    // "Newer draft available" chip.
    void setSuggestion(const PendingSuggestion& suggestion);
    void setCallbacks(Callbacks callbacks);

    const PendingSuggestion& shownSuggestion() const { return m_rendered; }
    bool isReadOnly() const { return m_readOnly; }
    bool isEditing() const { return m_editing; }
    bool hasNewerWaiting() const { return m_newer.has_value(); }
    bool isGroundedOpen() const { return m_groundedOpen; }
    // "send", "handoff", "regenerate", "dismiss", or "" when idle.
    QString busyAction() const { return m_busy; }
    QColor accent() const;

    // The accent of a verdict: "handoff" rose, "weak" amber, anything else gold.
    static QColor accentFor(const QString& verdict);
    // The draft is Arabic when its language, lower-cased, begins with "ar".
    static bool isArabic(const QString& language);
    // One line per reason code it knows, in order; unknown codes give none.
    static QStringList reasonLines(const QStringList& reasons, bool arabic);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    enum class ActionKind { Filled, Outlined, Icon };
    class ActionButton;

    void rebuild();
    void rebuildGrounded();
    void rebuildReasons();
    void rebuildActions();
    ActionButton* makeAction(ActionKind kind, const QString& key, const QString& label, Icon icon,
                             const QColor& color, bool enabled);
    void runAction(const QString& key, const std::function<QFuture<void>()>& callback);
    void sendPressed();
    void startEditing();
    void cancelEditing();
    void showNewerIfWaiting();

    PendingSuggestion m_rendered;
    std::optional<PendingSuggestion> m_newer;
    bool m_readOnly;
    Callbacks m_callbacks;
    bool m_editing = false;
    bool m_groundedOpen;
    QString m_busy;

    // What the parts were last built for: a part whose inputs are the same is left as it stands.
    QColor m_styledAccent;
    bool m_groundedBuilt = false;
    QStringList m_groundedShown;
    bool m_reasonsBuilt = false;
    QStringList m_reasonsShown;
    bool m_actionsBuilt = false;
    QStringList m_actionsShown;

    QLabel* m_aiIcon = nullptr;
    QLabel* m_aiTitle = nullptr;
    QAbstractButton* m_newerChip = nullptr;
    QLabel* m_languageChip = nullptr;
    QLabel* m_matchChip = nullptr;
    QWidget* m_text = nullptr;
    QWidget* m_editBox = nullptr;
    QPlainTextEdit* m_edit = nullptr;
    QWidget* m_grounded = nullptr;
    QWidget* m_reasons = nullptr;
    QWidget* m_actions = nullptr;
    QVBoxLayout* m_column = nullptr;
};
