/*
 * Checks how a StarBase answers a player's own actions: chat and popup calls, star port
 * withdrawals, video ad speed-ups and the video watch limit. Tests build a profile, turn it into a
 * base with the fixture's make, call the base and compare what came out: getters, queued actions,
 * reported asserts and, for ads, the script callbacks. A speed-up travels from StarBase to a
 * recording building kind and, once accepted there, on to the scripts. The recording log and the
 * Lua table outlive a single case, so a loop over cases has to empty both first.
 */
#include "sources/gameapi/logic/starbase/star_base.h"

#include "sources/gameapi/logic/buildings/building_kinds.h"
#include "tests/support/speed_up_kinds.h"
#include "tests/support/star_base_support.h"

#include <functional>

namespace star_base_actions_test {

using gameAPI::Building;
using gameAPI::StarBase;
using test::ProfileBuilder;
namespace pd = game_logic::profile_data;
using Asserts = std::vector<std::string>;

// Adds two recorders to the common fixture: building kinds that log speed-ups, and a Lua table
// that logs callbacks.
class StarBaseActionsTest : public test::StarBaseFixture {
protected:
    void SetUp() override {
        StarBaseFixture::SetUp();
        test::registerSpeedUpKinds(true);
        // The __index handler hands back a logging function for whatever callback name is looked
        // up, so no name has to be declared here. A call of onSpeedUpUpgradeForVideoAd with 900
        // appends "onSpeedUpUpgradeForVideoAd 900" to gui.
        ASSERT_TRUE(run("gui = {}\n"
                        "GUICallbackCenter = setmetatable({}, {__index = function(t, name)\n"
                        "  return function(seconds) table.insert(gui, name .. ' ' .. seconds) end\n"
                        "end})"));
    }
    // Runs in the reverse order of SetUp: the base and its buildings go while the speed-up kinds
    // are still registered, and the parent's teardown comes last.
    void TearDown() override {
        mBase.reset();
        test::registerSpeedUpKinds(false);
        StarBaseFixture::TearDown();
    }
    // Joins the logged callbacks with ';', giving "" when none ran. Reading does not empty gui, so
    // a test with several cases resets it itself.
    std::string scriptCalls() { return eval("table.concat(gui, ';')"); }
};

TEST_F(StarBaseActionsTest, EachPlayerActionSendsItsActionOnTheOwnBaseOnly) {
    const struct {
        const char* name;
        std::function<bool(StarBase*)> call;
        const char* action;
    } cases[] = {
        {"ignore", [](StarBase* b) { return b->ignorePlayerInChat("p1"); }, "chat_ignore_user(player_id=p1)"},
        {"blame", [](StarBase* b) { return b->blamePlayerInChat("p2"); }, "chat_blame_user(player_id=p2)"},
        {"analytics", [](StarBase* b) { return b->hudAnalytics("open", "shop"); },
         "ui_action(event_type=open,label_type=shop)"},
        {"rate window", [](StarBase* b) { return b->rateOnPopupCloseWithoutAction(); }, "close_rate_window"},
        {"discount", [](StarBase* b) { return b->setPlayerSeeDiscountV2(); }, "player_see_discount_v2"},
        {"heroes window", [](StarBase* b) { return b->setPlayerSeeHeroesUnlockWindow(); },
         "player_see_heroes_unlock_window"},
        {"drone window", [](StarBase* b) { return b->setPlayerSeeTemporaryDroneWindow(); },
         "player_see_temporary_drone_window"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StarBase* own = make(ProfileBuilder(pd::MODE_OWN).build());
        EXPECT_TRUE(c.call(own));
        EXPECT_EQ(actions(), c.action);
        StarBase* guest = make(ProfileBuilder(pd::MODE_GUEST).modeRecords().build());
        // The return value is left unchecked on a guest's base; the rule tested is that nothing is
        // queued there.
        c.call(guest);
        EXPECT_EQ(actions(), "");
    }
    // Reports pile up until they are taken, so this one read covers the own and guest calls of all
    // the cases.
    EXPECT_EQ(takeAsserts(), Asserts{});
}

// The end of the discount is fixed by the first sight of the window. The second call comes 100
// seconds later and queues its action again, but the end stays at kServerNow + 3600 and does not
// move to kServerNow + 3700.
TEST_F(StarBaseActionsTest, HeroesDiscountStartsWhenTheWindowIsFirstSeen) {
    ProfileBuilder profile(pd::MODE_OWN);
    profile.edit().set_heroes_discount_duration(3600);
    StarBase* base = make(profile.build());
    EXPECT_EQ(base->getEndHeroesDiscountTimestamp(), 0u);
    base->setPlayerSeeHeroesUnlockWindow();
    EXPECT_EQ(base->getEndHeroesDiscountTimestamp(), uint32_t(kServerNow + 3600));
    advanceSeconds(100);
    base->setPlayerSeeHeroesUnlockWindow();
    EXPECT_EQ(base->getEndHeroesDiscountTimestamp(), uint32_t(kServerNow + 3600));
    EXPECT_EQ(actions(), "player_see_heroes_unlock_window;player_see_heroes_unlock_window");
}

TEST_F(StarBaseActionsTest, ChatBanAndIgnoredPlayers) {
    // The ban holds while its end lies strictly ahead of the clock: an end equal to kServerNow is
    // already over, one second more still bans.
    const struct {
        int64_t banEnd;
        bool banned;
    } cases[] = {{0, false}, {kServerNow - 1, false}, {kServerNow, false}, {kServerNow + 1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.banEnd);
        ProfileBuilder profile(pd::MODE_OWN);
        profile.edit().set_chat_ban_end_timestamp(uint32_t(c.banEnd));
        profile.edit().add_ignored_chat_players("alpha");
        profile.edit().add_ignored_chat_players("beta");
        StarBase* base = make(profile.build());
        EXPECT_EQ(base->isBannedInChat(), c.banned);
        // The stored end is returned as it is, even when it has passed or is 0.
        EXPECT_EQ(base->timestampBannedInChat(), int(c.banEnd));
        EXPECT_EQ(base->getNumIgnoredPlayersInChat(), 2);
        EXPECT_STREQ(base->getIgnoredPlayerInChat(1), "beta");
        // With two names stored, an index outside the list gives an empty string and not null,
        // which EXPECT_STREQ would tell apart.
        EXPECT_STREQ(base->getIgnoredPlayerInChat(-1), "");
        EXPECT_STREQ(base->getIgnoredPlayerInChat(16), "");
    }
}

TEST_F(StarBaseActionsTest, RateWindowFlag) {
    ProfileBuilder profile(pd::MODE_OWN);
    profile.edit().set_rate_need_show_popup(true);
    StarBase* base = make(profile.build());
    EXPECT_TRUE(base->rateIsNeedShowPopup());
    base->rateOnShowPopup();
    EXPECT_FALSE(base->rateIsNeedShowPopup());
}

// A withdrawal is all or nothing. The port starts with 3 units of type 2: taking 2 leaves 1, while
// asking for 4 is reported and leaves all 3. Unit types count from 0 in the call and from 1 in the
// action, so type 2 is sent as unit_type=3. A valid type that is not stored is refused without a
// report.
TEST_F(StarBaseActionsTest, ReinforcementsLeaveTheStarPortOnlyWhenItGivesThem) {
    const struct {
        const char* name;
        int uid;
        int unitType;
        int count;
        bool result;
        const char* action;
        Asserts asserts;
        int left; // units of type 2 still stored
    } cases[] = {
        {"taken",
         5,
         2,
         2,
         true,
         "remove_reinforcements_from_starport(star_port_id=5,unit_type=3,count=2)",
         {},
         1},
        {"all of them",
         5,
         2,
         3,
         true,
         "remove_reinforcements_from_starport(star_port_id=5,unit_type=3,count=3)",
         {},
         0},
        {"more than stored", 5, 2, 4, false, "", {"mStoredUnits[i].count >= count"}, 3},
        {"type not stored", 5, 4, 1, false, "", {}, 3},
        {"count 0", 5, 2, 0, false, "", {"unitType < numUnitTypes && count >= 0"}, 3},
        {"negative count", 5, 2, -1, false, "", {"unitType < numUnitTypes && count >= 0"}, 3},
        {"type 10", 5, 10, 1, false, "", {"unitType < numUnitTypes && count >= 0"}, 3},
        {"negative type", 5, -1, 1, false, "", {"unitType < numUnitTypes && count >= 0"}, 3},
        {"unknown star port", 99, 2, 1, false, "", {"starport"}, 3},
        {"not a star port", 6, 2, 1, false, "", {"starport"}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Uid 6 exists but is a wall, and uid 99 does not exist; both must end in the same
        // "starport" report.
        StarBase* base = make(ProfileBuilder(pd::MODE_OWN)
                                  .building(5, Building::btStarPort)
                                  .building(6, Building::btWall)
                                  .build());
        gameAPI::StarPort* port = base->getBuildingByUID(5)->getStarPort();
        ASSERT_TRUE(port->addUnitToStore(2, 3));
        EXPECT_EQ(base->removeReinforcementsFromStarport(c.uid, c.unitType, c.count), c.result);
        EXPECT_EQ(actions(), c.action);
        EXPECT_EQ(takeAsserts(), c.asserts);
        // What is left shows through a second removal of exactly that many.
        if (c.left > 0) {
            EXPECT_TRUE(port->removeUnitFromStore(2, c.left));
        }
        // Completes the count: the removal above shows that at least c.left units remained, this
        // failure shows that there were no more.
        EXPECT_FALSE(port->removeUnitFromStore(2, 1));
    }
}

// Follows a speed-up through its stages. A bad service number is reported before a building is
// touched, so the log stays empty. A missing building, or one of the wrong kind for the call,
// gives false without a report. The scripts hear of it after the building has accepted: in the
// "refused" row the log has "upgrade 2 900" but no callback ran.
TEST_F(StarBaseActionsTest, VideoAdSpeedUpsReachTheRightBuildingAndTellTheScripts) {
    const struct {
        const char* name;
        bool (StarBase::*speedUp)(int, int);
        int service;
        int uid;
        // What the recording kind answers when it is asked, as opposed to result, which StarBase
        // returns. Rows that never reach a building have accept true and result false.
        bool accept;
        bool result;
        const char* speedUps;
        const char* scripts;
        Asserts asserts;
    } cases[] = {
        {"building upgrade",
         &StarBase::speedUpUpgradeForVideoAd,
         0,
         2,
         true,
         true,
         "upgrade 2 900",
         "onSpeedUpUpgradeForVideoAd 900",
         {}},
        {"star port upgrade",
         &StarBase::speedUpUpgradeForVideoAd,
         3,
         5,
         true,
         true,
         "upgrade 5 900",
         "onSpeedUpUpgradeForVideoAd 900",
         {}},
        {"unit production",
         &StarBase::speedUpUnitProductionForVideoAd,
         1,
         5,
         true,
         true,
         "units 5 900",
         "onSpeedUpUnitProductionForVideoAd 900",
         {}},
        {"tech production",
         &StarBase::speedUpTechProductionForVideoAd,
         2,
         7,
         true,
         true,
         "techs 7 900",
         "onSpeedUpTechProductionForVideoAd 900",
         {}},
        {"units of a wall", &StarBase::speedUpUnitProductionForVideoAd, 0, 2, true, false, "", "", {}},
        {"techs of a star port", &StarBase::speedUpTechProductionForVideoAd, 0, 5, true, false, "", "", {}},
        {"unknown building", &StarBase::speedUpUpgradeForVideoAd, 0, 99, true, false, "", "", {}},
        {"refused", &StarBase::speedUpUpgradeForVideoAd, 0, 2, false, false, "upgrade 2 900", "", {}},
        {"service 4",
         &StarBase::speedUpUpgradeForVideoAd,
         4,
         2,
         true,
         false,
         "",
         "",
         {"service >= 0 && service < platform::numAdServices"}},
        {"service -1",
         &StarBase::speedUpUpgradeForVideoAd,
         -1,
         2,
         true,
         false,
         "",
         "",
         {"service >= 0 && service < platform::numAdServices"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StarBase* base = make(ProfileBuilder(pd::MODE_OWN)
                                  .building(2, Building::btWall)
                                  .building(5, Building::btStarPort)
                                  .building(7, Building::btTechCenter)
                                  .build());
        // The log is static and gui lives in the script state, so entries of the previous case
        // would otherwise be counted in this one.
        test::SpeedUpLog::calls.clear();
        test::SpeedUpLog::accept = c.accept;
        run("gui = {}");
        EXPECT_EQ((base->*c.speedUp)(c.service, c.uid), c.result);
        std::string speedUps;
        for (const std::string& call : test::SpeedUpLog::calls)
            speedUps += (speedUps.empty() ? "" : ";") + call;
        EXPECT_EQ(speedUps, c.speedUps);
        EXPECT_EQ(scriptCalls(), c.scripts);
        EXPECT_EQ(takeAsserts(), c.asserts);
    }
}

// The configured 300 seconds replace the 900 seen in the test above, and the building and the
// scripts must get the same number.
TEST_F(StarBaseActionsTest, SpeedUpTimeComesFromTheAdConfig) {
    install(config::getIndexByName("ad")).addInt("videoAdSpeedUpTimeSeconds", 300);
    StarBase* base = make(ProfileBuilder(pd::MODE_OWN).building(2, Building::btWall).build());
    EXPECT_TRUE(base->speedUpUpgradeForVideoAd(0, 2));
    EXPECT_EQ(test::SpeedUpLog::calls, std::vector<std::string>{"upgrade 2 300"});
    EXPECT_EQ(scriptCalls(), "onSpeedUpUpgradeForVideoAd 300");
}

// Without a configured limit the block starts at the 15th video: 14 leaves it at 0, 15 sets it to
// one day (86400 seconds) from now. Going on to 16 fifty seconds later still counts the video but
// does not extend the block.
TEST_F(StarBaseActionsTest, TheFreebieLimitBlocksVideosForADayOnce) {
    StarBase* base = make(ProfileBuilder(pd::MODE_OWN).build());
    base->setVideoWatchCount(14);
    EXPECT_EQ(base->getVideoWatchCount(), 14);
    EXPECT_EQ(base->getVideoFreebieBlockedUntil(), 0);
    base->setVideoWatchCount(15);
    EXPECT_EQ(base->getVideoFreebieBlockedUntil(), int(kServerNow + 86400));
    advanceSeconds(50);
    base->setVideoWatchCount(16);
    EXPECT_EQ(base->getVideoWatchCount(), 16);
    EXPECT_EQ(base->getVideoFreebieBlockedUntil(), int(kServerNow + 86400));

    // A configured limit of 3 takes the place of 15. The clock already stands 50 seconds past
    // kServerNow from the step above, which is why the expected end includes 50.
    install(config::getIndexByName("player_settings")).addInt("video_watch_freebie_count", 3);
    StarBase* other = make(ProfileBuilder(pd::MODE_OWN).build());
    other->setVideoWatchCount(3);
    EXPECT_EQ(other->getVideoFreebieBlockedUntil(), int(kServerNow + 50 + 86400));
}

} // namespace star_base_actions_test
