#include "sources/gameplay/map/map.h"

#include <gtest/gtest.h>

#include "native/core/app_state.h"
#include "native/core/file.h"
#include "native/core/plist/plist.h"
#include "native/game/gamesprite/gamesprite.h"
#include "native/graphics/2d/sprite.h"
#include "native/lua/script_gamesprite.h"
#include "native/graphics/material.h"
#include "native/graphics/render.h"
#include "native/graphics/render/dx9/d3d9_recorder.h"
#include "native/graphics/render/texture.h"
#include "sources/gameplay/map/base_border.h"
#include "sources/gameplay/map/map_lua.h"
#include "tests/sources/gameplay/map/map_fixture.h"
#include "tests/support/data_files.h"
#include "tests/support/log_capture.h"
#include "tests/support/sprite_walk.h"
#include "tests/support/temp_dir.h"
#include "tests/support/work_time.h"

#include <filesystem>

namespace map_tiles_test {

// A map over the recording renderer, with its files in a fresh folder.
class TilesFixture : public test::MapFixture {
protected:
    void SetUp() override {
        test::startFilesAt(dir.path().c_str());
        MapFixture::SetUp();
        plist::init();
        app::setRunState(1, true);
        ASSERT_TRUE(Render::init(raDirectX9));
    }
    void TearDown() override {
        map::destroySprites();
        Render::shutdown();
        app::setRunState(0, false);
        MapFixture::TearDown();
        file::shutdown();
        dx9::recorder::reset();
    }
    void loadConfig() {
        std::filesystem::create_directories(dir.file("configs"));
        dir.write("configs/map.plist", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>idles</key>"
                                       "<array/></dict></plist>");
        map::loadFromPlist("configs/map.plist", 0);
        ASSERT_TRUE(map::getLoadedInfo().isValid());
    }
    // The six tiles of a theme, without the one numbered missing.
    static void makeTiles(const char* prefix, int missing = -1) {
        for (int k = 0; k < 6; ++k) {
            if (k == missing) continue;
            const std::string name = std::string(prefix) + "map_tile_" + std::to_string(k);
            Texture* texture = Texture::create(Texture::tfRGBA8888, 8, 4, 0xFFFFFFFFu, name.c_str());
            ASSERT_NE(Material::create(texture, name.c_str(), nullptr), nullptr);
        }
    }
    static std::vector<Sprite*> tiles() {
        std::vector<Sprite*> list;
        for (Sprite* s = Sprite::getRoot(); s; s = s->getNext())
            list.push_back(s);
        return list;
    }

