// The star base as a script object: its rows in every mode, the StarBaseHelper rows that hand it
// out or act on it, the unit-research classes' level of a unit in a given base, and values of
// removed or destroyed objects, which read as gone.
#include "sources/gameapi/logic/decoration/decoration.h"
#include "sources/gameapi/logic/garbage/garbage.h"
#include "sources/gameapi/logic/units/unit.h"
#include "tests/sources/tools/lua_support/star_base_helper_fixture.h"

namespace star_base_object_test {

using gameAPI::Building;
using test::StarBaseHelperFixture;
namespace pd = game_logic::profile_data;

class StarBaseObjectTest : public StarBaseHelperFixture {
protected:
    // The mode's profile with a star port (2), a wall (3), a decoration (9) and garbage (11).
    void enterWithObjects(Mode mode) {
        test::ProfileBuilder builder = profile(mode);
        if (mode != none)
            builder.building(2, Building::btStarPort).building(3, Building::btWall).decoration(9).garbage(11);
        enter(mode, builder.build());
        ASSERT_TRUE(run("base = StarBaseHelper:getStarBase()")) << mLastError;
    }
    // An editor base with the headquarters (1), a wall (3) and a decoration (9) placed.
    void enterEditor() {
        test::ProfileBuilder builder(pd::MODE_EDITOR);
        builder.playerId("p1")
            .building(1, Building::btHeadquarters)
            .building(3, Building::btWall)
            .decoration(9);
        pd::ProfileData data = builder.modeRecords().build();
        for (auto& build : *data.mutable_star_base()->mutable_builds()) {
            build.mutable_position()->set_x(int32_t(build.uid()) * 4);
            build.mutable_position()->set_y(3);
        }
        *data.mutable_star_base_presets(0)->add_decorations() = data.star_base().decorations(0);

        enter(developer, data);
        ASSERT_EQ(mBase->getMode(), gameAPI::StarBase::modeEditor);
        takeAsserts();
        ASSERT_TRUE(run("base = StarBaseHelper:getStarBase()")) << mLastError;
    }
    // Whether the global names a script value whose object still lives.
    bool alive(const char* global) {
        lua_State* L = luaKiv::getLuaState();
        lua_getglobal(L, global);
        const luaKiv::LuaPtrContainer* container = luaKiv::toContainer(L, -1);
        const bool live = container && container->get();
        lua_pop(L, 1);
        return live;
    }
    // The expression's first value (nil for none) as text.
    std::string first(const std::string& expression) { return eval("(" + expression + ")"); }
};

// Each row of the base object in every mode with a base; the base reads its own values.
TEST_F(StarBaseObjectTest, RowsOfTheBaseInEveryMode) {
    const struct {
        std::string call;
        const char* answers[4]; // own, guest, attack, developer
    } rows[] = {
        {"base:getMode()", {"0", "1", "2", "4"}},
        {"base:getState()", {"0", "0", "0", "0"}},
        {"base:getPlayerId()", {"p1", "p1", "p1", "p1"}},
        {"base:getPlayerName()", {"owner", "owner", "owner", "owner"}},
        {"base:getCrystals()", {"40", "40", "40", "40"}},
        {"base:getExp()", {"30", "30", "30", "30"}},
        {"base:getRank()", {"3", "3", "3", "3"}},
        {"base:getTrophies()", {"12", "12", "12", "12"}},
        {"base:getExpForRankUp()", {"300", "300", "300", "300"}},
        {"base:getResource(0)", {"20", "20", "20", "20"}},
        {"base:getResourceCapacity(2)", {"30", "30", "30", "30"}},
        {"base:dev_getTotalEpicAttack()", {"0", "0", "0", "0"}},
        {"base:getBuildingsCount(" + std::to_string(Building::btWall) + ")", {"1", "1", "1", "1"}},
        {"base:getStarportsCount()", {"1", "1", "1", "1"}},
        {"base:getDecorationsCount()", {"1", "1", "1", "1"}},
        {"base:getGarbageCount()", {"1", "1", "1", "1"}},
        {"type(base:getDecoration(0))", {"userdata", "userdata", "userdata", "userdata"}},
        {"type(base:getGarbageByIndex(0))", {"userdata", "userdata", "userdata", "userdata"}},
        {"base:getStarportAtIndex(0):getUID()", {"2", "2", "2", "2"}},
        {"base:getBuildingOfType(" + std::to_string(Building::btWall) + ", 0):getUID()",
         {"3", "3", "3", "3"}},
        {"base:getCorporateHQ()", {"nil", "nil", "nil", "nil"}},
        {"type(base:getAttackInfoPtr())", {"userdata", "userdata", "userdata", "userdata"}},
        {"type(base:getCorporationInfo())", {"userdata", "userdata", "userdata", "userdata"}},
        {"type(base:getSurfacesPtr())", {"userdata", "userdata", "userdata", "userdata"}},
        {"base:getPlayerInfoPtr():getName()", {"owner", "owner", "owner", "owner"}},
    };
    for (int mode = own; mode < none; ++mode) {
        enterWithObjects(Mode(mode));
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(kModeNames[mode]) + ": " + row.call);
            EXPECT_EQ(first(row.call), row.answers[mode]) << mLastError;
            EXPECT_EQ(takeAsserts(), Asserts{});
        }
        EXPECT_EQ(actions(), "");
    }
}

