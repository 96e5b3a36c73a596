#include "native/tools/ref_count.h"

#include "tests/support/assert_capture.h"

#include <gtest/gtest.h>

namespace ref_count_test {

namespace {

// Counts its destructions instead of freeing itself, so the test can look at it afterwards.
struct Counted : RefCount {
    void destroy() override { ++destroyed; }
    int destroyed = 0;
};

// Frees itself, as real owners do.
struct Owned : RefCount {
    explicit Owned(int* destroyedFlag) : flag(destroyedFlag) {}
    void destroy() override {
        ++*flag;
        delete this;
    }
    int* flag;
};

TEST(RefCount, LastReleaseDestroysOnce) {
    Counted object;
    EXPECT_EQ(object.getRefCount(), 1);
    EXPECT_EQ(object.retain(), 2);
    EXPECT_EQ(object.release(), 1);
    EXPECT_EQ(object.destroyed, 0);
    EXPECT_EQ(object.release(), 0);
    EXPECT_EQ(object.destroyed, 1);
}

TEST(RefCount, ReleaseAtZeroAssertsAndDestroysNothing) {
    Counted object;
    object.release();
    test::AssertCapture asserts;
    EXPECT_EQ(object.release(), 0);
    EXPECT_TRUE(asserts.has("mRefCount > 0"));
    EXPECT_EQ(object.destroyed, 1);
    EXPECT_EQ(object.getRefCount(), 0);
}

TEST(RefCount, CopyStartsWithItsOwnCount) {
    Counted original;
    original.retain();
    Counted copy = original;
    EXPECT_EQ(copy.getRefCount(), 1);
    copy = original;
    EXPECT_EQ(copy.getRefCount(), 1);
    EXPECT_EQ(original.getRefCount(), 2);
}

TEST(SafeDestroy, DestroysWhateverTheCountAndClearsTheSlot) {
    Counted object;
    object.retain();
    Counted* slot = &object;
    safeDestroy(slot);
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(object.destroyed, 1);
    safeDestroy(slot); // empty: nothing
    EXPECT_EQ(object.destroyed, 1);
}

TEST(SafeRelease, GivesUpOnlyTheSlotsReference) {
    int destroyed = 0;
    Owned* shared = new Owned(&destroyed);
    shared->retain();
    Owned* slot = shared;
    safeRelease(slot);
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(shared->getRefCount(), 1);
    slot = shared;
    safeRelease(slot);
    EXPECT_EQ(slot, nullptr);
    EXPECT_EQ(destroyed, 1);
    safeRelease(slot);
    EXPECT_EQ(destroyed, 1);
}

} // namespace

} // namespace ref_count_test
