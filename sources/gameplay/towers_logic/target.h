// The target of one defence tower: attacking units, or while the tower is hacked the defender's
// own buildings. Targets are held through checked handles, so a unit or building logic deleted
// by a script reads as no target. Every change of target is written to the attack log.
#pragma once

#include "sources/gameplay/update_logic/logic_handle.h"
#include "native/math/vec.h"

class BuildingUpdateLogic;
class UnitTarget;

namespace towers_logic {

class TowerLogicBase;

class Target {
public:
    enum Mode { kUnitsMode = 0, kBuildingsMode = 1 };

    virtual ~Target() = default;

    bool hasTarget() const;
    int getMode() const { return mMode; }
    UnitTarget* getUnit() const;
    BuildingUpdateLogic* getBuilding() const;
    int getTargetType() const { return mTargetType; }
    int getTargetId() const; // star-base UID or unit UID; -1 without a target
    void setMode(int mode) { mMode = mode; }
    void setTargetType(int targetType) { mTargetType = targetType; }
    // Set by the replay; they record nothing.
    void setUnit(UnitTarget* unit);
    void setBuilding(BuildingUpdateLogic* building);
    // Drops the target of either kind and records the loss. towerUid: -1 for no star-base tower.
    void clear(int towerUid);
    // The target exists and still qualifies as alive or standing (not range-checked).
    bool isTargetAlive() const;

    bool checkBuilding(math::Vec2 position, float range, float deadZone,
                       const BuildingUpdateLogic* building) const;
    bool checkUnit(math::Vec2 position, float range, float deadZone, const UnitTarget* unit) const;
    static bool isValidBuildingTarget(math::Vec2 position, float range, float deadZone,
                                      const BuildingUpdateLogic* building, int mode);
    static bool isValidUnitTarget(math::Vec2 position, float range, float deadZone, const UnitTarget* unit,
                                  int targetType);

    // Keeps a valid target, else takes the nearest valid candidate (the first of equals).
    void searchTarget(math::Vec2 position, int towerUid, float range, float deadZone);
    float getAngleFrom(math::Vec2 position) const;
    math::Vec2 getTargetPosition() const;
    // The instant hit of the current target.
    void hit(float damage, TowerLogicBase* tower);

private:
    int mMode = kUnitsMode;
    LogicHandle mUnit;
    int mTargetType = 2; // all units
    LogicHandle mBuilding;
};

// Records a change of a tower's target; a missing tower is reported and records nothing.
void recordTowerTarget(int towerUid, int targetId, bool targetIsUnit);

} // namespace towers_logic
