// IMA ADPCM (4-bit IMA/DVI in the WAV block layout) to 16-bit linear PCM.
// A block of c channels: c headers of 4 bytes (first sample, step index, one unused byte), then
// 4-byte words of 8 coded samples interleaved by channel; the low nibble is the earlier sample.
#pragma once

#include <cstdint>

namespace imaadpcm {

extern const int32_t stepTable[89];
extern uint8_t nextIndexTable[89][8]; // index after a code (sign bit dropped), clamped to 0..88

void initTables(); // builds nextIndexTable once

// Samples per channel that dataLen bytes of blocks decode to; with samplesPerBlock 0, those of
// one block of blockAlign bytes (a full one or a shorter last one).
unsigned samplesIn(unsigned dataLen, unsigned channels, unsigned blockAlign, unsigned samplesPerBlock);

// Decodes count samples of one channel of a block into out, writing every outStride-th value.
// The block must hold the bytes count implies.
void decodeChannel(unsigned channel, unsigned channels, const uint8_t* block, int16_t* out, int count,
                   unsigned outStride);

} // namespace imaadpcm
