-- The tool functions driven from a script, one table of cases per group. The fixture gives
-- shownText() (the last text an element rendered), pushRegistrations() (the platform's count),
-- setWebPublisher(index or nil), setIphoneX(bool or nil), setUse2xTextures(bool), dataDir, and
-- collects the failures of check() in the global failures.
failures = {}
local function check(ok, what)
    if not ok then failures[#failures + 1] = what end
end
local function same(got, want, what)
    check(got == want, what .. ": got " .. tostring(got) .. ", want " .. tostring(want))
end

function texts()
    local long = string.rep("a", 1100)
    local lengths = {
        {"<clr:ff0000>Hi</clr> [img:coin]", 4}, -- two letters, the space and one for the image
        {"a<b", 3},                             -- a "<" that starts no tag is text
        {"plain", 5},
        {"", 0},
        {"<sz:20>big</sz><fnt:Bender>x</fnt>", 4},
        {"<rct:(4,4)>[ui:(4,4)]", 1},
        {"[img:open", 9},                       -- no closing "]": text
        {"<clr:open", 9},
        {"[b]bold[/b]", 11},                    -- not an image tag
        {"\208\182\208\182", 2},                -- two Cyrillic letters: wide characters
        {"\240\159\152\128", 2},                -- one character beyond U+FFFF: a surrogate pair
        {long, 1023},                           -- cut to the engine's fixed text
    }
    for i, row in ipairs(lengths) do
        same(textLengthWithoutTags(row[1]), row[2], "textLengthWithoutTags row " .. i)
    end
    same(textLengthWithoutTags(nil), 0, "textLengthWithoutTags(nil)")

    local emails = {
        {"a@b.cd", true},    -- six characters
        {"ab@cd.e", false},  -- the "." in the last two places
        {"ab.@cd.ef", false},
        {"abc@defg", false}, -- no "." after the "@"
        {"a@b.c", false},    -- under six characters
        {"x_y-z@ex.org", true},
        {"a@@b.cd", false},
        {nil, false},
    }
    for i, row in ipairs(emails) do
        same(tools_emailIsValid(row[1]), row[2], "tools_emailIsValid row " .. i)
    end

    local sectors = {
        {-1.5707964, 8, 6}, -- a quarter turn backwards lands in the seventh of eight sectors
        {0, 8, 0},
        {3.1415927, 4, 2},
        {6.2831855, 8, 0},  -- a whole turn
        {-1e-9, 8, 0},      -- a turn a rounding short of whole
        {1, 0, 0},
        {0 / 0, 8, 0},      -- not a number
        {1 / 0, 8, 0},
    }
    for i, row in ipairs(sectors) do
        same(rotationToIntRange(row[1], row[2]), row[3], "rotationToIntRange row " .. i)
    end

    same(tools_parseConfigTimeStr("1d2h"), 93600, "tools_parseConfigTimeStr")
    same(tools_parseConfigTimeStr(nil), 0, "tools_parseConfigTimeStr(nil)")
    same(floatInfinity(), 1 / 0, "floatInfinity")
end

function platformAndTime()
    same(tools_getBuildName(), "win32", "tools_getBuildName")
    same(tools_getPlatform(), "win32", "tools_getPlatform")
    check(type(tools_getDataDir()) == "string", "tools_getDataDir is a text")
    local size = tools_getScreenSize()
    check(size.x == 64 and size.y == 48, "tools_getScreenSize")

    -- Without a server answer the server time is the local clock.
    check(math.abs(tools_getServerTime() - os.time()) <= 2, "tools_getServerTime")
    local now = os.date("*t")
    same(tools_getDayOfWeek(), now.wday, "tools_getDayOfWeek")
    local seconds = tools_getLocalTimeOfDaySeconds()
    check(math.abs(seconds - (now.hour * 3600 + now.min * 60 + now.sec)) <= 2, "tools_getLocalTimeOfDaySeconds")

    -- Push registration is asked of the platform on the first call only.
    same(pushRegistrations(), 0, "no push registration yet")
    tools_registerForPushNotifications()
    tools_registerForPushNotifications()
    same(pushRegistrations(), 1, "push registration asked once")

    same(platform_isIphoneX(), false, "platform_isIphoneX without a hook")
    setIphoneX(true)
    same(platform_isIphoneX(), true, "platform_isIphoneX with a hook")

    -- The publisher's name; the buffer keeps its text while no publisher answers.
    local publishers = {
        {nil, ""},          -- no hook: empty at start
        {2, "facebook"},
        {13, "steam"},
        {16, "steam"},      -- no such publisher
        {nil, "steam"},
        {0, "default"},
    }
    for i, row in ipairs(publishers) do
        setWebPublisher(row[1])
        same(web_getPublisherName(), row[2], "web_getPublisherName row " .. i)
    end

    same(hasNewSteamDLC(), false, "hasNewSteamDLC")
    same(applySteamDLC(), true, "applySteamDLC without actions")
    same(hasNewSteamDLC(), false, "hasNewSteamDLC after applying")
    same(video_request_loader_openAndPlayVideoPack("pack", "intro", "x"), nil, "openAndPlayVideoPack")
    same(video_request_loader_stopAndCloseVideoPack("pack", true), false, "stopAndCloseVideoPack")

    local a, b = createProtocolAction("a"), createProtocolAction("b")
    local pointers = {
        {a, a, true},
        {a, b, false},
        {nil, nil, true},
        {a, nil, false},
        {{}, nil, true}, -- a table holds no address
    }
    for i, row in ipairs(pointers) do
        same(tools_arePointersEaqual(row[1], row[2]), row[3], "tools_arePointersEaqual row " .. i)
    end
end

-- Fills an element whose text box is `width` wide; the element shows shownText() afterwards.
local function textElement(width)
    local e = UIElement_create("fill", true)
    e:text():setup("", "Bender", 14, 0xFFFFFFFF, Vec2(width, 0), 0, false, false)
    return e
end

function fill()
    local cases = {
        {"hello world", 0.5, 11, 400, "hello"},
        {"abc", 1, 3, 400, "abc"},         -- the last character shows
        {"abc", 5, 3, 400, "abc"},         -- progress above 1 counts as 1
        {"abc", 1, 2147483647, 400, "abc"},
        {"go hello", 0.5, 8, 400, "go h"}, -- the whole word fits on the line
        {"go hello", 0.5, 8, 40, "go\nh"}, -- the word would wrap: it starts on the next line
        {"hi there", 0.5, 8, 400, "hi t"},
        {"hi there", 0.375, 8, 400, "hi "},
        {" hello", 0.5, 6, 20, " he"},     -- a space first is never replaced
        {"<clr:ff0000>Hi</clr> there", 0.25, 8, 400, "<clr:ff0000>Hi"},
        {"[img:coin]ab", 0.5, 3, 400, "[img:coin]"}, -- the image is the first character
        {"[img:coin]ab", 0.7, 3, 400, "[img:coin]a"},
    }
    for i, row in ipairs(cases) do
        local e = textElement(row[4])
        tools_fillTextString(e, row[1], row[2], row[3])
        same(shownText(), row[5], "tools_fillTextString row " .. i)
        UIElement:remove(e)
    end

    -- Nothing to show keeps the element's text.
    local e = textElement(400)
    e:text():change("before")
    local keeps = {
        {"hello", 0, 5},
        {"hello", -1, 5},
        {"hello", 0 / 0, 5},
        {"", 1, 5},
        {nil, 1, 5},
        {"hello", 1, 0},
        {"hello", 1, -3},
    }
    for i, row in ipairs(keeps) do
        tools_fillTextString(e, row[1], row[2], row[3])
        same(shownText(), "before", "tools_fillTextString keeps its text, row " .. i)
    end
    tools_fillTextString(nil, "hello", 1, 5)
    same(shownText(), "before", "tools_fillTextString without an element")
    UIElement:remove(e)
end

function files()
    local icons = {
        {"icons/a", false, true},
        {"icons/b", false, false}, -- only the double-resolution form exists
        {"icons/b", true, true},
        {"icons/c", false, true},
        {"icons/none", true, false},
        {"../outside", false, false},
        {"/etc/passwd", false, false},
        {nil, false, false},
    }
    for i, row in ipairs(icons) do
        setUse2xTextures(row[2])
        same(tools_isIconFileExists(row[1]), row[3], "tools_isIconFileExists row " .. i)
    end
    setUse2xTextures(false)

    local removals = {
        {file.stDocuments, "old.txt", true},
        {file.stDocuments, "old.txt", false}, -- gone already
        {file.stCache, "stale.bin", true},
        {file.stDocuments, "../outside.txt", false},
        {file.stDocuments, "", false},
        {file.stNone, dataDir .. "/../outside.txt", false},
        {file.stLocal, "../outside.txt", false},
        {file.stData, "icons/c.png", false},  -- the game's data is read only
        {-1, "keep.txt", false},
        {99, "keep.txt", false},
        {file.stDocuments, nil, false},
    }
    for i, row in ipairs(removals) do
        same(tools_removeFile(row[1], row[2]), row[3], "tools_removeFile row " .. i)
    end
end

function catalogue()
    same(config_get(12):getElem("buggy"):getNumElems(), 3, "config_get(12)")
    same(config_get(-1):isValid(), false, "config_get(-1)")
    same(config_get(51):isValid(), false, "config_get(51)")
    same(config_get(50):isValid(), false, "config_get(50) of a config not loaded")

    local calls = {
        {getInfo_getReferenceNumMissions, nil, 50},
        {getInfo_getReferenceMissionName, 0, "singleplayer01"},
        {getInfo_getReferenceMissionName, 49, "singleplayer50"},
        {getInfo_getReferenceMissionName, 50, ""},
        {getInfo_getReferenceMissionName, -1, ""},
        {getInfo_getReferenceNumTutorialMissions, nil, 1},
        {getInfo_getReferenceTutorialMissionName, 0, "tutorial01"},
        {getInfo_getReferenceTutorialMissionName, 1, ""},
        {getUnitTypeByName, "buggy", 6},
        {getUnitTypeByName, "tank", 10},
        {getUnitTypeName, 6, "buggy"},
        {getUnitTypeName, 10, ""},
        {getHeroTypeByName, "healer", 2},
        {getHeroTypeByName, "buggy", 3},
        {getHeroTypeName, 0, "tank"},
        {getHeroTypeName, 3, ""},
        {getTechTypeName, 9, "hacking"},
        {getTechTypeName, 10, ""},
        {getProtoUnitTypeByUnitType, 0, 1},
        {getProtoUnitTypeByUnitType, 9, 10},
        {getProtoBuildingTypeByBuildingType, Building.btHeroPad, 36},
        {getProtoBuildingTypeByBuildingType, Building.btHeadquarters, 1},
        {getInfo_unitMaxLevel, 6, 2},
        {getInfo_unitMaxLevel, 2, -1}, -- raider has no level entries
        {heroPad_getdetectionRadius, 0, 7.5},
        {heroPad_getdetectionRadius, 1, 50}, -- the entry has no radius
        {heroPad_getdetectionRadius, 5, 50},
        {heroPad_getdetectionRadius, -1, 50},
    }
    for i, row in ipairs(calls) do
        same(row[1](row[2]), row[3], "catalogue row " .. i)
    end
end

function mapQueries()
    -- Cells from (10, 10): a blocking object, a wall, an object that can be walked; then hero pads
    -- at 20 (standing), 21 (destroyed) and another building kind at 22.
    local cells = {
        {10, 10, true},
        {11, 10, true},
        {12, 10, false},
        {13, 10, false}, -- empty
        {20, 10, true},
        {21, 10, false},
        {22, 10, false},
        {-1, 10, false},
        {84, 0, false},
        {2147483647, -2147483648, false},
    }
    for i, row in ipairs(cells) do
        same(pathFinder_isCellAttackable(row[1], row[2]), row[3], "pathFinder_isCellAttackable row " .. i)
    end
end
