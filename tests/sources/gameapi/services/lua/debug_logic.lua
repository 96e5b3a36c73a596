-- The shield-rule switches as scripts see them: defaults, setting, and per-kind entries.
assert(debug_logic_getTowerShieldAttackType() == 0)
assert(debug_logic_isTowerDisableShieldByAmplifying() == false)
assert(debug_logic_canUseTowerShieldAttackFor(5) == false)

debug_logic_setTowerShieldAttackType(2)
assert(debug_logic_getTowerShieldAttackType() == 2)
debug_logic_setTowerDisableShieldByAmplifying(true)
assert(debug_logic_isTowerDisableShieldByAmplifying() == true)

debug_logic_setTowerShieldAttackFor(5, true)
assert(debug_logic_canUseTowerShieldAttackFor(5) == true)
assert(debug_logic_canUseTowerShieldAttackFor(6) == false)
-- Any number is a key, also one outside the building kinds.
debug_logic_setTowerShieldAttackFor(1000, true)
assert(debug_logic_canUseTowerShieldAttackFor(1000) == true)
assert(debug_logic_canUseTowerShieldAttackFor(-3) == false)
debug_logic_setTowerShieldAttackFor(5, false)
assert(debug_logic_canUseTowerShieldAttackFor(5) == false)
