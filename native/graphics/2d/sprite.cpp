/*
 * Keeps all sprites in one doubly linked list ordered by layer and tells the static batches when a
 * change makes them stale. A new sprite joins at the tail, marked as unsorted, and sortLayers
 * later moves the marked ones into place. Setters store the value first, then mark the sprite's
 * batch entry or have it placed again. Shutdown takes sprites out of the batches before their
 * resources are released, and a sprite that outlives it can still be destroyed by its owner.
 */
#include "native/graphics/2d/sprite.h"

#include "native/core/critical_section.h"
#include "native/core/log.h"
#include "native/core/object_handles.h"
#include "native/graphics/2d/internal/static_batching.h"
#include "native/graphics/2d/ssi/ssi_sprite_color_matrix.h"
#include "native/graphics/2d/ssi/ssi_sprite_default.h"
#include "native/graphics/material.h"

#include <algorithm>
#include <cmath>
#include <vector>

Sprite* Sprite::msRoot = nullptr;
Sprite* Sprite::msTail = nullptr;
int32_t Sprite::msNumObtained = 0;
int32_t Sprite::msNumUnsorted = 0;
// Raised by every unlink and insert, so a copy of the order can be checked against it.
uint32_t Sprite::msListVersion = 0;

namespace {

task::CriticalSection* gListLock = nullptr;
bool gStarted = false;

// Changes below 0.001 count as none.
bool differs(float a, float b) {
    return std::fabs(a - b) >= 0.001f;
}

bool differs(const glm::vec2& a, const glm::vec2& b) {
    return differs(a.x, b.x) || differs(a.y, b.y);
}

// Clamps, then cuts off the fraction: 0.5 gives 127, 1.0 gives 255.
uint32_t channelByte(float value) {
    return uint32_t(std::clamp(value, 0.0f, 1.0f) * 255.0f) & 255u;
}

} // namespace

// List and module

Sprite* Sprite::create(Material* material, int layer) {
    if (!KIV_ASSERT(material)) return nullptr;
    return new Sprite(material, layer);
}

void Sprite::remove(Sprite* sprite) {
    if (sprite) sprite->destroy();
}

void Sprite::init() {
    if (gStarted) {
        KIV_LOG_WARNING("Sprite::init: the sprite module is already started\n");
        return;
    }
    gStarted = true;
    if (!gListLock) gListLock = task::createCriticalSection();
    static_batching::init();
}

void Sprite::shutdown() {
    if (!gStarted) return;
    gStarted = false;
    // Sprites still alive keep their list place for their owners, but give back what the engine
    // frees next (batch entries, shader items, materials) and no longer reach scripts.
    for (Sprite* s = msRoot; s; s = s->mNext)
        if (s->mStaticBatchInfo) s->setSBatchingEnabled(false);
    // Every sprite must have given up its entry by now: this frees the entries, and a sprite
    // destroyed later would hand a dangling one to removeSprite.
    static_batching::shutdown();
    int leftOver = 0;
    for (Sprite* s = msRoot; s; s = s->mNext) {
        ++leftOver;
        s->releaseResources();
    }
    if (leftOver > 0) KIV_LOG_ERROR("Sprite::shutdown: %d sprites left alive\n", leftOver);
    task::deleteCriticalSection(gListLock);
    gListLock = nullptr;
}

// Runs the check while root, tail and all links are XORed with a mask, so none of them holds a
// sprite's address. The same XOR restores them afterwards; null links stay null. The check must
// not use the sprite list.
void Sprite::runWithListHidden(void (*check)(void* context), void* context) {
    constexpr uintptr_t kMask = uintptr_t(0xA5A5A5A5A5A5A5A5ull);
    const auto flip = [](Sprite*& link) {
        if (link) link = reinterpret_cast<Sprite*>(reinterpret_cast<uintptr_t>(link) ^ kMask);
    };
    // Each sprite's next link is read before it is masked, and after it is unmasked.
    Sprite* s = msRoot;
    flip(msRoot);
    flip(msTail);
    while (s) {
        Sprite* next = s->mNext;
        flip(s->mNext);
        flip(s->mPrev);
        s = next;
    }
    check(context);
    flip(msRoot);
    flip(msTail);
    for (s = msRoot; s; s = s->mNext) {
        flip(s->mNext);
        flip(s->mPrev);
    }
}

