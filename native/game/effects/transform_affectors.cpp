/*
 * Changes a sprite's angle, scale or draw layer over a time window. Each update advances the
 * window, works on the inner Sprite if there is one, and returns false once the window is
 * finished. Angles go to the sprite in degrees, so values worked out in radians are converted
 * first. Some kinds keep state between updates, such as the last centre, the pulse phase or the
 * layer flags, and depend on being updated in sequence.
 */
#include "native/game/effects/transform_affectors.h"

#include "native/graphics/2d/sprite.h"
#include "native/math/random.h"

#include <cmath>

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;

} // namespace

bool RotateAffector::update(GameSprite* sprite, float dt) {
    mTimeRange.update(dt);
    Sprite* s = sprite->getSprite();
    if (mTimeRange.isActive()) {
        if (s) s->setAngle(mFrom + (mTo - mFrom) * mTimeRange.getProgress());
    } else if (mTimeRange.isFinished()) {
        // Writes the end angle itself, so it is exact whatever the size of the last step.
        if (s) s->setAngle(mTo);
        return false;
    }
    return true;
}

// The turn is drawn once, in radians, so the whole window heads for one angle: base 1, random 2
// and a draw of 0.5 give 2 radians, about 114.6 degrees.
RandomRotateAffector::RandomRotateAffector(float timeStart, float timeEnd, float baseTurn, float randomTurn)
    : TimeRangeAffector(timeStart, timeEnd), mBaseTurn(baseTurn), mRandomTurn(randomTurn),
      mTotalTurn(baseTurn + math::random01() * randomTurn) {}

bool RandomRotateAffector::update(GameSprite* sprite, float dt) {
    mTimeRange.update(dt);
    // There is no check for a started window: the angle is written on every update, also during
    // the delay.
    if (Sprite* s = sprite->getSprite())
        s->setAngle(float(double(mTimeRange.getProgress() * mTotalTurn) * kDegreesPerRadian));
    return !mTimeRange.isFinished();
}

bool RotateOnTrajectoryAffector::update(GameSprite* sprite, float dt) {
    Sprite* s = sprite->getSprite();
    const glm::vec2 centre = s ? s->getCenterPosition() : mPrevious;
    mTimeRange.update(dt);
    if (s && (mTimeRange.isActive() || mTimeRange.isFinished())) {
        // The heading is the movement since the last update, whatever caused it: a step of (3, 3)
        // gives 45 degrees plus the offset. Without movement atan2 gives 0, leaving the offset
        // alone.
        const double angle = std::atan2(double(centre.y - mPrevious.y), double(centre.x - mPrevious.x));
        s->setAngle(float(angle * kDegreesPerRadian + mAngleOffset));
    }
    if (mTimeRange.isFinished()) return false;
    // Stored while the window waits too, so the first running update compares with the preceding
    // position and not with an old one.
    mPrevious = centre;
    return true;
}

bool ScaleAffector::update(GameSprite* sprite, float dt) {
    mTimeRange.update(dt);
    if (mTimeRange.isActive() || mTimeRange.isFinished()) {
        if (Sprite* s = sprite->getSprite()) s->setScale(mFrom + (mTo - mFrom) * mTimeRange.getProgress());
    }
    return !mTimeRange.isFinished();
}

RandomScaleAffector::RandomScaleAffector(float timeStart, float timeEnd, glm::vec2 minimum, glm::vec2 maximum,
                                         glm::vec2 factor, bool proportional)
    : ScaleAffector(timeStart, timeEnd, glm::vec2(0.0f), glm::vec2(0.0f)), mMinimum(minimum),
      mMaximum(maximum), mFactor(factor), mProportional(proportional) {
    // The base is built with zeros because its values depend on these draws, y before x. A start
    // of (1.2, 0.8) with factor (2, 2) ends at (2.4, 1.6).
    mFrom.y = effects::randomIn(minimum.y, maximum.y);
    mFrom.x = effects::randomIn(minimum.x, maximum.x);
    mTo = mFrom * factor;
    // x is copied over y only after both draws, so both modes use up the same number of random
    // values.
    if (proportional) {
        mFrom.y = mFrom.x;
        mTo.y = mTo.x;
    }
}

// Goes through the constructor, so the copy draws new scales and gets a window built from start
// and end alone.
GameSprite::Affector* RandomScaleAffector::clone() const {
    return new RandomScaleAffector(mTimeRange.getStart(), mTimeRange.getEnd(), mMinimum, mMaximum, mFactor,
                                   mProportional);
}

bool ScalePulseAffector::update(GameSprite* sprite, float dt) {
    mTimeRange.update(dt);
    if (mTimeRange.isFinished()) return false;
    if (!mTimeRange.isActive()) return true;
    mPhase += dt;
    // One subtraction is enough as long as dt does not exceed the period; the remainder is kept so
    // the rhythm does not slip.
    if (mPhase >= mPeriod) mPhase -= mPeriod;
    const float u = mPhase / mPeriod;
    const float c = float(std::cos(double(u * 2.0f) * M_PI));
    // The cosine runs from 1 to -1, so the scale swings around A, not between A and B: with A = 1
    // and B = 1.2 it goes 1.2, 1, 0.8 and back.
    if (Sprite* s = sprite->getSprite()) s->setScale(mScaleA + (mScaleB - mScaleA) * c);
    return true;
}

bool UpdateLayerAffector::update(GameSprite* sprite, float dt) {
    mTimeRange.update(dt);
    Sprite* s = sprite->getSprite();
    if (s && (mTimeRange.isActive() || mTimeRange.isFinished())) {
        const auto layerHere = [&] { return effects::layerAtHeight(s->getCenterPosition().y, mLayerOffset); };
        // The layer is written just twice, on the first running update and once progress reaches
        // half. Both flags are set only when there is a sprite, so a missing one postpones the
        // write. If the first running update is already past half, both writes happen together.
        if (!mFirstLayerSet) {
            mFirstLayerSet = true;
            s->setLayer(layerHere());
        }
        if (!mHalfLayerSet && mTimeRange.getProgress() >= 0.5f) {
            mHalfLayerSet = true;
            s->setLayer(layerHere());
        }
    }
    return !mTimeRange.isFinished();
}
