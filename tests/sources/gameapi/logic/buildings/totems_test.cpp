/*
 * Checks how totem settings are read from a small buildings config and how names turn into
 * property and group numbers. The fixture installs two levels for one tower kind, one complete and
 * one with gaps and unknown names. The tests read them back through static readers and compare the
 * values and, in order, the assertions raised. Taking the assertions empties the captured list, so
 * the next check starts from none.
 */
#include "sources/gameapi/logic/buildings/totems/totems.h"

#include <gtest/gtest.h>

#include "tests/sources/gameapi/logic/config_fixture.h"

namespace totems_test {

using gameAPI::BaseTotem;
using gameAPI::Building;
using Asserts = std::vector<std::string>;

class TotemsTest : public test::ConfigFixture {
protected:
    void SetUp() override {
        ConfigFixture::SetUp();
        plist::Elem levels = install(config::getIndexByName(BaseTotem::kTotemsConfig))
                                 .addDict("buildings")
                                 .addArray("amplifying_tower");
        plist::Elem first = levels.addDict(nullptr);
        first.addFloat("radius", 4.5f);
        // Read as the int 12: the fraction is cut, not rounded.
        first.addFloat("value", 12.9f);
        first.addString("property", "dps");
        first.addString("building_group", "tower");
        plist::Elem second = levels.addDict(nullptr);
        // This entry has no radius or value, which read as 0, and its names miss the known ones
        // narrowly: "DPS" is not "dps" and "towers" is not "tower".
        second.addString("property", "DPS");
        second.addString("building_group", "towers");
    }
};

TEST_F(TotemsTest, LevelsCountFromOneAndMissingEntriesOrKeysGiveTheDefaults) {
    const int kind = Building::btAmplifyingTower;
    const struct {
        const char* name;
        int type, level;
        float radius;
        int value, property, group;
        // Assertions of the four readers in the order the loop calls them. For an entry that does
        // not exist, radius and value raise one each, property and group two each: the invalid
        // attribute, then the unknown name, six in all.
        Asserts raised;
    } cases[] = {
        {"level 1 is the first entry", kind, 1, 4.5f, 12, BaseTotem::tpDPS, Building::bgTower, {}},
        {"unknown names and missing keys",
         kind,
         2,
         0.0f,
         0,
         BaseTotem::tpNumProperties,
         7,
         {"!\"Unknown property name!\"", "!\"Unknown building group name!\""}},
        {"level 0",
         kind,
         0,
         0.0f,
         0,
         BaseTotem::tpNumProperties,
         7,
         {"attr.isValid()", "attr.isValid()", "attr.isValid()", "!\"Unknown property name!\"",
          "attr.isValid()", "!\"Unknown building group name!\""}},
        {"past the array",
         kind,
         3,
         0.0f,
         0,
         BaseTotem::tpNumProperties,
         7,
         {"attr.isValid()", "attr.isValid()", "attr.isValid()", "!\"Unknown property name!\"",
          "attr.isValid()", "!\"Unknown building group name!\""}},
        {"a kind without a section",
         Building::btSpaceAmplifyingTower,
         1,
         0.0f,
         0,
         BaseTotem::tpNumProperties,
         7,
         {"attr.isValid()", "attr.isValid()", "attr.isValid()", "!\"Unknown property name!\"",
          "attr.isValid()", "!\"Unknown building group name!\""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FLOAT_EQ(BaseTotem::getInfo_actionRadius(c.type, c.level), c.radius);
        EXPECT_EQ(BaseTotem::getInfo_actionValue(c.type, c.level), c.value);
        EXPECT_EQ(BaseTotem::getInfo_targetProperty(c.type, c.level), c.property);
        EXPECT_EQ(BaseTotem::getInfo_targetType(c.type, c.level), c.group);
        EXPECT_EQ(takeAsserts(), c.raised);
    }
}

TEST_F(TotemsTest, PropertyNamesBothWays) {
    EXPECT_EQ(BaseTotem::getPropertyByName("dps"), BaseTotem::tpDPS);
    EXPECT_EQ(takeAsserts(), Asserts());
    // Names match exactly: a capital, an empty name, a trailing space and a null name each give
    // tpNumProperties and one assertion.
    for (const char* name : {"Dps", "", "dps ", static_cast<const char*>(nullptr)}) {
        EXPECT_EQ(BaseTotem::getPropertyByName(name), BaseTotem::tpNumProperties);
        EXPECT_EQ(takeAsserts(), Asserts{"!\"Unknown property name!\""});
    }
    EXPECT_STREQ(BaseTotem::getPropertyName(BaseTotem::tpDPS), "dps");
    EXPECT_STREQ(BaseTotem::getPropertyName(1), "");
    EXPECT_STREQ(BaseTotem::getPropertyName(-1), "");
    // Both numbers outside the range gave an empty string rather than null, and -1 fails the same
    // upper-bound check as 1.
    EXPECT_EQ(takeAsserts(), (Asserts{"type < tpNumProperties", "type < tpNumProperties"}));
    // Totems are of the totem group.
    gameAPI::ObjectPtr<Building> tower(Building::createByType(Building::btSpaceAmplifyingTower, 3, nullptr));
    ASSERT_NE(tower, nullptr);
    EXPECT_EQ(tower->getBuildingGroup(), Building::bgTotem);
}

} // namespace totems_test
