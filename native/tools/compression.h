// LZO1X buffers and the engine's compressed resource container: "kiva", the uncompressed size
// (uint32 little-endian) and LZO1X data scrambled by a chained XOR.
#pragma once

#include <cstdint>

namespace compression {

constexpr uint32_t kKivaHeaderSize = 8;
constexpr uint32_t kKivaMaxSize = 104857600; // largest uncompressed size a container may announce
constexpr uint8_t kDefaultKivaKey = 0x5A;    // the scrambling constant containers are written with

// The scrambling constant (a setting; the default above unless changed). Writer and reader of
// containers must agree on it.
void setKivaKey(uint8_t key);
uint8_t getKivaKey();

// The buffer is present, holds at least 4 bytes and begins with "kiva".
bool isKiva(const void* buffer, uint32_t size);
// Scrambles LZO1X output in place as a container stores it; kivaDescramble undoes it.
void kivaScramble(uint8_t* data, uint32_t size);
void kivaDescramble(uint8_t* data, uint32_t size);
// The uncompressed content of a container (kiv_malloc'd), or null. Descrambles the caller's
// buffer in place. outSize (may be null) receives the size produced.
void* kiva_decompress(void* buffer, uint32_t size, uint32_t* outSize);
// LZO1X-decompresses into a kiv_malloc'd buffer of *inOutSize bytes (5 x size when inOutSize is
// null or 0), never reading or writing past either buffer; *inOutSize receives the size produced.
void* lzo_decompress(const void* data, uint32_t size, uint32_t* inOutSize);
// LZO1X-1 compression into a kiv_malloc'd buffer; outSize (may be null) receives its size.
void* lzo_compress(const void* data, uint32_t size, int32_t* outSize);

} // namespace compression