// Indices and types from scripts outside their lists: nil or the row's refusal, after the model's
// report; never a read outside a list.
TEST_F(StarBaseObjectTest, RangesFromScriptsAreRefused) {
    const std::string wall = std::to_string(Building::btWall);
    const struct {
        std::string call;
        const char* answer;
        Asserts reports;
    } cases[] = {
        {"base:getBuildingOfType(-1, 0)", "nil", {"validBuildingType(buildingType)"}},
        {"base:getBuildingOfType(" + wall + ", 1)",
         "nil",
         {"index >= 0 && size_t(index) < mBuildings[buildingType].size()"}},
        {"base:getBuildingOfType(" + wall + ", -1)",
         "nil",
         {"index >= 0 && size_t(index) < mBuildings[buildingType].size()"}},
        {"base:getBuildingsCount(-1)", "-1", {"validBuildingType(buildingType)"}},
        {"base:getDecoration(1)", "nil", {"(uint32_t)index < mDecorations.size()"}},
        {"base:getDecoration(-1)", "nil", {"(uint32_t)index < mDecorations.size()"}},
        {"base:getGarbageByIndex(1)", "nil", {"index >= 0 && index < int(mGarbages.size())"}},
        {"base:getGarbageByIndex(-1)", "nil", {"index >= 0 && index < int(mGarbages.size())"}},
        {"base:getStarportAtIndex(1)", "nil", {}},
        {"base:getResource(3)", "0", {"resourceType < numResourceTypes"}},
        {"StarBaseHelper:getGarbageByIndex(-1)", "nil", {"index >= 0 && index < int(mGarbages.size())"}},
        {"StarBaseHelper:dev_confUnitsGetCount(0, 10)", "-1", {}},
        {"StarBaseHelper:dev_confHeroesGetLevel(-1, 0)", "-1", {}},
    };
    enterWithObjects(own);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        EXPECT_EQ(first(c.call), c.answer) << mLastError;
        EXPECT_EQ(takeAsserts(), c.reports);
    }
}

// How a row finds its star base, and so what it raises without one.
enum class Base { strict, tolerant, free };

