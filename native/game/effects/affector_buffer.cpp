#include "native/game/effects/affector_buffer.h"

#include "native/core/assert.h"
#include "native/core/log.h"
#include "native/core/memory.h"
#include "native/core/time.h"
#include "native/game/effects/composite_affectors.h"
#include "native/game/effects/emitter_affectors.h"
#include "native/game/effects/fade_affectors.h"
#include "native/game/effects/follow_affectors.h"
#include "native/game/effects/follow_shade_affector.h"
#include "native/game/effects/move_affectors.h"
#include "native/game/effects/trajectory_affectors.h"
#include "native/game/effects/transform_affectors.h"

#include <iterator>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define KIV_POISON(block, size) ASAN_POISON_MEMORY_REGION(block, size)
#define KIV_UNPOISON(block, size) ASAN_UNPOISON_MEMORY_REGION(block, size)
#else
#define KIV_POISON(block, size) ((void)(block), (void)(size))
#define KIV_UNPOISON(block, size) ((void)(block), (void)(size))
#endif

namespace affector_buffer {

namespace {

struct Creator {
    const char* kindName;
    MemoryPool& (*pool)();
    uint32_t capacity;
};

// The kinds in creation order, with the number of blocks of each pool.
#define KIV_AFFECTOR_KINDS(X)                                                                                \
    X(AdvancedRocketTrajectoryAffector, 256)                                                                 \
    X(AlphaAffector, 6144)                                                                                   \
    X(AlphaAffectorSineStyle, 128)                                                                           \
    X(BlinkAffector, 128)                                                                                    \
    X(BrightnessAffector, 128)                                                                               \
    X(EmitterAffector, 320)                                                                                  \
    X(FloatAffector, 256)                                                                                    \
    X(FloatVecAffector, 32)                                                                                  \
    X(FollowLayerAffector, 64)                                                                               \
    X(FollowPositionAffector, 256)                                                                           \
    X(FollowShadeAffector, 256)                                                                              \
    X(FollowSpriteAffector, 128)                                                                             \
    X(GrenadeTrajectoryAffector, 1024)                                                                       \
    X(LoopAnotherAffector, 512)                                                                              \
    X(MoveFromObjectToObjectAffector, 256)                                                                   \
    X(MultiRocketTrajectoryAffector, 1024)                                                                   \
    X(PositionAffector, 4096)                                                                                \
    X(RandomPositionAffector, 128)                                                                           \
    X(RandomPositionOffsetAffector, 32)                                                                      \
    X(RandomRotateAffector, 2048)                                                                            \
    X(RandomScaleAffector, 1024)                                                                             \
    X(RectEmitterAffector, 8)                                                                                \
    X(RotateAffector, 64)                                                                                    \
    X(RotateOnTrajectoryAffector, 1024)                                                                      \
    X(ScaleAffector, 2048)                                                                                   \
    X(ScalePulseAffector, 256)                                                                               \
    X(SequenceAffector, 192)                                                                                 \
    X(SetColorAffector, 192)                                                                                 \
    X(SetFrameAffector, 1024)                                                                                \
    X(SetHueAffector, 32)                                                                                    \
    X(SetVisibleAffector, 1024)                                                                              \
    X(StretchSpriteBetweenPointsWithOverlapAffector, 160)                                                    \
    X(StretchSpriteBetweenSpritesAffector, 64)                                                               \
    X(UpdateLayerAffector, 1536)                                                                             \
    X(VelocityAffector, 1024)

#define KIV_CREATOR(Kind, capacity) {#Kind, &poolOf<Kind>, capacity},
const Creator kCreators[] = {KIV_AFFECTOR_KINDS(KIV_CREATOR)};
#undef KIV_CREATOR

// The heap fallbacks of one kind: the first is logged, then a count at most once a second, so a
// script that makes effects without end does not fill the log.
struct Fallbacks {
    bool told = false;
    uint32_t untold = 0;  // fallbacks since the last line
    int64_t lastLine = 0; // the engine's counter at the last line
};
Fallbacks gFallbacks[std::size(kCreators)];

void tellUntold(const char* kindName, Fallbacks& kind) {
    KIV_LOG_INFO("Memory Pool for '%s' is over: %u more affectors allocated dynamically\n", kindName,
                 kind.untold);
    kind.untold = 0;
}

// Every kind's count not yet logged, and a fresh start for the first lines.
void resetFallbacks() {
    for (size_t k = 0; k < std::size(kCreators); ++k) {
        if (gFallbacks[k].untold) tellUntold(kCreators[k].kindName, gFallbacks[k]);
        gFallbacks[k] = Fallbacks();
    }
}

void noteFallback(const MemoryPool& pool, const char* kindName) {
    size_t k = 0;
    while (k < std::size(kCreators) && &kCreators[k].pool() != &pool)
        ++k;
    if (k == std::size(kCreators)) {
        _notifyAboutDynamicAllocation(kindName);
        return;
    }
    Fallbacks& kind = gFallbacks[k];
    const int64_t now = kiv_time::getPerformanceCounter();
    if (!kind.told) {
        _notifyAboutDynamicAllocation(kindName);
        kind.told = true;
        kind.lastLine = now;
        return;
    }
    ++kind.untold;
    if (now - kind.lastLine < kiv_time::kCounterFrequency) return;
    tellUntold(kindName, kind);
    kind.lastLine = now;
}

// Under the sanitizer a free block may not be touched: take every block and give it back in
// reverse, which leaves the free stack as it was.
void poisonFreeBlocks(MemoryPool& pool) {
#if defined(__SANITIZE_ADDRESS__)
    const uint32_t count = pool.getCapacity();
    auto** blocks = static_cast<void**>(kiv_malloc(count * uint32_t(sizeof(void*))));
    if (!blocks) return;
    for (uint32_t i = 0; i < count; ++i)
        blocks[i] = pool.obtain();
    for (uint32_t i = count; i-- > 0;) {
        pool.remove(blocks[i]);
        KIV_POISON(blocks[i], pool.getBlockSize());
    }
    kiv_free(blocks);
#else
    (void)pool;
#endif
}

} // namespace

void createBuffers() {
    resetFallbacks();
    for (const Creator& creator : kCreators) {
        MemoryPool& pool = creator.pool();
        if (pool.create(creator.capacity)) poisonFreeBlocks(pool);
    }
}

void destroyBuffers() {
    for (const Creator& creator : kCreators) {
        MemoryPool& pool = creator.pool();
        if (!pool.isCreated()) continue;
        // Live affectors keep their memory: freeing it under them would corrupt the heap later. A
        // script's effect left on a long-lived element keeps a block at the exit: reported, not
        // fatal, since the memory stays valid.
        if (!pool.empty()) {
            KIV_LOG_ERROR("Affector buffer '%s' still has %u blocks in use\n", creator.kindName,
                          pool.getNumUsed());
            KIV_REPORT_MSG(false, "empty()");
            continue;
        }
        pool.destroy();
    }
    resetFallbacks();
}

void _notifyAboutDynamicAllocation(const char* kindName) {
    KIV_LOG_INFO("Memory Pool for '%s' is over for some affector, and it's allocating dynamically!\n",
                 kindName);
}

void* obtainElsewhere(MemoryPool& pool, std::size_t size, const char* kindName) {
    // A derived class without a pool of its own may be larger than the kind's blocks.
    if (size > pool.getBlockSize()) return kiv_malloc(uint32_t(size));
    if (pool.canObtain()) {
        void* block = pool.obtain();
        KIV_UNPOISON(block, pool.getBlockSize());
        return block;
    }
    noteFallback(pool, kindName);
    return kiv_malloc(uint32_t(size));
}

void releaseElsewhere(MemoryPool& pool, void* block) {
    if (!block) return;
    if (pool.own(block)) {
        pool.remove(block);
        KIV_POISON(block, pool.getBlockSize()); // a use after destroy shows under the sanitizer
    } else
        kiv_free(block);
}

} // namespace affector_buffer

#define KIV_DEFINE_POOLED(Kind, capacity)                                                                    \
    void* Kind::operator new(std::size_t size) noexcept {                                                    \
        return affector_buffer::obtain(affector_buffer::poolOf<Kind>(), size, #Kind);                        \
    }                                                                                                        \
    void Kind::operator delete(void* block) noexcept {                                                       \
        affector_buffer::release(affector_buffer::poolOf<Kind>(), block);                                    \
    }
KIV_AFFECTOR_KINDS(KIV_DEFINE_POOLED)
#undef KIV_DEFINE_POOLED
