// ArtifactsHelper, DroneBonusesHelper, MiniBoostsHelper, artifacts and artifact lists in every
// star-base mode: the own artifacts and the attacker's, activations, take-offs, seen marks and
// fuses with the action each sends (only an own base sends), the drones' percents by count and by
// the base's drone pods, and the configured and active mini boosts.
#include "native/common/config.h"
#include "proto/modules.pb.h"
#include "sources/gameapi/logic/artifact/artifact_lua.h"
#include "sources/gameapi/logic/heroes/hero.h"
#include "sources/gameapi/logic/units/unit.h"
#include "tests/sources/tools/lua_support/helper_modes_fixture.h"

#include <gtest/gtest.h>

namespace artifact_helpers_test {

using gameAPI::Artifact;
using gameAPI::Building;
using gameAPI::Hero;
using test::always;
using test::HelperRow;
using test::onAnyBase;
namespace gm = game_logic::modules;
namespace pd = game_logic::profile_data;
namespace units = gameAPI::units;

// Each field is a game type number and -1 means no owner of that kind. Zero can't be the empty
// value, because it is a real type: hero 0 is the tank.
struct Owner {
    int unit = -1;
    int hero = -1;
    int tower = -1;
};

// Makes one stored artifact record. The type and the owner are given in the game's own numbering
// and converted to the stored one, and the two can differ: hero type 2 goes out as hero_type=3 in
// the activation cases below. An owner left at -1 leaves its field unset in the record, so the
// artifact loads as set on nothing.
gm::Artifact artifact(uint32_t id, int type, uint32_t level, bool seenSetup, Owner owner = {}) {
    gm::Artifact record;
    record.set_id(id);
    record.set_artifact_type(gm::ArtifactType(Artifact::typeToProto(type)));
    record.set_level(level);
    // Only the setup mark is written; the plain seen mark stays unset, which is why
    // quantum:isPlayerSeen() reads false below although its setup is seen. Of the own records, ids
    // 1 and 4 pass false here, in line with the 2 that getNumNewArtifacts should answer.
    record.set_player_see_setup(seenSetup);
    // The test is >= 0 and not > 0, so that an owner of type 0 is still written.
    if (owner.unit >= 0) record.set_unit_type(game_logic::units::UnitType(units::typeToProto(owner.unit)));
    if (owner.hero >= 0) record.set_hero_type(game_logic::heroes::HeroType(Hero::typeToProto(owner.hero)));
    if (owner.tower >= 0)
        record.set_tower_type(
            game_logic::builds::BuildType(gameAPI::builds::buildingTypeToWire(owner.tower)));
    return record;
}

// Comes to 1700003600, the number the getBoostEndTimestamp row spells out as text; change both
// together.
constexpr uint32_t kBoostEnd = 1700000000 + 3600; // an hour after the fixture's server time

// Every base: seven own artifacts, three of the attacker's, one drone pod and an own mini boost.
void withArtifacts(test::ProfileBuilder& builder) {
    // One pod makes the current drone bonuses read the configured entry for count 1: 5, 10, 15 and
    // 20 percent.
    builder.building(1, Building::btDronPod);
    // The rows depend on this order as well as on the ids: index 0 is id 1 and index 6 is id 7.
    // Where two artifacts share a type and an owner the earlier one answers, so ids 4 and 5,
    // levels 3 and 4 on grenadiers, read as level 3.
    gm::PlayerModules* own = builder.edit().mutable_star_base()->mutable_player_modules();
    *own->add_artifacts() = artifact(1, Artifact::tDestruction, 2, false);
    *own->add_artifacts() = artifact(2, Artifact::tHeroesQuantum, 3, true, {.hero = Hero::killer});
    *own->add_artifacts() =
        artifact(3, Artifact::tTowersDurability, 1, true, {.tower = Building::btGattlingTower});
    *own->add_artifacts() = artifact(4, Artifact::tDestruction, 3, false, {.unit = units::utGrenadier});
    *own->add_artifacts() = artifact(5, Artifact::tDestruction, 4, true, {.unit = units::utGrenadier});
    *own->add_artifacts() = artifact(6, Artifact::tHeroesBerserk, 1, true);
    *own->add_artifacts() = artifact(7, Artifact::tTowersDurability, 2, true);
    // Written to the profile whatever the mode, so the rows also check that it is read only during
    // an attack: the count is 3 there and 0 on the other bases. Ids 11 and 12 share a type, one
    // set on the tank and one free, to tell the two refusals apart.
    gm::PlayerModules* attacker = builder.edit().mutable_attack_mode_data()->mutable_player_modules();
    *attacker->add_artifacts() = artifact(10, Artifact::tBerserk, 4, true, {.unit = units::utMarine});
    *attacker->add_artifacts() = artifact(11, Artifact::tHeroesBerserk, 2, true, {.hero = Hero::tank});
    *attacker->add_artifacts() = artifact(12, Artifact::tHeroesBerserk, 1, true);
    game_logic::mini_boosts::MiniBoost* boost = builder.edit().add_mini_boosts();
    boost->set_type(game_logic::mini_boosts::MiniBoostType(5)); // titan production
    boost->set_level(0);
    // Differs from the 15 configured for the titan steal boost, so a row that mixed up the active
    // value and the configured one would fail.
    boost->set_value(7);
    boost->set_end_timestamp(kBoostEnd);
}

// Installs the small configuration that the expected numbers come from, and hands single artifacts
// to scripts by name. A changed value in SetUp must be followed into the rows.
class ArtifactHelpersTest : public test::HelperModesFixture {
protected:
    void SetUp() override {
        HelperModesFixture::SetUp();
        plist::Elem modules = install(config::getIndexByName("modules"));
        // This isn't the limit for artifacts: the rows expect Artifact:getMaxLevel() to be 4,
        // whatever stands here.
        modules.addInt("module_max_level", 9);
        plist::Elem artifacts = modules.addDict("artifacts");
        // An empty entry is enough to make a type available. A type with none reads as
        // unavailable, which the heroes_destruction row relies on, so don't add that name here.
        for (const char* name : {"destruction", "berserk", "heroes_quantum", "heroes_berserk"})
            artifacts.addDict(name);
        plist::Elem probability = artifacts.addDict("towers_durability").addDict("probability");
        probability.addInt("attempts", 1);
        probability.addInt("actions", 1);
        // The position in this array is the drone count, so the entry for 0 must be there too.
        // Counts outside it, such as 3 or -1, give a bonus of 0.
        plist::Elem drones = install(config::getIndexByName("advisor_premium")).addArray("drones");
        // Each field has its own factor, so that a helper reading the wrong field is caught. For
        // count 2 the entry holds 10, 20, 30 and 40, the four numbers the rows expect.
        for (int count = 0; count <= 2; ++count) {
            plist::Elem entry = drones.addDict(nullptr);
            entry.addInt("build_cost_decrease_percent", count * 5);
            entry.addInt("build_time_speedup_percent", count * 10);
            entry.addInt("units_upgrade_cost_decrease_percent", count * 15);
            entry.addInt("units_upgrade_time_speedup_percent", count * 20);
        }
        plist::Elem boosts = install(config::getIndexByName("mini_boosts")).addDict("boosts");
        plist::Elem grab = boosts.addDict("grab_titan");
        // Durations are answered in whole hours: one day and twelve hours give 36.
        grab.addString("duration", "1d12h");
        plist::Elem level = grab.addArray("level_info").addDict(nullptr);
        level.addInt("crystals_price", 30);
        level.addInt("value", 15);
        // Ninety minutes read as 1, so the part of an hour is dropped. With no level_info the
        // price of this boost reads 0.
        boosts.addDict("units_helicopter").addString("duration", "90m");
    }
    // Gives the artifact with the id of a list to scripts as the global `name`.
    void expose(const char* name, gameAPI::ArtifactList* list, int uid) {
        // toLua leaves the value on the Lua stack and lua_setglobal takes it off again, so the
        // stack ends as it began. A null list gives nil, which also overwrites what an earlier
        // mode left under the same name.
        lua_State* L = luaKiv::getLuaState();
        luaKiv::toLua(L, list ? list->getArtifactByUID(uid) : nullptr);
        lua_setglobal(L, name);
    }
};

// Runs each expression in all five modes. A full row lists its answers for own, guest, attack,
// developer and no base; onAnyBase takes one answer for the four bases and one for none, and
// always takes a single answer for all. An empty string from checkEveryMode means that nothing
// differed.
TEST_F(ArtifactHelpersTest, QueriesInEveryMode) {
    // The list is tested before the call, so that without a base the expression gives nil and not
    // a script error.
    const char* count = "(function(l) return l and l:getArtifactsCount() end)";
    // The rows keep only the character pointers, so these two strings need names that live until
    // the check has run.
    const std::string own = std::string(count) + "(ArtifactsHelper:getArtifactList())";
    const std::string attacker = std::string(count) + "(ArtifactsHelper:getAttackerArtifactList())";
    // clang-format off
    // hero types: 0 tank, 1 killer, 2 healer
    const HelperRow rows[] = {
        onAnyBase(own.c_str(), "7", "nil"),
        onAnyBase("getmetatable(ArtifactsHelper:getArtifactList()) == ArtifactList", "true", "false"),
        {attacker.c_str(), {"0", "0", "3", "0", "nil"}},
        onAnyBase("ArtifactsHelper:getNumNewArtifacts()", "2", "0"),
        // the own list: ids 4 and 5 are both destruction artifacts on grenadiers; the first counts
        onAnyBase("ArtifactsHelper:checkArtifactWithParams(Artifact.tDestruction, units.utGrenadier)", "true", "false"),
        always("ArtifactsHelper:checkArtifactWithParams(Artifact.tDestruction, units.utMarine)", "false"),
        always("ArtifactsHelper:checkArtifactWithParams(Artifact.tBerserk, units.utMarine)", "false"),
        onAnyBase("ArtifactsHelper:getArtifactLevelForUnit(Artifact.tDestruction, units.utGrenadier)", "3", "0"),
        always("ArtifactsHelper:getArtifactLevelForUnit(Artifact.tDestruction, units.utMarine)", "0"),
        onAnyBase("ArtifactsHelper:checkArtifactWithParamsForHero(Artifact.tHeroesQuantum, 1)", "true", "false"),
        always("ArtifactsHelper:checkArtifactWithParamsForHero(Artifact.tHeroesQuantum, 0)", "false"),
        onAnyBase("ArtifactsHelper:getArtifactLevelForHero(Artifact.tHeroesQuantum, 1)", "3", "0"),
        always("ArtifactsHelper:getArtifactLevelForHero(Artifact.tHeroesBerserk, 0)", "0"),
        // a tower of the same group shares the artifact
        onAnyBase("ArtifactsHelper:checkArtifactWithParamsForTower(Artifact.tTowersDurability, Building.btGattlingTower_am)", "true", "false"),
        always("ArtifactsHelper:checkArtifactWithParamsForTower(Artifact.tTowersDurability, Building.btTeslaTower)", "false"),
        onAnyBase("ArtifactsHelper:getArtifactLevelForTower(Artifact.tTowersDurability, Building.btGattlingTower)", "1", "0"),
        // the attacker's list exists during an attack
        {"ArtifactsHelper:checkAttackerArtifactWithParams(Artifact.tBerserk, units.utMarine)", {"false", "false", "true", "false", "false"}},
        always("ArtifactsHelper:checkAttackerArtifactWithParams(Artifact.tDestruction, units.utGrenadier)", "false"),
        {"ArtifactsHelper:checkAttackerArtifactWithParamsForHero(Artifact.tHeroesBerserk, 0)", {"false", "false", "true", "false", "false"}},
        always("ArtifactsHelper:checkAttackerArtifactWithParamsForTower(Artifact.tTowersDurability, Building.btGattlingTower)", "false"),
        {"ArtifactsHelper:getAttackerArtifactLevelForUnit(Artifact.tBerserk, units.utMarine)", {"0", "0", "4", "0", "0"}},
        {"ArtifactsHelper:getAttackerArtifactLevelForHero(Artifact.tHeroesBerserk, 0)", {"0", "0", "2", "0", "0"}},
        // drones: by count (none past the configured counts), and by the base's one drone pod
        always("DroneBonusesHelper:getBuildingUpgradeCostBonus(2)", "10"),
        always("DroneBonusesHelper:getBuildingUpgradeTimeBonus(2)", "20"),
        always("DroneBonusesHelper:getUnitResearchCostBonus(2)", "30"),
        always("DroneBonusesHelper:getUnitResearchTimeBonus(2)", "40"),
        always("DroneBonusesHelper:getUnitResearchTimeBonus(3)", "0"),
        always("DroneBonusesHelper:getUnitResearchTimeBonus(-1)", "0"),
        onAnyBase("DroneBonusesHelper:getCurrentBuildingUpgradeCostBonus()", "5", "0"),
        onAnyBase("DroneBonusesHelper:getCurrentBuildingUpgradeTimeBonus()", "10", "0"),
        onAnyBase("DroneBonusesHelper:getCurrentUnitResearchCostBonus()", "15", "0"),
        onAnyBase("DroneBonusesHelper:getCurrentUnitResearchTimeBonus()", "20", "0"),
        // mini boosts: configured ones need no base
        always("MiniBoostsHelper:config_getBoostDuration(MiniBoost.mbpResourceSteal, resources.rtTitan)", "36"),
        always("MiniBoostsHelper:config_getBoostDuration(MiniBoost.mbpHelicopters, -1)", "1"),
        always("MiniBoostsHelper:config_getBoostValue(MiniBoost.mbpResourceSteal, resources.rtTitan)", "15"),
        always("MiniBoostsHelper:getBoostPrice(MiniBoost.mbpResourceSteal, resources.rtTitan)", "30"),
        always("MiniBoostsHelper:getBoostPrice(MiniBoost.mbpHelicopters, -1)", "0"),
        always("MiniBoostsHelper:config_getMinHQLevel()", "1"),
        onAnyBase("MiniBoostsHelper:getBoostEndTimestamp(MiniBoost.mbpResourceProduce, resources.rtTitan)", "1700003600", "0"),
        onAnyBase("MiniBoostsHelper:getBoostValue(MiniBoost.mbpResourceProduce, resources.rtTitan)", "7", "0"),
        always("MiniBoostsHelper:getBoostEndTimestamp(MiniBoost.mbpHelicopters, -1)", "0"),
    };
    // clang-format on
    EXPECT_EQ(checkEveryMode(rows, &withArtifacts, true), "");
}

// Activations: each sets the artifact (refused when it is already set or of another kind) and
// queues its action, which only the own base's protocol sends; an artifact the own list does not
// hold is refused.
TEST_F(ArtifactHelpersTest, ActivationsInEveryMode) {
    // Taken from the conversion the stored records use, so the expected action follows the wire
    // number of the tower.
    const std::string tower = std::to_string(gameAPI::builds::buildingTypeToWire(Building::btGattlingTower));
    // The cases run in order on one base and build on each other: the second activation of
    // unitArtifact fails because the first has set it, and the second take-off fails because the
    // first has cleared it. Marking an artifact as seen twice answers true both times but sends
    // its action only once. Reordering the cases changes their answers.
    const struct {
        const char* call;
        // The answer on any base; a guest's, an attacked or a developer base also takes the change
        // but sends nothing.
        const char* result;
        std::string action; // on the own base
    } cases[] = {
        {"ArtifactsHelper:activateArtifactForUnit(unitArtifact, units.utMarine)", "true",
         "set_artifact_to_units_by_id(artifact_id=1,units_type=" + std::to_string(units::typeToProto(0)) +
             ")"},
        {"ArtifactsHelper:activateArtifactForUnit(unitArtifact, units.utGrenadier)", "false", ""},
        {"ArtifactsHelper:activateArtifactForHero(heroArtifact, 2)", "true",
         "set_artifact_to_hero(artifact_id=6,hero_type=3)"},
        {"ArtifactsHelper:activateArtifactForUnit(heroArtifact, units.utMarine)", "false", ""},
        {"ArtifactsHelper:activateArtifactForTower(towerArtifact, Building.btGattlingTower)", "true",
         "set_artifact_to_tower(artifact_id=7,tower_type=" + tower + ")"},
        {"ArtifactsHelper:activateArtifactForHero(nil, 0)", "false", ""},
        {"ArtifactsHelper:activateArtifactForHero(attackerArtifact, 2)", "false", ""},
        {"ArtifactsHelper:deactivateArtifact(towerArtifact)", "true", "takeoff_artifact(artifact_id=7)"},
        {"ArtifactsHelper:deactivateArtifact(towerArtifact)", "false", ""},
        {"ArtifactsHelper:deactivateArtifact(nil)", "false", ""},
        {"ArtifactsHelper:deactivateArtifact(attackerSetArtifact)", "false", ""},
        {"ArtifactsHelper:setArtifactPlayerSeen(unitArtifact, true)", "true",
         "artifacts_set_player_see(object_id=1)"},
        {"ArtifactsHelper:setArtifactPlayerSeen(unitArtifact, true)", "true", ""},
        {"ArtifactsHelper:setArtifactPlayerSeenSetup(unitArtifact, true)", "true",
         "artifacts_set_player_see_setup(object_id=1)"},
        {"ArtifactsHelper:setArtifactPlayerSeenSetup(attackerArtifact, true)", "false", ""},
        {"ArtifactsHelper:setArtifactPlayerSeen(nil, true)", "false", ""},
    };
    // Each mode enters a base built anew, so the changes made by the cases don't carry over into
    // the next mode.
    for (test::HelperMode mode : test::kHelperModes) {
        gameAPI::StarBase* base = enter(mode, &withArtifacts);
        // Must follow enter, since the objects belong to the base just made. With no base the list
        // is null and the global becomes nil.
        expose("unitArtifact", base ? base->getArtifactList() : nullptr, 1);
        expose("heroArtifact", base ? base->getArtifactList() : nullptr, 6);
        expose("towerArtifact", base ? base->getArtifactList() : nullptr, 7);
        // The attacker's list holds records only in attack mode, so only there do the attacker
        // cases pass a real artifact. On the other bases id 12 isn't found, and they repeat the
        // nil case.
        expose("attackerArtifact", base ? base->getAttackInfo()->getArtifactList() : nullptr, 12);
        expose("attackerSetArtifact", base ? base->getAttackInfo()->getArtifactList() : nullptr, 11);
        for (const auto& c : cases) {
            // Clears only what was recorded, not the state of the base, so that each case is
            // judged by its own actions and reports.
            mRecorder.clear();
            mAsserts->clear();
            // without a base every artifact argument is nil
            const char* result = mode == test::hmNoBase ? "false" : c.result;
            EXPECT_EQ(eval(c.call), result) << test::kHelperModeNames[mode] << ": " << c.call;
            // In any mode but own the action text must be empty, even where the call answered
            // true.
            EXPECT_EQ(actions(), mode == test::hmOwn ? c.action : "")
                << test::kHelperModeNames[mode] << ": " << c.call;
            // A refused call may raise a report, but none that would stop the program.
            for (const test::RaisedAssert& raised : mAsserts->raised())
                EXPECT_FALSE(raised.fatal) << c.call << ": " << raised.expression;
        }
        if (mode == test::hmNoBase) continue;
        // the set artifacts answer the queries
        EXPECT_EQ(eval("ArtifactsHelper:getArtifactLevelForUnit(Artifact.tDestruction, units.utMarine)"),
                  "2");
        // Artifact 6 was set on hero type 2 by the cases and not taken off. In this test
        // heroes_berserk has no disabled heroes, so a healer is accepted.
        EXPECT_EQ(eval("ArtifactsHelper:checkArtifactWithParamsForHero(Artifact.tHeroesBerserk, 2)"), "true");
        EXPECT_EQ(eval("ArtifactsHelper:getArtifactLevelForTower(Artifact.tTowersDurability, "
                       "Building.btGattlingTower)"),
                  "1"); // the first of the two on the group
    }
}

// The rows of an artifact and of a list on the own base, in order: the reads, the class-level
// questions about types, bad indices and types, and a fuse that destroys its donor.
TEST_F(ArtifactHelpersTest, ArtifactAndListRows) {
    // Extends the entry made in SetUp for this test. It gives canActivateForHero a configured
    // refusal: hero 2 is turned away while hero 0 is still accepted.
    config::get(config::getIndexByName("modules"))
        .getElement("artifacts")
        .getElement("heroes_berserk")
        .addDict("disabled_for_heroes")
        .addBool("healer", true);
    // Own mode, because the fuse at the end of the rows must send its action.
    enter(test::hmOwn, &withArtifacts);
    // The five names pair up with ids 1, 2, 3, 4 and 6 in that order, and the rows use them as
    // globals.
    ASSERT_TRUE(run("list = ArtifactsHelper:getArtifactList()\n"
                    "free, quantum, gattling, grenadier, berserk = list:getArtifactByUID(1), "
                    "list:getArtifactByUID(2), list:getArtifactByUID(3), list:getArtifactByUID(4), "
                    "list:getArtifactByUID(6)"))
        << mLastError;
    // clang-format off
    const struct {
        // The order matters: the fuses come last, since the successful one destroys artifact 4,
        // which earlier rows read as grenadier. Before it, fusing an artifact with itself and with
        // an unknown id must both fail and leave level 2 in place. Rows that join two calls with
        // .. show both answers as one text: 44 is 4 twice and 2222 is 22 twice. Counting results
        // with select tells a refused call, which gives none, from one that gives nil.
        const char* expression;
        const char* answer;
    } rows[] = {
        {"list:getArtifactByIndex(0):getUID()", "1"},
        {"list:getArtifactByIndex(6):getUID()", "7"},
        {"list:getArtifactByIndex(7)", "nil"},
        {"list:getArtifactByIndex(-1)", "nil"},
        {"list:getArtifactByUID(99)", "nil"},
        {"list:hasArtifact(Artifact.tHeroesBerserk)", "true"},
        {"list:hasArtifact(Artifact.tBerserk)", "false"},
        {"list:hasArtifact(-1)", "false"},
        {"list:getArtifactCountByOwnerType(Building.btSpaceGattlingTower)", "1"}, // set on the group
        {"list:getArtifactCountByOwnerType(Building.btTeslaTower)", "0"},
        {"ArtifactList:canFuseAnyArtifacts()", "false"},
        {"quantum:getType() == Artifact.tHeroesQuantum", "true"},
        {"quantum:getLevel()", "3"},
        {"quantum:getHeroType()", "1"},
        {"quantum:getUnitsType() == units.numUnitTypes", "true"},
        {"quantum:getTowerType() == Building.numBuildingTypes", "true"},
        {"quantum:isActive() and quantum:isPlayerSeenSetup()", "true"},
        {"quantum:isPlayerSeen() or quantum:isUsing()", "false"},
        {"gattling:getTowerType() == Building.btGattlingTower", "true"},
        {"grenadier:getUnitsType() == units.utGrenadier", "true"},
        {"free:getHeroType() == heroes.numTypes", "true"},
        {"free:isActive()", "false"},
        {"free:canActivateForUnit(units.utMarine)", "true"},
        {"free:canActivateForUnit(units.numUnitTypes)", "false"},
        {"free:canActivateForUnit(-1)", "false"},
        {"free:canActivateForHero(0)", "false"}, // a unit artifact
        {"grenadier:canActivateForUnit(units.utMarine)", "false"}, // already set
        {"berserk:canActivateForHero(0)", "true"},
        {"berserk:canActivateForHero(2)", "false"}, // disabled for healers
        {"berserk:canActivateForHero(-1)", "false"},
        {"Artifact:isForUnit(Artifact.tReversibility) and Artifact:isForUnit(Artifact.tReflection)", "true"},
        {"Artifact:isForUnit(Artifact.tHeroesDestruction) or Artifact:isForUnit(Artifact.tHeroesReactivity)", "false"},
        {"Artifact:isForHero(Artifact.tHeroesReactivity) and free:isForHero(Artifact.tHeroesBerserk)", "true"},
        {"Artifact:isForTower(Artifact.tTowersReflection)", "true"},
        {"Artifact:isForTower(-1) or Artifact:isForHero(Artifact.numTypes)", "false"},
        {"Artifact:getMaxLevel() .. free:getMaxLevel()", "44"},
        {"Artifact:getTowerTypeByType(Building.btSpacePlasmaTower) == Building.btPlasmaTower", "true"},
        {"Artifact:getArtifactTypeName(Artifact.tTowersReflection)", "towers_reflection"},
        {"Artifact:getArtifactTypeName(Artifact.numTypes) .. Artifact:getArtifactTypeName(-1)", ""},
        {"Artifact:getArtifactTypeByName('towers_reflection')", "21"},
        {"Artifact:getArtifactTypeByName('none') .. Artifact:getArtifactTypeByName(nil)", "2222"},
        {"Artifact:getInfo_isAvailableForHero(Artifact.tHeroesBerserk, 0)", "true"},
        {"Artifact:getInfo_isAvailableForHero(Artifact.tHeroesBerserk, 2)", "false"},
        {"Artifact:getInfo_isAvailableForHero(Artifact.tHeroesDestruction, 0)", "false"}, // no entry
        {"Artifact:getInfo_isAvailableForUnit(Artifact.tDestruction, units.utMarine)", "true"},
        {"Artifact:getInfo_isAvailableForTower(Artifact.tTowersDurability, Building.btSpaceTeslaTower)", "true"},
        {"pcall(Artifact.getUID, Artifact)", "false"}, // an object's row on the class table
        // the donor of a fuse is destroyed: its value reads as gone
        {"ArtifactsHelper:upgradeArtifact(1, 1)", "false"},
        {"ArtifactsHelper:upgradeArtifact(1, 99)", "false"},
        {"ArtifactsHelper:upgradeArtifact(1, 4)", "true"},
        {"free:getLevel()", "4"}, // 2 + 3 + 1, cut to the maximum
        {"select('#', grenadier:getLevel())", "0"},
        {"list:getArtifactByUID(4)", "nil"},
        {"list:getArtifactsCount()", "6"},
    };
    // clang-format on
    for (const auto& row : rows)
        EXPECT_EQ(eval(row.expression), row.answer) << row.expression << ": " << mLastError;
    for (const test::RaisedAssert& raised : mAsserts->raised())
        EXPECT_FALSE(raised.fatal) << raised.expression;
    // The rows with indices 7 and -1 must not only answer nil but also leave a report.
    EXPECT_TRUE(mAsserts->has("Artifact index invalid!"));
    // Searched for and not compared whole, because the recorder isn't cleared between the rows.
    EXPECT_NE(actions().find("upgrade_artifacts(upgrade_artifact_id=1,donor_artifact_id=4)"),
              std::string::npos);
}

// The chosen artifact is free and of the hero kind, so the kind and an earlier owner can't be what
// refuses it; what remains is that the own list doesn't hold it.
TEST_F(ArtifactHelpersTest, TheAttackersArtifactIsRefusedWithAReport) {
    gameAPI::StarBase* base = enter(test::hmAttack, &withArtifacts);
    ASSERT_NE(base, nullptr);
    expose("attackerArtifact", base->getAttackInfo()->getArtifactList(), 12); // not set on anything
    // Drops whatever entering the base may have raised, so the report found below comes from the
    // call.
    mAsserts->clear();
    EXPECT_EQ(eval("ArtifactsHelper:activateArtifactForHero(attackerArtifact, 2)"), "false");
    EXPECT_TRUE(mAsserts->has("artifact"));
    // Read from the object itself, to show that the refusal came before any change.
    EXPECT_EQ(base->getAttackInfo()->getArtifactList()->getArtifactByUID(12)->getHeroType(),
              Artifact::kNoHero);
    EXPECT_EQ(actions(), "");
}

// On an event's own base a set artifact empties the list: the list a script holds reads 0, the
// artifacts it holds read as gone.
TEST_F(ArtifactHelpersTest, ActivatingOnAnEventsOwnBaseEmptiesTheList) {
    // This profile mode isn't among the helper modes, so the base is built and set by hand instead
    // of through enter.
    test::ProfileBuilder builder(pd::MODE_OWN_EVENT);
    withArtifacts(builder);
    gameAPI::profile::setStarBase(make(builder.build()));
    ASSERT_NE(mBase, nullptr);
    // Stops here if the base isn't in the event mode, as the emptied list below would then prove
    // nothing.
    ASSERT_TRUE(mBase->isEventOwnMode());
    expose("unitArtifact", mBase->getArtifactList(), 1);
    ASSERT_TRUE(run("list = ArtifactsHelper:getArtifactList()"));
    EXPECT_EQ(eval("ArtifactsHelper:activateArtifactForUnit(unitArtifact, units.utMarine)"), "true");
    // The list itself lives on and answers 0; a list that is gone would give no result at all.
    EXPECT_EQ(eval("list:getArtifactsCount()"), "0");
    // The same call that just succeeded now fails, because the global refers to an artifact that
    // went with the list.
    EXPECT_EQ(eval("ArtifactsHelper:activateArtifactForUnit(unitArtifact, units.utMarine)"), "false");
}

// A list a script keeps past its star base reads as gone.
TEST_F(ArtifactHelpersTest, AListKeptPastItsBaseIsGone) {
    enter(test::hmOwn, &withArtifacts);
    // The global is set once and not renewed, so the later reads go through the handle from the
    // first base.
    ASSERT_TRUE(run("list = ArtifactsHelper:getArtifactList()"));
    EXPECT_EQ(eval("list:getArtifactsCount()"), "7");
    enter(test::hmNoBase);
    EXPECT_EQ(eval("select('#', list:getArtifactsCount())"), "0"); // refused: no result
    // The new base holds artifacts with the same ids, so this shows that the old handle isn't tied
    // to it by matching contents.
    enter(test::hmGuest, &withArtifacts);
    EXPECT_EQ(eval("select('#', list:getArtifactsCount())"), "0"); // a new base is another list
}

} // namespace artifact_helpers_test
