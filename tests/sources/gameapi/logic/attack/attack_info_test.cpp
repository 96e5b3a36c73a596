#include "sources/gameapi/logic/attack/attack_info.h"

#include "native/core/vary.h"
#include "proto/pvp_match.pb.h"
#include "proto/user_actions.pb.h"
#include "sources/gameapi/logic/buildings/building.h"
#include "sources/gameapi/logic/revenge/revenge.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/logic/technology/techs.h"
#include "sources/gameapi/profile/profile.h"
#include "sources/gameplay/game.h"
#include "tests/sources/gameapi/logic/attack/attack_fixture.h"
#include "tests/sources/gameapi/logic/attack/replay_listener_recorder.h"
#include "tests/sources/gameapi/logic/modules/modules_fixture.h"
#include "tests/sources/gameapi/protocol/base_records_builders.h"
#include "tests/sources/gameapi/protocol/profile_records_builders.h"
#include "tests/support/log_capture.h"
#include "tests/support/star_base_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace attack_info_test {

namespace pd = game_logic::profile_data;
using gameAPI::AttackInfo;
using gameAPI::AttackLog;

class AttackInfoTest : public test::AttackFixture {
protected:
    // The base to attack as the stand-in answers the search: the current base, or null.
    gameAPI::StarBase* attackBase() {
        server().queueAnswer(profileAnswer(attackProfile(pd::MODE_ATTACK)));
        EXPECT_TRUE(gameAPI::profile::requestStarBaseForAttack("", false, false, false));
        EXPECT_TRUE(pumpAnswered());
        return gameAPI::profile::getStarBase();
    }
};

TEST_F(AttackInfoTest, AttackFromPreviewToFinishedAgainstTheServer) {
    gameAPI::StarBase* base = attackBase();
    ASSERT_TRUE(base);
    AttackInfo* attack = base->getAttackInfo();
    ASSERT_EQ(attack->getStatus(), AttackInfo::sInited);
    EXPECT_EQ(attack->getSelectedStarPortIndex(), 0);
    EXPECT_EQ(attack->getUnitGroupCount(AttackInfo::atOwn, 0), 2);
    EXPECT_EQ(attack->getTrophiesForStars(1), 5);
    server().reset();

    ASSERT_TRUE(attack->startPreview());
    EXPECT_EQ(attack->getTimerSeconds(), 30.0f);
    ASSERT_TRUE(attack->goToBattle());
    EXPECT_EQ(attack->getStatus(), AttackInfo::sGoingToBattle);
    event::send(AttackInfo::kEventResourcesLoaded, nullptr); // loading done: the start request goes
    ASSERT_TRUE(pumpUntil([&] { return attack->getStatus() == AttackInfo::sBattle; }));
    EXPECT_EQ(attack->getTimerSeconds(), 180.0f);
    EXPECT_EQ(attack->getAttackLog().getStatus(), AttackLog::sRecording);

    EXPECT_TRUE(attack->spawnUnit(AttackInfo::atOwn, 0, {3.5f, 4.0f}, false));
    EXPECT_TRUE(attack->spawnUnit(AttackInfo::atMerc, 0, {5.0f, 6.0f}, false));
    EXPECT_TRUE(attack->unitAttack(10001));
    EXPECT_TRUE(attack->hitUnit(10000, 100));
    EXPECT_EQ(attack->getUnitGroupNumKilled(AttackInfo::atOwn, 0), 1);
    EXPECT_FALSE(attack->hitUnit(10000, 10));                        // dead already
    ASSERT_TRUE(pumpUntil([] { return receivedLog().size() > 0; })); // streamed within a second or so

    ASSERT_TRUE(attack->finishBattle("surrender"));
    EXPECT_EQ(attack->getStatus(), AttackInfo::sFinishing);
    ASSERT_TRUE(pumpUntil([&] { return attack->getStatus() == AttackInfo::sFinished; }));
    EXPECT_EQ(receivedActions(), (std::vector<std::string>{"unit_spawn(type=1)", "merc_spawn"}));
    bool finishSeen = false;
    for (const test::GameRequest& request : server().requests())
        if (request.path.find("/finish") != std::string::npos) {
            finishSeen = true;
            EXPECT_NE(test::describeRequest(request).find("end_reason=surrender"), std::string::npos);
        }
    EXPECT_TRUE(finishSeen);

    // The chunks joined are the whole log: it validates and replays the battle.
    const std::string log = receivedLog();
    EXPECT_EQ(log.size(), attack->getAttackLog().getDataSize());
    EXPECT_EQ(replayed(log),
              (std::vector<std::string>{"onSpawnOwnUnit 0 3 4", "onSpawnMercUnit 0 5 6", "onUnitAttack 10001",
                                        "onUnitDamage 10000 100", "onBattleEnd"}));
    EXPECT_TRUE(takeAsserts().empty());
}

TEST_F(AttackInfoTest, ReplayGoesStraightToBattleAndFollowsTheLog) {
    AttackLog recorder;
    recorder.initRecorder();
    recorder.startRecord(120);
    recorder.update(3.0f);
    recorder.unitAttack(10000);
    recorder.finishRecord();
    pd::ProfileData profile = attackProfile(pd::MODE_REPLAY);
    profile.mutable_replay_mode_data()->set_replay(
        std::string(reinterpret_cast<const char*>(recorder.getData()), recorder.getDataSize()));
    const gameAPI::StarBasePtr baseOwner(new gameAPI::StarBase(&profile));
    gameAPI::StarBase& base = *baseOwner;
    AttackInfo* attack = base.getAttackInfo();
    ASSERT_EQ(attack->getStatus(), AttackInfo::sInited);
    ASSERT_TRUE(attack->startPreview());
    ASSERT_TRUE(attack->goToBattle());
    EXPECT_EQ(attack->getStatus(), AttackInfo::sBattle);
    EXPECT_EQ(attack->getTimerSeconds(), 117.0f);                    // the log's header
    test::RecordingReplayListener listener(&attack->getAttackLog()); // ends the replay as the game's does
    attack->getAttackLog().setReplayListener(&listener);
    attack->getAttackLog().setReplaySpeed(4);
    for (int i = 0; i < 20 && listener.calls.size() < 2; ++i)
        vary::update(0.5f);
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"onUnitAttack 10000", "onBattleEnd"}));
    ASSERT_TRUE(attack->finishBattle("")); // what the game's listener does at the end
    EXPECT_EQ(attack->getStatus(), AttackInfo::sFinished);
    EXPECT_EQ(vary::getTimeScale(AttackLog::kQueue), 1.0f);
    EXPECT_TRUE(takeAsserts().empty());
}

TEST_F(AttackInfoTest, StatusChecks) {
    pd::ProfileData profile = attackProfile(pd::MODE_ATTACK);
    const gameAPI::StarBasePtr baseOwner(new gameAPI::StarBase(&profile));
    gameAPI::StarBase& base = *baseOwner;
    AttackInfo* attack = base.getAttackInfo();
    EXPECT_FALSE(attack->goToBattle());
    EXPECT_FALSE(attack->startBattle());
    EXPECT_FALSE(attack->spawnUnit(AttackInfo::atOwn, 0, {0, 0}, false)); // not in battle
    EXPECT_FALSE(attack->unitAttack(10000));
    EXPECT_FALSE(attack->finishBattle("x"));
    EXPECT_FALSE(attack->initReplay(profile.attack_mode_data(), "x", 1));
    EXPECT_EQ(attack->getStatus(), AttackInfo::sInited);
    EXPECT_FALSE(attack->setStatus(AttackInfo::sInited));
    EXPECT_EQ(takeAsserts(),
              (std::vector<std::string>{"mStatus == sPreview", "mStatus == sGoingToBattle",
                                        "mStarBase && mStarBase->getMode() == StarBase::modeReplay"}));

    pd::ProfileData own = test::ProfileBuilder(pd::MODE_OWN).build();
    const gameAPI::StarBasePtr ownBaseOwner(new gameAPI::StarBase(&own));
    gameAPI::StarBase& ownBase = *ownBaseOwner;
    EXPECT_FALSE(ownBase.getAttackInfo()->isValid());
    EXPECT_EQ(ownBase.getAttackInfo()->getStatus(), AttackInfo::sInvalid);
}

// The default start port by capacities, with and without empty ports allowed.
TEST_F(AttackInfoTest, StartPortChoice) {
    const struct {
        std::vector<int> capacities;
        bool allowEmpty;
        int chosen;
    } cases[] = {
        {{0, 5, 5}, false, 1}, {{0, 5, 5}, true, 2}, {{0, 0}, false, -1}, {{0, 0}, true, 1}, {{}, true, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.capacities) + (c.allowEmpty ? " empty allowed" : ""));
        AttackInfo::resetLastStarPort();
        pd::ProfileData profile = attackProfile(pd::MODE_ATTACK);
        pd::AttackModeData* data = profile.mutable_attack_mode_data();
        data->clear_star_ports();
        data->clear_units();
        for (size_t i = 0; i < c.capacities.size(); ++i) {
            auto* port = data->add_star_ports();
            port->set_star_port_uid(uint32_t(20 + i));
            port->set_units_capacity(uint32_t(c.capacities[i]));
        }
        data->set_allow_empty_star_ports(c.allowEmpty);
        const gameAPI::StarBasePtr baseOwner(new gameAPI::StarBase(&profile));
        gameAPI::StarBase& base = *baseOwner;
        EXPECT_EQ(base.getAttackInfo()->getSelectedStarPortIndex(), c.chosen);
    }
    EXPECT_EQ(takeAsserts(), std::vector<std::string>{});
}

