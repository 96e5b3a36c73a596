/*
 * Keeps one placed building in step with its star base: it is restored from a record, takes hits,
 * moves, and ends itself when its time runs out or the player removes it. Level fixes the maximum
 * health, so the level is set before any health. Moves and removals are sent to the server as
 * actions, while hits go to the base's attack state. Steps that tell a script may end the building
 * or its base, so they keep what they need in locals or a watch and check it before touching the
 * object again.
 */
#include "sources/gameapi/logic/buildings/building.h"
#include "sources/gameapi/profile/profile.h"

#include "native/lua/binding.h"
#include "native/core/assert.h"
#include "native/core/log.h"
#include "native/core/object_handles.h"
#include "proto/builds.pb.h"
#include "sources/gameapi/logic/events/game_api_event_handler.h"
#include "sources/gameapi/logic/processes/limited_time_process.h"
#include "sources/gameapi/logic/processes/upgrade_process.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/protocol/protocol.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <utility>

namespace gameAPI {

// Shared by every building. While set, hits are also accepted outside attack and replay modes,
// within the limits planHit keeps.
bool Building::msIgnoreDamageRestrictions = false;

namespace {

// A cancelled process may still be attached; for the drone queries it counts as none.
bool processRuns(const Process* process) {
    return process && !process->isCancelled();
}

bool finite(const math::Vec2& cell) {
    return std::isfinite(cell.x) && std::isfinite(cell.y);
}

} // namespace

// Reverses the shift of 2 that load adds: server cell 10 is held as 12.0, and 12.7 is cut to 12
// and goes out as 10. The clamp comes before the cast because converting a float beyond the int
// range is undefined. It does not catch NaN, so a cell must be finite before it gets here.
int Building::toServerCoordinate(float coordinate) {
    return int(std::clamp(std::trunc(coordinate), -1.0e9f, 1.0e9f)) - 2;
}

Building::Building(uint32_t uid, StarBase* starBase) : BaseObjectUID(uid, starBase) {}

// Runs once, from release. The building leaves its base's lists while its processes are still
// attached. Each process pointer is set to null before its process is destroyed, so nothing
// reached from that destruction finds a dying process through the building. The parent's step
// comes last.
void Building::onEnd() {
    if (mStarBase && mListings > 0) mStarBase->removeBuilding(this);
    Process::destroy(std::exchange(mUpgradeProcess, nullptr));
    Process::destroy(std::exchange(mLimitedTimeProcess, nullptr));
    BaseObjectUID::onEnd();
}

// Returns null for every refusal; only a missing star base is reported here.
Building* Building::create(const game_logic::builds::Build& info, StarBase* starBase) {
    if (!KIV_REPORT_MSG(starBase, "starBase && info")) return nullptr;
    // Refused without a line: the caller tells of its refused records once.
    const int type = typeFromProto(int(info.type()));
    if (!hasClass(type)) return nullptr;
    if (starBase->getHeldBuildingsCount() >= StarBase::kMaxBuildings) return nullptr;
    Building* building = createByType(type, info.uid(), starBase);
    if (building && !building->load(info)) {
        // A half-loaded building has to go through release as well: freeing it directly would skip
        // onEnd, leave its processes behind and be logged as an object freed without its end.
        destroy(building);
        return nullptr;
    }
    return building;
}

void Building::destroy(Building* building) {
    release(building);
}

// False means a process record was refused. The caller must then destroy the building; a process
// already attached goes with it in onEnd.
bool Building::load(const game_logic::builds::Build& info) {
    mPosition = math::Vec2(float(info.position().x()) + 2.0f, float(info.position().y()) + 2.0f);
    // A level beyond the int range is no level of any kind. A record's level past its kind's is
    // told of once for the base's load.
    const int level = info.level() <= uint32_t(INT32_MAX) ? int(info.level()) : -1;
    // Without a star base there is no load to tally the bad level for, so setLevel gets it
    // directly and does its own check.
    if (!mStarBase || mStarBase->checkLoaded(level >= 0 && level <= knownMaxLevel(getBuildingType()),
                                             "level >= 0 && level <= maxLevel"))
        setLevel(level);
    builds::HealthContext context;
    if (mStarBase) {
        context.ownBase = mStarBase->getMode() == StarBase::modeOwn;
        context.revengeAttack = mStarBase->isRevengeAttack();
        context.epicBase = mStarBase->getIsEpicBase();
        context.replay = mStarBase->getMode() == StarBase::modeReplay;
        context.revengeReplay = context.replay && mStarBase->getReplayType() == StarBase::ReplayRevenge;
    }
    // Has to follow setLevel, which sets the maximum this percentage is taken from and fills the
    // health to full.
    setHealthPercent(builds::initialHealth(info, context).percent);
    if (info.has_upgrade_process()) {
        auto* process = static_cast<UpgradeProcess*>(Process::create(Process::Upgrade, mStarBase, this));
        // Until its load succeeds the process is held by the local pointer only, and onEnd would
        // not find it, so it is destroyed here.
        if (!process || !process->load(info.upgrade_process())) {
            Process::destroy(process);
            return false;
        }
        mUpgradeProcess = process;
        mCharged = Price(); // a restored step refunds from the list price
    }
    if (info.has_limited_time_process()) {
        auto* process =
            static_cast<LimitedTimeProcess*>(Process::create(Process::LimitedTime, mStarBase, this));
        if (!process || !process->load(info.limited_time_process())) {
            Process::destroy(process);
            return false;
        }
        mLimitedTimeProcess = process;
    }
    return true;
}

bool Building::hasDrone() const {
    return processRuns(mUpgradeProcess) && mUpgradeProcess->hasDrone();
}

int Building::droneUID() const {
    return processRuns(mUpgradeProcess) ? mUpgradeProcess->getDroneUID() : -1;
}

// Accepts 0 up to and including the kind's maximum. Any accepted level also restores full health,
// even the level the building already has.
bool Building::setLevel(int level) {
    const int maxLevel = getInfo_maxLevel(getBuildingType());
    if (!KIV_REPORT(level >= 0 && level <= maxLevel)) return false;
    mLevel = level;
    updateLevelParams();
    return true;
}

void Building::updateLevelParams() {
    mMaxHealth = getInfo_health(getBuildingType(), mLevel);
    mHealth = mMaxHealth;
}

// Rounds down: health 2 of 3 gives 200 / 3 = 66. A building with less than one percent left reads
// 0 here although it still stands, while planHit counts it as 1. The check of the maximum also
// guards the division.
int Building::getHealthPercent() const {
    if (!KIV_REPORT(mMaxHealth > 0)) return 0;
    // Health stays within 0 .. mMaxHealth, so a hundred times it fits 64 bits.
    const int64_t hundredfold = int64_t(std::trunc(100.0 * std::clamp(mHealth, 0.0, double(mMaxHealth))));
    return int(std::clamp<int64_t>(hundredfold / mMaxHealth, 0, 100));
}

bool Building::setHealth(float value) {
    if (!std::isfinite(value)) return false;
    // The upper bound is kept at 0 or more because std::clamp is undefined when its bounds are
    // reversed. NaN was refused above, as a clamp would let it through.
    mHealth = std::clamp(double(value), 0.0, double(std::max(mMaxHealth, 0)));
    return true;
}

// A percentage out of range is reported but still applied, and the clamp bounds the result: 150
// percent of 200 becomes 200. Fractions are cut: 33 percent of 150 is 49.5 and is stored as 49.
bool Building::setHealthPercent(int percent) {
    KIV_REPORT(percent >= 0 && percent <= 100);
    const int64_t product = int64_t(percent) * mMaxHealth;
    mHealth = std::clamp(std::trunc(double(product) * 0.01), 0.0, double(std::max(mMaxHealth, 0)));
    return true;
}

// Works out a hit without changing the building. The percentage is the drop in whole percents, so
// small hits add up correctly: with a maximum of 1000, going from 500 to 496 counts 50 - 49 = 1,
// and from 496 to 492 counts 0. Negative damage repairs and gives a negative percentage. A plan
// that does not apply still carries the health to keep.
Building::HitPlan Building::planHit(double damage) const {
    HitPlan plan;
    plan.health = mHealth;
    const int mode = mStarBase ? mStarBase->getMode() : -1;
    const bool isValidGameMode = mStarBase && (mode == StarBase::modeAttack || mode == StarBase::modeReplay ||
                                               msIgnoreDamageRestrictions);
    if (!isValidGameMode || !std::isfinite(damage) || mMaxHealth <= 0 || mHealth <= 0.0) return plan;
    // Outside the fight, or once its log closed, a hit changes nothing: it would reach neither the
    // server nor the replay. The tutorial's flag opens scripted fights outside an attack; a base
    // held for a battle's record takes hits only in its fight, whatever the flag says.
    const AttackInfo* attack = mStarBase->getAttackInfo();
    const bool fightOnly = !msIgnoreDamageRestrictions || attack->recordsBattle();
    // With the flag off, a hit needs a running battle. With it on, only a base that records its
    // battle still needs one.
    if (fightOnly && !attack->inBattle()) return plan;
    // Health above a maximum lowered meanwhile counts as full: a hit takes from the maximum.
    double health = std::min(mHealth, double(mMaxHealth));
    // Stored before the next early return, so health above a lowered maximum is corrected even
    // when the hit itself does nothing.
    plan.health = health;
    const int before = std::max(1, int(std::trunc(100.0 * health / double(mMaxHealth))));
    // Repairing a building that is already full is no hit, so nothing is passed on for it.
    if (damage < 0.0 && std::fabs(float(health - mMaxHealth)) <= 0.001f) return plan;
    health -= damage;
    // A remainder this small counts as destroyed; otherwise rounding could leave a building
    // standing with next to no health.
    if (health <= 0.001) health = 0.0;
    if (health >= mMaxHealth) health = mMaxHealth;
    int after = int(std::trunc(100.0 * health / double(mMaxHealth)));
    // A standing building counts at least 1 percent, so the step to 0 is left for the hit that
    // destroys it. With 5 of 1000 left, that last hit counts 1 - 0 = 1.
    if (after < 1 && health > 0.0) after = 1;
    plan.applies = true;
    plan.health = health;
    plan.percent = before - after;
    return plan;
}

// Repeats the mode check of planHit in order to report a hit in the wrong mode, which planHit
// passes over silently. That check also ensures there is a star base for the lines below.
bool Building::makeDamage(double damage) {
    const int mode = mStarBase ? mStarBase->getMode() : -1;
    const bool isValidGameMode = mStarBase && (mode == StarBase::modeAttack || mode == StarBase::modeReplay ||
                                               msIgnoreDamageRestrictions);
    if (!KIV_REPORT(isValidGameMode)) return false;
    const HitPlan plan = planHit(damage);
    // Written even when the hit does not apply: the plan then holds the old health, or the maximum
    // if the old value lay above it.
    mHealth = plan.health;
    const AttackInfo* attack = mStarBase->getAttackInfo();
    if (!plan.applies && attack->holdsForRecord() && attack->getStatus() < AttackInfo::sBattle)
        KIV_LOG_WARNING("A hit on building %u does nothing before the battle starts: its record is not open "
                        "yet\n",
                        getUID());
    if (!plan.applies) return false;
    mLastHitPercent = plan.percent;
    // A double beyond the float range has no defined conversion. Only the passed-on number is
    // limited; the health was worked out from the full damage.
    const double reported = std::clamp(damage, double(-FLT_MAX), double(FLT_MAX));
    // Called after the new health and percentage are stored, so the attack state sees the building
    // as the hit left it.
    mStarBase->getAttackInfo()->buildingHit(this, float(reported), plan.percent);
    return true;
}

// With a cell it sends the stored position, so a caller who wants the new cell sent must have
// stored it already.
void Building::sendAction(int action, bool withCell) {
    if (withCell)
        protocol::starBaseAction(action, {protocol::Param("objUID", int(getUID())),
                                          protocol::Param("x", toServerCoordinate(mPosition.x)),
                                          protocol::Param("y", toServerCoordinate(mPosition.y))});
    else
        protocol::starBaseAction(action, {protocol::Param("objUID", int(getUID()))});
}

bool Building::setPosition(const math::Vec2& cell) {
    if (!finite(cell)) return false;
    // Compares whole cells: a move from 12.2 to 12.8 returns false, sends nothing and leaves the
    // old position as it was.
    if (std::trunc(cell.x) == std::trunc(mPosition.x) && std::trunc(cell.y) == std::trunc(mPosition.y))
        return false;
    const protocol::Param params[] = {protocol::Param("objUID", int(getUID())),
                                      protocol::Param("x", toServerCoordinate(cell.x)),
                                      protocol::Param("y", toServerCoordinate(cell.y))};
    const bool tile = getBuildingType() == btSpacePlatform;
    if (mStarBase && mStarBase->getMode() == StarBase::modeEditor) {
        // Tiles cannot be moved in the editor; the refusal comes before anything is sent or
        // stored.
        if (!KIV_REPORT_MSG(!tile, "!\"Not implemented yet...\"")) return false;
        protocol::starBaseEditorAction(protocol::sbeaBuildingSetPosition, params, 3);
    } else {
        protocol::starBaseAction(tile ? protocol::sbaMoveTile : protocol::sbaBuildingSetPosition, params, 3);
    }
    mPosition = cell;
    return true;
}

// The pointer may be stale, so the order matters: it is followed only after the base has confirmed
// it is listed. The uid then tells the same building from a newer one placed at the same address.
bool Building::isOn(const StarBase* starBase, const Building* building, uint32_t uid) {
    return starBase && starBase->hasBuilding(building) && building->getUID() == uid;
}

// The building must not be null. Its base and uid are copied now, so that holds can later ask the
// base without first reading a building that may be gone.
Building::Watch::Watch(const Building* building)
    : BaseObject::Watch(building), mStarBase(building->getStarBase()), mBuilding(building),
      mUID(building->getUID()) {}

bool Building::Watch::holds() const {
    // The parent's check goes first: once the base is released, mStarBase must not be followed.
    return BaseObject::Watch::holds() && isOn(mStarBase, mBuilding, mUID);
}

// The caller takes the watch before this call. If the building or base did not survive the
// creation, the new process is destroyed and null returned, and no member is touched any more.
Process* Building::createOwnProcess(int processType, const Watch& watch) {
    Process* process = mStarBase->createProcess(processType, this);
    if (watch.holds()) return process;
    Process::destroy(process);
    return nullptr;
}

// Tells the scripts first, while the building can still be looked up, then ends it. The base and
// uid are copied because the handler may end this very building. It returns true either way, since
// the building is gone in both cases.
bool Building::removeSelf() {
    StarBase* starBase = mStarBase;
    const uint32_t uid = getUID();
    if (GameAPIEventHandler* handler = starBase ? starBase->getEventHandler() : nullptr) {
        profile::BaseWatch watch;
        handler->onBuildingExpired(uid);
        // The script told may have released the base or deleted the building already.
        if (!watch.holds() || !isOn(starBase, this, uid)) return true;
    }
    destroy(this);
    return true;
}

bool Building::onLimitedTimeProcessFinished(Process* timeProcess) {
    if (!KIV_REPORT(timeProcess && mLimitedTimeProcess == timeProcess)) return false;
    // Cleared before the removal, so that onEnd finds no process here and does not destroy the one
    // that has just finished.
    mLimitedTimeProcess = nullptr;
    Building::removeSelf();
    return true;
}

bool Building::onDelete() {
    if (!KIV_REPORT_MSG(isSpaceTower(getBuildingType()),
                        "!\"Something went wrong! Try destroy not tower building\""))
        return false;
    // Sent before the removal, while the building is certain to be whole; the script told in
    // removeSelf may end it.
    sendAction(protocol::sbaDestroyTower);
    Building::removeSelf();
    return true;
}

// The kind decides the answer. A limited kind whose process is missing is reported and still
// counts as limited.
bool Building::isLimitedTimeBuilding() const {
    if (!getInfo_isLimitedTime(getBuildingType())) return false;
    KIV_REPORT(mLimitedTimeProcess != 0);
    return true;
}

float Building::getRemainedLimitedTime() const {
    // Callers can tell a missing process by the negative result.
    if (!KIV_REPORT(mLimitedTimeProcess)) return -1.0f;
    return mLimitedTimeProcess->getRemainingTime();
}

float Building::getTotalLimitedTime() const {
    // Read from the kind's configuration, not from the process, so it also works when no process
    // is attached.
    return float(getInfo_getBuildingLimitedTime(getBuildingType()));
}

namespace {

bool isDeveloperBase(const Building* building) {
    return KIV_REPORT_MSG(building->getStarBase() && building->getStarBase()->isDeveloper(),
                          "getStarBase() && getStarBase()->isDeveloper()");
}

} // namespace

bool Building::dev_setLevel(int level) {
    if (!isDeveloperBase(this)) return false;
    // The range is tested before setLevel so that a step past either end fails without a report.
    // Level 0, which setLevel accepts, is refused here: lowering a building from level 1 does
    // nothing.
    return level > 0 && level <= getInfo_maxLevel(getBuildingType()) && setLevel(level);
}

bool Building::dev_incLevel() {
    // The developer action follows only a change that took effect here, so at the highest level
    // nothing is sent.
    if (!dev_setLevel(mLevel + 1)) return false;
    protocol::starBaseDeveloperAction(protocol::sbdaIncrBuildLevel,
                                      {protocol::Param("objUID", int(getUID()))});
    return true;
}

bool Building::dev_decLevel() {
    if (!dev_setLevel(mLevel - 1)) return false;
    protocol::starBaseDeveloperAction(protocol::sbdaDecrBuildLevel,
                                      {protocol::Param("objUID", int(getUID()))});
    return true;
}

bool Building::dev_finishUpgrade() {
    if (!isDeveloperBase(this)) return false;
    // The uid and kind are read before the upgrade finishes, so the action below needs nothing
    // from the building afterwards.
    const uint32_t uid = getUID();
    const bool tile = getBuildingType() == btSpacePlatform;
    if (!finishUpgrade()) return false;
    protocol::starBaseDeveloperAction(tile ? protocol::sbdaBuildTileFinishNow
                                           : protocol::sbdaBuildingUpgradeFinishNow,
                                      {protocol::Param("objUID", int(uid))});
    return true;
}

bool Building::dev_setPosition(const math::Vec2& cell) {
    // A move that setPosition turns down, such as one within the same cell, sends no developer
    // action either.
    if (!isDeveloperBase(this) || !setPosition(cell)) return false;
    const bool tile = getBuildingType() == btSpacePlatform;
    protocol::starBaseDeveloperAction(tile ? protocol::sbdaMoveTile : protocol::sbdaBuildingSetPosition,
                                      {protocol::Param("objUID", int(getUID())),
                                       protocol::Param("x", toServerCoordinate(cell.x)),
                                       protocol::Param("y", toServerCoordinate(cell.y))});
    return true;
}

} // namespace gameAPI

