#include "sources/gameapi/logic/attack/attack_modules.h"

#include "proto/profile_data.pb.h"

namespace gameAPI {

void AttackInfo::loadAttack(const game_logic::profile_data::AttackModeData& data) {
    mAttackerInfo.load(data.player_info());
    mStatus = sInited;
    markLoaded();
}

void AttackInfo::loadReplay(const game_logic::profile_data::AttackModeData& data, const char*, int length) {
    loadAttack(data);
    mReplayLength = length;
}

void AttackInfo::setBuildingDestroyed(int) {
    ++mDestroyedCount;
}

} // namespace gameAPI