void Sprite::releaseResources() {
    luaKiv::detachObject(this);
    safeRelease(mShaderInfo);
    if (mMaterial) mMaterial->release();
    // A sprite left alive at shutdown comes through here again in its destructor; the null keeps
    // the material from being released twice.
    mMaterial = nullptr;
}

Sprite* Sprite::getRoot() {
    task::ScopedLock lock(gListLock);
    return msRoot;
}

// Leaves mNeedsSort and the unsorted count alone, so a caller that drops the sprite for good has
// to correct the count.
void Sprite::unlink() {
    ++msListVersion;
    if (msRoot == this) msRoot = mNext;
    if (msTail == this) msTail = mPrev;
    if (mPrev) mPrev->mNext = mNext;
    if (mNext) mNext->mPrev = mPrev;
    mPrev = mNext = nullptr;
}

// A null target puts the sprite at the front. The sprite must not be in the list already, as its
// old neighbours are not updated.
void Sprite::insertAfter(Sprite* target) {
    ++msListVersion;
    Sprite* next = target ? target->mNext : msRoot;
    mPrev = target;
    mNext = next;
    if (target)
        target->mNext = this;
    else
        msRoot = this;
    if (next)
        next->mPrev = this;
    else
        msTail = this;
}

// The marked sprites are taken out in list order, sorted stably by layer and merged back in one
// walk, each behind every sorted sprite of its layer: sorted sprites keep their order, and marked
// ones of a layer keep their list order behind them. O(n + k log k) for k marked sprites.
void Sprite::sortLayers() {
    // A frame with no layer change walks nothing.
    if (!msRoot || msNumUnsorted <= 0) return;
    static std::vector<Sprite*> marked; // main thread only; its room is kept from frame to frame
    marked.clear();
    for (Sprite* s = msRoot; s;) {
        // Read first, because unlink clears the sprite's links.
        Sprite* next = s->mNext;
        if (s->mNeedsSort) {
            s->unlink();
            marked.push_back(s);
        }
        s = next;
    }
    KIV_REPORT_MSG(marked.size() == size_t(msNumUnsorted), "a marked sprite");
    std::stable_sort(marked.begin(), marked.end(),
                     [](const Sprite* a, const Sprite* b) { return a->mLayer < b->mLayer; });
    // This position only moves forward, which works because the marked sprites come in rising
    // layer order.
    Sprite* at = msRoot; // the first sorted sprite of a higher layer than the one being placed
    for (Sprite* s : marked) {
        while (at && at->mLayer <= s->mLayer)
            at = at->mNext;
        // No higher layer means the tail; a higher layer at the root has a null mPrev, which means
        // the front. With 1, 3, 3 in place and marked layers 0 and 3, the 0 goes before the 1 and
        // the new 3 goes last.
        s->insertAfter(at ? at->mPrev : msTail);
        s->mNeedsSort = false;
    }
    msNumUnsorted = 0;
}

// Bubble sort of one layer's run by rising y; equal y keeps its order. The list must already be
// sorted by layer, since one unbroken run is handled. For y = 3, 1, 2 the first pass carries 3 to
// the end and a second, without swaps, ends the loop.
void Sprite::sortLayerByY(int layer) {
    Sprite* first = msRoot;
    while (first && first->mLayer < layer)
        first = first->mNext;
    if (!first || first->mLayer != layer) return;
    for (bool swapped = true; swapped;) {
        swapped = false;
        // The run's first sprite may change with a swap: start from the node before it.
        Sprite* before = first->mPrev;
        Sprite* a = before ? before->mNext : msRoot;
        while (a && a->mNext && a->mNext->mLayer == layer) {
            Sprite* b = a->mNext;
            if (a->mPosition.y > b->mPosition.y) {
                a->unlink();
                // The moved sprite stays in hand and is compared with its next neighbour.
                a->insertAfter(b);
                swapped = true;
            } else {
                a = b;
            }
        }
        first = before ? before->mNext : msRoot;
    }
}

