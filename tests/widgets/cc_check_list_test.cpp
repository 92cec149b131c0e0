// The painted list of tickable people and groups: filtering in the model, ticks in the order made,
// select-all over what is shown, known heights, and the pinned section header.
#include "widgets/cc_check_list.h"

#include "support/await.h"
#include "support/test_window.h"

#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>

namespace {

using Kind = CCCheckListModel::ItemKind;

CCCheckListRow contact(const QString& name, const QString& phone, const QString& section, int order = -1)
{
    return {phone, name, phone, CCCheckListRow::Kind::Contact, AppColors::gold, section, order};
}

// Display order (sorted by name) differs from the source order given by `order`.
QList<CCCheckListRow> sample()
{
    return {contact("Amira Hassan", "+971501234567", "A", 2), contact("anna", "4477009001", "A", 0),
            contact("Bilal", "97150111", "B", 3), contact(QString::fromUtf8("نور"), "+96650222", "#", 1)};
}

// What the model shows: headers as "[X]", rows as their keys.
QStringList shown(const CCCheckListModel& model)
{
    QStringList out;
    for (int i = 0; i < model.rowCount(); ++i) {
        switch (model.kindAt(i)) {
        case Kind::Header: out.append("[" + model.headerAt(i) + "]"); break;
        case Kind::Row: out.append(model.rowAt(i).key); break;
        case Kind::Footer: out.append("footer"); break;
        }
    }
    return out;
}

struct FilterCase {
    const char* name;
    QString query;
    QStringList expected;
};

const FilterCase kFilterCases[] = {
    {"EmptyShowsAll", "", {"[A]", "+971501234567", "4477009001", "[B]", "97150111", "[#]", "+96650222"}},
    {"NameIgnoresCase", "AN", {"[A]", "+971501234567", "4477009001"}},   // hassAN, ANna
    {"NameInsideAWord", "hass", {"[A]", "+971501234567"}},
    {"PhoneAsStoredWithPlus", "+9", {"[A]", "+971501234567", "[#]", "+96650222"}},
    {"PhoneDigits", "9715", {"[A]", "+971501234567", "[B]", "97150111"}},
    {"NotTrimmed", "anna ", {}},
    {"ArabicName", QString::fromUtf8("نو"), {"[#]", "+96650222"}},
    {"NoMatch", "zz", {}},
};

class CheckListFilter : public ::testing::TestWithParam<FilterCase> {};

TEST_P(CheckListFilter, ShowsMatchingRowsUnderTheirHeaders)
{
    CCCheckListModel model;
    model.setRows(sample());
    model.setQuery(GetParam().query);
    EXPECT_EQ(shown(model), GetParam().expected);
    EXPECT_EQ(model.shownRowCount(), int(std::count_if(GetParam().expected.begin(), GetParam().expected.end(),
                                                       [](const QString& s) { return !s.startsWith('['); })));
}

INSTANTIATE_TEST_SUITE_P(CheckList, CheckListFilter, ::testing::ValuesIn(kFilterCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CheckListModel, TicksKeepTheirOrderAndSelectAllWorksOnWhatIsShown)
{
    CCCheckListModel model;
    model.setRows(sample());
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    model.setSelectedKeys({"97150111"});   // preselected
    model.toggle("+96650222");
    model.toggle("97150111");               // unticked and ticked again: moves to the end
    model.toggle("97150111");
    EXPECT_EQ(model.selectedKeys(), (QStringList{"+96650222", "97150111"}));
    EXPECT_GT(changes.size(), 0);
    for (const auto& change : changes)   // one row at a time, never the whole list
        EXPECT_EQ(change[0].value<QModelIndex>(), change[1].value<QModelIndex>());

    // With a search, select-all adds the shown rows not ticked, in source order; ticks elsewhere stay.
    model.setQuery("a");   // Amira (order 2), anna (0), Bilal (3)
    EXPECT_EQ(model.shownSelectedCount(), 1);
    model.toggleAllShown();
    EXPECT_EQ(model.selectedKeys(), (QStringList{"+96650222", "97150111", "4477009001", "+971501234567"}));
    // All shown are ticked: the next press unticks exactly those.
    model.toggleAllShown();
    EXPECT_EQ(model.selectedKeys(), QStringList{"+96650222"});

    // Nothing shown: nothing changes.
    model.setQuery("zz");
    model.toggleAllShown();
    EXPECT_EQ(model.selectedKeys(), QStringList{"+96650222"});

    // New rows keep the ticks whose rows remain.
    model.setRows({contact("Bilal", "97150111", "B")});
    EXPECT_TRUE(model.selectedKeys().isEmpty());
}

TEST(CheckListModel, HeightsAreKnownPerKindWithoutLayingOutARow)
{
    CCCheckListModel model;
    QList<CCCheckListRow> rows = sample();
    rows.append({"g1", "Family Group", "", CCCheckListRow::Kind::Group, AppColors::green, "", -1});
    model.setRows(rows);
    model.setFooterHeight(140);
    CCCheckListDelegate delegate;
    const QStyleOptionViewItem option;
    auto height = [&](int item) { return delegate.sizeHint(option, model.index(item)).height(); };
    const int last = model.rowCount() - 1;
    EXPECT_EQ(model.kindAt(last), Kind::Footer);
    EXPECT_EQ(height(last), 140);
    EXPECT_EQ(height(0), int(CCCheckListDelegate::headerHeight));
    EXPECT_EQ(height(1), int(CCCheckListDelegate::rowHeight(true)));
    EXPECT_EQ(height(last - 1), int(CCCheckListDelegate::rowHeight(false)));   // a group: one line
    // A group row after a section stands under no header.
    EXPECT_EQ(model.headerItemFor(last - 1), -1);
}

class CheckListView : public WindowTest {};

TEST_F(CheckListView, TwentyThousandRowsTapAndPinTheHeaderOfWhatScrollsUnderIt)
{
    QList<CCCheckListRow> rows;
    for (int i = 0; i < 20000; ++i) {
        const QChar letter = QChar('A' + i * 26 / 20000);
        rows.append(contact(QString(letter) + QString::number(i), QString::number(500000 + i), QString(letter)));
    }
    CCCheckListModel model;
    model.setRows(rows);
    CCCheckListView view(&model, &window);
    view.setGeometry(0, 0, 400, 500);
    view.show();
    QSignalSpy toggled(&view, &CCCheckListView::toggled);

    EXPECT_EQ(view.pinnedHeader(), "A");
    // The second item is the first row: a tap ticks it, a tap on the header does nothing.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.visualRect(model.index(1)).center());
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(50, 10));
    ASSERT_EQ(toggled.size(), 1);
    EXPECT_EQ(toggled[0][0].toString(), "500000");
    EXPECT_TRUE(model.isSelected("500000"));

    const int item = model.itemOfKey(QString::number(500000 + 12345));
    view.scrollTo(model.index(item), QAbstractItemView::PositionAtTop);
    EXPECT_EQ(view.pinnedHeader(), QString(QChar('A' + 12345 * 26 / 20000)));

    // The search narrows to one section; the header pinned is that section's.
    model.setQuery("z");
    EXPECT_GT(model.shownRowCount(), 0);
    EXPECT_EQ(model.headerAt(0), "Z");
    view.scrollToBottom();
    EXPECT_EQ(view.pinnedHeader(), "Z");
}

}  // namespace
