// The shop facades of the scripts: resource packs and store crystal products (ResourcesShop),
// corporation crystal packs (CorporationCrystalsShop) and the inventories of the current base
// (ModulesInventoryHelper). Config reads need no base; the rest answers 0, false or nil with a
// report while there is none.
#include "native/common/purchase.h"
#include "native/common/purchase_queue.h"
#include "native/lua/binding.h"
#include "sources/gameapi/logic/attack/attack_info.h"
#include "sources/gameapi/logic/corporationinfo/corporation_info.h"
#include "sources/gameapi/logic/modules/inventory_lua.h"
#include "sources/gameapi/logic/resources/resources.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/profile/profile.h"

#include <cstring>

namespace lua_support {
// Empty types that only give the script classes something to be bound to. What the functions read
// lives in the base, the profile and the config, so an instance holds no state.
struct ResourcesShop {};
struct CorporationCrystalsShop {};
struct ModulesInventoryHelper {};
} // namespace lua_support

KIV_LUA_CLASS(lua_support::ResourcesShop, "ResourcesShop");
KIV_LUA_CLASS(lua_support::CorporationCrystalsShop, "CorporationCrystalsShop");
KIV_LUA_CLASS(lua_support::ModulesInventoryHelper, "ModulesInventoryHelper");

using gameAPI::CorporationInfo;
using lua_support::CorporationCrystalsShop;
using lua_support::ModulesInventoryHelper;
using lua_support::ResourcesShop;

namespace shop_facades {

using gameAPI::Inventory;
using gameAPI::StarBase;
namespace profile = gameAPI::profile;

// The store product index of a crystal pack sold through the store; -1 for any other name.
int crystalProduct(const char* name) {
    if (!name) return -1;
    // The name picks the item and the item's index decides: 0 to 10 and 28 to 33 are crystal
    // packs. A name found at index 15 gives -1 just as an unknown one does, and the callers then
    // treat it as a resource pack.
    for (int item = 0; item < profile::numPurchaseItems; ++item)
        if (std::strcmp(profile::getPurchaseItemName(item), name) == 0)
            return item <= 10 || (item >= 28 && item <= 33) ? item : -1;
    return -1;
}

// The current base, reported when there is none; null names are refused before it is taken.
StarBase* base() {
    return gameAPI::getStarBaseChecked();
}

// Needs no base. A null name gives the number of resource types, which serves as the answer for
// none.
int resourceType(const char* name) {
    return name ? gameAPI::resources::getShopItemResourceType(name) : gameAPI::resources::numResourceTypes;
}
int resourceCount(const char* name) {
    // The name is tested first, so a null name gives 0 without a report about a missing base.
    StarBase* starBase = name ? base() : nullptr;
    return starBase ? starBase->getShopItemResourceCount(name) : 0;
}
int resourceCrystalCost(const char* name) {
    StarBase* starBase = name ? base() : nullptr;
    return starBase ? starBase->getShopItemCrystalCost(name) : 0;
}
bool canBuyResource(const char* name) {
    // Store products come first and never reach the base. For them the answer depends only on
    // whether a purchase can start now, not on which pack was named.
    if (crystalProduct(name) >= 0) return purchase::canStart();
    StarBase* starBase = name ? base() : nullptr;
    return starBase && starBase->canBuyResource(name);
}
// A store product only starts its purchase: the crystals come with the store's answer.
bool buyResource(const char* name) {
    // Compared with 0 and not tested for truth, because index 0 is a crystal pack too. The index
    // is kept because the purchase is started by index, not by name.
    const int product = crystalProduct(name);
    if (product >= 0) return profile::startPurchase(product);
    // Reached for resource packs and for null names alike, since crystalProduct gives -1 for both;
    // a null name then ends in false.
    StarBase* starBase = name ? base() : nullptr;
    return starBase && starBase->buyResource(name);
}
int inAppCustomInt(const char* name, const char* key) {
    // Any store item passes here, not just the crystal packs. An index of numPurchaseItems or more
    // means the name is unknown, and the store is then not asked about it.
    if (!name || profile::getPurchaseItemByName(name) >= profile::numPurchaseItems) return 0;
    return purchase::getItemCustomInfo(name).getElement(key).getInt(0);
}
int inAppAmount(const char* name) {
    return inAppCustomInt(name, "amount");
}
int inAppOldAmount(const char* name) {
    return inAppCustomInt(name, "old_amount");
}
// Applies the same name check as inAppCustomInt but answers with text.
const char* inAppPrice(const char* name) {
    if (!name || profile::getPurchaseItemByName(name) >= profile::numPurchaseItems) return "";
    // The store may have no price to give, so null becomes an empty string and the script gets
    // text in each case.
    const char* price = purchase::getItemPrice(name);
    return price ? price : "";
}

// The three pack readers call static functions of CorporationInfo, so they work before a base
// exists.
int packAmount(const char* name) {
    return name ? CorporationInfo::getPackAmount(name) : 0;
}
int packCost(const char* name) {
    return name ? CorporationInfo::getPackCost(name) : 0;
}
int packFreeAmount(const char* name) {
    return name ? CorporationInfo::getPackFreeAmount(name) : 0;
}
// Unlike the pack readers this one needs a base, as the decision is made by that base's own
// corporation info.
bool canBuyPack(const char* name) {
    StarBase* starBase = name ? base() : nullptr;
    return starBase && starBase->getCorporationInfo()->canBuyPack(name);
}
bool buyPack(const char* name) {
    StarBase* starBase = name ? base() : nullptr;
    return starBase && starBase->getCorporationInfo()->buyPack(name);
}

// Lends the base's own inventory, not a copy, so a script should ask again and not hold on to it
// across a change of base.
Inventory* baseInventory() {
    StarBase* starBase = base();
    return starBase ? starBase->getInventory() : nullptr;
}
// Starts from the current base too, but goes through its attack info to the inventory of the
// attacking side.
Inventory* attackerInventory() {
    StarBase* starBase = base();
    return starBase ? starBase->getAttackInfo()->getAttackerInventory() : nullptr;
}

} // namespace shop_facades

