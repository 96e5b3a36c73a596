// A hero's level-up at the headquarters.
#pragma once

#include "sources/gameapi/logic/processes/research_process.h"

namespace game_logic::builds {
class ResearchHeroProcess;
}

namespace gameAPI {

class HeroLevelUpProcess : public ResearchProcess {
public:
    HeroLevelUpProcess(StarBase* starBase, BaseObject* owner);
    Type getType() const override { return HeroLevelUp; }
    // The base rule; the headquarters then hears of the cancel.
    bool cancel() override;
    void complete() override;
    bool load(const game_logic::builds::ResearchHeroProcess& record);
    int getHeroType() const { return mType; }

protected:
    bool currentLevel(int type, int* level) const override;
    int durationOf(int type, int level) const override;

protected:
    friend class luaKiv::SafeDelete;
    ~HeroLevelUpProcess() override = default;
};

} // namespace gameAPI
