/*
 * Makes the offer slots, the offer shop and the mini-boosts callable from Lua. Slot methods are
 * mostly bound straight to SpecialOffers members and work on the slot the script holds. The shop
 * and the mini-boosts have no script object: their functions are called on a helper class and pass
 * through the small adapters below to the shop namespace or to MiniBoosts, some of them by way of
 * the current star base. The adapters turn results into script types and supply a 0 where there is
 * no base to ask. One table of constants gives scripts the values that the reads return.
 */
#include "sources/gameapi/logic/specialoffers/special_offers_lua.h"

#include "sources/gameapi/logic/miniboosts/mini_boosts.h"
#include "sources/gameapi/logic/specialoffers/special_offers_shop.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/profile/profile.h"

#include <functional>

namespace {

using gameAPI::MiniBoostInfo;
using gameAPI::MiniBoosts;
using gameAPI::MiniBoostsHelper;
using gameAPI::SpecialOffers;
using gameAPI::SpecialOffersShopHelper;
using luaKiv::EnumEntry;
namespace shop = gameAPI::special_offers_shop;
namespace so = gameAPI::special_offers;
namespace mb = gameAPI::mini_boosts;

// A free function bound as a method: the slot arrives as the first argument, so scripts call it
// like the bound members.
void setAdSee(SpecialOffers& slot, bool adSee) {
    slot.setAdSee(adSee);
}

// The shop facade: items by index.
bool shopIsValid() {
    return shop::isActive();
}
// Seconds left; 0 once the campaign has finished.
luaKiv::Unsigned shopRemainTime() {
    return luaKiv::Unsigned(shop::getRemainTime());
}
int shopItemsNum() {
    return shop::getItemsNum();
}
// The text belongs to the shop's item, so it should be copied if it is to outlive that item.
const char* shopItemName(unsigned item) {
    return shop::getItem(item).name.c_str();
}
// A reading of an item (a field or a getter, with the entry index where it takes one), as the
// script sees it.
template <typename Result, auto read, typename... Entry> Result shopItemRead(unsigned item, Entry... entry) {
    // std::invoke handles both kinds of reading. With &shop::Item::mCrystals and no entry it
    // yields the field; with &shop::Item::getModuleType and entry 2 it calls getModuleType(2) on
    // the item. Result then fixes the type the script gets, so one template replaces an adapter
    // for each reading.
    return Result(std::invoke(read, shop::getItem(item), entry...));
}
bool shopDebugPurchase(const char* product) {
    return shop::debugPurchase(product);
}

// The mini-boost facade: keys as param type and target, on the current star base.
MiniBoosts* currentBoosts() {
    // Looked up on every call, as the current base can change between calls and a kept pointer
    // would go stale. The result is null without a base, which the callers below test.
    gameAPI::StarBase* base = gameAPI::getStarBaseChecked();
    return base ? base->getMiniBoosts() : nullptr;
}
int boostDurationHours(int type, int target) {
    // The configured duration is in seconds and whole hours are returned, rounded down: 86400
    // gives 24, but 5400 gives 1 and anything under 3600 gives 0.
    return MiniBoosts::getBoostDuration({type, target}) / 3600;
}
int boostConfigValue(int type, int target) {
    // Reads the configuration for level 1 and needs no star base; boostValue below asks the
    // current base instead.
    return MiniBoosts::getLevelValue({type, target}, 1);
}
int boostMinHQLevel() {
    return MiniBoosts::getMinHQLevel();
}
// Returns 0 alike for no base, no boosts on the base and no boost with this key, so scripts can
// treat 0 as "not found".
int64_t boostEndTimestamp(int type, int target) {
    MiniBoosts* boosts = currentBoosts();
    const gameAPI::MiniBoost* boost = boosts ? boosts->findBoost({type, target}) : nullptr;
    return boost ? boost->getEndTimestamp() : 0;
}
int boostPrice(int type, int target) {
    return MiniBoosts::getLevelPrice({type, target}, 0);
}
// Goes through the star base rather than its MiniBoosts, unlike the calls around it, and gives 0
// without a base.
int boostValue(int type, int target) {
    gameAPI::StarBase* base = gameAPI::getStarBaseChecked();
    return base ? base->getMiniBoostValue({type, target}) : 0;
}
// Without a current base the call does nothing and the script isn't told, since there is no result
// to check.
void boostBuy(int type, int target) {
    if (MiniBoosts* boosts = currentBoosts()) boosts->buy({type, target}, true);
}
// The script announces the end of a boost here; the key must be the param type and target it was
// bought with, or a different boost is addressed.
void boostFinish(int type, int target) {
    if (MiniBoosts* boosts = currentBoosts()) boosts->onBoostFinished({type, target});
}

// Rows hold the script table, the constant's name there and its value. The values come from the
// C++ enums, so renumbering those carries over, but the names are what scripts spell out: changing
// one, even an odd one like SOT_WHELL_OF_FORTUNE, breaks the scripts that use it. All offer enums
// share one table, so their names must not clash, and equal numbers mean different things:
// PT_ON_CRYSTALS, DBT_DEFAULT and fatWithVideo are all 0. Compare a result only with constants of
// its own kind.
constexpr EnumEntry kOfferTables[] = {
    {"SpecialOffers", "SOT_CRYSTALS_DISCOUNT", SpecialOffers::SOT_CRYSTALS_DISCOUNT},
    {"SpecialOffers", "SOT_CONSTRUCTOR", SpecialOffers::SOT_CONSTRUCTOR},
    {"SpecialOffers", "SOT_WHELL_OF_FORTUNE", SpecialOffers::SOT_WHELL_OF_FORTUNE},
    {"SpecialOffers", "SOT_MONETIZER", SpecialOffers::SOT_MONETIZER},
    {"SpecialOffers", "SOT_BUILDINGS", SpecialOffers::SOT_BUILDINGS},
    {"SpecialOffers", "SOT_DLC_OFFER", SpecialOffers::SOT_DLC_OFFER},
    {"SpecialOffers", "SOT_CRYSTALS_DISCOUNT_V2", SpecialOffers::SOT_CRYSTALS_DISCOUNT_V2},
    {"SpecialOffers", "SOT_END", SpecialOffers::SOT_END},
    {"SpecialOffers", "PT_ON_CRYSTALS", SpecialOffers::PT_ON_CRYSTALS},
    {"SpecialOffers", "PT_INN_APP_PURCHASE", SpecialOffers::PT_INN_APP_PURCHASE},
    {"SpecialOffers", "PT_FOR_SHARING", SpecialOffers::PT_FOR_SHARING},
    {"SpecialOffers", "PT_FREE_GIFT", SpecialOffers::PT_FREE_GIFT},
    {"SpecialOffers", "PT_END", SpecialOffers::PT_END},
    {"SpecialOffers", "DBT_DEFAULT", SpecialOffers::DBT_DEFAULT},
    {"SpecialOffers", "DBT_RAMADAN", SpecialOffers::DBT_RAMADAN},
    {"SpecialOffers", "DBT_END", SpecialOffers::DBT_END},
    {"SpecialOffers", "fatWithVideo", SpecialOffers::fatWithVideo},
    {"SpecialOffers", "fatFree", SpecialOffers::fatFree},
    {"SpecialOffers", "fatWithForceVideo", SpecialOffers::fatWithForceVideo},
    {"SpecialOffers", "numFortuneApplyType", SpecialOffers::numFortuneApplyType},
    {"SpecialOffers", "satBuildAdd", so::satBuildAdd},
    {"SpecialOffers", "satBuildUpgrade", so::satBuildUpgrade},
    {"SpecialOffers", "satRemoveGarbage", so::satRemoveGarbage},
    {"SpecialOffers", "satModuleAdd", so::satModuleAdd},
    {"SpecialOffers", "satModuleUpdate", so::satModuleUpdate},
    {"SpecialOffers", "satAntimatterAdd", so::satAntimatterAdd},
    {"SpecialOffers", "satCrystalsAdd", so::satCrystalsAdd},
    {"SpecialOffers", "satReinforcementAdd", so::satReinforcementAdd},
    {"SpecialOffers", "satSetResourcesCount", so::satSetResourcesCount},
    {"SpecialOffers", "satEnabledOrExtendPremiumAdvisor", so::satEnabledOrExtendPremiumAdvisor},
    {"SpecialOffers", "satStarShipAdd", so::satStarShipAdd},
    {"SpecialOffers", "satStarShipUpgrade", so::satStarShipUpgrade},
    {"SpecialOffers", "satUnitUpgrade", so::satUnitUpgrade},
    {"SpecialOffers", "satError", so::satError},
    {"SpecialOffers", "satCrystalsJeckpotAdd", so::satCrystalsJeckpotAdd},
    {"SpecialOffers", "numSyncActionTypes", so::numSyncActionTypes},
    {"MiniBoost", "mbpCapacity", mb::mbpCapacity},
    {"MiniBoost", "mbpHelicopters", mb::mbpHelicopters},
    {"MiniBoost", "mbpResourceSteal", mb::mbpResourceSteal},
    {"MiniBoost", "mbpResourceProduce", mb::mbpResourceProduce},
    {"MiniBoost", "mbpDamageUnit", mb::mbpDamageUnit},
    {"MiniBoost", "mbpDamageBuild", mb::mbpDamageBuild},
    {"MiniBoost", "mbpUnitRecreation", mb::mbpUnitRecreation},
    {"MiniBoost", "numMiniBoostParamTypes", mb::numMiniBoostParams},
};

} // namespace

