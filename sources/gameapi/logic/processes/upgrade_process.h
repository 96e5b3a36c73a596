// A building's upgrade (its first build too): its duration comes from the configuration once the
// star base runs, else from the server's record.
#pragma once

#include "sources/gameapi/logic/processes/timed_process.h"

namespace game_logic::builds {
class BuildUpgradeProcess;
}
namespace game_logic::space_tile {
class BuildProcess;
}

namespace gameAPI {

class UpgradeProcess : public TimedProcess {
public:
    UpgradeProcess(StarBase* starBase, BaseObject* owner);
    Type getType() const override { return Upgrade; }
    float getTotalTime() const override { return float(mDuration); }
    void complete() override;
    // The times and drone of the building's or the space tile's record.
    bool load(const game_logic::builds::BuildUpgradeProcess& record);
    bool load(const game_logic::space_tile::BuildProcess& record);

protected:
    friend class luaKiv::SafeDelete;
    ~UpgradeProcess() override = default;
};

} // namespace gameAPI
