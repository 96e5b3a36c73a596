// Scripts call the building rows: constant arguments, the Building value of a building, the self
// check of each class, the families' rows and the value of a building its cancel removed.
#include "sources/gameapi/logic/buildings/building_lua.h"

#include <gtest/gtest.h>

#include "tests/sources/gameapi/logic/buildings/building_fixture.h"

#include <string>
#include <vector>

namespace building_script_test {

using gameAPI::Building;
using gameAPI::StarBase;
namespace pd = game_logic::profile_data;

constexpr uint32_t kStorage = 7;

// The base of a case: the headquarters (uid 1, 1000 titan) and a titan storage of level 1 (uid 7,
// its next level costs 200 titan), with or without a free drone, in the own or developer mode.
struct Case {
    const char* name;
    pd::ModeType mode;
    bool drone;
    void (*prepare)(StarBase* base); // after the globals hq and storage are set; may set more
    const char* script;              // a chunk returning the text compared
    const char* expected;
    const char* actions; // queued while the script ran
};

template <class T> void setGlobal(const char* name, T* object) {
    lua_State* L = luaKiv::getLuaState();
    luaKiv::toLua(L, object);
    lua_setglobal(L, name);
}

void nothing(StarBase*) {}
void upgradeStorage(StarBase* base) {
    ASSERT_TRUE(base->getBuildingByUID(kStorage)->startUpgrade(false));
}
// A titan storage bought just now: level 0, its construction running.
void buyStorage(StarBase* base) {
    Building* fresh = base->createBuilding(Building::btTitanStorage, math::Vec2(20.0f, 20.0f), false);
    ASSERT_NE(fresh, nullptr);
    ASSERT_EQ(fresh->getLevel(), 0);
    setGlobal("fresh", static_cast<gameAPI::TitanStorage*>(fresh));
}

const Case kCases[] = {
    // Constant arguments: the row passes (false, false) whatever the script gives.
    {"canUpgrade with a free drone", pd::MODE_OWN, true, &nothing,
     "return tostring(storage:canUpgrade()) .. ' ' .. tostring(storage:canUpgrade(true, true))", "true true",
     ""},
    {"canUpgrade without a free drone", pd::MODE_OWN, false, &nothing,
     "return tostring(storage:canUpgrade(true, true))", "false", ""},
    // Re-push: a value of the Lua class Building naming the same building.
    {"asBuilding is a Building value of the same object", pd::MODE_OWN, true, &upgradeStorage,
     "local b = storage:asBuilding()\n"
     "local drone = b:droneUID()\n"
     "local cancelled = b:cancelUpgrade()\n"
     "return tostring(rawequal(getmetatable(b), Building)) .. ' ' .. drone .. ' ' .. tostring(cancelled) ..\n"
     "    ' ' .. storage:droneUID()",
     "true 500 true -1", "building_upgrade_cancel(objUID=7)"},
    // Class tables: asBuilding answers nil, the other rows refuse the table as self.
    {"asBuilding on a class table", pd::MODE_OWN, true, &nothing,
     "return tostring(TitanStorage.asBuilding(TitanStorage)) .. ' ' .. "
     "tostring(Building.asBuilding(Building))",
     "nil nil", ""},
    {"an instance row on its class table", pd::MODE_OWN, true, &nothing,
     "local ok, e = pcall(TitanStorage.canUpgrade, TitanStorage)\n"
     "return tostring(ok) .. ' ' .. tostring(e:find('luaL_TitanStorage expected, got table', 1, true) ~= "
     "nil)",
     "false true", ""},
    {"a Building value as self of a family row", pd::MODE_OWN, true, &nothing,
     "local ok, e = pcall(TitanStorage.droneUID, storage:asBuilding())\n"
     "return tostring(ok) .. ' ' .. tostring(e:find('luaL_TitanStorage expected', 1, true) ~= nil)",
     "false true", ""},
    // Family rows reach each class's operation.
    {"canStoreResource by the class of the object", pd::MODE_OWN, true, &nothing,
     "return tostring(hq:canStoreResource(2)) .. ' ' .. tostring(storage:canStoreResource(2)) .. ' ' ..\n"
     "    tostring(storage:canStoreResource(0))",
     "true false true", ""},
    {"addResource below zero", pd::MODE_OWN, true, &nothing,
     "return tostring(storage:addResource(0, -5)) .. ' ' .. tostring(storage:addResource(0, 5))",
     "false true", ""},
    // Rows every class shares, reached through a Building value as through the object's own class
    // (groups: wall 3, platform 5; the titan storage is kind 5).
    {"group and type by the object's own class", pd::MODE_OWN, true, &nothing,
     "return wall:getBuildingGroup() .. ' ' .. wall:asBuilding():getBuildingGroup() .. ' ' ..\n"
     "    platform:getBuildingGroup() .. ' ' .. storage:asBuilding():getBuildingType() .. ' ' ..\n"
     "    hq:getHealth()",
     "3 3 5 5 1000", ""},
    // A class-level row: the class table stands for the platform; the instance row needs one.
    {"the helicopter boost duration on the class table", pd::MODE_OWN, true, &nothing,
     "local ok = pcall(HelicopterPlatform.getBoostLimitedTime, HelicopterPlatform)\n"
     "return HelicopterPlatform.getBoostTotalTime(HelicopterPlatform) .. ' ' .. platform:getBoostTotalTime() "
     "..\n"
     "    ' ' .. tostring(ok) .. ' ' .. platform:getBoostLimitedTime()",
     "1800 1800 false 0", ""},
    // Families: the storage's free space by resource, the capacity of each family's own kind.
    {"free space and capacity by family", pd::MODE_OWN, true, &nothing,
     "return hq:getFreeSpace(0) .. ' ' .. storage:getFreeSpace(2) .. ' ' .. hq:getCapacity()", "4000 -1 5000",
     ""},
    // Configuration queries are class-level: the class table or any object of the class answers.
    {"configuration queries on the class table and on an object", pd::MODE_OWN, true, &nothing,
     "return Building.getInfo_health(Building, 5, 1) .. ' ' .. storage:asBuilding():getInfo_health(5, 1) ..\n"
     "    ' ' .. Building.getInfo_maxLevel(Building, 55) .. ' ' .. "
     "tostring(TechCenter.getInfo_capacity(TechCenter, 1)\n"
     "    == SpaceTechCenter.getInfo_capacity(SpaceTechCenter, 1)) .. ' ' .. storage:getLevel()",
     "1000 1000 1 true 1", ""},
    {"positions are fresh values; questions that do not apply answer -1", pd::MODE_OWN, true, &nothing,
     "Vec2 = function(x, y) return {x = x, y = y} end -- the scripts' constructor of positions\n"
     "local a, b = storage:getPosition(), storage:getPosition()\n"
     "return tostring(rawequal(a, b)) .. ' ' .. tostring(a.x == b.x and a.y == b.y) .. ' ' ..\n"
     "    storage:getResource(1) .. ' ' .. storage:getNumCrystalsForFinishUpgrade() .. ' ' .. "
     "hq:getResource(0)",
     "false true -1 -1 1000", ""},
    {"type names both ways on the class table", pd::MODE_OWN, true, &upgradeStorage,
     "return Building.getTypeName(Building, 5) .. ' ' .. Building.getTypeByName(Building, 'titan_storage') "
     "..\n"
     "    ' ' .. storage:getUID() .. ' ' .. tostring(storage:isUpgrading()) .. ' ' .. "
     "tostring(hq:isUpgrading())",
     "titan_storage 5 7 true false", ""},
    {"setMaxHealth always answers false; setHealth stays within the maximum", pd::MODE_OWN, true, &nothing,
     "return tostring(hq:setMaxHealth(2000)) .. ' ' .. hq:getMaxHealth() .. ' ' .. "
     "tostring(hq:setHealth(5000)) ..\n"
     "    ' ' .. hq:getHealth()",
     "false 2000 true 2000", ""},
    {"the values of a building removeSelf removed", pd::MODE_OWN, true, &nothing,
     "local b = storage:asBuilding()\n"
     "local removed = storage:removeSelf()\n"
     "return tostring(removed) .. ' ' .. select('#', storage:getUID()) .. ' ' .. select('#', b:getLevel())",
     "true 0 0", ""},
    {"an empty hero pad", pd::MODE_OWN, true, &nothing,
     "return pad:getHeroType() .. ' ' .. pad:getHeroesSize() .. ' ' .. pad:getHeroLevel() .. ' ' .. "
     "pad:getLevel()",
     "3 0 0 1", ""},
    // Finishing: nothing to finish sends nothing and pays nothing.
    {"finishUpgrade with no upgrade running", pd::MODE_OWN, true, &nothing,
     "return tostring(storage:finishUpgrade())", "false", ""},
    {"finishUpgrade sends before the level rises", pd::MODE_OWN, true, &upgradeStorage,
     "return tostring(storage:finishUpgrade()) .. ' ' .. tostring(storage:canFinishUpgrade())", "true false",
     "building_upgrade_finish_now(objUID=7)"},
    // Developer edits: refused outside the developer mode, queued in it.
    {"developer edits in the own mode", pd::MODE_OWN, true, &nothing,
     "return tostring(storage:dev_incLevel()) .. ' ' .. tostring(storage:dev_setPosition({x = 12, y = 5}))",
     "false false", ""},
    {"developer edits in the developer mode", pd::MODE_DEVELOPER, true, &nothing,
     "return tostring(storage:dev_setPosition({x = 12.7, y = 5})) .. ' ' ..\n"
     "    tostring(storage:dev_setPosition({x = 12.2, y = 5.9})) .. ' ' .. tostring(storage:dev_incLevel())",
     "true false true", "building_set_position(objUID=7,x=10,y=3);incr_build_level(objUID=7)"},
    // A level-0 building its cancel removed: every value of it reads as gone, none reaches memory.
    {"the value of a building its cancel removed", pd::MODE_OWN, true, &buyStorage,
     "local b = fresh:asBuilding()\n"
     "local cancelled = fresh:cancelUpgrade()\n"
     "return tostring(cancelled) .. ' ' .. select('#', fresh:droneUID()) .. ' ' .. select('#', "
     "b:cancelUpgrade()) ..\n"
     "    ' ' .. select('#', fresh:asBuilding()) .. ' ' .. select('#', b:dev_setPosition({x = 1, y = 1}))",
     "true 0 0 0 0", "building_upgrade_cancel(objUID=*)"},
};

class BuildingScriptTest : public test::BuildingFixture {};

TEST_F(BuildingScriptTest, ScriptsCallTheBuildingRows) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        test::ProfileBuilder builder(c.mode);
        builder.storage(1, Building::btHeadquarters, {0, 1000, 0, 0, 0, 1})
            .building(kStorage, Building::btTitanStorage, 1)
            .building(8, Building::btWall, 1)
            .building(9, Building::btHelicopterPlatform, 1)
            .building(10, Building::btHeroPad, 1)
            .crystals(1000);
        if (c.drone) builder.drone(500);
        if (c.mode != pd::MODE_OWN) builder.modeRecords();
        StarBase* base = make(builder.build());
        base->start();
        install(config::getIndexByName("mini_boosts"))
            .addDict("boosts")
            .addDict("units_helicopter")
            .addString("duration", "30m");
        takeAsserts();
        setGlobal("hq", base->getBuildingByUID(1)->getHeadquarters());
        setGlobal("storage", static_cast<gameAPI::TitanStorage*>(base->getBuildingByUID(kStorage)));
        setGlobal("wall", static_cast<gameAPI::Wall*>(base->getBuildingByUID(8)));
        setGlobal("platform", static_cast<gameAPI::HelicopterPlatform*>(base->getBuildingByUID(9)));
        setGlobal("pad", static_cast<gameAPI::HeroPad*>(base->getBuildingByUID(10)));
        c.prepare(base);
        mRecorder.clear();
        EXPECT_EQ(eval("(function() " + std::string(c.script) + " end)()"), c.expected) << mLastError;
        std::string queued = actions();
        if (std::string(c.actions).find('*') != std::string::npos) {
            // The uid of a bought building is the next free one.
            const size_t at = queued.find("objUID=");
            if (at != std::string::npos) queued = queued.substr(0, at + 7) + "*)";
        }
        EXPECT_EQ(queued, c.actions);
        takeAsserts();
    }
}

TEST_F(BuildingScriptTest, ARemovedBuildingLeavesTheBase) {
    StarBase* base = make(test::ProfileBuilder(pd::MODE_OWN)
                              .storage(1, Building::btHeadquarters, {0, 1000, 0, 0, 0, 1})
                              .drone(500)
                              .build());
    base->start();
    takeAsserts();
    buyStorage(base);
    ASSERT_EQ(base->getBuildingsCount(Building::btTitanStorage), 1);
    ASSERT_EQ(eval("fresh:cancelUpgrade()"), "true") << mLastError;
    EXPECT_EQ(base->getBuildingsCount(Building::btTitanStorage), 0);
    EXPECT_EQ(eval("select('#', fresh:canUpgrade())"), "0") << mLastError;
    takeAsserts();
}

} // namespace building_script_test
