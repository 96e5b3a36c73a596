// The script class Response and the game-server time functions.
#include "native/lua/script_response.h"

#include "native/core/assert.h"
#include "native/lua/script_elem.h"
#include "native/network/gsprotocol/gsprotocol_server_time.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace {

using GSProtocol::Response;

// clang-format off
int getStatus(Response& r) { return r.status; }
int getErrorCode(Response& r) { return r.errorCode; }
const char* getUrl(Response& r) { return r.url; }
// The info tree belongs to the response: its values go invalid with it.
luaKiv::ScriptElem getInfo(Response& r) { return luaKiv::ScriptElem{r.info, luaKiv::findObjectHandle(&r)}; }
// clang-format on

KIV_LUA_REGISTER_CLASS_WITH_PUBLIC_DESTRUCTOR(Response, lent);
KIV_LUA_METHOD(Response, getStatus, &getStatus);
KIV_LUA_METHOD(Response, getErrorCode, &getErrorCode);
KIV_LUA_METHOD(Response, getUrl, &getUrl);
KIV_LUA_METHOD(Response, getInfo, &getInfo);

int64_t getServerTimeCurrent() {
    return GSProtocol::getServerTimeCurrent();
}

bool isDebug() {
    return GSProtocol::isDebug();
}

// The leading decimal number of the text (saturated to 32 bits) minus the server's time, cut to
// 32 bits. A missing text comes from a script, so it is reported without stopping.
int getTimeDifferenceWithServerTime(const char* timestamp) {
    if (!KIV_REPORT_MSG(timestamp != nullptr, "timestamp != nullptr")) return 0;
    long long value = strtoll(timestamp, nullptr, 10);
    if (value > INT32_MAX) value = INT32_MAX;
    if (value < INT32_MIN) value = INT32_MIN;
    return int(uint32_t(int64_t(value) - GSProtocol::getServerTimeCurrent()));
}

} // namespace

KIV_LUA_FUNCTION(getServerTimeCurrent, &getServerTimeCurrent);
KIV_LUA_FUNCTION(GSProtocol_isDebug, &isDebug);
KIV_LUA_FUNCTION(GSProtocol_getTimeDifferenceWithServerTime, &getTimeDifferenceWithServerTime);