// Each facade row's answer in every mode, and without a star base its neutral value (or its own)
// after the report of the missing base (strict) or with a log line (tolerant); nothing is sent
// but by the rows that queue an action in the own base.
TEST_F(StarBaseObjectTest, FacadeRowsInEveryModeAndWithoutABase) {
    const struct {
        const char* call;
        Base base;
        const char* answers[numModes]; // own, guest, attack, developer, no base
        const char* ownAction;
    } rows[] = {
        {"type(StarBaseHelper:getStarBase())",
         Base::tolerant,
         {"userdata", "userdata", "userdata", "userdata", "nil"},
         ""},
        {"StarBaseHelper:getStarBase():getPlayerId()",
         Base::tolerant,
         {"p1", "p1", "p1", "p1", "<error>"},
         ""},
        {"StarBaseHelper:getGarbageByIndex(0) ~= nil",
         Base::strict,
         {"true", "true", "true", "true", "false"},
         ""},
        {"StarBaseHelper:isDeveloper()", Base::strict, {"false", "false", "false", "true", "false"}, ""},
        {"StarBaseHelper:isEventOwnMode()", Base::strict, {"false", "false", "false", "false", "false"}, ""},
        {"StarBaseHelper:isItMyBase()", Base::strict, {"false", "false", "false", "false", "false"}, ""},
        {"StarBaseHelper:isShieldResetNeeded()", Base::strict, {"true", "true", "true", "true", "false"}, ""},
        {"StarBaseHelper:isWarGamesUnlocked()",
         Base::strict,
         {"false", "false", "false", "false", "false"},
         ""},
        {"StarBaseHelper:isShieldActive()", Base::strict, {"false", "false", "false", "false", "false"}, ""},
        {"StarBaseHelper:isBannedInChat()", Base::strict, {"false", "false", "false", "false", "false"}, ""},
        {"StarBaseHelper:timestampBannedInChat()", Base::strict, {"0", "0", "0", "0", "0"}, ""},
        {"StarBaseHelper:isMissionPlayed(0)",
         Base::strict,
         {"false", "false", "false", "false", "false"},
         ""},
        {"StarBaseHelper:rateIsNeedShowPopup()",
         Base::tolerant,
         {"false", "false", "false", "false", "false"},
         ""},
        {"select('#', StarBaseHelper:rateOnShowPopup())", Base::tolerant, {"0", "0", "0", "0", "0"}, ""},
        {"select('#', StarBaseHelper:rateOnPopupCloseWithoutAction())",
         Base::tolerant,
         {"0", "0", "0", "0", "0"},
         "close_rate_window"},
        {"select('#', StarBaseHelper:setPlayerSeeDiscountV2())",
         Base::strict,
         {"0", "0", "0", "0", "0"},
         "player_see_discount_v2"},
        {"select('#', StarBaseHelper:setPlayerSeeTemporaryDroneWindow())",
         Base::strict,
         {"0", "0", "0", "0", "0"},
         "player_see_temporary_drone_window"},
        {"StarBaseHelper:isHomeBuild()", Base::free, {"true", "true", "true", "true", "true"}, ""},
        {"StarBaseHelper:dev_confAttackGetNumGroups()", Base::strict, {"0", "0", "0", "0", "0"}, ""},
        {"StarBaseHelper:dev_confUnitsGetCount(0, 0)", Base::strict, {"-1", "-1", "-1", "-1", "0"}, ""},
        {"StarBaseHelper:dev_confHeroesGetGrade(0, 0)", Base::strict, {"-1", "-1", "-1", "-1", "0"}, ""},
        {"StarBaseHelper:dev_confTechsGetLevel(0, 0)", Base::strict, {"-1", "-1", "-1", "-1", "0"}, ""},
        {"StarBaseHelper:dev_confAttackRemoveGroup(0)",
         Base::strict,
         {"false", "false", "false", "false", "false"},
         ""},
    };
    for (const auto& row : rows)
        for (int mode = 0; mode < numModes; ++mode) {
            SCOPED_TRACE(std::string(kModeNames[mode]) + ": " + row.call);
            enterWithObjects(Mode(mode));
            test::LogCapture log;
            EXPECT_EQ(first(row.call), row.answers[mode]);
            const Asserts raised = takeAsserts();
            if (mode == none && row.base == Base::strict) {
                EXPECT_EQ(raised, Asserts{"gStarBase != nullptr"});
            } else if (mode == none && row.base == Base::tolerant) {
                EXPECT_EQ(raised, Asserts{});
                EXPECT_TRUE(log.contains("no star base")) << log.text();
            }
            EXPECT_EQ(actions(), mode == own ? row.ownAction : "");
        }
}

