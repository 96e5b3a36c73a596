/*
 * Drives building logics against a fake battle model, which holds the health, and fake scripts,
 * which record calls as "reference:method(arguments)". A logic finds its building in the model by
 * UID, so the tests add the building, set the UID and then act. Hits and heals go to the script,
 * while makeDamage changes the model's health and writes its log. Reading with take() or takeLog()
 * also empties the record, so each case compares just its own calls. The last tests check the
 * table of damage rates filled from a plist record.
 */
#include "sources/gameplay/update_logic/building_update_logic.h"

#include "native/core/plist/document.h"
#include "native/core/plist/element.h"
#include "sources/gameplay/update_logic/buildings_damage_rates.h"
#include "tests/support/assert_capture.h"
#include "tests/support/fake_battle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace building_update_logic_test {

using Lines = std::vector<std::string>;

// A building logic whose durability artifact can be allowed.
class DurableBuilding : public BuildingUpdateLogic {
public:
    using BuildingUpdateLogic::BuildingUpdateLogic;
    // Replaced by a flag so that each case decides whether a hit may start durability.
    bool canUseDurabilityArtifact() override { return durable; }
    // This value comes back as the argument in "3:startDurability(5)".
    int getDurabilityDuration() override { return 5; }
    bool durable = false;
};

class BuildingLogicTest : public ::testing::Test {
protected:
    // The fakes belong to the fixture, so they outlive the logics, which are locals of the tests,
    // and each test gets fresh ones.
    test::FakeBattleModel model;
    test::FakeScripts scripts;
    std::unique_ptr<GamePosition> position = test::makePosition({20.5f, 20.5f});
};

// The threshold is the double 0.001. The float 0.001f widens to about 0.00100000005, which is just
// above it, so that hit still reaches the script.
TEST_F(BuildingLogicTest, HitsAndHealsReachTheScriptAboveTheThreshold) {
    struct Case {
        const char* name;
        bool heal;
        float value;
        Lines calls;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {"small damage", false, 0.0005f, {}},
        {"small heal", true, 0.0005f, {}},
        {"float 0.001 is above the double threshold", false, 0.001f, {"3:receiveDamage(0.001)"}},
        {"damage", false, 7.0f, {"3:receiveDamage(7)"}},
        {"heal goes negated", true, 5.0f, {"3:receiveDamage(-5)"}},
        {"negative damage is no heal", false, -5.0f, {}},
        {"not a number", false, nan, {}},
        {"not a number heal", true, nan, {}},
        {"infinite damage", false, inf, {}},
        {"infinite heal", true, inf, {}},
    };
    BuildingUpdateLogic logic(position.get());
    logic.setLuaObject(luaKiv::LuaRef{3});
    // With the script answering true, a false result can only mean that the call was not made,
    // which is what the result check below relies on.
    scripts.answers["receiveDamage"] = true;
    for (const Case& c : cases) {
        // Both directions end in the script's receiveDamage: heal(5) arrives as -5. A negative
        // damage is dropped, so it cannot be used to heal by this way.
        const bool result = c.heal ? logic.heal(c.value) : logic.receiveDamage(c.value, luaKiv::LuaRef{});
        EXPECT_EQ(scripts.take(), c.calls) << c.name;
        EXPECT_EQ(result, !c.calls.empty()) << c.name;
    }
}

