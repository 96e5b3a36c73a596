/*
 * Exercises the memory behind new and destroy of effects: which pool a block comes from, what
 * happens when a pool is full or not created, and where the block goes when its effect ends. The
 * fixture creates the pools before a test and destroys them after it, so a test that destroys them
 * itself creates them again before it returns. Effects are given back before destroyBuffers,
 * except in the test about live ones, because a pool with blocks in use is kept. Log captures tell
 * a pool allocation from a fallback to the heap.
 */
#include "native/game/effects/affector_buffer.h"

#include "native/core/time.h"

#include "native/game/effects/fade_affectors.h"
#include "native/game/effects/follow_affectors.h"
#include "native/game/effects/follow_shade_affector.h"
#include "native/game/effects/trajectory_affectors.h"
#include "tests/native/game/effects/effects_fixture.h"
#include "tests/support/assert_capture.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

class AffectorBuffers : public test::EffectsFixture {};

// Told at the first fallback. The later counted message goes on with "is over: " where this one
// has "is over for some affector", so a search for one does not find the other.
const char kNotice[] =
    "Memory Pool for 'SetHueAffector' is over for some affector, and it's allocating dynamically!";

// With two blocks out, giving back the first and allocating again must yield the same address; a
// pool that handed out its blocks in turn would give a third one.
TEST_F(AffectorBuffers, EachKindTakesItsOwnPoolLastInFirstOut) {
    MemoryPool& pool = affector_buffer::poolOf<SetHueAffector>();
    EXPECT_EQ(pool.getCapacity(), 32u);
    EXPECT_EQ(affector_buffer::poolOf<AlphaAffector>().getCapacity(), 6144u);
    test::LogCapture log;
    GameSprite::Affector* first = new SetHueAffector(1, 0);
    GameSprite::Affector* second = new SetHueAffector(1, 0);
    EXPECT_TRUE(pool.own(first) && pool.own(second));
    EXPECT_FALSE(affector_buffer::poolOf<SetColorAffector>().own(first));
    EXPECT_EQ(pool.getNumUsed(), 2u);
    first->destroy();
    GameSprite::Affector* again = new SetHueAffector(1, 0);
    EXPECT_EQ(again, first) << "the block given back last comes out first";
    again->destroy();
    second->destroy();
    EXPECT_TRUE(pool.empty());
    EXPECT_FALSE(log.contains(kNotice));
}

TEST_F(AffectorBuffers, FollowingAndFlyingKindsHaveTheirOwnPools) {
    struct Case {
        const char* name;
        MemoryPool& pool;
        uint32_t capacity;
    } cases[] = {
        {"advanced rocket", affector_buffer::poolOf<AdvancedRocketTrajectoryAffector>(), 256},
        {"follow layer", affector_buffer::poolOf<FollowLayerAffector>(), 64},
        {"follow position", affector_buffer::poolOf<FollowPositionAffector>(), 256},
        {"follow shade", affector_buffer::poolOf<FollowShadeAffector>(), 256},
        {"follow sprite", affector_buffer::poolOf<FollowSpriteAffector>(), 128},
        {"grenade", affector_buffer::poolOf<GrenadeTrajectoryAffector>(), 1024},
        {"move between objects", affector_buffer::poolOf<MoveFromObjectToObjectAffector>(), 256},
        {"multi rocket", affector_buffer::poolOf<MultiRocketTrajectoryAffector>(), 1024},
        {"stretch with overlap", affector_buffer::poolOf<StretchSpriteBetweenPointsWithOverlapAffector>(),
         160},
        {"stretch between sprites", affector_buffer::poolOf<StretchSpriteBetweenSpritesAffector>(), 64},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.pool.getCapacity(), c.capacity) << c.name;
    }
    // The target is removed only after the effect is destroyed, so the effect does not outlive the
    // sprite it follows.
    Sprite* target = Sprite::create(material, 0);
    test::LogCapture log;
    GameSprite::Affector* follow = FollowSpriteAffector::create(0, 1, target, glm::vec2(0), false);
    EXPECT_TRUE(affector_buffer::poolOf<FollowSpriteAffector>().own(follow));
    follow->destroy();
    EXPECT_TRUE(affector_buffer::poolOf<FollowSpriteAffector>().empty());
    EXPECT_FALSE(log.contains("allocating dynamically"));
    Sprite::remove(target);
}

