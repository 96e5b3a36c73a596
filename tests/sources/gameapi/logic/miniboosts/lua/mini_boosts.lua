-- The mini boosts as the scripts reach them: config reads, a purchase and its end.
local steal = MiniBoost.mbpResourceSteal

function beforeAndAfterBuying(now)
    assert(MiniBoostsHelper:config_getBoostDuration(steal, 0) == 2)
    assert(MiniBoostsHelper:config_getBoostValue(steal, 0) == 15) -- level 1, the first entry
    assert(MiniBoostsHelper:getBoostPrice(steal, 0) == 30)
    assert(MiniBoostsHelper:getBoostValue(steal, 0) == 0)
    assert(MiniBoostsHelper:getBoostEndTimestamp(steal, 0) == 0)
    MiniBoostsHelper:onBuy(steal, 0)
    assert(MiniBoostsHelper:getBoostValue(steal, 0) == 15)
    assert(MiniBoostsHelper:getBoostEndTimestamp(steal, 0) == now + 7200)
    -- Another target is another boost.
    assert(MiniBoostsHelper:getBoostValue(steal, 1) == 0)
end

function afterTheEnd()
    assert(MiniBoostsHelper:getBoostValue(steal, 0) == 0)
    assert(MiniBoostsHelper:getBoostEndTimestamp(steal, 0) == 0)
end
