/*
 * Builds lists of sync actions, hands them to SpecialOffers::applyActions and checks two things:
 * what changed on the loaded base, and which script handler calls were recorded on the way. Tests
 * load a base through the fixture and read calls() once to drop earlier entries where a check
 * needs a clean record. They then apply a list and compare the next calls() with the expected
 * text. Configs go in before a base is loaded, and the UIDs below link the profile, the actions
 * and the expected reports. One test goes the longer way, buying an offer from a test server whose
 * answer carries the actions.
 */
#include "sources/gameapi/logic/specialoffers/special_offers.h"

#include "proto/profile_data.pb.h"
#include "sources/gameapi/logic/buildings/building.h"
#include "sources/gameapi/logic/buildings/military/star_port.h"
#include "sources/gameapi/logic/buildings/military/unit_research.h"
#include "sources/gameapi/logic/units/unit.h"
#include "native/common/config.h"
#include "sources/gameapi/logic/drones/drones.h"
#include "sources/gameapi/logic/playerinfo/player_info.h"
#include "sources/gameapi/logic/advisors/advisor.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/logic/events/game_api_event_handler.h"
#include "sources/gameapi/logic/quests/quest_list.h"
#include "sources/gameapi/profile/profile.h"
#include "sources/gameapi/logic/surfaces/surfaces.h"
#include "tests/sources/gameapi/logic/specialoffers/offers_fixture.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace sync_actions_test {

using gameAPI::SpecialOffers;
using gameAPI::StarBase;
namespace so = game_logic::special_offers;
namespace pd = game_logic::profile_data;
using Texts = std::vector<std::string>;

// The UIDs are fixed because expected reports spell them out as text: "10 20 -1 -1" names this
// port and "onOfferRewardAction 1 40" the storage. Changing a number here means changing those
// strings too.
constexpr uint32_t kStarPort = 20; // level 1, no ship yet
constexpr uint32_t kAcademy = 21;
constexpr uint32_t kNewPort = 22;  // level 0: holds no ship
constexpr uint32_t kShipPort = 23; // level 1 with one ship of level 1
constexpr uint32_t kGarbage = 30;
constexpr uint32_t kStorage = 40;

// A star port holds no ship at level 0 and two from level 1; ships have levels 0 to 2. Marines
// are researched by the academy, levels 0 to 2.
class SyncActionsTest : public test::OffersFixture {
protected:
    // The configs are installed after the base fixture's own setup and before a test calls base(),
    // so a loaded base finds them.
    void SetUp() override {
        OffersFixture::SetUp();
        plist::Elem ports = install(config::getIndexByName("star_port")).addArray("star_port");
        // The position in the array is the level, so the three entries are levels 0, 1 and 2.
        for (int count : {0, 2, 2})
            ports.addDict(nullptr).addInt("ships_max_count", count);
        plist::Elem ships = install(config::getIndexByName("star_port_ship")).addArray("star_port_ship");
        for (int level = 0; level < 3; ++level)
            ships.addDict(nullptr).addInt("places_count", 10 * level);
        plist::Elem marines = install(gameAPI::units::kUnitsConfig)
                                  .addArray(gameAPI::units::getUnitTypeName(
                                      gameAPI::units::typeFromProto(game_logic::units::SPACE_MARINE)));
        // Three entries give levels 0 to 2. Level 3 has none, which is what the refused unit
        // upgrade relies on.
        for (int level = 0; level < 3; ++level)
            marines.addDict(nullptr).addString("researcher", "academy");
    }
    // Loads a new own base with known amounts: 100 crystals, and 3200 titan in a storage of 10000,
    // so setting titan to 5000 fits. The expected totals in the tests are counted from these
    // numbers.
    StarBase* base() {
        test::ProfileBuilder builder(pd::MODE_OWN);
        builder.crystals(100)
            .building(kStarPort, gameAPI::Building::btStarPort)
            .building(kAcademy, gameAPI::Building::btAcademy)
            .storage(kStorage, gameAPI::Building::btTitanStorage, {.capacity = 10000, .titan = 3200})
            .garbage(kGarbage)
            .building(kNewPort, gameAPI::Building::btStarPort, 0)
            .building(kShipPort, gameAPI::Building::btStarPort);
        // Index 4 follows the order of the builder calls above: 20, 21, 40, 22, 23. Garbage is not
        // among the builds, so the fifth entry is kShipPort. Adding or moving a building before it
        // gives the ship to another building.
        auto* ship = builder.edit().mutable_star_base()->mutable_builds(4)->add_star_ships();
        ship->set_id(1);
        ship->set_level(1);
        return own(builder.build());
    }
    // The cast is unchecked: the UID must belong to a star port. The callers use the result
    // without a null test, so the building must also be on the base.
    static gameAPI::StarPort* port(StarBase* b, uint32_t uid) {
        return static_cast<gameAPI::StarPort*>(b->getBuildingByUID(int(uid)));
    }
    // Needs the academy on the base, since the pointer is used at once. A test that may have
    // removed it has to check first.
    static int marineLevel(StarBase* b) {
        const auto* academy = static_cast<gameAPI::BaseUnitResearch*>(b->getBuildingByUID(int(kAcademy)));
        return academy->getUnitLevel(gameAPI::units::typeFromProto(game_logic::units::SPACE_MARINE));
    }
    // Takes the game's building type and converts it to the wire type. The level is set last
    // because assigning the record replaces the whole build message.
    static so::SyncAction withBuild(so::SyncActionType type, uint32_t uid, int buildingType, uint32_t level) {
        so::SyncAction sync = action(type);
        *sync.mutable_build() = records::build(
            uid, game_logic::builds::BuildType(gameAPI::builds::buildingTypeToWire(buildingType)));
        sync.mutable_build()->set_level(level);
        return sync;
    }
    // The count is the new total, not an addition: 5000 on a base holding 3200 titan gives 5000,
    // not 8200.
    static so::SyncAction resource(game_logic::resources::ResourcesType type, uint32_t count) {
        so::SyncAction sync = action(so::SET_RESOURCES_COUNT);
        sync.mutable_resource()->set_type(type);
        sync.mutable_resource()->set_count(count);
        return sync;
    }
    // For actions whose whole payload is one count, such as the jackpot or reinforcements.
    static so::SyncAction counted(so::SyncActionType type, uint32_t count) {
        so::SyncAction sync = action(type);
        sync.set_count(count);
        return sync;
    }
};

