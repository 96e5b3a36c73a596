/*
 * Reads the army buildings' level numbers from the configs, keeps the headquarters' reinforcements
 * within capacity, and carries upgrades, expiries and removals over to the star ports. Each
 * completion or removal override here copies mStarBase, opens a profile::BaseWatch, runs the
 * Building version and then touches the copied base only while the watch holds. Reinforcements
 * pass a capacity check, then find or make a record, and only then change the used space. The
 * config readers answer a fallback for missing data, so their callers need no validity test of
 * their own.
 */
#include "sources/gameapi/logic/buildings/military/military_buildings.h"

#include "native/common/config.h"
#include "native/core/assert.h"
#include "native/network/gsprotocol/gsprotocol_server_time.h"
#include "sources/gameapi/logic/config/config_numbers.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/logic/units/unit.h"

#include <algorithm>

namespace gameAPI {

namespace {

// A negative level skips the lookup and leaves the entry invalid, so it is reported with
// missingText like an absent entry. The result may therefore be invalid, and callers must check it
// or read it through a default.
plist::Elem levelEntry(const char* configName, const char* kind, int level, const char* missingText) {
    plist::Elem params;
    if (level >= 0)
        params =
            config::get(config::getIndexByName(configName)).getElement(kind).getElementAt(uint32_t(level));
    KIV_REPORT_MSG(params.isValid(), missingText);
    return params;
}

void endCooldowns(StarBase* starBase) {
    if (starBase) starBase->finishStarPortsMercenariesProcesses();
}

void endCooldownsWhenNoneIsLeft(StarBase* starBase) {
    if (starBase && !starBase->hasMercenariesBuildings()) starBase->finishStarPortsMercenariesProcesses();
}

} // namespace

// Command centre.

float CommandCenter::getInfo_productionSpeedCoef(int level) {
    const plist::Elem params = levelEntry("command_center", "command_center", level, "params.isValid()");
    const plist::Elem speedAttr = params.getElement("speed");
    // An invalid entry was already reported by levelEntry, and the short circuit avoids a second
    // report for "speed". The fallback 1.0 is neutral, since production times are divided by this
    // value.
    if (!params.isValid() || !KIV_REPORT(speedAttr.isValid())) return 1.0f;
    return speedAttr.getFloat(1.0f);
}

bool CommandCenter::onUpgradeProcessFinished(Process* upgradeProcess) {
    // The scripts told of the new level may remove the centre (the base is taken first) or
    // release the base (nothing more is done).
    StarBase* starBase = mStarBase;
    const profile::BaseWatch watch;
    if (!Building::onUpgradeProcessFinished(upgradeProcess)) return false;
    // True even though the ports are not updated: the upgrade itself went through, only the base
    // to work on is gone.
    if (!watch.holds()) return true;
    if (const StarBase::BuildingList* ports = starBase ? starBase->getBuildings(btStarPort) : nullptr)
        for (Building* port : *ports)
            if (StarPort* starPort = port->getStarPort()) starPort->recalcProductionTime();
    return true;
}

// Corporate headquarters.

int CorporateHQ::getInfo_reinforcementCapacity(int level) {
    const plist::Elem attr = levelEntry("corporateHQ", getTypeName(btCorporateHQ), level, "attr.isValid()");
    return configInt(attr.getElement("reinf_capacity"), 0);
}

// The capacity starts at 0, so this must run before reinforcements are loaded, or those that take
// places are refused. The space in use is not recounted here.
void CorporateHQ::updateLevelParams() {
    Building::updateLevelParams();
    mReinforcementCapacity = getInfo_reinforcementCapacity(mLevel);
}

// The product is made in 64 bits: 2000000000 units of 2 places give 4000000000, which an int could
// not hold. The -1 for bad input is what fits() turns into a refusal.
int64_t CorporateHQ::placesOf(int unitType, int level, int count) {
    if (unitType < 0 || unitType >= units::numUnitTypes || count < 1) return -1;
    return int64_t(count) * units::getInfo_placesCount(unitType, level);
}

bool CorporateHQ::canAddReinforcement(int unitType, int level, int count) const {
    KIV_REPORT(count > 0);
    return fits(placesOf(unitType, level, count));
}

// With a capacity of 30 and 25 places used, 5 more fit and 6 do not. Passing this test also keeps
// the new sum within the int that place() narrows it to.
bool CorporateHQ::fits(int64_t places) const {
    return places >= 0 && int64_t(mReinforcementSpace) + places <= mReinforcementCapacity;
}

// A new record starts with a count of 0 and is already in the table, so a caller checks the
// capacity first and follows up with place().
CorporateHQ::Reinforcement* CorporateHQ::recordOf(int unitType, int level) {
    for (Reinforcement& entry : mReinforcements)
        if (entry.unitType == unitType && entry.level == level) return &entry;
    // Tested after the search, so a full table still accepts more units of a type and level it
    // already holds.
    if (!mReinforcements.canAdd()) return nullptr;
    Reinforcement* record = mReinforcements.add();
    *record = {unitType, level, 0};
    return record;
}

// Expects places to have passed fits(). The count stops at INT32_MAX instead of wrapping.
void CorporateHQ::place(Reinforcement* record, int count, int64_t places) {
    record->count = int(std::min<int64_t>(int64_t(record->count) + count, INT32_MAX));
    mReinforcementSpace = int(int64_t(mReinforcementSpace) + places);
}

bool CorporateHQ::addReinforcement(int unitType, int level, int count) {
    // Checked before recordOf, so that a refusal for lack of space leaves no empty record behind.
    if (!canAddReinforcement(unitType, level, count)) return false;
    Reinforcement* record = recordOf(unitType, level);
    if (!KIV_REPORT_MSG(record, "mReinforcements.canAdd()")) return false;
    place(record, count, placesOf(unitType, level, count));
    return true;
}

bool CorporateHQ::loadReinforcement(int unitType, int level, int count) {
    // The count and the configs are tested here because canAddReinforcement would report a bad
    // count, and a load has to refuse quietly.
    if (count < 1 || !units::hasInfo(unitType, level)) return false;
    const int64_t places = placesOf(unitType, level, count);
    if (!fits(places)) return false;
    Reinforcement* record = recordOf(unitType, level);
    if (!record) return false;
    place(record, count, places);
    return true;
}

int CorporateHQ::getReinforcementUnitType(int index) const {
    // The cast covers both ends in one test: -1 becomes 4294967295 and fails against the size. The
    // answer for a bad index, numUnitTypes, is itself outside the valid types.
    if (!KIV_REPORT_MSG(uint32_t(index) < mReinforcements.size(), "(uint)index < mReinforcements.size()"))
        return units::numUnitTypes;
    return mReinforcements[uint32_t(index)].unitType;
}

int CorporateHQ::getReinforcementUnitLevel(int index) const {
    if (!KIV_REPORT_MSG(uint32_t(index) < mReinforcements.size(), "(uint)index < mReinforcements.size()"))
        return -1;
    return mReinforcements[uint32_t(index)].level;
}

int CorporateHQ::getReinforcementUnitCount(int index) const {
    if (!KIV_REPORT_MSG(uint32_t(index) < mReinforcements.size(), "(uint)index < mReinforcements.size()"))
        return -1;
    return mReinforcements[uint32_t(index)].count;
}

// Mercenaries buildings.

int MercenariesBuildingBase::getInfo_unitsCount(int buildingType) {
    const plist::Elem attr = config::get(config::getIndexByName("buildings_mercenary"))
                                 .getElement(getTypeName(buildingType))
                                 .getElement("units_count");
    if (!KIV_REPORT(attr.isValid())) return -1;
    return configInt(attr, -1);
}

int MercenariesBuildingBase::getInfo_unitsType(int buildingType) {
    const plist::Elem attr = config::get(config::getIndexByName("buildings_mercenary"))
                                 .getElement(getTypeName(buildingType))
                                 .getElement("units_type");
    // Unlike the count above, a missing entry does not return early: it is reported, and the name
    // lookup still decides the answer.
    KIV_REPORT(attr.isValid());
    return units::getUnitTypeByName(attr.isValid() ? attr.getString("") : "");
}

bool MercenariesBuildingBase::onUpgradeProcessFinished(Process* upgradeProcess) {
    // The scripts told of the new level may remove the building (the base is taken first) or
    // release the base (nothing more is done).
    StarBase* starBase = mStarBase;
    const profile::BaseWatch watch;
    if (!Building::onUpgradeProcessFinished(upgradeProcess)) return false;
    // An upgrade ends the cooldowns whatever other mercenaries buildings stand; the expiry below
    // does so only when none is left.
    if (watch.holds()) endCooldowns(starBase);
    return true;
}

bool MercenariesBuildingBase::onLimitedTimeProcessFinished(Process* timeProcess) {
    // The building's handling removes the building (the base is taken first); its script may
    // release the base (nothing more is done).
    StarBase* starBase = mStarBase;
    const profile::BaseWatch watch;
    if (!Building::onLimitedTimeProcessFinished(timeProcess)) return false;
    // Asked after the Building version has removed this building, so that the question concerns
    // the remaining ones.
    if (watch.holds()) endCooldownsWhenNoneIsLeft(starBase);
    return true;
}

// Helicopter platform.

bool HelicopterPlatform::onUpgradeProcessFinished(Process* upgradeProcess) {
    // The scripts told of the new level may remove the platform (the base is taken first) or
    // release the base (nothing more is done).
    StarBase* starBase = mStarBase;
    const profile::BaseWatch watch;
    if (!Building::onUpgradeProcessFinished(upgradeProcess)) return false;
    if (watch.holds()) endCooldowns(starBase);
    return true;
}

bool HelicopterPlatform::removeSelf() {
    // Copied before the removal, after which this object's members must not be read.
    StarBase* starBase = mStarBase;
    const profile::BaseWatch watch; // the expiry's script may release the base
    if (!Building::removeSelf()) return false;
    if (watch.holds()) endCooldownsWhenNoneIsLeft(starBase);
    return true;
}

int HelicopterPlatform::getBoostLimitedTime() const {
    // No base and no running boost both give 0. With an end at 1000 and a server time of 940 the
    // answer is 60; at 1010 the difference is -10 and is raised to 0. The subtraction is done in
    // 64 bits and capped to fit the int.
    MiniBoost* boost =
        mStarBase ? mStarBase->getMiniBoosts()->findBoost({mini_boosts::mbpHelicopters, -1}) : nullptr;
    if (!boost) return 0;
    const int64_t left = int64_t(boost->record.endTimestamp) - GSProtocol::getServerTimeCurrent();
    return int(std::clamp<int64_t>(left, 0, INT32_MAX));
}

// Uses the same boost key as getBoostLimitedTime, so the two can be shown together as time left
// out of full length.
int HelicopterPlatform::getBoostTotalTime() {
    return MiniBoosts::getBoostDuration({mini_boosts::mbpHelicopters, -1});
}

} // namespace gameAPI
