// StarBaseHelper on the current attack: the armies, the attacker, the loot and the visiting player
// as rows answered in every mode; the refused groups, stars and resource types; the attack's steps;
// and a battle driven through the facade, with what it records into the attack log and sends.
#include "native/lua/host_raw.h"
#include "native/core/vary.h"
#include "sources/gameapi/logic/attack/attack_info_lua.h"
#include "sources/gameapi/logic/duel/duel_lua.h"
#include "sources/gameapi/logic/matchlogs/match_log_lua.h"
#include "sources/gameapi/logic/playerinfo/player_info_lua.h"
#include "sources/gameapi/logic/units/unit.h"
#include "sources/gameapi/profile/profile_internal.h"
#include "tests/sources/gameapi/logic/attack/replay_listener_recorder.h"
#include "tests/sources/tools/lua_support/star_base_helper_fixture.h"

#include <string>
#include <vector>

namespace star_base_helper_attack_test {

using gameAPI::AttackInfo;
using test::StarBaseHelperFixture;
namespace pd = game_logic::profile_data;
namespace gh = game_logic::heroes;
namespace gu = game_logic::units;
using Base = test::FacadeModesFixture::Base;

class StarBaseHelperAttackTest : public StarBaseHelperFixture {
protected:
    void SetUp() override {
        StarBaseHelperFixture::SetUp();
        // No star base was asked of a server: a request path an earlier test left would answer
        // the battle's finish.
        gameAPI::profile::detail::state().requestBaseUrl.clear();
        vary::QueueInfo log = {16, 0.0f, 1.0f, "GAME_ATTACK_LOG_QUEUE"};
        ASSERT_TRUE(vary::createQueue(gameAPI::AttackLog::kQueue, log));
        plist::Elem attackConfig = install(config::getIndexByName("attack"));
        attackConfig.addString("battle_time", "3m");
        attackConfig.addString("preview_time", "30s");
        attackConfig.addDict("resource_loot_percent")
            .addInt(gameAPI::Building::getTypeName(gameAPI::Building::btHeadquarters), 10);
        // Units of 100 health at the levels 0 to 2.
        plist::Elem units = install(gameAPI::units::kUnitsConfig);
        for (int type = 0; type < gameAPI::units::numUnitTypes; ++type) {
            plist::Elem levels = units.addArray(gameAPI::units::getUnitTypeName(type));
            for (int level = 0; level < 3; ++level)
                levels.addDict(nullptr).addInt("health", 100);
        }
        // Heroes of 400 health at level 1, grade 1; three may fight at once.
        installHeroes().addInt("max_heroes_in_battle", 3);
    }

    // The attacker brings marines and grenadiers from its star port, reinforcements of marines and
    // light robots, daily raiders and marines, helicopter mercenaries, a tank and a killer; its
    // stars give 1, 5, 9 and 12 trophies and 2, 4, 6 and 8 war points. The visiting player holds
    // 9 crystals and 70 titan; the base's headquarters holds a tank.
    test::ProfileBuilder profile(Mode mode) override {
        test::ProfileBuilder builder = StarBaseHelperFixture::profile(mode);
        pd::ProfileData& data = builder.edit();
        for (auto& build : *data.mutable_star_base()->mutable_builds())
            if (build.uid() == 1) *build.add_heroes() = hero(gh::HERO_TYPE_TANK, 0);
        pd::AttackModeData* attackData = data.mutable_attack_mode_data();
        const struct {
            google::protobuf::RepeatedPtrField<gu::UnitAttack>* army;
            gu::UnitType type;
            uint32_t count, level;
        } groups[] = {
            {attackData->mutable_units(), gu::SPACE_MARINE, 2, 2},
            {attackData->mutable_units(), gu::GRENADIER, 3, 1},
            {attackData->mutable_reinforcements(), gu::SPACE_MARINE, 4, 0},
            {attackData->mutable_reinforcements(), gu::LIGHT_ROBOT, 2, 0},
            {attackData->mutable_daily_units(), gu::RAIDER, 5, 2},
            {attackData->mutable_daily_units(), gu::SPACE_MARINE, 1, 1},
            {attackData->mutable_mercenaries(), gu::HELICOPTER, 6, 2},
        };
        for (const auto& g : groups) {
            gu::UnitAttack* unit = g.army->Add();
            unit->set_type(g.type);
            unit->set_count(g.count);
            unit->set_level(g.level);
            if (g.army == attackData->mutable_units()) unit->set_star_port_uid(11);
        }
        for (uint32_t trophies : {1, 5, 9, 12})
            attackData->add_trophies_by_stars(trophies);
        for (uint32_t points : {2, 4, 6, 8})
            attackData->add_war_points_by_stars(points);
        attackData->set_can_search_other(true);
        *attackData->add_heroes() = hero(gh::HERO_TYPE_TANK, 3);
        *attackData->add_heroes() = hero(gh::HERO_TYPE_KILLER, 5);
        auto* attacker = attackData->mutable_player_info();
        attacker->set_trophies(33);
        addResource(attacker, game_logic::resources::TITAN, 50);
        addResource(attacker, game_logic::resources::ENERGY, 60);
        auto* capacity = attacker->add_resources_max_count();
        capacity->set_type(game_logic::resources::TITAN);
        capacity->set_max_count(500);
        auto* guest = data.mutable_guest_mode_data()->mutable_player_info();
        guest->set_crystals(9);
        addResource(guest, game_logic::resources::TITAN, 70);
        return builder;
    }
    static gh::Hero hero(gh::HeroType type, uint32_t cloneUID) {
        gh::Hero record;
        record.set_type(type);
        record.set_level(1);
        record.set_grade(1);
        if (cloneUID) record.add_clones()->set_clone_uid(cloneUID);
        return record;
    }
    static void addResource(game_logic::player_info::PlayerInfo* info,
                            game_logic::resources::ResourcesType type, uint32_t count) {
        auto* resource = info->add_resources();
        resource->set_type(type);
        resource->set_count(count);
    }