// The values scripts name as fields of Building.
namespace {
// Each value is taken from builds, so scripts and C++ agree when the enum is renumbered. A new
// kind needs its own row before scripts can name it.
constexpr luaKiv::EnumEntry kBuildingScriptConstants[] = {
    {"Building", "btHeadquarters", gameAPI::builds::btHeadquarters},
    {"Building", "btDronPod", gameAPI::builds::btDronPod},
    {"Building", "btTitanMine", gameAPI::builds::btTitanMine},
    {"Building", "btEnergyGenerator", gameAPI::builds::btEnergyGenerator},
    {"Building", "btTitanStorage", gameAPI::builds::btTitanStorage},
    {"Building", "btEnergyStorage", gameAPI::builds::btEnergyStorage},
    {"Building", "btCommandCenter", gameAPI::builds::btCommandCenter},
    {"Building", "btHeroPad", gameAPI::builds::btHeroPad},
    {"Building", "btStarPort", gameAPI::builds::btStarPort},
    {"Building", "btAcademy", gameAPI::builds::btAcademy},
    {"Building", "btMachineShop", gameAPI::builds::btMachineShop},
    {"Building", "btHeavyVehicleFactory", gameAPI::builds::btHeavyVehicleFactory},
    {"Building", "btScienceFacility", gameAPI::builds::btScienceFacility},
    {"Building", "btExperimentalLab", gameAPI::builds::btExperimentalLab},
    {"Building", "btCorporateHQ", gameAPI::builds::btCorporateHQ},
    {"Building", "btGattlingTower", gameAPI::builds::btGattlingTower},
    {"Building", "btRocketLauncher", gameAPI::builds::btRocketLauncher},
    {"Building", "btMultiRocket", gameAPI::builds::btMultiRocket},
    {"Building", "btAntiAircraftTower", gameAPI::builds::btAntiAircraftTower},
    {"Building", "btTeslaTower", gameAPI::builds::btTeslaTower},
    {"Building", "btPlasmaTower", gameAPI::builds::btPlasmaTower},
    {"Building", "btWall", gameAPI::builds::btWall},
    {"Building", "btShellSquadron", gameAPI::builds::btShellSquadron},
    {"Building", "btAtomicCavalry", gameAPI::builds::btAtomicCavalry},
    {"Building", "btTechForceZeta", gameAPI::builds::btTechForceZeta},
    {"Building", "btTitanMine_am", gameAPI::builds::btTitanMine_am},
    {"Building", "btEnergyGenerator_am", gameAPI::builds::btEnergyGenerator_am},
    {"Building", "btGattlingTower_am", gameAPI::builds::btGattlingTower_am},
    {"Building", "btRocketLauncher_am", gameAPI::builds::btRocketLauncher_am},
    {"Building", "btMultiRocket_am", gameAPI::builds::btMultiRocket_am},
    {"Building", "btAntiAircraftTower_am", gameAPI::builds::btAntiAircraftTower_am},
    {"Building", "btTeslaTower_am", gameAPI::builds::btTeslaTower_am},
    {"Building", "btPlasmaTower_am", gameAPI::builds::btPlasmaTower_am},
    {"Building", "btAmplifyingTower", gameAPI::builds::btAmplifyingTower},
    {"Building", "btHelicopterPlatform", gameAPI::builds::btHelicopterPlatform},
    {"Building", "btTechCenter", gameAPI::builds::btTechCenter},
    {"Building", "btGenerator_TT_am", gameAPI::builds::btGenerator_TT_am},
    {"Building", "btAntimatterStorage", gameAPI::builds::btAntimatterStorage},
    {"Building", "btSpaceAcademy", gameAPI::builds::btSpaceAcademy},
    {"Building", "btSpaceAntiAircraftTower", gameAPI::builds::btSpaceAntiAircraftTower},
    {"Building", "btSpaceCommandCenter", gameAPI::builds::btSpaceCommandCenter},
    {"Building", "btSpaceDronPod", gameAPI::builds::btSpaceDronPod},
    {"Building", "btSpaceGattlingTower", gameAPI::builds::btSpaceGattlingTower},
    {"Building", "btSpaceHeavyVehicleFactory", gameAPI::builds::btSpaceHeavyVehicleFactory},
    {"Building", "btSpaceMachineShop", gameAPI::builds::btSpaceMachineShop},
    {"Building", "btSpaceMultiRocket", gameAPI::builds::btSpaceMultiRocket},
    {"Building", "btSpacePlasmaTower", gameAPI::builds::btSpacePlasmaTower},
    {"Building", "btSpaceRocketLauncher", gameAPI::builds::btSpaceRocketLauncher},
    {"Building", "btSpaceTechCenter", gameAPI::builds::btSpaceTechCenter},
    {"Building", "btSpaceTeslaTower", gameAPI::builds::btSpaceTeslaTower},
    {"Building", "btSpaceWall", gameAPI::builds::btSpaceWall},
    {"Building", "btSpaceHeroPad", gameAPI::builds::btSpaceHeroPad},
    {"Building", "btGenerator_TE_am", gameAPI::builds::btGenerator_TE_am},
    {"Building", "btSpaceShuttle", gameAPI::builds::btSpaceShuttle},
    {"Building", "btSpacePlatform", gameAPI::builds::btSpacePlatform},
    {"Building", "btSpaceHeadquarters", gameAPI::builds::btSpaceHeadquarters},
    {"Building", "btSpaceAmplifyingTower", gameAPI::builds::btSpaceAmplifyingTower},
    {"Building", "numBuildingTypes", gameAPI::builds::numBuildingTypes},
    {"Building", "bgNone", gameAPI::builds::bgNone},
    {"Building", "bgResource", gameAPI::builds::bgResource},
    {"Building", "bgTower", gameAPI::builds::bgTower},
    {"Building", "bgWall", gameAPI::builds::bgWall},
    {"Building", "numBuildingGroups", gameAPI::builds::numBuildingGroups},
};
} // namespace
KIV_LUA_ENUMS(kBuildingScriptConstants);
