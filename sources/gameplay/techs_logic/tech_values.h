// Checks of the technologies' configured values: an amount that is not a number, negative or
// beyond the damage bound would hang a countdown or turn a hit into a heal.
#pragma once

#include "native/core/plist/elem.h"

namespace techs_logic::tech_values {

// The value when usable, else 0 (logged with what it is).
float usable(float value, const char* what);
// A rate when usable, else 1 (logged with its key).
float rate(float value, const char* key);
// A count of units or places: the truncated value, 0 when not usable.
int count(float value, const char* what);
// The factor 1 + percent / 100 of a module's bonus; below 0 (a bonus under -100 %) it is refused
// and 1 used, as it would turn a buff, heal or hit around.
float percentFactor(int percent);
// The level record of a technology in the technologies config; an invalid handle, unreported,
// when there is none (its lookups give their defaults).
plist::Elem levelRecord(int techType, int level);

} // namespace techs_logic::tech_values
