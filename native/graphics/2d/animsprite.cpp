/*
 * Keeps the global table of frame storages and steps sprites through the frames in it. The table
 * functions share one lock, which init creates and shutdown deletes, so their calls belong between
 * the two. A sprite holds a plain pointer to its table entry and reads it without the lock while
 * it plays. Its update turns elapsed time into a frame index, and showFrame swaps the material.
 */
#include "native/graphics/2d/animsprite.h"

#include "native/core/critical_section.h"
#include "native/core/log.h"
#include "native/graphics/material.h"
#include "native/tools/profiler.h"

#include <algorithm>
#include <cmath>

int32_t AnimSprite::msNumAnimSprites = 0;

namespace {

task::CriticalSection* gStoragesLock = nullptr;
// An empty entry is a free one. The array never moves, so sprites can point into it and
// getFrameStorageId can get the id back by subtraction.
AnimSprite::FrameStorage gStorages[kMaxFrameStorages];
uint32_t gStoragesGeneration = 0; // full releases so far
profiler::Node gUpdateNode("AnimSprite::update");

using Lock = task::ScopedLock;

bool validId(int id) {
    return id >= 0 && id < kMaxFrameStorages;
}

Material* frameOf(const AnimSprite::FrameStorage* storage, int index) {
    return storage && index >= 0 && index < int(storage->size()) ? (*storage)[size_t(index)] : nullptr;
}

} // namespace

// Frame storages

void AnimSprite::init() {
    if (!gStoragesLock) gStoragesLock = task::createCriticalSection();
}

void AnimSprite::shutdown() {
    task::deleteCriticalSection(gStoragesLock);
    gStoragesLock = nullptr;
}

int AnimSprite::addFramesStorage(Material** frames, int count) {
    Lock lock(gStoragesLock);
    if (count <= 0 || !frames) return -1;
    // All frames are checked before any is stored or retained, so a refusal leaves nothing to
    // undo.
    for (int i = 0; i < count; ++i) {
        if (!frames[i]) {
            KIV_LOG_ERROR("Coudnt't add frames to storage, because frame %d is null!\n", i);
            return -1;
        }
    }
    for (int id = 0; id < kMaxFrameStorages; ++id) {
        FrameStorage& storage = gStorages[id];
        if (!storage.empty()) continue;
        storage.assign(frames, frames + count);
        for (Material* frame : storage)
            frame->retain();
        return id;
    }
    KIV_LOG_ERROR("Coudnt't add frames to storage, limit is reached!\n");
    return -1;
}

void AnimSprite::removeFramesStorage(int storageId) {
    Lock lock(gStoragesLock);
    if (!validId(storageId)) return;
    FrameStorage& storage = gStorages[storageId];
    for (Material* frame : storage)
        frame->release();
    // Emptying frees the id for reuse. A sprite still pointing here sees no frames until the entry
    // is filled again, and then the new ones.
    storage.clear();
}

void AnimSprite::removeAllFramesStorages() {
    // Held over the whole sweep while removeFramesStorage takes it again, so the lock must let its
    // own thread re-enter.
    Lock lock(gStoragesLock);
    for (int id = 0; id < kMaxFrameStorages; ++id)
        removeFramesStorage(id);
    ++gStoragesGeneration;
}

uint32_t AnimSprite::getStoragesGeneration() {
    Lock lock(gStoragesLock);
    return gStoragesGeneration;
}

Material* AnimSprite::getStorageFrame(int storageId, int index) {
    Lock lock(gStoragesLock);
    return validId(storageId) ? frameOf(&gStorages[storageId], index) : nullptr;
}

int AnimSprite::getStorageNumFrames(int storageId) {
    Lock lock(gStoragesLock);
    return validId(storageId) ? int(gStorages[storageId].size()) : 0;
}

bool AnimSprite::areAllStoragesEmpty() {
    Lock lock(gStoragesLock);
    for (const FrameStorage& storage : gStorages)
        if (!storage.empty()) return false;
    return true;
}

// Animated sprites

