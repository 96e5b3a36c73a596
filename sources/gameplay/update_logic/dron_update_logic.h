// The battle logic of a drone: a unit that only walks its path and shows its sprites. No buffs,
// shield, attack or healing, no UID and no place in the unit registry.
#pragma once

#include "sources/gameplay/update_logic/unit_update_logic.h"

class DronUpdateLogic : public UnitUpdateLogic {
public:
    DronUpdateLogic(GamePosition* position, Path* path) : UnitUpdateLogic(position, path, false) {}

    bool update(float dt) override; // always true
};
