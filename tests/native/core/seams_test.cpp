// The seam registry: rows in name order, and a seam reached empty reported once per start, only
// while its filler stands, never for a seam nothing fills.
#include "native/core/seams.h"

#include "tests/support/assert_capture.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace seams_test {
namespace {

bool gFilled = false;
KIV_SEAM(kSceneRow, {"zz_test::setSceneHook", seams::kProgram, seams::kScene, "the test's scene",
                     [] { return gFilled; }});
KIV_SEAM(kEmptyRow, {"zz_test::setStoreHook", seams::kNone, seams::kScene, "no store in the test",
                     [] { return false; }});

class SeamsTest : public ::testing::Test {
protected:
    void SetUp() override { seams::resetStart(); }
    void TearDown() override { seams::resetStart(); }
};

TEST_F(SeamsTest, RowsAreFoundByNameInNameOrder) {
    const seams::Seam* scene = seams::find("zz_test::setSceneHook");
    ASSERT_NE(scene, nullptr);
    EXPECT_STREQ(scene->by, "the test's scene");
    gFilled = true;
    EXPECT_TRUE(scene->filled());
    gFilled = false;
    EXPECT_EQ(seams::find("zz_test::setNothing"), nullptr);
    ASSERT_GE(seams::count(), 2);
    for (int i = 1; i < seams::count(); ++i)
        EXPECT_LT(std::strcmp(seams::at(i - 1)->name, seams::at(i)->name), 0) << seams::at(i)->name;
    EXPECT_EQ(seams::at(-1), nullptr);
    EXPECT_EQ(seams::at(seams::count()), nullptr);
}

// Reached many times, a seam is told of once a start; while its filler does not stand, and for a
// seam nothing fills, not at all.
TEST_F(SeamsTest, AnEmptySeamIsReportedOncePerStartWhileItsFillerStands) {
    test::AssertCapture asserts;
    test::LogCapture log;
    const std::string line =
        "The seam 'zz_test::setSceneHook' is empty where the test's scene should fill it";
    EXPECT_FALSE(seams::reachedEmpty(kSceneRow)) << "no scene stands";
    seams::setStanding(seams::kScene, true);
    EXPECT_FALSE(seams::reachedEmpty(kSceneRow)) << "the scene stands outside the program's start";
    seams::setStanding(seams::kStart, true);
    EXPECT_TRUE(seams::reachedEmpty(kSceneRow));
    for (int i = 0; i < 50; ++i)
        EXPECT_FALSE(seams::reachedEmpty(kSceneRow));
    EXPECT_FALSE(seams::reachedEmpty(kEmptyRow));
    EXPECT_EQ(log.countOf(line), 1u);
    EXPECT_EQ(log.countOf("zz_test::setStoreHook"), 0u);
#ifndef NDEBUG
    EXPECT_EQ(asserts.expressions(), std::vector<std::string>{"zz_test::setSceneHook"});
#else
    EXPECT_TRUE(asserts.expressions().empty());
#endif
    seams::setStanding(seams::kScene, false);
    EXPECT_FALSE(seams::reachedEmpty(kSceneRow));
    // A new start tells again.
    seams::resetStart();
    EXPECT_FALSE(seams::isStanding(seams::kScene));
    seams::setStanding(seams::kStart, true);
    seams::setStanding(seams::kScene, true);
    EXPECT_TRUE(seams::reachedEmpty(kSceneRow));
    EXPECT_EQ(log.countOf(line), 2u);
}

} // namespace
} // namespace seams_test
