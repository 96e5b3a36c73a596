-- The offer classes as the scripts see them.
assert(SpecialOffers.SOT_MONETIZER == 3 and SpecialOffers.SOT_END == 7)
assert(SpecialOffers.PT_FREE_GIFT == 3 and SpecialOffers.DBT_RAMADAN == 1)
assert(SpecialOffers.fatWithForceVideo == 2 and SpecialOffers.satCrystalsJeckpotAdd == 14)
assert(SpecialOffers.numSyncActionTypes == 19 and SpecialOffers.satHeroCardsAdd == nil)
assert(MiniBoost.mbpUnitRecreation == 6 and MiniBoost.numMiniBoostParamTypes == 7)

assert(monetizer:getOfferName() == "partner")
assert(monetizer:isOfferActive() == true)
assert(monetizer:getOfferTimeLeft() == 1200)
assert(monetizer:getMonetizerCrystalsReward() == 250)
assert(monetizer:getPurchaseType() == SpecialOffers.PT_END)
monetizer:setPlayerSee()
assert(monetizer:isPlayerSee() == true)

assert(MiniBoostsHelper:getBoostValue(MiniBoost.mbpResourceSteal, 0) == 0)
assert(MiniBoostsHelper:config_getMinHQLevel() == 1)
assert(SpecialOffersShopHelper:isValid() == false)
assert(SpecialOffersShopHelper:getItemsNum() == 0)
