-- The attack as scripts see it: the attacker (headquarters level 5) brings two marines on star
-- port 11 (capacity 20), one mercenary and two rocket strikes. The test starts the battle and
-- spawns the first marine (unit 10000) between the two functions.
assert(AttackInfo.sInvalid == 0 and AttackInfo.sInited == 1 and AttackInfo.sPreview == 2)
assert(AttackInfo.sGoingToBattle == 3 and AttackInfo.sBattle == 4 and AttackInfo.sFinishing == 5)
assert(AttackInfo.sFinished == 6 and AttackInfo.numStatuses == nil) -- the statuses have no count key
assert(units.atOwn == 0 and units.atReinf == 1 and units.atMerc == 2 and units.atDailyUnits == 3)
assert(units.numArmyTypes == 4)
assert(AttackInfo:getInfo_MercenrariesCooldownTime() == 600)

function beforeBattle()
  assert(attack:getStatus() == AttackInfo.sInited and attack:isValid() and not attack:inBattle())
  assert(attack:getHQLevel() == 5 and attack:getHasNext() and attack:getTimerEnabled())
  assert(not attack:canSearchOther() and attack:isTechsValid() and attack:getBattleTime() == 0)
  assert(attack:getAttackerInfoPtr():getName() == "attacker")

  assert(attack:getNumStarports() == 1 and attack:getStarPortUID(0) == 11)
  assert(attack:getStarPortUnitsCapacity(0) == 20 and attack:getSelectedStarPortIndex() == 0)
  assert(attack:selectStartPort(0) and attack:getMercenariesCooldown() == 0)
  attack:setMaxMercenariesCooldown()
  assert(attack:getMercenariesCooldown() == 600)

  assert(attack:getNumUnitGroups(units.atOwn) == 1 and attack:getNumUnitGroups(units.atMerc) == 1)
  local marine = attack:getUnitGroupType(units.atOwn, 0)
  assert(attack:getUnitGroupByType(units.atMerc, marine) == 0 and attack:getUnitGroupLevel(units.atOwn, 0) == 0)
  assert(attack:getUnitGroupByType(units.atReinf, marine) == -1)
  assert(attack:addUnitGroupTutorial(units.atReinf, marine, 0, 3))
  assert(attack:getNumUnitGroups(units.atReinf) == 1)
  attack:clearUnitGroups(units.atReinf)
  assert(attack:getNumUnitGroups(units.atReinf) == 0)
  assert(attack:getNumUnitGroups(9) == -1)

  assert(attack:getNumTechGroups(units.atOwn) == 1 and attack:getTechGroupSize(units.atOwn, 0) == 2)
  local rocket = attack:getTechGroupType(units.atOwn, 0)
  assert(attack:getTechGroupByType(units.atOwn, rocket) == 0 and attack:getTechGroupLevel(units.atOwn, 0) == 0)
  assert(attack:getTechGroupNumUsed(units.atOwn, 0) == 0 and not attack:isAnyTechUsed(units.atOwn))

  assert(attack:getNumHeroes() == 0 and attack:getNumHeroesByType(0) == 0)
  assert(attack:getAvailableHeroesSizeByType(0) == 0 and attack:getHeroLevelByType(0) == -1)
  assert(attack:getHeroGradeByType(0) == -1)
  assert(attack:getAvailableResource(0) == 0 and attack:getLootedResource(0) == 0)
  assert(attack:getLootedResource(3) == -1 and attack:getLootedResourceWithBonuses(3) == -1)
  assert(attack:getResultResource(3) == -1 and attack:getDestroyedPercent() == 0)
  assert(not attack:getIgnoreResourceLootCoef())

  assert(not attack:unitAttack(10000)) -- no battle yet
  assert(attack:startPreview() and attack:getStatus() == AttackInfo.sPreview)
  assert(not attack:startPreview())
  return true
end

function inBattle()
  assert(attack:inBattle() and attack:getStatus() == AttackInfo.sBattle)
  assert(attack:techUse(units.atOwn, 0, {x = 8, y = 9}))
  assert(attack:getTechGroupNumUsed(units.atOwn, 0) == 1 and attack:isAnyTechUsed(units.atOwn))
  assert(not attack:isAllTechsUsed(units.atOwn))
  assert(attack:unitAttack(10000))
  assert(not attack:unitAttack(10001)) -- no such unit
  assert(attack:unitMove(10000, {x = 3, y = 4}, {x = 5, y = -6}, 1, 0.5))
  assert(attack:unitMove(10000, {x = 5, y = -6}, {x = 0, y = 0}, 0, 0))
  assert(not attack:unitMove(10000, {x = 5, y = -6}, {x = 7, y = 8}, 3, 0))
  assert(attack:unitTarget(10000, 1, 12))
  attack:unitTargetCrit(10000)
  attack:unitReflectDamage(10000, 7)
  attack:unitStartBerserkEffect(10000)
  attack:unitStartQuantumEffect(10000)
  assert(attack:heroGoToHeroPad(10000))
  attack:towerReflectDamage(12, 3)
  attack:towerStartBerserkEffect(12)
  assert(attack:techAction(1, 10000, true))
  assert(attack:techUpdateBuff(1, 2, 3, 4))
  return true
end
