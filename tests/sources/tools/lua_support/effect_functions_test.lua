-- Effect functions driven from a script. The fixture gives a material "fx" (8 x 4), the map with
-- its script objects, and collects the failures of check() in the global failures.
failures = {}
local function check(ok, what)
    if not ok then failures[#failures + 1] = what end
end
local function near(a, b) return math.abs(a - b) < 1e-4 end
-- Whether the script's value still reaches a live affector.
local function alive(affector)
    local copy = affector:clone()
    if copy then destroyAffector(copy) end
    return copy ~= nil
end

-- A game sprite over a fresh sprite centred at (0, 0).
local function target()
    local sprite = Sprite:create(Material:get("fx"), 1)
    sprite:setPosFromCenter(Vec2(0, 0))
    return GameSprite_createFromSprite(sprite), sprite
end

-- A map object on a positive draw order: a largest offset added to it leaves the range.
local layered = createGameObject("fx_layered")
check(layered:getGamePosition():getZ() > 0, "the layered object's draw order " .. layered:getGamePosition():getZ())

-- Each row: the function, its arguments, the steps (dt) to run on a game sprite and what the
-- sprite must show afterwards.
local made = {
    {"createAlphaAffector", {0, 1, 0, 1}, {0, 0.5}, function(s) return near(s:getAlpha(), 0.5) end},
    {"createAlphaAffector", {0, 1, 0, 1}, {0, 1}, function(s) return near(s:getAlpha(), 1) end},
    -- the script passes alpha B first: alpha = (A - B) sin(0) + (A - B) = 0.6 at the start
    {"createAlphaAffectorSineStyle", {0, 2, 0.2, 0.8, 3}, {0}, function(s) return near(s:getAlpha(), 0.6) end},
    {"createRotateAffector", {0, 1, 10, 30}, {0, 0.5}, function(s) return near(s:getAngle(), 20) end},
    {"createScaleAffector", {0, 1, Vec2(1, 1), Vec2(3, 5)}, {0, 0.5},
     function(s) local v = s:getScale1() return near(v, 2) end},
    {"createPositionAffector", {0, 1, Vec2(0, 0), Vec2(10, 20)}, {0, 0.5},
     function(s) local c = s:getCenter() return near(c.x, 5) and near(c.y, 10) end},
    {"createSetColorAffector", {0, 0x80102030}, {0}, function(s) return s:getColorARGB() == 0x80102030 end},
    {"createSetVisibleAffector", {0, false}, {0}, function(s) return not s:isVisible() end},
    {"createSetVisibleAffector", {1, false}, {0}, function(s) return s:isVisible() end},
    {"createUpdateLayerAffector", {0, 1, 5}, {0}, function(s) return s:getLayer() == 1005 end},
    {"createVelocityAffector", {0, 1, Vec2(10, 0), Vec2(0, 0), 0, 1, false}, {0, 0.5},
     function(s) return near(s:getCenter().x, 5) end},
    {"createRandomProportionScaleAffector", {0, 1, 0.5, 1.5, 2}, {0},
     function(s) local v = s:getScale1() return v >= 0.5 and v <= 1.5 end},
    {"createRandomScaleAffector", {0, 1, Vec2(2, 2), Vec2(2, 2), Vec2(1, 1)}, {0},
     function(s) return near(s:getScale1(), 2) end},
    -- layer sums past the draw order's range stop at its ends
    {"createFollowSpriteLayerAffector", {0, 1, Sprite:create(Material:get("fx"), 1000), 2147483647}, {0},
     function(s) return s:getLayer() == 2147483647 end},
    {"createFollowSpriteLayerAffector", {0, 1, Sprite:create(Material:get("fx"), -1000), -2147483648}, {0},
     function(s) return s:getLayer() == -2147483648 end},
    {"createFollowLayerAffector", {0, 1, layered, 2147483647}, {0}, function(s) return s:getLayer() == 2147483647 end},
    {"createFollowPositionAndLayerAffector", {0, 1, layered, Vec2(0, 0), 2147483647}, {0},
     function(s) return s:getLayer() == 2147483647 end},
}
for i, row in ipairs(made) do
    local name = row[1] .. " row " .. i
    local affector = _G[row[1]](unpack(row[2]))
    check(affector ~= nil and getmetatable(affector) == GameSpriteAffector, name .. " gives a GameSpriteAffector")
    if affector then
        local g, s = target()
        for _, dt in ipairs(row[3]) do affector:update(g, dt) end
        check(row[4](s), name .. " shows its values")
        destroyAffector(affector)
    end
end

-- Sound effects are sound affectors; the fixture releases the script's references.
soundAffectors = {}
for _, name in ipairs({"createSpeedAffector", "createVolumeAffector"}) do
    local affector = _G[name](0, 1, 0.5, 1)
    check(affector ~= nil and getmetatable(affector) == GameSoundAffector, name .. " gives a GameSoundAffector")
    soundAffectors[#soundAffectors + 1] = affector
end

-- Arguments the effects refuse: nil, never a broken effect.
local recipe = GameSpriteTemplate_create("fx_recipe", 1)
local object = createGameObject("fx_target")
local loose = createAlphaAffector(0, 1, 0, 1)
local sprite = Sprite:create(Material:get("fx"), 1)
local refused = {
    {"createEmitterAffector", {0, 1, nil, 0.1, 0, 0}},
    {"createEmitterAffector", {0, 1, recipe, 0, 0, 0}},
    {"createEmitterAffector", {0, 1, recipe, -1, 0, 0}},
    {"createRectEmitterAffector", {0, 1, recipe, 0, 0, Vec2(0, 0), Vec2(1, 1), 0, 0, 0, 0}},
    {"createFollowedSpriteEmitterAffector", {0, 1, recipe, 0, 0, 0, 0, 1}},
    {"createFollowedRectEmitterAffector", {0, 1, recipe, 0.1, 0, Vec2(0, 0), Vec2(1, 1), 0, nil, 0, 1}},
    {"createFollowedRectEmitterAffector", {0, 1, recipe, 0, 0, Vec2(0, 0), Vec2(1, 1), 0, object, 0, 1}},
    {"createFollowLayerAffector", {0, 1, nil, 0}},
    {"createFollowPositionAffector", {0, 1, nil, Vec2(0, 0)}},
    -- an object of another class is no map object
    {"createFollowPositionAffector", {0, 1, sprite, Vec2(0, 0)}},
    {"createFollowPositionAndLayerAffector", {0, 1, nil, Vec2(0, 0), 2}},
    {"createFollowShadeAffector", {0, 1, nil, Vec2(1, 1), object, Vec2(0, 0)}},
    {"createFollowSpriteAffector", {0, 1, nil, Vec2(0, 0)}},
    {"createFollowSpriteAffectorWithRotate", {0, 1, nil, Vec2(0, 0)}},
    {"createFollowSpriteLayerAffector", {0, 1, nil, 0}},
    {"createGrenadeTrajectoryAffector", {0, 1, 5, object, Vec2(0, 0), nil, Vec2(0, 0)}},
    {"createAdvancedRocketTrajectoryAffector", {0, 1, 45, nil, Vec2(0, 0), object, Vec2(0, 0)}},
    {"createMultiRocketTrajectoryAffector", {0, 1, 5, object, Vec2(0, 0), nil, Vec2(0, 0)}},
    {"createMoveFromObjectToObjectAffector", {0, 1, nil, Vec2(0, 0), nil, Vec2(0, 0)}},
    {"createMoveFromObjectToObjectWithAccelAffector", {0, 1, object, Vec2(0, 0), nil, Vec2(0, 0)}},
    {"createStretchSpriteBetweenPointsWithOverlapAffector",
     {0, 1, nil, Vec2(0, 0), Vec2(0, 0), object, Vec2(0, 0), Vec2(0, 0)}},
    {"createSequenceAffector", {0, loose, 1, loose}},
    {"createLoopAnotherAffector", {1, 0, 0, loose}},
    {"createLoopAnotherAffector", {1, 1, 0, nil}},
    -- a negative interval would start a copy on every frame
    {"createLoopAnotherAffector", {1, -1, 0.5, loose}},
    -- times that are no numbers would run the effect for ever
    {"createAlphaAffector", {0, 0 / 0, 0, 1}},
    {"createAlphaAffector", {0 / 0, 1, 0, 1}},
    {"createEmitterAffector", {0, 0 / 0, recipe, 0.1, 0, 0}},
    {"createRotateAffector", {0, 1 / 0, 0, 1}},
    {"createSetColorAffector", {0 / 0, 0}},
    {"createLoopAnotherAffector", {0 / 0, 1, 0, loose}},
    {"createSequenceAffector", {0 / 0, loose, 1, nil}},
    {"createSpeedAffector", {0, 0 / 0, 0.5, 1}},
    {"createVolumeAffector", {0, 1 / 0, 0.5, 1}},
}
for i, row in ipairs(refused) do
    check(_G[row[1]](unpack(row[2])) == nil, row[1] .. " refused row " .. i)
end
check(alive(loose), "a refused composite leaves its affector with the script")

-- Accepted forms of the same functions.
local accepted = {
    {"createEmitterAffector", {0, 1, recipe, 0.1, -1, 0}},
    -- a layer spread of -1 counts as 0
    {"createRectEmitterAffector", {0, 1, recipe, 0.1, 0, Vec2(0, 0), Vec2(1, 1), 0, -1, 0, 0}},
    {"createFollowedSpriteEmitterAffector", {0, 1, recipe, 0.1, 0, 0, 0, 1}},
    {"createFollowedRectEmitterAffector", {0, 1, recipe, 0.1, 0, Vec2(0, 0), Vec2(1, 1), 0, object, 0, 1}},
    {"createFollowLayerAffector", {0, 1, object, 0}},
    {"createFollowPositionAffector", {0, 1, object, Vec2(0, 0)}},
    {"createFollowSpriteAffector", {0, 1, sprite, Vec2(0, 0)}},
    {"createFollowSpriteLayerAffector", {0, 1, sprite, 1}},
    {"createGrenadeTrajectoryAffector", {0, 1, 5, object, Vec2(0, 0), object, Vec2(0, 0)}},
    {"createStretchSpriteBetweenSpritesAffector", {0, 1, sprite, Vec2(0, 0), nil, Vec2(1, 0)}},
    {"createStretchSpriteBetweenObjectAndSpritesAffector", {0, 1, object, Vec2(0, 0), sprite, Vec2(0, 0)}},
    {"createLoopAnotherAffector", {1, 0.5, 0, createAlphaAffector(0, 1, 0, 1)}},
    {"createSequenceAffector", {0, createAlphaAffector(0, 1, 0, 1), 1, nil}},
}
for i, row in ipairs(accepted) do
    local affector = _G[row[1]](unpack(row[2]))
    check(affector ~= nil, row[1] .. " accepted row " .. i)
    if affector then destroyAffector(affector) end
end

-- An affector that an owner holds is the owner's to destroy.
local inner = createAlphaAffector(0, 1, 0, 1)
local sequence = createSequenceAffector(0, inner, 0, nil)
destroyAffector(inner)
check(alive(inner), "destroyAffector leaves a composite's affector")
check(createSequenceAffector(0, inner, 0, nil) == nil, "an affector joins one composite only")
destroyAffector(sequence)
check(not alive(inner), "the composite took its affector with it")

local g = target()
local running = createAlphaAffector(0, 5, 0, 1)
g:addAffector(running)
destroyAffector(running)
check(alive(running), "destroyAffector leaves a game sprite's affector")
local free = createAlphaAffector(0, 5, 0, 1)
destroyAffector(free)
check(not alive(free), "destroyAffector ends a free affector")
destroyAffector(nil)

-- setTimeToFinishAffector: the end moves to max(time, start) + seconds.
local retimed = {
    -- range, time run before, seconds, steps after, alpha expected (fade 0 -> 1)
    {{0, 2}, 1, 3, {0}, 0.25},          -- (0, 4) at t = 1
    {{3, 4}, 1, 2, {3}, 0.5},           -- (3, 5) at t = 4: re-timed from its start
    {{0, 2}, 1, 0, {0.01}, 1},          -- 0 seconds: finishes at the next update
}
for i, row in ipairs(retimed) do
    local g, s = target()
    local a = createAlphaAffector(row[1][1], row[1][2], 0, 1)
    a:update(g, row[2])
    check(setTimeToFinishAffector(a, row[3]) == true, "setTimeToFinishAffector row " .. i)
    local goesOn
    for _, dt in ipairs(row[4]) do goesOn = a:update(g, dt) end
    check(near(s:getAlpha(), row[5]), "setTimeToFinishAffector row " .. i .. " alpha " .. s:getAlpha())
    if row[3] == 0 then check(goesOn == false, "a range re-timed to 0 seconds ends") end
    destroyAffector(a)
end
local visible = createSetVisibleAffector(1, true)
check(setTimeToFinishAffector(visible, 1) == false, "a set-value affector has no range")
local seq = createSequenceAffector(1, nil, 1, nil)
check(setTimeToFinishAffector(seq, 1) == false, "a sequence has no range")
check(setTimeToFinishAffector(nil, 1) == false, "nil has no range")
local fade = createAlphaAffector(0, 1, 0, 1)
check(setTimeToFinishAffector(fade, 0 / 0) == false, "NaN seconds are no time")
for _, a in ipairs({visible, seq, fade, loose}) do destroyAffector(a) end
