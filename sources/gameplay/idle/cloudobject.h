// Idle objects and the cloud: a sprite that drifts on random journeys between random points,
// waits a random delay between them, and spreads from the map's centre and fades as the camera
// zooms out.
#pragma once

#include "native/core/plist/elem.h"
#include "native/core/vary.h"
#include "native/math/vec.h"

#include <cstdint>
#include <string>

class Sprite;

class IdleObject : public Vary {
public:
    ~IdleObject() override = default;
    bool update(float dt) override = 0;
    void destroy() override = 0;
    virtual math::Vec2 getPosition() const = 0;
    virtual void setPosition(math::Vec2 position) = 0;
};

class CloudObject : public IdleObject {
public:
    static constexpr int kLayer = 5999;

    // False (logged) when the type cannot make sound clouds: an image with "rnd" below 1 or a
    // name that is not a format with one integer, a journey whose time can come out 0 or less, or
    // values that are not finite.
    static bool checkConfig(plist::Elem config);
    // The image name: the format with its one integer conversion replaced by frame; false when the
    // format holds anything else than that conversion and "%%".
    static bool formatImageName(const char* format, int frame, std::string* name);

    explicit CloudObject(plist::Elem config);
    ~CloudObject() override;

    bool update(float dt) override;
    void destroy() override;
    math::Vec2 getPosition() const override; // the sprite's centre; (0, 0) without sprite
    void setPosition(math::Vec2 position) override;

    Sprite* getSprite() const { return mSprite; }
    bool isMoving() const { return mMoving; }
    math::Vec2 getStart() const { return mStart; }
    math::Vec2 getEnd() const { return mEnd; }
    float getTime() const { return mTime; }
    float getDelay() const { return mDelay; }
    float getElapsed() const { return mElapsed; }
    float getDelayElapsed() const { return mDelayElapsed; }
    float getScale() const { return mScale; }

private:
    void startJourney();
    void reposition();

    plist::Elem mConfig;
    Sprite* mSprite = nullptr;
    math::Vec2 mPosition{0.0f, 0.0f};
    bool mMoving = false;
    math::Vec2 mStart{0.0f, 0.0f};
    math::Vec2 mEnd{0.0f, 0.0f};
    float mTime = 0.0f;
    float mDelay = 0.0f;
    float mElapsed = 0.0f;
    float mDelayElapsed = 0.0f;
    float mScale = 0.0f;
    int32_t mLayer = kLayer;
};
