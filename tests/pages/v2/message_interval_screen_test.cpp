// The interval screen: the stored value and the stepper's floor, Save with a store that takes the
// value and one that refuses it.
#include "pages/v2/message_interval_screen.h"

#include "pages/v2/shared_service.h"
#include "platform/navigator.h"
#include "platform/overlay_host.h"
#include "support/await.h"
#include "support/fake_stores.h"
#include "support/screenshots.h"
#include "support/test_window.h"
#include "widgets/cc_buttons.h"
#include "widgets/flat_top_bar.h"

#include <QVBoxLayout>

using testutil::waitFor;

namespace {

// A store that refuses every write.
class RefusingPreferences final : public Preferences {
public:
    // Open to the test, which has to seed a stored value here because setValue() stores nothing.
    QHash<QString, QVariant> values;
    QVariant value(const QString& key) const override { return values.value(key); }
    bool contains(const QString& key) const override { return values.contains(key); }
    bool setValue(const QString&, const QVariant&) override { return false; }
    void remove(const QString& key) override { values.remove(key); }
};

// Keeps a Home page below the screen in the navigator, so that pop() and the back button have a
// page to return to.
class MessageIntervalScreenTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        nav = new Navigator(&window);
        layout->addWidget(nav);
        nav->push(new QWidget, QStringLiteral("Home"));
    }
    void TearDown() override
    {
        OverlayHost::of(&window)->hideCurrentSnackBar();
        WindowTest::TearDown();
    }
    // Each call replaces the screen pointer, so after leaving a screen a test must call open()
    // again before using it.
    MessageIntervalScreen& open()
    {
        screen = new MessageIntervalScreen;
        QObject::connect(screen, &MessageIntervalScreen::saveEnded, screen, [this](bool ok) { saved = ok ? 1 : 0; });
        nav->push(screen, QStringLiteral("CreateScheduledMessage"));
        return *screen;
    }
    QString snackText()
    {
        auto* bar = OverlayHost::of(&window)->currentSnackBar();
        return bar ? bar->text() : QString();
    }

    ScopedFakeStores stores;
    Navigator* nav = nullptr;
    MessageIntervalScreen* screen = nullptr;
    // -1 until saveEnded arrives, then 1 for success or 0 for failure; the tests wait for a value
    // of at least 0. open() does not reset it.
    int saved = -1;
};

} // namespace

TEST_F(MessageIntervalScreenTest, StepsFromTheStoredValueDownToTwo)
{
    open();
    // Nothing is stored yet, so the screen starts at the floor of 2 with no step down.
    EXPECT_EQ(screen->shownValue(), "2");
    EXPECT_FALSE(screen->decreaseButton()->isEnabled());
    nav->pop();

    SharedPreferenceService::saveIntervalTime(5);
    open();
    EXPECT_EQ(screen->shownValue(), "5");
    // Three steps from 5 reach 2; the extra click further down must not reach 1.
    for (int i = 0; i < 3; ++i) screen->decreaseButton()->click();
    EXPECT_EQ(screen->intervalTime(), 2);
    EXPECT_FALSE(screen->decreaseButton()->isEnabled());
    screen->decreaseButton()->click();
    EXPECT_EQ(screen->intervalTime(), 2);
    // 2 + 498 = 500: no upper limit stops the stepper within this range.
    for (int i = 0; i < 498; ++i) screen->increaseButton()->click();
    EXPECT_EQ(screen->shownValue(), "500");
    // Leaving without Save keeps the stored value.
    screen->topBar()->backButton()->click();
    EXPECT_EQ(SharedPreferenceService::getIntervalTime(), 5);

    // A stored value below the floor (written by something else) opens at the floor.
    SharedPreferenceService::saveIntervalTime(0);
    open();
    EXPECT_EQ(screen->intervalTime(), 2);
}

TEST_F(MessageIntervalScreenTest, SaveStoresTheShownValue)
{
    open();
    for (int i = 0; i < 8; ++i) screen->increaseButton()->click();
    screen->saveButton()->click();
    // Checked before the event loop runs again, while the save is still under way; its end arrives
    // in a later turn.
    EXPECT_TRUE(screen->isSaving());
    EXPECT_EQ(screen->saveButton()->options().label, "Saving…");
    EXPECT_FALSE(screen->saveButton()->isActive());
    ASSERT_TRUE(waitFor([&] { return saved >= 0; }));
    EXPECT_EQ(saved, 1);
    // Eight steps up from the default of 2.
    EXPECT_EQ(SharedPreferenceService::getIntervalTime(), 10);
    EXPECT_EQ(snackText(), MessageIntervalScreen::kSaved);
    EXPECT_EQ(screen->saveButton()->options().label, "Save");
}

TEST_F(MessageIntervalScreenTest, ARefusingStoreSaysSoAndKeepsTheShownValue)
{
    RefusingPreferences refusing;
    refusing.values.insert(SharedPreferenceService::kIntervalKey, 4);
    // Replaced before open(), so that the screen reads the seeded 4 from this store.
    Preferences::setInstance(&refusing);
    open();
    screen->increaseButton()->click();
    screen->saveButton()->click();
    ASSERT_TRUE(waitFor([&] { return saved >= 0; }));
    EXPECT_EQ(saved, 0);
    EXPECT_TRUE(snackText().startsWith(MessageIntervalScreen::kSaveFailed));
    // The user's 5 stays on screen for another attempt while the store still holds 4.
    EXPECT_EQ(screen->shownValue(), "5");
    EXPECT_EQ(SharedPreferenceService::getIntervalTime(), 4);
    EXPECT_TRUE(screen->saveButton()->isActive());
    // The screen goes first, then the fixture's store is put back: the refusing one is a local and
    // must not remain the instance after the test returns.
    nav->pop();
    Preferences::setInstance(&stores.prefs);
}

CC_SCREENSHOT(MessageIntervalScreen, 420, 420)
{
    auto* screen = new MessageIntervalScreen;
    // Slightly smaller than the 420 by 420 given to the macro.
    screen->setFixedSize(400, 400);
    return screen;
}