// Runs a table of single-action lists, each on its own base. A case passes when its report is
// found, the closing call is there only if expected, and the effect holds. Refusals are cases too:
// 3000000000 crystals exceed the largest 32-bit int, 2147483647, so the base keeps its 100.
TEST_F(SyncActionsTest, EveryTypeAppliesAndReports) {
    so::SyncAction ship = withBuild(so::STAR_SHIP_UPGRADE, kStarPort, gameAPI::Building::btStarPort, 1);
    // Index 1 in the action reaches the ship that getShipLevel(0) reads, the one base() created
    // with id 1.
    ship.set_star_ship_index(1);
    ship.set_star_ship_level(2);
    // The copy differs only in its port. The same upgrade thus meets a port with a ship (23) and
    // one without (20).
    so::SyncAction shipOfPort = ship;
    shipOfPort.mutable_build()->set_uid(kShipPort);
    so::SyncAction unit = action(so::UNIT_UPGRADE);
    unit.set_unit_type(game_logic::units::SPACE_MARINE);
    unit.set_unit_level(2);
    so::SyncAction unitBeyond = unit;
    unitBeyond.set_unit_level(3);
    so::SyncAction module = action(so::MODULE_ADD);
    module.mutable_module()->set_module_type(game_logic::modules::MODULE_TYPE_TOWER_ROCKET_LAUNCHER);
    module.mutable_module()->set_tier(game_logic::modules::TIER_TYPE_SIMPLE);
    module.mutable_module()->set_module_level(4);
    so::SyncAction advisor = action(so::ENABLED_OR_EXTEND_PREMIUM_ADVISOR);
    // The action carries the moment the advisor ends, while the report and getAdvisorTimeLeft give
    // the seconds left, hence 7200 in both.
    advisor.set_finish_timestamp(uint32_t(kServerNow + 7200));
    so::SyncAction drone = action(so::DRONE_ADD);
    drone.set_drone_uid(gameAPI::BaseObjectUID::getLastUID() + 1);
    drone.set_drone_end_timestamp(uint32_t(kServerNow + 60));
    so::SyncAction cards = action(so::HERO_CARDS_ADD);
    cards.set_hero_type(game_logic::heroes::HERO_TYPE_KILLER);
    cards.set_hero_cards_count(5);
    so::SyncAction garbage = action(so::REMOVE_GARBAGE);
    garbage.set_garbage_uid(kGarbage);
    so::SyncAction error = action(so::ERROR);
    error.set_error("server says no");

    const struct {
        const char* name;
        so::SyncAction action;
        // The first number is the kind of reward and -1 fills the arguments not used: "8 0 5000
        // -1" is a resource set, resource 0, to 5000. A text starting with 19 means that the
        // action announced no reward of its own.
        const char* report; // the onOfferRewardAction call, or the closing one
        // Null where the case checks the report alone.
        std::function<bool(StarBase*)> effect;
    } cases[] = {
        {"crystals", crystals(30), "6 30 -1 -1", [](StarBase* b) { return b->getCrystals() == 130; }},
        {"jackpot", counted(so::CRYSTALS_JECKPOT_ADD, 15), "14 15 -1 -1",
         [](StarBase* b) { return b->getCrystals() == 115; }},
        {"antimatter", counted(so::ANTIMATTER_ADD, 8), "5 8 -1 -1", nullptr},
        {"reinforcement", counted(so::REINFORCEMENT_ADD, 3), "7 3 -1 -1",
         [](StarBase* b) { return b->getPlayerInfo()->getForceUnitCounter() == 3; }},
        {"titan set to 5000 from 3200", resource(game_logic::resources::TITAN, 5000), "8 0 5000 -1",
         [](StarBase* b) { return b->getResource(0) == 5000; }},
        {"antimatter cannot be set", resource(game_logic::resources::ANTIMATTER, 5000), "8 2 5000 -1",
         [](StarBase* b) { return b->getResource(0) == 3200; }},
        {"advisor", advisor, "9 7200 -1 -1",
         [](StarBase* b) { return b->getPremiumAdvisor()->getAdvisorTimeLeft() == 7200; }},
        {"ship added by the port", withBuild(so::STAR_SHIP_ADD, kStarPort, gameAPI::Building::btStarPort, 1),
         "10 20 -1 -1",
         [](StarBase* b) {
             return port(b, kStarPort)->getNumShips() == 1 && port(b, kStarPort)->getShipLevel(0) == 1;
         }},
        // A port full of ships and an academy asked beyond the last level refuse: warned, skipped.
        {"ship refused by the port", withBuild(so::STAR_SHIP_ADD, kNewPort, gameAPI::Building::btStarPort, 1),
         "19 -1 -1 -1", [](StarBase* b) { return port(b, kNewPort)->getNumShips() == 0; }},
        {"first ship upgraded", shipOfPort, "11 23 -1 -1",
         [](StarBase* b) { return port(b, kShipPort)->getShipLevel(0) == 2; }},
        {"upgrade of a ship the port lacks is warned, still reported", ship, "11 20 -1 -1",
         [](StarBase* b) { return port(b, kStarPort)->getNumShips() == 0; }},
        {"ship of a building that is no star port", withBuild(so::STAR_SHIP_ADD, kAcademy, 0, 1),
         "19 -1 -1 -1", nullptr},
        {"unit level raised by the academy", unit, "12 0 2 -1",
         [](StarBase* b) { return marineLevel(b) == 2; }},
        {"unit level refused by the academy", unitBeyond, "19 -1 -1 -1",
         [](StarBase* b) { return marineLevel(b) < 2; }},
        {"error", error, "13 -1 -1 -1", nullptr},
        {"module", module, "3 1 0 4", nullptr},
        {"module update", action(so::MODULE_UPDATE), "4 -1 -1 -1",
         [](StarBase* b) { return b->getInventory()->isRequestInProgress(); }},
        {"garbage", garbage, "2 -1 -1 -1",
         [](StarBase* b) { return b->getGarbageByUID(kGarbage) == nullptr; }},
        {"drone", drone, "16 -1 -1 -1",
         [](StarBase* b) { return b->getDrones()->getAdditionalDronesCount() == 1; }},
        {"hero cards", cards, "17 -1 -1 -1", nullptr},
        {"surface only: closing call",
         [] {
             // The surface is bought, as the effect checks, but no reward call is made for it, so
             // the list ends with the closing call as if nothing had been applied.
             so::SyncAction s = action(so::SURFACE_ADD);
             s.set_surface_type(2);
             return s;
         }(),
         "19 -1 -1 -1", [](StarBase* b) { return b->getSurfaces()->isPurchased(2); }},
        {"reserved type is unknown", action(so::ACTION_16), "19 -1 -1 -1", nullptr},
        {"crystals beyond int are refused", crystals(3000000000u), "19 -1 -1 -1",
         [](StarBase* b) { return b->getCrystals() == 100; }},
        {"advisor ending sooner than now is skipped",
         [] {
             so::SyncAction s = action(so::ENABLED_OR_EXTEND_PREMIUM_ADVISOR);
             // The end lies 5 seconds before the server's present time, so there is no advisor
             // time to grant.
             s.set_finish_timestamp(uint32_t(kServerNow - 5));
             return s;
         }(),
         "19 -1 -1 -1", nullptr},
    };
    for (const auto& c : cases) {
        // A new base for each case keeps the sums independent: crystals reach 130 in the first
        // case and 115 in the second, both from 100.
        StarBase* b = base();
        ASSERT_NE(b, nullptr) << c.name;
        // Drops what loading the base recorded, so that only calls made by the list are searched.
        calls();
        SpecialOffers::applyActions(actions({c.action}));
        const std::string seen = calls();
        // A search rather than an exact match, because an action can raise other calls before its
        // report, as crystals do with onCrystalsChange.
        EXPECT_NE(seen.find(std::string("onOfferRewardAction ") + c.report), std::string::npos)
            << c.name << ": " << seen;
        // Searching backwards from position 0 can match only at the start, so this asks whether
        // the expected report begins with "19 ".
        const bool closing = std::string(c.report).rfind("19 ", 0) == 0;
        // Checks both directions: a list that announced a reward must not send the closing call,
        // and one that announced nothing must.
        EXPECT_EQ(seen.find("onOfferRewardAction 19") != std::string::npos, closing)
            << c.name << ": " << seen;
        if (c.effect) {
            EXPECT_TRUE(c.effect(b)) << c.name;
        }
        // A request the action started ends before the next base loads.
        EXPECT_TRUE(pumpUntil([] { return !GSProtocol::hasPendingRequests(); })) << c.name;
        takeAsserts();
    }
    EXPECT_EQ(sRestarts, 0);
}

