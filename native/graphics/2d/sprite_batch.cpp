/*
 * Flattens the sprite list into an array, hands out quad slots, and sizes the batch and vertex
 * arrays from numQuads, so reserveBatches belongs after the last quad is counted.
 */
#include "native/graphics/2d/sprite_batch.h"

#include "native/graphics/2d/sprite.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t kGrowStep = 100;

// Copies raw bytes, so T must be trivially copyable; keep may exceed neither the old capacity nor
// size.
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
    delete[] order;
    delete[] quads;
    delete[] batches;
    delete[] vertices;
}

void SpritePassStorage::updateOrder() {
    if (orderValid && orderVersion == Sprite::getListVersion()) return;
    const uint32_t live = uint32_t(std::max(Sprite::getNumObtained(), 0));
    if (orderCapacity < live) replaceZeroed(order, orderCapacity, live + kGrowStep, 0);
    orderCount = 0;
    for (Sprite* s = Sprite::getRoot(); s; s = s->getNext()) {
        if (orderCount == orderCapacity)
            replaceZeroed(order, orderCapacity, orderCount + kGrowStep, orderCount);
        order[orderCount++] = s;
    }
    orderVersion = Sprite::getListVersion();
    orderValid = true;
}

// Does not advance numQuads: the caller does, or gets the same slot again. A later growth frees
// the array and invalidates the reference.
SpriteQuad& SpritePassStorage::nextQuad() {
    if (numQuads >= quadsCapacity) replaceZeroed(quads, quadsCapacity, numQuads + kGrowStep, numQuads);
    return quads[numQuads];
}

// Old contents are dropped on growth, so this must run before batches are filled. With 250 quads,
// too small arrays become 350 batches and 2100 vertices.
void SpritePassStorage::reserveBatches() {
    if (batchesCapacity < numQuads) replaceZeroed(batches, batchesCapacity, numQuads + kGrowStep, 0);
    if (verticesCapacity < 6 * numQuads)
        replaceZeroed(vertices, verticesCapacity, (numQuads + kGrowStep) * 6, 0);
}
