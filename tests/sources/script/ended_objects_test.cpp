// Objects that a script ends are never named by a script handle again: between the end and the
// free at the safe point no attach (a copy naming its base, a push) gives them a handle, a base's
// member parts end with it, and the free leaves neither a live slot nor an end mark.
#include "tests/sources/script/script_objects_fixture.h"

#include "native/core/call_gate.h"
#include "native/core/object_handles.h"
#include "native/lua/script_gamesprite.h"
#include "sources/gameapi/logic/buildings/building_lua.h"
#include "sources/gameapi/logic/events/game_api_event_handler.h"
#include "sources/gameapi/logic/starbase/star_base_lua.h"
#include "sources/gameapi/profile/profile.h"
#include "sources/gameplay/map/game_lua_object.h"
#include "sources/gameplay/map/map_lua.h"

#include <functional>
#include <string>

namespace ended_objects_test {

using gameAPI::StarBase;

class EndedObjectsTest : public test::ScriptObjectsFixture {
protected:
    void TearDown() override {
        map::shutdown();
        pathfinder::shutdown();
        gameAPI::profile::releaseStarBase();
        ScriptObjectsFixture::TearDown();
    }

    // The fixture's base, current and owned by the profile as a loaded one is, with the Lua table
    // `handler` as its event handler.
    StarBase* currentBase() {
        StarBase* base = seedStarBase();
        if (!base) return nullptr;
        mBase.release();
        EXPECT_TRUE(run("handler = {}"));
        lua_State* L = luaKiv::getLuaState();
        auto* handler = new GameAPIEventHandler();
        lua_getglobal(L, "handler");
        handler->setHandlerRef(luaKiv::fromLua<luaKiv::LuaRef>(L, -1));
        lua_pop(L, 1);
        base->setEventHandler(handler);
        luaKiv::toLua(L, base);
        lua_setglobal(L, "base");
        return base;
    }

    // The object of the userdata in the global, null for anything else.
    static void* objectOf(const char* global) {
        lua_State* L = luaKiv::getLuaState();
        lua_getglobal(L, global);
        const luaKiv::LuaPtrContainer* container = luaKiv::toContainer(L, -1);
        void* object = container ? container->get() : nullptr;
        lua_pop(L, 1);
        return object;
    }
};

// A handler run inside a bound call (a surface's payment) asks for another base, which releases
// this one, then asks the base's attack info it held for its heroes. The attack info ended with
// its base: the call hands out nothing that could name the base after its free. An inventory copy
// taken before the release no longer finds the base.
TEST_F(EndedObjectsTest, APartHeldPastItsBasesReleaseHandsOutNothingThatNamesTheBase) {
    ASSERT_NE(currentBase(), nullptr);
    ASSERT_TRUE(run(R"(
        attack = base:getAttackInfoPtr()
        heldCopy = attack:getHeroesInventory()
        function handler:onCrystalsChange()
            if released then return end
            released = requestGuestStarBase('p2')
            copy = attack:getHeroesInventory()
        end
        local surfaces = base:getSurfacesPtr()
        for surface = 0, 15 do
            if surfaces:canPurchase(surface) then
                purchased = surfaces:purchase(surface)
                break
            end
        end
    )"));
    ASSERT_TRUE(run("assert(released, 'the handler asked for another base')"));
    ASSERT_TRUE(run(R"(
        copySlot = copy and copy:getFreeAttackerSlot() -- the base was freed at the safe point
        heldSlot = heldCopy:getFreeAttackerSlot()
        assert(copy == nil, 'the ended attack info handed out its heroes')
    )"));
    ASSERT_TRUE(run("assert(heldSlot == -1, tostring(heldSlot))"));
    ASSERT_TRUE(run("assert(attack:getHeroesInventory() == nil)"));
}

// An object ended under a call gets no handle again until its free, neither from attachObject nor
// from a push (nil for scripts); after the safe point no slot and no end mark names its address.
TEST_F(EndedObjectsTest, AnEndedObjectIsNeverAttachedAgainAndItsFreeLeavesNothing) {
    StarBase* base = currentBase();
    ASSERT_NE(base, nullptr);
    seedEntity();
    seedSprites();
    map::init();
    pathfinder::init(84, 84, false);
    ASSERT_TRUE(run(R"(
        function LuaCreateGameObject(typeName, native) return {typeName = typeName, native = native} end
        endedSprite = GameSprite_createFromSprite(Sprite:create(Material:get('script_white'), 0))
        endedMapObject = createGameObject('ended')
    )"));
    gameAPI::Building* building = gameAPI::Building::createByType(gameAPI::Building::btTitanStorage, 0, base);
    ASSERT_NE(building, nullptr);
    auto* sprite = static_cast<GameSprite*>(objectOf("endedSprite"));
    auto* mapObject = static_cast<GameLuaObject*>(objectOf("endedMapObject"));
    ASSERT_NE(sprite, nullptr);
    ASSERT_NE(mapObject, nullptr);
    lua_State* L = luaKiv::getLuaState();
    const struct {
        const char* name;
        void* object;
        std::function<void()> end;
        std::function<void()> push;
    } cases[] = {
        {"building", building, [=] { gameAPI::Building::destroy(building); },
         [=] { luaKiv::toLua(L, building); }},
        {"game sprite", sprite, [=] { sprite->destroy(); }, [=] { luaKiv::toLua(L, sprite); }},
        {"map object", mapObject, [=] { mapObject->destroy(); }, [=] { luaKiv::toLua(L, mapObject); }},
        {"star base", base, [=] { StarBase::release(base); }, [=] { luaKiv::toLua(L, base); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            const luaKiv::CallScope call; // a script's call: the free waits for its end
            c.push();
            EXPECT_FALSE(lua_isnil(L, -1));
            lua_pop(L, 1);
            c.end();
            EXPECT_FALSE(luaKiv::attachObject(c.object).isSet());
            c.push();
            EXPECT_TRUE(lua_isnil(L, -1));
            lua_pop(L, 1);
            EXPECT_FALSE(luaKiv::attachObject(c.object).isSet());
        }
        EXPECT_FALSE(luaKiv::findObjectHandle(c.object).isSet());
        EXPECT_FALSE(luaKiv::isObjectEnded(c.object));
    }
    takeAsserts(); // the ended objects' pushes are reported in Debug builds
}

} // namespace ended_objects_test