// The exact comparison also shows that an empty list raises no change of crystals or resources.
TEST_F(SyncActionsTest, EmptyListSendsOnlyTheClosingCall) {
    ASSERT_NE(base(), nullptr);
    calls();
    SpecialOffers::applyActions(so::SyncActions());
    EXPECT_EQ(calls(), "onOfferRewardAction 19 -1 -1 -1");
}

// One list holds a new building, a building on an occupied UID and an upgrade, so the skipped one
// in the middle must not stop the last. A second list then covers the restart.
TEST_F(SyncActionsTest, BuildingsAreAddedAndRaised) {
    StarBase* b = base();
    ASSERT_NE(b, nullptr);
    const uint32_t fresh = gameAPI::BaseObjectUID::getLastUID() + 1;
    // Read before the list is applied. The building's UID comes from the action, and the counter
    // must follow it: from 40, the new building is 41 and the last UID must then be 41, or a later
    // object could be given the same number.
    const uint32_t last = gameAPI::BaseObjectUID::getLastUID();
    SpecialOffers::applyActions(
        actions({withBuild(so::BUILD_ADD, fresh, gameAPI::Building::btTitanMine, 1),
                 withBuild(so::BUILD_ADD, kAcademy, gameAPI::Building::btTitanMine, 1),
                 withBuild(so::BUILD_UPGRADE, kStorage, gameAPI::Building::btTitanStorage, 3)}));
    ASSERT_NE(b->getBuildingByUID(int(fresh)), nullptr);
    EXPECT_EQ(b->getBuildingByUID(int(fresh))->getBuildingType(), gameAPI::Building::btTitanMine);
    EXPECT_EQ(gameAPI::BaseObjectUID::getLastUID(), last + 1);
    // A UID already in use is skipped: the academy stays what it was.
    EXPECT_EQ(b->getBuildingByUID(int(kAcademy))->getBuildingType(), gameAPI::Building::btAcademy);
    EXPECT_EQ(b->getBuildingByUID(int(kStorage))->getLevel(), 3);
    const std::string seen = calls();
    EXPECT_NE(seen.find("onOfferRewardAction 0 " + std::to_string(fresh) + " -1 -1"), std::string::npos)
        << seen;
    // 21 is the academy's UID: the skipped building must not be announced as a reward.
    EXPECT_EQ(seen.find("onOfferRewardAction 0 21"), std::string::npos) << seen;
    // Recorded calls are joined with ";", so this one string also fixes the order: the building's
    // update is raised first and its reward directly after it.
    EXPECT_NE(seen.find("onBuildingApiUpdatedFromOffer 40;onOfferRewardAction 1 40 -1 -1"), std::string::npos)
        << seen;
    // The count must still be zero here, because the wait below looks for exactly one restart.
    EXPECT_EQ(sRestarts, 0);

    // Scripts that lack the resources of a building make the game restart after the list.
    ASSERT_TRUE(
        run("lua_resource_loader = {hasResourcesForBuilding = function(name, level) return false end}"));
    SpecialOffers::applyActions(
        actions({withBuild(so::BUILD_UPGRADE, kStorage, gameAPI::Building::btTitanStorage, 4)}));
    // The level is raised although the script reports missing resources: the restart follows the
    // upgrade and does not replace it.
    EXPECT_EQ(b->getBuildingByUID(int(kStorage))->getLevel(), 4);
    // The restart does not have to happen inside applyActions, so the test pumps until it is
    // counted.
    ASSERT_TRUE(pumpUntil([] { return sRestarts == 1; }));
    takeAsserts();
}

