/*
 * Draws a background cut into up to nine sprites and fits them to the owner element's rectangle.
 * The setup() overloads end in the one taking ScaledBgMaterials, which swaps the old sprites for
 * new ones and then calls layout(). Size and position callbacks run layout() again; it takes the
 * geometry from the owner and ignores their arguments. Corners and edges are placed before the
 * centre, because the centre is fitted to the positions and sizes the edges ended up with.
 */
#include "native/ui/elems/props/uipscaledbg.h"

#include "native/graphics/2d/sprite.h"
#include "native/graphics/2d/ssi/ssi_sprite_color_matrix.h"
#include "native/graphics/material.h"
#include "native/tools/ref_count.h"
#include "native/tools/simple_string.h"
#include "native/ui/elems/uielement.h"

#include <algorithm>
#include <cstring>

namespace {

// kSuffixes, ScaledBgMaterials::parts and the index of getPiece() follow this order, so they must
// change together.
enum Piece { LT, CT, RT, LC, C, RC, LB, CB, RB };
const char* const kSuffixes[UIPScaledBg::kNumPieces] = {"lt", "ct", "rt", "lc", "c", "rc", "lb", "cb", "rb"};

// The name format with its first "%s" replaced by the suffix. The format comes from scripts, so it
// is never handed to printf: any other '%' stays as it is.
void formatPieceName(SimpleString<64>& name, const char* format, const char* suffix) {
    const char* slot = std::strstr(format, "%s");
    if (!slot) {
        name.assignTruncated(format);
        return;
    }
    name.clear();
    name.appendTruncated(format, uint32_t(slot - format));
    name.appendTruncated(suffix);
    name.appendTruncated(slot + 2);
}

} // namespace

UIPScaledBg::~UIPScaledBg() {
    releaseResources();
}

void UIPScaledBg::rebuild(const math::Vec2&) {
    layout();
}

void UIPScaledBg::setSize(const math::Vec2&) {
    layout();
}

// Scaling the pieces first makes corner sizes and edge thickness follow the factor: a 16 by 16
// corner scaled by 2 becomes 32 by 32. layout() then recomputes the stretched axis of the edges
// from the owner.
void UIPScaledBg::setScaledSize(const math::Vec2& scaleCoef) {
    for (Sprite* part : mPieces)
        if (part) part->setSize(part->getSize() * scaleCoef);
    layout();
}

void UIPScaledBg::setVisible(bool visible) {
    for (Sprite* part : mPieces)
        if (part) part->setVisible(visible);
}

void UIPScaledBg::setLayer(int globalLayer) {
    for (Sprite* part : mPieces)
        if (part) part->setLayer(globalLayer);
}

void UIPScaledBg::setAlpha(float alpha) {
    for (Sprite* part : mPieces)
        if (part) part->setAlpha(alpha);
}

void UIPScaledBg::adjustColor(float hue, float saturation, float brightness) {
    for (Sprite* part : mPieces)
        if (part)
            if (SSISpriteColorMatrix* item = SSISpriteColorMatrix::obtainForSprite(part))
                item->adjustColor(hue, saturation, brightness);
}

// Slots are passed by reference so that they can be reset: setup() skips parts without a material
// and layout() tests for null, so both count on empty slots afterwards.
void UIPScaledBg::releaseResources() {
    for (Sprite*& part : mPieces)
        safeDestroy(part);
}

void UIPScaledBg::setup(const char* nameFormat, bool nearestFiltering) {
    // The entries start as null, so a null format just removes the current pieces.
    ScaledBgMaterials materials{};
    if (nameFormat) {
        for (int i = 0; i < kNumPieces; ++i) {
            SimpleString<64> name;
            formatPieceName(name, nameFormat, kSuffixes[i]);
            materials.parts[i] = Material::get(name.c_str());
        }
    }
    setup(materials, nearestFiltering);
}

void UIPScaledBg::setup(Material* lt, Material* ct, Material* rt, Material* lc, Material* c, Material* rc,
                        Material* lb, Material* cb, Material* rb, bool nearestFiltering) {
    setup(ScaledBgMaterials{{lt, ct, rt, lc, c, rc, lb, cb, rb}}, nearestFiltering);
}

