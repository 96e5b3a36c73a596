/*
 * Makes Module's getters, static lookups and enum constants available to Lua scripts. Entries bind
 * the C++ function directly, except where an overload has to be picked or a number has to be
 * passed as unsigned. The underscore setters, the loads and setMaxLevels are not bound here, so
 * these entries let a script read a module but not change it.
 */
#include "sources/gameapi/logic/modules/module_lua.h"

namespace {

using gameAPI::Module;
using luaKiv::EnumEntry;

// getAttributeValue has two overloads, so its bare address would be ambiguous in the binding
// below. This wrapper picks the one without a building or unit type and takes the module as its
// first argument.
int moduleAttributeValue(Module& module, int attribute, bool forHero) {
    return module.getAttributeValue(attribute, forHero);
}

// Turns one item of the type and attribute lists into a table entry. The script name is the
// spelling of the enum constant itself; the list's own name text is dropped.
#define KIV_MODULE_ENUM_ENTRY(kind, name) {"Module", #kind, Module::kind},
// Types and attributes follow their lists, so a new one appears here by itself. Tiers, bonus types
// and sub types are written out, and a new one of those needs its own entry.
constexpr EnumEntry kModuleEnums[] = {
    KIV_MODULE_TYPES(KIV_MODULE_ENUM_ENTRY) //
    {"Module", "numTypes", Module::numTypes},
    KIV_MODULE_ATTRIBUTES(KIV_MODULE_ENUM_ENTRY) //
    {"Module", "numAttributes", Module::numAttributes},
    {"Module", "tSimple", Module::tSimple},
    {"Module", "tRare", Module::tRare},
    {"Module", "tLegendary", Module::tLegendary},
    {"Module", "numTiers", Module::numTiers},
    {"Module", "pbtUnit", Module::pbtUnit},
    {"Module", "pbtBuilding", Module::pbtBuilding},
    {"Module", "pbtAttackGroup", Module::pbtAttackGroup},
    {"Module", "pbtDefenceGroup", Module::pbtDefenceGroup},
    {"Module", "numPersonalBonusTypes", Module::numPersonalBonusTypes},
    {"Module", "tsAttack", Module::tsAttack},
    {"Module", "tsHealth", Module::tsHealth},
    {"Module", "tsShield", Module::tsShield},
    {"Module", "tsNumSubTypes", Module::tsNumSubTypes},
    {"Module", "POTENTIAL_MAX_LEVEL", int(Module::POTENTIAL_MAX_LEVEL)},
};
#undef KIV_MODULE_ENUM_ENTRY

} // namespace

KIV_LUA_REGISTER_CLASS_WITH_PUBLIC_DESTRUCTOR(Module, memberOwned);
// getUID returns int, and the signature here passes it on as unsigned: an id of 3000000000 would
// otherwise reach scripts as -1294967296.
KIV_LUA_METHOD_AS(Module, getUID, &Module::getUID, unsigned());
KIV_LUA_METHOD(Module, getType, &Module::getType);
KIV_LUA_METHOD(Module, getTier, &Module::getTier);
KIV_LUA_METHOD(Module, getLevel, &Module::getLevel);
KIV_LUA_METHOD(Module, getSlotIndex, &Module::getSlotIndex);
KIV_LUA_METHOD(Module, isActive, &Module::isActive);
KIV_LUA_METHOD(Module, isPlayerSeen, &Module::isPlayerSeen);
KIV_LUA_METHOD(Module, isPlayerSeenSetup, &Module::isPlayerSeenSetup);
KIV_LUA_METHOD(Module, isInTemporarySlot, &Module::isInTemporarySlot);
KIV_LUA_METHOD(Module, isRequireUserAction, &Module::isRequireUserAction);
KIV_LUA_METHOD(Module, getAttributeValue, &moduleAttributeValue);
KIV_LUA_METHOD(Module, getHeroTypeMatching, &Module::getHeroTypeMatching);
KIV_LUA_METHOD(Module, getSellPrice, &Module::getSellPrice);
KIV_LUA_METHOD(Module, getSellResourceType, &Module::getSellResourceType);
KIV_LUA_METHOD(Module, getPersonalBonusType, &Module::getPersonalBonusType);
KIV_LUA_METHOD(Module, getPersonalBonusUnitType, &Module::getPersonalBonusUnitType);
KIV_LUA_METHOD(Module, getPersonalBonusBuildingType, &Module::getPersonalBonusBuildingType);
KIV_LUA_METHOD(Module, isPersonalBonusForGroup, &Module::isPersonalBonusForGroup);
KIV_LUA_CLASS_FUNCTION(Module, getTypeName, &Module::getTypeName);
KIV_LUA_CLASS_FUNCTION(Module, getTypeByName, &Module::getTypeByName);
KIV_LUA_CLASS_FUNCTION(Module, getTierName, &Module::getTierName);
KIV_LUA_CLASS_FUNCTION(Module, getTierByName, &Module::getTierByName);
KIV_LUA_CLASS_FUNCTION(Module, getAttributeByName, &Module::getAttributeByName);
KIV_LUA_CLASS_FUNCTION(Module, getBuildingTypeOfType, &Module::getBuildingTypeOfType);
KIV_LUA_CLASS_FUNCTION(Module, getUnitTypeOfType, &Module::getUnitTypeOfType);
KIV_LUA_CLASS_FUNCTION(Module, getTechTypeOfType, &Module::getTechTypeOfType);
KIV_LUA_CLASS_FUNCTION(Module, getHeroTypeOfType, &Module::getHeroTypeOfType);
KIV_LUA_CLASS_FUNCTION(Module, getTypeForBuilding, &Module::getTypeForBuilding);
KIV_LUA_CLASS_FUNCTION(Module, getTypeForUnit, &Module::getTypeForUnit);
KIV_LUA_CLASS_FUNCTION(Module, getTypeForTech, &Module::getTypeForTech);
KIV_LUA_CLASS_FUNCTION(Module, getTypeForHero, &Module::getTypeForHero);
KIV_LUA_CLASS_FUNCTION(Module, isForBuilding, &Module::isForBuilding);
KIV_LUA_CLASS_FUNCTION(Module, isForTower, &Module::isForTower);
KIV_LUA_CLASS_FUNCTION(Module, isForUnit, &Module::isForUnit);
KIV_LUA_CLASS_FUNCTION(Module, isForTech, &Module::isForTech);
KIV_LUA_CLASS_FUNCTION(Module, isForHero, &Module::isForHero);
// The level is taken as unsigned from scripts although the C++ function has an int; the function's
// own range check still decides which levels are valid.
KIV_LUA_CLASS_FUNCTION_AS(Module, getInfo_attributeValue, &Module::getInfo_attributeValue,
                          int(int, int, luaKiv::Unsigned));
KIV_LUA_CLASS_FUNCTION_AS(Module, getInfo_attributeValueForHero, &Module::getInfo_attributeValueForHero,
                          int(int, int, luaKiv::Unsigned));
// The limit is at most POTENTIAL_MAX_LEVEL and never negative, so passing it as unsigned keeps its
// value.
KIV_LUA_CLASS_FUNCTION_AS(Module, getMaxLevel, &Module::getMaxLevel, luaKiv::Unsigned(int));
KIV_LUA_ENUMS(kModuleEnums);