// A building the map refuses is removed again: the offer announces no reward of it, and the next
// action of the list still applies.
TEST_F(SyncActionsTest, ABuildingTheMapRefusesIsNotAnnounced) {
    StarBase* b = base();
    ASSERT_NE(b, nullptr);
    const uint32_t fresh = gameAPI::BaseObjectUID::getLastUID() + 1;
    // The first hook stands in for the map. It destroys the object and returns false to refuse it,
    // so the pointer is already dead when control returns to the code applying the list.
    GameAPIEventHandler::setMapObjectHooks(
        [](gameAPI::BaseObjectUID* object) {
            // The cast holds because the only object this list adds is a building.
            gameAPI::Building::destroy(static_cast<gameAPI::Building*>(object));
            return false;
        },
        nullptr);
    SpecialOffers::applyActions(
        actions({withBuild(so::BUILD_ADD, fresh, gameAPI::Building::btTitanMine, 1),
                 withBuild(so::BUILD_UPGRADE, kStorage, gameAPI::Building::btTitanStorage, 3)}));
    // The hooks are set through the class and not through this base, so they are removed before
    // the checks, some of which could otherwise end the test with the hooks in place.
    GameAPIEventHandler::setMapObjectHooks(nullptr, nullptr);
    EXPECT_EQ(b->getBuildingByUID(int(fresh)), nullptr);
    const std::string seen = calls();
    // The space after 0 limits the search to added buildings, whatever their UID.
    EXPECT_EQ(seen.find("onOfferRewardAction 0 "), std::string::npos) << seen;
    EXPECT_NE(seen.find("onOfferRewardAction 1 40 -1 -1"), std::string::npos) << seen;
    takeAsserts();
}

