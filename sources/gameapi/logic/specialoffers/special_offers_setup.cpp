// Set-up of offer messages into the slot's record, their pictures and video, and the picture
// and video-pack events.
#include "native/core/assert.h"
#include "native/core/call_gate.h"
#include "native/core/log.h"
#include "native/core/platform.h"
#include "native/core/seams.h"
#include "native/network/gsprotocol/gsprotocol_info.h"
#include "native/resources/localization.h"
#include "proto/special_offers.pb.h"
#include "sources/gameapi/logic/events/game_api_event_handler.h"
#include "sources/gameapi/logic/events/game_events.h"
#include "sources/gameapi/logic/specialoffers/special_offers.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/profile/profile.h"
#include "sources/gameapi/protocol/image_loader.h"
#include "sources/gameapi/protocol/rules/offer_resources_rules.h"

#include <algorithm>
#include <climits>
#include <string>

namespace gameAPI {

namespace so = game_logic::special_offers;

namespace {

// The predicate holds only for a table with both hooks filled in. The code below still tests each
// hook before calling it, so that an unfilled table costs a picture and not a crash.
seams::Slot<OfferMediaHooks>
    gMedia({"gameAPI::setOfferMediaHooks", seams::kProgram, seams::kShell, "the game shell (game::start)"},
           [](const OfferMediaHooks& h) { return h.makeMaterial && h.use2xTextures; });

// The video-pack service of this platform: nothing is downloaded, no pack opens.
namespace video_pack {
// With download() and open() both returning false, the set-up and the loaded event leave
// mIsVideoPackReady false, and onVideoPackReady is not called.
bool download(const char*, const char*, const char*) {
    return false;
}
void cancel(const char*) {}
bool open(const char*) {
    return false;
}
} // namespace video_pack

// Message counts are unsigned while the record keeps ints. Larger values stop at INT_MAX:
// 3000000000 becomes 2147483647 instead of turning negative.
int offerCount(uint32_t value) {
    return int(std::min<uint32_t>(value, INT_MAX));
}

// Without the hook the answer is false, so the standard pictures are chosen.
bool use2x() {
    return gMedia->use2xTextures && gMedia->use2xTextures();
}

} // namespace

void setOfferMediaHooks(const OfferMediaHooks& hooks) {
    gMedia = hooks;
}

// Gives an empty string when no URL can be chosen, and the callers treat that as an error of the
// offer. The result is cut to the 256-character buffer.
SimpleString<256> SpecialOffers::selectImageUrl(const so::ResourceUrl& urls) const {
    SimpleString<256> out;
    std::string url;
    if (special_offers::chooseImageUrl(urls, use2x(), &url)) out.assignTruncated(url.c_str());
    return out;
}

// Only constructor offers are tracked. For other types, or while no offer is set, the call does
// nothing, so callers need not check first.
void SpecialOffers::track(const char* action) const {
    if (mType == SOT_CONSTRUCTOR && mOffer)
        platform::trackEvent("special_offer", action, mOffer->mKey.c_str(), "");
}

// First stage shared by all the setup methods. True means that a new record is in mOffer and the
// caller may fill it in; after false the caller must leave at once, since nothing was set up and
// the base may even have been released. True does not mean valid: a missing icon clears mIsValid
// and the caller still fills in the rest.
bool SpecialOffers::_setupOffer(const char* key, bool complete, int protoType, int64_t expiredTimestamp,
                                bool playerSee, bool needPlayerRepeatSee, bool needShowVideo,
                                int64_t duration, const so::ResourceUrl& icon, bool multiPurchase,
                                int protoBackgroundType, bool needShowTimer, bool adSee) {
    // A repeated message about the running offer is ignored, which keeps its record and pending
    // requests. A time left of 0 still counts as running. With -1, or with mIsValid cleared, the
    // same key builds a new record.
    if (mOffer && mOffer->mIsValid && getOfferTimeLeft() >= 0 && mOffer->mKey == key) return false;
    const int type = typeFromProto(protoType);
    // An incomplete message stops the pack download and goes no further. A fortune wheel stops it
    // too but carries on with its set-up. The download is cancelled only when the base is in own
    // mode.
    if (!complete || type == SOT_WHELL_OF_FORTUNE) {
        if (mStarBase && mStarBase->getMode() == StarBase::modeOwn)
            video_pack::cancel(mVideoPackName.c_str());
        if (!complete) return false;
    }
    if (!KIV_REPORT_MSG(type < SOT_END, "offerType < SOT_END")) {
        KIV_LOG_ERROR("setupOffer(): incorrect offer type '%d'.\n", type);
        return false;
    }
    // Each object serves one offer type. As the types are equal from here on, the test of mType in
    // the callers checks that the right kind of message brought this type.
    if (!KIV_REPORT_MSG(type == mType, "offerType == mType")) {
        KIV_LOG_ERROR("setupOffer(): wrong offer type '%d'.\n", type);
        return false;
    }
    if (mOffer) {
        // The handlers may release the base: no offer is set up on it then.
        const luaKiv::CallScope hold;
        // The popup is closed and the change announced while the old record is still in place. The
        // watch is asked after each handler, because either one can release the base, and then no
        // member may be touched.
        const profile::BaseWatch watch;
        if (GameAPIEventHandler* handler = mStarBase->getEventHandler()) {
            handler->onCloseOfferPopup();
            if (!watch.holds()) return false;
            handler->onChangeOffer(mType);
            if (!watch.holds()) return false;
        }
        // A delivery in flight stays awaited: its goods were paid for.
        mOfferRequestHandle = nullptr;
        // These requests concerned the offer being replaced, so their handles are dropped before
        // the new record goes in.
        mPlayerSeenHandle = nullptr;
        mStartBuyHandle = nullptr;
        mCancelBuyHandle = nullptr;
    }
    // An unknown background becomes DEFAULT before the record is made. The record stores the proto
    // value minus one, so the value has to be a known one by then.
    if (!KIV_REPORT_MSG(protoBackgroundType == so::DEFAULT || protoBackgroundType == so::RAMADAN,
                        "dbt == special_offers::DEFAULT || dbt == special_offers::RAMADAN"))
        protoBackgroundType = so::DEFAULT;
    setOffer(new OfferInfo(key, expiredTimestamp, playerSee, needPlayerRepeatSee, needShowVideo, duration,
                           mType, multiPurchase, protoBackgroundType - 1, needShowTimer, adSee));
    // A crystals discount takes no icon, so a missing icon URL does not make it invalid. For the
    // other types it does.
    if (mType != SOT_CRYSTALS_DISCOUNT) {
        const SimpleString<256> url = selectImageUrl(icon);
        if (url.empty()) {
            KIV_LOG_ERROR("setupOffer(): icon url is empty.\n");
            mOffer->mIsValid = false;
        } else {
            fetchImage(url.c_str(), true, mOffer->mButtonMaterialName.c_str(), mImageDir.c_str(),
                       &mOffer->buttonMaterial, "on_icon_start_load");
        }
    }
    return true;
}

// Asks for a picture and fills the slot at once if it is already loaded; otherwise onImageLoaded
// fills it later, finding the slot by name. The name must therefore be the one kept in the record.
// With absolute set, the URL goes through constructURL first; without it, the URL is requested as
// given.
void SpecialOffers::fetchImage(const char* url, bool absolute, const char* name, const char* dir,
                               MaterialRef* slot, const char* startAction) {
    // Declared outside the branch because url may point into this buffer until the request is
    // made.
    GSProtocol::URLString full;
    if (absolute) {
        if (!GSProtocol::constructURL(full, url)) {
            KIV_LOG_ERROR("setupOffer(): url of '%s' is too long.\n", name);
            mOffer->mIsValid = false;
            return;
        }
        url = full.c_str();
    }
    image_loader::request(dir, name, url);
    if (image_loader::isLoaded(name)) {
        createMaterial(slot, image_loader::getPath(name));
        // A loaded picture that gives no material is removed from the loader, so that it is not
        // kept under this name as a usable one.
        if (!slot->get()) image_loader::remove(name);
    } else if (startAction) {
        track(startAction);
    }
}

// False means only that there was no URL. The result is true even when the picture is still
// loading or could not be turned into a material.
bool SpecialOffers::fetchBackground(const std::string& url) {
    if (url.empty()) {
        KIV_LOG_ERROR("setupOffer(): background url is empty.\n");
        mOffer->mIsValid = false;
        return false;
    }
    fetchImage(url.c_str(), true, mOffer->mBackgroundMaterialName.c_str(), mImageDir.c_str(),
               &mOffer->backgroundMaterial, "on_background_start_load");
    return true;
}

namespace {

// Picks by the current language and by picture resolution. An empty result means that the list had
// nothing suitable, which fetchBackground turns into an invalid offer.
template <class List> std::string background(const List& list) {
    std::string url;
    special_offers::chooseBackgroundUrl(list, localization::getLanguage(), use2x(), &url);
    return url;
}

template <class List> std::string video(const List& list) {
    std::string url;
    // The detail level of the device: the lowest (0) takes the standard list.
    special_offers::chooseVideoUrl(list, localization::getLanguage(), false, &url);
    return url;
}

} // namespace

// Fills in a constructor offer. The purchase type decides which fields are read: a price for
// crystals, a product name for an in-app purchase, a URL for sharing. Fields of the other purchase
// types keep what the new record started with.
void SpecialOffers::setupOffer(const so::SpecialOffer& m) {
    if (!_setupOffer(m.name().c_str(), m.IsInitialized(), m.type(), m.finish_timestamp(), m.player_see(),
                     m.need_player_repeat_see(), m.need_show_video(), m.duration(), m.hud_icon_url(), false,
                     so::DEFAULT, m.show_timer(), false) ||
        mType != SOT_CONSTRUCTOR)
        return;
    OfferInfo& offer = *mOffer;
    offer.mPurchaseType = purchaseTypeFromProto(m.purchase_type());
    offer.mIsPriceOnButton = m.price_on_button();
    if (m.has_profitability()) offer.mProfitability.assignTruncated(m.profitability().c_str());
    if (offer.mPurchaseType == PT_ON_CRYSTALS) offer.mCrystalsPrice = offerCount(m.crystals_price());
    if (offer.mPurchaseType == PT_INN_APP_PURCHASE)
        offer.mInAppProductName.assignTruncated(m.purchase_product_key().c_str());
    if (offer.mPurchaseType == PT_FOR_SHARING) {
        // An offer for sharing requests no background. With the name cleared, no picture can be
        // matched to that slot either, since onImageLoaded turns empty names away.
        offer.mBackgroundMaterialName.clear();
        offer.mSharingUrl.assignTruncated(m.sharing_url().c_str());
        if (offer.mSharingUrl.empty()) {
            KIV_LOG_ERROR("Offer for sharing: sharing url is empty!\n");
            offer.mIsValid = false;
        }
    } else {
        fetchBackground(background(m.localised_backgrounds()));
        // The shop picture is optional: leaving the field out is fine, but a field from which no
        // URL can be chosen makes the offer invalid.
        if (m.has_shop_image_url()) {
            const SimpleString<256> url = selectImageUrl(m.shop_image_url());
            if (url.empty()) {
                KIV_LOG_ERROR("setupOffer(): shop image url is empty.\n");
                offer.mIsValid = false;
            } else {
                fetchImage(url.c_str(), true, offer.mShopImageMaterialName.c_str(), mShopImageDir.c_str(),
                           &offer.shopImageMaterial, "on_shop_image_start_load");
            }
        }
    }
    if (isNeedShowVideo()) {
        const std::string url = video(m.localised_videos());
        GSProtocol::URLString full;
        // A missing URL and one that constructURL cannot build end the same way. The empty test
        // comes first, so constructURL is given only real input.
        if (url.empty() || !GSProtocol::constructURL(full, url.c_str())) {
            KIV_LOG_ERROR("setupOffer(): video url is empty.\n");
            offer.mIsValid = false;
        } else {
            offer.mVideoUrl.assignTruncated(full.c_str());
            // The archive is named after the offer, so key "sale" gives "sale.zip". The handling
            // of EVENT_VIDEO_PACK_LOADED builds the same name again, and the two must stay alike.
            const std::string file = std::string(offer.mKey.c_str()) + ".zip";
            video_pack::download(mVideoPackName.c_str(), file.c_str(), offer.mVideoUrl.c_str());
            offer.mIsVideoPackReady = video_pack::open(file.c_str());
        }
    }
}

void SpecialOffers::setupOfferDiscount(const so::SpecialOfferDiscount& m) {
    if (!_setupOffer(m.name().c_str(), m.IsInitialized(), m.type(), m.finish_timestamp(), m.player_see(),
                     m.need_player_repeat_see(), m.need_show_video(), m.duration(), m.hud_icon_url(),
                     m.keep_after_purchase(), m.background_type(), m.show_timer(), false) ||
        mType != SOT_CRYSTALS_DISCOUNT)
        return;
    for (const special_offers::DiscountPurchase& entry :
         special_offers::discountPurchases(m, SOT_CRYSTALS_DISCOUNT)) {
        Purchase* purchase = mOffer->mPurchases.add();
        // When the list gives no further place, the remaining entries are dropped and those
        // already added stay.
        if (!purchase) break;
        *purchase = Purchase();
        purchase->mName.assignTruncated(entry.productKey.c_str());
    }
    // Asked before the fetch, because the two cases are announced in different places. A picture
    // loaded earlier gets its material inside fetchBackground, so the scripts are told here; one
    // still to come is announced by onImageLoaded.
    const bool had = image_loader::isLoaded(mOffer->mBackgroundMaterialName.c_str());
    if (fetchBackground(background(m.localised_backgrounds())) && had)
        if (GameAPIEventHandler* handler = mStarBase->getEventHandler()) handler->onSpecialOfferUpdate();
}

void SpecialOffers::setupOfferDiscountV2(const so::SpecialOfferDiscount& m) {
    if (!_setupOffer(m.name().c_str(), m.IsInitialized(), m.type(), m.finish_timestamp(), m.player_see(),
                     m.need_player_repeat_see(), m.need_show_video(), m.duration(), m.hud_icon_url(),
                     m.keep_after_purchase(), m.background_type(), m.show_timer(), false) ||
        mType != SOT_CRYSTALS_DISCOUNT_V2)
        return;
    const std::vector<special_offers::DiscountPurchase> entries =
        special_offers::discountPurchases(m, SOT_CRYSTALS_DISCOUNT_V2);
    mOffer->mPurchasesV2.reserve(entries.size());
    for (const special_offers::DiscountPurchase& entry : entries) {
        PurchaseV2 purchase;
        purchase.mProductKey.assignTruncated(entry.productKey.c_str());
        purchase.mPurchaseKey.assignTruncated(entry.listedKey.c_str());
        purchase.mProfitability.assignTruncated(entry.profitability.c_str());
        // The old amount goes to mCrystals and the current one to mCrystalsSecondary: an entry
        // with 100 old and 150 current crystals is stored as 100 and 150 in that order.
        purchase.mCrystals = entry.oldCrystals;
        purchase.mCrystalsSecondary = entry.crystals;
        purchase.mFreeCrystals = entry.freeCrystals;
        mOffer->mPurchasesV2.push_back(purchase);
    }
    // Validity of this type rests on the message having product keys. This assignment replaces the
    // value that the icon step left.
    mOffer->mIsValid = m.purchase_product_keys_size() > 0;
}

// Fills in the wheel's segments and the list of past winners. An absent ad_see field counts as
// false.
void SpecialOffers::setupOfferFortune(const so::SpectiaOfferFortune& m) {
    if (!_setupOffer(m.name().c_str(), m.IsInitialized(), m.type(), m.finish_timestamp(), m.player_see(),
                     m.need_player_repeat_see(), m.need_show_video(), m.duration(), m.hud_icon_url(),
                     m.keep_after_purchase(), so::DEFAULT, m.show_timer(), m.has_ad_see() && m.ad_see()) ||
        mType != SOT_WHELL_OF_FORTUNE)
        return;
    const special_offers::FortuneWheel wheel = special_offers::fortuneWheel(m);
    mOffer->mFortuneApplyType = wheel.applyType;
    for (const special_offers::FortuneSegment& segment : wheel.segments) {
        FortuneItem* item = mOffer->mFortuneItems.add();
        // Segments beyond the room of the list are dropped, and their order is kept for the ones
        // that fit.
        if (!item) break;
        *item = {segment.actionType, segment.resourceType, offerCount(segment.count), segment.moduleTier};
    }
    for (const special_offers::JackpotWinner& winner : wheel.winners)
        mOffer->mJackpotWinners.add(JackpotWinner(winner.name.c_str(), winner.id.c_str(),
                                                  offerCount(winner.timestamp),
                                                  offerCount(winner.rewardValue)));
}

void SpecialOffers::setupOfferMonetizer(const so::SpecialOfferMonetizer& m) {
    if (!_setupOffer(m.name().c_str(), m.IsInitialized(), m.type(), m.finish_timestamp(), m.player_see(),
                     m.need_player_repeat_see(), false, m.duration(), m.hud_icon_url(), false, so::DEFAULT,
                     m.show_timer(), false) ||
        mType != SOT_MONETIZER)
        return;
    Monetizer& monetizer = mOffer->mMonetizer;
    // Providers 1 and 2 are kept and everything else becomes 3, so 0 and 7 both give 3.
    monetizer.mProvider = m.provider() == 1 ? 1 : m.provider() == 2 ? 2 : 3;
    monetizer.mUrl.assignTruncated(m.url().c_str());
    monetizer.mName.assignTruncated(m.monetizer_name().c_str());
    monetizer.mDescription = m.description();
    monetizer.mGuideline = m.guideline();
    monetizer.mCrystalsReward = offerCount(m.crystals_reward());
    mOffer->mIsValid = !m.disabled();
    if (!m.icon_url().empty()) {
        // The record must carry the same name as the request, or onImageLoaded would not find the
        // background slot for this icon. An empty icon URL is no error here.
        mOffer->mBackgroundMaterialName.assignTruncated("MonetizerIcon");
        fetchImage(m.icon_url().c_str(), false, "MonetizerIcon", mImageDir.c_str(),
                   &mOffer->backgroundMaterial, nullptr);
    }
}

void SpecialOffers::setupOfferBuildingFinishNow(const so::SpecialOfferBuildings& m) {
    if (!_setupOffer(m.name().c_str(), m.IsInitialized(), m.type(), m.finish_timestamp(), m.player_see(),
                     m.need_player_repeat_see(), false, m.duration(), m.hud_icon_url(), false, so::DEFAULT,
                     m.show_timer(), false) ||
        mType != SOT_BUILDINGS)
        return;
    // The message's purchase type is not consulted: this offer is always set to be paid in
    // crystals.
    mOffer->mPurchaseType = PT_ON_CRYSTALS;
    mOffer->mBuildings = {offerCount(m.building_uid()), offerCount(m.building_level()),
                          offerCount(m.discount_percent())};
    const bool had = image_loader::isLoaded(mOffer->mBackgroundMaterialName.c_str());
    if (fetchBackground(background(m.localised_backgrounds())) && had)
        if (GameAPIEventHandler* handler = mStarBase->getEventHandler()) handler->onSpecialOfferUpdate();
}

// The slot must be empty on entry, so a caller that replaces a material releases the old one
// first. Every failure leaves the slot empty, and that is how callers learn of it.
void SpecialOffers::createMaterial(MaterialRef* slot, const char* path) {
    KIV_REPORT_MSG(!slot->get(), "*material == 0");
    if (!gMedia->makeMaterial) gMedia.reachedEmpty();
    if (!gMedia->makeMaterial || !path || !*path) {
        KIV_LOG_ERROR("createMaterial(): texLdr is NULL.\n");
        return;
    }
    RefCount* material = gMedia->makeMaterial(path);
    if (!material) {
        KIV_LOG_ERROR("createMaterial(): error in texLdr - '%s', path is '%s'.\n", "null", path);
        return;
    }
    slot->reset(material, path);
}

// ---- events ----

void SpecialOffers::onEvent(uint8_t eventId, void* data) {
    // The event id decides what data points to: a picture name or a server response. Both are
    // skipped when data is null; the video events do not read it.
    switch (eventId) {
    case EVENT_GAME_IMAGE_LOADED:
        if (data) onImageLoaded(static_cast<const char*>(data));
        break;
    case EVENT_GS_REQUEST_FINISHED:
        if (data) onRequestFinished(static_cast<const GSProtocol::Response*>(data));
        break;
    case EVENT_VIDEO_PACK_LOADED:
        if (isNeedShowVideo()) {
            const std::string file = std::string(mOffer->mKey.c_str()) + ".zip";
            mOffer->mIsVideoPackReady = video_pack::open(file.c_str());
            GameAPIEventHandler* handler = mStarBase->getEventHandler();
            if (mOffer->mIsVideoPackReady && handler) handler->onVideoPackReady(mOffer->mVideoUrl.c_str());
        }
        break;
    case EVENT_VIDEO_PACK_FAILED:
        if (mOffer) {
            mOffer->mIsVideoPackReady = false;
            // The offer stays on without its video. Clearing the flag keeps it from asking for one
            // again, and the scripts are told only if the offer is active.
            mOffer->mIsNeedShowVideo = false;
            if (isOfferActive())
                if (GameAPIEventHandler* handler = mStarBase->getEventHandler())
                    handler->onSpecialOfferUpdate();
        }
        break;
    default:
        break;
    }
}

void SpecialOffers::onImageLoaded(const char* name) {
    // An empty name, or a name the loader does not hold as loaded, reports a failed load and makes
    // the current offer invalid.
    if (!*name || (mOffer && !image_loader::isLoaded(name))) {
        KIV_LOG_ERROR("onEvent(EVENT_GAME_IMAGE_LOADED):error in load image.\n");
        if (mOffer) mOffer->mIsValid = false;
        return;
    }
    if (!mOffer) return;
    MaterialRef* slot = nullptr;
    const char* action = nullptr;
    bool tellScripts = true;
    // The name tells which slot the picture belongs to. A picture of none of the three is ignored
    // before anything is tracked or released.
    if (mOffer->mButtonMaterialName == name) {
        slot = &mOffer->buttonMaterial;
        action = "on_icon_loaded";
    } else if (mOffer->mBackgroundMaterialName == name) {
        slot = &mOffer->backgroundMaterial;
        action = "on_background_loaded";
    } else if (mOffer->mShopImageMaterialName == name) {
        slot = &mOffer->shopImageMaterial;
        action = "on_shop_image_loaded";
        // A new shop picture fills its slot without an update to the scripts, unlike the icon and
        // the background.
        tellScripts = false;
    } else {
        return;
    }
    track(action);
    // Released first because createMaterial expects an empty slot.
    releaseMaterial(slot);
    createMaterial(slot, image_loader::getPath(name));
    // The old material is already gone here, so on failure the slot stays empty, the picture is
    // removed from the loader and no update is sent.
    if (!slot->get()) {
        image_loader::remove(name);
        return;
    }
    if (tellScripts && isOfferActive())
        if (GameAPIEventHandler* handler = mStarBase->getEventHandler()) handler->onSpecialOfferUpdate();
}

} // namespace gameAPI
