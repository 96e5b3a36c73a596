// The research of a unit's next level at its research building.
#pragma once

#include "sources/gameapi/logic/processes/research_process.h"

namespace game_logic::builds {
class ResearchUnitProcess;
}

namespace gameAPI {

// The unit counterpart of the technology research; mType holds a unit type here.
class UpgradeUnitProcess : public ResearchProcess {
public:
    UpgradeUnitProcess(StarBase* starBase, BaseObject* owner);
    Type getType() const override { return UpgradeUnit; }
    void complete() override;
    bool load(const game_logic::builds::ResearchUnitProcess& record);
    int getUnitType() const { return mType; }

protected:
    // Writes *level only on success; false means the owner has no unit research.
    bool currentLevel(int type, int* level) const override;
    int durationOf(int type, int level) const override;

protected:
    // Deletion is left to SafeDelete, since the destructor is not public.
    friend class luaKiv::SafeDelete;
    ~UpgradeUnitProcess() override = default;
};

} // namespace gameAPI