TEST_F(AffectorBuffers, AFullPoolFallsBackToTheHeapWithANotice) {
    MemoryPool& pool = affector_buffer::poolOf<SetHueAffector>();
    std::vector<GameSprite::Affector*> live;
    for (uint32_t i = 0; i < pool.getCapacity(); ++i)
        live.push_back(new SetHueAffector(1, 0));
    // Capturing starts with the pool exactly full, so the single notice counted below belongs to
    // the 33rd effect.
    test::LogCapture log;
    GameSprite::Affector* extra = new SetHueAffector(1, 0);
    ASSERT_NE(extra, nullptr);
    EXPECT_FALSE(pool.own(extra));
    EXPECT_EQ(log.countOf(kNotice), 1u);
    extra->destroy(); // to the heap: the sanitizer checks the free
    // Still 32 in use: had the heap block been pushed into the pool, the count would have dropped
    // to 31.
    EXPECT_EQ(pool.getNumUsed(), pool.getCapacity());
    // One block is free again, and the next effect must take it: a fallback does not turn the kind
    // over to the heap.
    live.back()->destroy();
    live.pop_back();
    log.clear();
    live.push_back(new SetHueAffector(1, 0));
    EXPECT_TRUE(pool.own(live.back()));
    EXPECT_FALSE(log.contains(kNotice));
    for (GameSprite::Affector* a : live)
        a->destroy();
    EXPECT_TRUE(pool.empty());
}

// Counter ticks, moved by hand. It stands outside the test because the clock is installed as a
// plain function, which cannot capture a local.
int64_t gNow = 0;
int64_t testClock() {
    return gNow;
}

// A pool used up for good: the first fallback has its notice, the next ones a count at most once
// a second by the engine's counter, and what was not told yet is told when the pools go.
TEST_F(AffectorBuffers, FallbacksAreToldOnceAndThenCountedEachSecond) {
    gNow = 1000 * kiv_time::kCounterFrequency;
    // Stays installed until it is set back to null at the end; later tests would otherwise read a
    // clock that stands still.
    kiv_time::detail::setCounterSource(&testClock);
    MemoryPool& pool = affector_buffer::poolOf<SetHueAffector>();
    std::vector<GameSprite::Affector*> live;
    for (uint32_t i = 0; i < pool.getCapacity(); ++i)
        live.push_back(new SetHueAffector(1, 0));
    test::LogCapture log;
    const auto more = [&](int count) {
        for (int i = 0; i < count; ++i)
            live.push_back(new SetHueAffector(1, 0));
    };
    const char kCount[] = "Memory Pool for 'SetHueAffector' is over: ";
    // The first of the 1000 gives the notice, the other 999 wait to be told.
    more(1000);
    EXPECT_EQ(log.countOf(kNotice), 1u);
    EXPECT_EQ(log.countOf(kCount), 0u);
    // One tick short of a second, so this fallback joins the waiting ones, now 1000.
    gNow += kiv_time::kCounterFrequency - 1;
    more(1);
    EXPECT_EQ(log.countOf(kCount), 0u) << "within the second";
    // The second is full: the next fallback reports and counts itself, 999 + 1 + 1 = 1001.
    gNow += 1;
    more(1);
    EXPECT_TRUE(log.contains("Memory Pool for 'SetHueAffector' is over: 1001 more affectors allocated "
                             "dynamically"));
    // The clock has not moved since the last count, so these 5 stay untold until destroyBuffers.
    more(5);
    EXPECT_EQ(log.countOf(kCount), 1u);
    for (GameSprite::Affector* a : live)
        a->destroy();
    affector_buffer::destroyBuffers();
    EXPECT_TRUE(log.contains("Memory Pool for 'SetHueAffector' is over: 5 more affectors allocated "
                             "dynamically"));
    EXPECT_EQ(log.countOf(kNotice), 1u);
    affector_buffer::createBuffers();
    kiv_time::detail::setCounterSource(nullptr);
}

