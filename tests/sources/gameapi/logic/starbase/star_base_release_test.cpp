// A script told of a change may release the current base (a star-base request from its handler).
// The code that raised the event stops there: it reads nothing of the released base or its
// objects and sends no action, whether it was called from native code or from a script.
#include "native/core/call_gate.h"
#include "sources/gameapi/logic/boost/mine_boost_helper.h"
#include "sources/gameapi/logic/buildings/civil/mines.h"
#include "sources/gameapi/logic/buildings/military/unit_research.h"
#include "sources/gameapi/logic/decoration/decoration.h"
#include "sources/gameapi/logic/garbage/garbage.h"
#include "sources/gameapi/logic/heroes/heroes.h"
#include "sources/gameapi/logic/specialoffers/special_offers.h"
#include "sources/gameapi/profile/profile.h"
#include "sources/gameapi/protocol/protocol.h"
#include "tests/sources/gameapi/logic/buildings/star_port_kinds.h"
#include "tests/sources/gameapi/logic/heroes/heroes_config.h"
#include "tests/sources/gameapi/protocol/base_records_builders.h"
#include "tests/sources/gameapi/logic/starbase/whole_base_fixture.h"
#include "sources/gameapi/logic/buildings/military/star_port.h"

#include <algorithm>
#include <functional>
#include <utility>

