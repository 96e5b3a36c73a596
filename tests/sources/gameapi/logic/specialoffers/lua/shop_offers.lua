-- The shop campaign as the scripts list it: two items in the build's order.
local shop = SpecialOffersShopHelper
assert(shop:isValid() == true)
assert(shop:getRemainTime() == 100)
assert(shop:getItemsNum() == 2)

assert(shop:getItemName(0) == "crys500")
assert(shop:getItemCrystals(0) == 700)
assert(shop:getItemHeroCards(0) == 5)
assert(shop:getItemModulesNum(0) == 1)
assert(shop:getItemModulesType(0, 0) == "towers")
assert(shop:getItemModulesAmount(0, 0) == 2)
assert(shop:getItemArtifactsNum(0) == 1)
assert(shop:getItemArtifactsType(0, 0) == "shield")
assert(shop:getItemArtifactsAmount(0, 0) == 1)
assert(shop:getItemVisualOldCrystals(0) == 400)
assert(shop:getItemVisualBestValue(0) == true)

assert(shop:getItemName(1) == "crys2500")
assert(shop:getItemCrystals(1) == 3000)
assert(shop:getItemVisualCrystalsIndex(1) == 3)
assert(shop:getItemVisualBestValue(1) == false)

-- Past the last item: the empty item.
assert(shop:getItemName(2) == "")
assert(shop:getItemCrystals(-1) == 0)
