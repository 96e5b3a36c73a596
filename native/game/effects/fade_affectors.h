// Effects that change how a game sprite looks without moving it: alpha fades (linear, sine and
// blinking), a brightness ramp through the sprite's colour matrix, and one-shot setters of the
// colour, the animation frame, the hue and the visibility.
#pragma once

#include "native/game/effects/affector_buffer.h"
#include "native/game/effects/timerange.h"

#include <cstdint>

class AlphaAffector : public TimeRangeAffector {
    KIV_POOLED_AFFECTOR(AlphaAffector)
public:
    AlphaAffector(float timeStart, float timeEnd, float from, float to)
        : TimeRangeAffector(timeStart, timeEnd), mFrom(from), mTo(to) {}
    bool update(GameSprite* sprite, float dt) override;
    Affector* clone() const override { return new AlphaAffector(*this); }

private:
    float mFrom;
    float mTo;
};

// alpha = (A - B) x sin(elapsed x frequency) + (A - B); the last update holds the value of the end.
class AlphaAffectorSineStyle : public TimeRangeAffector {
    KIV_POOLED_AFFECTOR(AlphaAffectorSineStyle)
public:
    AlphaAffectorSineStyle(float timeStart, float timeEnd, float alphaA, float alphaB, float frequency)
        : TimeRangeAffector(timeStart, timeEnd), mAlphaA(alphaA), mAlphaB(alphaB),
          mAmplitude(alphaA - alphaB), mFrequency(frequency) {}
    bool update(GameSprite* sprite, float dt) override;
    Affector* clone() const override { return new AlphaAffectorSineStyle(*this); }

private:
    float alphaAt(float elapsed) const;

    float mAlphaA;
    float mAlphaB;
    float mAmplitude;
    float mFrequency;
};

// Toggles between the two alphas every interval while active; ends on alpha off.
class BlinkAffector : public TimeRangeAffector {
    KIV_POOLED_AFFECTOR(BlinkAffector)
public:
    BlinkAffector(float timeStart, float timeEnd, float alphaOn, float alphaOff, float interval)
        : TimeRangeAffector(timeStart, timeEnd), mAlphaOn(alphaOn), mAlphaOff(alphaOff), mInterval(interval) {
    }
    bool update(GameSprite* sprite, float dt) override;
    Affector* clone() const override { return new BlinkAffector(*this); }

private:
    float mAlphaOn;
    float mAlphaOff;
    float mInterval;
    bool mOn = false;
    float mLastToggle = 0.0f;
};

// Installs the sprite's colour matrix from its first update and ramps its brightness.
class BrightnessAffector : public TimeRangeAffector {
    KIV_POOLED_AFFECTOR(BrightnessAffector)
public:
    BrightnessAffector(float timeStart, float timeEnd, float from, float to)
        : TimeRangeAffector(timeStart, timeEnd), mFrom(from), mTo(to) {}
    bool update(GameSprite* sprite, float dt) override;
    Affector* clone() const override { return new BrightnessAffector(*this); }

private:
    float mFrom;
    float mTo;
};

class SetColorAffector : public SetValueAffector {
    KIV_POOLED_AFFECTOR(SetColorAffector)
public:
    SetColorAffector(float delay, uint32_t argb) : SetValueAffector(delay), mColor(argb) {}
    void apply(GameSprite* sprite) override;
    Affector* clone() const override { return new SetColorAffector(*this); }

private:
    uint32_t mColor;
};

// Shows a frame of an animated sprite; other sprites are left alone.
class SetFrameAffector : public SetValueAffector {
    KIV_POOLED_AFFECTOR(SetFrameAffector)
public:
    SetFrameAffector(float delay, int32_t frame) : SetValueAffector(delay), mFrame(frame) {}
    void apply(GameSprite* sprite) override;
    Affector* clone() const override { return new SetFrameAffector(*this); }

private:
    int32_t mFrame;
};

// Replaces the sprite's colour matrix with a hue rotation (saturation and brightness unchanged).
class SetHueAffector : public SetValueAffector {
    KIV_POOLED_AFFECTOR(SetHueAffector)
public:
    SetHueAffector(float delay, float hue) : SetValueAffector(delay), mHue(hue) {}
    void apply(GameSprite* sprite) override;
    Affector* clone() const override { return new SetHueAffector(*this); }

private:
    float mHue;
};

class SetVisibleAffector : public SetValueAffector {
    KIV_POOLED_AFFECTOR(SetVisibleAffector)
public:
    SetVisibleAffector(float delay, bool visible) : SetValueAffector(delay), mVisible(visible) {}
    void apply(GameSprite* sprite) override;
    Affector* clone() const override { return new SetVisibleAffector(*this); }

private:
    bool mVisible;
};
