-- The sample's game logic: the game shell runs it when a star base arrives. It loads the sample
-- atlas, lays the ground tiles around the middle of the grid, gives every building of the base a
-- map object with its sprite, and puts the camera on the headquarters.

-- The ground is drawn for the cells within this distance of the grid's middle.
local GRID_SIZE = 84
local GROUND_MIDDLE = 40
local GROUND_REACH = 18

-- Draw layers: the ground lowest, buildings by their place on the screen (a map object's draw
-- order runs from about 1000 to 4500), units above them.
local GROUND_LAYER = toGameLayer(0)
UNIT_LAYER = toGameLayer(4800)

-- Building kinds by their type names: frame, footprint in cells and name key.
local HQ = {frame = "hq", size = 4, name = "IDS_SAMPLE_HQ"}
local MINE = {frame = "mine", size = 3, name = "IDS_SAMPLE_MINE"}
local STORAGE = {frame = "storage", size = 3, name = "IDS_SAMPLE_STORAGE"}
local TOWER = {frame = "tower", size = 3, name = "IDS_SAMPLE_TOWER"}
local WALL = {frame = "wall", size = 1, name = "IDS_SAMPLE_WALL"}
BUILDING_KINDS = {
    headquarters = HQ,
    titan_mine = MINE,
    energy_generator = MINE,
    titan_storage = STORAGE,
    energy_storage = STORAGE,
    gattling_tower = TOWER,
    rocket_launcher = TOWER,
    multi_rocket = TOWER,
    anti_aircraft_tower = TOWER,
    tesla_tower = TOWER,
    plasma_tower = TOWER,
    wall = WALL,
}

-- What the scene holds: the ground sprites, the buildings' map objects by uid, the headquarters'
-- centre in map points.
Scene = {ground = {}, buildings = {}, hqPoint = nil, ready = false}

local function clearGround()
    for _, sprite in ipairs(Scene.ground) do tools_destroySprite(sprite) end
    Scene.ground = {}
end

-- The star base's mode; -1 without a base.
function sceneMode()
    local base = StarBaseHelper:getStarBase()
    return base and base:getMode() or -1
end

-- Map objects ----------------------------------------------------------------------------------

-- A building on the map: its footprint on the grid and its sprite.
local Building = {}
Building.__index = Building

-- Anything else the shell places (garbage, decorations, visitors) stands on one cell, unseen.
local Other = {}
Other.__index = Other
function Other:setStarbaseObjectAPI(api) self.api = api end
function Other:setupWithAPI() end
function Other:establishHere() end
function Other:destroy() end
function Other:getInside() return false end
function Other:singleTapped() return false end
function Other:doubleTapped() return false end
function Other:canDrag() return false end
function Other:canEstablishHere() return true end
function Other:isProxy() return false end
function Other:isBuilding() return false end
function Other:isHidden() return true end
function Other:isWalkable() return true end
function Other:setSelected() end
function Other:onEvent() end
Building.doubleTapped = Other.doubleTapped
Building.canDrag = Other.canDrag
Building.canEstablishHere = Other.canEstablishHere
Building.isProxy = Other.isProxy
Building.onEvent = Other.onEvent

function Building:setStarbaseObjectAPI(api) self.api = api end
function Building:setupWithAPI() end
function Building:isBuilding() return true end
function Building:isHidden() return false end
function Building:isWalkable() return false end
function Building:singleTapped() return self.api ~= nil end

-- Takes the building's cells and puts its sprite on the centre of its footprint.
function Building:establishHere()
    if not self.api then return end
    local corner = self.api:getPosition()
    self:releaseCells()
    self.object:getGamePosition():setPosition(corner)
    fillCellsWithObject(corner, self.kind.size, self.object)
    self.cells = corner
    local centre = cellToPos(self.object:getCenterPosition())
    if not self.sprite then
        self.sprite = tools_createSprite(self.kind.frame, toGameLayer(self.object:getZ()), centre)
    end
    if self.sprite then self.sprite:setPosFromCenter(centre) end
    self.uid = self.api:getUID()
    Scene.buildings[self.uid] = self
    if self.kind == HQ then Scene.hqPoint = centre end
end

-- The shell's requests to place the object; buildings stand where their star-base object is.
function Building:setPosition(cell) self.object:getGamePosition():setPosition(cell) end
function Building:setPosFromCenter(cell) self.object:getGamePosition():setPosFromCenter(cell) end
function Building:setSize(size) self.object:getGamePosition():setSize(size) end
Other.setPosition = Building.setPosition
Other.setPosFromCenter = Building.setPosFromCenter
Other.setSize = Building.setSize

-- Whether a map point lies on the building's footprint (whole cells are centred on their numbers).
function Building:getInside(point)
    local cell = posToCell(point)
    local corner = self.object:getPosition()
    local size = self.kind.size
    return cell.x >= corner.x - 0.5 and cell.x < corner.x + size - 0.5 and cell.y >= corner.y - 0.5 and
               cell.y < corner.y + size - 0.5