// Scripts get slots that the game has made: the SpecialOffers constructor attaches the object and
// leave() detaches it, after which a handle still kept by a script is dead.
KIV_LUA_REGISTER_CLASS_WITH_PUBLIC_DESTRUCTOR(SpecialOffers, memberOwned);
KIV_LUA_METHOD(SpecialOffers, getOfferKey, &SpecialOffers::getOfferKey);
KIV_LUA_METHOD(SpecialOffers, getOfferName, &SpecialOffers::getOfferName);
// This and getOfferTimeLeft give -1 without an offer and raise a report, so scripts do better to
// ask isOfferActive first, which takes a missing offer quietly.
KIV_LUA_METHOD(SpecialOffers, getOfferDuration, &SpecialOffers::getOfferDuration);
KIV_LUA_METHOD(SpecialOffers, getOfferTimeLeft, &SpecialOffers::getOfferTimeLeft);
KIV_LUA_METHOD(SpecialOffers, needShowTimer, &SpecialOffers::needShowTimer);
KIV_LUA_METHOD(SpecialOffers, isPlayerSee, &SpecialOffers::isPlayerSee);
KIV_LUA_METHOD(SpecialOffers, isNeedPlayerRepeatSee, &SpecialOffers::isNeedPlayerRepeatSee);
KIV_LUA_METHOD(SpecialOffers, isNeedShowVideo, &SpecialOffers::isNeedShowVideo);
KIV_LUA_METHOD(SpecialOffers, isAdSee, &SpecialOffers::isAdSee);
KIV_LUA_METHOD(SpecialOffers, isPriceOnButton, &SpecialOffers::isPriceOnButton);
KIV_LUA_METHOD(SpecialOffers, isOfferActive, &SpecialOffers::isOfferActive);
KIV_LUA_METHOD(SpecialOffers, getPurchaseType, &SpecialOffers::getPurchaseType);
KIV_LUA_METHOD(SpecialOffers, crystalsCountForBuy, &SpecialOffers::crystalsCountForBuy);
KIV_LUA_METHOD(SpecialOffers, getInAppProductName, &SpecialOffers::getInAppProductName);
KIV_LUA_METHOD(SpecialOffers, getProfitability, &SpecialOffers::getProfitability);
KIV_LUA_METHOD(SpecialOffers, getDiscountBackgroundType, &SpecialOffers::getDiscountBackgroundType);
// The member returns int, and the signature given here makes the script see it as unsigned. A UID
// of 3000000000, held as the int -1294967296, thus comes out as 3000000000 again.
KIV_LUA_METHOD_AS(SpecialOffers, getBuildingsBuildingUID, &SpecialOffers::getBuildingsBuildingUID,
                  unsigned());
