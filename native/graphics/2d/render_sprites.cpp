// The renderer's sprite passes: visibility and clipping, batching on the screen grid, and the
// drawing of the batches.
#include "native/core/log.h"
#include "native/graphics/2d/internal/static_batching.h"
#include "native/graphics/2d/meshsprite.h"
#include "native/graphics/2d/sprite.h"
#include "native/graphics/2d/sprite_shader_info.h"
#include "native/graphics/material.h"
#include "native/graphics/render.h"
#include "native/graphics/render/mesh.h"
#include "native/graphics/render/texture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

namespace {

bool gMissingItemLogged = false;

constexpr uint32_t kReadAhead = 8; // sprites fetched ahead of the visibility walk

// Whether the sprite is worth a quad: shown, not transparent, not collapsed, inside the layer
// thresholds and not drawn by a static batch (one opted in without a batch, whose mesh could not
// be made or is not built yet, draws itself).
bool isDrawable(const Sprite& s, int minLayer, int maxLayer) {
    // The layer limits are inclusive. A scale is refused only at exactly 0; a negative one passes
    // and mirrors the picture.
    const static_batching::SpriteInfo* info = s.getStaticBatchInfo();
    return s.isVisible() && s.getAlpha() > 0.0f && s.getScale().x != 0.0f && s.getScale().y != 0.0f &&
           s.getSize().x != 0.0f && s.getSize().y != 0.0f && minLayer <= s.getLayer() &&
           s.getLayer() <= maxLayer && !(info && info->batch);
}

// Nothing resets the flag, so the error is logged once per run instead of once per sprite and
// frame.
bool hasShaderItem(const Sprite& s) {
    if (s.getShaderInfo()) return true;
    if (!gMissingItemLogged) {
        KIV_LOG_ERROR("A sprite without a shader item is not drawn (its shader did not load)\n");
        gMissingItemLogged = true;
    }
    return false;
}

// A closed batch keeps its quads and its place in the draw order but takes no more. With the index
// at -1, the next quad of this texture opens a new batch.
void closeBatch(RenderBatch& batch) {
    batch.open = false;
    batch.texture->setBatchIndex(-1);
}

// Maps a screen coordinate of 0 to 1 to a cell from 0 to last; values outside the screen fall into
// the edge cells. With last = 15, 0.5 gives int(7.5) = 7.
int gridCell(float value, int last) {
    return std::clamp(int(value * float(last)), 0, last);
}

} // namespace

