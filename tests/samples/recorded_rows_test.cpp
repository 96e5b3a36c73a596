// Every row a battle marks recorded, called in one fight of the sample's scene against the
// stand-in, each at a frame of its own and with values for which it changes the battle: its record
// gives the log's replay the same army, unit ids, loot and destruction as the model and the server.
// On the sample's base, and on one that holds a hero pad with its pad logic and its hero, with an
// attacker who brings a hero, mercenaries and a technology.
#include "tests/samples/recorded_rows.h"
#include "tests/samples/sample_scene_fixture.h"
#include "tests/sources/gameapi/logic/heroes/heroes_config.h"
#include "tests/support/log_capture.h"

#include "proto/heroes.pb.h"
#include "sources/gameapi/logic/technology/techs.h"
#include "sources/gameplay/update_logic/heropad_update_logic.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sample_scripts_test {
namespace {

using recorded_rows::kRecordedRows;
using recorded_rows::RecordedRow;

constexpr int kFirstUnitId = 10000; // the battle's first unit
constexpr uint32_t kPadUid = 26;
const Placed kPad = {kPadUid, Building::btHeroPad, 45, 35, 1, "tower", "Tower"};

// The scene's hero helpers, run in the battle page's state of the attack and of its replay: the
// hero pad a building of the scene whose logic is the pad logic, a hero or a mercenary a map object
// with its unit logic made where its army's record is (so the logics' ids are the battle's unit
// ids, as in the game), and the replay's calls by name for the attacker's hero, mercenaries and
// technology.
constexpr const char* kHeroScene = R"lua(
-- The game logic's kinds are made when the base arrives: the pad is a building of the scene.
local function withPad(kinds) kinds.hero_pad = {frame = "tower", size = 3, name = "IDS_SAMPLE_TOWER"} end
if rawget(_G, "BUILDING_KINDS") then withPad(BUILDING_KINDS) end
local globals = getmetatable(_G) or {}
local newIndex = globals.__newindex
globals.__newindex = function(t, k, v)
    if newIndex then newIndex(t, k, v) else rawset(t, k, v) end
    if k == "BUILDING_KINDS" then withPad(v) end
end
setmetatable(_G, globals)
heroes = {list = {}}
function heroes.make(cell, heroType, defender)
    local object = createGameObject("battle_unit")
    local unit = object:getLuaObj()
    for name, call in pairs(Battle.units[1]) do
        if type(call) == "function" then unit[name] = call end
    end
    object:getGamePosition():setSize(1)
    object:getGamePosition():setPosFromCenter(cell)
    unit.unitType, unit.heroType = 0, heroType
    unit.maxHealth = heroType and 300 or 100
    unit.health = unit.maxHealth
    unit.path = createPath(cell, 3, 1, pathFinder.kDefaulWalker, object)
    local logic
    if heroType then
        unit.hero = object:createHeroUpdateLogic(unit.path)
        unit.hero:setHeroType(heroType)
        logic = unit.hero:getUnitUpdateLogic()
    else
        logic = object:createUnitUpdateLogic(unit.path, true)
    end
    unit.logic = logic
    logic:setIsEnemy(not defender)
    unit.uid = logic:getUID()
    unit.path:setUnitID(unit.uid)
    if heroType then
        function unit:receiveDamage(damage)
            local attack = StarBaseHelper:getAttackInfoPtr()
            if Battle.replay or self.health <= 0 or damage <= 0 or not attack:inBattle() then return false end
            self.health = math.max(0, self.health - damage)
            StarBaseHelper:hitHero(self.heroType, self.uid, math.ceil(self.health * 100 / self.maxHealth))
            return true
        end
        function unit:replay_setHealthPercent(percent)
            StarBaseHelper:hitHero(self.heroType, self.uid, percent)
        end
        function unit:replay_goToHeroPad() heroes.wentToPad = (heroes.wentToPad or 0) + 1 end
    end
    heroes.list[#heroes.list + 1] = unit
    heroes.last = unit.uid
    return unit
end
function spawnHero(heroType, cell)
    if StarBaseHelper:spawnHero(heroType, cell) then heroes.make(cell, heroType, false) end
end
function spawnSpecialUnit(army, group, cell)
    if StarBaseHelper:spawnMercs(group, cell) then heroes.make(cell, nil, false) end
end
function startTech(techType, cell)
    local attack = StarBaseHelper:getAttackInfoPtr()
    for group = 0, attack:getNumTechGroups(units.atOwn) - 1 do
        if attack:getTechGroupType(units.atOwn, group) == techType then
            attack:techUse(units.atOwn, group, cell)
            return
        end
    end
end
function heroes.startDefender()
    if StarBaseHelper:onDefenderStartBattle(0, nextUnit) then
        heroes.make(Scene.buildings[26].object:getCenterPosition(), 0, true)
    end
end
local armBuildings = Battle.armBuildings
function Battle.armBuildings()
    local pad = Scene.buildings[26]
    Scene.buildings[26] = nil
    armBuildings()
    Scene.buildings[26] = pad
    for name, call in pairs(Scene.buildings[21]) do
        if type(call) == "function" then pad[name] = call end
    end
    pad.logic = pad.object:createHeropadUpdateLogic()
    pad.logic:setBuildingUID(26)
    function pad:spawnHero()
        local cell = self.object:getCenterPosition()
        if not StarBaseHelper:defenderSpawn(cell, 0, 1, 1) then return false end
        heroes.make(cell, 0, true)
        return true
    end
end
local onDestroy = Battle.onDestroy
function Battle.onDestroy()
    onDestroy()
    for _, unit in ipairs(heroes.list) do unit.path:destroy() end
    heroes.list = {}
end
)lua";

game_logic::heroes::Hero heroRecord(std::initializer_list<uint32_t> clones) {
    game_logic::heroes::Hero record;
    record.set_type(game_logic::heroes::HERO_TYPE_TANK);
    record.set_level(1);
    record.set_grade(1);
    for (uint32_t uid : clones)
        record.add_clones()->set_clone_uid(uid);
    return record;
}

class RecordedRowsTest : public SampleBattleFixture {
protected:
    // The sample's target with a hero pad holding a tank; the attacker brings a tank, two
    // mercenaries and a rocket strike.
    void withHeroes() {
        plist::Elem heroesConfig = install(config::getIndexByName("heroes"));
        heroesConfig.addInt("max_heroes_in_battle", 2);
        test::fillHeroesHealth(heroesConfig);
        install(gameAPI::techs::kTechnologiesConfig).addArray("rocket_strike").addDict(nullptr);
        mTarget = [](int marines, const std::vector<uint8_t>* replay) {
            pd::ProfileData profile = target(marines, replay);
            const pd::ProfileData pad = baseProfile(pd::MODE_ATTACK, "target", &kPad, 1);
            // The base's tank is kept on its headquarters' record and stands on the pad.
            for (auto& build : *profile.mutable_star_base()->mutable_builds())
                if (build.uid() == 21) *build.add_heroes() = heroRecord({});
            auto* build = profile.mutable_star_base()->add_builds();
            *build = pad.star_base().builds(0);
            build->mutable_hero_defender()->set_hero_type(game_logic::heroes::HERO_TYPE_TANK);
            pd::AttackModeData* data = profile.mutable_attack_mode_data();
            *data->add_heroes() = heroRecord({0});
            auto* mercs = data->add_mercenaries();
            mercs->set_type(game_logic::units::SPACE_MARINE);
            mercs->set_count(2);
            mercs->set_level(0);
            auto* tech = data->add_technologies();
            tech->set_type(game_logic::technology::ROCKET_STRIKE);
            tech->set_count(1);
            tech->set_level(0);
            return profile;
        };
    }

