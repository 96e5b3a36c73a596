-- The battle page: asks the server for a base to attack, and when its scene stands, starts the
-- attack and gives the battle to the game's logics: every building gets its building logic (towers
-- a tower logic that finds and shoots the units in its range), and a few units of the attacker's
-- army land beside the base, each a map object with its unit logic walking a pathfinder's way to
-- the nearest building. The page strikes the units' blows through the buildings' logics, keeps
-- the units' health for the towers' hits and reports both to the star base's model. When the
-- base is down, the army is down or the model's battle time is over, the page shows "Victory" or
-- "Defeat" and a button that goes back home.
--
-- Opened for a replay (the page type tStarBaseForReplay, the match id as its first text), the page
-- asks for the recorded battle instead and lets the attack log's player drive the same logics
-- through the game's replay listener: the units land and take their hits, the towers aim and fire
-- and the buildings lose health as the records say; nothing is decided here.

Battle = {}

local FONT = "Bender"
local WHITE = 0xFFFFFFFF
local STEP = 1 / 30

-- The sample's battle figures (cells, seconds, health points).
local MAX_UNITS = 5
local UNIT_SPEED = 3          -- cells a second
local UNIT_DAMAGE = 60        -- health points a second, struck once a blow time
local UNIT_BLOW_TIME = 0.5
local UNIT_REACH = 1          -- cells beyond a building's edge
local TOWER_RANGE = 7         -- cells from the tower's centre
local TOWER_DPS = 12
local TOWER_CYCLE_TIME = 0.5
local LANDING_DISTANCE = 4    -- cells outside the base's buildings
local VICTORY_PERCENT = 50    -- destroyed share of the base that wins without its headquarters

-- The tower kinds' logics: the sample's towers all hit at once, without bullets to draw.
local TOWER_KINDS = {
    gattling_tower = true, rocket_launcher = true, multi_rocket = true, anti_aircraft_tower = true,
    tesla_tower = true, plasma_tower = true,
}

local function attackInfo() return StarBaseHelper:getAttackInfoPtr() end

local function addElement(parent, name, x, y, w, h, layer)
    local element = UIElement_create(name, true)
    element:setSize(Vec2(w, h))
    element:setPosition(Vec2(x, y), true)
    element:setLayer(layer or 1)
    parent:addChild(element)
    return element
end

local function distance(a, b)
    local dx, dy = a.x - b.x, a.y - b.y
    return math.sqrt(dx * dx + dy * dy)
end

-- Page -----------------------------------------------------------------------------------------

function Battle.onCreate(size, pageType, matchId)
    loadSampleAtlas()
    Battle.units = {}
    Battle.phase = "searching"
    Battle.replay = pageType == InitPageType.tStarBaseForReplay
    Battle.clock = 0
    Battle.root = UIElement_create("BattleRoot", true)
    Battle.root:setSize(size)

    -- The result: its word in the middle, the button below it; shown at the end.
    Battle.result = addElement(Battle.root, "result", math.floor(size.x / 2 - 160), math.floor(size.y / 2 - 80), 320, 160)
    Battle.result:image():setMaterial("panel", false)
    Battle.resultText = addElement(Battle.result, "text", 0, 16, 320, 56, 2)
    Battle.resultText:text():setup("", FONT, 40, WHITE, Vec2(320, 56), 3, true, false)
    Battle.home = addElement(Battle.result, "home", 96, 96, 128, 48, 2)
    local button = Battle.home:button()
    button:setStateInfo(0, "button", Vec2(0, 0), Vec2(1, 1), WHITE)
    button:setStateInfo(1, "button_down", Vec2(0, 0), Vec2(1, 1), WHITE)
    local label = addElement(Battle.home, "label", 0, 0, 128, 48, 3)
    label:text():setup(tr("IDS_SAMPLE_HOME"), FONT, 20, WHITE, Vec2(128, 48), 3, true, false)
    Battle.result:setVisible(false)

    -- An attack searches without a filter (the server picks the base); a replay asks for its match.
    local asked
    if Battle.replay then
        asked = requestStarBaseForReplay(matchId or "", false)
    else
        asked = requestStarBaseForAttack("", false, false)
    end
    if not asked then Battle.showResult(false) end
    return Battle.root