TEST_F(AttackInfoTest, LootWithBonusesKeepsExactProducts) {
    pd::ProfileData profile = attackProfile(pd::MODE_ATTACK);
    const gameAPI::StarBasePtr baseOwner(new gameAPI::StarBase(&profile));
    gameAPI::StarBase& base = *baseOwner;
    AttackInfo* attack = base.getAttackInfo();
    attack->setStatus(AttackInfo::sBattle);
    EXPECT_TRUE(attack->addAvailableResource(0, 50));
    EXPECT_TRUE(attack->lootResource(nullptr, 0, 70));
    EXPECT_EQ(attack->getAvailableResource(0), 0);
    EXPECT_EQ(attack->getLootedResource(0), 70);
    EXPECT_TRUE(attack->lootResource(nullptr, 2, 100));
    EXPECT_EQ(attack->getLootedResourceWithBonuses(2), 100);
    EXPECT_FALSE(attack->lootResource(nullptr, 3, 1));
    EXPECT_EQ(takeAsserts(), std::vector<std::string>{"resourceType < numResourceTypes && count > 0"});
}

// The handler told that the attack finished loading releases the base: no battle starts on it.
TEST_F(AttackInfoTest, ABattleDoesNotStartOnABaseTheLoadingHandlerReleased) {
    gameAPI::StarBase* base = attackBase();
    ASSERT_TRUE(base);
    AttackInfo* attack = base->getAttackInfo();
    ASSERT_TRUE(attack->startPreview());
    attack->setStatus(AttackInfo::sGoingToBattle);
    lua_State* L = luaKiv::getLuaState();
    lua_register(L, "releaseBase", [](lua_State*) {
        gameAPI::profile::releaseStarBase();
        return 0;
    });
    ASSERT_EQ(luaL_dostring(
                  L, "loaded = 0\n"
                     "handler = {onLoadingAttackFinish = function() loaded = loaded + 1 releaseBase() end}"),
              0);
    base->setEventHandler(test::makeScriptHandler("handler"));
    EXPECT_FALSE(attack->startBattle());
    EXPECT_EQ(gameAPI::profile::getStarBase(), nullptr);
    lua_getglobal(L, "loaded");
    EXPECT_EQ(lua_tointeger(L, -1), 1);
    lua_pop(L, 1);
    takeAsserts();
}

// The battle timer's handler releases the base: the tick, the battle's start or its end that told
// it takes it no further (the sanitizer build catches a read of the released base).
TEST_F(AttackInfoTest, TheTimersHandlerReleasingTheBaseEndsTheStepThatToldIt) {
    const auto preview = [](AttackInfo* attack) { ASSERT_TRUE(attack->startPreview()); };
    const auto loading = [](AttackInfo* attack) {
        ASSERT_TRUE(attack->startPreview());
        attack->setStatus(AttackInfo::sGoingToBattle);
    };
    const auto battle = [loading](AttackInfo* attack) {
        loading(attack);
        ASSERT_TRUE(attack->startBattle());
    };
    const struct {
        const char* name;
        std::function<void(AttackInfo*)> ready, call;
    } cases[] = {
        {"a preview's tick", preview, [](AttackInfo* attack) { attack->update(1.0f); }},
        {"the battle's start", loading, [](AttackInfo* attack) { EXPECT_FALSE(attack->startBattle()); }},
        {"a battle's tick", battle, [](AttackInfo* attack) { attack->update(1.0f); }},
        {"the battle's end", battle,
         [](AttackInfo* attack) { EXPECT_FALSE(attack->finishBattle("surrender")); }},
    };
    lua_State* L = luaKiv::getLuaState();
    lua_register(L, "releaseBase", [](lua_State*) {
        gameAPI::profile::releaseStarBase();
        return 0;
    });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gameAPI::StarBase* base = attackBase();
        ASSERT_TRUE(base);
        AttackInfo* attack = base->getAttackInfo();
        c.ready(attack);
        ASSERT_EQ(luaL_dostring(L, "ticks = 0\n"
                                   "handler = {onBattleTimerSecondsChanged = function() "
                                   "ticks = ticks + 1 releaseBase() end}"),
                  0);
        base->setEventHandler(test::makeScriptHandler("handler"));
        c.call(attack);
        EXPECT_EQ(gameAPI::profile::getStarBase(), nullptr);
        lua_getglobal(L, "ticks");
        EXPECT_EQ(lua_tointeger(L, -1), 1);
        lua_pop(L, 1);
        takeAsserts();
    }
}

} // namespace attack_info_test

namespace attack_info_test {

// A battle in a window of 60 s that runs out reports 60 s, not the configured 180.
TEST_F(AttackInfoTest, BattleTimeCountsFromTheTimersLimit) {
    const struct {
        uint32_t from, to;
        float played;
        int battleTime;
    } cases[] = {{100, 160, 61.0f, 60}, {0, 0, 12.7f, 13}, {160, 100, 200.0f, 180}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.to);
        pd::ProfileData profile = attackProfile(pd::MODE_ATTACK);
        profile.mutable_attack_mode_data()->set_battle_start_time(c.from);
        profile.mutable_attack_mode_data()->set_battle_end_time(c.to);
        const gameAPI::StarBasePtr baseOwner(new gameAPI::StarBase(&profile));
        gameAPI::StarBase& base = *baseOwner;
        AttackInfo* attack = base.getAttackInfo();
        attack->startPreview();
        attack->setStatus(AttackInfo::sGoingToBattle);
        ASSERT_TRUE(attack->startBattle());
        EXPECT_EQ(attack->getTimerSeconds(), float(c.to > c.from && c.from > 0 ? c.to - c.from : 180));
        for (float t = 0; t < c.played && attack->inBattle(); t += 0.1f)
            attack->update(0.1f);
        if (attack->inBattle()) attack->finishBattle("surrender"); // no profile base: the request fails
        EXPECT_EQ(attack->getBattleTime(), c.battleTime);
        EXPECT_EQ(attack->getStatus(), AttackInfo::sFinishing);
        takeAsserts();
    }
}

// While the revenge feature is in its tutorial the battle does not end on time.
TEST_F(AttackInfoTest, TheRevengeTutorialKeepsTheBattleGoing) {
    struct ResetRevenge {
        ~ResetRevenge() { gameAPI::Revenge::resetClassState(); }
    } resetRevenge;
    {
        test::ProfileBuilder builder(pd::MODE_OWN);
        builder.unlock(game_logic::unlocks::REVENGE, game_logic::unlocks::TUTORIAL);
        builder.edit().mutable_revenge()->set_is_active(true);
        pd::ProfileData own = builder.build();
        const gameAPI::StarBasePtr base(new gameAPI::StarBase(&own));
    }
    ASSERT_TRUE(gameAPI::Revenge::isTutorial());
    pd::ProfileData profile = attackProfile(pd::MODE_ATTACK);
    const gameAPI::StarBasePtr baseOwner(new gameAPI::StarBase(&profile));
    gameAPI::StarBase& base = *baseOwner;
    AttackInfo* attack = base.getAttackInfo();
    attack->startPreview();
    attack->setStatus(AttackInfo::sGoingToBattle);
    ASSERT_TRUE(attack->startBattle());
    for (int i = 0; i < 2000; ++i)
        attack->update(0.1f);
    EXPECT_EQ(attack->getStatus(), AttackInfo::sBattle);
    gameAPI::Revenge::resetClassState(); // the tutorial is over: the next update ends the battle
    attack->update(0.1f);
    EXPECT_EQ(attack->getStatus(), AttackInfo::sFinishing);
    takeAsserts();
}

TEST_F(AttackInfoTest, UnfinishedLoadingStartsNothing) {
    pd::ProfileData profile = attackProfile(pd::MODE_ATTACK);
    const gameAPI::StarBasePtr baseOwner(new gameAPI::StarBase(&profile));
    gameAPI::StarBase& base = *baseOwner;
    AttackInfo* attack = base.getAttackInfo();
    attack->startPreview();
    attack->goToBattle();
    event::send(AttackInfo::kEventAttackStarted, nullptr); // not listened to before loading ends
    int cutShort = 1;
    event::send(AttackInfo::kEventResourcesLoaded, &cutShort);
    EXPECT_EQ(attack->getStatus(), AttackInfo::sGoingToBattle);
    EXPECT_EQ(server().requestCount(), 0u);
    EXPECT_TRUE(takeAsserts().empty());
}

} // namespace attack_info_test

