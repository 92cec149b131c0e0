/*
 * Draws the entry page of the knowledge base: a summary panel with the total, a button to the test
 * page, and a row per knowledge type with its count. The constructor builds two panes in a stack,
 * a spinner and the scrolling list, and starts the first load. Data flows one way: _load() fetches
 * a summary and stores it with the load flags, then _show() turns that state into the title, the
 * row counts and the visible pane. Loads can overlap; a generation number picks the reply that
 * counts.
 */
#include "pages/v2/knowledge_home_page.h"

#include "api/api_service.h"
#include "pages/v2/busy_spinner.h"
#include "pages/v2/knowledge_parts.h"
#include "pages/v2/knowledge_type_list_page.h"
#include "pages/v2/test_your_ai_page.h"
#include "platform/future_utils.h"
#include "platform/navigator.h"
#include "platform/pull_to_refresh.h"
#include "theme/app_colors.h"
#include "theme/app_type.h"
#include "widgets/cc_effects.h"
#include "widgets/cc_paint.h"
#include "widgets/cc_background.h"
#include "widgets/cc_buttons.h"
#include "widgets/cc_snack.h"
#include "widgets/flat_top_bar.h"
#include "widgets/styled_label.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

// The summary panel: rounded, with a faint gold gradient and a hairline border.
class HeroPanel : public QWidget {
public:
    explicit HeroPanel(QWidget* parent) : QWidget(parent) { setObjectName(QStringLiteral("knowledgeHero")); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Half a pixel in on each side, so that the 1 px border lies wholly inside the widget
        // instead of being cut at its edges.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QLinearGradient fill(box.topLeft(), box.bottomRight());
        fill.setColorAt(0, AppColors::withOpacity(AppColors::gold, 0.16));
        fill.setColorAt(1, AppColors::withOpacity(AppColors::gold, 0.04));
        p.setPen(QPen(AppColors::withOpacity(AppColors::gold, 0.30), 1));
        // The panel colour goes under the gradient, whose stops are only 16% and 4% opaque;
        // without it the page background would show through. Both calls stroke the border too, so
        // its 30% gold builds up to about 51%.
        p.setBrush(AppColors::panel);
        p.drawRoundedRect(box, 22, 22);
        p.setBrush(fill);
        p.drawRoundedRect(box, 22, 22);
    }
};

// The gold tile at the hero's right.
class HeroTile : public QWidget {
public:
    explicit HeroTile(QWidget* parent) : QWidget(parent) { setFixedSize(48, 48); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        KnowledgeParts::paintTile(p, QRectF(rect()), Icon::aiSpark, 22, AppColors::goldDeep);
    }
};

} // namespace

// --- a type row ---

KnowledgeTypeRow::KnowledgeTypeRow(const KnowledgeTypeMeta& meta, QWidget* parent)
    : QAbstractButton(parent), m_meta(meta)
{
    setObjectName(QStringLiteral("typeRow_") + meta.type);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(meta.name);  // never setText: a "&" in a name would turn into a shortcut
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(sizeHint().height());
}

void KnowledgeTypeRow::setCountText(const QString& text)
{
    m_count = text;
    update();
}