// Fills the quad list that drawSprites sorts into batches and drawBatches then draws, so it has to
// run before both. Each visible sprite leaves one quad with its bounds, texture and screen
// rectangle.
void Render::updateSprVisibility(int fromLayer, int toLayer, const glm::vec2& view) {
    SpritePassStorage& st = mSpritePasses;
    const float w = float(mViewportWidth), h = float(mViewportHeight);
    const glm::vec2 viewMin(view.x - 0.5f * w, view.y - 0.5f * h);
    const glm::vec2 viewMax = viewMin + glm::vec2(w, h);
    // Half the viewport is rounded down here, unlike in viewMin: at a width of 1001 this is view.x
    // - 500, and viewMin.x is view.x - 500.5.
    const glm::vec2 topLeft(view.x - float(mViewportWidth / 2), view.y - float(mViewportHeight / 2));
    Texture::resetFrameStats();
    // Cells must start as null, meaning that no batch covers them yet; drawSprites compares the
    // pointers it finds here.
    std::memset(static_cast<void*>(st.grid), 0, sizeof(st.grid));
    st.numQuads = 0;
    const bool clipping = !mClipRects.empty();
    st.updateOrder();
    // A sorted list is walked from its first sprite of fromLayer on; an empty range walks nothing.
    uint32_t first = 0;
    // The binary search is valid only on a list sorted by layer. With layers 0, 0, 3, 5 and
    // fromLayer 3 it starts at index 2. While a sprite is still unsorted the walk starts at 0 and
    // passes over lower layers singly.
    if (fromLayer > toLayer)
        first = st.orderCount;
    else if (Sprite::getNumUnsorted() == 0)
        first = uint32_t(
            std::partition_point(st.order, st.order + st.orderCount,
                                 [fromLayer](const Sprite* s) { return s->getLayer() < fromLayer; }) -
            st.order);
    for (uint32_t i = first; i < st.orderCount; ++i) {
        // The list order is scattered in memory: fetch the sprites a few places ahead.
        if (i + kReadAhead < st.orderCount) {
            const char* ahead = reinterpret_cast<const char*>(st.order[i + kReadAhead]);
            for (size_t line = 0; line < sizeof(Sprite); line += 64)
                __builtin_prefetch(ahead + line);
        }
        Sprite* s = st.order[i];
        if (s->getLayer() < fromLayer) continue;
        if (s->getLayer() > toLayer) break;
        // The slot counts only once numQuads is raised at the end of the loop body; a sprite found
        // not visible leaves nothing behind for the later passes.
        SpriteQuad& q = st.nextQuad();
        bool visible = false;
        // The bounds stay in locals: read back from the quad just written, they would wait for its
        // memory.
        glm::vec2 lo(0.0f), hi(0.0f);
        if (isDrawable(*s, mMinLayer, mMaxLayer) && hasShaderItem(*s)) {
            const float scale = getLayerScale(s->getLayer());
            const glm::vec2 half = s->getSize() * 0.5f;
            glm::vec2 p = s->getCenterPosition();
            // The offset is added before the layer scale is applied. With scale 2, p = 10 and half
            // = 5, the bounds below run from 10 to 30.
            p += s->hasFlag(sfScreenSpace) ? topLeft / mContentScale : mWorldOffset;
            Texture* texture = nullptr;
            const bool mesh = s->isMeshSprite();
            if (mesh) {
                texture = static_cast<MeshSprite*>(s)->getTexture();
                // A mesh's bounds come from the size alone, without the sprite's own scale or
                // angle, so the size has to cover everything the mesh draws.
                lo = scale * (p - half);
                hi = scale * (p + half);
            } else if (s->getMaterial()) {
                texture = s->getMaterial()->getTexture();
                buildSpriteQuad(*s, p, scale, q.vertices, lo, hi);
            }
            q.boundsMin = lo;
            q.boundsMax = hi;
            visible =
                texture && !(lo.x > viewMax.x || lo.y > viewMax.y || viewMin.x > hi.x || viewMin.y > hi.y);
            if (visible) {
                // No reference is taken here: the sprite, texture and shader item must stay alive
                // until drawBatches has drawn the quad.
                q.sprite = s;
                q.texture = texture;
                q.layer = s->getLayer();
                q.mesh = mesh;
                q.flags = s->getFlags();
                q.entities = s->getAttachedEntities();
                q.shaderInfo = s->getShaderInfo();
                if (clipping && !mesh) {
                    // A cut shrinks the quad's bounds, so they are read back: the screen rectangle
                    // below, and with it the grid cells, must match what is left.
                    visible = clipQuad(q, s->getLayer(), view);
                    lo = q.boundsMin;
                    hi = q.boundsMax;
                }
            }
        }
        // The renderer's own mark, set only when it changes: no static batch change.
        if (s->hasFlag(sfOnScreen) != visible) s->FlagSet::setFlag(sfOnScreen, visible);
        if (!visible) continue;
        q.batch = nullptr;
        // The uses are counted for the whole walk before batching starts, because drawSprites
        // leaves a batch open only when its texture has more than one.
        q.texture->addUse();
        // Stored as a fraction of the viewport: 200 units right of topLeft in a width of 800 gives
        // 0.25.
        q.screenMin = (lo - topLeft) / glm::vec2(w, h);
        q.screenMax = (hi - topLeft) / glm::vec2(w, h);
        ++st.numQuads;
    }
    st.batchBufferPos = 0;
    // Reserved once numQuads is known, as a quad opens at most one batch in drawSprites. The grid
    // and the quads hold pointers into this array, so it must not move while batches are being
    // opened.
    st.reserveBatches();
    st.vertexBufferPos = 0;
}

