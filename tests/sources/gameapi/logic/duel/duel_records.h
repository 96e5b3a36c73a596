// Duel answers as the game server sends them, for the duel tests.
#pragma once

#include "proto/pvp_duel.pb.h"
#include "proto/rewards.pb.h"
#include "sources/gameapi/logic/duel/duel_info.h"
#include "sources/gameapi/protocol/protocol.h"
#include "tests/support/star_base_support.h"

#include <string>
#include <utility>
#include <vector>

namespace test::duel_records {

namespace pv = game_logic::pvp_duel;

struct Player {
    std::string id;
    bool winner = false;
    uint32_t wins = 0;
    uint32_t streak = 0;
    bool fake = false;
};

// A duel of the players: it finishes at 500 (900 for each player), its configuration promises 5
// crystals, 6 antimatter and a module, and a search for it costs price crystals.
inline pv::DuelStateInfo duel(pv::DuelStatus status, const std::vector<Player>& players, uint32_t price = 0) {
    pv::DuelStateInfo info;
    info.set_status(status);
    info.set_finish_timestamp(500);
    for (const Player& desc : players) {
        pv::DuelPlayerStateInfo* player = info.add_players();
        player->set_player_id(desc.id);
        player->set_player_name("name " + desc.id);
        player->set_corporation_id("");
        player->set_corporation_name("");
        player->set_country("DE");
        player->set_destroy_percent(0);
        player->set_value_7(0);
        player->set_is_winner(desc.winner);
        player->set_opponent_wins(0);
        player->set_wins(desc.wins);
        player->set_streak(desc.streak);
        player->set_duel_finish_timestamp(900);
        if (desc.fake) player->set_is_fake(true);
    }
    pv::PVPDuelConfig* config = info.mutable_config();
    config->set_reward_crystals(5);
    config->set_reward_antimatter(6);
    config->mutable_reward_module()->set_is_module(true);
    config->set_price_crystals(price);
    config->set_wins_to_next_level(3);
    config->set_value_9(0);
    config->set_update_period_state(60);
    config->set_value_11(0);
    return info;
}

// Gives the duel a reward record of the id with the items (kind, count) in order.
inline void addReward(pv::DuelStateInfo& info, uint32_t id,
                      const std::vector<std::pair<game_logic::rewards::RewardItemType, uint32_t>>& items) {
    game_logic::rewards::PlayerReward* reward = info.mutable_player_reward();
    reward->set_id(id);
    for (const auto& [type, count] : items) {
        auto* item = reward->add_items();
        item->set_visualization_type(game_logic::rewards::RewardVisualizationType(0));
        item->set_item_type(type);
        item->set_count(count);
    }
}

// An own base's profile: 100 crystals, no duel, and the counters rank 4, current wins 2, total
// wins 7, streak 1 and loses 3.
inline game_logic::profile_data::ProfileData ownProfile() {
    ProfileBuilder builder(game_logic::profile_data::MODE_OWN);
    builder.crystals(100);
    builder.edit().set_duel_status(pv::DUEL_STATUS_NONE);
    pv::PlayerDuelInfo* record = builder.edit().mutable_player_info()->mutable_duel_info();
    record->set_rank(4);
    record->set_current_wins(2);
    record->set_total_wins(7);
    record->set_wins_streak(1);
    record->set_loses(3);
    return builder.build();
}

// What the hooks of recordingHooks were asked, as "mission <kind> <value>" and "apply reward <id>".
inline std::vector<std::string> hookCalls;

// Duel hooks that record their calls in hookCalls (cleared here); the reward reports its claim as
// the star-base action claim_reward with its id, as the reward record does.
inline gameAPI::DuelHooks recordingHooks() {
    hookCalls.clear();
    gameAPI::DuelHooks hooks;
    hooks.updateMissionProgress = [](gameAPI::StarBase*, int kind, int value) {
        hookCalls.push_back("mission " + std::to_string(kind) + " " + std::to_string(value));
    };
    hooks.applyReward = [](gameAPI::StarBase*, const game_logic::rewards::PlayerReward& reward) {
        hookCalls.push_back("apply reward " + std::to_string(reward.id()));
        gameAPI::protocol::starBaseAction(gameAPI::protocol::sbaClaimReward,
                                          {gameAPI::protocol::Param("reward_id", int(reward.id()))});
    };
    return hooks;
}

} // namespace test::duel_records
