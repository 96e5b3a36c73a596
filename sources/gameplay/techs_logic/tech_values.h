// Checks of the technologies' configured values: an amount that is not a number, negative or
// beyond the damage bound would hang a countdown or turn a hit into a heal.
#pragma once

namespace techs_logic::tech_values {

// The value when usable, else 0 (logged with what it is).
float usable(float value, const char* what);
// A rate when usable, else 1 (logged with its key).
float rate(float value, const char* key);
// A count of units or places: the truncated value, 0 when not usable.
int count(float value, const char* what);

} // namespace techs_logic::tech_values
