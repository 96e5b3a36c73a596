#include "native/media/sound/soundloaders/wavsoundloader.h"

#include "native/media/sound/soundloaders/codecs/imaadpcmdecoder.h"
#include "native/media/sound/soundloaders/pcmsoundloader.h"

#include <cstring>

namespace {

uint16_t read16(const uint8_t* p) {
    return uint16_t(p[0] | (p[1] << 8));
}

uint32_t read32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

constexpr unsigned kMinHeader = 36;

} // namespace

void WAVSoundLoader::destroy() {
    delete mAdpcm;
    mAdpcm = nullptr;
    mSamplesPerBlock = 0;
    mBlockAlign = 0;
    SoundLoader::destroy();
}

bool WAVSoundLoader::readHeader(const void* data, unsigned size) {
    if (!data || size < kMinHeader) {
        mError = eInvalidData;
        return false;
    }
    const auto* bytes = static_cast<const uint8_t*>(data);
    const unsigned formatTag = read16(bytes + 20);
    const unsigned channels = read16(bytes + 22);
    const unsigned rate = read32(bytes + 24);
    const unsigned blockAlign = read16(bytes + 32);
    const unsigned bits = read16(bytes + 34);
    const bool adpcm = formatTag == kFormatImaAdpcm;
    if (channels == 0 || channels > 2 || rate == 0 || (adpcm && blockAlign < 4 * channels)) {
        mError = eInvalidData;
        return false;
    }
    // Chunks are walked by their declared sizes; one that wraps or runs past the data ends the search.
    uint64_t offset = adpcm ? 52 : 36;
    bool found = false;
    uint32_t dataSize = 0;
    while (offset + 8 <= size) {
        const uint32_t chunkSize = read32(bytes + offset + 4);
        if (memcmp(bytes + offset, "data", 4) == 0) {
            found = true;
            dataSize = chunkSize;
            offset += 8;
            break;
        }
        offset += uint64_t(chunkSize) + 8;
    }
    if (!found || dataSize == 0) {
        mError = eInvalidFormat;
        return false;
    }
    mDataSize = dataSize;
    mDataOffset = uint32_t(offset);
    mChannels = channels;
    mBitsPerSample = bits;
    mFrequency = rate;
    if (adpcm) {
        mBitsPerSample = 16;
        if (!mAdpcm) mAdpcm = new AdpcmMarker();
        mBlockAlign = blockAlign;
        mSamplesPerBlock = imaadpcm::samplesIn(0, channels, blockAlign, 0);
    }
    mAudioFormat = audioFormatFor(mChannels, mBitsPerSample);
    mFormatValid = true;
    return true;
}

unsigned WAVSoundLoader::getDecodedSize(unsigned srcSize) const {
    if (!mAdpcm) return 0;
    const uint64_t size = uint64_t(imaadpcm::samplesIn(0, mChannels, srcSize, 0)) * mChannels * 2;
    return size > 0xFFFFFFFFull ? 0xFFFFFFFFu : unsigned(size);
}

// Whole blocks only while more data may follow (a consumed counter and not the last bytes), so a
// streamed block cut by the end of a read waits for its rest. Never writes past dstSize.
unsigned WAVSoundLoader::decode(const void* src, unsigned srcSize, void* dst, unsigned dstSize,
                                unsigned* consumed) {
    if (!mAdpcm) return PCMSoundLoader::copy(src, srcSize, dst, dstSize, consumed);
    if (!src || srcSize == 0 || !dst || mBlockAlign == 0 || mChannels == 0) return 0;
    const auto* in = static_cast<const uint8_t*>(src);
    auto* out = static_cast<int16_t*>(dst);
    const bool waitForWholeBlocks = consumed && !mFinalBytes;
    uint64_t produced = 0;
    unsigned offset = 0;
    while (offset < srcSize) {
        const unsigned blockSize = srcSize - offset < mBlockAlign ? srcSize - offset : mBlockAlign;
        if (blockSize < mBlockAlign && waitForWholeBlocks) break;
        const unsigned samples =
            blockSize < mBlockAlign ? imaadpcm::samplesIn(0, mChannels, blockSize, 0) : mSamplesPerBlock;
        const uint64_t bytes = uint64_t(samples) * mChannels * 2;
        if (produced + bytes > dstSize) break;
        for (unsigned c = 0; c < mChannels; ++c)
            imaadpcm::decodeChannel(c, mChannels, in + offset, out + c, int(samples), mChannels);
        out += uint64_t(samples) * mChannels;
        produced += bytes;
        offset += blockSize;
        if (consumed) *consumed += blockSize;
    }
    return unsigned(produced);
}
