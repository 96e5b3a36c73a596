// The script class WallsHelper on the map: walls that follow the cursor by their map objects and
// sprites, their ground rectangles green or red by the cells' occupancy, and walls whose object
// or sprite is gone skipped rather than touched.
#include "sources/gameplay/map/walls_host.h"

#include "native/core/app_state.h"
#include "native/core/file.h"
#include "native/core/plist/plist.h"
#include "native/graphics/2d/sprite.h"
#include "native/graphics/material.h"
#include "native/graphics/render.h"
#include "native/graphics/render/dx9/d3d9_recorder.h"
#include "native/graphics/render/texture.h"
#include "native/lua/script_sprite.h"
#include "sources/gameplay/map/map_lua.h"
#include "tests/sources/gameplay/map/map_fixture.h"
#include "tests/support/cap_row.h"
#include "tests/support/data_files.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace walls_host_test {

using gameAPI::WallsHelper;

// A map over the recording renderer with the two ground materials and a wall's, and one wall's
// map object (global obj) and sprite (global wallSprite) for the scripts.
class WallsFixture : public test::MapFixture {
protected:
    void SetUp() override {
        test::startFilesAt(dir.path().c_str());
        MapFixture::SetUp();
        plist::init();
        app::setRunState(1, true);
        ASSERT_TRUE(Render::init(raDirectX9));
        for (const char* name : {"ground_rect_red", "ground_rect_green", "wall"}) {
            Texture* texture = Texture::create(Texture::tfRGBA8888, 8, 4, 0xFFFFFFFFu, name);
            ASSERT_NE(Material::create(texture, name, nullptr), nullptr);
        }
        wall = map::createGameObject("wall");
        ASSERT_NE(wall, nullptr);
        wall->getGamePosition()->setSize(2);
        wallSprite = Sprite::create(Material::get("wall"), 5);
        lua_State* L = luaKiv::getLuaState();
        luaKiv::toLua(L, wall);
        lua_setglobal(L, "obj");
        luaKiv::toLua(L, wallSprite);
        lua_setglobal(L, "wallSprite");
        ASSERT_TRUE(run("function Vec2(x, y) return {x = x, y = y} end"));
    }
    void TearDown() override {
        WallsHelper::getInstance()->clearAll();
        Sprite::remove(wallSprite);
        Render::shutdown();
        app::setRunState(0, false);
        MapFixture::TearDown();
        file::shutdown();
        dx9::recorder::reset();
    }
    // The ground rectangles: the sprites on the helper's layer.
    static std::vector<Sprite*> grounds() {
        std::vector<Sprite*> list;
        for (Sprite* s = Sprite::getRoot(); s; s = s->getNext())
            if (s->getLayer() == WallsHelper::kGroundLayer) list.push_back(s);
        return list;
    }
    static std::string eval(const std::string& expression) {
        lua_State* L = luaKiv::getLuaState();
        const std::string code = "return tostring(" + expression + ")";
        if (luaL_dostring(L, code.c_str()) != 0) {
            lua_pop(L, 1);
            return "<error>";
        }
        std::string text = lua_tostring(L, -1);
        lua_pop(L, 1);
        return text;
    }

    test::TempDir dir;
    GameLuaObject* wall = nullptr;
    Sprite* wallSprite = nullptr;
};

// A wall follows the cursor at its offset: its map position, its sprite at the cell's map point,
// and its ground rectangle half a cell further, green on a free cell and red on a taken one.
TEST_F(WallsFixture, AWallFollowsTheCursorOverItsGroundRectangle) {
    ASSERT_TRUE(run("WallsHelper:addWall(obj:getGamePosition(), wallSprite, Vec2(2, 0))"));
    ASSERT_EQ(grounds().size(), 1u);
    Sprite* ground = grounds().front();
    EXPECT_EQ(ground->getMaterial(), Material::get("ground_rect_green"));
    ASSERT_TRUE(run("WallsHelper:getInstance():setPosition(Vec2(10, 20))"));
    EXPECT_EQ(wall->getPosition(), math::Vec2(12, 20));
    EXPECT_EQ(wallSprite->getCenterPosition(), map::cellToPos(math::Vec2(12, 20)));
    EXPECT_EQ(ground->getCenterPosition(), map::cellToPos(math::Vec2(12.5f, 20.5f)));
    EXPECT_EQ(ground->getMaterial(), Material::get("ground_rect_green"));
    map::fillCellsWithObject(math::Vec2(13, 21), 1, object("block", false));
    ASSERT_TRUE(run("WallsHelper:setPosition(Vec2(10, 20))"));
    EXPECT_EQ(ground->getMaterial(), Material::get("ground_rect_red"));
    // Two values of the one helper.
    EXPECT_EQ(eval("WallsHelper:getInstance() ~= WallsHelper:getInstance()"), "true");
    EXPECT_EQ(eval("select('#', WallsHelper:getInstance():clearAll())"), "0");
    EXPECT_TRUE(grounds().empty());
    EXPECT_EQ(WallsHelper::getInstance()->getNumWalls(), 0);
    EXPECT_EQ(mAsserts->raised().size(), 0u);
}

