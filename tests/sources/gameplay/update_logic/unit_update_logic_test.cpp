/*
 * Checks the state a unit logic keeps between steps: buffs, shield, uid, cached script values and
 * attached sprites, and how damage and healing pass through it. The unit runs without a real
 * script: the fixture's fake scripts answer its calls and record them as text, and most tests
 * compare that record, order included, with the expected lines. Taking the record also empties it,
 * so a test can discard the calls of its setup or look at one step at a time. Time moves only when
 * a test calls update, which makes durations exact.
 */
#include "sources/gameplay/update_logic/unit_update_logic.h"

#include "native/graphics/2d/sprite.h"
#include "sources/gameplay/map/map.h"
#include "sources/gameplay/update_logic/dron_update_logic.h"
#include "tests/support/assert_capture.h"
#include "tests/support/fake_battle.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace unit_update_logic_test {

using Lines = std::vector<std::string>;
// Serves in two roles: a valid endless time for a buff, and an amount that buffs and heals must
// refuse.
constexpr float kInf = std::numeric_limits<float>::infinity();
// Recorded calls start with the ref of the object called, so lines of the unit begin with "7:".
constexpr int kRef = 7;
// Appears as "#40" where the attacker is passed as an argument and as "40:" where it is called
// itself.
constexpr int kAttacker = 40;

class UnitLogicTest : public ::testing::Test {
protected:
    // Restarts the shared uid counter, so the first unit of each test gets 10000.
    void SetUp() override { UnitUpdateLogic::resetUIDs(); }

    // The position stays with the fixture and the unit goes to the test, so the unit is destroyed
    // before the position it points to.
    std::unique_ptr<UnitUpdateLogic> makeUnit(int ref = kRef, math::Vec2 centre = {20.0f, 20.0f}) {
        positions.push_back(test::makePosition(centre, 1));
        auto unit = std::make_unique<UnitUpdateLogic>(positions.back().get(), nullptr, true);
        unit->setLuaObject(luaKiv::LuaRef{ref});
        return unit;
    }

    test::FakeBattleModel model;
    test::FakeScripts scripts;
    std::vector<std::unique_ptr<GamePosition>> positions;
};

// One operation on a unit's buffs: add, remove, a step of the unit, or a new state.
struct BuffOp {
    char kind; // 'a' add, 'r' remove, 's' step of value seconds, 'p' state value
    // Steps and state changes ignore the type; the rows fill in kineticArmor there.
    BuffType type;
    float value;
    float time;
    bool result; // of add and remove
};

