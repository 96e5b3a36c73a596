// One special-offer slot of the star base (seven, one per offer type): its current offer record,
// the set-up of offer messages with their pictures, the requests and purchase roads, and the
// delivery of purchased goods (sync actions).
#pragma once

#include "native/core/event.h"
#include "native/tools/ref_count.h"
#include "native/tools/simple_array.h"
#include "native/tools/simple_string.h"
#include "sources/gameapi/logic/baseobject/star_base_module.h"
#include "sources/gameapi/protocol/protocol.h"
#include "sources/gameapi/protocol/rules/fortune_rules.h"
#include "sources/gameapi/protocol/rules/special_offers_rules.h"
#include "sources/gameapi/protocol/rules/sync_actions_rules.h"

#include <cstdint>
#include <string>
#include <vector>

namespace game_logic::profile_data {
class ProfileData;
}
namespace game_logic::special_offers {
class ResourceUrl;
class SpecialOffer;
class SpecialOfferDiscount;
class SpectiaOfferFortune;
class SpecialOfferMonetizer;
class SpecialOfferBuildings;
class SyncActions;
} // namespace game_logic::special_offers
namespace GSProtocol {
struct Request;
struct Response;
} // namespace GSProtocol

namespace gameAPI {

// Pictures become materials through the renderer: it installs a maker (one reference for the
// caller, null on failure; the material is named by the path) and its resolution query. Without
// them no material is made and standard-resolution pictures are chosen.
struct OfferMediaHooks {
    RefCount* (*makeMaterial)(const char* path) = nullptr;
    bool (*use2xTextures)() = nullptr;
};
void setOfferMediaHooks(const OfferMediaHooks& hooks);

class SpecialOffers : public StarBaseModule, public event::Listener {
public:
    enum OfferType {
        SOT_CRYSTALS_DISCOUNT = special_offers::SOT_CRYSTALS_DISCOUNT,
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
    enum DiscountBackgroundType { DBT_DEFAULT = 0, DBT_RAMADAN, DBT_END };

    static int typeFromProto(int wire); // SOT_END for an unmapped value
    static int typeToProto(int type);   // 3 (reported) outside the mapped types
    static int purchaseTypeFromProto(int wire);
    static int languageFromProto(int wire); // 14 for a value that names no language

    struct Purchase {
        SimpleString<64> mName;
        int mCrystals = 0;
        int mCrystalsSecondary = 0;
    };
    struct PurchaseV2 {
        SimpleString<64> mProductKey;
        SimpleString<64> mPurchaseKey;
        SimpleString<64> mProfitability;
        int mBonusPercent = 0;
        unsigned mCrystals = 0;
        unsigned mCrystalsSecondary = 0;
        unsigned mFreeCrystals = 0;
    };
    struct FortuneItem {
        int mType = special_offers::numSyncActionTypes;
        int mResourceType = 3;
        int mCount = 0;
        int mModuleTier = 3;
    };
    struct JackpotWinner {
        JackpotWinner() = default;
        JackpotWinner(const char* name, const char* id, int timestamp, int rewardValue);
        SimpleString<64> mName;
        SimpleString<64> mId;
        int mTimestamp = 0;
        int mRewardValue = 0;
    };
    struct Monetizer {
        int mProvider = 0;
        SimpleString<512> mUrl;
        SimpleString<128> mName;
        std::string mDescription;
        std::string mGuideline;
        int mCrystalsReward = 0;
    };
    struct Buildings {
        int mUID = 0;
        int mLevel = 0;
        int mDiscountPercent = 0;
    };

    // One reference to a picture's material, null until it exists: a copy takes a reference of
    // its own, and each holder releases its reference once.
    class MaterialRef {
    public:
        MaterialRef() = default;
        MaterialRef(const MaterialRef& other) : mMaterial(other.mMaterial), mName(other.mName) {
            if (mMaterial) mMaterial->retain();
        }
        MaterialRef& operator=(const MaterialRef&) = delete; // holders are made, never assigned
        ~MaterialRef() { safeRelease(mMaterial); }
        RefCount* get() const { return mMaterial; }
        const char* name() const { return mName.c_str(); }              // the picture's path
        void reset(RefCount* adopted = nullptr, const char* name = ""); // takes the caller's reference

    private:
        RefCount* mMaterial = nullptr;
        SimpleString<512> mName;
    };

    // The current offer; every field starts from its initialiser.
    struct OfferInfo {
        OfferInfo(const char* key, int64_t expiredTimestamp, bool playerSee, bool needPlayerRepeatSee,
                  bool needShowVideo, int64_t duration, int type, bool multiPurchase, int backgroundType,
                  bool needShowTimer, bool adSee);

