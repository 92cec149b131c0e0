#pragma once
// Test your AI: the business asks a question the way a customer would and sees the draft its
// assistant would suggest, read-only, with a line saying what auto mode would do with it. Answers
// live in memory, newest first, while the page is open.
#include "api/api_transport.h"
#include "model/pending_suggestion.h"
#include "theme/icons.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>
#include <optional>

class QAbstractButton;
class QPlainTextEdit;
class QStackedLayout;
class QVBoxLayout;
class SentTextMark;

class TestYourAiPage : public QWidget {
    Q_OBJECT
public:
    static inline const QString kRouteName = QStringLiteral("Knowledge:TestYourAI");

    // One answer.
    struct TestResult {
        QString question;  // trimmed, as sent
        bool noKnowledge = false;
        std::optional<PendingSuggestion> suggestion;  // present exactly when noKnowledge is false
        int latencyMs = 0;                            // 0: not reported (always 0 without knowledge)
    };

    // What the verdict line under a draft shows.
    struct Verdict {
        Icon icon;
        QColor tone;
        QString text;
    };

    explicit TestYourAiPage(QWidget* parent = nullptr);

    // The result an accepted, not skipped reply gives for a question.
    static TestResult resultFrom(const QString& question, const ReplyMap& reply);
    // The draft of a test reply: the answer's keys mapped onto the ordinary draft reader. A knowledge
    // list or a reasons list that is not a list is left out; the rest of the draft is kept.
    static PendingSuggestion draftFrom(const ReplyMap& reply);
    static Verdict verdictOf(const PendingSuggestion& suggestion);
    // "1.2s" for 1234 ms; "" for 0 or less (no time is shown).
    static QString latencyText(int latencyMs);

    // For tests and the host.
    QPlainTextEdit* questionField() const { return _question; }
    QAbstractButton* runButton() const { return m_runButton; }
    bool isRunning() const { return _running; }
    const QList<TestResult>& results() const { return _results; }
    // The result blocks as shown, top first.
    QList<QWidget*> resultBlocks() const;

    // Runs one test with the field's question; does nothing for a blank question or while one runs.
    void _run();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* _inputRow();
    QWidget* _resultBlock(const TestResult& result);
    QWidget* _verdictPanel(const PendingSuggestion& suggestion);
    QWidget* _noKnowledgePanel();
    void _setRunning(bool running);
    void _snack(const QString& text);

    QPlainTextEdit* _question = nullptr;
    SentTextMark* m_askedText = nullptr;  // what the test under way took from the field
    QList<TestResult> _results;
    bool _running = false;

    QAbstractButton* m_runButton = nullptr;
    QStackedLayout* m_resultsStack = nullptr;
    QVBoxLayout* m_blocks = nullptr;
};