namespace star_base_release_test {

using gameAPI::Building;
using gameAPI::Decoration;
using gameAPI::Garbage;
using gameAPI::Hero;
using gameAPI::StarBase;
namespace pd = game_logic::profile_data;
namespace so = game_logic::special_offers;

// The decoration that both the sold and the bought case use. Both wait for onCrystalsChange, so
// its refund and its price must be in crystals, or the hook would not run.
constexpr int kFlagUSA = 18;

// The cases rely on currentBase() giving a usable base again after the round before has released
// its own.
class StarBaseReleaseTest : public test::WholeBaseFixture {};

// With releaseBase the whole base goes and nothing more may be told. With removeBuilding only the
// object that the call runs on goes, and the same base must stay current.
enum class HookAction { releaseBase, removeBuilding };

// The call that raises the event, and the building it runs on; for another object, how the hook
// ends it and whether it is gone.
struct Trigger {
    // Holds raw pointers taken while the object was readied. The hook may end that object during
    // the call, so the call is made once a round and its captures are not used after it.
    std::function<void()> call;
    // The uid that the hook destroys and that the later events must not name. It is 0 where no
    // building is involved; such a trigger needs either releaseBase or a removeOther.
    uint32_t building;
    // Set together with otherGone or not at all: once this one is set, the hook calls otherGone
    // without testing it. Left empty, the hook destroys the building by its uid.
    std::function<void()> removeOther = nullptr;
    std::function<bool()> otherGone = nullptr;
};

// The storage comes back still under construction. Callers that need an idle one end that with
// finishUpgradeFree. The result is null when a handler releases the base during the creation,
// which the newBuilding case checks.
Building* newStorage(StarBase* base) {
    return base->createBuilding(Building::btTitanStorage, math::Vec2(10, 10), false);
}

// Null if the base has no such building or the building is no port, so callers test it first in
// the same && chain that starts the port's work. Their triggers name kPort, which has to be the
// same building for the hook to remove the right one.
gameAPI::StarPort* portOf(StarBase* base) {
    Building* port = base->getBuildingByUID(3);
    return port ? port->getStarPort() : nullptr;
}

Hero* killerOf(StarBase* base) {
    return base->getHeroesInventory()->getHeroByType(Hero::killer);
}

// The server's delivery of one offer action on building uid.
so::SyncAction offerAction(so::SyncActionType type, uint32_t uid, game_logic::builds::BuildType kind,
                           uint32_t level) {
    so::SyncAction action;
    action.set_action_type(type);
    *action.mutable_build() = records::build(uid, kind);
    // Set after the assignment above, which replaces the whole build message and would wipe a
    // level given earlier.
    action.mutable_build()->set_level(level);
    return action;
}

// The message is captured by value because the local one ends when this function returns. No
// object pointer is kept: the offer carries uids, and applyActions has to find the objects itself.
Trigger delivery(const so::SyncAction& action, uint32_t building) {
    so::SyncActions actions;
    *actions.add_actions() = action;
    return {[actions] { gameAPI::SpecialOffers::applyActions(actions); }, building};
}

// A call on the base's garbage: the hook's removal is the garbage's.
Trigger onGarbage(StarBase* base, uint32_t uid, std::function<void(Garbage*)> call) {
    Garbage* garbage = base->getGarbageByUID(int(uid));
    EXPECT_NE(garbage, nullptr);
    // Both the removal and the check look the garbage up by uid again. The captured pointer is for
    // the call alone, since it may dangle once the garbage is destroyed. The number 0 says that no
    // building belongs to this trigger.
    return {[garbage, call] { call(garbage); }, 0,
            [base, uid] { Garbage::destroy(base->getGarbageByUID(int(uid))); },
            [base, uid] { return base->getGarbageByUID(int(uid)) == nullptr; }};
}

// Each case runs twice, plainly and inside a script call. The hook notes how many actions and
// events there were at the moment it ended the base or the object, and both records are compared
// with that mark once the call has returned.
TEST_F(StarBaseReleaseTest, CodeAfterAHandlerThatEndedItsBaseOrItsBuildingStops) {
    using enum HookAction;
    struct Case {
        const char* name;
        // The name that hookOn takes, and the first raise of it during the call is where the hook
        // strikes. One call may raise several events, so the same trigger appears in several rows,
        // each stopping it at a different point.
        const char* event;
        HookAction action;
        // Readies the object on the current base and answers the call that raises the event.
        std::function<Trigger(StarBase*)> prepare;
    };
    // The storage is not finished here, so cancelUpgrade cancels its construction and not a later
    // upgrade.
    const auto cancelledConstruction = [](StarBase* base) -> Trigger {
        Building* storage = newStorage(base);
        return {[storage] { storage->cancelUpgrade(); }, storage->getUID()};
    };
    // Used with releaseBase alone, because the call itself already removes the mine.
    const auto expiredBuilding = [](StarBase* base) -> Trigger {
        Building* mine = base->getBuildingByUID(kMine);
        return {[mine] { mine->removeSelf(); }, kMine};
    };
    const auto boostedMine = [](StarBase* base) -> Trigger {
        gameAPI::BaseMine* mine = base->getBuildingByUID(kMine)->getMine();
        return {[mine] { mine->boost(); }, kMine};
    };
    const auto collectedMine = [](StarBase* base) -> Trigger {
        // A finished storage gives the base room for titan. Without free space the mine could
        // store nothing and onChangeResourcesCount would not come, hence the check on the free
        // space below.
        newStorage(base)->finishUpgradeFree();
        gameAPI::BaseMine* mine = base->getBuildingByUID(kMine)->getMine();
        mine->setCapacity(100);
        mine->addResource(gameAPI::resources::rtTitan, 10);
        EXPECT_GT(base->getFreeSpaceForResource(gameAPI::resources::rtTitan), 0);
        return {[mine] { mine->collectResources(); }, kMine};
    };
    const auto soldDecoration = [](StarBase* base) -> Trigger {
        Decoration* decoration = base->createDecoration(kFlagUSA, {30, 30});
        return {[decoration] { decoration->sell(); }, 0};
    };
    const auto newBuilding = [](StarBase* base) -> Trigger {
        // The expectation runs inside the call, after the hook has released the base.
        // createBuilding must then answer null and not a pointer to a building of the ended base.
        return {[base] { EXPECT_EQ(newStorage(base), nullptr); }, 0};
    };
    const auto startedUpgrade = [](StarBase* base) -> Trigger {
        Building* storage = newStorage(base);
        // Ends the construction so that the storage is idle and can begin an upgrade. The events
        // this raises come before the hook is set and are not mistaken for those of startUpgrade.
        storage->finishUpgradeFree();
        return {[storage] { storage->startUpgrade(false); }, storage->getUID()};
    };
    const auto instantUpgrade = [](StarBase* base) -> Trigger {
        Building* storage = newStorage(base);
        storage->finishUpgradeFree();
        return {[storage] { storage->upgradeInstantly(true); }, storage->getUID()};
    };
    const auto constructionInTheStep = [this](StarBase* base) -> Trigger {
        Building* storage = newStorage(base);
        // Moves the clock past the end of the construction without stepping the base. The
        // completion is therefore found by the update in the trigger, while the base is walking
        // its processes.
        advanceSeconds(20);
        return {[base] { base->update(0.1f); }, storage->getUID()};
    };
    const auto shipConstruction = [](StarBase* base) -> Trigger {
        gameAPI::StarPort* port = portOf(base);
        // The port already has a unit order when the ship's construction starts, so the call meets
        // a port with production and not an empty one.
        EXPECT_TRUE(port && port->addUnitToProduction(test::kMarine, 1));
        // Sends what the preparation queued, so that the recorder's clear before the trigger drops
        // it and a failure prints the actions of the tested call alone.
        gameAPI::protocol::sendActions(false);
        // With -1 the port builds a new ship; an index, such as the 0 in offeredShip, picks a ship
        // that it has.
        return {[port] { port->startShipUpgrade(-1); }, kPort};
    };
    const auto shipCancel = [](StarBase* base) -> Trigger {
        gameAPI::StarPort* port = portOf(base);
        // The order matters: the ship's construction runs first and the units are ordered while it
        // lasts, so the cancel has to deal with a port that also holds an order.
        EXPECT_TRUE(port && port->startShipUpgrade(-1) && port->addUnitToProduction(test::kMarine, 1));
        gameAPI::protocol::sendActions(false);
        // The index is read when the call is made, as the construction was started with -1 and the
        // port chose the slot.
        return {[port] { port->cancelShipUpgrade(port->getUpgradingShipIndex()); }, kPort};
    };
    const auto unitOrder = [](StarBase* base) -> Trigger {
        gameAPI::StarPort* port = portOf(base);
        EXPECT_TRUE(port && port->startShipUpgrade(-1) && port->addUnitToProduction(test::kMarine, 1));
        gameAPI::protocol::sendActions(false);
        // A second order on top of the first, so the payment's event arrives while the port
        // already has units to produce.
        return {[port] { port->addUnitToProduction(test::kMarine, 2); }, kPort};
    };
    const auto heroLevelUp = [](StarBase* base) -> Trigger {
        Hero* hero = killerOf(base);
        // A hero is not a building, so the trigger names kHQ. In the removal rows the hook
        // destroys that building while the hero's call is still running.
        return {[hero] { hero->startLevelUp(); }, kHQ};
    };
    // Shared by the cancel and the finish, which both need a level-up under way. It is started and
    // its actions are sent here, so only the given call is measured.
    const auto heroRunningLevelUp = [](StarBase* base, std::function<void(Hero*)> call) -> Trigger {
        Hero* hero = killerOf(base);
        EXPECT_TRUE(hero->startLevelUp());
        gameAPI::protocol::sendActions(false);
        return {[hero, call] { call(hero); }, kHQ};
    };
    const auto heroCancel = [=](StarBase* base) {
        return heroRunningLevelUp(base, [](Hero* hero) { hero->cancelLevelUp(); });
    };
    const auto heroFinish = [=](StarBase* base) {
        return heroRunningLevelUp(base, [](Hero* hero) { hero->finishLevelUp(); });
    };
    const auto heroInstant = [](StarBase* base) -> Trigger {
        Hero* hero = killerOf(base);
        // One call that passes three tested points: the resource payment, the crystals and the
        // completion. Each has its own rows, so the call is stopped at every one of them in turn.
        return {[hero] { hero->levelUpInstantly(false); }, kHQ};
    };
    const auto researchFinish = [](StarBase* base) -> Trigger {
        gameAPI::BaseUnitResearch* academy = base->getBuildingByUID(kAcademy)->getUnitResearch();
        // The research must be running before it can be finished. Finishing raises both the
        // crystal payment and the experience gain, and rows exist for stopping at either.
        EXPECT_TRUE(academy->startUnitUpgrade(test::kMarine));
        gameAPI::protocol::sendActions(false);
        return {[academy] { academy->finishUnitUpgrade(); }, kAcademy};
    };
    const auto garbageRemoval = [](StarBase* base) {
        return onGarbage(base, kGarbage, [](Garbage* garbage) { garbage->startRemove(); });
    };
    const auto garbageCancel = [](StarBase* base) {
        // The removal has to be under way for cancelRemove to have something to cancel. Its own
        // drone event comes before the hook is set and so does not count.
        EXPECT_TRUE(base->getGarbageByUID(int(kGarbage))->startRemove());
        gameAPI::protocol::sendActions(false);
        return onGarbage(base, kGarbage, [](Garbage* garbage) { garbage->cancelRemove(); });
    };
    const auto boughtDecoration = [](StarBase* base) -> Trigger {
        return {[base] {
                    Decoration::buy(kFlagUSA, base, {30, 30});
                },
                0, [base] { Decoration::destroy(base->getDecoration(base->getDecorationsCount() - 1)); },
                [base] { return base->getDecorationsCount() == 0; }};
    };
    const auto productionCancel = [](StarBase* base) -> Trigger {
        gameAPI::StarPort* port = portOf(base);
        EXPECT_TRUE(port && port->startShipUpgrade(-1) && port->addUnitToProduction(test::kMarine, 1));
        gameAPI::protocol::sendActions(false);
        return {[port] { port->cancelUnitProduction(); }, kPort};
    };
    const auto shipFinishedNow = [](StarBase* base) -> Trigger {
        gameAPI::StarPort* port = portOf(base);
        EXPECT_TRUE(port && port->startShipUpgrade(-1));
        // Checks that finishing now still costs crystals, which means that the upgrade is not
        // already over and the trigger has real work to do.
        EXPECT_GT(port->getNumCrystalsForFinishShipUpgrade(port->getUpgradingShipIndex()), 0);
        gameAPI::protocol::sendActions(false);
        return {[port] { port->finishShipUpgrade(port->getUpgradingShipIndex()); }, kPort};
    };
    const auto spedUpConstruction = [](StarBase* base) -> Trigger {
        Building* storage = newStorage(base);
        gameAPI::protocol::sendActions(false);
        // The amount is larger than what is left of the construction, so it completes inside this
        // call and raises onUpgradeComplete.
        return {[storage] { storage->speedUpUpgrade(3600); }, storage->getUID()};
    };
    const auto offeredUpgrade = [](StarBase* base) {
        Building* storage = newStorage(base);
        storage->finishUpgradeFree();
        // An upgrade is running when the offer of level 3 arrives. The offer has to cancel it
        // first, and the hook strikes at that cancel, before the offered level is in place.
        EXPECT_TRUE(storage->startUpgrade(false));
        gameAPI::protocol::sendActions(false);
        return delivery(offerAction(so::BUILD_UPGRADE, storage->getUID(),
                                    game_logic::builds::BUILD_TYPE_TITAN_STORAGE, 3),
                        storage->getUID());
    };
    const auto offeredConstruction = [](StarBase* base) {
        // Unlike offeredUpgrade, the first construction is still running. The offer ends it by
        // completing it, so the rows hook onUpgradeComplete and not onUpgradeCancel.
        Building* storage = newStorage(base);
        gameAPI::protocol::sendActions(false);
        return delivery(offerAction(so::BUILD_UPGRADE, storage->getUID(),
                                    game_logic::builds::BUILD_TYPE_TITAN_STORAGE, 2),
                        storage->getUID());
    };
    const auto offeredShip = [](StarBase* base) {
        gameAPI::StarPort* port = portOf(base);
        // Keeps the port busy when the offer comes: the event under test is the end of this
        // running upgrade, raised while the offer is being applied.
        EXPECT_TRUE(port && port->startShipUpgrade(0));
        gameAPI::protocol::sendActions(false);
        so::SyncAction action =
            offerAction(so::STAR_SHIP_UPGRADE, kPort, game_logic::builds::BUILD_TYPE_STAR_PORT, 2);
        action.set_star_ship_index(1);
        action.set_star_ship_level(2);
        return delivery(action, kPort);
    };
    // Needs nothing readied on the base. With no object to remove, it can be paired with
    // releaseBase only.
    const auto offeredCrystals = [](StarBase*) {
        so::SyncAction action;
        action.set_action_type(so::CRYSTALS_ADD);
        action.set_count(30);
        return delivery(action, 0);
    };
    // A row with removeBuilding needs a trigger that gives a building's uid or a removeOther. A
    // row whose call does not raise the named event fails at the check on hooked, so a wrong
    // pairing does not pass quietly.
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
        {"a mine's collection, on the storing", "onChangeResourcesCount", releaseBase, collectedMine},
        {"a mine's collection, on the storing", "onChangeResourcesCount", removeBuilding, collectedMine},
        {"a sold decoration, on the refund", "onCrystalsChange", releaseBase, soldDecoration},
        {"a construction finishing in the base's step", "onUpgradeComplete", releaseBase,
         constructionInTheStep},
        // The handler ends the building and its process while the step walks the processes.
        {"a construction finishing in the base's step", "onUpgradeComplete", removeBuilding,
         constructionInTheStep},
        {"a new building, on the drone", "onDronesStateChanged", releaseBase, newBuilding},
        {"a new building, on the payment", "onChangeResourcesCount", releaseBase, newBuilding},
        {"a new building, on its creation", "onBuildingCreated", releaseBase, newBuilding},
        {"a started upgrade, on the drone", "onDronesStateChanged", releaseBase, startedUpgrade},
        {"a started upgrade, on the drone", "onDronesStateChanged", removeBuilding, startedUpgrade},
        {"a started upgrade, on the payment", "onChangeResourcesCount", releaseBase, startedUpgrade},
        {"a started upgrade, on the payment", "onChangeResourcesCount", removeBuilding, startedUpgrade},
        {"an instant upgrade", "onUpgradeComplete", releaseBase, instantUpgrade},
        {"an instant upgrade, on the resources", "onChangeResourcesCount", releaseBase, instantUpgrade},
        {"an instant upgrade, on the resources", "onChangeResourcesCount", removeBuilding, instantUpgrade},
        {"a sold decoration, on the sale", "onDecorationSold", releaseBase, soldDecoration},
        {"an experience gain, on the rank", "onRankChanged", releaseBase,
         [](StarBase* base) -> Trigger {
             // Exactly the experience that is missing for the next rank, read at the time of the
             // call, so this one gain raises onRankChanged.
             return {[base] { base->addExp(base->getExpForRankUp()); }, 0};
         }},
        {"a ship's construction, on the drone", "onDronesStateChanged", releaseBase, shipConstruction},
        {"a ship's construction, on the drone", "onDronesStateChanged", removeBuilding, shipConstruction},
        {"a ship's construction, on the payment", "onChangeResourcesCount", releaseBase, shipConstruction},
        {"a ship's construction, on the payment", "onChangeResourcesCount", removeBuilding, shipConstruction},
        {"a ship's upgrade finished now, on the completion", "onStarshipUpgradeComplete", releaseBase,
         shipFinishedNow},
        {"a ship's upgrade finished now, on the drone", "onDronesStateChanged", releaseBase, shipFinishedNow},
        {"a construction sped up to its end, on the completion", "onUpgradeComplete", releaseBase,
         spedUpConstruction},
        {"a ship's cancel, on the drone", "onDronesStateChanged", releaseBase, shipCancel},
        {"a ship's cancel, on the drone", "onDronesStateChanged", removeBuilding, shipCancel},
        {"a ship's cancel, on the refund", "onChangeResourcesCount", releaseBase, shipCancel},
        {"a ship's cancel, on the refund", "onChangeResourcesCount", removeBuilding, shipCancel},
        {"a unit order, on the payment", "onChangeResourcesCount", releaseBase, unitOrder},
        {"a unit order, on the payment", "onChangeResourcesCount", removeBuilding, unitOrder},
        {"a store purchase's start", "onPurchaseStart", releaseBase,
         [](StarBase*) -> Trigger {
             // Goes through the profile and no object of the base, yet the purchase's event is
             // still told to the base's handler, which may release the base.
             return {[] { gameAPI::profile::startPurchaseByName("crys500"); }, 0};
         }},
        {"a unit production's cancel, on the refund", "onChangeResourcesCount", releaseBase,
         productionCancel},
        {"a unit production's cancel, on the refund", "onChangeResourcesCount", removeBuilding,
         productionCancel},
        {"a unit research's finish, on the experience", "onExpChanged", releaseBase, researchFinish},
        {"a unit research's finish, on the experience", "onExpChanged", removeBuilding, researchFinish},
        {"a unit research's finish, on the payment", "onCrystalsChange", releaseBase, researchFinish},
        {"a unit research's finish, on the payment", "onCrystalsChange", removeBuilding, researchFinish},
        {"a garbage's removal, on the drone", "onDronesStateChanged", releaseBase, garbageRemoval},
        {"a garbage's removal, on the drone", "onDronesStateChanged", removeBuilding, garbageRemoval},
        {"a garbage's removal, on the payment", "onChangeResourcesCount", releaseBase, garbageRemoval},
        {"a garbage's removal, on the payment", "onChangeResourcesCount", removeBuilding, garbageRemoval},
        {"a garbage's cancelled removal, on the drone", "onDronesStateChanged", releaseBase, garbageCancel},
        {"a garbage's cancelled removal, on the drone", "onDronesStateChanged", removeBuilding,
         garbageCancel},
        {"a bought decoration, on the payment", "onCrystalsChange", releaseBase, boughtDecoration},
        {"a hero's level-up, on the drone", "onDronesStateChanged", releaseBase, heroLevelUp},
        {"a hero's level-up, on the drone", "onDronesStateChanged", removeBuilding, heroLevelUp},
        {"a hero's level-up, on the payment", "onChangeResourcesCount", releaseBase, heroLevelUp},
        {"a hero's level-up, on the payment", "onChangeResourcesCount", removeBuilding, heroLevelUp},
        {"a hero's cancelled level-up, on the drone", "onDronesStateChanged", releaseBase, heroCancel},
        {"a hero's cancelled level-up, on the drone", "onDronesStateChanged", removeBuilding, heroCancel},
        {"a hero's finished level-up, on the payment", "onCrystalsChange", releaseBase, heroFinish},
        {"a hero's finished level-up, on the payment", "onCrystalsChange", removeBuilding, heroFinish},
        {"a hero's finished level-up, on the completion", "onHeroLevelUpComplete", releaseBase, heroFinish},
        {"a hero's finished level-up, on the completion", "onHeroLevelUpComplete", removeBuilding,
         heroFinish},
        {"a hero's instant level-up, on the payment", "onChangeResourcesCount", releaseBase, heroInstant},
        {"a hero's instant level-up, on the payment", "onChangeResourcesCount", removeBuilding, heroInstant},
        {"a hero's instant level-up, on the crystals", "onCrystalsChange", releaseBase, heroInstant},
        {"a hero's instant level-up, on the crystals", "onCrystalsChange", removeBuilding, heroInstant},
        {"a hero's instant level-up, on the completion", "onHeroLevelUpComplete", releaseBase, heroInstant},
        {"a hero's instant level-up, on the completion", "onHeroLevelUpComplete", removeBuilding,
         heroInstant},
        {"an offer's upgrade, on the running upgrade's cancel", "onUpgradeCancel", releaseBase,
         offeredUpgrade},
        {"an offer's upgrade, on the running upgrade's cancel", "onUpgradeCancel", removeBuilding,
         offeredUpgrade},
        {"an offer's upgrade, on the construction's end", "onUpgradeComplete", releaseBase,
         offeredConstruction},
        {"an offer's upgrade, on the construction's end", "onUpgradeComplete", removeBuilding,
         offeredConstruction},
        {"an offer's ship upgrade, on the running upgrade's end", "onStarshipUpgradeComplete", releaseBase,
         offeredShip},
        {"an offer's ship upgrade, on the running upgrade's end", "onStarshipUpgradeComplete", removeBuilding,
         offeredShip},
        {"an offer's crystals, on the credit", "onCrystalsChange", releaseBase, offeredCrystals},
    };
    for (const Case& c : cases) {
        // Objects ended inside a CallScope wait until the outermost scope closes. The second round
        // therefore holds the ended objects longer than the first, and both ways must give the
        // same result.
        for (bool insideScript : {false, true}) {
            SCOPED_TRACE(std::string(c.name) +
                         (c.action == releaseBase ? ", base released" : ", its object removed") +
                         (insideScript ? ", inside a script call" : ""));
            StarBase* base = currentBase();
            // Must come before hookOn: the preparation raises some of the same events, and the
            // hook would otherwise strike too early. The trigger also has to outlive the hook,
            // which refers to it.
            const Trigger trigger = c.prepare(base);
            ASSERT_TRUE(trigger.call);
            size_t actionsAtHook = 0;
            std::string callsAtHook;
            bool hooked = false;
            // The hook refers to the locals of this round. It must not stay set on a living base
            // when the round ends: releaseBase takes the handler away with the base, and the other
            // branch replaces the hook below.
            hookOn(c.event, [&] {
                // Only the first raise counts. The flag is set before anything is ended, so an
                // event raised by the ending itself does not enter the removal again.
                if (hooked) return;
                hooked = true;
                // The log so far, whose length later serves as the cut. It has to include the
                // event being handled, or that event would be counted as told after the hook.
                callsAtHook = calls();
                // What the call queued before the event counts as sent before it.
                gameAPI::protocol::sendActions(false);
                actionsAtHook = mRecorder.actions().size();
                if (c.action == releaseBase) {
                    gameAPI::profile::releaseStarBase();
                    EXPECT_EQ(gameAPI::profile::getStarBase(), nullptr);
                } else if (trigger.removeOther) {
                    trigger.removeOther();
                    EXPECT_TRUE(trigger.otherGone());
                } else {
                    // Found by uid on a base that is still alive in this branch; the building goes
                    // while its own method is further up the call stack.
                    Building::destroy(base->getBuildingByUID(trigger.building));
                    EXPECT_EQ(base->getBuildingByUID(trigger.building), nullptr);
                }
            });
            // Drops the events and actions of the preparation, so the marks taken in the hook
            // start from the trigger.
            clearCalls();
            mRecorder.clear();
            if (insideScript) {
                // Closes at the end of this block, so whatever waited for the scope has been dealt
                // with before the checks below.
                luaKiv::CallScope scriptCall;
                trigger.call();
            } else {
                trigger.call();
            }
            // Without this a call that never raised the event would pass: both marks would stay
            // empty and nothing would have been ended.
            EXPECT_TRUE(hooked);
            // The hook sent the queue before it took the count, so a larger number here means that
            // the call sent something after its base or object had ended.
            EXPECT_EQ(mRecorder.actions().size(), actionsAtHook) << actions();
            EXPECT_EQ(luaKiv::getCallDepth(), 0);
            // The log only grows during the call, so cutting off the length seen in the hook
            // leaves what was told later.
            const std::string callsAfterHook = calls().substr(callsAtHook.size());
            if (c.action == releaseBase) {
                EXPECT_EQ(gameAPI::profile::getStarBase(), nullptr);
                // The released base's handler is told nothing more.
                EXPECT_EQ(callsAfterHook, "");
            } else {
                // Nor is the removed building told of as changed (a payment names an amount and a
                // reason, never a building: a price given back may be the building's number).
                std::string toldAfterHook;
                // Splits the log at each semicolon. From "onCrystalsChange 2 9;onExpChanged 5;"
                // the first entry ends at 20 and is dropped, the next starts at 21 and is kept. A
                // last entry without a semicolon ends at the log's size, which also ends the loop.
                for (size_t at = 0; at < callsAfterHook.size();) {
                    const size_t end = std::min(callsAfterHook.find(';', at), callsAfterHook.size());
                    const std::string call = callsAfterHook.substr(at, end - at);
                    if (call.rfind("onCrystalsChange ", 0) != 0) toldAfterHook += call + ";";
                    at = end + 1;
                }
                // Skipped for other objects, whose building is 0: a plain zero argument in the log
                // would look like a match.
                if (!trigger.removeOther) {
                    EXPECT_EQ(toldAfterHook.find(" " + std::to_string(trigger.building)), std::string::npos)
                        << callsAfterHook;
                }
                EXPECT_EQ(gameAPI::profile::getStarBase(), base);
                if (trigger.otherGone)
                    EXPECT_TRUE(trigger.otherGone());
                else
                    EXPECT_EQ(base->getBuildingByUID(trigger.building), nullptr);
                // Replaced before the release, which may raise the same event again, and before
                // the locals that the old hook refers to go out of scope.
                hookOn(c.event, [] {});
                gameAPI::profile::releaseStarBase();
            }
            mRecorder.clear();
            // Nor is a handler the release retired raised.
            const std::vector<std::string> raised = takeAsserts();
            // Only this one message is looked for; other asserts do not fail the case. Taking the
            // list also empties it, so the next round does not see this round's entries.
            EXPECT_EQ(std::count(raised.begin(), raised.end(), "a retired handler raised"), 0);
        }
    }
}

