// The star base's objects that scripts reach attach to checked handles while they live, so a
// script's value of a removed object reads as destroyed, never as freed memory.
#include "native/core/object_handles.h"
#include "sources/gameapi/logic/dailyrewards/daily_rewards.h"
#include "sources/gameapi/logic/decoration/decoration.h"
#include "sources/gameapi/logic/duel/duel_info.h"
#include "sources/gameapi/logic/garbage/garbage.h"
#include "sources/gameapi/logic/heroes/hero.h"
#include "sources/gameapi/logic/heroes/heroes_inventory.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "tests/support/star_base_support.h"

#include <gtest/gtest.h>

#include <memory>

namespace script_handles_test {

using gameAPI::StarBase;
using luaKiv::ObjectHandle;
namespace pd = game_logic::profile_data;

class ScriptHandlesTest : public test::StarBaseFixture {};

// The object behind a type-erased owner that still deletes it as a T.
template <class T, class... Args> std::shared_ptr<void> owned(Args... args) {
    if constexpr (std::is_base_of_v<gameAPI::BaseObject, T>)
        return std::shared_ptr<T>(new T(args...), gameAPI::BaseObject::Release());
    else
        return std::shared_ptr<T>(new T(args...));
}

// Objects the star base owns: alive while it lives, dead with it.
TEST_F(ScriptHandlesTest, BaseObjectsResolveWhileTheirBaseLives) {
    StarBase* base = make(test::ProfileBuilder(pd::MODE_OWN).garbage(5).decoration(6).build());
    ASSERT_NE(base->getGarbageByUID(5), nullptr);
    ASSERT_NE(base->getDecoration(0), nullptr);
    const struct {
        const char* name;
        const void* object;
    } cases[] = {
        {"garbage", base->getGarbageByUID(5)},
        {"decoration", base->getDecoration(0)},
        {"daily rewards", base->getDailyRewards()},
    };
    std::vector<ObjectHandle> handles;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ObjectHandle handle = luaKiv::findObjectHandle(c.object);
        ASSERT_TRUE(handle.isSet());
        EXPECT_EQ(luaKiv::resolveHandle(handle), c.object);
        handles.push_back(handle);
    }
    mBase.reset();
    takeAsserts();
    for (size_t i = 0; i < handles.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(luaKiv::resolveHandle(handles[i]), nullptr);
    }
}

// Objects made on their own: a hero, a removed decoration and garbage, a duel's info.
TEST_F(ScriptHandlesTest, ObjectsMadeAndDestroyedAloneResolveOnlyWhileTheyLive) {
    const struct {
        const char* name;
        std::function<std::shared_ptr<void>()> make;
    } cases[] = {
        {"hero", [] { return owned<gameAPI::Hero>(nullptr); }},
        {"decoration", [] { return owned<gameAPI::Decoration>(3u, 1, nullptr, math::Vec2(1, 1)); }},
        {"garbage", [] { return owned<gameAPI::Garbage>(4u, 0, nullptr, math::Vec2(2, 2)); }},
        {"duel info", [] { return owned<gameAPI::DuelInfo>(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<void> object = c.make();
        const ObjectHandle handle = luaKiv::findObjectHandle(object.get());
        ASSERT_TRUE(handle.isSet());
        EXPECT_EQ(luaKiv::resolveHandle(handle), object.get());
        object.reset();
        EXPECT_EQ(luaKiv::resolveHandle(handle), nullptr);
    }
    takeAsserts();
}

} // namespace script_handles_test
