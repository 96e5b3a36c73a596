-- The popup queue from a script. Failures are collected in the global failures.
failures = {}
local function check(ok, what)
    if not ok then failures[#failures + 1] = what end
end

local function doc(value)
    local d = plist_createNewDict()
    d:addInt("v", value)
    return d
end

-- The queue as "key=v key=v ...", "-" for an entry without a document.
local function shown()
    local parts = {}
    for i = 0, popupQueue_size() - 1 do
        local info = popupQueue_infoAt(i)
        parts[#parts + 1] = popupQueue_keyAt(i) .. "=" .. (info:isValid() and tostring(info:getElem("v"):getInt()) or "-")
    end
    return table.concat(parts, " ")
end

local x, y, z = doc(1), doc(2), doc(3)
local steps = {
    {"append", function() popupQueue_add("a", x) end, "a=1"},
    {"append another", function() popupQueue_add("b", y) end, "a=1 b=2"},
    {"a known key keeps its place", function() popupQueue_add("a", z) end, "a=3 b=2"},
    {"the entry's own document under its key", function() popupQueue_add("a", popupQueue_infoAt(0)) end, "a=3 b=2"},
    {"a nil key", function() popupQueue_add(nil, x) end, "a=3 b=2"},
    {"a nil document", function() popupQueue_add("c", nil) end, "a=3 b=2 c=-"},
    {"remove the first", function() popupQueue_remove("a") end, "b=2 c=-"},
    {"remove an unknown key", function() popupQueue_remove("zz") end, "b=2 c=-"},
    {"remove a nil key", function() popupQueue_remove(nil) end, "b=2 c=-"},
}
for _, step in ipairs(steps) do
    local count = select("#", step[2]())
    check(count == 0, step[1] .. ": " .. count .. " values returned")
    local now = shown()
    check(now == step[3], step[1] .. ": '" .. now .. "'")
end

-- Out of range: the empty text and an invalid element.
for _, index in ipairs({2, 5, -1, 2 ^ 53}) do
    check(popupQueue_keyAt(index) == "", "key at " .. index)
    local info = popupQueue_infoAt(index)
    check(info ~= nil and info:isValid() == false, "info at " .. index)
end
check(popupQueue_size() == 2, "size " .. popupQueue_size())

-- The script's trees stay the script's: changing or clearing them leaves the queue alone, and an
-- entry's document that goes with its entry reads as invalid.
y:addInt("v", 20)
y:clear()
check(shown() == "b=2 c=-", "after the script's tree changed and went: '" .. shown() .. "'")
local held = popupQueue_infoAt(0)
popupQueue_remove("b")
check(held:isValid() == false, "a removed entry's document reads as invalid")
check(shown() == "c=-", "after the removal: '" .. shown() .. "'")
