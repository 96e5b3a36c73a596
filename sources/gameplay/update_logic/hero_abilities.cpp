/*
 * Runs a hero's ability as a repeating timeline: a first wait, an active period, then a reload.
 * setup loads the countdowns and the values of the concrete ability, and update, called with each
 * time step, fires onStart and onEnd as the ability switches on and off. Critical damage is left
 * to the hero's script, the shield becomes a buff, and healing searches the units, heroes and
 * buildings in range.
 */
#include "sources/gameplay/update_logic/hero_abilities.h"

#include "native/core/assert.h"
#include "native/core/log.h"
#include "sources/gameplay/map/game_lua_object.h"
#include "sources/gameplay/update_logic/battle_model.h"
#include "sources/gameplay/update_logic/building_update_logic.h"
#include "sources/gameplay/update_logic/hero_update_logic.h"
#include "sources/gameplay/update_logic/logic_call.h"

#include <cmath>

namespace {

// A config value that is not a number or below 0 would stall the timeline or turn an effect
// around; it is taken as 0.
float checkedValue(float value, const char* key) {
    if (std::isfinite(value) && value >= 0.0f) return value;
    KIV_LOG_ERROR("HeroAbility::setup: refused the value %g of \"%s\"\n", double(value), key);
    return 0.0f;
}

// Squared, to spare a square root; compare it with a squared radius.
float distance2(math::Vec2 a, math::Vec2 b) {
    const math::Vec2 d = a - b;
    return d.x * d.x + d.y * d.y;
}

} // namespace

// Returns a new object for the caller to own, or null for an unknown type.
HeroAbility* HeroAbility::createAbility(int type, HeroUpdateLogic* owner) {
    switch (type) {
    case fullShield:
        return new FullShield(owner);
    case criticalDamage:
        return new CriticalDamage(owner);
    case healing:
        return new Healing(owner);
    default:
        break;
    }
    KIV_LOG_ERROR("Wrong ability type(%d)!\n", type);
    KIV_REPORT_MSG(false, "0");
    return nullptr;
}

HeroAbility::HeroAbility(int type, HeroUpdateLogic* owner) : mType(type), mOwner(owner) {
    KIV_REPORT_MSG(type < numTypes, "mType < gameAPI::Hero::numAbilityTypes");
}

bool HeroAbility::setup(int level) {
    hero_battle::AbilityConfig config;
    // A missing config returns before any field changes, so the earlier values stay.
    if (!hero_battle::model().getAbilityConfig(mType, &config)) return false;
    mFirstStartCountdown = mFirstStartLeft =
        checkedValue(config.firstStartCountdown, "first_start_countdown");
    mReloadCountdown = mReloadLeft = checkedValue(config.reloadCountdown, "reload_countdown");
    mDuration = mDurationLeft = checkedValue(config.duration, "duration");
    mLevel = level;
    readConfig(config);
    return true;
}

bool HeroAbility::update(float dt, float performance) {
    if (mActive) {
        mDurationLeft -= dt;
        if (mDurationLeft <= 0.0f) {
            mActive = false;
            onEnd();
            dt += mDurationLeft;
        }
    }
    if (!mStarted) {
        mFirstStartLeft -= dt;
        if (mFirstStartLeft <= 0.0f) {
            mStarted = true;
            // The first activation needs no reload: with the wait over and nothing left to reload,
            // it starts in this same step.
            mReloadLeft = 0.0f;
        }
    }
    // Reload time runs only while the ability is inactive.
    if (mStarted && !mActive) {
        mReloadLeft -= dt;
        if (mReloadLeft <= 0.0f) {
            mActive = true;
            mReloadLeft = mReloadCountdown - mDurationLeft;
            mDurationLeft = mDuration;
            // Called after the active flag and the countdowns are set, so the hook sees an ability
            // that is already running.
            onStart(performance);
        }
    }
    return mActive;
}

// Ends a running ability through onEnd and restores the reload and duration. The first wait is not
// restored, so an ability that had already started waits for a reload instead.
void HeroAbility::reset() {
    if (mActive) {
        mActive = false;
        onEnd();
    }
    mReloadLeft = mReloadCountdown;
    mDurationLeft = mDuration;
}

void HeroAbility::setCountdowns(float firstStart, float duration, float reload) {
    mFirstStartCountdown = checkedValue(firstStart, "first_start_countdown");
    mDuration = checkedValue(duration, "duration");
    mReloadCountdown = checkedValue(reload, "reload_countdown");
    // All three countdowns restart from the new values, but the active and started flags stay as
    // they are.
    mFirstStartLeft = mFirstStartCountdown;
    mReloadLeft = mReloadCountdown;
    mDurationLeft = mDuration;
}

void HeroAbility::logToAttack(int heroUid) const {
    // Logs the full countdowns, not the time left on them.
    hero_battle::model().heroAbility(heroUid, mType, mFirstStartCountdown, mDuration, mReloadCountdown);
}

// Critical damage: the hero's script deals the critical shots.

