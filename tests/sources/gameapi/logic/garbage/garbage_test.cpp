// Garbage on a base built from a profile: records with their sprites, decals and landing, phantom
// objects, the timed removal with its price, drone, refund and reward, instant and silent removal.
#include "proto/garbage.pb.h"
#include "proto/phantom_objects.pb.h"
#include "sources/gameapi/logic/garbage/garbage.h"
#include "tests/support/star_base_support.h"

#include <utility>

namespace garbage_test {

using gameAPI::Building;
using gameAPI::Garbage;
using gameAPI::StarBase;
using test::ProfileBuilder;
namespace pd = game_logic::profile_data;
namespace gg = game_logic::garbage;
using Asserts = std::vector<std::string>;

// The uid ties the storage that base() builds to the test that destroys it to have a payment
// refused.
constexpr uint32_t kStorage = 2;

// Each test calls base() first and then works through mBase. Sent actions, handler calls and
// raised asserts pile up in the fixture, so a test clears or takes them just before the step it
// measures; otherwise leftovers of loading would show up in the comparison.
class GarbageTest : public test::StarBaseFixture {
protected:
    void SetUp() override {
        StarBaseFixture::SetUp();
        plist::Elem kinds = install(config::getIndexByName("garbage"));
        plist::Elem asteroid = kinds.addDict("asteroid1");
        asteroid.addInt("remove_cost", 100);
        asteroid.addString("remove_cost_resource", "titan");
        asteroid.addString("remove_time", "1m30s");
        // Read back as 7 by the config test, while the removal test checks only that experience
        // grew.
        asteroid.addInt("reward_exp", 7);
        // This kind has a time but no price, so asking for its price's resource gives
        // numResourceTypes. Kinds not added here have no entry at all, which the config test uses
        // for kind 5.
        kinds.addDict("asteroid2").addString("remove_time", "10s");
        // With the price of 100, a cancelled removal gives back 50: 1000 titan drops to 900 at the
        // start and returns to 950.
        config::get(gameAPI::resources::kResourcesConfig).addInt("cancelResourceRestorePercent", 50);
    }
    // A base with a titan storage, two garbage records (uids 11, 12) and the drones asked for.
    StarBase* base(pd::ModeType mode, int drones = 1, int titan = 1000,
                   std::function<void(pd::ProfileData&)> edit = nullptr) {
        ProfileBuilder builder(mode);
        builder.storage(kStorage, Building::btTitanStorage, {10000, titan})
            .garbage(11)
            .garbage(12)
            .crystals(10);
        // Drone uids count up from 60, so with a single drone the removal is expected to bind
        // drone 60.
        for (int i = 0; i < drones; ++i)
            builder.drone(uint32_t(60 + i));
        if (mode != pd::MODE_OWN) builder.modeRecords();
        // The edit runs after the builder has filled the profile and before build(), so it can
        // change the records above or add new ones.
        if (edit) edit(builder.edit());
        return make(builder.build());
    }
    int titan() const { return mBase->getResource(gameAPI::resources::rtTitan); }
};

// A number in range is kept, a larger one is reduced to its remainder, and a zero becomes 1. With
// two sprites, 3 gives 1, and 4 gives 0 and then 1, while 2 stays. With five decals, 7 gives 2,
// and 10 gives 0 and then 1, while 5 stays.
TEST_F(GarbageTest, RecordsKeepSpritesAndDecalsInRange) {
    const struct {
        const char* name;
        pd::ModeType mode;
        uint32_t sprite, decal;
        bool fallen;
        int keptSprite, keptDecal;
        bool keptFallen;
    } cases[] = {
        {"sprite 3 of two", pd::MODE_OWN, 3, 7, false, 1, 2, false},
        {"sprite 2 kept", pd::MODE_OWN, 2, 5, true, 2, 5, true},
        {"sprite 4 wraps to 0, then 1", pd::MODE_OWN, 4, 10, false, 1, 1, false},
        {"zeros become 1", pd::MODE_OWN, 0, 0, false, 1, 1, false},
        {"a visited base has all landed", pd::MODE_GUEST, 1, 1, false, 1, 1, true},
    };
    // Only the first record, uid 11, is edited. The guest case stores fallen as false and still
    // expects true, so there the mode decides and not the record.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        base(c.mode, 0, 0, [&](pd::ProfileData& p) {
            gg::Garbage* record = p.mutable_star_base()->mutable_garbages(0);
            record->set_sprite(c.sprite);
            record->set_decal(c.decal);
            record->set_fallen(c.fallen);
            record->set_crystals(4);
        });
        takeAsserts();
        Garbage* garbage = mBase->getGarbageByUID(11);
        ASSERT_NE(garbage, nullptr);
        EXPECT_EQ(garbage->getGarbageType(), gameAPI::garbage::gtAsteroid1);
        EXPECT_EQ(garbage->getSprite(), c.keptSprite);
        EXPECT_EQ(garbage->getDecal(), c.keptDecal);
        EXPECT_EQ(garbage->hasFallen(), c.keptFallen);
        EXPECT_EQ(garbage->getNumCrystals(), 4);
    }
}

