// Scripts fetch the match logs through MatchLogsHelper from the game-server stand-in and read them
// through MatchLog, rewards included; logs kept past their star base read as nil.
#include "native/network/chat/chat.h"
#include "proto/pvp_match.pb.h"
#include "sources/gameapi/logic/matchlogs/match_log_list.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "tests/sources/gameapi/logic/matchlogs/match_records.h"
#include "tests/sources/gameapi/logic/modules/modules_fixture.h"
#include "tests/sources/gameapi/profile/profile_server_fixture.h"
#include "tests/support/lua_script_file.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace match_log_script_test {

namespace pd = game_logic::profile_data;
namespace pm = game_logic::pvp_match;
using gameAPI::MatchLogList;
using gameAPI::Module;

// The first match of the attack list, every field the scripts read set.
pm::PVPMatch fullMatch() {
    // The two sides of this record are given different numbers on purpose, such as 1200 trophies
    // against 800 and corporation c1 against c2, so a getter that reads the wrong side gives a
    // visibly wrong value.
    pm::PVPMatch m = test::matchRecord("m1", "me", "p1", 300);
    m.set_start_time(290);
    m.set_is_new(true);
    m.set_revenge(true);
    m.set_sharing_countdown(45);
    m.mutable_attacker_player_info()->set_trophies(1200);
    m.mutable_attacker_player_info()->set_rank(9);
    auto* rating = m.mutable_attacker_player_info()->mutable_player_ratings();
    rating->set_grade(game_logic::ratings::Grade(80));
    rating->set_gold_nick(true);
    rating->set_medals(1500);
    m.mutable_defenser_player_info()->set_trophies(800);
    m.set_attacker_corp_id("c1");
    m.set_attacker_corp_name("Corp One");
    m.set_attacker_corp_crystals(70);
    m.set_defenser_corp_id("c2");
    m.set_defenser_corp_name("Corp Two");
    // The last two arguments of setGroup are count and level, here 12 raiders of level 3. Type,
    // count and level differ within each group, so mixed-up fields would show.
    test::setGroup(m.add_spawned_units(), game_logic::units::RAIDER, 12, 3);
    test::setGroup(m.add_saved_units(), game_logic::units::GRENADIER, 4, 2);
    test::setGroup(m.add_used_techs(), game_logic::technology::EARTHQUAKE, 1, 5);
    auto* hero = m.add_used_heroes();
    hero->set_type(game_logic::heroes::HERO_TYPE_HEALER);
    hero->set_level(7);
    hero->set_timestamp(33);
    test::setResource(m.add_grab_resources(), game_logic::resources::ANTIMATTER, 250);
    test::setResource(m.add_techs_recreation_cost(), game_logic::resources::ENERGY, 90);
    test::setResource(m.mutable_units_recreation_resource(), game_logic::resources::TITAN, 500);
    // These two prices are not linked by the 15 percent that SetUp installs: 25 less 15 percent is
    // 21.25, not 20. A reader that worked one out from the other would therefore miss the value
    // set here.
    m.set_units_recreation_crystals(20);
    m.set_units_recreation_crystals_without_discount(25);
    m.set_units_recreation_time(600);
    m.set_need_show_ads(true);
    m.set_flag_42(true);
    // Two modules and one locked box make 2 and 1 the first bad indexes, which the script reads
    // and the list of failed checks below expects.
    auto* rewards = m.mutable_rewards_modules();
    *rewards->add_modules() = test::moduleRecord(41, Module::tUnitBuggy, Module::tRare, 2, true);
    *rewards->add_modules() = test::moduleRecord(42, Module::tTowerPlasma, Module::tLegendary, 1, true);
    *rewards->add_locked_boxes() = test::boxRecord(43, Module::tLegendary, {Module::tSimple, Module::tRare});
    return m;
}

