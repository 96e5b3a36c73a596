// The strikes on the defender's buildings and defending heroes: the air strike hits its targets
// once when it ends, the dirty bomb once a second (first its damage, then its damage per second)
// and catches defending heroes walking into its circle, the earthquake hits each target once as
// soon as it is named. Each hit is the amount times the target's rate, handed to the battle script.
#pragma once

#include "sources/gameplay/techs_logic/tech_update_logic.h"

namespace techs_logic {

// The damage and rate table a striking kind reads from its level.
class StrikeTechLogic : public TechUpdateLogicForDefensers {
public:
    using TechUpdateLogicForDefensers::TechUpdateLogicForDefensers;
    void setLevel(int level) override;
    float getDamage() const { return mDamage; }
    float getRate(int index) const { return index >= 0 && index < kNumRates ? mRates[index] : 0.0f; }

protected:
    float mDamage = 0.0f;
    float mRates[kNumRates] = {};
};

class AirStrikeUpdateLogic : public StrikeTechLogic {
public:
    using StrikeTechLogic::StrikeTechLogic;
    void end() override; // the strike, once: a forced end and the countdown's end strike once
    int getTechType() const override { return ttAirStrike; }

private:
    bool mStruck = false;
};

class DurtyBombUpdateLogic : public StrikeTechLogic {
public:
    using StrikeTechLogic::StrikeTechLogic;
    void setLevel(int level) override;
    bool stepEffect(float dt) override; // the ticks
    void start() override;              // marks the hero kinds among the targets
    int getTechType() const override { return ttDurtyBomb; }

private:
    void scanHeroes();

    float mDps = 0.0f;
    float mTickTimer = 1.0f;
    bool mFirstTick = true;
    int mHeroInside[TechUnit::kNoHero] = {-1, -1, -1}; // per hero kind: the UID counted inside, or -1
};

class EarthquakeUpdateLogic : public StrikeTechLogic {
public:
    using StrikeTechLogic::StrikeTechLogic;
    void setLevel(int level) override;
    bool stepEffect(float dt) override; // hits the targets not yet hit
    void end() override;                // hits what is left, in every mode
    int getTechType() const override { return ttEarthQuake; }

private:
    void hitNewTargets();

    int mNextTarget = 0;
};

} // namespace techs_logic
