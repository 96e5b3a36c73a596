/*
 * Runs a tower that strikes by delayed lightning, and the two kinds of bullet that carry it. In
 * each step the tower first moves its bullets, then looks for a target and fires the shots its
 * reload time owes. A shot only queues a LightningBullet; once the delay is over that bullet plays
 * the sound and effect and, if it was aimed at a unit, queues a ChildLightningBullet on the same
 * tower for each other valid unit around the strike. Scripts called on the way can end units or
 * the tower, so these are looked up again afterwards.
 */
#include "sources/gameplay/towers_logic/tesla.h"

#include "native/core/assert.h"
#include "native/core/log.h"
#include "native/graphics/2d/animsprite.h"
#include "sources/gameplay/update_logic/battle_model.h"
#include "sources/gameplay/update_logic/unit_target.h"

using battle::ScriptArg;

namespace towers_logic {

// A field added to either subclass that pushes it over kBlockSize stops the build here.
static_assert(sizeof(LightningBullet) <= LogicalBullet::kBlockSize, "a bullet fits a pool block");
static_assert(sizeof(ChildLightningBullet) <= LogicalBullet::kBlockSize, "a bullet fits a pool block");

bool TeslaUpdateLogic::update(float dt) {
    updateBullets(dt);
    if (canAct()) {
        if (!msReplayMode) {
            mTarget.searchTarget(getCenterPosition(), mBaseTowerUid, mAttackRange, mDeadZone);
            if (mReloadTime >= 0.0f) mReloadTime -= dt;
        }
        if (mEmpBlockTime > 0.0f) mTarget.clear(mBaseTowerUid);
        if (mTarget.hasTarget()) {
            setRotation(mTarget.getAngleFrom(getCenterPosition()));
            // The reload time is paid back cycle by cycle, so a long step fires several shots: at
            // -0.8 with a cycle of 0.5 it goes to -0.3, then 0.2, which is two shots. The target
            // is checked again before each one. At the cap the remaining debt is dropped.
            for (int shots = 0; !msReplayMode && mReloadTime <= 0.0f && isTargetValid(); ++shots) {
                if (shots == kMaxShotsPerStep) {
                    mReloadTime = 0.0f;
                    break;
                }
                mReloadTime += mAttackCycleTime;
                recordShot();
                shoot();
            }
        }
    }
    // After each shot (which shows frame 0) the animation plays once and rests on its last frame.
    advanceSprite(dt);
    updatePlatePosition();
    updateIdleRotation(dt);
    return TowerLogicBase::update(dt);
}

void TeslaUpdateLogic::shoot() {
    showFrame(0);
    battle::call(getLuaObject(), "startedAttack", {ScriptArg::spr(mSprite, true)});
    if (!KIV_REPORT_MSG(mTarget.hasTarget(), "mTarget.hasTarget()")) return;
    if (mTarget.getMode() == Target::kBuildingsMode) {
        addBullet(new LightningBullet(mFirstLightningDelay, getDamagePerShot(), mTarget.getBuilding(), this));
    } else {
        UnitTarget* unit = mTarget.getUnit();
        addBullet(
            new LightningBullet(mFirstLightningDelay, getDamagePerShot(unit->getUnitType()), unit, this));
    }
}

bool TeslaUpdateLogic::setLightningsDelays(float first, float child) {
    // Both values are checked before either is stored, so a refused pair leaves the old pair
    // whole.
    if (!battle::isUsableAmount(first) || !battle::isUsableAmount(child)) {
        KIV_LOG_ERROR("TeslaUpdateLogic: refused lightning delays %f %f\n", double(first), double(child));
        return false;
    }
    mFirstLightningDelay = first;
    mChildLightningDelay = child;
    return true;
}

bool TeslaUpdateLogic::setAdditionalAttackRange(float range) {
    if (!battle::isUsableAmount(range)) {
        KIV_LOG_ERROR("TeslaUpdateLogic: refused chain range %f\n", double(range));
        return false;
    }
    mAdditionalAttackRange = range;
    return true;
}

namespace {

// The script object of a logic that may be gone; nil then, never the reference it held, whose
// registry slot is freed with it and may hold another object by now.
luaKiv::LuaRef objectOf(const UpdateLogic* logic) {
    return logic ? logic->getLuaObject() : luaKiv::LuaRef{};
}

} // namespace

bool LightningBullet::update(float dt) {
    // The struck unit's place and type are taken before the hit, which may end it.
    UnitTarget* unit = getUnit();
    const math::Vec2 center = unit ? unit->getCenterPosition() : math::Vec2(0.0f, 0.0f);
    const int unitType = unit ? unit->getUnitType() : 0;
    const bool hadUnit = unit != nullptr;
    // True keeps the bullet in the tower's list. Past this line the delay is over and every path
    // returns false, which lets updateBullets remove it.
    if (LogicalBullet::update(dt)) return true;
    auto* tesla = static_cast<TeslaUpdateLogic*>(getTower());
    if (!tesla) return false;
    if (hadUnit) {
        tesla->playAttackSound();
        battle::call(tesla->getLuaObject(), "startFirstLightningFx", {ScriptArg::obj(objectOf(getUnit()))});
        if (!tesla->isInPlay() || getTower() != tesla) return false; // the effect's script ended it
        UnitTarget* struck = getUnit(); // after the effect's script, which may end it too
        // The handle still names the struck unit when the pointer above is already null, so the
        // loop can leave that unit out either way.
        const LogicHandle struckHandle = mUnit;
        for (int i = 0; i < UnitTarget::getUnitsCount(); ++i) {
            UnitTarget* victim = UnitTarget::getUnit(i);
            if (!victim || victim->getHandle() == struckHandle) continue;
            if (!Target::isValidUnitTarget(center, tesla->getAdditionalAttackRange(), 0.0f, victim,
                                           tesla->getTarget().getTargetType()))
                continue;
            // The damage follows the type of the unit struck first, not that of the victim. Each
            // child bullet takes a slot in the tower's list, and addBullet drops those over the
            // limit.
            tesla->addBullet(new ChildLightningBullet(
                tesla->getChildLightningDelay(), tesla->getDamagePerShot(unitType), victim, struck, tesla));
        }
    } else if (BuildingUpdateLogic* building = getBuilding()) {
        tesla->playAttackSound();
        battle::call(tesla->getLuaObject(), "startFirstLightningFx",
                     {ScriptArg::obj(building->getLuaObject())});
    }
    return false;
}

ChildLightningBullet::ChildLightningBullet(float flightTime, float damage, UnitTarget* unit,
                                           UnitTarget* parent, TowerLogicBase* tower)
    : LogicalBullet(flightTime, damage, unit, tower) {
    // A handle is kept because the parent can end during the child's delay; without a parent it
    // stays at its default.
    if (parent) mParentUnit = parent->getHandle();
}

// Both ends are resolved after the delay and the hit: either may be gone by then.
bool ChildLightningBullet::update(float dt) {
    if (LogicalBullet::update(dt)) return true;
    if (TowerLogicBase* tesla = getTower()) {
        const auto* parent = static_cast<const UnitTarget*>(logic_handles::resolve(mParentUnit));
        battle::call(tesla->getLuaObject(), "startSmallChildLightningFx",
                     {ScriptArg::obj(objectOf(parent)), ScriptArg::obj(objectOf(getUnit()))});
    }
    return false;
}

} // namespace towers_logic
