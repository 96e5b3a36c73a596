// Fuzzes the texture decoders: the input goes through loadFromMemory for every loader type in
// each ownership mode, and through the texture-cache record reader. A released loader holds none of
// the textures' share, whatever its input.
#include "native/core/ledger.h"
#include "native/core/memory.h"
#include "native/graphics/textureloader.h"

#include <cstring>
#include <initializer_list>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > (1u << 24)) return 0;
    const int types[] = {TextureLoader::ltPNG, TextureLoader::ltPVR, TextureLoader::ltJPG,
                         TextureLoader::ltWEBP, TextureLoader::ltDDS};
    for (int type : types)
        for (int mode : {TextureLoader::mmTake, TextureLoader::mmCopy, TextureLoader::mmNone}) {
            // Taken input must be the engine heap's; the others stay the caller's (and unchanged).
            void* input = kiv_malloc(uint32_t(size));
            if (!input) return 0;
            std::memcpy(input, data, size);
            TextureLoader* loader = TextureLoader::loadFromMemory(input, uint32_t(size), type, mode);
            if (loader) {
                if (loader->getError() == TextureLoader::leOK && loader->getData()) {
                    volatile uint8_t sink = loader->getData()[loader->getDataSize() - 1];
                    (void)sink;
                }
                loader->release();
            }
            if (ledger::charged(ledger::Kept::textures) != 0) __builtin_trap();
            if (mode != TextureLoader::mmTake) {
                if (std::memcmp(input, data, size) != 0) __builtin_trap();
                kiv_free(input);
            }
        }
    CachedImage image{};
    if (readCachedImage(data, uint32_t(size), image) == TextureLoader::leOK) {
        volatile uint8_t sink = image.texels[image.size - 1];
        (void)sink;
    }
    return 0;
}
