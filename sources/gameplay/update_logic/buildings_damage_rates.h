// The damage rates of a striking technology: one factor per building type (0..56) and per hero
// kind (57..59), from the level record's "rates" by objects group, times the module's attack
// bonus. A rate that is not a number, negative or beyond the damage bound is refused: the
// group's default 1 is used and the refusal logged.
#pragma once

#include "native/core/plist/elem.h"

namespace gameAPI {
class Module;
} // namespace gameAPI

namespace techs_logic {

constexpr int kNumDamageRates = 60;
constexpr int kFirstHeroRate = 57;

// The technology type's level record in the technologies config (reported when missing).
plist::Elem getTechLevelConfig(int techType, int level);
// The table from a level record and the module's "attack" percentage (0 without a module).
void fillBuildingsDamageRates(float table[kNumDamageRates], plist::Elem levelRecord, int moduleAttack);
void fillBuildingsDamageRates(float table[kNumDamageRates], int techType, int level,
                              const gameAPI::Module* module);

} // namespace techs_logic
