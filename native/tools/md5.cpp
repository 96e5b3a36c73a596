/*
 * Computes MD5 piece by piece on a state the caller holds. md5Init must come first; md5Append
 * counts the bits, completes a partly filled block and compresses further whole blocks straight
 * from the input; md5Finish sends padding and length through md5Append and writes out the chaining
 * words. How full buf is follows from the bit count alone, so the two must change together. After
 * md5Finish the state needs md5Init before another message.
 */
#include "native/tools/md5.h"

#include <bit>
#include <cstring>

namespace tools {
namespace {

// The round functions and one step of RFC 1321, written out so that every shift and
// constant is known to the compiler.
inline uint32_t rotl(uint32_t x, int n) {
    // n must be 1 to 31, since shifting a 32-bit value by 32 is undefined; the steps use 4 to 23.
    return (x << n) | (x >> (32 - n));
}
inline uint32_t roundF(uint32_t b, uint32_t c, uint32_t d) {
    // Takes the bit of c where b is 1 and of d where b is 0: b 1100, c 1010, d 0110 give 1010.
    return d ^ (b & (c ^ d));
}
inline uint32_t roundH(uint32_t b, uint32_t c, uint32_t d) {
    return b ^ c ^ d;
}
inline uint32_t roundI(uint32_t b, uint32_t c, uint32_t d) {
    return c ^ (b | ~d);
}
// a + x + k does not depend on the step before, so it is summed first. G's two halves share no
// bit, so they are added apart: (c & ~d) is ready before b is.
#define KIV_MD5_STEP(f, a, b, c, d, x, k, s) a = b + rotl(a + ((x) + (k)) + f(b, c, d), s)
#define KIV_MD5_STEP_G(a, b, c, d, x, k, s) a = b + rotl(a + ((x) + (k)) + (c & ~d) + (b & d), s)

// The block's little-endian words: copied as they are on a little-endian host, else assembled
// from bytes. The block needs no alignment.
void compress(uint32_t abcd[4], const uint8_t* block) {
    uint32_t x[16];
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(x, block, sizeof x);
    } else {
        for (int i = 0; i < 16; ++i)
            x[i] = uint32_t(block[4 * i]) | (uint32_t(block[4 * i + 1]) << 8) |
                   (uint32_t(block[4 * i + 2]) << 16) | (uint32_t(block[4 * i + 3]) << 24);
    }
    // Works on copies because the old chaining words are needed for the additions at the end.
    uint32_t a = abcd[0], b = abcd[1], c = abcd[2], d = abcd[3];

    // The variables change roles instead of moving values: each step overwrites one, and the next
    // step reads it as its b. The steps must therefore stay in this order. The first round takes
    // the words in sequence.
    KIV_MD5_STEP(roundF, a, b, c, d, x[0], 0xd76aa478, 7);
    KIV_MD5_STEP(roundF, d, a, b, c, x[1], 0xe8c7b756, 12);
    KIV_MD5_STEP(roundF, c, d, a, b, x[2], 0x242070db, 17);
    KIV_MD5_STEP(roundF, b, c, d, a, x[3], 0xc1bdceee, 22);
    KIV_MD5_STEP(roundF, a, b, c, d, x[4], 0xf57c0faf, 7);
    KIV_MD5_STEP(roundF, d, a, b, c, x[5], 0x4787c62a, 12);
    KIV_MD5_STEP(roundF, c, d, a, b, x[6], 0xa8304613, 17);
    KIV_MD5_STEP(roundF, b, c, d, a, x[7], 0xfd469501, 22);
    KIV_MD5_STEP(roundF, a, b, c, d, x[8], 0x698098d8, 7);
    KIV_MD5_STEP(roundF, d, a, b, c, x[9], 0x8b44f7af, 12);
    KIV_MD5_STEP(roundF, c, d, a, b, x[10], 0xffff5bb1, 17);
    KIV_MD5_STEP(roundF, b, c, d, a, x[11], 0x895cd7be, 22);
    KIV_MD5_STEP(roundF, a, b, c, d, x[12], 0x6b901122, 7);
    KIV_MD5_STEP(roundF, d, a, b, c, x[13], 0xfd987193, 12);
    KIV_MD5_STEP(roundF, c, d, a, b, x[14], 0xa679438e, 17);
    KIV_MD5_STEP(roundF, b, c, d, a, x[15], 0x49b40821, 22);

