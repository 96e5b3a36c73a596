#include "native/network/stream/network_stream_api.h"

#include "native/core/assert.h"
#include "native/network/stream/impl/network_stream_api_curl.h"

NetworkStreamAPI* NetworkStreamAPI::create(int type, Listener* listener) {
    if (type != 0) {
        KIV_ASSERT_MSG(false, "Unknown Network Stream API Type!");
        return nullptr;
    }
    NetworkStreamAPI* api = new NetworkStreamAPICurl(listener);
    if (!api->init()) {
        KIV_ASSERT_MSG(false, "Fail to create Network Stream API");
        delete api;
        return nullptr;
    }
    return api;
}

void NetworkStreamAPI::destroyAPI(NetworkStreamAPI* api) {
    delete api;
}

const char* NetworkStreamAPI::getErrorName(int code) {
    static const char* const kNames[numErrorCodes] = {"OK", "Network Error", "Timeout", "Internal Error"};
    return code >= 0 && code < numErrorCodes ? kNames[code] : "Unknown Error";
}
