#include "native/math/rect.h"

#include "tests/support/assert_capture.h"

#include <gtest/gtest.h>

namespace rect_test {

TEST(Rect, ConstructorKeepsValuesAsGiven) {
    const math::TRect r(math::Vec2(10, 20), math::Vec2(-5, 30));
    EXPECT_EQ(r.x, 10);
    EXPECT_EQ(r.y, 20);
    EXPECT_EQ(r.w, -5);
    EXPECT_EQ(r.h, 30);
}

TEST(Rect, ContainsExcludesTheFarEdges) {
    const math::TRect r(math::Vec2(10, 20), math::Vec2(30, 40));
    struct Case {
        math::Vec2 p;
        bool inside;
    };
    const Case cases[] = {
        {{10, 20}, true},  {{39.9f, 59.9f}, true}, {{40, 20}, false},
        {{10, 60}, false}, {{9.9f, 30}, false},    {{20, 19.9f}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(r.contains(c.p), c.inside) << c.p.x << "," << c.p.y;
    const math::TRect empty(math::Vec2(0, 0), math::Vec2(0, 0));
    EXPECT_FALSE(empty.contains(math::Vec2(0, 0)));
}

TEST(Rect, InflateGrowsOnAllSides) {
    math::TRect r(math::Vec2(10, 20), math::Vec2(30, 40));
    r.inflate(5, -10);
    EXPECT_EQ(r.x, 5);
    EXPECT_EQ(r.y, 30);
    EXPECT_EQ(r.w, 40);
    EXPECT_EQ(r.h, 20);
    r.inflate(0, -10); // down to zero height is allowed
    EXPECT_EQ(r.h, 0);
}

TEST(Rect, InflateToNegativeSizeIsReportedAndStillApplied) {
    test::AssertCapture asserts;
    math::TRect r(math::Vec2(0, 0), math::Vec2(10, 10));
    r.inflate(-6, 0);
    EXPECT_TRUE(asserts.has("w + 2*dx >= 0 && h + 2*dy >= 0"));
    EXPECT_EQ(r.x, 6);
    EXPECT_EQ(r.w, -2);
}

} // namespace rect_test
