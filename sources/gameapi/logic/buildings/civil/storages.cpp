/*
 * Holds a building's amounts per resource type and turns damage during an attack into loot. Level
 * updates set the capacities that loading and addResource keep to. prepareLoot records the stored
 * amounts and the share on offer; makeDamage then derives what is left and what is released from
 * that record and the lowest health fraction seen. It must therefore run before the first hit
 * whose loot should count. The headquarters' rules on what it can store and when it can lose a
 * level are here too.
 */
#include "sources/gameapi/logic/buildings/civil/storages.h"

#include "native/core/assert.h"
#include "native/core/kept_records.h"
#include "native/core/log.h"
#include "proto/builds.pb.h"
#include "sources/gameapi/logic/buildings/level_table.h"
#include "sources/gameapi/logic/config/config_numbers.h"
#include "sources/gameapi/logic/heroes/heroes.h"
#include "sources/gameapi/logic/processes/hero_level_up_process.h"
#include "sources/gameapi/logic/processes/hero_repair_process.h"
#include "sources/gameapi/logic/processes/process.h"
#include "sources/gameapi/logic/starbase/star_base.h"

#include <algorithm>
#include <cmath>

namespace gameAPI {

namespace {

bool isResourceType(int resourceType) {
    return resourceType >= 0 && resourceType < resources::numResourceTypes;
}

} // namespace

int BaseStorage::getInfo_capacity(int buildingType, int level) {
    const level_table::Level* entry = level_table::level(buildingType, level);
    KIV_REPORT_MSG(entry && entry->hasCapacity, "attr.isValid()");
    return entry ? entry->capacity : 0;
}

// Unlike the common capacity, a missing level is not reported here and simply counts as 0.
int BaseStorage::getInfo_am_capacity(int buildingType, int level) {
    const level_table::Level* entry = level_table::level(buildingType, level);
    return entry ? entry->amCapacity : 0;
}

// The range is tested first, so a type that passes is also a valid index into the per-resource
// arrays.
bool BaseStorage::storable(int resourceType) const {
    return isResourceType(resourceType) && canStoreResource(resourceType);
}

bool BaseStorage::load(const game_logic::builds::Build& info) {
    if (!Building::load(info)) return false;
    // An entry the building cannot hold is left out, the list told of once; the building loads.
    RefusedRecords refused;
    int firstRefused = 0;
    for (const auto& entry : info.resources()) {
        const int type = resources::typeFromProto(entry.type());
        if (!storable(type)) {
            if (refused.refuse()) firstRefused = int(entry.type());
            continue;
        }
        // Clamped before the cast because converting a negative or too large double to uint32_t is
        // undefined.
        const double capacity = std::clamp(getCapacityFor(type), 0.0, double(UINT32_MAX));
        mStoredResources[type] =
            double(builds::storedAmount(getBuildingType(), entry.type(), entry.count(), uint32_t(capacity)));
    }
    if (refused &&
        (!mStarBase || mStarBase->tellsRefused("resources a storage cannot hold", refused.count())))
        KIV_LOG_ERROR("gameAPI::BaseStorage::load: uid %u cannot store resource %d (%d entries refused)\n",
                      getUID(), firstRefused, refused.count());
    return true;
}

void BaseStorage::updateLevelParams() {
    Building::updateLevelParams();
    mCapacity = getInfo_capacity(getBuildingType(), mLevel);
    mAntimatterCapacity = getInfo_am_capacity(getBuildingType(), mLevel);
    // In an attack the refilled health gives back no loot: what was freed stays freed.
    if (!mLootPrepared) mLowestHealth = 1.0;
}

// Antimatter has its own limit in the headquarters alone; elsewhere, antimatter generators
// included, the common capacity applies.
double BaseStorage::getCapacityFor(int resourceType) const {
    if (resourceType == resources::rtAntimatter && getBuildingType() == btHeadquarters)
        return double(mAntimatterCapacity);
    return double(mCapacity);
}

// The -1 tells a type the building cannot hold from one it holds none of.
double BaseStorage::getResource(int resourceType) const {
    return storable(resourceType) ? mStoredResources[resourceType] : -1.0;
}

// Deposits are cut to the capacity, withdrawals are all or nothing. With 900 stored of 1000,
// adding 200 stores 1000 and returns true although 100 are lost; taking 950 returns false and
// changes nothing.
bool BaseStorage::addResource(int resourceType, double amount) {
    if (!KIV_REPORT_MSG(storable(resourceType), "canStoreResource(resourceType)")) return false;
    // NaN would pass the comparison below and then spoil the stored amount.
    if (!std::isfinite(amount)) return false;
    double& stored = mStoredResources[resourceType];
    if (stored + amount < 0.0) return false;
    // An amount already above the capacity leaves 0 to add, so a deposit does not reduce it.
    if (amount > 0.0) amount = std::min(amount, std::max(0.0, getCapacityFor(resourceType) - stored));
    stored = std::max(0.0, stored + amount);
    return true;
}

int BaseStorage::getFreeSpace(int resourceType) const {
    if (!KIV_REPORT_MSG(storable(resourceType), "canStoreResource(resourceType)")) return -1;
    // Raised to at least 0 so that the clamp's bounds stay in order. The result is cut to whole
    // units: 899.5 stored of 1000 leaves 100.
    const double capacity = std::max(getCapacityFor(resourceType), 0.0);
    return int(std::clamp(capacity - mStoredResources[resourceType], 0.0, capacity));
}

int BaseStorage::getLootableResource(int resourceType) const {
    return isResourceType(resourceType) ? mLootableResources[resourceType] : 0;
}

int BaseStorage::getResourceAvailableForLoot(int resourceType) const {
    if (!KIV_REPORT_MSG(storable(resourceType), "canStore")) return -1;
    if (mMaxHealth <= 0) return 0;
    // Health given back above the lowest seen holds no more loot than the lowest.
    const bool healed = mHealth / double(mMaxHealth) > mLowestHealth;
    // After a fall to a quarter and healing to 60 percent, the percent used is 25, so an offer of
    // 400 still shows 100.
    const int percent =
        healed ? std::min(getHealthPercent(), int(100.0 * mLowestHealth)) : getHealthPercent();
    return int(0.01 * percent * mLootableResources[resourceType]);
}

void BaseStorage::prepareLoot() {
    if (mMaxHealth < 1 || !mStarBase) return;
    mLootPrepared = true;
    AttackInfo* attack = mStarBase->getAttackInfo();
    double coefficient = 1.0;
    if (!attack->getIgnoreResourceLootCoef()) {
        int percent = isMine() ? attack->getMinesLootPercent() : attack->getStoragesLootPercent();
        // The attack's own percent wins when positive; otherwise the one for the building type is
        // used. At 25 percent, 1000 stored offers 250.
        if (percent <= 0) percent = AttackInfo::getInfo_resourceLootPercent(getTypeName(getBuildingType()));
        coefficient = 0.01 * std::clamp(percent, 0, 100);
    }
    for (int type = 0; type < resources::numResourceTypes; ++type) {
        // Capped so that the conversion to int stays in range.
        const double stored = std::min(mStoredResources[type], double(INT32_MAX));
        mInitialResources[type] = int(stored);
        if (stored <= 0.0) continue;
        const double lootable = stored * coefficient;
        if (lootable <= 0.0) continue;
        mLootableResources[type] = int(lootable);
        attack->addAvailableResource(type, mLootableResources[type]);
    }
}

bool BaseStorage::makeDamage(double damage) {
    const double max = double(mMaxHealth);
    // The hit is recorded first: the loot it frees is added to that record.
    if (!Building::makeDamage(damage)) return false;
    // A hit that sets no new lowest fraction releases nothing, for example one that removes just
    // part of what was healed.
    if (mMaxHealth <= 0 || !(mHealth / max < mLowestHealth)) return true;
    // What a storage has released is a function of the lowest health fraction seen alone: health
    // that healing, a level set or a new maximum gave back releases nothing, health a new maximum
    // took away holds nothing back, and no release passes what is left of the offer.
    mLowestHealth = mHealth / max;
    AttackInfo* attack = mStarBase->getAttackInfo();
    // The arrays are written directly and not through addResource, which refuses a destroyed
    // building; the destroying hit can thus still release the rest.
    for (int type = 0; type < resources::numResourceTypes; ++type) {
        // Computed from the recorded amount and not from the current one, so successive hits do
        // not compound.
        mStoredResources[type] = std::max(0.0, mInitialResources[type] * mLowestHealth);
        const int lootable = mLootableResources[type];
        // The part held back is rounded down, yet the total stays exact: an offer of 250 releases
        // 125 at half health, 63 more at a quarter (250 - 62 - 125) and the last 62 at zero.
        const int due = lootable - int(lootable * mLowestHealth);
        const int released = std::min(due, lootable) - mReleasedResources[type];
        if (released <= 0) continue;
        mReleasedResources[type] += released;
        attack->lootResource(this, type, released);
    }
    return true;
}

bool Headquarters::canStoreResource(int resourceType) const {
    return !mDestroyed && isResourceType(resourceType);
}

// Narrower than the headquarters, which takes each resource type while it stands.
bool SpaceHeadquarters::canStoreResource(int resourceType) const {
    return !mDestroyed && resourceType == resources::rtAntimatter;
}

bool Headquarters::canDecreaseLevel() {
    if (mLevel <= 1 || !mStarBase) return false;
    for (int type = 0; type < numBuildingTypes; ++type) {
        if (type == btHeadquarters || type == btSpaceHeadquarters) continue;
        const StarBase::BuildingList* list = mStarBase->getBuildings(type);
        if (!list) continue;
        for (Building* building : *list) {
            int level = building->getLevel();
            // A standing building is looked up one level lower than one being upgraded: at level 3
            // it asks for entry 2, while upgrading for entry 3.
            if (level > 0 && !building->isUpgrading()) --level;
            // A headquarters at level 5 is held there by an entry of 5 or more; an entry of 4 lets
            // it drop to 4.
            if (getInfo_hqMinLevel(type, level) >= mLevel) return false;
        }
    }
    return true;
}

} // namespace gameAPI
