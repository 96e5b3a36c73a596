// A process of a kind that needs a drone and ends only when cancelled, with its maker, for tests
// that watch which drone a new process takes.
#pragma once

#include "sources/gameapi/logic/processes/process.h"

namespace test {

class DroneProcess : public gameAPI::Process {
public:
    DroneProcess(gameAPI::StarBase* starBase, gameAPI::BaseObject* owner) : Process(starBase, owner, true) {}
    Type getType() const override { return Upgrade; }
    bool update(float) override { return !isCancelled(); }
    bool canFinishNow() const override { return false; }
    float getRemainingTime() const override { return 10.0f; }
    void complete() override {}
};

inline gameAPI::Process* makeDroneProcess(gameAPI::StarBase* starBase, gameAPI::BaseObject* owner) {
    return new DroneProcess(starBase, owner);
}

} // namespace test
