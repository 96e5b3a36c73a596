/*
 * Keeps a few debug settings in process-wide variables and exposes their getters and setters to
 * Lua. Setters store what they are given without a range check, and reset puts back the initial
 * values.
 */
#include "sources/gameapi/services/debug_logic.h"

#include "native/lua/binding.h"

#include <map>

namespace debug_logic {
namespace {

int gTowerShieldAttackType = 0;
bool gTowerDisableShieldByAmplifying = false;
std::map<int, bool> gTowerShieldAttackFor;

} // namespace

int getTowerShieldAttackType() {
    return gTowerShieldAttackType;
}
void setTowerShieldAttackType(int type) {
    gTowerShieldAttackType = type;
}
bool isTowerDisableShieldByAmplifying() {
    return gTowerDisableShieldByAmplifying;
}
void setTowerDisableShieldByAmplifying(bool value) {
    gTowerDisableShieldByAmplifying = value;
}
bool canUseTowerShieldAttackFor(int buildingKind) {
    // Looking a kind up also inserts it, so this getter changes the map: asking an empty map for
    // kind 7 returns false and leaves the entry {7, false}.
    return gTowerShieldAttackFor[buildingKind];
}
void setTowerShieldAttackFor(int buildingKind, bool value) {
    gTowerShieldAttackFor[buildingKind] = value;
}
void reset() {
    gTowerShieldAttackType = 0;
    gTowerDisableShieldByAmplifying = false;
    // Drops the entries themselves, so kinds known only from earlier lookups are forgotten too.
    gTowerShieldAttackFor.clear();
}

} // namespace debug_logic

KIV_LUA_FUNCTION(debug_logic_getTowerShieldAttackType, &debug_logic::getTowerShieldAttackType);
KIV_LUA_FUNCTION(debug_logic_setTowerShieldAttackType, &debug_logic::setTowerShieldAttackType);
KIV_LUA_FUNCTION(debug_logic_isTowerDisableShieldByAmplifying,
                 &debug_logic::isTowerDisableShieldByAmplifying);
KIV_LUA_FUNCTION(debug_logic_setTowerDisableShieldByAmplifying,
                 &debug_logic::setTowerDisableShieldByAmplifying);
KIV_LUA_FUNCTION(debug_logic_canUseTowerShieldAttackFor, &debug_logic::canUseTowerShieldAttackFor);
KIV_LUA_FUNCTION(debug_logic_setTowerShieldAttackFor, &debug_logic::setTowerShieldAttackFor);

// The values scripts name as fields of debug_logic.
namespace {
// Scripts use these names for plain numbers, so renumbering an entry changes the value that
// existing scripts pass.
constexpr luaKiv::EnumEntry kDebugLogicScriptConstants[] = {
    {"debug_logic", "eNone", 0},
    {"debug_logic", "eIgnore", 1},
    {"debug_logic", "eDeactivate", 2},
};
} // namespace
KIV_LUA_ENUMS(kDebugLogicScriptConstants);