TEST_F(UnitLogicTest, BuffsCountTheirHoldersAndTellTheScript) {
    struct Case {
        const char* name;
        std::vector<BuffOp> ops;
        Lines calls;
        BuffType type;
        int refs;
        float value;
        float time;
    };
    using B = BuffType;
    // An add returns true only for the first holder and a removal only for the last. Each call
    // line shows type, value and time. Most adds are announced, even a repeated or empty one, but
    // a second attackDPS add is not. Time runs down by the step: 2 seconds less three steps of 0.5
    // leave 0.5, and the fourth step removes the buff. With two holders, a step of 2.5 takes the
    // time to -0.5 and drops one holder; the next step changes nothing more, so the last one stays
    // until it is released.
    const Case cases[] = {
        {"a second add replaces value and time and adds a holder",
         {{'a', B::kineticArmor, 25, 10, true}, {'a', B::kineticArmor, 30, 4, false}},
         {"7:onAddBuff(0,25,10)", "7:onAddBuff(0,30,4)"},
         B::kineticArmor,
         2,
         30,
         4},
        {"fury is announced once and ends with its last holder",
         {{'a', B::attackDPS, 1.5f, 0, true},
          {'a', B::attackDPS, 1.5f, 0, false},
          {'r', B::attackDPS, 0, 0, false},
          {'r', B::attackDPS, 0, 0, true}},
         {"7:onAddBuff(2,1.5,0)", "7:onRemoveBuff(2)"},
         B::attackDPS,
         0,
         0,
         0},
        {"an endless heal mark never runs out",
         {{'a', B::healthRecover, 0, kInf, true}, {'s', B::kineticArmor, 1000, 0, false}},
         {"7:onAddBuff(5,0,inf)"},
         B::healthRecover,
         1,
         0,
         kInf},
        {"an empty add is ignored but still announced",
         {{'a', B::moveSpeed, 0, 0, false}},
         {"7:onAddBuff(1,0,0)"},
         B::moveSpeed,
         0,
         0,
         0},
        {"a timed buff runs out in the fourth half second",
         {{'a', B::invulnerability, 1, 2, true},
          {'s', B::kineticArmor, 0.5f, 0, false},
          {'s', B::kineticArmor, 0.5f, 0, false},
          {'s', B::kineticArmor, 0.5f, 0, false}},
         {"7:onAddBuff(4,1,2)"},
         B::invulnerability,
         1,
         1,
         0.5f},
        {"the fourth half second removes it",
         {{'a', B::invulnerability, 1, 2, true},
          {'s', B::kineticArmor, 0.5f, 0, false},
          {'s', B::kineticArmor, 0.5f, 0, false},
          {'s', B::kineticArmor, 0.5f, 0, false},
          {'s', B::kineticArmor, 0.5f, 0, false}},
         {"7:onAddBuff(4,1,2)", "7:onRemoveBuff(4)"},
         B::invulnerability,
         0,
         0,
         0},
        {"a buff held twice loses one holder when its time runs out, then stays",
         {{'a', B::attackRange, 1, 2, true},
          {'a', B::attackRange, 1, 2, false},
          {'s', B::kineticArmor, 2.5f, 0, false},
          {'s', B::kineticArmor, 2.5f, 0, false}},
         {"7:onAddBuff(3,1,2)", "7:onAddBuff(3,1,2)"},
         B::attackRange,
         1,
         1,
         -0.5f},
        {"time stands still while paused",
         {{'p', B::kineticArmor, 4, 0, false},
          {'a', B::kineticArmor, 25, 2, true},
          {'s', B::kineticArmor, 5, 0, false}},
         {"7:onAddBuff(0,25,2)"},
         B::kineticArmor,
         1,
         25,
         2},
        {"releasing a free buff is refused without a notice",
         {{'r', B::kineticArmorHeroAbility, 0, 0, false}},
         {},
         B::kineticArmorHeroAbility,
         0,
         0,
         0},
    };
    for (const Case& c : cases) {
        test::AssertCapture asserts;
        auto unit = makeUnit();
        for (const BuffOp& op : c.ops) {
            switch (op.kind) {
            case 'a':
                EXPECT_EQ(unit->addBuff(op.type, op.value, op.time), op.result) << c.name;
                break;
            case 'r':
                EXPECT_EQ(unit->removeBuff(op.type), op.result) << c.name;
                break;
            case 's':
                // An endless buff needs no special treatment in the expected time: infinity less
                // 1000 seconds is still infinity.
                unit->update(op.value);
                break;
            default:
                unit->setState(int(op.value));
                break;
            }
        }
        // Taking the calls also leaves the record empty for the next row.
        EXPECT_EQ(scripts.take(), c.calls) << c.name;
        const UnitBuff* buff = unit->getBuff(c.type);
        // Stops the test here on a null buff, since the lines below read through the pointer.
        ASSERT_NE(buff, nullptr);
        EXPECT_EQ(buff->getRefs(), c.refs) << c.name;
        EXPECT_EQ(unit->hasBuff(c.type), c.refs > 0) << c.name;
        EXPECT_FLOAT_EQ(buff->getValue(), c.value) << c.name;
        EXPECT_FLOAT_EQ(buff->getTime(), c.time) << c.name;
        // Only a release without any holder may trip the assertion. The row is recognised by its
        // single removal, so a new row of that shape would expect the assertion as well.
        const bool releasesAFreeBuff = c.ops.size() == 1 && c.ops[0].kind == 'r';
        EXPECT_EQ(asserts.has("mRefs > 0"), releasesAFreeBuff) << c.name;
    }
}