TEST_F(GarbageTest, RemovalTakesItsPriceADroneAndEndsWithTheReward) {
    // The 6 crystals are the reward: the base starts with 10 and must end with 16.
    base(pd::MODE_OWN, 1, 1000,
         [](pd::ProfileData& p) { p.mutable_star_base()->mutable_garbages(0)->set_crystals(6); });
    Garbage* garbage = mBase->getGarbageByUID(11);
    EXPECT_EQ(garbage->getResourceCount(), 100);
    EXPECT_EQ(garbage->getResourceType(), gameAPI::resources::rtTitan);
    ASSERT_TRUE(garbage->canRemove());
    ASSERT_TRUE(garbage->startRemove());
    EXPECT_TRUE(garbage->isRemoving());
    EXPECT_TRUE(garbage->hasDrone());
    EXPECT_EQ(garbage->droneUID(), 60);
    // The price is taken at the start of the removal, not at its end: 1000 less 100.
    EXPECT_EQ(titan(), 900);
    EXPECT_FLOAT_EQ(garbage->getRemoveTime(), 90.0f);
    EXPECT_FALSE(garbage->canRemove());
    EXPECT_FALSE(mBase->getGarbageByUID(12)->canRemove()); // the only drone is busy
    // Taken before the clock moves, since only the growth of the experience is compared.
    const int exp = mBase->getExp();
    clearCalls();
    // Half a second past the 90 of the removal. The update gets a frame time of 0, so it is the
    // advanced clock that ends the removal.
    advanceSeconds(90.5);
    mBase->update(0.0f);
    // From here on the garbage pointer is stale; the lookup by uid is the way to see that the
    // object is gone.
    EXPECT_EQ(mBase->getGarbageByUID(11), nullptr);
    EXPECT_EQ(mBase->getCrystals(), 16);
    EXPECT_GT(mBase->getExp(), exp);
    EXPECT_TRUE(mBase->getDrones()->hasFreeDrone(false));
    EXPECT_NE(calls().find("onGarbageRemoved 11"), std::string::npos);
    EXPECT_EQ(actions(), "garbage_remove_start(objUID=11)"); // the server ends it by its own clock
    EXPECT_EQ(takeAsserts(), Asserts{});
}

// The removal's crystals handler removes the garbage at once itself: its removal is told once.
TEST_F(GarbageTest, AGarbageTheRewardsHandlerRemovedIsToldOfOnce) {
    // The record needs crystals, as the handler hooked below listens for their change.
    base(pd::MODE_OWN, 1, 1000,
         [](pd::ProfileData& p) { p.mutable_star_base()->mutable_garbages(0)->set_crystals(6); });
    Garbage* garbage = mBase->getGarbageByUID(11);
    ASSERT_TRUE(garbage->startRemove());
    // Lets the handler act on its first call only, and shows afterwards that it was called at all.
    bool armed = true;
    hookOn("onCrystalsChange", [&] {
        // The tick's handlers hear of the reward once the removal is through: the garbage is gone.
        Garbage* removed = mBase->getGarbageByUID(11);
        // The exchange stands first in the condition, so the flag drops even when the garbage is
        // already gone and the second half is false.
        if (std::exchange(armed, false) && removed) removed->removeInstantly();
    });
    clearCalls();
    advanceSeconds(90.5);
    mBase->update(0.0f);
    EXPECT_FALSE(armed);
    EXPECT_EQ(mBase->getGarbageByUID(11), nullptr);
    const std::string told = calls();
    // The first and the last match are the same both for one call and for none, as both searches
    // then give npos. The next check rules out none.
    EXPECT_EQ(told.find("onGarbageRemoved 11"), told.rfind("onGarbageRemoved 11")) << told;
    EXPECT_NE(told.find("onGarbageRemoved 11"), std::string::npos) << told;
    // The hooked lambda refers to the local flag, so it is replaced before the flag goes out of
    // scope.
    hookOn("onCrystalsChange", [] {});
    takeAsserts();
}

