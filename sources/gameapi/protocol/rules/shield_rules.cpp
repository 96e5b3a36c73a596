#include "sources/gameapi/protocol/rules/shield_rules.h"

#include "native/core/log.h"
#include "proto/shield.pb.h"

namespace gameAPI {
namespace shield {

namespace {

struct ShieldKind {
    const char* key;
    const char* scriptName;
    bool purchasable;
};

// Indexed by the game shield type; the protocol value is the index plus one.
constexpr ShieldKind kKinds[numShieldTypes] = {
    {"one_day", "stOneDay", true},
    {"two_days", "stTwoDays", true},
    {"week", "stWeek", true},
    {"after_battle", "stAfterBattle", false},
};

bool isShieldType(int32_t type) {
    return type >= 0 && type < numShieldTypes;
}

} // namespace

bool shieldTypeFromWire(int32_t wire, ShieldType* out) {
    if (!game_logic::shield::ShieldType_IsValid(wire) || !isShieldType(wire - 1)) return false;
    if (out) *out = ShieldType(wire - 1);
    return true;
}

int32_t shieldTypeToWire(int32_t type) {
    return isShieldType(type) ? type + 1 : 0;
}

const char* shieldTypeKey(int32_t type) {
    return isShieldType(type) ? kKinds[type].key : "";
}

const char* shieldTypeScriptName(int32_t type) {
    return isShieldType(type) ? kKinds[type].scriptName : "";
}

bool shieldTypePurchasable(int32_t type) {
    return isShieldType(type) && kKinds[type].purchasable;
}

ShieldState
shieldStateFromRecords(const google::protobuf::RepeatedPtrField<game_logic::shield::Shield>& records) {
    ShieldState state;
    for (const game_logic::shield::Shield& record : records) {
        ShieldType type;
        if (!shieldTypeFromWire(record.type(), &type)) {
            KIV_LOG_WARNING("shield record of unknown type %d skipped\n", int(record.type()));
            continue;
        }
        if (record.is_active()) {
            // Both stamps are unsigned server times; their difference is taken signed and wide, so
            // an end before the start reads as negative instead of wrapping.
            const int64_t left = int64_t(record.end_time()) - int64_t(record.start_time());
            state.timeLeft[type] = left;
            if (left > state.runningTimeLeft) {
                state.runningTimeLeft = left;
                state.runningFullTime = left;
            }
        }
        state.reloadTime[type] = record.reload_time();
    }
    return state;
}

} // namespace shield
} // namespace gameAPI
