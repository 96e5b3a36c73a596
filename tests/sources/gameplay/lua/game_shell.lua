-- The program's advisor offer as the game shell hands it to the scripts.
local offer = game_getOfferForAdvisor()
assert(type(offer) == "userdata")
assert(getmetatable(offer) == OfferForAdvisor)
assert(offer:isEnabled() == true)
assert(offer:getMinePercent() == 40)
assert(offer:getOnScreenTime() == 15)
assert(offer:getResoucesPercent() == 0)
-- The countdown the profile gave: the mine kind waits, the others are due.
assert(offer:isActive(OfferForAdvisor.oatMine) == false)
assert(offer:isActive(OfferForAdvisor.oatUnits) == true)
-- Every call reaches the same object.
game_getOfferForAdvisor():setNeedShow(OfferForAdvisor.oatResouces)
assert(offer:getNeedShow() == OfferForAdvisor.oatResouces)
-- Dropping the script's references leaves the object alive.
offer = nil
collectgarbage()
assert(game_getOfferForAdvisor():getNeedShow() == OfferForAdvisor.oatResouces)
