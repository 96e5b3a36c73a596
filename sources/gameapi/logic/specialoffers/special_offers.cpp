#include "sources/gameapi/logic/specialoffers/special_offers.h"

#include "native/network/gsprotocol/gsprotocol_server_time.h"
#include "sources/gameapi/logic/events/game_events.h"

#include <algorithm>
#include <utility>

namespace gameAPI {

namespace {

// The events a holder listens to, in registration order.
constexpr uint8_t kOfferEvents[] = {EVENT_GAME_IMAGE_LOADED, EVENT_GS_REQUEST_FINISHED,
                                    EVENT_VIDEO_PACK_LOADED, EVENT_VIDEO_PACK_FAILED};

} // namespace

SpecialOffers::JackpotWinner::JackpotWinner(const char* winnerName, const char* winnerId, int time,
                                            int reward)
    : timestamp(time), rewardValue(reward) {
    name.assignTruncated(winnerName ? winnerName : "");
    id.assignTruncated(winnerId ? winnerId : "");
}

SpecialOffers::Monetizer::Monetizer(int value, const char* text, const char* name, std::string description,
                                    std::string extra, std::string guideline, int crystalsReward)
    : value(value), description(std::move(description)), extra(std::move(extra)),
      guideline(std::move(guideline)), crystalsReward(crystalsReward) {
    this->text.assignTruncated(text ? text : "");
    this->name.assignTruncated(name ? name : "");
}

SpecialOffers::Offer::Offer(const char* offerName, uint64_t end, bool seen, bool needRepeatSee, bool video,
                            uint64_t length, int type, bool keep, uint32_t backgroundType, bool flag,
                            bool adSeen)
    : playerSeen(seen), needPlayerRepeatSee(needRepeatSee), hasVideo(video), duration(length),
      keepAfterPurchase(keep), discountBackgroundType(backgroundType), flag5(flag), adSee(adSeen) {
    const char* text = offerName ? offerName : "";
    name.formatTruncated("%s", text);
    buttonMaterialName.formatTruncated("OffersButton%s%d", text, type);
    backgroundMaterialName.formatTruncated("OffersBackground%s%d", text, type);
    shopImageMaterialName.formatTruncated("OffersShopImage%s%d", text, type);
    if (playerSeen) {
        endTime = end;
        timerStarted = true;
    } else {
        // The timer starts when the player first sees the offer.
        endTime = duration + uint64_t(std::max<int64_t>(GSProtocol::getServerTimeCurrent(), 0));
    }
}

SpecialOffers::SpecialOffers(StarBase* starBase, int type) : StarBaseModule(starBase), mType(type) {
    mVideoCacheKey.format("%s%d", "specialoffervideo", type);
    mImageCacheKey.format("%s%d", "specialofferimage", type);
    mShopImageCacheKey.format("%s%d", "specialoffershopimage", type);
    for (uint8_t id : kOfferEvents)
        event::registerListener(id, this);
}

SpecialOffers::~SpecialOffers() {
    for (uint8_t id : kOfferEvents)
        event::unregisterListener(id, this);
    delete mOffer;
    mOffer = nullptr;
}

void SpecialOffers::setOffer(Offer* offer) {
    if (offer == mOffer) return;
    delete mOffer;
    mOffer = offer;
}

} // namespace gameAPI