TEST_F(UnitLogicTest, WrongBuffTypesAndAmountsAreRefused) {
    auto unit = makeUnit();
    test::LogCapture log;
    // Types below and above the valid range are each answered with false and one log line, so they
    // never reach the stored buffs.
    EXPECT_FALSE(unit->hasBuff(BuffType::NUM));
    EXPECT_FALSE(unit->removeBuff(BuffType(-1)));
    EXPECT_FALSE(unit->addBuff(BuffType(9), 5, 5));
    EXPECT_EQ(log.countOf("Wrong Buff type("), 3u);
    EXPECT_TRUE(log.contains("Wrong Buff type(-1)!"));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A value must be finite. A time may be infinite, as the heal mark uses it, but not NaN, which
    // would never compare as run out.
    EXPECT_FALSE(unit->addBuff(BuffType::kineticArmor, nan, 5));
    EXPECT_FALSE(unit->addBuff(BuffType::kineticArmor, kInf, 5));
    EXPECT_FALSE(unit->addBuff(BuffType::attackDPS, 1, nan));
    EXPECT_EQ(log.countOf("refused the value"), 3u);
    EXPECT_FALSE(unit->hasBuff(BuffType::kineticArmor));
    EXPECT_FALSE(unit->hasBuff(BuffType::attackDPS));
    // A refused add is not announced, unlike an empty one, which still reaches the script.
    EXPECT_TRUE(scripts.take().empty());
}

// A rising unit starts a new life: the healing mark its healer forgets goes with it, so a later
// mark and its release leave the unit unmarked.
TEST_F(UnitLogicTest, ARisingUnitLosesItsHealingMark) {
    auto unit = makeUnit();
    unit->addBuff(BuffType::healthRecover, 0, kInf); // the healer marks the unit
    // If the rise kept the mark, the next one would make two holders and the single release below
    // would leave one behind.
    unit->setState(UnitTarget::stateRising);         // the healer forgets its mark
    EXPECT_FALSE(unit->hasBuff(BuffType::healthRecover));
    unit->setState(UnitTarget::stateAlive);
    unit->addBuff(BuffType::healthRecover, 0, kInf); // marked again inside the circle
    unit->removeBuff(BuffType::healthRecover);       // and released when it leaves
    EXPECT_FALSE(unit->hasBuff(BuffType::healthRecover));
    // The first removal comes from the rise itself, so the script hears of it like any other
    // release.
    EXPECT_EQ(scripts.take(), (Lines{"7:onAddBuff(5,0,inf)", "7:onRemoveBuff(5)", "7:onAddBuff(5,0,inf)",
                                     "7:onRemoveBuff(5)"}));
    // Other buffs stay through the rise.
    unit->addBuff(BuffType::invulnerability, 1, 0);
    unit->setState(UnitTarget::stateRising);
    EXPECT_TRUE(unit->hasBuff(BuffType::invulnerability));
}