class MatchLogScriptTest : public test::ProfileServerFixture {
protected:
    void SetUp() override {
        ProfileServerFixture::SetUp();
        install(config::getIndexByName("attack")).addInt("after_pvp_units_cost_discount", 15);
        pd::ProfileData profile = test::ProfileBuilder(pd::MODE_OWN).playerId("me").build();
        mBase = gameAPI::StarBasePtr(new gameAPI::StarBase(&profile));
        // The helper calls find the star base through this global pointer, while mBase keeps the
        // ownership.
        gameAPI::profile::setStarBase(mBase.get());
    }
    void TearDown() override {
        // The global pointer is cleared before the base goes, so nothing can reach a destroyed
        // base through it. A test that has already released the base itself passes through here
        // again with a null mBase, which reset() accepts.
        gameAPI::profile::setStarBase(nullptr);
        mBase.reset();
        ProfileServerFixture::TearDown();
    }
    gameAPI::StarBasePtr mBase;
};

TEST_F(MatchLogScriptTest, ScriptsFetchAndReadTheAttackList) {
    // Three matches are sent and m2 drops out, so the script sees two logs: m1 with its fields
    // filled in and m3 with few of them.
    pm::PVPMatchLog log;
    *log.add_matches() = fullMatch();
    *log.add_matches() = test::matchRecord("m2", "me", "me", 900); // the own player defends: dropped
    // Here the gold nickname sits on the defender, while m1 has it on the attacker, so the chat
    // flag is tried against ratings loaded for both sides.
    pm::PVPMatch last = test::matchRecord("m3", "me", "p3", 500);
    auto* lastRating = last.mutable_defenser_player_info()->mutable_player_ratings();
    lastRating->set_grade(game_logic::ratings::Grade(10));
    lastRating->set_gold_nick(true);
    *log.add_matches() = last;
    // Other players' gold nicknames are theirs: the own chat flag stays as it was.
    chat::setCustomInfoValue("goldName", "");
    // The text is copied into a string now, as the later comparison needs the value from before
    // the logs were loaded.
    const std::string ownInfo = chat::getCredentials().customInfo.c_str();
    server().queueAnswer(test::GameAnswer::served(log.SerializeAsString()));
    const std::string script =
        test::luaScriptFile("tests/sources/gameapi/logic/matchlogs/lua/match_logs.lua");
    // An empty text would run without an error and define nothing, so the test stops here and not
    // at a confusing later check.
    ASSERT_FALSE(script.empty());
    ASSERT_TRUE(run(script)) << mLastError;
    // Running the script just starts the request; the answer is taken in while the test pumps.
    ASSERT_TRUE(pumpUntil([&] { return mBase->getMatchLogList()->isLoaded(MatchLogList::ltAttack); }));
    EXPECT_EQ(eval("checkAttackList()"), "true") << mLastError;
    EXPECT_EQ(chat::getCredentials().customInfo.c_str(), ownInfo);
    ASSERT_EQ(server().requestCount(), 1u);
    EXPECT_NE(test::describeRequest(server().requests()[0]).find("log_type=attack"), std::string::npos);

    // Same order as in TearDown: first the global pointer, then the base. The Lua state lives on,
    // so afterRelease() can try what the script still holds.
    gameAPI::profile::setStarBase(nullptr);
    mBase.reset();
    EXPECT_EQ(eval("afterRelease()"), "true") << mLastError;
    // Failed checks are recorded in call order and gathered over both evals: five from bad indexes
    // in checkAttackList(), then five from afterRelease(). Adding, removing or moving a bad read
    // in the Lua script changes this list.
    EXPECT_EQ(takeAsserts(), (std::vector<std::string>{
                                 "index < logs.size()",                         // getLog on the empty list
                                 "group >= 0 && group < mSpawnedUnits.size()",  // getSpawnedUnitType(1)
                                 "resourceType < resources::numResourceTypes",  // getGrabResources(3)
                                 "index >= 0 && index < mRewardModules.size()", // getRewardModule(2)
                                 "index >= 0 && index < mRewardLockedBoxes.size()", // getRewardLockedBox(1)
                                 // the five helper calls without a star base
                                 "gStarBase != nullptr",
                                 "gStarBase != nullptr",
                                 "gStarBase != nullptr",
                                 "gStarBase != nullptr",
                                 "gStarBase != nullptr",
                             }));
}

} // namespace match_log_script_test
