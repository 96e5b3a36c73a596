/*
 * Refuses any input with leUnsupported and frees a buffer handed over in mode mmTake.
 */
#include "native/graphics/textureloaders/jpg_loader.h"

void JPGTextureLoader::readData(const void* data, uint32_t) {
    mError = leUnsupported;
    freeInput(data, mMemoryMode);
}