namespace attack_info_test {

// Bytes count as sent only once the action protocol queued them.
TEST_F(AttackInfoTest, UnqueuedBytesGoWithTheNextSend) {
    gameAPI::protocol::init(gameAPI::profile::modeOwn, false, "apply_actions", 1000, 1);
    AttackLog log;
    log.initRecorder();
    log.startRecord(100);
    log.unitAttack(1);
    log.update(1.5f); // outside an attack the protocol drops the chunk
    EXPECT_EQ(log.getSentBytes(), 0u);
    gameAPI::protocol::reset();
    gameAPI::protocol::init(gameAPI::profile::modeAttack, false, "apply_actions", 1000, 1);
    log.update(0.1f); // the send timer kept running
    EXPECT_EQ(log.getSentBytes(), log.getDataSize());
    log.unitAttack(2);
    log.finishRecord();
    // The chunks reach the stand-in in order; joined they are the log.
    const std::string whole(reinterpret_cast<const char*>(log.getData()), log.getDataSize());
    EXPECT_TRUE(pumpUntil([&] { return receivedLog().size() >= whole.size(); }));
    EXPECT_EQ(receivedLog(), whole);
    EXPECT_EQ(log.getSentBytes(), log.getDataSize());
    gameAPI::protocol::reset();
}

// The end records and the trailer that the protocol refuses at the finish go with a later update.
TEST_F(AttackInfoTest, TheTrailerRefusedAtTheFinishGoesLater) {
    gameAPI::protocol::init(gameAPI::profile::modeAttack, false, "apply_actions", 1000, 1);
    AttackLog log;
    log.initRecorder();
    log.startRecord(100);
    log.unitAttack(1);
    log.update(1.5f);
    const uint32_t streamed = log.getSentBytes();
    EXPECT_EQ(streamed, log.getDataSize());
    gameAPI::protocol::setActionsDisabled(true);
    log.unitAttack(2);
    ASSERT_TRUE(log.finishRecord());
    EXPECT_EQ(log.getSentBytes(), streamed);
    log.update(0.1f); // still refused: kept
    EXPECT_EQ(log.getSentBytes(), streamed);
    gameAPI::protocol::setActionsDisabled(false);
    log.update(0.1f);
    EXPECT_EQ(log.getSentBytes(), log.getDataSize());
    const std::string whole(reinterpret_cast<const char*>(log.getData()), log.getDataSize());
    EXPECT_TRUE(pumpUntil([&] { return receivedLog().size() >= whole.size(); }));
    EXPECT_EQ(receivedLog(), whole);
    gameAPI::protocol::reset();
}

// An answer's army is read until it is full: the groups beyond the cap are passed over with one
// log line, however many there are, and whatever they hold.
TEST_F(AttackInfoTest, AnAnswersArmyIsReadUntilItIsFull) {
    constexpr int kCap = AttackInfo::kMaxArmyUnits;
    pd::ProfileData profile = attackProfile(pd::MODE_ATTACK);
    pd::AttackModeData* data = profile.mutable_attack_mode_data();
    data->clear_mercenaries();
    for (int i = 0; i < kCap + 3; ++i) {
        auto* merc = data->add_mercenaries();
        merc->set_type(game_logic::units::SPACE_MARINE);
        merc->set_count(i < kCap ? 1 : 5);
        merc->set_level(i == kCap + 1 ? 99 : 0); // beyond the cap even a bad group is not read
    }
    const test::LogCapture log;
    const gameAPI::StarBasePtr baseOwner(new gameAPI::StarBase(&profile));
    AttackInfo* attack = baseOwner->getAttackInfo();
    EXPECT_TRUE(attack->isValid());
    EXPECT_EQ(attack->getNumUnitGroups(AttackInfo::atMerc), kCap);
    EXPECT_TRUE(attack->isArmyFull(AttackInfo::atMerc));
    EXPECT_FALSE(attack->isArmyFull(AttackInfo::atReinf));
    EXPECT_EQ(log.countOf("units at most"), 1u);
    EXPECT_TRUE(takeAsserts().empty());
    EXPECT_TRUE(attack->addUnitGroup(AttackInfo::atMerc, 0, 1, 1, -1));
    EXPECT_TRUE(attack->addUnitGroup(AttackInfo::atMerc, 0, 1, 1, -1));
    EXPECT_EQ(attack->getNumUnitGroups(AttackInfo::atMerc), kCap);
    EXPECT_EQ(log.countOf("units at most"), 1u);
}

// An answer's technologies are summed as groups join: at the cap all are kept; beyond it a group
// is cut to what is left, the rest is not read (a bad group there raises nothing), with one line.
TEST_F(AttackInfoTest, AnAnswersTechnologiesAreReadUntilTheyAreFull) {
    constexpr int kCap = AttackInfo::kMaxArmyTechUses;
    const struct Case {
        const char* name;
        std::vector<std::pair<int, int>> groups; // (count, how many such groups)
        int keptGroups;
        int lastCount;
        size_t logLines;
    } cases[] = {
        {"groups of one up to the cap", {{1, kCap}}, kCap, 1, 0},
        {"groups of one, one above the cap, then a bad one", {{1, kCap + 1}, {-1, 1}}, kCap, 1, 1},
        {"one group one above the cap", {{kCap + 1, 1}}, 1, kCap, 1},
        {"a group that the cap cuts", {{kCap - 1, 1}, {5, 1}, {1, 1}}, 2, 1, 1},
    };
    // The rocket strike of one level: level 99 is past its top.
    install(gameAPI::techs::kTechnologiesConfig).addArray("rocket_strike").addDict(nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pd::ProfileData profile = attackProfile(pd::MODE_ATTACK);
        pd::AttackModeData* data = profile.mutable_attack_mode_data();
        data->clear_technologies();
        for (const auto& [count, times] : c.groups)
            for (int i = 0; i < times; ++i) {
                auto* tech = data->add_technologies();
                tech->set_type(game_logic::technology::ROCKET_STRIKE);
                tech->set_count(count < 0 ? 1 : uint32_t(count));
                tech->set_level(count < 0 ? 99 : 0);
            }
        const test::LogCapture log;
        const gameAPI::StarBasePtr baseOwner(new gameAPI::StarBase(&profile));
        AttackInfo* attack = baseOwner->getAttackInfo();
        EXPECT_TRUE(attack->isValid());
        ASSERT_EQ(attack->getNumTechGroups(AttackInfo::atOwn), c.keptGroups);
        EXPECT_EQ(attack->getTechGroup(AttackInfo::atOwn, c.keptGroups - 1)->count, c.lastCount);
        EXPECT_TRUE(attack->isTechFull(AttackInfo::atOwn));
        EXPECT_EQ(log.countOf("technology uses at most"), c.logLines);
        EXPECT_TRUE(takeAsserts().empty());
        // A full army takes no more, and says so no more.
        EXPECT_TRUE(attack->addTechGroup(AttackInfo::atOwn, 0, 0, 1));
        EXPECT_EQ(attack->getNumTechGroups(AttackInfo::atOwn), c.keptGroups);
        EXPECT_EQ(log.countOf("technology uses at most"), std::max<size_t>(c.logLines, 1));
    }
}

} // namespace attack_info_test

