/*
 * Checks the base UpdateLogic without a map object: its defaults, handles that stop resolving when
 * their logic goes, and the report made when a logic is deleted directly while a call scope is
 * open.
 */
#include "sources/gameplay/update_logic/update_logic.h"

#include "native/core/call_gate.h"
#include "tests/support/assert_capture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace update_logic_test {

// Adds just the update method, so that the base can be created and its own behaviour seen.
class PlainLogic : public UpdateLogic {
public:
    bool update(float) override { return true; }
};

TEST(UpdateLogicTest, ABaseLogicIsOfTheOtherKindAndHasNoScriptObjectUntilInstalled) {
    PlainLogic logic;
    EXPECT_EQ(logic.getType(), UpdateLogic::ltOther);
    EXPECT_EQ(logic.getLuaObject().ref, -1);
    EXPECT_EQ(logic.getBuildingType(), -1);
    logic.setLuaObject(luaKiv::LuaRef{7});
    EXPECT_EQ(logic.getLuaObject().ref, 7);
}

TEST(UpdateLogicTest, AHandleResolvesUntilItsLogicGoesEvenWhenTheSlotIsReused) {
    auto first = std::make_unique<PlainLogic>();
    const LogicHandle handle = first->getHandle();
    EXPECT_EQ(logic_handles::resolve(handle), first.get());
    EXPECT_EQ(logic_handles::resolve(LogicHandle{}), nullptr);
    first.reset();
    EXPECT_EQ(logic_handles::resolve(handle), nullptr);
    PlainLogic second;
    // The new logic takes over the freed slot, so the slot number alone cannot tell the two apart;
    // the old handle must still resolve to null.
    EXPECT_EQ(second.getHandle().slot, handle.slot);
    EXPECT_EQ(logic_handles::resolve(handle), nullptr);
    EXPECT_EQ(logic_handles::resolve(second.getHandle()), &second);
}

// A logic goes through its map object; a direct delete under a call skipped its end and is
// reported, at once or inside the walk it is not.
TEST(UpdateLogicTest, ADirectDeleteUnderACallIsReported) {
    test::AssertCapture capture;
    delete new PlainLogic;
    // With no call scope open, a direct delete raises no report.
    EXPECT_EQ(capture.count(), 0u);
    {
        const luaKiv::CallScope call;
        // Handing the object to deleteLater is the accepted way under a call.
        luaKiv::deleteLater(static_cast<UpdateLogic*>(new PlainLogic));
        EXPECT_EQ(capture.count(), 0u);
        delete new PlainLogic;
#ifndef NDEBUG
        EXPECT_EQ(capture.expressions(),
                  std::vector<std::string>{"object freed under a call instead of ended"});
#endif
    }
    // Read after the scope has closed, so the deferred delete must not have added a second report.
    // The bound also holds in builds with NDEBUG.
    EXPECT_LE(capture.count(), 1u);
}

} // namespace update_logic_test
