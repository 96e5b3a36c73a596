/*
 * Changes how a sprite looks, either gradually over a time window or through one stored value
 * written by an apply() method. The update() methods share one pattern: advance the time range
 * first, write a value while it is active, then write a closing value and return false once it is
 * finished. Before the window they return true and leave alpha and brightness alone. A game sprite
 * without a sprite is tolerated, and its timed effects still run to their end.
 */
#include "native/game/effects/fade_affectors.h"

#include "native/graphics/2d/animsprite.h"
#include "native/graphics/2d/sprite.h"
#include "native/graphics/2d/ssi/ssi_sprite_color_matrix.h"

#include <cmath>

bool AlphaAffector::update(GameSprite* sprite, float dt) {
    mTimeRange.update(dt);
    Sprite* s = sprite->getSprite();
    if (mTimeRange.isActive()) {
        // Linear blend: from 1.0 to 0.2 at progress 0.25 gives 1.0 - 0.8 x 0.25 = 0.8.
        if (s) s->setAlpha(mFrom + (mTo - mFrom) * mTimeRange.getProgress());
    } else if (mTimeRange.isFinished()) {
        if (s) s->setAlpha(mTo);
        return false;
    }
    return true;
}

float AlphaAffectorSineStyle::alphaAt(float elapsed) const {
    // Adding the amplitude lifts the wave so that it swings between 0 and twice the amplitude: 0.5
    // gives 0.5 at elapsed 0, 1.0 at the crest and 0 in the trough.
    return mAmplitude * std::sin(elapsed * mFrequency) + mAmplitude;
}

bool AlphaAffectorSineStyle::update(GameSprite* sprite, float dt) {
    mTimeRange.update(dt);
    Sprite* s = sprite->getSprite();
    if (mTimeRange.isActive()) {
        if (s) s->setAlpha(alphaAt(mTimeRange.getElapsed()));
    } else if (mTimeRange.isFinished()) {
        // The curve's value at the end of the window, so the last frame continues it.
        if (s) s->setAlpha(alphaAt(mTimeRange.getEnd() - mTimeRange.getStart()));
        return false;
    }
    return true;
}

bool BlinkAffector::update(GameSprite* sprite, float dt) {
    mTimeRange.update(dt);
    Sprite* s = sprite->getSprite();
    if (mTimeRange.isActive()) {
        if (mTimeRange.getTime() - mLastToggle >= mInterval) {
            // Restarts from the current time instead of adding the interval, so a long frame gives
            // one toggle: with an interval of 0.1, a step of 0.25 flips once, not twice.
            mLastToggle = mTimeRange.getTime();
            mOn = !mOn;
            if (s) s->setAlpha(mOn ? mAlphaOn : mAlphaOff);
        }
    } else if (mTimeRange.isFinished()) {
        if (s) s->setAlpha(mAlphaOff);
        return false;
    }
    return true;
}

bool BrightnessAffector::update(GameSprite* sprite, float dt) {
    mTimeRange.update(dt);
    Sprite* s = sprite->getSprite();
    SSISpriteColorMatrix* matrix = s ? SSISpriteColorMatrix::obtainForSprite(s) : nullptr;
    // Without a matrix there is nothing to write, but the effect still lasts until its window is
    // over.
    if (!matrix) return !mTimeRange.isFinished();
    if (mTimeRange.isActive()) {
        matrix->adjustColor(0.0f, -1.0f, mFrom + (mTo - mFrom) * mTimeRange.getProgress());
    } else if (mTimeRange.isFinished()) {
        matrix->adjustColor(0.0f, -1.0f, mTo);
        return false;
    }
    return true;
}

void SetColorAffector::apply(GameSprite* sprite) {
    if (Sprite* s = sprite->getSprite()) s->setColorARGB(mColor);
}

void SetFrameAffector::apply(GameSprite* sprite) {
    if (auto* anim = dynamic_cast<AnimSprite*>(sprite->getSprite())) anim->setFrame(mFrame);
}

void SetHueAffector::apply(GameSprite* sprite) {
    Sprite* s = sprite->getSprite();
    if (SSISpriteColorMatrix* matrix = s ? SSISpriteColorMatrix::obtainForSprite(s) : nullptr)
        matrix->adjustColor(mHue, -1.0f, 0.0f);
}

void SetVisibleAffector::apply(GameSprite* sprite) {
    if (Sprite* s = sprite->getSprite()) s->setVisible(mVisible);
}
