/*
 * Tests the dev_ calls of StarBase, with which a developer creates and removes objects, sets
 * amounts and sets up attack groups. The fixture installs small configs first, so that the level
 * limits the calls check against are known numbers, then makes a base in developer mode and drops
 * the reports of its loading. From there a test makes a call and compares its result with the
 * queued action and the reports. Attack groups are addressed by their index in the list, while
 * queued actions carry the group's id, and the two drift apart as soon as a group is removed or
 * renumbered.
 */
#include "sources/gameapi/logic/starbase/star_base.h"

#include "sources/gameapi/logic/garbage/garbage.h"
#include "sources/gameapi/logic/heroes/heroes.h"
#include "sources/gameapi/logic/technology/techs.h"
#include "sources/gameapi/logic/units/unit.h"
#include "tests/support/star_base_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace star_base_developer_test {

using gameAPI::Building;
using gameAPI::StarBase;
namespace pd = game_logic::profile_data;
using Texts = std::vector<std::string>;

class StarBaseDeveloperTest : public test::StarBaseFixture {
protected:
    void SetUp() override {
        StarBaseFixture::SetUp();
        // An entry of an array is found by its position, so the values go in without a key and
        // their order matters: 0, then 3, then 3.
        plist::Elem limits = install(config::getIndexByName("building_limits")).addArray("dron_pod");
        for (int count : {0, 3, 3})
            limits.addInt(nullptr, count);
        // Units and technologies have level entries 0 to 3.
        const struct {
            // The config is keyed by type name while the loop counts type numbers, so each table
            // brings the function that turns one into the other.
            const char* config;
            const char* (*name)(int);
            int count;
        } tables[] = {{"units", &gameAPI::units::getUnitTypeName, StarBase::kNumUnitTypes},
                      {"technologies", &gameAPI::techs::getTechTypeName, StarBase::kNumTechTypes}};
        for (const auto& table : tables) {
            plist::Elem root = install(config::getIndexByName(table.config));
            for (int type = 0; type < table.count; ++type) {
                plist::Elem levels = root.addArray(table.name(type));
                // The entries are empty because just their number matters here: four of them make
                // 3 the highest level, which the attack group test asserts before it relies on it.
                for (int level = 0; level < 4; ++level)
                    levels.addDict(nullptr);
            }
        }
        // Heroes of every type reach level 5 at grade 1.
        plist::Elem grades = install(config::getIndexByName("heroes")).addDict("grade_info");
        // One entry per hero type, at the first array position, is read back as grade 1.
        for (int type = 0; type < gameAPI::Hero::numTypes; ++type)
            grades.addArray(gameAPI::Hero::getTypeName(type)).addDict(nullptr).addInt("max_hero_level", 5);
    }
    // A developer's base: headquarters level 1 (uid 1), a space headquarters (uid 2), a storage.
    StarBase* developer(const std::string& playerId = "player") {
        StarBase* base = make(test::ProfileBuilder(pd::MODE_DEVELOPER)
                                  .playerId(playerId)
                                  .storage(1, Building::btHeadquarters, {5000, 100, 0, 0, 0, 1})
                                  .building(2, Building::btSpaceHeadquarters)
                                  .build());
        // Drops what loading this small profile reports, so that later reads show the reports of
        // the test's own calls.
        takeAsserts();
        return base;
    }
};