// A delivered offer counts against the base's caps as a load does: buildings past
// StarBase::kMaxBuildings and drones past Drones::kMaxAdditionalDrones are not added, and each
// kind is told of once for the answer.
TEST_F(SyncActionsTest, BuildingsAndDronesPastTheBasesCapsAreRefusedWithOneReport) {
    StarBase* b = base();
    ASSERT_NE(b, nullptr);
    constexpr int kPast = 3;
    so::SyncActions list;
    uint32_t uid = gameAPI::BaseObjectUID::getLastUID();
    // Buildings already on the base use up part of the cap. With a cap of 100 and 5 held, room
    // would be 95 and the list 98 long, leaving exactly 3 to refuse.
    const int room = StarBase::kMaxBuildings - b->getHeldBuildingsCount();
    // Each action gets an unused UID, so a refusal can come only from the cap and not from a UID
    // already taken.
    for (int i = 0; i < room + kPast; ++i)
        *list.add_actions() = withBuild(so::BUILD_ADD, ++uid, gameAPI::Building::btTitanMine, 1);
    test::LogCapture log;
    SpecialOffers::applyActions(list);
    EXPECT_EQ(b->getHeldBuildingsCount(), StarBase::kMaxBuildings);
    // Three refused buildings give one message that carries their number, not three messages.
    EXPECT_EQ(log.countOf("buildings are not added"), 1u);
    EXPECT_TRUE(log.contains(std::to_string(kPast) + " buildings are not added"))
        << log.text().substr(0, 999);
    // Takes the asserts of the building part, since the drone part compares the whole list of
    // asserts.
    takeAsserts();

    list.Clear();
    // Read again because the added buildings have moved the counter on.
    uid = gameAPI::BaseObjectUID::getLastUID();
    // The base starts without additional drones, so the cap plus 3 is the whole count needed.
    for (int i = 0; i < gameAPI::Drones::kMaxAdditionalDrones + kPast; ++i) {
        so::SyncAction* drone = list.add_actions();
        *drone = action(so::DRONE_ADD);
        drone->set_drone_uid(++uid);
        drone->set_drone_end_timestamp(uint32_t(kServerNow + 60));
    }
    // Without this the text captured for the buildings would still be there when the drones are
    // checked.
    log.clear();
    SpecialOffers::applyActions(list);
    EXPECT_EQ(b->getDrones()->getAdditionalDronesCount(), gameAPI::Drones::kMaxAdditionalDrones);
    // The comparison is exact: the 3 refused drones raise this assert once between them.
    EXPECT_EQ(takeAsserts(), Texts{"mAdditionalDrones.canAdd()"});
    EXPECT_EQ(log.countOf("drones are not added"), 1u);
    EXPECT_TRUE(log.contains(std::to_string(kPast) + " drones are not added")) << log.text().substr(0, 999);
}

