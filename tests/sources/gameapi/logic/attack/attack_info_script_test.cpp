// Scripts read the attack, step it into the preview and forward battle events; what they forward
// is in the recorded log. The script's handle goes dead with the star base.
#include "sources/gameapi/logic/attack/attack_info_lua.h"

#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/logic/technology/techs.h"
#include "tests/sources/gameapi/logic/attack/attack_fixture.h"
#include "tests/support/lua_script_file.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace attack_info_script_test {

namespace pd = game_logic::profile_data;
using gameAPI::AttackInfo;

class AttackInfoScriptTest : public test::AttackFixture {
protected:
    void SetUp() override {
        AttackFixture::SetUp();
        plist::Elem techs = install(gameAPI::techs::kTechnologiesConfig); // level 0 of each
        for (int type = 0; type < gameAPI::techs::numTechTypes; ++type)
            techs.addArray(gameAPI::techs::getTechTypeName(type)).addDict(nullptr);
    }
};

TEST_F(AttackInfoScriptTest, ScriptsReadTheAttackAndForwardBattleEvents) {
    pd::ProfileData profile = attackProfile(pd::MODE_ATTACK);
    auto* rockets = profile.mutable_attack_mode_data()->add_technologies();
    rockets->set_type(game_logic::technology::ROCKET_STRIKE);
    rockets->set_count(2);
    rockets->set_level(0);
    auto base = gameAPI::StarBasePtr(new gameAPI::StarBase(&profile));
    AttackInfo* attack = base->getAttackInfo();
    lua_State* L = luaKiv::getLuaState();
    luaKiv::toLua(L, attack);
    lua_setglobal(L, "attack");
    const std::string script = test::luaScriptFile("tests/sources/gameapi/logic/attack/lua/attack_info.lua");
    ASSERT_FALSE(script.empty());
    ASSERT_TRUE(run(script)) << mLastError;
    ASSERT_EQ(eval("beforeBattle()"), "true") << mLastError;
    EXPECT_EQ(takeAsserts(),
              (std::vector<std::string>{
                  "mStarBase->getTutorial()->isActive()", "mStarBase->getTutorial()->isActive()",
                  "armyType >= 0 && armyType < (sizeof(mArmies)/sizeof(mArmies[0]))", "mStatus == sInited"}));

    // The game starts the battle and spawns the first marine.
    attack->setStatus(AttackInfo::sGoingToBattle);
    ASSERT_TRUE(attack->startBattle());
    ASSERT_TRUE(attack->spawnUnit(AttackInfo::atOwn, 0, {3.0f, 4.0f}, false));
    ASSERT_EQ(eval("inBattle()"), "true") << mLastError;
    EXPECT_EQ(takeAsserts(), (std::vector<std::string>{"(uint)unitIndex < mSpawnedUnits.size()",
                                                       "count == 0 || count == 1"}));
    EXPECT_EQ(
        replayed(attack->getAttackLog()),
        (std::vector<std::string>{"onSpawnOwnUnit 0 3 4", "onTechUse 0 0 8 9", "onUnitAttack 10000",
                                  "onUnitMove 10000 3 4 5 -6 1 0.5 5 -6", "onUnitMove 10000 5 -6 0 0 0 0",
                                  "onUnitTarget 10000 1 12", "onUnitTargetCrit 10000",
                                  "onUnitReflectDamage 10000 7", "onUnitBerserk 10000", "onUnitQuantum 10000",
                                  "onHeroGoToPad 10000", "onTowerReflectDamage 12 3", "onTowerBerserk 12",
                                  "onTechAction 1 10000 1", "onTechUpdateBuff 1 2 3 4", "onBattleEnd"}));

    base.reset();
    EXPECT_EQ(eval("attack:getStatus() == nil and attack:startPreview() == nil"), "true") << mLastError;
}

// A script hands unitMove one point: the count says whether the unit moves to it (1) or stands
// (0). Any other count, whatever number or value the script passes, is refused and writes nothing,
// so no count reads points the script never gave.
TEST_F(AttackInfoScriptTest, UnitMoveReadsAtMostTheOnePointItIsGiven) {
    pd::ProfileData profile = attackProfile(pd::MODE_ATTACK);
    auto base = gameAPI::StarBasePtr(new gameAPI::StarBase(&profile));
    AttackInfo* attack = base->getAttackInfo();
    lua_State* L = luaKiv::getLuaState();
    luaKiv::toLua(L, attack);
    lua_setglobal(L, "attack");
    ASSERT_TRUE(attack->startPreview());
    attack->setStatus(AttackInfo::sGoingToBattle);
    ASSERT_TRUE(attack->startBattle());
    ASSERT_TRUE(attack->spawnUnit(AttackInfo::atOwn, 0, {3.0f, 4.0f}, false));
    takeAsserts();
    const struct {
        const char* count;
        const char* result;
        const char* logged; // the move the replay hears; empty when none is written
    } cases[] = {
        {"1", "true", "onUnitMove 10000 1 2 5 -6 1 0.5 5 -6"},
        {"0", "true", "onUnitMove 10000 1 2 0 0 0 0.5"},
        {"0.9", "true", "onUnitMove 10000 1 2 0 0 0 0.5"}, // cut toward zero
        {"nil", "true", "onUnitMove 10000 1 2 0 0 0 0.5"}, // after the converter's warning
        {"0/0", "true", "onUnitMove 10000 1 2 0 0 0 0.5"},
        {"2", "false", ""},
        {"3", "false", ""},
        {"-1", "false", ""},
        {"2147483647", "false", ""},
        {"2147483648", "false", ""},
        {"-2147483649", "false", ""},
        {"1/0", "false", ""},
    };
    std::vector<std::string> expected;
    for (const auto& c : cases) {
        EXPECT_EQ(eval(std::string("attack:unitMove(10000, {x = 1, y = 2}, {x = 5, y = -6}, ") + c.count +
                       ", 0.5)"),
                  c.result)
            << c.count << " " << mLastError;
        EXPECT_EQ(takeAsserts(), *c.logged ? std::vector<std::string>{}
                                           : std::vector<std::string>{"count == 0 || count == 1"})
            << c.count;
        if (*c.logged) expected.push_back(c.logged);
    }
    // An unknown unit and a missing path point write nothing either.
    EXPECT_EQ(eval("attack:unitMove(10001, {x = 1, y = 2}, {x = 5, y = -6}, 1, 0.5)"), "false");
    std::vector<std::string> moves;
    for (const std::string& call : replayed(attack->getAttackLog()))
        if (call.rfind("onUnitMove", 0) == 0) moves.push_back(call);
    EXPECT_EQ(moves, expected);
}

} // namespace attack_info_script_test
