// The per-pass storage of the renderer's sprite drawing: the sprite list as an array (read ahead
// while the passes walk it), one screen quad per visible sprite, the
// draw calls (batches) they are merged into, the shared vertex array and the 100 x 75 screen grid
// that tells which batch last claimed each place. The arrays grow in steps of 100 quads and are
// never shrunk, so a frame allocates nothing once they are large enough.
#pragma once

#include "native/graphics/2d/sprite_vertex.h"

#include <cstdint>

class Entity;
class MeshSprite;
class Sprite;
class SpriteShaderInfo;
class Texture;

struct RenderBatch;

// What batching reads comes first, in one cache line; the vertices follow for the copy into the
// batches.
struct SpriteQuad {
    Sprite* sprite;
    Texture* texture;
    // Copied from the sprite by the visibility walk, so batching reads the quads alone.
    SpriteShaderInfo* shaderInfo;
    Entity* entities;
    RenderBatch* batch;
    int32_t layer;
    uint16_t flags;
    bool mesh;
    glm::vec2 screenMin, screenMax; // relative to the view, 0..1 on screen
    glm::vec2 boundsMin, boundsMax; // pixels
    SpriteVertex vertices[4];       // top-left, top-right, bottom-left, bottom-right
};

struct RenderBatch {
    SpriteVertex* vertices; // the batch's range of the shared array; null for entity batches
    uint32_t capacity;      // 6 per quad assigned
    uint32_t numVerts;
    Texture* texture;
    bool open; // later quads may still join
    bool nearestMin, nearestMag;
    bool additive;
    int16_t kind; // 0 sprite quads, 1 one mesh sprite
    MeshSprite* meshSprite;
    Entity* entities;
    SpriteShaderInfo* shaderInfo;
};

constexpr int kBatchGridColumns = 100;
constexpr int kBatchGridRows = 75;

struct SpritePassStorage {
    SpritePassStorage() = default;
    SpritePassStorage(const SpritePassStorage&) = delete;
    SpritePassStorage& operator=(const SpritePassStorage&) = delete;
    ~SpritePassStorage();

    Sprite** order = nullptr; // the sprite list from the first, as of orderVersion
    uint32_t orderCapacity = 0;
    uint32_t orderCount = 0;
    uint32_t orderVersion = 0;
    bool orderValid = false;
    SpriteQuad* quads = nullptr;
    uint32_t quadsCapacity = 0;
    uint32_t numQuads = 0;
    RenderBatch* batches = nullptr;
    uint32_t batchesCapacity = 0;
    uint32_t batchBufferPos = 0;
    SpriteVertex* vertices = nullptr;
    uint32_t verticesCapacity = 0;
    uint32_t vertexBufferPos = 0;
    RenderBatch* grid[kBatchGridRows][kBatchGridColumns] = {};
    int lastBatchCounts[2] = {0, 0};  // batches drawn by each pass of the last frame
    int lastSpriteCounts[2] = {0, 0}; // sprite quads drawn by each pass of the last frame

    void updateOrder();     // walks the list again only when it changed since the last walk
    SpriteQuad& nextQuad(); // grows by 100 when full
    void reserveBatches();  // room for one batch and six vertices per quad
};