// What a script may hand over that names no wall, or no cell, is refused with a warning.
TEST_F(WallsFixture, AWallNeedsItsObjectsAndACell) {
    const struct {
        const char* call;
        int walls;
        const char* warning;
    } cases[] = {
        {"WallsHelper:addWall(nil, wallSprite, Vec2(0, 0))", 0, "a wall needs a position"},
        {"WallsHelper:addWall(obj:getGamePosition(), nil, Vec2(0, 0))", 0, "a wall needs a position"},
        {"WallsHelper:addWall(obj:getGamePosition(), wallSprite, Vec2(0 / 0, 0))", 0, "finite offset"},
        {"WallsHelper:addWall(obj:getGamePosition(), wallSprite, Vec2(0, 1e9))", 0, "finite offset"},
        {"WallsHelper:addWall(obj:getGamePosition(), obj, Vec2(0, 0))", 0, "a wall needs a position"},
        {"WallsHelper:setPosition(Vec2(0 / 0, 3))", 0, "the position is not a cell"},
        {"WallsHelper:addWall(obj:getGamePosition(), wallSprite, Vec2(0, 0))", 1, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        WallsHelper::getInstance()->clearAll();
        test::LogCapture log;
        EXPECT_TRUE(run(c.call));
        EXPECT_EQ(WallsHelper::getInstance()->getNumWalls(), c.walls);
        if (c.warning) {
            EXPECT_TRUE(log.contains(c.warning)) << log.text();
        }
    }
}

// A wall whose map object or sprite went away is skipped: the rest still move, nothing freed is
// touched, and the ground rectangles still go with clearAll.
TEST_F(WallsFixture, AWallWhoseObjectIsGoneIsSkipped) {
    GameLuaObject* second = map::createGameObject("wall");
    lua_State* L = luaKiv::getLuaState();
    luaKiv::toLua(L, second);
    lua_setglobal(L, "second");
    ASSERT_TRUE(run("WallsHelper:addWall(obj:getGamePosition(), wallSprite, Vec2(0, 0))"));
    ASSERT_TRUE(run("WallsHelper:addWall(second:getGamePosition(), wallSprite, Vec2(0, 2))"));
    map::destroyGameObject(wall);
    wall = nullptr;
    ASSERT_TRUE(run("WallsHelper:setPosition(Vec2(30, 30))"));
    EXPECT_EQ(second->getPosition(), math::Vec2(30, 32));
    Sprite::remove(wallSprite);
    wallSprite = nullptr;
    ASSERT_TRUE(run("WallsHelper:setPosition(Vec2(40, 40))"));
    EXPECT_EQ(second->getPosition(), math::Vec2(40, 42));
    EXPECT_EQ(grounds().size(), 2u);
    ASSERT_TRUE(run("WallsHelper:clearAll()"));
    EXPECT_TRUE(grounds().empty());
}

// The helper's walls, filled from empty: a wall past the cap is refused before its ground
// rectangle is made, keeps nothing, is said once and costs less than a wall made
// (test::checkCapRow).
TEST_F(WallsFixture, AWallPastTheCapIsRefusedBeforeItIsMade) {
    ASSERT_TRUE(run("function add() WallsHelper:addWall(obj:getGamePosition(), wallSprite, Vec2(0, 0)) end"));
    lua_State* L = luaKiv::getLuaState();
    WallsHelper* walls = WallsHelper::getInstance();
    // Whether the script's addWall added one.
    const auto add = [L, walls] {
        const int before = walls->getNumWalls();
        lua_getglobal(L, "add");
        EXPECT_EQ(lua_pcall(L, 0, 0, 0), 0);
        return walls->getNumWalls() > before;
    };
    const auto fill = [add] {
        int made = 0;
        while (made < 100000 && add())
            ++made;
        return made;
    };
    const test::CapRow row{
        "walls",
        fill,
        [walls] { walls->clearAll(); },
        [add] { return !add(); },
        // Twice: a userdata with __gc (obj:getGamePosition()'s) is freed by the collection after
        // the one that finalised it.
        [L] {
            lua_gc(L, LUA_GCCOLLECT, 0);
            lua_gc(L, LUA_GCCOLLECT, 0);
        },
        "walls follow the cursor, no more are added",
    };
    test::checkCapRow(row, WallsHelper::kMaxWalls);
}

// The map takes the helper's walls with it when it stops.
TEST_F(WallsFixture, StoppingTheMapClearsTheWalls) {
    ASSERT_TRUE(run("WallsHelper:addWall(obj:getGamePosition(), wallSprite, Vec2(0, 0))"));
    ASSERT_EQ(grounds().size(), 1u);
    map::shutdown();
    EXPECT_EQ(WallsHelper::getInstance()->getNumWalls(), 0);
    EXPECT_TRUE(grounds().empty());
    wall = nullptr;
    map::init();
}

} // namespace walls_host_test
