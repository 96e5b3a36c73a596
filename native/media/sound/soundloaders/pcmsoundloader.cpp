#include "native/media/sound/soundloaders/pcmsoundloader.h"

#include <algorithm>
#include <cstring>

bool PCMSoundLoader::readHeader(const void*, unsigned) {
    return mFormatValid;
}

unsigned PCMSoundLoader::decode(const void* src, unsigned srcSize, void* dst, unsigned dstSize,
                                unsigned* consumed) {
    return copy(src, srcSize, dst, dstSize, consumed);
}

unsigned PCMSoundLoader::copy(const void* src, unsigned srcSize, void* dst, unsigned dstSize,
                              unsigned* consumed) {
    if (!dst) {
        if (consumed) *consumed += srcSize;
        return srcSize;
    }
    const unsigned n = src ? std::min(srcSize, dstSize) : 0;
    if (n > 0) memcpy(dst, src, n);
    if (consumed) *consumed += n;
    return n;
}
