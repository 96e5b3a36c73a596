-- Script actions: built piece by piece and queued through the protocol's one path.
local action = createProtocolAction("script_action")
assert(action:addParamInt("count", 7))
assert(action:addParamBool("flag", true))
assert(action:addParamString("text", "hello"))
assert(action:go() == true)

-- Six parameters fit; a seventh is refused and the six still go.
local full = createProtocolAction("full")
for i = 1, 6 do assert(full:addParamInt("p" .. i, i)) end
assert(full:addParamInt("p7", 7) == false)
assert(full:go() == true)

-- A text of 40 bytes does not fit a parameter: the whole action is refused.
local refused = createProtocolAction("refused")
assert(refused:addParamString("text", string.rep("x", 40)))
assert(refused:go() == false)

-- While actions are disabled a script action is dropped, and queued again once enabled.
protocol_disableActions(true)
assert(createProtocolAction("dropped"):go() == true)
protocol_disableActions(false)
assert(createProtocolAction("after"):go() == true)
