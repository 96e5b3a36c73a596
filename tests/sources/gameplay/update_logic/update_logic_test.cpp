#include "sources/gameplay/update_logic/update_logic.h"

#include <gtest/gtest.h>

#include <memory>

namespace update_logic_test {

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
    EXPECT_EQ(second.getHandle().slot, handle.slot);
    EXPECT_EQ(logic_handles::resolve(handle), nullptr);
    EXPECT_EQ(logic_handles::resolve(second.getHandle()), &second);
}

} // namespace update_logic_test
