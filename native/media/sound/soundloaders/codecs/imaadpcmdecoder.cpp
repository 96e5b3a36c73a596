#include "native/media/sound/soundloaders/codecs/imaadpcmdecoder.h"

#include "native/core/assert.h"

#include <atomic>

namespace imaadpcm {

const int32_t stepTable[89] = {
    7,    8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,   28,
    31,   34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,  118,
    130,  143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,  494,
    544,  598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878, 2066,
    2272, 2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845, 8630,
    9493, 10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};

uint8_t nextIndexTable[89][8];

namespace {

std::atomic<bool> gBuilt{false};
constexpr int kIndexAdjust[8] = {-1, -1, -1, -1, 2, 4, 6, 8};

} // namespace

void initTables() {
    if (gBuilt.load(std::memory_order_acquire)) return;
    for (int i = 0; i < 89; ++i)
        for (int c = 0; c < 8; ++c) {
            int next = i + kIndexAdjust[c];
            nextIndexTable[i][c] = uint8_t(next < 0 ? 0 : next > 88 ? 88 : next);
        }
    gBuilt.store(true, std::memory_order_release);
}

unsigned samplesIn(unsigned dataLen, unsigned channels, unsigned blockAlign, unsigned samplesPerBlock) {
    if (blockAlign == 0) return 0;
    unsigned n = 0;
    unsigned m = blockAlign;
    if (samplesPerBlock > 0) {
        n = (dataLen / blockAlign) * samplesPerBlock;
        m = dataLen % blockAlign;
    }
    const unsigned headers = 4 * channels;
    if (headers > 0 && m >= headers) {
        m = ((m - headers) / headers) * 8 + 1;
        if (samplesPerBlock > 0 && m > samplesPerBlock) m = samplesPerBlock;
        n += m;
    }
    return n;
}

void decodeChannel(unsigned channel, unsigned channels, const uint8_t* block, int16_t* out, int count,
                   unsigned outStride) {
    if (count <= 0) return;
    initTables();
    const uint8_t* header = block + 4 * channel;
    int sample = int16_t(uint16_t(header[0] | (header[1] << 8)));
    unsigned index = header[2];
    if (!KIV_REPORT_MSG(index <= 88, "IMA_ADPCM block initial-state out of range!")) index = 0;
    const uint8_t* data = block + 4 * channels + 4 * channel;
    const unsigned skip = 4 * (channels - 1);
    *out = int16_t(sample);
    out += outStride;
    for (int i = 1; i < count; ++i) {
        unsigned nibble;
        if (i & 1) {
            nibble = *data & 0x0F;
        } else {
            nibble = *data >> 4;
            ++data;
            if ((i & 7) == 0) data += skip;
        }
        const int step = stepTable[index];
        const unsigned c = nibble & 7;
        index = nextIndexTable[index][c];
        int difference = step >> 3;
        if (c & 4) difference += step;
        if (c & 2) difference += step >> 1;
        if (c & 1) difference += step >> 2;
        if (nibble & 8) {
            sample -= difference;
            if (sample < -32768) sample = -32768;
        } else {
            sample += difference;
            if (sample > 32767) sample = 32767;
        }
        *out = int16_t(sample);
        out += outStride;
    }
}

} // namespace imaadpcm