    // The reports raised since the last call, a fatal one marked so, then forgotten.
    Asserts reports() {
        Asserts raised;
        for (const test::RaisedAssert& r : mAsserts->raised())
            raised.push_back(r.fatal ? "fatal: " + r.expression : r.expression);
        mAsserts->clear();
        return raised;
    }

    // StarBaseHelper:<call>'s first result as tostring gives it; "none" when it gives none.
    std::string answer(const std::string& call) {
        return eval("(function(...) if select('#', ...) == 0 then return 'none' end return (...) end)("
                    "StarBaseHelper:" +
                    call + ")");
    }

    // The object StarBaseHelper:<call> gives as a T; null for nil or another class.
    template <class T> T* object(const std::string& call) {
        lua_State* L = luaKiv::getLuaState();
        const int top = lua_gettop(L);
        const std::string code = "return StarBaseHelper:" + call;
        T* result = nullptr;
        if (luaL_loadbuffer(L, code.data(), code.size(), "object") == 0 &&
            luaKiv::luaProtectedCall(L, 0, 1) == 0)
            if (const luaKiv::LuaPtrContainer* container = luaKiv::toContainer(L, -1))
                if (!luaKiv::castObject(container, &result)) result = nullptr;
        lua_settop(L, top);
        return result;
    }

    // The attack base in its battle: previewed through the facade, then started as the game does.
    AttackInfo* enterBattle() {
        enter(attack);
        AttackInfo* info = mBase->getAttackInfo();
        EXPECT_EQ(helper("startPreview()"), "true");
        info->setStatus(AttackInfo::sGoingToBattle);
        EXPECT_TRUE(info->startBattle());
        EXPECT_EQ(helper("inBattle()"), "true");
        reports();
        mRecorder.clear();
        clearCalls();
        return info;
    }

