// The module functions over the one visualizer, and the planet variant.
#include "sources/gameplay/map/base_border.h"

#include "native/core/assert.h"
#include "native/game/effects/fade_affectors.h"
#include "native/graphics/2d/meshsprite.h"
#include "native/graphics/2d/ssi/ssi_sprite_mesh.h"
#include "native/graphics/render/mesh.h"
#include "native/graphics/render/texture.h"
#include "native/graphics/render/vertex_info.h"
#include "sources/gameplay/map/game_lua_object.h"
#include "sources/gameplay/map/map.h"
#include "native/lua/luakivprivate.h"

#include <algorithm>
#include <cmath>

namespace {

// Keeps the one current visualizer behind free functions and implements the planet variant. There
// recreate() asks the script objects which are visible buildings, marks their blocks in mCells and
// builds two meshes through the shared buffer mVertices: index 0 the fill, index 1 the outline.
// show() tints those meshes and either pins them visible or hands them to timed fade sprites. It
// can draw only after recreate() has built both, and it uses the colours and time last given to
// setup().
constexpr uint16_t kFillSpriteFlag = 256;
constexpr float kHalfW = 70.9434f;  // half the diamond of a block, across
constexpr float kHalfH = 41.00629f; // and down
// Half of kHalfW; cornersOf() adds it to the position of a block's first cell to reach the middle
// of the diamond.
constexpr float kCentreShift = 35.4717f;
constexpr float kBand = 8.0f;

StarBaseBorderVisualizatorBase* gBorder = nullptr;
uint32_t gGeneration = 0; // moves on with every create and destroy

math::Vec2 normalize(math::Vec2 v) {
    const float length = std::sqrt(v.x * v.x + v.y * v.y);
    return length > 0.0f ? v / length : v;
}

const math::Vec2 kD1 = normalize(math::Vec2(kHalfW, -kHalfH)); // from L to T
const math::Vec2 kD2 = normalize(math::Vec2(kHalfW, kHalfH));  // from L to B

struct Corners {
    math::Vec2 l, t, r, b;
};

Corners cornersOf(int col, int row) {
    const math::Vec2 p =
        map::cellToPos(math::Vec2(float(2 * col), float(2 * row))) + math::Vec2(kCentreShift, 0.0f);
    return {p + math::Vec2(-kHalfW, 0.0f), p + math::Vec2(0.0f, -kHalfH), p + math::Vec2(kHalfW, 0.0f),
            p + math::Vec2(0.0f, kHalfH)};
}

} // namespace

bool StarBaseBorderVisualizatorBase::blockOf(math::Vec2 cell, int* col, int* row) {
    // Written as a negated range test so that NaN fails too, before the conversion to int. Cell
    // (5.9, 83) gives block (2, 41); a coordinate of 84 is outside.
    if (!(cell.x >= 0.0f && cell.y >= 0.0f && cell.x < float(2 * kBlocks) && cell.y < float(2 * kBlocks)))
        return false;
    *col = int(cell.x) / 2;
    *row = int(cell.y) / 2;
    return true;
}

// Planet variant

StarBaseBorderVisualizator::StarBaseBorderVisualizator()
    : mCells(size_t(kBlocks * kBlocks), 0), mVertices(size_t(kBlocks * kBlocks * 18)) {
    mTexture = Texture::create(Texture::tfRGBA8888, 32, 32, 0xFFFFFFFFu, "starbase_border");
}

StarBaseBorderVisualizator::~StarBaseBorderVisualizator() {
    // The fade sprites go first: they were made from the mesh sprites and have this object as
    // their listener.
    removeFadeSprites();
    destroyMeshes();
    if (mTexture) mTexture->release();
    mTexture = nullptr;
}

void StarBaseBorderVisualizator::setup(float visibleTime, uint32_t fillColor, uint32_t edgeColor) {
    mVisibleTime = visibleTime;
    mColors[0] = fillColor;
    mColors[1] = edgeColor;
}

