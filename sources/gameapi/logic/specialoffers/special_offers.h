// One special-offer holder of the star base (seven, one per offer type): its current offer
// record, its requests in flight and the cache keys of its images and video, with the records an
// offer carries. Setting offers up, buying them and their events come with the offers' logic,
// which fills these records.
#pragma once

#include "native/core/event.h"
#include "native/tools/ref_count.h"
#include "native/tools/simple_array.h"
#include "native/tools/simple_string.h"
#include "sources/gameapi/logic/baseobject/star_base_module.h"

#include <cstdint>
#include <string>
#include <vector>

namespace game_logic::profile_data {
class ProfileData;
}
namespace GSProtocol {
struct Request;
}

namespace gameAPI {

class SpecialOffers : public StarBaseModule, public event::Listener {
public:
    enum OfferType {
        SOT_CRYSTALS_DISCOUNT = 0,
        SOT_CONSTRUCTOR,
        SOT_WHELL_OF_FORTUNE,
        SOT_MONETIZER,
        SOT_BUILDINGS,
        SOT_DLC_OFFER,
        SOT_CRYSTALS_DISCOUNT_V2,
        SOT_END
    };
    enum PurchaseType { PT_ON_CRYSTALS = 0, PT_INN_APP_PURCHASE, PT_FOR_SHARING, PT_FREE_GIFT, PT_END };
    enum FortuneApplyType { fatWithVideo = 0, fatFree, fatWithForceVideo, numFortuneApplyType };
    enum DiscountBackgroundType { DBT_DEFAULT = 0, DBT_RAMADAN };

    struct Purchase {
        SimpleString<64> name;
        int crystals = 0;
        int crystalsAlt = 0;
    };
    struct FortuneItem {
        FortuneItem() = default;
        FortuneItem(int type, int resourceType, int count, int moduleTier)
            : type(type), resourceType(resourceType), count(count), moduleTier(moduleTier) {}
        int type = 0;
        int resourceType = 0;
        int count = 0;
        int moduleTier = 0;
    };
    struct JackpotWinner {
        JackpotWinner() = default;
        JackpotWinner(const char* name, const char* id, int timestamp, int rewardValue);
        SimpleString<64> name;
        SimpleString<64> id;
        int timestamp = 0;
        int rewardValue = 0;
    };
    struct DiscountItem {
        SimpleString<64> productName;
        int value = 0;
        int64_t amount = 0;
    };
    struct PurchaseV2 {
        SimpleString<64> name;
        SimpleString<64> text;
        SimpleString<64> profitability;
        int values[4] = {};
    };
    struct Monetizer {
        Monetizer() = default;
        Monetizer(int value, const char* text, const char* name, std::string description, std::string extra,
                  std::string guideline, int crystalsReward);
        int value = 0;
        SimpleString<512> text;
        SimpleString<128> name;
        std::string description;
        std::string extra;
        std::string guideline;
        int crystalsReward = 0;
    };
    struct BuildingsDiscount {
        int buildingUID = 0;
        int buildingLevel = 0;
        int discountPercent = 0;
    };

    // One reference to a loaded image's material, null until it exists: a copy takes a reference
    // of its own, and each holder releases its reference once.
    class MaterialRef {
    public:
        MaterialRef() = default;
        explicit MaterialRef(RefCount* adopted) : mMaterial(adopted) {}
        MaterialRef(const MaterialRef& other) : mMaterial(other.mMaterial) {
            if (mMaterial) mMaterial->retain();
        }
        MaterialRef& operator=(const MaterialRef& other) {
            if (other.mMaterial) other.mMaterial->retain();
            safeRelease(mMaterial);
            mMaterial = other.mMaterial;
            return *this;
        }
        ~MaterialRef() { safeRelease(mMaterial); }
        RefCount* get() const { return mMaterial; }
        void reset(RefCount* adopted = nullptr) { // takes over the caller's reference
            safeRelease(mMaterial);
            mMaterial = adopted;
        }

    private:
        RefCount* mMaterial = nullptr;
    };

    // The current offer.
    struct Offer {
        Offer(const char* name, uint64_t endTime, bool playerSeen, bool needRepeatSee, bool hasVideo,
              uint64_t duration, int type, bool keepAfterPurchase, uint32_t backgroundType, bool flag5,
              bool adSee);

        bool active = true;
        SimpleString<64> name;
        uint64_t endTime = 0;
        bool playerSeen = false;
        bool needPlayerRepeatSee = false;
        bool hasVideo = false;
        SimpleArray<Purchase, 16> purchases;
        uint32_t purchaseType = PT_END;
        uint32_t crystalsPrice = 0;
        uint32_t inAppValue1 = 0;
        uint32_t inAppValue2 = 0;
        SimpleString<64> inAppProductName;
        SimpleString<64> buttonMaterialName;
        SimpleString<64> backgroundMaterialName;
        SimpleString<64> shopImageMaterialName;
        MaterialRef buttonMaterial;
        MaterialRef backgroundMaterial;
        MaterialRef shopImageMaterial;
        SimpleString<512> videoPath;
        bool videoPackReady = false;
        bool timerStarted = false;
        uint64_t duration = 0;
        bool keepAfterPurchase = false;
        uint32_t discountBackgroundType = DBT_DEFAULT;
        SimpleArray<FortuneItem, 32> mFortuneItems;
        SimpleArray<JackpotWinner, 8> mJackpotWinners;
        uint32_t fortuneApplyType = numFortuneApplyType;
        std::vector<PurchaseV2> purchasesV2;
        Monetizer monetizer;
        BuildingsDiscount buildingsDiscount;
        bool flag5 = false;
        SimpleString<512> sharingUrl;
        std::string text;
        bool adSee = false;
        bool priceOnButton = false;
        SimpleString<16> profitability;
    };

    SpecialOffers(StarBase* starBase, int type); // registers for the offers' events
    ~SpecialOffers() override;                   // unregisters them and frees the offer
    void onEvent(uint8_t, void*) override {}

    int getIndex() const { return mType; }
    int getType() const { return mType; }
    Offer* getOffer() const { return mOffer; }
    void setOffer(Offer* offer); // takes ownership; the previous offer is freed
    void load(const game_logic::profile_data::ProfileData*) { markLoaded(); }
    bool isValidPurchase(const char*) const { return false; }

    const char* getVideoCacheKey() const { return mVideoCacheKey.c_str(); }
    const char* getImageCacheKey() const { return mImageCacheKey.c_str(); }
    const char* getShopImageCacheKey() const { return mShopImageCacheKey.c_str(); }

private:
    Offer* mOffer = nullptr;
    GSProtocol::Request* mOfferRequestHandle = nullptr;
    GSProtocol::Request* mBuyRequestHandle = nullptr;
    GSProtocol::Request* mPlayerSeenHandle = nullptr;
    GSProtocol::Request* mStartBuyHandle = nullptr;
    GSProtocol::Request* mCancelBuyHandle = nullptr;
    GSProtocol::Request* mCrystalsPriceHandle = nullptr;
    GSProtocol::Request* mCancelHandle = nullptr;
    SimpleString<64> mPendingPurchase;
    int mType;
    SimpleString<256> mVideoCacheKey;
    SimpleString<256> mImageCacheKey;
    SimpleString<256> mShopImageCacheKey;
};

} // namespace gameAPI
