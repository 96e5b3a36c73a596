// The rows a battle marks recorded, each with a call that changes the battle's model and so writes
// its record, as the sample's fight makes them (RecordedRowsTest) and as the sweep before the
// fight finds them held (ScriptApiSweepTest).
#pragma once

namespace recorded_rows {

// A row's call, with `attack` the attack state, `u` a landed marine's unit id, `tower` the tower's
// uid and `b` the mine's building. `goes` is false for a row the sample's battle cannot make
// change its model, with why. On the base with a hero pad (`h` the attacker's hero's unit id,
// `heroes` the scene's hero helpers), `heroCall` makes the row's call as the page would, making a
// unit's logic where the row adds a unit, as its replay does (null: the same call); every row goes.
struct RecordedRow {
    const char* row; // Class:method, as its held line names it
    const char* call;
    bool goes = true;
    const char* why = nullptr;
    const char* heroCall = nullptr;
};

inline const RecordedRow kRecordedRows[] = {
    {"StarBaseHelper:spawnUnitAll",
     "StarBaseHelper:spawnUnitAll(attack:getUnitGroupType(units.atOwn, 0), Vec2(30, 40), false)", true,
     nullptr, "spawnUnit(attack:getUnitGroupType(units.atOwn, 0), Vec2(30, 40))"},
    {"StarBaseHelper:hitUnit", "StarBaseHelper:hitUnit(u, 30)"},
    {"StarBaseHelper:healEffect", "StarBaseHelper:healEffect(u)"},
    {"StarBaseHelper:unitTarget", "StarBaseHelper:unitTarget(u, 1, tower)"},
    {"StarBaseHelper:unitAttack", "StarBaseHelper:unitAttack(u)"},
    {"StarBaseHelper:absorbDamageUnit", "StarBaseHelper:absorbDamageUnit(u)"},
    {"StarBaseHelper:anabiosisUnit", "StarBaseHelper:anabiosisUnit(u)"},
    {"StarBaseHelper:reactivityUnit", "StarBaseHelper:reactivityUnit(u, 0.5)"},
    {"StarBaseHelper:setUnitShield", "StarBaseHelper:setUnitShield(u, true)"},
    {"StarBaseHelper:durabilityUnit", "StarBaseHelper:durabilityUnit(u, true)"},
    {"StarBaseHelper:durabilityTower", "StarBaseHelper:durabilityTower(tower, true)"},
    {"StarBaseHelper:reversibilityUnit", "StarBaseHelper:reversibilityUnit(u)"},
    {"StarBaseHelper:respawnUnit", "StarBaseHelper:respawnUnit(u)"},
    {"StarBaseHelper:spawnMercs", "StarBaseHelper:spawnMercs(0, Vec2(30, 40))", false,
     "the sample's attacker hires no mercenaries", "spawnSpecialUnit(units.atMerc, 0, Vec2(30, 41))"},
    {"StarBaseHelper:spawnHero", "StarBaseHelper:spawnHero(0, Vec2(30, 40))", false,
     "the sample's scene has no hero to land", "spawnHero(0, Vec2(30, 42)) h = heroes.last"},
    {"StarBaseHelper:hitHero", "StarBaseHelper:hitHero(0, u, 50)", false, "no hero fights",
     "StarBaseHelper:hitHero(0, h, 50)"},
    {"StarBaseHelper:defenderSpawn", "StarBaseHelper:defenderSpawn(Vec2(40, 40), 0, 1, 1)", false,
     "the sample's base has no hero pad: refused", "Scene.buildings[26]:spawnHero()"},
    {"StarBaseHelper:onDefenderStartBattle", "StarBaseHelper:onDefenderStartBattle(0, u + 1)", false,
     "its replay would not add the defender: refused", "heroes.startDefender()"},
    {"AttackInfo:unitAttack", "attack:unitAttack(u)"},
    {"AttackInfo:unitMove", "attack:unitMove(u, Vec2(31, 40), Vec2(32, 40), 1, 0.5)"},
    {"AttackInfo:unitTarget", "attack:unitTarget(u, 1, tower)"},
    {"AttackInfo:unitTargetCrit", "attack:unitTargetCrit(u)"},
    {"AttackInfo:unitReflectDamage", "attack:unitReflectDamage(u, 5)"},
    {"AttackInfo:unitStartBerserkEffect", "attack:unitStartBerserkEffect(u)"},
    {"AttackInfo:unitStartQuantumEffect", "attack:unitStartQuantumEffect(u)"},
    {"AttackInfo:towerReflectDamage", "attack:towerReflectDamage(tower, 5)"},
    {"AttackInfo:towerStartBerserkEffect", "attack:towerStartBerserkEffect(tower)"},
    {"AttackInfo:techUse", "attack:techUse(units.atOwn, 0, Vec2(42, 42))", false,
     "the sample's attacker brings no technology"},
    {"AttackInfo:techAction", "attack:techAction(0, u, true)", false, "no technology was used: refused"},
    {"AttackInfo:techUpdateBuff", "attack:techUpdateBuff(0, u, 1, 1)", false,
     "no technology was used: refused"},
    {"AttackInfo:heroGoToHeroPad", "attack:heroGoToHeroPad(u)", false, "the unit has no hero logic: refused",
     "attack:heroGoToHeroPad(h)"},
    {"Building:makeDamage", "b:makeDamage(100)"},
    {"GameLuaObject:setPosition", "Scene.buildings[24].object:setPosition(Vec2(30, 30))"},
    {"GameLuaObject:setPosFromCenter", "Scene.buildings[24].object:setPosFromCenter(Vec2(31, 31))"},
    {"GameLuaObject:setSize", "Scene.buildings[25].object:setSize(2)"},
    {"GameLuaObject:destroyUpdateLogic", "Scene.buildings[25].object:destroyUpdateLogic()"},
    {"GameLuaObject:removeSelf", "Scene.buildings[25].object:removeSelf()"},
    // Last: it ends the fight.
    {"StarBaseHelper:finishBattle", "StarBaseHelper:finishBattle('a script')"},
};

} // namespace recorded_rows
