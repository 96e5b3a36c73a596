// The EMP strike and hacking: at their start they block or hack the named towers and defending
// heroes for the technology's live time; the EMP strike also drains a share of each target's
// maximum health in equal ticks. Each kind plays a looping sound from the start of the first of
// its kind until the last one ends or goes; each technology counts itself in and out once.
#pragma once

#include "sources/gameplay/techs_logic/strike_techs.h"

class GameSound;

namespace techs_logic {

// The looping sound the technologies of a kind share.
class SharedLoop {
public:
    explicit SharedLoop(const char* loopTemplate) : mTemplate(loopTemplate) {}
    void join();           // the first one starts the loop
    void leave(bool fade); // the last one stops it, with a 0.4 s fade-out or at once
    // A member's leave, once: inLoop says whether it is in, and is cleared.
    void leaveOnce(bool& inLoop, bool fade) {
        if (!inLoop) return;
        inLoop = false;
        leave(fade);
    }
    int getCount() const { return mCount; }
    bool isPlaying() const { return mSound != nullptr; }

private:
    const char* mTemplate;
    int mCount = 0;
    GameSound* mSound = nullptr; // holds the creation reference
};

// A tower neither destroyed nor being upgraded.
bool isAffectableTower(const BuildingUpdateLogic* building);

class EmpStrikeUpdateLogic : public StrikeTechLogic {
public:
    using StrikeTechLogic::StrikeTechLogic;
    ~EmpStrikeUpdateLogic() override;
    void setLevel(int level) override;  // damage, rates and the number of ticks
    bool stepEffect(float dt) override; // the damage ticks
    void start() override;              // the block of every target
    void end() override;                // the loop's fade-out when the last one ends
    int getTechType() const override { return ttEMPBlock; }
    bool canAffect(const BuildingUpdateLogic* building) const override; // a tower that is not hacked

    int getTicks() const { return mTicks; }
    static const SharedLoop& loop() { return sLoop; }
    // The ticks of a duration: its whole seconds, one more up to 1 s; at least one.
    static int ticksOf(float duration);

protected:
    void onLeavePlay() override;

private:
    float mTicksLeft = 0.0f;
    int mTicks = 0;
    bool mInLoop = false;
    static SharedLoop sLoop;
};

class HackingUpdateLogic : public TechUpdateLogicForDefensers {
public:
    using TechUpdateLogicForDefensers::TechUpdateLogicForDefensers;
    ~HackingUpdateLogic() override;
    void setLevel(int level) override; // performance and rates
    void start() override;             // the hacking of every target
    void end() override;
    int getTechType() const override { return ttHacking; }
    bool canAffect(const BuildingUpdateLogic* building) const override; // a tower that is not blocked

    float getPerformance() const { return mPerformance; }
    static const SharedLoop& loop() { return sLoop; }

protected:
    void onLeavePlay() override;

private:
    float mPerformance = 0.0f;
    float mRates[kNumRates] = {};
    bool mInLoop = false;
    static SharedLoop sLoop;
};

} // namespace techs_logic
