// Sprite effects at the load their pools are made for: 6,144 game sprites with an alpha effect,
// the first 4,096 also with a position effect, the first 2,048 with a scale effect and the first
// 1,536 with a layer effect, so every kind keeps its pool at its capacity (6,144, 4,096, 2,048 and
// 1,536 blocks): an effect that finishes is replaced at once by a fresh one of its kind, over 300
// frames of 1/30 s. Each of five passes runs the load from the pools and, as the reference, with
// the same effects on the heap (they share the update code, so only the memory differs), timing
// every frame; the allocations of the frames after the first are counted in a run of their own so
// the timed runs pay nothing for the counter. Then the cost of ending and starting an effect, and
// of its memory alone. Targets, checked through the shared check once everything is measured: no
// frame after the first allocates, every pool is full at the load, and the 95th percentile of a
// pass's frames after the first takes at most 2 ms (median over the passes). Info lines are off: a
// pool's overflow notice is written once per allocation. Runs on the recording Direct3D 9 device:
// no display needed.
#include "tests/support/data_files.h"
#include "bench/allocation_count.h"
#include "bench/lcg.h"
#include "bench/targets.h"
#include "native/core/event.h"
#include "native/core/log.h"
#include "native/core/vary.h"
#include "native/game/effects/affector_buffer.h"
#include "native/game/effects/fade_affectors.h"
#include "native/game/effects/move_affectors.h"
#include "native/game/effects/transform_affectors.h"
#include "native/graphics/2d/sprite.h"
#include "native/graphics/material.h"
#include "native/graphics/render.h"
#include "native/graphics/render/texture.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