    // What a replay of the attack's log is heard to do, the clock left out.
    static std::vector<std::string> replayed(gameAPI::AttackLog& recorder) {
        recorder.finishRecord();
        const std::string bytes(reinterpret_cast<const char*>(recorder.getData()), recorder.getDataSize());
        gameAPI::AttackLog player;
        test::RecordingReplayListener listener(&player);
        EXPECT_TRUE(player.initPlayer(bytes.data(), int(bytes.size())));
        EXPECT_TRUE(player.startReplay(180));
        player.setReplayListener(&listener);
        for (int i = 0; i < 400 && player.getStatus() == gameAPI::AttackLog::sPlaying; ++i)
            player.update(1.0f);
        std::vector<std::string> events;
        for (const std::string& call : listener.calls)
            if (call.rfind("onTimeLeft", 0) != 0) events.push_back(call);
        return events;
    }
};

// Every reader in every mode; only the attack base has an attack loaded, the guest base a
// visiting player.
const test::FacadeModesFixture::Row kRows[] = {
    {"StarBaseHelper:getStatus()", Base::strict, {"0", "0", "1", "0", "0"}},
    {"StarBaseHelper:inBattle()", Base::strict, {"false", "false", "false", "false", "false"}},
    {"type(StarBaseHelper:getAttackInfoPtr())",
     Base::strict,
     {"userdata", "userdata", "userdata", "userdata", "nil"}},
    {"StarBaseHelper:canSearchOtherStarBaseForAttack()",
     Base::strict,
     {"false", "false", "true", "false", "false"}},
    {"StarBaseHelper:getAttackDisplayRemainedTime()", Base::strict, {"0", "0", "0", "0", "0"}},
    {"StarBaseHelper:getDestroyedPercent()", Base::strict, {"0", "0", "0", "0", "0"}},
    {"type(StarBaseHelper:getBattleMatchLog())",
     Base::strict,
     {"userdata", "userdata", "userdata", "userdata", "nil"}},
    {"StarBaseHelper:getFinishedMatchId()", Base::strict, {"", "", "", "", ""}},
    {"type(StarBaseHelper:getCurrentDuelInfo())",
     Base::tolerant,
     {"userdata", "userdata", "userdata", "userdata", "nil"}},
    {"StarBaseHelper:isRevengeMode()", Base::strict, {"false", "false", "false", "false", "false"}},
    // The own army.
    {"StarBaseHelper:getNumUnits()", Base::strict, {"0", "0", "2", "0", "0"}},
    {"StarBaseHelper:getUnitCount(1)", Base::strict, {"-1", "-1", "3", "-1", "0"}},
    {"StarBaseHelper:getUnitLevel(1)", Base::strict, {"-1", "-1", "1", "-1", "0"}},
    {"StarBaseHelper:getUnitNumSpawned(0)", Base::strict, {"-1", "-1", "0", "-1", "0"}},
    {"StarBaseHelper:getUnitType(1)", Base::strict, {"10", "10", "1", "10", "0"}},
    {"StarBaseHelper:getUnitStringType(1)", Base::strict, {"", "", "grenadier", "", ""}},
    {"StarBaseHelper:getUnitGroupByType(1)", Base::strict, {"-1", "-1", "1", "-1", "0"}},
    {"StarBaseHelper:getUnitGroupByType(2)", Base::strict, {"-1", "-1", "-1", "-1", "0"}},
    // Reinforcements, mercenaries and daily units.
    {"StarBaseHelper:getNumReinforcements()", Base::strict, {"0", "0", "2", "0", "0"}},
    {"StarBaseHelper:getReinfUnitCount(1)", Base::strict, {"-1", "-1", "2", "-1", "0"}},
    {"StarBaseHelper:getReinfUnitLevel(0)", Base::strict, {"-1", "-1", "0", "-1", "0"}},
    {"StarBaseHelper:getReinfUnitType(1)", Base::strict, {"10", "10", "3", "10", "0"}},
    {"StarBaseHelper:getReinfStringType(1)", Base::strict, {"", "", "light_robot", "", ""}},
    {"StarBaseHelper:getNumMercs()", Base::strict, {"0", "0", "1", "0", "0"}},
    {"StarBaseHelper:getMercUnitCount(0)", Base::strict, {"-1", "-1", "6", "-1", "0"}},
    {"StarBaseHelper:getMercUnitLevel(0)", Base::strict, {"-1", "-1", "2", "-1", "0"}},
    {"StarBaseHelper:getMercUnitNumKilled(0)", Base::strict, {"-1", "-1", "0", "-1", "0"}},
    {"StarBaseHelper:getMercUnitType(0)", Base::strict, {"10", "10", "5", "10", "0"}},
    {"StarBaseHelper:getMercStringType(0)", Base::strict, {"", "", "helicopter", "", ""}},
    {"StarBaseHelper:getNumDailyUnits()", Base::strict, {"0", "0", "2", "0", "0"}},
    {"StarBaseHelper:getDailyUnitsCount(0)", Base::strict, {"-1", "-1", "5", "-1", "0"}},
    {"StarBaseHelper:getDailyUnitsLevel(1)", Base::strict, {"-1", "-1", "1", "-1", "0"}},
    {"StarBaseHelper:getDailyUnitsType(0)", Base::strict, {"10", "10", "2", "10", "0"}},
    {"StarBaseHelper:getDailyUnitsStringType(1)", Base::strict, {"", "", "space_marine", "", ""}},
    // Sums: all of the own army, reinforcements and daily units, or the additional ones only;
    // mercenaries never.
    {"StarBaseHelper:getAllUnitCount(0)", Base::strict, {"0", "0", "7", "0", "0"}},
    {"StarBaseHelper:getAddUnitCount(0)", Base::strict, {"0", "0", "5", "0", "0"}},
    {"StarBaseHelper:getAllUnitCount(1)", Base::strict, {"0", "0", "3", "0", "0"}},
    {"StarBaseHelper:getAddUnitCount(1)", Base::strict, {"0", "0", "0", "0", "0"}},
    {"StarBaseHelper:getAllUnitCount(5)", Base::strict, {"0", "0", "0", "0", "0"}},
    {"StarBaseHelper:getAddUnitCount(3)", Base::strict, {"0", "0", "2", "0", "0"}},
    {"StarBaseHelper:getAllUnitNumSpawned(0)", Base::strict, {"0", "0", "0", "0", "0"}},
    {"StarBaseHelper:getAddUnitNumKilled(0)", Base::strict, {"0", "0", "0", "0", "0"}},
    // The first level found in the own army, the reinforcements and the daily units; 1 for none.
    {"StarBaseHelper:getAllUnitLevel(0)", Base::strict, {"1", "1", "2", "1", "0"}},
    {"StarBaseHelper:getAllUnitLevel(3)", Base::strict, {"1", "1", "0", "1", "0"}},
    {"StarBaseHelper:getAllUnitLevel(2)", Base::strict, {"1", "1", "2", "1", "0"}},
    {"StarBaseHelper:getAllUnitLevel(5)", Base::strict, {"1", "1", "1", "1", "0"}},
    {"StarBaseHelper:getAllUnitLevel(9)", Base::strict, {"1", "1", "1", "1", "0"}},
    {"StarBaseHelper:isReinforcementsSpawned()", Base::strict, {"false", "false", "false", "false", "false"}},
    {"StarBaseHelper:isMercenariesSpawned()", Base::strict, {"false", "false", "false", "false", "false"}},
    {"StarBaseHelper:isDailyUnitsSpawned()", Base::strict, {"false", "false", "false", "false", "false"}},
    // The attacker.
    {"StarBaseHelper:getAttackerName()", Base::strict, {"", "", "attacker", "", ""}},
    {"StarBaseHelper:getAttackerCrystals()", Base::strict, {"0", "0", "7", "0", "0"}},
    {"StarBaseHelper:getAttackerGoldNick()", Base::strict, {"false", "false", "false", "false", "false"}},
    {"type(StarBaseHelper:getAttackerLeague())",
     Base::strict,
     {"userdata", "userdata", "userdata", "userdata", "nil"}},
    {"StarBaseHelper:getAttackerTrophies()", Base::strict, {"0", "0", "33", "0", "0"}},
    {"StarBaseHelper:getAttackerResources(1)", Base::strict, {"0", "0", "60", "0", "0"}},
    {"StarBaseHelper:getAttackerResourcesCapacity(0)", Base::strict, {"0", "0", "500", "0", "0"}},
    {"StarBaseHelper:getAttackerResourcesCapacity(1)", Base::strict, {"0", "0", "60", "0", "0"}},
    {"StarBaseHelper:getAttackerHeadquartersLevel()", Base::strict, {"0", "0", "5", "0", "0"}},
    {"StarBaseHelper:getAttackerTrophiesForStar(2)", Base::strict, {"0", "0", "9", "0", "0"}},
    {"StarBaseHelper:getAttackerWarPointsForStar(1)", Base::strict, {"0", "0", "4", "0", "0"}},
    {"StarBaseHelper:getAttackerMinTrophies()", Base::strict, {"0", "0", "1", "0", "0"}},
    {"StarBaseHelper:getAttackerMaxTrophies()", Base::strict, {"0", "0", "12", "0", "0"}},
    {"StarBaseHelper:getAttackerMinWarPoints()", Base::strict, {"0", "0", "2", "0", "0"}},
    {"StarBaseHelper:getAttackerMaxWarPoints()", Base::strict, {"0", "0", "8", "0", "0"}},
    // Loot, and the visiting player.
    {"StarBaseHelper:getAvailableResource(0)", Base::strict, {"0", "0", "0", "0", "0"}},
    {"StarBaseHelper:getLootedResource(1)", Base::strict, {"0", "0", "0", "0", "0"}},
    {"StarBaseHelper:getLootedResourceWithBonuses(0)", Base::strict, {"0", "0", "0", "0", "0"}},
    {"StarBaseHelper:getResultResource(0)", Base::strict, {"0", "0", "50", "0", "0"}},
    {"StarBaseHelper:getGuestCrystals()", Base::strict, {"0", "9", "0", "0", "0"}},
    {"StarBaseHelper:getGuestResources(0)", Base::strict, {"0", "70", "0", "0", "0"}},
    {"StarBaseHelper:getGuestResourcesCapacity(0)", Base::strict, {"0", "70", "0", "0", "0"}},
};

TEST_F(StarBaseHelperAttackTest, EveryReaderInEveryMode) {
    checkRows(kRows, std::size(kRows));
}

// The objects are the current base's: its attack, the attack's match log, the attacker's league,
// and the duel of the attacker in an attack, of the base's player otherwise.
TEST_F(StarBaseHelperAttackTest, ObjectsOfTheCurrentAttack) {
    for (int mode = own; mode < none; ++mode) {
        enter(Mode(mode));
        SCOPED_TRACE(kModeNames[mode]);
        AttackInfo* info = mBase->getAttackInfo();
        gameAPI::PlayerInfo* duelist =
            mode == attack ? info->getAttackerPlayerInfo() : mBase->getPlayerInfo();
        EXPECT_EQ(object<AttackInfo>("getAttackInfoPtr()"), info);
        EXPECT_EQ(object<gameAPI::MatchLog>("getBattleMatchLog()"), info->getMatchLog());
        EXPECT_EQ(object<gameAPI::PlayerLeague>("getAttackerLeague()"),
                  info->getAttackerPlayerInfo()->getLeague());
        EXPECT_EQ(object<gameAPI::DuelInfo>("getCurrentDuelInfo()"), duelist->getDuelInfo());
        EXPECT_EQ(reports(), Asserts{});
    }
}

// Groups, stars and resource types outside the attack's answer the row's value with its report,
// never a fatal one.
TEST_F(StarBaseHelperAttackTest, RefusedArgumentsAnswerTheirValueWithAReport) {
    const char* const kGroup = "(uint)group < groups.size()";
    const char* const kResource = "resourceType < numResourceTypes";
    const char* const kTrophies =
        "star >= 0 && star < (sizeof(mTrophiesByStars)/sizeof(mTrophiesByStars[0]))";
    const char* const kWarPoints =
        "star >= 0 && star < (sizeof(mWarPointsByStars)/sizeof(mWarPointsByStars[0]))";
    const struct {
        const char* call;
        const char* answer;
        Asserts reports;
    } cases[] = {
        {"getUnitCount(-1)", "-1", {kGroup}},
        {"getUnitCount(2)", "-1", {kGroup}},
        {"getUnitType(2)", "10", {kGroup}},
        {"getUnitStringType(2)", "", {kGroup, "unitType < numUnitTypes"}},
        {"getReinfUnitType(2)", "10", {kGroup}},
        {"getReinfStringType(-1)", "", {kGroup, "unitType < numUnitTypes"}},
        {"getMercUnitNumKilled(1)", "-1", {kGroup}},
        {"getMercStringType(1)", "", {kGroup, "unitType < numUnitTypes"}},
        {"getDailyUnitsLevel(2)", "-1", {kGroup}},
        {"getDailyUnitsType(2)", "10", {kGroup}},
        {"getAttackerTrophiesForStar(4)", "0", {kTrophies}},
        {"getAttackerTrophiesForStar(-1)", "0", {kTrophies}},
        {"getAttackerWarPointsForStar(4)", "0", {kWarPoints}},
        {"getAttackerResources(3)", "-1", {kResource}},
        {"getAttackerResourcesCapacity(-1)", "-1", {kResource}},
        {"getAvailableResource(3)", "-1", {kResource}},
        {"getLootedResource(-1)", "-1", {kResource}},
        {"getLootedResourceWithBonuses(3)", "-1", {kResource}},
        {"getResultResource(3)", "-1", {kResource}},
        {"getGuestResources(3)", "-1", {kResource}},
        {"getGuestResourcesCapacity(-1)", "-1", {kResource}},
        {"getArmyType(10000)", "0", {"mBaseObjectIdOffset != -1"}},
    };
    enter(attack);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        EXPECT_EQ(helper(c.call), c.answer) << mLastError;
        EXPECT_EQ(reports(), c.reports);
    }
    EXPECT_EQ(actions(), "");
    // The attacked base's star ports are the battle's from its load: their arguments are judged
    // on the own base.
    const struct {
        const char* call;
        Asserts reports;
    } ownCases[] = {
        {"removeReinforcementsFromStarport(11, 10, 1)", {"unitType < numUnitTypes && count >= 0"}},
        {"removeReinforcementsFromStarport(99, 0, 1)", {"starport"}},
    };
    enter(own);
    for (const auto& c : ownCases) {
        SCOPED_TRACE(c.call);
        EXPECT_EQ(helper(c.call), "false") << mLastError;
        EXPECT_EQ(reports(), c.reports);
    }
}

