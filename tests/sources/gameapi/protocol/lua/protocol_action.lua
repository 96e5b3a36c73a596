-- Script actions: built piece by piece and queued through the protocol's one path. The methods give
-- scripts nothing back; what was queued is read natively.
local action = createProtocolAction("script_action")
action:addParamInt("count", 7)
action:addParamBool("flag", true)
action:addParamString("text", "hello")
action:go()

-- Six parameters fit; a seventh is refused and the six still go.
local full = createProtocolAction("full")
for i = 1, 6 do full:addParamInt("p" .. i, i) end
assert(select("#", full:addParamInt("p7", 7)) == 0)
full:go()

-- A text of 40 bytes does not fit a parameter: the whole action is refused.
local refused = createProtocolAction("refused")
assert(select("#", refused:addParamString("text", string.rep("x", 40))) == 0)
assert(select("#", refused:go()) == 0)

-- While actions are disabled a script action is dropped, and queued again once enabled.
protocol_disableActions(true)
createProtocolAction("dropped"):go()
protocol_disableActions(false)
createProtocolAction("after"):go()
