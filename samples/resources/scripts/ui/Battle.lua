-- The battle page: asks the server for a base to attack, and when its scene stands, starts the
-- attack, lands a few units of the attacker's army beside the base and plays the battle on a fixed
-- step: units walk to the nearest building and damage it through the star base's model, towers
-- shoot the units in their range. When the battle is over the page shows "Victory" or "Defeat"
-- and a button that goes back home.

Battle = {}

local FONT = "Bender"
local WHITE = 0xFFFFFFFF
local STEP = 1 / 30

-- The sample's battle figures.
local MAX_UNITS = 5
local UNIT_SPEED = 3          -- cells a second
local UNIT_DAMAGE = 60        -- health points a second
local UNIT_HEALTH = 100
local UNIT_REACH = 1          -- cells beyond a building's edge
local TOWER_RANGE = 7         -- cells from the tower's centre
local TOWER_DAMAGE = 12       -- unit health a second
local LANDING_DISTANCE = 4    -- cells outside the base's buildings
local VICTORY_PERCENT = 50    -- destroyed share of the base that wins without its headquarters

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

function Battle.onCreate(size)
    Battle.units = {}
    Battle.phase = "searching"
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

    -- An empty search: the server picks the base.
    if not requestStarBaseForAttack("", false, false) then Battle.showResult(false) end
    return Battle.root
end

-- Called by the game logic when the target's scene stands: the preview, then the start of the
-- battle, which the model begins once the resources are loaded and the server agreed.
function Battle.onSceneReady()
    if sceneMode() ~= StarBase.modeAttack or Battle.phase ~= "searching" then return end
    local attack = attackInfo()
    if not attack or not attack:startPreview() or not attack:goToBattle() then
        Battle.showResult(false)
        return
    end
    Battle.phase = "starting"
    resource_loader_wantLoaded(resource_loader.rtAtlas, SAMPLE_ATLAS, SAMPLE_ATLAS_FOLDER, file.stData)
    resource_loader_processResourcesAsync()
end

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

-- Lands up to MAX_UNITS units of the attacker's own army.
function Battle.landUnits()
    local attack = attackInfo()
    local cell = landingCell()
    local groups = attack:getNumUnitGroups(units.atOwn)
    for group = 0, groups - 1 do
        local unitType = attack:getUnitGroupType(units.atOwn, group)
        while #Battle.units < MAX_UNITS and StarBaseHelper:spawnUnitAll(unitType, cell, false) do
            local offset = Vec2(cell.x, cell.y + #Battle.units - MAX_UNITS / 2)
            local unit = {cell = offset, health = UNIT_HEALTH}
            unit.sprite = tools_createSprite("unit", UNIT_LAYER, cellToPos(offset))
            if unit.sprite then unit.sprite:setPosFromCenter(cellToPos(offset)) end
            Battle.units[#Battle.units + 1] = unit
        end
    end
end

-- Simulation -----------------------------------------------------------------------------------

local function standing(building) return building.api and building.api:getHealth() > 0 end

local function nearestBuilding(cell)
    local best, bestDistance = nil, nil
    for _, building in pairs(Scene.buildings) do
        if standing(building) then
            local d = distance(cell, building.object:getCenterPosition()) - building.kind.size / 2
            if not best or d < bestDistance then best, bestDistance = building, d end
        end
    end
    return best, bestDistance
end

-- A destroyed building leaves the map: its sprite and its cells.
local function knockDown(building)
    Battle.destroyed = Battle.destroyed or {}
    Battle.destroyed[building.kind.frame] = (Battle.destroyed[building.kind.frame] or 0) + 1
    releaseCellsWithObject(building.object:getPosition(), building.kind.size)
    building:destroy()
end

local function stepUnit(unit)
    local target, gap = nearestBuilding(unit.cell)
    if not target then return end
    if gap > UNIT_REACH then
        local centre = target.object:getCenterPosition()
        local d = distance(unit.cell, centre)
        local move = math.min(UNIT_SPEED * STEP, d)
        unit.cell = Vec2(unit.cell.x + (centre.x - unit.cell.x) / d * move, unit.cell.y + (centre.y - unit.cell.y) / d * move)
        if unit.sprite then unit.sprite:setPosFromCenter(cellToPos(unit.cell)) end
    else
        target.api:makeDamage(UNIT_DAMAGE * STEP)
        if not standing(target) then knockDown(target) end
    end
end

local function stepTower(tower)
    local centre = tower.object:getCenterPosition()
    local best, bestDistance = nil, nil
    for _, unit in ipairs(Battle.units) do
        local d = distance(unit.cell, centre)
        if d <= TOWER_RANGE and (not best or d < bestDistance) then best, bestDistance = unit, d end
    end
    if best then best.health = best.health - TOWER_DAMAGE * STEP end
end

local function removeFallen()
    local alive = {}
    for _, unit in ipairs(Battle.units) do
        if unit.health > 0 then
            alive[#alive + 1] = unit
        elseif unit.sprite then
            tools_destroySprite(unit.sprite)
        end
    end
    Battle.units = alive
end

-- One fixed step of the battle; the reason the battle ends, or nil.
function Battle.step()
    for _, unit in ipairs(Battle.units) do stepUnit(unit) end
    for _, building in pairs(Scene.buildings) do
        if building.kind.frame == "tower" and standing(building) then stepTower(building) end
    end
    removeFallen()
    if not nearestBuilding(Vec2(0, 0)) then return "all_destroyed" end
    if #Battle.units == 0 then return "all_units_dead" end
    return nil
end

function Battle.won()
    local attack = attackInfo()
    local hq = Battle.destroyed and Battle.destroyed.hq
    return (hq and hq > 0) or (attack and attack:getDestroyedPercent() >= VICTORY_PERCENT) or false
end

function Battle.onUpdate(dt)
    -- Until the target's scene stands there is no base to ask.
    if Battle.phase == "searching" or Battle.phase == "over" then return end
    local attack = attackInfo()
    if Battle.phase == "starting" and attack and attack:inBattle() then
        Battle.landUnits()
        Battle.phase = "fighting"
    elseif Battle.phase == "fighting" then
        Battle.clock = Battle.clock + dt
        while Battle.phase == "fighting" and Battle.clock >= STEP do
            Battle.clock = Battle.clock - STEP
            local reason = "time_out"
            if attack and attack:inBattle() then reason = Battle.step() end
            if reason then
                Battle.victory = Battle.won()
                Battle.phase = "finishing"
                if not (attack and attack:inBattle() and StarBaseHelper:finishBattle(reason)) then
                    Battle.showResult(Battle.victory)
                end
            end
        end
    elseif Battle.phase == "finishing" and attack and attack:getStatus() == AttackInfo.sFinished then
        Battle.showResult(Battle.victory)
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
    if Scene and Scene.ready then gameShutdown() end
    for _, unit in ipairs(Battle.units or {}) do
        if unit.sprite then tools_destroySprite(unit.sprite) end
    end
    Battle.units = {}
end
function Battle.onFadeInDone() end
function Battle.onCloseTopPopup() end
function Battle.onChangeRootSize() end
