// The effect functions run from effect_functions_test.lua: values reach the effects in their
// order, refused arguments give nil, owned effects stay with their owner, ranges are re-timed.
#include "tests/sources/tools/lua_support/effects_script_fixture.h"

namespace effect_functions_test {

using EffectFunctionsTest = test::EffectScriptFixture;

TEST_F(EffectFunctionsTest, ScriptTableOfFactoriesRefusalsAndRetiming) {
    ASSERT_TRUE(runFile("tests/sources/tools/lua_support/effect_functions_test.lua"));
    EXPECT_EQ(failures(), "");
    // Refused re-timings report without stopping: nil and the kinds without a range.
    EXPECT_TRUE(mAsserts->has("affector"));
    EXPECT_TRUE(mAsserts->has("!\"Invalid affector type\""));
    for (const test::RaisedAssert& raised : mAsserts->raised())
        EXPECT_FALSE(raised.fatal) << raised.expression;
}

} // namespace effect_functions_test
