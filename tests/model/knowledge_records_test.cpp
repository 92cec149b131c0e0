// The knowledge records on the awkward values the backend may send: numbers where texts belong,
// texts where numbers belong, null list elements, a list where a map belongs, unknown type keys.
#include "model/knowledge_item_model.h"
#include "support/fixtures.h"
#include "support/qt_printers.h"
#include "theme/app_colors.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <gtest/gtest.h>

#include <climits>

namespace {

// Checks how the knowledge types, vocabularies, items and summary turn stored or received values
// into something the screens can show. The type and vocabulary tests compare built-in tables with
// literal expectations. The item and summary tests feed JSON through fromJson(), mainly from one
// fixture, and look at the default that takes the place of an unusable value. fixture() asks for
// its data anew on each call, so the tests share no state and can run in any order.
QJsonObject fixture() { return testutil::fixtureObject(QStringLiteral("knowledge_records.json")); }
// QJsonArray::at() gives an undefined value past the end, and toObject() makes an empty object of
// it. An index the fixture doesn't hold therefore reads as an item of defaults instead of stopping
// the test.
KnowledgeItem item(int index) { return KnowledgeItem::fromJson(fixture().value("items").toArray().at(index).toObject()); }

} // namespace

TEST(KnowledgeTypesTest, SevenTypesInOrderEachWithItsOwnGlyph)
{
    const QList<KnowledgeTypeMeta>& types = KnowledgeTypes::all();
    const QStringList keys{"business_info", "product", "faq", "policy", "example_reply", "offer", "handoff_rule"};
    const QList<QColor> colours{AppColors::gold, AppColors::slate, AppColors::green, AppColors::amber,
                                AppColors::gold, AppColors::slate, AppColors::rose};
    // Stops the test on another size, since the loop below indexes keys and colours, which hold
    // seven entries each, by the position in types.
    ASSERT_EQ(types.size(), 7);
    // Gold and slate each stand for two types, so colour alone can't tell the types apart and the
    // glyph has to. A glyph used twice would leave fewer than 7 entries in the set.
    QSet<int> glyphs;
    for (int i = 0; i < types.size(); ++i) {
        EXPECT_EQ(types[i].type, keys[i]);
        EXPECT_EQ(types[i].color, colours[i]) << keys[i].toStdString();
        glyphs.insert(int(types[i].icon));
        // Compares addresses: find() has to point into the very list that all() returns, not to a
        // copy of the entry.
        EXPECT_EQ(KnowledgeTypes::find(keys[i]), &types[i]);
    }
    EXPECT_EQ(glyphs.size(), 7);
    EXPECT_EQ(types[1].name, "Products & services");
    EXPECT_EQ(types[4].description, "Teaches the AI your tone & style");
    EXPECT_EQ(KnowledgeTypes::find("mystery_type"), nullptr);
}

TEST(KnowledgeVocabulariesTest, StoredValuesOutsideTheMenuReadAsTheFallback)
{
    using namespace KnowledgeVocabularies;
    // The vocabulary is held by reference, so each accessor must return an object that outlives
    // this table.
    struct Case {
        const KnowledgeVocabulary& vocabulary;
        QString stored, value, label;
    };
    // Each row runs a stored text through valueOf() and labelOf(), which must agree on the option
    // chosen. "returns" is no policy type, so the value reads "refund" and the label "Refund". The
    // fallback of tone is the empty value, labelled "Default".
    const QList<Case> cases{
        {subject(), "parking", "parking", "Parking"},
        {subject(), "", "address", "Address"},
        {subject(), "Parking", "address", "Address"},  // values compare exactly
        {policyType(), "warranty", "warranty", "Warranty"},
        {policyType(), "returns", "refund", "Refund"},
        {trigger(), "no_knowledge", "no_knowledge", "No matching knowledge"},
        {trigger(), "", "asks_human", "Customer asks for a human"},
        {tone(), "formal", "formal", "Formal"},
        {tone(), "shouty", "", "Default"},
        {availability(), "unavailable", "unavailable", "Unavailable"},
        {availability(), "sold out", "available", "Available"},
        {language(), "ar", "ar", QString::fromUtf8("العربية")},
        {language(), "fr", "both", "Both"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.vocabulary.valueOf(c.stored), c.value) << c.stored.toStdString();
        EXPECT_EQ(c.vocabulary.labelOf(c.stored), c.label) << c.stored.toStdString();
    }
    // The fallback needn't be the first option: trigger's menu starts with "angry", while an
    // unknown trigger reads as "asks_human".
    EXPECT_EQ(trigger().options.first().value, "angry");  // menu order kept
    EXPECT_EQ(tone().options.size(), 4);
}