KIV_LUA_METHOD(SpecialOffers, getBuildingsBuildingLevel, &SpecialOffers::getBuildingsBuildingLevel);
KIV_LUA_METHOD(SpecialOffers, getBuildingsDiscountPercent, &SpecialOffers::getBuildingsDiscountPercent);
KIV_LUA_METHOD(SpecialOffers, getFortuneApplyType, &SpecialOffers::getFortuneApplyType);
KIV_LUA_METHOD(SpecialOffers, getFortuneItemsNum, &SpecialOffers::getFortuneItemsNum);
// Item indices start at 0 and end at getFortuneItemsNum() - 1, against Lua's habit of counting
// from 1. An index outside that range is reported and yields numSyncActionTypes here, so compare
// the result with the sat constants.
KIV_LUA_METHOD(SpecialOffers, getFortuneItemType, &SpecialOffers::getFortuneItemType);
KIV_LUA_METHOD(SpecialOffers, getFortuneItemResourceType, &SpecialOffers::getFortuneItemResourceType);
KIV_LUA_METHOD(SpecialOffers, getFortuneItemCount, &SpecialOffers::getFortuneItemCount);
KIV_LUA_METHOD(SpecialOffers, getFortuneItemModuleTier, &SpecialOffers::getFortuneItemModuleTier);
KIV_LUA_METHOD(SpecialOffers, getJackpotWinnersNum, &SpecialOffers::getJackpotWinnersNum);
// Winners are indexed from 0 as well, up to getJackpotWinnersNum() - 1; a wrong index is reported
// and gives an empty name.
KIV_LUA_METHOD(SpecialOffers, getJackpotWinnerName, &SpecialOffers::getJackpotWinnerName);
KIV_LUA_METHOD(SpecialOffers, getJackpotWinnerId, &SpecialOffers::getJackpotWinnerId);
// Read as unsigned, a timestamp from 2147483648 up stays positive for the script instead of
// turning negative.
KIV_LUA_METHOD_AS(SpecialOffers, getJackpotWinnerTimestamp, &SpecialOffers::getJackpotWinnerTimestamp,
                  unsigned(int));
