/*
 * Builds a page that sends a typed question to the AI test call and stacks the answers, newest on
 * top. Enter or the round button leads to _run(), which lets one request go at a time; its
 * callback turns the reply into a TestResult through resultFrom and draftFrom, and _resultBlock
 * draws that as a draft card with a verdict or as a no-knowledge panel. Answers are held twice, as
 * data in _results and as widgets in m_blocks, so the two must change together. A failed or
 * skipped test ends in a snack and adds no block.
 */
#include "pages/v2/test_your_ai_page.h"

#include "api/api_service.h"
#include "model/json_read.h"
#include "pages/v2/ai_suggestion_card.h"
#include "pages/v2/busy_spinner.h"
#include "platform/future_utils.h"
#include "platform/navigator.h"
#include "theme/app_colors.h"
#include "theme/app_type.h"
#include "widgets/cc_background.h"
#include "widgets/cc_buttons.h"
#include "widgets/cc_common.h"
#include "widgets/cc_effects.h"
#include "widgets/cc_empty_state.h"
#include "widgets/cc_snack.h"
#include "widgets/cc_text_field.h"
#include "widgets/flat_top_bar.h"
#include "widgets/icon_label.h"
#include "widgets/sent_text_mark.h"
#include "widgets/styled_label.h"
#include "widgets/tinted_notice.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTextBlock>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Also the question box's minimum height, so a one-line field is at least as tall as the button
// beside it.
constexpr int kRunButtonEdge = 46;
// verdictOf shows what follows this prefix as the name of the rule.
const QString kRulePrefix = QStringLiteral("handoff_rule:");

// The round run button: a gold disc with the assistant's glyph, or, while a test runs, a flat cream
// disc with a small white spinner that ignores taps.
class RunButton : public QAbstractButton {
public:
    explicit RunButton(QWidget* parent) : QAbstractButton(parent)
    {
        setFixedSize(kRunButtonEdge, kRunButtonEdge);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(QStringLiteral("Run test"));
        setToolTip(QStringLiteral("Run test"));
        m_spinner = new BusySpinner(18, Qt::white, this);
        // Centred by hand, (46 - 18) / 2 = 14 px from the left and top; the button's size is
        // fixed, so this place never needs working out again.
        m_spinner->move((kRunButtonEdge - 18) / 2, (kRunButtonEdge - 18) / 2);
        m_spinner->hide();
    }
    // The disabled state is what stops clicks; m_busy just picks the look in paintEvent.
    void setBusy(bool busy)
    {
        m_busy = busy;
        m_spinner->setVisible(busy);
        setEnabled(!busy);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Half a pixel in on each side, so the 1 px outline, centred on its path, stays inside the
        // widget: the path runs from 0.5 to 45.5 and the line covers 0 to 46.
        const QRectF disc = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        if (m_busy) {
            p.setPen(QPen(AppColors::hairline, 1));
            p.setBrush(AppColors::panel);
            p.drawEllipse(disc);
            return;
        }
        p.setPen(Qt::NoPen);
        p.setBrush(ccGoldGradient(disc));
        p.drawEllipse(disc);
        Icons::paint(p, disc, Icon::aiAssistant, 20, AppColors::onGold);
    }
    // Limits clicks to the disc, leaving out the square's corners. The centre is (23, 23) and the
    // radius 23: a press at (2, 2) gives 441 + 441 = 882, more than 529, and misses, while (23, 2)
    // gives 441 and hits.
    bool hitButton(const QPoint& pos) const override
    {
        const QPointF d = QPointF(pos) - QRectF(rect()).center();
        return d.x() * d.x() + d.y() * d.y() <= (kRunButtonEdge / 2.0) * (kRunButtonEdge / 2.0);
    }

private:
    BusySpinner* m_spinner;
    bool m_busy = false;
};

// A rounded box filled with `fill` and bordered in `border`, holding `content`.
QWidget* roundedBox(const QString& name, const QColor& fill, const QColor& border, QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setObjectName(name);
    // Has Qt draw the style sheet's background and border on this plain widget.
    box->setAttribute(Qt::WA_StyledBackground);
    // The #name selector keeps the border and fill off the widgets inside the box, so `name` has
    // to work as a style sheet id. HexArgb carries the colours' alpha along.
    box->setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 14px; }")
                           .arg(name, fill.name(QColor::HexArgb), border.name(QColor::HexArgb)));
    return box;
}

} // namespace

