// The logic of a map object whose behaviour lives in its script: each step calls the script
// object's "update" with the step time and keeps the object while the answer is true.
#pragma once

#include "sources/gameplay/update_logic/update_logic.h"

class TimedEventsUpdater : public UpdateLogic {
public:
    bool update(float dt) override; // false (also for a failing call) ends the map object
    LogicType getType() const override { return ltOther; }
};