void CriticalDamage::readConfig(const hero_battle::AbilityConfig& config) {
    mDpsCoef = checkedValue(config.dpsCoef, "dps_coef");
    mShotsCount = config.shotsCount > 0 ? config.shotsCount : 0;
}

void CriticalDamage::onStart(float performance) {
    // Performance scales the coefficient and not the number of shots: a coefficient of 2 at
    // performance 1.5 is sent as 3.
    battle::call(mOwner->getLuaObject(), "onStartAbility",
                 {battle::ScriptArg::num(mType), battle::ScriptArg::num(mDpsCoef * performance),
                  battle::ScriptArg::num(mShotsCount)});
}

// Full shield: a shield buff on the hero.

void FullShield::readConfig(const hero_battle::AbilityConfig& config) {
    mShielCapacity = checkedValue(config.shield, "shield");
    KIV_LOG_INFO("setup mShielCapacity: %f\n", double(mShielCapacity));
}

void FullShield::onStart(float performance) {
    // A capacity of 400 at performance 1.25 gives a shield of 500, which is given the ability's
    // own duration.
    mOwner->addBuffForce(int(BuffType::kineticArmorHeroAbility), mShielCapacity * performance, mDuration);
    hero_battle::model().playSound("tech_energy_shield_drop");
}

// Healing: friendly units, heroes and (for a defending hero) buildings around the hero.

void Healing::readConfig(const hero_battle::AbilityConfig& config) {
    // The configured radius shrinks to a fifth: 50 becomes 10.
    mRadius = checkedValue(config.radius, "radius") / 10.0f * 2.0f;
    mHpRecover = checkedValue(config.hpRecover, "hp_recover");
}

void Healing::onStart(float performance) {
    const bool replay = hero_battle::model().getBaseMode() == hero_battle::kModeReplay;
    // A replay applies no heals and plays no sound here, but the script call at the end is still
    // made.
    if (!replay) {
        const float amount = mHpRecover * performance;
        const UnitUpdateLogic* healer = mOwner;
        // Taken into locals before the first heal, because a heal may end the healer and the loops
        // must not read it afterwards.
        const LogicHandle self = healer->getHandle();
        const bool enemy = healer->isEnemy();
        const math::Vec2 centre = healer->getCenterPosition();
        const float radius2 = mRadius * mRadius;
        // Each heal may run scripts that end the healed logic or the healer (and this ability with
        // it): the heal effect plays only on a target still in play, and the heals stop once the
        // healer is out of play.
        auto healOne = [&](LogicHandle target, auto* typed) {
            using T = std::remove_pointer_t<decltype(typed)>;
            return battle::callLogic<T>(self, target,
                                        [&](T& logic) {
                                            // A refused heal shows no effect.
                                            if (logic.heal(amount) && logic.isInPlay()) logic.onHealEffect();
                                        })
                .callerInPlay;
        };
        // Handles, not pointers: a script may end a logic from inside a heal call.
        battle::HandleList::Pass pass(mTargets);
        std::vector<LogicHandle>& targets = pass.list();
        for (int i = 0; i < UnitTarget::getUnitsCount(); ++i)
            if (UnitTarget* unit = UnitTarget::getUnit(i)) targets.push_back(unit->getHandle());
        for (int i = 0; i < HeroUpdateLogic::getHeroesCount(); ++i)
            if (HeroUpdateLogic* hero = HeroUpdateLogic::getHero(i)) targets.push_back(hero->getHandle());
        for (const LogicHandle& handle : targets) {
            auto* unit = battle::resolveInPlay<UnitUpdateLogic>(handle);
            // Checked at the target's own turn, since earlier heals may have changed its state.
            // The healer is skipped, and the negated distance test also drops a NaN position; a
            // target exactly on the radius is out.
            if (!unit || handle == self || unit->getState() != UnitTarget::stateAlive ||
                unit->isEnemy() != enemy || !(distance2(unit->getCenterPosition(), centre) < radius2))
                continue;
            // Leaving here also skips the sound and the script call, which would need an owner
            // still in play.
            if (!healOne(handle, unit)) return;
        }
        if (!enemy) {
            // The same list is used again for buildings, after the pass over units and heroes is
            // complete.
            targets.clear();
            for (int i = 0; i < BuildingUpdateLogic::getBuildingsCount(); ++i)
                if (BuildingUpdateLogic* b = BuildingUpdateLogic::getBuilding(i))
                    targets.push_back(b->getHandle());
            for (const LogicHandle& handle : targets) {
                auto* b = battle::resolveInPlay<BuildingUpdateLogic>(handle);
                if (!b || b->isStateDestroyed() || b->isHacking() ||
                    !(distance2(b->getCenterPosition(), centre) < radius2))
                    continue;
                if (!healOne(handle, b)) return;
            }
        }
        hero_battle::model().playSound("tech_heal_drop");
    }
    // The script receives the converted radius, not the configured one.
    battle::call(
        mOwner->getLuaObject(), "onStartAbility",
        {battle::ScriptArg::num(mType), battle::ScriptArg::num(mRadius), battle::ScriptArg::num(mDuration)});
}