// The attack's steps through the facade: only a loaded attack is previewed and then goes to its
// battle; every other base refuses each step with a report.
TEST_F(StarBaseHelperAttackTest, StepsFromPreviewToBattle) {
    for (int mode = own; mode < none; ++mode) {
        enter(Mode(mode));
        SCOPED_TRACE(kModeNames[mode]);
        const bool loaded = mode == attack;
        EXPECT_EQ(helper("goToBattle()"), "false");
        EXPECT_EQ(reports(), Asserts{"mStatus == sPreview"});
        EXPECT_EQ(helper("startPreview()"), loaded ? "true" : "false");
        EXPECT_EQ(reports(), loaded ? Asserts{} : Asserts{"mStatus == sInited"});
        EXPECT_EQ(helper("getStatus()"), loaded ? "2" : "0");
        EXPECT_EQ(helper("getAttackDisplayRemainedTime()"), loaded ? "30" : "0");
        EXPECT_EQ(helper("goToBattle()"), loaded ? "true" : "false");
        EXPECT_EQ(helper("getStatus()"), loaded ? "3" : "0");
        EXPECT_EQ(calls(), loaded ? "onBattleTimerSecondsChanged 30;onLoadingAttackStart" : "");
        reports();
        clearCalls();
    }
}

// The tutorial army: the own army emptied and refilled group by group, reported outside the
// tutorial but done; a bad army or group adds nothing.
TEST_F(StarBaseHelperAttackTest, TutorialArmyReplacesTheOwnArmy) {
    const char* const kTutorial = "mStarBase->getTutorial()->isActive()";
    enter(attack);
    EXPECT_EQ(answer("clearUnitGroups()"), "none");
    EXPECT_EQ(reports(), Asserts{kTutorial});
    EXPECT_EQ(helper("getNumUnits()"), "0");
    EXPECT_EQ(helper("getNumReinforcements()"), "2");
    const struct {
        const char* call;
        const char* answer;
        Asserts reports;
    } cases[] = {
        {"addUnitGroupTutorial(0, 2, 1, 4)", "true", {kTutorial}},
        {"addUnitGroupTutorial(4, 2, 1, 4)",
         "false",
         {kTutorial, "armyType >= 0 && armyType < (sizeof(mArmies)/sizeof(mArmies[0]))"}},
        {"addUnitGroupTutorial(0, 2, 3, 4)",
         "false",
         {kTutorial,
          "unitType < numUnitTypes && count > 0 && level >= 0 && level <= getInfo_unitMaxLevel(unitType)"}},
        {"addUnitGroupTutorial(0, 10, 1, 4)",
         "false",
         {kTutorial,
          "unitType < numUnitTypes && count > 0 && level >= 0 && level <= getInfo_unitMaxLevel(unitType)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        EXPECT_EQ(helper(c.call), c.answer);
        EXPECT_EQ(reports(), c.reports);
    }
    EXPECT_EQ(helper("getNumUnits()"), "1");
    EXPECT_EQ(helper("getUnitStringType(0)"), "raider");
    EXPECT_EQ(helper("getUnitCount(0)"), "4");
}

// Rows whose results the scripts see otherwise than the operation gives them: the level-up's
// start as the number 1 or 0, and nothing at all from the speeds and the flag.
TEST_F(StarBaseHelperAttackTest, SpecialRowsInEveryMode) {
    const struct {
        const char* call;
        const char* answers[numModes];
    } rows[] = {
        {"type(StarBaseHelper:startLevelUp(0))", {"number", "number", "number", "number", "number"}},
        // The attacked base's level-up is refused from its load.
        {"StarBaseHelper:startLevelUp(0)", {"1", "1", "0", "1", "0"}},
        {"StarBaseHelper:startLevelUp(1)", {"0", "0", "0", "0", "0"}},
        {"select('#', StarBaseHelper:suka())", {"0", "0", "0", "0", "0"}},
        {"select('#', StarBaseHelper:setAttackSpeed(2))", {"0", "0", "0", "0", "0"}},
        {"select('#', StarBaseHelper:setReplaySpeed(2))", {"0", "0", "0", "0", "0"}},
    };
    for (int mode = 0; mode < numModes; ++mode) {
        enter(Mode(mode));
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(kModeNames[mode]) + ": " + row.call);
            EXPECT_EQ(eval(row.call), row.answers[mode]) << mLastError;
        }
        reports();
    }
}

