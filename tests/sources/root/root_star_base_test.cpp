// The root's reactions that need a star base: the collection of forgotten purchases when the
// scripts start to listen to input, the reload of the sounds config, and the fresh-start flag of
// the restart checker as the star base takes it, and the restart checker armed on entering the
// background.
#include "native/common/config.h"
#include "native/common/game_center.h"
#include "native/common/purchase.h"
#include "native/common/purchase_queue.h"
#include "native/core/event.h"
#include "native/core/platform.h"
#include "native/core/vary.h"
#include "native/game/gamesound/gamesoundgroup.h"
#include "sources/gameapi/logic/events/game_events.h"
#include "sources/root/restart_checker.h"
#include "sources/root/root_events.h"
#include "sources/root/root_start.h"
#include "tests/support/star_base_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace root_star_base_test {
namespace {

namespace pd = game_logic::profile_data;
using test::ProfileBuilder;

struct Store {
    int collects = 0;
    bool accepts = true;
    int networkType = 1;
};
Store gStore;

class RootStarBaseTest : public test::StarBaseFixture {
protected:
    void SetUp() override {
        StarBaseFixture::SetUp();
        ASSERT_TRUE(vary::createQueue(gameAPI::profile::kRootVaryQueue, {16, 0.0f, 1.0f, "VARY_ROOT_QUEUE"}));
        gStore = Store();
        platform::setCollectPendingPurchasesCallback([](platform::PurchaseCallback) {
            ++gStore.collects;
            return gStore.accepts;
        });
        platform::setGetNetworkTypeCallback([] { return gStore.networkType; });
        root::_resetEventState();
        root::subscribeEvents();
    }
    void TearDown() override {
        root::unsubscribeEvents();
        root::_resetEventState();
        gameAPI::profile::setStarBase(nullptr);
        purchase::shutdown();
        GameSoundGroup::removeAll();
        platform::reset();
        StarBaseFixture::TearDown();
    }
    // The base of mode becomes the current one; 0 leaves none.
    void current(pd::ModeType mode) {
        if (mode == 0) {
            gameAPI::profile::setStarBase(nullptr);
            return;
        }
        make(ProfileBuilder(mode).build(), false);
        gameAPI::profile::setStarBase(mBase.get());
    }
};

// Collected once per process, only in the own base, once the store accepted; a refusal (the store
// or no network) leaves it for the next time.
TEST_F(RootStarBaseTest, ForgottenPurchasesAreCollectedOnceInTheOwnBase) {
    const struct Case {
        const char* name;
        pd::ModeType mode;
        int networkType;
        bool accepts;
        int collects; // after two events
        bool pendingAfter;
    } cases[] = {
        {"own base", pd::MODE_OWN, 1, true, 1, false},  {"store refuses", pd::MODE_OWN, 1, false, 2, true},
        {"no network", pd::MODE_OWN, 0, true, 0, true}, {"guest base", pd::MODE_GUEST, 1, true, 0, true},
        {"attack", pd::MODE_ATTACK, 1, true, 0, true},  {"no base", pd::ModeType(0), 1, true, 0, true},
    };
    for (const Case& c : cases) {
        root::_resetEventState();
        purchase::shutdown();
        gStore = Store();
        gStore.networkType = c.networkType;
        gStore.accepts = c.accepts;
        current(c.mode);
        EXPECT_TRUE(root::isPurchaseCollectPending()) << c.name;
        event::send(EVENT_GAME_START_LISTEN_INPUT, nullptr);
        event::send(EVENT_GAME_START_LISTEN_INPUT, nullptr);
        EXPECT_EQ(gStore.collects, c.collects) << c.name;
        EXPECT_EQ(root::isPurchaseCollectPending(), c.pendingAfter) << c.name;
    }
}

// The sounds config (index 2) is loaded again when it was replaced, or when the event names none;
// the groups it no longer has are gone.
TEST_F(RootStarBaseTest, ReplacedSoundsConfigReloadsTheSounds) {
    const uint64_t sounds = uint64_t(1) << root::kSoundsConfig, others = ~sounds;
    const struct Case {
        const char* name;
        const uint64_t* mask;
        bool reloaded;
    } cases[] = {
        {"sounds replaced", &sounds, true},
        {"no mask", nullptr, true},
        {"other configs", &others, false},
    };
    for (const Case& c : cases) {
        GameSoundGroup::removeAll();
        install(root::kSoundsConfig).addDict("groups").addDict("towers").addInt("max_sounds", 2);
        ASSERT_NE(GameSoundGroup::create("old", 4, 100.0f, 0.0f, 0.0f, 0.3f), nullptr) << c.name;
        event::send(EVENT_CONFIGS_UPDATED, const_cast<uint64_t*>(c.mask));
        EXPECT_EQ(GameSoundGroup::get("towers") != nullptr, c.reloaded) << c.name;
        EXPECT_EQ(GameSoundGroup::get("old") == nullptr, c.reloaded) << c.name;
    }
}

// The platform asks the root how long the game may stay in the background: nothing without a star
// base, else the base's answer, which outside a battle is the main config's "network.run_in_bg".
TEST_F(RootStarBaseTest, BackgroundLifetimeFollowsTheStarBase) {
    const struct Case {
        const char* name;
        pd::ModeType mode;
        bool configured; // "network.run_in_bg" is 45
        bool inBattle;
        int lifetime;
        int runInBackground;
    } cases[] = {
        {"no base", pd::ModeType(0), true, false, 0, 45},
        {"own base", pd::MODE_OWN, true, false, 45, 45},
        {"own base, not configured", pd::MODE_OWN, false, false, 0, 0},
        {"battle", pd::MODE_ATTACK, true, true, 40, 45},
    };
    root::installHooks();
    for (const Case& c : cases) {
        plist::Elem main = install(0);
        if (c.configured) main.addDict("network").addInt("run_in_bg", 45);
        current(c.inBattle ? pd::ModeType(0) : c.mode);
        if (c.inBattle) {
            make(ProfileBuilder(c.mode).modeRecords().build(), false);
            gameAPI::profile::setStarBase(mBase.get());
            mBase->getAttackInfo()->setStatus(gameAPI::AttackInfo::sBattle);
            mBase->getAttackInfo()->setRemainingBattleTime(30.7f);
        }
        EXPECT_EQ(platform::getBackgroundRunTime(), c.lifetime) << c.name;
        EXPECT_EQ(root::getRunInBackgroundTime(), c.runInBackground) << c.name;
    }
    root::removeHooks();
    EXPECT_EQ(platform::getBackgroundRunTime(), 0);
}

// The restart checker's flag: set at its start and by each restart after inactive time, taken by
// the next base built; once the checker stopped no base takes it.
TEST_F(RootStarBaseTest, TheNextBaseAfterAStartOrARestartIsANewSession) {
    static int64_t now = 1000;
    static int restarts = 0;
    restarts = 0;
    static const GameRestartChecker::Environment kEnvironment = {
        [] { return true; }, [] { return now; }, [] { return true; }, [] { return false; }, [] {}, [] {},
        [] { ++restarts; },
    };
    GameRestartChecker::setEnvironment(&kEnvironment);
    const auto newSession = [this] {
        make(ProfileBuilder(pd::MODE_OWN).build(), false);
        return mBase->isNewSession();
    };

    GameRestartChecker::init(gameAPI::profile::kRootVaryQueue, 5);
    EXPECT_TRUE(newSession());
    EXPECT_FALSE(newSession());

    gameAPI::profile::setStarBase(mBase.get());
    GameRestartChecker::arm(true);
    now += 5;
    GameRestartChecker::updateHandler(0.0f); // restart decided
    GameRestartChecker::updateHandler(0.0f); // and made
    ASSERT_EQ(restarts, 1);
    gameAPI::profile::setStarBase(nullptr);
    EXPECT_TRUE(newSession());
    EXPECT_FALSE(newSession());

    GameRestartChecker::shutdown();
    GameRestartChecker::init(gameAPI::profile::kRootVaryQueue, 5);
    GameRestartChecker::shutdown();
    EXPECT_FALSE(newSession());
    GameRestartChecker::setEnvironment(nullptr);
}

// Entering the background arms the restart checker, unless something the player started goes on
// outside the game (a Game Center sign-in, a store purchase or restore).
TEST_F(RootStarBaseTest, TheBackgroundArmsTheRestartUnlessTheStoreOrASignInRuns) {
    platform::setGameCenterLoginCallback([] { return true; });
    platform::setRestorePurchasesCallback([](platform::PurchaseCallback) { return true; });
    const struct Case {
        const char* name;
        pd::ModeType mode;
        bool signIn, restore;
        bool armed;
    } cases[] = {
        {"own base", pd::MODE_OWN, false, false, true},
        {"no base", pd::ModeType(0), false, false, true},
        {"a sign-in runs", pd::MODE_OWN, true, false, false},
        {"a restore runs", pd::MODE_OWN, false, true, false},
    };
    for (const Case& c : cases) {
        GameRestartChecker::arm(false);
        purchase::shutdown();
        game_center::shutdown();
        current(c.mode);
        if (c.signIn) {
            ASSERT_TRUE(game_center::login()) << c.name;
        }
        if (c.restore) {
            ASSERT_TRUE(purchase::restorePurchases()) << c.name;
        }
        event::send(EVENT_APP_ENTERED_BACKGROUND, nullptr);
        EXPECT_EQ(GameRestartChecker::isArmed(), c.armed) << c.name;
    }
    GameRestartChecker::arm(false);
    game_center::shutdown();
}

} // namespace
} // namespace root_star_base_test
