// The editor facade in every star-base mode and in the editor: its stock, placements and what it
// sends; the getters and casts of garbage, decorations and heroes.
#include "sources/gameapi/logic/decoration/decoration_lua.h"
#include "sources/gameapi/logic/garbage/garbage_lua.h"
#include "sources/gameapi/logic/heroes/hero_lua.h"
#include "proto/heroes.pb.h"
#include "tests/sources/tools/lua_support/facade_modes_fixture.h"

#include <set>
#include <utility>

namespace editor_helpers_test {

using gameAPI::Building;
using gameAPI::StarBaseEditor;
using test::FacadeModesFixture;
namespace pd = game_logic::profile_data;

// The cells the editor's search may use; the screen centre is cell (0, 0).
std::set<std::pair<int, int>> gFreeCells;

const gameAPI::EditorMapQueries kQueries = {
    [] { return false; },
    [] { return math::Vec2(0, 0); },
    [] { return math::Vec2(0, 0); },
    [](const math::Vec2& cell, int) {
        return gFreeCells.count({int(cell.x), int(cell.y)}) > 0;
    },
};

class EditorHelpersTest : public FacadeModesFixture {
public:
    static constexpr int kEditor = numModes; // the modes of the fixture, then the editor
    static constexpr const char* kNames[numModes + 1] = {"own",       "guest",   "attack",
                                                         "developer", "no base", "editor"};

protected:
    void SetUp() override {
        FacadeModesFixture::SetUp();
        gFreeCells = {{4, 4}};
        StarBaseEditor::setMapQueries(&kQueries);
        // The scripts' point constructor, which positions are pushed through.
        ASSERT_TRUE(run("function Vec2(x, y) return {x = x, y = y} end"));
    }
    void TearDown() override {
        StarBaseEditor::setMapQueries(nullptr);
        gFreeCells.clear();
        FacadeModesFixture::TearDown();
    }

