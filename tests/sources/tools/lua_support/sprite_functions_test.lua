-- Sprite, template and layer functions driven from a script, in two phases around one run of the
-- vary queues. The fixture gives a material "fx", a frame storage of it (the global storage) and
-- collects the failures of check() in the global failures.
failures = {}
local function check(ok, what)
    if not ok then failures[#failures + 1] = what end
end
-- Whether a script value still reaches a live sprite.
local function alive(sprite) return sprite:getLayer() ~= nil end

local layers = {
    {toGameLayer(250), 1250},
    {toGameLayer(-2000), -1000},
    {toGameLayer(0), 1000},
    {toGameLayer(2147483647), 2147484647}, -- no clamping, no overflow
    {maxGameLayer(), 6000},
    {getVaryGameEffectsQueue(), 12},
}
for i, row in ipairs(layers) do
    check(row[1] == row[2], "layer row " .. i .. ": " .. tostring(row[1]))
end

-- Game sprites over sprites without effects: the function, the sprite's kind, whether the sprite
-- is alive after one run of the queues (a looping animation never finishes: the game sprite that
-- waits for it stays).
local made = {
    {"GameSprite_createFromAnimSprite", "anim", false},
    {"GameSprite_createFromAnimSpriteAndWaitFinish", "anim", true},
    {"GameSprite_createFromExternallyManagedAnimSprite", "anim", true},
    {"GameSprite_createFromExternallyManagedSprite", "plain", true},
}
local ended = {}
function phase1()
    for i, row in ipairs(made) do
        local sprite = row[2] == "anim" and createAnimSprite(storage, 3, Vec2(10, 20)) or
                       tools_createSprite("fx", 3, Vec2(10, 20))
        check(sprite ~= nil, row[1] .. " has a sprite")
        local g = _G[row[1]](sprite)
        check(g ~= nil and getmetatable(g) == GameSprite, row[1] .. " gives a GameSprite")
        check(getGameSpriteAddress(g) > 0, row[1] .. " has an address")
        check(_G[row[1]](nil) == nil, row[1] .. " refuses nil")
        -- the sprite belongs to the game sprite (or its owner) now: scripts may not destroy it
        tools_destroySprite(sprite)
        check(alive(sprite), row[1] .. ": tools_destroySprite leaves an owned sprite")
        ended[i] = sprite
    end
    -- an animated game sprite over a plain sprite is refused; the sprite stays the script's
    plain = tools_createSprite("fx", 3, Vec2(0, 0))
    check(GameSprite_createFromAnimSprite(plain) == nil, "a plain sprite is no animated sprite")
    check(GameSprite_createFromExternallyManagedUpdatableAnimSprite(plain, false) == nil,
          "a plain sprite is no animated sprite to update")
    updatable = createAnimSprite(storage, 3, Vec2(0, 0))
    check(GameSprite_createFromExternallyManagedUpdatableAnimSprite(updatable, false) ~= nil,
          "an external animated sprite is updated")
    check(getGameSpriteAddress(nil) == 0, "nil has no address")

    -- templates
    check(getmetatable(createGameSpriteTemplate("fx_t", 2)) == GameSpriteTemplate, "a template")
    check(createGameSpriteTemplate("fx_t", 2) == nil, "a name in use")
    check(createGameSpriteTemplate("", 2) == nil, "an empty name")
    check(createGameSpriteTemplate(nil, 2) == nil, "no name")
    local particles = createGameSpriteTemplateForParticle("fx_p", 1)
    check(particles ~= nil, "a particle template")
    particles:addMaterial(Material:get("fx"))
    particles:addAffector(createAlphaAffector(0, 100, 0, 1))
    particle = particles:obtain()
    check(particle ~= nil, "a particle")
    effect = createGameSpriteTemplate("fx_e", 2)
    effect:addMaterial(Material:get("fx"))
    effect:addAffector(createAlphaAffector(0, 100, 0, 1))
    effectSprite = effect:obtain()
    removeAllParticles()
    check(particle:getSprite() == nil, "removeAllParticles ends the particles")
    check(effectSprite:getSprite() ~= nil, "removeAllParticles leaves the effects queue")

    -- sprites
    local s = tools_createSprite("fx", 4, Vec2(1, 2))
    check(s ~= nil and s:getLayer() == 4, "tools_createSprite on its layer")
    check(s:getPosition().x == 1 and s:getPosition().y == 2, "tools_createSprite at its position")
    tools_destroySprite(s)
    check(not alive(s), "tools_destroySprite ends a free sprite")
    tools_destroySprite(nil)
    check(tools_createSprite("fx_missing", 4, Vec2(0, 0)) == nil, "a missing material")
    check(tools_createSprite(nil, 4, Vec2(0, 0)) == nil, "no material name")
    check(createAnimSprite(-1, 1, Vec2(0, 0)) == nil, "no frame storage")
    local a = createAnimSprite(storage, 7, Vec2(0, 0))
    check(a ~= nil and getmetatable(a) == AnimSprite and a:getLayer() == 7, "createAnimSprite")
    tools_destroySprite(a)
    check(tools_createTextSprite(nil, 0, 1, Vec2(0, 0), 0, "font", 12, 0, 0, 0, false) == nil, "no text")
    adjustSpriteColor(nil, 1, 1, 1)
end

-- Frame groups over the materials fx_f1 .. fx_f4: arguments, frames in the storage (0: none
-- made), a part of the error text ("" for none).
local groups = {
    {{"fx_f%d", 1, 3, false}, 3, ""},
    {{"fx_f%d", 1, 3, true}, 5, ""},
    {{"fx_f%d", -5, 2, false}, 2, ""},
    {{"fx_f%02d", 1, 3, false}, 0, "name 'fx_f01'"},
    {{"fx_f%d", 1, -1, false}, 4, "Couldn't find material with name 'fx_f5'"},
    {{"fx_f%d", 2, 1000, true}, 5, "'fx_f5'"},
    {{"fx_f%d", 5, 9, false}, 0, "numFrames is zero"},
    {{"fx_f%s", 1, 3, false}, 0, "no frame name format"},
    {{"fx_f%d%d", 1, 3, false}, 0, "no frame name format"},
    {{"fx_f%n", 1, 3, false}, 0, "no frame name format"},
    {{"fx_f%123d", 1, 3, false}, 0, "no frame name format"},
    {{nil, 1, 3, false}, 0, ""},
}
function frameGroups()
    for i, row in ipairs(groups) do
        local args = row[1]
        local id = createAnimFramesGroup(args[1], args[2], args[3], args[4])
        local text = getCreateAnimFramesGroupError()
        if row[2] == 0 then
            check(id == -1, "group row " .. i .. " makes no storage")
        else
            local sprite = id >= 0 and createAnimSprite(id, 1, Vec2(0, 0))
            check(sprite and sprite:getNumFrames() == row[2], "group row " .. i .. " frames")
            if sprite then tools_destroySprite(sprite) end
            if id >= 0 then AnimSprite:removeFramesStorage(id) end
        end
        if row[3] == "" then
            check(text == "", "group row " .. i .. " has no error: " .. text)
        else
            check(text:find(row[3], 1, true) ~= nil, "group row " .. i .. " error: " .. text)
        end
    end
end

function phase2()
    for i, row in ipairs(made) do
        check(alive(ended[i]) == row[3], row[1] .. ": the sprite after one run of the queues")
    end
    check(alive(plain), "a refused sprite stays the script's")
    tools_destroySprite(plain)
end
