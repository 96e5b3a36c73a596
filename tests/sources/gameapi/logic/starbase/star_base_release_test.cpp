// A script told of a change may release the current base (a star-base request from its handler).
// The code that raised the event stops there: it reads nothing of the released base or its
// objects and sends no action, whether it was called from native code or from a script.
#include "native/core/call_gate.h"
#include "sources/gameapi/logic/boost/mine_boost_helper.h"
#include "sources/gameapi/logic/buildings/civil/mines.h"
#include "sources/gameapi/logic/decoration/decoration.h"
#include "sources/gameapi/profile/profile.h"
#include "sources/gameapi/protocol/protocol.h"
#include "tests/sources/gameapi/logic/buildings/building_fixture.h"
#include "tests/sources/gameapi/logic/buildings/star_port_kinds.h"
#include "sources/gameapi/logic/buildings/military/star_port.h"

#include <functional>

namespace star_base_release_test {

using gameAPI::Building;
using gameAPI::Decoration;
using gameAPI::StarBase;
namespace pd = game_logic::profile_data;

constexpr int kFlagUSA = 18;

class StarBaseReleaseTest : public test::BuildingFixture {
protected:
    static constexpr uint32_t kMine = 2, kPort = 3;

    void SetUp() override {
        BuildingFixture::SetUp();
        test::installStarPortKinds();
        plist::Elem boosts = install(config::getIndexByName("production_boosts")).addArray("titan_mine");
        for (int level = 0; level < 3; ++level) {
            plist::Elem entry = boosts.addDict(nullptr);
            entry.addFloat("coef", 2.0f);
            entry.addInt("crystal_cost", 10);
            entry.addString("time", "1h");
        }
        install(config::getIndexByName("decorations")).addDict("flag_usa").addInt("cost_crystals", 100);
        plist::Elem limits = install(config::getIndexByName("decoration_limit")).addArray("flag_usa");
        for (int limit : {0, 1, 2})
            limits.addInt(nullptr, limit);
    }

