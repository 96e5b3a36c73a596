/*
 * Checks how command centres speed up production, how corporate headquarters collect
 * reinforcements, and how mercenaries buildings hold or end a star port's cooldown. Each test
 * builds a base from build records over small installed configs, moves it by ticks or direct
 * calls, and compares the state, the raised asserts and the log of script calls. takeAsserts hands
 * over what was raised since its last call, so where it stands decides which step an assert is
 * charged to. Some tests destroy the building or the whole base inside a script callback, after
 * which their raw pointers to it are dead.
 */
#include "sources/gameapi/logic/processes/production_unit_process.h"
#include "sources/gameapi/logic/units/unit.h"

#include <gtest/gtest.h>

#include "tests/sources/gameapi/logic/buildings/family_fixture.h"

namespace army_buildings_test {

using gameAPI::Building;
using gameAPI::CommandCenter;
using gameAPI::CorporateHQ;
using gameAPI::StarBase;
using Asserts = std::vector<std::string>;
namespace pd = game_logic::profile_data;
namespace gb = game_logic::builds;

// The game's type numbers, which getUnitTypeName turns into config keys. The 10 used in the tests
// below is what the game answers for an unknown unit type.
constexpr int kMarine = 0, kGrenadier = 1;

// Marines take 2 places at level 1 and 3 at level 2, grenadiers 5; marines are made in 60 s.
class ArmyBuildingsTest : public test::FamilyFixture {
protected:
    void SetUp() override {
        FamilyFixture::SetUp();
        plist::Elem units = install(gameAPI::units::kUnitsConfig);
        // The position in the places list is the unit's level, starting at 0. Three marines of
        // level 1 therefore take 3 * 2 = 6 places, and one of level 2 takes 3.
        const struct {
            int type;
            std::vector<int> places;
        } kinds[] = {{kMarine, {2, 2, 3}}, {kGrenadier, {5, 5, 5}}};
        for (const auto& kind : kinds) {
            plist::Elem levels = units.addArray(gameAPI::units::getUnitTypeName(kind.type));
            for (int places : kind.places) {
                plist::Elem entry = levels.addDict(nullptr);
                entry.addString("researcher", "academy");
                entry.addInt("places_count", places);
                entry.addString("prod_time", "60s");
            }
        }
        // Only level 1 has a capacity. Levels 0 and 2 get an entry without the key, which is how a
        // headquarters of level 2 ends up with a capacity of 0.
        plist::Elem capacity = install(config::getIndexByName("corporateHQ")).addArray("corporate_hq");
        capacity.addDict(nullptr);
        capacity.addDict(nullptr).addInt("reinf_capacity", 20);
        capacity.addDict(nullptr);
        // Level 0 has an entry without a speed and level 3 has no entry at all, so a missing key
        // and a missing entry can be told apart.
        plist::Elem speeds = install(config::getIndexByName("command_center")).addArray("command_center");
        speeds.addDict(nullptr);
        speeds.addDict(nullptr).addFloat("speed", 1.0f);
        speeds.addDict(nullptr).addFloat("speed", 2.0f);
    }
    // The builder is taken by value, so any profile data a test wants loaded must be in it before
    // this call.
    StarBase* baseOf(std::vector<gb::Build> builds,
                     test::ProfileBuilder builder = test::ProfileBuilder(pd::MODE_OWN)) {
        return baseWith(builds, 0, 0, builder);
    }
};

// Both gaps fall back to 1.0, which leaves production times as configured, but they raise
// different asserts: level 0 finds its entry and misses the key, while 3 and -1 find no entry.
TEST_F(ArmyBuildingsTest, CommandCentreSpeedWithMissingEntriesAndKeys) {
    const struct {
        int level;
        float speed;
        Asserts raised;
    } cases[] = {{1, 1.0f, {}},
                 {2, 2.0f, {}},
                 {0, 1.0f, {"speedAttr.isValid()"}},
                 {3, 1.0f, {"params.isValid()"}},
                 {-1, 1.0f, {"params.isValid()"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        EXPECT_FLOAT_EQ(CommandCenter::getInfo_productionSpeedCoef(c.level), c.speed);
        EXPECT_EQ(takeAsserts(), c.raised);
    }
}

// An item's time is the configured time divided by the centre's coefficient: 60 / 1.0 = 60 s
// before the upgrade and 60 / 2.0 = 30 s after it. The queue is filled first, so the new speed has
// to reach a production process that already has items.
TEST_F(ArmyBuildingsTest, ACommandCentreUpgradeRetimesTheStarPortQueues) {
    gb::Build centre = record(3, Building::btCommandCenter, 1);
    *centre.mutable_upgrade_process()->mutable_process_data() = records::processData(0, 30);
    StarBase* base = baseOf({centre, record(5, Building::btStarPort, 1)});
    gameAPI::StarPort* port = base->getBuildingByUID(5)->getStarPort();
    ASSERT_NE(port->mProductionProcess, nullptr);
    ASSERT_TRUE(port->mProductionProcess->addToQueue(kMarine, 2));
    EXPECT_EQ(port->mProductionProcess->getCurrentItemTime(), 60);
    // One second past the end of the 30 s upgrade.
    tick(base, 31);
    EXPECT_EQ(base->getBuildingByUID(3)->getLevel(), 2);
    EXPECT_FLOAT_EQ(base->getBuildingByUID(3)->getCommandCenter()->getProductionSpeedCoef(), 2.0f);
    // This is the length of one item at the new speed, not the time left of it.
    EXPECT_EQ(port->mProductionProcess->getCurrentItemTime(), 30);
}

TEST_F(ArmyBuildingsTest, ReinforcementsFillTheCapacityOfTheLevel) {
    StarBase* base = baseOf({record(15, Building::btCorporateHQ, 1)});
    CorporateHQ* hq = base->getBuildingByUID(15)->getCorporateHQ();
    ASSERT_EQ(hq->getReinforcementCapacity(), 20);
    // The rows run in order on one headquarters and add up, so moving one changes the expected
    // numbers after it. The space goes 6, 12, 15; two grenadiers would make 15 + 10 = 25 of 20 and
    // are refused whole, while one makes exactly 20. Units of the same type and level share a
    // record.
    const struct {
        const char* name;
        int type, level, count;
        bool result;
        int records, space;
        Asserts raised;
    } cases[] = {
        {"three marines", kMarine, 1, 3, true, 1, 6, {}},
        {"three more of the same level: one record", kMarine, 1, 3, true, 1, 12, {}},
        {"another level: a second record", kMarine, 2, 1, true, 2, 15, {}},
        {"one place too many", kGrenadier, 1, 2, false, 2, 15, {}},
        {"exactly the rest", kGrenadier, 1, 1, true, 3, 20, {}},
        {"a count of 0", kMarine, 1, 0, false, 3, 20, {"count > 0"}},
        {"a unit type of 10", 10, 1, 1, false, 3, 20, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(hq->addReinforcement(c.type, c.level, c.count), c.result);
        EXPECT_EQ(hq->getReinforcementsCount(), c.records);
        EXPECT_EQ(hq->getReinforcementSpace(), c.space);
        EXPECT_EQ(takeAsserts(), c.raised);
    }
    // A record keeps the place it was created in: 0 holds the 3 + 3 marines of level 1, 1 the
    // marine of level 2, 2 the grenadier.
    EXPECT_EQ(hq->getReinforcementUnitCount(0), 6);
    EXPECT_EQ(hq->getReinforcementUnitLevel(1), 2);
    EXPECT_EQ(hq->getReinforcementUnitType(2), kGrenadier);
    EXPECT_EQ(hq->getReinforcementUnitType(3), 10);
    EXPECT_EQ(hq->getReinforcementUnitLevel(-1), -1);
    EXPECT_EQ(hq->getReinforcementUnitCount(3), -1);
    // The cast turns -1 into a huge unsigned number, so one comparison refuses indexes on both
    // sides. The type getter answers 10 for a bad index, the level and count getters -1.
    EXPECT_EQ(takeAsserts(), Asserts(3, "(uint)index < mReinforcements.size()"));
}

TEST_F(ArmyBuildingsTest, TheRecordListHoldsThirtyTwoAndALevelWithoutCapacityAcceptsNothing) {
    // A capacity of 1000 takes space out of the question: 32 grenadiers need only 160 places, so
    // the refusal below can come only from the length of the list.
    config::get(config::getIndexByName("corporateHQ"))
        .getElement("corporate_hq")
        .getElementAt(1)
        .removeElement("reinf_capacity");
    config::get(config::getIndexByName("corporateHQ"))
        .getElement("corporate_hq")
        .getElementAt(1)
        .addInt("reinf_capacity", 1000);
    // Entries up to index 40 are needed, because the refused grenadier has level 40 and must not
    // fail for want of its places.
    plist::Elem grenadier = config::get(gameAPI::units::kUnitsConfig).getElement("grenadier");
    while (grenadier.getNumElems() < 41)
        grenadier.addDict(nullptr).addInt("places_count", 5);
    StarBase* base = baseOf({record(15, Building::btCorporateHQ, 1), record(16, Building::btCorporateHQ, 2)});
    CorporateHQ* hq = base->getBuildingByUID(15)->getCorporateHQ();
    // Each level opens a record of its own; grenadiers of one level would all be merged into a
    // single record and never fill the list.
    for (int level = 0; level < 32; ++level)
        ASSERT_TRUE(hq->addReinforcement(kGrenadier, level, 1));
    EXPECT_FALSE(hq->addReinforcement(kGrenadier, 40, 1));
    EXPECT_EQ(takeAsserts(), Asserts{"mReinforcements.canAdd()"});
    EXPECT_EQ(hq->getReinforcementsCount(), 32);
    // This headquarters is at level 2, whose entry has no capacity key, so even one marine of 2
    // places is too much.
    CorporateHQ* empty = base->getBuildingByUID(16)->getCorporateHQ();
    EXPECT_EQ(empty->getReinforcementCapacity(), 0);
    EXPECT_FALSE(empty->addReinforcement(kMarine, 1, 1));
    // A huge count does not overflow the places.
    EXPECT_FALSE(hq->addReinforcement(kGrenadier, 1, INT32_MAX));
}

TEST_F(ArmyBuildingsTest, TheProfileReinforcementsGoToTheFirstCorporateHeadquarters) {
    test::ProfileBuilder builder(pd::MODE_OWN);
    const struct {
        game_logic::units::UnitType type;
        uint32_t level, count;
    } given[] = {{game_logic::units::SPACE_MARINE, 1, 4},
                 {game_logic::units::GRENADIER, 1, 2},
                 {game_logic::units::SPACE_MARINE, 1, 1},
                 {game_logic::units::GRENADIER, 1, 1}};
    // Loading follows the order of the profile's entries: the fourth is a grenadier that finds 20
    // of 20 places taken. The third has the type and level of the first and joins its record,
    // which gives 4 + 1 = 5 marines and two records in all.
    for (const auto& entry : given) {
        auto* unit = builder.edit().add_corporate_hq_reinforcements();
        unit->set_type(entry.type);
        unit->set_level(entry.level);
        unit->set_count(entry.count);
    }
    StarBase* base = baseOf({record(15, Building::btCorporateHQ, 1)}, builder);
    CorporateHQ* hq = base->getBuildingByUID(15)->getCorporateHQ();
    // 8 + 10 + 2 places; the last grenadier does not fit.
    EXPECT_EQ(hq->getReinforcementsCount(), 2);
    EXPECT_EQ(hq->getReinforcementUnitCount(0), 5);
    EXPECT_EQ(hq->getReinforcementUnitCount(1), 2);
    EXPECT_EQ(hq->getReinforcementSpace(), 20);
}

// Adds a star port with a running cooldown and the mercenaries buildings that keep it running.
class MercenariesTest : public ArmyBuildingsTest {
protected:
    void SetUp() override {
        ArmyBuildingsTest::SetUp();
        plist::Elem mercenaries = install(config::getIndexByName("buildings_mercenary"));
        plist::Elem cavalry = mercenaries.addDict("atomic_cavalry");
        cavalry.addInt("units_count", 12);
        cavalry.addString("units_type", "grenadier");
        // This kind lacks units_count and names a unit that is not known, so both of its getters
        // must use their defaults.
        mercenaries.addDict("shell_squadron").addString("units_type", "dragon");
        install(config::getIndexByName("attack")).addString("mercenaries_cooldown", "1h");
    }
    // A port with a cooldown of half an hour and mercenaries buildings of the kinds, each living
    // for the seconds given (0: no limit) or being upgraded for them when negative.
    StarBase* baseWithCooldown(std::vector<std::pair<int, int>> buildings) {
        gb::Build port = record(5, Building::btStarPort, 1);
        port.set_mercenaries_end_time(uint32_t(kServerNow + 1800));
        std::vector<gb::Build> builds{port};
        // Buildings get uids from 20 upwards in the order given, so the tests find the first at 20
        // and the second at 21. The port is always 5.
        uint32_t uid = 20;
        for (const auto& [kind, seconds] : buildings) {
            gb::Build build = record(uid++, kind, 1);
            if (seconds > 0)
                *build.mutable_limited_time_process()->mutable_process_data() =
                    records::processData(0, uint32_t(seconds));
            if (seconds < 0)
                *build.mutable_upgrade_process()->mutable_process_data() =
                    records::processData(0, uint32_t(-seconds));
            builds.push_back(build);
        }
        return baseOf(builds);
    }
    // Answers the seconds left at the port, or -1 once no cooldown runs.
    float cooldown(StarBase* base) {
        return base->getBuildingByUID(5)->getStarPort()->getRemainedMercenariesProcessTime();
    }
};

TEST_F(MercenariesTest, TroopsComeFromTheConfigWithDefaultsForMissingKeys) {
    EXPECT_EQ(gameAPI::MercenariesBuildingBase::getInfo_unitsCount(Building::btAtomicCavalry), 12);
    EXPECT_EQ(gameAPI::MercenariesBuildingBase::getInfo_unitsType(Building::btAtomicCavalry), kGrenadier);
    EXPECT_EQ(takeAsserts(), Asserts());
    // A missing count gives -1 and one assert. The type getter gives 10 for a name it does not
    // know, and when the kind has no entry at all it raises two asserts: first for the attribute,
    // then for the name it could not read.
    EXPECT_EQ(gameAPI::MercenariesBuildingBase::getInfo_unitsCount(Building::btShellSquadron), -1);
    EXPECT_EQ(takeAsserts(), Asserts{"attr.isValid()"});
    EXPECT_EQ(gameAPI::MercenariesBuildingBase::getInfo_unitsType(Building::btShellSquadron), 10);
    EXPECT_EQ(takeAsserts(), Asserts{"!\"Unknown unit type name!\""});
    EXPECT_EQ(gameAPI::MercenariesBuildingBase::getInfo_unitsType(Building::btTechForceZeta), 10);
    EXPECT_EQ(takeAsserts(), (Asserts{"attr.isValid()", "!\"Unknown unit type name!\""}));
}

TEST_F(MercenariesTest, TheCooldownEndsWhenTheLastMercenariesBuildingGoes) {
    StarBase* base = baseWithCooldown({{Building::btAtomicCavalry, 60}, {Building::btTechForceZeta, 120}});
    EXPECT_FLOAT_EQ(cooldown(base), 1800.0f);
    // The first building lives 60 s and is gone after 61, but the second has 59 s left, so the
    // cooldown merely runs on: 1800 - 61 = 1739.
    tick(base, 61);
    EXPECT_EQ(base->getBuildingByUID(20), nullptr);
    EXPECT_FLOAT_EQ(cooldown(base), 1739.0f);
    // Now 121 s have passed and the second building, which had 120, is gone too. With none left
    // the cooldown ends at once instead of running its remaining time.
    tick(base, 60);
    EXPECT_EQ(base->getBuildingByUID(21), nullptr);
    EXPECT_FLOAT_EQ(cooldown(base), -1.0f);
    EXPECT_NE(calls().find("onMercenariesCooldownExpired 5"), std::string::npos);
    // A helicopter platform counts as one.
    base = baseWithCooldown({{Building::btShellSquadron, 60}, {Building::btHelicopterPlatform, 0}});
    // The end time counts from kServerNow and the clock was ticked above, so the check compares
    // with the time read here, not with 1800. It must exceed 61, or the cooldown could run out by
    // itself during the tick.
    const float before = cooldown(base);
    ASSERT_GT(before, 61.0f);
    tick(base, 61);
    EXPECT_EQ(base->getBuildingByUID(20), nullptr);
    EXPECT_FLOAT_EQ(cooldown(base), before - 61.0f);
}

TEST_F(MercenariesTest, AFinishedUpgradeEndsTheCooldownEvenWithOthersLeft) {
    for (int kind : {Building::btShellSquadron, Building::btHelicopterPlatform}) {
        SCOPED_TRACE(Building::getTypeName(kind));
        // The cavalry at uid 21 has no time limit. It would keep the cooldown alive if the end
        // depended only on the last building going, as it does for expiry.
        StarBase* base = baseWithCooldown({{kind, -30}, {Building::btAtomicCavalry, 0}});
        tick(base, 31);
        EXPECT_EQ(base->getBuildingByUID(20)->getLevel(), 2);
        EXPECT_FLOAT_EQ(cooldown(base), -1.0f);
    }
}

// A script told of a building's new level or of its end may remove it: what follows uses only the
// base (the sanitizer build catches a use of the building).
TEST_F(MercenariesTest, AScriptRemovingTheBuildingInItsCallbackLeavesTheRestToTheBase) {
    // A command centre and a hero pad are not mercenaries buildings, so their upgrades must leave
    // the port's cooldown running. For the others it has to end although the building is already
    // destroyed when the callback returns.
    const struct {
        int kind;
        int seconds; // as baseWithCooldown: an upgrade when negative, a life time when positive
        const char* callback;
        bool cooldownEnds;
        Asserts asserts;
    } cases[] = {
        {Building::btShellSquadron, -30, "onUpgradeComplete", true, {}},
        // The platform's step buys its mini boost, which has no config here.
        {Building::btHelicopterPlatform,
         -30,
         "onUpgradeComplete",
         true,
         {"attr.isValid()", "attr.isValid()"}},
        {Building::btCommandCenter, -30, "onUpgradeComplete", false, {}},
        {Building::btHeroPad, -30, "onUpgradeComplete", false, {}},
        {Building::btShellSquadron, 30, "onBuildingExpired", true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(Building::getTypeName(c.kind)) + " " + c.callback);
        StarBase* base = baseWithCooldown({{c.kind, c.seconds}});
        ASSERT_NE(base->getBuildingByUID(20), nullptr);
        // The hook holds this turn's base pointer and is therefore set anew in each turn, before
        // the tick that fires it. Looking the building up by uid makes a further call harmless
        // once it is gone.
        hookOn(c.callback, [base] {
            if (Building* building = base->getBuildingByUID(20)) Building::destroy(building);
        });
        tick(base, 31);
        EXPECT_EQ(base->getBuildingByUID(20), nullptr);
        EXPECT_NE(calls().find(std::string(c.callback) + " 20"), std::string::npos);
        if (c.cooldownEnds) {
            EXPECT_FLOAT_EQ(cooldown(base), -1.0f);
        } else {
            EXPECT_GT(cooldown(base), 0.0f);
        }
        EXPECT_EQ(takeAsserts(), c.asserts);
    }
}

// A script told of a building's new level or of its end may release the base: what follows
// reads nothing of it (the sanitizer build catches a read).
TEST_F(MercenariesTest, AScriptReleasingTheBaseInABuildingsCallbackEndsTheStep) {
    using Type = gameAPI::Process::Type;
    // Finds the process of building 20 by owner and type, since the handlers called below take the
    // process that finished. It answers null when the building has none of that type.
    const auto processOf = [](StarBase* base, Type type) -> gameAPI::Process* {
        const Building* building = base->getBuildingByUID(20);
        for (int i = 0; i < base->getProcessesCount(); ++i)
            if (gameAPI::Process* process = base->getProcess(i);
                process->getOwner() == building && process->getType() == type)
                return process;
        return nullptr;
    };
    // The handlers are called directly instead of through a tick, so the test sees their own
    // return value after the base is gone.
    const auto finishStep = [processOf](StarBase* base) {
        Building* building = base->getBuildingByUID(20);
        return building->onUpgradeProcessFinished(processOf(base, gameAPI::Process::Upgrade));
    };
    const auto endLife = [processOf](StarBase* base) {
        Building* building = base->getBuildingByUID(20);
        return building->onLimitedTimeProcessFinished(processOf(base, gameAPI::Process::LimitedTime));
    };
    // A platform without a time limit has no process to finish, so its end is started by
    // removeSelf.
    const auto expire = [](StarBase* base) { return base->getBuildingByUID(20)->removeSelf(); };
    const struct {
        int kind;
        int seconds; // as baseWithCooldown: an upgrade when negative, a life time when positive
        const char* callback;
        std::function<bool(StarBase*)> call;
    } cases[] = {
        {Building::btShellSquadron, -30, "onUpgradeComplete", finishStep},
        {Building::btHelicopterPlatform, -30, "onUpgradeComplete", finishStep},
        {Building::btCommandCenter, -30, "onUpgradeComplete", finishStep},
        {Building::btHeroPad, -30, "onUpgradeComplete", finishStep},
        {Building::btShellSquadron, 30, "onBuildingExpired", endLife},
        {Building::btHelicopterPlatform, 0, "onBuildingExpired", expire},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(Building::getTypeName(c.kind)) + " " + c.callback);
        StarBase* base = baseWithCooldown({{c.kind, c.seconds}});
        ASSERT_NE(base->getBuildingByUID(20), nullptr);
        // From the call below on, base dangles and must not be used again in this turn.
        releaseOn(c.callback);
        clearCalls();
        EXPECT_TRUE(c.call(base));
        EXPECT_EQ(gameAPI::profile::getStarBase(), nullptr);
        // Ending the cooldown would need the base's ports, so no port may be told of it once the
        // base was released.
        EXPECT_EQ(calls().find("onMercenariesCooldownExpired"), std::string::npos);
        // Replaces the releasing hook with an empty one, so that it cannot release the base of a
        // later turn.
        hookOn(c.callback, [] {});
        takeAsserts();
    }
}

// A port's script told that its cooldown ended releases the base: no other port is looked at.
TEST_F(MercenariesTest, EndingTheCooldownsStopsWhereAPortsScriptReleasedTheBase) {
    // Two ports with running cooldowns: the first one's callback releases the base while the loop
    // over the ports still has the second ahead.
    std::vector<gb::Build> builds;
    for (uint32_t uid : {5u, 6u}) {
        gb::Build port = record(uid, Building::btStarPort, 1);
        port.set_mercenaries_end_time(uint32_t(kServerNow + 1800));
        builds.push_back(port);
    }
    StarBase* base = baseOf(builds);
    releaseOn("onMercenariesCooldownExpired");
    base->finishStarPortsMercenariesProcesses();
    EXPECT_EQ(gameAPI::profile::getStarBase(), nullptr);
    // The whole log is compared, so a call for port 6 would fail the test.
    EXPECT_EQ(calls(), "onMercenariesCooldownExpired 5");
    takeAsserts();
}

TEST_F(MercenariesTest, TheHelicopterPlatformShowsItsBoostTime) {
    StarBase* base = baseWithCooldown({{Building::btHelicopterPlatform, 0}});
    auto* platform = dynamic_cast<gameAPI::HelicopterPlatform*>(base->getBuildingByUID(20));
    ASSERT_NE(platform, nullptr);
    // With neither a running boost nor a configured one, both times are 0.
    EXPECT_EQ(platform->getBoostLimitedTime(), 0);
    EXPECT_EQ(platform->getBoostTotalTime(), 0);
    gameAPI::mini_boosts::MiniBoostRecord boost;
    // The remaining time comes from this record's end, 500 s after now, whereas the total comes
    // from the configured duration of 1h, that is 3600 s. The platform finds the boost by this
    // key.
    boost.key = {gameAPI::mini_boosts::mbpHelicopters, -1};
    boost.endTimestamp = uint32_t(kServerNow + 500);
    base->getMiniBoosts()->addBoost(boost);
    install(config::getIndexByName("mini_boosts"))
        .addDict("boosts")
        .addDict("units_helicopter")
        .addString("duration", "1h");
    EXPECT_EQ(platform->getBoostLimitedTime(), 500);
    EXPECT_EQ(platform->getBoostTotalTime(), 3600);
    EXPECT_EQ(platform->getBuildingGroup(), Building::bgPlatform);
}

} // namespace army_buildings_test
