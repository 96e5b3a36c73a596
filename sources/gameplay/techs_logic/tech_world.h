// What the technologies need of the battle beyond the buildings and towers: the attacker's and
// defender's units and heroes (read by registry index or UID, changed through buffs, heals, EMP
// blocks and hacking), the attack's mode, its log and the attacker's active module of a
// technology. The game shell installs a world when a battle scene starts; tests install fakes.
// Without one the technologies see no units, no attack and no module.
#pragma once

#include "native/lua/converters.h"
#include "native/math/vec.h"

namespace techs_logic {

// Buff types of the units.
enum BuffType {
    kineticArmor = 0,
    moveSpeed,
    attackDPS,
    attackRange,
    invulnerability,
    healthRecover,
    numBuffTypes = 7
};

// A unit or hero as the technologies see it at one moment.
struct TechUnit {
    static constexpr int kNoHero = 3;
    int uid = 0;
    math::Vec2 center{0.0f, 0.0f}; // cells
    int state = 0;                 // the unit states: 0 alive, 1 dead, 2 rising, 3 durability, 4 paused
    int unitType = 10;             // 10 for a hero
    int heroKind = kNoHero;        // 0 tank, 1 killer, 2 healer; kNoHero for a unit
    bool enemy = false;            // belongs to the attacking side
    bool hacked = false;           // a hero that is hacked
    luaKiv::LuaRef luaObject;

    bool isHero() const { return heroKind >= 0 && heroKind < kNoHero; }
    bool isAlive() const { return state == 0; }
    bool isRising() const { return state == 2; }
};

// The attacker's active module of a technology: its attribute values (0 for those it lacks).
struct TechModule {
    static constexpr int kNumAttributes = 11;
    enum Attribute {
        aDamage = 0,
        aHealth,
        aRange,
        aShield,
        aDuration,
        aShieldCapacity,
        aBonus,
        aCapacity,
        aPerfomance,
        aDamageDOT,
        aShieldDuration
    };
    bool present = false;
    int attributes[kNumAttributes] = {};

    int get(int attribute) const {
        return attribute >= 0 && attribute < kNumAttributes ? attributes[attribute] : 0;
    }
};

class TechWorld {
public:
    virtual ~TechWorld() = default;

    // The unit registry in creation order (heroes are registered there too), then the heroes'.
    virtual int getUnitsCount() = 0;
    virtual bool getUnit(int index, TechUnit* unit) = 0; // false outside the registry
    virtual int getHeroesCount() = 0;
    virtual bool getHero(int index, TechUnit* unit) = 0;
    virtual bool findUnit(int uid, TechUnit* unit) = 0; // a unit or hero by UID

    // Changes of a unit or hero by UID; false when there is none.
    virtual bool addBuff(int uid, int type, float value, float time) = 0;
    virtual bool hasBuff(int uid, int type) = 0;
    virtual bool removeBuff(int uid, int type) = 0;
    virtual bool heal(int uid, float amount) = 0;
    // Defending heroes.
    virtual float getMaxHealth(int uid) = 0;
    virtual void addEmpBlock(int uid, float seconds) = 0;
    virtual void addHacking(int uid, float seconds, float performance) = 0;

    // The star base: a replay computes no outcomes.
    virtual bool isReplay() = 0;
    // The technology-finished record; written only in an attack that is in battle.
    virtual void techFinish(int techUid) = 0;
    virtual TechModule getModule(int techType) = 0;
};

// The star-base part over the current star base; the unit part is left to the unit logics.
class StarBaseTechWorld : public TechWorld {
public:
    bool isReplay() override;
    void techFinish(int techUid) override;
    TechModule getModule(int techType) override;
};

// The installed world; null restores the neutral one.
void installWorld(TechWorld* world);
TechWorld& world();

// Visits every registered unit, then every hero (a hero is visited twice).
template <class F> void forEachUnit(F&& visit) {
    TechWorld& w = world();
    TechUnit unit;
    for (int i = 0; i < w.getUnitsCount(); ++i)
        if (w.getUnit(i, &unit)) visit(unit);
    for (int i = 0; i < w.getHeroesCount(); ++i)
        if (w.getHero(i, &unit)) visit(unit);
}

} // namespace techs_logic
