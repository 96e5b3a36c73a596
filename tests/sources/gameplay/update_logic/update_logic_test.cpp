#include "sources/gameplay/update_logic/update_logic.h"

#include <gtest/gtest.h>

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

} // namespace update_logic_test
