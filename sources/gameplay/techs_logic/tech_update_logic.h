// The technologies: the attacker's timed battle powers dropped on a circle of the base. The base
// holds identity, centre, radius, live time, level and module, counts the live time down, runs
// the kind's step effect, ends the kind when the time is used up and reports an interrupted
// technology to the attack log; a registry holds every technology alive in creation order. One
// intermediate base marks the attacker's units a kind has buffed, the other holds the buildings
// and defending heroes a kind strikes.
#pragma once

#include "native/core/plist/elem.h"
#include "sources/gameplay/techs_logic/tech_world.h"
#include "sources/gameplay/update_logic/building_update_logic.h"
#include "sources/gameplay/update_logic/update_logic.h"

#include <algorithm>
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

class GamePosition;

namespace techs_logic {

class TechUpdateLogic : public UpdateLogic {
public:
    enum TechType {
        ttAirStrike = 0,
        ttKineticArmor,
        ttEarthQuake,
        ttFury,
        ttEMPBlock,
        ttNanoHeal,
        ttTeleport,
        ttEnergyShield,
        ttDurtyBomb,
        ttHacking,
        numTechTypes
    };
    static constexpr int kMaxTechs = 32;

    explicit TechUpdateLogic(GamePosition* position);
    ~TechUpdateLogic() override;

    bool update(float dt) override; // the countdown; always true
    LogicType getType() const override { return ltTech; }
    virtual void setLevel(int level);
    virtual bool stepEffect(float /*dt*/) { return true; }
    virtual void start() {}
    virtual void end() {}
    virtual void forceEnd(); // the technology-finished record, then end
    virtual int getTechType() const = 0;

    int getUID() const { return mUID; }
    void setUID(int uid) { mUID = uid; }
    math::Vec2 getCenterPosition() const;
    void setPosition(math::Vec2 corner);
    float getRange() const { return mRadius; }
    void setRange(float radius) { mRadius = radius; }
    float getLiveTime() const { return mLiveTime; }
    void setLiveTime(float seconds) { mLiveTime = mDuration = seconds; }
    float getDuration() const { return mDuration; }
    void setState(float radius, float liveTime, float value);
    float getValue() const { return mValue; }
    int getLevel() const { return mLevel; }
    void setType(int type); // a type outside the table is logged and ignored
    int getStoredType() const { return mTechType; }
    const TechModule& getModule() const { return mModule; }

    static void resetUIDs(); // with a new star base: UIDs from 0, the nano heal's tick timer anew
    static int getTechsCount();
    static TechUpdateLogic* getTech(int index); // null, reported, outside the registry
    static TechUpdateLogic* findByUID(int uid);
    static bool hasAliveTech(int techType);

protected:
    void onLeavePlay() override;
    // The base part of setLevel; false (logged, nothing changed) for a negative level.
    bool setBaseLevel(int level);
    bool isInside(math::Vec2 center) const; // strictly inside the circle
    // The rate of a unit's or hero's objects group in a level record's "rates" (1 when absent).
    static float unitRate(plist::Elem levelRecord, const TechUnit& unit);

    float mValue = 0.0f;
    float mLiveTime = 0.0f;
    float mDuration = 0.0f;
    float mRadius = 0.0f;
    int mLevel = -1;
    TechModule mModule; // the attacker's active module of this technology, looked up by setLevel

private:
    void leaveRegistry();

    int mUID;
    GamePosition* mPosition;
    int mTechType = numTechTypes;

    static std::vector<TechUpdateLogic*> msTechs;
    static int sNextUID;
};

// UIDs in ascending order in one block, reserved for the units of a battle so that marking them
// allocates nothing; it grows past that when it must, so any UID is tracked.
class UidSet {
public:
    static constexpr size_t kReserved = 256;
    UidSet() { mUids.reserve(kReserved); }
    bool contains(int uid) const { return std::binary_search(mUids.begin(), mUids.end(), uid); }
    void insert(int uid) {
        auto it = std::lower_bound(mUids.begin(), mUids.end(), uid);
        if (it == mUids.end() || *it != uid) mUids.insert(it, uid);
    }
    void erase(int uid) {
        auto it = std::lower_bound(mUids.begin(), mUids.end(), uid);
        if (it != mUids.end() && *it == uid) mUids.erase(it);
    }
    int size() const { return int(mUids.size()); }
    int at(int i) const { return mUids[size_t(i)]; }
    void clear() { mUids.clear(); }
    // Exchanges the contents; both sets keep their blocks, so nothing is allocated.
    void swap(UidSet& other) { mUids.swap(other.mUids); }

private:
    std::vector<int> mUids;
};

// Technologies that buff the attacker's own units inside their circle. The units buffed are
// kept as a set of UIDs, so any UID is tracked.
class TechUpdateLogicForAttackers : public TechUpdateLogic {
public:
    using TechUpdateLogic::TechUpdateLogic;

