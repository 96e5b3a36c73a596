#include "native/graphics/2d/internal/static_batching.h"

#include "native/core/event.h"
#include "native/core/log.h"
#include "native/graphics/2d/meshsprite.h"
#include "native/graphics/2d/sprite_shader_info.h"
#include "native/graphics/2d/sprite_vertex.h"
#include "native/graphics/2d/ssi/ssi_sprite_batching.h"
#include "native/graphics/material.h"
#include "native/graphics/render.h"
#include "native/graphics/render/mesh.h"

#include <algorithm>
#include <compare>
#include <map>
#include <utility>
#include <vector>

namespace static_batching {

// What canBatch compares besides the layer.
struct BatchKey {
    const Texture* texture;
    uint16_t flags;
    bool mesh;
    auto operator<=>(const BatchKey&) const = default;
};

struct Layer;

// The entries of one layer with one batch key stand side by side; a layer's groups stand side by
// side too, so an entry is placed by two lookups, without a walk of the order.
struct Group {
    BatchKey key;
    Layer* layer;
    SpriteInfo* first;
    SpriteInfo* last;
    int count;
};

struct Layer {
    int layer;
    SpriteInfo* first;
    SpriteInfo* last;
    int count;
    std::map<BatchKey, Group> groups;
};

namespace {

constexpr uint16_t kKeyFlags = sfAdditive | sfNearestFiltering | sfNearestFilteringNoShake;

SpriteInfo* gFirst = nullptr;
SpriteInfo* gLast = nullptr;
int gNumInfos = 0;
bool gNeedsRebuild = false;
bool gOutOfMeshes = false; // a run went without a mesh at the last rebuild, and it was told
std::vector<StaticBatch*> gBatches;
std::map<int, Layer> gLayers;

void onEvent(uint8_t, void*) {
    rebuild();
}

Texture* textureOf(const Sprite& sprite) {
    return sprite.getMaterial() ? sprite.getMaterial()->getTexture() : nullptr;
}

BatchKey keyOf(const Sprite& sprite) {
    return BatchKey{textureOf(sprite), uint16_t(sprite.getFlags() & kKeyFlags), sprite.isMeshSprite()};
}

void markBatch(SpriteInfo* info) {
    if (info && info->batch) info->batch->dirty = true;
}

// Removes the entry from its run in first..last, of count entries before.
void leaveRun(SpriteInfo* info, SpriteInfo*& first, SpriteInfo*& last, int count) {
    if (first == info) first = count > 1 ? info->next : nullptr;
    if (last == info) last = count > 1 ? info->prev : nullptr;
}

void unlink(SpriteInfo* info) {
    if (Group* group = info->group) {
        Layer* layer = group->layer;
        leaveRun(info, group->first, group->last, group->count--);
        leaveRun(info, layer->first, layer->last, layer->count--);
        if (!group->count) layer->groups.erase(group->key);
        if (!layer->count) gLayers.erase(layer->layer);
        info->group = nullptr;
    }
    if (info->prev)
        info->prev->next = info->next;
    else
        gFirst = info->next;
    if (info->next)
        info->next->prev = info->prev;
    else
        gLast = info->prev;
    info->next = info->prev = nullptr;
    --gNumInfos;
}

void linkBefore(SpriteInfo* info, SpriteInfo* before) { // null: append
    info->next = before;
    info->prev = before ? before->prev : gLast;
    if (info->prev)
        info->prev->next = info;
    else
        gFirst = info;
    if (before)
        before->prev = info;
    else
        gLast = info;
}

// In layer order; within its layer before the first entry it can share a batch with, or first
// of the layer when there is none.
void insert(SpriteInfo* info) {
    const int layerNumber = info->sprite->getLayer();
    const BatchKey key = keyOf(*info->sprite);
    const auto [layerAt, newLayer] =
        gLayers.try_emplace(layerNumber, Layer{layerNumber, nullptr, nullptr, 0, {}});
    Layer& layer = layerAt->second;
    const auto [groupAt, newGroup] = layer.groups.try_emplace(key, Group{key, &layer, nullptr, nullptr, 0});
    Group& group = groupAt->second;
    SpriteInfo* before = newGroup ? layer.first : group.first;
    if (newLayer) {
        const auto above = std::next(layerAt);
        before = above != gLayers.end() ? above->second.first : nullptr;
    }
    linkBefore(info, before);
    if (newLayer || before == layer.first) layer.first = info;
    if (newLayer) layer.last = info;
    if (newGroup) group.last = info;
    group.first = info;
    ++layer.count;
    ++group.count;
    info->group = &group;
    markBatch(info->next);
    markBatch(info->prev);
    ++gNumInfos;
}

bool isIncluded(const Sprite& s) {
    const SpriteShaderInfo* item = s.getShaderInfo();
    return s.isVisible() && s.getAlpha() != 0.0f && s.getSize().x != 0.0f && s.getSize().y != 0.0f &&
           s.getScale().x != 0.0f && s.getScale().y != 0.0f && s.getMaterial() && item &&
           item->getUID() == SpriteShaderInfo::SSI_SPRITE_DEFAULT;
}

// A run left unbatched while the renderer's meshes are all taken: told once until every run has
// its batch again. Not asking spares the run's vertices and the registry's line, on every frame
// with a change, for each run past the meshes.
bool noMesh(int count) {
    if (!std::exchange(gOutOfMeshes, true))
        KIV_LOG_ERROR("Couldn't build a static batch of %d sprites: no mesh!\n", count);
    return false;
}

// False when the run waits for a mesh to be freed.
bool buildBatch(SpriteInfo* start, SpriteInfo* end, int count) {
    if (count <= 0) return true;
    if (Mesh::getNumMeshes() >= kMaxMeshes) return noMesh(count);
    const uint32_t maxNumVerts = uint32_t(count) * 6;
    std::vector<SpriteVertex> vertices;
    vertices.reserve(maxNumVerts);
    glm::vec2 min(1e7f, 1e7f), max(-1e7f, -1e7f);
    for (SpriteInfo* node = start;; node = node->prev) {
        if (node->included) {
            const Sprite& s = *node->sprite;
            SpriteVertex q[4];
            buildSpriteQuad(s, s.getCenterPosition(), 1.0f, q);
            if (!KIV_ASSERT_MSG(vertices.size() + 6 <= maxNumVerts, "numVerts + 6 <= maxNumVerts")) break;
            for (int i : {0, 1, 2, 3, 1, 2})
                vertices.push_back(q[i]);
            // All four corners: a turned or mirrored quad has its extremes at any of them.
            for (const SpriteVertex& v : q) {
                min = glm::min(min, glm::vec2(v.x, v.y));
                max = glm::max(max, glm::vec2(v.x, v.y));
            }
        }
        if (node == end || !node->prev) break;
    }
    KIV_ASSERT_MSG(vertices.size() == maxNumVerts, "numVerts == maxNumVerts");
    // The mesh is kept relative to the bounds' corner, where the mesh sprite is placed, so its
    // position and size are the batch's bounds wherever the sprites lie.
    for (SpriteVertex& v : vertices) {
        v.x -= min.x;
        v.y -= min.y;
    }
    Mesh* mesh = Mesh::create(vertices.data(), uint32_t(vertices.size()), ptTriangles, &gVertexP2T2C4);
    if (!mesh || mesh->getError() != meNone) {
        safeRelease(mesh);
        // The resource loader's worker may have taken the last mesh meanwhile.
        if (!mesh && Mesh::getNumMeshes() >= kMaxMeshes) return noMesh(count);
        KIV_LOG_ERROR("Couldn't build a static batch of %d sprites: no mesh!\n", count);
        return true;
    }
    auto* batch = new StaticBatch{false, nullptr, 0};
    batch->meshSprite =
        MeshSprite::create(mesh, textureOf(*start->sprite), start->sprite->getLayer(), max - min);
    batch->meshSprite->setPosition(min);
    mesh->release();
    batch->meshSprite->setOwner(batch);
    if (SSISpriteBatching* item = SSISpriteBatching::obtain()) {
        batch->meshSprite->setShaderInfo(item);
        item->release();
    }
    for (SpriteInfo* node = start;; node = node->prev) {
        if (node->included) {
            node->batch = batch;
            ++batch->numSprites;
        }
        if (node == end || !node->prev) break;
    }
    gBatches.push_back(batch);
    return true;
}

void freeBatch(StaticBatch* batch) {
    MeshSprite::remove(batch->meshSprite);
    delete batch;
}

} // namespace

bool canBatch(const Sprite& a, const Sprite& b) {
    return textureOf(a) == textureOf(b) && a.getLayer() == b.getLayer() &&
           a.isMeshSprite() == b.isMeshSprite() && (a.getFlags() & kKeyFlags) == (b.getFlags() & kKeyFlags);
}

void init() {
    gFirst = gLast = nullptr;
    gLayers.clear();
    gNumInfos = 0;
    gNeedsRebuild = false;
    gOutOfMeshes = false;
    event::registerCallback(EVENT_FRAME_BEGIN, &onEvent);
    event::registerCallback(EVENT_APP_SHUTDOWN, &onEvent);
}

void shutdown() {
    event::unregisterCallback(EVENT_FRAME_BEGIN, &onEvent);
    event::unregisterCallback(EVENT_APP_SHUTDOWN, &onEvent);
    gNeedsRebuild = false;
    while (gLast) {
        SpriteInfo* info = gLast;
        unlink(info);
        delete info;
    }
    for (StaticBatch* batch : gBatches)
        freeBatch(batch);
    gBatches.clear();
}

SpriteInfo* addSprite(Sprite* sprite) {
    if (!KIV_ASSERT(sprite)) return nullptr;
    auto* info = new SpriteInfo{sprite, nullptr, false, nullptr, nullptr, nullptr};
    insert(info);
    gNeedsRebuild = true;
    return info;
}

void removeSprite(SpriteInfo* info) {
    if (!KIV_ASSERT(info)) return;
    markBatch(info);
    unlink(info);
    delete info;
    gNeedsRebuild = true;
}

void markDirty(SpriteInfo* info) {
    if (!KIV_ASSERT(info)) return;
    markBatch(info);
    gNeedsRebuild = true;
}

void updateLayer(SpriteInfo* info) {
    markDirty(info);
    if (!info) return;
    unlink(info);
    insert(info);
}

void updateKey(SpriteInfo* info) {
    if (!KIV_ASSERT(info)) return;
    if (info->group && info->group->key == keyOf(*info->sprite)) return;
    updateLayer(info);
}

void rebuild() {
    if (!gNeedsRebuild) return;
    for (SpriteInfo* node = gLast; node; node = node->prev) {
        if (node->batch) continue;
        if (node->next && node->next->batch && canBatch(*node->sprite, *node->next->sprite))
            markBatch(node->next);
        if (node->prev && node->prev->batch && canBatch(*node->sprite, *node->prev->sprite))
            markBatch(node->prev);
    }
    for (SpriteInfo* node = gLast; node; node = node->prev)
        if (node->batch && node->batch->dirty) node->batch = nullptr;
    for (size_t i = 0; i < gBatches.size();) {
        if (gBatches[i]->dirty) {
            freeBatch(gBatches[i]);
            gBatches.erase(gBatches.begin() + long(i));
        } else {
            ++i;
        }
    }
    SpriteInfo* start = nullptr;
    SpriteInfo* end = nullptr;
    int count = 0;
    bool built = true;
    for (SpriteInfo* node = gLast; node;) {
        SpriteInfo* next = node->prev;
        if (!node->batch || start) {
            node->included = isIncluded(*node->sprite);
            if (start && (node->batch || !canBatch(*start->sprite, *node->sprite))) {
                built = buildBatch(start, end, count) && built;
                start = nullptr;
                count = 0;
                if (!node->batch) next = node; // visited again, now without a run
            } else if (start) {
                end = node;
                if (node->included) ++count;
            } else if (node->included) {
                start = end = node;
                count = 1;
            }
        }
        node = next;
    }
    if (start) built = buildBatch(start, end, count) && built;
    if (built) gOutOfMeshes = false;
    gNeedsRebuild = false;
}

int getNumBatches() {
    return int(gBatches.size());
}

int getNumInfos() {
    return gNumInfos;
}

StaticBatch* getBatch(int index) {
    return index >= 0 && index < int(gBatches.size()) ? gBatches[size_t(index)] : nullptr;
}

SpriteInfo* getFirst() {
    return gFirst;
}

} // namespace static_batching
