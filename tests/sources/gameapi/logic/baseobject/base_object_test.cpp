#include "sources/gameapi/logic/baseobject/base_object.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "tests/support/assert_capture.h"

namespace base_object_test {

using gameAPI::BaseObjectUID;
using gameAPI::StarBase;

// Any non-null owner will do: the roots only keep the pointer.
StarBase* const kOwner = reinterpret_cast<StarBase*>(alignof(void*));

class Placed : public BaseObjectUID {
public:
    Placed(uint32_t uid, StarBase* starBase) : BaseObjectUID(uid, starBase) {}
    int getObjectType() const override { return otDecoration; }
    bool hasDrone() const override { return false; }
    int droneUID() const override { return -1; }
};

TEST(BaseObjectUIDTest, RecordUidsAreKeptAndNewObjectsCountOnFromTheSeed) {
    BaseObjectUID::setLastUID(500);
    Placed loaded(17, kOwner);
    Placed first(0, kOwner);
    Placed second(0, kOwner);
    EXPECT_EQ(loaded.getUID(), 17u);
    EXPECT_EQ(first.getUID(), 501u);
    EXPECT_EQ(second.getUID(), 502u);

    // A new star base seeds the counter again, whatever was generated before.
    BaseObjectUID::setLastUID(40);
    EXPECT_EQ(Placed(0, kOwner).getUID(), 41u);
}

TEST(BaseObjectUIDTest, ANullOwnerAndAWrappedCounterAreReported) {
    test::AssertCapture capture;
    Placed orphan(3, nullptr);
    EXPECT_TRUE(capture.has("mStarBase != 0"));
    EXPECT_EQ(orphan.getStarBase(), nullptr);

    capture.clear();
    BaseObjectUID::setLastUID(UINT32_MAX);
    Placed wrapped(0, kOwner);
    EXPECT_EQ(wrapped.getUID(), 0u);
    EXPECT_TRUE(capture.has("mUID > 0"));
    for (const test::RaisedAssert& raised : capture.raised())
        EXPECT_FALSE(raised.fatal) << raised.expression << ": the last uid comes from the server";
    BaseObjectUID::setLastUID(0);
}

} // namespace base_object_test