void KnowledgeTypeRow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The 2.5 px taken off above and below are the gap between rows: the column has no spacing, so
    // a 68 px row draws a 63 px box and neighbours stand 5 px apart.
    const QRectF box = QRectF(rect()).adjusted(0.5, 2.5, -0.5, -2.5);
    QColor fill = AppColors::panel;
    // Pressed is tested before hovered, since a pressed row is normally under the mouse as well.
    if (isDown()) fill = fill.darker(106);
    else if (underMouse()) fill = fill.darker(102);
    p.setPen(QPen(AppColors::hairline, 1));
    p.setBrush(fill);
    p.drawRoundedRect(box, 16, 16);

    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const qreal pad = 12;
    const QRectF tile(rtl ? box.right() - pad - 40 : box.left() + pad, box.center().y() - 20, 40, 40);
    KnowledgeParts::paintTile(p, tile, m_meta.icon, 19, m_meta.color);

    // The end: the count above a small muted chevron.
    const TextStyle countStyle = AppType::mono().withSize(15).withWeight(700).withColor(m_meta.color);
    const QFont countFont = countStyle.font();
    // The end column grows with the digits but never falls below 28 px, so short counts line up
    // from row to row. A count 40 px wide makes it 44 px.
    const qreal endWidth = qMax<qreal>(28, QFontMetricsF(countFont).horizontalAdvance(m_count) + 4);
    const QRectF end(rtl ? box.left() + pad : box.right() - pad - endWidth, box.top() + 10, endWidth, box.height() - 20);
    p.setFont(countFont);
    p.setPen(m_meta.color);
    p.drawText(QRectF(end.left(), end.top(), end.width(), end.height() * 0.6), Qt::AlignCenter, m_count);
    Icons::paint(p, QRectF(end.left(), end.top() + end.height() * 0.55, end.width(), end.height() * 0.45),
                 rtl ? Icon::chevronLeft : Icon::chevronRight, 13, AppColors::faint);

    // The name over its description, both cut to one line.
    const qreal textLeft = rtl ? end.right() + 10 : tile.right() + 12;
    const qreal textRight = rtl ? tile.left() - 12 : end.left() - 10;
    const QRectF text(textLeft, box.top() + 12, qMax<qreal>(0, textRight - textLeft), box.height() - 24);
    const Qt::Alignment align = (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
    const QFont nameFont = AppType::titleMd().font();
    const QFont descFont = AppType::caption().font();
    p.setFont(nameFont);
    p.setPen(AppColors::ink);
    const QRectF nameBox(text.left(), text.top(), text.width(), text.height() / 2);
    p.drawText(nameBox, align, ccElide(nameFont, m_meta.name, nameBox.width()));
    p.setFont(descFont);
    p.setPen(AppColors::muted);
    const QRectF descBox(text.left(), text.center().y(), text.width(), text.height() / 2);
    p.drawText(descBox, align,
               ccElide(descFont, m_meta.description, descBox.width()));
}

// --- the page ---

KnowledgeHomePage::KnowledgeHomePage(QWidget* parent) : QWidget(parent)
{
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(new FlatTopBar(QStringLiteral("Knowledge base"), this));

    m_stack = new QStackedLayout;
    // Pane order matters: the spinner is added first and the list second, and _show() picks them
    // as index 0 and 1.
    auto* spinnerPane = new QWidget(this);
    spinnerPane->setObjectName(QStringLiteral("knowledgeHomeLoading"));
    auto* spinnerBox = new QVBoxLayout(spinnerPane);
    spinnerBox->addWidget(new BusySpinner(28, AppColors::gold, spinnerPane), 0, Qt::AlignCenter);
    m_stack->addWidget(spinnerPane);

    QVBoxLayout* column = nullptr;
    QScrollArea* scroll = KnowledgeParts::scrollColumn(this, &column);
    scroll->setObjectName(QStringLiteral("knowledgeHomeScroll"));
    column->setContentsMargins(16, 8, 16, 24);
    column->setSpacing(0);
    column->addWidget(_hero());
    column->addWidget(KnowledgeParts::sectionCaption(QStringLiteral("KNOWLEDGE TYPES"), AppColors::muted));
    for (const KnowledgeTypeMeta& meta : KnowledgeTypes::all()) column->addWidget(_typeRow(meta));
    column->addStretch(1);
    m_stack->addWidget(scroll);
    root->addLayout(m_stack, 1);

    // The list can always be pulled, and the indicator stays until that load has ended.
    auto* pull = new PullToRefresh(scroll, [this] { return _load(); });
    pull->setColor(AppColors::gold);

    // Shows the starting state, in which _loading is still true, so the spinner is up while the
    // first request runs.
    _show();
    _load();
}

void KnowledgeHomePage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    CommandCenterBackground::paint(p, QRectF(rect()));
}

QString KnowledgeHomePage::heroTitle(int total)
{
    return total == 1 ? QStringLiteral("1 knowledge item") : QStringLiteral("%1 knowledge items").arg(total);
}

QString KnowledgeHomePage::heroText() const { return m_heroTitle->text(); }

KnowledgeTypeRow* KnowledgeHomePage::typeRow(const QString& type) const
{
    for (KnowledgeTypeRow* row : m_rows)
        if (row->meta().type == type) return row;
    return nullptr;
}