// On a player's own base the calls fail at the mode check, whatever their arguments.
TEST_F(StarBaseDeveloperTest, OutsideTheDeveloperModeNothingChanges) {
    StarBase* base = make(test::ProfileBuilder(pd::MODE_OWN).crystals(5).build());
    takeAsserts();
    const struct {
        // Wraps calls of different return types into one yes or no: an object pointer is compared
        // with null and a group index with 0, so a refusal of either kind reads as false.
        std::function<bool()> call;
        const char* refusal;
    } cases[] = {
        {[&] { return base->dev_buildingCreate(Building::btDronPod, math::Vec2(4, 4)) != nullptr; },
         "isDeveloper()"},
        {[&] { return base->dev_buildingRemove(base->getBuildingByUID(1)); }, "isDeveloper() && building"},
        {[&] { return base->dev_garbageCreate(1, math::Vec2(4, 4)) != nullptr; }, "isDeveloper()"},
        {[&] { return base->dev_garbageRemove(nullptr); }, "isDeveloper() && garbage"},
        {[&] { return base->dev_decorationRemove(nullptr); }, "isDeveloper() && decoration"},
        {[&] { return base->dev_setResource(0, 10); }, "isDeveloper()"},
        {[&] { return base->dev_setCrystals(10); }, "isDeveloper()"},
        {[&] { return base->dev_setAntimatter(10); }, "isDeveloper()"},
        {[&] { return base->dev_dropEpicState(); }, "isDeveloper()"},
        {[&] { return base->dev_saveChanges(); }, "isDeveloper()"},
        {[&] { return base->dev_confAttackAddGroup() >= 0; }, "isDeveloper()"},
        {[&] { return base->dev_confAttackRemoveGroup(0); }, "isDeveloper()"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(c.call()) << c.refusal;
        // Compares with a list of one, so a second report from the same call would fail as well.
        EXPECT_EQ(takeAsserts(), Texts{c.refusal});
    }
    // The profile's 5 crystals are still there although a row asked for 10.
    EXPECT_EQ(base->getCrystals(), 5);
    EXPECT_EQ(actions(), "");
}

TEST_F(StarBaseDeveloperTest, ObjectsAreMadeAndRemovedWithTheirActions) {
    StarBase* base = developer();
    // A position is cut to whole cells and sent with 2 taken off both axes: (10.9, 7.2) becomes
    // cell (10, 7) and is sent as x=8,y=5. The garbage below goes from (1.5, 0.5) to (1, 0) and is
    // sent as x=-1,y=-2.
    Building* pod = base->dev_buildingCreate(Building::btDronPod, math::Vec2(10.9f, 7.2f));
    ASSERT_NE(pod, nullptr);
    // The base picks the uid, so it is read from the object. It is kept as text because the
    // removal below ends the object while the expected action still names it.
    const std::string podUid = std::to_string(pod->getUID());
    EXPECT_EQ(actions(), "add_building(objUID=" + podUid + ",type=" +
                             std::to_string(Building::typeToProto(Building::btDronPod)) + ",x=8,y=5)");
    mRecorder.clear();
    gameAPI::Garbage* garbage = base->dev_garbageCreate(2, math::Vec2(1.5f, 0.5f));
    ASSERT_NE(garbage, nullptr);
    const std::string garbageUid = std::to_string(garbage->getUID());
    // Garbage kind 2 is sent as garbage_type=3, and the crystal count is read back because the
    // base chooses it.
    EXPECT_EQ(actions(), "add_garbage(objUID=" + garbageUid +
                             ",garbage_type=3,x=-1,y=-2,player_see=false,crystals_count=" +
                             std::to_string(garbage->getCrystalsCount()) + ")");
    mRecorder.clear();
    EXPECT_TRUE(base->dev_garbageRemove(garbage));
    EXPECT_TRUE(base->dev_buildingRemove(pod));
    EXPECT_TRUE(base->dev_buildingRemove(base->getBuildingByUID(2))); // a space headquarters may go
    // The headquarters is the one object here that stays: its removal is reported and queues
    // nothing, so the list of actions below ends with uid 2.
    EXPECT_FALSE(base->dev_buildingRemove(base->getBuildingByUID(1)));
    EXPECT_EQ(takeAsserts(), Texts{"!\"Nobody can create or remove headquaters!\""});
    EXPECT_EQ(actions(), "remove_garbage(objUID=" + garbageUid + ");remove_building(objUID=" + podUid +
                             ");remove_building(objUID=2)");
    EXPECT_EQ(base->getGarbageCount(), 0);
    EXPECT_EQ(base->getBuildingByUID(2), nullptr);
    EXPECT_NE(base->getBuildingByUID(1), nullptr);
    // Refused: a negative or unknown kind, nothing queued.
    mRecorder.clear();
    EXPECT_EQ(base->dev_buildingCreate(-1, math::Vec2(4, 4)), nullptr);
    EXPECT_EQ(base->dev_buildingCreate(Building::numBuildingTypes, math::Vec2(4, 4)), nullptr);
    EXPECT_EQ(base->dev_garbageCreate(-1, math::Vec2(4, 4)), nullptr);
    EXPECT_EQ(base->dev_decorationCreate(-1, math::Vec2(4, 4)), nullptr);
    EXPECT_EQ(actions(), "");
    // Whatever the refused kinds reported is dropped; the rule checked is the null result and the
    // empty queue.
    takeAsserts();
}

// The rows run in order on one base and build on each other. A set replaces the amount, so 250
// followed by 40 leaves 40. Setting 250 a second time returns false because nothing changed, yet
// the action is queued again.
TEST_F(StarBaseDeveloperTest, AmountsAreSetAndReportedWithTheTotal) {
    StarBase* base = developer();
    const struct {
        std::function<bool()> call;
        bool result;
        const char* action; // "" when nothing is queued
    } cases[] = {
        {[&] { return base->dev_setResource(gameAPI::resources::rtTitan, 250); }, true,
         "set_resource(resource_type=1,count=250)"},
        {[&] { return base->dev_setResource(gameAPI::resources::rtTitan, 250); }, false,
         "set_resource(resource_type=1,count=250)"},
        {[&] { return base->dev_setResource(gameAPI::resources::rtTitan, 40); }, true,
         "set_resource(resource_type=1,count=40)"},
        {[&] { return base->dev_setResource(gameAPI::resources::rtTitan, -1); }, false, ""},
        {[&] { return base->dev_setCrystals(77); }, true, "set_crystals(count=77)"},
        {[&] { return base->dev_setCrystals(-5); }, false, ""},
        {[&] { return base->dev_setAntimatter(9); }, true, "set_antimatter(count=9)"},
        {[&] { return base->dev_dropEpicState(); }, false, ""},
    };
    for (const auto& c : cases) {
        // Without this the repeated 250 row would pass on the text left over from the row before
        // it.
        mRecorder.clear();
        EXPECT_EQ(c.call(), c.result) << c.action;
        EXPECT_EQ(actions(), c.action);
    }
    EXPECT_EQ(base->getResource(gameAPI::resources::rtTitan), 40);
    EXPECT_EQ(base->getCrystals(), 77);
    // These are the numbers just outside the three resource kinds. The first read would also show
    // reports left by the rows above, so a negative amount is refused silently while a bad kind is
    // reported.
    for (int type : {-1, 3}) {
        EXPECT_FALSE(base->dev_setResource(type, 1));
        EXPECT_EQ(takeAsserts(), Texts{"resourceType < numResourceTypes"});
    }
}

// A new group gets the index at the end of the list and an id one above the largest id present,
// starting from 1. Removal closes the gap and keeps the order of the others.
TEST_F(StarBaseDeveloperTest, AttackGroupsAreNumberedEditedAndRemovedInOrder) {
    StarBase* base = developer();
    EXPECT_EQ(base->dev_confAttackAddGroup(), 0);
    EXPECT_EQ(base->getDevAttackGroupId(0), 1);
    // A fresh group answers grade 0 for a known hero type; -1 stands for a type out of range.
    EXPECT_EQ(base->dev_confHeroesGetGrade(0, 0), 0);
    EXPECT_EQ(base->dev_confHeroesGetGrade(0, 3), -1);
    // Ids 1, 5, 3: the next is 6.
    base->findDevAttackGroup(1)->groupId = 1;
    EXPECT_EQ(base->dev_confAttackAddGroup(), 1);
    // The group at index 1 was given id 2. Renumbering it to 5 makes the next one 6, which is then
    // renumbered to 3.
    base->findDevAttackGroup(2)->groupId = 5;
    EXPECT_EQ(base->dev_confAttackAddGroup(), 2);
    base->findDevAttackGroup(6)->groupId = 3;
    EXPECT_EQ(base->dev_confAttackAddGroup(), 3);
    EXPECT_EQ(base->getDevAttackGroupId(3), 6);
    mRecorder.clear();
    // The argument is index 1, the action names id 5. The ids left are 1, 3, 6; moving the last
    // group into the gap would have given 1, 6, 3.
    EXPECT_TRUE(base->dev_confAttackRemoveGroup(1));
    EXPECT_EQ(actions(), "remove_debug_units_group_for_attack(group_id=5)");
    Texts ids;
    for (int i = 0; i < base->dev_confAttackGetNumGroups(); ++i)
        ids.push_back(std::to_string(base->getDevAttackGroupId(i)));
    EXPECT_EQ(ids, (Texts{"1", "3", "6"}));

    const int unitMax = gameAPI::units::getInfo_unitMaxLevel(0);
    ASSERT_EQ(unitMax, 3);
    const int techMax = gameAPI::techs::getInfo_techMaxLevel(0);
    const int heroMax = gameAPI::Hero::getInfo_maxLevel(0, 1);
    ASSERT_EQ(heroMax, 5);
    // Levels run from 1 to the configured maximum, so 0 and one above the maximum are refused,
    // while a count of 0 is accepted. Three groups are left, which puts index 3 just past the end.
    // For heroes the call takes the count before level and grade, whereas the action prints it
    // last: 2, 5, 1 is sent as level=5,grade=1,count=2.
    const struct {
        std::function<bool()> call;
        bool result;
        const char* action;
    } setups[] = {
        {[&] { return base->dev_confUnitsSetup(0, 2, 0, 1); }, true,
         "set_debug_units_count_for_attack(group_id=1,unit_type=3,unit_level=1,count=0)"},
        {[&] { return base->dev_confUnitsSetup(0, 2, 5, 0); }, false, ""},
        {[&] { return base->dev_confUnitsSetup(0, 0, 5, unitMax + 1); }, false, ""},
        {[&] { return base->dev_confUnitsSetup(-1, 0, 5, 1); }, false, ""},
        {[&] { return base->dev_confUnitsSetup(0, -1, 5, 1); }, false, ""},
        {[&] { return base->dev_confTechsSetup(0, 10, 5, 1); }, false, ""},
        {[&] { return base->dev_confTechsSetup(0, 0, 5, techMax + 1); }, false, ""},
        {[&] { return base->dev_confHeroesSetup(0, 3, 1, 1, 0); }, false, ""},
        {[&] { return base->dev_confHeroesSetup(0, -1, 1, 1, 0); }, false, ""},
        {[&] { return base->dev_confHeroesSetup(0, 0, 1, heroMax + 1, 1); }, false, ""},
        {[&] { return base->dev_confHeroesSetup(0, 0, 2, heroMax, 1); }, true,
         "set_debug_heroes_count_for_attack(group_id=1,hero_type=1,level=5,grade=1,count=2)"},
        {[&] { return base->dev_confHeroesSetup(3, 0, 1, 1, 0); }, false, ""},
    };
    for (const auto& c : setups) {
        mRecorder.clear();
        EXPECT_EQ(c.call(), c.result) << c.action;
        EXPECT_EQ(actions(), c.result ? c.action : "");
    }
    // The refused second row asked for 5 units of this type at level 0; the values of the first
    // row must have survived it.
    EXPECT_EQ(base->dev_confUnitsGetLevel(0, 2), 1);
    EXPECT_EQ(base->dev_confUnitsGetCount(0, 2), 0);
    mRecorder.clear();
    // Index 2 now holds the group with id 6, and technology type 9 is sent as 10.
    EXPECT_TRUE(base->dev_confTechsSetup(2, 9, 4, techMax));
    EXPECT_EQ(
        actions(),
        "set_debug_technologies_count_for_attack(group_id=6,technology_type=10,technology_level=3,count=4)");
    EXPECT_EQ(base->dev_confTechsGetCount(2, 9), 4);
    for (int index : {-1, 3})
        EXPECT_EQ(base->dev_confUnitsGetCount(index, 0), -1);
    EXPECT_EQ(base->dev_confTechsGetLevel(0, -1), -1);
    EXPECT_EQ(base->dev_confHeroesGetLevel(0, -1), -1);
    EXPECT_EQ(base->getDevAttackGroupId(-1), -1);
    // One report for the whole test, though group indexes -1 and 3 were passed several times: the
    // other calls refuse a bad index quietly.
    EXPECT_EQ(takeAsserts(), Texts{"group >= 0 && group < mDevAttackGroups.size()"});
}

// The list holds 152 groups: one more is refused after the report, and the list stays whole.
TEST_F(StarBaseDeveloperTest, AFullAttackGroupListRefusesWithAReport) {
    StarBase* base = developer();
    for (int i = 0; i < gameAPI::profile::kMaxDevAttackGroups; ++i)
        ASSERT_EQ(base->dev_confAttackAddGroup(), i);
    EXPECT_EQ(takeAsserts(), Texts{});
    EXPECT_EQ(base->dev_confAttackAddGroup(), -1);
    EXPECT_EQ(takeAsserts(), Texts{"mDevAttackGroups.canAdd()"});
    EXPECT_EQ(base->dev_confAttackGetNumGroups(), 152);
    // Ids start at 1, so the last index, 151, holds id 152.
    EXPECT_EQ(base->getDevAttackGroupId(151), 152);
    EXPECT_TRUE(base->dev_confAttackRemoveGroup(0));
    EXPECT_EQ(base->dev_confAttackAddGroup(), 151);
    // The freed id 1 is not used again: the largest id left is 152, so the new group gets 153.
    EXPECT_EQ(base->getDevAttackGroupId(151), 153);
}

// Ids arrive as unsigned 32-bit numbers and are held as signed ones. The new id is the largest
// positive id plus one; where that would overflow, it is the lowest free positive id, so 1,
// INT32_MAX, 2 gives 3. Ids from 2^31 up turn negative and do not count: with UINT32_MAX (-1) and
// 4 the result is 5.
TEST_F(StarBaseDeveloperTest, ANewAttackGroupTakesAPositiveIdAfterTheServersLargest) {
    const struct {
        const char* name;
        std::vector<uint32_t> wireIds; // the profile's groups
        int added;
    } cases[] = {
        {"below the top", {uint32_t(INT32_MAX) - 1}, INT32_MAX},
        {"INT32_MAX: the lowest free id", {uint32_t(INT32_MAX)}, 1},
        {"INT32_MAX with the low ids taken", {1, uint32_t(INT32_MAX), 2}, 3},
        {"2^31 is a negative id", {1u << 31}, 1},
        {"2^32 - 1 is a negative id", {UINT32_MAX, 4}, 5},
        {"0", {0}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pd::ProfileData profile = test::ProfileBuilder(pd::MODE_DEVELOPER)
                                      .playerId("player")
                                      .storage(1, Building::btHeadquarters, {5000, 100, 0, 0, 0, 1})
                                      .build();
        for (uint32_t id : c.wireIds)
            profile.add_debug_units_attack_groups()->set_group_id(id);
        StarBase* base = make(profile);
        takeAsserts();
        const int index = base->dev_confAttackAddGroup();
        // Groups with a zero or negative id are kept too, so the new one comes right after all of
        // the profile's groups.
        ASSERT_EQ(index, int(c.wireIds.size()));
        EXPECT_EQ(base->getDevAttackGroupId(index), c.added);
        mRecorder.clear();
        // Shows that the id read from the list is the one sent with a later setup.
        EXPECT_TRUE(base->dev_confUnitsSetup(index, 0, 1, 1));
        EXPECT_EQ(actions(), "set_debug_units_count_for_attack(group_id=" + std::to_string(c.added) +
                                 ",unit_type=1,unit_level=1,count=1)");
    }
}

} // namespace star_base_developer_test