// The speed of an attack changes in an attack only; the speed of a replay only while a log plays:
// anywhere else each is refused with a report, never a stop.
TEST_F(StarBaseHelperAttackTest, SpeedsOutsideTheirModeAreReported) {
    for (int mode = own; mode < none; ++mode) {
        enter(Mode(mode));
        SCOPED_TRACE(kModeNames[mode]);
        const bool attacking = mode == attack;
        EXPECT_EQ(answer("setAttackSpeed(3)"), "none");
        EXPECT_EQ(reports(), attacking ? Asserts{} : Asserts{"mMode == modeAttack"});
        EXPECT_EQ(mBase->getAttackSpeed(), attacking ? 3 : 1);
        EXPECT_EQ(answer("setAttackSpeed(5)"), "none");
        EXPECT_EQ(reports(), attacking ? Asserts{"speed > 0 && speed <= 4"} : Asserts{"mMode == modeAttack"});
        EXPECT_EQ(mBase->getAttackSpeed(), attacking ? 3 : 1);
        EXPECT_EQ(answer("setReplaySpeed(2)"), "none");
        EXPECT_EQ(reports(), Asserts{"mMode == modePlayer"});
    }
}

// Without a star base the battle events that find it tolerantly log a line and do nothing; the
// others report it.
TEST_F(StarBaseHelperAttackTest, BattleEventsWithoutABase) {
    const struct {
        const char* call;
        const char* answer;
        Base base;
    } cases[] = {
        {"hitHero(0, 10000, 0)", "false", Base::tolerant},
        {"healEffect(10000)", "none", Base::tolerant},
        {"unitTarget(10000, 1, 12)", "false", Base::tolerant},
        {"hitUnit(10000, 50)", "false", Base::strict},
        {"unitAttack(10000)", "false", Base::strict},
        {"setUnitShield(10000, true)", "false", Base::strict},
        {"spawnUnitAll(0, {x = 1, y = 2}, true)", "false", Base::strict},
        {"spawnMercs(0, {x = 1, y = 2})", "false", Base::strict},
        {"spawnHero(0, {x = 1, y = 2})", "false", Base::strict},
        {"defenderSpawn({x = 1, y = 2}, 0, 1, 1)", "false", Base::strict},
        {"onDefenderStartBattle(0, 10000)", "false", Base::strict},
        {"finishBattle('surrender')", "false", Base::strict},
        {"durabilityTower(12, true)", "none", Base::strict},
        {"respawnUnit(10000)", "none", Base::strict},
    };
    enter(none);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        test::LogCapture log;
        EXPECT_EQ(answer(c.call), c.answer) << mLastError;
        if (c.base == Base::tolerant) {
            EXPECT_EQ(reports(), Asserts{});
            EXPECT_TRUE(log.contains("no star base")) << log.text();
        } else {
            EXPECT_EQ(reports(), Asserts{"gStarBase != nullptr"});
        }
    }
    EXPECT_EQ(actions(), "");
}

