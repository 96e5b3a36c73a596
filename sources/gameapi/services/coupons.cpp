/*
 * Redeems a coupon code with one server request at a time. useKey sends the code and listens for
 * finished requests only while an answer is due; onEvent recognises the answer, stops listening,
 * credits the crystals to the own base and tells the scripts. The held request doubles as the busy
 * flag, and init clears it on a first start.
 */
#include "sources/gameapi/services/coupons.h"

#include "native/core/event.h"
#include "native/core/log.h"
#include "native/lua/binding.h"
#include "native/network/gsprotocol/gsprotocol.h"
#include "native/tools/simple_string.h"
#include "proto/gs_protocol.pb.h"
#include "sources/gameapi/protocol/protocol.h"
#include "sources/gameapi/services/own_base.h"

namespace gameAPI {
namespace coupons {
namespace {

using services::ownBase;

protocol::HeldRequest gCouponRequest;
bool gStarted = false;
bool gRegistered = false;

struct ErrorName {
    int code;
    const char* name;
};
constexpr ErrorName kErrorNames[] = {
    {30001, "wrong_key"},
    {30002, "key_not_found"},
    {30003, "coupon_already_applied"},
};

// Does nothing when not registered, so both shutdown and onEvent may call it.
void unregister() {
    if (gRegistered) event::unregisterCallback(EVENT_GS_REQUEST_FINISHED, &onEvent);
    gRegistered = false;
}

} // namespace

const char* errorNameOf(int errorCode) {
    for (const ErrorName& entry : kErrorNames)
        if (entry.code == errorCode) return entry.name;
    return "";
}

bool init() {
    const bool wasStarted = gStarted;
    if (!gStarted) {
        gCouponRequest = {};
        gStarted = true;
    }
    return wasStarted;
}

void shutdown() {
    if (!gStarted) return;
    unregister();
    gStarted = false;
}

bool isRequestActive() {
    return bool(gCouponRequest);
}

bool useKey(const char* code) {
    if (!code || !*code) {
        KIV_LOG_ERROR("Coupon key is invalid!\n");
        return false;
    }
    if (gCouponRequest) {
        KIV_LOG_ERROR("Get coupon request is in progress yet!\n");
        return false;
    }
    // Without an own base there is nobody to credit, so the code is not sent at all.
    if (!ownBase()) return false;
    KIV_LOG_INFO("Try to use key '%s'\n", code);
    gs_protocol::KeyValues args;
    args.addString("coupon_code", code);
    gCouponRequest =
        protocol::makeRequest("proto_gs_api/star_base/owner/apply_coupon", &args, profile::getGameAPIQueue());
    // A request that could not be made leaves no listener behind, and the next useKey call may try
    // again.
    if (!gCouponRequest) return false;
    if (!gRegistered) event::registerCallback(EVENT_GS_REQUEST_FINISHED, &onEvent);
    gRegistered = true;
    return true;
}

void onEvent(uint8_t eventId, void* data) {
    const auto* response = static_cast<const GSProtocol::Response*>(data);
    if (eventId != EVENT_GS_REQUEST_FINISHED || !response || !gCouponRequest.answers(*response)) return;
    // Request and listener are both released before the handler runs, so a script may call useKey
    // from inside it and keep the new registration.
    gCouponRequest = {};
    unregister();
    int crystals = 0;
    // Holds the longest name in the table, "coupon_already_applied" with 22 characters, uncut.
    SimpleString<32> errorName;
    if (response->status != sCompleted)
        errorName.assignTruncated(errorNameOf(response->errorCode));
    else
        crystals = response->info.getElement("reward_crystals").getInt(0);
    // Looked up again, because the base may have gone since useKey checked it.
    StarBase* base = ownBase();
    if (!base) return;
    if (crystals > 0) base->creditCrystals(crystals, "coupon");
    // A failure with code 30002 arrives as (0, "key_not_found"); a success with 50 crystals
    // arrives as (50, "").
    services::callOwnBaseHandler("onCouponApplyResult", crystals, errorName.c_str());
}

} // namespace coupons
} // namespace gameAPI

KIV_LUA_FUNCTION(coupons_useKey, &gameAPI::coupons::useKey);
