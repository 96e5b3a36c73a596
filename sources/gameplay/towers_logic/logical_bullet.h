// A logical bullet: no position, only a flight time, a damage, the target and the tower that
// fired it, each held through a checked handle. At impact the damage goes to the target with
// the tower's critical roll; a target that is gone or dead by then takes nothing.
#pragma once

#include "sources/gameplay/update_logic/logic_handle.h"

#include <cstddef>

class BuildingUpdateLogic;
class UnitTarget;

namespace towers_logic {

class TowerLogicBase;

class LogicalBullet {
public:
    LogicalBullet(float flightTime, float damage, BuildingUpdateLogic* building, TowerLogicBase* tower);
    LogicalBullet(float flightTime, float damage, UnitTarget* unit, TowerLogicBase* tower);
    virtual ~LogicalBullet() = default;
    LogicalBullet(const LogicalBullet&) = delete;
    LogicalBullet& operator=(const LogicalBullet&) = delete;

    // Counts down; at impact hurts the target. False: the bullet is finished.
    virtual bool update(float dt);

    // Bullets of every kind come from one free list of blocks, so a battle that has warmed up
    // fires without touching the heap. Main thread only.
    static constexpr size_t kBlockSize = 64;
    static void* operator new(size_t size);
    static void operator delete(void* block, size_t size);
    // Grows the pool until it holds at least that many blocks, in use or free.
    static void reservePool(int blocks);
    static int getPoolBlocks(); // blocks of the pool, in use or free

    UnitTarget* getUnit() const;
    BuildingUpdateLogic* getBuilding() const;
    TowerLogicBase* getTower() const;
    float getTimeLeft() const { return mTimeLeft; }
    float getDamage() const { return mDamage; }

protected:
    float mTimeLeft;
    float mDamage;
    LogicHandle mUnit;
    LogicHandle mBuilding;
    LogicHandle mTower;
};

} // namespace towers_logic