KIV_LUA_REGISTER_CLASS_WITH_PUBLIC_DESTRUCTOR(ResourcesShop, classFunctions);
KIV_LUA_CLASS_FUNCTION(ResourcesShop, getShopItemResourceType, &shop_facades::resourceType);
KIV_LUA_CLASS_FUNCTION(ResourcesShop, getShopItemResourceCount, &shop_facades::resourceCount);
KIV_LUA_CLASS_FUNCTION(ResourcesShop, getShopItemCrystalCost, &shop_facades::resourceCrystalCost);
KIV_LUA_CLASS_FUNCTION(ResourcesShop, canBuyResource, &shop_facades::canBuyResource);
KIV_LUA_CLASS_FUNCTION(ResourcesShop, buyResource, &shop_facades::buyResource);
KIV_LUA_CLASS_FUNCTION(ResourcesShop, getInAppPurchaseAmount, &shop_facades::inAppAmount);
KIV_LUA_CLASS_FUNCTION(ResourcesShop, getInAppPurchaseOldAmount, &shop_facades::inAppOldAmount);
KIV_LUA_CLASS_FUNCTION(ResourcesShop, getInAppPurchasePrice, &shop_facades::inAppPrice);

KIV_LUA_REGISTER_CLASS_WITH_PUBLIC_DESTRUCTOR(CorporationCrystalsShop, classFunctions);
// This function and the next are bound without a wrapper. The wrappers below exist to stop a null
// pack name before CorporationInfo sees it.
KIV_LUA_CLASS_FUNCTION(CorporationCrystalsShop, getPacksCount, &CorporationInfo::getPacksCount);
KIV_LUA_CLASS_FUNCTION(CorporationCrystalsShop, getPackName, &CorporationInfo::getPackName);
KIV_LUA_CLASS_FUNCTION(CorporationCrystalsShop, getPackAmount, &shop_facades::packAmount);
KIV_LUA_CLASS_FUNCTION(CorporationCrystalsShop, getPackCost, &shop_facades::packCost);
KIV_LUA_CLASS_FUNCTION(CorporationCrystalsShop, getPackFreeAmount, &shop_facades::packFreeAmount);
KIV_LUA_CLASS_FUNCTION(CorporationCrystalsShop, canBuyPack, &shop_facades::canBuyPack);
KIV_LUA_CLASS_FUNCTION(CorporationCrystalsShop, buyPack, &shop_facades::buyPack);

KIV_LUA_REGISTER_CLASS_WITH_PUBLIC_DESTRUCTOR(ModulesInventoryHelper, classFunctions);
KIV_LUA_CLASS_FUNCTION(ModulesInventoryHelper, getBaseInventory, &shop_facades::baseInventory);
KIV_LUA_CLASS_FUNCTION(ModulesInventoryHelper, getAttackerInventory, &shop_facades::attackerInventory);
