-- Runs first in every new script state: the helpers every sample script uses and the tables the
-- pages call each frame.

-- Positions cross between the engine and the scripts as {x, y} tables.
function Vec2(x, y)
    return {x = x, y = y}
end

-- The atlas every sample sprite comes from, and where the program's data keeps it.
SAMPLE_ATLAS = "sample"
SAMPLE_ATLAS_FOLDER = "textures"

-- The pages' panels and buttons are frames of the atlas: a page loads it before it sets them,
-- since the game logic's own load comes later, with the star base.
function loadSampleAtlas()
    return resource_loader_loadInstantly(resource_loader.rtAtlas, SAMPLE_ATLAS, SAMPLE_ATLAS_FOLDER, file.stData)
end

-- A localised text, the key itself when the strings lack it.
function tr(key)
    return localization_getString(key, key)
end

-- The pages call these every frame; the sample has no popups or notifications.
PopupManager = {}
function PopupManager.checkNeededPopup() end
function PopupManager.isInProccesing() return false end
IconsManager = {}
function IconsManager.unload() end
Notification = {}
function Notification.onUpdate() end
NoInternetNotification = {}
function NoInternetNotification.onUpdate() end
UITools = {}
function UITools.exit() root_exit() end
function onPageDestroy() end

-- The game side reports chat and search events by name; the sample has no chat and finds its
-- target through the battle page's own search.
function onChatConnected() end
function onChatNotConnected() end
function onChatDisconnected() end
function onChatRoomConnected() end
function onChatMessageReceived() end
function onStarBaseFound() end
-- The transport reports the connection's state on each retry of a game request; the sample shows
-- nothing for it.
function onInternetConnectionStateChanged() end
