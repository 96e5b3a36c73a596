#include "native/network/gsprotocol/network_api.h"

#include "native/core/assert.h"
#include "native/core/log.h"
#include "native/core/memory.h"
#include "native/network/gsprotocol/impl/network_api_curl.h"
#include "native/network/stream/network_stream_api.h"

#include <cstring>

bool DataBuffer::reallocBuffer(int newCapacity, bool keepData) {
    uint8_t* block = newCapacity > 0 ? static_cast<uint8_t*>(kiv_malloc(uint32_t(newCapacity))) : nullptr;
    if (!block) {
        KIV_LOG_ERROR("Fail to realloc buffer to size '%d'!!!\n", newCapacity);
        return false;
    }
    memset(block, 0, uint32_t(newCapacity));
    if (keepData && data) {
        // A caller that keeps the data asks for room for it; never copy past the new block.
        if (size > uint32_t(newCapacity)) size = uint32_t(newCapacity);
        memcpy(block, data, size);
    }
    kiv_free(data);
    data = block;
    capacity = uint32_t(newCapacity);
    return true;
}

void DataBuffer::freeMemory() {
    kiv_free(data);
    data = nullptr;
    capacity = 0;
    size = 0;
}

NetworkAPI* NetworkAPI::create(int type, Listener* listener) {
    if (type != 0) {
        KIV_ASSERT_MSG(false, "Unknown Network API Type!");
        return nullptr;
    }
    NetworkAPI* api = new NetworkAPICurl(listener);
    if (!api->init()) {
        KIV_ASSERT_MSG(false, "Fail to create Network API");
        delete api;
        return nullptr;
    }
    return api;
}

void NetworkAPI::destroyAPI(NetworkAPI* api) {
    delete api;
}

// The two transports report the same error kinds under the same names.
const char* NetworkAPI::getErrorName(int code) {
    return NetworkStreamAPI::getErrorName(code);
}
