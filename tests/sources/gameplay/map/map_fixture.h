// A map on the real 84 x 84 grid with a script host whose "LuaCreateGameObject" builds plain
// script objects: each answers "isWalkable" from its field walkable and appends its method calls
// to the global list journal. Cells are loaded from ASCII rows through the map's fill
// operations and read back as ASCII.
#pragma once

#include "native/core/event.h"
#include "native/core/vary.h"
#include "native/graphics/2d/sprite.h"
#include "native/lua/luakivprivate.h"
#include "sources/gameplay/map/game_lua_object.h"
#include "sources/gameplay/map/map.h"
#include "sources/gameplay/pathfinder/pathfinder_grid.h"
#include "sources/gameplay/update_logic/update_logic.h"
#include "tests/support/assert_capture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace test {

constexpr const char* kMapScript = R"(
function Vec2(x, y) return {x = x, y = y} end
journal = {}
function LuaCreateGameObject(typeName, native)
    local object = {typeName = typeName, native = native, walkable = false}
    local function note(name) return function(self, ...) journal[#journal + 1] = typeName .. ":" .. name end end
    object.isWalkable = function(self) return self.walkable end
    object.destroy = note("destroy")
    object.onEvent = function(self, id) journal[#journal + 1] = typeName .. ":onEvent" .. id end
    object.setPosition = note("setPosition")
    return object
end
)";

// A logic that records its steps; it answers false at step failAt (counted from 1) and can run
// a hook inside a step.
class JournalLogic : public UpdateLogic {
public:
    explicit JournalLogic(std::vector<float>* steps, LogicType type = ltOther) : mSteps(steps), mType(type) {}
    ~JournalLogic() override {
        if (mDeleted) *mDeleted = true;
    }
    bool update(float dt) override {
        mSteps->push_back(dt);
        if (onStep) onStep();
        return int(mSteps->size()) != failAt;
    }
    LogicType getType() const override { return mType; }
    int getBuildingType() const override { return buildingType; }
    int getBuildingLevel() const override { return buildingLevel; }

    int failAt = -1;
    int buildingType = -1;
    int buildingLevel = 0;
    bool* mDeleted = nullptr;
    std::function<void()> onStep;

private:
    std::vector<float>* mSteps;
    LogicType mType;
};

class MapFixture : public ::testing::Test {
protected:
    void SetUp() override { start(false); }
    void TearDown() override { stop(); }

    void start(bool space) {
        mSpritesAtStart = Sprite::getNumObtained();
        event::init();
        vary::init();
        luaKiv::create(nullptr);
        ASSERT_EQ(luaL_dostring(luaKiv::getLuaState(), kMapScript), 0);
        map::init();
        pathfinder::init(84, 84, space);
        mAsserts = std::make_unique<AssertCapture>();
    }
    void stop() {
        map::shutdown();
        pathfinder::shutdown();
        mAsserts.reset();
        luaKiv::destroy();
        vary::shutdown();
        event::shutdown();
        // The next test of the process starts with the sprites this one found.
        EXPECT_EQ(Sprite::getNumObtained(), mSpritesAtStart) << "sprites the test made outlive it";
    }

    static lua_State* L() { return luaKiv::getLuaState(); }
    static bool run(const char* code) {
        if (luaL_dostring(L(), code) == 0) return true;
        ADD_FAILURE() << lua_tostring(L(), -1);
        lua_pop(L(), 1);
        return false;
    }
    static std::string journal() {
        lua_getglobal(L(), "journal");
        std::string text;
        const int n = int(lua_objlen(L(), -1));
        for (int i = 1; i <= n; ++i) {
            lua_rawgeti(L(), -1, i);
            text += std::string(i > 1 ? " " : "") + lua_tostring(L(), -1);
            lua_pop(L(), 1);
        }
        lua_pop(L(), 1);
        return text;
    }
    // A map object whose script object answers "isWalkable" with walkable.
    static GameLuaObject* object(const char* type, bool walkable) {
        GameLuaObject* o = map::createGameObject(type);
        lua_State* L = luaKiv::getLuaState();
        lua_rawgeti(L, LUA_REGISTRYINDEX, o->getLuaObj().ref);
        lua_pushboolean(L, walkable);
        lua_setfield(L, -2, "walkable");
        lua_pop(L, 1);
        return o;
    }

    // Rows from y0 on, columns from x0 on: '.' leaves the cell, 'x' an object that blocks it,
    // 'o' an object that can be walked, '#' a wall of weight 10.
    void load(int x0, int y0, const std::vector<std::string>& rows) {
        if (!mBlock) {
            mBlock = object("block", false);
            mWalk = object("walk", true);
            mWall = object("wall", true);
        }
        for (size_t j = 0; j < rows.size(); ++j)
            for (size_t i = 0; i < rows[j].size(); ++i) {
                const math::Vec2 cell(float(x0 + int(i)), float(y0 + int(j)));
                switch (rows[j][i]) {
                case 'x':
                    map::fillCellsWithObject(cell, 1, mBlock);
                    break;
                case 'o':
                    map::fillCellsWithObject(cell, 1, mWalk);
                    break;
                case '#':
                    map::fillCellsWithWeight(cell, 1, 10, mWall);
                    break;
                default:
                    break;
                }
            }
    }
    // One character per cell: '.' walkable and free, 'o' walkable and taken, 'x' neither,
    // '#' a wall, '-' free but not walkable.
    static std::vector<std::string> dump(int x0, int y0, int w, int h) {
        std::vector<std::string> rows;
        for (int y = y0; y < y0 + h; ++y) {
            std::string row;
            for (int x = x0; x < x0 + w; ++x) {
                const bool walk = pathfinder::isWalkable(x, y), free = pathfinder::isFree(x, y);
                row += pathfinder::isWall(x, y) ? '#' : walk ? (free ? '.' : 'o') : (free ? '-' : 'x');
            }
            rows.push_back(row);
        }
        return rows;
    }
    static int countCells(bool (*test)(int, int)) {
        int n = 0;
        for (int y = 0; y < 84; ++y)
            for (int x = 0; x < 84; ++x)
                n += test(x, y) ? 1 : 0;
        return n;
    }

    std::unique_ptr<AssertCapture> mAsserts;
    int mSpritesAtStart = 0;
    GameLuaObject* mBlock = nullptr;
    GameLuaObject* mWalk = nullptr;
    GameLuaObject* mWall = nullptr;
};

} // namespace test
