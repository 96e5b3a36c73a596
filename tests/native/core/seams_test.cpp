// The seam registry: each slot's rows in name order, filled by what the slot holds, gone with the
// slot; a seam reached empty reported once per start, only while its filler stands, never for a
// seam nothing fills.
#include "native/core/seams.h"

#include "tests/support/assert_capture.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <optional>
#include <string>

namespace seams_test {
namespace {

void routine() {}
int otherRoutine(int value) {
    return value;
}

seams::Slot<void (*)()> gScene({"zz_test::setSceneHook", seams::kProgram, seams::kScene, "the test's scene"});
seams::Slot<void (*)()> gStore({"zz_test::setStoreHook", seams::kNone, seams::kScene,
                                "no store in the test"});
const seams::Row& kSceneRow = *gScene.row();
const seams::Row& kEmptyRow = *gStore.row();

struct Table {
    void (*first)() = nullptr;
    int (*second)(int) = nullptr;
};

class SeamsTest : public ::testing::Test {
protected:
    void SetUp() override { seams::resetStart(); }
    void TearDown() override { seams::resetStart(); }
};

TEST_F(SeamsTest, RowsAreFoundByNameInNameOrder) {
    const seams::Row* scene = seams::find("zz_test::setSceneHook");
    ASSERT_EQ(scene, &kSceneRow);
    EXPECT_STREQ(scene->seam().by, "the test's scene");
    EXPECT_FALSE(scene->filled());
    gScene = &routine;
    EXPECT_TRUE(scene->filled());
    EXPECT_TRUE(bool(gScene));
    gScene = nullptr;
    EXPECT_FALSE(scene->filled());
    EXPECT_EQ(seams::find("zz_test::setNothing"), nullptr);
    ASSERT_GE(seams::count(), 2);
    for (int i = 1; i < seams::count(); ++i)
        EXPECT_LT(std::strcmp(seams::at(i - 1)->seam().name, seams::at(i)->seam().name), 0)
            << seams::at(i)->seam().name;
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
    EXPECT_FALSE(seams::reachedEmpty(&kSceneRow)) << "no scene stands";
    seams::setStanding(seams::kScene, true);
    EXPECT_FALSE(seams::reachedEmpty(&kSceneRow)) << "the scene stands outside the program's start";
    seams::setStanding(seams::kStart, true);
    EXPECT_TRUE(seams::reachedEmpty(&kSceneRow));
    for (int i = 0; i < 50; ++i)
        EXPECT_FALSE(seams::reachedEmpty(&kSceneRow));
    EXPECT_FALSE(gStore.reachedEmpty());
    EXPECT_EQ(log.countOf(line), 1u);
    EXPECT_EQ(log.countOf("zz_test::setStoreHook"), 0u);
#ifndef NDEBUG
    EXPECT_EQ(asserts.expressions(), std::vector<std::string>{"zz_test::setSceneHook"});
#else
    EXPECT_TRUE(asserts.expressions().empty());
#endif
    seams::setStanding(seams::kScene, false);
    EXPECT_FALSE(seams::reachedEmpty(&kSceneRow));
    // A new start tells again.
    seams::resetStart();
    EXPECT_FALSE(seams::isStanding(seams::kScene));
    seams::setStanding(seams::kStart, true);
    seams::setStanding(seams::kScene, true);
    EXPECT_TRUE(seams::reachedEmpty(&kSceneRow));
    EXPECT_EQ(log.countOf(line), 2u);
}

// What tells each kind of slot filled: a routine or a pointer while it holds one, a slot with the
// program's own default while it holds another, a list while any entry holds one, a table set as a
// whole by its test, a table of entries entry by entry. A slot's rows go with it.
const int kDefault = 0, kOther = 1;
struct Slots {
    seams::Slot<const int*> pointer{{"zz_test::pointer", seams::kNone, seams::kStart, "a test"},
                                    &kDefault,
                                    [](const int* const& held) { return held != &kDefault; }};
    seams::Slot<std::array<void (*)(), 3>> list{{"zz_test::list", seams::kNone, seams::kStart, "a test"}};
    seams::Slot<std::function<int(int)>> function{
        {"zz_test::function", seams::kNone, seams::kStart, "a test"}};
    seams::Slot<Table> whole{{"zz_test::whole", seams::kNone, seams::kStart, "a test"},
                             [](const Table& table) { return table.second != nullptr; }};
    seams::Slot<Table> entries{{{{"zz_test::Table::first", seams::kNone, seams::kStart, "a test"},
                                 [](const Table& table) { return table.first != nullptr; }},
                                {{"zz_test::Table::second", seams::kNone, seams::kStart, "a test"},
                                 [](const Table& table) { return table.second != nullptr; }}}};
};
// Static storage, as every slot's; made and destroyed by the test.
std::optional<Slots> gSlots;
constexpr const char* kSlotNames[] = {"zz_test::pointer", "zz_test::list",         "zz_test::function",
                                      "zz_test::whole",   "zz_test::Table::first", "zz_test::Table::second"};

TEST_F(SeamsTest, EachSlotTellsFilledByWhatItHolds) {
    Slots& slots = gSlots.emplace();
    const auto filled = [](const char* name) {
        const seams::Row* row = seams::find(name);
        EXPECT_NE(row, nullptr) << name;
        return row && row->filled();
    };
    for (const char* name : kSlotNames)
        EXPECT_FALSE(filled(name)) << name;
    EXPECT_EQ(*slots.pointer, kDefault);
    slots.pointer = &kOther;
    slots.list[2] = &routine;
    slots.function = [](int value) { return value + 1; };
    slots.whole = Table{&routine, nullptr};
    slots.entries->second = &otherRoutine;
    EXPECT_TRUE(filled("zz_test::pointer"));
    EXPECT_TRUE(filled("zz_test::list"));
    EXPECT_TRUE(filled("zz_test::function"));
    EXPECT_EQ(slots.function(41), 42);
    EXPECT_FALSE(filled("zz_test::whole")) << "its test reads the second entry";
    EXPECT_FALSE(filled("zz_test::Table::first"));
    EXPECT_TRUE(filled("zz_test::Table::second"));
    EXPECT_EQ(slots.entries->second(7), 7);
    EXPECT_EQ(slots.pointer.exchange(&kDefault), &kOther);
    EXPECT_FALSE(filled("zz_test::pointer"));
    gSlots.reset();
    for (const char* name : kSlotNames)
        EXPECT_EQ(seams::find(name), nullptr) << name << " outlived its slot";
}

// A slot of a routine that a static initialiser filled before the slot was made keeps it.
void (*gEarlyFill)() = &routine;
seams::Slot<void (*)()>& earlySlot();
const bool kFilledEarly = (earlySlot() = gEarlyFill, true);
seams::Slot<void (*)()> gEarly({"zz_test::early", seams::kNone, seams::kStart, "a test"});
seams::Slot<void (*)()>& earlySlot() {
    return gEarly;
}

TEST_F(SeamsTest, ASlotFilledBeforeItWasMadeKeepsWhatItHolds) {
    ASSERT_TRUE(kFilledEarly);
    EXPECT_EQ(gEarly.get(), &routine);
    EXPECT_TRUE(seams::find("zz_test::early")->filled());
}

} // namespace
} // namespace seams_test
