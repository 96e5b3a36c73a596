// Timed hero abilities: a first countdown after the ability is added, then activations separated
// by a reload countdown, each lasting a duration. An activation's effect is scaled by the hero's
// hacking performance. The hero owns its abilities and steps them. Main thread only.
#pragma once

#include "sources/gameplay/update_logic/logic_call.h"
#include "sources/gameplay/update_logic/logic_handle.h"

#include <cstddef>
#include <vector>

class HeroUpdateLogic;
namespace hero_battle {
struct AbilityConfig;
}

class HeroAbility {
public:
    enum Type { fullShield = 0, criticalDamage = 1, healing = 2, numTypes = 3 };

    // A new ability of that type owned by the caller; null (logged) for an unknown type.
    static HeroAbility* createAbility(int type, HeroUpdateLogic* owner);

    HeroAbility(int type, HeroUpdateLogic* owner);
    HeroAbility(const HeroAbility&) = delete;
    HeroAbility& operator=(const HeroAbility&) = delete;
    virtual ~HeroAbility() = default;

    // Reads the countdowns and the kind's values from the heroes config; false when the ability
    // has no config record (the construction countdowns stay).
    virtual bool setup(int level);
    // Runs the countdowns and fires; answers whether an activation is running.
    bool update(float dt, float performance);
    // Interrupts a running activation; the next one follows a full reload.
    void reset();
    // The replayed countdowns: configured and running values alike.
    void setCountdowns(float firstStart, float duration, float reload);
    // Writes the ability to the attack log with the hero's unit UID.
    void logToAttack(int heroUid) const;

    int getType() const { return mType; }
    int getLevel() const { return mLevel; }
    bool isActive() const { return mActive; }
    bool isStarted() const { return mStarted; }
    float getFirstStartCountdown() const { return mFirstStartCountdown; }
    float getReloadCountdown() const { return mReloadCountdown; }
    float getDuration() const { return mDuration; }

protected:
    virtual void onStart(float performance) = 0;
    virtual void onEnd() {}
    // Reads the kind's own keys.
    virtual void readConfig(const hero_battle::AbilityConfig& /*config*/) {}

    int mType;
    bool mActive = false;
    bool mStarted = false;
    HeroUpdateLogic* mOwner; // the owner hero, which outlives its abilities
    float mFirstStartCountdown = 1000.0f;
    float mReloadCountdown = 1000.0f;
    float mDuration = 0.0f;
    float mFirstStartLeft = 1000.0f;
    float mReloadLeft = 1000.0f;
    float mDurationLeft = 0.0f;
    int mLevel = 0;
};

class CriticalDamage : public HeroAbility {
public:
    explicit CriticalDamage(HeroUpdateLogic* owner) : HeroAbility(criticalDamage, owner) {}
    float getDpsCoef() const { return mDpsCoef; }
    int getShotsCount() const { return mShotsCount; }

protected:
    void onStart(float performance) override;
    void readConfig(const hero_battle::AbilityConfig& config) override;

private:
    float mDpsCoef = 0.0f;
    int mShotsCount = 0;
};

class FullShield : public HeroAbility {
public:
    explicit FullShield(HeroUpdateLogic* owner) : HeroAbility(fullShield, owner) {}
    float getShieldCapacity() const { return mShielCapacity; }

protected:
    void onStart(float performance) override;
    void readConfig(const hero_battle::AbilityConfig& config) override;

private:
    float mShielCapacity = 0.0f;
};

class Healing : public HeroAbility {
public:
    explicit Healing(HeroUpdateLogic* owner) : HeroAbility(healing, owner), mTargets(kReserved) {}
    float getRadius() const { return mRadius; }
    float getHpRecover() const { return mHpRecover; }

protected:
    void onStart(float performance) override;
    void readConfig(const hero_battle::AbilityConfig& config) override;

private:
    static constexpr size_t kReserved = 256; // logics an activation visits without allocating
    float mRadius = 1.0f;                    // cells
    float mHpRecover = 0.0f;
    battle::HandleList mTargets; // the logics of the current activation
};