// The log counts points in hundredths of the maximum health: 7 of 100 gives 7, and 9.9 of 10 gives
// 98. A hit that starts durability logs one point less: going from 8 to 0.1 logs 7 without the
// artifact and 6 with it. When nothing is left to log, the damage line is missing, though the
// health still drops.
TEST_F(BuildingLogicTest, MakeDamageLowersTheHealthAndLogsThePointsAndTheDurabilityStart) {
    struct Case {
        const char* name;
        float maxHealth, health;
        double damage;
        bool durable;
        int status;
        bool result;
        float healthAfter;
        Lines log;
        Lines calls;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // The refused values leave the health at 50. 1e300 is a finite double but lies far beyond the
    // largest float, about 3.4e38, so a check for infinity on the double alone would let it
    // through.
    const Case cases[] = {
        {"plain hit", 100.0f, 100.0f, 7.0, false, battle::sBattle, true, 93.0f, {"damage 9 7"}, {}},
        {"durability at exactly 0.1",
         10.0f,
         10.0f,
         9.9,
         true,
         battle::sBattle,
         true,
         0.1f,
         {"durability 9 on", "damage 9 98"},
         {"3:startDurability(5)"}},
        {"no durability just above 0.1",
         10.0f,
         10.0f,
         9.8999,
         true,
         battle::sBattle,
         true,
         0.1001f,
         {"damage 9 99"},
         {}},
        {"seven points logged as six",
         100.0f,
         8.0f,
         7.9,
         true,
         battle::sBattle,
         true,
         0.1f,
         {"durability 9 on", "damage 9 6"},
         {"3:startDurability(5)"}},
        {"one point is not logged",
         100.0f,
         1.5f,
         1.4,
         true,
         battle::sBattle,
         true,
         0.1f,
         {"durability 9 on"},
         {"3:startDurability(5)"}},
        {"no point is never logged as a gain",
         10.0f,
         0.17f,
         0.07,
         true,
         battle::sBattle,
         true,
         0.1f,
         {"durability 9 on"},
         {"3:startDurability(5)"}},
        {"not allowed without the artifact",
         100.0f,
         8.0f,
         7.9,
         false,
         battle::sBattle,
         true,
         0.1f,
         {"damage 9 7"},
         {}},
        {"outside the battle", 100.0f, 100.0f, 7.0, false, battle::sPreview, false, 100.0f, {}, {}},
        {"healing from a script",
         100.0f,
         50.0f,
         -10.0,
         false,
         battle::sBattle,
         true,
         60.0f,
         {"damage 9 -10"},
         {}},
        {"not a number", 100.0f, 50.0f, std::nan(""), true, battle::sBattle, false, 50.0f, {}, {}},
        {"infinite", 100.0f, 50.0f, -inf, false, battle::sBattle, false, 50.0f, {}, {}},
        {"beyond any health", 100.0f, 50.0f, 1e300, true, battle::sBattle, false, 50.0f, {}, {}},
    };
    for (const Case& c : cases) {
        test::FakeBattleModel::Building& building = model.addBuilding(9, 5, c.maxHealth);
        // addBuilding receives the maximum health; the current health is set apart from it, as
        // many cases start from a damaged building.
        building.health = c.health;
        model.status = c.status;
        // A new logic per case keeps a durability started by one case from affecting the next.
        DurableBuilding logic(position.get());
        logic.setLuaObject(luaKiv::LuaRef{3});
        logic.setBuildingUID(9);
        logic.durable = c.durable;
        EXPECT_EQ(logic.makeDamage(c.damage), c.result) << c.name;
        // 10 - 9.9 is not exact in binary, so the health is compared with a tolerance.
        EXPECT_NEAR(model.buildings[9].health, c.healthAfter, 1e-5) << c.name;
        EXPECT_EQ(model.takeLog(), c.log) << c.name;
        EXPECT_EQ(scripts.take(), c.calls) << c.name;
    }
}

TEST_F(BuildingLogicTest, WithoutAStarBaseBuildingNothingIsDamagedOrDestroyed) {
    BuildingUpdateLogic logic(position.get());
    logic.setBuildingUID(77);
    EXPECT_FALSE(logic.makeDamage(10.0));
    EXPECT_FALSE(logic.isStateDestroyed());
    // Without a building the group is the count of groups, one past the last valid one, and the
    // type is -1. Callers must not use either as an index.
    EXPECT_EQ(logic.getBuildingGroup(), battle::kNumBuildingGroups);
    EXPECT_EQ(logic.getBuildingType(), -1);
    // 0.0005 is above zero but already counts as destroyed.
    model.addBuilding(77, 16, 100.0f).health = 0.0005f;
    logic.setBuildingUID(77);
    EXPECT_TRUE(logic.isStateDestroyed());
    EXPECT_EQ(logic.getBuildingGroup(), battle::kBgTower);
    // The star base dropping the building leaves the logic without one.
    model.buildings.erase(77);
    // A missing building is not a destroyed one, even though it was destroyed a moment ago.
    EXPECT_FALSE(logic.isStateDestroyed());
}

TEST_F(BuildingLogicTest, TheRegistryMovesTheLastIntoAHoleAndFindsByUID) {
    // The registry is shared by all logics of the process, so positions are counted from what is
    // already there.
    const int before = BuildingUpdateLogic::getBuildingsCount();
    auto a = std::make_unique<BuildingUpdateLogic>(position.get());
    auto b = std::make_unique<BuildingUpdateLogic>(position.get());
    auto c = std::make_unique<BuildingUpdateLogic>(position.get());
    // A logic without a UID answers to 0, and the search returns the first match: a if the
    // registry was empty, otherwise the entry at 0.
    EXPECT_EQ(BuildingUpdateLogic::findByUID(0), before == 0 ? a.get() : BuildingUpdateLogic::getBuilding(0));
    model.addBuilding(41, 5);
    model.addBuilding(42, 5);
    b->setBuildingUID(41);
    c->setBuildingUID(42);
    // b stood at before + 1 and c at before + 2. The last entry moves into the hole, so c is now
    // at before + 1 and an index kept from earlier may point elsewhere.
    b.reset();
    EXPECT_EQ(BuildingUpdateLogic::getBuildingsCount(), before + 2);
    EXPECT_EQ(BuildingUpdateLogic::getBuilding(before + 1), c.get());
    EXPECT_EQ(BuildingUpdateLogic::findByUID(42), c.get());
    EXPECT_EQ(BuildingUpdateLogic::findByUID(41), nullptr);
    test::AssertCapture capture;
    // This index is one past the end: it is reported and gives null.
    EXPECT_EQ(BuildingUpdateLogic::getBuilding(before + 2), nullptr);
    EXPECT_TRUE(capture.has("index >= 0 && index < (int)mBuildings.size()"));
}

TEST_F(BuildingLogicTest, TheExternalUpdateAndTheReplayHooksCallTheScript) {
    BuildingUpdateLogic logic(position.get());
    logic.setLuaObject(luaKiv::LuaRef{3});
    // No external update was asked for yet, so this step leaves no call; the list below starts
    // with the second one.
    EXPECT_TRUE(logic.update(0.5f));
    logic.setNeedExternalUpdate(true);
    EXPECT_TRUE(logic.update(0.5f));
    logic.replay_durability(true);
    logic.replay_onTargetCrit(10002);
    logic.replay_towerStartQuantumEffect();
    EXPECT_EQ(scripts.take(), (Lines{"3:externalUpdate(0.5)", "3:replay_durability(true)",
                                     "3:replay_onTargetCrit(10002)", "3:replay_towerStartQuantumEffect()"}));
}

// The damage rates from a technology's level record.
plist::Element* loadRecord(const std::string& rates) {
    // The text goes straight into the root dictionary, so it has to be well-formed plist; an empty
    // string gives an empty record. The caller releases the returned element.
    const std::string xml =
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>" + rates + "</dict></plist>";
    return plist::load(xml.data(), uint32_t(xml.size()));
}

// The module bonus is a percentage on top of the group's rate: 0.5 with 25 gives 0.5 * 1.25 =
// 0.625, and a group without a rate gives 1.25. With -300 the factor would be -2, so the bonus is
// dropped and 0.5 stays.
TEST(BuildingsDamageRatesTest, RatesFollowTheObjectsGroupsAndTheModuleBonus) {
    struct Case {
        const char* name;
        const char* record;
        int moduleAttack;
        std::vector<std::pair<int, float>> rates; // index, rate
    };
    // One key covers several indices, here 16 and 51 for the towers. The ground heroes' rate
    // reaches 57 and 58 but not 59, and an integer is read as well as a real.
    const char* towersHalf = "<key>rates</key><dict><key>towers_rate</key><real>0.5</real>"
                             "<key>hq_rate</key><integer>2</integer><key>walls_rate</key><real>0.25</real>"
                             "<key>ground_heroes_rate</key><real>3</real></dict>";
    const Case cases[] = {
        {"configured groups",
         towersHalf,
         0,
         {{16, 0.5f},
          {51, 0.5f},
          {0, 2.0f},
          {44, 2.0f},
          {22, 0.25f},
          {57, 3.0f},
          {58, 3.0f},
          {59, 1.0f},
          {32, 1.0f}}},
        {"module bonus", towersHalf, 25, {{16, 0.625f}, {5, 1.25f}, {0, 2.5f}}},
        {"science buildings never take damage", towersHalf, 25, {{13, 0.0f}, {14, 0.0f}}},
        {"no rates", "", 0, {{0, 1.0f}, {16, 1.0f}, {22, 1.0f}, {59, 1.0f}, {13, 0.0f}}},
        {"a negative rate is refused",
         "<key>rates</key><dict><key>towers_rate</key><real>-2</real></dict>",
         0,
         {{16, 1.0f}, {17, 1.0f}}},
        {"a module bonus below -100 % is refused", towersHalf, -300, {{16, 0.5f}, {5, 1.0f}}},
    };
    for (const Case& c : cases) {
        plist::Element* root = loadRecord(c.record);
        ASSERT_NE(root, nullptr) << c.name;
        // The table starts uninitialised and the loop below reads it whole, so the fill has to
        // write every entry.
        float table[techs_logic::kNumDamageRates];
        techs_logic::fillBuildingsDamageRates(table, plist::Elem(root), c.moduleAttack);
        for (const auto& [index, rate] : c.rates)
            EXPECT_FLOAT_EQ(table[index], rate) << c.name << " index " << index;
        for (float rate : table)
            EXPECT_TRUE(rate >= 0.0f) << c.name;
        plist::Element::release(root);
    }
}

TEST(BuildingsDamageRatesTest, AMissingLevelIsReportedAndEveryGroupRatesOne) {
    test::AssertCapture capture;
    float table[techs_logic::kNumDamageRates];
    // This form looks the record up itself. When there is none, the table is still filled with the
    // defaults, including the 0 at index 14.
    techs_logic::fillBuildingsDamageRates(table, 0, 999, nullptr);
    EXPECT_TRUE(capture.has("attr.isValid()"));
    EXPECT_FLOAT_EQ(table[16], 1.0f);
    EXPECT_FLOAT_EQ(table[14], 0.0f);
}

} // namespace building_update_logic_test
