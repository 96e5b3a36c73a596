/*
 * Ties script names to the inventory's C++ methods, so a script call runs the same checks and
 * queues the same actions or requests as a native one. The _AS lines spell out the signature
 * scripts see where it differs from the C++ one, mostly unsigned for int. canModify,
 * isRequestInProgress and removeModuleFromHero have no line, so scripts work through the can
 * queries and the actions' results instead.
 */
#include "sources/gameapi/logic/modules/inventory_lua.h"

#include "sources/gameapi/logic/modules/locked_box_lua.h"
#include "sources/gameapi/logic/modules/module_lua.h"

using gameAPI::Inventory;

KIV_LUA_REGISTER_CLASS_WITH_PUBLIC_DESTRUCTOR(Inventory, memberOwned);
// The count comes from a vector's size and is never negative, so showing it as unsigned loses
// nothing.
KIV_LUA_METHOD_AS(Inventory, getNumModules, &Inventory::getNumModules, unsigned());
KIV_LUA_METHOD(Inventory, getModule, &Inventory::getModule);
KIV_LUA_METHOD_AS(Inventory, getModuleByUID, &Inventory::getModuleByUID, gameAPI::Module*(unsigned));
KIV_LUA_METHOD(Inventory, getActiveModuleByType, &Inventory::getActiveModuleByType);
KIV_LUA_METHOD(Inventory, getFirstInactiveModuleByType, &Inventory::getFirstInactiveModuleByType);
KIV_LUA_METHOD(Inventory, getModuleWithRequireUserAction, &Inventory::getModuleWithRequireUserAction);
KIV_LUA_METHOD(Inventory, getModuleFromHero, &Inventory::getModuleFromHero);
KIV_LUA_METHOD(Inventory, getNumNewModules, &Inventory::getNumNewModules);
KIV_LUA_METHOD_AS(Inventory, getNumLockedBoxes, &Inventory::getNumLockedBoxes, unsigned());
KIV_LUA_METHOD(Inventory, getLockedBox, &Inventory::getLockedBox);
KIV_LUA_METHOD_AS(Inventory, getLockedBoxByUID, &Inventory::getLockedBoxByUID, gameAPI::LockedBox*(unsigned));
KIV_LUA_METHOD(Inventory, getLockedBoxWithRequireUserAction, &Inventory::getLockedBoxWithRequireUserAction);
KIV_LUA_METHOD(Inventory, getNumNewLockedBoxs, &Inventory::getNumNewLockedBoxs);
KIV_LUA_METHOD_AS(Inventory, getNumFreeSlots, &Inventory::getNumFreeSlots, unsigned());
KIV_LUA_METHOD(Inventory, getBoughtSupplyPackSlotsNum, &Inventory::getBoughtSupplyPackSlotsNum);
// Scripts ask for the type first: the module getter and the hero card getters each fit one kind of
// slot, and boughtSlot reports a mismatch.
KIV_LUA_METHOD(Inventory, getSupplyPackSlotType, &Inventory::getSupplyPackSlotType);
KIV_LUA_METHOD(Inventory, getSupplyPackSlotModule, &Inventory::getSupplyPackSlotModule);
KIV_LUA_METHOD(Inventory, getSupplyPackSlotHeroCardsType, &Inventory::getSupplyPackSlotHeroCardsType);
KIV_LUA_METHOD(Inventory, getSupplyPackSlotHeroCardsCount, &Inventory::getSupplyPackSlotHeroCardsCount);
KIV_LUA_METHOD(Inventory, canActivateModule, &Inventory::canActivateModule);
KIV_LUA_METHOD(Inventory, activateModule, &Inventory::activateModule);
// Only the slot is unsigned for scripts. The hero type stays an int, and the method itself still
// refuses values outside the table.
KIV_LUA_METHOD_AS(Inventory, activateModuleToHero, &Inventory::activateModuleToHero,
                  bool(gameAPI::Module*, int, luaKiv::Unsigned));
KIV_LUA_METHOD(Inventory, canDeactivateModule, &Inventory::canDeactivateModule);
// Also how scripts empty a hero slot while keeping the module, as clearHeroSlot is not bound.
KIV_LUA_METHOD(Inventory, deactivateModule, &Inventory::deactivateModule);
KIV_LUA_METHOD(Inventory, canBuyNewSlot, &Inventory::canBuyNewSlot);
// Scripts pass the UID of the waiting module or box, or 0 for a plain slot.
KIV_LUA_METHOD(Inventory, buyNewSlot, &Inventory::buyNewSlot);
KIV_LUA_METHOD(Inventory, setModulePlayerSeen, &Inventory::setModulePlayerSeen);
KIV_LUA_METHOD(Inventory, setModulePlayerSeenSetup, &Inventory::setModulePlayerSeenSetup);
KIV_LUA_METHOD(Inventory, setLockedBoxPlayerSeen, &Inventory::setLockedBoxPlayerSeen);
KIV_LUA_METHOD(Inventory, removeModule, &Inventory::removeModule);
KIV_LUA_METHOD(Inventory, removeLockedBox, &Inventory::removeLockedBox);
// True means only that the request was sent. The contents change later, when the reply arrives;
// the same goes for openLockedBox, startUpgradeModule, buySupplyPack and buyModule.
KIV_LUA_METHOD(Inventory, requestCurrentModules, &Inventory::requestCurrentModules);
KIV_LUA_METHOD(Inventory, canOpenLockedBox, &Inventory::canOpenLockedBox);
KIV_LUA_METHOD(Inventory, openLockedBox, &Inventory::openLockedBox);
KIV_LUA_METHOD(Inventory, canUpgradeModule, &Inventory::canUpgradeModule);
KIV_LUA_METHOD(Inventory, startUpgradeModule, &Inventory::startUpgradeModule);
KIV_LUA_METHOD(Inventory, canBuySupplyPack, &Inventory::canBuySupplyPack);
KIV_LUA_METHOD(Inventory, buySupplyPack, &Inventory::buySupplyPack);
KIV_LUA_METHOD(Inventory, buyModule, &Inventory::buyModule);
// Class functions belong to the class, so scripts need no inventory object to read these config
// values.
KIV_LUA_CLASS_FUNCTION_AS(Inventory, getInfo_getMaxModuleLevel, &Inventory::getInfo_getMaxModuleLevel,
                          luaKiv::Unsigned(int));
KIV_LUA_CLASS_FUNCTION(Inventory, getInfo_getSlotPriceCrystalsCount,
                       &Inventory::getInfo_getSlotPriceCrystalsCount);
KIV_LUA_CLASS_FUNCTION(Inventory, getInfo_getLockedBoxKeyPriceCrystalsCount,
                       &Inventory::getInfo_getLockedBoxKeyPriceCrystalsCount);
KIV_LUA_CLASS_FUNCTION(Inventory, getInfo_getModulePackItemGuaranteeTier,
                       &Inventory::getInfo_getModulePackItemGuaranteeTier);
