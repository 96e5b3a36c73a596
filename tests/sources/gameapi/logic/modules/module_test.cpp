// Modules: names and what each type serves, protocol numbering, config values by tier and level,
// the highest levels, and loading from the player's and from reward records.
#include "tests/sources/gameapi/logic/modules/modules_fixture.h"

#include <gtest/gtest.h>

namespace module_test {

using gameAPI::Module;
using test::statValue;
using Asserts = std::vector<std::string>;
namespace gm = game_logic::modules;

class ModuleTest : public test::ModulesFixture {};

TEST_F(ModuleTest, NamesAndLookupsByExactName) {
    const struct {
        // The lookups share one signature, which lets a single loop run them all. A failed lookup
        // returns the count of its own enumeration: numTypes, numTiers and so on.
        int (*lookup)(const char*);
        const char* name;
        int value;
        // Null and empty names give one report and an unknown name gives another. "Gatling" is
        // unknown because the comparison minds the case.
        Asserts asserts;
    } cases[] = {
        {&Module::getTypeByName, "gatling", Module::tTowerGatling, {}},
        {&Module::getTypeByName, "Gatling", Module::numTypes, {"Couldn't find type by name!"}},
        {&Module::getTypeByName, "healer_shield", Module::tHeroHealer_shield, {}},
        {&Module::getTypeByName, "", Module::numTypes, {"typeName && *typeName"}},
        {&Module::getTypeByName, nullptr, Module::numTypes, {"typeName && *typeName"}},
        {&Module::getTierByName, "legendary", Module::tLegendary, {}},
        {&Module::getTierByName, "epic", Module::numTiers, {"Couldn't find tier by name!"}},
        {&Module::getAttributeByName, "unit_shield", Module::aShield, {}},
        {&Module::getAttributeByName, "shield", Module::numAttributes, {"Couldn't find atribute by name!"}},
        {&Module::getPersonalBonusByName, "defence_group", Module::pbtDefenceGroup, {}},
        {&Module::getPersonalBonusByName,
         "",
         Module::numPersonalBonusTypes,
         {"personalBonusName && *personalBonusName"}},
    };
    for (const auto& c : cases) {
        // One case has a null name, so the trace is given a text to print instead.
        SCOPED_TRACE(c.name ? c.name : "(null)");
        EXPECT_EQ(c.lookup(c.name), c.value);
        EXPECT_EQ(takeAsserts(), c.asserts);
    }
    // The spelling of these texts matters: they are looked up as they stand, and the fixture
    // builds its stat keys from getAttributeName, such as "tier2_performance".
    EXPECT_STREQ(Module::getTypeName(Module::tTechDurtyBomb), "durty_bomb");
    EXPECT_STREQ(Module::getAttributeName(Module::aPerfomance), "performance");
    EXPECT_STREQ(Module::getPersonalBonusName(Module::pbtAttackGroup), "attack_group");
    EXPECT_STREQ(Module::getTypeName(Module::numTypes), "");
    // A negative tier ends in the same report as one that is too large, and the name is empty, not
    // null.
    EXPECT_STREQ(Module::getTierName(-1), "");
    EXPECT_EQ(takeAsserts(), (Asserts{"type < numTypes", "tier < numTiers"}));
}

TEST_F(ModuleTest, WhatEachTypeServesAndBack) {
    const struct {
        int type;
        // The last row shows the values for "serves none": building 57, unit 10, tech 10 and hero
        // 3. Zero cannot play that part, since unit 0, tech 0 and hero 0 are real ones.
        int building, unit, tech, hero;
    } cases[] = {
        {Module::tTowerGatling, 16, 10, 10, 3},      {Module::tTowerPlasma, 21, 10, 10, 3},
        {Module::tUnitMarine, 57, 0, 10, 3},         {Module::tUnitHeavyRobot, 57, 9, 10, 3},
        {Module::tTechAirStrike, 57, 10, 0, 3},      {Module::tTechHacking, 57, 10, 9, 3},
        {Module::tHeroTank_attack, 57, 10, 10, 0},   {Module::tHeroKiller_shield, 57, 10, 10, 1},
        {Module::tHeroHealer_health, 57, 10, 10, 2}, {Module::numTypes, 57, 10, 10, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(Module::getBuildingTypeOfType(c.type), c.building);
        EXPECT_EQ(Module::getUnitTypeOfType(c.type), c.unit);
        EXPECT_EQ(Module::getTechTypeOfType(c.type), c.tech);
        EXPECT_EQ(Module::getHeroTypeOfType(c.type), c.hero);
        // The yes or no answers must agree with the numbers: tUnitMarine has unit 0, which is
        // below 10, so it is for a unit, while its hero value 3 means it is not for a hero.
        EXPECT_EQ(Module::isForUnit(c.type), c.unit < 10);
        EXPECT_EQ(Module::isForHero(c.type), c.hero < 3);
    }
    // The loop includes numTypes itself, so the two queries must also agree on the value past the
    // last type.
    for (int type = 0; type <= Module::numTypes; ++type)
        EXPECT_EQ(Module::isForBuilding(type), Module::isForTower(type)) << type;
    // Every tower kind of a line gives the line's module.
    const struct {
        // The mapping is many to one. Buildings 16, 26 and 43 all give tTowerGatling, but
        // getBuildingTypeOfType leads back to 16 alone.
        int building;
        int type;
    } towers[] = {{16, Module::tTowerGatling},        {26, Module::tTowerGatling},
                  {43, Module::tTowerGatling},        {17, Module::tTowerRocketLauncher},
                  {49, Module::tTowerRocketLauncher}, {47, Module::tTowerMultiRocket},
                  {40, Module::tTowerAntiAir},        {51, Module::tTowerTesla},
                  {48, Module::tTowerPlasma}};
    for (const auto& t : towers)
        EXPECT_EQ(Module::getTypeForBuilding(t.building), t.type) << t.building;
    // Nothing has been reported so far, not even for numTypes, so the reports taken next belong to
    // the lookups below.
    EXPECT_EQ(takeAsserts(), Asserts());
    // These lookups do report when they find nothing, and return numTypes. Unit 10 and hero 3 are
    // the "none" values from the table above, so passing such a result straight back is an error.
    EXPECT_EQ(Module::getTypeForBuilding(22), Module::numTypes);
    EXPECT_EQ(Module::getTypeForUnit(10), Module::numTypes);
    EXPECT_EQ(Module::getTypeForTech(-1), Module::numTypes);
    EXPECT_EQ(Module::getTypeForHero(3, Module::tsAttack), Module::numTypes);
    // The hero is valid here and the sub type is not, which has a report of its own.
    EXPECT_EQ(Module::getTypeForHero(0, 3), Module::numTypes);
    EXPECT_EQ(takeAsserts(), (Asserts{"Unknown building type!!", "Unknown unit type!!", "Unknown tech type!!",
                                      "Unknown hero type!!", "subType < SubType::tsNumSubTypes"}));
    EXPECT_EQ(Module::getTypeForUnit(3), Module::tUnitLightRobot);
    EXPECT_EQ(Module::getTypeForTech(7), Module::tTechEnergyShield);
    EXPECT_EQ(Module::getTypeForHero(1, Module::tsShield), Module::tHeroKiller_shield);
    EXPECT_EQ(Module::getBaseAttributeOfType(Module::tTechFury), Module::aDamage);
    EXPECT_EQ(Module::getBaseAttributeOfType(Module::tTechKineticArmor), Module::aShieldCapacity);
    EXPECT_EQ(Module::getBaseAttributeOfType(Module::tTechHacking), Module::aPerfomance);
    // numAttributes means that the type has no base attribute.
    EXPECT_EQ(Module::getBaseAttributeOfType(Module::tTechTeleport), Module::numAttributes);
}

TEST_F(ModuleTest, ProtocolNumberingAddsOneAndRefusesTheOutOfRange) {
    // The protocol counts from 1 and the game from 0, so the FromProto methods subtract one and
    // the getProto methods add one.
    const struct {
        int (*convert)(int);
        // Type 35 on the wire is 34, the last type; 36 is refused. Wire value 0 is refused too and
        // becomes numTypes, not -1. In the other direction getProtoTier(3) reports the bad tier
        // but still returns 4, so its result is not replaced.
        int in, out;
        const char* report; // null: none
    } cases[] = {
        {&Module::getTypeFromProto, 1, 0, nullptr},
        {&Module::getTypeFromProto, 35, 34, nullptr},
        {&Module::getTypeFromProto, 36, Module::numTypes, "moduleType < numTypes"},
        {&Module::getTypeFromProto, 0, Module::numTypes, "moduleType < numTypes"},
        {&Module::getTierFromProto, 3, Module::tLegendary, nullptr},
        {&Module::getTierFromProto, 4, Module::numTiers, "moduleTier < numTiers"},
        {&Module::getAttributeFromProto, 11, Module::aShieldDuration, nullptr},
        {&Module::getPersonalBonusTypeFromProto, 5, Module::numPersonalBonusTypes,
         "personalBonusType < numPersonalBonusTypes"},
        {&Module::getProtoType, 34, 35, nullptr},
        {&Module::getProtoTier, 3, 4, "moduleTier < numTiers"},
        {&Module::getProtoAttribute, 0, 1, nullptr},
        {&Module::getProtoPersonalBonusType, 3, 4, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(c.convert(c.in), c.out);
        EXPECT_EQ(takeAsserts(), c.report ? Asserts{c.report} : Asserts());
    }
}

TEST_F(ModuleTest, ConfigValuesByTierAndLevel) {
    const struct {
        int attribute, tier, level;
        bool forHero;
        // statValue spells out where a number was read from. Rare (1), level 4, attribute 0 is 2 *
        // 1000 + 4 * 100 + 0 = 2400. For a hero, simple, level 9, attribute 1 is 100000 + 1000 +
        // 900 + 1 = 101901. A mix-up of table, tier, level or attribute therefore shows in the
        // value.
        int value;
        // Level 9 is the last accepted one; level 10 is reported and gives 0.
        Asserts asserts;
    } cases[] = {
        {Module::aDamage, Module::tRare, 4, false, statValue(false, 1, 4, 0), {}},
        {Module::aShieldCapacity, Module::tLegendary, 0, false, statValue(false, 2, 0, 5), {}},
        {Module::aHealth, Module::tSimple, 9, true, statValue(true, 0, 9, 1), {}},
        {Module::aDamage, Module::tSimple, 10, false, 0, {"level <= Module::POTENTIAL_MAX_LEVEL"}},
        {Module::numAttributes, Module::tSimple, 1, false, 0, {"attribute < Module::numAttributes"}},
        {Module::aDamage, Module::numTiers, 1, true, 0, {"tier < Module::numTiers"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(c.forHero ? Module::getInfo_attributeValueForHero(c.attribute, c.tier, c.level)
                            : Module::getInfo_attributeValue(c.attribute, c.tier, c.level),
                  c.value);
        EXPECT_EQ(takeAsserts(), c.asserts);
    }
    // The fixture's sale price is (tier + 1) * 100 + level, so rare at level 3 is 200 + 3.
    EXPECT_EQ(Module::getInfo_sellPrice(Module::tRare, 3), 203);
    EXPECT_EQ(Module::getInfo_sellResourceType(Module::tLegendary, 9), 1);
    EXPECT_EQ(takeAsserts(), Asserts());
    EXPECT_EQ(Module::getInfo_sellPrice(Module::tRare, 10), 0);
    // A bad tier yields resource type 3, not 0, so it cannot be taken for a real resource.
    EXPECT_EQ(Module::getInfo_sellResourceType(3, 0), 3);
    EXPECT_EQ(takeAsserts(), (Asserts{"level <= POTENTIAL_MAX_LEVEL", "tier < numTiers"}));
    // A missing stat level reads as 0 after the reports.
    install(config::getIndexByName("modules")).addArray("module_stat");
    // The table is there but empty. The missing level and the missing value in it are both
    // reported before 0 comes back.
    EXPECT_EQ(Module::getInfo_attributeValue(Module::aDamage, Module::tSimple, 1), 0);
    EXPECT_EQ(takeAsserts(), (Asserts{"statElem.isValid()", "valueElem.isValid()"}));
}

TEST_F(ModuleTest, AttributeValuesNeedTheAttribute) {
    // The flags are indexed by attribute: damage is 0 and shield capacity is 5. Those not listed
    // are false by the rules of aggregate initialization.
    const bool attributes[Module::numAttributes] = {true, false, false, false, false, true};
    Module module(7, Module::tTowerTesla, attributes, Module::tRare, 4);
    EXPECT_EQ(takeAsserts(), Asserts());
    EXPECT_EQ(module.getAttributeValue(Module::aDamage, false), statValue(false, 1, 4, 0));
    // The expected value comes from the hero table with the module's own tier and level: 100000 +
    // 2000 + 400 + 5 = 102405. The 17 does not change it.
    EXPECT_EQ(module.getAttributeValue(Module::aShieldCapacity, 17, true), statValue(true, 1, 4, 5));
    // The config has 2401 for this attribute, but the module lacks it, so the answer is 0. That is
    // a normal result and raises no report.
    EXPECT_EQ(module.getAttributeValue(Module::aHealth, false), 0);
    EXPECT_EQ(module.getSellPrice(), 204);
    EXPECT_EQ(module.getSellResourceType(), 1);
    // Without the bonus attribute the three bonus getters give their "none" values.
    EXPECT_EQ(module.getPersonalBonusType(), Module::numPersonalBonusTypes);
    EXPECT_EQ(module.getPersonalBonusUnitType(), 10);
    EXPECT_EQ(module.getPersonalBonusBuildingType(), 57);
    EXPECT_FALSE(module.isPersonalBonusForGroup(3));
    // Group 3 is valid and simply not set, while 10 is out of range. Both answer false, but only
    // the second is reported.
    EXPECT_FALSE(module.isPersonalBonusForGroup(10));
    EXPECT_EQ(takeAsserts(), Asserts{"(group >= 0) && (group < techs::ObjectsGroup::numObjectsGroups)"});
    const bool none[Module::numAttributes] = {};
    // All five arguments are bad. They are checked one by one and in this order, and a failed
    // check does not keep the later ones from running.
    Module bad(0, Module::numTypes, none, Module::numTiers, 10);
    EXPECT_EQ(takeAsserts(), (Asserts{"uid > 0", "type < numTypes", "tier < numTiers",
                                      "level <= POTENTIAL_MAX_LEVEL", "hasAnyAttribute"}));
}

TEST_F(ModuleTest, MaxLevelsAreCappedAndOnlyLegendaryUsesItsOwn) {
    // The fixture's config says 5, but nothing has applied it in this test. After the fixture's
    // reset the limit is 9, the highest level allowed.
    EXPECT_EQ(Module::getMaxLevel(Module::tRare), 9);
    // The two limits are capped separately: 12 is reported and becomes 9, while 5 is kept for
    // legendary. They are static, which is why the fixture resets them before and after a test.
    Module::setMaxLevels(12, 5);
    EXPECT_EQ(takeAsserts(), Asserts{"maxLevel <= POTENTIAL_MAX_LEVEL"});
    EXPECT_EQ(Module::getMaxLevel(Module::tSimple), 9);
    EXPECT_EQ(Module::getMaxLevel(Module::tRare), 9);
    EXPECT_EQ(Module::getMaxLevel(Module::tLegendary), 5);
    // Any tier other than legendary uses the common limit, so even numTiers gets 9 and no report.
    EXPECT_EQ(Module::getMaxLevel(Module::numTiers), 9);
    // The legendary limit may be above the common one: 10 is cut to 9 and stays there although the
    // other is 4.
    Module::setMaxLevels(4, 10);
    EXPECT_EQ(takeAsserts(), Asserts{"legendaryMaxLevel <= POTENTIAL_MAX_LEVEL"});
    EXPECT_EQ(Module::getMaxLevel(Module::tRare), 4);
    EXPECT_EQ(Module::getMaxLevel(Module::tLegendary), 9);
}

TEST_F(ModuleTest, LoadFromThePlayersRecord) {
    gm::Module record = test::moduleRecord(12, Module::tUnitBuggy, Module::tLegendary, 3, true,
                                           {Module::aDamage, Module::aBonus, Module::aRange});
    // This is the raw wire value. Less one it is aShieldDuration, as in the numbering test.
    record.add_module_attributes(gm::ModuleAttribute(11)); // shield duration
    record.set_player_see(true);
    record.set_is_temporary_slot(true);
    record.set_player_see_setup(true);
    Module module;
    ASSERT_TRUE(module.load(&record));
    EXPECT_EQ(module.getUID(), 12);
    EXPECT_EQ(module.getType(), Module::tUnitBuggy);
    EXPECT_EQ(module.getTier(), Module::tLegendary);
    EXPECT_EQ(module.getLevel(), 3u);
    EXPECT_TRUE(module.isActive());
    EXPECT_TRUE(module.isPlayerSeen());
    EXPECT_TRUE(module.isInTemporarySlot());
    EXPECT_FALSE(module.isRequireUserAction());
    EXPECT_TRUE(module.isPlayerSeenSetup());
    // The record carries no slot index and the getter says 0, so this value alone does not tell
    // "no slot sent" from slot 0.
    EXPECT_EQ(module.getSlotIndex(), 0);
    for (int attribute : {Module::aDamage, Module::aBonus, Module::aRange, Module::aShieldDuration})
        EXPECT_TRUE(module.hasAttribute(attribute)) << attribute;
    EXPECT_FALSE(module.hasAttribute(Module::aHealth));
    // aBonus without a bonus record: the protocol's defaults.
    EXPECT_EQ(module.getPersonalBonusType(), Module::pbtUnit);
    EXPECT_EQ(module.getPersonalBonusUnitType(), 10);
    EXPECT_EQ(module.getPersonalBonusBuildingType(), 57);
    // Groups 0 to 9 are the valid range, as the empty report list below confirms.
    for (int group = 0; group < 10; ++group)
        EXPECT_FALSE(module.isPersonalBonusForGroup(group));
    EXPECT_EQ(takeAsserts(), Asserts());

    // A bonus record with a building and two groups; the slot index comes with it.
    auto* bonus = record.mutable_module_tech_bonus();
    // These are wire values, one above the game's: target type 2 is pbtBuilding, building 17 is
    // 16, and groups 1 and 8 are 0 and 7.
    bonus->set_target_type(gm::ModuleTechBonusType(2));
    bonus->set_target_building_type(game_logic::builds::BuildType(17));
    bonus->add_target_groups(game_logic::technology::TechnologyTargetGroup(1));
    bonus->add_target_groups(game_logic::technology::TechnologyTargetGroup(8));
    record.set_slot_index(2);
    Module withBonus;
    ASSERT_TRUE(withBonus.load(&record));
    EXPECT_EQ(withBonus.getPersonalBonusType(), Module::pbtBuilding);
    EXPECT_EQ(withBonus.getPersonalBonusBuildingType(), 16);
    EXPECT_EQ(withBonus.getPersonalBonusUnitType(), 10);
    EXPECT_TRUE(withBonus.isPersonalBonusForGroup(0));
    EXPECT_TRUE(withBonus.isPersonalBonusForGroup(7));
    // Group 1 must be false: it would be true if the wire number were stored without subtracting
    // one.
    EXPECT_FALSE(withBonus.isPersonalBonusForGroup(1));
    EXPECT_EQ(withBonus.getSlotIndex(), 2);

    // load has an overload for player records and one for rewards, so a bare nullptr would be
    // ambiguous. The cast picks the first.
    EXPECT_FALSE(withBonus.load(static_cast<const gm::Module*>(nullptr)));
    EXPECT_EQ(takeAsserts(), Asserts{"info"});
    // The refused load leaves the earlier contents in place.
    EXPECT_EQ(withBonus.getUID(), 12);
}

TEST_F(ModuleTest, RewardModulesHaveNoUidAndCountAsActiveAndSeen) {
    gm::ModuleReward reward;
    // The reward is filled by hand with wire values, hence the + 1. Tier 2 below is rare.
    reward.set_module_type(gm::ModuleType(Module::tHeroTank_health + 1));
    reward.set_tier(gm::TierType(2));
    reward.set_module_level(6);
    reward.add_module_attributes(gm::ModuleAttribute(Module::aBonus + 1));
    reward.add_module_attributes(gm::ModuleAttribute(Module::aHealth + 1));
    Module module;
    ASSERT_TRUE(module.load(&reward));
    // A reward has no id, so 0 is expected here and raises no report, unlike in the constructor,
    // which checks uid > 0.
    EXPECT_EQ(module.getUID(), 0);
    EXPECT_EQ(module.getType(), Module::tHeroTank_health);
    EXPECT_EQ(module.getTier(), Module::tRare);
    EXPECT_EQ(module.getLevel(), 6u);
    EXPECT_TRUE(module.isActive() && module.isPlayerSeen() && module.isPlayerSeenSetup());
    EXPECT_FALSE(module.isInTemporarySlot() || module.isRequireUserAction());
    EXPECT_TRUE(module.hasAttribute(Module::aBonus));
    // The bonus attribute is set, yet the bonus type is "none". A player's record without a bonus
    // gives pbtUnit instead, so the two loads differ here.
    EXPECT_EQ(module.getPersonalBonusType(), Module::numPersonalBonusTypes);
    EXPECT_EQ(module.getHeroTypeMatching(), 0);
    // A null reward is just not valid; the check itself reports nothing.
    EXPECT_FALSE(Module::isRewardInfoValid(nullptr));
    EXPECT_TRUE(Module::isRewardInfoValid(&reward));
    EXPECT_EQ(takeAsserts(), Asserts());
}

} // namespace module_test
