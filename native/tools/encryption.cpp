/*
 * Protects blobs in two independent ways. The XOR functions share one encrypt and one decrypt
 * routine, steered by a DigestKind: encrypting puts the digest text before the payload and XORs
 * both, decrypting XORs them back and compares a fresh digest before moving the payload to the
 * front. The XXTEA functions share one routine that loads bytes into words, runs the rounds and
 * writes bytes again. No state is kept between calls, and a non-null result belongs to the caller.
 */
#include "native/tools/encryption.h"

#include "native/core/assert.h"
#include "native/core/log.h"
#include "native/core/memory.h"
#include "native/tools/simple_string.h"
#include "native/tools/tools.h"

#include <cstring>

namespace encryption {
namespace {

// The two protected formats differ only in their digest text.
struct DigestKind {
    uint32_t headerSize; // digest digits and a 0 byte
    // Writes headerSize - 1 digits and no 0 byte; encrypt has that byte zeroed beforehand.
    void (*digest)(const uint8_t* data, uint32_t length, char* out);
};

void crc32Text(const uint8_t* data, uint32_t length, char* out) {
    SimpleString<9> text;
    tools::getCRC32Hex(data, (int32_t)length, text);
    std::memcpy(out, text.c_str(), kCRC32HeaderSize - 1);
}

void md5Text(const uint8_t* data, uint32_t length, char* out) {
    SimpleString<33> text;
    tools::getMD5Hex(data, (int32_t)length, text);
    std::memcpy(out, text.c_str(), kMD5HeaderSize - 1);
}

constexpr DigestKind kCRC32{kCRC32HeaderSize, crc32Text};
constexpr DigestKind kMD5{kMD5HeaderSize, md5Text};

// Only the bytes a key really uses are repeated. At a fixed width of 4, key 0x41 would change just
// one byte in four.
uint32_t keyWidth(uint32_t key) {
    return key <= 0xFFu ? 1 : key <= 0xFFFFu ? 2 : 4;
}

void* encrypt(const DigestKind& kind, const void* data, uint32_t length, uint32_t key, int32_t* outLength) {
    if (!data && length) return nullptr;
    // The result's length is reported as int32, with one trailing byte allocated behind it.
    if (length > (uint32_t)INT32_MAX - kind.headerSize - 1) return nullptr;
    const uint32_t total = length + kind.headerSize;
    uint8_t* buffer = (uint8_t*)kiv_malloc(total + 1);
    if (!buffer) return nullptr;
    // Supplies the 0 byte behind the digits and the one behind the payload. The latter lies
    // outside total, so the XOR leaves it 0.
    std::memset(buffer, 0, total + 1);
    // The digest is taken from the plain payload, so decrypt can check it only after undoing the
    // XOR.
    kind.digest((const uint8_t*)data, length, (char*)buffer);
    if (length) std::memcpy(buffer + kind.headerSize, data, length);
    // Header and payload must go through one call, because the key position runs on across them:
    // with a 9-byte header and a 4-byte key, the payload starts at key byte 1.
    xorBuffer(buffer, total, buffer, key);
    if (outLength) *outLength = (int32_t)total;
    return buffer;
}

void* decrypt(const DigestKind& kind, const void* data, uint32_t length, uint32_t key, int32_t* outLength) {
    if (!data || length <= kind.headerSize || length > (uint32_t)INT32_MAX) return nullptr;
    uint8_t* buffer = (uint8_t*)kiv_malloc(length);
    if (!buffer) return nullptr;
    xorBuffer(data, length, buffer, key);
    const uint32_t payloadLength = length - kind.headerSize;
    // Sized for the longer of the two headers; a kind with a longer digest would need more room
    // here.
    char digest[kMD5HeaderSize];
    kind.digest(buffer + kind.headerSize, payloadLength, digest);
    // The 0 byte behind the digits is not part of the check.
    if (std::memcmp(digest, buffer, kind.headerSize - 1) != 0) {
        KIV_LOG_ERROR("Fail to decrypt buffer! Data is not valid!\n");
        kiv_free(buffer);
        return nullptr;
    }
    // The two regions overlap when the payload is longer than the header, hence memmove.
    std::memmove(buffer, buffer + kind.headerSize, payloadLength);
    // Clears exactly to the end of the block: 29 input bytes with a 9-byte header give 20 payload
    // bytes and zeros at 20 to 28.
    std::memset(buffer + payloadLength, 0, kind.headerSize);
    if (outLength) *outLength = (int32_t)payloadLength;
    return buffer;
}

constexpr uint32_t kDelta = 0x9E3779B9u;

// y is the word after the one being changed and z the word before it, wrapping around the ends; p
// and e choose the key word.
uint32_t mix(uint32_t y, uint32_t z, uint32_t sum, uint32_t p, uint32_t e, const uint32_t key[4]) {
    return (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((sum ^ y) + (key[(p & 3) ^ e] ^ z));
}

// Corrected Block TEA on n words; a single word is left as it is.
void xxteaWords(uint32_t* v, uint32_t n, const uint32_t key[4], bool encrypting) {
    if (n < 2) return;
    // Short data gets more rounds: 2 words take 32, and 53 or more take 6.
    uint32_t rounds = 6 + 52 / n;
    if (encrypting) {
        uint32_t sum = 0, z = v[n - 1], y;
        while (rounds--) {
            sum += kDelta;
            const uint32_t e = (sum >> 2) & 3;
            uint32_t p = 0;
            // Each word is changed using its left neighbour's new value and its right neighbour's
            // old one. Decryption depends on this order.
            for (; p < n - 1; ++p) {
                y = v[p + 1];
                z = v[p] += mix(y, z, sum, p, e, key);
            }
            // The last word's right neighbour is v[0], already changed in this round; p is now n -
            // 1, as mix needs.
            y = v[0];
            z = v[n - 1] += mix(y, z, sum, p, e, key);
        }
    } else {
        // Starts from the sum encryption ended with; both wrap modulo 2^32 in the same way.
        uint32_t sum = rounds * kDelta, y = v[0], z;
        while (rounds--) {
            const uint32_t e = (sum >> 2) & 3;
            uint32_t p = n - 1;
            // Walks from the last word to the first, so each word sees the same neighbour values
            // as when it was encrypted.
            for (; p > 0; --p) {
                z = v[p - 1];
                y = v[p] -= mix(y, z, sum, p, e, key);
            }
            z = v[n - 1];
            y = v[0] -= mix(y, z, sum, p, e, key);
            sum -= kDelta;
        }
    }
}

// Bytes past the available ones count as 0, which pads a short tail: 'A', 'B' alone give 0x4241.
uint32_t readWord(const uint8_t* bytes, size_t available) {
    uint32_t word = 0;
    for (size_t i = 0; i < 4 && i < available; ++i)
        word |= uint32_t(bytes[i]) << (8 * i);
    return word;
}

void* xxtea(const void* data, int32_t length, const char* keyExactly16Characters, int32_t* outLength,
            bool encrypting) {
    if (!KIV_ASSERT(keyExactly16Characters && strlen(keyExactly16Characters) == 16)) return nullptr;
    if (length < 0 || (!data && length)) return nullptr;
    // Rounds up to whole words: 5 bytes fill 2 words, and the length word makes 3, so encryption
    // returns 12 bytes.
    const size_t dataWords = ((size_t)length + 3) / 4;
    const size_t words = dataWords + (encrypting ? 1 : 0);
    // No words to decrypt; the byte count must fit the int32 out length.
    if (words == 0 || words * 4 > (size_t)INT32_MAX - 1) return nullptr;
    uint32_t key[4];
    for (int i = 0; i < 4; ++i)
        key[i] = readWord((const uint8_t*)keyExactly16Characters + 4 * i, 4);
    // The words get their own array, so data may have any alignment.
    uint32_t* v = (uint32_t*)kiv_malloc(uint32_t(words * 4));
    uint8_t* out = (uint8_t*)kiv_malloc(uint32_t(words * 4 + 1));
    if (!v || !out) {
        kiv_free(v);
        kiv_free(out);
        return nullptr;
    }
    const uint8_t* bytes = (const uint8_t*)data;
    for (size_t w = 0; w < dataWords; ++w)
        v[w] = readWord(bytes + 4 * w, (size_t)length - 4 * w);
    // Lets the receiver cut the padding: after decryption the last word of the 5-byte example is
    // 5.
    if (encrypting) v[dataWords] = (uint32_t)length;
    xxteaWords(v, (uint32_t)words, key, encrypting);
    // Shifting fixes the byte order, so the output is the same on hosts of either endianness.
    for (size_t w = 0; w < words; ++w)
        for (size_t i = 0; i < 4; ++i)
            out[4 * w + i] = uint8_t(v[w] >> (8 * i));
    out[words * 4] = 0;
    kiv_free(v);
    if (outLength) *outLength = (int32_t)(words * 4);
    return out;
}

} // namespace

void xorBuffer(const void* source, uint32_t length, void* destination, uint32_t key) {
    const uint8_t* in = (const uint8_t*)source;
    uint8_t* out = (uint8_t*)destination;
    const uint32_t width = keyWidth(key);
    for (uint32_t i = 0; i < length; ++i)
        out[i] = in[i] ^ uint8_t(key >> (8 * (i % width)));
}

void* xorEncryptCRC32(const void* data, uint32_t length, uint32_t key, int32_t* outLength) {
    return encrypt(kCRC32, data, length, key, outLength);
}

void* xorEncryptMD5(const void* data, uint32_t length, uint32_t key, int32_t* outLength) {
    return encrypt(kMD5, data, length, key, outLength);
}

void* xorDecryptCRC32(const void* data, uint32_t length, uint32_t key, int32_t* outLength) {
    return decrypt(kCRC32, data, length, key, outLength);
}

void* xorDecryptMD5(const void* data, uint32_t length, uint32_t key, int32_t* outLength) {
    return decrypt(kMD5, data, length, key, outLength);
}

void* xxteaEncrypt(const void* data, int32_t length, const char* keyExactly16Characters, int32_t* outLength) {
    return xxtea(data, length, keyExactly16Characters, outLength, true);
}

void* xxteaDecrypt(const void* data, int32_t length, const char* keyExactly16Characters, int32_t* outLength) {
    return xxtea(data, length, keyExactly16Characters, outLength, false);
}

} // namespace encryption