// Applies the clip rects of the quad's layer one after another, so the result is their
// intersection. Returns false when less than 0.5 is left in width or height. A rotated sprite is
// kept whole, since the cut works on edges parallel to the axes.
bool Render::clipQuad(SpriteQuad& quad, int layer, const glm::vec2& view) {
    for (const ClipRect& clip : mClipRects) {
        if (layer < clip.fromLayer || layer > clip.toLayer) continue;
        if (quad.sprite->getAngle() != 0.0f) return true;
        glm::vec2 rPos(clip.rect.x, clip.rect.y);
        const glm::vec2 rSize(clip.rect.w, clip.rect.h);
        if (clip.inScreenSpace)
            rPos += glm::vec2(view.x - 0.5f * float(mViewportWidth), view.y - 0.5f * float(mViewportHeight));
        const glm::vec2 b = quad.boundsMin;
        const glm::vec2 bSize = quad.boundsMax - quad.boundsMin;
        // Both ends are clamped into the rect. Bounds 10 to 50 against 20 to 40 give c = 20 and a
        // size of 20; bounds 50 to 60 both clamp to 40 and give size 0.
        const glm::vec2 c = glm::clamp(b, rPos, rPos + rSize);
        const glm::vec2 cSize = glm::clamp(b + bSize, rPos, rPos + rSize) - c;
        if (cSize == bSize) continue;
        if (cSize.x < 0.5f || cSize.y < 0.5f) return false;
        // Texture coordinates follow the cut edges along the quad's own direction, so a quad
        // mirrored by a negative scale keeps its picture.
        SpriteVertex* v = quad.vertices;
        // Texture change per unit of x, from vertex 0 to its horizontal neighbour 1; vertex 2
        // serves for y. With u going 0 to 1 over 100 units it is 0.01, so cutting 25 units off the
        // left raises u by 0.25. A zero extent gives 0 instead of a division by zero.
        const float dudx = v[1].x != v[0].x ? (v[1].u - v[0].u) / (v[1].x - v[0].x) : 0.0f;
        const float dvdy = v[2].y != v[0].y ? (v[2].v - v[0].v) / (v[2].y - v[0].y) : 0.0f;
        for (int i = 0; i < 4; ++i) {
            const float x = std::clamp(v[i].x, c.x, c.x + cSize.x);
            const float y = std::clamp(v[i].y, c.y, c.y + cSize.y);
            // The coordinates must be shifted before x and y are overwritten, since the shift is
            // measured from the old position.
            v[i].u += (x - v[i].x) * dudx;
            v[i].v += (y - v[i].y) * dvdy;
            v[i].x = x;
            v[i].y = y;
        }
        quad.boundsMin = c;
        quad.boundsMax = c + cSize;
    }
    return true;
}

