/*
 * Keeps the state of one offer slot: it owns the offer record, chooses which profile message fills
 * it and answers questions about it. load() picks the message by the slot's type and passes it to
 * the matching set-up method. The reads then look only at mOffer and give a fixed fallback while
 * it is null, some of them with a report or a log line. From construction until leave() the slot
 * is attached to the scripts and listens for events, so leave() has to run before the record is
 * freed.
 */
#include "sources/gameapi/logic/specialoffers/special_offers.h"

#include "native/core/assert.h"
#include "native/core/log.h"
#include "native/core/object_handles.h"
#include "native/network/gsprotocol/gsprotocol_server_time.h"
#include "proto/profile_data.pb.h"
#include "sources/gameapi/logic/events/game_events.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/protocol/rules/offer_resources_rules.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <utility>

namespace gameAPI {

namespace {

// The events a slot listens to, in registration order.
constexpr uint8_t kOfferEvents[] = {EVENT_GAME_IMAGE_LOADED, EVENT_GS_REQUEST_FINISHED,
                                    EVENT_VIDEO_PACK_LOADED, EVENT_VIDEO_PACK_FAILED};
// Result of languageFromProto when the wire value names no language, so callers must compare with
// it before using the result as a language.
constexpr int kNoLanguage = 14;

int64_t offerNow() {
    return GSProtocol::getServerTimeCurrent();
}

// Saturates instead of cutting off the high bits. A duration of 3000000000 becomes 2147483647,
// where a plain cast would wrap to -1294967296 and make a running offer look expired to
// isOfferActive.
int offerClampToInt(int64_t value) {
    return int(std::clamp<int64_t>(value, INT_MIN, INT_MAX));
}

} // namespace

int SpecialOffers::typeFromProto(int wire) {
    // The rules leave DLC_OFFER (6) without a client type as well.
    return special_offers::offerTypeFromWire(wire);
}

// The DLC offer is a known type without a wire value, so it is tested first and gets the fallback
// 3 quietly. A type below 0 or from SOT_END up gets the same 3, but with a report.
int SpecialOffers::typeToProto(int type) {
    if (type == SOT_DLC_OFFER ||
        !KIV_REPORT_MSG(type >= 0 && type < SOT_END, "!\"Unknown special offer type\""))
        return 3;
    return special_offers::offerTypeToWire(type);
}

int SpecialOffers::purchaseTypeFromProto(int wire) {
    return special_offers::purchaseTypeFromWire(wire);
}

int SpecialOffers::languageFromProto(int wire) {
    int32_t language = kNoLanguage;
    return special_offers::languageOfLocalisation(wire, &language) ? language : kNoLanguage;
}

// Null texts become empty ones, and texts too long for the 64-character fields are cut rather than
// refused.
SpecialOffers::JackpotWinner::JackpotWinner(const char* name, const char* id, int timestamp, int rewardValue)
    : mTimestamp(timestamp), mRewardValue(rewardValue) {
    mName.assignTruncated(name ? name : "");
    mId.assignTruncated(id ? id : "");
}

// Takes over the caller's reference without a retain, after giving up the one held before. The
// path is stored only together with a material, so a null material leaves the name empty as well.
void SpecialOffers::MaterialRef::reset(RefCount* adopted, const char* name) {
    if (mMaterial && mMaterial->getRefCount() > 0) mMaterial->release();
    mMaterial = adopted;
    mName.assignTruncated(adopted && name ? name : "");
}

SpecialOffers::OfferInfo::OfferInfo(const char* key, int64_t expiredTimestamp, bool playerSee,
                                    bool needPlayerRepeatSee, bool needShowVideo, int64_t duration, int type,
                                    bool multiPurchase, int backgroundType, bool needShowTimer, bool adSee)
    : mIsPlayerSee(playerSee), mIsNeedPlayerRepeatSee(needPlayerRepeatSee), mIsNeedShowVideo(needShowVideo),
      mDuration(duration), mIsMultiPurchase(multiPurchase), mDiscountBackgroundType(backgroundType),
      mIsNeedShowTimer(needShowTimer), mIsAdSee(adSee) {
    const char* text = key ? key : "";
    mKey.assignTruncated(text);
    // The names join a fixed stem, the offer key and the type number: key "sale" with type 1 gives
    // "OffersButtonsale1". Two keys or two types therefore get different names, as long as the
    // text fits its 64 characters.
    mButtonMaterialName.formatTruncated("OffersButton%s%d", text, type);
    mBackgroundMaterialName.formatTruncated("OffersBackground%s%d", text, type);
    mShopImageMaterialName.formatTruncated("OffersShopImage%s%d", text, type);
    // An offer already seen has a running countdown, so the given expiry stands. Otherwise the
    // expiry is provisional: mIsTimerStarted stays false, and getOfferTimeLeft goes on returning
    // the whole duration.
    if (playerSee) {
        mExpiredTimestamp = expiredTimestamp;
        mIsTimerStarted = true;
    } else {
        // The countdown starts when the player first sees the offer.
        mExpiredTimestamp = offerNow() + duration;
    }
}

SpecialOffers::SpecialOffers(StarBase* starBase, int type) : StarBaseModule(starBase), mType(type) {
    // to_chars writes no terminator, so one byte is held back and the zero goes where the digits
    // end. An int needs at most 11 characters, which 16 bytes hold with room to spare.
    char digits[16];
    *std::to_chars(digits, digits + sizeof(digits) - 1, type).ptr = 0;
    const std::pair<SimpleString<256>*, const char*> names[] = {{&mVideoPackName, "specialoffervideo"},
                                                                {&mImageDir, "specialofferimage"},
                                                                {&mShopImageDir, "specialoffershopimage"}};
    // Builds the slot's own names from stem and type, for example "specialoffervideo2" for type 2,
    // so the seven slots don't share a video pack or picture directory.
    for (const auto& [name, stem] : names) {
        name->append(stem);
        name->append(digits);
    }
    for (uint8_t id : kOfferEvents)
        event::registerListener(id, this);
    luaKiv::attachObject(this);
}

// Scripts and events are cut off first, so neither can reach the slot while its offer is being
// freed. leave() is public and may have run earlier, so its steps have to bear being repeated.
SpecialOffers::~SpecialOffers() {
    leave();
    deleteOffer();
}

void SpecialOffers::leave() {
    luaKiv::detachObject(this);
    for (uint8_t id : kOfferEvents)
        event::unregisterListener(id, this);
}

// Setting the held record again must do nothing, or it would be deleted and then kept. Any other
// value, null included, frees the old record and advances the serial, by which a late answer can
// be told apart from the current offer. Pointers from getOffer and texts handed out by the reads
// end with the old record.
void SpecialOffers::setOffer(OfferInfo* offer) {
    if (offer == mOffer) return;
    delete mOffer;
    mOffer = offer;
    ++mOfferSerial;
}

// Unlike setOffer(nullptr), this leaves the serial unchanged.
void SpecialOffers::deleteOffer() {
    delete mOffer;
    mOffer = nullptr;
}

// True means that the profile was taken in, not that the slot now has an offer.
bool SpecialOffers::load(const game_logic::profile_data::ProfileData* info) {
    if (!KIV_REPORT_MSG(info && mStarBase, "info && mStarBase")) {
        KIV_LOG_ERROR("load(): ProfileData* or StarBase* is NULL.\n");
        return false;
    }
    markLoaded();
    switch (mType) {
    case SOT_CRYSTALS_DISCOUNT:
        setupOfferDiscount(info->special_offer_discount());
        break;
    case SOT_CONSTRUCTOR:
        setupOffer(info->special_offer());
        break;
    case SOT_WHELL_OF_FORTUNE:
        setupOfferFortune(info->special_offer_fortune());
        break;
    case SOT_MONETIZER:
        setupOfferMonetizer(info->special_offer_monetizer());
        break;
    case SOT_BUILDINGS:
        setupOfferBuildingFinishNow(info->special_offer_buildings());
        break;
    case SOT_CRYSTALS_DISCOUNT_V2:
        setupOfferDiscountV2(info->special_offer_discount_v2());
        break;
    // SOT_DLC_OFFER ends up here: its slot takes nothing from the profile, yet load() still
    // succeeds.
    default:
        break;
    }
    return true;
}

// ---- reads ----

const char* SpecialOffers::getOfferKey() const {
    // The text lies in the offer record, so a caller that keeps it beyond the next setOffer must
    // copy it.
    if (!KIV_REPORT(mOffer)) return "";
    return mOffer->mKey.c_str();
}

// Gives the same key as getOfferKey, but a missing offer is only logged as a warning here, not
// reported.
const char* SpecialOffers::getOfferName() const {
    if (!mOffer) {
        KIV_LOG_WARNING("getOfferName(): mOffer is NULL.\n");
        return "";
    }
    return mOffer->mKey.c_str();
}

int SpecialOffers::getOfferDuration() const {
    if (!mOffer) {
        KIV_REPORT(false);
        KIV_LOG_WARNING("getOfferDuration(): mOffer is NULL.\n");
        return -1;
    }
    return offerClampToInt(mOffer->mDuration);
}

// Seconds until expiry, which turn negative afterwards: expiry 1000 at server time 1040 gives -40.
// A missing offer gives -1, so a negative result alone doesn't prove that an offer ran out.
int SpecialOffers::getOfferTimeLeft() const {
    if (!mOffer) {
        KIV_REPORT(false);
        KIV_LOG_WARNING("getOfferTimeLeft(): mOffer is NULL.\n");
        return -1;
    }
    // Until the countdown starts the full duration is shown and doesn't shrink.
    if (!mOffer->mIsTimerStarted) return offerClampToInt(mOffer->mDuration);
    return offerClampToInt(mOffer->mExpiredTimestamp - offerNow());
}

bool SpecialOffers::needShowTimer() const {
    if (!mOffer) {
        KIV_REPORT(false);
        KIV_LOG_WARNING("needShowTimer(): mOffer is NULL.\n");
        return false;
    }
    // The timer stays hidden before the countdown starts, even for an offer that asks for one.
    return mOffer->mIsNeedShowTimer && mOffer->mIsTimerStarted;
}

// An unseen offer that has a video needs it; once seen, it needs it again only with the repeat
// flag set. isOfferActive relies on this to decide whether to wait for the video pack.
bool SpecialOffers::isNeedShowVideo() const {
    return mOffer && mOffer->mIsNeedShowVideo && (!mOffer->mIsPlayerSee || mOffer->mIsNeedPlayerRepeatSee);
}

bool SpecialOffers::isAdSee() const {
    return KIV_REPORT(mOffer) && mOffer->mIsAdSee;
}

// Decides whether the offer can be presented now: it must be valid, unexpired, have its video
// ready if one is due, and have the pictures its type depends on.
bool SpecialOffers::isOfferActive() const {
    if (!mOffer || !mOffer->mIsValid) return false;
    // Zero seconds left already counts as expired. Without a started timer the offer can't expire
    // here.
    if (mOffer->mIsTimerStarted && getOfferTimeLeft() < 1) return false;
    if (isNeedShowVideo() && !mOffer->mIsVideoPackReady) return false;
    switch (mType) {
    case SOT_CONSTRUCTOR:
        // An empty material name means that no such picture is expected; a non-empty one holds the
        // offer back until its material exists.
        return (mOffer->buttonMaterial.get() || mOffer->mButtonMaterialName.empty()) &&
               (mOffer->backgroundMaterial.get() || mOffer->mBackgroundMaterialName.empty());
    case SOT_CRYSTALS_DISCOUNT:
    case SOT_BUILDINGS:
        return mOffer->backgroundMaterial.get() != nullptr;
    case SOT_WHELL_OF_FORTUNE:
        // With a forced video the wheel doesn't wait for its button picture.
        return mOffer->mFortuneApplyType == fatWithForceVideo || mOffer->buttonMaterial.get();
    case SOT_MONETIZER:
    case SOT_CRYSTALS_DISCOUNT_V2:
        return true;
    // Covers SOT_DLC_OFFER, which is therefore never active.
    default:
        return false;
    }
}

// The price counts only for offers paid in crystals. For the other purchase types 0 means "not
// sold for crystals", not "free"; check getPurchaseType to tell them apart.
int SpecialOffers::crystalsCountForBuy() const {
    return mOffer && mOffer->mPurchaseType == PT_ON_CRYSTALS ? mOffer->mCrystalsPrice : 0;
}

const char* SpecialOffers::getInAppProductName() const {
    return mOffer && mOffer->mPurchaseType == PT_INN_APP_PURCHASE ? mOffer->mInAppProductName.c_str() : "";
}

const char* SpecialOffers::getProfitability() const {
    return KIV_REPORT(mOffer) ? mOffer->mProfitability.c_str() : "";
}

int SpecialOffers::getBuildingsBuildingUID() const {
    return KIV_REPORT(mOffer) ? mOffer->mBuildings.mUID : 0;
}

int SpecialOffers::getBuildingsBuildingLevel() const {
    return KIV_REPORT(mOffer) ? mOffer->mBuildings.mLevel : 0;
}

int SpecialOffers::getBuildingsDiscountPercent() const {
    return KIV_REPORT(mOffer) ? mOffer->mBuildings.mDiscountPercent : 0;
}

// The fallback is the end marker of the enum, so it can't be mistaken for a real apply type.
int SpecialOffers::getFortuneApplyType() const {
    return KIV_REPORT(mOffer) ? mOffer->mFortuneApplyType : int(numFortuneApplyType);
}

int SpecialOffers::getFortuneItemsNum() const {
    return KIV_REPORT(mOffer) ? int(mOffer->mFortuneItems.size()) : 0;
}

// Shared lookup for the four item reads. The index is checked as a signed number before the cast,
// since -1 cast to uint32_t would become 4294967295. The result points into the offer and ends
// with it.
const SpecialOffers::FortuneItem* SpecialOffers::fortuneItem(int index, const char* check) const {
    if (!KIV_REPORT_MSG(mOffer && index >= 0 && index < int(mOffer->mFortuneItems.size()), check))
        return nullptr;
    return &mOffer->mFortuneItems[uint32_t(index)];
}

// Condition text passed to the report, kept in one place for the four reads below; the test itself
// is made in fortuneItem.
#define KIV_FORTUNE_CHECK "mOffer && index >= 0 && index < mOffer->mFortuneItems.size()"
int SpecialOffers::getFortuneItemType(int index) const {
    const FortuneItem* item = fortuneItem(index, KIV_FORTUNE_CHECK);
    return item ? item->mType : int(special_offers::numSyncActionTypes);
}

int SpecialOffers::getFortuneItemResourceType(int index) const {
    const FortuneItem* item = fortuneItem(index, KIV_FORTUNE_CHECK);
    // The fallbacks of these reads equal the initialisers of FortuneItem, so a bad index reads
    // like an item never filled in.
    return item ? item->mResourceType : 3;
}

int SpecialOffers::getFortuneItemCount(int index) const {
    const FortuneItem* item = fortuneItem(index, KIV_FORTUNE_CHECK);
    return item ? item->mCount : 0;
}

int SpecialOffers::getFortuneItemModuleTier(int index) const {
    const FortuneItem* item = fortuneItem(index, KIV_FORTUNE_CHECK);
    return item ? item->mModuleTier : 3;
}
#undef KIV_FORTUNE_CHECK

int SpecialOffers::getJackpotWinnersNum() const {
    return KIV_REPORT(mOffer) ? int(mOffer->mJackpotWinners.size()) : 0;
}

const SpecialOffers::JackpotWinner* SpecialOffers::jackpotWinner(int index, const char* check) const {
    if (!KIV_REPORT_MSG(mOffer && index >= 0 && index < int(mOffer->mJackpotWinners.size()), check))
        return nullptr;
    return &mOffer->mJackpotWinners[uint32_t(index)];
}

#define KIV_WINNER_CHECK "mOffer && index >= 0 && index < mOffer->mJackpotWinners.size()"
const char* SpecialOffers::getJackpotWinnerName(int index) const {
    const JackpotWinner* winner = jackpotWinner(index, KIV_WINNER_CHECK);
    return winner ? winner->mName.c_str() : "";
}

const char* SpecialOffers::getJackpotWinnerId(int index) const {
    const JackpotWinner* winner = jackpotWinner(index, KIV_WINNER_CHECK);
    return winner ? winner->mId.c_str() : "";
}

int SpecialOffers::getJackpotWinnerTimestamp(int index) const {
    // Only the reported text is shorter here; jackpotWinner still tests mOffer too.
    const JackpotWinner* winner =
        jackpotWinner(index, "index >= 0 && index < mOffer->mJackpotWinners.size()");
    return winner ? winner->mTimestamp : 0;
}

int SpecialOffers::getJackpotWinnerRewardValue(int index) const {
    const JackpotWinner* winner = jackpotWinner(index, KIV_WINNER_CHECK);
    return winner ? winner->mRewardValue : 0;
}
#undef KIV_WINNER_CHECK

const char* SpecialOffers::getMonetizerName() const {
    return KIV_REPORT(mOffer) ? mOffer->mMonetizer.mName.c_str() : "";
}

const char* SpecialOffers::getMonetizerDescription() const {
    return KIV_REPORT(mOffer) ? mOffer->mMonetizer.mDescription.c_str() : "";
}

const char* SpecialOffers::getMonetizerGuideline() const {
    return KIV_REPORT(mOffer) ? mOffer->mMonetizer.mGuideline.c_str() : "";
}

// The reward is given out only for provider 1; with another provider it reads 0 even if the record
// holds a number.
int SpecialOffers::getMonetizerCrystalsReward() const {
    return mOffer && mOffer->mMonetizer.mProvider == 1 ? mOffer->mMonetizer.mCrystalsReward : 0;
}

// Returns the path the material was made from, not the composed mButtonMaterialName. Unlike the
// other text reads, this and the two below return null rather than "" when there is nothing to
// show.
const char* SpecialOffers::getButtonMaterial() const {
    if (!mOffer || !mOffer->buttonMaterial.get()) {
        KIV_LOG_ERROR("getButtonMaterial():mOffer or mOffer->buttonMaterial is NULL.\n");
        return nullptr;
    }
    return mOffer->buttonMaterial.name();
}

const char* SpecialOffers::getBackgroundMaterial() const {
    if (!mOffer || !mOffer->backgroundMaterial.get()) {
        KIV_LOG_ERROR("getBackgroundMaterial():mOffer or mOffer->backgroundMaterial is NULL.\n");
        return nullptr;
    }
    return mOffer->backgroundMaterial.name();
}

const char* SpecialOffers::getShopImageMaterial() const {
    if (!mOffer || !mOffer->shopImageMaterial.get()) {
        KIV_LOG_ERROR("getShopImageMaterial():mOffer or mOffer->shopImageMaterial is NULL.\n");
        return nullptr;
    }
    return mOffer->shopImageMaterial.name();
}

} // namespace gameAPI
