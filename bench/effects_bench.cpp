// Sprite effects: 1k and 10k game sprites, each keeping 1 to 4 short effects (alpha, position,
// scale, layer) that are replaced when they finish, over 300 frames of 1/30 s. The same effects
// run from their pools and, in the same run, allocated with plain new and delete. Prints the
// nanoseconds per effect update (the update, the end of a finished effect and the start of its
// successor), the milliseconds per frame, the ratio and the heap allocations after the first frame;
// then the cost of ending and starting an effect alone, and of its memory alone.
// Runs on the recording Direct3D 9 device: no display needed.
#include "tests/support/data_files.h"
#include "bench/allocation_count.h"
#include "bench/lcg.h"
#include "native/core/event.h"
#include "native/core/vary.h"
#include "native/game/effects/fade_affectors.h"
#include "native/game/effects/move_affectors.h"
#include "native/game/effects/transform_affectors.h"
#include "native/graphics/2d/sprite.h"
#include "native/graphics/material.h"
#include "native/graphics/render.h"
#include "native/graphics/render/texture.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <cstdio>
#include <new>
#include <vector>

namespace {

constexpr int kFrames = 300;
constexpr float kFrameTime = 1.0f / 30.0f;
constexpr int kQueue = 12;
constexpr uint32_t kMaxSprites = 10000;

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
    double nsPerUpdate = 0;
    double msPerFrame = 0;
    uint64_t updates = 0;
    uint64_t allocationsAfterFirstFrame = 0;
};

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

// Each game sprite keeps its 1 to 4 effects, the first of the kinds alpha, position, scale and
// layer: an effect that finished is replaced at once by a fresh one of its kind.
template <bool kPooled> Run run(Material* material, uint32_t numSprites, int minEffects, int maxEffects) {
    bench::Lcg lcg(1234);
    std::vector<GameSprite*> sprites;
    std::vector<uint32_t> pending; // kinds to start, one bit each
    for (uint32_t i = 0; i < numSprites; ++i) {
        Sprite* sprite = Sprite::create(material, 0);
        sprites.push_back(GameSprite::createFromSprite(sprite, gsfOwnsSprite, nullptr, kQueue));
        const int count = minEffects + int(lcg.below(uint32_t(maxEffects - minEffects + 1)));
        pending.push_back((1u << count) - 1);
    }
    Run result;
    uint64_t allocationsBefore = 0;
    const auto start = std::chrono::steady_clock::now();
    auto firstFrameEnd = start;
    for (int frame = 0; frame < kFrames; ++frame) {
        for (size_t i = 0; i < sprites.size(); ++i) {
            GameSprite* g = sprites[i];
            result.updates += g->getNumAffectors();
            gEnded = 0;
            g->update(kFrameTime);
            const uint32_t missing = pending[i] | gEnded;
            gEnded = 0;
            for (int kind = 0; kind < 4; ++kind) {
                if (!(missing & (1u << kind))) continue;
                g->addAffector(makeEffect<kPooled>(kind, lcg));
                ++result.updates; // the first update is made by addAffector
            }
            pending[i] = gEnded;
        }
        if (frame == 0) {
            firstFrameEnd = std::chrono::steady_clock::now();
            allocationsBefore = bench::allocationCount();
        }
    }
    const auto end = std::chrono::steady_clock::now();
    result.allocationsAfterFirstFrame = bench::allocationCount() - allocationsBefore;
    const double ns = std::chrono::duration<double, std::nano>(end - start).count();
    result.nsPerUpdate = ns / double(result.updates);
    result.msPerFrame =
        std::chrono::duration<double, std::milli>(end - firstFrameEnd).count() / (kFrames - 1);
    vary::clearQueue(kQueue);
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

} // namespace