end

-- The heads-up display shows the selected building's name and level; the profile keeps the kind
-- the player looked at last.
function Building:setSelected(selected)
    if selected and self.api then rememberLooked(self.typeName) end
    if not HUD or not HUD.showBuildingInfo then return end
    if selected and self.api then
        HUD.showBuildingInfo(tr(self.kind.name), self.api:getLevel())
    else
        HUD.hideBuildingInfo()
    end
end

-- Gives back the cells the building took, so that none names its map object once it is gone.
function Building:releaseCells()
    if self.cells then releaseCellsWithObject(self.cells, self.kind.size) end
    self.cells = nil
end

function Building:destroy()
    self:releaseCells()
    if self.sprite then tools_destroySprite(self.sprite) end
    self.sprite = nil
    if self.uid and Scene.buildings[self.uid] == self then Scene.buildings[self.uid] = nil end
end

-- Called by the shell for every object it places; object is the native map object.
function LuaCreateGameObject(typeName, object)
    local kind = BUILDING_KINDS[typeName]
    if not kind then return setmetatable({typeName = typeName, object = object}, Other) end
    if object then object:getGamePosition():setSize(kind.size) end
    return setmetatable({typeName = typeName, object = object, kind = kind}, Building)
end

-- The shell's entry points ---------------------------------------------------------------------

function GameLogicInit()
    clearGround()
    Scene.buildings = {}
    Scene.hqPoint = nil
    Scene.ready = false
end

function luaCheckNeedDownloadResources() return false end
function luaShowDownloadResourcesConfirmationDialog() end

Loading = {}
function Loading.startDownloading() end
function Loading.finishDownloading() end
function Loading.setDownloadProgress() end

-- The atlas loads on the loader's worker; the shell builds the scene when it reports the end.
function luaUnloadUnneededAndLoad()
    resource_loader_wantLoaded(resource_loader.rtAtlas, SAMPLE_ATLAS, SAMPLE_ATLAS_FOLDER, file.stData)
    resource_loader_processResourcesAsync()
end

function onLoadingProgressChanged() end
function onResourcesLoadingFailed() print("The sample atlas could not be loaded") end

-- The ground: a checkerboard of the two tiles, each stretched over its cell's diamond.
function onResourcesLoaded()
    clearGround()
    local cell = getCellSizes()
    local first = math.max(0, GROUND_MIDDLE - GROUND_REACH)
    local last = math.min(GRID_SIZE - 1, GROUND_MIDDLE + GROUND_REACH)
    for x = first, last do
        for y = first, last do
            local frame = (x + y) % 2 == 0 and "tile_a" or "tile_b"
            local sprite = tools_createSprite(frame, GROUND_LAYER, cellToPos(Vec2(x, y)))
            if sprite then
                sprite:setSize(Vec2(cell.x * 2, cell.y * 2))
                sprite:setPosFromCenter(cellToPos(Vec2(x, y)))
                Scene.ground[#Scene.ground + 1] = sprite
            end
        end
    end
end

-- The star base's events; the sample follows none of them.
local EventHandler = {}
setmetatable(EventHandler, {__index = function() return function() end end})
function luaCreateGameAPIEventHandler() return EventHandler end

-- The camera shows the headquarters in the middle of the screen; the map takes touches.
function onAfterSceneLoaded()
    if Scene.hqPoint then
        local scale = camera_getScale()
        camera_setPos(Scene.hqPoint.x * scale, Scene.hqPoint.y * scale, cameraorl.aForce)
    end
    gameStartListenInput()
    Scene.ready = true
    if Battle and Battle.onSceneReady then Battle.onSceneReady() end
    if HUD and HUD.onSceneReady then HUD.onSceneReady() end
end

function onBeforeShutdownGame() end
function onAttackStatusChanged() end
-- The attack's finish request carries no statistics of the sample.
function getBattleAnalyticsString() return "" end
function getBattleAliveUnitsString() return "" end
function onShutdownGame()
    Scene.ready = false
    clearGround()
end
function onAppActivate() end
function onAppDeactivate() end

-- The sample keeps one thing in the server's profile document: the kind of building the player
-- looked at last. A new one saves the profile, which the game uploads a second later.
Profile = {lastLooked = ""}
local LAST_LOOKED = "last_looked"

function rememberLooked(typeName)
    if not typeName or typeName == Profile.lastLooked then return end
    Profile.lastLooked = typeName
    game_saveProfile()
end

function onLoadProfile() end
function onLoadProfileServer(profile)
    local looked = profile and profile:isValid() and profile:getElem(LAST_LOOKED)
    Profile.lastLooked = looked and looked:isValid() and looked:getString() or ""
end
function onSaveProfile() end
function onSaveProfileServer(profile)
    if not (profile and profile:isValid()) or Profile.lastLooked == "" then return end
    profile:addString(LAST_LOOKED, Profile.lastLooked)
end
