// Fuzzes the WAV loader on a file stream: the input leads a file padded past one read, so the
// loader streams it in chunks, to its end, rewinds and reads it again.
#include "fuzz/fuzz_files.h"
#include "native/core/file.h"
#include "native/media/sound/soundloader.h"

#include <cstdio>
#include <unistd.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > (1u << 18)) return 0;
    static bool inited = false;
    if (!inited) {
        fuzz::initFilesInWorkingFolder();
        SoundLoader::init();
        inited = true;
    }
    char path[64];
    snprintf(path, sizeof(path), "fuzz_sound_%d.wav", static_cast<int>(getpid()));
    std::vector<uint8_t> bytes(data, data + size);
    // Padding past one 65,536-byte read, its length taken from the first byte.
    bytes.resize(bytes.size() + 65536 + size_t(data[0]) * 37, uint8_t(size));
    FILE* f = fopen(path, "wb");
    if (!f) return 0;
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
    SoundLoader* loader = SoundLoader::openFile(path, file::stCache, true);
    if (loader && loader->getError() == SoundLoader::eNoError && loader->isStream()) {
        for (int round = 0; round < 2; ++round) {
            int chunks = 0;
            while (loader->readNextChunk() && ++chunks < 64) {
                const auto* chunk = static_cast<const uint8_t*>(loader->getData());
                volatile uint8_t last = loader->getDataSize() ? chunk[loader->getDataSize() - 1] : 0;
                (void)last;
            }
            loader->isEnd();
            if (!loader->rewind()) break;
        }
    }
    if (loader) loader->release();
    unlink(path);
    return 0;
}
