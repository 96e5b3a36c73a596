#include "native/tools/encryption.h"

#include "native/core/log.h"
#include "native/core/memory.h"
#include "native/tools/simple_string.h"
#include "native/tools/tools.h"

#include <cstring>

namespace encryption {
namespace {

constexpr uint32_t kDigestLength = 32;

// XORs every byte with the next byte of a keystream seeded by the key; applying it twice with
// the same key gives the input back.
void scramble(uint8_t* data, uint32_t length, int32_t key) {
    uint32_t state = (uint32_t)key;
    for (uint32_t i = 0; i < length; ++i) {
        state = state * 1664525u + 1013904223u;
        data[i] ^= uint8_t(state >> 24);
    }
}

bool digestOf(const uint8_t* data, uint32_t length, SimpleString<33>& out) {
    if (length > (uint32_t)INT32_MAX) return false;
    tools::getMD5Hex(data, (int32_t)length, out);
    return out.length() == kDigestLength;
}

} // namespace

void* xorEncryptMD5(const void* data, uint32_t length, int32_t key, int32_t* outLength) {
    if (!data && length) return nullptr;
    if (length > (uint32_t)INT32_MAX - kMD5HeaderSize) return nullptr;
    SimpleString<33> digest;
    if (!digestOf((const uint8_t*)data, length, digest)) return nullptr;
    const uint32_t total = length + kMD5HeaderSize;
    uint8_t* buffer = (uint8_t*)kiv_malloc(total);
    if (!buffer) return nullptr;
    std::memcpy(buffer, digest.c_str(), kDigestLength);
    buffer[kDigestLength] = 0;
    if (length) std::memcpy(buffer + kMD5HeaderSize, data, length);
    scramble(buffer, total, key);
    if (outLength) *outLength = (int32_t)total;
    return buffer;
}

void* xorDecryptMD5(const void* data, uint32_t length, int32_t key, int32_t* outLength) {
    if (!data || length <= kMD5HeaderSize || length > (uint32_t)INT32_MAX) return nullptr;
    // One byte more than the input, so the payload can be zero-terminated in place.
    uint8_t* buffer = (uint8_t*)kiv_malloc(length + 1);
    if (!buffer) return nullptr;
    std::memcpy(buffer, data, length);
    scramble(buffer, length, key);
    const uint32_t payloadLength = length - kMD5HeaderSize;
    SimpleString<33> digest;
    if (!digestOf(buffer + kMD5HeaderSize, payloadLength, digest) ||
        std::memcmp(digest.c_str(), buffer, kDigestLength) != 0) {
        KIV_LOG_ERROR("Fail to decrypt buffer! Data is not valid!\n");
        kiv_free(buffer);
        return nullptr;
    }
    std::memmove(buffer, buffer + kMD5HeaderSize, payloadLength);
    buffer[payloadLength] = 0;
    if (outLength) *outLength = (int32_t)payloadLength;
    return buffer;
}

} // namespace encryption
