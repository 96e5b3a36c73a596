#include "sources/gameapi/logic/buildings/building_kinds.h"
#include "native/core/call_gate.h"

#include <gtest/gtest.h>

#include "proto/daily_rewards.pb.h"
#include "proto/quests.pb.h"
#include "sources/gameapi/logic/dailyrewards/daily_rewards.h"
#include "sources/gameapi/logic/miniboosts/mini_boosts.h"
#include "sources/gameapi/logic/missions/missions.h"
#include "sources/gameapi/logic/processes/process.h"
#include "sources/gameapi/logic/quests/quest_list.h"
#include "tests/sources/gameapi/logic/buildings/building_fixture.h"
#include "tests/sources/gameapi/logic/missions/mission_slots.h"

#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace building_upgrade_test {

using gameAPI::Building;
using gameAPI::StarBase;
using Asserts = std::vector<std::string>;
namespace pd = game_logic::profile_data;

// The building's running step.
gameAPI::Process* stepOf(StarBase* base, const Building* building) {
    for (int i = 0; i < base->getProcessesCount(); ++i) {
        gameAPI::Process* process = base->getProcess(i);
        if (process->getOwner() == building && process->getType() == gameAPI::Process::Upgrade)
            return process;
    }
    return nullptr;
}

int countOf(const std::string& text, const std::string& part) {
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// An own base with a headquarters (uid 1) and a titan storage (uid 7) whose steps take an hour
// and cost 100 × (level + 1) titan. Finishing costs 1 crystal for a minute and 60 for an hour,
// with no free window; titan costs a crystal for every 10.
class BuildingUpgradeTest : public test::BuildingFixture {
protected:
    void SetUp() override {
        BuildingFixture::SetUp();
        plist::Elem storage = config::get(config::getIndexByName("buildings")).getElement("titan_storage");
        for (uint32_t level = 0; level < 4; ++level) {
            storage.getElementAt(level).removeElement("build_time");
            storage.getElementAt(level).addString("build_time", "1h");
        }
        test::installFinishPrices();
        test::installCrystalsPerTenUnits();
        install(config::getIndexByName("daily_rewards")).addString("update_time", "22h");
        // Quests of their own groups, so each is active: the storage built, and raised to 2.
        plist::Elem quests = install(config::getIndexByName("quests"));
        for (const auto& [group, action, level] :
             {std::tuple("built", "build", 0), {"raised", "upgrade", 2}}) {
            plist::Elem entry = quests.addArray(group).addDict(nullptr);
            entry.addString("name", group);
            entry.addString("action", action);
            entry.addString("target", "titan_storage");
            entry.addInt("amount", 1);
            entry.addInt("level", level);
        }
    }

    StarBase* baseWithStorage(int storageLevel, int titan, int crystals, int drones = 1) {
        test::ProfileBuilder builder(pd::MODE_OWN);
        builder.crystals(uint32_t(crystals))
            .storage(1, Building::btHeadquarters, {0, titan, 0, 0, 0, 1})
            .building(7, Building::btTitanStorage, uint32_t(storageLevel));
        for (int i = 0; i < drones; ++i)
            builder.drone(uint32_t(500 + i));
        hearingModules(builder);
        StarBase* base = make(builder.build());
        base->getDailyRewards()->claimReward(0); // the building day waits for its building
        base->start();
        mRecorder.clear();
        clearCalls();
        takeAsserts();
        return base;
    }
    // The modules a finished step reports to, loaded so that what they heard shows in their state:
    // a daily mission counting raised buildings, a quest per group, and a daily-reward day (claimed)
    // that a built titan storage completes.
    void hearingModules(test::ProfileBuilder& builder) {
        namespace ul = game_logic::unlocks;
        for (ul::UnlockType kind : {ul::QUESTS, ul::MISSIONS, ul::DAILY_REWARDS})
            builder.unlock(kind, ul::OPENED);
        *builder.edit().add_mission_levels() =
            test::mission_slots::active(1, gameAPI::missions::dmAnyBuildingBuildOrUpgrade, 100);
        for (const char* quest : {"built", "raised"}) {
            game_logic::quests::Quest* record = builder.edit().add_quests();
            record->set_name(quest);
            record->set_group(quest);
        }
        for (int day = 0; day < 2; ++day) {
            game_logic::daily_rewards::DailyReward* record = builder.edit().add_daily_rewards();
            record->set_can_take(day == 0);
            record->add_build_rewards()->set_type(game_logic::builds::BUILD_TYPE_TITAN_STORAGE);
        }
        builder.edit().set_daily_reward_day(0);
        builder.edit().set_daily_rewards_reset_time(uint32_t(kServerNow + 86400));
    }
    // What the modules heard, from their state: "mission <raised buildings>;built <progress>;
    // raised <progress>;day taken|waiting" (the claimed building day).
    std::string heard(StarBase* base) {
        gameAPI::QuestList* quests = base->getQuests();
        const auto progress = [quests](const char* name) {
            const gameAPI::Quest* quest = quests->getQuestByName(name);
            return quest ? std::to_string(quest->getProgress()) : std::string("-");
        };
        return "mission " + std::to_string(base->getMissions()->getMissionCounter(0)) + ";built " +
               progress("built") + ";raised " + progress("raised") + ";day " +
               (base->getDailyRewards()->getDayState(0) == gameAPI::daily_rewards::dsTaken ? "taken"
                                                                                           : "waiting");
    }
    void runFor(StarBase* base, double seconds) {
        advanceSeconds(seconds);
        base->update(0.0f);
    }
};

// Every way a step ends raises the level once and tells the scripts, the quests, the missions,
// the daily rewards (a building finished) and the event missions, with the exact charges.
TEST_F(BuildingUpgradeTest, EveryWayAStepEndsHasItsChargesActionsAndConsequences) {
    const std::string raisedTo2 = "mission 1;built 0;raised 1;day waiting";
    const struct {
        const char* name;
        int level;
        std::function<bool(StarBase*, Building*)> raise;
        int titanAfter, crystalsAfter;
        std::string actions;
        std::string heard; // by the modules, after the step
    } cases[] = {
        {"construction ends in time", 0,
         [this](StarBase* base, Building* b) {
             const bool started = b->startUpgrade(false);
             runFor(base, 3600);
             return started;
         },
         900, 100, "building_upgrade_start(objUID=7)", "mission 1;built 1;raised 0;day taken"},
        {"upgrade ends in time", 1,
         [this](StarBase* base, Building* b) {
             const bool started = b->startUpgrade(false);
             runFor(base, 3599);
             const bool early = b->getLevel() == 1;
             runFor(base, 1);
             return started && early;
         },
         800, 100, "building_upgrade_start(objUID=7)", raisedTo2},
        {"finished now for the hour's price", 1,
         [](StarBase*, Building* b) { return b->startUpgrade(false) && b->finishUpgrade(); }, 800, 40,
         "building_upgrade_start(objUID=7);building_upgrade_finish_now(objUID=7)", raisedTo2},
        {"half sped up, the rest finished for its price", 1,
         [](StarBase*, Building* b) {
             return b->startUpgrade(false) && b->speedUpUpgrade(1800) && b->getLevel() == 1 &&
                    b->getNumCrystalsForFinishUpgrade() == 30 && b->finishUpgrade();
         },
         800, 70,
         "building_upgrade_start(objUID=7);building_upgrade_force(objUID=7,count_seconds=1800);"
         "building_upgrade_finish_now(objUID=7)",
         raisedTo2},
        {"sped up beyond the rest", 1,
         [](StarBase*, Building* b) { return b->startUpgrade(false) && b->speedUpUpgrade(4000); }, 800, 100,
         "building_upgrade_start(objUID=7);building_upgrade_force(objUID=7,count_seconds=4000)", raisedTo2},
        // 80 titan of the 200 held: the hour's 60 crystals and 12 for the missing 120 titan.
        {"upgraded instantly", 1,
         [](StarBase*, Building* b) {
             return b->getStarBase()->addResource(0, -920) && b->getNumCrystalsForUpgradeInstantly() == 72 &&
                    b->upgradeInstantly(true);
         },
         0, 28, "building_upgrade_instantly(objUID=7,crystals=72)", raisedTo2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StarBase* base = baseWithStorage(c.level, 1000, 100);
        Building* storage = base->getBuildingByUID(7);
        ASSERT_NE(storage, nullptr);
        ASSERT_EQ(storage->getLevel(), c.level);
        EXPECT_TRUE(c.raise(base, storage));
        EXPECT_EQ(storage->getLevel(), c.level + 1);
        EXPECT_FALSE(storage->isUpgrading());
        EXPECT_EQ(base->getResource(0), c.titanAfter);
        EXPECT_EQ(base->getCrystals(), c.crystalsAfter);
        EXPECT_EQ(actions(), c.actions);
        EXPECT_EQ(heard(base), c.heard);
        EXPECT_EQ(countOf(calls(), "onUpgradeComplete 7"), 1);
        EXPECT_EQ(takeAsserts(), Asserts());
    }
}

// A helipad that finishes its step buys its helicopter mini boost; raised helipads are no
// building the daily mission counts.
TEST_F(BuildingUpgradeTest, TheHelipadsStepAlsoBuysItsMiniBoost) {
    plist::Elem entry =
        config::get(config::getIndexByName("buildings")).getElement("helipad").getElementAt(1);
    entry.addInt("cost", 10);
    entry.addString("cost_resource", "titan");
    entry.addString("build_time", "10s");
    test::ProfileBuilder builder(pd::MODE_OWN);
    builder.storage(1, Building::btHeadquarters, {0, 1000, 0, 0, 0, 1})
        .building(9, Building::btHelicopterPlatform, 1)
        .drone(500);
    hearingModules(builder);
    StarBase* base = make(builder.build());
    base->start();
    Building* pad = base->getBuildingByUID(9);
    ASSERT_NE(pad, nullptr);
    ASSERT_TRUE(pad->startUpgrade(false));
    gameAPI::MiniBoostInfo helicopters;
    helicopters.param = gameAPI::mini_boosts::mbpHelicopters;
    EXPECT_EQ(base->getMiniBoosts()->findBoost(helicopters), nullptr);
    runFor(base, 10);
    EXPECT_EQ(pad->getLevel(), 2);
    EXPECT_NE(base->getMiniBoosts()->findBoost(helicopters), nullptr);
    EXPECT_EQ(base->getMissions()->getMissionCounter(0), 0);
    takeAsserts();
}

TEST_F(BuildingUpgradeTest, RefusedStepsChargeAndSendNothing) {
    const std::string kNothingHeard = "mission 0;built 0;raised 0;day waiting";
    const struct {
        const char* name;
        int level, titan, crystals;
        std::function<bool(Building*)> step;
        Asserts asserts;
    } cases[] = {
        {"a speed-up below a second",
         1,
         1000,
         100,
         [](Building* b) { return b->startUpgrade(false) && b->speedUpUpgrade(0); },
         {}},
        {"a speed-up without an upgrade",
         1,
         1000,
         100,
         [](Building* b) { return b->speedUpUpgrade(60); },
         {}},
        {"finishing with too few crystals",
         1,
         1000,
         59,
         [](Building* b) { return b->startUpgrade(false) && b->finishUpgrade(); },
         {"canFinish"}},
        {"an instant upgrade at the top level",
         3,
         1000,
         1000,
         [](Building* b) { return b->upgradeInstantly(true); },
         {"can"}},
        {"an instant upgrade without the crystals",
         1,
         0,
         71,
         [](Building* b) { return b->upgradeInstantly(true); },
         {"can"}},
        {"an upgrade without the titan",
         1,
         199,
         0,
         [](Building* b) { return b->startUpgrade(false); },
         {"can"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StarBase* base = baseWithStorage(c.level, c.titan, c.crystals);
        Building* storage = base->getBuildingByUID(7);
        ASSERT_NE(storage, nullptr);
        const bool upgrading = c.step(storage);
        EXPECT_FALSE(upgrading);
        EXPECT_EQ(storage->getLevel(), c.level);
        EXPECT_EQ(base->getCrystals(), c.crystals);
        // What a started upgrade took is all that left the base.
        const std::string started = storage->isUpgrading() ? "building_upgrade_start(objUID=7)" : "";
        EXPECT_EQ(actions(), started);
        EXPECT_EQ(base->getResource(0), c.titan - (storage->isUpgrading() ? 200 : 0));
        EXPECT_EQ(heard(base), kNothingHeard);
        EXPECT_EQ(takeAsserts(), c.asserts);
    }
}

// A start is reported before it is charged. A drones' handler that spends the price hears of the
// start once the script's call returns, after the charge, and a cancel refunds the share of what
// was taken; raised outside a held call, it runs before the charge and the start stops before
// anything is sent.
TEST_F(BuildingUpgradeTest, AStartWhoseDronesHandlerSpendsThePriceIsChargedFirstOrNotStarted) {
    const struct {
        const char* name;
        bool held;
        bool starts;
        bool spent; // the handler's spend: refused after the charge
        int titanAfterStart, titanAfterCancel;
        std::string actions;
    } cases[] = {
        {"held: the handler spends after the charge", true, true, false, 800, 900,
         "building_upgrade_start(objUID=7)"},
        {"at once: the start stops before it is sent", false, false, true, 150, 150, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StarBase* base = baseWithStorage(1, 1000, 0);
        Building* storage = base->getBuildingByUID(7);
        ASSERT_NE(storage, nullptr);
        bool armed = true;
        hookOn("onDronesStateChanged", [&] {
            if (std::exchange(armed, false)) {
                EXPECT_EQ(base->addResource(0, -850), c.spent); // as a script spends
            }
        });
        bool started = false;
        if (c.held) {
            const luaKiv::NotifyHold call; // the script's bound call
            started = storage->startUpgrade(false);
        } else {
            started = storage->startUpgrade(false);
        }
        hookOn("onDronesStateChanged", [] {});
        EXPECT_FALSE(armed);
        EXPECT_EQ(started, c.starts);
        EXPECT_EQ(storage->isUpgrading(), c.starts);
        EXPECT_EQ(base->getResource(0), c.titanAfterStart);
        EXPECT_EQ(actions(), c.actions);
        if (storage->isUpgrading()) {
            EXPECT_TRUE(storage->cancelUpgrade());
        }
        EXPECT_EQ(base->getResource(0), c.titanAfterCancel);
        EXPECT_EQ(storage->getLevel(), 1);
        takeAsserts();
    }
}

// A finish is applied before it is charged: the crystals must cover the charge and what the
// finish pays on its way (a helipad's mini boost), or nothing is finished, paid or sent. A
// completion's handler that spends the crystals hears of the finish after its charge.
TEST_F(BuildingUpgradeTest, AFinishIsRefusedBeforeItAppliesWhenTheCrystalsMissItsCharges) {
    plist::Elem pad = config::get(config::getIndexByName("buildings")).getElement("helipad").getElementAt(1);
    pad.addInt("cost", 10);
    pad.addString("cost_resource", "titan");
    pad.addString("build_time", "1h");
    plist::Elem heli =
        install(config::getIndexByName("mini_boosts")).addDict("boosts").addDict("units_helicopter");
    heli.addString("duration", "30m");
    plist::Elem heliLevel = heli.addArray("level_info").addDict(nullptr);
    heliLevel.addInt("crystals_price", 20);
    heliLevel.addInt("value", 1);
    const struct {
        const char* name;
        int type, uid;
        int crystals;
        int spentByHandler; // by the completion's handler
        bool finishes;
        int crystalsLeft;
    } cases[] = {
        {"a helipad whose mini boost the crystals miss", Building::btHelicopterPlatform, 9, 70, 0, false, 70},
        {"a helipad whose mini boost the crystals cover", Building::btHelicopterPlatform, 9, 80, 0, true, 0},
        {"a completion's handler spending the crystals", Building::btTitanStorage, 7, 60, 30, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::ProfileBuilder builder(pd::MODE_OWN);
        builder.crystals(uint32_t(c.crystals))
            .storage(1, Building::btHeadquarters, {0, 1000, 0, 0, 0, 1})
            .building(uint32_t(c.uid), c.type, 1)
            .drone(500);
        StarBase* base = make(builder.build());
        base->start();
        Building* building = base->getBuildingByUID(uint32_t(c.uid));
        ASSERT_NE(building, nullptr);
        ASSERT_TRUE(building->startUpgrade(false));
        mRecorder.clear();
        takeAsserts();
        bool armed = c.spentByHandler > 0;
        hookOn("onUpgradeComplete", [&] {
            if (std::exchange(armed, false))
                base->addCrystals(-c.spentByHandler, "script"); // as a script spends
        });
        // Asked first, the building is told what the finish will do.
        EXPECT_EQ(building->canFinishUpgrade(), c.finishes);
        bool finished = false;
        {
            const luaKiv::NotifyHold call; // the script's bound call
            finished = building->finishUpgrade();
        }
        hookOn("onUpgradeComplete", [] {});
        EXPECT_EQ(finished, c.finishes);
        EXPECT_EQ(building->getLevel(), c.finishes ? 2 : 1);
        EXPECT_EQ(building->isUpgrading(), !c.finishes);
        EXPECT_EQ(base->getCrystals(), c.crystalsLeft);
        EXPECT_EQ(countOf(actions(), "finish_now"), c.finishes ? 1 : 0) << actions();
        takeAsserts();
    }
}

// Each paying step's payment handler runs the same step on the same building, as a script's
// handler does: it hears of the payment once the step's call has returned, and its step is a
// second one priced on the settled state, paid and sent for itself or refused whole.
TEST_F(BuildingUpgradeTest, AStepItsPaymentsHandlerRunsAgainIsPricedOnTheSettledState) {
    const struct {
        const char* name;
        int level;
        const char* event;
        std::function<bool(Building*)> step;
        std::function<void(Building*)> before; // not a step of the row: a start to finish
        int titanPaid, crystalsPaid;
        const char* action;
        int raised;   // levels raised when the step has run
        int sent = 1; // steps that applied: the handler's applies too when the settled state allows
    } cases[] = {
        {"a start", 1, "onChangeResourcesCount", [](Building* b) { return b->startUpgrade(false); }, nullptr,
         200, 0, "building_upgrade_start", 0},
        {"a finish", 1, "onCrystalsChange", [](Building* b) { return b->finishUpgrade(); },
         [](Building* b) { b->startUpgrade(false); }, 200, 60, "building_upgrade_finish_now", 1},
        {"an instant upgrade", 1, "onCrystalsChange", [](Building* b) { return b->upgradeInstantly(true); },
         nullptr, 200 + 300, 60 + 60, "building_upgrade_instantly", 2, 2},
        {"an instant upgrade to the top level", 2, "onCrystalsChange",
         [](Building* b) { return b->upgradeInstantly(true); }, nullptr, 300, 60,
         "building_upgrade_instantly", 1},
        {"an instant upgrade, raised by the titan's handler", 1, "onChangeResourcesCount",
         [](Building* b) { return b->upgradeInstantly(true); }, nullptr, 200 + 300, 60 + 60,
         "building_upgrade_instantly", 2, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StarBase* base = baseWithStorage(c.level, 1000, 1000);
        Building* storage = base->getBuildingByUID(7);
        ASSERT_NE(storage, nullptr);
        if (c.before) c.before(storage);
        bool armed = true;
        hookOn(c.event, [&] {
            const luaKiv::NotifyHold call; // the handler's bound call
            if (std::exchange(armed, false)) c.step(storage);
        });
        {
            const luaKiv::NotifyHold call; // the script's bound call
            c.step(storage);
        }
        EXPECT_FALSE(armed);
        EXPECT_EQ(1000 - base->getResource(0), c.titanPaid);
        EXPECT_EQ(1000 - base->getCrystals(), c.crystalsPaid);
        EXPECT_EQ(countOf(actions(), c.action), c.sent) << actions();
        EXPECT_EQ(storage->getLevel(), c.level + c.raised);
        hookOn(c.event, [] {});
        takeAsserts();
    }
}

// A cancel refunds half of what the step charged; a step restored from the server refunds half
// of the list price.
TEST_F(BuildingUpgradeTest, ACancelRefundsTheShareOfWhatTheStepCharged) {
    StarBase* base = baseWithStorage(2, 1000, 0);
    Building* storage = base->getBuildingByUID(7);
    ASSERT_TRUE(storage->startUpgrade(false));
    EXPECT_EQ(base->getResource(0), 700);
    ASSERT_TRUE(storage->cancelUpgrade());
    EXPECT_EQ(base->getResource(0), 850);
    EXPECT_EQ(storage->getLevel(), 2);

    pd::ProfileData profile = test::ProfileBuilder(pd::MODE_OWN)
                                  .storage(1, Building::btHeadquarters, {0, 1000, 0, 0, 0, 1})
                                  .building(7, Building::btTitanStorage, 2)
                                  .drone(500, 7)
                                  .build();
    auto* process = profile.mutable_star_base()->mutable_builds(1)->mutable_upgrade_process();
    process->mutable_process_data()->set_elapsed_time(10);
    process->mutable_process_data()->set_duration(3600);
    base = make(profile);
    base->start();
    storage = base->getBuildingByUID(7);
    ASSERT_TRUE(storage->isUpgrading());
    ASSERT_TRUE(storage->cancelUpgrade());
    EXPECT_EQ(base->getResource(0), 1150);
    takeAsserts();
}

// A cancel whose drones' or refund's handler starts the step again refunds what the cancelled
// step charged and leaves the new step running with its own process and charge.
TEST_F(BuildingUpgradeTest, AStepAHandlerStartsAgainDuringTheCancelRuns) {
    const std::string start = "building_upgrade_start(objUID=7)";
    const std::string cancel = "building_upgrade_cancel(objUID=7)";
    const struct {
        const char* event;
        std::string actions;
    } cases[] = {
        {"onDronesStateChanged", start + ";" + cancel + ";" + start},
        {"onChangeResourcesCount", start + ";" + cancel + ";" + start},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.event);
        StarBase* base = baseWithStorage(2, 1000, 0);
        Building* storage = base->getBuildingByUID(7);
        ASSERT_TRUE(storage->startUpgrade(false));
        bool armed = true;
        hookOn(c.event, [&] {
            if (std::exchange(armed, false)) {
                EXPECT_TRUE(storage->startUpgrade(false));
            }
        });
        EXPECT_TRUE(storage->cancelUpgrade());
        hookOn(c.event, [] {});
        EXPECT_FALSE(armed);
        EXPECT_EQ(actions(), c.actions);
        EXPECT_EQ(countOf(calls(), "onUpgradeCancel"), 0);
        EXPECT_TRUE(storage->isUpgrading());
        EXPECT_EQ(base->getResource(0), 550); // paid twice, half of the first refunded
        base->update(0.0f);
        EXPECT_EQ(stepOf(base, storage), base->getProcess(0));
        EXPECT_EQ(base->getProcessesCount(), 1);
        // The new step refunds its own charge.
        ASSERT_TRUE(storage->cancelUpgrade());
        EXPECT_EQ(base->getResource(0), 700);
        EXPECT_EQ(countOf(calls(), "onUpgradeCancel 7"), 1);
        EXPECT_EQ(base->getProcessesCount(), 0);
        EXPECT_EQ(storage->getLevel(), 2);
        EXPECT_EQ(takeAsserts(), Asserts());
    }
}

// A step the drones' handler starts while the start binds its drone is the one that runs: the
// start gives its process up and charges and sends nothing.
TEST_F(BuildingUpgradeTest, AStepTheDronesHandlerStartsFirstIsTheOneThatRuns) {
    StarBase* base = baseWithStorage(2, 1000, 0, 2);
    Building* storage = base->getBuildingByUID(7);
    bool armed = true;
    hookOn("onDronesStateChanged", [&] {
        if (std::exchange(armed, false)) {
            EXPECT_TRUE(storage->startUpgrade(false));
        }
    });
    EXPECT_TRUE(storage->startUpgrade(false));
    hookOn("onDronesStateChanged", [] {});
    EXPECT_FALSE(armed);
    EXPECT_EQ(base->getResource(0), 700);
    EXPECT_EQ(actions(), "building_upgrade_start(objUID=7)");
    EXPECT_EQ(base->getProcessesCount(), 1);
    ASSERT_TRUE(storage->cancelUpgrade());
    base->update(0.0f);
    EXPECT_EQ(base->getProcessesCount(), 0);
    EXPECT_EQ(base->getResource(0), 850);
    EXPECT_EQ(takeAsserts(), Asserts());
}

// The purchase is reported only once its construction can start; a building the map-object step
// destroyed is not handed out.
TEST_F(BuildingUpgradeTest, APurchaseIsReportedOnlyWhenItsConstructionStarts) {
    StarBase* base = make(test::ProfileBuilder(pd::MODE_OWN)
                              .storage(1, Building::btHeadquarters, {0, 1000, 0, 0, 0, 1})
                              .build());
    base->start();
    takeAsserts();
    mRecorder.clear();
    const uint32_t lastUID = gameAPI::BaseObjectUID::getLastUID();
    EXPECT_EQ(base->createBuilding(Building::btTitanStorage, math::Vec2(10, 10), false), nullptr);
    EXPECT_EQ(takeAsserts(), Asserts{"building->canUpgrade(true, withDiscount)"});
    EXPECT_EQ(actions(), "");
    EXPECT_EQ(base->getResource(0), 1000);
    EXPECT_EQ(base->getBuildingsCount(Building::btTitanStorage), 0);
    EXPECT_EQ(gameAPI::BaseObjectUID::getLastUID(), lastUID);

    base = baseWithStorage(1, 1000, 0);
    hookOn("onBuildingCreated", [this] {
        const StarBase::BuildingList* list = mBase->getBuildings(Building::btTitanStorage);
        Building::destroy(list->back());
    });
    EXPECT_EQ(base->createBuilding(Building::btTitanStorage, math::Vec2(10, 10), false), nullptr);
    EXPECT_EQ(base->getBuildingsCount(Building::btTitanStorage), 1);
    takeAsserts();
}

// A step its own action completes (a speed-up beyond the rest, a step without duration) is heard
// once the script's call is through: after the action has sent what it sends for it.
TEST_F(BuildingUpgradeTest, AStepItsActionCompletesIsHeardAfterTheActionIsSent) {
    // The step from level 2 has no duration.
    config::get(config::getIndexByName("buildings"))
        .getElement("titan_storage")
        .getElementAt(2)
        .removeElement("build_time");
    const struct {
        const char* name;
        int level;
        std::function<bool(Building*)> act;
        std::string heard; // the actions sent when the completion was heard, and whether the call returned
    } cases[] = {
        {"sped up beyond the rest", 1,
         [](Building* b) { return b->startUpgrade(false) && b->speedUpUpgrade(4000); },
         "building_upgrade_start(objUID=7);building_upgrade_force(objUID=7,count_seconds=4000) after the "
         "call"},
        {"a step without duration", 2, [](Building* b) { return b->startUpgrade(false); },
         "building_upgrade_start(objUID=7) after the call"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StarBase* base = baseWithStorage(c.level, 1000, 100);
        Building* storage = base->getBuildingByUID(7);
        ASSERT_NE(storage, nullptr);
        bool returned = false;
        std::string heard;
        hookOn("onUpgradeComplete",
               [&] { heard = actions() + (returned ? " after the call" : " during the call"); });
        {
            const luaKiv::NotifyHold call; // the script's bound call
            EXPECT_TRUE(c.act(storage));
            EXPECT_EQ(storage->getLevel(), c.level + 1) << "completed by the action";
            returned = true;
        }
        EXPECT_EQ(heard, c.heard);
        EXPECT_EQ(countOf(calls(), "onUpgradeComplete 7"), 1);
        hookOn("onUpgradeComplete", [] {});
        EXPECT_EQ(takeAsserts(), Asserts());
    }
}

// A step that ends in its process's update may have a handler release the base, the process
// going with it: the update leaves the process alone after that.
TEST_F(BuildingUpgradeTest, AStepEndingInAnUpdateLeavesItsProcessToAHandlerThatReleasedTheBase) {
    for (const char* event : {"onExpChanged", "onUpgradeComplete", "onMissionStateChanged"}) {
        SCOPED_TRACE(event);
        StarBase* base = baseWithStorage(1, 1000, 100);
        Building* storage = base->getBuildingByUID(7);
        ASSERT_TRUE(storage->startUpgrade(false));
        gameAPI::Process* step = stepOf(base, storage);
        ASSERT_NE(step, nullptr);
        releaseOn(event);
        clearCalls();
        EXPECT_FALSE(base->updateProcess(step, 3600.0f));
        EXPECT_EQ(gameAPI::profile::getStarBase(), nullptr);
        EXPECT_EQ(countOf(calls(), event), 1);
        hookOn(event, [] {});
        takeAsserts();
    }
}

// A handler told of the new level by the missions or the daily rewards may release the base:
// nothing more is reported to it.
TEST_F(BuildingUpgradeTest, AStepsReportsStopWhereAHandlerReleasedTheBase) {
    const std::string told =
        "onExpChanged;onUpgradeComplete 7;onQuestCompleted built;onMissionStateChanged 1";
    const struct {
        const char* event;
        std::string calls;
    } cases[] = {
        {"onMissionStateChanged", told},
        {"onDailyRewardsDayReached", told + ";onDailyRewardsDayReached 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.event);
        StarBase* base = baseWithStorage(0, 1000, 100);
        Building* storage = base->getBuildingByUID(7);
        ASSERT_TRUE(storage->startUpgrade(false));
        gameAPI::Process* step = stepOf(base, storage);
        ASSERT_NE(step, nullptr);
        // The step, still listed, gives its drone back now: the base's end has none to free.
        base->getDrones()->releaseDrone(step, true);
        releaseOn(c.event);
        clearCalls();
        EXPECT_TRUE(storage->onUpgradeProcessFinished(step));
        EXPECT_EQ(gameAPI::profile::getStarBase(), nullptr);
        EXPECT_EQ(calls(), c.calls);
        hookOn(c.event, [] {});
        takeAsserts();
    }
}

// A step without duration completes while the purchase starts it; a script that removes the
// building then leaves the purchase without a building.
TEST_F(BuildingUpgradeTest, AScriptRemovingTheBuildingAtItsCompletionEndsThePurchase) {
    plist::Elem storage = config::get(config::getIndexByName("buildings")).getElement("titan_storage");
    storage.getElementAt(0).removeElement("build_time");
    StarBase* base = baseWithStorage(1, 1000, 0);
    hookOn("onUpgradeComplete", [this] {
        const StarBase::BuildingList* list = mBase->getBuildings(Building::btTitanStorage);
        list->back()->removeSelf();
    });
    EXPECT_EQ(base->createBuilding(Building::btTitanStorage, math::Vec2(10, 10), false), nullptr);
    EXPECT_EQ(base->getBuildingsCount(Building::btTitanStorage), 1);
    EXPECT_EQ(base->getResource(0), 900);
    takeAsserts();
}

// A crystal-bought kind whose price list ends refuses the next copy instead of charging -1.
TEST_F(BuildingUpgradeTest, AMissingPriceRefusesTheStep) {
    plist::Elem crystals = install(config::getIndexByName("buildings_crystals")).addArray("dron_pod");
    crystals.addDict(nullptr).addInt("crystal_cost", 0);
    StarBase* base = baseWithStorage(1, 1000, 500);
    ASSERT_NE(base->createBuilding(Building::btDronPod, math::Vec2(4, 4), false), nullptr);
    takeAsserts();
    mRecorder.clear();
    EXPECT_EQ(base->createBuilding(Building::btDronPod, math::Vec2(8, 4), false), nullptr);
    EXPECT_EQ(takeAsserts(), (Asserts{"attr.isValid()", "!\"Can't build! Not enough crystals!\""}));
    EXPECT_EQ(base->getCrystals(), 500);
    EXPECT_EQ(actions(), "");
}

} // namespace building_upgrade_test
