// A campaign's road against the local backend: a send to a broadcast list starts a campaign, the
// campaigns page follows it by its poll, pauses and resumes it from its card while it runs, and
// watches it reach done.
#include "api/api_service.h"
#include "pages/v2/campaigns_page.h"
#include "platform/navigator.h"
#include "support/await.h"
#include "support/dev_backend.h"
#include "support/fake_stores.h"
#include "support/test_window.h"

#include <QJsonArray>
#include <QTest>
#include <QVBoxLayout>

using testutil::await;
using testutil::waitFor;

namespace {

class CampaignsRoad : public WindowTest {
protected:
    ScopedFakeStores stores;
};

// The status word of the campaign with this id as the page shows it ("" while it has no card).
QString shownStatus(const CampaignsPage& page, const QString& id)
{
    for (const CampaignCard* card : page.cards())
        if (card->campaign().id == id) return card->statusLabel();
    return {};
}

CampaignCard* cardOf(const CampaignsPage& page, const QString& id)
{
    for (CampaignCard* card : page.cards())
        if (card->campaign().id == id) return card;
    return nullptr;
}

// Clicks the card's button for the action once it is laid out on screen.
void press(const CampaignsPage& page, const QString& id, const QString& action)
{
    CampaignActionButton* button = nullptr;
    ASSERT_TRUE(waitFor([&] {
        CampaignCard* card = cardOf(page, id);
        button = card ? card->actionButton(action) : nullptr;
        return button && button->isVisible() && !button->rect().isEmpty();
    })) << action.toStdString();
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
}

} // namespace

TEST_F(CampaignsRoad, SendPauseResumeUntilDone)
{
    // One message every 250 ms: long enough to pause while it runs, short enough to finish soon.
    DevBackend backend({QStringLiteral("--campaign-pace-ms"), QStringLiteral("250")});
    ASSERT_TRUE(backend.start()) << backend.error().toStdString();
    backend.useAsApiBase();
    stores.signIn(backend.instanceId(), backend.token());

    // Nothing else may run, or the new campaign would wait behind it.
    const ReplyMap before = await(APIService::listCampaigns());
    ASSERT_TRUE(Reply::ok(before));
    QStringList known;
    for (const QJsonValue& c : before.value(u"campaigns").toArray()) {
        const QString id = c[u"id"].toString();
        known << id;
        const QString status = c[u"status"].toString();
        if (status == u"running" || status == u"queued" || status == u"paused")
            ASSERT_TRUE(Reply::ok(await(APIService::campaignAction(id, QStringLiteral("cancel"))))) << id.toStdString();
    }

    // The list with the most members gets the send.
    const ReplyMap lists = await(APIService::listContactGroups(1));
    QString listId;
    int most = 0;
    for (const QJsonValue& l : lists.value(u"data").toArray()) {
        if (l[u"memberCount"].toInt() > most) {
            most = l[u"memberCount"].toInt();
            listId = l[u"_id"].toString();
        }
    }
    ASSERT_GE(most, 8) << "the demo data should have a list of some size";
    ASSERT_TRUE(Reply::ok(await(APIService::sendToContactGroup(listId, QStringLiteral("Our new season opens today")))));

    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* nav = new Navigator(&window);
    layout->addWidget(nav);
    auto* page = new CampaignsPage(nullptr, 100);
    nav->push(page, QStringLiteral("Campaigns"));

    // The new campaign is the one the page did not know before.
    QString id;
    ASSERT_TRUE(waitFor([&] {
        for (const Campaign& c : page->campaigns())
            if (!known.contains(c.id)) id = c.id;
        return !id.isEmpty() && shownStatus(*page, id) == u"SENDING";
    }, 10000));

    press(*page, id, QStringLiteral("pause"));
    ASSERT_TRUE(waitFor([&] { return shownStatus(*page, id) == u"PAUSED"; }, 10000))
        << shownStatus(*page, id).toStdString() << " " << cardOf(*page, id)->progressText().toStdString();
    EXPECT_EQ(cardOf(*page, id)->detailText(), QStringLiteral("Paused by you."));
    // Nothing runs or waits now, so the page stops polling; the counts stand still.
    EXPECT_FALSE(page->pollPending());
    const int sentWhilePaused = cardOf(*page, id)->campaign().sentCount;
    EXPECT_LT(sentWhilePaused, cardOf(*page, id)->campaign().recipientsTotal);

    press(*page, id, QStringLiteral("resume"));
    ASSERT_TRUE(waitFor([&] { return shownStatus(*page, id) == u"SENDING"; }, 10000));
    ASSERT_TRUE(waitFor([&] { return shownStatus(*page, id) == u"DONE"; }, 30000));
    const CampaignCard* done = cardOf(*page, id);
    EXPECT_GE(done->campaign().sentCount, sentWhilePaused);
    EXPECT_DOUBLE_EQ(done->progressBar()->fraction(), 1.0);
    EXPECT_TRUE(done->actionButtons().isEmpty());
    EXPECT_FALSE(page->pollPending());
}
