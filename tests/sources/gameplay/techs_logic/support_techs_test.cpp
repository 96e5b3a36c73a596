/*
 * Checks the technologies that help the attacker: an armour that shields units at its start, a
 * healing zone that follows who is inside, and a teleport zone with a limited number of places.
 * Units are placed in a fake world, moved or changed between updates, and the buffs and heals the
 * logic asks for are compared as text. The healing zones share one timer and one active healer, so
 * their tests depend on the order of creation and destruction. The teleport reports to its script
 * object and to the map's count of open zones.
 */
#include "sources/gameplay/techs_logic/support_techs.h"

#include "sources/gameapi/logic/units/unit.h"
#include "sources/gameplay/input/input_manager.h"
#include "tests/sources/gameplay/techs_logic/tech_fixture.h"

#include <limits>

namespace support_techs_test {

using techs_logic::KineticArmorUpdateLogic;
using techs_logic::NanoHealUpdateLogic;
using techs_logic::TechModule;
using techs_logic::TechUpdateLogic;
using techs_logic::TeleportUpdateLogic;
using test::Lines;
constexpr float kStep = test::kTechStep;
constexpr int kHealthRecover = techs_logic::healthRecover;

class SupportTechsTest : public test::TechFixture {
protected:
    void SetUp() override {
        TechFixture::SetUp();
        test::TechProbeSoundTemplate::install({"tech_kinetic_armor_drop", "tech_area_loop"});
    }
    // The probe sounds are removed before the base fixture goes, the reverse of the order in
    // SetUp.
    void TearDown() override {
        test::TechProbeSoundTemplate::uninstall();
        TechFixture::TearDown();
    }
    std::unique_ptr<KineticArmorUpdateLogic> makeArmor() {
        const plist::Elem record = level("kinetic_armor");
        record.addFloat("shield", 100.0f);
        record.addFloat("duration", 12.0f);
        record.addFloat("radius", 3.0f);
        // The key has to be spelled exactly as the technology reads it. The marine's halved shield
        // depends on it, while the helicopter has no rate here and counts as 1.
        record.addDict("rates").addFloat("groud_units_rate", 0.5f);
        auto armor = make<KineticArmorUpdateLogic>({10.0f, 10.0f});
        armor->setLevel(0);
        return armor;
    }
    // Writes the amount into the shared level record before setLevel, so two zones with different
    // amounts can be made one after the other.
    std::unique_ptr<NanoHealUpdateLogic> makeNanoHeal(math::Vec2 center = {10.0f, 10.0f}, float hps = 10.0f) {
        const plist::Elem record = level("nano_heal");
        record.addFloat("hps", hps);
        record.addFloat("duration", 30.0f);
        record.addFloat("radius", 3.0f);
        record.addDict("rates").addFloat("groud_units_rate", 2.0f);
        auto heal = make<NanoHealUpdateLogic>(center);
        heal->setLevel(0);
        return heal;
    }
};

// The shield is capacity times rate, raised by the module's percentage: 100 * 0.5 = 50 for the
// marine, or 75 with 50 percent more. The helicopter gets 100 or 150. The last number of a buff is
// the live time of 12.
TEST_F(SupportTechsTest, KineticArmorShieldsTheAttackersInsideByTheirRateForItsLiveTime) {
    struct Case {
        int moduleShield; // -1: none
        Lines buffs;
    };
    const Case cases[] = {
        {-1, {"addBuff 10001 0 50 12", "addBuff 10003 0 100 12"}},
        {50, {"addBuff 10001 0 75 12", "addBuff 10003 0 150 12"}},
    };
    world.addUnit(10001, {10.0f, 11.0f});    // a marine: rate 0.5
    // Its distance is exactly the radius of 3, which does not count as inside.
    world.addUnit(10002, {10.0f, 13.0f});    // on the circle: outside
    world.addUnit(10003, {11.0f, 10.0f}, 5); // a helicopter: rate 1
    // From here on the units stand inside but are passed over: a defender's unit, a hacked hero
    // and a dead unit.
    world.addUnit(10004, {10.0f, 10.0f}, 0, false);
    world.addHero(10005, {10.0f, 10.0f}, 0).hacked = true;
    world.addUnit(10006, {10.0f, 10.0f}).state = 1;
    for (const Case& c : cases) {
        world.modules.clear();
        if (c.moduleShield >= 0)
            world.setModule(TechUpdateLogic::ttKineticArmor, {{TechModule::aShieldCapacity, c.moduleShield}});
        // Without this the buffs of the first case would still be held, and the second would
        // record removals before its additions.
        world.refs.clear();
        test::TechProbeSoundTemplate::made.clear();
        auto armor = makeArmor();
        armor->start();
        EXPECT_EQ(world.take(), c.buffs) << c.moduleShield;
        EXPECT_EQ(test::TechProbeSoundTemplate::made, Lines{"tech_kinetic_armor_drop"});
    }
}

TEST_F(SupportTechsTest, ANewArmourReplacesTheOldAndNobodyInsideMeansNoSound) {
    world.addUnit(10001, {10.0f, 10.0f});
    // Pretends that a buff is already held. The old one has to be removed before the new one is
    // added, so that the unit ends with one holder instead of two.
    world.refs[10001][techs_logic::kineticArmor] = 1; // an earlier armour
    auto armor = makeArmor();
    armor->start();
    EXPECT_EQ(world.take(), (Lines{"removeBuff 10001 0", "addBuff 10001 0 50 12"}));
    EXPECT_EQ(world.holders(10001, techs_logic::kineticArmor), 1);
    test::TechProbeSoundTemplate::made.clear();
    world.unit(10001).center = {20.0f, 20.0f};
    // Nobody is inside now, so there is neither a buff nor a sound. The next start has the unit
    // inside but runs as a replay, and must stay just as quiet.
    armor->start();
    world.replay = true;
    world.unit(10001).center = {10.0f, 10.0f};
    armor->start();
    EXPECT_EQ(world.take(), Lines{});
    EXPECT_EQ(test::TechProbeSoundTemplate::made, Lines{});
}

// The buff has no end of its own, so the zone must remember whom it marked and take the buff back
// itself. Each change of place or state is followed by one update, because that is when the zone
// notices it.
TEST_F(SupportTechsTest, NanoHealBuffsTheUnitsInsideAndTakesTheBuffBackWhenTheyLeaveOrRise) {
    world.addUnit(10001, {20.0f, 20.0f});
    auto heal = makeNanoHeal();
    heal->update(kStep);
    world.unit(10001).center = {10.0f, 10.0f}; // walks in
    heal->update(kStep);
    const float inf = std::numeric_limits<float>::infinity();
    // The time is infinite. Cutting the printed text to three characters leaves "inf".
    EXPECT_EQ(world.take(), (Lines{"addBuff 10001 5 0 " + std::to_string(inf).substr(0, 3)}));
    world.unit(10001).center = {20.0f, 20.0f}; // leaves
    heal->update(kStep);
    EXPECT_EQ(world.take(), (Lines{"removeBuff 10001 5"}));
    world.unit(10001).center = {10.0f, 10.0f};
    heal->update(kStep);
    world.unit(10001).state = 1; // dies inside: keeps the buff
    heal->update(kStep);
    EXPECT_EQ(world.holders(10001, kHealthRecover), 1);
    world.unit(10001).state = 2; // rises: the buff goes with the mark
    heal->update(kStep);
    EXPECT_EQ(world.holders(10001, kHealthRecover), 0);
    world.unit(10001).state = 0; // alive inside again, then out: nothing is left to heal
    heal->update(kStep);
    world.unit(10001).center = {20.0f, 20.0f};
    heal->update(kStep);
    EXPECT_EQ(world.holders(10001, kHealthRecover), 0);
    // Nobody is marked any more, so destroying the zone must not remove a buff a second time.
    heal.reset();
    EXPECT_EQ(world.holders(10001, kHealthRecover), 0);
}

// The steps (from 1) in which units were healed, with the amounts.
Lines healSteps(test::FakeTechWorld& world, std::vector<UpdateLogic*> logics, int steps, float dt) {
    Lines out;
    for (int step = 1; step <= steps; ++step) {
        // All zones are updated before the world's calls are read, so a step counts as one even
        // with several zones, and a unit healed by two of them would appear twice.
        for (UpdateLogic* logic : logics)
            logic->update(dt);
        for (const std::string& call : world.take())
            if (call.rfind("heal ", 0) == 0) out.push_back(std::to_string(step) + " " + call);
    }
    return out;
}

// Four steps of 0.25 make the one second between ticks. The unit gets 10 * 2 = 20 at once, and the
// hero gets 10 twice.
TEST_F(SupportTechsTest, NanoHealTicksOnceASecondFromAFreshTimerInEachBattle) {
    world.addUnit(10001, {10.0f, 10.0f});
    world.addHero(10002, {10.0f, 10.0f}, 0); // a hero is healed on both passes
    auto heal = makeNanoHeal();
    EXPECT_EQ(healSteps(world, {heal.get()}, 9, 0.25f),
              (Lines{"4 heal 10001 20", "4 heal 10002 10", "4 heal 10002 10", "8 heal 10001 20",
                     "8 heal 10002 10", "8 heal 10002 10"}));
    // Leaves the shared timer half way. If it were not reset, the next zone would heal on its 2nd
    // step instead of its 4th.
    heal->update(0.25f); // half a second into the next tick
    heal.reset();
    // A new star base starts the timer afresh.
    TechUpdateLogic::resetUIDs();
    EXPECT_EQ(NanoHealUpdateLogic::getTimer(), 1.0f);
    auto next = makeNanoHeal();
    EXPECT_EQ(healSteps(world, {next.get()}, 4, 0.25f),
              (Lines{"4 heal 10001 20", "4 heal 10002 10", "4 heal 10002 10"}));
}

// One zone at a time does the healing, for units in any of the circles, so overlapping zones do
// not add up. That role belongs to the zone created last and falls back to the earlier one when
// the last is destroyed.
TEST_F(SupportTechsTest, TheLastNanoHealCreatedHealsWhateverItsUIDBecomes) {
    world.addUnit(10001, {10.0f, 10.0f});
    world.addUnit(10002, {30.0f, 30.0f});
    auto first = makeNanoHeal({10.0f, 10.0f});
    // This rewrites the record that the first zone was built from. The first keeps its own amount,
    // as it heals 10 * 2 = 20 again once it is alone, while this one gives 3 * 2 = 6.
    auto second = makeNanoHeal({30.0f, 30.0f}, 3.0f);
    second->setUID(77); // the script names its technologies
    EXPECT_FALSE(first->isHealing());
    EXPECT_TRUE(second->isHealing());
    // Units in either circle are healed, at the amounts of the last one.
    EXPECT_EQ(healSteps(world, {first.get(), second.get()}, 4, 0.25f),
              (Lines{"4 heal 10001 6", "4 heal 10002 6"}));
    second.reset();
    EXPECT_TRUE(first->isHealing());
    // The second unit stood in the destroyed zone's circle and is no longer healed.
    EXPECT_EQ(healSteps(world, {first.get()}, 4, 0.25f), (Lines{"4 heal 10001 20"}));
}

class TeleportTest : public SupportTechsTest {
protected:
    void SetUp() override {
        SupportTechsTest::SetUp();
        const plist::Elem units = install(gameAPI::units::kUnitsConfig);
        // Type 0 takes four places and type 1 takes two. The first entry of each level list is
        // left empty, so the places are found at index 1.
        for (auto [type, places] : {std::pair<int, int>{0, 4}, {1, 2}}) {
            const plist::Elem levels = units.addArray(gameAPI::units::getUnitTypeName(type));
            levels.addDict(nullptr);
            levels.addDict(nullptr).addInt("places_count", places);
        }
        input_manager::init();
    }
    // The input manager was started last and is therefore shut down first.
    void TearDown() override {
        input_manager::shutdown();
        SupportTechsTest::TearDown();
    }
    std::unique_ptr<TeleportUpdateLogic> makeTeleport(int capacity) {
        level("teleport").addInt("capacity", capacity);
        level("teleport").addFloat("duration", 10.0f);
        level("teleport").addFloat("radius", 4.0f);
        auto teleport = make<TeleportUpdateLogic>({20.0f, 20.0f});
        // Gives the zone a script object, so that its calls are recorded with the prefix 90.
        teleport->setLuaObject(luaKiv::LuaRef{90});
        teleport->setLevel(0);
        return teleport;
    }
};

// The bonus is a percentage and the result a whole number: 10 with 25 percent more is 12.5 and
// becomes 12. A capacity of 0 stays 0 whatever the module adds.
TEST_F(TeleportTest, TheModuleRaisesTheCapacity) {
    struct Case {
        int capacity;
        int moduleCapacity; // -1: none
        int places;
    };
    const Case cases[] = {{10, -1, 10}, {10, 25, 12}, {0, 25, 0}};
    for (const Case& c : cases) {
        world.modules.clear();
        if (c.moduleCapacity >= 0)
            world.setModule(TechUpdateLogic::ttTeleport, {{TechModule::aCapacity, c.moduleCapacity}});
        auto teleport = makeTeleport(c.capacity);
        EXPECT_EQ(teleport->getCapacity(), c.places) << c.capacity;
        EXPECT_EQ(teleport->getCapacityLeft(), c.places) << c.capacity;
    }
}

// One zone with three places goes through all the cases, so each depends on the state the previous
// one left. Type 0 needs four places and does not fit, type 1 needs two and does. Clearing the
// selection or choosing a hero after that changes nothing, so the script is not called again.
TEST_F(TeleportTest, TheZoneTellsWhetherTheSelectedUnitsFitOnlyWhenThatChanges) {
    auto teleport = makeTeleport(3);
    struct Case {
        int selected;
        Lines calls;
    };
    const Case cases[] = {
        {0, {"90:setActive(false)"}}, // four places
        {0, {}},
        {1, {"90:setActive(true)"}}, // two places
        {-1, {}},
        {1000, {}}, // a hero takes one place
    };
    for (const Case& c : cases) {
        input_manager::setSpawnType(c.selected);
        teleport->update(kStep);
        EXPECT_EQ(scripts.take(), c.calls) << c.selected;
    }
}

TEST_F(TeleportTest, TheZoneOpensAtTheStartAndClosesOnceWhenItsPlacesAreUsed) {
    // The count belongs to the map and not to this zone, so the test compares against its starting
    // value instead of against 0.
    const int zones = map::getTeleportCount();
    auto teleport = makeTeleport(3);
    teleport->setUID(4);
    teleport->start();
    EXPECT_TRUE(teleport->isOpen());
    EXPECT_EQ(map::getTeleportCount(), zones + 1);
    EXPECT_EQ(scripts.take(), Lines{"90:setCapacity(3,3)"});
    teleport->useCapacity(1);
    EXPECT_EQ(scripts.take(), Lines{"90:setCapacity(2,3)"});
    // Using the last place closes the zone from within: the script hears the new capacity first
    // and then the forced end, and the world is told that technology 4 has finished.
    teleport->useCapacity(2);
    EXPECT_EQ(scripts.take(), (Lines{"90:setCapacity(0,3)", "90:forceEnd()"}));
    EXPECT_EQ(world.finished, std::vector<int>{4});
    EXPECT_FALSE(teleport->isOpen());
    EXPECT_EQ(map::getTeleportCount(), zones);
    // The zone is closed already, so this end must not lower the map's count again.
    teleport->end();
    EXPECT_EQ(map::getTeleportCount(), zones);
    // Started twice, it is one zone, and destroying it closes that zone.
    auto other = makeTeleport(3);
    other->start();
    other->start();
    EXPECT_EQ(map::getTeleportCount(), zones + 1);
    other.reset();
    EXPECT_EQ(map::getTeleportCount(), zones);
}

} // namespace support_techs_test
