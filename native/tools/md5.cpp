#include "native/tools/md5.h"

#include <cstring>

namespace tools {
namespace {

// Per-round shift amounts and the sine-derived constants of RFC 1321.
const uint8_t kShift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                            5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                            4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                            6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

const uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

uint32_t rotl(uint32_t x, int n) {
    return (x << n) | (x >> (32 - n));
}

// Words are read byte by byte, so the block needs no alignment and the host's byte order
// does not matter.
void compress(uint32_t abcd[4], const uint8_t* block) {
    uint32_t x[16];
    for (int i = 0; i < 16; ++i)
        x[i] = uint32_t(block[4 * i]) | (uint32_t(block[4 * i + 1]) << 8) |
               (uint32_t(block[4 * i + 2]) << 16) | (uint32_t(block[4 * i + 3]) << 24);
    uint32_t a = abcd[0], b = abcd[1], c = abcd[2], d = abcd[3];
    for (int i = 0; i < 64; ++i) {
        uint32_t f;
        int g;
        switch (i / 16) {
        case 0:
            f = (b & c) | (~b & d);
            g = i;
            break;
        case 1:
            f = (d & b) | (~d & c);
            g = (5 * i + 1) % 16;
            break;
        case 2:
            f = b ^ c ^ d;
            g = (3 * i + 5) % 16;
            break;
        default:
            f = c ^ (b | ~d);
            g = (7 * i) % 16;
            break;
        }
        const uint32_t next = b + rotl(a + f + kSine[i] + x[g], kShift[i]);
        a = d;
        d = c;
        c = b;
        b = next;
    }
    abcd[0] += a;
    abcd[1] += b;
    abcd[2] += c;
    abcd[3] += d;
}

} // namespace

void md5Init(MD5State* state) {
    state->count[0] = state->count[1] = 0;
    state->abcd[0] = 0x67452301;
    state->abcd[1] = 0xefcdab89;
    state->abcd[2] = 0x98badcfe;
    state->abcd[3] = 0x10325476;
}

void md5Append(MD5State* state, const void* data, int32_t size) {
    if (size <= 0) return;
    const uint8_t* p = static_cast<const uint8_t*>(data);
    uint32_t left = static_cast<uint32_t>(size);
    const uint32_t offset = (state->count[0] >> 3) & 63;
    const uint32_t bits = left << 3;

    state->count[1] += left >> 29;
    state->count[0] += bits;
    if (state->count[0] < bits) state->count[1]++;

    if (offset) {
        const uint32_t copy = offset + left > 64 ? 64 - offset : left;
        memcpy(state->buf + offset, p, copy);
        if (offset + copy < 64) return;
        p += copy;
        left -= copy;
        compress(state->abcd, state->buf);
    }
    for (; left >= 64; p += 64, left -= 64)
        compress(state->abcd, p);
    if (left) memcpy(state->buf, p, left);
}

void md5Finish(MD5State* state, uint8_t digest[kMD5DigestSize]) {
    static const uint8_t kPad[64] = {0x80};
    uint8_t length[8];
    for (int i = 0; i < 8; ++i)
        length[i] = static_cast<uint8_t>(state->count[i >> 2] >> ((i & 3) << 3));
    // Pad to 56 bytes modulo 64, then append the bit length taken before padding.
    md5Append(state, kPad, static_cast<int32_t>(((55 - (state->count[0] >> 3)) & 63) + 1));
    md5Append(state, length, 8);
    for (int i = 0; i < kMD5DigestSize; ++i)
        digest[i] = static_cast<uint8_t>(state->abcd[i >> 2] >> ((i & 3) << 3));
}

} // namespace tools
