/*
 * Disables towers and defending heroes for a while and keeps one looping sound per kind of
 * technology, however many of that kind run. Targets are filtered when they are named and looked
 * up again when they are used, since they may have gone in between. Starting applies the block or
 * hacking and joins the loop; for the EMP strike, later steps then spread the damage over the live
 * time. A normal end leaves the loop with a fade, while leaving play or destruction cuts it, and
 * the mInLoop flag keeps each technology's joins and leaves paired. In a replay no effect is
 * applied and the loop is not joined.
 */
#include "sources/gameplay/techs_logic/emp_hacking.h"

#include "native/core/assert.h"
#include "native/core/log.h"
#include "native/game/gamesound/affectors/sound_affectors.h"
#include "native/game/gamesound/gamesound.h"
#include "sources/gameapi/logic/technology/techs.h"
#include "sources/gameplay/techs_logic/tech_values.h"
#include "sources/gameplay/towers_logic/tower_logic_base.h"
#include "sources/gameplay/update_logic/battle_model.h"
#include "sources/gameplay/update_logic/buildings_damage_rates.h"
#include "sources/gameplay/update_logic/logic_call.h"

#include <algorithm>
#include <cmath>

namespace techs_logic {

SharedLoop EmpStrikeUpdateLogic::sLoop("tech_emp_loop");
SharedLoop HackingUpdateLogic::sLoop("tech_hacking_loop");

// Only the step from zero to one member creates the sound. If creation fails the member is still
// counted, so later members do not try again until the count has returned to zero.
void SharedLoop::join() {
    if (mCount++ != 0 || mSound) return;
    mSound = GameSound::create(mTemplate, nullptr);
    if (!mSound) return;
    mSound->setLoop(true);
    mSound->play();
}

// The count stops at zero, so a surplus call cannot make it negative and spoil the next join().
void SharedLoop::leave(bool fade) {
    if (mCount > 0) --mCount;
    if (mCount != 0 || !mSound) return;
    mSound->stop();
    GameSound::remove(mSound);
    mSound = nullptr;
    if (!fade) return;
    // The looping sound is already stopped and given up, so the fade is played by a second sound
    // from the same template. It is not set to loop and stops with its volume affector.
    GameSound* fading = GameSound::create(mTemplate, nullptr);
    if (!fading) return;
    sound_affectors::handOver(fading, new VolumeAffector(0.0f, 0.4f, 1.0f, 0.0f));
    fading->setStopWithAffectors(true);
    fading->play();
    fading->release(); // the play list keeps it until the fade is over
}

bool isAffectableTower(const BuildingUpdateLogic* building) {
    return building && !building->isStateDestroyed() &&
           !battle::model().isUpgrading(building->getBuildingUID()) &&
           dynamic_cast<const towers_logic::TowerLogicBase*>(building) != nullptr;
}

EmpStrikeUpdateLogic::~EmpStrikeUpdateLogic() {
    // Skipped after onLeavePlay(), which has already left the loop. A strike that ended normally
    // has mInLoop cleared, so nothing is counted out twice.
    if (!hasLeftPlay()) sLoop.leaveOnce(mInLoop, false);
}

void EmpStrikeUpdateLogic::onLeavePlay() {
    sLoop.leaveOnce(mInLoop, false); // without its fade-out
    StrikeTechLogic::onLeavePlay();
}

int EmpStrikeUpdateLogic::ticksOf(float duration) {
    // Bounded so that the conversion is defined for any value.
    const float bounded = std::isfinite(duration) ? std::clamp(duration, -1.0e6f, 1.0e6f) : 0.0f;
    // The conversion cuts towards zero: 0.5 gives n = 0 and 1 tick, 1.7 gives n = 1 and 2 ticks,
    // 3.9 gives 3. For -5 the sum is -4, which max() raises to 1; a NaN counts as 0 and also gives
    // 1.
    const int n = int(bounded);
    return std::max(1, n > 1 ? n : n + 1);
}

void EmpStrikeUpdateLogic::setLevel(int level) {
    StrikeTechLogic::setLevel(level);
    // The base setLevel() returns nothing, so the level it refuses is tested again here to keep
    // the old tick count.
    if (level < 0) return;
    mTicks = ticksOf(mDuration);
    mTicksLeft = float(mTicks);
}

// Blocking and hacking exclude each other on a tower: this refuses a hacked one, and
// HackingUpdateLogic::canAffect() refuses a blocked one. The test is made when the target is
// named, not when the strike starts.
bool EmpStrikeUpdateLogic::canAffect(const BuildingUpdateLogic* building) const {
    return isAffectableTower(building) && !building->isHacking();
}

void EmpStrikeUpdateLogic::start() {
    TechWorld& w = world();
    if (w.isReplay()) return;
    // A blocked object's scripts may end it or this strike: the strike stops once it is out of play.
    const LogicHandle self = getHandle();
    // The loop goes by index and copies the target because a script may add targets and move the
    // vector's storage. The live time is copied too, so the callback reads a local and not a
    // member of a strike that may be gone.
    for (size_t i = 0; i < mTargets.size(); ++i) {
        const Target target = mTargets[i];
        const float time = mLiveTime;
        TechUnit hero;
        if (defendingHeroOf(target, &hero))
            w.addEmpBlock(hero.uid, time);
        else if (auto* tower = dynamic_cast<towers_logic::TowerLogicBase*>(hittableBuildingOf(target)))
            battle::callLogic<towers_logic::TowerLogicBase>(
                self, tower->getHandle(), [&](towers_logic::TowerLogicBase& t) { t.addEmpBlock(time); });
        // Must come before any further use of a member. Returning here also skips the sounds and
        // the join, so a strike out of play is not counted in the loop.
        if (!battle::resolveInPlay(self)) return;
    }
    if (mTargets.empty()) return;
    GameSound::play("tech_emp_hit", nullptr);
    GameSound::play("tech_emp_drop", nullptr);
    if (!mInLoop) {
        mInLoop = true;
        sLoop.join();
    }
}

bool EmpStrikeUpdateLogic::stepEffect(float) {
    // update() has already taken dt off the live time, so a tick falls due once that time is below
    // mTicksLeft. With 3 ticks and a live time of 3, they come in the first step, then below 2 and
    // below 1; after that mTicksLeft is 0 and no more follow. One step gives at most one tick.
    if (world().isReplay() || !(mTicksLeft > 0.0f && mTicksLeft > mLiveTime)) return true;
    for (size_t i = 0; i < mTargets.size(); ++i) {
        const Target target = mTargets[i];
        float maxHealth = 0.0f;
        float rate = 0.0f;
        luaKiv::LuaRef object;
        TechUnit hero;
        if (defendingHeroOf(target, &hero)) {
            maxHealth = world().getMaxHealth(hero.uid);
            rate = mRates[kFirstHeroRate + hero.heroKind];
            object = hero.luaObject;
        } else if (BuildingUpdateLogic* building = hittableBuildingOf(target)) {
            const int type = building->getBuildingType();
            // Hero rates start at kFirstHeroRate in the same table, so a type beyond the building
            // range would read a hero's rate.
            if (type < 0 || type >= kFirstHeroRate) continue;
            maxHealth = battle::model().getMaxHealth(building->getBuildingUID());
            rate = mRates[type];
            object = building->getLuaObject();
        } else {
            continue;
        }
        // mDamage is a share of the maximum health: 1200 health, share 0.3, rate 0.5 and 3 ticks
        // give 60 a tick, 180 in all. ticksOf() returns at least 1, so a set level never leaves a
        // zero divisor.
        const float damage = maxHealth * (mDamage * rate) / float(mTicks);
        if (!battle::isUsableAmount(damage)) {
            KIV_LOG_ERROR("refused damage %f (maximum health %f)\n", double(damage), double(maxHealth));
            continue;
        }
        inflict(object, damage);
    }
    // The tick is used up even if every target was skipped or its damage refused.
    mTicksLeft -= 1.0f;
    return true;
}

void EmpStrikeUpdateLogic::end() {
    if (world().isReplay() || mTargets.empty() || !mInLoop) return;
    // Cleared before leaving, so a second end(), onLeavePlay() or the destructor does not count
    // this strike out again.
    mInLoop = false;
    sLoop.leave(true);
}

HackingUpdateLogic::~HackingUpdateLogic() {
    if (!hasLeftPlay()) sLoop.leaveOnce(mInLoop, false);
}

void HackingUpdateLogic::onLeavePlay() {
    sLoop.leaveOnce(mInLoop, false); // without its fade-out
    TechUpdateLogicForDefensers::onLeavePlay();
}

void HackingUpdateLogic::setLevel(int level) {
    // A refused level leaves the performance and rates as they were.
    if (!setBaseLevel(level)) return;
    mPerformance = tech_values::usable(gameAPI::techs::getInfo_perfomance(ttHacking, level), "perfomance");
    fillBuildingsDamageRates(mRates, getTechLevelConfig(ttHacking, level),
                             mModule.present ? mModule.get(TechModule::aDamage) : 0);
}

bool HackingUpdateLogic::canAffect(const BuildingUpdateLogic* building) const {
    return isAffectableTower(building) && !building->isEmpBlocking();
}

void HackingUpdateLogic::start() {
    TechWorld& w = world();
    if (w.isReplay()) return;
    const float factor =
        mModule.present ? tech_values::percentFactor(mModule.get(TechModule::aPerfomance)) : 1.0f;
    // A hacked object's scripts may end it or this hacking: the hacking stops once it is out of play.
    const LogicHandle self = getHandle();
    for (size_t i = 0; i < mTargets.size(); ++i) {
        const Target target = mTargets[i];
        TechUnit hero;
        if (defendingHeroOf(target, &hero)) {
            // defendingHeroOf() does not ask whether the hero lives, so a dead one is passed over
            // here.
            if (hero.isAlive())
                w.addHacking(hero.uid, mLiveTime,
                             mPerformance * mRates[kFirstHeroRate + hero.heroKind] * factor);
            if (!battle::resolveInPlay(self)) return;
            continue;
        }
        BuildingUpdateLogic* building = hittableBuildingOf(target);
        if (!building) continue;
        auto* tower = dynamic_cast<towers_logic::TowerLogicBase*>(building);
        // canAffect() lets only towers in, so a building of another kind or group here is reported
        // and skipped.
        if (!KIV_REPORT_MSG(tower && building->getBuildingGroup() == battle::kBgTower,
                            "static_cast<BuildingUpdateLogic*>(target.updateLogic)->getBuildingGroup() == "
                            "gameAPI::Building::BuildingGroup::bgTower"))
            continue;
        const int type = building->getBuildingType();
        if (type < 0 || type >= kFirstHeroRate) continue;
        const float time = mLiveTime;
        // Computed before the call so that the callback needs no member of this hacking.
        // Performance 0.5, rate 0.8 and factor 1.5 give 0.6.
        const float coef = mPerformance * mRates[type] * factor;
        battle::callLogic<towers_logic::TowerLogicBase>(
            self, tower->getHandle(), [&](towers_logic::TowerLogicBase& t) { t.addHacking(time, coef); });
        if (!battle::resolveInPlay(self)) return;
    }
    if (mTargets.empty()) return;
    GameSound::play("tech_hacking_hit", nullptr);
    GameSound::play("tech_emp_hit", nullptr);
    if (!mInLoop) {
        mInLoop = true;
        sLoop.join();
    }
}

// Hacking has no step of its own here: the effects were handed over with their duration at the
// start, so ending only leaves the sound loop.
void HackingUpdateLogic::end() {
    if (world().isReplay() || mTargets.empty() || !mInLoop) return;
    mInLoop = false;
    sLoop.leave(true);
}

} // namespace techs_logic
