// The technologies on the real unit logics: the world the map installs hands buffs and heals to
// the unit logic of the UID, and the unit's script hears of them.
#include "sources/gameplay/techs_logic/unit_tech_world.h"
#include "sources/gameplay/update_logic/hero_update_logic.h"

#include "native/core/vary.h"
#include "sources/gameplay/map/map.h"
#include "sources/gameplay/techs_logic/area_techs.h"
#include "sources/gameplay/techs_logic/support_techs.h"
#include "sources/gameplay/update_logic/unit_update_logic.h"
#include "tests/sources/gameplay/techs_logic/tech_fixture.h"

#include <algorithm>

namespace unit_tech_world_test {

using techs_logic::TechUnit;
using test::Lines;
constexpr float kStep = test::kTechStep;

class UnitTechWorldTest : public test::TechFixture {
protected:
    // The map comes last because map::init() installs the world the tests reach through
    // techs_logic::world(). TearDown takes things down in reverse, and the units go before
    // map::shutdown(), while the registries they are listed in are still up.
    void SetUp() override {
        TechFixture::SetUp();
        test::TechProbeSoundTemplate::install({"tech_area_loop"});
        vary::init();
        map::init();
    }
    void TearDown() override {
        units.clear();
        map::shutdown();
        vary::shutdown();
        test::TechProbeSoundTemplate::uninstall();
        TechFixture::TearDown();
    }
    // An attacker's unit whose script object is its UID.
    UnitUpdateLogic* addUnit(math::Vec2 center, bool enemy = true) {
        // The vector owns the unit, so the returned pointer is good until the entry is erased or
        // TearDown clears the list. With the UID as script object, each recorded call begins with
        // that UID, as in "7:heal(20)", and can be matched to its unit.
        units.push_back(std::make_unique<UnitUpdateLogic>(place(center), nullptr, true));
        UnitUpdateLogic* unit = units.back().get();
        unit->setLuaObject(luaKiv::LuaRef{unit->getUID()});
        unit->setIsEnemy(enemy);
        return unit;
    }
    // The script calls of these methods since the last look.
    Lines scriptCalls(std::initializer_list<const char*> methods) {
        // take() empties the recorder, so calls of methods not asked for are lost as well. To
        // check two methods over the same stretch, ask for both in one call.
        Lines out;
        // The colon before the name and the bracket after it make the match exact: "heal" finds
        // "7:heal(20)" but would not find a longer name that merely ends or begins with heal. The
        // order of the recording is kept.
        for (const std::string& call : scripts.take())
            for (const char* method : methods)
                if (call.find(std::string(":") + method + "(") != std::string::npos) out.push_back(call);
        return out;
    }
    std::vector<std::unique_ptr<UnitUpdateLogic>> units;
};

TEST_F(UnitTechWorldTest, TheMapInstallsTheWorldWithFreshTechnologyUidsAndTakesItAway) {
    // SetUp has already started the map, so it is stopped here to see the state without one. The
    // last map::init() of the test gives TearDown a running map to shut down again.
    map::shutdown();
    EXPECT_NE(&techs_logic::world(), &techs_logic::unitTechWorld());
    auto first = make<techs_logic::FuryUpdateLogic>({1.0f, 1.0f});
    auto second = make<techs_logic::FuryUpdateLogic>({1.0f, 1.0f});
    // The first fury took 0, so the count runs on from one technology to the next.
    EXPECT_EQ(second->getUID(), 1);
    map::init();
    EXPECT_EQ(&techs_logic::world(), &techs_logic::unitTechWorld());
    // The first two furies are still alive here, so UID 0 is now held by two objects. Technology
    // UIDs tell objects apart only within one run of the map.
    auto after = make<techs_logic::FuryUpdateLogic>({1.0f, 1.0f});
    EXPECT_EQ(after->getUID(), 0); // numbered afresh with the map
    map::shutdown();
    EXPECT_NE(&techs_logic::world(), &techs_logic::unitTechWorld());
    map::init();
}

TEST_F(UnitTechWorldTest, TheRegistryIsReadAsItStands) {
    UnitUpdateLogic* a = addUnit({3.0f, 4.0f});
    UnitUpdateLogic* b = addUnit({5.0f, 6.0f}, false);
    // Rising is set on one unit only, so the record read by index 1 must carry that unit's own
    // state and not a default; the other one is checked as alive further down.
    b->setState(UnitTarget::stateRising);
    // The unit type is asked of the script: the 5 answered here comes back as unitType below.
    scripts.ints["getUnitCType"] = 5;
    techs_logic::TechWorld& w = techs_logic::world();
    ASSERT_EQ(w.getUnitsCount(), 2);
    TechUnit unit;
    ASSERT_TRUE(w.getUnit(1, &unit));
    EXPECT_EQ(unit.uid, b->getUID());
    EXPECT_EQ(unit.center, math::Vec2(5.0f, 6.0f));
    EXPECT_TRUE(unit.isRising());
    EXPECT_FALSE(unit.enemy);
    EXPECT_EQ(unit.unitType, 5);
    EXPECT_FALSE(unit.isHero());
    EXPECT_EQ(unit.luaObject.ref, b->getUID());
    // With two units the indices are 0 and 1. An index past the end or below zero gives false and
    // not a neighbour's record.
    EXPECT_FALSE(w.getUnit(2, &unit));
    EXPECT_FALSE(w.getUnit(-1, &unit));
    ASSERT_TRUE(w.findUnit(a->getUID(), &unit));
    EXPECT_TRUE(unit.enemy && unit.isAlive());
    EXPECT_EQ(w.getHeroesCount(), 0);
    EXPECT_FALSE(w.getHero(0, &unit));
    // A unit that goes leaves the registry.
    const int uid = a->getUID();
    // Erasing the entry destroys the logic, which leaves pointer a dangling. That is why its UID
    // was copied first.
    units.erase(units.begin());
    EXPECT_FALSE(w.findUnit(uid, &unit));
    EXPECT_EQ(w.getUnitsCount(), 1);
}

// Heroes are read from the hero registry with their kind, and EMP blocks and hacking reach the
// hero of the UID only.
TEST_F(UnitTechWorldTest, HeroesAreReadWithTheirKindAndTakeBlocksByUid) {
    UnitUpdateLogic* plain = addUnit({2.0f, 2.0f});
    // The hero is held apart from the units list so that the test can destroy it by itself further
    // down.
    auto hero = std::make_unique<HeroUpdateLogic>(place({7.0f, 8.0f}), nullptr);
    hero->setLuaObject(luaKiv::LuaRef{hero->getUID()});
    hero->setHeroType(1);
    techs_logic::TechWorld& w = techs_logic::world();
    ASSERT_EQ(w.getHeroesCount(), 1);
    TechUnit unit;
    ASSERT_TRUE(w.getHero(0, &unit));
    EXPECT_EQ(unit.uid, hero->getUID());
    EXPECT_EQ(unit.heroKind, 1);
    EXPECT_TRUE(unit.isHero());
    EXPECT_FALSE(w.getHero(1, &unit));
    EXPECT_FALSE(w.getHero(-1, &unit));
    ASSERT_TRUE(w.findUnit(hero->getUID(), &unit));
    EXPECT_EQ(unit.heroKind, 1) << "a hero in the unit registry is seen as a hero too";
    // The same two calls go first to a plain unit and then to the hero. The plain unit's UID is
    // known to the world, so it is the lack of a hero under that UID that stops the effect.
    w.addEmpBlock(plain->getUID(), 2.0f);
    w.addHacking(plain->getUID(), 2.0f, 0.5f);
    EXPECT_FALSE(plain->isEmpBlocked() || plain->isHacked()) << "a plain unit is no hero";
    w.addEmpBlock(hero->getUID(), 2.0f);
    w.addHacking(hero->getUID(), 2.0f, 0.5f);
    EXPECT_TRUE(hero->isEmpBlocked());
    EXPECT_TRUE(hero->isHacked());
    const int uid = hero->getUID();
    hero.reset();
    EXPECT_EQ(w.getHeroesCount(), 0);
    // An unknown UID reads as zero health, so a caller must be ready for 0 before dividing by the
    // result.
    EXPECT_EQ(w.getMaxHealth(uid), 0.0f);
    w.addEmpBlock(uid, 2.0f); // a hero gone takes nothing
}

TEST_F(UnitTechWorldTest, BuffsAndHealsReachOnlyAUnitOfTheUid) {
    UnitUpdateLogic* unit = addUnit({3.0f, 4.0f});
    const int uid = unit->getUID();
    // The script recorder answers true to heal, as the script of a unit that accepts the healing
    // would.
    scripts.answers["heal"] = true;
    techs_logic::TechWorld& w = techs_logic::world();
    struct Case {
        const char* name;
        int uid;
        int type;
        bool added;
    };
    // The field added is the expected result of adding, of the look-up after it and of the
    // removal. The two type rows sit just outside the valid range, which runs from 0 to NUM - 1,
    // and uid + 1 is free because the test makes a single unit.
    const Case cases[] = {
        {"the unit", uid, techs_logic::moveSpeed, true},
        {"no such unit", uid + 1, techs_logic::moveSpeed, false},
        {"a type below the slots", uid, -1, false},
        {"a type beyond the slots", uid, int(BuffType::NUM), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(w.addBuff(c.uid, c.type, 2.0f, 5.0f), c.added) << c.name;
        EXPECT_EQ(w.hasBuff(c.uid, c.type), c.added) << c.name;
        EXPECT_EQ(w.removeBuff(c.uid, c.type), c.added) << c.name;
        EXPECT_FALSE(w.hasBuff(c.uid, c.type)) << c.name;
    }
    // Of the four rows only the first reaches the script, and it does so once for the adding and
    // once for the removal. The arguments are the buff type, then the two numbers given to
    // addBuff, 2 and 5; the removal passes the type alone.
    EXPECT_EQ(scriptCalls({"onAddBuff", "onRemoveBuff"}),
              (Lines{std::to_string(uid) + ":onAddBuff(1,2,5)", std::to_string(uid) + ":onRemoveBuff(1)"}));
    EXPECT_TRUE(w.heal(uid, 12.5f));
    EXPECT_FALSE(w.heal(uid + 1, 12.5f));
    EXPECT_FALSE(w.heal(uid, -3.0f)); // the unit refuses an amount that would hurt
    // Three heals were asked for and one call arrived: the unknown UID and the negative amount
    // were stopped before the script.
    EXPECT_EQ(scriptCalls({"heal"}), (Lines{std::to_string(uid) + ":heal(12.5)"}));
    // No defending hero answers.
    EXPECT_EQ(w.getMaxHealth(uid), 0.0f);
}

TEST_F(UnitTechWorldTest, AFuryAndAShieldBuffARealUnitUntilTheyEnd) {
    UnitUpdateLogic* inside = addUnit({10.0f, 10.0f});
    // This unit stands about 28 away from the technologies, far beyond their radius of 4. The
    // defender shares the centre with the unit inside, so only its side can keep the buffs off it.
    UnitUpdateLogic* outside = addUnit({30.0f, 30.0f});
    UnitUpdateLogic* defender = addUnit({10.0f, 10.0f}, false);
    const plist::Elem fury = level("fury");
    fury.addFloat("dps", 0.5f);
    fury.addFloat("radius", 4.0f);
    fury.addFloat("duration", 5.0f);
    fury.addDict("rates").addFloat("groud_units_rate", 2.0f);
    const plist::Elem shield = level("energy_shield");
    shield.addInt("capacity", 5);
    shield.addFloat("duration", 20.0f);
    shield.addFloat("radius", 4.0f);
    auto furyLogic = make<techs_logic::FuryUpdateLogic>({10.0f, 10.0f});
    furyLogic->setLevel(0);
    auto shieldLogic = make<techs_logic::EnergyShieldUpdateLogic>({10.0f, 10.0f});
    shieldLogic->setLevel(0);
    furyLogic->update(kStep);
    shieldLogic->update(kStep);
    furyLogic->update(kStep);
    shieldLogic->update(kStep);
    EXPECT_TRUE(inside->hasBuff(BuffType::attackDPS));
    EXPECT_TRUE(inside->hasBuff(BuffType::invulnerability));
    // Both technologies have been updated twice by now, and the fury still counts as a single
    // holder of the buff.
    EXPECT_EQ(inside->getBuff(BuffType::attackDPS)->getRefs(), 1);
    // The value is the dps of the level times the rate for the unit: 0.5 * 2.0 = 1.0.
    EXPECT_FLOAT_EQ(inside->getBuff(BuffType::attackDPS)->getValue(), 1.0f);
    for (UnitUpdateLogic* other : {outside, defender}) {
        EXPECT_FALSE(other->hasBuff(BuffType::attackDPS));
        EXPECT_FALSE(other->hasBuff(BuffType::invulnerability));
    }
    // The shielded unit takes no damage from a hit; its script never hears of it.
    scripts.take();
    EXPECT_FALSE(inside->receiveDamage(50.0f, luaKiv::LuaRef{99}));
    EXPECT_EQ(scriptCalls({"receiveDamage"}), Lines{});
    // Two steps are far less than the durations of 5 and 20 seconds, so it is the destruction of
    // the logics that takes the buffs away. The fury goes first, which fixes the order of the
    // removals expected below: type 2 (attackDPS), then type 4 (invulnerability).
    furyLogic.reset();
    shieldLogic.reset();
    EXPECT_FALSE(inside->hasBuff(BuffType::attackDPS));
    EXPECT_FALSE(inside->hasBuff(BuffType::invulnerability));
    const std::string id = std::to_string(inside->getUID());
    EXPECT_EQ(scriptCalls({"onRemoveBuff"}), (Lines{id + ":onRemoveBuff(2)", id + ":onRemoveBuff(4)"}));
}

TEST_F(UnitTechWorldTest, ANanoHealHealsARealUnitOnceASecondWhileItCarriesTheBuff) {
    UnitUpdateLogic* unit = addUnit({10.0f, 10.0f});
    const plist::Elem record = level("nano_heal");
    record.addFloat("hps", 10.0f);
    record.addFloat("duration", 30.0f);
    record.addFloat("radius", 3.0f);
    record.addDict("rates").addFloat("groud_units_rate", 2.0f);
    auto heal = make<techs_logic::NanoHealUpdateLogic>({10.0f, 10.0f});
    heal->setLevel(0);
    const std::string id = std::to_string(unit->getUID());
    test::AssertCapture asserts;
    Lines heals;
    // The calls are drained after every step so that each heal can be labelled with the step it
    // came in. Running to 95 passes step 90, where a third heal would fall if the unit still
    // carried the mark.
    for (int step = 1; step <= 95; ++step) {
        heal->update(kStep);
        for (const std::string& call : scriptCalls({"heal"}))
            heals.push_back(std::to_string(step) + " " + call);
        // The state changes after the update of step 60, so the heal of that step has already been
        // given and is the last one.
        if (step == 60) unit->setState(UnitTarget::stateRising); // loses its mark
    }
    // Each heal restores hps times the rate, 10 * 2 = 20, and the first comes after a full second,
    // at step 30, not when the area appears.
    EXPECT_EQ(heals, (Lines{"30 " + id + ":heal(20)", "60 " + id + ":heal(20)"}));
    EXPECT_FALSE(unit->hasBuff(BuffType::healthRecover));
    // The rising unit let go of the mark; the nano heal's own release finds nothing to free.
    heal.reset();
    // The message is evaluated only if the expectation fails, so front() is not called on an empty
    // list.
    EXPECT_EQ(asserts.count(), 0u) << asserts.expressions().front();
}

} // namespace unit_tech_world_test
