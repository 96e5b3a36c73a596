/*
 * Picks, keeps and hits the target of one tower. The mode decides whether the unit handle or the
 * building handle counts, and the getters resolve that handle on each use instead of keeping a
 * pointer. searchTarget holds on to a target while it passes the validity checks and otherwise
 * scans the registry for the nearest one, recording the change. The static checks are shared with
 * splash damage, which measures from the struck target. hit applies damage at once, without a
 * bullet.
 */
#include "sources/gameplay/towers_logic/target.h"

#include "native/core/call_gate.h"
#include "native/core/assert.h"
#include "sources/gameplay/towers_logic/tower_logic_base.h"
#include "sources/gameplay/update_logic/battle_model.h"
#include "sources/gameplay/update_logic/building_update_logic.h"
#include "sources/gameplay/update_logic/logic_call.h"
#include "sources/gameplay/update_logic/unit_target.h"

#include <algorithm>
#include <cmath>

namespace towers_logic {
namespace {

// The distance stays squared to spare a square root, so callers compare it with squared ranges.
float distanceSq(math::Vec2 a, math::Vec2 b) {
    const math::Vec2 d = b - a;
    return d.x * d.x + d.y * d.y;
}

} // namespace

void recordTowerTarget(int towerUid, int targetId, bool targetIsUnit) {
    // A tower UID of -1 ends here: the change is reported as an error and does not reach the
    // model.
    if (!KIV_REPORT_MSG(towerUid >= 0, "tower")) return;
    battle::model().towerTarget(towerUid, targetId, targetIsUnit);
}

UnitTarget* Target::getUnit() const {
    return static_cast<UnitTarget*>(logic_handles::resolve(mUnit));
}

BuildingUpdateLogic* Target::getBuilding() const {
    return static_cast<BuildingUpdateLogic*>(logic_handles::resolve(mBuilding));
}

bool Target::hasTarget() const {
    return mMode == kBuildingsMode ? getBuilding() != nullptr : getUnit() != nullptr;
}

int Target::getTargetId() const {
    if (mMode == kBuildingsMode) {
        const BuildingUpdateLogic* building = getBuilding();
        // A building without star-base data also gives -1, although hasTarget is true for it.
        return building && building->hasGameAPIBuilding() ? building->getBuildingUID() : -1;
    }
    const UnitTarget* unit = getUnit();
    return unit ? unit->getUID() : -1;
}

void Target::setUnit(UnitTarget* unit) {
    mUnit = unit ? unit->getHandle() : LogicHandle{};
    // Passing null clears the unit but leaves the mode alone; the building handle is not touched
    // in either case.
    if (unit) mMode = kUnitsMode;
}

void Target::setBuilding(BuildingUpdateLogic* building) {
    mBuilding = building ? building->getHandle() : LogicHandle{};
    if (building) mMode = kBuildingsMode;
}

void Target::clear(int towerUid) {
    // isSet looks at the handle and not at the object, so the loss of a target that a script has
    // already deleted is still recorded.
    if (mUnit.isSet()) {
        mUnit = LogicHandle{};
        recordTowerTarget(towerUid, -1, true);
    }
    if (mBuilding.isSet()) {
        mBuilding = LogicHandle{};
        recordTowerTarget(towerUid, -1, false);
    }
}

bool Target::isTargetAlive() const {
    if (mMode == kBuildingsMode) {
        const BuildingUpdateLogic* building = getBuilding();
        return building && !building->isStateDestroyed();
    }
    const UnitTarget* unit = getUnit();
    return unit && unit->isAlive();
}

bool Target::isValidBuildingTarget(math::Vec2 position, float range, float deadZone,
                                   const BuildingUpdateLogic* building, int mode) {
    if (!building) return false;
    const int type = building->getBuildingType();
    // Walls are refused by type, but the type counts only for a building that has star-base data.
    if (building->hasGameAPIBuilding() && (type == battle::kBtWall || type == battle::kBtSpaceWall))
        return false;
    if (building->isStateDestroyed()) return false;
    if (mode != kBuildingsMode || building->isHacking()) return false;
    if (!building->hasAppeared()) return false;
    const float d2 = distanceSq(position, building->getCenterPosition());
    // Both edges belong to the ring: with range 100 and dead zone 20, distances of 20 and 100 are
    // valid and 19 is not.
    return d2 <= range * range && d2 >= deadZone * deadZone;
}

bool Target::isValidUnitTarget(math::Vec2 position, float range, float deadZone, const UnitTarget* unit,
                               int targetType) {
    if (!unit || !unit->isAlive() || !unit->isEnemy()) return false;
    if (unit->isHero() && unit->isHacked()) return false;
    if (!unit->canBeAttackedBy(targetType)) return false;
    const float d2 = distanceSq(position, unit->getCenterPosition());
    // Written as a negation so that a NaN distance, which fails every comparison, is refused as
    // well.
    if (!(d2 <= range * range)) return false;
    // The larger zone wins: a tower without a dead zone still cannot reach a unit closer than that
    // unit's own robomine dead zone.
    const float zone = std::max(deadZone, unit->getRobomineDeadZone());
    return d2 >= zone * zone;
}

bool Target::checkBuilding(math::Vec2 position, float range, float deadZone,
                           const BuildingUpdateLogic* building) const {
    return isValidBuildingTarget(position, range, deadZone, building, mMode);
}

bool Target::checkUnit(math::Vec2 position, float range, float deadZone, const UnitTarget* unit) const {
    return isValidUnitTarget(position, range, deadZone, unit, mTargetType);
}

void Target::searchTarget(math::Vec2 position, int towerUid, float range, float deadZone) {
    const bool buildings = mMode == kBuildingsMode;
    // Kept from before the validity check, so that a lost target counts as a change even when no
    // new one is found.
    const LogicHandle previous = buildings ? mBuilding : mUnit;
    if (buildings) {
        const BuildingUpdateLogic* building = getBuilding();
        if (!building || !checkBuilding(position, range, deadZone, building)) mBuilding = LogicHandle{};
        // The old target still qualifies. It is kept even if another is nearer by now, and nothing
        // is recorded.
        if (mBuilding.isSet()) return;
        BuildingUpdateLogic* best = nullptr;
        float bestD2 = 0.0f;
        for (int i = 0; i < BuildingUpdateLogic::getBuildingsCount(); ++i) {
            BuildingUpdateLogic* candidate = BuildingUpdateLogic::getBuilding(i);
            if (!candidate || !candidate->hasGameAPIBuilding()) continue;
            if (!checkBuilding(position, range, deadZone, candidate)) continue;
            const float d2 = distanceSq(position, candidate->getCenterPosition());
            // The strict comparison keeps the first of equals: for squared distances 50, 30 and 30
            // the second candidate stays.
            if (!best || bestD2 > d2) {
                best = candidate;
                bestD2 = d2;
            }
        }
        mBuilding = best ? best->getHandle() : LogicHandle{};
    } else {
        const UnitTarget* unit = getUnit();
        if (!unit || !checkUnit(position, range, deadZone, unit)) mUnit = LogicHandle{};
        if (mUnit.isSet()) return;
        UnitTarget* best = nullptr;
        float bestD2 = 0.0f;
        for (int i = 0; i < UnitTarget::getUnitsCount(); ++i) {
            UnitTarget* candidate = UnitTarget::getUnit(i);
            if (!candidate || !checkUnit(position, range, deadZone, candidate)) continue;
            const float d2 = distanceSq(position, candidate->getCenterPosition());
            if (!best || bestD2 > d2) {
                best = candidate;
                bestD2 = d2;
            }
        }
        mUnit = best ? best->getHandle() : LogicHandle{};
    }
    const LogicHandle now = buildings ? mBuilding : mUnit;
    // Handles are compared, so finding nothing twice in a row writes nothing. The id is read after
    // the new handle is set: a lost target without a successor is recorded as -1.
    if (!(now == previous)) recordTowerTarget(towerUid, getTargetId(), !buildings);
}

math::Vec2 Target::getTargetPosition() const {
    if (mMode == kBuildingsMode) {
        const BuildingUpdateLogic* building = getBuilding();
        return building ? building->getCenterPosition() : math::Vec2(0.0f, 0.0f);
    }
    const UnitTarget* unit = getUnit();
    // The origin stands for no target and cannot be told from a real position there, so callers
    // should ask hasTarget first, as getAngleFrom does.
    return unit ? unit->getCenterPosition() : math::Vec2(0.0f, 0.0f);
}

float Target::getAngleFrom(math::Vec2 position) const {
    if (!hasTarget()) return 0.0f;
    const math::Vec2 d = getTargetPosition() - position;
    // Radians from -pi to pi: a target straight along +y gives about 1.57. The 0 returned without
    // a target equals the angle of one along +x.
    return std::atan2(d.y, d.x);
}

void Target::hit(float damage, TowerLogicBase* tower) {
    if (!hasTarget() || !tower) return;
    // The analytics script and the victim's scripts may end the victim or the tower: neither is
    // freed before the hit is through, and after the hit each is reached only while in play.
    luaKiv::CallScope hold;
    const LogicHandle self = tower->getHandle();
    const luaKiv::LuaRef attacker = tower->getLuaObject();
    const int towerUid = std::max(tower->getBaseTowerUid(), 0);
    float dealt = damage;
    const bool crit = tower->rollCritical(damage, &dealt);
    tower->reportAnalytics(damage);
    // One generic lambda serves both kinds of victim. It captures dealt by reference, so the
    // critical roll has to come before the call.
    auto receive = [&](auto& victim) { return victim.receiveDamage(dealt, attacker); };
    if (mMode == kBuildingsMode) {
        const battle::LogicCallResult struck =
            battle::callLogic<BuildingUpdateLogic>(self, mBuilding, receive);
        if (crit && struck.callerInPlay) battle::call(attacker, "onCritDamage");
        return;
    }
    // Taken before the hit, since getTargetId would answer -1 once the unit is gone.
    const int id = getTargetId();
    // A copy, because a script run by the hit may change this tower's target, and the critical
    // event belongs to the unit that was struck.
    const LogicHandle victim = mUnit;
    const battle::LogicCallResult struck = battle::callLogic<UnitTarget>(self, victim, receive);
    if (!crit) return;
    if (struck.targetInPlay) battle::call(battle::resolveInPlay(victim)->getLuaObject(), "onCritDamage");
    battle::model().towerTargetCrit(towerUid, id);
}

} // namespace towers_logic
