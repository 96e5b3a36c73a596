// Heroes and hero inventories as scripts see them: the Hero and HeroesInventory rows on an own
// base, the attack's heroes, and the inventory values a script keeps, pointers against copies,
// after the copy is collected and after the star base is gone.
#include "proto/heroes.pb.h"
#include "sources/gameapi/logic/attack/attack_info_lua.h"
#include "sources/gameapi/logic/heroes/heroes.h"
#include "sources/gameapi/logic/heroes/heroes_inventory_lua.h"
#include "sources/gameapi/profile/profile.h"
#include "tests/sources/gameapi/logic/heroes/heroes_config.h"
#include "tests/support/log_capture.h"
#include "tests/support/star_base_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace hero_lua_test {

using gameAPI::Building;
using gameAPI::Hero;
using test::LogCapture;
using test::ProfileBuilder;
namespace pd = game_logic::profile_data;
namespace gh = game_logic::heroes;
using Asserts = std::vector<std::string>;

constexpr uint32_t kHQ = 1, kStorage = 2;

gh::Hero heroRecord(gh::HeroType type, uint32_t level, const std::vector<uint32_t>& clones,
                    int64_t repairFinish = 0, int64_t repairTotal = 0) {
    gh::Hero record;
    record.set_type(type);
    record.set_level(level);
    record.set_grade(1);
    for (uint32_t uid : clones) {
        gh::HeroClones* clone = record.add_clones();
        clone->set_clone_uid(uid);
        if (repairFinish != 0) {
            clone->set_repair_finish_time(uint32_t(repairFinish));
            clone->set_repair_start_time(uint32_t(repairFinish - repairTotal));
        }
    }
    return record;
}

class HeroLuaTest : public test::StarBaseFixture {
protected:
    void SetUp() override {
        StarBaseFixture::SetUp();
        test::fillHeroesConfig(install(config::getIndexByName("heroes")));
    }
    void TearDown() override {
        gameAPI::profile::setStarBase(nullptr);
        StarBaseFixture::TearDown();
    }

    // The current base: a headquarters (level 2) holding a tank of level 1 and a killer of level 2
    // under repair for 50 of its 100 s, 2000 titan, 5000 crystals and a drone. In the attack mode
    // the attacker brings a killer (clone 5) and a healer (clone 7).
    void enter(pd::ModeType mode) {
        ProfileBuilder builder(mode);
        builder.building(kHQ, Building::btHeadquarters, 2)
            .storage(kStorage, Building::btTitanStorage, {10000, 2000})
            .crystals(5000)
            .drone(60);
        auto* hq = builder.edit().mutable_star_base()->mutable_builds(0);
        *hq->add_heroes() = heroRecord(gh::HERO_TYPE_TANK, 1, {1});
        *hq->add_heroes() = heroRecord(gh::HERO_TYPE_KILLER, 2, {2}, kServerNow + 50, 100);
        if (mode != pd::MODE_OWN) builder.modeRecords();
        pd::AttackModeData* attack = builder.edit().mutable_attack_mode_data();
        *attack->add_heroes() = heroRecord(gh::HERO_TYPE_KILLER, 1, {5});
        *attack->add_heroes() = heroRecord(gh::HERO_TYPE_HEALER, 1, {7});
        make(builder.build());
        gameAPI::profile::setStarBase(mBase.get());
        lua_State* L = luaKiv::getLuaState();
        luaKiv::toLua(L, mBase->getAttackInfo());
        lua_setglobal(L, "attack");
        takeAsserts();
    }
    // Destroys the current base, as leaving a scene does.
    void leave() {
        gameAPI::profile::setStarBase(nullptr);
        mBase.reset();
    }
    void collect() { ASSERT_TRUE(run("collectgarbage(); collectgarbage()")) << mLastError; }

    // One script step: a chunk run first (may be empty), then an expression and its answer as
    // tostring gives it, with the assertions it reports.
    struct Step {
        const char* code;
        const char* expression;
        const char* answer;
        Asserts asserts;
    };
    void play(const std::vector<Step>& steps) {
        for (const Step& step : steps) {
            SCOPED_TRACE(std::string(step.code) + " | " + step.expression);
            ASSERT_TRUE(run(step.code)) << mLastError;
            EXPECT_EQ(eval(step.expression), step.answer) << mLastError;
            EXPECT_EQ(takeAsserts(), step.asserts);
        }
    }
};

