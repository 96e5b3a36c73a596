/*
 * Drives two entities from Lua chunks and checks the outcome on the native objects, at times also
 * through what the script reads back. The fixture brings up events, the renderer and the script
 * state, then publishes both entities as globals, and teardown releases the entities before the
 * model they share.
 */
#include "native/lua/script_entity.h"

#include "native/core/event.h"
#include "native/core/memory.h"
#include "native/graphics/3d/anim/anim.h"
#include "native/graphics/3d/model.h"
#include "native/graphics/render.h"
#include "native/graphics/render/dx9/d3d9_recorder.h"
#include "tests/native/lua/lua_fixture.h"
#include "tests/support/log_capture.h"

namespace script_entity_test {

// A hero of two joints with the clips "idle" and "walk", a weapon on its second joint, both
// reachable from the script as globals.
class ScriptEntity : public test::LuaFixture {
protected:
    void SetUp() override {
        LuaFixture::SetUp();
        event::init();
        ASSERT_TRUE(Render::init(raDirectX9));
        createState();
        Joint joints[2];
        joints[1].parent = 0;
        model = Model::create("hero", nullptr, joints, 2);
        // The clips go in as "walk" then "idle", yet the tests find "idle" under 0 and "walk"
        // under 1: the numbers follow the names, not the order of adding.
        for (const char* name : {"walk", "idle"}) {
            JointPose* frames = static_cast<JointPose*>(kiv_malloc(sizeof(JointPose) * 2));
            frames[0] = frames[1] = JointPose{};
            Anim* anim = Anim::create(name, 1, 2, frames, 24);
            model->addAnim(anim);
            anim->release();
        }
        hero = Entity::create(model, "hero", kNoRenderList);
        weapon = Entity::create(model, "weapon", kNoRenderList);
        lua_State* L = luaKiv::getLuaState();
        luaKiv::toLua(L, hero);
        lua_setglobal(L, "hero");
        luaKiv::toLua(L, weapon);
        lua_setglobal(L, "weapon");
    }
    void TearDown() override {
        // ARemovedEntityIsRefused sets weapon to null after removing it, so teardown then passes
        // null for it and not a stale pointer.
        Entity::remove(hero);
        Entity::remove(weapon);
        model->release();
        Render::shutdown();
        event::shutdown();
        dx9::recorder::reset();
        LuaFixture::TearDown();
    }

    Model* model = nullptr;
    Entity* hero = nullptr;
    Entity* weapon = nullptr;
};

TEST_F(ScriptEntity, MethodsReachTheEntity) {
    // The first argument is the clip and the second the channel: play(1, 0, 0) puts "walk" on
    // channel 0.
    ASSERT_TRUE(run("hero:play(1, 0, 0) hero:play(0, 1, 0.5)")) << mLastError;
    EXPECT_STREQ(hero->getChannel(0)->tracks[0].anim->getName(), "walk");
    EXPECT_STREQ(hero->getChannel(1)->tracks[0].anim->getName(), "idle");
    // The 1 is the clip again, not a channel: "walk" plays on channel 0, so that track changes.
    ASSERT_TRUE(run("hero:setAnimLoop(1, true) hero:setAnimSpeedCoef(1, -2)")) << mLastError;
    EXPECT_TRUE(hero->getChannel(0)->tracks[0].loop);
    EXPECT_EQ(hero->getChannel(0)->tracks[0].speed, -2.0f);
    ASSERT_TRUE(run("hero:stop(1, 0)")) << mLastError;
    EXPECT_EQ(hero->getChannel(0)->tracks[0].anim, nullptr);
    ASSERT_TRUE(run("hero:setColor(0.5, 0.25, 1, 0.75)")) << mLastError;
    EXPECT_EQ(hero->getColor(), glm::vec4(0.5f, 0.25f, 1.0f, 0.75f));
    EXPECT_EQ(eval("hero:isHidden()"), "false");
    ASSERT_TRUE(run("hero:setHidden(true)")) << mLastError;
    EXPECT_TRUE(hero->isHidden());
    EXPECT_EQ(eval("hero:isHidden()"), "true");
}

TEST_F(ScriptEntity, ParentsAndNamesAlongTheChain) {
    ASSERT_TRUE(run("weapon:setParent(hero, 1)")) << mLastError;
    EXPECT_EQ(weapon->getParent(), hero);
    EXPECT_EQ(weapon->getParentJoint(), 1);
    EXPECT_EQ(eval("hero:GetEntityByName('weapon') == weapon"), "false"); // a new userdata per push
    EXPECT_EQ(eval("hero:GetEntityByName('weapon'):isHidden()"), "false");
    EXPECT_EQ(eval("hero:GetEntityByName('shield')"), "nil");
    // A nil parent detaches the weapon.
    ASSERT_TRUE(run("weapon:setParent(nil, 0)")) << mLastError;
    EXPECT_EQ(weapon->getParent(), nullptr);
}

TEST_F(ScriptEntity, ARemovedEntityIsRefused) {
    // The Lua global outlives the entity. The later call through it logs a line and raises no
    // error, so run still returns true.
    Entity::remove(weapon);
    weapon = nullptr;
    test::LogCapture log;
    EXPECT_TRUE(run("weapon:setHidden(true)")) << mLastError;
    EXPECT_TRUE(log.contains("luaL_Entity method called without a live object"));
    EXPECT_FALSE(hero->isHidden());
}

} // namespace script_entity_test