    bool isUnitMarked(int uid) const { return mUnits.contains(uid); }
    void setUnitMarked(int uid, bool marked);
    int getMarkedCount() const { return mUnits.size(); }
    // Every marked unit that exists and is alive loses one hold of the buff; all marks go.
    void releaseUnits(int buffType);

protected:
    // One unit of an area step. A living attacking unit strictly inside that has no mark asks
    // give (unit, had) whether it got the buff; give also hears of marked ones inside. A living
    // unit outside loses the buff it had; a rising one loses it with its mark.
    template <class Give> void visitArea(const TechUnit& unit, int buffType, Give&& give) {
        if (!unit.enemy || (unit.isHero() && unit.hacked)) return;
        const bool had = isUnitMarked(unit.uid);
        if (unit.isAlive()) {
            if (isInside(unit.center)) {
                if (give(unit, had) && !had) setUnitMarked(unit.uid, true);
            } else if (had) {
                world().removeBuff(unit.uid, buffType);
                setUnitMarked(unit.uid, false);
            }
        } else if (unit.isRising() && had) {
            world().removeBuff(unit.uid, buffType);
            setUnitMarked(unit.uid, false);
        }
    }

private:
    UidSet mUnits;
    UidSet mReleasing; // the marks a release is handing back; apart, as the release may mark anew
};

// Technologies that strike the defender's buildings and defending heroes the script names.
class TechUpdateLogicForDefensers : public TechUpdateLogic {
public:
    static constexpr int kNumRates = 60;
    static constexpr int kFirstHeroRate = 57;
    // Each target is named once: every building a base holds and more defending heroes than it
    // has room for.
    static constexpr size_t kMaxTargetHeroes = 64;
    static constexpr size_t kMaxTargets = BuildingUpdateLogic::kMaxBuildings + kMaxTargetHeroes;

    // A building by its checked handle, or a defending hero by UID, and its script object (the
    // reference its map object holds; hits go to the object of the logic found alive).
    struct Target {
        LogicHandle building;
        int heroUid = -1;
        luaKiv::LuaRef luaObject;
    };

    using TechUpdateLogic::TechUpdateLogic;

    virtual bool canAffect(const BuildingUpdateLogic* building) const;
    // The building whose script object is object (when the kind may affect it), else the
    // defending hero; nothing when neither matches, when it is a target already or when there
    // are kMaxTargets. The caller keeps its reference.
    void addTarget(luaKiv::LuaRef object);
    // Whether two references hold the same script value.
    static bool isSameObject(luaKiv::LuaRef a, luaKiv::LuaRef b);
    const std::vector<Target>& getTargets() const { return mTargets; }

protected:
    static BuildingUpdateLogic* buildingOf(const Target& target); // null once it is gone
    static bool defendingHeroOf(const Target& target, TechUnit* hero);
    // A building that exists, is not destroyed and has appeared.
    static BuildingUpdateLogic* hittableBuildingOf(const Target& target);
    // The hit of amount times the target's rate, handed to the battle script.
    void hit(const Target& target, float amount, const float* rates) const;
    static void inflict(luaKiv::LuaRef object, float damage);
    // Whether the target is held after the call: appended when it is new and there are fewer than
    // kMaxTargets.
    bool holdTarget(const Target& target);
    void removeHeroTarget(int uid);

    std::vector<Target> mTargets;

private:
    static std::pair<uint64_t, int> keyOf(const Target& target);
    std::set<std::pair<uint64_t, int>> mTargetKeys; // the building handle or the hero UID of each target
    bool mCapLogged = false;
};

} // namespace techs_logic
