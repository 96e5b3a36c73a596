// Raw PCM whose format its creator states: no header, the data is used as it is.
#pragma once

#include "native/media/sound/soundloader.h"

class PCMSoundLoader : public SoundLoader {
public:
    unsigned getReadBufferSize() const override { return 65536; }
    int getType() const override { return ltPCM; }
    bool readHeader(const void* data, unsigned size) override;
    unsigned decode(const void* src, unsigned srcSize, void* dst, unsigned dstSize,
                    unsigned* consumed) override;

    // Copies min(srcSize, dstSize) bytes; without a destination all of src counts as consumed.
    static unsigned copy(const void* src, unsigned srcSize, void* dst, unsigned dstSize, unsigned* consumed);
};