namespace attack_info_test {

namespace gh = game_logic::heroes;
using gameAPI::Hero;

// Heroes of 400 health at level 1, grade 1 (300 + 100), for the attacker and the defended base.
class AttackHeroesTest : public AttackInfoTest {
protected:
    void SetUp() override {
        AttackInfoTest::SetUp();
        config::get(config::getIndexByName("attack"))
            .addDict("resource_loot_percent")
            .addInt(gameAPI::Building::getTypeName(gameAPI::Building::btHeadquarters), 10);
        mHeroes = installHeroes();
    }
    void TearDown() override {
        gameAPI::protocol::reset();
        AttackInfoTest::TearDown();
    }
    // The attacker brings tanks with clone uids 0 and 2, a killer clone 5 and a healer in repair;
    // the defended base's headquarters holds a tank.
    static pd::ProfileData heroesProfile(pd::ModeType mode) {
        pd::ProfileData profile = attackProfile(mode);
        profile.mutable_star_base()->MergeFrom(test::ProfileBuilder(mode)
                                                   .building(kHQ, gameAPI::Building::btHeadquarters, 2)
                                                   .build()
                                                   .star_base());
        for (auto& build : *profile.mutable_star_base()->mutable_builds())
            if (build.uid() == kHQ) *build.add_heroes() = hero(gh::HERO_TYPE_TANK, {});
        pd::AttackModeData* data = profile.mutable_attack_mode_data();
        *data->add_heroes() = hero(gh::HERO_TYPE_TANK, {0, 2});
        *data->add_heroes() = hero(gh::HERO_TYPE_KILLER, {5});
        gh::Hero healer = hero(gh::HERO_TYPE_HEALER, {7});
        healer.mutable_clones(0)->set_repair_finish_time(uint32_t(kServerNow + 100));
        *data->add_heroes() = healer;
        return profile;
    }
    static gh::Hero hero(gh::HeroType type, const std::vector<uint32_t>& clones) {
        gh::Hero record;
        record.set_type(type);
        record.set_level(1);
        record.set_grade(1);
        for (uint32_t uid : clones)
            record.add_clones()->set_clone_uid(uid);
        return record;
    }
    static void enterBattle(AttackInfo* attack) {
        ASSERT_TRUE(attack->startPreview());
        attack->setStatus(AttackInfo::sGoingToBattle);
        ASSERT_TRUE(attack->startBattle());
    }
    // The attack actions the stand-in received once the pending ones were sent.
    std::vector<std::string> sentActions(size_t expected) {
        gameAPI::protocol::reset();
        pumpUntil([&] { return receivedActions().size() >= expected; }, expected ? 10 : 1);
        return receivedActions();
    }
    static constexpr uint32_t kHQ = 900;
    plist::Elem mHeroes;
};

TEST_F(AttackHeroesTest, AttackerHeroesSpawnAndReportDamage) {
    mHeroes.addInt("max_heroes_in_battle", 2);
    gameAPI::protocol::init(gameAPI::profile::modeAttack, false, "apply_actions", 100000, 1);
    pd::ProfileData profile = heroesProfile(pd::MODE_ATTACK);
    const gameAPI::StarBasePtr baseOwner(new gameAPI::StarBase(&profile));
    gameAPI::StarBase& base = *baseOwner;
    AttackInfo* attack = base.getAttackInfo();
    ASSERT_EQ(attack->getStatus(), AttackInfo::sInited);
    EXPECT_EQ(attack->getNumHeroes(), 3); // the healer in repair stays at home
    EXPECT_EQ(attack->getNumHeroesByType(Hero::tank), 2);
    EXPECT_EQ(attack->getHeroLevelByType(Hero::killer), 1);
    EXPECT_EQ(attack->getHeroGradeByType(Hero::healer), -1);
    EXPECT_EQ(attack->getHeroByID(2), attack->getHeroByType(Hero::killer));
    const int available[] = {2, 1, 0, 0};
    for (int type = 0; type <= Hero::numTypes; ++type)
        EXPECT_EQ(attack->getAvailableHeroesSizeByType(type), available[type]) << type;
    EXPECT_EQ(attack->getHeroCounter(Hero::tank)->total, 2);
    EXPECT_FALSE(attack->spawnHero(Hero::tank, {1, 2})); // not in battle

    enterBattle(attack);
    EXPECT_FALSE(attack->canSpawnHero(Hero::healer));
    EXPECT_TRUE(attack->spawnHero(Hero::tank, {1, 2}));    // 10000, clone 0
    EXPECT_TRUE(attack->spawnHero(Hero::killer, {-3, 4})); // 10001, clone 5
    EXPECT_FALSE(attack->canSpawnHero(Hero::tank));        // two on the field
    EXPECT_TRUE(attack->hitHero(Hero::tank, 10000, 50));
    EXPECT_EQ(attack->getSpawnedUnit(10000)->health, 200.0f);
    EXPECT_TRUE(attack->hitHero(Hero::tank, 10000, 50)); // the percent is what remains
    EXPECT_EQ(attack->getSpawnedUnit(10000)->health, 200.0f);
    EXPECT_TRUE(attack->hitHero(Hero::killer, 10001, 0));
    EXPECT_EQ(attack->getHeroCounter(Hero::killer)->dead, 1);
    EXPECT_EQ(attack->getHeroCounter(Hero::killer)->inBattle, 0);
    EXPECT_FALSE(attack->hitHero(Hero::killer, 10001, 10)); // dead: nothing recorded or sent
    EXPECT_TRUE(attack->canSpawnHero(Hero::tank));
    EXPECT_TRUE(attack->spawnHero(Hero::tank, {5, 6})); // 10002, clone 2
    EXPECT_EQ(attack->getSpawnedUnit(10002)->cloneUID, 2);
    EXPECT_EQ(attack->getAvailableHeroesSizeByType(Hero::tank), 0);
    EXPECT_TRUE(attack->hitHero(Hero::tank, 10002, 40));
    EXPECT_FALSE(attack->spawnHero(Hero::killer, {0, 0})); // none left
    EXPECT_TRUE(takeAsserts().empty());

    EXPECT_EQ(replayed(attack->getAttackLog()),
              (std::vector<std::string>{"onHeroSpawn 0 1 2", "onHeroSpawn 1 -3 4", "onHeroHealth 10000 50",
                                        "onHeroHealth 10000 50", "onHeroHealth 10001 0", "onHeroSpawn 0 5 6",
                                        "onHeroHealth 10002 40", "onBattleEnd"}));
    // A hero that is no clone (uid 0) reports its damage with two parameters, a clone with three.
    EXPECT_EQ(sentActions(7),
              (std::vector<std::string>{"hero_clones_spawn(hero_type=1,clone_uid=0)",
                                        "hero_clones_spawn(hero_type=2,clone_uid=5)",
                                        "hero_damage(hero_type=1,hero_health_percent=50)",
                                        "hero_damage(hero_type=1,hero_health_percent=50)",
                                        "hero_damage(hero_type=2,hero_health_percent=0,clone_uid=5)",
                                        "hero_clones_spawn(hero_type=1,clone_uid=2)",
                                        "hero_damage(hero_type=1,hero_health_percent=40,clone_uid=2)"}));
}

// The attack answer's hero records add at most kMaxLoadedHeroesPerType heroes of a type, split
// over records or clones, and the counters follow what was kept.
TEST_F(AttackHeroesTest, AnAttackAnswerAddsNoMoreHeroesOfATypeThanTheCap) {
    constexpr int kCap = gameAPI::HeroesInventory::kMaxLoadedHeroesPerType;
    pd::ProfileData profile = attackProfile(pd::MODE_ATTACK);
    pd::AttackModeData* data = profile.mutable_attack_mode_data();
    std::vector<uint32_t> uids;
    for (int i = 0; i <= kCap; ++i)
        uids.push_back(uint32_t(i));
    *data->add_heroes() = hero(gh::HERO_TYPE_TANK, uids);
    for (int i = 0; i <= kCap; ++i)
        *data->add_heroes() = hero(gh::HERO_TYPE_KILLER, {});
    const test::LogCapture log;
    const gameAPI::StarBasePtr baseOwner(new gameAPI::StarBase(&profile));
    AttackInfo* attack = baseOwner->getAttackInfo();
    EXPECT_EQ(attack->getNumHeroes(), 2 * kCap);
    for (int type : {int(Hero::tank), int(Hero::killer)}) {
        SCOPED_TRACE(type);
        EXPECT_EQ(attack->getNumHeroesByType(type), kCap);
        EXPECT_EQ(attack->getAvailableHeroesSizeByType(type), kCap);
        EXPECT_EQ(attack->getHeroCounter(type)->total, kCap);
    }
    EXPECT_EQ(log.countOf("are loaded up to"), 2u);
}

// The limit of heroes on the field as the config gives it; a replay has none.
TEST_F(AttackHeroesTest, HeroLimitByConfigAndMode) {
    const struct {
        const char* name;
        int limit; // -1: key missing, -2: a text
        pd::ModeType mode;
        bool canSpawn;
    } cases[] = {
        {"key missing", -1, pd::MODE_ATTACK, false},
        {"a text counts as 10", -2, pd::MODE_ATTACK, true},
        {"limit 1", 1, pd::MODE_ATTACK, true},
        {"limit 0", 0, pd::MODE_ATTACK, false},
        {"replay, key missing", -1, pd::MODE_REPLAY, true},
    };
    AttackLog recorder;
    recorder.initRecorder();
    recorder.startRecord(120);
    recorder.finishRecord();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mHeroes.removeElement("max_heroes_in_battle");
        if (c.limit >= 0) mHeroes.addInt("max_heroes_in_battle", c.limit);
        if (c.limit == -2) mHeroes.addString("max_heroes_in_battle", "many");
        pd::ProfileData profile = heroesProfile(c.mode);
        profile.mutable_replay_mode_data()->set_replay(
            std::string(reinterpret_cast<const char*>(recorder.getData()), recorder.getDataSize()));
        const gameAPI::StarBasePtr baseOwner(new gameAPI::StarBase(&profile));
        gameAPI::StarBase& base = *baseOwner;
        AttackInfo* attack = base.getAttackInfo();
        EXPECT_EQ(attack->canSpawnHero(Hero::tank), c.canSpawn);
        EXPECT_FALSE(attack->canSpawnHero(Hero::numTypes));
        EXPECT_EQ(takeAsserts(), std::vector<std::string>{"type < Hero::numTypes"});
    }
}

// In a replay a hero spawn sends nothing and records nothing; the counters and the table change.
TEST_F(AttackHeroesTest, ReplaySpawnsWithoutActions) {
    gameAPI::protocol::init(gameAPI::profile::modeReplay, false, "apply_actions", 100000, 1);
    AttackLog recorder;
    recorder.initRecorder();
    recorder.startRecord(120);
    recorder.finishRecord();
    pd::ProfileData profile = heroesProfile(pd::MODE_REPLAY);
    profile.mutable_replay_mode_data()->set_replay(
        std::string(reinterpret_cast<const char*>(recorder.getData()), recorder.getDataSize()));
    const gameAPI::StarBasePtr baseOwner(new gameAPI::StarBase(&profile));
    gameAPI::StarBase& base = *baseOwner;
    AttackInfo* attack = base.getAttackInfo();
    ASSERT_TRUE(attack->startPreview());
    ASSERT_TRUE(attack->goToBattle());
    ASSERT_EQ(attack->getStatus(), AttackInfo::sBattle);
    EXPECT_TRUE(attack->spawnHero(Hero::killer, {0, 0}));
    EXPECT_EQ(attack->getNumSpawnedUnits(), 1);
    EXPECT_EQ(attack->getHeroCounter(Hero::killer)->inBattle, 1);
    EXPECT_EQ(attack->getAvailableHeroesSizeByType(Hero::killer), 0);
    EXPECT_TRUE(attack->getHeroByType(Hero::killer)->isSpawnedInAttack());
    EXPECT_EQ(sentActions(0), std::vector<std::string>{});
    EXPECT_TRUE(takeAsserts().empty());
}

// A defender joins only from a pad the battle's scene holds for its hero type, which is where its
// replay spawns it again: elsewhere it is refused with one line and writes no record. One at the
// start writes the same pad spawn as one sent later, which is what its replay plays; each one the
// pad counts, as its replayed spawn counts it.
int gTankPadSpawns = 0;
bool onlyATanksPad(AttackInfo::SceneAsk ask, int id) {
    switch (ask) {
    case AttackInfo::SceneAsk::padOfHeroType:
        return id == Hero::tank;
    case AttackInfo::SceneAsk::padSpawned:
        gTankPadSpawns += id == Hero::tank ? 1 : 0;
        return id == Hero::tank;
    default: // no hero, unit or building is on this scene
        return false;
    }
}
TEST_F(AttackHeroesTest, ADefenderJoinsOnlyFromAPadItsReplayFinds) {
    gameAPI::protocol::init(gameAPI::profile::modeAttack, false, "apply_actions", 100000, 1);
    pd::ProfileData profile = heroesProfile(pd::MODE_ATTACK);
    const gameAPI::StarBasePtr baseOwner(new gameAPI::StarBase(&profile));
    AttackInfo* attack = baseOwner->getAttackInfo();
    AttackInfo::setSceneHook(&onlyATanksPad);
    gTankPadSpawns = 0;
    EXPECT_FALSE(attack->onDefenderStartBattle(Hero::tank, 10000)); // before the fight
    enterBattle(attack);
    takeAsserts();
    const struct {
        bool spawn; // defenderSpawn, else onDefenderStartBattle
        int heroType;
        bool joins;
    } calls[] = {{true, Hero::killer, false},
                 {false, Hero::killer, false},
                 {false, Hero::tank, true},
                 {true, Hero::tank, true}};
    int units = 0;
    for (const auto& c : calls) {
        SCOPED_TRACE(std::to_string(c.spawn) + " " + std::to_string(c.heroType));
        const uint32_t logged = attack->getAttackLog().getDataSize();
        test::LogCapture lines;
        const bool joined = c.spawn ? attack->defenderSpawn({0, 0}, c.heroType, 1, 1)
                                    : attack->onDefenderStartBattle(c.heroType, 10000 + units);
        EXPECT_EQ(joined, c.joins);
        units += joined ? 1 : 0;
        EXPECT_EQ(attack->getNumSpawnedUnits(), units);
        EXPECT_EQ(lines.countOf("the battle's scene has no pad of its type"), c.joins ? 0u : 1u)
            << lines.text();
        if (!c.joins) {
            EXPECT_EQ(attack->getAttackLog().getDataSize(), logged);
        }
    }
    AttackInfo::setSceneHook(nullptr);
    EXPECT_EQ(gTankPadSpawns, 2);
    EXPECT_TRUE(takeAsserts().empty());
    EXPECT_EQ(replayed(attack->getAttackLog()),
              (std::vector<std::string>{"onHeroSpawnAtPad 0", "onHeroSpawnAtPad 0", "onBattleEnd"}));
}

