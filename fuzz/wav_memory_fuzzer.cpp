// Fuzzes the WAV loader on data in memory: header parsing, the chunk walk, linear PCM and IMA
// ADPCM decoding, in each data mode. A released loader holds none of the sounds' share.
#include "native/core/ledger.h"
#include "native/media/sound/soundloader.h"

#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > (1u << 20)) return 0;
    static bool inited = false;
    if (!inited) {
        SoundLoader::init();
        inited = true;
    }
    for (int mode : {SoundLoader::dmCopy, SoundLoader::dmRef}) {
        std::vector<uint8_t> copy(data, data + size);
        SoundLoader* loader =
            SoundLoader::loadFromMemory(copy.data(), unsigned(size), SoundLoader::ltWAV, mode);
        if (!loader) continue;
        if (loader->getError() == SoundLoader::eNoError) {
            // Every byte handed out is readable.
            const auto* bytes = static_cast<const uint8_t*>(loader->getData());
            unsigned sum = 0;
            for (unsigned i = 0; i < loader->getDataSize(); ++i)
                sum += bytes[i];
            volatile unsigned sink = sum;
            (void)sink;
        }
        loader->release();
        if (ledger::charged(ledger::Kept::sounds) != 0) __builtin_trap();
    }
    return 0;
}