namespace {

constexpr int kFrames = 300;
constexpr float kFrameTime = 1.0f / 30.0f;
constexpr int kQueue = 12;
constexpr int kKinds = 4; // alpha, position, scale, layer
// The 95th percentile of a pass's frames, median over the passes. Measured pinned to two cores:
// frames of 0.23 to 0.26 ms (median), a 95th percentile of 0.29 to 0.43 ms; a pass whose frames
// the scheduler preempted showed about 4.4 ms. The limit leaves a margin of about five times.
constexpr double kFramePercentile = 0.95;
constexpr double kMaxFrameMs = 2.0;
constexpr int kPasses = 5; // timed runs of each side, one after the other

// The same effect allocated with the global heap instead of its pool.
template <class Kind> class HeapTwin : public Kind {
public:
    using Kind::Kind;
    static void* operator new(std::size_t size) { return ::operator new(size); }
    static void operator delete(void* block) { ::operator delete(block); }
    void destroy() override { delete this; }
};

// Kinds of the effects that ended during one game sprite's update, one bit per kind.
uint32_t gEnded = 0;

// An effect that reports its end; no members of its own, so it fits its kind's pool blocks.
template <class Kind, int kIndex> class Watched : public Kind {
public:
    using Kind::Kind;
    ~Watched() override { gEnded |= 1u << kIndex; }
};

struct Run {
    double msPerFrame = 0;       // the frames after the first, their mean
    std::vector<double> frameMs; // each frame after the first
    uint64_t updates = 0;
    uint64_t allocationsAfterFirstFrame = 0;
    uint32_t used[kKinds] = {}; // blocks in use of each kind's pool at the end
};

// The pool of the kind (0 alpha, 1 position, 2 scale, 3 layer).
MemoryPool& pool(int kind) {
    switch (kind) {
    case 0:
        return affector_buffer::poolOf<AlphaAffector>();
    case 1:
        return affector_buffer::poolOf<PositionAffector>();
    case 2:
        return affector_buffer::poolOf<ScaleAffector>();
    default:
        return affector_buffer::poolOf<UpdateLayerAffector>();
    }
}

// The pools' capacities, one sprite per alpha block.
uint32_t capacity(int kind) {
    return pool(kind).getCapacity();
}

uint32_t used(int kind) {
    return pool(kind).getNumUsed();
}

// A short effect of the kind (0 alpha, 1 position, 2 scale, 3 layer), 0.2 to 1 s long.
template <bool kPooled> GameSprite::Affector* makeEffect(int kind, bench::Lcg& lcg) {
    using Alpha = Watched<AlphaAffector, 0>;
    using Position = Watched<PositionAffector, 1>;
    using Scale = Watched<ScaleAffector, 2>;
    using Layer = Watched<UpdateLayerAffector, 3>;
    const float end = 0.2f + float(lcg.below(800)) * 0.001f;
    const glm::vec2 to(float(lcg.below(1000)), float(lcg.below(700)));
    switch (kind) {
    case 0:
        if constexpr (kPooled)
            return new Alpha(0, end, 0, 1);
        else
            return new HeapTwin<Alpha>(0, end, 0, 1);
    case 1:
        if constexpr (kPooled)
            return new Position(0, end, glm::vec2(0), to);
        else
            return new HeapTwin<Position>(0, end, glm::vec2(0), to);
    case 2:
        if constexpr (kPooled)
            return new Scale(0, end, glm::vec2(0.5f), glm::vec2(1.5f));
        else
            return new HeapTwin<Scale>(0, end, glm::vec2(0.5f), glm::vec2(1.5f));
    default:
        if constexpr (kPooled)
            return new Layer(0, end, 3);
        else
            return new HeapTwin<Layer>(0, end, 3);
    }
}

// Sprite i keeps an effect of each kind whose pool has more than i blocks: an effect that
// finished is replaced at once by a fresh one of its kind.
template <bool kPooled> Run run(Material* material) {
    bench::Lcg lcg(1234);
    std::vector<GameSprite*> sprites;
    std::vector<uint32_t> pending; // kinds to start, one bit each
    for (uint32_t i = 0; i < capacity(0); ++i) {
        Sprite* sprite = Sprite::create(material, 0);
        sprites.push_back(GameSprite::createFromSprite(sprite, gsfOwnsSprite, nullptr, kQueue));
        uint32_t kinds = 0;
        for (int kind = 0; kind < kKinds; ++kind)
            if (i < capacity(kind)) kinds |= 1u << kind;
        pending.push_back(kinds);
    }
    Run result;
    result.frameMs.reserve(kFrames);
    uint64_t allocationsBefore = 0;
    auto firstFrameEnd = std::chrono::steady_clock::now();
    auto frameStart = firstFrameEnd;
    for (int frame = 0; frame < kFrames; ++frame) {
        for (size_t i = 0; i < sprites.size(); ++i) {
            GameSprite* g = sprites[i];
            result.updates += g->getNumAffectors();
            gEnded = 0;
            g->update(kFrameTime);
            const uint32_t missing = pending[i] | gEnded;
            gEnded = 0;
            for (int kind = 0; kind < kKinds; ++kind) {
                if (!(missing & (1u << kind))) continue;
                g->addAffector(makeEffect<kPooled>(kind, lcg));
                ++result.updates; // the first update is made by addAffector
            }
            pending[i] = gEnded;
        }
        const auto frameEnd = std::chrono::steady_clock::now();
        if (frame == 0) {
            firstFrameEnd = frameEnd;
            allocationsBefore = bench::allocationCount();
        } else {
            result.frameMs.push_back(
                std::chrono::duration<double, std::milli>(frameEnd - frameStart).count());
        }
        frameStart = frameEnd;
    }
    const auto end = frameStart;
    result.allocationsAfterFirstFrame = bench::allocationCount() - allocationsBefore;
    result.msPerFrame =
        std::chrono::duration<double, std::milli>(end - firstFrameEnd).count() / (kFrames - 1);
    for (int kind = 0; kind < kKinds; ++kind)
        result.used[kind] = used(kind);
    vary::clearQueue(kQueue); // the sprites with their effects
    return result;
}

// The allocation alone: live effects of the four kinds are ended and replaced at random places,
// nanoseconds per end-and-start pair.
template <bool kPooled> double churn(uint32_t live, uint32_t replacements) {
    bench::Lcg lcg(99);
    std::vector<GameSprite::Affector*> effects;
    for (uint32_t i = 0; i < live; ++i)
        effects.push_back(makeEffect<kPooled>(int(lcg.below(4)), lcg));
    const auto start = std::chrono::steady_clock::now();
    for (uint32_t i = 0; i < replacements; ++i) {
        GameSprite::Affector*& slot = effects[lcg.below(live)];
        slot->destroy();
        slot = makeEffect<kPooled>(int(lcg.below(4)), lcg);
    }
    const auto end = std::chrono::steady_clock::now();
    for (GameSprite::Affector* effect : effects)
        effect->destroy();
    return std::chrono::duration<double, std::nano>(end - start).count() / double(replacements);
}

// The memory alone, without the effects' construction: blocks of the alpha effect's size taken
// and given back at random places.
template <bool kPooled> double blockChurn(uint32_t live, uint32_t replacements) {
    bench::Lcg lcg(7);
    const auto take = [] {
        return kPooled ? AlphaAffector::operator new(sizeof(AlphaAffector))
                       : ::operator new(sizeof(AlphaAffector));
    };
    const auto give = [](void* block) {
        if (kPooled)
            AlphaAffector::operator delete(block);
        else
            ::operator delete(block);
    };
    std::vector<void*> blocks;
    for (uint32_t i = 0; i < live; ++i)
        blocks.push_back(take());
    const auto start = std::chrono::steady_clock::now();
    for (uint32_t i = 0; i < replacements; ++i) {
        void*& slot = blocks[lcg.below(live)];
        give(slot);
        slot = take();
        benchmark::DoNotOptimize(slot);
    }
    const auto end = std::chrono::steady_clock::now();
    for (void* block : blocks)
        give(block);
    return std::chrono::duration<double, std::nano>(end - start).count() / double(replacements);
}

// The frame time below which the given share of the frames fall.
double percentile(std::vector<double> frameMs, double share) {
    if (frameMs.empty()) return 0.0;
    std::sort(frameMs.begin(), frameMs.end());
    const size_t index = std::min(frameMs.size() - 1, size_t(share * double(frameMs.size())));
    return frameMs[index];
}

} // namespace

