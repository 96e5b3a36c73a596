/*
 * Matches processes with drones by uid: a drone is free while its targetUID is -1, assignDrone
 * sets that to the uid of the process's owner and releaseDrone puts it back to -1. Own and
 * additional drones lie in two fixed arrays but share one range of uids, so every way in checks
 * for room and for a repeated uid first. updateAdditionalDrones moves the drones whose time is
 * over, or whose uid was queued, to mExpiredDrones. Changes are announced through the star base's
 * event handler, which may release the base, and this register with it, during the call.
 */
#include "sources/gameapi/logic/drones/drones.h"

#include "native/core/assert.h"
#include "native/core/log.h"
#include "native/network/gsprotocol/gsprotocol_server_time.h"
#include "proto/profile_data.pb.h"
#include "sources/gameapi/logic/baseobject/base_object.h"
#include "sources/gameapi/logic/events/game_api_event_handler.h"
#include "sources/gameapi/logic/processes/process.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/profile/profile.h"
#include "sources/gameapi/protocol/rules/profile_data_rules.h"

#include <algorithm>
#include <utility>

namespace gameAPI {

namespace {

// Records carry 64-bit uids while the register keeps int: a value out of range stops at the
// nearest limit instead of wrapping, so 3000000000 becomes 2147483647. Two such uids become equal
// and the second counts as a repeat.
int clampToInt(int64_t value) {
    return int(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

} // namespace

// Adds to what the register holds without clearing it. The result is the number of records in the
// profile, refused ones included: five records with one repeat add four drones and return 5.
int Drones::load(const game_logic::profile_data::ProfileData& profile) {
    for (const auto& drone : profile.drones()) {
        if (!KIV_REPORT(mAdditionalDrones.canAdd())) break; // one report for all beyond the cap
        if (repeatsUID(clampToInt(drone.uid()))) continue;
        addAdditional({profile::droneEndTime(drone), clampToInt(drone.uid()), -1});
    }
    return profile.drones_size();
}

// The register holds at most kMaxDrones + kMaxAdditionalDrones: a walk finds a repeat.
bool Drones::repeatsUID(int uid) {
    if (!findDrone(uid)) return false;
    if (!std::exchange(mRepeatLogged, true))
        KIV_LOG_WARNING(
            "A drone repeats the uid of a drone the base holds (%d): it and later such drones are "
            "refused\n",
            uid);
    return true;
}

// False when the own drones are full or when an own or additional drone has the uid already. The
// new drone starts free.
bool Drones::addDrone(int uid) {
    if (!KIV_REPORT(mDrones.canAdd())) return false;
    if (repeatsUID(uid)) return false;
    mDrones.add({-1, uid, -1});
    return true;
}

void Drones::removeDrone(int uid) {
    for (uint32_t i = 0; i < mDrones.size(); ++i) {
        if (mDrones[i].uid != uid) continue;
        mDrones.remove(i, true);
        // A process working with it has lost it: its end releases nothing.
        for (int p = 0; mStarBase && p < mStarBase->getProcessesCount(); ++p)
            if (Process* process = mStarBase->getProcess(p); process->getDroneUID() == uid)
                process->dropDrone();
        // Uids are unique in the register, so the first match is the only one.
        return;
    }
}

void Drones::addAdditionalDrone(int64_t endTimestamp, int uid) {
    // A uid is drawn from the generator even when the caller brings one, so the generator moves on
    // by one in both cases. A given uid is expected to equal the drawn one; if it does not, that
    // is reported and the given one is used.
    const int newUID = clampToInt(BaseObjectUID::generateUID());
    if (uid == -1)
        uid = newUID;
    else
        KIV_REPORT(newUID == uid);
    if (KIV_REPORT(mAdditionalDrones.canAdd()) && !repeatsUID(uid)) addAdditional({endTimestamp, uid, -1});
    if (GameAPIEventHandler* handler = eventHandler()) handler->onSpawnAdditionalDron(uid);
}

int Drones::getFreeDronesCountWithAdditional() const {
    int count = 0;
    for (const DroneInfo& drone : mDrones)
        count += drone.targetUID == -1;
    for (const DroneInfo& drone : mAdditionalDrones)
        count += drone.targetUID == -1;
    return count;
}

// With withExtraDrones the retired drones in mExpiredDrones count as well, whatever target they
// had when they were retired.
bool Drones::hasFreeDrone(bool withExtraDrones) const {
    return getFreeDronesCountWithAdditional() + (withExtraDrones ? int(mExpiredDrones.size()) : 0) > 0;
}

const Drones::DroneInfo* Drones::getAdditionalDrone(int index) const {
    if (!KIV_REPORT(index >= 0 && index < int(mAdditionalDrones.size()))) return nullptr;
    return &mAdditionalDrones[uint32_t(index)];
}

const Drones::DroneInfo* Drones::getOwnDrone(int index) const {
    if (index < 0 || index >= int(mDrones.size())) return nullptr;
    return &mDrones[uint32_t(index)];
}

int Drones::findFreeDrone() const {
    for (const DroneInfo& drone : mDrones)
        if (drone.targetUID == -1) return drone.uid;
    int best = -1;
    int64_t bestEnd = -1;
    for (const DroneInfo& drone : mAdditionalDrones) {
        if (drone.targetUID != -1) continue;
        // A permanent drone's end is -2, which would lose every comparison with bestEnd, so it is
        // returned at once. Among timed ones ending at 500 and 900 the one with 900 is taken.
        if (drone.endTimestamp == -2) return drone.uid;
        if (drone.endTimestamp > bestEnd) {
            bestEnd = drone.endTimestamp;
            best = drone.uid;
        }
    }
    return best;
}

bool Drones::hasDrone(int uid) const {
    return const_cast<Drones*>(this)->findDrone(uid) != nullptr;
}

// The result points into one of the arrays: use it at once and do not keep it over an add or a
// remove.
Drones::DroneInfo* Drones::findDrone(int uid) {
    for (DroneInfo& drone : mDrones)
        if (drone.uid == uid) return &drone;
    for (DroneInfo& drone : mAdditionalDrones)
        if (drone.uid == uid) return &drone;
    return nullptr;
}

GameAPIEventHandler* Drones::eventHandler() const {
    return mStarBase ? mStarBase->getEventHandler() : nullptr;
}

void Drones::notifyChanged() {
    if (GameAPIEventHandler* handler = eventHandler()) handler->onDronesStateChanged();
}

int64_t Drones::getAdditionalDroneEndTimestamp(int index) const {
    const DroneInfo* drone = getAdditionalDrone(index);
    return drone ? drone->endTimestamp : 0;
}

int Drones::getAdditionalDroneUID(int index) const {
    const DroneInfo* drone = getAdditionalDrone(index);
    return drone ? drone->uid : -1;
}

void Drones::assignDrone(Process* process, bool notify) {
    if (!process || !process->hasDrone()) return;
    DroneInfo* drone = findDrone(process->getDroneUID());
    const BaseObjectUID* owner = dynamic_cast<const BaseObjectUID*>(process->getOwner());
    // The target is the uid of the process's owner, not of the process. An owner that is no
    // BaseObjectUID gives -1, which reads as free.
    if (drone) drone->targetUID = owner ? int(owner->getUID()) : -1;
    if (notify) notifyChanged();
    // After the event the pointer is only tested, not followed, since the handler may have
    // released the register.
    KIV_REPORT_MSG(drone, "ok");
}

void Drones::releaseDrone(Process* process, bool mustExist) {
    if (!process || process->getDroneUID() == -1 || !process->hasDrone()) return;
    // Looked up before dropDrone, while the process still names its drone. mustExist only decides
    // whether a missing drone is reported.
    DroneInfo* drone = findDrone(process->getDroneUID());
    // The process holds no drone from here on: a later release (its end after a cancel) frees
    // nothing that another process took meanwhile.
    process->dropDrone();
    if (!drone) {
        if (mustExist) KIV_REPORT_MSG(false, "false");
        return;
    }
    drone->targetUID = -1;
    notifyChanged();
}

// The one place that adds to mAdditionalDrones, so that mTimedAdditionalDrones stays in step;
// canRetire relies on that count to skip updates.
void Drones::addAdditional(const DroneInfo& drone) {
    mAdditionalDrones.add(drone);
    mTimedAdditionalDrones += drone.endTimestamp != -2;
}

bool Drones::updateAdditionalDrones() {
    return updateAdditionalDrones(GSProtocol::getServerTimeCurrent());
}

bool Drones::updateAdditionalDrones(int64_t now) {
    bool retired = false;
    // The index moves on only past a drone that stays, because a removal brings another entry to
    // position i.
    for (uint32_t i = 0; i < mAdditionalDrones.size();) {
        // A copy, since the slot is changed by the removal below while the values are still needed
        // after it.
        const DroneInfo drone = mAdditionalDrones[i];
        auto queued =
            std::find(mAdditionalDronesToRemove.begin(), mAdditionalDronesToRemove.end(), drone.uid);
        bool retire = false;
        if (queued != mAdditionalDronesToRemove.end()) {
            // The request is used up here: one queued uid retires one drone, even a permanent one.
            mAdditionalDronesToRemove.erase(queued);
            retire = true;
        } else {
            // The end itself still counts as running: a drone ending at 100 stays at 100 and goes
            // at 101.
            retire = drone.endTimestamp != -2 && drone.endTimestamp < now;
        }
        if (!retire) {
            ++i;
            continue;
        }
        if (GameAPIEventHandler* handler = eventHandler()) {
            const profile::BaseWatch watch;
            // Raised while the drone is still in the register, so the handler can look it up by
            // its uid.
            handler->onRemoveAdditionalDrone(drone.uid);
            if (!watch.holds()) return true; // the handler released the base, these drones with it
        }
        // When the expired list is full the drone is reported and not kept there, but it leaves
        // the register all the same.
        if (KIV_REPORT(mExpiredDrones.canAdd())) mExpiredDrones.add(drone);
        mAdditionalDrones.remove(i, false);
        mTimedAdditionalDrones -= drone.endTimestamp != -2;
        retired = true;
    }
    // One change event for the whole pass, however many drones went.
    if (retired) notifyChanged();
    return retired;
}

} // namespace gameAPI