    // The rows in one fight, a frame each, then the battle to its end and its log replayed.
    void sweepRows(bool heroes) {
        prepareFight("8s", 7);
        openBattlePage();
        if (HasFatalFailure()) return;
        if (heroes) {
            ASSERT_TRUE(run(kHeroScene)) << mLastError;
        }
        gameAPI::StarBase* base = openedBattle();
        if (!base) return;
        gameAPI::AttackInfo* attack = base->getAttackInfo();
        ASSERT_TRUE(frames([this] { return eval("#Battle.units > 1") == "true"; })) << "no units landed";
        ASSERT_TRUE(run("attack = StarBaseHelper:getAttackInfoPtr() u = Battle.units[1].uid tower = 24 "
                        "b = StarBaseHelper:getBuilding(22)"))
            << mLastError;
        ASSERT_EQ(eval("u"), std::to_string(kFirstUnitId));
        test::LogCapture log;
        for (const RecordedRow& row : kRecordedRows) {
            SCOPED_TRACE(row.row);
            if (attack->getStatus() != gameAPI::AttackInfo::sBattle) {
                ADD_FAILURE() << "the fight ended before the row";
                break;
            }
            const char* call = heroes && row.heroCall ? row.heroCall : row.call;
            const uint32_t logged = attack->getAttackLog().getDataSize();
            ASSERT_TRUE(
                run("nextUnit = " + std::to_string(kFirstUnitId + attack->getNumSpawnedUnits()) + " " + call))
                << mLastError;
            const bool wrote = attack->getAttackLog().getDataSize() > logged;
            // A map object's row changes the scene, whose logics then write what they do.
            const bool sceneRow = std::string(row.row).rfind("GameLuaObject:", 0) == 0;
            const bool goes = heroes || row.goes;
            if (goes && !sceneRow) {
                EXPECT_TRUE(wrote) << call << " wrote no record";
            }
            if (!goes) {
                EXPECT_FALSE(wrote) << call << " wrote a record: " << row.why;
            }
            // The hero's logic has the battle's unit id of the hero, as its replay makes it.
            if (heroes && std::string(row.row) == "StarBaseHelper:spawnHero") {
                EXPECT_EQ(eval("h"), std::to_string(kFirstUnitId + attack->getNumSpawnedUnits() - 1));
            }
            frame();
        }
        EXPECT_EQ(log.countOf("does nothing before the battle starts"), 0u);
        // Where the replay would find nothing, the row is refused with its line.
        const size_t refusals[] = {log.countOf("A hero's record is refused"),
                                   log.countOf("A technology's action is refused"),
                                   log.countOf("A technology's buff is refused")};
        for (size_t refused : refusals)
            EXPECT_EQ(refused, heroes ? 0u : 1u) << log.text();
        // Every id the rows pass is one the replay finds.
        EXPECT_EQ(log.countOf("A unit's record is refused"), 0u) << log.text();
        EXPECT_EQ(log.countOf("A tower's record is refused"), 0u) << log.text();
        EXPECT_EQ(log.countOf("A heal effect is refused"), 0u) << log.text();
        if (heroes) {
            EXPECT_EQ(log.countOf("is refused"), 0u) << log.text();
        }
        EXPECT_GT(attack->getNumSpawnedUnits(), 5);
        // The pad counts the hero standing on it and the two defenders it sent, as its replay does.
        const HeropadUpdateLogic* pad = heroes ? HeropadUpdateLogic::getHeroPadByHeroType(0) : nullptr;
        const int padSpawns = pad ? pad->getSpawnedHeroes() : -1;
        if (heroes) {
            EXPECT_EQ(padSpawns, 3);
        }
        if (!fightOutAndReplay(*base, "match-6", heroes ? kHeroScene : nullptr) || !heroes) return;
        pad = HeropadUpdateLogic::getHeroPadByHeroType(0);
        ASSERT_NE(pad, nullptr);
        EXPECT_EQ(pad->getSpawnedHeroes(), padSpawns);
        EXPECT_EQ(eval("heroes.wentToPad"), "1");
    }
};

TEST_F(RecordedRowsTest, EachRecordedRowGivesItsReplayTheSame) {
    sweepRows(false);
}

TEST_F(RecordedRowsTest, OnABaseWithAHeroPadEachRecordedRowGivesItsReplayTheSame) {
    withHeroes();
    sweepRows(true);
}

} // namespace
} // namespace sample_scripts_test
