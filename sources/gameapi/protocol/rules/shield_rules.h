// Shield kinds: the game's numbering, configuration keys and script names, the protocol's
// ShieldType values, and the shield state a profile's shield records give.
#pragma once

#include <array>
#include <cstdint>

#include <google/protobuf/repeated_ptr_field.h>

namespace game_logic::shield {
class Shield;
}

namespace gameAPI {
namespace shield {

enum ShieldType : int32_t {
    stOneDay = 0,
    stTwoDays = 1,
    stWeek = 2,
    stAfterBattle = 3,
    numShieldTypes = 4,
};

// The game shield type of a protocol value (wire − 1); false outside 1 to 4.
bool shieldTypeFromWire(int32_t wire, ShieldType* out);
// The protocol value of a game shield type, as "shield_purchase" sends it; 0 outside.
int32_t shieldTypeToWire(int32_t type);
// The key of the kind's entry in the shield configuration ("one_day" …); "" outside.
const char* shieldTypeKey(int32_t type);
// The script constant ("stOneDay" …); "" outside.
const char* shieldTypeScriptName(int32_t type);
// Whether the player may buy the kind (every kind but the after-battle shield).
bool shieldTypePurchasable(int32_t type);

// Shield times in seconds, signed: a record whose start lies after its end gives a negative time.
struct ShieldState {
    int64_t runningTimeLeft = 0; // time left of the running shield
    int64_t runningFullTime = 0; // full length of the running shield
    std::array<int64_t, numShieldTypes> timeLeft{};
    std::array<int64_t, numShieldTypes> reloadTime{};
};

// The state the shield records of a profile give, walked in order; records of a kind outside
// the game's are skipped.
ShieldState
shieldStateFromRecords(const google::protobuf::RepeatedPtrField<game_logic::shield::Shield>& records);

} // namespace shield
} // namespace gameAPI
