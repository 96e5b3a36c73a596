// The script rows of a battle's base that the sample's scene does not hold (the hero pad, the
// corporate headquarters' reinforcements, the garbage and the decorations): while the battle is
// fought each is refused with its line, answers its neutral value, queues no action, writes no
// record and leaves what it would change as it was.
#include "sources/gameapi/logic/attack/attack_info.h"

#include "native/lua/luakiv.h"
#include "sources/gameapi/logic/buildings/building_lua.h"
#include "sources/gameapi/logic/buildings/military/hero_pad.h"
#include "sources/gameapi/logic/buildings/military/military_buildings.h"
#include "sources/gameapi/logic/decoration/decoration_lua.h"
#include "sources/gameapi/logic/garbage/garbage_lua.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/profile/profile.h"
#include "sources/gameapi/protocol/protocol.h"
#include "tests/sources/gameapi/logic/attack/attack_fixture.h"
#include "tests/support/log_capture.h"
#include "tests/support/star_base_support.h"

#include <gtest/gtest.h>

#include <string>

namespace battle_rows_test {

namespace pd = game_logic::profile_data;
using gameAPI::AttackInfo;
using gameAPI::Building;

// target() builds the base with these uids and the tests look the buildings up by them. The
// decoration's 41 is also written out in the conditions of kRows, so change both together.
constexpr int kPad = 30;
constexpr int kCorporate = 31;
constexpr uint32_t kGarbage = 40;
constexpr uint32_t kDecoration = 41;

// A row's call (with the globals pad, corporate, garbage and decoration), what it answers when
// refused, its line, and a Lua condition on what it would change that holds before and after.
struct Row {
    const char* call;
    // Compared as text with what eval() gives, so a Lua false is written "false", and a call that
    // answers nil or nothing at all is written "nil".
    const char* refused;
    const char* line;
    // Written without its "return", which the test puts in front. A plain "true" holds trivially
    // and leaves the row to the checks on its answer, its line, the pending actions and the attack
    // log.
    const char* kept;
};
// The rows may stand in any order, because the test loads a new base and starts a new battle for
// each of them.
const Row kRows[] = {
    {"return pad:setHero(1)", "false", "HeroPad:setHero is refused during a battle", "true"},
    {"return pad:setHeroToDefence()", "false", "HeroPad:setHeroToDefence is refused during a battle", "true"},
    {"return pad:removeHero()", "false", "HeroPad:removeHero is refused during a battle", "true"},
    {"return corporate:addReinforcement(0, 0, 5)", "false",
     "CorporateHQ:addReinforcement is refused during a battle", "true"},
    {"return garbage:startRemove()", "false", "Garbage:startRemove is refused during a battle",
     "not garbage:isRemoving()"},
    {"return garbage:removeInstantly()", "nil", "Garbage:removeInstantly is refused during a battle",
     "StarBaseHelper:getGarbageCount() == 1"},
    {"return garbage:setFallen()", "false", "Garbage:setFallen is refused during a battle", "true"},
    {"return decoration:setPosition({x = 3, y = 3})", "false",
     "Decoration:setPosition is refused during a battle", "decoration:getUID() == 41"},
    {"return decoration:sell()", "false", "Decoration:sell is refused during a battle",
     "decoration:getUID() == 41"},
};

// Adds the missing objects to the fixture's attack profile and gives the tests a way into the Lua
// state: setGlobal() puts an object under a name, eval() runs a chunk that uses that name and
// gives its answer as text.
class BattleRowsTest : public test::AttackFixture {
protected:
    static pd::ProfileData target() {
        pd::ProfileData profile = attackProfile(pd::MODE_ATTACK);
        // MergeFrom adds the builder's repeated records to those already in the profile's base
        // instead of replacing them, so the attack profile's own content stays.
        profile.mutable_star_base()->MergeFrom(test::ProfileBuilder(pd::MODE_ATTACK)
                                                   .building(kPad, Building::btHeroPad)
                                                   .building(kCorporate, Building::btCorporateHQ)
                                                   .garbage(kGarbage)
                                                   .decoration(kDecoration)
                                                   .build()
                                                   .star_base());
        return profile;
    }
    // The static type of the pointer picks the toLua() that is used, so callers cast to the class
    // whose methods the script needs. The global outlives the call and is overwritten when the
    // next pass sets the same name.
    template <class T> static void setGlobal(const char* name, T* object) {
        lua_State* L = luaKiv::getLuaState();
        luaKiv::toLua(L, object);
        lua_setglobal(L, name);
    }
    static std::string eval(const std::string& chunk) {
        lua_State* L = luaKiv::getLuaState();
        // Results land above this mark, so the first one is at top + 1 and further ones are
        // ignored. Both ways out go back to the mark, which keeps the stack from growing over the
        // many calls.
        const int top = lua_gettop(L);
        if (luaL_dostring(L, chunk.c_str()) != 0) {
            // The text is copied before lua_settop drops the value, since the pointer from
            // lua_tostring is only good while the value is on the stack.
            std::string error = lua_tostring(L, -1);
            lua_settop(L, top);
            return "error: " + error;
        }
        // Nil and booleans are sorted out first because luaL_checkstring takes only strings and
        // numbers and raises a Lua error on the rest. A number 5 gives "5"; a chunk without
        // results gives "nil", just as one that returns nil.
        std::string value = lua_gettop(L) > top ? (lua_isnil(L, top + 1) ? "nil"
                                                   : lua_isboolean(L, top + 1)
                                                       ? (lua_toboolean(L, top + 1) ? "true" : "false")
                                                       : luaL_checkstring(L, top + 1))
                                                : "nil";
        lua_settop(L, top);
        return value;
    }
};

TEST_F(BattleRowsTest, ARowThatWouldChangeTheBattlesBaseIsRefusedWhileItIsFought) {
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.call);
        // Queued ahead of the request that is to receive it; each pass of the loop needs an answer
        // of its own.
        server().queueAnswer(profileAnswer(target()));
        ASSERT_TRUE(gameAPI::profile::requestStarBaseForAttack("", false, false, false));
        ASSERT_TRUE(pumpAnswered());
        gameAPI::StarBase* base = gameAPI::profile::getStarBase();
        ASSERT_NE(base, nullptr);
        Building* pad = base->getBuildingByUID(kPad);
        Building* corporate = base->getBuildingByUID(kCorporate);
        ASSERT_NE(pad, nullptr);
        ASSERT_NE(corporate, nullptr);
        ASSERT_NE(corporate->getCorporateHQ(), nullptr);
        // With exactly one of each, index 0 below is sure to be the object target() added, and the
        // garbage row's condition on a count of 1 can hold before the call.
        ASSERT_EQ(base->getGarbageCount(), 1);
        ASSERT_EQ(base->getDecorationsCount(), 1);
        // getBuildingByUID() gives a plain Building, so the cast is what gives the script the hero
        // pad's methods. The null checks above must come first.
        setGlobal("pad", static_cast<gameAPI::HeroPad*>(pad));
        setGlobal("corporate", corporate->getCorporateHQ());
        setGlobal("garbage", base->getGarbageByIndex(0));
        setGlobal("decoration", base->getDecoration(0));
        AttackInfo* attack = base->getAttackInfo();
        ASSERT_TRUE(attack->startPreview());
        ASSERT_TRUE(attack->goToBattle());
        // The test sends the event itself after goToBattle() and then pumps until the status is
        // sBattle; a row called earlier would not be tested in the fight.
        event::send(AttackInfo::kEventResourcesLoaded, nullptr);
        ASSERT_TRUE(pumpUntil([&] { return attack->getStatus() == AttackInfo::sBattle; }));

