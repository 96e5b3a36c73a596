/*
 * Steps the energy shield and fury logics by hand over a fake world and compares the buff calls it
 * logged, as text, with the expected ones. A test fills the level record, and the module where it
 * matters, before the logic is made and given its level, then places units around (10, 10) and
 * calls update. Reading the log with take also empties it, so each comparison covers only the
 * steps since the previous one.
 */
#include "sources/gameplay/techs_logic/area_techs.h"

#include "tests/sources/gameplay/techs_logic/tech_fixture.h"

namespace area_techs_test {

using techs_logic::EnergyShieldUpdateLogic;
using techs_logic::FuryUpdateLogic;
using techs_logic::TechModule;
using techs_logic::TechUpdateLogic;
using test::Lines;
constexpr float kStep = test::kTechStep;
constexpr int kInvulnerability = techs_logic::invulnerability;

class AreaTechsTest : public test::TechFixture {
protected:
    // The level record has to be filled before setLevel(0). The shield stands at (10, 10) with
    // radius 4, so a unit at (10, 11) is inside and one at (20, 20) is outside.
    std::unique_ptr<EnergyShieldUpdateLogic> makeShield(int capacity) {
        level("energy_shield").addInt("capacity", capacity);
        level("energy_shield").addFloat("duration", 20.0f);
        level("energy_shield").addFloat("radius", 4.0f);
        auto shield = make<EnergyShieldUpdateLogic>({10.0f, 10.0f});
        shield->setLevel(0);
        return shield;
    }
};

TEST_F(AreaTechsTest, TheShieldRefusesNewUnitsBeyondItsCapacityInEachStep) {
    for (int uid : {10001, 10002, 10003, 10004})
        world.addUnit(uid, {10.0f, 11.0f});
    auto shield = makeShield(3);
    shield->update(kStep);
    EXPECT_EQ(world.take(), (Lines{"addBuff 10001 4 1 0", "addBuff 10002 4 1 0", "addBuff 10003 4 1 0"}));
    world.unit(10002).center = {20.0f, 20.0f}; // walks out: two inside were seen before the fourth
    shield->update(kStep);
    EXPECT_EQ(world.take(), (Lines{"removeBuff 10002 4", "addBuff 10004 4 1 0"}));
    // Nobody moved, so nothing is logged: a unit that already has the shield does not get the buff
    // a second time.
    shield->update(kStep);
    EXPECT_EQ(world.take(), Lines{});
    // Coming back second in the registry it is shielded again; the others keep theirs although
    // four are now inside.
    world.unit(10002).center = {10.0f, 10.0f};
    // Capacity limits who may enter, not how many hold the shield. 10002 is the second unit met
    // inside, below the limit of 3, so it is let in; 10003 and 10004 are already marked and stay,
    // which makes four holders.
    shield->update(kStep);
    EXPECT_EQ(world.take(), (Lines{"addBuff 10002 4 1 0"}));
    for (int uid : {10001, 10002, 10003, 10004})
        EXPECT_EQ(world.holders(uid, kInvulnerability), 1) << uid;
}

TEST_F(AreaTechsTest, AHeroIsVisitedAmongTheUnitsAndAgainAmongTheHeroes) {
    world.addHero(10000, {10.0f, 10.0f}, 0);
    world.addUnit(10001, {10.0f, 10.0f});
    world.addUnit(10002, {10.0f, 10.0f});
    auto shield = makeShield(2);
    // The hero and 10001 fill both places, so 10002 is refused in both steps. Meeting the hero
    // again among the heroes adds no second buff.
    shield->update(kStep);
    shield->update(kStep);
    EXPECT_EQ(world.take(), (Lines{"addBuff 10000 4 1 0", "addBuff 10001 4 1 0"}));
}

TEST_F(AreaTechsTest, TheModuleRaisesTheShieldsCapacityAndTime) {
    struct Case {
        std::map<int, int> module;
        int capacity;
        float liveTime;
    };
    // Capacity counts in percent and duration in hundredths of a percent: 5 * 1.30 = 6.5 becomes
    // 6, and 10 * 1.25 = 12.5. In the last case the results would be negative, 5 * (1 - 5) = -20
    // and 10 * (1 - 9) = -80, so the level's own values stay.
    const Case cases[] = {
        {{}, 5, 10.0f},
        {{{TechModule::aCapacity, 30}, {TechModule::aShieldDuration, 2500}}, 6, 12.5f},     // 6.5 truncated
        {{{TechModule::aCapacity, -500}, {TechModule::aShieldDuration, -90000}}, 5, 10.0f}, // refused
    };
    level("energy_shield").addInt("capacity", 5);
    level("energy_shield").addFloat("duration", 10.0f);
    for (const Case& c : cases) {
        // Drops the module of the previous case; an empty map then means no module at all, not one
        // without attributes.
        world.modules.clear();
        if (!c.module.empty()) world.setModule(TechUpdateLogic::ttEnergyShield, c.module);
        auto shield = make<EnergyShieldUpdateLogic>({10.0f, 10.0f});
        shield->setLevel(0);
        EXPECT_EQ(shield->getCapacity(), c.capacity);
        EXPECT_FLOAT_EQ(shield->getLiveTime(), c.liveTime);
    }
}

TEST_F(AreaTechsTest, FuryRaisesTheAttackByTheRateOfTheUnitsGroup) {
    const plist::Elem record = level("fury");
    record.addFloat("dps", 0.5f);
    record.addFloat("radius", 4.0f);
    record.addFloat("duration", 5.0f);
    const plist::Elem rates = record.addDict("rates");
    rates.addFloat("groud_units_rate", 2.0f);
    rates.addFloat("fly_heroes_rate", 0.5f);
    rates.addFloat("fly_units_rate", -3.0f); // refused: 1
    world.addUnit(10001, {10.0f, 10.0f}, 0); // a marine: ground
    world.addUnit(10002, {10.0f, 10.0f}, 5); // a helicopter: flying
    world.addHero(10003, {10.0f, 10.0f}, 2); // a healer: a flying hero
    struct Case {
        int moduleDamage; // -1: none
        Lines buffs;
    };
    // The third number is dps times the group's rate: 0.5 * 2 = 1 for the marine, 0.5 * 1 for the
    // helicopter and 0.5 * 0.5 = 0.25 for the healer. A module damage of 10 adds ten percent to
    // dps, giving 0.55 and so 1.1, 0.55 and 0.275.
    const Case cases[] = {
        {-1, {"addBuff 10001 2 1 0", "addBuff 10002 2 0.5 0", "addBuff 10003 2 0.25 0"}},
        {10, {"addBuff 10001 2 1.1 0", "addBuff 10002 2 0.55 0", "addBuff 10003 2 0.275 0"}},
    };
    for (const Case& c : cases) {
        world.modules.clear();
        if (c.moduleDamage >= 0)
            world.setModule(TechUpdateLogic::ttFury, {{TechModule::aDamage, c.moduleDamage}});
        auto fury = make<FuryUpdateLogic>({10.0f, 10.0f});
        fury->setLevel(0);
        fury->update(kStep);
        // The second step must log nothing, or the units would gain the attack bonus again with
        // every update.
        fury->update(kStep);
        EXPECT_EQ(world.take(), c.buffs) << c.moduleDamage;
        fury.reset(); // its end takes the buffs back
        EXPECT_EQ(world.take(), (Lines{"removeBuff 10001 2", "removeBuff 10002 2", "removeBuff 10003 2"}));
    }
}

TEST_F(AreaTechsTest, DefendersHackedHeroesAndReplaysAreLeftAlone) {
    world.addUnit(10001, {10.0f, 10.0f}, 0, false);
    world.addHero(10002, {10.0f, 10.0f}, 0).hacked = true;
    world.addHero(10003, {10.0f, 10.0f}, 1, false);
    auto shield = makeShield(5);
    auto fury = make<FuryUpdateLogic>({10.0f, 10.0f});
    // Fury gets its values directly here, as this test fills no "fury" level record.
    fury->setState(4.0f, 5.0f, 0.0f);
    shield->update(kStep);
    fury->update(kStep);
    EXPECT_EQ(world.take(), Lines{});
    // A hacked hero keeps what it had while hacked.
    world.unit(10002).hacked = false;
    // With the hack lifted for one step the hero gets the shield. Hacked again and moved far out
    // of the radius, it is skipped, so no removeBuff follows as it would for an ordinary unit that
    // leaves.
    shield->update(kStep);
    world.unit(10002).hacked = true;
    world.unit(10002).center = {30.0f, 30.0f};
    shield->update(kStep);
    EXPECT_EQ(world.take(), (Lines{"addBuff 10002 4 1 0"}));
    EXPECT_TRUE(shield->isUnitMarked(10002));

    world.replay = true;
    // This unit stands inside both areas and the shield has room for it, so only the replay flag
    // keeps the log empty.
    world.addUnit(10004, {10.0f, 10.0f});
    shield->update(kStep);
    fury->update(kStep);
    EXPECT_EQ(world.take(), Lines{});
}

TEST_F(AreaTechsTest, TheBuffsGoWithTheEndAndARisingUnitsWithItsMark) {
    world.addUnit(10001, {10.0f, 10.0f});
    world.addUnit(10002, {10.0f, 10.0f});
    auto shield = makeShield(5);
    shield->update(kStep);
    world.unit(10002).state = 1; // dies inside: keeps buff and mark
    shield->update(kStep);
    world.unit(10002).state = 2; // rises: the shield goes with the mark
    shield->update(kStep);
    EXPECT_EQ(world.holders(10002, kInvulnerability), 0);
    world.unit(10002).state = 0;
    // Rising cleared the mark, so once back in state 0 the unit counts as a newcomer and is
    // shielded again.
    shield->update(kStep);
    EXPECT_EQ(world.holders(10002, kInvulnerability), 1);
    // Discards the calls logged so far, leaving only those made by the end to compare.
    world.take();
    shield->forceEnd();
    EXPECT_EQ(world.take(), (Lines{"removeBuff 10001 4", "removeBuff 10002 4"}));
    shield->end(); // a later end finds no marks
    EXPECT_EQ(world.take(), Lines{});
}

} // namespace area_techs_test
