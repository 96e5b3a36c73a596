// The upgrade of one star ship at its star port; the star port sets the duration.
#pragma once

#include "sources/gameapi/logic/processes/timed_process.h"

namespace game_logic::builds {
class UpgradeStarShipProcess;
}

namespace gameAPI {

class StarPortShipUpgradeProcess : public TimedProcess {
public:
    StarPortShipUpgradeProcess(StarBase* starBase, BaseObject* owner);
    Type getType() const override { return StarPortShipUpgrade; }
    float getTotalTime() const override { return float(mDuration); }
    void complete() override;
    // Seconds truncated toward zero, kept within 0 and INT32_MAX.
    void setDuration(float seconds);
    bool load(const game_logic::builds::UpgradeStarShipProcess& record);

protected:
    friend class luaKiv::SafeDelete;
    ~StarPortShipUpgradeProcess() override = default;
};

} // namespace gameAPI
