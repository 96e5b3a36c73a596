/*
 * Ties a platform sign-in to a one-time offer. A sign-in asked for through login ends in a service
 * event; if the offer is open, onEvent sends the apply request and keeps its handle, and the
 * request-finished event with that handle leads to onApplyFinished, which loads the answer into
 * the star base and tells the scripts. The end time stays 0 until the offer is first seen, and the
 * remaining-time and expiry queries both read 0 as a countdown not yet started.
 */
#include "sources/gameapi/logic/authorization/authorization.h"

#include "native/lua/binding.h"
#include "native/common/account_new.h"
#include "native/core/assert.h"
#include "native/core/log.h"
#include "native/network/gsprotocol/gsprotocol.h"
#include "native/network/gsprotocol/gsprotocol_server_time.h"
#include "native/network/protocol/answer_door.h"
#include "proto/gs_protocol.pb.h"
#include "proto/modules.pb.h"
#include "proto/profile_data.pb.h"
#include "sources/gameapi/logic/events/game_api_event_handler.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/logic/unlocks/unlocks.h"
#include "sources/gameapi/protocol/protocol.h"

namespace gameAPI {

namespace {

constexpr const char* kApplyPath = "proto_gs_api/star_base/owner/apply_authorization_special_offer";
constexpr int kServiceConnected = 6;

} // namespace

// The base class gets null and mStarBase is set only once the provider proves usable, so an object
// without one has no star base and listens to no event. A provider type outside FACEBOOK to
// GAME_CENTER counts as NONE.
Authorization::Authorization(StarBase* starBase, Provider* provider)
    : StarBaseModule(nullptr), mProvider(provider) {
    KIV_REPORT(starBase);
    if (!mProvider) return;
    const int type = mProvider->getType();
    mType = type >= FACEBOOK && type < NONE ? type : NONE;
    if (!isValid()) return;
    mStarBase = starBase;
    event::registerListener(EVENT_GS_REQUEST_FINISHED, this);
    event::registerListener(EVENT_ACCOUNT_SERVICE_STATE_CHANGED, this);
}

Authorization::~Authorization() {
    luaKiv::detachObject(this); // every script handle of the offer goes dead
    mRequestHandle = nullptr;
    mStarBase = nullptr;
    event::unregisterListener(EVENT_GS_REQUEST_FINISHED, this);
    event::unregisterListener(EVENT_ACCOUNT_SERVICE_STATE_CHANGED, this);
}

void Authorization::load(const game_logic::profile_data::ProfileData* profile) {
    if (!KIV_REPORT(profile)) return;
    const auto& offer = profile->authorization_special_offer();
    mIsUsed = offer.is_used();
    // The record's duration is unsigned; capping it at INT32_MAX keeps a huge value from turning
    // negative in the int.
    mDuration = int(std::min<uint32_t>(offer.duration(), INT32_MAX));
    mEndTime = offer.end_time();
    markLoaded();
}

bool Authorization::isLoggedIn() const {
    if (!KIV_REPORT(isValid())) return false;
    return mProvider->isLoggedIn();
}

// The result is false even when the sign-in starts, because the outcome comes later as an event.
// The flag is set before the provider is called, so an event raised during the call already finds
// it.
bool Authorization::login(bool) {
    if (!KIV_REPORT(isValid())) return false;
    mLoginRequested = true;
    mProvider->login();
    return false;
}

bool Authorization::logout() {
    if (!KIV_REPORT(isValid())) return false;
    mProvider->logout();
    return false;
}

// Gives the full duration while the countdown has not started, and a negative number after the
// end: with an end time of 1000 and a server time of 1010 it returns -10.
int Authorization::getOfferRemainTime() const {
    if (!KIV_REPORT(isValid())) return 1;
    if (mEndTime <= 0) return mDuration;
    return int(mEndTime - GSProtocol::getServerTimeCurrent());
}

bool Authorization::isOfferExpired() const {
    if (!KIV_REPORT(isValid())) return true;
    // The comparison is strict: in the second when the remaining time is exactly 0 the offer has
    // not expired yet.
    return mEndTime > 0 && mEndTime < GSProtocol::getServerTimeCurrent();
}

bool Authorization::isOfferUsed() const {
    if (!KIV_REPORT(isValid())) return true;
    return mIsUsed;
}

bool Authorization::isOfferAvaliable() const {
    if (!KIV_REPORT(isValid())) return false;
    return !mIsUsed && Unlocks::getCurrentUnlocks()->getState(Unlocks::HEROES) == kUnlockStateOpened;
}

bool Authorization::applyOffer() {
    if (mIsUsed || !isLoggedIn()) return false;
    gs_protocol::KeyValues args;
    // The server's provider numbers are one above the enum's: FACEBOOK, 0 here, goes out as 1 and
    // GAME_CENTER as 3.
    args.addValue("provider", int32_t(mType + 1));
    args.addString("provider_player_id", "");
    mRequestHandle = protocol::makeRequest(kApplyPath, &args, GSProtocol::getDefaultQueue());
    // A request that could not be made leaves the offer unused, so it can be applied again.
    if (!KIV_REPORT(mRequestHandle != 0)) return false;
    // Set when the request leaves, not when its answer comes, so a second call in between cannot
    // send another.
    mIsUsed = true;
    return true;
}

void Authorization::seeOffer() {
    // Only the first view starts the countdown: a duration of 3600 seen at server time 1000 ends
    // at 4600, and a view at 2000 keeps that end. The action is sent on every view.
    if (mEndTime == 0) mEndTime = GSProtocol::getServerTimeCurrent() + mDuration;
    protocol::starBaseAction(protocol::sbaSeeAuthorizationSpecialOffer);
}

void Authorization::onEvent(uint8_t eventId, void* data) {
    if (!isValid()) return;
    if (eventId == EVENT_ACCOUNT_SERVICE_STATE_CHANGED) {
        // For this event the pointer itself carries the service number; it must not be followed.
        const auto service = int(reinterpret_cast<intptr_t>(data));
        if ((service != 0 && service != 1) || account_new::getServiceState(service) != kServiceConnected)
            return;
        // applyOffer tests only use and sign-in, so the hero unlock is checked here.
        if (mLoginRequested && isOfferAvaliable()) applyOffer();
        // Cleared on every connection, applied or not, so a later reconnect the player did not ask
        // for applies nothing.
        mLoginRequested = false;
        return;
    }
    if (eventId != EVENT_GS_REQUEST_FINISHED || !data) return;
    const auto* response = static_cast<const GSProtocol::Response*>(data);
    if (!mRequestHandle.answers(*response)) return;
    // Cleared before the answer is handled, so a handle set during the handling is not wiped
    // afterwards.
    mRequestHandle = nullptr;
    onApplyFinished(response->data, response->dataSize, response->status == sCompleted);
}

void Authorization::onApplyFinished(const void* data, uint32_t size, bool completed) {
    bool success = false;
    if (!completed) {
        KIV_LOG_INFO(
            "onEvent(EVENT_GS_REQUEST_FINISHED):response isn't completed, response is mRequestHandle.\n");
    } else {
        game_logic::modules::PlayerModules modules;
        if (data && size <= uint32_t(INT32_MAX) && answer_door::parse(modules, data, size)) {
            // Both loads run before their results are joined; a refused inventory does not keep
            // the artifacts from loading.
            const bool inventory = mStarBase->getInventory()->load(&modules);
            const bool artifacts = mStarBase->getArtifactList()->load(modules);
            success = inventory && artifacts;
        } else {
            KIV_LOG_ERROR("onEvent(EVENT_GS_REQUEST_FINISHED):error in ParseFromArray(), response is "
                          "mRequestHandle.\n");
        }
        KIV_REPORT(success);
    }
    // Every apply gets its answer to the scripts, also one that never completed.
    if (GameAPIEventHandler* handler = mStarBase->getEventHandler())
        handler->onModuleInventoryUpdated(success);
}

} // namespace gameAPI

// The values scripts name as fields of Authorization.
namespace {
// NONE has no entry here; scripts learn of a missing provider through isValid.
constexpr luaKiv::EnumEntry kAuthorizationScriptConstants[] = {
    {"Authorization", "FACEBOOK", gameAPI::Authorization::FACEBOOK},
    {"Authorization", "GOOGLE_PLAY", gameAPI::Authorization::GOOGLE_PLAY},
    {"Authorization", "GAME_CENTER", gameAPI::Authorization::GAME_CENTER},
};
} // namespace
KIV_LUA_ENUMS(kAuthorizationScriptConstants);
