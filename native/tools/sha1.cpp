#include "native/tools/sha1.h"

#include <cstring>

namespace tools {
namespace {

uint32_t rotl(uint32_t x, int n) {
    return (x << n) | (x >> (32 - n));
}

void compress(uint32_t h[5], const uint8_t* block) {
    uint32_t w[80];
    for (int i = 0; i < 16; ++i)
        w[i] = (uint32_t(block[4 * i]) << 24) | (uint32_t(block[4 * i + 1]) << 16) |
               (uint32_t(block[4 * i + 2]) << 8) | uint32_t(block[4 * i + 3]);
    for (int i = 16; i < 80; ++i)
        w[i] = rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);

    uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
    for (int i = 0; i < 80; ++i) {
        uint32_t f, k;
        if (i < 20) {
            f = (b & c) | (~b & d);
            k = 0x5a827999;
        } else if (i < 40) {
            f = b ^ c ^ d;
            k = 0x6ed9eba1;
        } else if (i < 60) {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8f1bbcdc;
        } else {
            f = b ^ c ^ d;
            k = 0xca62c1d6;
        }
        const uint32_t t = rotl(a, 5) + f + e + k + w[i];
        e = d;
        d = c;
        c = rotl(b, 30);
        b = a;
        a = t;
    }
    h[0] += a;
    h[1] += b;
    h[2] += c;
    h[3] += d;
    h[4] += e;
}

} // namespace

void sha1Calc(const void* data, int32_t size, uint8_t digest[kSHA1DigestSize]) {
    uint32_t h[5] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476, 0xc3d2e1f0};
    const uint8_t* p = static_cast<const uint8_t*>(data);
    const uint32_t total = size > 0 ? static_cast<uint32_t>(size) : 0;
    uint32_t left = total;
    for (; left >= 64; p += 64, left -= 64)
        compress(h, p);

    // The tail, 0x80 and zeros; the bit length goes into the last 8 bytes of the final block,
    // which is a second one when the tail leaves fewer than 8 bytes after the 0x80.
    uint8_t block[128] = {};
    if (left) memcpy(block, p, left);
    block[left] = 0x80;
    const uint32_t blocks = left < 56 ? 1 : 2;
    const uint64_t bits = uint64_t(total) * 8;
    for (int i = 0; i < 8; ++i)
        block[blocks * 64 - 1 - i] = static_cast<uint8_t>(bits >> (8 * i));
    for (uint32_t i = 0; i < blocks; ++i)
        compress(h, block + 64 * i);

    for (int i = 0; i < kSHA1DigestSize; ++i)
        digest[i] = static_cast<uint8_t>(h[i >> 2] >> (24 - 8 * (i & 3)));
}

void sha1ToHex(const uint8_t digest[kSHA1DigestSize], char hex[41]) {
    static const char kDigits[] = "0123456789abcdef";
    for (int i = 0; i < kSHA1DigestSize; ++i) {
        hex[2 * i] = kDigits[digest[i] >> 4];
        hex[2 * i + 1] = kDigits[digest[i] & 15];
    }
    hex[40] = 0;
}

} // namespace tools
