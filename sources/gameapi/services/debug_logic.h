// Process-wide switches for trying out variants of the shield rules from scripts: the rule that
// decides whether a tower's attack breaks a unit's shield, the amplifying-tower variant, and per
// building kind whether the kind's attacks count. Never saved.
#pragma once

namespace debug_logic {

int getTowerShieldAttackType();
void setTowerShieldAttackType(int type);
bool isTowerDisableShieldByAmplifying();
void setTowerDisableShieldByAmplifying(bool value);
// The kind's entry; a kind never set is added with false (every kind asked for stays known).
bool canUseTowerShieldAttackFor(int buildingKind);
void setTowerShieldAttackFor(int buildingKind, bool value);

void reset(); // back to the values at program start

} // namespace debug_logic
