// Special offers: the client's offer kinds and purchase kinds, request areas and image names,
// the offer timer, and the prices and purchases that the offer records state.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace game_logic::special_offers {
class SpecialOffer;
class SpecialOfferDiscount;
class SpecialOfferMonetizer;
} // namespace game_logic::special_offers

namespace gameAPI {
namespace special_offers {

// The client's offer kinds (script table SpecialOffers); one offers module each.
enum OfferType : int32_t {
    SOT_CRYSTALS_DISCOUNT = 0,
    SOT_CONSTRUCTOR = 1,
    SOT_WHELL_OF_FORTUNE = 2,
    SOT_MONETIZER = 3,
    SOT_BUILDINGS = 4,
    SOT_DLC_OFFER = 5,
    SOT_CRYSTALS_DISCOUNT_V2 = 6,
    SOT_END = 7,
};

enum PurchaseType : int32_t {
    PT_ON_CRYSTALS = 0,
    PT_INN_APP_PURCHASE = 1,
    PT_FOR_SHARING = 2,
    PT_FREE_GIFT = 3,
    PT_END = 4,
};

enum DiscountBackgroundType : int32_t {
    DBT_DEFAULT = 0,
    DBT_RAMADAN = 1,
};

// Capacity of the offer key and of the image names made from it, in bytes.
constexpr size_t kOfferTextCapacity = 63;
// Capacity of the monetizer's page address and title, in bytes.
constexpr size_t kMonetizerUrlCapacity = 511;
constexpr size_t kMonetizerNameCapacity = 127;
// Purchases the first and the second discount offer hold; the keys beyond are passed over with
// one log line.
constexpr int kMaxDiscountPurchases = 16;
constexpr int kMaxDiscountPurchasesV2 = 32;

// The client offer type of a protocol Type value: value − 1; SOT_END for DLC_OFFER (no client
// type) and for invalid values.
OfferType offerTypeFromWire(int32_t wire);
// The protocol Type value of a client offer type, as "offer_type" reports it; 0 for SOT_DLC_OFFER,
// which is never reported, and outside the types.
int32_t offerTypeToWire(int32_t type);
// The client purchase type (value − 1); PT_END for an invalid value.
PurchaseType purchaseTypeFromWire(int32_t wire);
// The client discount look (value − 1); DBT_DEFAULT for an invalid value.
DiscountBackgroundType discountBackgroundFromWire(int32_t wire);

// The folder of an offer type's requests ("/special_offer/", "/special_offer_discount/" …);
// "" for SOT_DLC_OFFER and outside the types.
const char* offerRequestArea(int32_t type);
// A path of the general offer with its "/special_offer/" replaced by the type's area; false when
// the type has no area or the path holds no "/special_offer/".
bool offerRequestPath(std::string_view generalPath, int32_t type, std::string* out);

// Why a set-up is refused before the offer is built.
enum class OfferCheck { ok, notInitialized, incorrectType, wrongType };
// Checks a received offer for the module of moduleType: initialised and of the module's type.
OfferCheck checkOffer(bool initialized, int32_t wireType, int32_t moduleType);

// The key the module keeps: the name cut to kOfferTextCapacity on a UTF-8 boundary.
std::string offerKey(std::string_view name);
// The module's current offer as far as the set-up decision needs it.
struct CurrentOffer {
    bool exists = false;
    bool active = false;
    int64_t timeLeft = 0;
    std::string_view key;
};
// Whether an offer named `name` replaces the current one: not while that one is active, not
// expired (time left 0 or more) and of the same key.
bool offerReplacedBy(const CurrentOffer& current, std::string_view name);

enum class OfferImage { button, background, shopImage };
// "OffersButton%s%d", "OffersBackground%s%d" or "OffersShopImage%s%d" with the key and type;
// false when it does not fit kOfferTextCapacity (two long keys must not share one image).
bool offerImageName(OfferImage image, std::string_view key, int32_t type, std::string* out);
// The image folder: "specialofferimage" (shop images "specialoffershopimage") and the type.
std::string offerImageFolder(OfferImage image, int32_t type);
// The video package folder ("specialoffervideo" and the type) and its file (key + ".zip").
std::string offerVideoFolder(int32_t type);
std::string offerVideoFile(std::string_view key);

// The timer of an offer: while it does not run, the time left is the whole duration.
struct OfferTimer {
    bool running = false;
    int64_t endTime = 0; // server seconds
    uint32_t duration = 0;
};
// The timer at set-up: a seen offer ends at its finish stamp and runs; an unseen one would end
// duration seconds from now and waits for the player's first view.
OfferTimer offerTimerAtSetup(bool playerSee, uint32_t finishTimestamp, uint32_t duration, uint32_t now);
// The timer after the player's first view: it runs and ends duration seconds from now.
OfferTimer offerTimerOnFirstView(const OfferTimer& timer, uint32_t now);
// Seconds left, signed: the duration while the timer waits, the end less now once it runs.
int64_t offerTimeLeft(const OfferTimer& timer, uint32_t now);
// The end a player-see answer gives; false when it gives none (not seen, or a finish stamp of 0).
bool playerSeeAnswerEnd(bool playerSee, uint32_t finishTimestamp, int64_t* endTime);
bool needShowTimer(bool showTimer, const OfferTimer& timer);
bool needShowVideo(bool needShowVideo, bool playerSee, bool needPlayerRepeatSee);

// The constructor offer's price in crystals; 0 unless it is paid in crystals.
uint32_t crystalsCountForBuy(const game_logic::special_offers::SpecialOffer& offer);
// The constructor offer's store product; empty unless it is a store purchase.
std::string inAppProductName(const game_logic::special_offers::SpecialOffer& offer);

// Crystals a buildings offer costs, from the building's finish-now price: trunc(price × ((100 −
// percent) ÷ 100) + 0.5) in single precision. A percent above 100 counts as 100; a price below 0
// (the upgrade cannot be finished now) gives -1.
int32_t buildingsOfferPrice(int32_t finishNowPrice, uint32_t discountPercent);

// The crystals a monetizer offer shows: its reward for the first provider, 0 for the others.
uint32_t monetizerCrystalsReward(const game_logic::special_offers::SpecialOfferMonetizer& offer);
// The monetizer's page address; false (no address) when it is empty or longer than its capacity.
bool monetizerUrl(const game_logic::special_offers::SpecialOfferMonetizer& offer, std::string* out);
// The monetizer's title, cut to its capacity on a UTF-8 boundary.
std::string monetizerName(const game_logic::special_offers::SpecialOfferMonetizer& offer);

// One crystal purchase of a discount offer.
struct DiscountPurchase {
    std::string productKey; // sent as "purchase_product_key" when bought
    std::string listedKey;  // the offer's key list entry, kept beside it
    uint32_t oldCrystals = 0;
    uint32_t crystals = 0;
    uint32_t freeCrystals = 0;
    std::string profitability;
};
// The purchases of a discount offer for the module of type (first or second discount offer):
// the first takes up to kMaxDiscountPurchases product keys, the second up to
// kMaxDiscountPurchasesV2 keys, one purchase per key with the figures of the entry at the same
// index; a key without an entry is left out (logged).
std::vector<DiscountPurchase> discountPurchases(const game_logic::special_offers::SpecialOfferDiscount& offer,
                                                int32_t type);
// The purchase of a product key; null when there is none (the caller logs its wrong-name line).
const DiscountPurchase* findDiscountPurchase(const std::vector<DiscountPurchase>& purchases,
                                             std::string_view productKey);

} // namespace special_offers
} // namespace gameAPI
