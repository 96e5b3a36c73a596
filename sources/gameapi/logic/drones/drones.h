// The star base's drone register: the own drones (one per drone pod) and the additional ones,
// what each works for, which one a new process takes, and the retiring of expired drones.
#pragma once

#include "native/tools/simple_array.h"
#include "sources/gameapi/protocol/rules/profile_data_rules.h"

#include <cstdint>
#include <vector>

namespace game_logic::profile_data {
class ProfileData;
}

class GameAPIEventHandler;

namespace gameAPI {

class StarBase;
class Process;

class Drones {
public:
    struct DroneInfo {
        int64_t endTimestamp; // server time; -1 own drone, -2 permanent additional drone
        int uid;
        int targetUID; // -1 while free
    };
    static constexpr int kMaxDrones = 32;
    static constexpr int kMaxAdditionalDrones = profile::kMaxAdditionalDrones;

    explicit Drones(StarBase* starBase) : mStarBase(starBase) {}
    Drones(const Drones&) = delete;
    Drones& operator=(const Drones&) = delete;

    // A drone whose uid the register holds already is refused, with one log line for the
    // register: findDrone would never tell it apart, so it would stay free whatever took it.
    int load(const game_logic::profile_data::ProfileData& profile);
    bool addDrone(int uid);
    // Takes the own drone of the uid off the register (its drone pod is gone) and from the process
    // working with it; none: nothing.
    // Raises no event: it runs while objects are destroyed.
    void removeDrone(int uid);
    void clearDrones() { mDrones.clear(); }
    void addAdditionalDrone(int64_t endTimestamp, int uid = -1);
    int getDronesCount() const { return int(mDrones.size()); }
    int getAdditionalDronesCount() const { return int(mAdditionalDrones.size()); }
    int getDronesCountWithAdditional() const { return getDronesCount() + getAdditionalDronesCount(); }
    int getFreeDronesCountWithAdditional() const;
    bool hasFreeDrone(bool withExtraDrones) const;
    const DroneInfo* getAdditionalDrone(int index) const;
    const DroneInfo* getOwnDrone(int index) const;
    // The script readers of an additional drone: 0 and -1 for a position outside the list.
    int64_t getAdditionalDroneEndTimestamp(int index) const;
    int getAdditionalDroneUID(int index) const;
    // The drone a new process takes: a free own drone first, then a free permanent additional
    // one, then the free additional one that lasts longest; -1 when none is free.
    int findFreeDrone() const;
    int getFreeDroneUID() const { return findFreeDrone(); }
    bool hasDrone(int uid) const;
    bool containsDrone(int uid) const { return hasDrone(uid); }
    // Marks the process's drone as working for it; notify: raise the change event.
    void assignDrone(Process* process, bool notify = true);
    void releaseDrone(Process* process, bool mustExist);
    // Retires expired and queued additional drones; true when any went.
    bool updateAdditionalDrones();
    bool updateAdditionalDrones(int64_t serverNow);
    // False when an update can retire none: no additional drone ends and none is queued to go.
    bool canRetire() const {
        return !mAdditionalDrones.empty() &&
               (mTimedAdditionalDrones > 0 || !mAdditionalDronesToRemove.empty());
    }
    bool update() { return updateAdditionalDrones(); }
    bool update(int64_t serverNow) { return updateAdditionalDrones(serverNow); }
    void queueAdditionalDroneRemoval(int uid) { mAdditionalDronesToRemove.push_back(uid); }

    void notifyChanged();

private:
    DroneInfo* findDrone(int uid);
    bool repeatsUID(int uid);                   // logs the first repeat
    void addAdditional(const DroneInfo& drone); // the caller checked there is room
    GameAPIEventHandler* eventHandler() const;

    SimpleArray<DroneInfo, kMaxDrones> mDrones;
    SimpleArray<DroneInfo, kMaxAdditionalDrones> mAdditionalDrones;
    SimpleArray<DroneInfo, kMaxDrones> mExpiredDrones;
    std::vector<int> mAdditionalDronesToRemove;
    int mTimedAdditionalDrones = 0; // the additional drones with an end
    bool mRepeatLogged = false;
    StarBase* mStarBase;
};

} // namespace gameAPI
