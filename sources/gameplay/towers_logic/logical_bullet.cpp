/*
 * Carries a tower's damage to one target after a flight time, and supplies the memory for the
 * bullets. The constructors turn target and tower into handles, and update counts the time down
 * and resolves them again at impact. The hit then runs in a fixed order: critical roll, analytics,
 * damage, and last the news of a critical hit. Memory comes from a free list that grows by whole
 * chunks and is shared by the bullet classes that fit a block.
 */
#include "sources/gameplay/towers_logic/logical_bullet.h"

#include "native/core/assert.h"
#include "native/core/log.h"
#include "sources/gameplay/towers_logic/tower_logic_base.h"
#include "sources/gameplay/update_logic/battle_model.h"
#include "sources/gameplay/update_logic/building_update_logic.h"
#include "sources/gameplay/update_logic/logic_call.h"
#include "sources/gameplay/update_logic/unit_target.h"

#include <algorithm>
#include <new>
#include <vector>

namespace towers_logic {
namespace {

// The link is stored inside the free block itself, so the list needs no memory of its own; a
// bullet built in the block overwrites it.
struct FreeBlock {
    FreeBlock* next;
};
FreeBlock* gFreeBlocks = nullptr;
// Counts the blocks ever added and is not lowered when bullets are freed; reservePool relies on
// that.
int gPoolBlocks = 0;
constexpr int kBlocksPerChunk = 256;

// Chunks live until the process ends; blocks return to the free list.
void addChunk() {
    // One chunk is 64 * 256 = 16384 bytes.
    auto* chunk = static_cast<unsigned char*>(::operator new(LogicalBullet::kBlockSize* kBlocksPerChunk));
    for (int i = 0; i < kBlocksPerChunk; ++i) {
        auto* block = reinterpret_cast<FreeBlock*>(chunk + i * LogicalBullet::kBlockSize);
        block->next = gFreeBlocks;
        gFreeBlocks = block;
    }
    gPoolBlocks += kBlocksPerChunk;
}

} // namespace

void LogicalBullet::reservePool(int blocks) {
    // The pool grows by whole chunks: reservePool(300) on an empty pool adds two and leaves 512
    // blocks.
    while (gPoolBlocks < blocks)
        addChunk();
}

int LogicalBullet::getPoolBlocks() {
    return gPoolBlocks;
}

void* LogicalBullet::operator new(size_t size) {
    if (size > kBlockSize) return ::operator new(size);
    if (!gFreeBlocks) addChunk();
    FreeBlock* block = gFreeBlocks;
    gFreeBlocks = block->next;
    return block;
}

void LogicalBullet::operator delete(void* block, size_t size) {
    if (!block) return;
    // This must be the same size test as in operator new, or a heap block would land in the free
    // list. The virtual destructor makes size that of the real class, even when the bullet is
    // deleted through a base pointer.
    if (size > kBlockSize) {
        ::operator delete(block);
        return;
    }
    auto* free = static_cast<FreeBlock*>(block);
    free->next = gFreeBlocks;
    gFreeBlocks = free;
}

LogicalBullet::LogicalBullet(float flightTime, float damage, BuildingUpdateLogic* building,
                             TowerLogicBase* tower)
    : mTimeLeft(flightTime), mDamage(damage) {
    if (!KIV_REPORT_MSG(building, "mBuilding"))
        KIV_LOG_ERROR("created bullet with target building == NULL!\n");
    // A null target leaves the handle unset, so the bullet still flies but finds nothing to hurt
    // at impact.
    if (building) mBuilding = building->getHandle();
    if (tower) mTower = tower->getHandle();
}

LogicalBullet::LogicalBullet(float flightTime, float damage, UnitTarget* unit, TowerLogicBase* tower)
    : mTimeLeft(flightTime), mDamage(damage) {
    if (!KIV_REPORT_MSG(unit, "mUnit")) KIV_LOG_ERROR("created bullet with target unit == NULL!\n");
    if (unit) mUnit = unit->getHandle();
    if (tower) mTower = tower->getHandle();
}

UnitTarget* LogicalBullet::getUnit() const {
    return static_cast<UnitTarget*>(logic_handles::resolve(mUnit));
}

BuildingUpdateLogic* LogicalBullet::getBuilding() const {
    return static_cast<BuildingUpdateLogic*>(logic_handles::resolve(mBuilding));
}

TowerLogicBase* LogicalBullet::getTower() const {
    return static_cast<TowerLogicBase*>(logic_handles::resolve(mTower));
}

bool LogicalBullet::update(float dt) {
    mTimeLeft -= dt;
    // With 0.05 left and a step of 0.1 the time falls to -0.05 and the bullet lands in this step;
    // exactly zero lands too.
    if (mTimeLeft > 0.0f) return true;
    TowerLogicBase* tower = getTower();
    if (!tower) return false;
    // The victim's scripts may end the victim or the tower: each is reached after the hit only
    // while in play.
    const LogicHandle self = tower->getHandle();
    const luaKiv::LuaRef attacker = tower->getLuaObject();
    const int towerUid = std::max(tower->getBaseTowerUid(), 0);
    // The hit may end the tower, and with it this bullet. The code after the hit therefore works
    // from these local copies and not from the members.
    const LogicHandle unitHandle = mUnit;
    const LogicHandle buildingHandle = mBuilding;
    if (UnitTarget* unit = getUnit()) {
        if (unit->isAlive() && unit->isEnemy() && !(unit->isHero() && unit->isHacked()) &&
            battle::model().getAttackStatus() == battle::sBattle) {
            float dealt = mDamage;
            const bool crit = tower->rollCritical(mDamage, &dealt);
            tower->reportAnalytics(mDamage);
            const int id = unit->getUID();
            const auto struck = battle::callLogic<UnitTarget>(
                self, unitHandle, [&](UnitTarget& victim) { return victim.receiveDamage(dealt, attacker); });
            if (crit) {
                // The script event needs a living object, but the model's record takes plain
                // numbers and is written even when the hit ended the target.
                if (struck.targetInPlay)
                    battle::call(battle::resolveInPlay(unitHandle)->getLuaObject(), "onCritDamage");
                battle::model().towerTargetCrit(towerUid, id);
            }
        }
    } else if (BuildingUpdateLogic* building = getBuilding()) {
        if (!building->isStateDestroyed()) {
            float dealt = mDamage;
            const bool crit = tower->rollCritical(mDamage, &dealt);
            tower->reportAnalytics(dealt);
            const int uid = building->getBuildingUID();
            const auto struck = battle::callLogic<BuildingUpdateLogic>(
                self, buildingHandle,
                [&](BuildingUpdateLogic& victim) { return victim.receiveDamage(dealt, attacker); });
            if (crit) {
                if (struck.targetInPlay)
                    battle::call(battle::resolveInPlay(buildingHandle)->getLuaObject(), "onCritDamage");
                battle::model().towerTargetCrit(towerUid, uid);
            }
        }
    }
    return false;
}

} // namespace towers_logic
