// The profile's script names: the tables profile, StarBaseSearchParam and PurchaseItem and the
// global functions of its requests and purchases.
#include "native/lua/binding.h"
#include "sources/gameapi/profile/profile.h"

namespace {

namespace profile = gameAPI::profile;
using luaKiv::EnumEntry;

// The PurchaseItem values are row numbers of kItems in profile_purchase.cpp and must move with it:
// piAdvisorPremium is 11, the row "advisor_premium". Rows 13 and 15 to 24 have no script name, but
// getPurchaseItemName still accepts their numbers.
constexpr EnumEntry kProfileEnums[] = {
    {"profile", "btOwn", profile::btOwn},
    {"profile", "btEditor", profile::btEditor},
    {"profile", "btEvent", profile::btEvent},
    {"StarBaseSearchParam", "sbspGameCenter", profile::sbspGameCenter},
    {"StarBaseSearchParam", "sbspEmail", profile::sbspEmail},
    {"StarBaseSearchParam", "sbspFBId", profile::sbspFBId},
    {"StarBaseSearchParam", "sbspPlayerName", profile::sbspPlayerName},
    {"StarBaseSearchParam", "numStarBaseSearchParams", profile::numStarBaseSearchParams},
    {"PurchaseItem", "piCrystal500", 0},
    {"PurchaseItem", "piCrystal1200", 1},
    {"PurchaseItem", "piCrystal2500", 2},
    {"PurchaseItem", "piCrystal6500", 3},
    {"PurchaseItem", "piCrystal14000", 4},
    {"PurchaseItem", "piCrystal28000", 5},
    {"PurchaseItem", "piDoubleCrystals500", 6},
    {"PurchaseItem", "piDoubleCrystals1200", 7},
    {"PurchaseItem", "piDoubleCrystals2500", 8},
    {"PurchaseItem", "piDoubleCrystals6500", 9},
    {"PurchaseItem", "piDoubleCrystals14000", 10},
    {"PurchaseItem", "piAdvisorPremium", 11},
    {"PurchaseItem", "piAdvisorPremiumExtend", 12},
    {"PurchaseItem", "piSpecialOffer2StarterPack", 14},
    {"PurchaseItem", "piAdvisor", 25},
    {"PurchaseItem", "piAdvisorChief", 26},
    {"PurchaseItem", "piAdvisorHigh", 27},
    {"PurchaseItem", "dblCrys1", 28},
    {"PurchaseItem", "dblCrys5", 29},
    {"PurchaseItem", "dblCrys10", 30},
    {"PurchaseItem", "dblCrys20", 31},
    {"PurchaseItem", "dblCrys50", 32},
    {"PurchaseItem", "dblCrys100", 33},
};

} // namespace

KIV_LUA_ENUMS(kProfileEnums);
KIV_LUA_FUNCTION(profile_isStarBaseRequesting, &profile::isStarBaseRequesting);
// The script name differs from the C++ one; what is set is the match type.
KIV_LUA_FUNCTION(profile_setTypeAfterVideoAdForRequestStarBase, &profile::setMatchTypeAfterVideoAd);
// Scripts pass both texts, and the type decides which one is used; false means nothing was sent.
KIV_LUA_FUNCTION(searchStarBase, &profile::searchStarBase);
// Gives an empty string for a number outside 0 to 33.
KIV_LUA_FUNCTION(getPurchaseItemName, &profile::getPurchaseItemName);
// Takes the row number, not the product name. The result only tells whether the purchase was
// started; its outcome reaches the scripts later through the base's event handler.
KIV_LUA_FUNCTION(startPurchase, &profile::startPurchase);
