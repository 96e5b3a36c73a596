// Effects made of other effects: a sequence that starts two effects one after the other, and a
// loop that starts a copy of one effect again and again. The inner effects are prototypes owned by
// the composite: each start attaches a clone to the game sprite.
#pragma once

#include "native/game/effects/affector_buffer.h"
#include "native/game/effects/timerange.h"

// How deeply composites may hold composites; clones and destruction recurse through the levels.
// Content nests a few levels; a script that nests thousands would overflow the stack.
constexpr int kMaxAffectorNesting = 32;
// The effects of one composite tree, the composites included. Every start of a template's particle
// copies the whole tree, and an emitter starts up to 256 particles an update; content's composites
// hold a handful of effects, and a chain at the nesting limit (33) fits.
constexpr int kMaxAffectorTreeSize = 64;

// The composite levels of an effect: 0 for a plain effect, 1 + its deepest inner effect's for a
// composite.
int affectorNesting(const GameSprite::Affector* affector);
// The effects of an effect's tree: 0 for none, 1 for a plain effect, 1 + its inner effects' for a
// composite.
int affectorTreeSize(const GameSprite::Affector* affector);

// After the first delay attaches a clone of the first effect, after the second delay (counted from
// then) a clone of the second, and finishes. Either effect may be null.
class SequenceAffector : public GameSprite::Affector {
    KIV_POOLED_AFFECTOR(SequenceAffector)
public:
    // Takes both effects. Null, after a log line, when an effect already belongs to a game sprite,
    // a template or a composite, when both are the same effect, when the sequence would nest deeper
    // than kMaxAffectorNesting or hold more than kMaxAffectorTreeSize effects, or without memory;
    // the effects then stay with the caller.
    static SequenceAffector* create(float firstDelay, Affector* first, float secondDelay, Affector* second);
    ~SequenceAffector() override;
    bool update(GameSprite* sprite, float dt) override;
    Affector* clone() const override; // starts again; null without memory
    int getNesting() const { return mNesting; }
    int getTreeSize() const { return mTreeSize; }

private:
    SequenceAffector(float firstDelay, Affector* first, float secondDelay, Affector* second);

    float mRemaining;
    float mFirstDelay;
    float mSecondDelay;
    bool mSecondPhase = false;
    Affector* mFirst;
    Affector* mSecond;
    int mNesting;
    int mTreeSize;
};

// Waits its time, then attaches a clone of its effect every interval + random01 x random interval,
// one per update at most, until its game sprite drops it.
class LoopAnotherAffector : public SetValueAffector {
    KIV_POOLED_AFFECTOR(LoopAnotherAffector)
public:
    // Takes the effect. Null, after a log line, for a null or already owned effect, for an interval
    // and random interval that are both 0 or less (a copy on every frame), for nesting deeper than
    // kMaxAffectorNesting or more than kMaxAffectorTreeSize effects, or without memory.
    static LoopAnotherAffector* create(float time, float interval, float randomInterval, Affector* affector);
    ~LoopAnotherAffector() override;
    bool update(GameSprite* sprite, float dt) override;
    void apply(GameSprite* sprite) override;
    Affector* clone() const override; // waits its full time again; null without memory
    int getNesting() const { return mNesting; }
    int getTreeSize() const { return mTreeSize; }

private:
    LoopAnotherAffector(float time, float interval, float randomInterval, Affector* affector);

    float mDellay;
    float mRandomDellay;
    Affector* mAffector;
    int mNesting;
    int mTreeSize;
};
