// The slot's requests to the game server, the purchase roads and the answers.
#include "native/common/purchase.h"
#include "native/core/assert.h"
#include "native/core/log.h"
#include "native/core/platform.h"
#include "native/core/plist/document.h"
#include "native/core/plist/elem.h"
#include "native/core/plist/element.h"
#include "native/network/gsprotocol/gsprotocol.h"
#include "native/network/gsprotocol/gsprotocol_server_time.h"
#include "native/network/protocol/answer_door.h"
#include "proto/gs_protocol.pb.h"
#include "proto/special_offers.pb.h"
#include "sources/gameapi/logic/buildings/building.h"
#include "sources/gameapi/logic/events/game_api_event_handler.h"
#include "sources/gameapi/logic/specialoffers/special_offers.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "native/core/call_gate.h"
#include "sources/gameapi/profile/profile.h"
#include "sources/gameapi/protocol/protocol.h"
#include "sources/tools/game_tools/game_tools.h"

#include <algorithm>
#include <climits>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>

namespace gameAPI {

namespace so = game_logic::special_offers;

namespace {

// Folder and method of each request that goes out through send(), which may swap the folder to
// suit the slot's type. Apart from kSetAdSee, the request that comes back is kept in a handle or
// in mDeliveries. onRequestFinished finds the one an answer belongs to and takes the next step
// there: set up an offer, open the store or the sharing, apply the bought items, or tell the event
// handler.
constexpr const char* kGetCurrent = "proto_gs_api/special_offer/get_current";
constexpr const char* kSetPlayerSee = "proto_gs_api/special_offer/set_current_player_see";
constexpr const char* kSetAdSee = "proto_gs_api/special_offer_fortune/set_ad_see";
constexpr const char* kCancelOffer = "proto_gs_api/special_offer/cancel_offer";
constexpr const char* kCrystalsPrice = "proto_gs_api/special_offer/get_crystals_price";
constexpr const char* kStartBuy = "proto_gs_api/special_offer/start_buy_offer";
constexpr const char* kCancelBuy = "proto_gs_api/special_offer/cancel_buy_offer";
constexpr const char* kApplyOffer = "proto_gs_api/special_offer/apply_offer";

// A missing base and a base without a handler both give null, so callers cover the two cases with
// one test.
GameAPIEventHandler* handlerOf(StarBase* base) {
    return base ? base->getEventHandler() : nullptr;
}

// Null data passes only with a size of 0, which goes to the parser as an empty message. Sizes
// above INT32_MAX are refused before they reach it.
bool parse(google::protobuf::MessageLite& message, const GSProtocol::Response* response) {
    if (!response->data && response->dataSize) return false;
    if (response->dataSize > uint32_t(INT32_MAX)) return false;
    return answer_door::parse(message, response->data, response->dataSize);
}

// The expired timestamp a player-seen answer gives; 0 when the player has not seen the offer.
int64_t playerSeenTimestamp(int type, const GSProtocol::Response* response, bool* parsed) {
    // The message is taken by value, so each case below hands in a fresh object of its own type.
    // This works for every type listed because they all have player_see() and finish_timestamp().
    auto read = [&](auto message) -> int64_t {
        *parsed = parse(message, response);
        // A failed parse and an offer not yet seen both give 0; the parsed flag tells them apart.
        return *parsed && message.player_see() ? int64_t(message.finish_timestamp()) : 0;
    };
    *parsed = false;
    // A type without a case here gives 0 and leaves parsed false, so the caller sees it as an
    // answer it cannot use.
    switch (type) {
    case SpecialOffers::SOT_CONSTRUCTOR:
        return read(so::SpecialOffer());
    case SpecialOffers::SOT_CRYSTALS_DISCOUNT:
    case SpecialOffers::SOT_CRYSTALS_DISCOUNT_V2:
        return read(so::SpecialOfferDiscount());
    case SpecialOffers::SOT_WHELL_OF_FORTUNE:
        return read(so::SpectiaOfferFortune());
    case SpecialOffers::SOT_MONETIZER:
        return read(so::SpecialOfferMonetizer());
    case SpecialOffers::SOT_BUILDINGS:
        return read(so::SpecialOfferBuildings());
    default:
        return 0;
    }
}

} // namespace

// Builds and sends one request for the slot. The args pointer must be null or point to a
// gs_protocol::KeyValues, since it is cast without a check. The result can be null and callers
// test for that.
GSProtocol::Request* SpecialOffers::send(const char* path, bool typed, const void* args, bool gameApiQueue) {
    std::string typedPath = path;
    // Constructor and DLC offers use the general path as it stands; other types may have a folder
    // of their own.
    if (typed && mType != SOT_CONSTRUCTOR && mType != SOT_DLC_OFFER) {
        // "proto_gs_api/special_offer/..." holds its folder after the root; the rules look for "/…/".
        const std::string general = "/" + typedPath;
        std::string area;
        // The leading slash was added just for the lookup, so substr(1) takes it off again. When
        // no rule matches, the general path is kept.
        if (special_offers::offerRequestPath(general, mType, &area)) typedPath = area.substr(1);
    }
    // Requests without arguments share this one empty list, so makeRequest gets a valid pointer in
    // either case.
    static const gs_protocol::KeyValues kNone;
    const auto* keyValues = args ? static_cast<const gs_protocol::KeyValues*>(args) : &kNone;
    return protocol::makeRequest(typedPath.c_str(), keyValues,
                                 gameApiQueue ? profile::getGameAPIQueue() : GSProtocol::getDefaultQueue());
}

// ---- requests ----

void SpecialOffers::onNewSpecialOffer(const char* offerKey) {
    // An offer with the same key is already in the slot, so nothing is fetched. A null key skips
    // this test and forces a fetch, which the answer to a cancelled fortune offer relies on.
    if (mOffer && offerKey && mOffer->mKey == offerKey) return;
    mOfferRequestHandle = send(kGetCurrent, true, nullptr, false);
    if (!KIV_REPORT_MSG(mOfferRequestHandle, "mOfferRequestHandle != 0"))
        KIV_LOG_ERROR("onNewSpecialOffer():error in request \"/proto_gs_api/special_offer/get_current\".\n");
}

// Marks the offer as seen and starts its timer. The flag is set before the request goes out, so
// further calls for this offer do nothing, even if the request could not be made.
void SpecialOffers::setPlayerSee() {
    if (!mOffer || mOffer->mIsPlayerSee) return;
    mOffer->mIsPlayerSee = true;
    // A local estimate that lets the timer run at once: server time 1000 with a duration of 3600
    // gives 4600. onPlayerSeenAnswer replaces it with the server's own finish time.
    mOffer->mExpiredTimestamp = GSProtocol::getServerTimeCurrent() + mOffer->mDuration;
    mOffer->mIsTimerStarted = true;
    mPlayerSeenHandle = send(kSetPlayerSee, true, nullptr, false);
    if (!mPlayerSeenHandle)
        KIV_LOG_ERROR(
            "setPlayerSee():error in request \"/proto_gs_api/special_offer/set_current_player_see\".\n");
}

// The flag is cleared first, so one repeat view is reported once. The report travels as a star
// base action and not as a request, so no handle is kept for it.
void SpecialOffers::setPlayerRepeatSee() {
    if (!mOffer || !mOffer->mIsNeedPlayerRepeatSee) return;
    mOffer->mIsNeedPlayerRepeatSee = false;
    protocol::starBaseAction(protocol::sbaSpecialOfferPlayerRepeatSee, {{"offer_type", typeToProto(mType)}});
}

// Only a true value is sent to the server; false changes just the local flag. The request is not
// kept in a handle, so its answer has no branch in onRequestFinished.
void SpecialOffers::setAdSee(bool adSee) {
    if (!KIV_REPORT(mOffer)) {
        KIV_LOG_WARNING("setAdSee(): mOffer is NULL.\n");
        return;
    }
    mOffer->mIsAdSee = adSee;
    if (adSee && !send(kSetAdSee, false, nullptr, false))
        KIV_LOG_ERROR("setAdSee():error in request \"/proto_gs_api/special_offer_fortune/set_ad_see\".\n");
}

// Drops the slot's offer. Only the wheel of fortune tells the server about it; for other types the
// offer just goes away locally. If that request cannot be made, the game restarts.
void SpecialOffers::cancelOffer() {
    if (mOffer && mType == SOT_WHELL_OF_FORTUNE) {
        gs_protocol::KeyValues args;
        args.addString("offer_key", mOffer->mKey.c_str());
        mCancelHandle = send(kCancelOffer, true, &args, false);
        if (!KIV_REPORT_MSG(mCancelHandle, "mCancelHandle != 0")) {
            KIV_LOG_ERROR("cancelOffer():error in request \"/proto_gs_api/special_offer/cancel_offer\".\n");
            game_tools::restartGame();
        }
    }
    // A purchase still starting stops here: its answer opens no store purchase.
    mStartBuyHandle = nullptr;
    mStartBuyName.clear();
    // The cancel request above reads the offer's key, so the offer is dropped after it. The
    // handler is told last and then finds a slot without this offer.
    if (mOffer) deleteOffer();
    if (GameAPIEventHandler* handler = handlerOf(mStarBase)) handler->onSpecialOfferUpdate();
}

// One price request runs at a time; the handle is freed in onRequestFinished, whether or not the
// answer is a good one.
void SpecialOffers::requestCrystalsPrice() {
    if (mCrystalsPriceHandle) return;
    // Runs before the type check, so it happens even when that check stops the price request.
    protocol::sendActions(false);
    if (!KIV_REPORT(mType != SOT_CRYSTALS_DISCOUNT)) return;
    gs_protocol::KeyValues args;
    args.addString("offer_key", getOfferName());
    // The one request of the slot that goes through the game API queue; the others use the default
    // queue.
    mCrystalsPriceHandle = send(kCrystalsPrice, false, &args, true);
    if (!KIV_REPORT_MSG(mCrystalsPriceHandle, "mCrystalsPriceHandle != 0"))
        KIV_LOG_ERROR(
            "requestCrystalsPrice():error in request \"/proto_gs_api/special_offer/get_crystals_price\".\n");
}

// ---- purchases ----

void SpecialOffers::startPurchase(const char* purchaseName, bool startByOfferWithAutoPopup) {
    if (!mOffer) return;
    // One purchase per slot: nothing is paid again while a delivery is awaited.
    if (!mDeliveries.empty()) {
        KIV_LOG_INFO("startPurchase(): a delivery of this offer is awaited.\n");
        return;
    }
    // A handler called on the way may release the base and this offer with it.
    const luaKiv::CallScope hold;
    // Tells whether the base is still the one this call began with. After any step that can run a
    // handler it must be asked before this object, mOffer or the base is touched again.
    const profile::BaseWatch watch;
    protocol::sendActions(false);
    // Only announces the purchase to the server. The store itself opens when the answer to
    // mStartBuyHandle arrives, and until then the handle blocks a second start.
    auto startStore = [&](const char* product) {
        gs_protocol::KeyValues args;
        args.addString("offer_key", mOffer->mKey.c_str());
        args.addString("purchase_product_key", product);
        args.addValue("start_by_offer_with_auto_popup", startByOfferWithAutoPopup);
        mStartBuyHandle = send(kStartBuy, true, &args, false);
    };
    // Shared by both discount types. The matched name goes into the offer and into mStartBuyName,
    // which onRequestFinished passes to the store. Without a match nothing is sent.
    auto startDiscount = [&](const char* matched) {
        if (matched) {
            mOffer->mInAppProductName.assignTruncated(matched);
            mStartBuyName.assignTruncated(matched);
            startStore(matched);
            return;
        }
        KIV_LOG_ERROR("startPurchase(): incorrect purchase name '%s'.\n", purchaseName ? purchaseName : "");
        // mStartBuyName was cleared before this lambda was called, so the check fails here and an
        // unknown name is reported each time.
        KIV_REPORT_MSG(!mStartBuyName.empty(), "!mStartBuyName.empty()");
    };
    switch (mType) {
    case SOT_CRYSTALS_DISCOUNT: {
        if (mStartBuyHandle) {
            KIV_LOG_INFO("startPurchase():purchase already started.\n");
            return;
        }
        mStartBuyName.clear();
        const char* matched = nullptr;
        for (const Purchase& purchase : mOffer->mPurchases)
            if (purchaseName && purchase.mName == purchaseName) {
                // The name handed on is the one stored in the offer, not the caller's text, so
                // only products the offer lists can be started.
                matched = purchase.mName.c_str();
                break;
            }
        startDiscount(matched);
        break;
    }
    case SOT_CRYSTALS_DISCOUNT_V2: {
        if (mStartBuyHandle) {
            KIV_LOG_INFO("startPurchase():purchase already started.\n");
            return;
        }
        mStartBuyName.clear();
        const PurchaseV2* found = purchaseName ? findPurchaseV2(purchaseName) : nullptr;
        startDiscount(found ? found->mProductKey.c_str() : nullptr);
        break;
    }
    case SOT_CONSTRUCTOR:
        switch (mOffer->mPurchaseType) {
        case PT_ON_CRYSTALS: {
            const int price = mOffer->mCrystalsPrice;
            // The serial identifies the offer being paid for, and the price is copied with it,
            // because the handlers called below may put another offer into mOffer.
            const uint64_t serial = mOfferSerial;
            if (!mStarBase->hasEnoughCrystals(price)) return;
            // The watch is asked right after the spending, because that call may already have
            // released the base.
            if (!mStarBase->spendCrystals(price, "special offer") || !watch.holds()) return;
            if (GameAPIEventHandler* handler = handlerOf(mStarBase)) handler->onChangeResourcesCount();
            if (!watch.holds()) return;
            // The handlers may have dropped or replaced the offer, or bought it themselves: the
            // price goes back.
            if (!mOffer || mOfferSerial != serial || !mDeliveries.empty()) {
                KIV_LOG_WARNING(
                    "startPurchase(): the offer paid for is gone or bought: the price goes back.\n");
                // Example: 50 crystals were spent for the offer with serial 7 and the handler left
                // one with serial 8 in the slot. The serials differ, so the 50 are credited back
                // and nothing is applied. A price of 0 needs no credit.
                if (price > 0) mStarBase->creditCrystals(price, "special offer");
                return;
            }
            applyPurchase(&startByOfferWithAutoPopup, nullptr);
            break;
        }
        case PT_INN_APP_PURCHASE:
            if (mStartBuyHandle) {
                KIV_LOG_INFO("startPurchase():purchase already started.\n");
                return;
            }
            // The name is kept apart from the offer, since the store purchase starts later, when
            // the server has answered.
            mStartBuyName = mOffer->mInAppProductName;
            startStore(mOffer->mInAppProductName.c_str());
            break;
        case PT_FOR_SHARING: {
            if (mStartBuyHandle) {
                KIV_LOG_INFO("startPurchase(): purchase already started.\n");
                return;
            }
            // Sharing has no store product, so only the offer key is sent.
            gs_protocol::KeyValues args;
            args.addString("offer_key", mOffer->mKey.c_str());
            mStartBuyHandle = send(kStartBuy, true, &args, false);
            // For this purchase type the purchaseName argument carries the text to post, not a
            // product name. shareOffer reads it once the server has answered.
            mOffer->mSharingText = purchaseName ? purchaseName : "";
            break;
        }
        case PT_FREE_GIFT:
            // Nothing is paid for a gift, so the step of announcing a purchase is left out and the
            // offer is applied at once.
            applyPurchase(nullptr, nullptr);
            break;
        default:
            break;
        }
        break;
    case SOT_WHELL_OF_FORTUNE:
        applyPurchase(nullptr, nullptr);
        protocol::resetNoActionTime();
        break;
    case SOT_MONETIZER: {
        // The address is copied first: applyPurchase calls a handler that may drop the offer, and
        // mOffer must not be read after that.
        const std::string url = mOffer->mMonetizer.mUrl.c_str();
        applyPurchase(nullptr, nullptr);
        platform::openURL(url.c_str());
        break;
    }
    case SOT_BUILDINGS: {
        StarBase* base = profile::getStarBase();
        Building* building = base ? base->getBuildingByUID(mOffer->mBuildings.mUID) : nullptr;
        // The offer holds for one upgrade of one building. If that upgrade has ended, or the
        // building has another level than the offer names, nothing is finished or charged.
        if (!building || !building->isUpgrading() || building->getLevel() != mOffer->mBuildings.mLevel)
            return;
        // The price comes from what finishing costs at this moment, so it is worked out anew on
        // each call. A negative discount counts as 0 percent.
        const int price =
            special_offers::buildingsOfferPrice(building->getNumCrystalsForFinishUpgrade(),
                                                uint32_t(std::max(mOffer->mBuildings.mDiscountPercent, 0)));
        // Finished before it is charged: the crystals cover the offer's price and what the
        // finish pays on its way, or nothing is finished.
        if (price < 0 || !base->hasEnoughCrystals(int(std::min<int64_t>(
                             int64_t(price) + building->getUpgradeFinishPayments(), INT_MAX))))
            return;
        // Key and serial are copied before the upgrade finishes, because handlers on the way may
        // drop the offer and applyOffer still needs both.
        const SimpleString<64> key = mOffer->mKey;
        const uint64_t serial = mOfferSerial;
        // The crystals go and the server hears of it only when the upgrade has really finished.
        if (!building->finishUpgradeFree()) {
            KIV_LOG_WARNING("startPurchase(): the upgrade of building %d cannot be finished.\n",
                            mOffer ? mOffer->mBuildings.mUID : 0);
            return;
        }
        if (!watch.holds()) return;
        // The crystals were checked before the finish. A charge that fails here is reported, but
        // the road goes on, since the level has already been given.
        const bool paid = base->spendCrystals(price, "special offer");
        KIV_REPORT_MSG(paid, "the checked offer price is paid");
        if (!watch.holds()) return;
        if (GameAPIEventHandler* handler = handlerOf(base)) handler->onChangeResourcesCount();
        if (!watch.holds()) return;
        // The level was given: the offer priced is applied even when a handler dropped it.
        applyOffer(key, serial, nullptr, nullptr);
        break;
    }
    default:
        break;
    }
}

// Applies the offer now in the slot. Key and serial are passed along together, so that the answer
// can later be tied to this very offer.
void SpecialOffers::applyPurchase(const bool* startByOfferWithAutoPopup, const char* sharedPostId) {
    if (!mOffer) {
        KIV_LOG_WARNING("applyPurchase(): mOffer is NULL.\n");
        return;
    }
    // The offer bought: the handler may replace or drop it, and the purchase stays with this one.
    applyOffer(mOffer->mKey, mOfferSerial, startByOfferWithAutoPopup, sharedPostId);
}

// Tells the server to apply the offer and records the delivery. The two pointers are optional
// arguments: null leaves the field out, which differs from sending false. The offer named by the
// key need not be in the slot any more.
void SpecialOffers::applyOffer(const SimpleString<64>& offerKey, uint64_t serial,
                               const bool* startByOfferWithAutoPopup, const char* sharedPostId) {
    // The reference may point into mOffer, as it does when applyPurchase calls. The handler below
    // can drop that offer, so the key is copied before it runs.
    const SimpleString<64> key = offerKey;
    if (GameAPIEventHandler* handler = handlerOf(mStarBase)) {
        // The handler may release the base and this offer with it: then nothing is applied.
        const luaKiv::CallScope hold;
        const profile::BaseWatch watch;
        handler->onSpecialOfferStartApply();
        // Once the base is gone this object may be gone too, so the method leaves without reading
        // any member.
        if (!watch.holds()) {
            KIV_LOG_WARNING("applyPurchase(): the star base was released by onSpecialOfferStartApply.\n");
            return;
        }
    }
    gs_protocol::KeyValues args;
    args.addString("offer_key", key.c_str());
    if (startByOfferWithAutoPopup)
        args.addValue("start_by_offer_with_auto_popup", *startByOfferWithAutoPopup);
    if (sharedPostId && *sharedPostId) args.addString("shared_post_id", sharedPostId);
    GSProtocol::Request* request = send(kApplyOffer, true, &args, false);
    // While this entry exists, startPurchase refuses to begin another purchase. The serial lets
    // onBuyAnswer end the bought offer and spare one that took its place.
    if (request) mDeliveries.push_back({request, serial});
    if (!KIV_REPORT_MSG(request, "mBuyRequestHandle != 0")) {
        KIV_LOG_ERROR("applyPurchase():error in request \"/proto_gs_api/special_offer/apply_offer\".\n");
        game_tools::restartGame();
    }
    // The handler may have changed the slot; the flags below belong to the offer bought and must
    // not be set on another one.
    if (!mOffer || mOfferSerial != serial) return;
    mOffer->mIsAdSee = false;
    // An offer that sells once stops being valid now, before the answer; onBuyAnswer deletes it
    // later. A multi-purchase offer stays valid.
    if (!mOffer->mIsMultiPurchase) mOffer->mIsValid = false;
}

// The step after a paid purchase: the offer in the slot is applied. If it has gone meanwhile, a
// warning is all that happens.
void SpecialOffers::onSpecialOfferPurchased() {
    if (mOffer)
        applyPurchase(nullptr, nullptr);
    else
        KIV_LOG_WARNING("onSpecialOfferPurchased():mOffer is NULL, can not apply purchase.\n");
}

// Takes back a purchase that was announced with kStartBuy. The event handler is not told here but
// when the server has answered, in onRequestFinished. A failed sharing also ends up here.
void SpecialOffers::onSpecialOfferPurchaseFailed() {
    if (!mOffer) {
        KIV_LOG_WARNING("onSpecialOfferPurchaseFailed():mOffer is NULL, can not send "
                        "\"/proto_gs_api/special_offer/cancel_buy_offer\".\n");
        return;
    }
    gs_protocol::KeyValues args;
    // Only an in-app purchase has a product to name; a shared offer is cancelled without one.
    if (mOffer->mPurchaseType == PT_INN_APP_PURCHASE)
        args.addString("purchase_product_key", mOffer->mInAppProductName.c_str());
    args.addString("reason", "common reason");
    mCancelBuyHandle = send(kCancelBuy, true, &args, false);
}

// Tells whether a product belongs to the slot's current offer, looking in the field or list its
// type uses. No offer, a null key or a type without store products gives false.
bool SpecialOffers::isValidPurchase(const char* productKey) const {
    if (!mOffer || !productKey) return false;
    switch (mType) {
    case SOT_CONSTRUCTOR:
        return mOffer->mInAppProductName == productKey;
    case SOT_CRYSTALS_DISCOUNT:
        for (const Purchase& purchase : mOffer->mPurchases)
            if (purchase.mName == productKey) return true;
        return false;
    case SOT_CRYSTALS_DISCOUNT_V2:
        for (const PurchaseV2& purchase : mOffer->mPurchasesV2)
            if (purchase.mProductKey == productKey) return true;
        return false;
    default:
        KIV_LOG_ERROR("isValidPurchase(): not valid offer type.\n");
        return false;
    }
}

// Called when the server has accepted the start of a sharing purchase. The result comes back
// through onShareFinished.
void SpecialOffers::shareOffer() {
    if (!mOffer) return;
    // The platform's sharing takes the link and the text and calls back with the posted entry.
    platform::startOfferPurchase(mOffer->mSharingUrl.c_str(), mOffer->mSharingText.c_str(), &onShareFinished,
                                 0);
}

// The callback carries no slot, so the slot is looked up again through the current base. The base
// or offer may have changed while the player was sharing, hence the test that a sharing offer is
// still there.
void SpecialOffers::onShareFinished(bool ok, const void* data, int size) {
    StarBase* base = profile::getStarBase();
    SpecialOffers* slot = base ? base->getSpecialOffers(SOT_CONSTRUCTOR) : nullptr;
    if (!slot || !slot->mOffer || slot->mOffer->mPurchaseType != PT_FOR_SHARING) return;
    if (!ok) {
        slot->onSpecialOfferPurchaseFailed();
        return;
    }
    // The post id is optional. If the data is empty or cannot be read the string stays empty,
    // applyOffer leaves out shared_post_id, and the offer is applied all the same.
    std::string postId;
    if (data && size > 0) {
        if (plist::Element* root = plist::load(data, uint32_t(size))) {
            // The id is copied into the string before the tree it was read from is released.
            postId = plist::Elem(root).getElement("post_id").getString("");
            plist::Element::release(root);
        }
    }
    slot->applyPurchase(nullptr, postId.c_str());
}

bool SpecialOffers::startStorePurchase(const char* name) {
    return profile::startPurchaseByName(name);
}

// Reads a dollar amount from the store's price text, with the sign before or after the number:
// both "$4.99" and "4.99 $" give 4.99. The result is -1 when there is no product, price text or
// dollar sign, or no positive number at the start of the rest.
float SpecialOffers::getPurchaseDollarPrice(const char* productKey) const {
    const char* text = productKey ? purchase::getItemDefPrice(productKey) : nullptr;
    const char* dollar = text ? std::strchr(text, '$') : nullptr;
    if (!dollar) return -1.0f;
    // The price text is read the same whatever the locale: digits, one '.' and more digits.
    std::string number = std::string(text, dollar) + (dollar + 1);
    const char* p = number.c_str();
    while (*p == ' ')
        ++p;
    double value = 0.0, scale = 0.0;
    bool digits = false;
    // For "4.99" the 4 is read as a whole number, the point sets scale to 0.1, and the two nines
    // add 0.9 and 0.09. A second point or any other character ends the number.
    for (; *p; ++p) {
        if (*p >= '0' && *p <= '9') {
            digits = true;
            if (scale > 0.0) {
                value += (*p - '0') * scale;
                scale /= 10.0;
            } else {
                value = value * 10.0 + (*p - '0');
            }
        } else if (*p == '.' && scale == 0.0) {
            scale = 0.1;
        } else {
            break;
        }
    }
    // A price of zero is treated like an unreadable one, so callers get either a positive amount
    // or -1.
    return digits && value > 0.0 ? float(value) : -1.0f;
}

// ---- purchase tables ----

const char* SpecialOffers::getPurchase(int index) const {
    // Testing the offer first keeps a call on an empty slot from reading its list; it is logged as
    // a wrong index.
    if (!mOffer || index < 0 || index >= int(mOffer->mPurchases.size())) {
        KIV_LOG_ERROR("getPurchase():wrong purchase index - %d.\n", index);
        return nullptr;
    }
    // The text belongs to the offer, so the pointer must not be kept beyond the offer's life or a
    // change of its list.
    return mOffer->mPurchases[uint32_t(index)].mName.c_str();
}

int SpecialOffers::getPurchaseCrystals(int index, bool primary) const {
    if (!mOffer || index < 0 || index >= int(mOffer->mPurchases.size())) {
        KIV_LOG_ERROR("getPurchaseCrystals():wrong purchase index - %d.\n", index);
        return 0;
    }
    const Purchase& purchase = mOffer->mPurchases[uint32_t(index)];
    return primary ? purchase.mCrystals : purchase.mCrystalsSecondary;
}

// Looks a product up by its key; the first match wins. The result points into the offer's list and
// becomes invalid when the offer is dropped or the list changes.
const SpecialOffers::PurchaseV2* SpecialOffers::findPurchaseV2(const char* name) const {
    if (!mOffer || !name) return nullptr;
    for (const PurchaseV2& purchase : mOffer->mPurchasesV2)
        if (purchase.mProductKey == name) return &purchase;
    return nullptr;
}

// An unknown name gives null here, while getPurchaseProfitabilityV2 gives an empty string and the
// number getters give 0.
const char* SpecialOffers::getPurchaseV2(const char* name) const {
    const PurchaseV2* found = findPurchaseV2(name);
    if (!found) KIV_LOG_ERROR("getPurchaseV2():wrong purchase name - %s.\n", name ? name : "");
    return found ? found->mProductKey.c_str() : nullptr;
}

int SpecialOffers::getPurchaseCrystalsV2(const char* name, bool primary) const {
    const PurchaseV2* found = findPurchaseV2(name);
    if (!found) {
        KIV_LOG_ERROR("getPurchaseCrystals():wrong purchase name - %s.\n", name ? name : "");
        return 0;
    }
    // The stored count is unsigned and may exceed an int: 3000000000 is returned as 2147483647
    // instead of turning negative.
    return int(std::min<unsigned>(primary ? found->mCrystals : found->mCrystalsSecondary, INT32_MAX));
}

int SpecialOffers::getPurchaseFreeCrystalsV2(const char* name) const {
    const PurchaseV2* found = findPurchaseV2(name);
    if (!found) KIV_LOG_ERROR("getPurchaseFreeCrystals():wrong purchase name - %s.\n", name ? name : "");
    return found ? int(std::min<unsigned>(found->mFreeCrystals, INT32_MAX)) : 0;
}

int SpecialOffers::getPurchaseBonusPercentV2(const char* name) const {
    const PurchaseV2* found = findPurchaseV2(name);
    if (!found) KIV_LOG_ERROR("getPurchaseFreeCrystals():wrong purchase name - %s.\n", name ? name : "");
    return found ? found->mBonusPercent : 0;
}

const char* SpecialOffers::getPurchaseProfitabilityV2(const char* name) const {
    const PurchaseV2* found = findPurchaseV2(name);
    if (!found) KIV_LOG_ERROR("getPurchaseFreeCrystals():wrong purchase name - %s.\n", name ? name : "");
    return found ? found->mProfitability.c_str() : "";
}

// ---- answers ----

void SpecialOffers::onRequestFinished(const GSProtocol::Response* response) {
    // Without a request there is nothing to compare the handles with.
    if (!response->request) return;
    const bool completed = response->status == sCompleted;
    // The tests run in order and the first match takes the answer. Each handle is cleared before
    // the work that follows, so this work can store a new request in it without losing it
    // afterwards.
    if (mOfferRequestHandle.answers(*response)) {
        mOfferRequestHandle = nullptr;
        if (!completed)
            KIV_LOG_ERROR("onEvent(EVENT_GS_REQUEST_FINISHED):response isn't completed, response is "
                          "mOfferRequestHandle.\n");
        else
            onCurrentOfferAnswer(response);
    } else if (const auto delivery =
                   std::find_if(mDeliveries.begin(), mDeliveries.end(),
                                [response](const Delivery& d) { return d.request.answers(*response); });
               delivery != mDeliveries.end()) {
        // The serial is read before erase makes the iterator invalid. The entry goes before
        // onBuyAnswer runs, so a handler called there can already start the next purchase.
        const uint64_t offerSerial = delivery->offerSerial;
        mDeliveries.erase(delivery);
        onBuyAnswer(response, offerSerial);
    } else if (mPlayerSeenHandle.answers(*response)) {
        mPlayerSeenHandle = nullptr;
        if (!completed)
            KIV_LOG_ERROR("onEvent(EVENT_GS_REQUEST_FINISHED):response isn't completed, response is "
                          "mPlayerSeenHandle.\n");
        else
            onPlayerSeenAnswer(response);
    } else if (mStartBuyHandle.answers(*response)) {
        mStartBuyHandle = nullptr;
        if (!completed) {
            KIV_LOG_ERROR("onEvent(EVENT_GS_REQUEST_FINISHED):response isn't completed, response is "
                          "mStartBuyHandle.\n");
            return;
        }
        // The offer may have gone while the server was answering; then no money is asked for.
        // Otherwise its purchase type decides between the sharing dialog and the store, and a free
        // gift opens neither.
        if (!mOffer)
            KIV_LOG_WARNING("onEvent(EVENT_GS_REQUEST_FINISHED): the offer is gone, no store purchase.\n");
        else if (mOffer->mPurchaseType == PT_FOR_SHARING)
            shareOffer();
        else if (mOffer->mPurchaseType != PT_FREE_GIFT)
            startStorePurchase(mStartBuyName.c_str());
        mStartBuyName.clear();
    } else if (mCancelBuyHandle.answers(*response)) {
        mCancelBuyHandle = nullptr;
        if (!completed)
            KIV_LOG_ERROR("onEvent(EVENT_GS_REQUEST_FINISHED):response isn't completed, response is "
                          "mCancelBuyHandle.\n");
        else if (GameAPIEventHandler* handler = handlerOf(mStarBase))
            handler->onSpecialOfferPurchaseFailed();
    } else if (mCrystalsPriceHandle.answers(*response)) {
        mCrystalsPriceHandle = nullptr;
        onCrystalsPriceAnswer(response);
    } else if (mCancelHandle.answers(*response)) {
        mCancelHandle = nullptr;
        if (!completed) {
            KIV_LOG_ERROR("onEvent(EVENT_GS_REQUEST_FINISHED):response isn't completed, response is "
                          "mCancelHandle.\n");
        } else if (SpecialOffers* fortune = mStarBase->getSpecialOffers(SOT_WHELL_OF_FORTUNE)) {
            // With the fortune offer cancelled on the server, the next one is fetched; the null
            // key makes sure the request is sent.
            fortune->onNewSpecialOffer(nullptr);
        }
    }
}

// Ends a purchase with the server's answer. If the request failed or its answer cannot be read,
// the game restarts, as the actions to apply are not known here.
void SpecialOffers::onBuyAnswer(const GSProtocol::Response* response, uint64_t offerSerial) {
    if (response->status != sCompleted) {
        KIV_LOG_ERROR(
            "onEvent(EVENT_GS_REQUEST_FINISHED):response isn't completed, response is mBuyRequestHandle.\n");
        game_tools::restartGame();
        return;
    }
    so::SyncActions actions;
    if (!parse(actions, response)) {
        KIV_LOG_ERROR(
            "onEvent(EVENT_GS_REQUEST_FINISHED):error in ParseFromArray(), response is mBuyRequestHandle.\n");
        game_tools::restartGame();
        return;
    }
    // The handlers may release the base, and these offers with it: the answer stops there.
    const luaKiv::CallScope hold;
    const profile::BaseWatch watch;
    if (GameAPIEventHandler* handler = handlerOf(mStarBase)) {
        handler->onSpecialOfferUpdate();
        if (!watch.holds()) return;
        handler->onCloseOfferPopup();
        if (!watch.holds()) return;
    }
    // Only the offer that was bought ends; one that replaced it meanwhile stays.
    if (mOffer && !mOffer->mIsMultiPurchase && offerSerial == mOfferSerial) deleteOffer();
    // Done last, after the popup was closed and the bought offer removed. The actions are applied
    // even if another offer has replaced the bought one, since the purchase itself stands.
    applyActions(actions);
}

// Reads the message type that fits the slot and hands it to the matching setup. A type without a
// case leaves parsed false and is logged like an unreadable answer.
void SpecialOffers::onCurrentOfferAnswer(const GSProtocol::Response* response) {
    bool parsed = false;
    switch (mType) {
    case SOT_CONSTRUCTOR: {
        so::SpecialOffer message;
        if ((parsed = parse(message, response))) setupOffer(message);
        break;
    }
    case SOT_CRYSTALS_DISCOUNT:
    case SOT_CRYSTALS_DISCOUNT_V2: {
        so::SpecialOfferDiscount message;
        // Both discount types receive the same message; only the setup differs.
        if ((parsed = parse(message, response)))
            mType == SOT_CRYSTALS_DISCOUNT ? setupOfferDiscount(message) : setupOfferDiscountV2(message);
        break;
    }
    case SOT_WHELL_OF_FORTUNE: {
        so::SpectiaOfferFortune message;
        if ((parsed = parse(message, response))) setupOfferFortune(message);
        break;
    }
    case SOT_MONETIZER: {
        so::SpecialOfferMonetizer message;
        if ((parsed = parse(message, response))) setupOfferMonetizer(message);
        break;
    }
    case SOT_BUILDINGS: {
        so::SpecialOfferBuildings message;
        if ((parsed = parse(message, response))) setupOfferBuildingFinishNow(message);
        break;
    }
    default:
        break;
    }
    if (!parsed)
        KIV_LOG_ERROR("onEvent(EVENT_GS_REQUEST_FINISHED):error in ParseFromArray(), response is "
                      "mOfferRequestHandle.\n");
}

void SpecialOffers::onPlayerSeenAnswer(const GSProtocol::Response* response) {
    bool parsed = false;
    const int64_t timestamp = playerSeenTimestamp(mType, response, &parsed);
    // Without a usable time the error is logged and the estimate made by setPlayerSee stays in
    // force.
    if (mOffer && timestamp > 0) {
        mOffer->mExpiredTimestamp = timestamp;
        mOffer->mIsTimerStarted = true;
        return;
    }
    KIV_LOG_ERROR(
        "onEvent(EVENT_GS_REQUEST_FINISHED):cannot set expired timestamp, response is mPlayerSeenHandle.\n");
}

// Reports to the handler on failure too, with false and 0, so that whoever waits for the price
// hears that none came.
void SpecialOffers::onCrystalsPriceAnswer(const GSProtocol::Response* response) {
    bool valid = false;
    int price = 0;
    if (response->status != sCompleted) {
        KIV_LOG_ERROR("onEvent(EVENT_GS_REQUEST_FINISHED):response isn't completed, response is "
                      "mCrystalsPriceHandle.\n");
    } else if (response->data && plist::isPlist(response->data, response->dataSize)) {
        SimpleString<256> label;
        label.formatTruncated("dataSize='%d', offerName='%s'", int(response->dataSize), getOfferName());
        if (plist::Element* root = game_tools::loadPlistFromMemory(
                response->data, response->dataSize, nullptr, label.c_str(), __FILE__, __LINE__)) {
            valid = true;
            // An answer that can be read but has no price counts as valid with a price of 0.
            price = plist::Elem(root).getElement("crystals_price").getInt(0);
            plist::Element::release(root);
        } else {
            KIV_LOG_ERROR("plist_load: %s\n", label.c_str());
        }
    } else {
        KIV_LOG_WARNING("onEvent(EVENT_GS_REQUEST_FINISHED):response->data isn't valid, response is "
                        "mCrystalsPriceHandle.\n");
    }
    if (GameAPIEventHandler* handler = handlerOf(mStarBase))
        handler->onOffersCrystalPriceLoaded(valid, price);
}

} // namespace gameAPI
