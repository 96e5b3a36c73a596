-- Appended to the sample's battle page (same chunk, so its locals are in reach): a battle that
-- decides with every draw the battle logic's stream serves. A unit's first arrival at a building
-- asks for another point near it and for a free place near itself, and the unit walks to that
-- place before it strikes; a blow is doubled when a shuffled run of successes says so; the
-- mercenaries a tap drops land at drawn offsets around the tapped cell. Draws counts the values
-- each site took from the stream.

local CRITS, CRIT_ATTEMPTS = 2, 5
local FREE_RANGE, FREE_MIN_RANGE, FREE_STEP = 3, 1, 1
local NEAR_RANGE = UNIT_REACH + 2

local sampleCreate = Battle.onCreate
function Battle.onCreate(...)
    Draws = {nearTarget = 0, freePlace = 0, dropOffsets = 0, shuffle = 0}
    Battle.crits = createGameRandom()
    Battle.crits:init(CRITS, CRIT_ATTEMPTS, 0)
    Battle.critRolls = 0
    return sampleCreate(...)
end

-- A new run of the shuffle is drawn by the first roll and after every CRIT_ATTEMPTS rolls.
local function critical()
    if Battle.critRolls % CRIT_ATTEMPTS == 0 then Draws.shuffle = Draws.shuffle + CRIT_ATTEMPTS - 1 end
    Battle.critRolls = Battle.critRolls + 1
    return Battle.crits:getRandomValue()
end

-- The first arrival: the point near the target (one draw when there is one) and the free place
-- (one draw when a place is free), then the walk there.
local function hop(unit)
    unit.hopped = true
    local here = unit.object:getCenterPosition()
    local near = unit.logic:gotoAnotherPointNearTarget(here, unit.target.object, NEAR_RANGE)
    if near.x ~= -1 then Draws.nearTarget = Draws.nearTarget + 1 end
    local free = unit.logic:getFreePosNearInRange(FREE_RANGE, FREE_MIN_RANGE, FREE_STEP)
    if free.x ~= here.x or free.y ~= here.y then Draws.freePlace = Draws.freePlace + 1 end
    unit.arrived = false
    unit.hopping = unit.path:gotoPos(free)
    if not unit.hopping then unit.arrived = true end
end

stepUnit = function(unit)
    if unit.health <= 0 then return end
    if unit.hopping then
        if not unit.arrived then return end
        unit.hopping = false
        unit.target = nil
    end
    if not unit.target or not standing(unit.target) then
        unit.target = nearestBuilding(unit.object:getCenterPosition())
        unit.arrived = false
        if unit.target and not unit.path:gotoTarget(unit.target.object) then unit.target = nil end
        return
    end
    if not unit.arrived then return end
    if not unit.hopped then return hop(unit) end
    unit.cooldown = unit.cooldown - STEP
    if unit.cooldown > 0 then return end
    unit.cooldown = unit.cooldown + UNIT_BLOW_TIME
    local blow = UNIT_DAMAGE * UNIT_BLOW_TIME
    if critical() then blow = blow * 2 end
    unit.target.logic:receiveDamage(blow, unit)
end

-- A unit of a special army dropped by the input manager, which drew its offset (two values).
function spawnSpecialUnit(armyType, group, cell)
    Draws.dropOffsets = Draws.dropOffsets + 2
    local attack = attackInfo()
    if not attack or not StarBaseHelper:spawnMercs(group, cell) then return end
    local unit = makeUnit(attack:getUnitGroupType(armyType, group), attack:getUnitGroupLevel(armyType, group), cell)
    if unit then Battle.units[#Battle.units + 1] = unit end
end