// In a replay the log's pad spawns give the defenders: a defender at the start adds none of its
// own, with one line.
TEST_F(AttackHeroesTest, AReplaysDefenderComesFromItsLogAlone) {
    gameAPI::protocol::init(gameAPI::profile::modeReplay, false, "apply_actions", 100000, 1);
    AttackLog recorder;
    recorder.initRecorder();
    recorder.startRecord(120);
    recorder.finishRecord();
    pd::ProfileData profile = heroesProfile(pd::MODE_REPLAY);
    profile.mutable_replay_mode_data()->set_replay(
        std::string(reinterpret_cast<const char*>(recorder.getData()), recorder.getDataSize()));
    const gameAPI::StarBasePtr baseOwner(new gameAPI::StarBase(&profile));
    AttackInfo* attack = baseOwner->getAttackInfo();
    ASSERT_TRUE(attack->startPreview());
    ASSERT_TRUE(attack->goToBattle());
    ASSERT_EQ(attack->getStatus(), AttackInfo::sBattle);
    const test::LogCapture lines;
    EXPECT_FALSE(attack->onDefenderStartBattle(Hero::tank, 10000));
    EXPECT_EQ(attack->getNumSpawnedUnits(), 0);
    EXPECT_EQ(lines.countOf("at the start is refused in a replay"), 1u) << lines.text();
    EXPECT_TRUE(attack->defenderSpawn({0, 0}, Hero::tank, 1, 1)); // as the log's pad spawn plays it
    EXPECT_EQ(attack->getNumSpawnedUnits(), 1);
    EXPECT_TRUE(attack->isDefenderHero(10000));
    EXPECT_TRUE(takeAsserts().empty());
}

// A hero's, a unit's or a tower's record is recorded only for an id whose logic the scene holds
// (its replay looks it up), a heal effect for a unit or else a building, and a technology's action
// or buff only once the attacker used a technology: elsewhere each is refused with one line and
// writes no record. The scene holds hero and unit 10000 (not 10001) and building 21.
bool aSmallScene(AttackInfo::SceneAsk ask, int id) {
    using Ask = AttackInfo::SceneAsk;
    switch (ask) {
    case Ask::heroOfId:
    case Ask::unitOfId:
        return id == 10000;
    case Ask::buildingOfUid:
        return id == 21;
    case Ask::unitOrBuildingOfId:
        return id == 10000 || id == 21;
    default:
        return false;
    }
}
TEST_F(AttackHeroesTest, AHerosOrATechnologysRecordGoesOnlyWhereItsReplayFindsIt) {
    mHeroes.addInt("max_heroes_in_battle", 2);
    gameAPI::protocol::init(gameAPI::profile::modeAttack, false, "apply_actions", 100000, 1);
    install(gameAPI::techs::kTechnologiesConfig).addArray("rocket_strike").addDict(nullptr);
    pd::ProfileData profile = heroesProfile(pd::MODE_ATTACK);
    auto* tech = profile.mutable_attack_mode_data()->add_technologies();
    tech->set_type(game_logic::technology::ROCKET_STRIKE);
    tech->set_count(1);
    tech->set_level(0);
    const gameAPI::StarBasePtr baseOwner(new gameAPI::StarBase(&profile));
    AttackInfo* attack = baseOwner->getAttackInfo();
    enterBattle(attack);
    takeAsserts();
    AttackInfo::setSceneHook(&aSmallScene);
    constexpr const char* kNoUnit = "A unit's record is refused: the battle's scene has no unit 10001";
    constexpr const char* kNoTower = "A tower's record is refused: the battle's scene has no building 22";
    const struct {
        const char* name;
        std::optional<bool> (*call)(AttackInfo&); // what the row returns; none for a void row
        bool goes;
        const char* line;
    } calls[] = {
        // Units 10000 and 10001 land; the scene holds the first one's logic only.
        {"the tank lands",
         [](AttackInfo& a) -> std::optional<bool> {
             return a.spawnHero(Hero::tank, {1, 2});
         },
         true, nullptr},
        {"the killer lands",
         [](AttackInfo& a) -> std::optional<bool> {
             return a.spawnHero(Hero::killer, {3, 4});
         },
         true, nullptr},
        {"a hit, gone", [](AttackInfo& a) -> std::optional<bool> { return a.hitUnit(10001, 10); }, false,
         kNoUnit},
        {"a hit", [](AttackInfo& a) -> std::optional<bool> { return a.hitUnit(10000, 10); }, true, nullptr},
        {"an attack, gone", [](AttackInfo& a) -> std::optional<bool> { return a.unitAttack(10001); }, false,
         kNoUnit},
        {"an attack", [](AttackInfo& a) -> std::optional<bool> { return a.unitAttack(10000); }, true,
         nullptr},
        {"an anabiosis, gone",
         [](AttackInfo& a) -> std::optional<bool> { return a.anabiosisUnit(10001), std::nullopt; }, false,
         kNoUnit},
        {"an anabiosis",
         [](AttackInfo& a) -> std::optional<bool> { return a.anabiosisUnit(10000), std::nullopt; }, true,
         nullptr},
        {"an absorption, gone",
         [](AttackInfo& a) -> std::optional<bool> { return a.absorbDamageUnit(10001), std::nullopt; }, false,
         kNoUnit},
        {"an absorption",
         [](AttackInfo& a) -> std::optional<bool> { return a.absorbDamageUnit(10000), std::nullopt; }, true,
         nullptr},
        {"a respawn, gone",
         [](AttackInfo& a) -> std::optional<bool> { return a.respawnUnit(10001), std::nullopt; }, false,
         kNoUnit},
        {"a respawn", [](AttackInfo& a) -> std::optional<bool> { return a.respawnUnit(10000), std::nullopt; },
         true, nullptr},
        {"a hero's health, gone",
         [](AttackInfo& a) -> std::optional<bool> { return a.hitHero(Hero::killer, 10001, 50); }, false,
         "A hero's record is refused: the battle's scene has no hero 10001"},
        {"a hero's health",
         [](AttackInfo& a) -> std::optional<bool> { return a.hitHero(Hero::tank, 10000, 50); }, true,
         nullptr},
        {"a unit's target, unknown",
         [](AttackInfo& a) -> std::optional<bool> { return a.unitTarget(10001, 1, 21); }, false, kNoUnit},
        {"a unit's target", [](AttackInfo& a) -> std::optional<bool> { return a.unitTarget(10000, 1, 21); },
         true, nullptr},
        {"a unit's shield, unknown",
         [](AttackInfo& a) -> std::optional<bool> { return a.setUnitShield(10001, true); }, false, kNoUnit},
        {"a unit's shield", [](AttackInfo& a) -> std::optional<bool> { return a.setUnitShield(10000, true); },
         true, nullptr},
        {"a unit's crit, unknown",
         [](AttackInfo& a) -> std::optional<bool> { return a.unitTargetCrit(10001), std::nullopt; }, false,
         kNoUnit},
        {"a unit's crit",
         [](AttackInfo& a) -> std::optional<bool> { return a.unitTargetCrit(10000), std::nullopt; }, true,
         nullptr},
        {"a unit's quantum, unknown",
         [](AttackInfo& a) -> std::optional<bool> { return a.unitStartQuantumEffect(10001), std::nullopt; },
         false, kNoUnit},
        {"a unit's quantum",
         [](AttackInfo& a) -> std::optional<bool> { return a.unitStartQuantumEffect(10000), std::nullopt; },
         true, nullptr},
        {"a unit's reflection, unknown",
         [](AttackInfo& a) -> std::optional<bool> { return a.unitReflectDamage(10001, 5), std::nullopt; },
         false, kNoUnit},
        {"a unit's reflection",
         [](AttackInfo& a) -> std::optional<bool> { return a.unitReflectDamage(10000, 5), std::nullopt; },
         true, nullptr},
        {"a tower's crit, unknown",
         [](AttackInfo& a) -> std::optional<bool> { return a.towerTargetCrit(22, 10000), std::nullopt; },
         false, kNoTower},
        {"a tower's crit",
         [](AttackInfo& a) -> std::optional<bool> { return a.towerTargetCrit(21, 10000), std::nullopt; },
         true, nullptr},
        {"a tower's durability, unknown",
         [](AttackInfo& a) -> std::optional<bool> { return a.durabilityTower(22, true), std::nullopt; },
         false, kNoTower},
        {"a tower's durability",
         [](AttackInfo& a) -> std::optional<bool> { return a.durabilityTower(21, true), std::nullopt; }, true,
         nullptr},
        {"a tower's reflection, unknown",
         [](AttackInfo& a) -> std::optional<bool> { return a.towerReflectDamage(22, 5), std::nullopt; },
         false, kNoTower},
        {"a tower's reflection",
         [](AttackInfo& a) -> std::optional<bool> { return a.towerReflectDamage(21, 5), std::nullopt; }, true,
         nullptr},
        {"a tower's berserk, unknown",
         [](AttackInfo& a) -> std::optional<bool> { return a.towerStartBerserkEffect(22), std::nullopt; },
         false, kNoTower},
        {"a tower's berserk",
         [](AttackInfo& a) -> std::optional<bool> { return a.towerStartBerserkEffect(21), std::nullopt; },
         true, nullptr},
        {"a tower's quantum, unknown",
         [](AttackInfo& a) -> std::optional<bool> { return a.towerStartQuantumEffect(22), std::nullopt; },
         false, kNoTower},
        {"a tower's quantum",
         [](AttackInfo& a) -> std::optional<bool> { return a.towerStartQuantumEffect(21), std::nullopt; },
         true, nullptr},
        {"a heal effect, unknown",
         [](AttackInfo& a) -> std::optional<bool> { return a.healEffect(22), std::nullopt; }, false,
         "A heal effect is refused: the battle's scene has no unit or building 22"},
        {"a unit's heal effect",
         [](AttackInfo& a) -> std::optional<bool> { return a.healEffect(10000), std::nullopt; }, true,
         nullptr},
        {"a building's heal effect",
         [](AttackInfo& a) -> std::optional<bool> { return a.healEffect(21), std::nullopt; }, true, nullptr},
        {"a hero the scene lacks",
         [](AttackInfo& a) -> std::optional<bool> { return a.heroGoToHeroPad(10001); }, false,
         "the battle's scene has no hero 10001"},
        {"the scene's hero", [](AttackInfo& a) -> std::optional<bool> { return a.heroGoToHeroPad(10000); },
         true, nullptr},
        {"an action before a technology",
         [](AttackInfo& a) -> std::optional<bool> { return a.techAction(1, 10000, true); }, false,
         "A technology's action is refused: the attacker used no technology"},
        {"a buff before a technology",
         [](AttackInfo& a) -> std::optional<bool> { return a.techUpdateBuff(1, 10000, 1, 1); }, false,
         "A technology's buff is refused: the attacker used no technology"},
        {"the technology",
         [](AttackInfo& a) -> std::optional<bool> {
             return a.techUse(AttackInfo::atOwn, 0, {1, 1});
         },
         true, nullptr},
        {"an action", [](AttackInfo& a) -> std::optional<bool> { return a.techAction(1, 10000, true); }, true,
         nullptr},
        {"a buff", [](AttackInfo& a) -> std::optional<bool> { return a.techUpdateBuff(1, 10000, 1, 1); },
         true, nullptr},
    };
    for (const auto& c : calls) {
        SCOPED_TRACE(c.name);
        const uint32_t logged = attack->getAttackLog().getDataSize();
        const test::LogCapture lines;
        const std::optional<bool> said = c.call(*attack);
        if (said) {
            EXPECT_EQ(*said, c.goes);
        }
        EXPECT_EQ(attack->getAttackLog().getDataSize() > logged, c.goes);
        EXPECT_EQ(lines.countOf("is refused"), c.goes ? 0u : 1u) << lines.text();
        if (c.line) {
            EXPECT_EQ(lines.countOf(c.line), 1u) << lines.text();
        }
    }
    AttackInfo::setSceneHook(nullptr);
    EXPECT_TRUE(takeAsserts().empty());
}