KIV_LUA_METHOD_AS(SpecialOffers, getJackpotWinnerRewardValue, &SpecialOffers::getJackpotWinnerRewardValue,
                  unsigned(int));
KIV_LUA_METHOD(SpecialOffers, getMonetizerName, &SpecialOffers::getMonetizerName);
KIV_LUA_METHOD(SpecialOffers, getMonetizerDescription, &SpecialOffers::getMonetizerDescription);
KIV_LUA_METHOD(SpecialOffers, getMonetizerGuideline, &SpecialOffers::getMonetizerGuideline);
KIV_LUA_METHOD(SpecialOffers, getMonetizerCrystalsReward, &SpecialOffers::getMonetizerCrystalsReward);
// These three give null and log an error while the picture has no material. An active offer
// doesn't promise all of them: an active crystals discount, for instance, guarantees the
// background alone.
KIV_LUA_METHOD(SpecialOffers, getButtonMaterial, &SpecialOffers::getButtonMaterial);
KIV_LUA_METHOD(SpecialOffers, getBackgroundMaterial, &SpecialOffers::getBackgroundMaterial);
KIV_LUA_METHOD(SpecialOffers, getShopImageMaterial, &SpecialOffers::getShopImageMaterial);
KIV_LUA_METHOD(SpecialOffers, onNewSpecialOffer, &SpecialOffers::onNewSpecialOffer);
KIV_LUA_METHOD(SpecialOffers, setPlayerSee, &SpecialOffers::setPlayerSee);
KIV_LUA_METHOD(SpecialOffers, setPlayerRepeatSee, &SpecialOffers::setPlayerRepeatSee);
// Bound to the free function above, not to the member of the same name.
KIV_LUA_METHOD(SpecialOffers, setAdSee, &setAdSee);
KIV_LUA_METHOD(SpecialOffers, cancelOffer, &SpecialOffers::cancelOffer);
KIV_LUA_METHOD(SpecialOffers, requestCrystalsPrice, &SpecialOffers::requestCrystalsPrice);
// The scripts' way into a purchase. The later steps, such as applyPurchase and
// onSpecialOfferPurchased, aren't bound, so a script can't call them itself.
KIV_LUA_METHOD(SpecialOffers, startPurchase, &SpecialOffers::startPurchase);
// The first purchase table is read by index, the V2 table further down by name; the two kinds of
// argument can't be swapped.
KIV_LUA_METHOD(SpecialOffers, getPurchase, &SpecialOffers::getPurchase);
KIV_LUA_METHOD(SpecialOffers, getPurchaseCrystals, &SpecialOffers::getPurchaseCrystals);
KIV_LUA_METHOD(SpecialOffers, getPurchaseV2, &SpecialOffers::getPurchaseV2);
KIV_LUA_METHOD(SpecialOffers, getPurchaseCrystalsV2, &SpecialOffers::getPurchaseCrystalsV2);
KIV_LUA_METHOD(SpecialOffers, getPurchaseFreeCrystalsV2, &SpecialOffers::getPurchaseFreeCrystalsV2);
KIV_LUA_METHOD(SpecialOffers, getPurchaseBonusPercentV2, &SpecialOffers::getPurchaseBonusPercentV2);
KIV_LUA_METHOD(SpecialOffers, getPurchaseProfitabilityV2, &SpecialOffers::getPurchaseProfitabilityV2);

