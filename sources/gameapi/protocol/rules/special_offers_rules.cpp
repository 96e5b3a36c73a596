#include "sources/gameapi/protocol/rules/special_offers_rules.h"

#include <algorithm>

#include "native/core/kept_records.h"
#include "native/core/log.h"
#include "native/tools/simple_string.h"
#include "proto/special_offers.pb.h"

namespace gameAPI {
namespace special_offers {

namespace {

namespace wire = game_logic::special_offers;

struct OfferKind {
    int32_t wireType; // 0: the type has no protocol value that is reported
    const char* area;
};

// Indexed by the client offer type.
constexpr OfferKind kOfferKinds[SOT_END] = {
    {wire::CRYSTALS_DISCOUNT, "/special_offer_discount/"},
    {wire::CONSTRUCTOR, "/special_offer/"},
    {wire::WHELL_OF_FORTUNE, "/special_offer_fortune/"},
    {wire::MONETIZER, "/special_offer_monetizer/"},
    {wire::BUILDINGS, "/special_offer_buildings/"},
    {0, ""},
    {wire::CRYSTALS_DISCOUNT_V2, "/special_offer_discount_v2/"},
};

constexpr std::string_view kGeneralArea = "/special_offer/";

bool isOfferType(int32_t type) {
    return type >= 0 && type < SOT_END;
}

std::string cutUtf8(std::string_view text, size_t capacity) {
    const uint32_t len = uint32_t(std::min(text.size(), capacity));
    return std::string(text.substr(0, simple_string::fitLength(text.data(), len)));
}

const char* imagePrefix(OfferImage image) {
    switch (image) {
    case OfferImage::button:
        return "OffersButton";
    case OfferImage::background:
        return "OffersBackground";
    case OfferImage::shopImage:
        return "OffersShopImage";
    }
    return "";
}

} // namespace

OfferType offerTypeFromWire(int32_t wireType) {
    for (int32_t type = 0; type < SOT_END; ++type) {
        if (kOfferKinds[type].wireType != 0 && kOfferKinds[type].wireType == wireType) return OfferType(type);
    }
    return SOT_END;
}

int32_t offerTypeToWire(int32_t type) {
    return isOfferType(type) ? kOfferKinds[type].wireType : 0;
}

PurchaseType purchaseTypeFromWire(int32_t wireType) {
    return wire::PurchaseType_IsValid(wireType) ? PurchaseType(wireType - 1) : PT_END;
}

DiscountBackgroundType discountBackgroundFromWire(int32_t wireType) {
    return wire::DiscountBackgroundType_IsValid(wireType) ? DiscountBackgroundType(wireType - 1)
                                                          : DBT_DEFAULT;
}

const char* offerRequestArea(int32_t type) {
    return isOfferType(type) ? kOfferKinds[type].area : "";
}

bool offerRequestPath(std::string_view generalPath, int32_t type, std::string* out) {
    const std::string_view area = offerRequestArea(type);
    const size_t at = generalPath.find(kGeneralArea);
    if (area.empty() || at == std::string_view::npos) return false;
    if (out) {
        *out = std::string(generalPath.substr(0, at));
        *out += area;
        *out += generalPath.substr(at + kGeneralArea.size());
    }
    return true;
}

OfferCheck checkOffer(bool initialized, int32_t wireType, int32_t moduleType) {
    if (!initialized) return OfferCheck::notInitialized;
    const OfferType type = offerTypeFromWire(wireType);
    if (type == SOT_END) return OfferCheck::incorrectType;
    return type == moduleType ? OfferCheck::ok : OfferCheck::wrongType;
}

std::string offerKey(std::string_view name) {
    return cutUtf8(name, kOfferTextCapacity);
}

bool offerReplacedBy(const CurrentOffer& current, std::string_view name) {
    if (!current.exists || !current.active || current.timeLeft < 0) return true;
    return current.key != offerKey(name);
}

bool offerImageName(OfferImage image, std::string_view key, int32_t type, std::string* out) {
    std::string name = imagePrefix(image);
    name += key;
    name += std::to_string(type);
    if (name.size() > kOfferTextCapacity) {
        KIV_LOG_ERROR("offer image name too long for key '%.*s'\n", int(key.size()), key.data());
        return false;
    }
    if (out) *out = std::move(name);
    return true;
}

std::string offerImageFolder(OfferImage image, int32_t type) {
    return (image == OfferImage::shopImage ? "specialoffershopimage" : "specialofferimage") +
           std::to_string(type);
}

std::string offerVideoFolder(int32_t type) {
    return "specialoffervideo" + std::to_string(type);
}

std::string offerVideoFile(std::string_view key) {
    return std::string(key) + ".zip";
}

OfferTimer offerTimerAtSetup(bool playerSee, uint32_t finishTimestamp, uint32_t duration, uint32_t now) {
    OfferTimer timer;
    timer.duration = duration;
    timer.running = playerSee;
    timer.endTime = playerSee ? int64_t(finishTimestamp) : int64_t(now) + duration;
    return timer;
}

OfferTimer offerTimerOnFirstView(const OfferTimer& timer, uint32_t now) {
    OfferTimer seen = timer;
    seen.running = true;
    seen.endTime = int64_t(now) + timer.duration;
    return seen;
}

int64_t offerTimeLeft(const OfferTimer& timer, uint32_t now) {
    return timer.running ? timer.endTime - int64_t(now) : int64_t(timer.duration);
}

bool playerSeeAnswerEnd(bool playerSee, uint32_t finishTimestamp, int64_t* endTime) {
    if (!playerSee || finishTimestamp == 0) return false;
    if (endTime) *endTime = finishTimestamp;
    return true;
}

bool needShowTimer(bool showTimer, const OfferTimer& timer) {
    return showTimer && timer.running;
}

bool needShowVideo(bool needShowVideo, bool playerSee, bool needPlayerRepeatSee) {
    return needShowVideo && (!playerSee || needPlayerRepeatSee);
}

uint32_t crystalsCountForBuy(const wire::SpecialOffer& offer) {
    return offer.purchase_type() == wire::ON_CRYSTALS ? offer.crystals_price() : 0;
}

std::string inAppProductName(const wire::SpecialOffer& offer) {
    return offer.purchase_type() == wire::INN_APP_PURCHASE ? offer.purchase_product_key() : std::string();
}

int32_t buildingsOfferPrice(int32_t finishNowPrice, uint32_t discountPercent) {
    if (finishNowPrice < 0) return -1;
    const int32_t kept = 100 - int32_t(std::min<uint32_t>(discountPercent, 100));
    const float price = float(finishNowPrice) * (float(kept) / 100.0f) + 0.5f;
    // float(INT32_MAX) rounds up to 2^31, which no int32 holds.
    if (!(price < 2147483648.0f)) return 2147483647;
    return int32_t(price);
}

uint32_t monetizerCrystalsReward(const wire::SpecialOfferMonetizer& offer) {
    return offer.provider() == wire::PROVIDER_1 ? offer.crystals_reward() : 0;
}

bool monetizerUrl(const wire::SpecialOfferMonetizer& offer, std::string* out) {
    if (offer.url().empty()) return false;
    if (offer.url().size() > kMonetizerUrlCapacity) {
        KIV_LOG_ERROR("monetizer offer '%s': url of %zu bytes is too long\n", offer.name().c_str(),
                      offer.url().size());
        return false;
    }
    if (out) *out = offer.url();
    return true;
}

std::string monetizerName(const wire::SpecialOfferMonetizer& offer) {
    return cutUtf8(offer.monetizer_name(), kMonetizerNameCapacity);
}

std::vector<DiscountPurchase> discountPurchases(const wire::SpecialOfferDiscount& offer, int32_t type) {
    std::vector<DiscountPurchase> purchases;
    if (type == SOT_CRYSTALS_DISCOUNT) {
        const int count =
            keptRecords(offer.purchase_product_keys_size(), kMaxDiscountPurchases, [&](int rest) {
                KIV_LOG_WARNING("discount offer '%s': %d product keys beyond %d are passed over\n",
                                offer.name().c_str(), rest, kMaxDiscountPurchases);
            });
        for (int i = 0; i < count; ++i) {
            DiscountPurchase purchase;
            purchase.productKey = offer.purchase_product_keys(i);
            purchase.listedKey = purchase.productKey;
            purchases.push_back(std::move(purchase));
        }
        return purchases;
    }
    if (type != SOT_CRYSTALS_DISCOUNT_V2) return purchases;
    const int count = keptRecords(offer.purchase_product_keys_size(), kMaxDiscountPurchasesV2, [&](int rest) {
        KIV_LOG_WARNING("discount offer '%s': %d product keys beyond %d are passed over\n",
                        offer.name().c_str(), rest, kMaxDiscountPurchasesV2);
    });
    // A key's crystals entry is the one at its place: the keys past the entries have none, told
    // of in one line for the offer.
    const int held = std::min(count, offer.purchase_product_keys_to_crystals_size());
    if (held < count)
        KIV_LOG_ERROR("discount offer '%s': product keys without a crystals entry: %d (the first '%s')\n",
                      offer.name().c_str(), count - held, offer.purchase_product_keys(held).c_str());
    purchases.reserve(size_t(held));
    for (int i = 0; i < held; ++i) {
        const wire::PurchaseProductKeyToCrystals& entry = offer.purchase_product_keys_to_crystals(i);
        DiscountPurchase purchase;
        purchase.productKey = entry.purchase_product_key();
        purchase.listedKey = offer.purchase_product_keys(i);
        purchase.oldCrystals = entry.old_crystals_count();
        purchase.crystals = entry.crystals_count();
        purchase.freeCrystals = entry.free_crystals();
        purchase.profitability = entry.profitability();
        purchases.push_back(std::move(purchase));
    }
    return purchases;
}

const DiscountPurchase* findDiscountPurchase(const std::vector<DiscountPurchase>& purchases,
                                             std::string_view productKey) {
    for (const DiscountPurchase& purchase : purchases) {
        if (purchase.productKey == productKey) return &purchase;
    }
    return nullptr;
}

} // namespace special_offers
} // namespace gameAPI
