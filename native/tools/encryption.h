// Small protected blobs: a digest of the payload written as text in front of it, the whole
// XORed with a repeating integer key. Not a cipher: it keeps casual readers and editors of a file
// away and detects damage. Also XXTEA wrappers with a 16-character key. Keys come from callers.
#pragma once

#include <cstdint>

namespace encryption {

constexpr uint32_t kCRC32HeaderSize = 9; // 8 hex digits of the payload's CRC-32 and a 0 byte
constexpr uint32_t kMD5HeaderSize = 33;  // 32 hex digits of the payload's MD5 and a 0 byte

// destination[i] = source[i] ^ key byte (i % width); width 1, 2 or 4 by the key's value, lowest
// byte first. Source and destination may be the same buffer.
void xorBuffer(const void* source, uint32_t length, void* destination, uint32_t key);

// A kiv_malloc'd protected buffer (header, payload, XORed with key) with one 0 byte behind it;
// outLength (may be null) receives length + header size. Null when data is null with a length,
// or the size does not fit.
void* xorEncryptCRC32(const void* data, uint32_t length, uint32_t key, int32_t* outLength);
void* xorEncryptMD5(const void* data, uint32_t length, uint32_t key, int32_t* outLength);
// The payload of a protected buffer, moved to the start of a kiv_malloc'd buffer of the input's
// length and followed by zeros; outLength (may be null) receives its length. Null when the
// buffer holds no more than the header or its digest does not match (logged).
void* xorDecryptCRC32(const void* data, uint32_t length, uint32_t key, int32_t* outLength);
void* xorDecryptMD5(const void* data, uint32_t length, uint32_t key, int32_t* outLength);

// XXTEA over little-endian words, the data's byte length appended as one more word. The result
// is kiv_malloc'd with a 0 byte behind it; outLength (may be null) receives 4 x word count.
void* xxteaEncrypt(const void* data, int32_t length, const char* keyExactly16Characters, int32_t* outLength);
// Decrypts every word of data: the result ends with the padding and length word of encryption.
void* xxteaDecrypt(const void* data, int32_t length, const char* keyExactly16Characters, int32_t* outLength);

} // namespace encryption
