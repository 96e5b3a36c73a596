// What towers need of a battle unit: the unit logic derives from this class, which also keeps the
// registry of the battle's units in creation order (a removal keeps the order of the others).
// Units that are not registered (drones) are never found by the registry's searches.
#pragma once

#include "sources/gameplay/update_logic/update_logic.h"
#include "native/math/vec.h"

#include <vector>

class UnitTarget : public UpdateLogic {
public:
    enum State { stateAlive = 0, stateDead, stateRising, stateDurability, statePaused };
    enum TargetType { ttGround = 0, ttAir = 1, ttAll = 2 };

    explicit UnitTarget(bool registered = true);
    ~UnitTarget() override;

    LogicType getType() const override { return ltUnit; }

    virtual int getUID() const = 0;
    virtual int getState() const = 0;
    virtual int getUnitType() const = 0;
    virtual bool isEnemy() const = 0;
    virtual bool isHero() const = 0;
    virtual bool isHacked() const = 0;
    virtual bool isFlying() const = 0;
    virtual math::Vec2 getCenterPosition() const = 0;
    virtual float getRobomineDeadZone() const = 0; // 0 for every unit but a robo mine
    // A hit from an attacker's script object; the unit's filters, then its script.
    virtual bool receiveDamage(float damage, luaKiv::LuaRef attacker) = 0;

    bool isAlive() const { return getState() == stateAlive; }
    bool canBeAttackedBy(int targetType) const;

    static int getUnitsCount();
    static UnitTarget* getUnit(int index); // null outside the registry

protected:
    void onLeavePlay() override;

private:
    void leaveRegistry();

    static std::vector<UnitTarget*> msUnits;
};