// A restart inside one frame: the shutdown ends the started base (it leaves update queue 10, its
// handler goes) and the queue's removal finds nothing of it; it is freed once, at the frame's end.
// The storing's handler collects the same mine again: what the mine held is stored and sent once.
TEST_F(StarBaseReleaseTest, ACollectionAskedAgainByTheStoringHandlerStoresOnce) {
    StarBase* base = currentBase();
    newStorage(base)->finishUpgradeFree();
    gameAPI::BaseMine* mine = base->getBuildingByUID(kMine)->getMine();
    mine->setCapacity(100);
    mine->addResource(gameAPI::resources::rtTitan, 10);
    // Read after the storage is finished and before the collection, so the difference at the end
    // is the collected amount alone.
    const int before = base->getResource(gameAPI::resources::rtTitan);
    gameAPI::protocol::sendActions(false);
    mRecorder.clear();
    bool armed = true;
    hookOn("onChangeResourcesCount", [&] {
        // Disarms before the inner call, so a further event cannot ask a third time. The inner
        // collection must answer false, since the outer one has already claimed what the mine
        // held.
        if (std::exchange(armed, false)) {
            EXPECT_FALSE(mine->collectResources());
        }
    });
    EXPECT_TRUE(mine->collectResources());
    EXPECT_FALSE(armed);
    // Stored once: 10 more than before. Had the inner call stored too, it would be 20 more.
    EXPECT_EQ(base->getResource(gameAPI::resources::rtTitan), before + 10);
    EXPECT_EQ(mine->getResource(gameAPI::resources::rtTitan), 0.0);
    gameAPI::protocol::sendActions(false);
    // The whole list of sent actions is compared, so a second collection, even one with the value
    // 0, would fail here.
    EXPECT_EQ(actions(), "mine_collect_resources(objUID=2,type=1,value=10.000000)");
    // The hook refers to the mine and to a local flag, so it is emptied before the release can
    // raise the event again.
    hookOn("onChangeResourcesCount", [] {});
    gameAPI::profile::releaseStarBase();
    takeAsserts();
}

