-- A small game logic: every hook the shell calls is noted in the global journal; the profile
-- hooks read and write the documents the shell hands over.
journal = {}
local function note(text) journal[#journal + 1] = text end

-- What the test sets before the scene is built.
needDownload = false
coinsSeen = nil
launches = 0

function GameLogicInit() note("init") end
-- The loading hooks get the current star base.
local function isCurrentBase(base)
    local current = StarBaseHelper:getStarBase()
    return type(base) == "userdata" and current ~= nil and base:getPlayerName() == current:getPlayerName()
end
function luaCheckNeedDownloadResources(base)
    note(isCurrentBase(base) and "check" or "check without the base")
    return needDownload
end
function luaShowDownloadResourcesConfirmationDialog() note("confirm") end
function luaUnloadUnneededAndLoad(base) note(isCurrentBase(base) and "load" or "load without the base") end
function onLoadingProgressChanged(percent) note("progress " .. percent) end
function onResourcesLoaded() note("loaded") end
function onResourcesLoadingFailed() note("load failed") end
function onAfterSceneLoaded() note("scene") end
function onBeforeShutdownGame() note("before shutdown") end
function onShutdownGame() note("shutdown") end
function onAppDeactivate() note("deactivate") end
function onAppActivate() note("activate") end

Loading = {
    finishDownloading = function() note("finish downloading") end,
}

function luaCreateGameAPIEventHandler()
    note("handler")
    return {}
end

function onLoadProfile(profile)
    launches = profile:getElem("launches"):getInt()
    note("local " .. launches)
end

function onLoadProfileServer(profile)
    coinsSeen = profile:getElem("coins"):getInt()
    note("server " .. coinsSeen)
end

function onSaveProfile(profile)
    profile:addInt("launches", launches + 1)
    note("save local")
end

function onSaveProfileServer(profile)
    profile:addInt("coins", (coinsSeen or 0) + 5)
    note("save server")
end

-- The scene's map objects: each notes its type, the class of the star-base object it was handed
-- and its establishment.
mapObjects = {}
local apiClasses = {"Headquarters", "TitanStorage", "Wall", "Garbage", "Decoration"}
function LuaCreateGameObject(typeName, object)
    local script = {}
    if typeName == "event_ship" then mapObjects[#mapObjects + 1] = typeName end
    function script:setStarbaseObjectAPI(api)
        local class = "nil"
        for _, name in ipairs(apiClasses) do
            if api and rawequal(getmetatable(api), _G[name]) then class = name end
        end
        mapObjects[#mapObjects + 1] = typeName .. " " .. class
    end
    function script:setupWithAPI() end
    function script:establishHere() mapObjects[#mapObjects + 1] = typeName .. " here" end
    return script
end