    // An own base with a headquarters (1), a titan mine (2) and a star port of level 2 with a
    // ship of level 1 (3), made the profile's current base.
    StarBase* currentBase() {
        test::ProfileBuilder builder(pd::MODE_OWN);
        builder.crystals(1000)
            .storage(1, Building::btHeadquarters, {0, 1000, 0, 0, 0, 1})
            .building(kMine, Building::btTitanMine)
            .building(kPort, Building::btStarPort, 2)
            .drone(500);
        for (auto& build : *builder.edit().mutable_star_base()->mutable_builds())
            if (build.uid() == kPort) {
                auto* ship = build.add_star_ships();
                ship->set_id(1);
                ship->set_level(1);
            }
        StarBase* base = make(builder.build());
        base->start();
        gameAPI::profile::setStarBase(mBase.release());
        takeAsserts();
        return base;
    }
};

enum class HookAction { releaseBase, removeBuilding };

// The call that raises the event, and the building it runs on.
struct Trigger {
    std::function<void()> call;
    uint32_t building;
};

Building* newStorage(StarBase* base) {
    return base->createBuilding(Building::btTitanStorage, math::Vec2(10, 10), false);
}

gameAPI::StarPort* portOf(StarBase* base) {
    Building* port = base->getBuildingByUID(3);
    return port ? port->getStarPort() : nullptr;
}

TEST_F(StarBaseReleaseTest, CodeAfterAHandlerThatEndedItsBaseOrItsBuildingStops) {
    using enum HookAction;
    struct Case {
        const char* name;
        const char* event;
        HookAction action;
        // Readies the object on the current base and answers the call that raises the event.
        std::function<Trigger(StarBase*)> prepare;
    };
    const auto cancelledConstruction = [](StarBase* base) -> Trigger {
        Building* storage = newStorage(base);
        return {[storage] { storage->cancelUpgrade(); }, storage->getUID()};
    };
    const auto expiredBuilding = [](StarBase* base) -> Trigger {
        Building* mine = base->getBuildingByUID(kMine);
        return {[mine] { mine->removeSelf(); }, kMine};
    };
    const auto boostedMine = [](StarBase* base) -> Trigger {
        gameAPI::BaseMine* mine = base->getBuildingByUID(kMine)->getMine();
        return {[mine] { mine->boost(); }, kMine};
    };
    const auto soldDecoration = [](StarBase* base) -> Trigger {
        Decoration* decoration = base->createDecoration(kFlagUSA, {30, 30});
        return {[decoration] { decoration->sell(); }, 0};
    };
    const auto startedUpgrade = [](StarBase* base) -> Trigger {
        Building* storage = newStorage(base);
        storage->finishUpgradeFree();
        return {[storage] { storage->startUpgrade(false); }, storage->getUID()};
    };
    const auto instantUpgrade = [](StarBase* base) -> Trigger {
        Building* storage = newStorage(base);
        storage->finishUpgradeFree();
        return {[storage] { storage->upgradeInstantly(true); }, storage->getUID()};
    };
    const auto shipConstruction = [](StarBase* base) -> Trigger {
        gameAPI::StarPort* port = portOf(base);
        EXPECT_TRUE(port && port->addUnitToProduction(test::kMarine, 1));
        gameAPI::protocol::sendActions(false);
        return {[port] { port->startShipUpgrade(-1); }, kPort};
    };
    const auto shipCancel = [](StarBase* base) -> Trigger {
        gameAPI::StarPort* port = portOf(base);
        EXPECT_TRUE(port && port->startShipUpgrade(-1) && port->addUnitToProduction(test::kMarine, 1));
        gameAPI::protocol::sendActions(false);
        return {[port] { port->cancelShipUpgrade(port->getUpgradingShipIndex()); }, kPort};
    };
    const auto unitOrder = [](StarBase* base) -> Trigger {
        gameAPI::StarPort* port = portOf(base);
        EXPECT_TRUE(port && port->startShipUpgrade(-1) && port->addUnitToProduction(test::kMarine, 1));
        gameAPI::protocol::sendActions(false);
        return {[port] { port->addUnitToProduction(test::kMarine, 2); }, kPort};
    };
    const Case cases[] = {
        {"a cancelled construction", "onUpgradeCancel", releaseBase, cancelledConstruction},
        {"a cancelled construction, on the drone", "onDronesStateChanged", releaseBase,
         cancelledConstruction},
        {"a cancelled construction, on the drone", "onDronesStateChanged", removeBuilding,
         cancelledConstruction},
        {"a cancelled construction, on the refund", "onChangeResourcesCount", releaseBase,
         cancelledConstruction},
        {"a cancelled construction, on the refund", "onChangeResourcesCount", removeBuilding,
         cancelledConstruction},
        {"an expired building", "onBuildingExpired", releaseBase, expiredBuilding},
        {"a boosted mine", "onCrystalsChange", releaseBase, boostedMine},
        {"a boosted mine", "onCrystalsChange", removeBuilding, boostedMine},
        {"a sold decoration, on the refund", "onCrystalsChange", releaseBase, soldDecoration},
        {"a construction finishing in the base's step", "onUpgradeComplete", releaseBase,
         [this](StarBase* base) -> Trigger {
             newStorage(base);
             advanceSeconds(20);
             return {[base] { base->update(0.1f); }, 0};
         }},
        {"a started upgrade, on the drone", "onDronesStateChanged", releaseBase, startedUpgrade},
        {"a started upgrade, on the drone", "onDronesStateChanged", removeBuilding, startedUpgrade},
        {"a started upgrade, on the payment", "onChangeResourcesCount", releaseBase, startedUpgrade},
        {"a started upgrade, on the payment", "onChangeResourcesCount", removeBuilding, startedUpgrade},
        {"an instant upgrade", "onUpgradeComplete", releaseBase, instantUpgrade},
        {"an instant upgrade, on the resources", "onChangeResourcesCount", releaseBase, instantUpgrade},
        {"an instant upgrade, on the resources", "onChangeResourcesCount", removeBuilding, instantUpgrade},
        {"a sold decoration, on the sale", "onDecorationSold", releaseBase, soldDecoration},
        {"a ship's construction, on the drone", "onDronesStateChanged", releaseBase, shipConstruction},
        {"a ship's construction, on the drone", "onDronesStateChanged", removeBuilding, shipConstruction},
        {"a ship's construction, on the payment", "onChangeResourcesCount", releaseBase, shipConstruction},
        {"a ship's construction, on the payment", "onChangeResourcesCount", removeBuilding, shipConstruction},
        {"a ship's cancel, on the drone", "onDronesStateChanged", releaseBase, shipCancel},
        {"a ship's cancel, on the drone", "onDronesStateChanged", removeBuilding, shipCancel},
        {"a ship's cancel, on the refund", "onChangeResourcesCount", releaseBase, shipCancel},
        {"a ship's cancel, on the refund", "onChangeResourcesCount", removeBuilding, shipCancel},
        {"a unit order, on the payment", "onChangeResourcesCount", releaseBase, unitOrder},
        {"a unit order, on the payment", "onChangeResourcesCount", removeBuilding, unitOrder},
        {"a store purchase's start", "onPurchaseStart", releaseBase,
         [](StarBase*) -> Trigger {
             return {[] { gameAPI::profile::startPurchaseByName("crys500"); }, 0};
         }},
    };
    for (const Case& c : cases) {
        for (bool insideScript : {false, true}) {
            SCOPED_TRACE(std::string(c.name) +
                         (c.action == releaseBase ? ", base released" : ", building removed") +
                         (insideScript ? ", inside a script call" : ""));
            StarBase* base = currentBase();
            const Trigger trigger = c.prepare(base);
            ASSERT_TRUE(trigger.call);
            size_t actionsAtHook = 0;
            bool hooked = false;
            hookOn(c.event, [&] {
                if (hooked) return;
                hooked = true;
                // What the call queued before the event counts as sent before it.
                gameAPI::protocol::sendActions(false);
                actionsAtHook = mRecorder.actions().size();
                if (c.action == releaseBase) {
                    gameAPI::profile::releaseStarBase();
                    EXPECT_EQ(gameAPI::profile::getStarBase(), nullptr);
                } else {
                    Building::destroy(base->getBuildingByUID(trigger.building));
                    EXPECT_EQ(base->getBuildingByUID(trigger.building), nullptr);
                }
            });
            clearCalls();
            mRecorder.clear();
            if (insideScript) {
                luaKiv::CallScope scriptCall;
                trigger.call();
            } else {
                trigger.call();
            }
            EXPECT_TRUE(hooked);
            EXPECT_EQ(mRecorder.actions().size(), actionsAtHook) << actions();
            EXPECT_EQ(luaKiv::getCallDepth(), 0);
            if (c.action == releaseBase) {
                EXPECT_EQ(gameAPI::profile::getStarBase(), nullptr);
            } else {
                EXPECT_EQ(gameAPI::profile::getStarBase(), base);
                EXPECT_EQ(base->getBuildingByUID(trigger.building), nullptr);
                hookOn(c.event, [] {});
                gameAPI::profile::releaseStarBase();
            }
            mRecorder.clear();
            takeAsserts();
        }
    }
}

// A restart inside one frame: the shutdown ends the started base (it leaves update queue 10, its
// handler goes) and the queue's removal finds nothing of it; it is freed once, at the frame's end.
TEST_F(StarBaseReleaseTest, ARestartInsideOneFrameEndsTheBaseAtOnceAndFreesItOnce) {
    StarBase* base = currentBase();
    ASSERT_TRUE(base->inQueue());
    {
        const luaKiv::CallScope frame;
        gameAPI::profile::shutdown();
        EXPECT_TRUE(luaKiv::isEndPending(base));
        EXPECT_TRUE(base->isEnded());
        EXPECT_FALSE(base->inQueue());
        EXPECT_FALSE(base->isStarted());
        EXPECT_EQ(base->getEventHandler(), nullptr);
        EXPECT_EQ(base->getBuildingByUID(kMine), nullptr);
        base->destroy(); // a second end does nothing
        gameAPI::profile::init();
        EXPECT_EQ(gameAPI::profile::getStarBase(), nullptr);
    }
    EXPECT_FALSE(luaKiv::isEndPending(base));
    EXPECT_EQ(takeAsserts(), std::vector<std::string>{});
}

} // namespace star_base_release_test