int main() {
    kiv_log_setThreshold(elInfo);
    static const std::string data = std::string(KIV_SOURCE_DIR) + "/resources.src";
    test::startDataFiles(data.c_str());
    event::init();
    vary::init();
    affector_buffer::createBuffers();
    vary::QueueInfo info = {int(capacity(0)), 0.0f, 1.0f, "effects"};
    if (!Render::init(raDirectX9) || !vary::createQueue(kQueue, info)) {
        std::fprintf(stderr, "no renderer or queue\n");
        return 1;
    }
    GameSprite::init(kQueue);
    Texture* texture = Texture::create(Texture::tfRGBA8888, 16, 16, 0xFFFFFFFFu, "white");
    Material* material = Material::create(texture, "white", nullptr);
    texture->release();

    // The allocations in a run of their own; the timed runs below count nothing.
    const Run counted = run<true>(material);
    const Run countedHeap = run<false>(material);
    bench::setCounting(false);
    // Alternating runs, so neither side gains from the order.
    bench::Samples pooledFrame, heapFrame, pooledMean, heapMean;
    for (int pass = 0; pass < kPasses; ++pass) {
        const Run p = run<true>(material);
        const Run h = run<false>(material);
        pooledFrame.push_back(percentile(p.frameMs, kFramePercentile));
        heapFrame.push_back(percentile(h.frameMs, kFramePercentile));
        pooledMean.push_back(p.msPerFrame);
        heapMean.push_back(h.msPerFrame);
        std::printf(
            "pass %d of %d: ms per frame, median / 95th percentile / mean: pooled %.3f / %.3f / %.3f, "
            "heap %.3f / %.3f / %.3f\n",
            pass + 1, kPasses, percentile(p.frameMs, 0.5), pooledFrame.back(), p.msPerFrame,
            percentile(h.frameMs, 0.5), heapFrame.back(), h.msPerFrame);
    }
    const char* const kindNames[kKinds] = {"alpha", "position", "scale", "layer"};
    bench::Samples missingBlocks;
    std::printf("pools at the load:");
    for (int kind = 0; kind < kKinds; ++kind) {
        std::printf(" %s %u/%u", kindNames[kind], counted.used[kind], capacity(kind));
        missingBlocks.push_back(capacity(kind) > 0 ? double(capacity(kind) - counted.used[kind]) : 1.0);
    }
    std::printf("\neffect updates per frame: %.0f\n", double(counted.updates) / kFrames);
    const bench::Spread heapSpread = bench::spreadOf(heapFrame);
    std::printf("heap (reference), 95th percentile frame: median %.3f ms, spread %.3f..%.3f\n",
                heapSpread.median, heapSpread.low, heapSpread.high);
    const bench::Spread pooledMeanSpread = bench::spreadOf(pooledMean),
                        heapMeanSpread = bench::spreadOf(heapMean);
    std::printf("mean frame: pooled median %.3f ms, heap median %.3f ms\n", pooledMeanSpread.median,
                heapMeanSpread.median);
    std::printf("\n%-24s %12s %12s %8s\n", "end and start only", "pooled ns", "heap ns", "ratio");
    for (uint32_t live : {1024u, capacity(2)}) {
        churn<true>(live, 1000000); // warm-up
        const double p = churn<true>(live, 4000000);
        const double h = churn<false>(live, 4000000);
        char label[32];
        std::snprintf(label, sizeof(label), "%u live", live);
        std::printf("%-24s %12.1f %12.1f %7.2fx\n", label, p, h, h / p);
    }
    for (uint32_t live : {1024u, capacity(0)}) {
        blockChurn<true>(live, 1000000); // warm-up
        const double p = blockChurn<true>(live, 4000000);
        const double h = blockChurn<false>(live, 4000000);
        char label[32];
        std::snprintf(label, sizeof(label), "%u live, memory only", live);
        std::printf("%-24s %12.1f %12.1f %7.2fx\n", label, p, h, h / p);
    }
    bench::setCounting(true);

    std::printf("\n");
    const bool full =
        bench::checkEveryAtMost("effects: blocks missing from a pool at the load", missingBlocks, 0.0);
    const bool allocations =
        bench::checkEveryAtMost("effects: allocations in the frames after the first, pooled",
                                {double(counted.allocationsAfterFirstFrame)}, 0.0);
    const bool frame = bench::checkAtMost("effects: 95th percentile frame of the load, pooled, ms",
                                          pooledFrame, kMaxFrameMs);
    std::printf("allocations in the frames after the first, heap (reference): %llu\n",
                (unsigned long long)countedHeap.allocationsAfterFirstFrame);

    material->release();
    GameSprite::shutdown();
    affector_buffer::destroyBuffers();
    vary::shutdown();
    Render::shutdown();
    event::shutdown();
    return bench::exitCode(full && allocations && frame);
}