// A cancel whose drones' handler asks for the same cancel again: the inner one is refused, so
// the refund and the cancel action come once, as without the handler.
TEST_F(StarBaseReleaseTest, ACancelAskedAgainByItsDroneHandlerRefundsOnce) {
    struct Case {
        const char* name;
        // Starts the work on the current base and gives its cancel.
        std::function<std::function<void()>(StarBase*)> start;
    };
    const Case cases[] = {
        {"a building's upgrade",
         [](StarBase* base) -> std::function<void()> {
             Building* storage = newStorage(base);
             // Ends the construction first, so that the cancel concerns the upgrade.
             storage->finishUpgradeFree();
             EXPECT_TRUE(storage->startUpgrade(false));
             return [storage] { storage->cancelUpgrade(); };
         }},
        {"a ship's upgrade",
         [](StarBase* base) -> std::function<void()> {
             gameAPI::StarPort* port = portOf(base);
             EXPECT_TRUE(port && port->startShipUpgrade(0));
             return [port] { port->cancelShipUpgrade(0); };
         }},
        {"a unit research",
         [](StarBase* base) -> std::function<void()> {
             gameAPI::BaseUnitResearch* academy = base->getBuildingByUID(kAcademy)->getUnitResearch();
             EXPECT_TRUE(academy->startUnitUpgrade(test::kMarine));
             return [academy] { academy->cancelUnitUpgrade(); };
         }},
        {"a hero's level-up",
         [](StarBase* base) -> std::function<void()> {
             Hero* hero = killerOf(base);
             EXPECT_TRUE(hero->startLevelUp());
             return [hero] { hero->cancelLevelUp(); };
         }},
    };
    // What one run leaves behind: the actions sent and the three balances that a doubled refund
    // would change.
    struct Outcome {
        std::string actions;
        int crystals, titan, energy;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome outcomes[2];
        // The run without the repeated cancel gives the yardstick in outcomes[0], the run with it
        // fills outcomes[1]. Each starts from its own new base, so the balances can be compared
        // directly.
        for (bool again : {false, true}) {
            StarBase* base = currentBase();
            const std::function<void()> cancel = c.start(base);
            gameAPI::protocol::sendActions(false);
            mRecorder.clear();
            // In the first run the hook is there but does nothing. In the second it asks for the
            // cancel once and disarms itself before doing so.
            bool armed = again;
            hookOn("onDronesStateChanged", [&] {
                if (std::exchange(armed, false)) cancel();
            });
            cancel();
            // Proves for the second run that the drone event did come and the inner cancel was
            // asked for. In the first run it holds from the start.
            EXPECT_FALSE(armed);
            gameAPI::protocol::sendActions(false);
            outcomes[again] = {actions(), base->getCrystals(), base->getResource(gameAPI::resources::rtTitan),
                               base->getResource(gameAPI::resources::rtEnergy)};
            hookOn("onDronesStateChanged", [] {});
            gameAPI::profile::releaseStarBase();
            mRecorder.clear();
            takeAsserts();
        }
        // Keeps the comparison from passing on two empty lists, which would mean that the cancel
        // had sent nothing at all.
        EXPECT_NE(outcomes[0].actions, "");
        EXPECT_EQ(outcomes[1].actions, outcomes[0].actions);
        EXPECT_EQ(outcomes[1].crystals, outcomes[0].crystals);
        EXPECT_EQ(outcomes[1].titan, outcomes[0].titan);
        EXPECT_EQ(outcomes[1].energy, outcomes[0].energy);
    }
}

