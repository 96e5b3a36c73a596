/*
 * Runs the multi-rocket tower from unfolding to splash. Each update asks the script to unfold or
 * fold as targets come and go, then moves the bullets and the attack on. A shot creates a bullet
 * that holds the flight time and the damage for the struck target. When it lands, the base class
 * deals the direct hit first, and the bullet then has its tower splash the neighbours of that
 * target. The splash gathers handles in one pass and hits in a second, since scripts run during
 * the hits.
 */
#include "sources/gameplay/towers_logic/multi_rocket.h"

#include "native/core/assert.h"
#include "native/core/log.h"
#include "sources/gameplay/towers_logic/tower_kinds.h"
#include "sources/gameplay/update_logic/battle_model.h"
#include "sources/gameplay/update_logic/logic_call.h"
#include "sources/gameplay/update_logic/logic_handle.h"
#include "sources/gameplay/update_logic/unit_target.h"

#include <algorithm>
#include <vector>

using battle::ScriptArg;

namespace towers_logic {

// A larger bullet would still work, but operator new would send it to the heap on every shot.
static_assert(sizeof(MultiRocketBullet) <= LogicalBullet::kBlockSize, "a bullet fits a pool block");

bool MultiRocketUpdateLogic::update(float dt) {
    // The request is repeated on each step until the state leaves kFolded. In kPreparing neither
    // call is made, so a running animation is not asked for again.
    if (mTarget.hasTarget() && mPreparedForAttackState == kFolded)
        battle::call(getLuaObject(), "prepareForAttack");
    else if (!mTarget.hasTarget() && mPreparedForAttackState == kPrepared)
        battle::call(getLuaObject(), "setupIdleState");
    updateBullets(dt);
    updateAttack(dt);
    updateIdleRotation(dt);
    // The sprite plays for a while after each shot; the folding is the script's animation.
    if (mTarget.hasTarget() && mAttackCycleTime - mReloadTime < mShootingAnimationTotalTime)
        advanceSprite(dt);
    else
        showFrame(0);
    updatePlatePosition();
    return TowerLogicBase::update(dt);
}

void MultiRocketUpdateLogic::shoot() {
    showFrame(0);
    if (!KIV_REPORT_MSG(mTarget.hasTarget(), "mTarget.hasTarget()")) return;
    luaKiv::LuaRef object;
    // hasTarget above looked at the same mode, so the pointer fetched in the chosen branch is not
    // null.
    if (mTarget.getMode() == Target::kBuildingsMode) {
        BuildingUpdateLogic* building = mTarget.getBuilding();
        addBullet(new MultiRocketBullet(mTimeToTarget, getDamagePerShot(), building, this));
        object = building->getLuaObject();
    } else {
        UnitTarget* unit = mTarget.getUnit();
        // The damage for the struck unit is fixed at firing by its type; splash victims get theirs
        // by their own type at landing.
        addBullet(new MultiRocketBullet(mTimeToTarget, getDamagePerShot(unit->getUnitType()), unit, this));
        object = unit->getLuaObject();
    }
    // The script's effects get the same flight time that the bullet counts down, so the picture
    // and the damage can arrive together.
    battle::call(getLuaObject(), "spawnBulletEffects",
                 {ScriptArg::num(mTimeToTarget), ScriptArg::obj(object), ScriptArg::num(getRotation())});
}

bool MultiRocketUpdateLogic::setTimeToTarget(float seconds) {
    // A refused value is logged and the earlier time stays in force.
    if (!battle::isUsableAmount(seconds)) {
        KIV_LOG_ERROR("MultiRocketUpdateLogic: refused time to target %f\n", double(seconds));
        return false;
    }
    mTimeToTarget = seconds;
    return true;
}

bool MultiRocketUpdateLogic::setShootingAnimationTotalTime(float seconds) {
    return setAnimationTime(&mShootingAnimationTotalTime, seconds);
}

// The range is measured between centres. At the default of 0 only an enemy on exactly the same
// point as the struck one would be splashed.
bool MultiRocketUpdateLogic::setSplashRange(float range) {
    if (!battle::isUsableAmount(range)) {
        KIV_LOG_ERROR("MultiRocketUpdateLogic: refused splash range %f\n", double(range));
        return false;
    }
    mSplashRange = range;
    return true;
}

void MultiRocketUpdateLogic::setPrepareForAttackState(int prepareState) {
    // Preparing may be entered from any state, while folded and prepared are expected only after
    // preparing: 1 to 2 and 1 to 0 pass, 0 to 2 is reported. The check only reports; the state is
    // stored in either case.
    KIV_REPORT_MSG(
        prepareState == kPreparing || (prepareState == kFolded && mPreparedForAttackState == kPreparing) ||
            (prepareState == kPrepared && mPreparedForAttackState == kPreparing),
        "prepareState==1 || (prepareState==0 && mPreparedForAttackState==1) || (prepareState==2 && "
        "mPreparedForAttackState==1)");
    mPreparedForAttackState = prepareState;
}

// Every victim in range is chosen before any is hit: a hit runs scripts, which may end units or
// buildings and so reorder the registry. A victim that a script ended meanwhile is skipped.
void MultiRocketUpdateLogic::splashUnits(UnitTarget* struck) {
    if (!canAct() || !struck) return;
    const int artifact = getArtifact(battle::kArtTowersDestruction);
    // Tried once per landing, not per victim, so one splash is critical for all its victims or for
    // none. A negative artifact number skips the attempt.
    const bool crit = artifact >= 0 && battle::model().artifactTryToUse(artifact);
    const float factor = crit ? getCritFactor() : 1.0f;
    const math::Vec2 center = struck->getCenterPosition();
    const LogicHandle struckHandle = struck->getHandle();
    battle::HandleList::Pass pass(mVictims);
    std::vector<LogicHandle>& victims = pass.list();
    for (int i = 0; i < UnitTarget::getUnitsCount(); ++i) {
        UnitTarget* victim = UnitTarget::getUnit(i);
        if (!victim || victim->getHandle() == struckHandle) continue;
        // The circle lies around the struck unit, not the tower. The dead zone passed is 0, yet a
        // victim's own robomine dead zone still applies, measured from the same centre.
        if (Target::isValidUnitTarget(center, mSplashRange, 0.0f, victim, mTarget.getTargetType()))
            victims.push_back(victim->getHandle());
    }
    for (const LogicHandle handle : victims) {
        auto* victim = battle::resolveInPlay<UnitTarget>(handle);
        if (!victim) continue;
        const float damage = getDamagePerShot(victim->getUnitType()) * factor;
        reportAnalytics(damage);
        // Read before the hit, because the critical record below needs it even if the victim is
        // gone by then.
        const int id = victim->getUID();
        const luaKiv::LuaRef self = getLuaObject();
        const auto struck = battle::callLogic<UnitTarget>(
            getHandle(), handle, [&](UnitTarget& target) { return target.receiveDamage(damage, self); });
        // The counters and the next victims belong to a tower in play, so the rest of the splash
        // is dropped, the closing counts included.
        if (!struck.callerInPlay) return; // the victim's scripts ended this tower
        ++mTargetsHit;
        if (crit) {
            if (struck.targetInPlay)
                battle::call(battle::resolveInPlay(handle)->getLuaObject(), "onCritDamage");
            battle::model().towerTargetCrit(std::max(mBaseTowerUid, 0), id);
        }
    }
    // The struck unit was left out of the loop and is counted here: with three splashed neighbours
    // the landing adds four targets and one shot.
    ++mTargetsHit;
    ++mShotsFired;
}

// Works in the same two passes as splashUnits, but without a critical roll.
void MultiRocketUpdateLogic::splashBuildings(BuildingUpdateLogic* struck) {
    if (!canAct() || !struck) return;
    const math::Vec2 center = struck->getCenterPosition();
    battle::HandleList::Pass pass(mVictims);
    std::vector<LogicHandle>& victims = pass.list();
    for (int i = 0; i < BuildingUpdateLogic::getBuildingsCount(); ++i) {
        BuildingUpdateLogic* victim = BuildingUpdateLogic::getBuilding(i);
        if (!victim || victim == struck) continue;
        // The tower's mode is read at landing. If it went back to units mode while the rocket
        // flew, no building qualifies and only the struck one is counted.
        if (Target::isValidBuildingTarget(center, mSplashRange, 0.0f, victim, mTarget.getMode()))
            victims.push_back(victim->getHandle());
    }
    for (const LogicHandle handle : victims) {
        auto* victim = battle::resolveInPlay<BuildingUpdateLogic>(handle);
        if (!victim) continue;
        const float damage = getDamagePerShot();
        reportAnalytics(damage);
        const luaKiv::LuaRef self = getLuaObject();
        const auto struck =
            battle::callLogic<BuildingUpdateLogic>(getHandle(), handle, [&](BuildingUpdateLogic& target) {
                return target.receiveDamage(damage, self);
            });
        if (!struck.callerInPlay) return;
        ++mTargetsHit;
    }
    ++mTargetsHit;
    ++mShotsFired;
}

bool MultiRocketBullet::update(float dt) {
    // The tower owns this bullet: held, the bullet outlives a hit whose scripts end the tower.
    luaKiv::CallScope hold;
    // True means still in flight. False covers the landing, so the direct hit is already through
    // when the splash starts.
    if (LogicalBullet::update(dt)) return true;
    // A tower or a target that a script ended during the hit splashes nothing.
    auto* tower = battle::resolveInPlay<MultiRocketUpdateLogic>(mTower);
    if (!tower) return false;
    // The constructors set only one of the two target handles, so at most one branch can find
    // something.
    if (auto* unit = battle::resolveInPlay<UnitTarget>(mUnit))
        tower->splashUnits(unit);
    else if (auto* building = battle::resolveInPlay<BuildingUpdateLogic>(mBuilding))
        tower->splashBuildings(building);
    return false;
}

} // namespace towers_logic