// Life cycle

Sprite::Sprite(Material* material, int layer) {
    // Done before the material check, so that even a sprite without a material is in the list and
    // can be destroyed normally.
    construct(layer);
    if (!KIV_ASSERT(material)) return;
    mMaterial = material;
    mMaterial->retain();
    mSize = glm::vec2(float(material->getWidth()), float(material->getHeight()));
}

Sprite::Sprite(int layer) {
    construct(layer);
}

void Sprite::construct(int layer) {
    mValid = true;
    ++msNumObtained;
    mShaderInfo = SSISpriteDefault::obtain();
    mLayer = layer;
    // Marked even if the tail happens to be the right place; until the next sortLayers the list
    // may be out of layer order.
    mNeedsSort = true;
    ++msNumUnsorted;
    insertAfter(msTail);
    luaKiv::attachObject(this);
}

void Sprite::destroy() {
    delete this;
}

Sprite::~Sprite() {
    if (!KIV_ASSERT(mValid)) return;
    // The entry goes first because it points back at this sprite.
    if (mStaticBatchInfo) {
        static_batching::removeSprite(mStaticBatchInfo);
        mStaticBatchInfo = nullptr;
    }
    releaseResources();
    if (KIV_ASSERT_MSG(mPrev || this == msRoot, "prev || this == msRoot")) unlink();
    // A sprite destroyed before it was sorted must leave the count, or sortLayers would expect one
    // marked sprite too many.
    if (mNeedsSort) --msNumUnsorted;
    --msNumObtained;
    KIV_ASSERT(msNumObtained >= 0);
    mValid = false;
}

// A second owner is refused while another is set; null clears the owner, after which a new one can
// be set.
bool Sprite::setOwner(const void* owner) {
    if (owner && mOwner && mOwner != owner) return false;
    mOwner = owner;
    return true;
}

// Static batching

void Sprite::markStatic() {
    if (mStaticBatchInfo) static_batching::markDirty(mStaticBatchInfo);
}

void Sprite::markIfVisible(bool changed) {
    // A hidden sprite's changes can wait, as setVisible marks the batch when the sprite is shown.
    if (changed && isVisible()) markStatic();
}

bool Sprite::canBeSBatched() const {
    if (!KIV_ASSERT(mValid)) return false;
    return mShaderInfo && mShaderInfo->getUID() == SpriteShaderInfo::SSI_SPRITE_DEFAULT;
}

void Sprite::setSBatchingEnabled(bool enable) {
    if (!KIV_ASSERT(mValid)) return;
    if (enable == isInSBatch()) return;
    if (enable) {
        // A sprite with another shader item gets no entry and goes on drawing itself.
        if (canBeSBatched()) mStaticBatchInfo = static_batching::addSprite(this);
    } else {
        static_batching::removeSprite(mStaticBatchInfo);
        mStaticBatchInfo = nullptr;
    }
}

// Setters

template <class T> void Sprite::setTracked(T& slot, const T& value) {
    if (!KIV_ASSERT(mValid)) return;
    // Compared before the slot is overwritten. A tiny change is still stored; it just causes no
    // rebuild.
    const bool changed = differs(value, slot);
    slot = value;
    markIfVisible(changed);
}

// clang-format off
void Sprite::setPosition(const glm::vec2& position) { setTracked(mPosition, position); }
void Sprite::setSize(const glm::vec2& size) { setTracked(mSize, size); }
void Sprite::setScale(const glm::vec2& scale) { setTracked(mScale, scale); }
void Sprite::setAngle(float angle) { setTracked(mAngle, angle); }
void Sprite::setAlpha(float alpha) { setTracked(mColor.a, alpha); }
void Sprite::setColorR(float value) { setTracked(mColor.r, value); }
void Sprite::setColorG(float value) { setTracked(mColor.g, value); }
void Sprite::setColorB(float value) { setTracked(mColor.b, value); }
// clang-format on

uint32_t Sprite::getColorARGB() const {
    if (!KIV_ASSERT(mValid)) return 0;
    return channelByte(mColor.a) << 24 | channelByte(mColor.r) << 16 | channelByte(mColor.g) << 8 |
           channelByte(mColor.b);
}