// The developer's attack groups from scripts: made, set up and read in the developer's base only;
// the setups outside it are refused after the report.
TEST_F(StarBaseObjectTest, DeveloperAttackGroupsFromScripts) {
    const struct {
        const char* call;
        const char* developerAnswer;
        const char* ownAnswer;
        const char* action; // in the developer's base
    } steps[] = {
        {"StarBaseHelper:dev_confAttackAddGroup()", "0", "-1", ""},
        {"StarBaseHelper:dev_confUnitsSetup(0, 1, 7, 0)", "false", "false", ""},
        {"StarBaseHelper:dev_confUnitsGetCount(0, 1)", "0", "-1", ""},
        {"StarBaseHelper:dev_confUnitsGetLevel(0, 10)", "-1", "-1", ""},
        {"StarBaseHelper:dev_confAttackGetNumGroups()", "1", "0", ""},
        {"StarBaseHelper:dev_confAttackRemoveGroup(0)", "true", "false",
         "remove_debug_units_group_for_attack(group_id=1)"},
        {"StarBaseHelper:dev_confAttackGetNumGroups()", "0", "0", ""},
    };
    for (Mode mode : {developer, own}) {
        enterWithObjects(mode);
        for (const auto& step : steps) {
            SCOPED_TRACE(std::string(kModeNames[mode]) + ": " + step.call);
            EXPECT_EQ(first(step.call), mode == developer ? step.developerAnswer : step.ownAnswer);
            EXPECT_EQ(actions(), mode == developer ? step.action : "");
            mRecorder.clear();
        }
        const Asserts raised = takeAsserts();
        EXPECT_EQ(raised.size(), mode == developer ? 0u : 3u);
    }
}

// A script that keeps the base past it reads it as gone: its rows answer nothing, with a warning.
TEST_F(StarBaseObjectTest, AKeptBaseReadsAsGoneOnceDestroyed) {
    enterWithObjects(own);
    ASSERT_TRUE(run("kept = base; keptInfo = base:getPlayerInfoPtr()")) << mLastError;
    EXPECT_EQ(first("kept:getPlayerId()"), "p1");
    enter(none);
    for (const char* call : {"kept:getPlayerId()", "kept:getMode()", "kept:getResource(0)",
                             "kept:getDecoration(0)", "kept:addResource(0, 5)", "keptInfo:getName()"}) {
        SCOPED_TRACE(call);
        test::LogCapture log;
        EXPECT_EQ(eval("select('#', " + std::string(call) + ")"), "0") << mLastError;
        EXPECT_TRUE(log.contains("without a live object")) << log.text();
    }
    EXPECT_EQ(takeAsserts(), Asserts{});
}

// The developer's and the editor's removals destroy the object; the script's value of it then
// reads as gone, and a second removal through it is refused as a missing object.
TEST_F(StarBaseObjectTest, RemovedObjectsReadAsGone) {
    const std::string wall = std::to_string(Building::btWall);
    const struct {
        bool editor;
        std::string take;   // sets obj
        const char* remove; // called with obj
        const char* action;
        const char* refusal;
    } cases[] = {
        {false, "obj = base:getBuildingOfType(" + wall + ", 0)", "dev_buildingRemove",
         "remove_building(objUID=3)", "isDeveloper() && building"},
        {false, "obj = base:getDecoration(0)", "dev_decorationRemove", "remove_decoration(objUID=9)",
         "isDeveloper() && decoration"},
        {false, "obj = base:getGarbageByIndex(0)", "dev_garbageRemove", "remove_garbage(objUID=11)",
         "isDeveloper() && garbage"},
        {true, "obj = base:getBuildingOfType(" + wall + ", 0)", "editorBuildingRemove", "",
         "mMode == modeEditor && building"},
        {true, "obj = base:getDecoration(0)", "editorDecorationRemove", "",
         "mMode == modeEditor && decoration"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.remove);
        if (c.editor)
            enterEditor();
        else
            enterWithObjects(developer);
        ASSERT_TRUE(run(c.take)) << mLastError;
        EXPECT_TRUE(alive("obj"));
        EXPECT_EQ(eval(std::string("base:") + c.remove + "(obj)"), "true") << mLastError;
        EXPECT_EQ(actions(), c.action);
        EXPECT_FALSE(alive("obj"));
        EXPECT_EQ(takeAsserts(), Asserts{});
        EXPECT_EQ(eval(std::string("base:") + c.remove + "(obj)"), "false");
        EXPECT_EQ(takeAsserts(), Asserts{c.refusal});
    }
}