// Defender heroes: registered at the start or sent from a pad; a death lowers the battle's count
// of defenders on the field once, however often it is reported.
TEST_F(AttackHeroesTest, DefenderHeroDeathLowersTheCountOnce) {
    gameAPI::protocol::init(gameAPI::profile::modeAttack, false, "apply_actions", 100000, 1);
    pd::ProfileData profile = heroesProfile(pd::MODE_ATTACK);
    const gameAPI::StarBasePtr baseOwner(new gameAPI::StarBase(&profile));
    gameAPI::StarBase& base = *baseOwner;
    AttackInfo* attack = base.getAttackInfo();
    EXPECT_EQ(attack->getSpawnedUnit(10000), nullptr); // before the battle
    EXPECT_FALSE(attack->defenderSpawn({0, 0}, Hero::killer, 1, 1));
    enterBattle(attack);
    EXPECT_EQ(takeAsserts(), std::vector<std::string>{"mBaseObjectIdOffset != -1"});

    EXPECT_FALSE(attack->onDefenderStartBattle(Hero::tank, 10001));   // skips an id
    EXPECT_FALSE(attack->onDefenderStartBattle(Hero::killer, 10000)); // the base has no killer
    EXPECT_EQ(attack->getNumSpawnedUnits(), 0);
    EXPECT_EQ(takeAsserts(),
              (std::vector<std::string>{"Defender UID is not in a valid position!", "Hero is invalid!"}));
    EXPECT_TRUE(attack->onDefenderStartBattle(Hero::tank, 10000));
    EXPECT_TRUE(attack->defenderSpawn({0, 0}, Hero::killer, 1, 1)); // 10001
    EXPECT_TRUE(attack->isDefenderHero(10001));
    EXPECT_FALSE(attack->isDefenderHero(10002));
    EXPECT_EQ(attack->getSpawnedUnit(10001)->maxHealth, 400.0f);
    game::setDefenderHeroesOnField(2);

    const struct {
        int type, id, percent, onField;
    } hits[] = {
        {Hero::tank, 10000, 30, 2},   {Hero::tank, 10000, 0, 1},   {Hero::tank, 10000, 0, 1},
        {Hero::killer, 10001, -5, 0}, {Hero::killer, 10001, 0, 0},
    };
    for (const auto& h : hits) {
        SCOPED_TRACE(std::to_string(h.id) + " " + std::to_string(h.percent));
        EXPECT_TRUE(attack->hitHero(h.type, h.id, h.percent));
        EXPECT_EQ(game::getDefenderHeroesOnField(), h.onField);
    }
    // Sent again from its pad, the hero can die again.
    game::setDefenderHeroesOnField(1);
    attack->respawnUnit(10000);
    EXPECT_TRUE(attack->hitHero(Hero::tank, 10000, 0));
    EXPECT_EQ(game::getDefenderHeroesOnField(), 0);
    EXPECT_TRUE(takeAsserts().empty());

    EXPECT_EQ(replayed(attack->getAttackLog()),
              (std::vector<std::string>{"onHeroSpawnAtPad 0", "onHeroSpawnAtPad 1", "onHeroHealth 10000 30",
                                        "onHeroHealth 10000 0", "onHeroHealth 10000 0",
                                        "onHeroHealth 10001 0", "onHeroHealth 10001 0", "onUnitRespawn 10000",
                                        "onHeroHealth 10000 0", "onBattleEnd"}));
    EXPECT_EQ(sentActions(0), std::vector<std::string>{}); // defenders report nothing to the server
}

} // namespace attack_info_test

