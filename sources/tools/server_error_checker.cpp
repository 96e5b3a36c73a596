/*
 * Keeps maintenance and attack notices from the server until the resources are loaded, then passes
 * them to the Lua scripts; a separate listener decides when to ask for push registration. Events
 * enter through onEvent, which updates the shared state and then tries the hand-over, so the error
 * and the load may come in either order. Each hand-over uses up the loaded flag, so a second
 * notice waits for the next load.
 */
#include "sources/tools/server_error_checker.h"

#include "native/common/notification.h"
#include "native/core/assert.h"
#include "native/core/log.h"
#include "native/core/memory.h"
#include "native/core/plist/document.h"
#include "native/core/plist/element.h"
#include "native/lua/luakivprivate.h"
#include "native/lua/script_elem.h"
#include "native/network/gsprotocol/gsprotocol.h"
#include "native/tools/base64.h"
#include "sources/gameapi/logic/buildings/building.h"
#include "sources/gameapi/logic/events/game_events.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/profile/profile.h"

namespace server_error_checker {

namespace {

bool gResourcesLoaded = false;
bool gUnderAttack = false;
plist::Element* gMaintenanceInfo = nullptr; // owned

void dropMaintenanceInfo() {
    plist::Element::release(gMaintenanceInfo);
    // Without this, handOver and _hasMaintenanceInfo would still see a document that has been
    // released.
    gMaintenanceInfo = nullptr;
}

// The plist document of a Base64 body, read at its decoded length; null when there is none.
plist::Element* decodeMaintenanceInfo(const GSProtocol::Response& response) {
    if (!response.data || response.dataSize == 0) return nullptr;
    // Padded Base64 writes 3 bytes as 4 characters, so 8 characters pass and 10 are refused.
    if (response.dataSize % 4 != 0) {
        KIV_LOG_WARNING("server_error_checker: the error body is no Base64 text\n");
        return nullptr;
    }
    const uint32_t capacity = base64_decoded_len(response.dataSize);
    auto* decodedData = static_cast<uint8_t*>(kiv_malloc(capacity));
    if (!KIV_REPORT(decodedData)) return nullptr;
    // The decoded size can be below the capacity: 8 characters ending in two padding signs hold 4
    // bytes, not 6. The reading below therefore goes by this size.
    const int32_t size = base64_decode(static_cast<const char*>(response.data), int32_t(response.dataSize),
                                       decodedData, capacity);
    plist::Element* info = nullptr;
    // The test for a positive size comes first, as a negative result would turn into a huge
    // unsigned length.
    if (size > 0 && plist::isPlist(decodedData, uint32_t(size)))
        info = plist::load(decodedData, uint32_t(size));
    if (!info) KIV_LOG_WARNING("server_error_checker: the error body holds no plist document\n");
    kiv_free(decodedData);
    return info;
}

void onServerError(const GSProtocol::Response* response) {
    // A null response becomes -1, which matches none of the codes, so the response is dereferenced
    // below only when there is one.
    const int code = response ? response->errorCode : -1;
    if (code == kErrorMaintenance || code == kErrorMaintenanceSoon) {
        // The new body is decoded before the old notice goes, so an empty or unreadable one leaves
        // the earlier notice in place.
        if (plist::Element* info = decodeMaintenanceInfo(*response)) {
            dropMaintenanceInfo();
            gMaintenanceInfo = info;
        }
    } else if (code == kErrorUnderAttack) {
        gUnderAttack = true;
    }
}

// Hands a pending notice to the scripts once the resources are loaded.
void handOver() {
    if (gMaintenanceInfo && gResourcesLoaded) {
        if (luaKiv::getLuaState())
            luaKiv::callLuaProc("GUICallbackCenter", "onServerMaintenace", plist::Elem(gMaintenanceInfo));
        dropMaintenanceInfo();
        // With both notices pending, the maintenance notice goes first and the attack notice stays
        // until EVENT_RESOURCES_LOADED comes again.
        gResourcesLoaded = false;
    } else if (gUnderAttack && gResourcesLoaded) {
        if (luaKiv::getLuaState()) luaKiv::callLuaProc("GUICallbackCenter", "onStarBaseUnderAttack");
        gUnderAttack = false;
        gResourcesLoaded = false;
    }
}

} // namespace

void init() {
    gResourcesLoaded = false;
    gUnderAttack = false;
    for (uint8_t id : {EVENT_GAME_SERVER_ERROR, EVENT_RESOURCES_LOADED, kEventGameShutdown})
        event::registerCallback(id, &onEvent);
}

void shutdown() {
    gResourcesLoaded = false;
    dropMaintenanceInfo();
    for (uint8_t id : {EVENT_GAME_SERVER_ERROR, EVENT_RESOURCES_LOADED, kEventGameShutdown})
        event::unregisterCallback(id, &onEvent);
}

void onEvent(uint8_t eventId, void* data) {
    switch (eventId) {
    case kEventGameShutdown:
        gResourcesLoaded = false;
        gUnderAttack = false;
        dropMaintenanceInfo();
        return;
    case EVENT_RESOURCES_LOADED:
        gResourcesLoaded = true;
        break;
    case EVENT_GAME_SERVER_ERROR:
        onServerError(static_cast<const GSProtocol::Response*>(data));
        break;
    default:
        // Returns instead of breaking, so that an unrelated event does not set off a hand-over.
        return;
    }
    handOver();
}

bool _hasMaintenanceInfo() {
    return gMaintenanceInfo != nullptr;
}

bool _isUnderAttack() {
    return gUnderAttack;
}

} // namespace server_error_checker

// The event system holds a pointer to this listener, which must not outlive the object.
RegistratorForPushNotifications::~RegistratorForPushNotifications() {
    unsubscribe();
}

void RegistratorForPushNotifications::subscribe() {
    if (mSubscribed) return;
    event::registerListener(EVENT_GAME_START_LISTEN_INPUT, this);
    mSubscribed = true;
}

void RegistratorForPushNotifications::unsubscribe() {
    if (!mSubscribed) return;
    event::unregisterListener(EVENT_GAME_START_LISTEN_INPUT, this);
    mSubscribed = false;
}

void RegistratorForPushNotifications::onEvent(uint8_t eventId, void*) {
    if (eventId != EVENT_GAME_START_LISTEN_INPUT) return;
    const gameAPI::StarBase* base = gameAPI::profile::getStarBase();
    // In any other mode, or without a base, the subscription stays and the next such event looks
    // again.
    if (!base || base->getMode() != gameAPI::StarBase::modeOwn) return;
    // Done before the search, so this is the only look even when no building qualifies; another
    // one takes a new subscribe.
    unsubscribe();
    for (int type = 0; type < gameAPI::Building::numBuildingTypes; ++type) {
        const gameAPI::StarBase::BuildingList* buildings = base->getBuildings(type);
        if (!buildings) continue;
        for (const gameAPI::Building* building : *buildings)
            if (building && building->getLevel() > 1) {
                notification::registerForPushNotifications();
                // Leaves both loops at the first building above level 1, so one look makes at most
                // one request.
                return;
            }
    }
}
