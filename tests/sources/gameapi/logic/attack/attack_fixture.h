// Support of the attack tests: the profile module against the game-server stand-in, the attack
// log's queue, an attack config (3 min battle, 30 s preview, 10 min mercenary cooldown), units of
// 100 health, and an attack target whose attacker brings two marines on star port 11 and one
// mercenary.
#pragma once

#include "native/core/vary.h"
#include "proto/profile_data.pb.h"
#include "proto/user_actions.pb.h"
#include "sources/gameapi/logic/attack/attack_info.h"
#include "sources/gameapi/logic/units/unit.h"
#include "tests/sources/gameapi/logic/attack/replay_listener_recorder.h"
#include "tests/sources/gameapi/profile/profile_server_fixture.h"
#include "tests/support/star_base_support.h"

#include <string>
#include <vector>

namespace test {

class AttackFixture : public ProfileServerFixture {
protected:
    void SetUp() override {
        ProfileServerFixture::SetUp();
        vary::QueueInfo log = {16, 0.0f, 1.0f, "GAME_ATTACK_LOG_QUEUE"};
        ASSERT_TRUE(vary::createQueue(gameAPI::AttackLog::kQueue, log));
        plist::Elem attack = install(config::getIndexByName("attack"));
        attack.addString("battle_time", "3m");
        attack.addString("preview_time", "30s");
        attack.addString("mercenaries_cooldown", "10m");
        plist::Elem units = install(gameAPI::units::kUnitsConfig);
        for (int type = 0; type < gameAPI::units::numUnitTypes; ++type)
            units.addArray(gameAPI::units::getUnitTypeName(type)).addDict(nullptr).addInt("health", 100);
        gameAPI::AttackInfo::resetLastStarPort();
    }
    static pd::ProfileData attackProfile(pd::ModeType mode) {
        pd::ProfileData profile = ProfileBuilder(mode).modeRecords().build();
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
        for (const GameRequest& request : server().requests())
            for (const auto& [key, value] : request.params) {
                game_logic::user_actions::StarBaseUserAction action;
                if (key == "action" && action.ParseFromString(value) && action.name() == "attack_log")
                    log += action.args(0).value();
            }
        return log;
    }
    // Every action the stand-in received but the log's own chunks, as "name(arg=value,...)".
    static std::vector<std::string> receivedActions() {
        std::vector<std::string> out;
        for (const GameRequest& request : server().requests())
            for (const auto& [key, value] : request.params)
                if (key == "action") {
                    const std::string text = describeAction(value);
                    if (text.rfind("attack_log", 0) != 0) out.push_back(text);
                }
        return out;
    }
    // What a replay of the bytes is heard to do, timer ticks left out.
    static std::vector<std::string> replayed(const std::string& bytes) {
        using gameAPI::AttackLog;
        AttackLog player;
        RecordingReplayListener listener(&player);
        EXPECT_TRUE(player.initPlayer(bytes.data(), int(bytes.size())));
        EXPECT_TRUE(player.startReplay(180));
        player.setReplayListener(&listener);
        for (int i = 0; i < 400 && player.getStatus() == AttackLog::sPlaying; ++i)
            player.update(1.0f);
        std::vector<std::string> events;
        for (const std::string& call : listener.calls)
            if (call.rfind("onTimeLeft", 0) != 0) events.push_back(call);
        return events;
    }
    // Finishes the recording and gives what its replay is heard to do.
    static std::vector<std::string> replayed(gameAPI::AttackLog& recorder) {
        recorder.finishRecord();
        return replayed(
            std::string(reinterpret_cast<const char*>(recorder.getData()), recorder.getDataSize()));
    }
};

} // namespace test
