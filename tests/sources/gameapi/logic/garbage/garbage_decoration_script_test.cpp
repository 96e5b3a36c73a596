// Garbage and decorations as scripts see them: every row against the model, with the actions the
// changes send; the values a script keeps of an object that a row destroyed read as gone, also
// inside the handler that hears of the removal.
#include "sources/gameapi/logic/decoration/decoration_lua.h"
#include "sources/gameapi/logic/garbage/garbage_lua.h"
#include "tests/support/star_base_support.h"

#include <cstring>
#include <span>

namespace garbage_decoration_script_test {

using gameAPI::Building;
using gameAPI::StarBase;
using test::ProfileBuilder;
namespace pd = game_logic::profile_data;
using Asserts = std::vector<std::string>;

int decorations(StarBase* base) {
    return base->getDecorationsCount();
}
int garbages(StarBase* base) {
    return base->getGarbageCount();
}

// One expression, the text tostring gives of it, and the actions it sends.
struct Row {
    const char* expression;
    const char* answer;
    const char* actions = "";
};

class GarbageDecorationScriptTest : public test::StarBaseFixture {
protected:
    void SetUp() override {
        StarBaseFixture::SetUp();
        plist::Elem kinds = install(config::getIndexByName("garbage"));
        plist::Elem asteroid = kinds.addDict("asteroid1");
        asteroid.addInt("remove_cost", 100);
        asteroid.addString("remove_cost_resource", "titan");
        asteroid.addString("remove_time", "1m30s");
        plist::Elem prices = install(config::getIndexByName("decorations"));
        prices.addDict("flag_rus").addInt("cost_crystals", 30);
        plist::Elem limits = install(config::getIndexByName("decoration_limit")).addArray("flag_rus");
        for (int limit : {0, 1, 4})
            limits.addInt(nullptr, limit);
        config::get(gameAPI::resources::kResourcesConfig).addInt("cancelResourceRestorePercent", 50);
        ASSERT_TRUE(run("function Vec2(x, y) return {x = x, y = y} end"));
    }

    // Garbage 11 and 12 (asteroids, 5 crystals each), decoration 40 (a Russian flag at (3, 4)),
    // a titan storage with 1000 titan, one drone and 10 crystals; the script globals garbage,
    // other and decoration hold the three.
    StarBase* enter(pd::ModeType mode) {
        ProfileBuilder builder(mode);
        builder.building(1, Building::btHeadquarters)
            .storage(2, Building::btTitanStorage, {10000, 1000})
            .garbage(11)
            .garbage(12)
            .decoration(40)
            .drone(60)
            .crystals(10);
        if (mode != pd::MODE_OWN) builder.modeRecords();
        pd::ProfileData& data = builder.edit();
        for (auto& record : *data.mutable_star_base()->mutable_garbages())
            record.set_crystals(5);
        data.mutable_star_base()->mutable_decorations(0)->mutable_position()->set_x(1);
        data.mutable_star_base()->mutable_decorations(0)->mutable_position()->set_y(2);
        StarBase* base = make(builder.build());
        lua_State* L = luaKiv::getLuaState();
        luaKiv::toLua(L, base->getGarbageByUID(11));
        lua_setglobal(L, "garbage");
        luaKiv::toLua(L, base->getGarbageByUID(12));
        lua_setglobal(L, "other");
        luaKiv::toLua(L, base->getDecoration(0));
        lua_setglobal(L, "decoration");
        takeAsserts();
        return base;
    }