// A hit first meets the shield, then invulnerability, then the quantum and reflection artifacts,
// then kinetic armour and the hero's armour. What is left goes to the script. Each row sets up
// some of these stages and expects the exact calls, so moving a stage shows up as a changed list.
TEST_F(UnitLogicTest, HitsPassShieldArtifactsAndArmoursInOrder) {
    struct Case {
        const char* name;
        float kinetic;    // armour value, 0: none
        float heroArmour; // 0: none
        int shield;       // 0 none, 1 armed, 2 on
        bool invulnerable;
        bool quantum;
        bool quantumCancels;
        bool reflection;
        bool building; // the attacker is a building that can switch shields off
        bool byObject;
        int state;
        float damage;
        Lines calls;
        // True in just the rows where the damage reaches the script, whose receiveDamage answer is
        // set to true.
        bool result;
        float kineticLeft; // -1: no armour left
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const int alive = UnitTarget::stateAlive;
    // Armour takes what it can and passes on the rest: a hit of 30 uses up kinetic armour of 25,
    // and the remaining 5 leave 5 of the hero's 10, reported as type, value left and full value.
    // The smallest hit that counts is compared as a double: 0.001f is slightly more than 0.001 and
    // passes, 0.0009999f does not. A shield that is on asks whether the attacker is a building,
    // and only then whether it can switch shields off. Negative and NaN hits stop before the armed
    // shield could switch on.
    const Case cases[] = {
        {"armour absorbs part of a hit",
         25,
         0,
         0,
         false,
         false,
         false,
         false,
         false,
         true,
         alive,
         10,
         {"7:onUpdateBuff(0,15,25)"},
         false,
         15},
        {"kinetic armour first, then the hero's",
         25,
         10,
         0,
         false,
         false,
         false,
         false,
         false,
         true,
         alive,
         30,
         {"7:onRemoveBuff(0)", "7:onUpdateBuff(6,5,10)"},
         false,
         -1},
        {"the remainder reaches the script",
         25,
         0,
         0,
         false,
         false,
         false,
         false,
         false,
         true,
         alive,
         30,
         {"7:onRemoveBuff(0)", "7:receiveDamage(5,#40)"},
         true,
         -1},
        {"an exact hit uses the armour up and calls no script",
         25,
         0,
         0,
         false,
         false,
         false,
         false,
         false,
         true,
         alive,
         25,
         {"7:onRemoveBuff(0)"},
         false,
         -1},
        {"invulnerable, but the armed shield switches on first",
         0,
         0,
         1,
         true,
         false,
         false,
         false,
         false,
         true,
         alive,
         10,
         {"7:onShieldActivated()"},
         false,
         -1},
        {"shield on: the armour absorbs without loss, no artifact",
         25,
         0,
         2,
         false,
         true,
         true,
         true,
         false,
         true,
         alive,
         10,
         {"40:isBuilding()"},
         false,
         25},
        {"a building attacker breaks the shield",
         0,
         0,
         2,
         false,
         false,
         false,
         false,
         true,
         true,
         alive,
         10,
         {"40:isBuilding()", "40:canDeactivateShield()", "7:onShieldIsOver()", "7:receiveDamage(10,#40)"},
         true,
         -1},
        {"quantum cancels before the armour is touched",
         25,
         0,
         0,
         false,
         true,
         true,
         false,
         false,
         true,
         alive,
         10,
         {"7:tryToUseQuantumArtifact()"},
         false,
         25},
        {"reflection is tried once, before the armour",
         25,
         0,
         0,
         false,
         false,
         false,
         true,
         false,
         true,
         alive,
         30,
         {"7:tryToUseReflectionArtifact(30,#40)", "7:onRemoveBuff(0)", "7:receiveDamage(5,#40)"},
         true,
         -1},
        {"both artifacts without armour",
         0,
         0,
         0,
         false,
         true,
         false,
         true,
         false,
         true,
         alive,
         10,
         {"7:tryToUseQuantumArtifact()", "7:tryToUseReflectionArtifact(10,#40)", "7:receiveDamage(10,#40)"},
         true,
         -1},
        {"no artifact in durability",
         0,
         0,
         0,
         false,
         true,
         true,
         true,
         false,
         true,
         UnitTarget::stateDurability,
         10,
         {"7:receiveDamage(10,#40)"},
         true,
         -1},
        {"no artifact without an attacker",
         0,
         0,
         0,
         false,
         true,
         true,
         true,
         false,
         false,
         alive,
         10,
         {"7:receiveDamage(10,#-1)"},
         true,
         -1},
        {"a remainder below the double threshold",
         0,
         0,
         0,
         false,
         false,
         false,
         false,
         false,
         true,
         alive,
         0.0009999f,
         {},
         false,
         -1},
        {"float 0.001 is above the double threshold",
         0,
         0,
         0,
         false,
         false,
         false,
         false,
         false,
         true,
         alive,
         0.001f,
         {"7:receiveDamage(0.001,#40)"},
         true,
         -1},
        {"not a number is refused",
         25,
         0,
         0,
         false,
         false,
         false,
         false,
         false,
         true,
         alive,
         nan,
         {},
         false,
         25},
        {"a negative hit is refused: it raises no armour",
         25,
         0,
         1,
         false,
         false,
         false,
         true,
         false,
         true,
         alive,
         -10,
         {},
         false,
         25},
    };
    for (const Case& c : cases) {
        auto unit = makeUnit();
        // No row calls update, so the 100 seconds never run down and only damage can change the
        // armour.
        if (c.kinetic > 0) unit->addBuff(BuffType::kineticArmor, c.kinetic, 100);
        if (c.heroArmour > 0) unit->addBuff(BuffType::kineticArmorHeroAbility, c.heroArmour, 100);
        if (c.invulnerable) unit->addBuff(BuffType::invulnerability, 1, 0);
        // Setting up only arms the shield; the rows with 2 also switch it on, as a hit or a step
        // would otherwise do.
        if (c.shield > 0) unit->setupShield(5);
        if (c.shield > 1) unit->setShieldActive(true);
        unit->setHasQuantumArtifact(c.quantum);
        unit->setHasReflectionArtifact(c.reflection);
        unit->setState(c.state);
        // Replaces the whole set of answers, so none is left over from the row before. One flag
        // answers both building questions.
        scripts.answers = {{"receiveDamage", true},
                           {"tryToUseQuantumArtifact", c.quantumCancels},
                           {"isBuilding", c.building},
                           {"canDeactivateShield", c.building}};
        // Drops the calls made by the setup, such as the buff announcements, so only those of the
        // hit are compared.
        scripts.take();
        const luaKiv::LuaRef attacker = c.byObject ? luaKiv::LuaRef{kAttacker} : luaKiv::LuaRef{};
        EXPECT_EQ(unit->receiveDamage(c.damage, attacker), c.result) << c.name;
        EXPECT_EQ(scripts.take(), c.calls) << c.name;
        // The marker -1 means that the buff itself must be gone, not merely that its value is 0.
        EXPECT_EQ(unit->hasBuff(BuffType::kineticArmor), c.kineticLeft >= 0) << c.name;
        if (c.kineticLeft >= 0) {
            EXPECT_FLOAT_EQ(unit->getBuff(BuffType::kineticArmor)->getValue(), c.kineticLeft) << c.name;
        }
    }
}

TEST_F(UnitLogicTest, ShieldSwitchesOnInTheFirstStepAndEndsWhenItsTimeIsUsedUp) {
    auto unit = makeUnit();
    // Without a shield time nothing is armed, so the step after it must stay silent.
    unit->setupShield(0); // arms nothing
    unit->update(0.5f);
    EXPECT_TRUE(scripts.take().empty());
    unit->setupShield(5);
    Lines calls;
    // The step that switches the shield on already uses up its own half second: 5 seconds are ten
    // steps, so it ends in step 10 and not 11. The two further steps show that it neither ends
    // twice nor comes on again.
    for (int step = 1; step <= 12; ++step) {
        unit->update(0.5f);
        // Taking the calls after each step lets the step number be put in front of them.
        for (const std::string& call : scripts.take())
            calls.push_back(std::to_string(step) + ":" + call);
    }
    EXPECT_EQ(calls, (Lines{"1:7:onShieldActivated()", "10:7:onShieldIsOver()"}));
    EXPECT_FALSE(unit->isShieldActive());
}

TEST_F(UnitLogicTest, RegisteredUnitsTakeUidsInOrderAndDronesNone) {
    // The registry is shared by all tests, so counts and indices are measured from what it held
    // before.
    const int before = UnitTarget::getUnitsCount();
    auto first = makeUnit(1);
    positions.push_back(test::makePosition({5, 5}, 1));
    // The drone neither uses up a uid nor enters the registry: the next unit gets 10001, and the
    // count rises by 3 for four logics.
    DronUpdateLogic drone(positions.back().get(), nullptr);
    auto second = makeUnit(2);
    auto third = makeUnit(3);
    EXPECT_EQ(first->getUID(), 10000);
    EXPECT_EQ(drone.getUID(), 0);
    EXPECT_EQ(second->getUID(), 10001);
    EXPECT_EQ(third->getUID(), 10002);
    EXPECT_EQ(UnitTarget::getUnitsCount(), before + 3);
    // 0 stands for no uid, so looking it up must not find the drone.
    EXPECT_EQ(UnitUpdateLogic::findByUID(0), nullptr);
    EXPECT_EQ(UnitUpdateLogic::findByUID(10001), second.get());

    second.reset(); // the others keep their order
    // An assertion, because the indices below are valid only if the count is right.
    ASSERT_EQ(UnitTarget::getUnitsCount(), before + 2);
    EXPECT_EQ(UnitTarget::getUnit(before), first.get());
    EXPECT_EQ(UnitTarget::getUnit(before + 1), third.get());
    EXPECT_EQ(UnitUpdateLogic::findByUID(10001), nullptr);

    UnitUpdateLogic::resetUIDs();
    // The count starts again at the first uid even though units are still alive.
    EXPECT_EQ(makeUnit(4)->getUID(), UnitUpdateLogic::getFirstUID());
}

TEST_F(UnitLogicTest, CachedValuesAreAskedOnce) {
    struct Case {
        const char* name;
        int unitType;
        float deadZone;
    };
    const Case cases[] = {
        {"robo mine without a configuration", 4, 25.0f},
        {"marine", 0, 0.0f},
        {"helicopter", 5, 0.0f},
    };
    // The dead zone depends on the unit type, so asking for it fetches the type first; getUnitType
    // then answers without another call. The group is asked for twice and fetched once. A new unit
    // per row is needed because these values stay with the unit.
    for (const Case& c : cases) {
        scripts.ints = {{"getUnitCType", c.unitType}, {"getPriorityBuildingGroup", 2}};
        auto unit = makeUnit();
        EXPECT_EQ(unit->getRobomineDeadZone(), c.deadZone) << c.name;
        EXPECT_EQ(unit->getUnitType(), c.unitType) << c.name;
        EXPECT_EQ(unit->getPriorityBuildingGroup(), 2) << c.name;
        EXPECT_EQ(unit->getPriorityBuildingGroup(), 2) << c.name;
        EXPECT_EQ(scripts.take(), (Lines{"7:getUnitCType()", "7:getPriorityBuildingGroup()"})) << c.name;
    }
}

TEST_F(UnitLogicTest, TheHealerTellsItsScriptEveryStepItActs) {
    scripts.ints = {{"getUnitCType", 7}};
    auto unit = makeUnit();
    unit->setIsEnemy(true);
    // The first step also asks for the unit type, which is then kept. Each acting step passes its
    // own length to the script: 0.25, nothing while paused, then 0.5 in durability.
    unit->update(0.25f);
    unit->setState(UnitTarget::statePaused);
    unit->update(0.25f);
    unit->setState(UnitTarget::stateDurability);
    unit->update(0.5f);
    EXPECT_EQ(scripts.take(), (Lines{"7:getUnitCType()", "7:onMakeHeal(0.25)", "7:onMakeHeal(0.5)"}));
}

TEST_F(UnitLogicTest, HealsAboveTheThresholdReachTheScript) {
    struct Case {
        float amount;
        Lines calls;
    };
    const Case cases[] = {
        {0.0005f, {}},
        {0.001f, {"7:heal(0.001)"}},
        {12.0f, {"7:heal(12)"}},
        {-3.0f, {}},
        {kInf, {}},
        {std::numeric_limits<float>::quiet_NaN(), {}},
    };
    // One unit can serve all rows, since only the call to the script is checked. The limit is a
    // double here too, so 0.001f passes, while negative, infinite and NaN amounts are dropped.
    auto unit = makeUnit();
    for (const Case& c : cases) {
        unit->heal(c.amount);
        EXPECT_EQ(scripts.take(), c.calls) << c.amount;
    }
}

// A sprite that needs no material.
class BareSprite : public Sprite {
public:
    BareSprite() : Sprite(0) {}
};

// Scripts may delete a sprite the unit keeps on it: the unit skips it from then on.
TEST_F(UnitLogicTest, ASpriteDeletedByItsScriptIsSkipped) {
    // The sprites are made and destroyed by the test; the unit only refers to them.
    auto unit = makeUnit();
    auto* kept = new BareSprite();
    auto* gone = new BareSprite();
    unit->addSpriteToUpdateList(gone, {0.0f, 0.0f}, 0, false, false);
    unit->addSpriteToUpdateList(kept, {3.0f, 4.0f}, 2, false, false);
    // A null sprite adds no entry, so the count stays at 2.
    unit->addSpriteToUpdateList(nullptr, {0.0f, 0.0f}, 0, false, false);
    EXPECT_EQ(unit->getSpriteCount(), 2);
    // Destroyed while still on the unit's list, so the step below must notice that before it
    // touches the sprite.
    gone->destroy();
    unit->update(1.0f / 30.0f);
    const GamePosition* position = positions.back().get();
    const math::Vec2 centre = map::cellToPos(position->getCenterPosition());
    // The sprite's position is a corner, so half its size is added to get its centre, which must
    // lie at the unit's centre plus the offset given.
    EXPECT_EQ(kept->getPosition() + kept->getSize() * 0.5f, centre + math::Vec2(3.0f, 4.0f));
    EXPECT_EQ(kept->getLayer(), position->getZ() + 2);

    test::AssertCapture asserts;
    // A destroyed sprite can no longer be found by its pointer, so removing it trips the index
    // assertion.
    unit->removeSpriteFromUpdateList(gone);
    EXPECT_TRUE(asserts.has("index >= 0"));
    unit->removeSpriteFromUpdateList(kept);
    // The entry of the destroyed sprite still counts: two entries less the kept one make 1.
    EXPECT_EQ(unit->getSpriteCount(), 1);
    // Taken off the list first, so the unit no longer refers to it when it goes.
    kept->destroy();
}

} // namespace unit_update_logic_test
