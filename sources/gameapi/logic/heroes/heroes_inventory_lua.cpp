/*
 * Registers the inventory's script rows and attaches an inventory so that scripts hold a handle,
 * not a bare pointer.
 */
#include "sources/gameapi/logic/heroes/heroes_inventory_lua.h"

luaKiv::ObjectHandle gameAPI::attachForScripts(HeroesInventory* inventory) {
    return luaKiv::attachObject(inventory);
}

using gameAPI::HeroesInventory;

KIV_LUA_REGISTER_CLASS_WITH_PUBLIC_DESTRUCTOR(HeroesInventory, memberOwned);
// These rows use the macros without a battle word, unlike the rows of Hero.
KIV_LUA_METHOD(HeroesInventory, canUnlockHero, &HeroesInventory::canUnlockHero);
KIV_LUA_METHOD(HeroesInventory, getFreeAttackerSlot, &HeroesInventory::getFreeAttackerSlot);
KIV_LUA_METHOD_AS(HeroesInventory, getHeroCardNum, &HeroesInventory::getHeroCardNum, luaKiv::Unsigned(int));
KIV_LUA_METHOD(HeroesInventory, isTutorial, &HeroesInventory::isTutorial);
KIV_LUA_METHOD(HeroesInventory, unlockHero, &HeroesInventory::unlockHero);
