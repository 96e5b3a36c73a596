-- Star-base requests and game control from a script. exchange(f) calls f while the game-server
-- stand-in answers with a developer's own base, and gives f's result, the request sent ("" for
-- none) and the game shell's calls meanwhile ("ready" is the arrival of the base). Failures are
-- collected in the global failures.
failures = {}
local function check(ok, what)
    if not ok then failures[#failures + 1] = what end
end

-- A request text matches the expected one exactly, or starts with it when that ends in "=".
local function matches(sent, expected)
    if expected:sub(-1) == "=" then return sent:sub(1, #expected) == expected end
    return sent == expected
end

local function expect(name, result, sent, calls, row)
    check(result == row.result, name .. ": result " .. tostring(result))
    check(matches(sent, row.sent), name .. ": sent '" .. sent .. "'")
    check(calls == row.shell, name .. ": shell '" .. calls .. "'")
end

local configs = "/enter configs="
local rows = {
    {name = "event base without a base", call = requestEventStarBase, result = false, sent = "", shell = ""},
    {name = "own base", call = function() return requestOwnStarBase(profile.btOwn) end, result = true,
     sent = "/proto_gs_api/star_base/owner" .. configs, shell = "clear slow;ready"},
    {name = "editor base", call = function() return requestOwnStarBase(profile.btEditor) end, result = true,
     sent = "/proto_gs_api/star_base/editor" .. configs, shell = "clear slow;ready"},
    {name = "event base", call = requestEventStarBase, result = true,
     sent = "/proto_gs_api/star_base/event_owner" .. configs, shell = "clear slow;ready"},
    {name = "guest", call = function() return requestGuestStarBase("p7") end, result = true,
     sent = "/proto_gs_api/star_base/guest/enter player_id=p7", shell = "ready"},
    {name = "guest without id", call = function() return requestGuestStarBase("") end, result = false,
     sent = "", shell = ""},
    {name = "guest with nil", call = function() return requestGuestStarBase(nil) end, result = false,
     sent = "", shell = ""},
    {name = "mission", call = function() return requestMission(3, "m1") end, result = true,
     sent = "/proto_gs_api/company/attack/preview player_id=m1", shell = "ready"},
    {name = "mission with nil", call = function() return requestMission(3) end, result = false,
     sent = "", shell = ""},
    {name = "attack preview", call = function() return requestStarBaseForAttack("p2", true, false) end,
     result = true, sent = "/proto_gs_api/star_base/attack/preview player_id=p2 add_reinforcment_squad=true",
     shell = "clear slow;ready"},
    {name = "event attack search", call = function() return requestStarBaseForAttack("", false, true) end,
     result = true, sent = "/proto_gs_api/star_base/event_attack/search", shell = "clear slow;ready"},
    {name = "attack with nil", call = function() return requestStarBaseForAttack(nil, false, false) end,
     result = false, sent = "", shell = ""},
    {name = "pvp", call = function() return requestStarBaseForPVPAttack(false) end, result = true,
     sent = "/proto_gs_api/pvp_duel_attack/preview", shell = "ready"},
    {name = "pvp tournament", call = function() return requestStarBaseForPVPAttack(true) end, result = true,
     sent = "/proto_gs_api/pvp_duel_tournament_attack/preview", shell = "ready"},
    {name = "pvp replay", call = function() return requestStarBaseForPVPReplay(false, "m9") end, result = true,
     sent = "/proto_gs_api/pvp_duel_attack/replay match_id=m9", shell = "ready"},
    {name = "pvp replay without match", call = function() return requestStarBaseForPVPReplay(true, "") end,
     result = false, sent = "", shell = ""},
    {name = "event replay", call = function() return requestStarBaseForReplay("m8", true) end, result = true,
     sent = "/proto_gs_api/star_base/event_attack/replay match_id=m8", shell = "ready"},
    {name = "replay with nil", call = function() return requestStarBaseForReplay(nil, false) end,
     result = false, sent = "", shell = ""},
    {name = "revenge", call = function() return requestStarBaseForRevenge(4) end, result = true,
     sent = "/proto_gs_api/star_base/revenge/preview", shell = "ready"},
    {name = "revenge from port 0", call = function() return requestStarBaseForRevenge(0) end, result = false,
     sent = "", shell = ""},
    {name = "tutorial", call = function() return requestStarBaseForTutorialAttack("c5") end, result = true,
     sent = "/proto_gs_api/tutorial/attack/preview company_mission_id=c5", shell = "ready"},
    {name = "war without base id", call = function() return requestStarBaseForWarAttack(-1, 7) end,
     result = true, sent = "/proto_gs_api/corporation_war_v2_attack/preview star_port_build_id=7",
     shell = "ready"},
    {name = "war", call = function() return requestStarBaseForWarAttack(3, 77) end, result = true,
     sent = "/proto_gs_api/corporation_war_v2_attack/preview star_port_build_id=77 star_base_id=3",
     shell = "ready"},
    {name = "dev mission", call = function() return dev_requestMission("p3", true) end, result = true,
     sent = "/proto_gs_api/space_company/developer/enter player_id=p3", shell = "ready"},
    {name = "dev base", call = function() return dev_requestStarBase("p4", false, true) end, result = true,
     sent = "/proto_gs_api/space_star_base/developer/enter player_id=p4", shell = "ready"},
    {name = "dev base with nil", call = function() return dev_requestStarBase(nil, false, false) end,
     result = false, sent = "", shell = ""},
    {name = "dev epic attack", call = function() return dev_requestStarBaseForAttack("EpicBase1", 0, false, true) end,
     result = true, sent = "/proto_gs_api/company/attack_debug/preview player_id=EpicBase1 star_port_build_id=12",
     shell = "ready"},
    {name = "dev attack of an unknown group", call = function() return dev_requestStarBaseForAttack("p5", 4, false, false) end,
     result = false, sent = "", shell = ""},
}
for _, row in ipairs(rows) do
    local result, sent, calls = exchange(row.call)
    expect(row.name, result, sent, calls, row)
    -- A request that did not go out leaves nothing registered for the arrival of a base.
    if not row.result then
        starBaseReady()
        check(shell() == "", row.name .. ": the arrival of a base still reaches the shell")
    end
end

-- A request refused while another runs keeps the registration for the first one's answer, which
-- reaches the shell once.
local result, sent, calls = exchange(function()
    check(requestGuestStarBase("p1") == true, "the first of two requests goes out")
    return requestGuestStarBase("p2")
end)
expect("second request", result, sent, calls,
       {result = false, sent = "/proto_gs_api/star_base/guest/enter player_id=p1", shell = "ready"})

-- A scene that loaded too long: the next attack request says so, once; an own-base request in
-- between clears the mark.
local slow = {
    {name = "slow load", before = function() setSlowLoad(true) end,
     call = function() return requestStarBaseForAttack("p2", false, false) end, result = true,
     sent = "/proto_gs_api/star_base/attack/preview player_id=p2 after_download_content=true",
     shell = "clear slow;ready"},
    {name = "after the slow load", call = function() return requestStarBaseForAttack("p2", false, false) end,
     result = true, sent = "/proto_gs_api/star_base/attack/preview player_id=p2", shell = "clear slow;ready"},
    {name = "refused attack keeps the mark", before = function() setSlowLoad(true) end,
     call = function() return requestStarBaseForAttack(nil, false, false) end, result = false, sent = "",
     shell = ""},
    {name = "own base clears the mark", call = function() return requestOwnStarBase(profile.btOwn) end,
     result = true, sent = "/proto_gs_api/star_base/owner" .. configs, shell = "clear slow;ready"},
    {name = "attack after the own base", call = function() return requestStarBaseForAttack("p6", false, false) end,
     result = true, sent = "/proto_gs_api/star_base/attack/preview player_id=p6", shell = "clear slow;ready"},
}
for _, row in ipairs(slow) do
    if row.before then row.before() end
    local result, sent, calls = exchange(row.call)
    expect(row.name, result, sent, calls, row)
end

-- Game control: each function reaches its shell call and returns nothing.
local control = {
    {"gameShutdown", {}, "shutdown"},
    {"gameStartListenInput", {}, "listen"},
    {"gameUpdate", {0.25}, "update 0.25"},
    {"gameUpdate", {0 / 0}, ""},
    {"gameUpdate", {math.huge}, ""},
    {"game_saveProfile", {}, "save"},
    {"game_setCanReceiveDownloadSize", {true}, "download true"},
    {"game_setCanReceiveDownloadSize", {false}, "download false"},
    {"game_updateCorporationChatRoomAddress", {}, "chat"},
}
for i, row in ipairs(control) do
    local count = select("#", _G[row[1]](unpack(row[2])))
    check(count == 0, row[1] .. " returns " .. count .. " values")
    local calls = shell()
    check(calls == row[3], "control row " .. i .. ": shell '" .. calls .. "'")
end
check(requestSpaceStarBase("ignored") == true, "the space switch answers true")
check(shell() == "space", "the space switch reaches the shell")

-- Each generator is a value of its own.
local first, second = createGameRandom(), createGameRandom()
check(type(first) == "userdata" and getmetatable(first) == GameRandom, "a generator")
check(rawequal(first, second) == false, "two generators")
first, second = nil, nil
collectgarbage()

check(game_getDeviceSpecificExtension() == ".pvr", "the texture extension")
local durations = {{"1d12h", 36}, {nil, 168}, {"59m", 0}, {"2w", 336}, {"", 0}}
for _, row in ipairs(durations) do
    setVideoDisableDuration(row[1])
    local hours = game_getVideoDisableDurationHours()
    check(hours == row[2], "video disable duration " .. tostring(row[1]) .. ": " .. tostring(hours))
end

-- Without the shell: control does nothing, the space switch is refused, requests still go out.
removeShell()
for _, row in ipairs(control) do
    _G[row[1]](unpack(row[2]))
end
check(requestSpaceStarBase("ignored") == false, "no space switch without the shell")
result, sent, calls = exchange(function() return requestGuestStarBase("p9") end)
expect("request without the shell", result, sent, calls,
       {result = true, sent = "/proto_gs_api/star_base/guest/enter player_id=p9", shell = ""})