TEST_F(HeroLuaTest, HeroRowsReadAndDriveTheOwnBasesHeroes) {
    enter(pd::MODE_OWN);
    mBase->getHeroesInventory()->addHeroCards(Hero::tank, 10);
    play({
        {"tank = StarBaseHelper:getHeroByType(heroes.tank)", "tank:getType()", "0", {}},
        {"killer = StarBaseHelper:getFirstHeroInRepair(heroes.killer)", "killer:getLevel()", "2", {}},
        {"", "Hero:getTypeName(heroes.healer)", "healer", {}},
        {"", "Hero:getAbilityTypeName(HeroAbility.healing)", "healing", {}},
        {"", "tank:getHeroAbility()", "0", {}},
        {"", "tank:getGrade()", "1", {}},
        {"", "tank:getMaxLevel()", "3", {}},
        {"", "tank:isLevelUpAvailable() and tank:isUpgradeAvailable()", "true", {}},
        {"", "tank:isEnabledForDefense()", "false", {}},
        {"", "tank:getLevelUpRemainedTime()", "-1", {"mLevelUpProcess"}},
        {"", "tank:getLevelUpTotalTime()", "-1", {"mLevelUpProcess"}},
        // A timed level-up with the only drone, cancelled.
        {"", "tank:canLevelUp() and tank:canLevelUpInstantly()", "true", {}},
        {"", "tank:startLevelUp()", "true", {}},
        {"", "tank:isLevelUpInProgress() and tank:hasDrone()", "true", {}},
        {"", "tank:getLevelUpTotalTime()", "200", {}},
        {"", "tank:canLevelUp()", "false", {}},
        {"", "tank:cancelLevelUp()", "true", {}},
        {"", "tank:isLevelUpInProgress() or tank:hasDrone()", "false", {}},
        {"", "tank:cancelLevelUp()", "false", {"isLevelUpInProgress()"}},
        // At once, its flag unused: no argument is the same as false.
        {"", "tank:levelUpInstantly()", "true", {}},
        {"", "tank:getLevel()", "2", {}},
        {"", "tank:isNeedShowNewLevel()", "true", {}},
        {"tank:newLevelShowed()", "tank:isNeedShowNewLevel()", "false", {}},
        // Grade and attack slot.
        {"", "tank:canUpgrade() and tank:upgrade()", "true", {}},
        {"", "tank:getGrade() .. ' ' .. tank:getMaxLevel()", "2 6", {}},
        {"", "tank:upgrade()", "false", {}},
        {"", "tank:setToAttack(true, 2)", "true", {}},
        {"", "tank:isEnabledForAttack() and tank:getAttackSlotNumber()", "2", {}},
        {"", "tank:setToAttack(true, 2)", "false", {}},
        // The repair the headquarters runs.
        {"", "killer:isRepairInProgress()", "true", {}},
        {"", "killer:getFinishRepairTimestamp()", "1700000050", {}},
        {"", "killer:getRepairTotalTime() .. ' ' .. killer:getRepairRemainedTime()", "100 50", {}},
        {"", "killer:canFinishRepair() and killer:finishRepair()", "true", {}},
        {"", "killer:isRepairInProgress()", "false", {}},
        {"", "killer:getRepairRemainedTime()", "-1", {"mRepairProcess"}},
    });
}

// A hero keeps no pointer to a headquarters that is gone: its checks answer as without one.
TEST_F(HeroLuaTest, HeroesOutliveTheirHeadquarters) {
    enter(pd::MODE_OWN);
    ASSERT_TRUE(run("tank = StarBaseHelper:getHeroByType(heroes.tank)")) << mLastError;
    Building::destroy(mBase->getBuildingByUID(int(kHQ)));
    takeAsserts();
    play({
        {"", "tank:getLevel()", "1", {}},
        {"", "tank:canFinishLevelUp()", "false", {"mHQ != nullptr"}},
        {"", "tank:getNumCrystalsForFinishRepair()", "0", {"mHQ != nullptr"}},
        {"", "tank:startLevelUp()", "false", {"mHQ != nullptr"}},
    });
}