int main() {
    static const std::string data = std::string(KIV_SOURCE_DIR) + "/resources.src";
    test::startDataFiles(data.c_str());
    event::init();
    vary::init();
    vary::QueueInfo info = {int(kMaxSprites), 0.0f, 1.0f, "effects"};
    if (!Render::init(raDirectX9) || !vary::createQueue(kQueue, info)) {
        std::fprintf(stderr, "no renderer or queue\n");
        return 1;
    }
    GameSprite::init(kQueue);
    Texture* texture = Texture::create(Texture::tfRGBA8888, 16, 16, 0xFFFFFFFFu, "white");
    Material* material = Material::create(texture, "white", nullptr);
    texture->release();

    // Pools large enough for 10k sprites with 4 effects of any one kind.
    affector_buffer::poolOf<AlphaAffector>().create(4 * kMaxSprites);
    affector_buffer::poolOf<PositionAffector>().create(4 * kMaxSprites);
    affector_buffer::poolOf<ScaleAffector>().create(4 * kMaxSprites);
    affector_buffer::poolOf<UpdateLayerAffector>().create(4 * kMaxSprites);

    struct Config {
        uint32_t sprites;
        int minEffects, maxEffects;
    } configs[] = {{1000, 1, 4}, {10000, 1, 4}, {10000, 4, 4}};
    std::printf("%-24s %10s %12s %12s %8s %12s %12s %10s %10s\n", "sprites x effects", "updates", "pooled ns",
                "heap ns", "ratio", "pooled ms/f", "heap ms/f", "pool allocs", "heap allocs");
    bool ok = true;
    for (const Config& c : configs) {
        // Alternating runs, the best of three each, so neither side gains from the order.
        Run pooled, heap;
        for (int attempt = 0; attempt < 3; ++attempt) {
            const Run p = run<true>(material, c.sprites, c.minEffects, c.maxEffects);
            const Run h = run<false>(material, c.sprites, c.minEffects, c.maxEffects);
            if (attempt == 0 || p.nsPerUpdate < pooled.nsPerUpdate) pooled = p;
            if (attempt == 0 || h.nsPerUpdate < heap.nsPerUpdate) heap = h;
        }
        char label[32];
        std::snprintf(label, sizeof(label), "%u x %d-%d", c.sprites, c.minEffects, c.maxEffects);
        std::printf("%-24s %10llu %12.1f %12.1f %7.2fx %12.3f %12.3f %10llu %10llu\n", label,
                    (unsigned long long)pooled.updates, pooled.nsPerUpdate, heap.nsPerUpdate,
                    heap.nsPerUpdate / pooled.nsPerUpdate, pooled.msPerFrame, heap.msPerFrame,
                    (unsigned long long)pooled.allocationsAfterFirstFrame,
                    (unsigned long long)heap.allocationsAfterFirstFrame);
        ok = ok && pooled.allocationsAfterFirstFrame == 0;
    }
    std::printf("\n%-24s %12s %12s %8s\n", "end and start only", "pooled ns", "heap ns", "ratio");
    for (uint32_t live : {4000u, 40000u}) {
        churn<true>(live, 1000000); // warm-up
        const double pooled = churn<true>(live, 4000000);
        const double heap = churn<false>(live, 4000000);
        char label[32];
        std::snprintf(label, sizeof(label), "%u live", live);
        std::printf("%-24s %12.1f %12.1f %7.2fx\n", label, pooled, heap, heap / pooled);
    }
    for (uint32_t live : {4000u, 40000u}) {
        blockChurn<true>(live, 1000000); // warm-up
        const double pooled = blockChurn<true>(live, 4000000);
        const double heap = blockChurn<false>(live, 4000000);
        char label[32];
        std::snprintf(label, sizeof(label), "%u live, memory only", live);
        std::printf("%-24s %12.1f %12.1f %7.2fx\n", label, pooled, heap, heap / pooled);
    }
    std::printf("targets: pooled at least 2x the heap, no allocation after the first frame, 10000 x 4 under "
                "4 ms a frame on one core\n");

    affector_buffer::poolOf<AlphaAffector>().destroy();
    affector_buffer::poolOf<PositionAffector>().destroy();
    affector_buffer::poolOf<ScaleAffector>().destroy();
    affector_buffer::poolOf<UpdateLayerAffector>().destroy();
    material->release();
    GameSprite::shutdown();
    vary::shutdown();
    Render::shutdown();
    event::shutdown();
    return ok ? 0 : 1;
}