// Outside the battle the events answer false or nothing and record and send nothing.
TEST_F(StarBaseHelperAttackTest, BattleEventsOutsideTheBattle) {
    const char* const calls[] = {
        "hitUnit(10000, 50)",
        "hitHero(0, 10000, 0)",
        "unitAttack(10000)",
        "unitTarget(10000, 1, 12)",
        "setUnitShield(10000, true)",
        "spawnUnitAll(0, {x = 1, y = 2}, true)",
        "spawnMercs(0, {x = 1, y = 2})",
        "spawnHero(0, {x = 1, y = 2})",
        "defenderSpawn({x = 1, y = 2}, 0, 1, 1)",
        "finishBattle('surrender')",
    };
    for (int mode = own; mode < none; ++mode) {
        enter(Mode(mode));
        for (const char* call : calls) {
            SCOPED_TRACE(std::string(kModeNames[mode]) + ": " + call);
            EXPECT_EQ(helper(call), "false") << mLastError;
        }
        reports();
        EXPECT_EQ(actions(), "") << kModeNames[mode];
        EXPECT_EQ(mBase->getAttackInfo()->getAttackLog().getDataSize(), 0u) << kModeNames[mode];
    }
}

// A battle driven through the facade: spawns, hits and effects, each answer in order, then what
// the attack counts, what its log replays and what went to the server.
TEST_F(StarBaseHelperAttackTest, BattleThroughTheFacade) {
    AttackInfo* info = enterBattle();
    const struct {
        const char* call;
        const char* answer;
        Asserts reports;
    } steps[] = {
        // 10000 and 10001: the own marines; 10002: the daily marine; 10003: a reinforcement.
        {"spawnUnitAll(0, {x = 1, y = 2}, false)", "true", {}},
        {"spawnUnitAll(0, {x = 1, y = 2}, false)", "true", {}},
        {"spawnUnitAll(0, {x = 3, y = 4}, false)", "true", {}},
        {"spawnUnitAll(0, {x = 3, y = 4}, false)", "true", {}},
        {"spawnUnitAll(9, {x = 3, y = 4}, true)", "false", {}},
        {"getArmyType(10002)", "3", {}},
        {"getArmyType(10003)", "1", {}},
        // 10004: a helicopter; 10005: the tank.
        {"spawnMercs(0, {x = 5, y = 6})", "true", {}},
        {"spawnMercs(1, {x = 5, y = 6})",
         "false",
         {"(uint)group < groups.size()", "ug && ug->spawned < ug->count"}},
        {"spawnHero(0, {x = 7, y = 8})", "true", {}},
        {"spawnHero(0, {x = 7, y = 8})", "false", {}},
        // Hits: the percent counts truncated toward zero.
        {"hitUnit(10000, 12.9)", "true", {}},
        {"hitUnit(10000, 0.9)", "true", {}},
        {"hitUnit(10001, 150)", "true", {}},
        {"hitUnit(10001, 10)", "false", {}},
        {"hitUnit(10002, -20)", "true", {}},
        {"hitUnit(10999, 10)", "false", {"(uint)unitIndex < mSpawnedUnits.size()"}},
        {"hitHero(0, 10005, 40)", "true", {}},
        {"hitHero(3, 10005, 40)", "false", {"type < Hero::numTypes"}},
        {"hitHero(0, 10004, 40)", "false", {"heroPtr->isHero", "sup->isHero && !sup->isDefender"}},
        // Events recorded for a known unit.
        {"unitAttack(10000)", "true", {}},
        {"unitAttack(10999)", "false", {"(uint)unitIndex < mSpawnedUnits.size()"}},
        {"unitTarget(10000, 1, 12)", "true", {}},
        {"setUnitShield(10000, true)", "true", {}},
        {"absorbDamageUnit(10000)", "none", {}},
        {"anabiosisUnit(10002)", "none", {}},
        {"reactivityUnit(10002, 0.5)", "none", {}},
        {"healEffect(10000)", "none", {}},
        {"durabilityUnit(10000, true)", "none", {}},
        {"durabilityTower(12, false)", "none", {}},
        {"respawnUnit(10001)", "none", {}},
        {"reversibilityUnit(10002)", "none", {}},
        // 10006: a defender from a pad; 10007: the base's tank entering the battle, from its pad too.
        {"defenderSpawn({x = 0, y = 0}, 1, 1, 1)", "true", {}},
        {"onDefenderStartBattle(0, 10008)", "false", {"Defender UID is not in a valid position!"}},
        {"onDefenderStartBattle(0, 10007)", "true", {}},
        {"hitHero(1, 10006, 0)", "true", {}},
        {"getArmyType(10006)", "0", {}},
        // What the attack counts now.
        {"getUnitNumSpawned(0)", "2", {}},
        {"getAllUnitNumSpawned(0)", "4", {}},
        {"getAddUnitNumSpawned(0)", "2", {}},
        {"getAllUnitNumKilled(0)", "1", {}},
        {"getDailyUnitsCount(1)", "2", {}},
        {"isReinforcementsSpawned()", "true", {}},
        {"isMercenariesSpawned()", "true", {}},
        {"isDailyUnitsSpawned()", "true", {}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.call);
        EXPECT_EQ(answer(s.call), s.answer) << mLastError;
        EXPECT_EQ(reports(), s.reports);
    }
    EXPECT_FLOAT_EQ(info->getSpawnedUnit(10000)->health, 88.0f);
    EXPECT_FLOAT_EQ(info->getSpawnedUnit(10001)->health, 100.0f); // respawned
    EXPECT_FLOAT_EQ(info->getSpawnedUnit(10002)->health, 120.0f);
    EXPECT_FLOAT_EQ(info->getSpawnedUnit(10005)->health, 160.0f);
    EXPECT_EQ(actions(), "unit_spawn(type=1);unit_spawn(type=1);additional_units_spawn(units_type=1);"
                         "additional_units_spawn(units_type=1);hero_clones_spawn(hero_type=1,clone_uid=3);"
                         "hero_damage(hero_type=1,hero_health_percent=40,clone_uid=3)");
    EXPECT_EQ(replayed(info->getAttackLog()),
              (std::vector<std::string>{"onSpawnOwnUnit 0 1 2",       "onSpawnOwnUnit 0 1 2",
                                        "onSpawnDailyUnit 1 3 4",     "onSpawnReinfUnit 0 3 4",
                                        "onSpawnMercUnit 0 5 6",      "onHeroSpawn 0 7 8",
                                        "onUnitDamage 10000 12",      "onUnitDamage 10000 0",
                                        "onUnitDamage 10001 100",     "onUnitDamage 10002 -20",
                                        "onHeroHealth 10005 40",      "onUnitAttack 10000",
                                        "onUnitTarget 10000 1 12",    "onUnitShield 10000 1",
                                        "onUnitAbsorbDamage 10000",   "onUnitAnabiosis 10002",
                                        "onUnitReactivity 10002 0.5", "onHealEffect 10000",
                                        "onUnitDurability 10000 1",   "onTowerDurability 12 0",
                                        "onUnitRespawn 10001",        "onUnitReversibility 10002",
                                        "onHeroSpawnAtPad 1",         "onHeroSpawnAtPad 0",
                                        "onHeroHealth 10006 0",       "onBattleEnd"}));
}