    // The editor holds headquarters 1 (placed at (8, 8) by the preset), wall 6 and decoration 9;
    // the other modes hold the fixture's base.
    void enterAny(int mode) {
        if (mode != kEditor) return enter(Mode(mode));
        test::ProfileBuilder builder(pd::MODE_EDITOR);
        builder.building(1, Building::btHeadquarters).building(6, Building::btWall).decoration(9);
        pd::ProfileData data = builder.build();
        auto* preset = data.add_star_base_presets();
        *preset->add_builds() = records::buildPreset(1);
        preset->mutable_builds(0)->mutable_position()->set_x(6);
        preset->mutable_builds(0)->mutable_position()->set_y(6);
        enter(own, data);
    }
};

// One call and its answer in each mode (own, guest, attack, developer, no base, editor).
struct EditorRow {
    const char* call;
    const char* answers[EditorHelpersTest::kEditor + 1];
};

static_assert(Building::btWall == 22);

const EditorRow kReads[] = {
    {"EditorHelper:getGroupSize(1)", {"0", "0", "0", "0", "0", "1"}},
    {"EditorHelper:getGroupSize(4)", {"0", "0", "0", "0", "0", "1"}},
    {"EditorHelper:getGroupSize(5)", {"0", "0", "0", "0", "0", "0"}},
    {"EditorHelper:getGroupSize(-1)", {"0", "0", "0", "0", "0", "0"}},
    {"EditorHelper:getGroupBuilding(1, 0):getType()",
     {"<error>", "<error>", "<error>", "<error>", "<error>", "22"}}, // Building.btWall
    {"EditorHelper:getGroupBuilding(1, 0):getUid()",
     {"<error>", "<error>", "<error>", "<error>", "<error>", "6"}},
    {"EditorHelper:getGroupBuilding(1, 0):getLevel()",
     {"<error>", "<error>", "<error>", "<error>", "<error>", "1"}},
    {"EditorHelper:getGroupBuilding(1, 0):isDecor()",
     {"<error>", "<error>", "<error>", "<error>", "<error>", "false"}},
    {"EditorHelper:getGroupBuilding(4, 0):isDecor()",
     {"<error>", "<error>", "<error>", "<error>", "<error>", "true"}},
    {"EditorHelper:getGroupBuilding(4, 0):getUid()",
     {"<error>", "<error>", "<error>", "<error>", "<error>", "9"}},
    {"EditorHelper:getGroupBuilding(1, 1)", {"nil", "nil", "nil", "nil", "nil", "nil"}},
    {"EditorHelper:getGroupBuilding(5, 0)", {"nil", "nil", "nil", "nil", "nil", "nil"}},
    // The headquarters is placed already.
    {"EditorHelper:getGroupBuilding(3, 0)", {"nil", "nil", "nil", "nil", "nil", "nil"}},
    {"EditorHelper:getPosition(false, 1).x", {"0", "0", "0", "0", "0", "8"}},
    {"EditorHelper:getPosition(false, 6).y", {"0", "0", "0", "0", "0", "0"}},
    // An empty layout is placed whole.
    {"EditorHelper:isAllBuildingsInstalled()", {"true", "true", "true", "true", "false", "false"}},
    {"EditorHelper:resetPositions()", {"true", "true", "true", "true", "false", "true"}},
};

TEST_F(EditorHelpersTest, EveryReadInEveryMode) {
    for (int mode = 0; mode <= kEditor; ++mode) {
        enterAny(mode);
        for (const EditorRow& row : kReads) {
            SCOPED_TRACE(std::string(kNames[mode]) + ": " + row.call);
            test::LogCapture log;
            EXPECT_EQ(eval(row.call), row.answers[mode]) << mLastError;
            const Asserts raised = takeAsserts();
            if (mode == none) {
                EXPECT_EQ(raised, Asserts{});
                EXPECT_TRUE(log.contains("no star base")) << log.text();
            } else if (mode != kEditor) {
                // Outside the editor only reports, never a stop.
                for (const std::string& expression : raised)
                    EXPECT_EQ(expression, "mMode == modeEditor");
            }
        }
        EXPECT_EQ(actions(), "") << kNames[mode];
    }
}

// Placing from the stock: true only when the object stands on the map and its placement was sent.
TEST_F(EditorHelpersTest, BuildSaysWhetherItPlaced) {
    const struct {
        const char* name;
        bool freeCell;
        const char* call;
        const char* answers[kEditor + 1];
        const char* editorActions;
    } cases[] = {
        {"a wall at the free cell",
         true,
         "EditorHelper:build(false, 6)",
         {"false", "false", "false", "false", "false", "true"},
         "building_set_position(objUID=6,x=2,y=2)"},
        {"a decoration at the free cell",
         true,
         "EditorHelper:build(true, 9)",
         {"false", "false", "false", "false", "false", "true"},
         "decoration_set_position(objUID=9,x=2,y=2)"},
        {"no free cell",
         false,
         "EditorHelper:build(false, 6)",
         {"false", "false", "false", "false", "false", "false"},
         ""},
        {"an unknown uid",
         true,
         "EditorHelper:build(false, 77)",
         {"false", "false", "false", "false", "false", "false"},
         ""},
        {"a uid on the map already",
         true,
         "EditorHelper:build(false, 1)",
         {"false", "false", "false", "false", "false", "false"},
         ""},
    };
    for (const auto& c : cases)
        for (int mode = 0; mode <= kEditor; ++mode) {
            SCOPED_TRACE(std::string(kNames[mode]) + ": " + c.name);
            gFreeCells.clear();
            if (c.freeCell) gFreeCells.insert({4, 4});
            enterAny(mode);
            EXPECT_EQ(eval(c.call), c.answers[mode]) << mLastError;
            EXPECT_EQ(actions(), mode == kEditor ? c.editorActions : "");
            takeAsserts();
        }
}

// Once placed, an object leaves the stock that scripts list.
TEST_F(EditorHelpersTest, APlacedObjectLeavesTheStock) {
    enterAny(kEditor);
    ASSERT_EQ(eval("EditorHelper:getGroupBuilding(4, 0):getUid()"), "9");
    ASSERT_EQ(eval("EditorHelper:build(true, 9)"), "true");
    EXPECT_EQ(eval("EditorHelper:getGroupBuilding(4, 0)"), "nil");
    EXPECT_EQ(eval("EditorHelper:getPosition(true, 9).x"), "4");
    // A copy taken before keeps its values.
    ASSERT_TRUE(run("kept = EditorHelper:getGroupBuilding(1, 0)"));
    gFreeCells.clear();
    ASSERT_EQ(eval("EditorHelper:build(false, 6)"), "false"); // no free cell left: refused
    EXPECT_EQ(eval("kept:getUid()"), "6");
}

// Editor changes that answer only whether there was a base.
TEST_F(EditorHelpersTest, ChangesSendTheirEditorActions) {
    const struct {
        const char* call;
        const char* editorActions;
    } cases[] = {
        {"EditorHelper:remove(false, 1)", "building_remove_position(objUID=1)"},
        {"EditorHelper:remove(true, 9)", "decoration_remove_position(objUID=9)"},
        {"EditorHelper:removeAll()", "remove_all_positions"},
        {"EditorHelper:reset()", "reset_positions"},
        {"EditorHelper:publish()", ""},
    };
    for (const auto& c : cases)
        for (int mode = 0; mode <= kEditor; ++mode) {
            SCOPED_TRACE(std::string(kNames[mode]) + ": " + c.call);
            enterAny(mode);
            test::LogCapture log;
            EXPECT_EQ(eval(c.call), mode == none ? "false" : "true") << mLastError;
            EXPECT_EQ(actions(), mode == kEditor ? c.editorActions : "");
            if (mode == none) {
                EXPECT_TRUE(log.contains("no star base"));
            }
            takeAsserts();
        }
}

// Garbage and decorations: their getters, and casts that give the same object again.
TEST_F(EditorHelpersTest, ObjectGettersAndCasts) {
    enter(own, profile(own).garbage(71).decoration(72).build());
    gameAPI::Garbage* garbage = mBase->getGarbageByUID(71);
    gameAPI::Decoration* decoration = mBase->findDecorationByUID(72);
    ASSERT_NE(garbage, nullptr);
    ASSERT_NE(decoration, nullptr);
    lua_State* L = luaKiv::getLuaState();
    luaKiv::toLua(L, garbage);
    lua_setglobal(L, "garbage");
    luaKiv::toLua(L, decoration);
    lua_setglobal(L, "decoration");
    const auto cell = [](const math::Vec2& at) {
        return std::to_string(int(at.x)) + "," + std::to_string(int(at.y));
    };
    EXPECT_EQ(eval("garbage:getPosition().x .. ',' .. garbage:getPosition().y"),
              cell(garbage->getPosition()));
    EXPECT_EQ(eval("garbage:hasFallen()"), "false");
    EXPECT_EQ(eval("garbage:getDecal()"), std::to_string(garbage->getDecal()));
    EXPECT_EQ(eval("garbage:getSprite()"), std::to_string(garbage->getSprite()));
    EXPECT_EQ(eval("garbage:getPhantomDronePadDroneUID()"), "-1"); // not a phantom drone pad
    EXPECT_EQ(eval("decoration:getPosition().x .. ',' .. decoration:getPosition().y"),
              cell(decoration->getPosition()));
    // The casts hand out the same object under its own class.
    const struct {
        const char* call;
        const char* answer;
    } casts[] = {
        {"getmetatable(garbage:asGarbage()) == getmetatable(garbage)", "true"},
        {"garbage:asGarbage():hasFallen()", "false"},
        {"getmetatable(decoration:asDecoration()) == getmetatable(decoration)", "true"},
        {"Garbage.asGarbage(decoration)", "<error>"},
        {"decoration.asDecoration(garbage)", "<error>"},
    };
    for (const auto& c : casts)
        EXPECT_EQ(eval(c.call), c.answer) << c.call;
}

// A hero's pad and the damage it has taken, as the hero holds them; a gone hero answers nothing.
TEST_F(EditorHelpersTest, HeroGetters) {
    enter(guest);
    auto hero = std::make_unique<gameAPI::Hero>(mBase.get());
    hero->init(0);
    hero->setHeroPadUID(41);
    game_logic::heroes::HeroClones clone;
    clone.set_received_damage(120);
    ASSERT_TRUE(hero->loadClone(clone));
    lua_State* L = luaKiv::getLuaState();
    luaKiv::toLua(L, hero.get());
    lua_setglobal(L, "hero");
    EXPECT_EQ(eval("hero:getHeroPadUID()"), "41");
    EXPECT_EQ(eval("hero:getReceiveDamage()"), "120");
    hero.reset();
    EXPECT_EQ(eval("select('#', hero:getReceiveDamage())"), "0");
}

} // namespace editor_helpers_test
