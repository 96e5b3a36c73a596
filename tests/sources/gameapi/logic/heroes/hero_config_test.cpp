// The enumerations of the hero domain with their config names, the wire form of the hero type
// and the readers of the "heroes" config with their defaults and checks.
#include "sources/gameapi/logic/buildings/building.h"
#include "sources/gameapi/logic/heroes/hero.h"
#include "sources/gameapi/logic/resources/resources.h"
#include "tests/sources/gameapi/logic/config_fixture.h"

#include <functional>

namespace hero_config_test {

using gameAPI::Hero;
using Asserts = std::vector<std::string>;

// Installs a small "heroes" config, partly incomplete, that the static readers of Hero are asked
// about. The gaps matter as much as the values: several rows expect the default or the assertion
// that a missing record, field or name leads to.
class HeroConfigTest : public test::ConfigFixture {
protected:
    void SetUp() override {
        ConfigFixture::SetUp();
        plist::Elem heroes = install(config::getIndexByName("heroes"));
        plist::Elem grades = heroes.addDict("grade_info");
        plist::Elem params = heroes.addDict("heroes_params");
        // The healer gets neither grades nor parameters, which the "type without grades" row
        // depends on. Tank and killer have equal data, so rows may use either.
        for (const char* type : {"tank", "killer"}) {
            plist::Elem list = grades.addArray(type);
            // Values grow with the grade, so a wrong index shows: grade 1 has maximum level 3 and
            // price 5, grade 2 has 6 and 10.
            for (int grade = 1; grade <= 2; ++grade) {
                plist::Elem entry = list.addDict(nullptr);
                entry.addInt("max_hero_level", grade * 3);
                entry.addInt("upgrade_price", grade * 5);
                entry.addInt("dps", grade);
                entry.addInt("hp", grade * 10);
                // The negative number on grade 2 is there for the reader's check: it reports
                // "moduleSlots >= 0" but still returns -1.
                entry.addInt("module_slots", grade == 2 ? -1 : 1);
            }
            plist::Elem levels = params.addArray(type);
            plist::Elem first = levels.addDict(nullptr);
            first.addInt("dps", 50);
            first.addInt("hp", 500);
            first.addString("priority", "closest");
            first.addString("target", "air");
            first.addString("favorite_target", "resource");
            first.addFloat("favorite_damage_coef", 2.5f);
            first.addFloat("speed", 1.5f);
            first.addBool("shoot_over_wall", true);
            // Level 2 has health and an unknown priority name, nothing else. Reading its other
            // fields therefore gives the defaults, whereas level 3 has no entry at all and fails
            // the validity check.
            plist::Elem second = levels.addDict(nullptr);
            second.addInt("hp", 700);
            second.addString("priority", "nearest");
        }
        plist::Elem prices = heroes.addArray("heroes_research_price");
        const struct {
            int cost;
            const char* resource;
            const char* time;
        } steps[] = {{0, "", "0s"}, {999, "titan", "100s"}, {1000, "energy", "1m"}};
        // One list for all hero types, with the entry for level 1 first: level 1 is free and names
        // no resource, level 2 costs 999 titan, level 3 costs 1000 energy and takes "1m", read as
        // 60 seconds.
        for (const auto& step : steps) {
            plist::Elem entry = prices.addDict(nullptr);
            entry.addInt("cost", step.cost);
            entry.addString("cost_resource", step.resource);
            entry.addString("research_duration", step.time);
        }
        // Only this ability has a record, and it is not split by level: the rows below pass 9 and
        // 0 as the second argument and both find it.
        plist::Elem shield = heroes.addDict("abilities").addDict("full_shield");
        shield.addInt("duration", 7);
        shield.addFloat("power", 0.5f);
    }
};

TEST_F(HeroConfigTest, EnumerationNamesGoBothWays) {
    const struct {
        const char* name;
        std::function<const char*(int)> nameOf;
        std::function<int(const char*)> valueOf;
        // The position in the list is the expected numeric value, so the order must follow the
        // enumeration.
        std::vector<const char*> names;
        // What an unknown name turns into. Mostly this is the number of values, but a priority
        // falls back to 1, the valid value favorite.
        int fallback;
        // The assertion reported when a number outside the range is asked for its name.
        std::string valueText;
    } enums[] = {
        {"hero type",
         Hero::getTypeName,
         Hero::getTypeByName,
         {"tank", "killer", "healer"},
         3,
         "type < numTypes"},
        {"ability",
         Hero::getAbilityTypeName,
         Hero::getAbilityTypeByName,
         {"full_shield", "critical_damage", "healing"},
         3,
         "type < Hero::numAbilityTypes"},
        {"attack",
         Hero::getAttackTypeName,
         Hero::getAttackTypeByName,
         {"damage", "heal"},
         2,
         "attackType < numAttackTypes"},
        {"damage",
         Hero::getDamageTypeName,
         Hero::getDamageTypeByName,
         {"unit", "splash"},
         2,
         "damageType < numDamageTypes"},
        {"priority",
         Hero::getPriorityTargetTypeName,
         Hero::getPriorityTargetTypeByName,
         {"closest", "favorite"},
         1,
         "priorityTargetType < numPriorityTargetTypes"},
        {"target",
         Hero::getTargetTypeName,
         Hero::getTargetTypeByName,
         {"ground", "air", "all"},
         3,
         "targetType < numTargetTypes"},
    };
    for (const auto& e : enums) {
        SCOPED_TRACE(e.name);
        for (int value = 0; value < int(e.names.size()); ++value) {
            EXPECT_STREQ(e.nameOf(value), e.names[size_t(value)]);
            EXPECT_EQ(e.valueOf(e.names[size_t(value)]), value);
        }
        // The two numbers just outside the range, for example -1 and 3 for the hero type. The
        // answer is an empty string, not null, with one assertion each.
        for (int bad : {-1, int(e.names.size())}) {
            EXPECT_STREQ(e.nameOf(bad), "");
            EXPECT_EQ(takeAsserts(), Asserts{e.valueText});
        }
        // Changes "tank" to "Tank": the lookup is case-sensitive, so this counts as unknown, and
        // so does a null name.
        std::string capital = e.names[0];
        capital[0] = char(std::toupper(capital[0]));
        for (const char* unknown : {capital.c_str(), static_cast<const char*>(nullptr)}) {
            EXPECT_EQ(e.valueOf(unknown), e.fallback);
            // The table has no text for this assertion, so only the number of reports is checked.
            // Taking them also keeps them out of the next comparison.
            ASSERT_EQ(takeAsserts().size(), 1u);
        }
    }
    EXPECT_EQ(Hero::getAbilityTypeByHeroType(Hero::killer), Hero::criticalDamage);
    EXPECT_EQ(Hero::getAbilityTypeByHeroType(Hero::healer), Hero::healing);
    // A hero type outside the range has no ability and gets the count as its answer.
    EXPECT_EQ(Hero::getAbilityTypeByHeroType(7), Hero::numAbilityTypes);
}

TEST_F(HeroConfigTest, WireTypeIsTheTypePlusOne) {
    const struct {
        int wire;
        int type;
        Asserts asserts;
    } cases[] = {
        {1, Hero::tank, {}},
        {3, Hero::healer, {}},
        {0, Hero::numTypes, {"!\"Unknown hero type from proto!\""}},
        {4, Hero::numTypes, {"!\"Unknown hero type from proto!\""}},
    };
    // Wire values 1 to 3 map to types 0 to 2. Both 0 and 4 fall outside and give numTypes with an
    // assertion, so a caller has to be ready for that value.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wire);
        EXPECT_EQ(Hero::typeFromProto(c.wire), c.type);
        EXPECT_EQ(takeAsserts(), c.asserts);
    }
    EXPECT_EQ(Hero::typeToProto(Hero::healer), 3);
    // The opposite direction reports a bad type but does not replace it: 3 is still raised by one
    // to 4.
    EXPECT_EQ(Hero::typeToProto(3), 4);
    EXPECT_EQ(takeAsserts(), Asserts{"type >=0 && type < numTypes"});
}