    // The rows in order on a base of the mode; a line per row that answers or sends otherwise.
    std::string check(pd::ModeType mode, std::span<const Row> rows) {
        enter(mode);
        std::string faults;
        for (const Row& row : rows) {
            mRecorder.clear();
            const std::string got = eval(row.expression);
            if (got != row.answer)
                faults += std::string(row.expression) + " gave " + got + ", not " + row.answer + "\n";
            if (actions() != row.actions)
                faults += std::string(row.expression) + " sent " + actions() + ", not " + row.actions + "\n";
        }
        return faults;
    }
};

TEST_F(GarbageDecorationScriptTest, GarbageRows) {
    // clang-format off
    const Row rows[] = {
        {"garbage:getUID()", "11"},
        {"garbage:getGarbageType() == Garbage.gtAsteroid1", "true"},
        {"garbage:getNumCrystals()", "5"},
        {"garbage:getResourceType() == resources.rtTitan", "true"},
        {"garbage:getResourceCount()", "100"},
        {"garbage:isRemoving()", "false"},
        {"garbage:hasDrone()", "false"},
        {"garbage:droneUID()", "-1"},
        {"garbage:getRemoveTime()", "0"}, // no removal yet: reported, 0
        {"garbage:canRemove()", "true"},
        {"garbage:startRemove()", "true", "garbage_remove_start(objUID=11)"},
        {"garbage:isRemoving() and garbage:hasDrone()", "true"},
        {"garbage:droneUID()", "60"},
        {"garbage:getRemoveTime()", "90"},
        {"garbage:getRemoveRemainedTime()", "90"},
        {"garbage:canRemove() or other:canRemove()", "false"}, // removing; the only drone is busy
        {"other:startRemove()", "false"},
        {"garbage:cancelRemove()", "true", "garbage_remove_cancel(objUID=11)"},
        {"garbage:cancelRemove()", "false"},
        {"garbage:setFallen()", "true", "garbage_mark_falled(objUID=11)"},
        {"garbage:setFallen()", "false"},
        {"garbage:hasFallen()", "true"},
        {"garbage:dev_setPosition(Vec2(9, 9))", "false"}, // not the developer's base
        {"Garbage:getTypeName(Garbage.gtShip1)", "ship1"},
        {"Garbage:getTypeName(-1)", ""},
        {"Garbage:getTypeName(Garbage.numGarbageTypes)", ""},
        {"Garbage:getTypeByName('ship1') == Garbage.gtShip1", "true"},
        {"Garbage:getTypeByName('none') == Garbage.numGarbageTypes", "true"},
        {"Garbage:getTypeByName(nil) == Garbage.numGarbageTypes", "true"},
        {"garbage:getTypeName(Garbage.gtAsteroid1)", "asteroid1"}, // on an object too
        {"pcall(Garbage.getUID, Garbage)", "false"}, // an object's row on the class table
    };
    // clang-format on
    EXPECT_EQ(check(pd::MODE_OWN, rows), "");
    EXPECT_EQ(mBase->getResource(gameAPI::resources::rtTitan), 950); // half of the price came back
    EXPECT_EQ(takeAsserts(), (Asserts{"mRemoveProcess", "can", "isRemoving()",
                                      "getStarBase() && getStarBase()->isDeveloper()",
                                      "type < numGarbageTypes", "type < numGarbageTypes",
                                      "!\"Unknown garbage type name!\"", "!\"Unknown garbage type name!\""}));
}

TEST_F(GarbageDecorationScriptTest, DecorationRows) {
    // clang-format off
    const Row rows[] = {
        {"decoration:getUID()", "40"},
        {"decoration:getDecorationType() == Decoration.dtFlagRus", "true"},
        {"decoration:getPosition().x .. ',' .. decoration:getPosition().y", "3,4"},
        {"decoration:setPosition(Vec2(3.7, 4.2))", "false"}, // the same cell
        {"decoration:setPosition(Vec2(6, 7))", "true", "decoration_set_position(objUID=40,x=4,y=5)"},
        {"decoration:setPosition(Vec2(0 / 0, 7))", "false"},
        {"decoration:dev_setPosition(Vec2(8, 8))", "false"}, // not the developer's base
        {"Decoration:canSell()", "true"},
        {"decoration:canSell()", "true"},
        {"Decoration:getTypeName(Decoration.dtFlagUSA)", "flag_usa"},
        {"Decoration:getTypeName(-1)", ""},
        {"Decoration:getTypeByName('flag_usa') == Decoration.dtFlagUSA", "true"},
        {"Decoration:getTypeByName(nil) == Decoration.numDecorationTypes", "true"},
        {"Decoration:getInfo_costCrystalsCount(Decoration.dtFlagRus)", "30"},
        {"Decoration:getInfo_maxCount(Decoration.dtFlagRus, 2)", "4"},
        {"Decoration:getInfo_maxCount(Decoration.dtFlagRus, 0)", "0"}, // levels start at 1
        {"Decoration:getInfo_maxCount(Decoration.dtFlagRus, 3)", "0"}, // past the list
        {"Decoration:getInfo_maxCount(-1, 1)", "0"},
        {"pcall(Decoration.sell, Decoration)", "false"}, // an object's row on the class table
    };
    // clang-format on
    EXPECT_EQ(check(pd::MODE_OWN, rows), "");
    const std::string limit =
        "limitElem.isValid() && headquartersLevel < limitElem.getNumElems() && headquartersLevel >= 1";
    EXPECT_EQ(takeAsserts(), (Asserts{"getStarBase() && getStarBase()->isDeveloper()",
                                      "type < numDecorationTypes", "!\"Unknown decoration type name!\"",
                                      limit, limit, "type < numDecorationTypes", limit}));
}

// The developer moves garbage and decorations with its own actions.
TEST_F(GarbageDecorationScriptTest, TheDeveloperMovesObjects) {
    const Row rows[] = {
        {"garbage:dev_setPosition(Vec2(9, 8))", "true", "garbage_set_position(objUID=11,x=7,y=6)"},
        {"garbage:dev_setPosition(Vec2(9.5, 8))", "false"},
        {"decoration:dev_setPosition(Vec2(8, 9))", "true", "decoration_set_position(objUID=40,x=6,y=7)"},
    };
    EXPECT_EQ(check(pd::MODE_DEVELOPER, rows), "");
}

// Each row that destroys its object leaves the script's values of it reading as gone: its rows
// answer nothing, a second removal does nothing, the base holds one object fewer. A handler that
// hears of the removal and reaches the object again finds it gone already.
TEST_F(GarbageDecorationScriptTest, DestroyedObjectsReadAsGone) {
    const struct {
        const char* kept;   // the global that holds the object
        const char* method; // the destroying row
        const char* result; // the count of its results and the first
        const char* event;  // the handler method that hears of it
        int (*count)(StarBase*);
        const char* action;
        int crystals;
    } cases[] = {
        {"decoration", "sell", "1 true", "onDecorationSold 40", &decorations, "decoration_sell(objUID=40)",
         25},
        {"decoration", "tutor_sell", "1 true", "onDecorationSold 40", &decorations,
         "decoration_remove(objUID=40)", 10},
        {"garbage", "removeInstantly", "0 nil", "onGarbageRemoved 11", &garbages,
         "garbage_remove_force(objUID=11)", 10},
    };
    const std::string results = "(function(...) return select('#', ...) .. ' ' .. tostring((...)) end)";
    for (const bool reentered : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.method) + (reentered ? " (the handler removes it again)" : ""));
            StarBase* base = enter(pd::MODE_OWN);
            const int before = c.count(base);
            const std::string call = std::string(c.kept) + ":" + c.method + "()";
            const std::string event(c.event, strchr(c.event, ' '));
            if (reentered) {
                ASSERT_TRUE(run("handler." + event + " = function(self, uid) record('" + event +
                                " ' .. uid, " + results + "(" + call + "), " + results + "(" + c.kept +
                                ":getUID())) end"))
                    << mLastError;
            }
            mRecorder.clear();
            clearCalls();
            EXPECT_EQ(eval(results + "(" + call + ")"), c.result);
            // Inside the handler the object's rows answer nothing already.
            const std::string heard = std::string(c.event) + (reentered ? " 0 nil 0 nil" : "");
            EXPECT_TRUE(calls().ends_with(heard)) << calls();
            EXPECT_EQ(eval(results + "(" + call + ")"), "0 nil");
            EXPECT_EQ(eval(results + "(" + c.kept + ":getUID())"), "0 nil");
            EXPECT_EQ(eval(results + "(" + c.kept + ":getPosition())"), "0 nil");
            EXPECT_EQ(c.count(base), before - 1);
            EXPECT_EQ(actions(), c.action); // sent once
            EXPECT_EQ(base->getCrystals(), c.crystals);
        }
    }
}

} // namespace garbage_decoration_script_test