// Registered for its class functions: scripts call them on the class itself, without an instance.
KIV_LUA_REGISTER_CLASS_WITH_PUBLIC_DESTRUCTOR(SpecialOffersShopHelper, classFunctions);
KIV_LUA_CLASS_FUNCTION(SpecialOffersShopHelper, isValid, &shopIsValid);
KIV_LUA_CLASS_FUNCTION(SpecialOffersShopHelper, getRemainTime, &shopRemainTime);
KIV_LUA_CLASS_FUNCTION_AS(SpecialOffersShopHelper, getItemsNum, &shopItemsNum, unsigned());
// The item index goes on to shop::getItem as it is, so scripts should keep it below getItemsNum().
KIV_LUA_CLASS_FUNCTION(SpecialOffersShopHelper, getItemName, &shopItemName);
// The extra parentheses are needed: without them the preprocessor would take the comma between the
// template arguments as the start of another macro argument.
KIV_LUA_CLASS_FUNCTION(SpecialOffersShopHelper, getItemCrystals,
                       (&shopItemRead<luaKiv::Unsigned, &shop::Item::mCrystals>));
KIV_LUA_CLASS_FUNCTION(SpecialOffersShopHelper, getItemHeroCards,
                       (&shopItemRead<luaKiv::Unsigned, &shop::Item::mHeroCards>));
KIV_LUA_CLASS_FUNCTION(SpecialOffersShopHelper, getItemModulesNum,
                       (&shopItemRead<luaKiv::Unsigned, &shop::Item::getModulesNum>));
// The trailing unsigned fills the Entry pack, which gives the bound function a second parameter.
// The script passes the item first and then the module entry, which should stay below
// getItemModulesNum for that item.
KIV_LUA_CLASS_FUNCTION(SpecialOffersShopHelper, getItemModulesType,
                       (&shopItemRead<const char*, &shop::Item::getModuleType, unsigned>));
