// The star port's mercenaries cooldown: it counts the seconds left down to zero.
#pragma once

#include "sources/gameapi/logic/processes/process.h"

#include <cstdint>

namespace gameAPI {

class MercenariesTimeProcess : public Process {
public:
    // The duration is the configured cooldown.
    MercenariesTimeProcess(StarBase* starBase, BaseObject* owner);
    Type getType() const override { return MercTime; }
    bool update(float dt) override;
    bool canFinishNow() const override { return true; }
    float getRemainingTime() const override;
    // The cooldown cannot be cancelled.
    bool cancel() override { return false; }
    void complete() override;
    // Seconds left until the server time endTimestamp, within 0 and the duration.
    bool load(uint32_t endTimestamp);
    int getDuration() const { return mDuration; }

private:
    float mRemaining = 0.0f;
    int mDuration = 0;

protected:
    friend class luaKiv::SafeDelete;
    ~MercenariesTimeProcess() override = default;
};

} // namespace gameAPI