bool StarBaseBorderVisualizator::isMarked(int col, int row) const {
    // Blocks outside the grid count as unmarked, so a base touching the grid's edge still gets its
    // outline there.
    return col >= 0 && row >= 0 && col < mWidth && row < mHeight && mCells[size_t(row * mWidth + col)] == 1;
}

bool StarBaseBorderVisualizator::isBaseCell(math::Vec2 cell) {
    int col, row;
    return blockOf(cell, &col, &row) && isMarked(col, row);
}

void StarBaseBorderVisualizator::removeFadeSprites() {
    for (GameSprite*& fade : mFadeSprites) {
        if (fade) GameSprite::remove(fade);
        fade = nullptr;
    }
    // A fade removed midway would otherwise leave its mesh showing.
    for (MeshSprite* mesh : mMeshSprites)
        if (mesh) mesh->setVisible(false);
}

void StarBaseBorderVisualizator::destroyMeshes() {
    for (int i = 0; i < 2; ++i) {
        MeshSprite::remove(mMeshSprites[i]);
        mMeshSprites[i] = nullptr;
        mMeshVertices[i] = 0;
    }
}

void StarBaseBorderVisualizator::onGameSpriteFinish(GameSprite*) {
    // Both fades of one show() have the same timing, so the first to finish clears both pointers.
    mFadeSprites[0] = mFadeSprites[1] = nullptr;
}

bool StarBaseBorderVisualizator::addTriangles(const Vertex* six) {
    // Refused as a whole, with mCount unchanged, so the buffer holds complete pairs of triangles.
    if (!KIV_REPORT_MSG(mCount + 6 < mVertices.size(), "0")) return false;
    for (int i = 0; i < 6; ++i)
        mVertices[mCount++] = six[i];
    return true;
}

void StarBaseBorderVisualizator::addBand(math::Vec2 from, math::Vec2 to, math::Vec2 shift, math::Vec2 slide,
                                         float a, float b) {
    // The band's middle line lies outside the edge by shift, and each end slides along the edge by
    // a or b. An unslid end is cut along shift, from 4 to 12 points out for a shift of 8. A slid
    // end is cut along the slanted line from the corner, 1.3 times as long.
    const math::Vec2 s = from + shift + slide * a;
    const math::Vec2 e = to + shift + slide * b;
    const math::Vec2 ns = normalize(s - from) * (a != 0.0f ? 1.3f : 1.0f);
    const math::Vec2 ne = normalize(e - to) * (b != 0.0f ? 1.3f : 1.0f);
    const Vertex six[6] = {{s - ns * 4.0f, {0, 0}}, {s + ns * 4.0f, {1, 0}}, {e - ne * 4.0f, {0, 1}},
                           {e - ne * 4.0f, {0, 1}}, {s + ns * 4.0f, {1, 0}}, {e + ne * 4.0f, {1, 1}}};
    addTriangles(six);
}

void StarBaseBorderVisualizator::addOutlineOf(int col, int row) {
    const Corners k = cornersOf(col, row);
    auto marked = [&](int dc, int dr) { return isMarked(col + dc, row + dr); };
    // Slide at a band's start: a marked diagonal shortens, an open side lengthens.
    auto adjust = [&](bool diagonal, bool orthogonal) {
        // Gives 8 for a marked diagonal, -8 when both are open, and 0 when only the side neighbour
        // is marked, whose own band then continues this one. A lone block's bands on L-B and L-T
        // both start at L - 8 * kD1 - 8 * kD2, so they meet. Callers negate the result for a
        // band's far end, where a positive slide lengthens.
        return diagonal ? kBand : (!orthogonal ? -kBand : 0.0f);
    };
    if (!marked(-1, 0))
        addBand(k.l, k.b, -kD1 * kBand, kD2, adjust(marked(-1, -1), marked(0, -1)),
                -adjust(marked(-1, 1), marked(0, 1)));
    if (!marked(1, 0))
        addBand(k.t, k.r, kD1 * kBand, kD2, adjust(marked(1, -1), marked(0, -1)),
                -adjust(marked(1, 1), marked(0, 1)));
    if (!marked(0, -1))
        addBand(k.l, k.t, -kD2 * kBand, kD1, adjust(marked(-1, -1), marked(-1, 0)),
                -adjust(marked(1, -1), marked(1, 0)));
    if (!marked(0, 1))
        addBand(k.b, k.r, kD2 * kBand, kD1, adjust(marked(-1, 1), marked(-1, 0)),
                -adjust(marked(1, 1), marked(1, 0)));
}

