// The single countdown that most processes are: it runs from its duration to zero and then
// tells its owner once.
#pragma once

#include "sources/gameapi/logic/processes/process.h"

#include <algorithm>

namespace gameAPI {

class TimedProcess : public Process {
public:
    TimedProcess(StarBase* starBase, BaseObject* owner, bool needsDrone)
        : Process(starBase, owner, needsDrone) {}

    // Adds dt; completes once the elapsed time reaches the duration (false then).
    bool update(float dt) override;
    bool canFinishNow() const override { return true; }
    // The duration less the elapsed time, within 0 and the duration.
    float getRemainingTime() const override;

    int getDuration() const { return mDuration; }
    float getElapsed() const { return mElapsed; }

protected:
    // False while there is nothing to run (a research not started): update ends at once.
    virtual bool isRunnable() const { return true; }
    // Elapsed time, duration and drone of a server record.
    void readRecord(const game_logic::processes::ProcessData& data) {
        readProcessData(data, &mElapsed, &mDuration);
    }

    float mElapsed = 0.0f;
    int mDuration = 0;

protected:
    friend class luaKiv::SafeDelete;
    ~TimedProcess() override = default;
};

} // namespace gameAPI