// The percent of a hit is read as a number (a text gets the float converter's warning) and hits
// by its truncation toward zero; a percent that is no number hits by 0.
TEST_F(StarBaseHelperAttackTest, HitPercentsAreTruncated) {
    const struct {
        const char* percent;
        float health;
        bool warned;
    } cases[] = {
        {"12.9", 88.0f, false},   {"-0.9", 100.0f, false}, {"0/0", 100.0f, false},
        {"-12.9", 112.0f, false}, {"99.99", 1.0f, false},  {"'x'", 100.0f, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.percent);
        AttackInfo* info = enterBattle();
        ASSERT_EQ(helper("spawnUnitAll(1, {x = 0, y = 0}, false)"), "true");
        test::LogCapture log;
        EXPECT_EQ(helper(std::string("hitUnit(10000, ") + c.percent + ")"), "true");
        EXPECT_NEAR(info->getSpawnedUnit(10000)->health, c.health, 1e-3f);
        EXPECT_EQ(log.contains("function must return a float"), c.warned) << log.text();
        EXPECT_EQ(reports(), Asserts{});
    }
}

// The battle ends once: a reason the converter refused ends nothing; the end closes the log and
// asks the server to finish, which without a server to ask answers false.
TEST_F(StarBaseHelperAttackTest, FinishBattleEndsTheBattleOnce) {
    AttackInfo* info = enterBattle();
    ASSERT_EQ(helper("spawnUnitAll(1, {x = 0, y = 0}, false)"), "true");
    test::LogCapture log;
    EXPECT_EQ(helper("finishBattle(nil)"), "false");
    EXPECT_TRUE(log.contains("function must return a const char*")) << log.text();
    EXPECT_EQ(helper("getStatus()"), "4");
    EXPECT_EQ(reports(), Asserts{});
    EXPECT_EQ(helper("finishBattle('surrender')"), "false");
    EXPECT_EQ(reports(), Asserts{"!gRequestBaseUrl.empty() && !isStarBaseRequesting()"});
    EXPECT_EQ(helper("getStatus()"), "5");
    EXPECT_EQ(helper("finishBattle('surrender')"), "false");
    EXPECT_EQ(reports(), Asserts{});
    EXPECT_EQ(info->getAttackLog().getStatus(), gameAPI::AttackLog::sFinished);
}

