#include "native/common/config.h"
#include "native/core/plist/plist.h"
#include "native/core/vary.h"
#include "native/lua/luakiv.h"
#include "proto/user_actions.pb.h"
#include "sources/gameapi/logic/buildings/building_kinds.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/profile/profile.h"
#include "sources/gameapi/protocol/protocol.h"
#include "tests/native/network/gsprotocol/gsprotocol_fixture.h"
#include "tests/support/assert_capture.h"
#include "tests/support/game_server.h"
#include "tests/support/star_base_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace building_server_test {

using gameAPI::Building;
namespace pd = game_logic::profile_data;

// A purchase on an own base travels to the game-server stand-in as the server reads it.
class BuildingServerTest : public gs_test::GSProtocolFixture {
protected:
    static test::GameServer& server() {
        static test::GameServer instance;
        return instance;
    }
    void SetUp() override {
        ASSERT_TRUE(server().running());
        server().reset();
        startClient(server().baseURL(), server().caFile());
        plist::init();
        config::init();
        luaKiv::create(nullptr);
        vary::QueueInfo root = {16, 0.0f, 1.0f, "VARY_ROOT_QUEUE"};
        vary::createQueue(gameAPI::profile::kRootVaryQueue, root);
        gameAPI::profile::init();
        gameAPI::protocol::init(gameAPI::profile::modeOwn, false,
                                "proto_gs_api/star_base/owner/apply_actions", 1000, 10);
        test::registerTestBuildingKinds(false);
        // A titan storage costs 100 titan and takes a minute; three may stand. The headquarters holds 5000.
        plist::Elem storage = test::installBuildingLevels(3, 500).getElement("titan_storage");
        plist::Elem first = storage.getElementAt(0);
        first.addInt("cost", 100);
        first.addString("cost_resource", "titan");
        first.addString("build_time", "1m");
        plist::Elem hqLevel =
            config::get(config::getIndexByName("mining")).getElement("headquarters").getElementAt(1);
        hqLevel.removeElement("capacity");
        hqLevel.addInt("capacity", 5000);
        plist::Element* limits = plist::Element::create(plist::tDict, nullptr, nullptr);
        plist::Elem byHq = plist::Elem(limits).addArray("titan_storage");
        for (int count : {0, 3})
            byHq.addInt(nullptr, count);
        config::set(config::getIndexByName("building_limits"), limits, "");
        mAsserts = std::make_unique<test::AssertCapture>();
    }
    void TearDown() override {
        mBase.reset();
        mAsserts.reset();
        gameAPI::profile::shutdown();
        luaKiv::destroy();
        config::shutdown();
        GSProtocolFixture::TearDown();
    }
    // The actions of every batch the server received, as "name(param=value,...)".
    std::vector<std::string> received() const {
        std::vector<std::string> out;
        for (const test::GameRequest& request : server().requests())
            for (const auto& [key, value] : request.params)
                if (key == "action") out.push_back(test::describeAction(value));
        return out;
    }

    std::unique_ptr<gameAPI::StarBase> mBase;
    std::unique_ptr<test::AssertCapture> mAsserts;
};

TEST_F(BuildingServerTest, APurchaseArrivesAsTheBuildingThenItsConstruction) {
    pd::ProfileData profile = test::ProfileBuilder(pd::MODE_OWN)
                                  .storage(1, Building::btHeadquarters, {0, 1000, 0, 0, 0, 1})
                                  .drone(500)
                                  .build();
    profile.mutable_star_base()->set_last_uid(40);
    mBase.reset(new gameAPI::StarBase(&profile));
    mBase->start();
    Building* storage = mBase->createBuilding(Building::btTitanStorage, math::Vec2(12.4f, 7.9f), false);
    ASSERT_NE(storage, nullptr);
    EXPECT_EQ(storage->getUID(), 41u);
    EXPECT_EQ(mBase->getResource(gameAPI::resources::rtTitan), 900);
    gameAPI::protocol::sendActions(false);
    ASSERT_TRUE(pumpUntil([] { return !gameAPI::protocol::isActionRequestActive(); }));
    ASSERT_TRUE(server().waitForRequests(1, 5000));
    EXPECT_EQ(server().requests().front().path, "/proto_gs_api/star_base/owner/apply_actions");
    EXPECT_EQ(received(), (std::vector<std::string>{"add_building(objUID=41,type=6,x=10,y=5)",
                                                    "building_upgrade_start(objUID=41)"}));
    EXPECT_EQ(mAsserts->expressions(), std::vector<std::string>());
}

} // namespace building_server_test
