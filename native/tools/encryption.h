// Small protected blobs: a digest header and an XOR scrambling driven by a 32-bit key. Not a
// cipher: it keeps casual readers and editors of a file away and detects damage.
#pragma once

#include <cstdint>

namespace encryption {

constexpr uint32_t kMD5HeaderSize = 33; // 32 hex digits of the payload's MD5 and a 0 byte

// A kiv_malloc'd buffer of length + 33 bytes: the header, then data, all scrambled with key.
// outLength (may be null) receives the size. Null when data is null with a length, or the size
// does not fit.
void* xorEncryptMD5(const void* data, uint32_t length, int32_t key, int32_t* outLength);
// The payload of a buffer made by xorEncryptMD5 with the same key, moved to the start of a new
// kiv_malloc'd buffer and zero-terminated; outLength (may be null) receives its length. Null when
// the buffer is 33 bytes or shorter or its digest does not match.
void* xorDecryptMD5(const void* data, uint32_t length, int32_t key, int32_t* outLength);

} // namespace encryption
