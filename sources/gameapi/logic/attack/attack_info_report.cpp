// The attack state's score and reports: loot, destruction, trophies and war points, and the
// battle events it forwards to the attack log.
#include "native/common/config.h"
#include "native/core/assert.h"
#include "native/core/log.h"
#include "sources/gameapi/logic/attack/attack_info.h"
#include "sources/gameapi/logic/buildings/building.h"
#include "sources/gameapi/logic/config/config_numbers.h"
#include "sources/gameapi/logic/shop/shop_modules.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/protocol/protocol.h"
#include "sources/gameapi/protocol/rules/mini_boosts_rules.h"

#include <algorithm>
#include <cmath>

namespace gameAPI {

namespace {

bool isDestroyedHeadquarters(int type) {
    return type == Building::btHeadquarters || type == Building::btSpaceHeadquarters;
}

} // namespace

int AttackInfo::getInfo_resourceLootPercent(const char* typeName) {
    const plist::Elem dict =
        config::get(config::getIndexByName("attack")).getElement("resource_loot_percent");
    if (!KIV_REPORT_MSG(dict.isValid(), "dict.isValid()")) return 0;
    const plist::Elem percent = dict.getElement(typeName ? typeName : "");
    if (!KIV_REPORT_MSG(percent.isValid(), "attr.isValid()")) return 0;
    return configInt(percent, 0);
}

bool AttackInfo::addAvailableResource(int resourceType, int amount) {
    if (!KIV_REPORT_MSG(resourceType >= 0 && resourceType < kNumResourceTypes,
                        "resourceType < numResourceTypes"))
        return false;
    mAvailableResources[resourceType] =
        int(std::clamp<int64_t>(int64_t(mAvailableResources[resourceType]) + amount, INT32_MIN, INT32_MAX));
    return true;
}

bool AttackInfo::lootResource(Building* storage, int resourceType, int count) {
    if (!inBattle()) return false;
    if (!KIV_REPORT_MSG(resourceType >= 0 && resourceType < kNumResourceTypes && count > 0,
                        "resourceType < numResourceTypes && count > 0"))
        return false;
    mAvailableResources[resourceType] = std::max(0, mAvailableResources[resourceType] - count);
    mLootedResources[resourceType] =
        int(std::min<int64_t>(int64_t(mLootedResources[resourceType]) + count, INT32_MAX));
    if (storage && resourceType < 2)
        protocol::addBuildingLoot(storage->getUID(), resourceType == 0 ? count : 0,
                                  resourceType == 1 ? count : 0);
    return true;
}

int AttackInfo::getAvailableResource(int resourceType) const {
    return resourceType >= 0 && resourceType < kNumResourceTypes ? mAvailableResources[resourceType] : -1;
}

int AttackInfo::getLootedResource(int resourceType) const {
    return resourceType >= 0 && resourceType < kNumResourceTypes ? mLootedResources[resourceType] : -1;
}

int AttackInfo::getLootedResourceWithBonuses(int resourceType) const {
    const int looted = getLootedResource(resourceType);
    if (looted < 0) return -1;
    float coefficient = mLootCoefficient;
    if (mStarBase) {
        mini_boosts::MiniBoostKey key;
        key.param = mini_boosts::mbpResourceSteal;
        key.target = resourceType;
        if (const MiniBoost* boost = mStarBase->getMiniBoosts()->findBoost(key))
            coefficient *= 1.0f + 0.01f * float(boost->getValue());
    }
    // A product that is whole in decimals (1.15 x 100) must not lose one to the float's error.
    const double product = double(coefficient) * double(looted);
    const double rounded = std::floor(product + 1e-5 * std::max(1.0, std::fabs(product)));
    return int(std::clamp(rounded, 0.0, double(INT32_MAX)));
}

int AttackInfo::getResultResource(int resourceType) {
    const int looted = getLootedResource(resourceType);
    if (looted < 0) return -1;
    return int(std::min<int64_t>(int64_t(mAttackerInfo.getResource(resourceType)) + looted, INT32_MAX));
}

int AttackInfo::getDestroyedPercent() const {
    if (mNumCountedBuildings <= 0) return 0;
    const float percent = 100.0f * float(mNumDestroyedBuildings) / float(mNumCountedBuildings);
    return std::clamp(int(percent), 0, 100);
}

bool AttackInfo::buildingHit(Building* building, float damage, int) {
    if (!inBattle()) return false;
    if (!KIV_REPORT(building)) return false;
    protocol::addBuildingDamage(building->getUID(), double(damage));
    if (building->getHealth() > 0.0f || building->isIgnoredInDestroyPercent() ||
        !building->takeDestroyedCount())
        return true;
    const int oldPercent = getDestroyedPercent();
    const bool oldHQ = mHQDestroyed;
    ++mNumDestroyedBuildings;
    if (isDestroyedHeadquarters(building->getBuildingType())) mHQDestroyed = true;
    const int percent = getDestroyedPercent();
    if (percent == oldPercent && mHQDestroyed == oldHQ) return true;
    KIV_LOG_INFO("newPercentDestroyed = %d, hq_destroyed = %d\n", percent, int(mHQDestroyed));
    protocol::attackAction(protocol::aaAttackProgress, {protocol::Param("total_destroyed_persent", percent),
                                                        protocol::Param("hq_destroyed", int(mHQDestroyed))});
    return true;
}

bool AttackInfo::markDestroyedBuilding(Building* building) {
    if (!building || building->isIgnoredInDestroyPercent() || !building->takeDestroyedCount()) return false;
    ++mNumDestroyedBuildings;
    if (isDestroyedHeadquarters(building->getBuildingType())) mHQDestroyed = true;
    return true;
}

int AttackInfo::getTrophiesForStars(int stars) const {
    if (!KIV_REPORT_MSG(stars >= 0 && stars < 4,
                        "star >= 0 && star < (sizeof(mTrophiesByStars)/sizeof(mTrophiesByStars[0]))"))
        return 0;
    return mTrophiesByStars[stars];
}

int AttackInfo::getWarPointsForStars(int stars) const {
    if (!KIV_REPORT_MSG(stars >= 0 && stars < 4,
                        "star >= 0 && star < (sizeof(mWarPointsByStars)/sizeof(mWarPointsByStars[0]))"))
        return 0;
    return mWarPointsByStars[stars];
}

// Forwarding. A unit is known when it is a defender hero or has an entry in the spawn table.
bool AttackInfo::isKnownUnit(int unitId) {
    return isDefenderHero(unitId) || getSpawnedUnit(unitId) != nullptr;
}

// A unit the spawn table has, whose logic its replay also finds.
bool AttackInfo::isReplayedUnit(int unitId) {
    return isKnownUnit(unitId) && replayFinds(SceneAsk::unitOfId, unitId);
}

bool AttackInfo::unitAttack(int unitId) {
    return inBattle() && isReplayedUnit(unitId) && mAttackLog.unitAttack(unitId);
}

bool AttackInfo::unitMove(int unitId, math::Vec2 curPos, const math::Vec2* path, int pathLen, float angle) {
    return inBattle() && isReplayedUnit(unitId) && mAttackLog.unitMove(unitId, curPos, path, pathLen, angle);
}

bool AttackInfo::unitTarget(int unitId, int targetIsBuilding, int targetId) {
    return inBattle() && replayFinds(SceneAsk::unitOfId, unitId) &&
           mAttackLog.unitTarget(unitId, targetIsBuilding, targetId);
}

bool AttackInfo::setUnitShield(int unitId, bool active) {
    if (!inBattle() || !replayFinds(SceneAsk::unitOfId, unitId)) return false;
    mAttackLog.unitShield(unitId, active);
    return true;
}

bool AttackInfo::heroGoToHeroPad(int heroId) {
    return inBattle() && replayFinds(SceneAsk::heroOfId, heroId) && mAttackLog.heroGoToHeroPad(heroId);
}

void AttackInfo::heroAbility(int heroId, int ability, float p1, float p2, float p3) {
    mAttackLog.heroAbility(heroId, ability, p1, p2, p3);
}

void AttackInfo::buildingDamage(int buildingUID, int percent) {
    if (percent != 0) mAttackLog.buildingDamage(buildingUID, percent);
}

bool AttackInfo::admitBuildingHit(bool damage, bool durability) {
    if (!inBattle()) return true; // the hit writes no record: it refuses itself
    using attack_log::numLogActions;
    return mAttackLog.admit({durability ? attack_log::laTowerDurability : numLogActions,
                             damage ? attack_log::laBuildingDamage : numLogActions});
}

bool AttackInfo::towerShoot(Building* tower) {
    if (!inBattle()) return false;
    if (!KIV_REPORT(tower)) return false;
    return mAttackLog.towerShoot(int(tower->getUID()));
}

bool AttackInfo::towerTarget(Building* tower, int targetId, bool targetIsUnit) {
    if (!inBattle()) return false;
    if (!KIV_REPORT(tower)) return false;
    return mAttackLog.towerTarget(int(tower->getUID()), targetId, targetIsUnit);
}

void AttackInfo::towerStartBerserkEffect(int towerUID) {
    if (replayFinds(SceneAsk::buildingOfUid, towerUID)) mAttackLog.towerStartBerserkEffect(towerUID);
}

bool AttackInfo::techAtWork(const char* record) const {
    if (isAnyTechUsed(atOwn)) return true;
    KIV_LOG_WARNING("A technology's %s is refused: the attacker used no technology\n", record);
    return false;
}

bool AttackInfo::techAction(int kind, int id, bool flag) {
    if (!inBattle() || !techAtWork("action")) return false;
    mAttackLog.techAction(kind, id, flag);
    return true;
}

bool AttackInfo::techUpdateBuff(int a, int b, int c, int d) {
    if (!inBattle() || !techAtWork("buff")) return false;
    mAttackLog.techUpdateBuff(a, b, c, d);
    return true;
}

bool AttackInfo::techFinish(int id) {
    if (!inBattle()) return false;
    mAttackLog.techFinish(id);
    return true;
}

bool AttackInfo::admits(Known known, int id) {
    switch (known) {
    case Known::spawned:
        return isReplayedUnit(id);
    case Known::unitInScene:
        return replayFinds(SceneAsk::unitOfId, id);
    case Known::buildingInScene:
        return replayFinds(SceneAsk::buildingOfUid, id);
    case Known::unitOrBuildingInScene:
        return replayFinds(SceneAsk::unitOrBuildingOfId, id);
    }
    return false;
}

// Events passed on only during the battle: some only for a known unit, the others only where the
// scene holds what their replay looks the id up as.
#define KIV_FORWARD(op, logOp, known)                                                                        \
    void AttackInfo::op(int id) {                                                                            \
        if (inBattle() && admits(known, id)) mAttackLog.logOp(id);                                           \
    }
#define KIV_FORWARD_VALUE(op, logOp, Type, known)                                                            \
    void AttackInfo::op(int id, Type value) {                                                                \
        if (inBattle() && admits(known, id)) mAttackLog.logOp(id, value);                                    \
    }
KIV_FORWARD(unitTargetCrit, unitTargetCrit, Known::unitInScene)
KIV_FORWARD(unitStartBerserkEffect, unitStartBerserkEffect, Known::spawned)
KIV_FORWARD(unitStartQuantumEffect, unitStartQuantumEffect, Known::unitInScene)
KIV_FORWARD(anabiosisUnit, unitAnabiosis, Known::spawned)
KIV_FORWARD(healEffect, healEffect, Known::unitOrBuildingInScene)
KIV_FORWARD(towerStartQuantumEffect, towerStartQuantumEffect, Known::buildingInScene)
KIV_FORWARD_VALUE(unitReflectDamage, unitReflectDamage, int, Known::unitInScene)
KIV_FORWARD_VALUE(durabilityUnit, unitDurability, bool, Known::spawned)
KIV_FORWARD_VALUE(reactivityUnit, unitStartReactivity, float, Known::spawned)
KIV_FORWARD_VALUE(towerTargetCrit, towerTargetCrit, int, Known::buildingInScene)
KIV_FORWARD_VALUE(durabilityTower, towerDurability, bool, Known::buildingInScene)
KIV_FORWARD_VALUE(towerReflectDamage, towerReflectDamage, int, Known::buildingInScene)
#undef KIV_FORWARD
#undef KIV_FORWARD_VALUE

void AttackInfo::absorbDamageUnit(int unitId) {
    if (inBattle() && getSpawnedUnit(unitId) && replayFinds(SceneAsk::unitOfId, unitId))
        mAttackLog.unitAbsorbDamage(unitId);
}

} // namespace gameAPI
