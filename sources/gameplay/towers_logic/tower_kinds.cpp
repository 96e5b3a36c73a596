/*
 * Implements four towers on top of TowerLogicBase, which differ in how a shot reaches its target
 * and how the sprite follows it. Three of them leave targeting, reload and firing to updateAttack,
 * which calls back into their shoot; the anti-air tower has its own loop, because its shots are
 * armed first and leave after a delay. Towers that fire bullets move the ones in flight before
 * they fire, so a new bullet does not lose the step it was made in. The flight time of a bullet is
 * also handed to the script that draws it, so picture and hit share one duration.
 */
#include "sources/gameplay/towers_logic/tower_kinds.h"

#include "native/core/assert.h"
#include "native/core/log.h"
#include "native/graphics/2d/animsprite.h"
#include "sources/gameplay/update_logic/battle_model.h"
#include "sources/gameplay/update_logic/unit_target.h"

#include <cmath>

using battle::ScriptArg;

namespace towers_logic {
namespace {

// A refused value leaves the field as it was, so a tower keeps its last usable speed. The splash
// range goes through the same check.
bool setSpeed(float* field, float speed) {
    if (!battle::isUsableAmount(speed)) {
        KIV_LOG_ERROR("TowerLogicBase: refused bullet speed %f\n", double(speed));
        return false;
    }
    *field = speed;
    return true;
}

// The target's script object and the per-shot damage for it.
luaKiv::LuaRef targetObject(Target& target) {
    if (target.getMode() == Target::kBuildingsMode)
        return target.getBuilding() ? target.getBuilding()->getLuaObject() : luaKiv::LuaRef{};
    return target.getUnit() ? target.getUnit()->getLuaObject() : luaKiv::LuaRef{};
}

// One plain bullet at the tower's target: the flight time it took.
float spawnAtTarget(TowerLogicBase* tower, float speed) {
    // The caller must have checked hasTarget: in units mode the unit is used here without a null
    // check.
    Target& target = tower->getTarget();
    const float time = flightTime(tower->distanceToTarget(), speed);
    if (target.getMode() == Target::kBuildingsMode)
        tower->spawnBullet(time, tower->getDamagePerShot(), target.getBuilding());
    else
        tower->spawnBullet(time, tower->getDamagePerShot(target.getUnit()->getUnitType()), target.getUnit());
    return time;
}

} // namespace

float flightTime(float distance, float speed) {
    // A distance of 300 at a speed of 600 takes 0.5 seconds. The test keeps a zero speed out of
    // the division.
    return speed > 0.0f ? distance / speed : 0.0f;
}

bool setAnimationTime(float* field, float seconds) {
    if (!battle::isUsableAmount(seconds)) {
        KIV_LOG_ERROR("TowerLogicBase: refused shooting animation time %f\n", double(seconds));
        return false;
    }
    *field = seconds;
    return true;
}

bool GatlingUpdateLogic::update(float dt) {
    // The order matters: the attack turns the tower to its target, idle turning steps in only
    // without one, and the direction frames are chosen from the angle that results. There are no
    // bullets to move, as shoot hits at once.
    updateAttack(dt);
    updateIdleRotation(dt);
    switchDirectionFrames(&mDirection);
    if (mTarget.hasTarget())
        advanceSprite(dt);
    else
        showFrame(0);
    updatePlatePosition();
    return TowerLogicBase::update(dt);
}

void GatlingUpdateLogic::createSprites() {
    TowerLogicBase::createSprites();
    if (mSprite) mSprite->addFlag(sfAnimLoop);
}

void GatlingUpdateLogic::shoot() {
    if (!KIV_REPORT_MSG(mTarget.hasTarget(), "mTarget.hasTarget()")) return;
    battle::call(getLuaObject(), "startHitAnimation", {ScriptArg::obj(targetObject(mTarget))});
    if (!mTarget.hasTarget()) return; // the script's animation may have ended the target
    if (mTarget.getMode() == Target::kBuildingsMode)
        mTarget.hit(getDamagePerShot(), this);
    else
        mTarget.hit(getDamagePerShot(mTarget.getUnit()->getUnitType()), this);
}

bool RocketLauncherUpdateLogic::update(float dt) {
    updateBullets(dt);
    updateAttack(dt);
    updateIdleRotation(dt);
    switchDirectionFrames(&mDirection);
    // The sprite plays for a while after each shot.
    if (mTarget.hasTarget() && mAttackCycleTime - mReloadTime < mShootingAnimationTotalTime)
        advanceSprite(dt);
    else
        showFrame(0);
    updatePlatePosition();
    return TowerLogicBase::update(dt);
}

void RocketLauncherUpdateLogic::createSprites() {
    TowerLogicBase::createSprites();
    if (mSprite) mSprite->addFlag(sfAnimLoop);
    showFrame(0);
}

void RocketLauncherUpdateLogic::shoot() {
    if (!KIV_REPORT_MSG(mTarget.hasTarget(), "mTarget.hasTarget()")) return;
    const float time = spawnAtTarget(this, mBulletSpeed);
    battle::call(
        getLuaObject(), "spawnBulletEffects",
        {ScriptArg::num(time), ScriptArg::obj(targetObject(mTarget)), ScriptArg::num(getRotation())});
}

bool RocketLauncherUpdateLogic::setBulletSpeed(float speed) {
    return setSpeed(&mBulletSpeed, speed);
}

bool PlasmaUpdateLogic::update(float dt) {
    updateBullets(dt);
    TowerLogicBase::update(dt);
    // Until it has appeared the tower does not reach updateAttack, so it neither reloads nor
    // fires, though it does look for targets.
    if (hasAppeared()) {
        updateAttack(dt);
        updateIdleRotation(dt);
        showLastFrame();
        updatePlatePosition();
        return true;
    }
    if (!msReplayMode) mTarget.searchTarget(getCenterPosition(), mBaseTowerUid, mAttackRange, mDeadZone);
    if (mEmpBlockTime > 0.0f) mTarget.clear(mBaseTowerUid);
    // A target in range brings the tower out, and so does destruction above 50 percent; exactly 50
    // is not enough. The flag is set before the script runs, so the appearance starts once.
    if (!mAppearing && (mTarget.hasTarget() || battle::model().getDestroyedPercent() > 50)) {
        mAppearing = true;
        battle::call(getLuaObject(), "startAppearAnimation",
                     {ScriptArg::spr(mSprite, true), ScriptArg::spr(mShadowSprite, false)});
        showFrame(0);
    }
    // The step that starts the appearance already counts towards it. When the time is reached,
    // setAppeared makes the sprites opaque, and the next step takes the branch for appeared
    // towers.
    if (mAppearing) {
        mAppearCurrent += dt;
        if (hasAppeared()) setAppeared();
    }
    if (mAppearSpriteAnimating) advanceSprite(dt);
    updatePlatePosition();
    return true;
}

void PlasmaUpdateLogic::createSprites() {
    TowerLogicBase::createSprites();
    if (hasAppeared())
        setSpriteAlphas(1.0f, mShadowAlpha);
    else
        setSpriteAlphas(0.0f, 0.0f);
}

void PlasmaUpdateLogic::shoot() {
    if (!KIV_REPORT_MSG(mTarget.hasTarget(), "mTarget.hasTarget()")) return;
    const float time = spawnAtTarget(this, mBulletSpeed);
    battle::call(getLuaObject(), "spawnBulletEffects",
                 {ScriptArg::num(time), ScriptArg::obj(targetObject(mTarget))});
    battle::call(getLuaObject(), "startShootFx", {ScriptArg::spr(mSprite, true)});
}

bool PlasmaUpdateLogic::setBulletSpeed(float speed) {
    return setSpeed(&mBulletSpeed, speed);
}

void PlasmaUpdateLogic::setAppearDelay(float seconds) {
    mAppearCurrent = 0.0f;
    // A delay that is not a number would make the comparison in hasAppeared false for good, so it
    // becomes 0. With 0 or less the tower counts as appeared at once.
    mAppearEnd = std::isfinite(seconds) ? seconds : 0.0f;
}

// Moving the current time to the end makes hasAppeared true, so this also works when called before
// the delay has run out.
void PlasmaUpdateLogic::setAppeared() {
    mAppearing = true;
    mAppearCurrent = mAppearEnd;
    setSpriteAlphas(1.0f, mShadowAlpha);
    showLastFrame();
}

bool AntiAirUpdateLogic::update(float dt) {
    if (mBaseTowerUid >= 0 && battle::model().isRuined(mBaseTowerUid)) return false;
    updateBullets(dt);
    // In a replay the log fires the armed shots (shootAtTarget).
    if (mLaunchDelay > 0.0f && !msReplayMode) {
        mLaunchDelay -= dt;
        if (mLaunchDelay <= 0.0f) {
            if (isTargetValid()) {
                recordShot();
                shoot();
                playAttackSound();
            } else {
                // Zero would mean that no shot is armed. This tiny rest keeps the shot armed: the
                // next step of ordinary length uses it up and tests the target again, until one is
                // valid.
                mLaunchDelay = 0.0001f;
            }
        }
    }
    if (canAct()) {
        if (!msReplayMode) mTarget.searchTarget(getCenterPosition(), mBaseTowerUid, mAttackRange, mDeadZone);
        if (mReloadTime >= 0.0f && !msReplayMode) mReloadTime -= dt;
        if (mEmpBlockTime > 0.0f) mTarget.clear(mBaseTowerUid);
        if (mTarget.hasTarget() && !msReplayMode) {
            // One armed shot at a time, whatever the cycles owed: arming again would push an
            // armed shot back for ever when the cycle is shorter than the launch delay. The cycles
            // a step counts stop at the shot cap: a cycle below the float step adds nothing.
            for (int cycles = 0; mReloadTime < 0.0f; ++cycles) {
                if (cycles == kMaxShotsPerStep) {
                    mReloadTime = 0.0f;
                    break;
                }
                // With a cycle of 0.1 and a reload time of -0.25 the loop runs three times and
                // ends at 0.05, but only the first pass can arm a shot.
                if (mLaunchDelay <= 0.0f) mLaunchDelay = kLaunchDelay;
                mReloadTime += mAttackCycleTime;
            }
        }
    }
    updateIdleRotation(dt);
    updateSprite(dt);
    updatePlatePosition();
    return TowerLogicBase::update(dt);
}

void AntiAirUpdateLogic::updateSprite(float dt) {
    if (!mSprite) return;
    // mDirection starts at -1, which getDirection does not return, so the first call sets up the
    // frames.
    const int direction = getDirection();
    if (direction != mDirection) {
        switchDirectionFrames(&mDirection);
        if (mCanRotate) {
            // The shadow of the new direction takes the old one's place and alpha.
            const math::Vec2 centre =
                mShadowSprite ? mShadowSprite->getCenterPosition() : mSprite->getCenterPosition();
            const float alpha = mShadowSprite ? mShadowSprite->getAlpha() : mShadowAlpha;
            if (mShadowSprite) {
                mShadowSprite->setOwner(nullptr);
                mShadowSprite->destroy();
            }
            mShadowSprite = makeShadowSprite(direction);
            if (mShadowSprite) {
                mShadowSprite->setAlpha(alpha);
                mShadowSprite->setCenterPosition(centre);
            }
        }
    }
    // Playback ends on the last frame, for example frame 9 of 10, and the sprite rests there until
    // shoot starts it again.
    if (int(mSprite->getCurFrame()) >= int(mSprite->getNumFrames()) - 1) mShotAnimationPlaying = false;
    if (mShotAnimationPlaying) mSprite->update(dt);
}

void AntiAirUpdateLogic::createSprites() {
    TowerLogicBase::createSprites();
    showFrame(0);
}

void AntiAirUpdateLogic::shoot() {
    // A hacked tower is in buildings mode, and this tower has no shot for buildings.
    if (mTarget.getMode() == Target::kBuildingsMode) return;
    if (UnitTarget* unit = mTarget.getUnit()) {
        setRotation(mTarget.getAngleFrom(getCenterPosition()));
        mShotAnimationPlaying = true;
        showFrame(0);
        const float time = flightTime(distanceToTarget(), mBulletSpeed);
        spawnBullet(time, getDamagePerShot(unit->getUnitType()), unit);
        battle::call(
            getLuaObject(), "spawnBulletEffects",
            {ScriptArg::num(time), ScriptArg::obj(unit->getLuaObject()), ScriptArg::num(getRotation())});
        mIdleTime = 0.0f;
        // The target is fetched again because the script above may have ended it. Each neighbour
        // gets its own bullet with the same flight time, and with the damage for its own type.
        if (mSplashRange > 0.001f && (unit = mTarget.getUnit())) {
            const math::Vec2 center = unit->getCenterPosition();
            for (int i = 0; i < UnitTarget::getUnitsCount(); ++i) {
                UnitTarget* victim = UnitTarget::getUnit(i);
                if (victim == unit ||
                    !Target::isValidUnitTarget(center, mSplashRange, 0.0f, victim, mTarget.getTargetType()))
                    continue;
                spawnBullet(time, getDamagePerShot(victim->getUnitType()), victim);
                ++mTargetsHit;
            }
        }
    }
    // This adds the main target to the neighbours counted above: one shot with three neighbours
    // gives four hits, so getTargetsAvg returns 4.
    ++mTargetsHit;
    ++mShotsFired;
}

bool AntiAirUpdateLogic::setBulletSpeed(float speed) {
    return setSpeed(&mBulletSpeed, speed);
}

bool AntiAirUpdateLogic::setSplashRange(float range) {
    return setSpeed(&mSplashRange, range);
}

} // namespace towers_logic
