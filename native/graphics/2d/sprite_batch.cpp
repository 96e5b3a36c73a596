#include "native/graphics/2d/sprite_batch.h"

#include <cstring>

namespace {

constexpr uint32_t kGrowStep = 100;

template <class T> void replaceZeroed(T*& array, uint32_t& capacity, uint32_t size, uint32_t keep) {
    T* grown = new T[size];
    std::memset(static_cast<void*>(grown), 0, sizeof(T) * size);
    if (keep) std::memcpy(static_cast<void*>(grown), array, sizeof(T) * keep);
    delete[] array;
    array = grown;
    capacity = size;
}

} // namespace

SpritePassStorage::~SpritePassStorage() {
    delete[] quads;
    delete[] batches;
    delete[] vertices;
}

SpriteQuad& SpritePassStorage::nextQuad() {
    if (numQuads >= quadsCapacity) replaceZeroed(quads, quadsCapacity, numQuads + kGrowStep, numQuads);
    return quads[numQuads];
}

void SpritePassStorage::reserveBatches() {
    if (batchesCapacity < numQuads) replaceZeroed(batches, batchesCapacity, numQuads + kGrowStep, 0);
    if (verticesCapacity < 6 * numQuads)
        replaceZeroed(vertices, verticesCapacity, (numQuads + kGrowStep) * 6, 0);
}
