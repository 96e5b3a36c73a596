/*
 * Runs composite effects on a per-frame countdown: when the time left drops to 0 or below, a clone
 * of a stored prototype goes to the game sprite, and the prototype stays behind for the next
 * start. The create functions make every check before they build or adopt anything, so a refused
 * call leaves the inner effects with the caller. After that the composite owns them and destroys
 * them in its destructor. Cloning a composite clones its prototypes and passes them through create
 * again, so copies obey the same limits.
 */
#include "native/game/effects/composite_affectors.h"

#include "native/core/log.h"
#include "native/math/random.h"

#include <algorithm>
#include <cmath>

namespace {

// Null counts as takeable because a sequence may have an empty slot; the loop refuses null before
// it gets here.
bool takeable(const GameSprite::Affector* affector, const char* kind) {
    if (!affector || !affector->isAdopted()) return true;
    KIV_LOG_WARNING("%s: the affector already belongs to a game sprite, template or composite\n", kind);
    return false;
}

void destroyIfAny(GameSprite::Affector* affector) {
    if (affector) affector->destroy();
}

// The clone of a prototype, or null for none; false when a prototype could not be cloned.
bool cloneOf(const GameSprite::Affector* prototype, GameSprite::Affector*& copy) {
    // The copy is written on every path, so after a failure the caller can hand it to destroyIfAny
    // without checking which step failed.
    copy = prototype ? prototype->clone() : nullptr;
    return !prototype || copy;
}

// Starts a copy of the prototype on the sprite. A full sprite or a prototype that cannot be copied
// starts nothing; the composite goes on as if it had.
void attachCloneOf(const GameSprite::Affector* prototype, GameSprite* sprite, const char* kind) {
    if (!prototype) return;
    // Tested before cloning, so a full sprite costs no allocation and leaves no copy to destroy.
    if (sprite->getNumAffectors() >= kMaxGameSpriteAffectors) {
        KIV_LOG_WARNING("%s: the game sprite takes no more affectors\n", kind);
        return;
    }
    GameSprite::Affector* copy = prototype->clone();
    if (!copy) {
        KIV_LOG_WARNING("%s: the affector to start could not be copied\n", kind);
        return;
    }
    sprite->addAffector(copy);
}

// False, after a log line, for a composite nested deeper than the limit.
bool nestingAllowed(int nesting, const char* kind) {
    // A nesting of 32 passes and 33 is refused.
    if (nesting <= kMaxAffectorNesting) return true;
    KIV_LOG_WARNING("%s: composites nest %d levels at most\n", kind, kMaxAffectorNesting);
    return false;
}

// False, after a log line, for a composite tree of more effects than the cap.
bool treeSizeAllowed(int size, const char* kind) {
    if (size <= kMaxAffectorTreeSize) return true;
    KIV_LOG_WARNING("%s: a composite tree of %d effects refused; it holds %d at most\n", kind, size,
                    kMaxAffectorTreeSize);
    return false;
}

} // namespace

int affectorNesting(const GameSprite::Affector* affector) {
    // Composites store their nesting when built, so the answer needs no walk down the tree.
    if (const auto* sequence = dynamic_cast<const SequenceAffector*>(affector)) return sequence->getNesting();
    if (const auto* loop = dynamic_cast<const LoopAnotherAffector*>(affector)) return loop->getNesting();
    return 0;
}

int affectorTreeSize(const GameSprite::Affector* affector) {
    if (!affector) return 0;
    if (const auto* sequence = dynamic_cast<const SequenceAffector*>(affector))
        return sequence->getTreeSize();
    if (const auto* loop = dynamic_cast<const LoopAnotherAffector*>(affector)) return loop->getTreeSize();
    return 1;
}

SequenceAffector* SequenceAffector::create(float firstDelay, Affector* first, float secondDelay,
                                           Affector* second) {
    if (!takeable(first, "SequenceAffector") || !takeable(second, "SequenceAffector")) return nullptr;
    // A NaN delay would fail the "still waiting" test in update and fire at once, and a delay of
    // plus infinity would never run out.
    if (!std::isfinite(firstDelay) || !std::isfinite(secondDelay)) {
        KIV_LOG_WARNING("SequenceAffector: the delays (%f, %f) must be numbers\n", double(firstDelay),
                        double(secondDelay));
        return nullptr;
    }
    // One object in both slots would be destroyed twice by the destructor. Two nulls pass, since
    // there is nothing to destroy.
    if (first && first == second) {
        KIV_LOG_WARNING("SequenceAffector: the same affector given twice\n");
        return nullptr;
    }
    // With a plain first effect and a second that is a sequence of two plain ones, nesting is 1 +
    // max(0, 1) = 2 and the size is 1 + 1 + 3 = 5.
    if (!nestingAllowed(1 + std::max(affectorNesting(first), affectorNesting(second)), "SequenceAffector") ||
        !treeSizeAllowed(1 + affectorTreeSize(first) + affectorTreeSize(second), "SequenceAffector"))
        return nullptr;
    auto* sequence = new SequenceAffector(firstDelay, first, secondDelay, second);
    // The class's operator new is noexcept and yields null when memory runs out. Adoption comes
    // after this test, so the caller still owns both effects on failure.
    if (!sequence) return nullptr;
    if (first) first->adopt();
    if (second) second->adopt();
    return sequence;
}