void Sprite::setColorARGB(uint32_t v) {
    if (!KIV_ASSERT(mValid)) return;
    mColor = glm::vec4(float((v >> 16) & 255u) / 255.0f, float((v >> 8) & 255u) / 255.0f,
                       float(v & 255u) / 255.0f, float(v >> 24) / 255.0f);
    markStatic();
}

void Sprite::setColorRGBA(float r, float g, float b, float a) {
    if (!KIV_ASSERT(mValid)) return;
    mColor.r = r;
    mColor.g = g;
    mColor.b = b;
    // A negative alpha keeps the present one.
    if (a >= 0.0f) mColor.a = a;
    markStatic();
}

void Sprite::setLayer(int layer) {
    if (!KIV_ASSERT(mValid)) return;
    if (layer == mLayer) return;
    // Counted once, however often the layer changes before the next sort.
    if (!mNeedsSort) ++msNumUnsorted;
    mNeedsSort = true;
    mLayer = layer;
    if (mStaticBatchInfo) static_batching::updateLayer(mStaticBatchInfo);
}

void Sprite::setMaterial(Material* material, bool resize) {
    if (!KIV_ASSERT(mValid)) return;
    if (!KIV_ASSERT_MSG(material, "material != 0")) return;
    // Retained before the old one is released, so setting the same material again cannot free it.
    material->retain();
    if (mMaterial) mMaterial->release();
    mMaterial = material;
    if (resize) {
        const glm::vec2 size(float(material->getWidth()), float(material->getHeight()));
        // Moves the position by half the size difference so that the centre stays put: going from
        // 100 to 60 adds 20, and 20 + 30 is the old 50. A sprite without a size yet keeps its
        // position.
        if (mSize.x > 0.0f && mSize.y > 0.0f) mPosition += (mSize - size) * 0.5f;
        mSize = size;
    }
    markStatic();
    if (mStaticBatchInfo) static_batching::updateKey(mStaticBatchInfo);
}

void Sprite::setShaderInfo(SpriteShaderInfo* info) {
    if (!KIV_ASSERT(mValid)) return;
    if (info == mShaderInfo) return;
    if (info) info->retain();
    safeRelease(mShaderInfo);
    mShaderInfo = info;
    // Checked after the new item is stored, since canBeSBatched reads it. A null item ends
    // batching too.
    if (mStaticBatchInfo && !canBeSBatched()) setSBatchingEnabled(false);
    markStatic();
}

void Sprite::addFlag(uint16_t bits) {
    if (!KIV_ASSERT(mValid)) return;
    // Visibility is read before the bits change, so a flag that hides the sprite still marks the
    // batch it must vanish from.
    const bool mark = !hasFlag(bits) && isVisible();
    FlagSet::addFlag(bits);
    if (mark) markStatic();
    if (mStaticBatchInfo) static_batching::updateKey(mStaticBatchInfo);
}

void Sprite::removeFlag(uint16_t bits) {
    if (!KIV_ASSERT(mValid)) return;
    const bool mark = hasFlag(bits) && isVisible();
    FlagSet::removeFlag(bits);
    if (mark) markStatic();
    if (mStaticBatchInfo) static_batching::updateKey(mStaticBatchInfo);
}

void Sprite::setFlags(uint16_t mask) {
    if (!KIV_ASSERT(mValid)) return;
    const bool mark = mask != getFlags() && isVisible();
    FlagSet::setFlags(mask);
    if (mark) markStatic();
    if (mStaticBatchInfo) static_batching::updateKey(mStaticBatchInfo);
}

void Sprite::setVisible(bool visible) {
    if (!KIV_ASSERT(mValid)) return;
    if (visible == isVisible()) return;
    // Shown: the flag change was made while hidden, so mark here.
    setFlag(sfHidden, !visible);
    if (visible) markStatic();
}

void Sprite::adjustColor(float hue, float saturation, float brightness) {
    // Without an item the call changes nothing.
    if (SSISpriteColorMatrix* item = SSISpriteColorMatrix::obtainForSprite(this))
        item->adjustColor(hue, saturation, brightness);
}
