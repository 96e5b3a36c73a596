// Game-server requests of the scripts.
#include "sources/root/gs_async.h"

#include "native/core/assert.h"
#include "native/core/event.h"
#include "native/core/log.h"
#include "native/core/object_handles.h"
#include "native/lua/binding.h"
#include "native/lua/luakivprivate.h"
#include "native/lua/script_response.h"
#include "native/tools/simple_string.h"
#include "proto/gs_protocol.pb.h"
#include "sources/gameapi/profile/profile.h"
#include "sources/gameapi/protocol/protocol.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace GSAsync {
namespace {

// Entries are copied when the array closes a gap, so an index or address does not last; code that
// calls out must keep the id and look it up again.
struct PendingRequest {
    uint64_t id;
    FinishCallback callback;
    GSProtocol::Request* request;
    uint64_t serial; // tells the request from a later one at the same address
};

GSProtocol::Queue* gQueue = nullptr;
// The first gNumRequests entries are in use, in no particular order.
PendingRequest gRequests[kMaxRequests];
uint32_t gNumRequests = 0;
// Incremented before use, so the first id is 1 and 0 is free to mean "no request". shutdown leaves
// it alone, so ids do not repeat after another init.
uint64_t gLastId = 0;
gs_protocol::KeyValues* gArgs = nullptr; // made on first use, freed by shutdown
SimpleString<32> gLuaHandlerName;
char gRequestIdText[32] = "0";

gs_protocol::KeyValues& args() {
    if (!gArgs) gArgs = new gs_protocol::KeyValues();
    return *gArgs;
}

void removeAt(uint32_t index) {
    // The last entry fills the gap, so the order is lost. The index must be below gNumRequests.
    gRequests[index] = gRequests[--gNumRequests];
}

// Requests of a removed queue end without an event: their entries go here, before their handles
// can be taken for those of later requests.
void purge() {
    // The index advances only past kept entries: if entry 0 of three is dropped, entry 2 moves
    // into its place and has to be tested next.
    for (uint32_t i = 0; i < gNumRequests;) {
        if (gameAPI::protocol::isRequestHeld(gRequests[i].request, gRequests[i].serial))
            ++i;
        else
            removeAt(i);
    }
}

int findById(uint64_t id) {
    for (uint32_t i = 0; i < gNumRequests; ++i)
        if (gRequests[i].id == id) return int(i);
    return -1;
}

int findByRequest(const GSProtocol::Request* request) {
    for (uint32_t i = 0; i < gNumRequests; ++i)
        if (gRequests[i].request == request) return int(i);
    return -1;
}

void writeId(uint64_t id) {
    std::snprintf(gRequestIdText, sizeof(gRequestIdText), "%" PRIu64, id);
}

void onLuaRequestFinished(GSProtocol::Response* response) {
    if (gLuaHandlerName.empty()) return;
    // Still finds the id because onEvent removes the entry only after the callback has returned.
    const uint64_t id = findRequestId(response->request);
    char idText[32];
    std::snprintf(idText, sizeof(idText), "%" PRIu64, id);
    luaKiv::ScopedScriptObject lent(response);
    luaKiv::callLuaProc(nullptr, gLuaHandlerName.c_str(), static_cast<const char*>(idText), response);
}

} // namespace

bool init() {
    gQueue = GSProtocol::createQueue(kMaxRequests, false, 7, 2, false);
    if (!KIV_REPORT(gQueue != 0)) {
        KIV_LOG_ERROR("Invalid GSQueue returned when tried to add queue!\n");
        return false;
    }
    event::registerCallback(EVENT_GS_REQUEST_FINISHED, &onEvent);
    return true;
}

void shutdown() {
    // Unregistered before the queue is removed, so an event raised by the removal cannot reach
    // onEvent.
    event::unregisterCallback(EVENT_GS_REQUEST_FINISHED, &onEvent);
    if (gQueue) GSProtocol::removeQueue(gQueue);
    gQueue = nullptr;
    gNumRequests = 0; // no handler calls: the script state is gone by now
    delete gArgs;
    gArgs = nullptr;
    gLuaHandlerName.clear();
}

uint64_t makeRequest(const char* path, const gs_protocol::KeyValues* args, FinishCallback callback,
                     bool useGameAPIQueue) {
    if (!path || !args || !callback) {
        KIV_LOG_WARNING("Script request without a path, arguments or callback refused\n");
        return 0;
    }
    if (gameAPI::protocol::isAttackPath(path)) {
        KIV_LOG_WARNING(
            "GSAsync_makeRequest to '%s' is refused during a battle: the attack sends it itself\n", path);
        return 0;
    }
    // Ended requests give up their slots before the limit is tested. The limit counts requests of
    // both queues together.
    purge();
    if (gNumRequests >= kMaxRequests) {
        __kiv_assert(__FILE__, __LINE__, "gRequests.canAdd()", false);
        return 0;
    }
    GSProtocol::Queue* queue = useGameAPIQueue ? gameAPI::profile::getGameAPIQueue() : gQueue;
    GSProtocol::Request* request = gameAPI::protocol::makeRequest(path, args, queue);
    if (!request) return 0;
    // The handle may be the offline mode's: it is only compared, never read through.
    const uint64_t serial = gameAPI::protocol::getRequestSerial(request);
    if (!serial) {
        KIV_LOG_WARNING("Script request to '%s' ended while it was made\n", path);
        return 0;
    }
    // The client gave out this handle anew: an entry still holding it belongs to an ended request.
    const int stale = findByRequest(request);
    if (stale >= 0) removeAt(uint32_t(stale));
    // Tested again because making the request may have added entries; with 32 in use, the write
    // below would land past the end of the array.
    if (gNumRequests >= kMaxRequests) { // a listener of the call filled the slots
        gameAPI::protocol::cancelRequest(request);
        return 0;
    }
    gRequests[gNumRequests++] = {++gLastId, callback, request, serial};
    return gLastId;
}