SequenceAffector::SequenceAffector(float firstDelay, Affector* first, float secondDelay, Affector* second)
    : mRemaining(firstDelay), mFirstDelay(firstDelay), mSecondDelay(secondDelay), mFirst(first),
      mSecond(second), mNesting(1 + std::max(affectorNesting(first), affectorNesting(second))),
      mTreeSize(1 + affectorTreeSize(first) + affectorTreeSize(second)) {}

// Only the prototypes die here; clones already started belong to the game sprite.
SequenceAffector::~SequenceAffector() {
    destroyIfAny(mFirst);
    destroyIfAny(mSecond);
}

// At most one phase ends per update, so even two delays of 0 take two updates. With delays 1.0 and
// 0.5 and dt 0.4, the time left goes 0.6, 0.2, -0.2: the third update starts the first effect and
// sets 0.5. Then 0.1 and -0.3 follow, and the fifth update starts the second effect and returns
// false to finish.
bool SequenceAffector::update(GameSprite* sprite, float dt) {
    mRemaining -= dt;
    if (mRemaining > 0.0f) return true;
    if (!mSecondPhase) {
        mSecondPhase = true;
        mRemaining = mSecondDelay; // the overshoot is dropped
        attachCloneOf(mFirst, sprite, "SequenceAffector");
        return true;
    }
    attachCloneOf(mSecond, sprite, "SequenceAffector");
    return false;
}

// Built from the original delays rather than the time left. If the second prototype fails to
// clone, or create refuses, neither copy has been adopted, so both are destroyed here.
GameSprite::Affector* SequenceAffector::clone() const {
    Affector* first = nullptr;
    Affector* second = nullptr;
    if (cloneOf(mFirst, first) && cloneOf(mSecond, second)) {
        if (auto* copy = create(mFirstDelay, first, mSecondDelay, second)) return copy;
    }
    destroyIfAny(first);
    destroyIfAny(second);
    return nullptr;
}

// The interval test is a negated "all good" condition, so NaN fails it as well. An interval of 0
// with a random part of 0.5 passes; 0 with 0 is refused, as is a sum that overflows to infinity.
LoopAnotherAffector* LoopAnotherAffector::create(float time, float interval, float randomInterval,
                                                 Affector* affector) {
    if (!affector) {
        KIV_LOG_WARNING("LoopAnotherAffector: no affector to repeat\n");
        return nullptr;
    }
    if (!takeable(affector, "LoopAnotherAffector")) return nullptr;
    // A copy starts whenever the time left is not above 0: a negative part of the interval would
    // start one on most frames.
    if (!(interval >= 0.0f && randomInterval >= 0.0f && interval + randomInterval > 0.0f) ||
        !std::isfinite(interval + randomInterval) || !std::isfinite(time)) {
        KIV_LOG_WARNING("LoopAnotherAffector: the interval (%f) and the random interval (%f) must not be "
                        "negative, and one of them must be positive; the time (%f) must be a number\n",
                        double(interval), double(randomInterval), double(time));
        return nullptr;
    }
    if (!nestingAllowed(1 + affectorNesting(affector), "LoopAnotherAffector") ||
        !treeSizeAllowed(1 + affectorTreeSize(affector), "LoopAnotherAffector"))
        return nullptr;
    auto* loop = new LoopAnotherAffector(time, interval, randomInterval, affector);
    if (!loop) return nullptr;
    affector->adopt();
    return loop;
}

LoopAnotherAffector::LoopAnotherAffector(float time, float interval, float randomInterval, Affector* affector)
    : SetValueAffector(time), mDellay(interval), mRandomDellay(randomInterval), mAffector(affector),
      mNesting(1 + affectorNesting(affector)), mTreeSize(1 + affectorTreeSize(affector)) {}

LoopAnotherAffector::~LoopAnotherAffector() {
    destroyIfAny(mAffector);
}

// Returns true on every path, so the loop does not end by itself. With interval 0.5, random
// interval 0.2 and a draw of 0.5, the next wait is 0.6. The wait restarts even when no copy could
// be attached.
bool LoopAnotherAffector::update(GameSprite* sprite, float dt) {
    mTimeLeft -= dt;
    if (mTimeLeft <= 0.0f) {
        apply(sprite);
        mTimeLeft = mDellay + mRandomDellay * math::random01(); // the overshoot is dropped
    }
    return true;
}

void LoopAnotherAffector::apply(GameSprite* sprite) {
    attachCloneOf(mAffector, sprite, "LoopAnotherAffector");
}

// The prototype is used without a null check because create refuses a null effect. When create
// fails it has not adopted the copy, so the copy is destroyed here.
GameSprite::Affector* LoopAnotherAffector::clone() const {
    Affector* copy = mAffector->clone();
    if (!copy) return nullptr;
    if (auto* loop = create(mDelay, mDellay, mRandomDellay, copy)) return loop;
    copy->destroy();
    return nullptr;
}