KIV_LUA_CLASS_FUNCTION(SpecialOffersShopHelper, getItemModulesAmount,
                       (&shopItemRead<luaKiv::Unsigned, &shop::Item::getModuleAmount, unsigned>));
// Artifacts follow the modules' pattern: a number, then type and amount by item and entry.
KIV_LUA_CLASS_FUNCTION(SpecialOffersShopHelper, getItemArtifactsNum,
                       (&shopItemRead<luaKiv::Unsigned, &shop::Item::getArtifactsNum>));
KIV_LUA_CLASS_FUNCTION(SpecialOffersShopHelper, getItemArtifactsType,
                       (&shopItemRead<const char*, &shop::Item::getArtifactType, unsigned>));
KIV_LUA_CLASS_FUNCTION(SpecialOffersShopHelper, getItemArtifactsAmount,
                       (&shopItemRead<luaKiv::Unsigned, &shop::Item::getArtifactAmount, unsigned>));
// The word "Visual" exists only in the script names; these four read plain fields of the item, so
// look for mCrystalsIndex, mOldCrystals, mValue and mBestValue on the C++ side.
KIV_LUA_CLASS_FUNCTION(SpecialOffersShopHelper, getItemVisualCrystalsIndex,
                       (&shopItemRead<luaKiv::Unsigned, &shop::Item::mCrystalsIndex>));
KIV_LUA_CLASS_FUNCTION(SpecialOffersShopHelper, getItemVisualOldCrystals,
                       (&shopItemRead<luaKiv::Unsigned, &shop::Item::mOldCrystals>));
KIV_LUA_CLASS_FUNCTION(SpecialOffersShopHelper, getItemVisualValue,
                       (&shopItemRead<luaKiv::Unsigned, &shop::Item::mValue>));
KIV_LUA_CLASS_FUNCTION(SpecialOffersShopHelper, getItemVisualBestValue,
                       (&shopItemRead<bool, &shop::Item::mBestValue>));
KIV_LUA_CLASS_FUNCTION(SpecialOffersShopHelper, debugPurchase, &shopDebugPurchase);

// Keys are passed as two numbers, param type and target, which the adapters join into one key; the
// param types are the mbp constants of the MiniBoost table.
KIV_LUA_REGISTER_CLASS_WITH_PUBLIC_DESTRUCTOR(MiniBoostsHelper, classFunctions);
// The script gets hours here, while getBoostEndTimestamp gives a point in time, so the two can't
// be added without converting.
KIV_LUA_CLASS_FUNCTION(MiniBoostsHelper, config_getBoostDuration, &boostDurationHours);
KIV_LUA_CLASS_FUNCTION(MiniBoostsHelper, config_getBoostValue, &boostConfigValue);
KIV_LUA_CLASS_FUNCTION(MiniBoostsHelper, config_getMinHQLevel, &boostMinHQLevel);
KIV_LUA_CLASS_FUNCTION(MiniBoostsHelper, getBoostEndTimestamp, &boostEndTimestamp);
// Comes from the configuration like the config_ functions, although its name lacks the prefix, and
// so works without a star base.
KIV_LUA_CLASS_FUNCTION(MiniBoostsHelper, getBoostPrice, &boostPrice);
KIV_LUA_CLASS_FUNCTION(MiniBoostsHelper, getBoostValue, &boostValue);
KIV_LUA_CLASS_FUNCTION(MiniBoostsHelper, onBuy, &boostBuy);
KIV_LUA_CLASS_FUNCTION(MiniBoostsHelper, onFinish, &boostFinish);

// Publishes the rows under the script tables SpecialOffers and MiniBoost; the latter is not the
// name of the helper class, MiniBoostsHelper. A new enum value reaches the scripts only once it
// has a row in kOfferTables.
KIV_LUA_ENUMS(kOfferTables);