TestYourAiPage::TestYourAiPage(QWidget* parent) : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new FlatTopBar(QStringLiteral("Test your AI"), this));

    auto* body = new QVBoxLayout;
    body->setContentsMargins(16, 4, 16, 0);
    body->setSpacing(12);
    auto* intro = new StyledLabel(QStringLiteral("Ask a question the way a customer would. You'll see the exact draft "
                                                 "your AI would suggest — and how confident it is."),
                                  AppType::body().withColor(AppColors::muted), this);
    intro->setWordWrap(true);
    body->addWidget(intro);
    body->addWidget(_inputRow());

    // Page 0 is the empty state and page 1 the result list, by the order they are added in below.
    // _run switches to page 1 by that index at an answer, and nothing here switches back.
    m_resultsStack = new QStackedLayout;
    auto* empty = new CCEmptyState({Icon::aiAssistant, QStringLiteral("Try your first question"),
                                    QStringLiteral("e.g. \"How much is hair colour?\" or \"كم سعر صبغة الشعر؟\""),
                                    AppColors::gold},
                                   nullptr, this);
    empty->setObjectName(QStringLiteral("testEmptyState"));
    m_resultsStack->addWidget(empty);

    auto* scroll = new QScrollArea(this);
    scroll->setFocusPolicy(Qt::NoFocus);  // a click on the page leaves the keys in its field
    scroll->setObjectName(QStringLiteral("testResults"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Transparent, so the background drawn in paintEvent shows behind the results.
    scroll->setStyleSheet(QStringLiteral("QScrollArea, #testResultsBody { background: transparent; }"));
    auto* list = new QWidget(scroll);
    list->setObjectName(QStringLiteral("testResultsBody"));
    m_blocks = new QVBoxLayout(list);
    m_blocks->setContentsMargins(0, 4, 0, 16);
    m_blocks->setSpacing(18);
    // Takes the spare height, so a few blocks stand at the top rather than spreading out. New
    // blocks are inserted at index 0, which keeps this stretch last.
    m_blocks->addStretch(1);
    scroll->setWidget(list);
    m_resultsStack->addWidget(scroll);
    body->addLayout(m_resultsStack, 1);
    column->addLayout(body, 1);
}

// Besides building the row, sets _question, m_askedText and m_runButton, which _run relies on, so
// the constructor has to call it before a test can start.
QWidget* TestYourAiPage::_inputRow()
{
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);

    auto* box = roundedBox(QStringLiteral("questionBox"), AppColors::panel, AppColors::hairline, row);
    box->setMinimumHeight(kRunButtonEdge);
    auto* boxLayout = new QHBoxLayout(box);
    boxLayout->setContentsMargins(14, 4, 14, 4);
    // One to four lines, then it scrolls; the rounded box is its one frame.
    auto* question = new CCTextEdit(1, 4, box);
    question->setBare();
    _question = question;
    _question->setObjectName(QStringLiteral("questionField"));
    _question->setPlaceholderText(QStringLiteral("Ask as if you were a customer…"));
    _question->setFont(AppType::body().withSize(14).font());
    // Lets the page see the field's key presses before the field acts on them.
    _question->installEventFilter(this);
    m_askedText = new SentTextMark(_question);
    boxLayout->addWidget(_question);
    // With the button aligned to the bottom too, it stays level with the field's last line as the
    // field grows.
    layout->addWidget(box, 1, Qt::AlignBottom);

    auto* run = new RunButton(row);
    run->setObjectName(QStringLiteral("runTestButton"));
    // Kept under its base type because RunButton is local to this .cpp. _setRunning casts it back
    // without a check, so nothing but a RunButton may be stored here.
    m_runButton = run;
    connect(run, &QAbstractButton::clicked, this, [this] { _run(); });
    layout->addWidget(run, 0, Qt::AlignBottom);
    return row;
}

