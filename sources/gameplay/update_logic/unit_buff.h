// The buff slots of a battle unit: one reference-counted record per buff type. Several sources may
// hold the same buff; it ends when the last of them lets go.
#pragma once

#include <cstdint>

enum class BuffType : int32_t {
    kineticArmor = 0,
    moveSpeed = 1,
    attackDPS = 2,
    attackRange = 3,
    invulnerability = 4,
    healthRecover = 5,
    kineticArmorHeroAbility = 6,
    NUM = 7 // the count of types; also "no type" in a free record
};

class UnitBuff {
public:
    // Adds a holder and sets value and time (a later add replaces them); true when this add made
    // the buff active. A value and a time both below 0.001 are ignored.
    bool init(BuffType type, float value, float time);
    // Releases one holder; true when that was the last one and the record is free again.
    bool destroy();
    bool isActive() const { return mRefs > 0; }
    // Runs the time down; false when it ran out in this step. A time not above 0 never runs out.
    bool update(float dt);

    float getTime() const { return mTime; }
    float getValue() const { return mValue; }
    float getInitialValue() const { return mInitialValue; }
    void setValue(float value) { mValue = value; }
    BuffType getType() const { return mTypeID; }
    int getRefs() const { return mRefs; }

private:
    float mTime = 0.0f;
    float mValue = 0.0f;
    float mInitialValue = 0.0f;
    BuffType mTypeID = BuffType::NUM;
    int32_t mRefs = 0;
};
