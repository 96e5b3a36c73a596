// The owner of a visited base: loaded only on a guest base, read by resource type.
#include "proto/player_info.pb.h"
#include "sources/gameapi/logic/guest/guest_info.h"
#include "tests/support/star_base_support.h"

namespace guest_info_test {

using gameAPI::GuestInfo;
using test::ProfileBuilder;
namespace pd = game_logic::profile_data;
using Asserts = std::vector<std::string>;

// Adds nothing to the base fixture. The tests build a profile, turn it into a base with make() and
// drain the recorded assertions with takeAsserts(), so a comparison sees only what was reported
// since the last drain.
class GuestInfoTest : public test::StarBaseFixture {};

TEST_F(GuestInfoTest, TheVisitedOwnerIsReadByResourceType) {
    ProfileBuilder builder(pd::MODE_GUEST);
    builder.modeRecords();
    auto* owner = builder.edit().mutable_guest_mode_data()->mutable_player_info();
    owner->set_crystals(33);
    const struct {
        game_logic::resources::ResourcesType wire;
        uint32_t count, capacity;
    } stock[] = {{game_logic::resources::TITAN, 10, 100}, {game_logic::resources::ANTIMATTER, 3, 30}};
    // Count and capacity travel in separate lists whose entries carry their own type, so each
    // resource is added to both. Type 1 gets no record, which the table below expects to read as 0
    // of 0 without an assertion.
    for (const auto& s : stock) {
        auto* resource = owner->add_resources();
        resource->set_type(s.wire);
        resource->set_count(s.count);
        auto* capacity = owner->add_resources_max_count();
        capacity->set_type(s.wire);
        capacity->set_max_count(s.capacity);
    }
    GuestInfo* guest = make(builder.build())->getGuestInfo();
    // Drops whatever building the base reported, or the first row below would be compared with it
    // too.
    takeAsserts();
    EXPECT_TRUE(guest->isLoaded());
    EXPECT_EQ(guest->getGuestCrystals(), 33);
    const struct {
        int type;
        int count, capacity;
        Asserts asserts;
    } cases[] = {
        {0, 10, 100, {}},
        {1, 0, 0, {}},
        {2, 3, 30, {}},
        {3, -1, -1, {"resourceType < numResourceTypes", "resourceType < numResourceTypes"}},
        {-1, -1, -1, {"resourceType < numResourceTypes", "resourceType < numResourceTypes"}},
    };
    // Valid types are 0 to 2. For 3 and -1 both getters answer -1 and each reports the bound
    // itself, hence the same text twice in a row's list.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(guest->getGuestResources(c.type), c.count);
        EXPECT_EQ(guest->getGuestResourcesCapacity(c.type), c.capacity);
        EXPECT_EQ(takeAsserts(), c.asserts);
    }
}

TEST_F(GuestInfoTest, OnlyAGuestBaseLoadsAnOwner) {
    GuestInfo* own = make(ProfileBuilder(pd::MODE_OWN).build())->getGuestInfo();
    EXPECT_FALSE(own->isLoaded());
    EXPECT_EQ(own->getGuestCrystals(), 0);
    pd::GuestModeData data;
    data.mutable_player_info()->set_crystals(5);
    // A valid record is still refused on an own base, and the crystals stay 0 instead of becoming
    // 5.
    EXPECT_FALSE(own->load(&data));
    EXPECT_EQ(own->getGuestCrystals(), 0);
    EXPECT_EQ(takeAsserts(), Asserts{"mStarBase && mStarBase->getMode() == StarBase::modeGuest"});
    ProfileBuilder builder(pd::MODE_GUEST);
    builder.modeRecords();
    GuestInfo* guest = make(builder.build())->getGuestInfo();
    takeAsserts();
    EXPECT_FALSE(guest->load(nullptr));
    EXPECT_EQ(takeAsserts(), Asserts{"info && mStarBase"});
    // The refused null load leaves the object usable: the same guest then accepts a record passed
    // to it directly.
    EXPECT_TRUE(guest->load(&data));
    EXPECT_EQ(guest->getGuestCrystals(), 5);
}

} // namespace guest_info_test