// The effect is allocated while there are no pools and destroyed once there are, so its return
// must go by where the block came from and not by whether a pool exists by then.
TEST_F(AffectorBuffers, ABlockGoesBackWhereItCameFrom) {
    affector_buffer::destroyBuffers();
    MemoryPool& pool = affector_buffer::poolOf<SetHueAffector>();
    EXPECT_FALSE(pool.isCreated());
    test::LogCapture log;
    GameSprite::Affector* early = new SetHueAffector(1, 0); // before the pools: heap
    EXPECT_TRUE(log.contains(kNotice));
    affector_buffer::createBuffers();
    EXPECT_FALSE(pool.own(early));
    early->destroy();
    EXPECT_TRUE(pool.empty()) << "a heap block is not pushed into the pool";
}

// A pool with a block in use is reported and left standing, since freeing it would leave the live
// effect in freed memory. Empty pools are destroyed by the same call.
TEST_F(AffectorBuffers, DestroyingWithLiveAffectorsReportsAndKeepsTheirMemory) {
    MemoryPool& pool = affector_buffer::poolOf<SetHueAffector>();
    GameSprite::Affector* live = new SetHueAffector(1, 0);
    {
        // Both captures end with this block, so the second destroyBuffers runs outside them.
        test::AssertCapture asserts;
        test::LogCapture log;
        affector_buffer::destroyBuffers();
        EXPECT_TRUE(asserts.has("empty()"));
        EXPECT_TRUE(log.contains("Affector buffer 'SetHueAffector' still has 1 blocks in use"));
    }
    EXPECT_TRUE(pool.isCreated() && pool.own(live)) << "the live affector's block stays valid";
    EXPECT_FALSE(affector_buffer::poolOf<SetColorAffector>().isCreated()) << "the empty pools went";
    // Gives back the last block in use, which lets the next destroyBuffers take this pool too.
    live->destroy();
    affector_buffer::destroyBuffers();
    EXPECT_FALSE(pool.isCreated());
    affector_buffer::createBuffers();
}

// A class derived from a pooled kind, larger than its blocks and without a pool of its own.
class LargerHue : public SetHueAffector {
public:
    // Writes the added 16 * 8 = 128 bytes at once, so an object put in a block sized for its base
    // would spill over the end.
    LargerHue() : SetHueAffector(1, 0) { mExtra.fill(7); }

private:
    std::array<uint64_t, 16> mExtra;
};

TEST_F(AffectorBuffers, ALargerDerivedClassDoesNotOverrunItsBaseKindsBlocks) {
    MemoryPool& pool = affector_buffer::poolOf<SetHueAffector>();
    GameSprite::Affector* larger = new LargerHue();
    EXPECT_FALSE(pool.own(larger));
    GameSprite::Affector* next = new SetHueAffector(1, 0);
    EXPECT_TRUE(pool.own(next)) << "the pool is untouched";
    larger->destroy(); // the sanitizer checks the free
    next->destroy();
    EXPECT_TRUE(pool.empty());
}

// The fixture has already created the pools, so this call is the second. It must raise the assert
// and leave the existing 32 blocks in place.
TEST_F(AffectorBuffers, CreatingTwiceIsRefused) {
    test::AssertCapture asserts;
    affector_buffer::createBuffers();
    EXPECT_TRUE(asserts.has("!mPool && !mFreeStack"));
    EXPECT_EQ(affector_buffer::poolOf<SetHueAffector>().getCapacity(), 32u);
}

} // namespace
