/*
 * Sends touches to the input manager during an attack and checks which Lua functions it calls in
 * answer. kScript defines the drop and notification functions so that they append a line to the
 * global drops. A test sets the attack's status and picks a unit or technology, touches a cell and
 * compares the text that drops() returns. Reading also empties the record, so a check sees what
 * came after the previous one. The two army tests count calls or places instead.
 */
#include "native/lua/luakivprivate.h"
#include "sources/gameplay/input/input_manager.h"
#include "sources/gameplay/map/base_border.h"
#include "sources/gameplay/map/game_lua_object.h"
#include "sources/gameplay/map/map.h"
#include "sources/gameplay/pathfinder/pathfinder_grid.h"
#include "tests/sources/gameplay/camera/camera_fixture.h"
#include "tests/support/star_base_support.h"

#include <string>
#include <vector>

namespace input_attack_test {

using gameAPI::AttackInfo;
using test::touchEvent;
namespace pd = game_logic::profile_data;

// Every drop and notification the input manager calls is written to the global drops; map
// objects are buildings.
constexpr const char* kScript = R"(
Vec2 = Vec2 or function(x, y) return {x = x, y = y} end
drops = {}
local function note(text) drops[#drops + 1] = text end
function spawnUnit(t, cell, isTap) note(string.format("spawnUnit %d %g %g %s", t, cell.x, cell.y, tostring(isTap))) end
function spawnHero(t, cell) note(string.format("spawnHero %d %g %g", t, cell.x, cell.y)) end
function useTech(t, tap) note("useTech " .. t) end
for _, name in ipairs({"spawnUnitWrongState", "spawnUnitWrongPlace", "spawnUnitEmptyUnitGroups",
                       "spawnHeroTeleport", "useTechEmptyTechGroups"}) do
    _G[name] = function() note(name) end
end
function LuaCreateGameObject(typeName, native)
    local no = function() return false end
    return {isBuilding = function() return true end, isHidden = no, getInside = no, destroy = no}
end
TechnologyHelper = {untouch = function(tap, cell) note(string.format("untouch %g %g", cell.x, cell.y)) end}
)";

class InputAttackTest : public test::StarBaseFixture {
protected:
    // screenOf() needs the viewport, the camera position and the map, so these are set up before a
    // test can tap. The script has to be loaded before the first object or drop, since both call
    // its functions.
    void SetUp() override {
        StarBaseFixture::SetUp();
        test::startEngine();
        ASSERT_TRUE(Render::init(raDirectX9));
        Render::getInstance()->setViewport(960, 640);
        cameraorl::init();
        cameraorl::setPos(1536.0f, 900.0f, cameraorl::aForce);
        map::init();
        pathfinder::init(84, 84, false);
        ASSERT_EQ(luaL_dostring(luaKiv::getLuaState(), kScript), 0);
        gameAPI::profile::setStarBase(make(test::ProfileBuilder(pd::MODE_ATTACK).build()));
        ai = gameAPI::getStarBase()->getAttackInfo();
        // Both levels take one place per unit, which is why the army test can compare
        // getArmyPlaces() with a plain unit count.
        plist::Elem marine = install(gameAPI::units::kUnitsConfig).addArray("space_marine");
        for (int level = 0; level < 2; ++level)
            marine.addDict(nullptr).addInt("places_count", 1);
        // Three units of type 0, the type chosen below, so a tap on a free cell has a group to
        // draw from without further setup.
        ai->addUnitGroup(AttackInfo::atOwn, 0, 1, 3, -1);
        input_manager::init();
        input_manager::setSpawnType(0);
    }
    void TearDown() override {
        input_manager::shutdown();
        starbase_border::destroy();
        gameAPI::profile::setStarBase(nullptr);
        map::shutdown();
        pathfinder::shutdown();
        cameraorl::shutdown();
        test::stopEngine();
        StarBaseFixture::TearDown();
    }
    // Joins the recorded lines with ", " and starts a new table. The script's note() looks up the
    // global drops on each call, so later lines go into the new one.
    static std::string drops() {
        lua_State* L = luaKiv::getLuaState();
        lua_getglobal(L, "drops");
        std::string text;
        const int n = int(lua_objlen(L, -1));
        for (int i = 1; i <= n; ++i) {
            lua_rawgeti(L, -1, i);
            // The text is copied here, before the pop takes the Lua string off the stack.
            text += std::string(i > 1 ? ", " : "") + lua_tostring(L, -1);
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
        luaL_dostring(L, "drops = {}");
        return text;
    }
    // The result holds for the camera's position at the time of the call.
    static math::Vec2 screenOf(math::Vec2 cell) {
        return cameraorl::convertWorldToScreen(map::cellToPos(cell));
    }
    // Touch and lift share one point with no move between them, so the script receives isTap as
    // true.
    static void tap(math::Vec2 cell) {
        const math::Vec2 p = screenOf(cell);
        input_manager::onInput(touchEvent(app::ieTouchBegan, {p}));
        input_manager::onInput(touchEvent(app::ieTouchEnded, {p}));
    }

    // Borrowed from the star base that SetUp installs; the fixture does not free it.
    AttackInfo* ai = nullptr;
};

TEST_F(InputAttackTest, SpawnsDuringTheBattleReportNoWrongState) {
    const struct {
        const char* name;
        int status;
        std::string first, second; // two taps
    } cases[] = {
        {"battle", AttackInfo::sBattle, "spawnUnit 0 30 30 true", "spawnUnit 0 30 30 true"},
        {"finished", AttackInfo::sFinished, "spawnUnitWrongState", "spawnUnitWrongState"},
        {"going to battle", AttackInfo::sGoingToBattle, "spawnUnitWrongState", "spawnUnitWrongState"},
    };
    for (const auto& c : cases) {
        // The cases share one fixture, so each sets its own status before tapping. The second tap
        // shows that a refusal is reported again and not just once.
        ai->setStatus(c.status);
        tap({30, 30});
        EXPECT_EQ(drops(), c.first) << c.name;
        tap({30, 30});
        EXPECT_EQ(drops(), c.second) << c.name;
    }
}

TEST_F(InputAttackTest, APreviewTapWhileTheTimerRunsDropsAndReportsNothing) {
    ai->setStatus(AttackInfo::sPreview);
    // The expected silence belongs to a preview whose timer is running, so that condition is
    // checked before the tap.
    ASSERT_TRUE(ai->getTimerEnabled());
    tap({30, 30});
    EXPECT_EQ(ai->getStatus(), AttackInfo::sPreview);
    EXPECT_EQ(drops(), "");
}

TEST_F(InputAttackTest, RefusalsOfPlaceAndOfEmptyGroups) {
    ai->setStatus(AttackInfo::sBattle);
    starbase_border::create(false);
    GameLuaObject* building = map::createGameObject("building");
    building->getGamePosition()->setSize(2);
    building->getGamePosition()->setPosition({30, 30});
    // The building was placed after create(), so the border has to be worked out again before {30,
    // 30} counts as part of the base.
    starbase_border::recreate();
    tap({30, 30});
    EXPECT_EQ(drops(), "spawnUnitWrongPlace");
    tap({60, 60});
    EXPECT_EQ(drops(), "spawnUnit 0 60 60 true");
    // The cell is the one that just accepted a unit, so the refusal can come from the missing
    // group alone.
    input_manager::setSpawnType(7); // no group of that type
    tap({60, 60});
    EXPECT_EQ(drops(), "spawnUnitEmptyUnitGroups");
    input_manager::setSpawnType(1003);
    tap({60, 60});
    EXPECT_EQ(drops(), "spawnUnitWrongState") << "hero type 3 outside the base";
}

TEST_F(InputAttackTest, ATechnologyIsArmedOnTouchAndReleasedOnLift) {
    ai->setStatus(AttackInfo::sBattle);
    ASSERT_TRUE(ai->addTechGroup(AttackInfo::atOwn, 2, 0, 1));
    // Switches off the fixture's choice of unit type 0, leaving the technology as what a touch
    // uses.
    input_manager::setSpawnType(-1);
    input_manager::setTechType(2);
    const math::Vec2 p = screenOf({40, 40});
    input_manager::onInput(touchEvent(app::ieTouchBegan, {p}));
    EXPECT_EQ(drops(), "useTech 2");
    // 10 pixels stay within the limit of 20, so the technology is still armed and the lift
    // releases it.
    input_manager::onInput(touchEvent(app::ieTouchMoved, {p + math::Vec2(10, 0)}, {p}));
    input_manager::onInput(touchEvent(app::ieTouchEnded, {p + math::Vec2(10, 0)}));
    const std::string released = drops();
    // Searching backwards from position 0 can match at the start alone, so this tests the prefix
    // and leaves the cell's numbers open.
    EXPECT_EQ(released.rfind("untouch ", 0), 0u) << released;
    // A touch that moves more than 20 pixels cancels.
    input_manager::onInput(touchEvent(app::ieTouchBegan, {p}));
    EXPECT_EQ(drops(), "useTech 2");
    input_manager::onInput(touchEvent(app::ieTouchMoved, {p + math::Vec2(30, 0)}, {p}));
    // The cancel comes with the move itself and passes the cell -1 -1; the lift that follows has
    // nothing left to release.
    EXPECT_EQ(drops(), "untouch -1 -1");
    input_manager::onInput(touchEvent(app::ieTouchEnded, {p + math::Vec2(30, 0)}));
    EXPECT_EQ(drops(), "");
}

TEST_F(InputAttackTest, AnArmyDropPlacesNoMoreUnitsThanTheGridHasCells) {
    constexpr int kCap = AttackInfo::kMaxArmyUnits;
    ASSERT_EQ(luaL_dostring(luaKiv::getLuaState(),
                            "specials = 0 function spawnSpecialUnit() specials = specials + 1 end"),
              0);
    const struct {
        const char* name;
        std::vector<int> groups;   // unit counts as the answer or a script adds them
        std::vector<int> expected; // the counts the army keeps
    } cases[] = {
        {"one group just above the cap", {kCap + 1}, {kCap}},
        {"a second group cut to what is left", {kCap - 100, 101}, {kCap - 100, 100}},
        {"a group after a full army is skipped", {kCap, 1}, {kCap}},
        {"an army below the cap", {3, 4}, {3, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Groups stay in the attack from one case to the next and would use up part of the cap. In
        // the second case the first group leaves 100 units free, so 101 is cut to 100.
        ai->clearUnitGroups(AttackInfo::atMerc);
        ai->setStatus(AttackInfo::sBattle);
        // Adding reports success even when the group is cut or skipped; the counts read back below
        // show what was kept.
        for (const int count : c.groups)
            EXPECT_TRUE(ai->addUnitGroup(AttackInfo::atMerc, 0, 1, count, -1));
        std::vector<int> kept;
        for (int g = 0; g < ai->getNumUnitGroups(AttackInfo::atMerc); ++g)
            kept.push_back(ai->getUnitGroupCount(AttackInfo::atMerc, g));
        EXPECT_EQ(kept, c.expected);
        int total = 0;
        for (const int count : c.expected)
            total += count;
        EXPECT_EQ(input_manager::getArmyPlaces(AttackInfo::atMerc), total);
        ASSERT_EQ(luaL_dostring(luaKiv::getLuaState(), "specials = 0"), 0);
        // With this spawn type one tap drops the whole atMerc army, calling spawnSpecialUnit once
        // per unit.
        input_manager::setSpawnType(101);
        tap({60, 60});
        lua_State* L = luaKiv::getLuaState();
        lua_getglobal(L, "specials");
        EXPECT_EQ(lua_tointeger(L, -1), total);
        lua_pop(L, 1);
        drops();
    }
}

TEST_F(InputAttackTest, ArmyPlacesAreSummedWithoutOverflow) {
    plist::Elem giant = install(gameAPI::units::kUnitsConfig).addArray("space_marine");
    for (int level = 0; level < 2; ++level)
        giant.addDict(nullptr).addInt("places_count", 1000000);
    // At 1000000 places a unit, 2148 units already exceed INT32_MAX (2147483647), so the sum has
    // to stop there instead of wrapping round.
    ASSERT_TRUE(ai->addUnitGroup(AttackInfo::atMerc, 0, 1, 5000, -1));
    EXPECT_EQ(input_manager::getArmyPlaces(AttackInfo::atMerc), INT32_MAX);
}

} // namespace input_attack_test
