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
    const gameAPI::ObjectPtr<Placed> loadedOwner(new Placed(17, kOwner));
    Placed& loaded = *loadedOwner;
    const gameAPI::ObjectPtr<Placed> firstOwner(new Placed(0, kOwner));
    Placed& first = *firstOwner;
    const gameAPI::ObjectPtr<Placed> secondOwner(new Placed(0, kOwner));
    Placed& second = *secondOwner;
    EXPECT_EQ(loaded.getUID(), 17u);
    EXPECT_EQ(first.getUID(), 501u);
    EXPECT_EQ(second.getUID(), 502u);

    // A new star base seeds the counter again, whatever was generated before.
    BaseObjectUID::setLastUID(40);
    EXPECT_EQ(gameAPI::ObjectPtr<Placed>(new Placed(0, kOwner))->getUID(), 41u);
}

TEST(BaseObjectUIDTest, ANullOwnerAndAWrappedCounterAreReported) {
    test::AssertCapture capture;
    const gameAPI::ObjectPtr<Placed> orphanOwner(new Placed(3, nullptr));
    Placed& orphan = *orphanOwner;
    EXPECT_TRUE(capture.has("mStarBase != 0"));
    EXPECT_EQ(orphan.getStarBase(), nullptr);

    capture.clear();
    BaseObjectUID::setLastUID(UINT32_MAX);
    const gameAPI::ObjectPtr<Placed> wrappedOwner(new Placed(0, kOwner));
    Placed& wrapped = *wrappedOwner;
    EXPECT_EQ(wrapped.getUID(), 0u);
    EXPECT_TRUE(capture.has("mUID > 0"));
    for (const test::RaisedAssert& raised : capture.raised())
        EXPECT_FALSE(raised.fatal) << raised.expression << ": the last uid comes from the server";
    BaseObjectUID::setLastUID(0);
}

} // namespace base_object_test
