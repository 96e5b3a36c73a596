#include "sources/gameapi/logic/attack/attack_info.h"

#include "native/core/vary.h"
#include "proto/user_actions.pb.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/profile/profile.h"
#include "tests/sources/gameapi/logic/attack/replay_listener_recorder.h"
#include "tests/sources/gameapi/profile/profile_server_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace attack_info_test {

namespace pd = game_logic::profile_data;
using gameAPI::AttackInfo;
using gameAPI::AttackLog;

class AttackInfoTest : public test::ProfileServerFixture {
protected:
    void SetUp() override {
        ProfileServerFixture::SetUp();
        vary::QueueInfo log = {16, 0.0f, 1.0f, "GAME_ATTACK_LOG_QUEUE"};
        ASSERT_TRUE(vary::createQueue(AttackLog::kQueue, log));
        plist::Elem attack = install(config::getIndexByName("attack"));
        attack.addString("battle_time", "3m");
        attack.addString("preview_time", "30s");
        attack.addString("mercenaries_cooldown", "10m");
        plist::Elem units = install(gameAPI::units::kUnitsConfig);
        for (int type = 0; type < gameAPI::units::numUnitTypes; ++type)
            units.addArray(gameAPI::units::getUnitTypeName(type)).addDict(nullptr).addInt("health", 100);
        AttackInfo::resetLastStarPort();
    }
    // An attack target with two marines on star port 11 and one mercenary.
    static pd::ProfileData attackProfile(pd::ModeType mode) {
        pd::ProfileData profile = test::ProfileBuilder(mode).modeRecords().build();
        pd::AttackModeData* attack = profile.mutable_attack_mode_data();
        auto* own = attack->add_units();
        own->set_type(game_logic::units::SPACE_MARINE);
        own->set_count(2);
        own->set_level(0);
        own->set_star_port_uid(11);
        auto* merc = attack->add_mercenaries();
        merc->set_type(game_logic::units::SPACE_MARINE);
        merc->set_count(1);
        merc->set_level(0);
        attack->add_trophies_by_stars(1);
        attack->add_trophies_by_stars(5);
        return profile;
    }
    // The bytes of every "attack_log" action the stand-in received, joined in order.
    static std::string receivedLog() {
        std::string log;
        for (const test::GameRequest& request : server().requests())
            for (const auto& [key, value] : request.params) {
                game_logic::user_actions::StarBaseUserAction action;
                if (key != "action" || !action.ParseFromString(value) || action.name() != "attack_log")
                    continue;
                log += action.args(0).value();
            }
        return log;
    }
    static std::vector<std::string> receivedActions() {
        std::vector<std::string> out;
        for (const test::GameRequest& request : server().requests())
            for (const auto& [key, value] : request.params)
                if (key == "action") {
                    const std::string text = test::describeAction(value);
                    if (text.rfind("attack_log", 0) != 0) out.push_back(text);
                }
        return out;
    }
};

TEST_F(AttackInfoTest, AttackFromPreviewToFinishedAgainstTheServer) {
    server().queueAnswer(profileAnswer(attackProfile(pd::MODE_ATTACK)));
    ASSERT_TRUE(gameAPI::profile::requestStarBaseForAttack("", false, false, false));
    ASSERT_TRUE(pumpAnswered());
    gameAPI::StarBase* base = gameAPI::profile::getStarBase();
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
    AttackLog player;
    test::RecordingReplayListener listener(&player);
    ASSERT_TRUE(player.initPlayer(log.data(), int(log.size())));
    ASSERT_TRUE(player.startReplay(180));
    player.setReplayListener(&listener);
    for (int i = 0; i < 100 && player.getStatus() == AttackLog::sPlaying; ++i)
        player.update(1.0f);
    std::vector<std::string> events;
    for (const std::string& call : listener.calls)
        if (call.rfind("onTimeLeft", 0) != 0) events.push_back(call);
    EXPECT_EQ(events,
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
    gameAPI::StarBase base(&profile);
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
    gameAPI::StarBase base(&profile);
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
    gameAPI::StarBase ownBase(&own);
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
        gameAPI::StarBase base(&profile);
        EXPECT_EQ(base.getAttackInfo()->getSelectedStarPortIndex(), c.chosen);
    }
    EXPECT_EQ(takeAsserts(), std::vector<std::string>{});
}

TEST_F(AttackInfoTest, LootWithBonusesKeepsExactProducts) {
    pd::ProfileData profile = attackProfile(pd::MODE_ATTACK);
    gameAPI::StarBase base(&profile);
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
        gameAPI::StarBase base(&profile);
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

TEST_F(AttackInfoTest, UnfinishedLoadingStartsNothing) {
    pd::ProfileData profile = attackProfile(pd::MODE_ATTACK);
    gameAPI::StarBase base(&profile);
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
    EXPECT_TRUE(pumpUntil([&] { return receivedLog().size() >= whole.size(); }, 10));
    EXPECT_EQ(receivedLog(), whole);
    EXPECT_EQ(log.getSentBytes(), log.getDataSize());
    gameAPI::protocol::reset();
}

} // namespace attack_info_test
