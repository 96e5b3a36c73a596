/*
 * Turns a level and its module into buff amounts, then hands those buffs out in each step to the
 * units visited in the circle. Buffed units are remembered by the base class, and ending gives
 * them all up through releaseUnits(). The end can come from the countdown, a forced end, leaving
 * play or destruction, and an immediate repeat finds no units left to release. In a replay the
 * steps change nothing.
 */
#include "sources/gameplay/techs_logic/area_techs.h"

#include "native/game/gamesound/gamesound.h"
#include "sources/gameapi/logic/technology/techs.h"
#include "sources/gameplay/techs_logic/tech_values.h"

namespace techs_logic {

EnergyShieldUpdateLogic::~EnergyShieldUpdateLogic() {
    // Runs only for a logic destroyed while still in play; onLeavePlay() has already released the
    // units otherwise.
    if (!hasLeftPlay()) EnergyShieldUpdateLogic::end();
}

void EnergyShieldUpdateLogic::onLeavePlay() {
    EnergyShieldUpdateLogic::end();
    TechUpdateLogicForAttackers::onLeavePlay();
}

void EnergyShieldUpdateLogic::setLevel(int level) {
    if (!setBaseLevel(level)) return;
    const int capacity = gameAPI::techs::getInfo_capacity(ttEnergyShield, level);
    float factor = 1.0f;
    float extra = 0.0f;
    if (mModule.present) {
        factor = tech_values::percentFactor(mModule.get(TechModule::aCapacity));
        extra =
            tech_values::usable(float(mModule.get(TechModule::aShieldDuration)) * 0.001f, "shield duration");
    }
    mCapacity = tech_values::count(float(capacity) * factor, "capacity");
    // setBaseLevel() has just set the live time afresh, so setting the level again does not pile
    // up the extra. A module value of 1500 adds 1.5.
    setLiveTime(mLiveTime + extra);
}

bool EnergyShieldUpdateLogic::stepEffect(float) {
    if (world().isReplay()) return true;
    int count = 0; // units inside seen in this step
    forEachUnit([this, &count](const TechUnit& unit) {
        visitArea(unit, invulnerability, [this, &count](const TechUnit& u, bool had) {
            // A unit that already has the buff still takes a place. With capacity 2 and visits to
            // one that has it and two that do not, the second unit gets it at count 1 and the
            // third is refused at count 2.
            const bool give = !had && count < mCapacity;
            if (give) world().addBuff(u.uid, invulnerability, 1.0f, 0.0f);
            ++count;
            return give;
        });
    });
    return true;
}

void EnergyShieldUpdateLogic::start() {
    GameSound::play("tech_area_loop", nullptr);
}

void EnergyShieldUpdateLogic::end() {
    releaseUnits(invulnerability);
}

FuryUpdateLogic::~FuryUpdateLogic() {
    if (!hasLeftPlay()) FuryUpdateLogic::end();
}

void FuryUpdateLogic::onLeavePlay() {
    FuryUpdateLogic::end();
    TechUpdateLogicForAttackers::onLeavePlay();
}

void FuryUpdateLogic::setLevel(int level) {
    if (!setBaseLevel(level)) return;
    mDps = tech_values::usable(gameAPI::techs::getInfo_dps(ttFury, level), "dps");
}

bool FuryUpdateLogic::stepEffect(float) {
    if (world().isReplay()) return true;
    const plist::Elem record = tech_values::levelRecord(ttFury, mLevel);
    const float bonus = mModule.present ? tech_values::percentFactor(mModule.get(TechModule::aDamage)) : 1.0f;
    forEachUnit([this, &record, bonus](const TechUnit& unit) {
        visitArea(unit, attackDPS, [this, &record, bonus](const TechUnit& u, bool had) {
            if (had) return false;
            // The strength is fixed when the buff is given: mDps 20, group rate 0.5 and bonus 1.2
            // give 12.
            const float rate = unitRate(record, u) * bonus;
            world().addBuff(u.uid, attackDPS, mDps * rate, 0.0f);
            return true;
        });
    });
    return true;
}

void FuryUpdateLogic::start() {
    GameSound::play("tech_area_loop", nullptr);
}

void FuryUpdateLogic::end() {
    releaseUnits(attackDPS);
}

} // namespace techs_logic
