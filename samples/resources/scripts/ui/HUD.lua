-- The heads-up display of the own star base: the resources at the top left, the tapped building's
-- name and level at the top centre, and the button that starts an attack at the bottom right.
-- It asks for the own star base when the page opens without one.

HUD = {}

local FONT = "Bender"
local WHITE = 0xFFFFFFFF
local MARGIN = 16

-- The two resources the sample shows, by the model's resource kinds.
local GOLD = 0   -- titan
local ENERGY = 1 -- energy

-- A child element of parent at x, y (left-top) with the given size.
local function addElement(parent, name, x, y, w, h, layer)
    local element = UIElement_create(name, true)
    element:setSize(Vec2(w, h))
    element:setPosition(Vec2(x, y), true)
    element:setLayer(layer or 1)
    parent:addChild(element)
    return element
end

-- A background stretched over the element.
local function addPanel(element)
    element:image():setMaterial("panel", false)
end

-- A text child filling the element; mode: 2 at the left edge, 3 centred.
local function addText(parent, name, text, size, mode)
    local box = parent:getSize()
    local element = addElement(parent, name, 0, 0, box.x, box.y, 2)
    element:text():setup(text, FONT, size, WHITE, box, mode, mode == 3, false)
    return element
end

-- The resources line: "Gold 1000  Energy 500".
function HUD.resourcesText()
    return string.format("%s %d  %s %d", tr("IDS_SAMPLE_GOLD"), StarBaseHelper:getResource(GOLD),
                         tr("IDS_SAMPLE_ENERGY"), StarBaseHelper:getResource(ENERGY))
end

-- The button's and the info panel's places follow the screen size.
function HUD.layout(size)
    HUD.root:setSize(size)
    HUD.attack:setPosition(Vec2(size.x - MARGIN - 128, size.y - MARGIN - 48), true)
    HUD.info:setPosition(Vec2(math.floor((size.x - 240) / 2), 8), true)
end

function HUD.onCreate(size)
    loadSampleAtlas()
    HUD.shown = nil
    HUD.root = UIElement_create("HUDRoot", true)
    HUD.resources = addElement(HUD.root, "resources", 8, 8, 260, 48)
    addPanel(HUD.resources)
    HUD.resourcesLine = addText(HUD.resources, "text", "", 18, 2)

    HUD.info = addElement(HUD.root, "info", 0, 8, 240, 56)
    addPanel(HUD.info)
    HUD.infoName = addElement(HUD.info, "name", 0, 4, 240, 24, 2)
    HUD.infoName:text():setup("", FONT, 18, WHITE, Vec2(240, 24), 3, true, false)
    HUD.infoLevel = addElement(HUD.info, "level", 0, 28, 240, 24, 2)
    HUD.infoLevel:text():setup("", FONT, 16, WHITE, Vec2(240, 24), 3, true, false)
    HUD.info:setVisible(false)

    HUD.attack = addElement(HUD.root, "attack", 0, 0, 128, 48)
    local button = HUD.attack:button()
    button:setStateInfo(0, "button", Vec2(0, 0), Vec2(1, 1), WHITE)
    button:setStateInfo(1, "button_down", Vec2(0, 0), Vec2(1, 1), WHITE)
    addText(HUD.attack, "label", tr("IDS_SAMPLE_ATTACK"), 20, 3)

    HUD.layout(size)
    HUD.refresh()
    -- A new page has new scripts: the game side starts again with the own base.
    if not profile_isStarBaseRequesting() then requestOwnStarBase(0) end
    return HUD.root
end

-- Writes the resources when they changed.
function HUD.refresh()
    local text = Scene and Scene.ready and HUD.resourcesText() or ""
    if text ~= HUD.shown then
        HUD.shown = text
        HUD.resourcesLine:text():change(text)
    end
end

-- The game's frame step runs here, once a frame: the camera, the map's input and the profile's
-- upload.
function HUD.onUpdate(dt)
    gameUpdate(dt)
    HUD.refresh()
end

function HUD.onChangeRootSize()
    HUD.layout(tools_getScreenSize())
end

function HUD.onSceneReady()
    HUD.refresh()
end

-- Called by a building's map object when it is selected.
function HUD.showBuildingInfo(name, level)
    HUD.infoName:text():change(name)
    HUD.infoLevel:text():change(string.format(tr("IDS_SAMPLE_LEVEL"), level))
    HUD.info:setVisible(true)
end

function HUD.hideBuildingInfo()
    HUD.info:setVisible(false)
end

-- The attack leaves the own base: the game side stops, and the battle page asks for the target.
function HUD.startAttack()
    if not (Scene and Scene.ready) then return false end
    gameShutdown()
    gotoPageFromLUA("scripts/ui/Battle.lua", 10000)
    return true
end

function HUD.onButtonClicked(path)
    if path == "attack" then return HUD.startAttack() end
    return false
end

function HUD.onTouchMap() end
function HUD.onCustomPropEvent() return false end
-- The game side runs on this page's scripts: it stops before they go.
function HUD.onDestroy()
    if Scene and Scene.ready then gameShutdown() end
end
function HUD.onFadeInDone() end
function HUD.onCloseTopPopup() end
