#include "sources/gameplay/map/game_lua_object.h"

#include <gtest/gtest.h>

#include "native/lua/binding.h"
#include "tests/sources/gameplay/map/map_fixture.h"
#include "tests/support/log_capture.h"

namespace logic_factory_test {

// A logic that counts its steps and reads its map object's position.
class ProbeLogic : public UpdateLogic {
public:
    explicit ProbeLogic(GamePosition* position) : mPosition(position) {}
    bool update(float) override {
        ++mSteps;
        return true;
    }
    int getSteps() const { return mSteps; }
    int getSize() const { return mPosition->getSize(); }

private:
    GamePosition* mPosition;
    int mSteps = 0;
};

} // namespace logic_factory_test

KIV_LUA_CLASS(logic_factory_test::ProbeLogic, "ProbeLogic");
KIV_LUA_REGISTER_CLASS(logic_factory_test::ProbeLogic);
KIV_LUA_METHOD(logic_factory_test::ProbeLogic, getSteps, &logic_factory_test::ProbeLogic::getSteps);
KIV_LUA_METHOD(logic_factory_test::ProbeLogic, getSize, &logic_factory_test::ProbeLogic::getSize);

namespace logic_factory_test {

using test::MapFixture;

TEST_F(MapFixture, ASecondFactoryCallLeavesTheFirstLogicsScriptValueDestroyed) {
    GameLuaObject* object = map::createGameObject("tower");
    object->getGamePosition()->setSize(3);
    ProbeLogic* first = object->createUpdateLogic<ProbeLogic>(object->getGamePosition());
    EXPECT_EQ(object->getUpdateLogic(), first);
    EXPECT_EQ(first->getLuaObject(), object->getLuaObj());
    lua_State* L = luaKiv::getLuaState();
    luaKiv::toLua(L, first);
    lua_setglobal(L, "first");
    object->update(0.05f);
    ASSERT_TRUE(run("assert(first:getSteps() == 2 and first:getSize() == 3)"));

    ProbeLogic* second = object->createUpdateLogic<ProbeLogic>(object->getGamePosition());
    luaKiv::toLua(L, second);
    lua_setglobal(L, "second");
    test::LogCapture log;
    ASSERT_TRUE(run(R"(
        assert(first:getSteps() == nil)
        assert(second:getSteps() == 0 and second:getSize() == 3)
    )"));
    EXPECT_EQ(log.countOf("luaL_ProbeLogic method called without a live object"), 1u);
    // The map object's removal takes its logic's script value with it.
    object->removeSelf();
    ASSERT_TRUE(run("assert(second:getSteps() == nil)"));
}

} // namespace logic_factory_test
