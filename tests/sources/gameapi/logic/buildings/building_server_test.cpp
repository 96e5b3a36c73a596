/*
 * Checks that buying a building on an own base reaches the receiving side as two ordered actions.
 * The fixture first rewrites the level, capacity and limit configuration, then the test builds a
 * profile, makes the base from it and buys one titan storage. Cost and uid are checked on the base
 * before the queued actions are sent and read back.
 */
#include "proto/user_actions.pb.h"
#include "sources/gameapi/logic/buildings/building_kinds.h"
#include "tests/sources/gameapi/logic/server_actions_fixture.h"

#include <string>
#include <vector>

namespace building_server_test {

using gameAPI::Building;
namespace pd = game_logic::profile_data;

// A purchase on an own base travels to the game-server stand-in as the server reads it.
class BuildingServerTest : public test::ServerActionsFixture {
protected:
    void SetUp() override {
        ServerActionsFixture::SetUp();
        // A titan storage costs 100 titan and takes a minute; three may stand. The headquarters holds 5000.
        plist::Elem storage = test::installBuildingLevels(3, 500).getElement("titan_storage");
        plist::Elem first = storage.getElementAt(0);
        first.addInt("cost", 100);
        first.addString("cost_resource", "titan");
        first.addString("build_time", "1m");
        plist::Elem hqLevel =
            config::get(config::getIndexByName("mining")).getElement("headquarters").getElementAt(1);
        // The old capacity is removed first so that the level holds a single entry under that key.
        hqLevel.removeElement("capacity");
        hqLevel.addInt("capacity", 5000);
        plist::Element* limits = plist::Element::create(plist::tDict, nullptr, nullptr);
        plist::Elem byHq = plist::Elem(limits).addArray("titan_storage");
        for (int count : {0, 3})
            byHq.addInt(nullptr, count);
        config::set(config::getIndexByName("building_limits"), limits, "");
    }
};

TEST_F(BuildingServerTest, APurchaseArrivesAsTheBuildingThenItsConstruction) {
    pd::ProfileData profile = test::ProfileBuilder(pd::MODE_OWN)
                                  .storage(1, Building::btHeadquarters, {0, 1000, 0, 0, 0, 1})
                                  .drone(500)
                                  .build();
    // With 40 as the last uid used, the purchase must get 41, which both actions then name.
    profile.mutable_star_base()->set_last_uid(40);
    make(profile);
    Building* storage = mBase->createBuilding(Building::btTitanStorage, math::Vec2(12.4f, 7.9f), false);
    ASSERT_NE(storage, nullptr);
    EXPECT_EQ(storage->getUID(), 41u);
    EXPECT_EQ(mBase->getResource(gameAPI::resources::rtTitan), 900);
    // The position loses its fraction and then 2 on each axis: 12.4 gives 12, then 10; 7.9 gives
    // 7, then 5. The building must come first, because the construction start refers to it by uid
    // alone.
    EXPECT_EQ(sendAndReceive(), (std::vector<std::string>{"add_building(objUID=41,type=6,x=10,y=5)",
                                                          "building_upgrade_start(objUID=41)"}));
    EXPECT_EQ(mAsserts->expressions(), std::vector<std::string>());
}

} // namespace building_server_test