bool TestYourAiPage::eventFilter(QObject* watched, QEvent* event)
{
    // Enter is the keyboard's send action; Shift+Enter starts a new line.
    if (watched == _question && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Return is the main key and Enter the keypad's. Just Shift is tested, so Ctrl+Enter runs
        // the test as well.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !(key->modifiers() & Qt::ShiftModifier)) {
            _run();
            // Keeps the key from the field, so no line break is added, even when _run turned the
            // question down as blank or because a test is running.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The one place that changes _running, so the flag and the button's look cannot drift apart.
void TestYourAiPage::_setRunning(bool running)
{
    _running = running;
    static_cast<RunButton*>(m_runButton)->setBusy(running);
}

void TestYourAiPage::_run()
{
    const QString question = _question->toPlainText().trimmed();
    // The button is disabled during a test but Enter in the field is not, so the flag has to be
    // checked here as well.
    if (question.isEmpty() || _running) return;
    _setRunning(true);
    _question->clearFocus();
    // Taken before the request goes out; the callback below settles it with release(), preceded by
    // sent() when an answer came.
    m_askedText->take();
    // The question is captured by value, so the result shows what was asked even if the field has
    // been edited since.
    cc::whenDone(APIService::testAi(question), this, [this, question](QFuture<ReplyMap> done) {
        const ReplyMap reply = Reply::of(done);
        // Stands before the early returns, so a failed or skipped test also lets the next one
        // start.
        _setRunning(false);
        // The question stays in the field unless it gets its answer.
        const auto keep = qScopeGuard([this] { m_askedText->release(); });
        if (!Reply::loaded(reply)) {
            _snack(Reply::messageOnly(reply, QStringLiteral("Test failed — try again.")));
            return;
        }
        const QJsonValue skipped = reply.value(u"skipped");
        // A skipped test comes in a reply that loaded, so it is looked for after the failure
        // check. "budget" has its own sentence; another reason, say "paused", would read "Test
        // skipped (paused).".
        if (!JsonRead::isAbsent(skipped)) {
            const QString why = JsonRead::textForm(skipped);
            _snack(why == QLatin1String("budget") ? QStringLiteral("Daily AI limit reached. Try again tomorrow.")
                                                   : QStringLiteral("Test skipped (") + why + QStringLiteral(")."));
            return;
        }
        const TestResult result = resultFrom(question, reply);
        // Both go in at the front, so results() and resultBlocks() list the answers in the same
        // order. The block is made without a parent, and inserting it hands it to the list widget.
        _results.prepend(result);
        m_blocks->insertWidget(0, _resultBlock(result));
        m_resultsStack->setCurrentIndex(1);
        // The operator may have started the next question meanwhile: only that stays.
        m_askedText->sent();
    });
}

TestYourAiPage::TestResult TestYourAiPage::resultFrom(const QString& question, const ReplyMap& reply)
{
    TestResult result;
    result.question = question;
    result.noKnowledge = JsonRead::isTrue(reply, u"noKnowledge");
    // Leaves the suggestion empty and the latency at 0; the empty suggestion is what makes
    // _resultBlock choose the no-knowledge panel.
    if (result.noKnowledge) return result;
    result.suggestion = draftFrom(reply);
    // A negative time becomes 0, which latencyText shows as no time.
    result.latencyMs = std::max(0, JsonRead::integer(reply, u"latencyMs", 0));
    return result;
}

// Builds a JSON object under the names the draft reader uses: "reply" becomes "text", "gate"
// becomes "safety", and the retrieval's "items" becomes "knowledgeItemsUsed".
PendingSuggestion TestYourAiPage::draftFrom(const ReplyMap& reply)
{
    // Without a retrieval object the empty one stands in, and the copies from it below add
    // nothing.
    const QJsonObject retrieval = JsonRead::object(reply, u"retrieval").value_or(QJsonObject());
    QJsonObject draft;
    const auto copy = [&draft](const char* to, const QJsonObject& from, QStringView key) {
        const QJsonValue v = from.value(key);
        // A missing key stays missing in the draft, while an explicit null is copied as null.
        if (!v.isUndefined()) draft.insert(QLatin1String(to), v);
    };
    copy("text", reply, u"reply");
    copy("language", reply, u"language");
    copy("grounded", reply, u"grounded");
    if (retrieval.value(u"items").isArray()) copy("knowledgeItemsUsed", retrieval, u"items");
    copy("topScore", retrieval, u"topScore");
    copy("strongMatch", retrieval, u"strongMatch");
    if (auto gate = JsonRead::object(reply, u"gate")) {
        // Drops just the unusable reasons; the gate's other keys, its verdict among them, still
        // reach the draft.
        if (!JsonRead::list(gate->value(u"reasons"))) gate->remove(u"reasons");
        draft.insert(QStringLiteral("safety"), *gate);
    }
    // Both lists are lists or absent now, so the reader cannot refuse the draft.
    return PendingSuggestion::fromJson(draft).value_or(PendingSuggestion{});
}

TestYourAiPage::Verdict TestYourAiPage::verdictOf(const PendingSuggestion& suggestion)
{
    const SuggestionSafety safety = suggestion.effectiveSafety();
    if (safety.verdict == QLatin1String("handoff")) {
        // Stays when no reason carries the prefix, giving "(rule: your rule)".
        QString rule = QStringLiteral("your rule");
        for (const QString& reason : safety.reasons) {
            // The first reason with the prefix wins: "handoff_rule:refunds" is cut after its 13
            // characters to "refunds", and later ones are not looked at.
            if (reason.startsWith(kRulePrefix)) {
                rule = reason.mid(kRulePrefix.size());
                break;
            }
        }
        return {Icon::handoff, AppColors::rose,
                QStringLiteral("This would be routed to a human (rule: ") + rule + QStringLiteral(").")};
    }
    if (safety.verdict == QLatin1String("weak"))
        return {Icon::warning, AppColors::amber,
                QStringLiteral("Your AI would flag this as low-confidence — you'd review it before sending. "
                               "In Auto mode, this would wait for you.")};
    // Reached by whatever is neither "handoff" nor "weak", so a new verdict needs its own branch
    // above.
    return {Icon::success, AppColors::green,
            QStringLiteral("Your AI would suggest this reply with confidence. In Auto mode, this would be sent "
                           "automatically.")};
}

QString TestYourAiPage::latencyText(int latencyMs)
{
    if (latencyMs <= 0) return QString();
    // One decimal, so a very short time still shows: 40 ms is 0.04 and gives "0.0s".
    return QString::number(latencyMs / 1000.0, 'f', 1) + QLatin1Char('s');
}

QWidget* TestYourAiPage::_resultBlock(const TestResult& result)
{
    auto* block = new QWidget;
    block->setObjectName(QStringLiteral("testResultBlock"));
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(iconLabel(Icon::contacts, 13, AppColors::muted, block), 0, Qt::AlignTop);
    auto* question = new StyledLabel(result.question, AppType::body().withWeight(600).withColor(AppColors::inkSoft), block);
    question->setObjectName(QStringLiteral("resultQuestion"));
    question->setWordWrap(true);
    // Follows the question's own text, so an Arabic question reads from the right; AlignLeading
    // below then puts it at that side.
    question->setLayoutDirection(ccDirOf(result.question));
    question->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    header->addWidget(question, 1);
    const QString time = latencyText(result.latencyMs);
    if (!time.isEmpty()) {
        auto* latency = new StyledLabel(time, AppType::mono().withSize(10.5).withColor(AppColors::muted), block);
        latency->setObjectName(QStringLiteral("resultLatency"));
        header->addWidget(latency, 0, Qt::AlignTop);
    }
    column->addLayout(header);

    // Tests the suggestion itself rather than noKnowledge, so the dereferences below never meet an
    // empty one.
    if (result.suggestion) {
        auto* card = new AiSuggestionCard(*result.suggestion, true, {}, block);
        card->setObjectName(QStringLiteral("resultCard"));
        column->addWidget(card);
        column->addWidget(_verdictPanel(*result.suggestion));
    } else {
        column->addWidget(_noKnowledgePanel());
    }
    return block;
}

QWidget* TestYourAiPage::_verdictPanel(const PendingSuggestion& suggestion)
{
    const Verdict verdict = verdictOf(suggestion);
    return tintedNotice(QStringLiteral("verdict"), verdict.icon, verdict.tone, verdict.text);
}

// Made without a parent; the column in _resultBlock takes it over.
QWidget* TestYourAiPage::_noKnowledgePanel()
{
    QWidget* panel = roundedBox(QStringLiteral("noKnowledgePanel"), AppColors::panel, AppColors::hairline, nullptr);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(8);
    auto* title = new QHBoxLayout;
    title->setSpacing(8);
    title->addWidget(iconLabel(Icon::noMatch, 16, AppColors::muted, panel));
    title->addWidget(new StyledLabel(QStringLiteral("Your AI would NOT answer this"),
                                     AppType::titleMd().withColor(AppColors::ink), panel),
                     1);
    column->addLayout(title);
    auto* text = new StyledLabel(QStringLiteral("Nothing in your knowledge base matched, so the AI stays silent "
                                                "instead of guessing. Add the answer and try again."),
                                 AppType::body().withColor(AppColors::inkSoft), panel);
    text->setWordWrap(true);
    column->addWidget(text);
    auto* add = new CCPrimaryButton({QStringLiteral("Add knowledge"),
                                     [this] {
                                         // Looked up at the click. The button returns to the page
                                         // before this one, and does nothing when there is no
                                         // navigator or nothing to go back to.
                                         Navigator* nav = Navigator::of(this);
                                         if (nav && nav->canPop()) nav->pop();
                                     },
                                     false, std::nullopt, true, 44},
                                    panel);
    add->setObjectName(QStringLiteral("addKnowledgeButton"));
    column->addWidget(add);
    return panel;
}

// Reads the blocks from the layout, so the order is the one on screen. The closing stretch has no
// widget and is passed over: after two answers count() is 3 and the list holds 2.
QList<QWidget*> TestYourAiPage::resultBlocks() const
{
    QList<QWidget*> blocks;
    for (int i = 0; i < m_blocks->count(); ++i)
        if (QWidget* w = m_blocks->itemAt(i)->widget()) blocks << w;
    return blocks;
}

void TestYourAiPage::_snack(const QString& text)
{
    // Failed and skipped tests share this one neutral tone.
    ccSnack(this, text, SnackTone::Neutral);
}

void TestYourAiPage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Covers the whole page, not just the exposed part.
    CommandCenterBackground::paint(p, QRectF(rect()));
}