void UIPScaledBg::setup(const ScaledBgMaterials& materials, bool nearestFiltering) {
    // The new materials are held while the old pieces let theirs go: a material both use may have
    // no other owner.
    for (Material* part : materials.parts)
        if (part) part->retain();
    releaseResources();
    for (int i = 0; i < kNumPieces && mOwner; ++i) {
        if (!materials.parts[i]) continue;
        mPieces[i] = createSprite(materials.parts[i], 0);
        if (mPieces[i] && nearestFiltering) mPieces[i]->addFlag(sfNearestFiltering);
    }
    for (Material* part : materials.parts)
        if (part) part->release();
    if (mOwner) layout();
}

void UIPScaledBg::layout() {
    if (!mOwner) return;
    const math::Vec2 lt = mOwner->getGlobalPositionLT();
    const math::Vec2 size = mOwner->getSize();
    // Cutting to whole pixels comes before R and B are derived, so the far borders are whole too:
    // x 10.7 and width 100.6 give L 10 and R 110.
    const float L = float(int(lt.x)), T = float(int(lt.y));
    const float W = float(int(size.x)), H = float(int(size.y));
    const float R = L + W, B = T + H;
    float w[kNumPieces] = {}, h[kNumPieces] = {};
    for (int i = 0; i < kNumPieces; ++i) {
        if (!mPieces[i]) continue;
        // Piece sizes are rounded rather than cut: 15.6 counts as 16. A missing piece keeps 0.
        w[i] = float(int(mPieces[i]->getSize().x + 0.5f));
        h[i] = float(int(mPieces[i]->getSize().y + 0.5f));
    }
    Sprite* const* p = mPieces;
    if (p[LT]) p[LT]->setPosition({L, T});
    if (p[RT]) p[RT]->setPosition({R - w[RT], T});
    if (p[LB]) p[LB]->setPosition({L, B - h[LB]});
    if (p[RB]) p[RB]->setPosition({R - w[RT], B - h[LB]});
    // With W 200 and corners 16 wide, the edge starts at L + 16 and is 168 wide. A missing corner
    // leaves its room to the edge.
    if (p[CT]) {
        p[CT]->setPosition({L + (p[LT] ? w[LT] : 0.0f), T});
        p[CT]->setSizeX(W - (p[LT] ? w[LT] : 0.0f) - (p[RT] ? w[RT] : 0.0f));
    }
    if (p[CB]) {
        p[CB]->setPosition({L + (p[LB] ? w[LB] : 0.0f), B - h[CB]});
        p[CB]->setSizeX(W - (p[LB] ? w[LB] : 0.0f) - (p[RB] ? w[RB] : 0.0f));
    }
    // The side starts below its corner or, without one, below the top edge; the bottom works
    // alike. With H 100, no "lt", a "ct" 12 high and an "lb" 20 high, it starts at T + 12 and is
    // 68 high.
    if (p[LC]) {
        const float top = p[LT] ? h[LT] : p[CT] ? h[CT] : 0.0f;
        const float bottom = p[LB] ? h[LB] : p[CB] ? h[CB] : 0.0f;
        p[LC]->setPosition({L, T + top});
        p[LC]->setSizeY(H - top - bottom);
    }
    if (p[RC]) {
        const float top = p[RT] ? h[RT] : p[CT] ? h[CT] : 0.0f;
        const float bottom = p[RB] ? h[RB] : p[CB] ? h[CB] : 0.0f;
        p[RC]->setPosition({R - w[RC], T + top});
        p[RC]->setSizeY(H - top - bottom);
    }
    if (!p[C]) return;
    auto whole = [](float v) { return float(int(v)); };
    // The centre fills the height between the two edges: a "ct" at y 50 that is 12 high and a "cb"
    // at y 138 give y 62 and height 76. Taking the smaller x and the larger width covers edges of
    // different length.
    if (p[CT] && p[CB]) {
        const float x = whole(std::min(p[CT]->getPosition().x, p[CB]->getPosition().x));
        const float y = whole(p[CT]->getPosition().y + p[CT]->getSize().y);
        const float width = whole(std::max(p[CT]->getSize().x, p[CB]->getSize().x));
        const float height = whole(p[CB]->getPosition().y) - y;
        p[C]->setPosition({x, y});
        p[C]->setSize({width, height});
    } else if (p[LC] && p[RC]) {
        const float x = whole(p[LC]->getPosition().x + p[LC]->getSize().x);
        const float y = whole(std::min(p[LC]->getPosition().y, p[RC]->getPosition().y));
        const float width = whole(p[RC]->getPosition().x) - x;
        const float height = whole(std::max(p[LC]->getSize().y, p[RC]->getSize().y));
        p[C]->setPosition({x, y});
        p[C]->setSize({width, height});
    }
}
