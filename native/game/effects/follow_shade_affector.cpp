/*
 * Makes an animated sprite trail behind a unit or hero along the path its owner has taken. Each
 * update reads the owner's position, adds a point to the path at a fixed period, and moves the
 * shade from point to point at a pace set by the speed vector. The first running update starts the
 * path and copies the unit's look onto the shade, so the unit must be alive then. Later the unit
 * may die: recording stops and the shade walks the rest of the recorded path. Losing the owner or
 * the map's calls ends the effect at once.
 */
#include "native/game/effects/follow_shade_affector.h"

#include "native/core/assert.h"
#include "native/core/log.h"
#include "native/graphics/2d/animsprite.h"
#include "native/math/math.h"

#include <glm/geometric.hpp>

#include <cstdint>

namespace {

constexpr float kRecordPeriod = 0.1f;
constexpr double kDeadHealth = 0.001;
constexpr int kUnitLogic = 1; // UpdateLogic::ltUnit
constexpr int kHeroLogic = 2; // UpdateLogic::ltHero

bool isUnitOrHero(int logicType) {
    return logicType == kUnitLogic || logicType == kHeroLogic;
}

// The layer just below the unit's; a script may have put the unit on the lowest layer there is.
int layerBelow(const AnimSprite& unit) {
    return math::addLayers(unit.getLayer(), -1);
}

glm::vec2 positionOf(const effects::MapObjectCalls& map, const GameLuaObject* owner) {
    return map.cellToPos(map.getObjectCenter(owner));
}

} // namespace

FollowShadeAffector* FollowShadeAffector::create(float timeStart, float timeEnd, AnimSprite* target,
                                                 glm::vec2 speed, GameLuaObject* owner, glm::vec2 offset) {
    if (!target || !owner) {
        KIV_LOG_WARNING("FollowShadeAffector: no %s\n", target ? "owner" : "target sprite");
        return nullptr;
    }
    const effects::MapObjectCalls* map = effects::getMapObjectCalls();
    if (!map) {
        KIV_LOG_WARNING("FollowShadeAffector: the map is not running\n");
        return nullptr;
    }
    if (!isUnitOrHero(map->getLogicType(owner))) {
        KIV_LOG_WARNING("FollowShadeAffector: the owner is not a unit or a hero\n");
        return nullptr;
    }
    return new FollowShadeAffector(timeStart, timeEnd, target, speed, owner, offset);
}

GameSprite::Affector* FollowShadeAffector::clone() const {
    KIV_REPORT_MSG(false, "!\"Clone not implemented!\"");
    return nullptr;
}

AnimSprite* FollowShadeAffector::target() const {
    // Once the flag is cleared the unit counts as gone, even if its sprite still exists.
    return mTargetAlive ? static_cast<AnimSprite*>(mTarget.get()) : nullptr;
}

void FollowShadeAffector::record(AnimSprite* target, glm::vec2 ownerPosition) {
    // Without a unit there is no layer or frame storage to store, so the path just stops growing.
    if (target)
        mPath.push_back(
            PointState{ownerPosition + mOffset, layerBelow(*target), target->getFrameStorageId()});
}

void FollowShadeAffector::show(AnimSprite* shade, const PointState& point) {
    shade->changeFrames(point.frameStorageId, false); // the animation restarts only on another storage
    shade->setCenterPosition(point.position);
    shade->setLayer(point.layer);
}

bool FollowShadeAffector::update(GameSprite* sprite, float dt) {
    mTimeRange.update(dt);
    if (!mTimeRange.isActive() && !mTimeRange.isFinished()) return true;
    const effects::MapObjectCalls* map = effects::getMapObjectCalls();
    const GameLuaObject* owner = mOwner.get();
    if (!map || !owner) return false;
    const glm::vec2 ownerPosition = positionOf(*map, owner);

    AnimSprite* unit = target();
    if (unit && map->getLogicHealth && isUnitOrHero(map->getLogicType(owner))) {
        double health = 0.0;
        // A failed health query leaves the unit alive; a reading of 0.001 or less counts as dead,
        // so tiny remainders do not keep it going.
        if (map->getLogicHealth(owner, &health) && health <= kDeadHealth) {
            mTargetAlive = false;
            unit = nullptr;
        }
    }

    // An index of -1 marks an effect that has not run yet.
    if (mPointIndex == -1) {
        record(unit, ownerPosition);
        // The same update subtracts dt again below; adding it here makes the next sample come a
        // full period later. With dt 0.016: 0.116 - 0.016 = 0.1.
        mSampleTimer = kRecordPeriod + dt;
        mPointIndex = 0;
        mCurrent = ownerPosition + mOffset;
    }

    auto* shade = dynamic_cast<AnimSprite*>(sprite->getSprite());
    if (!mShown) {
        if (!KIV_REPORT_MSG(unit, "mTargetAnimSprite")) return false;
        if (!KIV_REPORT_MSG(shade,
                            "dynamic_cast<AnimSprite*>(target->getSprite()) && \"Sprite must be anim!\""))
            return false;
        shade->changeFrames(unit->getFrameStorageId(), false);
        shade->setFlags(unit->getFlags());
        shade->setColorARGB(unit->getColorARGB());
        shade->setFrame(unit->getCurFrame());
        shade->setSize(unit->getSize());
        shade->setScale(unit->getScale());
        shade->setLayer(layerBelow(*unit));
        shade->setCenterPosition(mCurrent);
        mShown = true;
    }
    if (!shade || mPath.empty()) return false;

    mSampleTimer -= dt;
    if (mSampleTimer <= 0.0f) {
        record(unit, ownerPosition);
        // Adding the period keeps the overshoot, so samples do not drift: -0.004 becomes 0.096.
        mSampleTimer += kRecordPeriod;
    }

    // Taken after record(), since growing the path may move its elements.
    const PointState* point = &mPath[size_t(mPointIndex)];
    float seg = 0.0f;
    glm::vec2 dir(0.0f);
    const auto aim = [&] {
        const glm::vec2 d = point->position - mCurrent;
        seg = glm::length(d);
        // Dividing by 1 when the shade is already on the point gives a zero direction instead of a
        // division by zero.
        dir = d / (seg > 0.0f ? seg : 1.0f);
    };
    aim();
    // The speed is applied per axis: (100, 50) along (1, 0) gives 100, along (0.6, 0.8) the length
    // of (60, 40), about 72. On a zero-length leg the move is 0, so this update merely steps on to
    // the next point.
    float move = glm::length(mSpeed * dir) * dt; // the direction of the first leg sets the pace
    // Carries the leftover distance across points: a move of 12 over legs of 5 and 10 passes the
    // first point and goes 7 into the second leg. Using >= lets zero-length legs be passed too.
    while (move >= seg) {
        move -= seg;
        show(shade, *point);
        mCurrent = point->position;
        // At the newest point the index stays put, and the shade waits there until another point
        // is recorded.
        if (mPointIndex + 1 == int32_t(mPath.size())) {
            seg = 0.0f;
            break;
        }
        point = &mPath[size_t(++mPointIndex)];
        aim();
    }
    // Part of a leg changes the position alone; layer and frames change on reaching a point.
    if (seg > 0.0f && seg > move) {
        mCurrent += dir * move;
        shade->setCenterPosition(mCurrent);
    }
    return !mTimeRange.isFinished();
}
