// Unlock states of the gated features, as loaded from a player's unlock list.
#pragma once

#include "sources/gameapi/protocol/rules/user_actions_rules.h"

#include <array>
#include <cstdint>

namespace game_logic::unlocks {
class Unlock;
}
namespace google::protobuf {
template <typename Element> class RepeatedPtrField;
}

namespace gameAPI {

constexpr int32_t kUnlockTypeFirst = 1; // MAIN
constexpr int32_t kUnlockTypeLast = 16; // HEROES
constexpr int32_t kUnlockTypeCount = 16;
// The client's states; the protocol's LOCKED, TUTORIAL and OPENED keep their numbers.
constexpr int32_t kUnlockStateNotLoaded = 0;
constexpr int32_t kUnlockStateLocked = 1;
constexpr int32_t kUnlockStateTutorial = 2;
constexpr int32_t kUnlockStateOpened = 3;

// The state of each unlock type, indexed by type (slot 0 unused).
typedef std::array<int32_t, kUnlockTypeLast + 1> UnlockStates;

// Every type not loaded.
UnlockStates emptyUnlockStates();
// Fills states from a list: a later record for a type counts over an earlier one. A list longer
// than the number of types is rejected whole (logged); every type then stays not loaded.
bool loadUnlockStates(const google::protobuf::RepeatedPtrField<game_logic::unlocks::Unlock>& list,
                      UnlockStates* states);
// The state of a type; not loaded for a type outside 1 to 16.
int32_t unlockState(const UnlockStates& states, int32_t type);
// Not loaded and LOCKED both count as locked.
bool isUnlockStateLocked(int32_t state);
// The arguments of the action "set_unlock_state" that opens a type.
std::array<ActionParam, 2> openUnlockParams(int32_t type);

} // namespace gameAPI
