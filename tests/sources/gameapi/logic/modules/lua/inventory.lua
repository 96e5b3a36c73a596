-- The inventory as scripts see it: a rare rocket module (uid 1, active), a tank attack module
-- (uid 2), a legendary box (uid 3), five slots, 1000 crystals.
assert(Module.tTowerRocketLauncher == 1 and Module.tHeroTank_attack == 26 and Module.numTypes == 35)
assert(Module.tRare == 1 and Module.aShieldDuration == 10 and Module.pbtDefenceGroup == 3)
assert(Module.tsShield == 2 and ModulesSupplyPacks.stMixed == 2 and ModulesSupplyPacks.numSlotTypes == 3)
assert(Module:getTypeName(Module.tTechHacking) == "hacking")
assert(Module:getTypeByName("tank_attack") == Module.tHeroTank_attack)
assert(Module:getTypeForHero(1, Module.tsShield) == Module.tHeroKiller_shield)
assert(Module:isForTower(Module.tTowerPlasma) and not Module:isForTower(Module.tUnitBuggy))
assert(Module:getMaxLevel(Module.tLegendary) == 3)

assert(inventory:getNumModules() == 2 and inventory:getNumLockedBoxes() == 1)
assert(inventory:getNumFreeSlots() == 2)
local rocket = inventory:getActiveModuleByType(Module.tTowerRocketLauncher)
assert(rocket:getUID() == 1 and rocket:getTier() == Module.tRare and rocket:getLevel() == 2)
assert(rocket:isActive() and rocket:getAttributeValue(Module.aDamage, false) == 2200)
assert(rocket:getAttributeValue(Module.aHealth, false) == 0)
local tank = inventory:getModuleByUID(2)
assert(tank:getHeroTypeMatching() == 0)
assert(inventory:activateModuleToHero(tank, 0, 1))
assert(inventory:getModuleFromHero(0, 1):getUID() == 2)
assert(inventory:setModulePlayerSeen(tank, true) and tank:isPlayerSeen())
local box = inventory:getLockedBox(0)
assert(inventory:canOpenLockedBox(box))
assert(Inventory:getInfo_getLockedBoxKeyPriceCrystalsCount(Module.tLegendary) == 30)
assert(Inventory:getInfo_getModulePackItemGuaranteeTier(Module.tRare, 1) == Module.tRare)
assert(inventory:canBuyNewSlot())

-- Kept across the reload that the test makes next.
held = rocket
heldBox = box

function afterReload()
    -- The old module and box are gone: their methods give nil, the inventory refuses them.
    assert(held:getUID() == nil)
    assert(inventory:canActivateModule(held) == false)
    assert(inventory:canOpenLockedBox(heldBox) == false)
    local fresh = inventory:getModule(0)
    assert(fresh:getUID() == 7 and fresh:getType() == Module.tUnitBuggy)
    assert(inventory:getModuleFromHero(0, 1) == nil)
    return true
end