MeshSprite* StarBaseBorderVisualizator::makeMeshSprite(bool fill) {
    Mesh* mesh = Mesh::create(mVertices.data(), mCount, ptTriangles, &gVertexP2T2);
    if (!KIV_REPORT(mesh)) return nullptr;
    MeshSprite* sprite = MeshSprite::create(mesh, mTexture, kLayer, map::getMapSizeInPoints());
    // Drops the local reference before the sprite is checked, so the failure path does not leak
    // the mesh.
    mesh->release();
    if (!KIV_REPORT(sprite)) return nullptr;
    if (fill) sprite->addFlag(kFillSpriteFlag);
    sprite->setVisible(false);
    if (SSISpriteMesh* item = SSISpriteMesh::obtain()) {
        sprite->setShaderInfo(item);
        item->release();
    }
    return sprite;
}

void StarBaseBorderVisualizator::recreate() {
    removeFadeSprites();
    destroyMeshes();
    std::fill(mCells.begin(), mCells.end(), uint8_t(0));
    // The scripts asked may end objects, the map or this border: the objects are taken first,
    // and the walk stops once the border was ended.
    std::vector<luaKiv::ObjectHandle> candidates;
    map::takeGameObjectHandles(&candidates);
    const uint32_t generation = gGeneration;
    const auto ask = [generation](luaKiv::ObjectHandle handle, const char* question, bool* answer) {
        GameLuaObject* object = map::liveObject(handle);
        *answer = object && luaKiv::callLuaObjFunc<bool>(object->getLuaObj(), question);
        // Compares a captured copy with the module's counter and reads no member, since this
        // object may be deleted by now. On false the caller must return at once.
        return gGeneration == generation;
    };
    for (luaKiv::ObjectHandle handle : candidates) {
        bool building = false, hidden = false;
        if (!ask(handle, "isBuilding", &building)) return;
        if (!building) continue;
        if (!ask(handle, "isHidden", &hidden)) return;
        // Resolved again because the isHidden call may have ended the object.
        const GameLuaObject* object = map::liveObject(handle);
        if (hidden || !object) continue;
        const math::Vec2 corner = object->getPosition();
        if (!map::isSaneCoordinate(corner.x) || !map::isSaneCoordinate(corner.y)) continue;
        const int col0 = map::cellIndex(corner.x) / 2, row0 = map::cellIndex(corner.y) / 2;
        // The footprint and its margin, clipped to the blocks of the grid.
        const int half = object->getSize() / 2;
        // A building of size 4 with its corner at cell (10, 20) has its first block at (5, 10) and
        // half = 2, so columns 4 to 7 and rows 9 to 12 are marked: its 2 x 2 blocks and one around
        // them.
        const int rowEnd = std::min(row0 + half, mHeight - 1), colEnd = std::min(col0 + half, mWidth - 1);
        for (int row = std::max(row0 - 1, 0); row <= rowEnd; ++row)
            for (int col = std::max(col0 - 1, 0); col <= colEnd; ++col)
                mCells[size_t(row * mWidth + col)] = 1;
    }
    mCount = 0;
    for (int row = 0; row < mHeight; ++row)
        for (int col = 0; col < mWidth; ++col) {
            if (!isMarked(col, row)) continue;
            const Corners k = cornersOf(col, row);
            const Vertex six[6] = {{k.l, {0, 0}}, {k.t, {1, 0}}, {k.b, {0, 1}},
                                   {k.b, {0, 1}}, {k.t, {1, 0}}, {k.r, {1, 1}}};
            addTriangles(six);
        }
    if (mCount == 0) return;
    // The count is kept here because mCount and the buffer are reused for the outline.
    mMeshVertices[0] = mCount;
    mMeshSprites[0] = makeMeshSprite(true);
    mCount = 0;
    for (int row = 0; row < mHeight; ++row)
        for (int col = 0; col < mWidth; ++col)
            if (isMarked(col, row)) addOutlineOf(col, row);
    mMeshVertices[1] = mCount;
    mMeshSprites[1] = mCount ? makeMeshSprite(false) : nullptr;
    if (mAlwaysVisible) show();
}