// The open scope stands for the frame. The shutdown ends the base at once, but its memory stays
// until the scope closes, which is why the ended base can still be asked about its state in
// between.
TEST_F(StarBaseReleaseTest, ARestartInsideOneFrameEndsTheBaseAtOnceAndFreesItOnce) {
    StarBase* base = currentBase();
    // Without this the later check that the base has left the queue would prove nothing.
    ASSERT_TRUE(base->inQueue());
    {
        const luaKiv::CallScope frame;
        gameAPI::profile::shutdown();
        EXPECT_TRUE(luaKiv::isEndPending(base));
        EXPECT_TRUE(base->isEnded());
        EXPECT_FALSE(base->inQueue());
        EXPECT_FALSE(base->isStarted());
        EXPECT_EQ(base->getEventHandler(), nullptr);
        // An ended base must answer null for a uid it knew, so that code still holding the base
        // cannot reach its buildings.
        EXPECT_EQ(base->getBuildingByUID(kMine), nullptr);
        base->destroy(); // a second end does nothing
        // The profile starts again while the old base is still waiting to be freed. It must not
        // pick that base up, so there is no current base until one is made.
        gameAPI::profile::init();
        EXPECT_EQ(gameAPI::profile::getStarBase(), nullptr);
    }
    // The scope has closed and the base is freed. From here the pointer serves only as an address
    // to ask about and must not be called through.
    EXPECT_FALSE(luaKiv::isEndPending(base));
    EXPECT_EQ(takeAsserts(), std::vector<std::string>{});
}