        bool mIsValid = true;
        SimpleString<64> mKey;
        int64_t mExpiredTimestamp = 0;
        bool mIsPlayerSee = false;
        bool mIsNeedPlayerRepeatSee = false;
        bool mIsNeedShowVideo = false;
        SimpleArray<Purchase, special_offers::kMaxDiscountPurchases> mPurchases;
        int mPurchaseType = PT_END;
        int mCrystalsPrice = 0;
        SimpleString<64> mInAppProductName;
        SimpleString<64> mButtonMaterialName;
        SimpleString<64> mBackgroundMaterialName;
        SimpleString<64> mShopImageMaterialName;
        MaterialRef buttonMaterial;
        MaterialRef backgroundMaterial;
        MaterialRef shopImageMaterial;
        SimpleString<512> mVideoUrl;
        bool mIsVideoPackReady = false;
        bool mIsTimerStarted = false;
        int64_t mDuration = 0;
        bool mIsMultiPurchase = false;
        int mDiscountBackgroundType = DBT_DEFAULT;
        SimpleArray<FortuneItem, 32> mFortuneItems;
        SimpleArray<JackpotWinner, 8> mJackpotWinners;
        int mFortuneApplyType = numFortuneApplyType;
        std::vector<PurchaseV2> mPurchasesV2;
        Monetizer mMonetizer;
        Buildings mBuildings;
        bool mIsNeedShowTimer = false;
        SimpleString<512> mSharingUrl;
        std::string mSharingText;
        bool mIsAdSee = false;
        bool mIsPriceOnButton = false;
        SimpleString<16> mProfitability;
    };

    SpecialOffers(StarBase* starBase, int type); // registers for the offers' events
    ~SpecialOffers() override;                   // unregisters them and frees the offer
    // The base's end: its script handles go dead and it hears no more events.
    void leave();
    void onEvent(uint8_t eventId, void* data) override;

    int getType() const { return mType; }
    OfferInfo* getOffer() const { return mOffer; }
    void setOffer(OfferInfo* offer); // takes ownership; the previous offer is freed
    bool load(const game_logic::profile_data::ProfileData* info);

    const char* getVideoPackName() const { return mVideoPackName.c_str(); }
    const char* getImageDir() const { return mImageDir.c_str(); }
    const char* getShopImageDir() const { return mShopImageDir.c_str(); }

    // Reads (scripts).
    const char* getOfferKey() const;
    const char* getOfferName() const;
    int getOfferDuration() const;
    int getOfferTimeLeft() const;
    bool needShowTimer() const;
    bool isPlayerSee() const { return mOffer && mOffer->mIsPlayerSee; }
    bool isNeedPlayerRepeatSee() const { return mOffer && mOffer->mIsNeedPlayerRepeatSee; }
    bool isNeedShowVideo() const;
    bool isAdSee() const;
    bool isPriceOnButton() const { return mOffer && mOffer->mIsPriceOnButton; }
    bool isOfferActive() const;
    int getPurchaseType() const { return mOffer ? mOffer->mPurchaseType : PT_END; }
    int crystalsCountForBuy() const;
    const char* getInAppProductName() const;
    const char* getProfitability() const;
    int getDiscountBackgroundType() const { return mOffer ? mOffer->mDiscountBackgroundType : 0; }
    int getBuildingsBuildingUID() const;
    int getBuildingsBuildingLevel() const;
    int getBuildingsDiscountPercent() const;
    int getFortuneApplyType() const;
    int getFortuneItemsNum() const;
    int getFortuneItemType(int index) const;
    int getFortuneItemResourceType(int index) const;
    int getFortuneItemCount(int index) const;
    int getFortuneItemModuleTier(int index) const;
    int getJackpotWinnersNum() const;
    const char* getJackpotWinnerName(int index) const;
    const char* getJackpotWinnerId(int index) const;
    int getJackpotWinnerTimestamp(int index) const;
    int getJackpotWinnerRewardValue(int index) const;
    const char* getMonetizerName() const;
    const char* getMonetizerDescription() const;
    const char* getMonetizerGuideline() const;
    int getMonetizerCrystalsReward() const;
    const char* getButtonMaterial() const;
    const char* getBackgroundMaterial() const;
    const char* getShopImageMaterial() const;