TEST_F(HeroLuaTest, InventoryAndHelperRowsBoundTheirIndicesAndTypes) {
    enter(pd::MODE_OWN);
    mBase->getHeroesInventory()->addHeroCards(Hero::healer, 5);
    const Asserts badType = {"heroType < Hero::numTypes"};
    play({
        {"inv = StarBaseHelper:getHeroInventory()", "inv:isTutorial()", "false", {}},
        {"", "inv:getFreeAttackerSlot()", "1", {}},
        {"", "inv:getHeroCardNum(heroes.healer)", "5", {}},
        {"", "inv:getHeroCardNum(-1)", "0", badType},
        {"", "inv:getHeroCardNum(heroes.numTypes)", "0", badType},
        {"", "inv:canUnlockHero(-1)", "false", badType},
        {"", "inv:canUnlockHero(heroes.tank)", "false", {}},
        {"", "inv:canUnlockHero(heroes.healer)", "true", {}},
        {"", "inv:unlockHero(-1)", "nil", badType},
        {"", "inv:unlockHero(heroes.numTypes)", "nil", badType},
        {"", "inv:unlockHero(heroes.tank)", "nil", {}},
        {"", "inv:unlockHero(heroes.healer):getType()", "2", {}},
        {"", "StarBaseHelper:getHeroesCount() .. ' ' .. inv:getHeroCardNum(heroes.healer)", "3 0", {}},
        {"", "StarBaseHelper:getHeroByID(2):getType()", "2", {}},
        {"", "StarBaseHelper:getHeroByID(-1)", "nil", {}},
        {"", "StarBaseHelper:getHeroByID(3)", "nil", {}},
        {"", "StarBaseHelper:getHeroByType(heroes.numTypes)", "nil", {}},
        {"", "StarBaseHelper:getFirstHeroInRepair(heroes.killer):getType()", "1", {}},
        {"", "StarBaseHelper:getFirstHeroInRepair(heroes.tank)", "nil", {}},
        {"", "StarBaseHelper:getFirstHeroInRepair(-1)", "nil", {}},
    });
    LogCapture log;
    EXPECT_EQ(eval("StarBaseHelper:getHeroByID(7)"), "nil");
    EXPECT_TRUE(log.contains("Try get hero from HeroesInventory by wrong id(7), heroes_count = 3!"))
        << log.text();
}

TEST_F(HeroLuaTest, AttackRowsReadTheAttackersHeroes) {
    enter(pd::MODE_ATTACK);
    play({
        {"", "attack:getHeroByID(0):getType() .. ' ' .. attack:getHeroByID(1):getType()", "1 2", {}},
        {"", "attack:getHeroByType(heroes.healer):getType()", "2", {}},
        {"", "attack:getHeroByType(heroes.tank)", "nil", {}},
        {"", "attack:getHeroByID(-1)", "nil", {}},
        {"", "attack:getHeroByID(2)", "nil", {}},
        {"", "getmetatable(attack:getHeroesInventory()) == HeroesInventory", "true", {}},
    });
}

