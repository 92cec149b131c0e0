// The conversation list follows the inbox item by item: after any sequence of live messages, deletes,
// undos and next pages, with or without a search, it shows exactly what a list built afresh shows,
// its signals are consistent (Qt's model tester), and a single change never resets it.
#include "pages/v2/inbox_list.h"
#include "pages/v2/inbox_page.h"
#include "support/inbox_fixture.h"
#include "support/death_child.h"
#include "support/qt_printers.h"
#include "support/widget_probes.h"
#include "theme/command_center_theme.h"
#include "theme/font_loader.h"

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyleOptionViewItem>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <gtest/gtest.h>

namespace {

QString phoneOf(int i) { return QStringLiteral("+9715%1").arg(i, 8, 10, QLatin1Char('0')); }

QStringList shownKeys(const InboxListModel& m)
{
    QStringList keys;
    for (int r = 0; r < m.visibleCount(); ++r) keys << InboxPage::keyOf(m.conversationAt(r));
    return keys;
}

QList<int> shownHeights(const InboxListModel& m)
{
    QList<int> heights;
    for (int r = 0; r < m.rowCount(); ++r) heights << m.heightAt(r);
    return heights;
}

// The list as one built from nothing over the same inbox and query shows it.
void expectAsFresh(const InboxListModel& m, InboxProvider* inbox)
{
    InboxListModel fresh(inbox);
    fresh.setQuery(m.query());
    EXPECT_EQ(shownKeys(m), shownKeys(fresh));
    EXPECT_EQ(shownHeights(m), shownHeights(fresh));
    EXPECT_EQ(m.showsSpinner(), fresh.showsSpinner());
    EXPECT_EQ(m.rowCount(), fresh.rowCount());
    // Where each item stands, kept through the changes, is the sum of the heights above it.
    qint64 offset = 0;
    for (int r = 0; r < m.rowCount(); ++r) {
        EXPECT_EQ(m.offsetAt(r), offset) << "item " << r;
        EXPECT_EQ(m.itemAtOffset(offset), r) << "item " << r;
        EXPECT_EQ(m.itemAtOffset(offset + m.heightAt(r) - 1), r) << "item " << r;
        offset += m.heightAt(r);
    }
    EXPECT_EQ(m.offsetAt(m.rowCount()), offset);
    EXPECT_EQ(m.itemAtOffset(offset), -1);
}

struct ListFixture : InboxFixture {
    // 30 rows: every third an Instagram row with its own handle line (a taller item).
    ListFixture()
    {
        QJsonArray rows;
        for (int i = 0; i < 30; ++i) {
            if (i % 3 == 2) {
                rows << igRow(QStringLiteral("ig-%1").arg(i), QStringLiteral("shop.%1").arg(i),
                              {{"displayName", QStringLiteral("Shop %1").arg(i)}, {"lastMessage", "Hi"},
                               {"customerPhone", phoneOf(i)}});
            } else {
                rows << waRow(phoneOf(i), QStringLiteral("Customer %1").arg(i));
            }
        }
        setPage("all", 1, rows, 40);
        setPage("all", 2, manyRows(10, 30), 40);
        inbox->refresh();
        model = std::make_unique<InboxListModel>(inbox.get());
        tester = std::make_unique<QAbstractItemModelTester>(model.get(),
                                                           QAbstractItemModelTester::FailureReportingMode::Fatal);
        resets = std::make_unique<QSignalSpy>(model.get(), &QAbstractItemModel::modelReset);
    }
    void live(int customer, const QString& body = QStringLiteral("new"))
    {
        inbox->applyInboundEvent(QJsonObject{{"fromPhone", phoneOf(customer)}, {"body", body}});
    }
    std::unique_ptr<InboxListModel> model;
    std::unique_ptr<QAbstractItemModelTester> tester;
    std::unique_ptr<QSignalSpy> resets;
};

TEST(InboxListModel, LiveMessagesMoveOneItemAndKeepItsHeight)
{
    ListFixture f;
    QSignalSpy moves(f.model.get(), &QAbstractItemModel::rowsMoved);
    const int tall = f.model->heightAt(2);
    ASSERT_GT(tall, f.model->heightAt(0));
    f.live(2);   // an Instagram row with a handle line, found by its phone
    f.live(17);
    f.live(17);  // already on top: changed in place
    EXPECT_EQ(moves.count(), 2);
    EXPECT_EQ(f.resets->count(), 0);
    EXPECT_EQ(f.model->conversationAt(0).customerPhone, phoneOf(17));
    EXPECT_EQ(f.model->conversationAt(0).unreadCount, 2);
    EXPECT_EQ(f.model->heightAt(1), tall);
    expectAsFresh(*f.model, f.inbox.get());
}

TEST(InboxListModel, LiveMessagesUnderASearch)
{
    ListFixture f;
    f.model->setQuery("customer 1");  // Customer 1, 10, 12, 13, 15, 16, 18, 19 (11, 14, 17 are shops)
    const QStringList before = shownKeys(*f.model);
    ASSERT_EQ(before.size(), 8);
    f.resets->clear();

    f.live(4);  // filtered out, and stays out: nothing shown changes
    EXPECT_EQ(shownKeys(*f.model), before);
    f.live(16);  // shown: moves to the top
    EXPECT_EQ(f.model->conversationAt(0).customerPhone, phoneOf(16));
    f.live(7, "ask customer 12");  // its new text matches: it appears on top
    EXPECT_EQ(f.model->conversationAt(0).customerPhone, phoneOf(7));
    f.live(13, "no longer");  // its name still matches
    f.live(10, "x");
    f.inbox->markReadLocally(phoneOf(7));
    f.live(7, "gone");  // no longer matches: it leaves the results
    EXPECT_EQ(f.model->visibleCount(), 8);
    EXPECT_EQ(f.resets->count(), 0);
    expectAsFresh(*f.model, f.inbox.get());
}

// A query typed and backspaced a key at a time, with live changes in between: a longer needle judges
// again only the rows shown, so a row that changed, moved, arrived or came back since must already
// have been judged against the needle; after every key and every change the list is as if built
// afresh (a full scan).
TEST(InboxListModel, TypingAndBackspacingWithLiveChangesShowsWhatAFullScanShows)
{
    const QStringList typed = {"customer 1", "  Customer 2 ", "shop", "@shop.1", "new order", "cus", "hi",
                               "+97150000001", "ORDER 12"};
    const QStringList bodies = {"new", "new order 12", "Customer 2 asks", "hi", "shop", "x"};
    for (const unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        std::mt19937 random(seed);
        const auto pick = [&](int below) { return int(random() % unsigned(below)); };
        ListFixture f;
        QString query;
        QList<std::pair<Conversation, int>> removed;
        for (int step = 0; step < 300; ++step) {
            SCOPED_TRACE(testing::Message() << "step " << step << ", query \"" << query.toStdString() << '"');
            const int op = pick(10);
            if (op < 4) {
                // One key more of a word, or a word started over.
                const QString& word = typed[pick(int(typed.size()))];
                if (query.isEmpty() || !word.startsWith(query) || query.size() == word.size() || pick(8) == 0)
                    query = word.left(1 + pick(2));
                else
                    query = word.left(query.size() + 1);
            } else if (op < 6) {
                query.chop(1 + pick(2));
            } else if (op < 8) {
                f.live(pick(40), bodies[pick(int(bodies.size()))]);
            } else if (op == 8) {
                // A read row, or now and then the next page arriving under the query.
                if (pick(6) == 0 && f.inbox->count() < 40) f.inbox->loadMore();
                else f.inbox->markReadLocally(phoneOf(pick(40)));
            } else if (!removed.isEmpty() && pick(2)) {
                const auto [gone, at] = removed.takeLast();
                f.inbox->restoreLocally(gone, std::min(at, f.inbox->count()));
            } else if (f.inbox->count() > 0) {
                const Conversation gone = f.inbox->at(pick(f.inbox->count()));
                removed.append({gone, f.inbox->removeLocally(gone)});
            }
            f.model->setQuery(query);
            expectAsFresh(*f.model, f.inbox.get());
            if (testing::Test::HasFailure()) return;
        }
    }
}

TEST(InboxListModel, DeleteWithUndoDuringALiveBurst)
{
    for (const QString query : {QString(), QStringLiteral("customer 2")}) {
        SCOPED_TRACE(query.toStdString());
        ListFixture f;
        f.model->setQuery(query);
        f.resets->clear();
        const Conversation gone = f.inbox->at(20);
        const int index = f.inbox->removeLocally(gone);
        ASSERT_EQ(index, 20);
        expectAsFresh(*f.model, f.inbox.get());
        for (int c : {21, 3, 24, 0, 27, 21}) f.live(c);
        expectAsFresh(*f.model, f.inbox.get());
        f.inbox->restoreLocally(gone, index);
        f.inbox->restoreLocally(gone, index);  // a second undo never doubles the row
        f.live(20);
        expectAsFresh(*f.model, f.inbox.get());
        EXPECT_EQ(f.inbox->count(), 30);
        EXPECT_EQ(f.resets->count(), 0);
    }
}

TEST(InboxListModel, NextPageWhileASearchIsShown)
{
    ListFixture f;
    f.holdPages = true;
    f.model->setQuery("customer 3");  // Customer 3 on page 1; Customer 30.. on page 2
    ASSERT_EQ(f.model->visibleCount(), 1);
    f.resets->clear();
    f.inbox->loadMore();
    EXPECT_FALSE(f.model->showsSpinner());  // never under search results
    f.live(3);
    f.release();
    EXPECT_EQ(f.model->visibleCount(), 11);
    EXPECT_EQ(f.resets->count(), 0);
    expectAsFresh(*f.model, f.inbox.get());

    // Without a search the spinner stands between the rows and the footer while the page loads.
    ListFixture g;
    g.holdPages = true;
    g.inbox->loadMore();
    EXPECT_TRUE(g.model->showsSpinner());
    g.release();
    EXPECT_FALSE(g.model->showsSpinner());
    EXPECT_EQ(g.model->visibleCount(), 40);
    EXPECT_EQ(g.resets->count(), 0);
    expectAsFresh(*g.model, g.inbox.get());
}

// Rows are matched folding their texts while comparing; texts whose lower case is not one unit per
// unit ("İ" lower-cases to two) are matched against a lower-cased copy instead. Either way a match
// is within one text, never across two.
TEST(InboxListModel, SearchMatchesLowerCasedTexts)
{
    struct Case {
        const char* name;
        QJsonObject row;
        const char* query;
        bool match;
    };
    const auto wa = [](const char* phone, const char* name, const char* message) {
        return InboxFixture::waRow(QString::fromUtf8(phone), QString::fromUtf8(name), {{"lastMessage", QString::fromUtf8(message)}});
    };
    const Case cases[] = {
        {"name, any case", wa("+971 50 1", "Customer 12", "hi"), "CUSTOMER 1", true},
        {"message", wa("+971 50 1", "A", "Is order 12 ready?"), "ORDER 12 r", true},
        {"phone as stored", wa("+971 50 1", "A", "hi"), "+971 50", true},
        {"not across two texts", wa("+971 50 1", "ab", "cd"), "b", true},
        {"not across two texts, joined", wa("+971 50 1", "ab", "cd"), "bc", false},
        {"Arabic", wa("+971 50 1", "A", "مرحبا، هل الطلب جاهز؟"), "الطلب", true},
        {"accented capitals", wa("+971 50 1", "ÉLODIE", "hi"), "élo", true},
        {"a capital lower-casing to two units", wa("+971 50 1", "İSTANBUL Shop", "hi"), "İst", true},
        {"... and the rest of that row", wa("+971 50 1", "İSTANBUL Shop", "Hello"), "hello", true},
        {"... not without its dot", wa("+971 50 1", "İSTANBUL Shop", "hi"), "ist", false},
        {"Instagram handle", InboxFixture::igRow("ig-1", "Shop.One", {{"displayName", "X"}}), "shop.o", true},
        {"the name shown as @handle", InboxFixture::igRow("ig-1", "Shop.One"), "@SHOP", true},
        {"... from its start only", InboxFixture::igRow("ig-1", "Shop.One"), "@one", false},
        {"... not for a name", InboxFixture::igRow("ig-1", "Shop.One", {{"displayName", "X"}}), "@shop", false},
        {"no match", wa("+971 50 1", "Customer 12", "hi"), "customer 13", false},
    };
    for (const Case& c : cases) {
        const auto row = Conversation::fromJson(c.row);
        ASSERT_TRUE(row) << c.name;
        const QString needle = InboxListModel::needleOf(QString::fromUtf8(c.query));
        EXPECT_EQ(InboxListModel::matches(*row, needle), c.match) << c.name;

        InboxFixture f;
        f.setPage("all", 1, QJsonArray{c.row}, 1);
        f.inbox->refresh();
        InboxListModel model(f.inbox.get());
        model.setQuery(QString::fromUtf8(c.query));
        EXPECT_EQ(model.visibleCount(), c.match ? 1 : 0) << c.name;
    }
}

// A name from the backend is shown on one line, without the controls that would draw as boxes:
// cleaned once, when the row is read, so the paint has nothing to do.
TEST(InboxListModel, NamesShowOnOneLineWithoutControlCharacters)
{
    InboxFixture f;
    f.setPage("all", 1,
              QJsonArray{InboxFixture::waRow("+971 50 1", QStringLiteral("Amal\u0007\u0000 \u001bHaddad\b\nDubai")),
                         InboxFixture::igRow("ig-1", QStringLiteral("shop\u0007.one"),
                                             {{"displayName", QStringLiteral("Shop\r\nOne")}})},
              2);
    f.inbox->refresh();
    InboxListModel model(f.inbox.get());
    ASSERT_EQ(model.visibleCount(), 2);
    const auto clean = [](const QString& text) {
        return std::none_of(text.begin(), text.end(), [](QChar c) { return c.category() == QChar::Other_Control; });
    };
    EXPECT_EQ(model.data(model.index(0), Qt::DisplayRole).toString(), "Amal Haddad Dubai");
    EXPECT_EQ(model.data(model.index(1), Qt::DisplayRole).toString(), "Shop One");
    for (int row = 0; row < 2; ++row) {
        const InboxRowDelegate::RowLayout l = InboxRowDelegate::layout(QRectF(0, 0, 420, 90), model.conversationAt(row),
                                                                       InstanceAiState{}, QStringLiteral("now"));
        EXPECT_TRUE(clean(model.conversationAt(row).displayName())) << row;
        EXPECT_TRUE(clean(l.secondaryText)) << row;
    }
    EXPECT_EQ(model.conversationAt(1).secondaryLine(), "@shop.one");
    // The search finds the name as it is shown.
    model.setQuery("haddad dubai");
    EXPECT_EQ(model.visibleCount(), 1);
}

// A direction override or isolate in a name would turn the rest of the row around, so that the
// name reads as another: the row is drawn as the name without it. Arabic and mixed names stay.
TEST(InboxListModel, ADirectionControlInANameIsDrawnAsTheNameWithoutIt)
{
    const auto rowOf = [](const QString& name, const QString& message) {
        auto c = Conversation::fromJson(InboxFixture::waRow(QStringLiteral("+971 50 1"), name, {{"lastMessage", message}}));
        EXPECT_TRUE(c.has_value());
        return c.value_or(Conversation{});
    };
    const auto picture = [](const Conversation& c) {
        QImage image(420, InboxRowDelegate::rowHeight(c), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter p(&image);
        InboxRowDelegate::Look look;
        look.ageText = QStringLiteral("3h");
        InboxRowDelegate::paintRow(p, QRectF(image.rect()), c, look);
        return image;
    };
    const struct {
        QString name;
        QString shown;
    } cases[] = {
        {QStringLiteral("Bank \u202Egnp.exe"), QStringLiteral("Bank gnp.exe")},
        {QStringLiteral("\u202BSara\u202C \u202DAl\u202A"), QStringLiteral("Sara Al")},
        {QStringLiteral("\u2067Support\u2069 \u2066team\u2068"), QStringLiteral("Support team")},
        {QStringLiteral("محمد العلي"), QStringLiteral("محمد العلي")},
        {QStringLiteral("Sara سارة \u200f2024"), QStringLiteral("Sara سارة \u200f2024")},
    };
    for (const auto& c : cases) {
        const Conversation spoofed = rowOf(c.name, QStringLiteral("Is Thursday free?"));
        EXPECT_EQ(spoofed.displayName(), c.shown) << c.name.toStdString();
        EXPECT_EQ(picture(spoofed), picture(rowOf(c.shown, QStringLiteral("Is Thursday free?")))) << c.name.toStdString();
    }
}

TEST(InboxListModel, AgeTextsFromTimesReadOnce)
{
    InboxFixture f;
    f.setPage("all", 1,
              QJsonArray{InboxFixture::waRow(phoneOf(1), "A", {{"lastMessageAt", "2024-05-01T10:00:00.000Z"}}),
                         InboxFixture::waRow(phoneOf(2), "B", {{"lastMessageAt", "2024-05-01T10:00:00Z"}}),
                         InboxFixture::waRow(phoneOf(3), "C", {{"lastMessageAt", "yesterday"}}),
                         InboxFixture::waRow(phoneOf(4), "D")},
              4);
    f.inbox->refresh();
    InboxListModel m(f.inbox.get());
    const QDateTime at = QDateTime::fromString("2024-05-01T10:00:00Z", Qt::ISODate);
    const struct {
        qint64 afterSeconds;
        QString shown;
    } cases[] = {{-30, "now"}, {59, "now"}, {60, "1m"}, {3 * 3600 + 5, "3h"}, {2 * 86400, "2d"},
                 {8 * 86400, InboxRowDelegate::ageText(QStringLiteral("2024-05-01T10:00:00Z"), at.addDays(8))}};
    for (const auto& c : cases) {
        const qint64 now = at.toMSecsSinceEpoch() + c.afterSeconds * 1000;
        EXPECT_EQ(m.ageTextAt(0, now), c.shown) << c.afterSeconds;
        EXPECT_EQ(m.ageTextAt(1, now), c.shown) << c.afterSeconds;
        EXPECT_EQ(m.ageTextAt(2, now), "");
        EXPECT_EQ(m.ageTextAt(3, now), "");
    }
    EXPECT_EQ(m.ageTextAt(0, at.addDays(8).toMSecsSinceEpoch()), "May 1");
}

// Rows first..first+count of a list, stacked from the top of a transparent canvas as the list shows
// them: drawn by its delegate (from the pictures it keeps), or afresh.
struct RowCanvas {
    const InboxListModel& model;
    const InboxProvider& inbox;
    InboxRowDelegate& delegate;
    int count;

    int topOf(int first, int r) const
    {
        int top = 0;
        for (int i = first; i < first + r; ++i) top += model.heightAt(i);
        return top;
    }
    QRect rectOf(int first, int r) const { return QRect(0, topOf(first, r), 412, model.heightAt(first + r)); }
    QImage canvas(int first) const
    {
        QImage image(412, topOf(first, count), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        return image;
    }
    QImage byDelegate(int first = 0) const
    {
        QImage image = canvas(first);
        QPainter p(&image);
        delegate.takeNow(800);
        for (int r = 0; r < count; ++r) {
            QStyleOptionViewItem option;
            option.rect = rectOf(first, r);
            delegate.paint(&p, option, model.index(first + r));
        }
        return image;
    }
    QImage afresh(qint64 now) const
    {
        QImage image = canvas(0);
        QPainter p(&image);
        CCPaint::Texts texts;
        for (int r = 0; r < count; ++r) {
            InboxRowDelegate::Look look;
            look.ai = inbox.ai();
            look.selectedKey = delegate.selectedKey();
            look.ageText = model.ageTextAt(r, now);
            InboxRowDelegate::paintRow(p, rectOf(0, r), model.conversationAt(r), look, Qt::LeftToRight, &texts);
        }
        return image;
    }
};

}  // namespace

// The rows are drawn from pictures kept while they are shown. Whatever changes what a row shows (a
// live message, an automatic reply's sparkle, the selection, the AI switches, the clock) is drawn at
// once, and a row from its picture looks as the row drawn afresh in its place.
TEST(InboxRowPictures, ARowFromItsPictureLooksAsDrawnAfreshAfterEveryChange)
{
    ListFixture f;
    InboxListView view(f.model.get());
    view.resize(412, 800);
    qint64 now = QDateTime::currentMSecsSinceEpoch();
    view.rowDelegate()->setClock([&now] { return QDateTime::fromMSecsSinceEpoch(now); });
    const RowCanvas rows{*f.model, *f.inbox, *view.rowDelegate(), 10};
    struct Change {
        const char* what;
        std::function<void()> make;
    };
    const Change changes[] = {
        {"as loaded", [] {}},
        {"drawn again unchanged", [] {}},
        {"a live message moves a row to the top", [&] { f.live(7, QStringLiteral("Is the terrace open tonight?")); }},
        {"an automatic reply", [&] {
             f.inbox->applyAutoSentEvent(QJsonObject{{"customerPhone", phoneOf(4)}, {"text", "See you at eight"}});
         }},
        {"a row selected", [&] { view.rowDelegate()->setSelectedKey(InboxPage::keyOf(f.model->conversationAt(2))); }},
        {"the assistant switched off", [&] { f.inbox->setInstanceAiLocally({false, false, false}); }},
        {"an hour later", [&] { now += 3600 * 1000; }},
    };
    for (const Change& change : changes) {
        change.make();
        EXPECT_LE(testutil::largestDifference(rows.byDelegate(), rows.afresh(now)), 3) << change.what;
    }
    // The pictures kept are those of a screen of rows and a few more.
    EXPECT_LE(view.rowDelegate()->pictureCount(), 800 / InboxRowDelegate::rowHeight(false) + 6);
    EXPECT_GT(view.rowDelegate()->pictureCount(), 0);
}

// A list scrolled through notes more rows than it keeps (a thousand and some): its pictures stay a
// screen's worth, the oldest noted rows go, and the rows at the top, drawn again from their pictures
// after live messages, still look as drawn afresh.
TEST(InboxRowPictures, AListScrolledThroughKeepsAScreenOfPictures)
{
    constexpr int kRows = 1100, kWindow = 8;
    InboxFixture f;
    f.setPage("all", 1, InboxFixture::manyRows(kRows), kRows);
    f.inbox->refresh();
    InboxListModel model(f.inbox.get());
    ASSERT_GE(model.rowCount(), kRows);  // and the list's end
    InboxListView view(&model);
    view.resize(412, 800);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    InboxRowDelegate* delegate = view.rowDelegate();
    delegate->setClock([now] { return QDateTime::fromMSecsSinceEpoch(now); });
    const RowCanvas rows{model, *f.inbox, *delegate, kWindow};
    const qsizetype cap = 800 / InboxRowDelegate::rowHeight(false) + 6;
    for (int first = 0; first + kWindow <= kRows; first += kWindow) {
        rows.byDelegate(first);
        rows.byDelegate(first);  // drawn again: pictured
        ASSERT_LE(delegate->pictureCount(), cap) << "at row " << first;
    }
    EXPECT_GT(delegate->pictureCount(), 0);
    for (int i = 0; i < 3; ++i) {
        f.inbox->applyInboundEvent(QJsonObject{{"fromPhone", phoneOf(500 + i)}, {"body", QStringLiteral("Table for %1?").arg(i + 2)}});
        rows.byDelegate();
        EXPECT_LE(testutil::largestDifference(rows.byDelegate(), rows.afresh(now)), 3) << "after live message " << i;
        EXPECT_LE(delegate->pictureCount(), cap);
    }
}

// The first Arabic the console draws is an inbox row: at a start with a login stored, a row whose
// name and message are Arabic, painted before any other Arabic text, comes out as the same row
// painted once every bundled face is registered, i.e. in the theme's Arabic face, not a system one.
TEST(InboxRowPictures, AnArabicRowPaintedFirstAtAStoredLoginStartIsDrawnInTheBundledFace)
{
    // In a process of its own: the faces must not be registered yet.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const auto fail = testutil::failChild;
            CommandCenterTheme::apply(*qApp, CommandCenterTheme::Fonts::FirstScreen);
            InboxFixture f;
            QJsonArray rows;
            rows << InboxFixture::waRow(QStringLiteral("+971552347810"), QString::fromUtf8("فاطمة الزهراء"),
                                        {{"lastMessage", QString::fromUtf8("هل الموعد متاح غدا؟")}});
            rows << InboxFixture::waRow(QStringLiteral("+971501234567"), QStringLiteral("Layla Haddad"));
            f.setPage("all", 1, rows, 2);
            f.inbox->refresh();
            InboxListModel model(f.inbox.get());
            const QDateTime now = QDateTime::currentDateTime();
            const auto paint = [&] {
                InboxListView view(&model);
                view.resize(412, 400);
                view.rowDelegate()->setClock([now] { return now; });
                view.rowDelegate()->takeNow(400);
                QImage image(412, model.heightAt(0) + model.heightAt(1), QImage::Format_ARGB32_Premultiplied);
                image.fill(Qt::transparent);
                QPainter p(&image);
                int top = 0;
                for (int r = 0; r < 2; ++r) {
                    QStyleOptionViewItem option;
                    option.rect = QRect(0, top, 412, model.heightAt(r));
                    view.rowDelegate()->paint(&p, option, model.index(r));
                    top += model.heightAt(r);
                }
                return image;
            };
            if (model.rowCount() < 2) fail("the rows did not load");
            const QImage first = paint();
            FontLoader::load();
            QCoreApplication::processEvents();
            const QImage settled = paint();
            if (testutil::largestDifference(first, settled) > 3) fail("the first Arabic row was drawn in another face");
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// The list places its items by the model's offsets. After live messages bring rows of both heights to
// the top, with and without a search, scrolled part way into a row, it draws each row where the sum
// of the heights above it says, a point there finds that row, and it scrolls as far as the last item.
TEST(InboxListView, DrawsAndFindsEachRowWhereTheHeightsAboveItSay)
{
    for (const QString query : {QString(), QStringLiteral("2")}) {
        SCOPED_TRACE(query.toStdString());
        ListFixture f;
        f.model->setQuery(query);
        InboxListView view(f.model.get());
        view.resize(412, 500);
        view.show();
        for (const int c : {5, 8, 2, 22, 11, 29}) f.live(c);
        QCoreApplication::processEvents();
        const int width = view.viewport()->width(), height = view.viewport()->height();
        qint64 all = 0;
        for (int r = 0; r < f.model->rowCount(); ++r) all += f.model->heightAt(r);
        ASSERT_GT(all, height + 150);
        EXPECT_EQ(view.verticalScrollBar()->maximum(), all - height);
        view.verticalScrollBar()->setValue(150);
        QCoreApplication::processEvents();

        QImage drawn(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::transparent);
        view.viewport()->render(&drawn);
        QImage expected(drawn.size(), QImage::Format_ARGB32_Premultiplied);
        expected.fill(Qt::transparent);
        QPainter p(&expected);
        view.rowDelegate()->takeNow(height);
        int top = -150;
        for (int r = 0; r < f.model->rowCount() && top < height; ++r) {
            const QRect rect(0, top, width, f.model->heightAt(r));
            EXPECT_EQ(view.visualRect(f.model->index(r)), rect) << "item " << r;
            if (rect.bottom() >= 0) {
                EXPECT_EQ(view.indexAt(QPoint(width / 2, std::max(0, rect.top()))).row(), r) << "item " << r;
                EXPECT_EQ(view.indexAt(QPoint(width / 2, rect.bottom())).row(), r) << "item " << r;
                QStyleOptionViewItem option;
                option.rect = rect;
                view.rowDelegate()->paint(&p, option, f.model->index(r));
            }
            top += rect.height();
        }
        p.end();
        EXPECT_LE(testutil::largestDifference(drawn, expected), 3);
    }
}
