// WAV files of one or two channels: linear PCM of 8 or 16 bits, or IMA ADPCM (format tag 17)
// decoded to 16 bits.
#pragma once

#include "native/media/sound/soundloader.h"

class WAVSoundLoader : public SoundLoader {
public:
    static constexpr unsigned kFormatImaAdpcm = 17;

    ~WAVSoundLoader() override { delete mAdpcm; }
    void destroy() override;
    unsigned getReadBufferSize() const override { return 65536; }
    int getType() const override { return ltWAV; }
    bool readHeader(const void* data, unsigned size) override;
    unsigned decode(const void* src, unsigned srcSize, void* dst, unsigned dstSize,
                    unsigned* consumed) override;
    unsigned getDecodedSize(unsigned srcSize) const override;
    bool isEncoded() const override { return mAdpcm != nullptr; }

    bool isAdpcm() const { return mAdpcm != nullptr; }
    unsigned getSamplesPerBlock() const { return mSamplesPerBlock; }
    unsigned getBlockAlign() const { return mBlockAlign; }

private:
    struct AdpcmMarker {
        uint8_t unused;
    };
    AdpcmMarker* mAdpcm = nullptr;
    uint32_t mSamplesPerBlock = 0;
    uint32_t mBlockAlign = 0;
};