void StarBaseBorderVisualizator::show() {
    if (!KIV_REPORT_MSG(mMeshSprites[0] && mMeshSprites[1], "mMeshSprites[0] != 0 && mMeshSprites[1] != 0"))
        return;
    removeFadeSprites();
    const float target[2] = {kFillAlpha, kEdgeAlpha};
    for (int i = 0; i < 2; ++i) {
        MeshSprite* mesh = mMeshSprites[i];
        mesh->setColorARGB(mColors[i]);
        mesh->setVisible(true);
        if (mAlwaysVisible) {
            mesh->setAlpha(target[i]);
            continue;
        }
        GameSprite* fade = GameSprite::createFromSprite(mesh, gsfHideSprite, this, -1);
        // Without a fade nothing would hide this mesh later, so it is not shown at all.
        if (!fade) {
            mesh->setVisible(false);
            continue;
        }
        mFadeSprites[i] = fade;
        const float a = target[i];
        // With a visible time of 2 the alpha rises until 0.25, holds until 2.25 and is back at 0
        // by 2.5; the fill peaks at 0.15.
        fade->addAffector(new AlphaAffector(0.0f, 0.25f, 0.0f, a));
        fade->addAffector(new AlphaAffector(0.25f, 0.25f + mVisibleTime, a, a));
        fade->addAffector(new AlphaAffector(0.25f + mVisibleTime, 0.5f + mVisibleTime, a, 0.0f));
    }
}

void StarBaseBorderVisualizator::hide() {
    // Does nothing while always visible. Changing that flag redraws nothing by itself; the next
    // show(), hide() or recreate() acts on it.
    if (!mAlwaysVisible) removeFadeSprites();
}

// Module

namespace starbase_border {

void create(bool space) {
    destroy();
    ++gGeneration;
    gBorder = space ? static_cast<StarBaseBorderVisualizatorBase*>(new StarBaseBorderVisualizatorSpace())
                    : new StarBaseBorderVisualizator();
    // Until the first recreate() either variant answers false for every cell.
    map::setBaseCellTest(&isBaseCell);
}

void destroy() {
    if (!gBorder) return;
    map::setBaseCellTest(nullptr);
    // Moved on before the delete, so a recreate() still walking its objects can tell that its
    // border is gone.
    ++gGeneration;
    delete gBorder;
    gBorder = nullptr;
}

StarBaseBorderVisualizatorBase* get() {
    return gBorder;
}

void setup(float visibleTime, uint32_t fillColor, uint32_t edgeColor) {
    // This test also guards the cast below: the space variant ignores every setup, so only the
    // planet variant gets there.
    if (!gBorder || gBorder->isSetupIgnored(fillColor, edgeColor)) return;
    static_cast<StarBaseBorderVisualizator*>(gBorder)->setup(visibleTime, fillColor, edgeColor);
}

void show() {
    if (gBorder) gBorder->show();
}

void hide() {
    if (gBorder) gBorder->hide();
}

void recreate() {
    if (gBorder) gBorder->recreate();
}

bool isBaseCell(math::Vec2 cell) {
    return gBorder && gBorder->isBaseCell(cell);
}

void setAlwaysVisible(bool visible) {
    if (gBorder) gBorder->setAlwaysVisible(visible);
}

} // namespace starbase_border