// The inventory a script gets: the star base's own through a pointer, the attack's as a copy that
// the script's value owns. Each row: what unlocking through the value does to its source, what a
// fresh value reads, and what the values answer once the value is collected and once the base
// is gone.
TEST_F(HeroLuaTest, InventoryPointersAgainstCopies) {
    const struct {
        const char* name;
        const char* value;             // the inventory
        const char* count;             // its source's number of heroes
        const char* shared;            // a hero the source holds
        int unlockType;                // a type the source has no hero of
        const char* afterUnlock;       // the source's count before and after unlocking
        const char* freshCards;        // a fresh value's cards of the unlocked type
        const char* unlockedCollected; // the unlocked hero once the value is collected
        const char* sharedCollected;   // the source's hero then
        const char* valueBaseGone;     // the value's answers once the base is gone
        const char* sharedBaseGone;    // the source's hero then
    } cases[] = {
        {"pointer", "StarBaseHelper:getHeroInventory()", "StarBaseHelper:getHeroesCount()",
         "StarBaseHelper:getHeroByID(0)", Hero::healer, "2 3", "0", "2", "0", "nil nil nil", "nil"},
        {"copy", "attack:getHeroesInventory()", "attack:getNumHeroes()", "attack:getHeroByID(0)", Hero::tank,
         "2 2", "5", "nil", "1", "false -1 nil", "1 false 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        enter(pd::MODE_ATTACK);
        for (gameAPI::HeroesInventory* source :
             {mBase->getHeroesInventory(), mBase->getAttackInfo()->getHeroesInventory()})
            source->addHeroCards(c.unlockType, 5);
        const std::string type = std::to_string(c.unlockType);
        ASSERT_TRUE(run("before = " + std::string(c.count) + "; inv = " + c.value +
                        "; unlocked = inv:unlockHero(" + type + "); shared = " + c.shared))
            << mLastError;
        EXPECT_EQ(eval("unlocked:getType()"), type);
        EXPECT_EQ(eval("before .. ' ' .. " + std::string(c.count)), c.afterUnlock);
        EXPECT_EQ(eval("inv:getHeroCardNum(" + type + ")"), "0");
        EXPECT_EQ(eval(std::string(c.value) + ":getHeroCardNum(" + type + ")"), c.freshCards);

        // The value is collected: a hero only it held goes with it.
        run("inv = nil");
        collect();
        {
            LogCapture log;
            EXPECT_EQ(eval("(unlocked:getType())"), c.unlockedCollected);
            EXPECT_EQ(log.contains("luaL_Hero method called without a live object"),
                      std::string(c.unlockedCollected) == "nil");
        }
        EXPECT_EQ(eval("shared:getType()"), c.sharedCollected);

        // The base goes while a script holds the value and a hero of its source.
        ASSERT_TRUE(run("inv = " + std::string(c.value) + "; shared = " + c.shared)) << mLastError;
        leave();
        EXPECT_EQ(
            eval("tostring((inv:isTutorial())) .. ' ' .. tostring((inv:getFreeAttackerSlot())) .. ' ' .. "
                 "tostring((inv:unlockHero(" +
                 type + ")))"),
            c.valueBaseGone)
            << mLastError;
        EXPECT_EQ(
            eval("(shared:getType()) and shared:getType() .. ' ' .. tostring(shared:canLevelUp()) .. ' ' .. "
                 "shared:getNumCrystalsForLevelUpInstantly()"),
            c.sharedBaseGone)
            << mLastError;
        takeAsserts();
        run("inv = nil; shared = nil; unlocked = nil");
        collect();
    }
}

// A collection falling due inside a bound call (here the traceback of the argument warning, with
// the collector at pause 0 and step 0 so that an allocation runs a whole cycle) finalises the
// dropped copy while the call holds the hero that copy owned: the hero lives until the call is
// through, and its handle dies after. Copies made and dropped by the thousand leave nothing.
TEST_F(HeroLuaTest, AHeroOfACopyCollectedDuringItsOwnCallLivesUntilTheCallIsThrough) {
    enter(pd::MODE_OWN);
    mBase->getAttackInfo()->getHeroesInventory()->addHeroCards(Hero::tank, 5);
    ASSERT_TRUE(run("inv = attack:getHeroesInventory(); unlocked = inv:unlockHero(heroes.tank)"))
        << mLastError;
    ASSERT_EQ(eval("unlocked:getType()"), std::to_string(Hero::tank));
    LogCapture log;
    // The full collection sets the next cycle due at the first allocation.
    EXPECT_EQ(
        eval("(function() collectgarbage('setpause', 0); collectgarbage('setstepmul', 0); "
             "collectgarbage(); inv = nil; local enabled = unlocked:setToAttack(1, 0); "
             "collectgarbage('setpause', 200); collectgarbage('setstepmul', 200); return enabled end)()"),
        "true")
        << mLastError;
    EXPECT_TRUE(log.contains("function must return a boolean"));
    EXPECT_EQ(eval("(unlocked:getType())"), "nil");
    takeAsserts();
    run("unlocked = nil");
    collect();

    // Made and dropped in one call, each with a hero of its own: what waits for the safe point
    // goes there, so the call leaves no hero behind.
    const int attached = luaKiv::getAttachedObjectCount();
    EXPECT_EQ(eval("(function() local sent = 0; for i = 1, 2000 do "
                   "if attack:getHeroesInventory():unlockHero(heroes.tank):setToAttack(true, 0) then "
                   "sent = sent + 1 end; if i % 100 == 0 then collectgarbage() end end; return sent end)()"),
              "2000")
        << mLastError;
    collect();
    EXPECT_EQ(luaKiv::getAttachedObjectCount(), attached);
    takeAsserts();
}

} // namespace hero_lua_test