QWidget* KnowledgeHomePage::_hero()
{
    auto* hero = new HeroPanel(this);
    auto* column = new QVBoxLayout(hero);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(14);
    auto* top = new QHBoxLayout;
    top->setSpacing(12);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    // Left empty here; _show() writes the text, so _hero() has to run before the first _show().
    m_heroTitle = new StyledLabel(QString(), AppType::displayMd(), hero);
    m_heroTitle->setObjectName(QStringLiteral("heroTitle"));
    titles->addWidget(m_heroTitle);
    titles->addWidget(new StyledLabel(QStringLiteral("Powers your AI assistant · Early access"),
                                      AppType::caption().withColor(AppColors::muted), hero));
    top->addLayout(titles, 1);
    top->addWidget(new HeroTile(hero), 0, Qt::AlignTop);
    column->addLayout(top);

    CCPrimaryButton::Options test;
    test.label = QStringLiteral("Test your AI");
    test.icon = Icon::aiSpark;
    test.height = 44;
    test.onPressed = [this] { _openTest(); };
    m_testButton = new CCPrimaryButton(test, hero);
    m_testButton->setObjectName(QStringLiteral("testYourAiButton"));
    column->addWidget(m_testButton);
    return hero;
}

KnowledgeTypeRow* KnowledgeHomePage::_typeRow(const KnowledgeTypeMeta& meta)
{
    auto* row = new KnowledgeTypeRow(meta, this);
    connect(row, &QAbstractButton::clicked, this, [this, meta] { _openType(meta); });
    m_rows << row;
    return row;
}

QFuture<void> KnowledgeHomePage::_load()
{
    // Each load takes the next number and its callback remembers it. If load 2 starts while load 1
    // is still out, the reply of 1 finds m_generation at 2 and changes nothing, whichever arrives
    // first.
    const int generation = ++m_generation;
    cc::Deferred<void> ended;
    cc::whenDone(APIService::getKnowledgeSummary(), this, [this, generation, ended](const QFuture<ReplyMap>& f) {
        // Only the reply of the latest load is shown.
        if (generation == m_generation) {
            const ReplyMap reply = Reply::of(f);
            // Worked out before the flags change below. It is true for a first load that fails; a
            // failed retry finds _failed already set and stays quiet, and so does a failure after
            // a success.
            const bool firstFailure = !Reply::loaded(reply) && !_loaded && !_failed;
            if (Reply::loaded(reply)) {
                _summary = KnowledgeSummary::fromJson(reply);
                _loaded = true;
                _failed = false;
            } else {
                // The last good summary is left in place, so after one success a failed reload
                // keeps showing the older counts.
                _failed = true;
            }
            // _load() does not set this back to true, so the spinner pane belongs to the first
            // load and later ones run with the list on screen.
            _loading = false;
            _show();
            // A home that never had its counts says so once, rather than reading "0" everywhere.
            if (firstFailure) {
                SnackOptions options;
                // The snack can be tapped after the page has gone, so the action holds a guarded
                // pointer.
                options.action = SnackBarAction{QStringLiteral("Retry"), [page = QPointer<KnowledgeHomePage>(this)] {
                                                    if (page) page->_load();
                                                }};
                ccSnack(this, Reply::messageOnly(reply, kLoadFailedText), SnackTone::Error, options);
            }
        }
        // Runs for a dropped reply too; otherwise a pull whose load was overtaken would wait
        // forever. Coming after _show(), it lets a waiter read the new counts.
        ended.resolve();
        emit loadEnded();
    });
    return ended.future();
}

void KnowledgeHomePage::_show()
{
    m_stack->setCurrentIndex(_loading ? 0 : 1);
    const bool unknown = countsUnknown();
    m_heroTitle->setText(unknown ? QStringLiteral("Counts unavailable") : heroTitle(_summary.total));
    // A type absent from the summary counts as 0, while a dash stands in every row when no count
    // has ever arrived.
    for (KnowledgeTypeRow* row : m_rows)
        row->setCountText(unknown ? QStringLiteral("–")
                                  : QString::number(_summary.countByType.value(row->meta().type, 0)));
}

void KnowledgeHomePage::_openType(const KnowledgeTypeMeta& meta)
{
    Navigator* nav = Navigator::of(this);
    if (!nav) return;
    // The future of the push ends when the list page returns, and the counts are fetched again
    // then, whatever was done there.
    cc::whenDone(nav->push(new KnowledgeTypeListPage(meta), KnowledgeTypeListPage::routeName(meta.type)), this,
                 [this](const QFuture<QVariant>&) { _load(); });
}

void KnowledgeHomePage::_openTest()
{
    // The counts do not change by testing, so the home does not reload when the test page returns.
    if (Navigator* nav = Navigator::of(this)) nav->push(new TestYourAiPage, TestYourAiPage::kRouteName);
}