// The credit's handler sets another handler: the reward is told to the new one, and the one let go
// raises nothing.
TEST_F(SyncActionsTest, AHandlerSetByACreditsHandlerIsTheOneTold) {
    // Static because the function registered with Lua is a plain function pointer, and a lambda
    // that captures cannot become one. It is assigned separately, as a static's initializer would
    // run only once.
    static StarBase* current;
    current = base();
    ASSERT_NE(current, nullptr);
    lua_register(luaKiv::getLuaState(), "replaceHandler", [](lua_State*) {
        current->setEventHandler(test::makeScriptHandler("other"));
        return 0;
    });
    // The first handler replaces itself in the middle of applying the action, between the credit
    // and the reward call. The new one writes only "other", which tells its calls apart from those
    // of the first.
    ASSERT_TRUE(run("other = {onOfferRewardAction = function(self, ...) table.insert(calls, 'other') end}\n"
                    "handler.onCrystalsChange = function() replaceHandler() end"));
    calls();
    SpecialOffers::applyActions(actions({crystals(30)}));
    // Exactly one entry: the reward reached the new handler, and the replaced one recorded
    // nothing.
    EXPECT_EQ(calls(), "other");
    // The credit stays and is made once, 100 + 30, although the handler changed during it.
    EXPECT_EQ(current->getCrystals(), 130);
    // Other asserts are allowed here; only this message would show that the replaced handler was
    // still used.
    const Texts raised = takeAsserts();
    EXPECT_EQ(std::count(raised.begin(), raised.end(), "a retired handler raised"), 0);
}