end

-- Called by the game logic when the target's scene stands: the preview, then the start of the
-- battle, which the model begins once the resources are loaded and the server agreed (a replay's
-- at once).
function Battle.onSceneReady()
    if Battle.phase ~= "searching" then return end
    if sceneMode() == StarBase.modeReplay then return Battle.startReplay() end
    if sceneMode() ~= StarBase.modeAttack then return end
    local attack = attackInfo()
    if not attack or not attack:startPreview() or not attack:goToBattle() then
        Battle.showResult(false)
        return
    end
    Battle.phase = "starting"
    resource_loader_wantLoaded(resource_loader.rtAtlas, SAMPLE_ATLAS, SAMPLE_ATLAS_FOLDER, file.stData)
    resource_loader_processResourcesAsync()
end

local function standing(building) return building.api ~= nil and building.api:getHealth() > 0 end

-- The scene's buildings in the order of their UIDs, so that each run of a battle is the same.
local function buildingsInOrder()
    local list = {}
    for _, building in pairs(Scene.buildings) do list[#list + 1] = building end
    table.sort(list, function(a, b) return a.uid < b.uid end)
    return list
end

local function nearestBuilding(cell)
    local best, bestDistance = nil, nil
    for _, building in ipairs(buildingsInOrder()) do
        if standing(building) then
            local d = distance(cell, building.object:getCenterPosition()) - building.kind.size / 2
            if not best or d < bestDistance then best, bestDistance = building, d end
        end
    end
    return best
end

-- Buildings -------------------------------------------------------------------------------------

-- What the building and tower logics call on a building's script object in the battle.
local BuildingCalls = {}

-- A hit passes to the star base's building through the building's logic; a building that falls
-- leaves the map: its tower stops, its sprite and its cells go.
local function damageBuilding(building, damage)
    if not building.logic or not standing(building) then return false end
    local hit = building.logic:makeDamage(damage)
    if not standing(building) then
        if building.towerLogic then building.towerLogic:setDestroyed() end
        releaseCellsWithObject(building.object:getPosition(), building.kind.size)
        building:destroy()
    end
    return hit
end
BuildingCalls.receiveDamage = damageBuilding

-- A replayed hit: the whole percents of the full health the log recorded, counted from the percent
-- the star base counts the building at. The health lands in the middle of the percent it reaches,
-- so that rounding cannot take it to the one below.
function replay_inflictDamageToBuildingByUID(uid, percent)
    local building = Scene.buildings[uid]
    if not building or not standing(building) then return end
    local health, maxHealth = building.api:getHealth(), building.api:getMaxHealth()
    local left = math.max(1, math.floor(health * 100 / maxHealth)) - percent
    local target = 0
    if left >= 100 then
        target = maxHealth
    elseif left > 0 then
        target = maxHealth * (left + 0.5) / 100
    end
    damageBuilding(building, health - target)
end
function BuildingCalls:canDeactivateShield() return false end
function BuildingCalls:getVisualLevel() return self.api and self.api:getLevel() or 1 end
-- The sample draws no shots, plates or effects.
local function nothing() end
for _, name in ipairs({"startHitAnimation", "spawnBulletEffects", "startShootFx", "onCritDamage",
                       "createPlateIfEmpty", "updatePlatePosition", "destroyPlate", "startDurability",
                       "onHealEffect", "removeEmpBlock", "removeHacking", "replay_absorbDamage",
                       "replay_durability", "replay_onHealEffect", "replay_onTargetCrit",
                       "replay_onTowerReflectionDamage", "replay_onTowerStartBerserkEffect",
                       "replay_towerStartQuantumEffect"}) do
    BuildingCalls[name] = nothing
end

-- The towers report each hit for the game's analytics; the sample keeps none.
function onAnalyticsReceiveDamage() end

-- Every building of the target gets its logic on the star base's building of its UID.
function Battle.armBuildings()
    for _, building in ipairs(buildingsInOrder()) do
        local uid = building.uid
        for name, call in pairs(BuildingCalls) do building[name] = call end
        if TOWER_KINDS[building.typeName] then
            local logic = building.object:createGatlingUpdateLogic()
            logic:setGameAPIBaseObjectUniqueID(uid)
            logic:setDPS(TOWER_DPS)
            logic:setAttackRange(TOWER_RANGE)
            logic:setAttackCycleTime(TOWER_CYCLE_TIME)
            building.towerLogic = logic
            building.logic = logic:asBuildingUpdateLogic()
            building.logic:setBuildingUID(uid)
        else
            building.logic = building.object:createBuildingUpdateLogic()
            building.logic:setBuildingUID(uid)
        end
    end
end

-- Units ----------------------------------------------------------------------------------------

-- What the unit logic and the towers call on a unit's script object.
local UnitCalls = {}
function UnitCalls:getHealth() return self.health end
function UnitCalls:getMaxHealth() return self.maxHealth end
function UnitCalls:getUnitCType() return self.unitType end
function UnitCalls:isBuilding() return false end
function UnitCalls:onDestinationReached() self.arrived = true end
function UnitCalls:onDestinationFailed() self.target = nil end
function UnitCalls:onRotationIndexChanged() end

local function fall(unit)
    unit.logic:setState(UnitUpdateLogic.stateDead)
    unit.logic:removeAllSpritesFromUpdateList()
    unit.path:clear()
    if unit.sprite then tools_destroySprite(unit.sprite) end
    unit.sprite = nil
end

-- A hit in the battle: the unit's health, and the star base's record of it in whole percents of
-- the full health, so that the model counts the unit killed when it falls. In a replay the
-- towers' shots hit nothing: the log's records do.
function UnitCalls:receiveDamage(damage)
    local attack = attackInfo()
    if Battle.replay or self.health <= 0 or damage <= 0 or not (attack and attack:inBattle()) then
        return false
    end
    local before = math.ceil(self.health * 100 / self.maxHealth)
    self.health = math.max(0, self.health - damage)
    local after = math.ceil(self.health * 100 / self.maxHealth)
    if before > after then StarBaseHelper:hitUnit(self.uid, before - after) end
    if self.health <= 0 then fall(self) end
    return true
end

-- A replayed hit, in whole percents of the full health; the last of them fells the unit.
function UnitCalls:replay_receiveDamage(percent)
    if self.health <= 0 then return end
    StarBaseHelper:hitUnit(self.uid, percent)
    self.percent = (self.percent or 100) - percent
    self.health = math.max(0, self.maxHealth * self.percent / 100)
    if self.percent <= 0 then
        self.health = 0
        fall(self)
    end
end
-- A replayed way: the unit logic has set it on the unit's path already.
function UnitCalls:gotoNewDestination() self.arrived = false end
-- A replayed respawn or reversal: the star base's record of the unit changes as it did in the
-- attack. The sample draws no other effect of the log.
function UnitCalls:replay_respawn()
    StarBaseHelper:respawnUnit(self.uid)
end
function UnitCalls:replay_startReversibility()
    StarBaseHelper:reversibilityUnit(self.uid)
end
for _, name in ipairs({"replay_durability", "replay_onUnitReflectionDamage", "replay_setTargetByUID",
                       "replay_startReactivity", "replay_absorbDamage", "replay_anabiosis",
                       "replay_attackTarget", "replay_onHealEffect", "replay_onTargetCrit",
                       "replay_onUnitStartBerserkEffect", "replay_onUnitStartQuantumEffect",
                       "onShieldActivated"}) do
    UnitCalls[name] = function() end
end
-- The sample's attacker brings no technology: a replayed one's action has nothing to act on.
function techAction() end
function techUpdateBuff() end

-- The landing cell: left of the leftmost building, level with the headquarters.
local function landingCell()
    local left, row = nil, 40
    for _, building in pairs(Scene.buildings) do
        local corner = building.object:getPosition()
        if not left or corner.x < left then left = corner.x end
        if building.kind.frame == "hq" then row = building.object:getCenterPosition().y end
    end
    return Vec2(math.max(0, (left or 40) - LANDING_DISTANCE), row)
end

-- A landed unit: a map object with its unit logic on a way of its own, its sprite kept on it.
local function makeUnit(unitType, level, cell)
    local object = createGameObject("battle_unit")
    if not object then return nil end
    local unit = object:getLuaObj()
    for name, call in pairs(UnitCalls) do unit[name] = call end
    object:getGamePosition():setSize(1)
    object:getGamePosition():setPosFromCenter(cell)
    unit.unitType = unitType
    unit.maxHealth = math.max(1, UnitsHelper:getUnitHealth(unitType, level))
    unit.health = unit.maxHealth
    unit.path = createPath(cell, UNIT_SPEED, UNIT_REACH, pathFinder.kDefaulWalker, object)
    unit.logic = object:createUnitUpdateLogic(unit.path, true)
    unit.logic:setIsEnemy(true)
    unit.uid = unit.logic:getUID()
    unit.path:setUnitID(unit.uid)
    unit.cooldown = 0
    unit.sprite = tools_createSprite("unit", UNIT_LAYER, cellToPos(cell))
    if unit.sprite then unit.logic:addSpriteToUpdateList(unit.sprite, Vec2(0, 0), 0, true, false) end
    return unit
end

-- The level of the attacker's first group of a unit kind.
local function unitLevel(attack, unitType)
    for group = 0, attack:getNumUnitGroups(units.atOwn) - 1 do
        if attack:getUnitGroupType(units.atOwn, group) == unitType then
            return attack:getUnitGroupLevel(units.atOwn, group)
        end
    end
    return 0
end

-- A replayed landing (the replay listener calls it by name): the recorded kind at its cell.
function spawnUnit(unitType, cell)
    local attack = attackInfo()
    if not attack or not StarBaseHelper:spawnUnitAll(unitType, cell, false) then return end
    local unit = makeUnit(unitType, unitLevel(attack, unitType), cell)
    if unit then Battle.units[#Battle.units + 1] = unit end
end

-- Lands up to MAX_UNITS units of the attacker's own army, in a column.
function Battle.landUnits()
    local attack = attackInfo()
    local cell = landingCell()
    local groups = attack:getNumUnitGroups(units.atOwn)
    for group = 0, groups - 1 do
        local unitType = attack:getUnitGroupType(units.atOwn, group)
        local level = attack:getUnitGroupLevel(units.atOwn, group)
        while #Battle.units < MAX_UNITS do
            local at = Vec2(cell.x, cell.y + #Battle.units - math.floor(MAX_UNITS / 2))
            if not StarBaseHelper:spawnUnitAll(unitType, at, false) then break end
            local unit = makeUnit(unitType, level, at)
            if not unit then break end
            Battle.units[#Battle.units + 1] = unit
        end
    end
end

-- A unit without a standing target walks to the nearest building; one that reached it strikes.
local function stepUnit(unit)
    if unit.health <= 0 then return end
    if not unit.target or not standing(unit.target) then
        unit.target = nearestBuilding(unit.object:getCenterPosition())
        unit.arrived = false
        if unit.target and not unit.path:gotoTarget(unit.target.object) then unit.target = nil end
        return
    end
    if not unit.arrived then return end
    unit.cooldown = unit.cooldown - STEP
    if unit.cooldown > 0 then return end
    unit.cooldown = unit.cooldown + UNIT_BLOW_TIME
    unit.target.logic:receiveDamage(UNIT_DAMAGE * UNIT_BLOW_TIME, unit)
end

-- Whether every unit of the attacker that landed has fallen, as the star base counts them.
local function armyDown()
    local attack = attackInfo()
    local counted = {}
    for group = 0, attack:getNumUnitGroups(units.atOwn) - 1 do
        local unitType = attack:getUnitGroupType(units.atOwn, group)
        if not counted[unitType] then
            counted[unitType] = true
            if StarBaseHelper:getAllUnitNumKilled(unitType) < StarBaseHelper:getAllUnitNumSpawned(unitType) then
                return false
            end
        end
    end
    return true
end

-- The battle is over: the towers stop and the units stand where they are.
function Battle.ceaseFire()
    for _, building in pairs(Scene.buildings) do
        if building.towerLogic then building.towerLogic:pause() end
    end
    for _, unit in ipairs(Battle.units) do
        if unit.health > 0 then unit.path:clear() end
    end
end

-- One fixed step of the units' blows; the reason the battle ends, or nil.
function Battle.step()
    for _, unit in ipairs(Battle.units) do stepUnit(unit) end
    if not nearestBuilding(Vec2(0, 0)) then return "all_destroyed" end
    if armyDown() then return "all_units_dead" end
    return nil
end

-- A replay starts the battle at once: the buildings get their logics before the first record, then
-- the replay listener takes the log's records (and switches the towers to replay mode).
function Battle.startReplay()
    local attack = attackInfo()
    if not attack or not attack:startPreview() or not attack:goToBattle() then
        Battle.showResult(false)
        return
    end
    Battle.armBuildings()
    setupReplayListener()
    Battle.phase = "replaying"
end

-- The headquarters counts while its star base's building stands: the verdict is the model's, which
-- the server and the replay got, whatever became of the scene's object.
function Battle.won()
    local attack = attackInfo()
    local hq = StarBaseHelper:getCurrentHQ()
    local hqStands = hq ~= nil and hq:getHealth() > 0
    return not hqStands or (attack and attack:getDestroyedPercent() >= VICTORY_PERCENT) or false
end

function Battle.onUpdate(dt)
    -- The game's frame step runs every frame, whatever the battle's phase.
    gameUpdate(dt)
    -- Until the target's scene stands there is no base to ask.
    if Battle.phase == "searching" or Battle.phase == "over" then return end
    local attack = attackInfo()
    if Battle.phase == "starting" and attack and attack:inBattle() then
        Battle.armBuildings()
        Battle.landUnits()
        Battle.phase = "fighting"
    elseif Battle.phase == "fighting" then
        Battle.clock = Battle.clock + dt
        while Battle.phase == "fighting" and Battle.clock >= STEP do
            Battle.clock = Battle.clock - STEP
            if attack and attack:inBattle() then
                local reason = Battle.step()
                if reason then
                    Battle.ceaseFire()
                    Battle.victory = Battle.won()
                    Battle.phase = "finishing"
                    if not StarBaseHelper:finishBattle(reason) then Battle.showResult(Battle.victory) end
                end
            else
                -- The model ended the battle itself: its time is over, or its log is full (the
                -- model finishes it at its next step).
                Battle.ceaseFire()
                Battle.victory = Battle.won()
                Battle.phase = "finishing"
                local status = attack and attack:getStatus()
                if status ~= AttackInfo.sBattle and status ~= AttackInfo.sFinishing then
                    Battle.showResult(Battle.victory)
                end
            end
        end
    elseif Battle.phase == "finishing" and attack and attack:getStatus() == AttackInfo.sFinished then
        Battle.showResult(Battle.victory)
    elseif Battle.phase == "replaying" and (not attack or attack:getStatus() == AttackInfo.sFinished) then
        -- The log's end record finished the battle and removed the listener.
        Battle.ceaseFire()
        Battle.showResult(Battle.won())
    end
end

function Battle.showResult(won)
    Battle.phase = "over"
    Battle.resultText:text():change(tr(won and "IDS_SAMPLE_VICTORY" or "IDS_SAMPLE_DEFEAT"))
    Battle.result:setVisible(true)
end

-- Home: the battle's scene goes and the heads-up display asks for the own base again.
function Battle.goHome()
    gameShutdown()
    gotoPageFromLUA("scripts/ui/HUD.lua", 10000)
    return true
end

function Battle.onButtonClicked(path)
    if path == "result.home" then return Battle.goHome() end
    return false
end

function Battle.onTouchMap() end
function Battle.onCustomPropEvent() return false end
-- The game side runs on this page's scripts: it stops before they go.
function Battle.onDestroy()
    -- A replay left before its end leaves no listener behind, nor the towers in replay mode.
    shutdownReplayListener()
    if Scene and Scene.ready then gameShutdown() end
    for _, unit in ipairs(Battle.units or {}) do
        if unit.sprite then tools_destroySprite(unit.sprite) end
        unit.path:destroy()
    end
    Battle.units = {}
end
function Battle.onFadeInDone() end
function Battle.onCloseTopPopup() end
function Battle.onChangeRootSize() end
