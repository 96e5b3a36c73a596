/*
 * Checks the constants that native registration puts into the Lua state, mostly by evaluating
 * script expressions and comparing their text with expected values. One fixture supplies a plain
 * script state, the other a state on top of the config fixture, for the test that compares indices
 * with the config list. The remaining tests look at whole tables: their identity, their equality
 * across two states and the number of writes to each key.
 */
#include "native/lua/registrator.h"
#include "tests/native/lua/lua_fixture.h"
#include "tests/sources/gameapi/logic/config_fixture.h"
#include "tests/sources/script/script_api_manifest.h"

namespace script_constants_test {

class ScriptConstantsTest : public test::LuaFixture {
protected:
    // This override hides the base's SetUp from the test framework, so it has to call it itself,
    // before the state is created.
    void SetUp() override {
        LuaFixture::SetUp();
        createState();
    }
};

class ScriptConfigIndexTest : public test::ConfigFixture {
protected:
    void SetUp() override {
        ConfigFixture::SetUp();
        createState();
    }
};

// Each config index names its config by position in the engine's config list.
TEST_F(ScriptConfigIndexTest, ConfigIndicesAreThePositionsOfTheirConfigs) {
    struct Case {
        const char* constant;
        const char* config;
    };
    const Case cases[] = {
        {"ctConfig", "config"},
        {"ctPurchases", "purchases"},
        {"ctModules", "modules"},
        {"ctCorporations", "corporations"},
        {"ctCorporationBonuses", "corporation_bonuces"},
        {"ctPlayerSettings", "player_settings"},
        {"ctAd", "ad"},
        {"ctAttack", "attack"},
        {"ctRatings", "ratings"},
        {"ctRevenge", "revenge"},
        {"ctCorporateWars", "corporation_war"},
        {"ctResources", "resources"},
        {"ctHeroes", "heroes"},
        {"ctBuildingLevelLimits", "building_level_limits"},
        {"ctSupplyPacks", "supply_packs"},
    };
    for (const Case& c : cases) {
        // A config that isn't found yields -1; stopping here keeps that from being compared as if
        // it were a position.
        ASSERT_NE(config::getIndexByName(c.config), -1) << c.config;
        // eval gives text, so the position is turned into text too: a config at position 2 needs
        // its constant to read "2".
        EXPECT_EQ(eval(c.constant), std::to_string(config::getIndexByName(c.config))) << c.constant;
    }
}

TEST_F(ScriptConstantsTest, TablesKeepTheirOwnKeysAndShapes) {
    // Both sides are text: an absent key reads "nil", a comparison "true" or "false".
    struct Case {
        const char* expression;
        const char* expected;
    };
    const Case cases[] = {
        {"DronUpdateLogic.stateRising", "nil"}, // the drone names only its own states
        {"UnitUpdateLogic.stateRising", "2"},
        {"DronUpdateLogic.stateNumStates", "5"},
        {"HeroAbility.numHeroAbilities", "3"},
        {"HeroAbilityType.numHeroAbilities", "nil"},
        {"HeroAbilityType.healing == HeroAbility.healing", "true"},
        {"rawequal(HeroAbility, HeroAbilityType)", "false"},
        {"RecruitinigFilter.None", "4"},
        {"Garbage.numGarbageTypes", "26"},
        {"Garbage.gtPhantomEnergy", "nil"},
        {"StarBase.ReplayBase", "1"},
        {"CorporateWars.FAIL_RESULTS", "-1"},
        {"Module.tSimple == Module.tTowerGatling", "true"},
        {"MiniBoost.mbpDamageUnit", "4"},
        {"Building.numBuildingGroups", "7"},
        {"Building.bgTotem", "nil"},
        {"getmetatable(pathFinder)", "nil"},
        {"getmetatable(resources)", "nil"},
        {"getmetatable(BaseAdvisor)", "nil"},
        {"getmetatable(MatchLogList)", "nil"},
        {"getmetatable(MiniBoost)", "nil"},
        {"getmetatable(ModulesSupplyPacks)", "nil"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(eval(c.expression), c.expected) << c.expression;
}

// A class table receives its constants: they are read through every userdata of the class.
TEST_F(ScriptConstantsTest, ClassConstantsLandInTheClassTable) {
    lua_State* L = luaKiv::getLuaState();
    for (const char* name : {"AttackInfo", "CorporateWars", "Module", "SpecialOffers", "WarGames"}) {
        lua_getglobal(L, name);
        luaL_getmetatable(L, (std::string("luaL_") + name).c_str());
        // The global is at -2 and the registered metatable at -1; the raw comparison asks for the
        // same table, not equal contents.
        EXPECT_TRUE(lua_rawequal(L, -1, -2)) << name;
        lua_pop(L, 2);
    }
}

TEST_F(ScriptConstantsTest, ANewStateGetsTheSameConstants) {
    // Read into a native value first, because createState replaces the state it came from.
    const test::LiveScriptApi first = test::readLiveScriptApi(luaKiv::getLuaState());
    createState();
    const test::LiveScriptApi second = test::readLiveScriptApi(luaKiv::getLuaState());
    EXPECT_EQ(first.constants, second.constants);
    // Two empty maps would be equal as well, so a minimum size is required.
    EXPECT_GT(first.constants.size(), 500u);
}

// Each key is registered by one registration: running the list again into tables that count
// their writes shows every key once.
TEST_F(ScriptConstantsTest, EveryKeyIsRegisteredOnce) {
    lua_State* L = luaKiv::getLuaState();
    // The table names must be collected before the tables are replaced below.
    const test::LiveScriptApi live = test::readLiveScriptApi(L);
    std::set<std::string> tables;
    for (const auto& [key, value] : live.constants)
        tables.insert(key.first);
    // __newindex runs only for an absent key, and this handler stores nothing in the table. The
    // key stays absent, so a second write is counted too: two writes to one key leave 2 in writes.
    ASSERT_TRUE(run(R"(
        writes = {}
        function countingTable(name)
          return setmetatable({}, {__newindex = function(_, key)
            local id = name .. '.' .. key
            writes[id] = (writes[id] or 0) + 1
          end})
        end)"));
    tables.erase("_G"); // replaced last: the chunks below reach the globals through it
    for (const std::string& table : tables) {
        ASSERT_TRUE(run("rawset(_G, '" + table + "', countingTable('" + table + "'))")) << mLastError;
    }
    // Only the name _G changes; bare names such as writes still resolve in the real globals table.
    ASSERT_TRUE(run("_G._G = countingTable('_G')"));
    luaKiv::Registrator::enums().registerAll();
    ASSERT_TRUE(run(R"(
        twice = {}
        for id, count in pairs(writes) do if count > 1 then twice[#twice + 1] = id end end
        table.sort(twice)
        twice = table.concat(twice, ' '))"));
    EXPECT_EQ(eval("twice"), "");
    // An empty list would also result if no write had reached the counting tables; these two keys
    // show that writes to a named table and to _G were counted.
    EXPECT_EQ(eval("writes['units.numArmyTypes']"), "1");
    EXPECT_EQ(eval("writes['_G.ctModules']"), "1");
}

} // namespace script_constants_test