// A forced spawn makes a clone of the first group of the type, which joins its army: the clones
// fill what room the army has left (of 7,056), and past it a forced spawn answers false, leaving
// the group, the spawned units and the log as they were, with one line.
TEST_F(StarBaseHelperAttackTest, ForcedSpawnsStopWhereTheArmyIsFull) {
    AttackInfo* info = enterBattle();
    int room = AttackInfo::kMaxArmyUnits;
    for (int group = 0; group < info->getNumUnitGroups(AttackInfo::atOwn); ++group)
        room -= info->getUnitGroupCount(AttackInfo::atOwn, group);
    const int first = info->getUnitGroupCount(AttackInfo::atOwn, 0);
    ASSERT_TRUE(
        run("function force(n) local made = 0 "
            "for i = 1, n do if StarBaseHelper:spawnUnitAll(0, {x = 1, y = 2}, true) then made = made + 1 "
            "end end return made end"));
    EXPECT_EQ(eval("force(" + std::to_string(room) + ")"), std::to_string(room)) << mLastError;
    EXPECT_EQ(info->getUnitGroupCount(AttackInfo::atOwn, 0), first + room);
    ASSERT_EQ(info->getNumSpawnedUnits(), room);
    const size_t logged = info->getAttackLog().getDataSize();
    test::LogCapture log;
    EXPECT_EQ(eval("force(500)"), "0") << mLastError;
    EXPECT_EQ(log.countOf("holds 7056 units at most"), 1u) << log.text();
    EXPECT_EQ(info->getUnitGroupCount(AttackInfo::atOwn, 0), first + room);
    EXPECT_EQ(info->getNumSpawnedUnits(), room);
    EXPECT_EQ(info->getAttackLog().getDataSize(), logged);
    EXPECT_EQ(reports(), Asserts{});
    // A spawn of the army's own units still waiting is no clone: it goes on.
    EXPECT_EQ(helper("spawnUnitAll(0, {x = 1, y = 2}, false)"), "true");
}

} // namespace star_base_helper_attack_test