TEST(KnowledgeItemTest, ReadsEveryFieldAndToleratesMistypedOnes)
{
    const KnowledgeItem full = item(0);
    EXPECT_EQ(full.id, "k1");
    EXPECT_EQ(full.type, "product");
    EXPECT_EQ(full.title, "Hair colour");
    EXPECT_EQ(full.content, "From 120 AED");
    EXPECT_EQ(full.language, "en");
    EXPECT_EQ(full.category, "Salon");
    EXPECT_EQ(full.tags, QStringList({"a", "5"}));
    EXPECT_DOUBLE_EQ(full.priority, 2.5);
    EXPECT_TRUE(full.isActive());
    EXPECT_EQ(full.structured.value("price").toString(), "from 120");
    EXPECT_EQ(full.imageKeys(), QStringList({"img/1.jpg", "img/2.jpg"}));
    EXPECT_EQ(full.imageUrls.size(), 2);

    // Each mistyped field falls back on its own, so one bad value costs neither the rest of the
    // item nor the item itself.
    const KnowledgeItem odd = item(1);
    EXPECT_EQ(odd.id, "42");
    EXPECT_TRUE(odd.tags.isEmpty());   // a text is not a list
    EXPECT_EQ(odd.priority, 0);        // digits in a text are not a number
    EXPECT_TRUE(odd.structured.isEmpty());
    EXPECT_TRUE(odd.imageKeys().isEmpty());
    EXPECT_TRUE(odd.imageUrls.isEmpty());
    EXPECT_TRUE(odd.isActive());       // no status
    EXPECT_EQ(odd.language, "both");   // no language

    // A missing status counted as active above, whereas this item is inactive. The two records
    // together keep isActive() from passing with a constant answer.
    const KnowledgeItem nulls = item(2);
    EXPECT_EQ(nulls.id, "");
    EXPECT_EQ(nulls.title, "");
    EXPECT_EQ(nulls.language, "both");
    EXPECT_FALSE(nulls.isActive());
    EXPECT_EQ(nulls.priority, 0);
}

TEST(KnowledgeSummaryTest, CountsByTypeTruncatedAndBadEntriesSkipped)
{
    const KnowledgeSummary s = KnowledgeSummary::fromJson(fixture().value("summary").toObject());
    EXPECT_EQ(s.total, 17);
    EXPECT_EQ(s.cap, 300);
    EXPECT_EQ(s.activeByType.value("faq"), 3);
    // countByType adds the active and the disabled entries of a type, hence 3 active faq entries
    // among 4.
    EXPECT_EQ(s.countByType.value("faq"), 4);
    EXPECT_EQ(s.countByType.value("product"), 4);
    EXPECT_EQ(s.activeByType.value("policy"), 0);  // a text count counts 0, the entry stays
    // value() gives 0 for an absent key too, so only contains() shows that the entry was kept.
    EXPECT_TRUE(s.countByType.contains("policy"));
    EXPECT_FALSE(s.countByType.contains("offer"));  // a number is not an entry
    // A type that KnowledgeTypes::find() doesn't know is still counted, so code that walks these
    // maps must be ready for a null description of the type.
    EXPECT_EQ(s.countByType.value("mystery_type"), 4);

    // A total sent as text reads as 0, the absent cap as its default 500, and a list in place of
    // the counts map leaves both maps empty.
    const KnowledgeSummary bad = KnowledgeSummary::fromJson(
        QJsonDocument::fromJson(R"({"total":"17","counts":[{"active":1}]})").object());
    EXPECT_EQ(bad.total, 0);
    EXPECT_EQ(bad.cap, 500);
    EXPECT_TRUE(bad.activeByType.isEmpty());
    EXPECT_TRUE(bad.countByType.isEmpty());

    // Counts at the integer limit add up to the limit, never to a negative count.
    const KnowledgeSummary huge = KnowledgeSummary::fromJson(
        QJsonDocument::fromJson(R"({"counts":{"faq":{"active":2555555555555555555555,"disabled":5}}})").object());
    // The active count lies beyond int and is held at INT_MAX, and adding the 5 disabled entries
    // must stay there too.
    EXPECT_EQ(huge.countByType.value("faq"), INT_MAX);
}
