-- Runs first in every new script state: the helpers every sample script uses and the tables the
-- pages call each frame.

-- Positions cross between the engine and the scripts as {x, y} tables.
function Vec2(x, y)
    return {x = x, y = y}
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