// Assigns the quads of the layer range to batches and returns how many there were; nothing is
// drawn yet. Each grid cell remembers the last batch that touched it, which tells whether a quad
// can still join an earlier batch without slipping beneath something drawn after it.
int Render::drawSprites(int fromLayer, int toLayer, const glm::vec2&) {
    if (toLayer < fromLayer) return 0;
    SpritePassStorage& st = mSpritePasses;
    int count = 0;
    for (uint32_t i = 0; i < st.numQuads; ++i) {
        SpriteQuad& q = st.quads[i];
        // The quad holds what batching reads of its sprite (marked on screen by the same walk).
        if (q.layer > toLayer) break;
        if (q.layer < fromLayer) continue;
        ++count;
        Texture* x = q.texture;
        int idx = x->getBatchIndex();
        if (!KIV_ASSERT_MSG(idx < 0 || idx <= int(st.batchBufferPos),
                            "textureUseId < 0 || textureUseId <= mBatchBufferPos"))
            idx = -1;
        int cx0 = gridCell(q.screenMin.x, kBatchGridColumns - 1),
            cx1 = gridCell(q.screenMax.x, kBatchGridColumns - 1);
        int cy0 = gridCell(q.screenMin.y, kBatchGridRows - 1),
            cy1 = gridCell(q.screenMax.y, kBatchGridRows - 1);
        if (cx0 > cx1) std::swap(cx0, cx1);
        if (cy0 > cy1) std::swap(cy0, cy1);
        const bool additive = (q.flags & sfAdditive) != 0;
        const bool nearestMin = (q.flags & sfNearestFiltering) != 0;
        // The NoShake flag changes magnification alone, and only while the view is not shaking.
        // The result is part of what must match for a quad to join a batch.
        const bool nearestMag = nearestMin || ((q.flags & sfNearestFilteringNoShake) && !mShaking);
        SpriteShaderInfo* si = q.shaderInfo;
        if (idx >= 0) {
            RenderBatch* b = &st.batches[idx];
            KIV_ASSERT_MSG(b->open, "batchToAdd->open");
            if (!q.mesh && b->open && b->additive == additive && b->nearestMin == nearestMin &&
                b->nearestMag == nearestMag && b->shaderInfo->isEqual(si)) {
                // The cells are claimed up to the first one that a later batch holds (an empty
                // cell, null, orders below every batch); both batches then close.
                RenderBatch* later = nullptr;
                for (int cy = cy0; cy <= cy1 && !later; ++cy) {
                    RenderBatch** row = st.grid[cy];
                    for (int cx = cx0; cx <= cx1; ++cx) {
                        // Batches lie in one array in draw order, so a higher address is drawn
                        // later. Say batch 0 has texture A and batch 1, texture B, covers the same
                        // cell: a further A quad there finds batch 1, and joining batch 0 would
                        // put it underneath. It opens batch 2 instead.
                        if (std::greater<RenderBatch*>()(row[cx], b)) {
                            later = row[cx];
                            break;
                        }
                        row[cx] = b;
                    }
                }
                // Cells already claimed for b need no undoing, as the new batch opened below takes
                // the quad's whole rectangle.
                if (later) {
                    closeBatch(*later);
                    closeBatch(*b);
                }
                if (b->open) {
                    b->capacity += 6;
                    q.batch = b;
                } else {
                    idx = -1;
                }
            } else {
                idx = -1;
                // Clearing the flag is enough: the texture's index is pointed at the new batch
                // just below.
                b->open = false;
            }
        }
        // A quad with attached entities goes on even if it could have joined, because the entity
        // chain needs a batch of its own at this place in the order.
        if (idx >= 0 && !q.entities) continue;
        RenderBatch& n = st.batches[st.batchBufferPos];
        x->setBatchIndex(int(st.batchBufferPos));
        ++st.batchBufferPos;
        n = RenderBatch{};
        // With a single use in this walk no other quad could join, so the batch starts closed.
        n.open = x->getUseCount() > 1;
        n.texture = x;
        n.additive = additive;
        n.nearestMin = nearestMin;
        n.nearestMag = nearestMag;
        n.shaderInfo = si;
        n.entities = q.entities;
        // The newest batch is last in the draw order, so it may take its cells whatever they held.
        for (int cy = cy0; cy <= cy1; ++cy)
            for (int cx = cx0; cx <= cx1; ++cx)
                st.grid[cy][cx] = &n;
        n.capacity = 6;
        q.batch = &n;
        // Mesh sprites and entity batches take no later quads: an entity batch draws none.
        if (q.mesh || n.entities) {
            n.open = false;
            x->setBatchIndex(-1);
        }
        if (q.mesh) {
            // Kind 1 makes drawBatches skip the vertex copy and draw the sprite's mesh.
            n.meshSprite = static_cast<MeshSprite*>(q.sprite);
            n.kind = 1;
        }
    }
    return count;
}