uint64_t findRequestId(const GSProtocol::Request* request) {
    const int index = findByRequest(request);
    return index < 0 ? 0 : gRequests[index].id;
}

bool isRequestPending(uint64_t id) {
    purge();
    return id != 0 && findById(id) >= 0;
}

void cancelRequest(uint64_t id) {
    if (!isRequestPending(id)) return;
    // isRequestPending has just purged and found the id, so findById cannot return -1 here.
    gameAPI::protocol::cancelRequest(gRequests[findById(id)].request);
}

uint32_t getNumPending() {
    purge();
    return gNumRequests;
}

void onEvent(uint8_t eventId, void* data) {
    if (eventId != EVENT_GS_REQUEST_FINISHED || !data) return;
    GSProtocol::Response* response = static_cast<GSProtocol::Response*>(data);
    purge(); // an entry of an ended request must not take another component's answer
    const int index = findByRequest(response->request);
    if (index < 0) return;
    // Kept by value, since the index may belong to another entry after the callback.
    const uint64_t id = gRequests[index].id;
    gRequests[index].callback(response);
    // The callback may have made or cancelled requests, which moves entries.
    const int after = findById(id);
    // The entry can be gone already, when a purge during the callback removed it.
    if (after >= 0) removeAt(uint32_t(after));
}

void addArgInt(const char* key, int value) {
    if (!key) return;
    // Sent as four bytes, lowest first: 258 becomes 02 01 00 00 and -1 becomes ff ff ff ff. The
    // unsigned copy keeps the shifts well defined for negative values.
    const uint32_t bits = uint32_t(value);
    const char bytes[4] = {char(bits & 0xff), char((bits >> 8) & 0xff), char((bits >> 16) & 0xff),
                           char((bits >> 24) & 0xff)};
    gs_protocol::KeyValue* entry = args().add_values();
    entry->set_key(key);
    // The length is passed along because the bytes may contain zeros, at which a plain C string
    // would end.
    entry->set_value(bytes, sizeof(bytes));
}

void addArgString(const char* key, const char* value) {
    if (!key || !value) return;
    gs_protocol::KeyValue* entry = args().add_values();
    entry->set_key(key);
    entry->set_value(value);
}

void clearArgs() {
    args().Clear();
}

uint32_t getNumArgs() {
    return gArgs ? uint32_t(gArgs->values_size()) : 0;
}

const char* makeLuaRequest(const char* path, bool useGameAPIQueue) {
    // The arguments are not cleared, so the next request carries them too unless clearArgs is
    // called. The returned text sits in one shared buffer that the next call overwrites.
    writeId(makeRequest(path, &args(), &onLuaRequestFinished, useGameAPIQueue));
    return gRequestIdText;
}

void cancelLuaRequest(const char* idText) {
    if (!idText) return;
    uint64_t id = 0;
    // Reading stops at the first character that is no digit: "12x" gives 12, and an empty text
    // gives 0, which cancelRequest ignores.
    for (const char* c = idText; *c >= '0' && *c <= '9'; ++c) {
        const uint64_t digit = uint64_t(*c - '0');
        // Tests for overflow before multiplying: 18446744073709551615 is still accepted, while a
        // last digit of 6 is refused.
        if (id > (UINT64_MAX - digit) / 10) return; // no id is that large
        id = id * 10 + digit;
    }
    cancelRequest(id);
}

void setLuaHandlerName(const char* name) {
    if (name && std::strlen(name) > gLuaHandlerName.maxLength())
        KIV_LOG_WARNING("Script request handler name '%s' is cut to %u characters\n", name,
                        unsigned(gLuaHandlerName.maxLength()));
    // An empty name switches the handler off: onLuaRequestFinished then returns without calling
    // Lua, though requests still run and end.
    gLuaHandlerName.assignTruncated(name ? name : "");
}

} // namespace GSAsync

KIV_LUA_FUNCTION(GSAsync_addArgInt, &GSAsync::addArgInt);
KIV_LUA_FUNCTION(GSAsync_addArgString, &GSAsync::addArgString);
KIV_LUA_FUNCTION(GSAsync_clearArgs, &GSAsync::clearArgs);
// Scripts get the text-id variant, whose results go to the one named handler instead of a callback
// per request.
KIV_LUA_FUNCTION(GSAsync_makeRequest, &GSAsync::makeLuaRequest);
KIV_LUA_FUNCTION(GSAsync_cancelRequest, &GSAsync::cancelLuaRequest);
KIV_LUA_FUNCTION(GSAsync_setLuaHandlerName, &GSAsync::setLuaHandlerName);
