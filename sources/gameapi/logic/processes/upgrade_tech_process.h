// The research of a technology's next level at the tech centre.
#pragma once

#include "sources/gameapi/logic/processes/research_process.h"

namespace game_logic::builds {
class ResearchTechnologyProcess;
}

namespace gameAPI {

// The base class keeps the researched type in mType; here it is a technology.
class UpgradeTechProcess : public ResearchProcess {
public:
    UpgradeTechProcess(StarBase* starBase, BaseObject* owner);
    Type getType() const override { return UpgradeTech; }
    void complete() override;
    bool load(const game_logic::builds::ResearchTechnologyProcess& record);
    int getTechType() const { return mType; }

protected:
    // Returns false and leaves *level untouched when the owner has no tech centre.
    bool currentLevel(int type, int* level) const override;
    int durationOf(int type, int level) const override;

protected:
    // With a protected destructor, outside code cannot delete the process directly; SafeDelete
    // can.
    friend class luaKiv::SafeDelete;
    ~UpgradeTechProcess() override = default;
};

} // namespace gameAPI
