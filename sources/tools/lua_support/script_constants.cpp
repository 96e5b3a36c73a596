// Script constants whose native owners keep the values as plain numbers: the config indices (the
// positions in the engine's config list), the battle states of unit and drone logics and the chat
// rooms.
#include "native/lua/binding.h"

namespace {

using luaKiv::EnumEntry;

constexpr EnumEntry kConfigIndices[] = {
    {"_G", "ctConfig", 0},
    {"_G", "ctPurchases", 3},
    {"_G", "ctModules", 34},
    {"_G", "ctCorporations", 33},
    {"_G", "ctCorporationBonuses", 25},
    {"_G", "ctPlayerSettings", 44},
    {"_G", "ctAd", 37},
    {"_G", "ctAttack", 21},
    {"_G", "ctRatings", 45},
    {"_G", "ctRevenge", 22},
    {"_G", "ctCorporateWars", 46},
    {"_G", "ctResources", 18},
    {"_G", "ctHeroes", 13},
    {"_G", "ctBuildingLevelLimits", 48},
    {"_G", "ctSupplyPacks", 47},
};

// The drone logic names only the states it takes.
constexpr EnumEntry kBattleStates[] = {
    {"UnitUpdateLogic", "stateAlive", 0},     {"UnitUpdateLogic", "stateDead", 1},
    {"UnitUpdateLogic", "stateRising", 2},    {"UnitUpdateLogic", "stateDurability", 3},
    {"UnitUpdateLogic", "statePaused", 4},    {"UnitUpdateLogic", "stateNumStates", 5},
    {"DronUpdateLogic", "stateAlive", 0},     {"DronUpdateLogic", "stateDead", 1},
    {"DronUpdateLogic", "stateNumStates", 5},
};

constexpr EnumEntry kChatRooms[] = {
    {"GameChatRooms", "rGlobal", 0},
    {"GameChatRooms", "rCorporation", 1},
    {"GameChatRooms", "rTournament", 2},
    {"GameChatRooms", "rCorporationDonate", 3},
};


} // namespace

KIV_LUA_ENUMS(kConfigIndices);
KIV_LUA_ENUMS(kBattleStates);
KIV_LUA_ENUMS(kChatRooms);
