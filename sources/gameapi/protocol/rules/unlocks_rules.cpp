#include "sources/gameapi/protocol/rules/unlocks_rules.h"

#include "native/core/log.h"
#include "proto/unlocks.pb.h"

namespace gameAPI {

UnlockStates emptyUnlockStates() {
    UnlockStates states;
    states.fill(kUnlockStateNotLoaded);
    return states;
}

bool loadUnlockStates(const google::protobuf::RepeatedPtrField<game_logic::unlocks::Unlock>& list,
                      UnlockStates* states) {
    if (!states) return false;
    *states = emptyUnlockStates();
    if (list.size() > kUnlockTypeCount) {
        KIV_LOG_ERROR("Unlocks loaded states count( %d ) != states count in Enum( %d )\n", list.size(),
                      kUnlockTypeCount);
        return false;
    }
    for (const game_logic::unlocks::Unlock& unlock : list) {
        const int32_t type = unlock.type();
        const int32_t state = unlock.state();
        // A parsed record holds valid values; a partially parsed one may not.
        if (type < kUnlockTypeFirst || type > kUnlockTypeLast) continue;
        if (state < kUnlockStateLocked || state > kUnlockStateOpened) continue;
        (*states)[type] = state;
    }
    return true;
}

int32_t unlockState(const UnlockStates& states, int32_t type) {
    if (type < kUnlockTypeFirst || type > kUnlockTypeLast) return kUnlockStateNotLoaded;
    return states[type];
}

bool isUnlockStateLocked(int32_t state) {
    return state == kUnlockStateNotLoaded || state == kUnlockStateLocked;
}

std::array<ActionParam, 2> openUnlockParams(int32_t type) {
    return {ActionParam::ofInt("unlock_type", type), ActionParam::ofInt("unlock_state", kUnlockStateOpened)};
}

} // namespace gameAPI