// Works in three walks: each batch gets its part of the shared vertex buffer, the quads are copied
// in, and the batches are drawn in the order they were opened. The count returned includes entity
// batches and skipped ones.
int Render::drawBatches() {
    SpritePassStorage& st = mSpritePasses;
    setBlendMode(bmAlpha); // each pass starts in the alpha blend, an empty one too
    if (st.batchBufferPos == 0) return 0;
    for (uint32_t i = 0; i < st.batchBufferPos; ++i) {
        RenderBatch& batch = st.batches[i];
        if (batch.entities) continue;
        // Parts follow one another by capacity: capacities 12, 6 and 18 start at 0, 12 and 18.
        // Entity batches get no part.
        batch.vertices = st.vertices + st.vertexBufferPos;
        st.vertexBufferPos += batch.capacity;
        KIV_ASSERT_MSG(st.vertexBufferPos <= st.verticesCapacity && batch.numVerts == 0,
                       "mBatchVertexBufferPos <= mBatchVertexBufferCapacity && batch.numVerts == 0");
    }
    // Quads of one batch mostly follow each other: a run keeps its write position in locals and
    // stores the batch's count when it ends.
    RenderBatch* run = nullptr;
    SpriteVertex* out = nullptr;
    SpriteVertex* end = nullptr;
    for (uint32_t i = 0; i < st.numQuads; ++i) {
        const SpriteQuad& q = st.quads[i];
        RenderBatch* batch = q.batch;
        if (!batch || q.entities) continue;
        if (batch != run) {
            if (run) run->numVerts = uint32_t(out - run->vertices);
            run = nullptr;
            if (!batch->vertices || batch->kind == 1) continue;
            run = batch;
            // A batch met again after another run goes on behind the vertices it already has; this
            // is why the count is stored when a run ends.
            out = batch->vertices + batch->numVerts;
            end = batch->vertices + batch->capacity;
        }
        if (!KIV_ASSERT_MSG(end - out >= 6, "batch.numVerts + 6 <= batch.capacity")) continue;
        const SpriteVertex* v = q.vertices;
        // Four corners become two triangles, 0-1-2 and 2-1-3, sharing the edge between 1 and 2.
        out[0] = v[0];
        out[1] = v[1];
        out[2] = v[2];
        out[3] = v[2];
        out[4] = v[1];
        out[5] = v[3];
        out += 6;
    }
    if (run) run->numVerts = uint32_t(out - run->vertices);
    setMesh(nullptr);
    glm::mat4 p2, p3, v3;
    mCamera2D.getViewProjection(p2);
    mCamera3D.getOrthoProjection(p3);
    mCamera3D.getView(v3);
    update3DLayerScale(mSplitLayer);
    for (uint32_t i = 0; i < st.batchBufferPos; ++i) {
        RenderBatch& batch = st.batches[i];
        if (batch.entities) {
            // The chain is drawn here with the 3-D camera's matrices, between the sprite batches
            // before and after it.
            drawEntityChain(batch.entities, p3, v3);
            continue;
        }
        Mesh* mesh = batch.kind == 1 ? batch.meshSprite->getMesh() : nullptr;
        if (batch.kind == 1 && !mesh) continue;
        if (mesh) setMesh(mesh);
        setTexture(batch.texture, 0);
        setTextureFilter(batch.nearestMin ? 1 : 0, batch.nearestMag ? 1 : 0);
        setBlendMode(batch.additive ? bmAdditive : bmAlpha);
        if (mesh) {
            batch.shaderInfo->apply(batch.meshSprite, &p2, nullptr);
            mesh->draw();
            // Mesh and shader are unset so that a following batch of plain vertices does not start
            // with them.
            setMesh(nullptr);
            setShader(nullptr, nullptr);
            continue;
        }
        // Merged quads have no single sprite to hand to the shader item, hence the null below; an
        // item other than these two leaves the batch undrawn.
        const int uid = batch.shaderInfo->getUID();
        if (!KIV_ASSERT_MSG(uid == SpriteShaderInfo::SSI_SPRITE_DEFAULT ||
                                uid == SpriteShaderInfo::SSI_SPRITE_COLOR_MATRIX,
                            "batch.shaderInfo->getUID() == SpriteShaderInfo::SSI_SPRITE_DEFAULT || "
                            "batch.shaderInfo->getUID() == SpriteShaderInfo::SSI_SPRITE_COLOR_MATRIX"))
            continue;
        batch.shaderInfo->apply(nullptr, &p2, batch.vertices);
        Mesh::drawVertices(batch.vertices, batch.numVerts, ptTriangles);
    }
    const int n = int(st.batchBufferPos);
    st.batchBufferPos = 0;
    return n;
}
