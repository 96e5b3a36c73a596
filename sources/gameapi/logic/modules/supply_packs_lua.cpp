/*
 * Makes the pack queries and the slot kinds available to scripts. The two end up under different
 * global names: the queries on the class named in the header, the kinds in the table named by the
 * rows below.
 */
#include "sources/gameapi/logic/modules/supply_packs_lua.h"

namespace {

using luaKiv::EnumEntry;
using Packs = gameAPI::ModulesSupplyPacks;

// Each row gives the table, the field and the value taken from the C++ enumerator, so script and
// C++ numbers cannot drift apart. A new slot type needs its own row here.
constexpr EnumEntry kSupplyPackSlotTypes[] = {
    {"ModulesSupplyPacks", "stModule", Packs::stModule},
    {"ModulesSupplyPacks", "stHeroCards", Packs::stHeroCards},
    {"ModulesSupplyPacks", "stMixed", Packs::stMixed},
    {"ModulesSupplyPacks", "numSlotTypes", Packs::numSlotTypes},
};

} // namespace

KIV_LUA_REGISTER_CLASS_WITH_PUBLIC_DESTRUCTOR(Packs, memberOwned);
// The queries are bound as class functions, not methods, because they are static and need no
// object.
KIV_LUA_CLASS_FUNCTION(Packs, getPacksCount, &Packs::getPacksCount);
KIV_LUA_CLASS_FUNCTION(Packs, getPackName, &Packs::getPackName);
KIV_LUA_CLASS_FUNCTION(Packs, getPackCost, &Packs::getPackCost);
KIV_LUA_CLASS_FUNCTION(Packs, getPackCostType, &Packs::getPackCostType);
KIV_LUA_CLASS_FUNCTION(Packs, isPackByCrystals, &Packs::isPackByCrystals);
KIV_LUA_CLASS_FUNCTION(Packs, getPackModuleType, &Packs::getPackModuleType);
KIV_LUA_CLASS_FUNCTION(Packs, getPackOrder, &Packs::getPackOrder);
KIV_LUA_CLASS_FUNCTION(Packs, getPackTier, &Packs::getPackTier);
KIV_LUA_CLASS_FUNCTION(Packs, getPackTimestamp, &Packs::getPackTimestamp);
KIV_LUA_CLASS_FUNCTION(Packs, isPackVisible, &Packs::isPackVisible);
KIV_LUA_CLASS_FUNCTION(Packs, getPackSlotsNum, &Packs::getPackSlotsNum);
KIV_LUA_CLASS_FUNCTION(Packs, getPackSlotHeroCardCountMin, &Packs::getPackSlotHeroCardCountMin);
KIV_LUA_CLASS_FUNCTION(Packs, getPackSlotHeroCardCountMax, &Packs::getPackSlotHeroCardCountMax);
KIV_LUA_CLASS_FUNCTION(Packs, getPackSlotRarestTier, &Packs::getPackSlotRarestTier);
KIV_LUA_CLASS_FUNCTION(Packs, getPackSlotSimplestTier, &Packs::getPackSlotSimplestTier);
KIV_LUA_CLASS_FUNCTION(Packs, getPackSlotType, &Packs::getPackSlotType);
KIV_LUA_ENUMS(kSupplyPackSlotTypes);
