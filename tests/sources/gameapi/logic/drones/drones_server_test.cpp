// Additional drones of an own base on the game-server stand-in's clock: a drone stays while the
// server's time is before its end and retires once an answer of the stand-in brings a later time,
// taking itself from the process that held it.
#include "sources/gameapi/logic/drones/drones.h"
#include "sources/gameapi/logic/garbage/garbage.h"
#include "tests/sources/gameapi/logic/server_actions_fixture.h"

#include <string>
#include <vector>

namespace drones_server_test {

using gameAPI::Building;
using gameAPI::Garbage;
using test::ProfileBuilder;
namespace pd = game_logic::profile_data;
using Texts = std::vector<std::string>;

constexpr uint32_t kNow = 1800000000; // the stand-in's clock

class DronesServerTest : public test::ServerActionsFixture {
protected:
    void SetUp() override {
        ServerActionsFixture::SetUp();
        useTestBuildingKinds();
        plist::Elem asteroid = install(config::getIndexByName("garbage")).addDict("asteroid1");
        asteroid.addInt("remove_cost", 100);
        asteroid.addString("remove_cost_resource", "titan");
        asteroid.addString("remove_time", "1m30s");
        setClock(kNow);
    }
};

TEST_F(DronesServerTest, AnAdditionalDroneExpiresByTheServersClock) {
    ProfileBuilder builder(pd::MODE_OWN);
    builder.storage(2, Building::btTitanStorage, {10000, 2000}).garbage(11).garbage(12).drone(61, kNow + 5);
    make(builder.build());
    ASSERT_TRUE(test::attachRecordingHandler(mBase.get()));
    server().reset();
    gameAPI::Drones* drones = mBase->getDrones();
    ASSERT_EQ(drones->getAdditionalDronesCount(), 1);
    EXPECT_EQ(drones->getAdditionalDroneEndTimestamp(0), int(kNow + 5));
    // Chosen: the removal takes the only drone.
    Garbage* first = mBase->getGarbageByUID(11);
    Garbage* second = mBase->getGarbageByUID(12);
    ASSERT_TRUE(first->startRemove());
    EXPECT_EQ(first->droneUID(), 61);
    EXPECT_FALSE(second->canRemove());
    // Before its end on the server's clock the drone stays.
    mBase->update(0.0f);
    EXPECT_EQ(drones->getAdditionalDronesCount(), 1);
    EXPECT_TRUE(first->hasDrone());
    // The answer to the removal brings the server's time past the end. The frames that wait for it
    // tick the base too, so the drone may retire in one of them or in the update below.
    test::recordedCalls(true);
    server().setServerTime(kNow + 10);
    EXPECT_EQ(sendAndReceive(), Texts{"garbage_remove_start(objUID=11)"});
    ASSERT_TRUE(pumpUntil([] { return GSProtocol::getServerTimeLastUpdate() == int64_t(kNow + 10); }));
    mBase->update(0.0f);
    EXPECT_EQ(drones->getAdditionalDronesCount(), 0);
    EXPECT_TRUE(first->isRemoving()); // the removal goes on without its drone
    EXPECT_FALSE(first->hasDrone());
    EXPECT_FALSE(drones->hasFreeDrone(false));
    EXPECT_FALSE(second->canRemove());
    EXPECT_NE(test::recordedCalls().find("onRemoveAdditionalDrone 61"), std::string::npos);
    EXPECT_EQ(server().requestCount(), 1u); // the expiry sends nothing
    EXPECT_EQ(mAsserts->expressions(), Texts());
}

} // namespace drones_server_test