// The objects a base loads are placed in a store of its own, which stays while the base and its
// objects wait for the safe point (beside a building made later, from the heap) and goes then.
TEST_F(StarBaseReleaseTest, TheObjectsOfTheProfileAreFreedWithTheirStoreAtTheSafePoint) {
    // Taken as a starting point, because the checks below are about the difference and not about
    // how many stores exist in total.
    const int before = gameAPI::ObjectStore::getLiveCount();
    StarBase* base = currentBase();
    // One store for the whole base, however many objects it loads.
    EXPECT_EQ(gameAPI::ObjectStore::getLiveCount(), before + 1);
    // Made after the load, so it does not come from the store. It waits for the same safe point as
    // the loaded objects, which tests that both kinds can be freed together.
    Building* built = newStorage(base);
    ASSERT_NE(built, nullptr);
    {
        const luaKiv::CallScope frame;
        gameAPI::profile::shutdown();
        EXPECT_TRUE(luaKiv::isEndPending(base));
        // The base has ended but its objects still lie in the store; freeing it now would pull the
        // memory from under code that is still running in the frame.
        EXPECT_EQ(gameAPI::ObjectStore::getLiveCount(), before + 1);
    }
    // Closing the scope frees the objects and then leaves no store behind. The empty list of
    // asserts below shows that this happened without complaint.
    EXPECT_EQ(gameAPI::ObjectStore::getLiveCount(), before);
    EXPECT_EQ(takeAsserts(), std::vector<std::string>{});
}

} // namespace star_base_release_test