    // Set-up of offer messages; each replaces the offer unless the same one still runs.
    bool _setupOffer(const char* key, bool complete, int protoType, int64_t expiredTimestamp, bool playerSee,
                     bool needPlayerRepeatSee, bool needShowVideo, int64_t duration,
                     const game_logic::special_offers::ResourceUrl& icon, bool multiPurchase,
                     int protoBackgroundType, bool needShowTimer, bool adSee);
    void setupOffer(const game_logic::special_offers::SpecialOffer& offer);
    void setupOfferDiscount(const game_logic::special_offers::SpecialOfferDiscount& offer);
    void setupOfferDiscountV2(const game_logic::special_offers::SpecialOfferDiscount& offer);
    void setupOfferFortune(const game_logic::special_offers::SpectiaOfferFortune& offer);
    void setupOfferMonetizer(const game_logic::special_offers::SpecialOfferMonetizer& offer);
    void setupOfferBuildingFinishNow(const game_logic::special_offers::SpecialOfferBuildings& offer);
    SimpleString<256> selectImageUrl(const game_logic::special_offers::ResourceUrl& urls) const;
    void createMaterial(MaterialRef* slot, const char* path);
    static void releaseMaterial(MaterialRef* slot) { slot->reset(); }

    // Requests.
    void onNewSpecialOffer(const char* offerKey);
    void setPlayerSee();
    void setPlayerRepeatSee();
    void setAdSee(bool adSee);
    void cancelOffer();
    void requestCrystalsPrice();

    // Purchases.
    void startPurchase(const char* purchaseName, bool startByOfferWithAutoPopup);
    void applyPurchase(const bool* startByOfferWithAutoPopup, const char* sharedPostId);
    void onSpecialOfferPurchased();
    void onSpecialOfferPurchaseFailed();
    bool isValidPurchase(const char* productKey) const;
    void shareOffer();
    static void onShareFinished(bool ok, const void* data, int size);
    bool startStorePurchase(const char* name);
    float getPurchaseDollarPrice(const char* productKey) const;

    // Purchase tables.
    const char* getPurchase(int index) const;
    int getPurchaseCrystals(int index, bool primary) const;
    const char* getPurchaseV2(const char* name) const;
    int getPurchaseCrystalsV2(const char* name, bool primary) const;
    int getPurchaseFreeCrystalsV2(const char* name) const;
    int getPurchaseBonusPercentV2(const char* name) const;
    const char* getPurchaseProfitabilityV2(const char* name) const;

    // Applies delivered goods to the current star base, telling the scripts about each.
    static void applyActions(const game_logic::special_offers::SyncActions& actions);

private:
    void fetchImage(const char* url, bool absolute, const char* name, const char* dir, MaterialRef* slot,
                    const char* startAction);
    // The background of a localised choice ("" when none was usable); false when there is none.
    bool fetchBackground(const std::string& url);
    void track(const char* action) const;
    void onImageLoaded(const char* name);
    void onRequestFinished(const GSProtocol::Response* response);
    void onBuyAnswer(const GSProtocol::Response* response, uint64_t offerSerial);
    void onCurrentOfferAnswer(const GSProtocol::Response* response);
    void onPlayerSeenAnswer(const GSProtocol::Response* response);
    void onCrystalsPriceAnswer(const GSProtocol::Response* response);
    GSProtocol::Request* send(const char* path, bool typed, const void* args, bool gameApiQueue);
    void deleteOffer();
    // Applies the offer of that key and serial (the one priced), held or not.
    void applyOffer(const SimpleString<64>& key, uint64_t serial, const bool* startByOfferWithAutoPopup,
                    const char* sharedPostId);
    const FortuneItem* fortuneItem(int index, const char* check) const;
    const JackpotWinner* jackpotWinner(int index, const char* check) const;
    const PurchaseV2* findPurchaseV2(const char* name) const;

    OfferInfo* mOffer = nullptr;
    protocol::HeldRequest mOfferRequestHandle;
    // The delivery requests in flight, each with the offer it was sent for; only a store
    // purchase that ends while one runs adds a second.
    struct Delivery {
        protocol::HeldRequest request;
        uint64_t offerSerial = 0;
    };
    std::vector<Delivery> mDeliveries;
    protocol::HeldRequest mPlayerSeenHandle;
    protocol::HeldRequest mStartBuyHandle;
    SimpleString<64> mStartBuyName;
    protocol::HeldRequest mCancelBuyHandle;
    protocol::HeldRequest mCrystalsPriceHandle;
    int mType;
    SimpleString<256> mVideoPackName;
    SimpleString<256> mImageDir;
    SimpleString<256> mShopImageDir;
    protocol::HeldRequest mCancelHandle;
    uint64_t mOfferSerial = 0; // counts the offers this slot has held
};

} // namespace gameAPI