namespace attack_info_test {

// The attacker's premium advisor, corporation, modules and artifacts load with the attack in both
// modes, into the attack's own records: the shown base keeps its own.
class AttackerRecordsTest : public AttackInfoTest {
protected:
    void SetUp() override {
        AttackInfoTest::SetUp();
        test::fillModulesConfig(install(config::getIndexByName("modules")));
        plist::Elem level = install(config::getIndexByName("advisor_premium"))
                                .addDict(gameAPI::PremiumAdvisor::getLevelName(1));
        for (const char* key :
             {"decrease_upgrade_time_coeff", "mining_ratio", "units_build_time_speedup_percent"})
            level.addFloat(key, 1.0f);
        level.addBool("exchange_resources", false);
        level.addFloat("loot_increase_coeff", 0.15f);
        level.addString("time_for_extend", "30d");
        level.addInt("daily_crystals", 0);
        level.addInt("daily_antimatter", 0);
    }
    // The attack data with the parts a case keeps; a replay gets an empty recorded battle.
    static pd::ProfileData profile(pd::ModeType mode, bool advisor, bool corporation, bool modules) {
        pd::ProfileData profile = attackProfile(mode);
        pd::AttackModeData* data = profile.mutable_attack_mode_data();
        *data->mutable_premium_adviser() = records::premiumAdviser(true, uint32_t(kServerNow + 1000), 2);
        if (!advisor) data->clear_premium_adviser();
        if (!corporation) data->clear_corporation_info();
        if (modules) {
            *data->mutable_player_modules() = records::playerModules();
            *data->mutable_player_modules()->add_artifacts() = records::artifact(3, 1, 1);
            *data->mutable_player_modules()->add_artifacts() = records::artifact(4, 2, 1);
        }
        AttackLog recorder;
        recorder.initRecorder();
        recorder.startRecord(120);
        recorder.finishRecord();
        profile.mutable_replay_mode_data()->set_replay(
            std::string(reinterpret_cast<const char*>(recorder.getData()), recorder.getDataSize()));
        return profile;
    }
};

TEST_F(AttackerRecordsTest, LoadWithTheAttackInBothModes) {
    const struct {
        const char* name;
        pd::ModeType mode;
        bool advisor, corporation, modules;
        float lootCoefficient;
        int lootedWithBonuses; // of 100 energy
        const char* corporationId;
        int numModules, numArtifacts;
    } cases[] = {
        {"attack, everything", pd::MODE_ATTACK, true, true, true, 1.15f, 115, "enemy", 1, 2},
        {"replay, everything", pd::MODE_REPLAY, true, true, true, 1.15f, 115, "enemy", 1, 2},
        {"attack, nothing", pd::MODE_ATTACK, false, false, false, 1.0f, 100, "", 0, 0},
        {"replay, advisor only", pd::MODE_REPLAY, true, false, false, 1.15f, 115, "", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pd::ProfileData data = profile(c.mode, c.advisor, c.corporation, c.modules);
        data.mutable_corporation_info()->set_id("own");
        const gameAPI::StarBasePtr baseOwner(new gameAPI::StarBase(&data));
        gameAPI::StarBase& base = *baseOwner;
        AttackInfo* attack = base.getAttackInfo();
        ASSERT_EQ(attack->getStatus(), AttackInfo::sInited);
        EXPECT_EQ(attack->getAttackerAdvisor()->isActive(), c.advisor);
        EXPECT_FLOAT_EQ(attack->getLootCoefficient(), c.lootCoefficient);
        attack->setStatus(AttackInfo::sBattle);
        ASSERT_TRUE(attack->lootResource(nullptr, 1, 100));
        EXPECT_EQ(attack->getLootedResourceWithBonuses(1), c.lootedWithBonuses);
        EXPECT_EQ(attack->getAttackerCorporation()->isValid(), c.corporation);
        EXPECT_STREQ(attack->getAttackerCorporation()->getId(), c.corporationId);
        EXPECT_EQ(attack->getAttackerInventory()->getNumModules(), c.numModules);
        EXPECT_EQ(attack->getAttackerInventory()->getNumLockedBoxes(), c.numModules);
        EXPECT_EQ(attack->getArtifactList()->getArtifactsCount(), c.numArtifacts);
        // The shown base's own records are apart from the attacker's.
        EXPECT_STREQ(base.getCorporationInfo()->getId(), "own");
        EXPECT_NE(base.getInventory(), attack->getAttackerInventory());
        EXPECT_NE(base.getArtifactList(), attack->getArtifactList());
        EXPECT_EQ(takeAsserts(), std::vector<std::string>{});
    }
}

// The finish answer carries the match; one that is missing or does not parse still finishes the
// attack and leaves the match log as it was.
TEST_F(AttackInfoTest, FinishAnswerLoadsTheMatch) {
    game_logic::pvp_match::PVPMatch match;
    match.set_match_id("m7");
    match.set_match_time(100);
    *match.mutable_attacker_player_info() = profile_records::playerInfo("attacker");
    *match.mutable_defenser_player_info() = profile_records::playerInfo("defender");
    match.set_stars(2);
    match.set_trophies(7);
    match.set_destroyed_percent(55);
    match.set_attacker_win(true);
    const std::string whole = match.SerializeAsString();
    const struct {
        const char* name;
        std::string payload;
        bool withResponse;
        const char* matchId;
    } cases[] = {
        {"a match", whole, true, "m7"},
        {"cut short", whole.substr(0, whole.size() / 2), true, ""},
        {"empty", "", true, ""},
        {"no answer record", "", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pd::ProfileData profile = attackProfile(pd::MODE_ATTACK);
        const gameAPI::StarBasePtr baseOwner(new gameAPI::StarBase(&profile));
        gameAPI::StarBase& base = *baseOwner;
        AttackInfo* attack = base.getAttackInfo();
        attack->setStatus(AttackInfo::sFinishing);
        GSProtocol::Response response(nullptr, nullptr, "/finish", 0, nullptr);
        response.data = c.payload.data();
        response.dataSize = uint32_t(c.payload.size());
        attack->onEvent(AttackInfo::kEventAttackFinished, c.withResponse ? &response : nullptr);
        EXPECT_EQ(attack->getStatus(), AttackInfo::sFinished);
        EXPECT_STREQ(attack->getMatchLog()->getMatchId(), c.matchId);
        EXPECT_EQ(attack->getMatchLog()->getNumStars(), c.matchId[0] ? 2 : 0);
        EXPECT_EQ(takeAsserts(), std::vector<std::string>{});
    }
}

} // namespace attack_info_test

namespace attack_info_test {

// The state machine's edge cases: each row runs its steps on a fresh attack and names the status,
// the reports and the handler calls it ends with.
TEST_F(AttackInfoTest, StatusEdgeCases) {
    const struct {
        const char* name;
        void (*edit)(pd::ProfileData*);
        bool (*steps)(AttackInfo*);
        int status;
        std::vector<std::string> asserts;
        std::string calls; // of the script handler, after the steps
    } cases[] = {
        {"going to battle twice",
         nullptr,
         [](AttackInfo* a) { return a->startPreview() && a->goToBattle() && !a->goToBattle(); },
         AttackInfo::sGoingToBattle,
         {"mStatus == sPreview"},
         "onLoadingAttackStart nil"},
        {"a second preview",
         nullptr,
         [](AttackInfo* a) { return a->startPreview() && !a->startPreview(); },
         AttackInfo::sPreview,
         {"mStatus == sInited"},
         ""},
        {"the same status again",
         nullptr,
         [](AttackInfo* a) {
             return a->setStatus(AttackInfo::sPreview) && !a->setStatus(AttackInfo::sPreview);
         },
         AttackInfo::sPreview,
         {},
         ""},
        {"two seconds crossed in one update",
         nullptr,
         [](AttackInfo* a) {
             a->startPreview();
             a->update(0.25f);
             a->update(2.5f);
             return a->getTimerSeconds() == 27.0f;
         },
         AttackInfo::sPreview,
         {},
         "onBattleTimerSecondsChanged 30;onBattleTimerSecondsChanged 29;onBattleTimerSecondsChanged 27"},
        {"the preview runs out",
         nullptr,
         [](AttackInfo* a) {
             a->startPreview();
             for (int i = 0; i < 31; ++i)
                 a->update(1.0f);
             return a->getTimerSeconds() == 0.0f;
         },
         AttackInfo::sGoingToBattle,
         {},
         "onLoadingAttackStart nil"},
        {"timer disabled: no countdown, no recording",
         [](pd::ProfileData* p) { p->mutable_attack_mode_data()->set_timer_enabled(false); },
         [](AttackInfo* a) {
             a->startPreview();
             a->setMaxMercenariesCooldown();
             a->update(100.0f);
             const bool waited = a->getStatus() == AttackInfo::sPreview && a->getMercenariesCooldown() == 600;
             a->setStatus(AttackInfo::sGoingToBattle);
             a->startBattle();
             a->update(500.0f);
             return waited && a->getAttackLog().getStatus() == AttackLog::sInitial && !a->unitAttack(10000);
         },
         AttackInfo::sBattle,
         {"(uint)unitIndex < mSpawnedUnits.size()"},
         ""},
        {"six star ports keep five",
         [](pd::ProfileData* p) {
             for (uint32_t uid = 20; uid < 25; ++uid) {
                 auto* port = p->mutable_attack_mode_data()->add_star_ports();
                 port->set_star_port_uid(uid);
                 port->set_units_capacity(1);
             }
         },
         [](AttackInfo* a) { return a->getNumStarports() == 5 && a->findStarPortIndex(24) == -1; },
         AttackInfo::sInited,
         {"mStarports.canAdd()"},
         ""},
        {"attack data in a replay",
         [](pd::ProfileData* p) { p->set_mode(pd::MODE_REPLAY); },
         [](AttackInfo* a) {
             pd::ProfileData other = attackProfile(pd::MODE_ATTACK);
             return !a->initAttack(other.attack_mode_data());
         },
         AttackInfo::sInited,
         {"mStarBase && mStarBase->getMode() == StarBase::modeAttack"},
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pd::ProfileData profile = attackProfile(pd::MODE_ATTACK);
        if (c.edit) c.edit(&profile);
        const gameAPI::StarBasePtr baseOwner(new gameAPI::StarBase(&profile));
        gameAPI::StarBase& base = *baseOwner;
        attachRecordingHandler(&base);
        AttackInfo* attack = base.getAttackInfo();
        EXPECT_TRUE(c.steps(attack));
        EXPECT_EQ(attack->getStatus(), c.status);
        EXPECT_EQ(takeAsserts(), c.asserts);
        std::string calls = eval("table.concat(calls, ';')");
        std::string timer;
        for (size_t start = 0; start < calls.size();) { // the preview's countdown ticks are left out
            const size_t end = std::min(calls.find(';', start), calls.size());
            const std::string call = calls.substr(start, end - start);
            if (c.calls.find("Timer") != std::string::npos || call.find("Timer") == std::string::npos)
                timer += (timer.empty() ? "" : ";") + call;
            start = end + 1;
        }
        EXPECT_EQ(timer, c.calls);
    }
}

// Forwarding guards: what reaches the log before, during and after the battle.
TEST_F(AttackInfoTest, ForwardingGuards) {
    pd::ProfileData profile = attackProfile(pd::MODE_ATTACK);
    const gameAPI::StarBasePtr baseOwner(new gameAPI::StarBase(&profile));
    gameAPI::StarBase& base = *baseOwner;
    AttackInfo* attack = base.getAttackInfo();
    EXPECT_FALSE(attack->unitAttack(10000)); // before the battle: nothing
    EXPECT_FALSE(attack->towerShoot(nullptr));
    attack->startPreview();
    attack->setStatus(AttackInfo::sGoingToBattle);
    ASSERT_TRUE(attack->startBattle());
    gameAPI::Building* tower = nullptr;
    EXPECT_FALSE(attack->towerShoot(tower));
    EXPECT_FALSE(attack->towerTarget(tower, 1, true));
    EXPECT_EQ(takeAsserts(), (std::vector<std::string>{"tower", "tower"}));
    ASSERT_TRUE(attack->defenderSpawn({0, 0}, 0, 1, 1)); // a defender hero, id 10000
    takeAsserts();                                       // no heroes config: its health is reported
    EXPECT_TRUE(attack->unitAttack(10000));
    attack->buildingDamage(12, 0);
    attack->buildingDamage(12, 15);
    attack->absorbDamageUnit(10000);
    attack->reactivityUnit(10000, 0.5f);
    EXPECT_TRUE(attack->setUnitShield(10000, true));
    EXPECT_TRUE(attack->techFinish(3));
    attack->setStatus(AttackInfo::sFinishing);
    EXPECT_FALSE(attack->unitAttack(10000));
    EXPECT_EQ(takeAsserts(), std::vector<std::string>{});
    EXPECT_EQ(replayed(attack->getAttackLog()),
              (std::vector<std::string>{"onHeroSpawnAtPad 0", "onUnitAttack 10000", "onBuildingDamage 12 15",
                                        "onUnitAbsorbDamage 10000", "onUnitReactivity 10000 0.5",
                                        "onUnitShield 10000 1", "onTechFinish 3", "onBattleEnd"}));
}

} // namespace attack_info_test

namespace attack_info_test {

// Armies in the battle: mercenary waves, clones, units added back by reversibility, and the
// getters' answers for what is missing.
TEST_F(AttackHeroesTest, ArmySpawnsAndTheirActions) {
    gameAPI::protocol::init(gameAPI::profile::modeAttack, false, "apply_actions", 100000, 1);
    pd::ProfileData profile = attackProfile(pd::MODE_ATTACK);
    pd::AttackModeData* data = profile.mutable_attack_mode_data();
    auto* wave = data->add_mercenaries(); // merc group 1 of two units
    wave->set_type(game_logic::units::SPACE_MARINE);
    wave->set_count(2);
    wave->set_level(0);
    auto* reinforcement = data->add_reinforcements(); // its star port is not read
    *reinforcement = data->mercenaries(0);
    reinforcement->set_star_port_uid(11);
    const gameAPI::StarBasePtr baseOwner(new gameAPI::StarBase(&profile));
    gameAPI::StarBase& base = *baseOwner;
    AttackInfo* attack = base.getAttackInfo();
    enterBattle(attack);
    EXPECT_EQ(attack->getNumUnitGroups(AttackInfo::atReinf), 1);

    EXPECT_TRUE(attack->spawnUnit(AttackInfo::atMerc, 0, {1, 1}, false)); // group 1 still waits
    EXPECT_TRUE(attack->spawnUnit(AttackInfo::atMerc, 1, {1, 1}, false));
    EXPECT_TRUE(attack->spawnUnit(AttackInfo::atMerc, 1, {1, 1}, false)); // the wave is out: one action
    EXPECT_TRUE(attack->spawnUnit(AttackInfo::atMerc, 0, {2, 2}, true));  // a clone of a spawned group
    EXPECT_EQ(attack->getUnitGroupCount(AttackInfo::atMerc, 0), 2);
    EXPECT_FALSE(attack->spawnUnit(AttackInfo::atMerc, 5, {2, 2}, true)); // no such group
    EXPECT_TRUE(attack->spawnUnit(AttackInfo::atReinf, 0, {3, 3}, false));
    EXPECT_TRUE(attack->spawnUnit(AttackInfo::atOwn, 0, {4, 4}, false)); // unit 10005

    attack->reversibilityUnit(10005); // the unit comes back into its group, unreported
    EXPECT_EQ(attack->getUnitGroupCount(AttackInfo::atOwn, 0), 3);
    EXPECT_TRUE(attack->spawnUnit(AttackInfo::atOwn, 0, {4, 4}, false));
    EXPECT_TRUE(attack->spawnUnit(AttackInfo::atOwn, 0, {4, 4}, false)); // reported again
    EXPECT_EQ(attack->getUnitGroupNumSpawned(AttackInfo::atOwn, 0), 3);
    EXPECT_EQ(takeAsserts(),
              (std::vector<std::string>{"(uint)group < groups.size()", "ug && ug->spawned < ug->count"}));

    // What is missing.
    EXPECT_EQ(attack->getUnitGroupType(AttackInfo::atOwn, 7), gameAPI::units::numUnitTypes);
    EXPECT_EQ(attack->getUnitGroupLevel(AttackInfo::atOwn, 7), -1);
    EXPECT_FALSE(attack->isAllUnitsSpawned(AttackInfo::atDailyUnits));
    EXPECT_FALSE(attack->isAllTechsUsed(AttackInfo::atOwn));
    EXPECT_EQ(attack->getTrophiesForStars(4), 0);
    EXPECT_EQ(takeAsserts().size(), 3u);

    EXPECT_EQ(
        replayed(attack->getAttackLog()),
        (std::vector<std::string>{"onSpawnMercUnit 0 1 1", "onSpawnMercUnit 1 1 1", "onSpawnMercUnit 1 1 1",
                                  "onSpawnClone 0 2 2", "onSpawnReinfUnit 0 3 3", "onSpawnOwnUnit 0 4 4",
                                  "onUnitReversibility 10005", "onSpawnOwnUnit 0 4 4", "onSpawnOwnUnit 0 4 4",
                                  "onBattleEnd"}));
    EXPECT_EQ(sentActions(4), (std::vector<std::string>{"merc_spawn", "additional_units_spawn(units_type=1)",
                                                        "unit_spawn(type=1)", "unit_spawn(type=1)"}));
}

// Every way into the battle's units keeps to the caps, in 100,000 rounds each: a reversal takes
// room in its army as a clone does, and the battle holds kMaxSpawnedUnits units and heroes however
// they come (a star port selected again, the tutorial's clear and add, the defenders). Each way
// writes the line of the cap it meets once; no group passes its army's room.
TEST_F(AttackHeroesTest, EveryWayIntoTheBattlesUnitsStopsAtItsCap) {
    constexpr int kRounds = 100000;
    constexpr int kFirst = AttackInfo::kFirstUnitId;
    const int marine = gameAPI::units::typeFromProto(game_logic::units::SPACE_MARINE);
    const char* const kArmyLine = "holds 7056 units at most";
    const char* const kBattleLine = "units and heroes at most";
    const struct Case {
        const char* name;
        std::function<void(AttackInfo*)> round;
        int spawned;      // what the battle holds after the rounds
        const char* line; // the line the rounds write once
    } cases[] = {
        {"reverse and spawn",
         [](AttackInfo* a) {
             a->reversibilityUnit(kFirst + a->getNumSpawnedUnits() - 1);
             a->spawnUnit(AttackInfo::atOwn, 0, {1, 1}, false);
         },
         AttackInfo::kMaxArmyUnits, kArmyLine},
        {"the star port selected again",
         [](AttackInfo* a) {
             a->selectStartPort(0);
             a->spawnUnit(AttackInfo::atOwn, 0, {1, 1}, false);
             a->spawnUnit(AttackInfo::atOwn, 0, {1, 1}, false);
         },
         AttackInfo::kMaxSpawnedUnits, kBattleLine},
        {"clear and add",
         [&](AttackInfo* a) {
             a->clearUnitGroups(AttackInfo::atOwn);
             a->addUnitGroupTutorial(AttackInfo::atOwn, marine, 0, 1);
             a->spawnUnit(AttackInfo::atOwn, 0, {1, 1}, false);
         },
         AttackInfo::kMaxSpawnedUnits, kBattleLine},
        {"defenders from the pads",
         [](AttackInfo* a) {
             a->defenderSpawn({0, 0}, Hero::tank, 1, 1);
         },
         AttackInfo::kMaxSpawnedUnits, kBattleLine},
        {"defenders at the start",
         [](AttackInfo* a) { a->onDefenderStartBattle(Hero::tank, kFirst + a->getNumSpawnedUnits()); },
         AttackInfo::kMaxSpawnedUnits, kBattleLine},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pd::ProfileData profile = heroesProfile(pd::MODE_ATTACK);
        const gameAPI::StarBasePtr baseOwner(new gameAPI::StarBase(&profile));
        AttackInfo* attack = baseOwner->getAttackInfo();
        enterBattle(attack);
        ASSERT_TRUE(attack->spawnUnit(AttackInfo::atOwn, 0, {1, 1}, false)); // the unit the reversals take
        const test::LogCapture log;
        for (int i = 0; i < kRounds; ++i)
            c.round(attack);
        takeAsserts(); // the refused spawns and the tutorial's rows outside a tutorial report
        EXPECT_EQ(attack->getNumSpawnedUnits(), c.spawned);
        EXPECT_EQ(log.countOf(c.line), 1u);
        EXPECT_EQ(log.countOf(c.line == kArmyLine ? kBattleLine : kArmyLine), 0u);
        for (int army = 0; army < AttackInfo::numArmyTypes; ++army)
            for (int group = 0; group < attack->getNumUnitGroups(army); ++group) {
                const AttackInfo::UnitGroup* g = attack->getUnitGroup(army, group);
                EXPECT_LE(g->count, AttackInfo::kMaxArmyUnits) << "army " << army << " group " << group;
                EXPECT_LE(g->pendingAdditional, AttackInfo::kMaxArmyUnits)
                    << "army " << army << " group " << group;
            }
    }
}

// Without a star port none is selected: the cooldown reads as 999.
TEST_F(AttackInfoTest, NoStarPortHasTheLongestCooldown) {
    pd::ProfileData profile = attackProfile(pd::MODE_ATTACK);
    profile.mutable_attack_mode_data()->clear_star_ports();
    const gameAPI::StarBasePtr baseOwner(new gameAPI::StarBase(&profile));
    gameAPI::StarBase& base = *baseOwner;
    EXPECT_EQ(base.getAttackInfo()->getMercenariesCooldown(), 999);
    EXPECT_EQ(takeAsserts(), std::vector<std::string>{"Invalid mSelectedStarPortIndex!"});
}

} // namespace attack_info_test