        // Checked before the call too, so that a setup in which the condition never held cannot
        // pass for a refusal. It runs ahead of the log capture, which keeps its lines out of the
        // counts.
        ASSERT_EQ(eval(std::string("return ") + row.kept), "true");
        // Both sizes are taken once the battle is on, so whatever loading and starting queued or
        // recorded is not held against the row.
        const size_t pending = gameAPI::protocol::getPendingActions().values_size();
        const uint32_t logged = attack->getAttackLog().getDataSize();
        const test::LogCapture lines;
        EXPECT_EQ(eval(row.call), row.refused);
        EXPECT_EQ(lines.countOf(row.line), 1u) << lines.text();
        // The count above wants the row's own line; this one, over the part common to the
        // refusals, shows that no other row was refused along with it.
        EXPECT_EQ(lines.countOf("is refused during a battle"), 1u) << lines.text();
        EXPECT_EQ(gameAPI::protocol::getPendingActions().values_size(), pending) << "an action was queued";
        EXPECT_EQ(attack->getAttackLog().getDataSize(), logged);
        EXPECT_EQ(eval(std::string("return ") + row.kept), "true");
        // Lets the base go so that the next row loads its own, and drops the asserts raised on the
        // way, which are not part of this test.
        gameAPI::profile::releaseStarBase();
        takeAsserts();
    }
}