TEST_F(GarbageTest, StartingAndCancellingTheRemoval) {
    // Three starts fail for different reasons. Too few drones or too little titan (99 against 100)
    // fails the precondition and raises the assert "can"; a refused payment returns false without
    // an assert. None of them may take titan, keep a drone or send an action.
    const struct {
        const char* name;
        int drones;
        int titan;
        bool destroyedStorage;
        bool started;
        int titanAfter;
        std::string actions;
        Asserts asserts;
    } cases[] = {
        {"started and cancelled",
         1,
         1000,
         false,
         true,
         950,
         "garbage_remove_start(objUID=11);garbage_remove_cancel(objUID=11)",
         {}},
        {"no free drone", 0, 1000, false, false, 1000, "", {"can"}},
        {"not enough titan", 1, 99, false, false, 99, "", {"can"}},
        {"payment refused", 1, 1000, true, false, 1000, "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        base(pd::MODE_OWN, c.drones, c.titan);
        // The destroyed storage still counts its 1000 titan, so the start gets past its
        // precondition and fails only when it comes to pay.
        if (c.destroyedStorage) mBase->getBuildingByUID(int(kStorage))->setDestroyed(true);
        takeAsserts();
        mRecorder.clear();
        Garbage* garbage = mBase->getGarbageByUID(11);
        EXPECT_EQ(garbage->startRemove(), c.started);
        if (c.started) {
            EXPECT_TRUE(garbage->cancelRemove());
            EXPECT_FALSE(garbage->isRemoving());
            EXPECT_FALSE(garbage->cancelRemove());
            // Taking the assert of the second cancel here also empties the list, so the final
            // comparison of this case expects none.
            EXPECT_EQ(takeAsserts(), Asserts{"isRemoving()"});
            mBase->update(0.0f);
        }
        EXPECT_FALSE(garbage->isRemoving());
        EXPECT_EQ(mBase->getProcessesCount(), 0);
        // The drone must be free again after the cancel, and must not stay bound after a start
        // that failed.
        EXPECT_EQ(mBase->getDrones()->hasFreeDrone(false), c.drones > 0);
        EXPECT_EQ(titan(), c.titanAfter);
        EXPECT_EQ(actions(), c.actions);
        EXPECT_EQ(takeAsserts(), c.asserts);
    }
}

// The cancel's drones handler starts the removal again: the new removal keeps its process, which
// ends with the garbage (it was left to a freed garbage before).
TEST_F(GarbageTest, ARemovalStartedAgainByTheCancelsHandlerKeepsItsProcess) {
    base(pd::MODE_OWN, 1, 1000);
    Garbage* garbage = mBase->getGarbageByUID(11);
    ASSERT_TRUE(garbage->startRemove());
    bool armed = true;
    // Hooked only after the first start, whose own change of the drones would otherwise use up the
    // flag.
    hookOn("onDronesStateChanged", [&] {
        if (std::exchange(armed, false)) {
            // The start succeeds inside the cancel, so by the time the handler runs the garbage no
            // longer counts as removing and its only drone is free.
            EXPECT_TRUE(garbage->startRemove());
        }
    });
    EXPECT_TRUE(garbage->cancelRemove());
    EXPECT_FALSE(armed);
    hookOn("onDronesStateChanged", [] {});
    // The server hears of the cancel before the removal started again.
    EXPECT_EQ(actions(), "garbage_remove_start(objUID=11);garbage_remove_cancel(objUID=11);"
                         "garbage_remove_start(objUID=11)");
    EXPECT_TRUE(garbage->isRemoving());
    EXPECT_EQ(titan(), 850); // paid twice, half of the first refunded
    mBase->update(0.0f);
    // The one process left belongs to the second removal; the cancelled one must not take it
    // along.
    EXPECT_EQ(mBase->getProcessesCount(), 1);
    garbage->removeSilently();
    EXPECT_EQ(mBase->getGarbageByUID(11), nullptr);
    EXPECT_EQ(mBase->getProcessesCount(), 0);
    // Moves past the time at which the second removal would have ended, to show that no process
    // still runs for the destroyed garbage.
    advanceSeconds(90.5);
    mBase->update(0.0f);
    takeAsserts();
}

// A removal the drones' handler starts while the start binds its drone is the one that runs.
TEST_F(GarbageTest, ARemovalTheDronesHandlerStartsFirstIsTheOneThatRuns) {
    // Two drones are needed: the outer start is already binding one when the handler's start asks
    // for its own.
    base(pd::MODE_OWN, 2, 1000);
    Garbage* garbage = mBase->getGarbageByUID(11);
    bool armed = true;
    hookOn("onDronesStateChanged", [&] {
        if (std::exchange(armed, false)) {
            EXPECT_TRUE(garbage->startRemove());
        }
    });
    // The outer call also returns true, although the removal that runs is the one its handler
    // started.
    EXPECT_TRUE(garbage->startRemove());
    hookOn("onDronesStateChanged", [] {});
    EXPECT_FALSE(armed);
    // Two starts were called but one price is paid: 900 and not 800. The single process and the
    // refund to 950 below agree with that.
    EXPECT_EQ(titan(), 900);
    EXPECT_EQ(mBase->getProcessesCount(), 1);
    EXPECT_TRUE(garbage->cancelRemove());
    mBase->update(0.0f);
    EXPECT_EQ(mBase->getProcessesCount(), 0);
    EXPECT_EQ(titan(), 950);
    EXPECT_EQ(takeAsserts(), Asserts());
}

TEST_F(GarbageTest, RemovalsOfARecordResumeOnlyOnTheOwnBase) {
    // The stored process has run 30 of its 90 seconds, so 60 remain on the own base. On a visited
    // base the same record loads as garbage that is not being removed.
    for (pd::ModeType mode : {pd::MODE_OWN, pd::MODE_GUEST}) {
        SCOPED_TRACE(mode);
        base(mode, 1, 1000, [](pd::ProfileData& p) {
            *p.mutable_star_base()->mutable_garbages(0)->mutable_remove_process()->mutable_process_data() =
                records::processData(30, 90);
        });
        Garbage* garbage = mBase->getGarbageByUID(11);
        ASSERT_NE(garbage, nullptr);
        EXPECT_EQ(garbage->isRemoving(), mode == pd::MODE_OWN);
        if (mode == pd::MODE_OWN) {
            EXPECT_FLOAT_EQ(garbage->getRemoveRemainedTime(), 60.0f);
        }
    }
}

TEST_F(GarbageTest, InstantAndSilentRemovalAndLanding) {
    base(pd::MODE_OWN, 0, 1000, [](pd::ProfileData& p) {
        game_logic::phantom_objects::PhantomObject pod =
            records::phantom(30, game_logic::phantom_objects::PHANTOM_DRON_POD);
        pod.set_drone_uid(31);
        *p.mutable_star_base()->add_phantom_objects() = pod;
        *p.add_drones() = game_logic::profile_data::Drone();
        // Index 0 is the drone just added, because this base is built with no drones of its own.
        // Its uid must match the pod's drone uid.
        p.mutable_drones(0)->set_uid(31);
    });
    // The phantom object is found among the garbage under its own uid.
    Garbage* pod = mBase->getGarbageByUID(30);
    ASSERT_NE(pod, nullptr);
    EXPECT_EQ(pod->getGarbageType(), gameAPI::garbage::gtPhantomDronPod);
    EXPECT_EQ(pod->getPhantomDronePadDroneUID(), 31);
    EXPECT_EQ(pod->getSprite(), 1);
    EXPECT_FALSE(pod->hasFallen());
    // The action depends on the kind of object and on the way of removal: a phantom object has its
    // own action, and a silent removal sends none. The handler hears of all three.
    const struct {
        const char* name;
        uint32_t uid;
        std::function<void(Garbage*)> remove;
        std::string action;
    } cases[] = {
        {"phantom drone pod", 30, [](Garbage* g) { g->removeInstantly(); },
         "remove_phantom_object(objUID=30)"},
        {"garbage at once", 11, [](Garbage* g) { g->removeInstantly(); }, "garbage_remove_force(objUID=11)"},
        {"silently", 12, [](Garbage* g) { g->removeSilently(); }, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mRecorder.clear();
        clearCalls();
        c.remove(mBase->getGarbageByUID(int(c.uid)));
        EXPECT_EQ(mBase->getGarbageByUID(int(c.uid)), nullptr);
        EXPECT_EQ(actions(), c.action);
        EXPECT_EQ(calls(), "onGarbageRemoved " + std::to_string(c.uid));
    }
    // The balance is still the starting 10, so these removals paid out no crystals.
    EXPECT_EQ(mBase->getCrystals(), 10);
    // The pod's drone leaves at the next update.
    EXPECT_TRUE(mBase->getDrones()->updateAdditionalDrones());
    EXPECT_EQ(mBase->getDrones()->getAdditionalDronesCount(), 0);
    // New garbage lands once.
    Garbage* fresh = mBase->createGarbage(gameAPI::garbage::gtShip1, {8, 8});
    ASSERT_NE(fresh, nullptr);
    // Drops whatever the creation sent, leaving just the landing to compare.
    mRecorder.clear();
    EXPECT_TRUE(fresh->setFallen());
    EXPECT_FALSE(fresh->setFallen());
    EXPECT_EQ(actions(), "garbage_mark_falled(objUID=" + std::to_string(fresh->getUID()) + ")");
}

// The removal's handler releases the base, the garbage going with it: the removal leaves the
// garbage alone after that.
TEST_F(GarbageTest, AnInstantRemovalStopsWhereItsHandlerReleasedTheBase) {
    const struct {
        const char* name;
        std::function<void(Garbage*)> remove;
        std::string action;
    } cases[] = {
        {"at once", [](Garbage* g) { g->removeInstantly(); }, "garbage_remove_force(objUID=11)"},
        {"silently", [](Garbage* g) { g->removeSilently(); }, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        base(pd::MODE_OWN);
        Garbage* garbage = mBase->getGarbageByUID(11);
        ASSERT_NE(garbage, nullptr);
        // Armed anew in each round, since the round ends by replacing the hook and the next one
        // builds a new base.
        releaseOn("onGarbageRemoved");
        clearCalls();
        c.remove(garbage);
        // The base is gone, and the garbage pointer with it, so the checks below read only what
        // the fixture recorded.
        EXPECT_EQ(gameAPI::profile::getStarBase(), nullptr);
        EXPECT_EQ(calls(), "onGarbageRemoved 11");
        EXPECT_EQ(actions(), c.action);
        hookOn("onGarbageRemoved", [] {});
        // Without this the action of the first round would still be there in the second, which
        // expects none.
        mRecorder.clear();
    }
    EXPECT_EQ(takeAsserts(), Asserts{});
}

TEST_F(GarbageTest, KindsNamesAndConfig) {
    // There are 26 kinds, 0 to 25, and 26 stands for no kind. Wire numbers are one higher: 19 is
    // sent as 20, and wire 27 would be kind 26, which is out of range. Names are matched by case,
    // so "Asteroid1" is unknown. The time "1m30s" reads as 90 seconds.
    const struct {
        const char* name;
        std::function<int()> call;
        int value;
        Asserts asserts;
    } cases[] = {
        {"name", [] { return Garbage::getTypeByName("phantom_dron_pod"); }, 25, {}},
        {"unknown name",
         [] { return Garbage::getTypeByName("Asteroid1"); },
         26,
         {"!\"Unknown garbage type name!\""}},
        {"type name of 26",
         [] { return int(std::string(Garbage::getTypeName(26)).size()); },
         0,
         {"type < numGarbageTypes"}},
        {"wire 27", [] { return Garbage::typeFromProto(27); }, 26, {"garbageType < numGarbageTypes"}},
        {"to wire", [] { return Garbage::typeToProto(19); }, 20, {}},
        {"remove time", [] { return Garbage::getInfo_removeTime(0); }, 90, {}},
        {"reward experience", [] { return Garbage::getInfo_rewardExp(0); }, 7, {}},
        {"resource of a kind without it",
         [] { return Garbage::getInfo_removeCostResource(1); },
         gameAPI::resources::numResourceTypes,
         {}},
        {"kind without entry", [] { return Garbage::getInfo_removeCost(5); }, 0, {"attr.isValid()"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.call(), c.value);
        // Taking the asserts in each round keeps those of one call out of the next comparison.
        EXPECT_EQ(takeAsserts(), c.asserts);
    }
}

} // namespace garbage_test
