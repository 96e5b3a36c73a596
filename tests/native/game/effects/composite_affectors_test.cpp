/*
 * Drives effects that start other effects: a sequence starts two after their delays, a loop starts
 * one again and again. A composite owns the effects it was built from as prototypes and puts
 * clones of them on the game sprite, so the tests follow names in the event log: "A" is the
 * prototype, "A'" its clone, "A''" a clone of that clone. Ownership is checked by counting destroy
 * entries. When create returns null the effects stay with the caller, while a composite refused by
 * a game sprite's addAffector has been destroyed.
 */
#include "native/game/effects/composite_affectors.h"

#include "native/game/effects/fade_affectors.h"
#include "native/game/gamesprite/gamespritetemplate.h"
#include "native/graphics/2d/sprite.h"
#include "tests/native/game/effects/effects_fixture.h"
#include "tests/support/assert_capture.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>

namespace {

// An effect that cannot be copied, as a unit's shade.
class Uncopyable : public test::TimedAffector {
public:
    using TimedAffector::TimedAffector;
    // A composite gets null here each time it wants to start a copy, and when it is cloned itself.
    Affector* clone() const override { return nullptr; }
};

class Composites : public test::EffectsFixture {
protected:
    // With the default time of 0 a copy logs one update and is done, so its update entries can be
    // counted as starts.
    GameSprite::Affector* timed(const char* name, float time = 0.0f) {
        return new test::TimedAffector(name, time, &log);
    }
    size_t count(const std::string& entry) const { return size_t(std::count(log.begin(), log.end(), entry)); }
    // The update numbers (1 = the one made by addAffector) on which a copy of name started.
    std::vector<int> startsOver(GameSprite::Affector* composite, float dt, int updates,
                                const std::string& copy) {
        // The composite passes to the game sprite, so the caller must not destroy it; clearing the
        // effects queue does.
        GameSprite* g = gameSprite();
        g->addAffector(new AlphaAffector(0, 1000, 1, 1)); // keeps the game sprite alive
        std::vector<int> starts;
        // Counting begins at 0, so entries of this copy left in the log from an earlier run would
        // be taken for a start on update 1. Callers clear the log first.
        size_t seen = 0;
        for (int i = 1; i <= updates; ++i) {
            // addAffector runs the first update itself, with no time passed. Update n therefore
            // stands at (n - 1) * dt.
            if (i == 1)
                g->addAffector(composite);
            else
                g->update(dt);
            if (count(copy + " update") > seen) starts.push_back(i);
            seen = count(copy + " update");
        }
        return starts;
    }
};

// Updates come every 0.6 s, so update 3 stands at 1.2 s, the first one past A's delay of 1 s.
// Update 2, at 0.6 s, is too early.
TEST_F(Composites, SequenceStartsItsEffectsAfterTheirDelays) {
    EXPECT_EQ(startsOver(SequenceAffector::create(1, timed("A"), 2, timed("B")), 0.6f, 8, "A'"),
              std::vector<int>{3});
    EXPECT_EQ(count("B' update"), 1u) << "B on the seventh update (3.6 s)";
    log.clear();
    // The first sequence ended on its seventh update and destroyed its prototypes then, so
    // clearing the queue after the log adds no "A destroy" that would spoil the counts below.
    vary::clearQueue(test::kEffectsQueue);
    // Both delays 0: the first during addAffector, the second on the next update.
    EXPECT_EQ(startsOver(SequenceAffector::create(0, timed("A"), 0, timed("B")), 0.1f, 2, "A'"),
              std::vector<int>{1});
    EXPECT_EQ(count("B' update"), 1u);
    EXPECT_EQ(count("A destroy"), 1u) << "the finished sequence destroyed its prototypes";
    EXPECT_EQ(count("B destroy"), 1u);
}

// In the last case the updates stand at 0, 0.25 and 0.5 s, so the first effect starts on update 3.
// The second has no delay but still waits for update 4: one update does not start both.
TEST_F(Composites, SequenceStartTimes) {
    struct Case {
        float firstDelay, secondDelay, dt;
        int firstStart, secondStart; // update numbers, 1 = addAffector's
    } cases[] = {{1, 2, 0.6f, 3, 7}, {0, 0, 0.1f, 1, 2}, {0.5f, 0, 0.25f, 3, 4}};
    for (const Case& c : cases) {
        log.clear();
        auto* sequence = SequenceAffector::create(c.firstDelay, timed("A"), c.secondDelay, timed("B"));
        EXPECT_EQ(startsOver(sequence, c.dt, 10, "A'"), std::vector<int>{c.firstStart});
        vary::clearQueue(test::kEffectsQueue);
        // The first run logged updates of B' as well, which the second run would read as a start
        // on update 1.
        log.clear();
        // Built anew because the game sprite of the first run took the other sequence.
        sequence = SequenceAffector::create(c.firstDelay, timed("A"), c.secondDelay, timed("B"));
        EXPECT_EQ(startsOver(sequence, c.dt, 10, "B'"), std::vector<int>{c.secondStart});
        vary::clearQueue(test::kEffectsQueue);
    }
}

// With a time of 0.5 and an interval of 1, the first copy comes at 0.5 s, which is update 3, and
// the next ones 4 updates of 0.25 s later each: 7 and 11. An interval of 0.2 s is shorter than a
// frame, so from update 2 on there is a start on every update.
TEST_F(Composites, LoopStartsACopyEveryInterval) {
    struct Case {
        float time, interval;
        std::vector<int> starts; // over 12 updates of 0.25 s, 1 = addAffector's
    } cases[] = {
        {0.5f, 1, {3, 7, 11}}, {0, 1, {1, 5, 9}}, {0.1f, 0.2f, {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}}};
    for (const Case& c : cases) {
        log.clear();
        EXPECT_EQ(startsOver(LoopAnotherAffector::create(c.time, c.interval, 0, timed("A")), 0.25f, 12, "A'"),
                  c.starts)
            << c.time << ", " << c.interval;
        vary::clearQueue(test::kEffectsQueue);
    }
}

TEST_F(Composites, AClonedLoopWaitsItsFullTimeAgain) {
    GameSprite* g = gameSprite();
    auto* loop = LoopAnotherAffector::create(0.5f, 1, 0, timed("A", 10));
    // The loop is stepped by hand and is not held by the sprite, so the test destroys it itself.
    // The copy it starts does go to the sprite.
    EXPECT_TRUE(loop->update(g, 0.5f));
    EXPECT_EQ(count("A' update"), 1u);
    auto* copy = static_cast<LoopAnotherAffector*>(loop->clone());
    // The original is now waiting out its interval of 1 s, but the clone begins again with the
    // first delay of 0.5 s.
    EXPECT_FLOAT_EQ(copy->getTimeLeft(), 0.5f);
    EXPECT_TRUE(copy->update(g, 0.25f));
    EXPECT_EQ(count("A'' update"), 0u);
    EXPECT_TRUE(copy->update(g, 0.25f));
    EXPECT_EQ(count("A'' update"), 1u) << "the copy repeats a clone of the prototype's clone";
    loop->destroy();
    copy->destroy();
    EXPECT_EQ(count("A destroy"), 1u);
    // The running A' lasts 10 s and is still on the sprite, so the one entry comes from the
    // prototype of the cloned loop.
    EXPECT_EQ(count("A' destroy"), 1u) << "the copy's own prototype";
}

// A refusal must leave the effect neither adopted nor destroyed, since the same one is offered
// again and again here and finally accepted.
TEST_F(Composites, RefusedBuildsLeaveTheEffectsWithTheCaller) {
    test::LogCapture capture;
    GameSprite::Affector* a = timed("A");
    EXPECT_EQ(LoopAnotherAffector::create(1, 1, 0, nullptr), nullptr);
    EXPECT_TRUE(capture.contains("LoopAnotherAffector: no affector to repeat"));
    EXPECT_EQ(LoopAnotherAffector::create(1, 0, 0, a), nullptr) << "a copy on every frame";
    EXPECT_EQ(LoopAnotherAffector::create(0, 0, -1, a), nullptr);
    EXPECT_TRUE(capture.contains("must be positive"));
    // NaN compares false with every number, so a check that only looks for values of 0 or less
    // would let it through.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // In this pair the interval is negative. In the next it is 0.5, but together with the third
    // argument it comes to -0.5, which is refused as well.
    EXPECT_EQ(LoopAnotherAffector::create(0, -1, 0.5f, a), nullptr) << "a copy on every frame";
    EXPECT_EQ(LoopAnotherAffector::create(0, 0.5f, -1, a), nullptr) << "a copy on about every other frame";
    EXPECT_EQ(LoopAnotherAffector::create(nan, 1, 0, a), nullptr);
    EXPECT_EQ(LoopAnotherAffector::create(0, nan, 1, a), nullptr);
    EXPECT_EQ(SequenceAffector::create(nan, a, 1, nullptr), nullptr);
    // Two owners of one pointer would destroy it twice.
    EXPECT_EQ(SequenceAffector::create(1, a, 1, a), nullptr) << "one effect cannot be owned twice";
    EXPECT_TRUE(capture.contains("the same affector given twice"));
    EXPECT_FALSE(a->isAdopted());

    // Once handed over, an effect is the composite's: a second hand-over is refused.
    auto* sequence = SequenceAffector::create(1, a, 1, nullptr);
    ASSERT_NE(sequence, nullptr);
    EXPECT_TRUE(a->isAdopted());
    EXPECT_EQ(LoopAnotherAffector::create(1, 1, 0, a), nullptr);
    EXPECT_EQ(SequenceAffector::create(1, nullptr, 1, a), nullptr);
    EXPECT_TRUE(capture.contains("already belongs"));
    GameSprite* g = gameSprite();
    // Keeps the game sprite going while it holds the sequence, whose first delay of 1 s has not
    // passed.
    EXPECT_TRUE(g->addAffector(timed("keep", 100)));
    g->addAffector(sequence);
    EXPECT_FALSE(LoopAnotherAffector::create(1, 1, 0, sequence)) << "nor a composite its sprite holds";
    vary::clearQueue(test::kEffectsQueue);
    EXPECT_EQ(count("A destroy"), 1u) << "destroyed once, by its composite";
}

TEST_F(Composites, AClonedSequenceCopiesItsPrototypesAndKeepsANullOne) {
    auto* sequence = SequenceAffector::create(0.5f, timed("A"), 1, nullptr);
    auto* copy = sequence->clone();
    // The original goes first, so what follows shows that the copy has prototypes of its own.
    sequence->destroy();
    EXPECT_EQ(count("A destroy"), 1u);
    GameSprite* g = gameSprite();
    EXPECT_TRUE(copy->update(g, 0.5f));
    EXPECT_EQ(count("A'' update"), 1u) << "a clone of the copy's own prototype";
    // The end of the second delay finishes the sequence even with nothing to start, hence false.
    EXPECT_FALSE(copy->update(g, 1)) << "nothing to start for the null second";
    copy->destroy();
    EXPECT_EQ(count("A' destroy"), 1u);
}

// A failed clone is logged, not asserted. The sequence counts that start as done and goes on to
// its end, while the loop stays and tries again at its next interval.
TEST_F(Composites, APrototypeThatCannotBeCopiedStartsNothingAndRaisesNothing) {
    struct Case {
        const char* name;
        std::function<GameSprite::Affector*(GameSprite::Affector*)> make;
    } cases[] = {
        {"loop", [](GameSprite::Affector* a) { return LoopAnotherAffector::create(0, 0.25f, 0, a); }},
        {"sequence, first",
         [](GameSprite::Affector* a) { return SequenceAffector::create(0, a, 0.25f, nullptr); }},
        {"sequence, second",
         [](GameSprite::Affector* a) { return SequenceAffector::create(0, nullptr, 0.25f, a); }},
    };
    for (const Case& c : cases) {
        log.clear();
        GameSprite* g = gameSprite();
        // Without this effect the game sprite would be left with none once a sequence has
        // finished.
        g->addAffector(timed("keep", 100));
        GameSprite::Affector* composite = c.make(new Uncopyable("U", 1, &log));
        EXPECT_EQ(composite->clone(), nullptr) << c.name << ": nor can the composite";
        test::AssertCapture asserts;
        test::LogCapture capture;
        g->addAffector(composite);
        // The updates reach 0.75 s in all, past the 0.25 s after which the second effect of a
        // sequence is due.
        for (int i = 0; i < 3; ++i)
            g->update(0.25f);
        EXPECT_EQ(asserts.count(), 0u) << c.name;
        EXPECT_TRUE(capture.contains("could not be copied")) << c.name;
        EXPECT_EQ(g->getNumAffectors(), c.name[0] == 'l' ? 2u : 1u) << c.name << ": a loop goes on";
        vary::clearQueue(test::kEffectsQueue);
        // Once in either case: a finished sequence has destroyed its prototype before, the loop
        // does so when the queue is cleared.
        EXPECT_EQ(count("U destroy"), 1u) << c.name;
    }
}

TEST_F(Composites, AFullGameSpriteTakesNoCopyAndTheLoopGoesOn) {
    GameSprite* g = gameSprite();
    for (unsigned i = 1; i < kMaxGameSpriteAffectors; ++i)
        g->addAffector(timed("keep", 100));
    g->addAffector(timed("short", 0.3f));
    EXPECT_EQ(g->getNumAffectors(), kMaxGameSpriteAffectors);
    test::AssertCapture asserts;
    test::LogCapture capture;
    // The loop takes the place of the short one once that ends.
    auto* loop = LoopAnotherAffector::create(0.25f, 0.25f, 0, timed("A", 10));
    MemoryPool& pool = affector_buffer::poolOf<LoopAnotherAffector>();
    g->update(0.25f);
    EXPECT_EQ(g->getNumAffectors(), kMaxGameSpriteAffectors);
    // At 0.5 s the 0.3 s of "short" are over, which frees one place.
    g->update(0.25f); // "short" ends
    EXPECT_TRUE(g->addAffector(loop));
    EXPECT_EQ(pool.getNumUsed(), 1u);
    g->update(0.25f); // a copy would be due, but the list is full
    EXPECT_EQ(asserts.count(), 0u);
    EXPECT_TRUE(capture.contains("the game sprite takes no more affectors"));
    // The sprite's room is looked at before a copy is put on it, so not even the copy's first
    // update is logged.
    EXPECT_EQ(count("A' update"), 0u) << "no copy was made";
    EXPECT_EQ(g->getNumAffectors(), kMaxGameSpriteAffectors);
    vary::clearQueue(test::kEffectsQueue);
    EXPECT_EQ(count("A destroy"), 1u);
    EXPECT_EQ(pool.getNumUsed(), 0u);
}

// A composite whose first update starts a copy takes the last place of a sprite with one place
// left: the sprite refuses the composite, which goes back to its pool, and nothing is raised. The
// same through a template that holds twelve effects.
TEST_F(Composites, ACompositeThatFillsTheSpriteOnItsFirstUpdateIsRefused) {
    struct Case {
        const char* name;
        std::function<GameSprite::Affector*(GameSprite::Affector*)> make;
        // The lambdas return std::ref because a deduced return type drops references: they would
        // give back a copy of the pool.
        std::function<MemoryPool&()> pool;
    } cases[] = {
        {"sequence", [](GameSprite::Affector* a) { return SequenceAffector::create(0, a, 1, nullptr); },
         [] { return std::ref(affector_buffer::poolOf<SequenceAffector>()); }},
        {"loop", [](GameSprite::Affector* a) { return LoopAnotherAffector::create(0, 1, 0, a); },
         [] { return std::ref(affector_buffer::poolOf<LoopAnotherAffector>()); }},
    };
    for (const Case& c : cases) {
        log.clear();
        test::AssertCapture asserts;
        test::LogCapture capture;
        GameSprite* g = gameSprite();
        for (unsigned i = 1; i < kMaxGameSpriteAffectors; ++i)
            g->addAffector(timed("keep", 100));
        // The first update runs inside addAffector and its copy takes the last place, so none is
        // left for the composite. The sprite has destroyed it by the time false comes back, and
        // the caller must not do so again.
        EXPECT_FALSE(g->addAffector(c.make(timed("A", 10)))) << c.name;
        EXPECT_EQ(g->getNumAffectors(), kMaxGameSpriteAffectors) << c.name << ": the copy it started stays";
        EXPECT_EQ(c.pool().getNumUsed(), 0u) << c.name;
        EXPECT_EQ(count("A destroy"), 1u) << c.name;
        EXPECT_TRUE(capture.contains("the game sprite takes no more affectors")) << c.name;

        GameSpriteTemplate* recipe = GameSpriteTemplate::create(c.name, 0, gsfOwnsSprite, -1);
        ASSERT_TRUE(recipe && recipe->addMaterial(material)) << c.name;
        for (unsigned i = 1; i < kMaxGameSpriteAffectors; ++i)
            recipe->addAffector(timed("keep", 100));
        // The template only stores the composite without updating it, so all the places are enough
        // here. The clash comes in obtain, where the clone starts its copy.
        recipe->addAffector(c.make(timed("B", 10)));
        GameSprite* made = recipe->obtain();
        ASSERT_NE(made, nullptr) << c.name;
        EXPECT_EQ(made->getNumAffectors(), kMaxGameSpriteAffectors) << c.name;
        EXPECT_EQ(c.pool().getNumUsed(), 1u) << c.name << ": the template's own";
        EXPECT_EQ(asserts.count(), 0u) << c.name;
        // Destroys the composite the template still holds, so that its block is back before the
        // fixture destroys the pools.
        GameSpriteTemplate::remove(recipe);
        vary::clearQueue(test::kEffectsQueue);
    }
}

TEST_F(Composites, CompositesNestUpToTheLimitAndNoDeeper) {
    using Wrap = std::function<GameSprite::Affector*(GameSprite::Affector*)>;
    const struct {
        const char* name;
        Wrap wrap;
    } cases[] = {
        {"sequences, first",
         [](GameSprite::Affector* a) { return SequenceAffector::create(0, a, 0, nullptr); }},
        {"sequences, second",
         [](GameSprite::Affector* a) { return SequenceAffector::create(0, nullptr, 0, a); }},
        {"loops", [](GameSprite::Affector* a) { return LoopAnotherAffector::create(0, 1, 0, a); }},
        {"both by turns",
         [](GameSprite::Affector* a) -> GameSprite::Affector* {
             // Odd nesting gets a loop and even nesting a sequence, so the two kinds alternate on
             // the way up.
             if (affectorNesting(a) % 2) return LoopAnotherAffector::create(0, 1, 0, a);
             return SequenceAffector::create(0, a, 0, nullptr);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        GameSprite::Affector* chain = timed("A");
        for (int level = 1; level <= kMaxAffectorNesting; ++level) {
            GameSprite::Affector* outer = c.wrap(chain);
            ASSERT_NE(outer, nullptr) << "level " << level;
            EXPECT_EQ(affectorNesting(outer), level);
            // Each level owns the one below, so destroying the outermost destroys the whole chain.
            chain = outer;
        }
        test::LogCapture capture;
        EXPECT_EQ(c.wrap(chain), nullptr) << "one level above the limit";
        EXPECT_TRUE(capture.contains("levels at most"));
        EXPECT_FALSE(chain->isAdopted()) << "the refused chain stays with the caller";
        GameSprite::Affector* copy = chain->clone();
        ASSERT_NE(copy, nullptr) << "a chain at the limit copies";
        copy->destroy();
        chain->destroy();
        // The clone ended in A', so this entry is the original leaf's, destroyed once through all
        // the levels.
        EXPECT_EQ(count("A destroy"), 1u);
    }
}

// A balanced tree of sequences over n >= 1 effects, as a script would build one: null when a
// part of it was refused (what was built of it is destroyed).
GameSprite::Affector* sequenceTree(int n, const std::function<GameSprite::Affector*()>& leaf) {
    // A sequence counts as one effect itself, so n - 1 are left for its two sides. For 64 that is
    // 31 and 32, and 1 + 31 + 32 = 64. Splitting evenly keeps the nesting at 6 levels, so the size
    // cap is met before the nesting limit.
    if (n == 1) return leaf();
    if (n == 2) return SequenceAffector::create(0, leaf(), 0, nullptr);
    const int first = (n - 1) / 2;
    GameSprite::Affector* a = sequenceTree(first, leaf);
    GameSprite::Affector* b = sequenceTree(n - 1 - first, leaf);
    // A null part must be caught here: create takes a null effect as a valid empty side and would
    // return a smaller tree.
    GameSprite::Affector* tree = a && b ? SequenceAffector::create(0, a, 0, b) : nullptr;
    // A refused create does not adopt its effects, so both sides are still ours to destroy.
    if (!tree) {
        if (a) a->destroy();
        if (b) b->destroy();
    }
    return tree;
}

// A composite tree holds up to its cap of effects, built from sequences or wrapped by a loop; one
// effect more is refused with one log line, and the parts stay with the caller. A template of
// trees at the cap makes its particles at once.
TEST_F(Composites, ACompositeTreeHoldsNoMoreThanItsCapOfEffects) {
    constexpr int kCap = kMaxAffectorTreeSize;
    const auto leaf = [this] { return timed("A"); };
    const struct {
        const char* name;
        std::function<GameSprite::Affector*(int)> build; // a tree of n effects
    } cases[] = {
        {"sequences", [&](int n) { return sequenceTree(n, leaf); }},
        {"a loop over sequences",
         [&](int n) -> GameSprite::Affector* {
             // The loop counts as one effect, which leaves n - 1 for the tree inside it.
             GameSprite::Affector* inner = sequenceTree(n - 1, leaf);
             if (!inner) return nullptr;
             GameSprite::Affector* loop = LoopAnotherAffector::create(0, 1, 0, inner);
             if (!loop) inner->destroy();
             return loop;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        GameSprite::Affector* full = c.build(kCap);
        ASSERT_NE(full, nullptr);
        EXPECT_EQ(affectorTreeSize(full), kCap);
        test::LogCapture capture;
        // 63 effects, one more and the sequence around them make 65. The loop around the full tree
        // comes to 64 + 1 = 65 as well.
        GameSprite::Affector* inner = sequenceTree(kCap - 1, leaf);
        ASSERT_NE(inner, nullptr);
        GameSprite::Affector* one = timed("B");
        EXPECT_EQ(SequenceAffector::create(0, inner, 0, one), nullptr) << "one effect above the cap";
        EXPECT_EQ(LoopAnotherAffector::create(0, 1, 0, full), nullptr) << "one effect above the cap";
        EXPECT_EQ(capture.countOf("holds 64 at most"), 2u);
        EXPECT_FALSE(inner->isAdopted() || one->isAdopted() || full->isAdopted());
        inner->destroy();
        one->destroy();
        // A template copies its trees for every particle it makes: together they hold the effects
        // of one tree at most.
        GameSpriteTemplate* recipe = GameSpriteTemplate::create("tree", 0, gsfOwnsSprite, -1);
        ASSERT_TRUE(recipe && recipe->addMaterial(material));
        EXPECT_TRUE(recipe->addAffector(full));
        // The template already holds 64 effects, so even a single plain one is too many. Unlike a
        // game sprite, a template that refuses an effect leaves it with the caller, who destroys
        // it below.
        GameSprite::Affector* second = timed("C");
        EXPECT_FALSE(recipe->addAffector(second));
        EXPECT_FALSE(recipe->addAffectors(&second, 1));
        EXPECT_TRUE(capture.contains("its particles copy 64 effects at most"));
        second->destroy();
        // Each particle gets its own clone of the tree, so this makes 256 * 64 = 16384 cloned
        // effects without an update in between.
        for (int i = 0; i < 256; ++i)
            ASSERT_NE(recipe->obtain(), nullptr);
        GameSpriteTemplate::remove(recipe);
        vary::clearQueue(test::kEffectsQueue);
    }
}

} // namespace