    test::TempDir dir;
};

TEST_F(TilesFixture, WithoutTheConfigurationNoTileIsMade) {
    {
        test::LogCapture log;
        map::loadFromPlist("configs/map.plist", 0);
        EXPECT_TRUE(log.contains("file not found (configs/map.plist)"));
    }
    makeTiles("");
    EXPECT_FALSE(map::createSprites(0));
    EXPECT_FALSE(map::createMapContent());
    EXPECT_TRUE(mAsserts->has("gLoadedInfo.isValid()"));
    EXPECT_EQ(map::getTileCount(), 0);
}

TEST_F(TilesFixture, EachSurfaceHasItsTilesOnALattice) {
    loadConfig();
    makeTiles("winter_");
    makeTiles("space_");
    makeTiles("", 3);
    EXPECT_TRUE(map::createSprites(2));
    ASSERT_EQ(tiles().size(), 6u);
    for (Sprite* s : tiles()) {
        EXPECT_EQ(s->getLayer(), 1000);
        EXPECT_EQ(s->getSize(), math::Vec2(8, 4));
        EXPECT_FALSE(s->hasFlag(sfScreenSpace));
    }
    std::vector<math::Vec2> positions;
    for (Sprite* s : tiles())
        positions.push_back(s->getPosition());
    for (const math::Vec2& p : {math::Vec2(0, 0), math::Vec2(2048, 0), math::Vec2(4096, 0),
                                math::Vec2(0, 2048), math::Vec2(2048, 2048), math::Vec2(4096, 2048)})
        EXPECT_NE(std::find(positions.begin(), positions.end(), p), positions.end()) << p.x << "," << p.y;

    // A second call adds six more; destroying takes all of them.
    EXPECT_TRUE(map::createSprites(2));
    EXPECT_EQ(map::getTileCount(), 12);
    map::destroySprites();
    EXPECT_EQ(map::getTileCount(), 0);
    EXPECT_TRUE(tiles().empty());

    EXPECT_TRUE(map::createSprites(5));
    for (Sprite* s : tiles()) {
        EXPECT_EQ(s->getLayer(), 999);
        EXPECT_TRUE(s->hasFlag(sfScreenSpace));
    }
    map::destroySprites();

    // Any other surface takes the default tiles; a missing one is reported, the rest are made.
    EXPECT_FALSE(map::createSprites(17));
    EXPECT_TRUE(mAsserts->has("tileMat"));
    EXPECT_EQ(map::getTileCount(), 5);
    EXPECT_TRUE(map::createMapContent() == false); // no star base: the default surface
    EXPECT_EQ(map::getTileCount(), 10);
}

TEST_F(TilesFixture, ScriptsRebuildTheTilesAndTheListKeepsItsCapacity) {
    loadConfig();
    makeTiles("lava_");
    ASSERT_TRUE(run(R"(
        assert(map_createSprites(3) == true)
        map_destroySprites()
        for i = 1, 6 do map_createSprites(3) end
    )"));
    EXPECT_EQ(map::getTileCount(), 32);
    EXPECT_EQ(tiles().size(), 32u); // the tiles beyond the list are not left on the screen
    EXPECT_TRUE(mAsserts->has("canAdd()"));
}

// Either way a script makes a map object a game sprite's listener (the map's function, or the
// sprite's own setListener through the listener class the map registers as the program links
// it), the sprite tells the object while both live, and an ended object is not told.
TEST_F(TilesFixture, AGameSpriteTellsItsMapObjectWhileBothLive) {
    vary::QueueInfo effects{16, 0.0f, 1.0f, "effects"};
    ASSERT_TRUE(vary::createQueue(5, effects));
    GameSprite::init(5);
    makeTiles("");
    EXPECT_TRUE(luaKiv::isGameSpriteListenerClass(luaKiv::LuaClass<GameLuaObject>::kMetatable));
    const struct {
        const char* name;
        const char* listen; // a chunk defining listen(sprite, object)
    } cases[] = {
        {"through the map's function",
         "function listen(s, o) gamesprite_setGameLuaObjectAsListener(s, o) end"},
        {"through the sprite's setListener", "function listen(s, o) s:setListener(o) end"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto effect = [] {
            GameSprite* sprite = GameSprite::createFromSprite(Sprite::create(Material::get("map_tile_0"), 1),
                                                              gsfOwnsSprite, nullptr, 5);
            luaKiv::toLua(luaKiv::getLuaState(), sprite);
            return sprite;
        };
        effect();
        lua_setglobal(L(), "kept");
        effect();
        lua_setglobal(L(), "gone");
        effect();
        lua_setglobal(L(), "none");
        test::LogCapture log;
        ASSERT_TRUE(run(c.listen));
        ASSERT_TRUE(run(R"(
            journal = {}
            local o = createGameObject("fx")
            o:getLuaObj().onGameSpriteFinish = function(self, sprite)
                journal[#journal + 1] = "finish:" .. tostring(sprite ~= nil)
            end
            listen(kept, o)
            local p = createGameObject("shot")
            p:getLuaObj().onGameSpriteFinish = function() journal[#journal + 1] = "never" end
            listen(gone, p)
            listen(none, o)
            listen(none, nil)
            gamesprite_setGameLuaObjectAsListener(nil, o)
            p:removeSelf()
        )"));
        vary::update(0.1f);
        EXPECT_EQ(journal(), "shot:destroy finish:true");
        EXPECT_FALSE(log.contains("not a listener"));
    }
    GameSprite::shutdown();
}

// A map object listens at a constant amortised cost, by either route: listened to again, a sprite it
// is the listener of keeps its one entry, and one left and listened to again (its listener set to
// nil between) is held once when the entries are pruned. Over many live sprites the prunes walk
// about two entries a listen, counted: 10,000 sprites walk about as much a listen as 1,000 (ratio
// about 1), where a prune at every listen walks ten times as much a listen (ratio 10).
TEST_F(TilesFixture, AMapObjectListensAtConstantAmortisedCost) {
    constexpr int kSprites = 10000;
    // Removed sprites leave the queue at its next update, which the test does not run.
    ASSERT_TRUE(vary::createQueue(5, vary::QueueInfo{4 * kSprites, 0.0f, 1.0f, "effects"}));
    GameSprite::init(5);
    makeTiles("");
    const int spritesBefore = Sprite::getNumObtained();
    // Game sprites, also in the global table `sprites` from 1.
    const auto makeSprites = [](int count) {
        lua_State* L = luaKiv::getLuaState();
        std::vector<GameSprite*> made;
        lua_newtable(L);
        for (int i = 1; i <= count; ++i) {
            made.push_back(GameSprite::createFromSprite(Sprite::create(Material::get("map_tile_0"), 1),
                                                        gsfOwnsSprite, nullptr, 5));
            luaKiv::toLua(L, made.back());
            lua_rawseti(L, -2, i);
        }
        lua_setglobal(L, "sprites");
        return made;
    };
    const auto newObject = [] {
        GameLuaObject* o = map::createGameObject("fx");
        luaKiv::toLua(L(), o);
        lua_setglobal(L(), "o");
        return o;
    };
    const struct {
        const char* name;
        const char* listen; // a chunk defining listen(sprite, object)
    } routes[] = {
        {"through the map's function",
         "function listen(s, o) gamesprite_setGameLuaObjectAsListener(s, o) end"},
        {"through the sprite's setListener", "function listen(s, o) s:setListener(o) end"},
    };
    for (const auto& route : routes) {
        SCOPED_TRACE(route.name);
        ASSERT_TRUE(run(route.listen));
        const std::vector<GameSprite*> two = makeSprites(2);
        GameLuaObject* once = newObject();
        ASSERT_TRUE(run("for i = 1, 100000 do listen(sprites[1], o) end"));
        EXPECT_EQ(once->getListenedCount(), 1u);
        EXPECT_EQ(once->getListenedWalked(), 0u);
        GameLuaObject* left = newObject();
        ASSERT_TRUE(run("for i = 1, 100000 do listen(sprites[2], o) listen(sprites[2], nil) end\n"
                        "listen(sprites[2], o)"));
        EXPECT_LE(left->getListenedCount(), GameLuaObject::kMinSpritesPrune);
        EXPECT_EQ(two[0]->getListener(), once);
        EXPECT_EQ(two[1]->getListener(), left) << "the prune gives the sprite its listener back";

        // Distinct live sprites, each listened to once and then again.
        const auto listens = [&](int count) {
            return test::Count{[&, count] {
                                   const std::vector<GameSprite*> made = makeSprites(count);
                                   GameLuaObject* many = newObject();
                                   EXPECT_TRUE(run("for round = 1, 2 do for i = 1, #sprites do "
                                                   "listen(sprites[i], o) end end"));
                                   EXPECT_EQ(many->getListenedCount(), size_t(count));
                                   const double walked = double(many->getListenedWalked());
                                   many->removeSelf();
                                   for (GameSprite* sprite : made)
                                       GameSprite::remove(sprite);
                                   return walked;
                               },
                               double(count)};
        };
        EXPECT_TRUE(test::countRatioBelow(3.0, listens(kSprites / 10), listens(kSprites)));
        ASSERT_TRUE(run("o = nil sprites = nil"));
        once->removeSelf();
        left->removeSelf();
        for (GameSprite* sprite : two)
            GameSprite::remove(sprite);
        vary::update(0.0f);
    }
    EXPECT_EQ(Sprite::getNumObtained(), spritesBefore) << "the listened sprites are gone";
    GameSprite::shutdown();
}

// A battle's scene: the map's tiles, the base border around a building whose logic steps, and the
// effects of game sprites. A script that walks the sprites and destroys each takes only its own.
TEST_F(TilesFixture, ABattleScriptWalkingTheSpritesDestroysOnlyItsOwn) {
    ASSERT_TRUE(vary::createQueue(5, vary::QueueInfo{16, 0.0f, 1.0f, "effects"}));
    GameSprite::init(5);
    loadConfig();
    makeTiles("");
    ASSERT_TRUE(map::createSprites(0));
    ASSERT_TRUE(run(R"(
        local make = LuaCreateGameObject
        function LuaCreateGameObject(typeName, native)
            local o = make(typeName, native)
            o.isBuilding = function() return true end
            o.isHidden = function() return false end
            return o
        end
        createGameObject("tower")
        mine = tools_createSprite('map_tile_0', 1500, Vec2(0, 0))
        effect = GameSprite_createFromSprite(tools_createSprite('map_tile_1', 1500, Vec2(0, 0)))
    )"));
    unsigned count = 0;
    GameLuaObject* tower = map::toGameObject(map::getGameObjects(&count)[0]);
    tower->getGamePosition()->setSize(2);
    tower->getGamePosition()->setPosition({20, 20});
    std::vector<float> steps;
    tower->setUpdateLogic(new test::JournalLogic(&steps));
    starbase_border::create(false);
    starbase_border::recreate();
    auto* border = static_cast<StarBaseBorderVisualizator*>(starbase_border::get());
    ASSERT_NE(border->getMeshSprite(1), nullptr);
    vary::update(1.0f / 30.0f);
    const int reachable = test::countScriptReachableSprites();
    const int before = Sprite::getNumObtained();
    EXPECT_EQ(test::destroyEverySpriteFromScript(), reachable);
    EXPECT_EQ(Sprite::getNumObtained(), before - 1) << "only the script's own free sprite goes";
    EXPECT_EQ(map::getTileCount(), 6);
    // The battle goes on: the border shows and fades, the effect ends, the logic steps; then the
    // scene takes its sprites away. Nothing freed is touched.
    starbase_border::show();
    for (int i = 0; i < 90; ++i)
        vary::update(1.0f / 30.0f);
    EXPECT_GT(steps.size(), 90u);
    starbase_border::destroy();
    map::destroySprites();
    vary::clearQueue(5);
    GameSprite::shutdown();
}

} // namespace map_tiles_test