AnimSprite* AnimSprite::create(int storageId, int layer) {
    // This lookup also proves the id valid before the address of its table entry is taken below.
    Material* first = getStorageFrame(storageId, 0);
    if (!first) {
        KIV_LOG_ERROR("Couldn't create an animated sprite: frame storage %d is empty or unknown\n",
                      storageId);
        return nullptr;
    }
    return new AnimSprite(first, &gStorages[storageId], layer);
}

AnimSprite* AnimSprite::create(Material* material, int layer) {
    if (!KIV_ASSERT(material)) return nullptr;
    return new AnimSprite(material, nullptr, layer);
}

void AnimSprite::remove(AnimSprite* sprite) {
    if (sprite) sprite->destroy();
}

AnimSprite::AnimSprite(Material* material, FrameStorage* storage, int layer)
    : Sprite(material, layer), mFrameStorage(storage) {
    ++msNumAnimSprites;
}

AnimSprite::~AnimSprite() {
    --msNumAnimSprites;
    mFrameStorage = nullptr;
}

uint16_t AnimSprite::getNumFrames() const {
    return mFrameStorage ? uint16_t(mFrameStorage->size()) : 0;
}

int AnimSprite::getFrameStorageId() const {
    return mFrameStorage ? int(mFrameStorage - gStorages) : -1;
}

void AnimSprite::showFrame(int frame) {
    const int16_t index = int16_t(frame);
    Material* material = frameOf(mFrameStorage, index);
    if (!material) return;
    mCurFrame = index;
    setMaterial(material, !hasFlag(sfAnimKeepSize));
}

void AnimSprite::setFrame(int frame) {
    showFrame(frame);
    mFrameTime = 0.0f;
}

void AnimSprite::changeFrames(int storageId, bool force) {
    if (!validId(storageId)) return;
    FrameStorage* storage = &gStorages[storageId];
    // Without force, asking for the storage already shown lets the animation run on instead of
    // restarting it.
    if (!force && storage == mFrameStorage) return;
    mFrameStorage = storage;
    setFrame(0);
}

// True as soon as the last frame is shown, before its own time has passed.
bool AnimSprite::isFinished() const {
    return hasFlag(sfAnimHoldLast) && getNumFrames() > 0 && mCurFrame == getNumFrames() - 1;
}

bool AnimSprite::update(float dt) {
    profiler::ScopedNode scope(&gUpdateNode);
    // A rate of 0 or below stands still: a negative step would never be used up.
    if (!(mFrameRate > 0.0f)) return true;
    // A time that is not finite would never be used up either.
    if (!std::isfinite(dt) || !std::isfinite(mFrameTime + dt)) return true;
    const float step = 1.0f / mFrameRate;
    const int numFrames = getNumFrames();
    int i = mCurFrame;
    mFrameTime += dt;
    // Whole rounds of a loop come back to the same frame: drop them, so a large step or a large
    // rate costs at most one round of frames and a step too small to subtract cannot stall.
    const float round = step * float(std::max(numFrames, 1));
    if (hasFlag(sfAnimLoop) && mFrameTime > round) {
        // An infinite rate makes the step and the round 0, and fmod by 0 would leave NaN in the
        // frame time.
        if (!(round > 0.0f)) return true;
        // At rate 4 with 8 frames a round is 2 seconds: 5.125 becomes 1.125, which the loop below
        // turns into 4 frames and a rest of 0.125.
        mFrameTime = std::fmod(mFrameTime, round);
    }
    // A time exactly equal to the step still belongs to the current frame.
    while (mFrameTime > step) {
        if (i + 1 < numFrames) {
            ++i;
        } else if (hasFlag(sfAnimLoop)) {
            i = 0;
        } else {
            // Shows the last frame even when this call ran past several. With 3 frames at rate 4,
            // a step of 1 second from frame 0 reaches frame 2 with 0.5 left and ends here.
            showFrame(i);
            return hasFlag(sfAnimHoldLast);
        }
        mFrameTime -= step;
    }
    // The material is swapped at most once per call, however many frames were passed.
    if (i != mCurFrame) showFrame(i);
    return true;
}