    // Second round: the word index starts at 1 and advances by 5 modulo 16, giving 1, 6, 11, 0.
    KIV_MD5_STEP_G(a, b, c, d, x[1], 0xf61e2562, 5);
    KIV_MD5_STEP_G(d, a, b, c, x[6], 0xc040b340, 9);
    KIV_MD5_STEP_G(c, d, a, b, x[11], 0x265e5a51, 14);
    KIV_MD5_STEP_G(b, c, d, a, x[0], 0xe9b6c7aa, 20);
    KIV_MD5_STEP_G(a, b, c, d, x[5], 0xd62f105d, 5);
    KIV_MD5_STEP_G(d, a, b, c, x[10], 0x02441453, 9);
    KIV_MD5_STEP_G(c, d, a, b, x[15], 0xd8a1e681, 14);
    KIV_MD5_STEP_G(b, c, d, a, x[4], 0xe7d3fbc8, 20);
    KIV_MD5_STEP_G(a, b, c, d, x[9], 0x21e1cde6, 5);
    KIV_MD5_STEP_G(d, a, b, c, x[14], 0xc33707d6, 9);
    KIV_MD5_STEP_G(c, d, a, b, x[3], 0xf4d50d87, 14);
    KIV_MD5_STEP_G(b, c, d, a, x[8], 0x455a14ed, 20);
    KIV_MD5_STEP_G(a, b, c, d, x[13], 0xa9e3e905, 5);
    KIV_MD5_STEP_G(d, a, b, c, x[2], 0xfcefa3f8, 9);
    KIV_MD5_STEP_G(c, d, a, b, x[7], 0x676f02d9, 14);
    KIV_MD5_STEP_G(b, c, d, a, x[12], 0x8d2a4c8a, 20);

    // Third round: the index starts at 5 and advances by 3 modulo 16, giving 5, 8, 11, 14.
    KIV_MD5_STEP(roundH, a, b, c, d, x[5], 0xfffa3942, 4);
    KIV_MD5_STEP(roundH, d, a, b, c, x[8], 0x8771f681, 11);
    KIV_MD5_STEP(roundH, c, d, a, b, x[11], 0x6d9d6122, 16);
    KIV_MD5_STEP(roundH, b, c, d, a, x[14], 0xfde5380c, 23);
    KIV_MD5_STEP(roundH, a, b, c, d, x[1], 0xa4beea44, 4);
    KIV_MD5_STEP(roundH, d, a, b, c, x[4], 0x4bdecfa9, 11);
    KIV_MD5_STEP(roundH, c, d, a, b, x[7], 0xf6bb4b60, 16);
    KIV_MD5_STEP(roundH, b, c, d, a, x[10], 0xbebfbc70, 23);
    KIV_MD5_STEP(roundH, a, b, c, d, x[13], 0x289b7ec6, 4);
    KIV_MD5_STEP(roundH, d, a, b, c, x[0], 0xeaa127fa, 11);
    KIV_MD5_STEP(roundH, c, d, a, b, x[3], 0xd4ef3085, 16);
    KIV_MD5_STEP(roundH, b, c, d, a, x[6], 0x04881d05, 23);
    KIV_MD5_STEP(roundH, a, b, c, d, x[9], 0xd9d4d039, 4);
    KIV_MD5_STEP(roundH, d, a, b, c, x[12], 0xe6db99e5, 11);
    KIV_MD5_STEP(roundH, c, d, a, b, x[15], 0x1fa27cf8, 16);
    KIV_MD5_STEP(roundH, b, c, d, a, x[2], 0xc4ac5665, 23);

