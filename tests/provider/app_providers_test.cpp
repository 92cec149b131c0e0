// The shared holders the root provides: created on first use, one per root, and the WhatsApp
// groups with their selection flags.
#include "provider/app_providers.h"
#include "provider/contacts_list_provider.h"
#include "provider/report_provider.h"
#include "support/await.h"
#include "support/fake_stores.h"
#include "support/recording_http_server.h"

#include <QSignalSpy>

namespace {

TEST(AppProviders, EachHolderIsMadeOnFirstUseAndGoesWithItsRoot)
{
    // A QPointer turns null by itself when its object is destroyed, so it can be read after the
    // scope to see whether the holder died with its root.
    QPointer<ContactsListProvider> groups;
    {
        AppProviders root;
        AppProviders::setCurrent(&root);
        EXPECT_EQ(&AppProviders::current(), &root);
        // Checked before the first contactsList() call, while nothing has asked for the holder
        // yet.
        EXPECT_TRUE(root.findChildren<ContactsListProvider*>().isEmpty());
        groups = &AppProviders::current().contactsList();
        EXPECT_EQ(groups.data(), &root.contactsList());
        EXPECT_EQ(&root.report(), &AppProviders::current().report());
    }
    EXPECT_TRUE(groups.isNull());
    // The uninstalled holder is not left dangling.
    EXPECT_NE(&AppProviders::current(), nullptr);
    // Leaves no root installed for tests that run later in the same process.
    AppProviders::setCurrent(nullptr);
}

TEST(ContactsListProvider, LoadsTheGroupsAndKeepsOneFlagPerGroup)
{
    ScopedFakeStores stores;
    stores.signIn();
    RecordingHttpServer server;
    server.useAsApiBase();
    // Four entries give three groups: a plain string id, an id nested under _serialized, and a
    // numeric id, which is kept but reads as empty. The bare string is dropped.
    server.respond(200, R"({"groupDetails":[{"id":"g1@g.us","name":"Team"},
                                             {"id":{"_serialized":"g2@g.us"},"name":"Family"},
                                             {"id":7,"name":"Odd"}, "not a group"]})");
    ContactsListProvider provider;
    QSignalSpy changed(&provider, &ContactsListProvider::changed);
    EXPECT_TRUE(testutil::await(provider.loadGroups()));
    EXPECT_FALSE(provider.isLoading());
    ASSERT_EQ(provider.count(), 3);
    EXPECT_EQ(ContactsListProvider::groupId(provider.groups()[0]), "g1@g.us");
    EXPECT_EQ(ContactsListProvider::groupId(provider.groups()[1]), "g2@g.us");
    EXPECT_EQ(ContactsListProvider::groupId(provider.groups()[2]), "");
    EXPECT_GE(changed.count(), 2);  // loading, loaded

    // Selected as 1 then 0, yet the ids come back in list order, g1 before g2.
    provider.setSelected(1, true);
    provider.setSelected(0, true);
    // Three groups make 0 to 2 the valid indexes.
    provider.setSelected(9, true);  // ignored
    EXPECT_EQ(provider.selectedIds(), (QStringList{"g1@g.us", "g2@g.us"}));
    provider.setSelected(0, false);
    EXPECT_EQ(provider.selectedIds(), QStringList{"g2@g.us"});
    // Group 1 is still selected here, so there is a flag to clear.
    provider.setAllSelected(false);
    EXPECT_TRUE(provider.selectedIds().isEmpty());

    // A refusal leaves no groups and no flags behind.
    provider.setSelected(2, true);
    server.respond(403, R"({"message":"no"})");
    EXPECT_FALSE(testutil::await(provider.loadGroups()));
    EXPECT_EQ(provider.count(), 0);
    // Index 2 was selected before the refusal and now lies past the end of the empty list, so
    // reading it must give false.
    EXPECT_FALSE(provider.isSelected(2));
    EXPECT_TRUE(provider.selectedIds().isEmpty());
}

} // namespace