// An offer's unit level delivered by the offer's answer completes the quests of that level at once,
// with no research running; a quest's script that releases the base or removes the academy ends
// the delivery there.
TEST_F(SyncActionsTest, AnOffersUnitLevelCompletesItsResearchQuest) {
    const std::string marine =
        gameAPI::units::getUnitTypeName(gameAPI::units::typeFromProto(game_logic::units::SPACE_MARINE));
    // The group "main" and the name "marine2" must match the quest record added to the profile
    // below, and the level must match the one the offer delivers.
    plist::Elem quest = install(config::getIndexByName("quests")).addArray("main").addDict(nullptr);
    quest.addString("name", "marine2");
    quest.addString("action", "research");
    quest.addString("target", marine.c_str());
    quest.addInt("level", 2);
    quest.addInt("amount", 1);
    static StarBase* current;
    lua_register(luaKiv::getLuaState(), "releaseBase", [](lua_State*) {
        gameAPI::profile::releaseStarBase();
        return 0;
    });
    // The lambda reads current when the script calls it, not when it is registered, so each case
    // removes the academy of its own base.
    lua_register(luaKiv::getLuaState(), "removeAcademy", [](lua_State*) {
        gameAPI::Building::destroy(current->getBuildingByUID(int(kAcademy)));
        return 0;
    });
    struct Case {
        const char* name;
        const char* onQuestCompleted; // what the quest's script does besides being told
        // False when the script releases the base, and then academyStands is false as well.
        bool baseStands;
        bool academyStands;
    };
    const Case cases[] = {
        {"the quest completes", "", true, true},
        {"its script releases the base", "releaseBase()", false, false},
        {"its script removes the academy", "removeAcademy()", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::ProfileBuilder builder(pd::MODE_OWN);
        builder.crystals(100)
            .unlock(game_logic::unlocks::QUESTS, game_logic::unlocks::OPENED)
            .building(kAcademy, gameAPI::Building::btAcademy);
        game_logic::quests::Quest* record = builder.edit().add_quests();
        record->set_name("marine2");
        record->set_group("main");
        so::SpecialOffer offer = constructor("deal", so::ON_CRYSTALS);
        // The price is below the base's 100 crystals, so the purchase can be paid.
        offer.set_crystals_price(10);
        *builder.edit().mutable_special_offer() = offer;
        current = own(builder.build());
        ASSERT_NE(current, nullptr);
        // The marines must start below level 2, otherwise the delivery would raise nothing and the
        // quest would prove nothing.
        ASSERT_LT(marineLevel(current), 2);
        // The quest belongs to the base, so this pointer may be read later only if the base still
        // stands.
        const gameAPI::Quest* marine2 = current->getQuests()->getQuestByName("marine2");
        ASSERT_NE(marine2, nullptr);
        ASSERT_FALSE(marine2->isActionCompleted());
        // The call is recorded before the case's own script runs, so it can be found even when
        // that script releases the base.
        ASSERT_TRUE(run(std::string("handler.onQuestCompleted = function(self, name) "
                                    "table.insert(calls, 'onQuestCompleted ' .. name) ") +
                        c.onQuestCompleted + " end"));
        so::SyncAction unit = action(so::UNIT_UPGRADE);
        unit.set_unit_type(game_logic::units::SPACE_MARINE);
        unit.set_unit_level(2);
        // The action is captured by value because the handler runs later, when the request is
        // answered.
        server().setHandler("/proto_gs_api/special_offer/apply_offer",
                            [unit](const test::GameRequest&) { return answerOf(actions({unit})); });
        current->getSpecialOffers(SpecialOffers::SOT_CONSTRUCTOR)->startPurchase(nullptr, false);
        // Drops what starting the purchase recorded; the delivery's calls come with the answer
        // pumped next.
        calls();
        ASSERT_TRUE(pumpOffers(1));
        const std::string seen = calls();
        EXPECT_NE(seen.find("onQuestCompleted marine2"), std::string::npos) << seen;
        // Only the addresses are compared. After releaseBase() current points to a base that is
        // gone and must not be followed.
        EXPECT_EQ(gameAPI::profile::getStarBase() == current, c.baseStands);
        if (c.baseStands) {
            EXPECT_TRUE(marine2->isActionCompleted());
            EXPECT_EQ(current->getBuildingByUID(int(kAcademy)) != nullptr, c.academyStands);
            // marineLevel uses the academy without a null test, so the level is read only where
            // the academy remains.
            if (c.academyStands) {
                EXPECT_EQ(marineLevel(current), 2);
                EXPECT_NE(seen.find("onOfferRewardAction 12 0 2 -1"), std::string::npos) << seen;
            }
        }
        EXPECT_TRUE(pumpUntil([] { return !GSProtocol::hasPendingRequests(); }));
        takeAsserts();
    }
}

// The refused building comes first in the list, so the crystals after it also show that a refusal
// does not stop the rest.
TEST_F(SyncActionsTest, OwnBaseOfAnEventTakesOnlyCrystals) {
    pd::ProfileData profile = test::ProfileBuilder(pd::MODE_OWN_EVENT).crystals(100).build();
    StarBase* b = own(profile);
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(b->isEventOwnMode());
    const uint32_t fresh = gameAPI::BaseObjectUID::getLastUID() + 1;
    SpecialOffers::applyActions(
        actions({withBuild(so::BUILD_ADD, fresh, gameAPI::Building::btTitanMine, 1), crystals(20)}));
    EXPECT_EQ(b->getBuildingByUID(int(fresh)), nullptr);
    EXPECT_EQ(b->getCrystals(), 120);
    // The exact text shows that the building is not announced, that no closing call follows a list
    // with a reward, and that both change calls come before the reward.
    EXPECT_EQ(calls(),
              "onCrystalsChange 20 new special offer;onChangeResourcesCount;onOfferRewardAction 6 20 -1 -1");
    takeAsserts();
}

} // namespace sync_actions_test
