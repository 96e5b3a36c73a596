/*
 * Moves a cloud sprite in a straight line from a random start to a random end, again and again,
 * with a random wait before each new journey. The constructor expects a config that checkConfig
 * has accepted and puts the cloud part way along its first journey. update runs the wait or
 * advances the elapsed time, startJourney draws new points and times from the kept config, and
 * reposition turns elapsed time and camera zoom into the sprite's place, size and alpha. A config
 * without "moving" leaves the cloud where setPosition puts it.
 */
#include "sources/gameplay/idle/cloudobject.h"

#include "native/core/log.h"
#include "native/graphics/2d/sprite.h"
#include "native/graphics/2d/sprite_tools.h"
#include "native/math/random.h"
#include "native/tools/indexed_name.h"
#include "sources/gameplay/camera/cameraorl.h"
#include "sources/gameplay/map/map.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// checkConfig walks this list, so it has to hold each key startJourney reads; the spelling
// "dellay" is the same in both places.
const char* const kMovingKeys[] = {"startX",   "startY",   "endX", "endY",     "startX_rnd", "startY_rnd",
                                   "endX_rnd", "endY_rnd", "time", "time_rnd", "dellay",     "dellay_rnd"};

float movingValue(plist::Elem moving, const char* key) {
    return moving.getElement(key).getFloat(0.0f);
}

} // namespace

bool CloudObject::formatImageName(const char* format, int frame, std::string* name) {
    if (tools::formatIndexedName(format, frame, name) == 1) return true;
    name->clear();
    return false;
}

bool CloudObject::checkConfig(plist::Elem config) {
    plist::Elem scale = config.getElement("scale");
    if (scale.isValid() && !(std::isfinite(scale.getElement("scale").getFloat(0.0f)) &&
                             std::isfinite(scale.getElement("scale_rnd").getFloat(0.0f)))) {
        KIV_LOG_ERROR("cloud skipped: its scale is not finite\n");
        return false;
    }
    plist::Elem image = config.getElement("image");
    if (image.isValid()) {
        std::string name;
        if (image.getElement("rnd").getInt(0) < 1) {
            KIV_LOG_ERROR("cloud skipped: its image \"rnd\" %d is below 1\n",
                          image.getElement("rnd").getInt(0));
            return false;
        }
        // Frame 0 only tests the format; the frame shown is drawn later, in the constructor.
        if (!formatImageName(image.getElement("name").getString(""), 0, &name)) {
            KIV_LOG_ERROR("cloud skipped: its image name \"%s\" is not a format with one integer\n",
                          image.getElement("name").getString(""));
            return false;
        }
    }
    plist::Elem moving = config.getElement("moving");
    if (moving.isValid()) {
        for (const char* key : kMovingKeys)
            if (!std::isfinite(movingValue(moving, key))) {
                KIV_LOG_ERROR("cloud skipped: its \"%s\" is not finite\n", key);
                return false;
            }
        const float time = movingValue(moving, "time"), rnd = movingValue(moving, "time_rnd");
        // The random share runs from 0 to 1, so testing both ends covers each time between: 10
        // with a rnd of -4 gives 6 to 10, while a rnd of -12 could reach -2 and is refused.
        if (!(time > 0.0f) || !(time + rnd > 0.0f)) {
            KIV_LOG_ERROR("cloud skipped: its journey time %f + %f can be 0 or less\n", double(time),
                          double(rnd));
            return false;
        }
    }
    return true;
}

CloudObject::CloudObject(plist::Elem config) : mConfig(config) {
    plist::Elem scale = config.getElement("scale");
    if (scale.isValid()) {
        float s = scale.getElement("scale").getFloat(0.0f);
        if (s == 0.0f) s = 1.0f;
        mScale = s + scale.getElement("scale_rnd").getFloat(0.0f) * math::random01();
    }
    mLayer = kLayer;
    plist::Elem image = config.getElement("image");
    if (image.isValid()) {
        const int rnd = std::max(1, image.getElement("rnd").getInt(1));
        // With "rnd" 3 and "start" 5, a random15 of 7 gives frame 7 % 3 + 5 = 6.
        const int frame = math::random15() % rnd + image.getElement("start").getInt(0);
        std::string name;
        if (formatImageName(image.getElement("name").getString(""), frame, &name))
            mSprite = tools::createSprite(name.c_str(), kLayer, math::Vec2(0.0f, 0.0f), 0, 0, false);
    } else {
        KIV_LOG_ERROR("\n");
    }
    // startJourney picks mTime and sets both counters to 0, so they are changed only after it: a
    // new cloud begins part way along, with its wait already over.
    startJourney();
    mElapsed = math::random01() * mTime;
    mDelayElapsed = mDelay;
}

CloudObject::~CloudObject() {
    Sprite::remove(mSprite);
    mSprite = nullptr;
}

void CloudObject::destroy() {
    delete this;
}

void CloudObject::startJourney() {
    plist::Elem moving = mConfig.getElement("moving");
    if (!moving.isValid()) {
        mMoving = false;
        return;
    }
    mMoving = true;
    // One factor serves both coordinates of a point, so the possible starts lie on a line: offsets
    // (100, 50) with r1 = 0.5 add (50, 25).
    const float r1 = math::random01(), r2 = math::random01(), r3 = math::random01(), r4 = math::random01();
    mStart = math::Vec2(movingValue(moving, "startX"), movingValue(moving, "startY")) +
             math::Vec2(movingValue(moving, "startX_rnd"), movingValue(moving, "startY_rnd")) * r1;
    mEnd = math::Vec2(movingValue(moving, "endX"), movingValue(moving, "endY")) +
           math::Vec2(movingValue(moving, "endX_rnd"), movingValue(moving, "endY_rnd")) * r2;
    mTime = movingValue(moving, "time") + movingValue(moving, "time_rnd") * r3;
    mDelay = movingValue(moving, "dellay") + movingValue(moving, "dellay_rnd") * r4;
    mElapsed = 0.0f;
    mDelayElapsed = 0.0f;
    reposition();
}

void CloudObject::reposition() {
    const float t = mTime > 0.0f ? mElapsed / mTime : 0.0f;
    math::Vec2 p = mStart + (mEnd - mStart) * t;
    const float z = cameraorl::getScalePrc();
    const float k = 1.0f + z;
    // Scales about the map's centre. For a map 2000 wide, p = 1200 and z = 0.1 give 1320 - 100 =
    // 1220, so a distance of 200 from the centre becomes 220.
    p = p * k - map::getMapSizeInPoints() * z * 0.5f;
    if (mSprite) {
        mSprite->setScale(math::Vec2(mScale * k, mScale * k));
        // Alpha is 0.25 at z = 0.1 and reaches 0 at about 0.133.
        mSprite->setAlpha(std::max(0.0f, 1.0f - 7.5f * z));
    }
    setPosition(p);
}

bool CloudObject::update(float dt) {
    if (!mMoving) return true;
    if (mDelayElapsed >= mDelay) {
        mElapsed += dt;
        if (mElapsed >= mTime) startJourney();
        reposition();
    } else {
        if (mSprite) mSprite->setCenterPosition(mStart);
        mDelayElapsed += dt;
    }
    return true;
}

math::Vec2 CloudObject::getPosition() const {
    return mSprite ? mSprite->getCenterPosition() : math::Vec2(0.0f, 0.0f);
}

void CloudObject::setPosition(math::Vec2 position) {
    mPosition = position;
    if (mSprite) {
        mSprite->setCenterPosition(position);
        mSprite->setLayer(mLayer);
    }
}
