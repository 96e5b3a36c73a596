#include "sources/gameplay/techs_logic/strike_techs.h"

#include "sources/gameapi/logic/technology/techs.h"
#include "sources/gameplay/techs_logic/tech_values.h"
#include "sources/gameplay/update_logic/buildings_damage_rates.h"

#include <algorithm>

namespace techs_logic {

void StrikeTechLogic::setLevel(int level) {
    if (!setBaseLevel(level)) return;
    const int type = getTechType();
    mDamage = tech_values::usable(gameAPI::techs::getInfo_damage(type, level), "damage");
    fillBuildingsDamageRates(mRates, getTechLevelConfig(type, level),
                             mModule.present ? mModule.get(TechModule::aDamage) : 0);
}

void AirStrikeUpdateLogic::end() {
    if (mStruck || world().isReplay()) return;
    mStruck = true;
    // By index: a script called by a hit may name more targets.
    for (size_t i = 0; i < mTargets.size(); ++i) {
        const Target target = mTargets[i];
        hit(target, mDamage, mRates);
    }
}

void DurtyBombUpdateLogic::setLevel(int level) {
    StrikeTechLogic::setLevel(level);
    if (level >= 0) mDps = tech_values::usable(gameAPI::techs::getInfo_dps(getTechType(), level), "dps");
}

void DurtyBombUpdateLogic::start() {
    for (const Target& target : mTargets) {
        TechUnit hero;
        if (target.heroUid >= 0 && world().findUnit(target.heroUid, &hero) && hero.isHero())
            mHeroInside[hero.heroKind] = hero.uid;
    }
}

bool DurtyBombUpdateLogic::stepEffect(float dt) {
    if (world().isReplay()) return true;
    mTickTimer -= dt;
    while (mTickTimer <= 0.0f) {
        mTickTimer += 1.0f;
        const float amount = mFirstTick ? mDamage : mDps;
        if (!mFirstTick) scanHeroes();
        mFirstTick = false;
        for (size_t i = 0; i < mTargets.size(); ++i) {
            const Target target = mTargets[i];
            hit(target, amount, mRates);
        }
    }
    return true;
}

// Defending heroes join the targets when they enter the circle and leave them when they go out,
// one of each kind at a time. A kind's mark is freed only by the hero that holds it, so another
// hero of that kind (the attacker's among them) never frees it and never brings a target in twice.
void DurtyBombUpdateLogic::scanHeroes() {
    TechWorld& w = world();
    TechUnit hero;
    for (int i = 0; i < w.getHeroesCount(); ++i) {
        if (!w.getHero(i, &hero) || !hero.isHero()) continue;
        int& mark = mHeroInside[hero.heroKind];
        const bool inside = hero.isAlive() && !hero.enemy && isInside(hero.center);
        if (inside && mark < 0) {
            if (holdTarget(Target{LogicHandle{}, hero.uid, hero.luaObject})) mark = hero.uid;
        } else if (!inside && mark == hero.uid) {
            mark = -1;
            removeHeroTarget(hero.uid);
        }
    }
}

void EarthquakeUpdateLogic::setLevel(int level) {
    StrikeTechLogic::setLevel(level);
    if (level >= 0) mNextTarget = 0;
}

bool EarthquakeUpdateLogic::stepEffect(float) {
    if (!world().isReplay()) hitNewTargets();
    return true;
}

void EarthquakeUpdateLogic::end() {
    hitNewTargets();
}

void EarthquakeUpdateLogic::hitNewTargets() {
    while (mNextTarget < int(mTargets.size())) {
        const Target target = mTargets[size_t(mNextTarget++)];
        hit(target, mDamage, mRates);
    }
}

} // namespace techs_logic
