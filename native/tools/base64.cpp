#include "native/tools/base64.h"

#include "native/core/assert.h"

namespace {
const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr uint8_t kInvalid = 0xff;
} // namespace

uint32_t base64_encoded_len(uint32_t len) {
    return (len + 2) / 3 * 4;
}

uint32_t base64_decoded_len(uint32_t base64len) {
    // Decoded text may come from outside (chat bodies, documents), so a bad length is reported
    // without stopping the program; the callers refuse it.
    if (!KIV_REPORT(!(base64len % 4))) return 0;
    return base64len / 4 * 3;
}

void base64_encode(const void* data, int32_t dataSize, char* resBuffer, uint32_t resBufferSize) {
    if (dataSize == 0) return;
    if (!KIV_ASSERT_MSG(data && dataSize > 0 && resBuffer &&
                            resBufferSize >= base64_encoded_len(static_cast<uint32_t>(dataSize)),
                        "data && dataSize && resBuffer && resBufferSize >= base64_encoded_len(dataSize)"))
        return;
    const uint8_t* in = static_cast<const uint8_t*>(data);
    char* out = resBuffer;
    int32_t i = 0;
    for (; i + 3 <= dataSize; i += 3) {
        const uint32_t group = (uint32_t(in[i]) << 16) | (uint32_t(in[i + 1]) << 8) | in[i + 2];
        *out++ = kAlphabet[(group >> 18) & 63];
        *out++ = kAlphabet[(group >> 12) & 63];
        *out++ = kAlphabet[(group >> 6) & 63];
        *out++ = kAlphabet[group & 63];
    }
    const int32_t rest = dataSize - i;
    if (rest == 0) return;
    const uint32_t group = (uint32_t(in[i]) << 16) | (rest == 2 ? uint32_t(in[i + 1]) << 8 : 0);
    *out++ = kAlphabet[(group >> 18) & 63];
    *out++ = kAlphabet[(group >> 12) & 63];
    *out++ = rest == 2 ? kAlphabet[(group >> 6) & 63] : '=';
    *out++ = '=';
}

int32_t base64_decode(const char* data, int32_t dataSize, void* resBuffer, uint32_t resBufferSize) {
    if (dataSize == 0) return 0;
    if (dataSize > 0 && (dataSize % 4) != 0) {
        base64_decoded_len(static_cast<uint32_t>(dataSize)); // reports the bad length
        return 0;
    }
    if (!KIV_ASSERT_MSG(data && dataSize > 0 && resBuffer &&
                            resBufferSize >= base64_decoded_len(static_cast<uint32_t>(dataSize)),
                        "data && dataSize && resBuffer && resBufferSize >= base64_decoded_len(dataSize)"))
        return 0;

    uint8_t lookup[256];
    for (uint8_t& v : lookup)
        v = kInvalid;
    for (int i = 0; i < 64; ++i)
        lookup[static_cast<uint8_t>(kAlphabet[i])] = static_cast<uint8_t>(i);

    uint8_t* out = static_cast<uint8_t*>(resBuffer);
    uint32_t written = 0;
    uint32_t group = 0;
    int count = 0;
    for (int32_t i = 0; i < dataSize; ++i) {
        const uint8_t value = lookup[static_cast<uint8_t>(data[i])];
        if (value == kInvalid) break;
        group = (group << 6) | value;
        if (++count == 4) {
            // The buffer holds at least dataSize / 4 * 3 bytes, so complete groups always fit.
            out[written++] = static_cast<uint8_t>(group >> 16);
            out[written++] = static_cast<uint8_t>(group >> 8);
            out[written++] = static_cast<uint8_t>(group);
            group = 0;
            count = 0;
        }
    }
    // A final group of k characters (2 or 3) holds k - 1 bytes in its top bits.
    if (count >= 2) {
        group <<= 6 * (4 - count);
        out[written++] = static_cast<uint8_t>(group >> 16);
        if (count == 3) out[written++] = static_cast<uint8_t>(group >> 8);
    }
    return static_cast<int32_t>(written);
}