// The unit-research classes answer a unit's level in the given base from their class tables and
// objects alike; a missing base or a bad type answers 0.
TEST_F(StarBaseObjectTest, UnitCurrentLevelOfAGivenBase) {
    const struct {
        const char* call;
        const char* answer;
        Asserts reports;
    } cases[] = {
        {"BaseUnitResearch:getUnitCurrentLevel(0, base)", "1", {}},
        {"Academy:getUnitCurrentLevel(0, base)", "1", {}},
        {"SpaceMachineShop:getUnitCurrentLevel(0, base)", "1", {}},
        {"HeavyVehicleFactory:getUnitCurrentLevel(1, base)", "0", {}},
        {"MachineShop:getUnitCurrentLevel(-1, base)", "0", {}},
        {"SpaceAcademy:getUnitCurrentLevel(10, base)", "0", {}},
        {"SpaceHeavyVehicleFactory:getUnitCurrentLevel(0, nil)", "0", {"starBase"}},
    };
    plist::Elem units = install(gameAPI::units::kUnitsConfig);
    for (const auto& [type, researcher] : {std::pair{0, "academy"}, {1, "machine_shop"}}) {
        plist::Elem levels = units.addArray(gameAPI::units::getUnitTypeName(type));
        for (int level = 0; level < 3; ++level)
            levels.addDict(nullptr).addString("researcher", researcher);
    }
    enterWithObjects(own);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        EXPECT_EQ(first(c.call), c.answer) << mLastError;
        EXPECT_EQ(takeAsserts(), c.reports);
    }
}

// The shield types' configured values and names from the class table, with or without a base; a
// type outside the types answers 0 or "" after the report.
TEST_F(StarBaseObjectTest, ShieldTypesFromTheClassTable) {
    plist::Elem shield = install(config::getIndexByName("shield"));
    for (const char* name : {"one_day", "two_days", "week", "after_battle"}) {
        plist::Elem entry = shield.addDict(name);
        entry.addInt("crystal_cost", 100);
        entry.addString("duration_days", "1d");
        entry.addString("reload_days", "2d");
    }
    const struct {
        const char* call;
        const char* answer;
        bool reported;
    } cases[] = {
        {"Shield:getInfo_shieldCrystalCost(0)", "100", false},
        {"Shield:getInfo_shieldDurationDays(1)", "86400", false},
        {"Shield:getInfo_shieldReloadDays(2)", "172800", false},
        {"Shield:getTypeName(2)", "week", false},
        {"Shield:getTypeName(3)", "after_battle", false},
        {"Shield:getInfo_shieldCrystalCost(4)", "0", true},
        {"Shield:getInfo_shieldReloadDays(-1)", "0", true},
        {"Shield:getTypeName(-1)", "", true},
    };
    for (Mode mode : {own, none}) {
        enter(mode);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(kModeNames[mode]) + ": " + c.call);
            EXPECT_EQ(first(c.call), c.answer) << mLastError;
            EXPECT_EQ(takeAsserts().empty(), !c.reported);
        }
    }
}

} // namespace star_base_object_test
