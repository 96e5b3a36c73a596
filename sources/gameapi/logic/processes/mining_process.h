// The output of a mine: each whole second of base time adds the mine's hourly rate / 3600 (times
// its boost and the base's multiplier) to its store. It never ends by itself.
#pragma once

#include "sources/gameapi/logic/processes/process.h"

namespace gameAPI {

class MiningProcess : public Process {
public:
    MiningProcess(StarBase* starBase, BaseObject* owner) : Process(starBase, owner, false) {}
    Type getType() const override { return Mining; }
    bool update(float dt) override; // always true
    bool canFinishNow() const override { return false; }
    bool finishNow() override { return false; }
    float getRemainingTime() const override { return 0.0f; }
    bool cancel() override; // refused
    void complete() override {}
    // Seconds of boost left; the mine sets it when a boost starts or is loaded.
    void setBoostTimeRemained(int seconds) { mBoostTimeRemained = seconds; }
    int getBoostTimeRemained() const { return mBoostTimeRemained; }
    float getPendingTime() const { return mPendingTime; }

private:
    float mPendingTime = 0.0f;
    int mBoostTimeRemained = 0;

protected:
    friend class luaKiv::SafeDelete;
    ~MiningProcess() override = default;
};

} // namespace gameAPI
