// Kinetic armor, nano heal and teleport. Kinetic armor drops an absorbing shield on the
// attacker's units inside its circle when it starts. Nano heal keeps its healing buff on the
// units inside and, once a second, heals every unit that carries it; the last nano heal created
// heals, chosen anew in each step, with a tick timer that starts afresh with each star base.
// Teleport opens a zone where units may land on base cells for a number of unit places.
#pragma once

#include "sources/gameplay/map/map.h"
#include "sources/gameplay/techs_logic/tech_update_logic.h"

namespace techs_logic {

class KineticArmorUpdateLogic : public TechUpdateLogic {
public:
    using TechUpdateLogic::TechUpdateLogic;
    void setLevel(int level) override; // the shield strength into the value
    void start() override;             // drops the armour
    int getTechType() const override { return ttKineticArmor; }
};

class NanoHealUpdateLogic : public TechUpdateLogicForAttackers {
public:
    using TechUpdateLogicForAttackers::TechUpdateLogicForAttackers;
    ~NanoHealUpdateLogic() override;
    void setLevel(int level) override;
    bool stepEffect(float dt) override; // the area, and the heal tick when this one heals
    void start() override;
    void end() override;
    int getTechType() const override { return ttNanoHeal; }
    float getHps() const { return mHps; }

    bool isHealing() const; // the last nano heal registered
    static void resetTimer();
    static float getTimer() { return sTimer; }

protected:
    void onLeavePlay() override; // ends the effect on what it changed
private:
    void healTick();

    float mHps = 0.0f;
    static float sTimer; // to the next heal tick, shared by the nano heals of a battle
};

class TeleportUpdateLogic : public TechUpdateLogic, public map::TeleportZone {
public:
    using TechUpdateLogic::TechUpdateLogic;
    ~TeleportUpdateLogic() override;
    void setLevel(int level) override;  // the unit places
    bool stepEffect(float dt) override; // whether the selected units fit
    void start() override;              // opens the zone
    void end() override;                // closes it once
    void forceEnd() override;
    int getTechType() const override { return ttTeleport; }

    // Takes places after units were dropped through the zone; ends the teleport when none are left.
    void useCapacity(int places);
    int getCapacity() const { return mCapacity; }
    int getCapacityLeft() const { return mCapacityLeft; }
    bool isOpen() const { return mOpen; }
    static bool isCanPlaceTeleportHere(math::Vec2 point, float radius);

    math::Vec2 getZoneCenter() const override { return getCenterPosition(); }
    float getZoneRange() const override { return mRadius; }
    int getPlacesLeft() const override { return mCapacityLeft; }

protected:
    void onLeavePlay() override; // ends the effect on what it changed
private:
    int mCapacityLeft = 0;
    int mCapacity = 1;
    bool mOpen = false; // registered with the map
    bool mActive = true;
};

} // namespace techs_logic