// The attacker's choices before the start (the army, the tutorial's army, the star port, the
// mercenaries' cooldown) stay open until the fight and are refused from it on; a recorded row
// does nothing before the fight; a row of the attacked base is refused from its load.
struct WindowRow {
    const char* call; // with `attack` the attack state, `pad` the hero pad
    // Has to be false before the call, or the test stops. Calls whose effect is their answer store
    // it in the global `went`; the clearing rows need an army that still has groups.
    const char* went; // a Lua condition that holds once the call went
    const char* line; // its line when held
};
const WindowRow kWindowRows[] = {
    {"attack:clearUnitGroups(units.atOwn)", "attack:getNumUnitGroups(units.atOwn) == 0",
     "AttackInfo:clearUnitGroups is refused during a battle"},
    {"StarBaseHelper:clearUnitGroups()", "attack:getNumUnitGroups(units.atOwn) == 0",
     "StarBaseHelper:clearUnitGroups is refused during a battle"},
    {"went = attack:addUnitGroupTutorial(units.atOwn, 0, 0, 3)", "went == true",
     "AttackInfo:addUnitGroupTutorial is refused during a battle"},
    {"went = StarBaseHelper:addUnitGroupTutorial(units.atOwn, 0, 0, 3)", "went == true",
     "StarBaseHelper:addUnitGroupTutorial is refused during a battle"},
    {"went = attack:selectStartPort(0)", "went == true",
     "AttackInfo:selectStartPort is refused during a battle"},
    {"attack:setMaxMercenariesCooldown()", "attack:getMercenariesCooldown() > 0",
     "AttackInfo:setMaxMercenariesCooldown is refused during a battle"},
};

TEST_F(BattleRowsTest, EachRowsOwnMarkSaysWhenItIsOpen) {
    // The six rows run in both phases, each on a new base, which makes twelve loads. Only the
    // start of the battle differs between the phases.
    for (const bool fight : {false, true})
        for (const WindowRow& row : kWindowRows) {
            SCOPED_TRACE(std::string(fight ? "fight: " : "preview: ") + row.call);
            server().queueAnswer(profileAnswer(target()));
            ASSERT_TRUE(gameAPI::profile::requestStarBaseForAttack("", false, false, false));
            ASSERT_TRUE(pumpAnswered());
            gameAPI::StarBase* base = gameAPI::profile::getStarBase();
            ASSERT_NE(base, nullptr);
            AttackInfo* attack = base->getAttackInfo();
            setGlobal("attack", attack);
            setGlobal("pad", static_cast<gameAPI::HeroPad*>(base->getBuildingByUID(kPad)));
            ASSERT_TRUE(attack->startPreview());
            if (fight) {
                ASSERT_TRUE(attack->goToBattle());
                event::send(AttackInfo::kEventResourcesLoaded, nullptr);
                ASSERT_TRUE(pumpUntil([&] { return attack->getStatus() == AttackInfo::sBattle; }));
            }
            // Clearing `went` matters because the global survives from pass to pass: a true left
            // by an earlier row would make "went == true" hold before this row's call.
            ASSERT_EQ(eval(std::string("went = nil return ") + row.went), "false");
            const test::LogCapture lines;
            // Call and condition form one chunk, such as "went = attack:selectStartPort(0) return
            // went == true". It gives "true" in the preview and "false" in the fight, where the
            // refused call does not answer true.
            EXPECT_EQ(eval(std::string(row.call) + " return " + row.went), fight ? "false" : "true");
            EXPECT_EQ(lines.countOf(row.line), fight ? 1u : 0u) << lines.text();
            // Before the fight: a recorded row does nothing yet, the base's own rows are refused.
            if (!fight) {
                // A second capture, so that the lines of these two calls are counted apart from
                // those of the row above.
                const test::LogCapture held;
                EXPECT_EQ(eval("return attack:unitAttack(10000)"), "false");
                EXPECT_EQ(eval("return pad:setHero(1)"), "false");
                EXPECT_EQ(held.countOf("AttackInfo:unitAttack does nothing before the battle starts"), 1u);
                EXPECT_EQ(held.countOf("HeroPad:setHero is refused during a battle"), 1u) << held.text();
            }
            gameAPI::profile::releaseStarBase();
            takeAsserts();
        }
}

} // namespace battle_rows_test