    // Fourth round: the index starts at 0 and advances by 7 modulo 16, giving 0, 7, 14, 5.
    KIV_MD5_STEP(roundI, a, b, c, d, x[0], 0xf4292244, 6);
    KIV_MD5_STEP(roundI, d, a, b, c, x[7], 0x432aff97, 10);
    KIV_MD5_STEP(roundI, c, d, a, b, x[14], 0xab9423a7, 15);
    KIV_MD5_STEP(roundI, b, c, d, a, x[5], 0xfc93a039, 21);
    KIV_MD5_STEP(roundI, a, b, c, d, x[12], 0x655b59c3, 6);
    KIV_MD5_STEP(roundI, d, a, b, c, x[3], 0x8f0ccc92, 10);
    KIV_MD5_STEP(roundI, c, d, a, b, x[10], 0xffeff47d, 15);
    KIV_MD5_STEP(roundI, b, c, d, a, x[1], 0x85845dd1, 21);
    KIV_MD5_STEP(roundI, a, b, c, d, x[8], 0x6fa87e4f, 6);
    KIV_MD5_STEP(roundI, d, a, b, c, x[15], 0xfe2ce6e0, 10);
    KIV_MD5_STEP(roundI, c, d, a, b, x[6], 0xa3014314, 15);
    KIV_MD5_STEP(roundI, b, c, d, a, x[13], 0x4e0811a1, 21);
    KIV_MD5_STEP(roundI, a, b, c, d, x[4], 0xf7537e82, 6);
    KIV_MD5_STEP(roundI, d, a, b, c, x[11], 0xbd3af235, 10);
    KIV_MD5_STEP(roundI, c, d, a, b, x[2], 0x2ad7d2bb, 15);
    KIV_MD5_STEP(roundI, b, c, d, a, x[9], 0xeb86d391, 21);

    // Adding the old words, modulo 2^32, links this block to the ones before it.
    abcd[0] += a;
    abcd[1] += b;
    abcd[2] += c;
    abcd[3] += d;
}
#undef KIV_MD5_STEP
#undef KIV_MD5_STEP_G

} // namespace

void md5Init(MD5State* state) {
    // A zero count marks buf as empty, so its bytes need no clearing: they are written before they
    // are read.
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
    // Bytes waiting in buf. After 100 bytes count[0] is 800, and 800 >> 3 is 100, leaving 36
    // beyond one whole block.
    const uint32_t offset = (state->count[0] >> 3) & 63;
    const uint32_t bits = left << 3;

    // These are the top bits that left << 3 drops; they belong in the high word.
    state->count[1] += left >> 29;
    state->count[0] += bits;
    // A sum smaller than what was added has wrapped, so a carry goes to the high word.
    if (state->count[0] < bits) state->count[1]++;

    if (offset) {
        // Takes only what completes the block: with 60 bytes waiting and 10 new ones, 4 are copied
        // and 6 remain.
        const uint32_t copy = offset + left > 64 ? 64 - offset : left;
        memcpy(state->buf + offset, p, copy);
        if (offset + copy < 64) return;
        p += copy;
        left -= copy;
        compress(state->abcd, state->buf);
    }
    for (; left >= 64; p += 64, left -= 64)
        compress(state->abcd, p);
    // buf is empty at this point, either from the start or just compressed, so the rest goes to
    // its beginning.
    if (left) memcpy(state->buf, p, left);
}

void md5Finish(MD5State* state, uint8_t digest[kMD5DigestSize]) {
    static const uint8_t kPad[64] = {0x80};
    uint8_t length[8];
    // Must be saved before padding, because md5Append counts the padding bytes too.
    for (int i = 0; i < 8; ++i)
        length[i] = static_cast<uint8_t>(state->count[i >> 2] >> ((i & 3) << 3));
    // Pad to 56 bytes modulo 64, then append the bit length taken before padding.
    md5Append(state, kPad, static_cast<int32_t>(((55 - (state->count[0] >> 3)) & 63) + 1));
    // These 8 bytes fill the last block, so md5Append compresses it and abcd is final. A 3-byte
    // message gets 53 padding bytes, 3 + 53 + 8 = 64; a 56-byte one gets 64, ending at 128.
    md5Append(state, length, 8);
    for (int i = 0; i < kMD5DigestSize; ++i)
        digest[i] = static_cast<uint8_t>(state->abcd[i >> 2] >> ((i & 3) << 3));
}

} // namespace tools