TEST_F(HeroConfigTest, ReadersGiveValuesAndDefaults) {
    const struct {
        const char* name;
        // Returns double so that readers of integers, floats, flags and enumerations fit in one
        // table; true is compared as 1 and an enumeration as its number.
        std::function<double()> read;
        // Health and damage add the level's value and the grade's: level 2 and grade 2 give 700 +
        // 20 = 720, level 1 and grade 1 give 50 + 1 = 51. Level 0 is reported but then read as
        // level 1, hence 500 + 10 = 510.
        double value;
        // One read can report twice. Grade 3 has no entry, which fails "attr.isValid()", and the 0
        // used in its place then fails "maxLevel > 0". A field missing from an existing entry can
        // be silent: the favourite coefficient becomes 1.0 and the range 0.
        Asserts asserts;
    } cases[] = {
        {"health: level plus grade", [] { return Hero::getInfo_health(Hero::tank, 2, 2); }, 720, {}},
        {"dps: level plus grade", [] { return Hero::getInfo_dps(Hero::killer, 1, 1); }, 51, {}},
        {"level 0 reads the first",
         [] { return Hero::getInfo_health(Hero::tank, 0, 1); },
         510,
         {"level > 0"}},
        {"grade 0 reads the first", [] { return Hero::getInfo_maxLevel(Hero::tank, 0); }, 3, {"grade > 0"}},
        {"grade beyond the list",
         [] { return Hero::getInfo_maxLevel(Hero::tank, 3); },
         0,
         {"attr.isValid()", "maxLevel > 0"}},
        {"type without grades", [] { return Hero::getInfo_maxGrade(Hero::healer); }, 0, {"attr.isValid()"}},
        {"max grade", [] { return Hero::getInfo_maxGrade(Hero::killer); }, 2, {}},
        {"negative module slots",
         [] { return Hero::getInfo_numModuleSlots(Hero::tank, 2); },
         -1,
         {"moduleSlots >= 0"}},
        {"upgrade price", [] { return Hero::getInfo_upgradePrice(Hero::killer, 2); }, 10, {}},
        {"priority", [] { return Hero::getInfo_priorityTargetType(Hero::tank, 1); }, Hero::closest, {}},
        {"priority unknown",
         [] { return Hero::getInfo_priorityTargetType(Hero::tank, 2); },
         Hero::favorite,
         {"!\"Unknown priority target type name!\""}},
        {"priority missing",
         [] { return Hero::getInfo_priorityTargetType(Hero::tank, 3); },
         2,
         {"attr.isValid()"}},
        {"target", [] { return Hero::getInfo_targetType(Hero::tank, 1); }, Hero::air, {}},
        {"target missing",
         [] { return Hero::getInfo_targetType(Hero::tank, 2); },
         3,
         {"!\"Unknown target type name!\""}},
        {"favourite target",
         [] { return Hero::getInfo_favoriteTarget(Hero::tank, 1); },
         gameAPI::Building::bgResource,
         {}},
        {"favourite target missing", [] { return Hero::getInfo_favoriteTarget(Hero::tank, 2); }, 7, {}},
        {"favourite coefficient", [] { return Hero::getInfo_favoriteDamageCoef(Hero::tank, 1); }, 2.5, {}},
        {"favourite coefficient missing",
         [] { return Hero::getInfo_favoriteDamageCoef(Hero::tank, 2); },
         1.0,
         {}},
        {"speed", [] { return Hero::getInfo_speed(Hero::killer, 1); }, 1.5, {}},
        {"shoot over wall", [] { return Hero::getInfo_shootOverWall(Hero::killer, 1); }, 1, {}},
        {"range missing", [] { return Hero::getInfo_range(Hero::killer, 1); }, 0, {}},
        {"ability int",
         [] { return Hero::getInfo_abilityParameterInt(Hero::fullShield, 9, "duration"); },
         7,
         {}},
        {"ability float",
         [] { return Hero::getInfo_abilityParameterFloat(Hero::fullShield, 0, "power"); },
         0.5,
         {}},
        {"ability without record",
         [] { return Hero::getInfo_abilityParameterInt(Hero::healing, 0, "duration"); },
         0,
         {"attr.isValid()"}},
        {"ability out of range",
         [] { return Hero::getInfo_abilityParameterInt(5, 0, "duration"); },
         0,
         {"type < AbilityType::numAbilityTypes", "attr.isValid()"}},
        {"cost shared by types", [] { return Hero::getInfo_levelUpCost(Hero::healer, 2); }, 999, {}},
        {"cost of another type", [] { return Hero::getInfo_levelUpCost(Hero::tank, 2); }, 999, {}},
        {"time", [] { return Hero::getInfo_levelUpTime(Hero::tank, 3); }, 60, {}},
        {"resource",
         [] { return Hero::getInfo_levelUpResourceType(Hero::tank, 3); },
         gameAPI::resources::rtEnergy,
         {}},
        {"resource empty",
         [] { return Hero::getInfo_levelUpResourceType(Hero::tank, 1); },
         gameAPI::resources::numResourceTypes,
         {}},
        {"price beyond the list",
         [] { return Hero::getInfo_levelUpCost(Hero::tank, 4); },
         0,
         {"attr.isValid()"}},
        {"places", [] { return Hero::getInfo_placesCount(Hero::healer, 40); }, 1, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The read comes first because it produces the assertions compared next. The fractions in
        // the config, 0.5, 1.5 and 2.5, are exact in binary, so passing through float does not
        // disturb the comparison.
        EXPECT_DOUBLE_EQ(c.read(), c.value);
        EXPECT_EQ(takeAsserts(), c.asserts);
    }
}

} // namespace hero_config_test
