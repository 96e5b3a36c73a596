-- The match logs as scripts see them. The own player is "me"; the attack list's answer holds "m1"
-- (every field set, two reward modules and a box), "m2" (the own player defends: dropped) and
-- "m3" (time 500).
MatchLogsTest = {calls = 0}
function MatchLogsTest.onLoaded()
    MatchLogsTest.calls = MatchLogsTest.calls + 1
    MatchLogsTest.numAtCall = MatchLogsHelper:getNum(0)
end

assert(MatchLogsHelper:makeMatchLogsRequest("attacks", "MatchLogsTest", "onLoaded") == false)
assert(MatchLogsHelper:makeMatchLogsRequest("attack", "MatchLogsTest", "onLoaded") == true)
assert(MatchLogsHelper:makeMatchLogsRequest("attack", "MatchLogsTest", "onLoaded") == false) -- pending
assert(MatchLogsHelper:getNum(0) == 0 and MatchLogsHelper:getLog(0, 0) == nil)

function checkAttackList()
    -- One call, made once the list was in place.
    assert(MatchLogsTest.calls == 1 and MatchLogsTest.numAtCall == 2)
    assert(MatchLogsHelper:getNum(0) == 2 and MatchLogsHelper:getNum(1) == 0)
    assert(MatchLogsHelper:getLastLogIndex(0) == 1 and MatchLogsHelper:getLastLogIndex(1) == -1)
    assert(MatchLogsHelper:getNumNewLogs(0) == 1)
    assert(MatchLogsHelper:getLog(0, 1):getMatchId() == "m3")
    assert(MatchLogsHelper:makeMatchLogsRequest("attack", "MatchLogsTest", "onLoaded") == false) -- loaded

    local log = MatchLogsHelper:getLog(0, 0)
    assert(log:isValid() and not log:isDeleted() and log:isRevenge() and log:isAttackerWin())
    assert(log:getMatchId() == "m1" and log:getTime() == 300 and log:getStartTime() == 290)
    assert(log:isNew())
    log:resetIsNew()
    assert(not log:isNew() and MatchLogsHelper:getNumNewLogs(0) == 0)
    assert(log:sharingCountdown() == 45)
    assert(log:setSharingCountdown(10) == 0)
    assert(log:sharingCountdown() == 10)
    assert(log:getNumStars() == 2 and log:getNumTrophies() == -7 and log:getDestroyedPersent() == 55)

    -- Both sides.
    assert(log:getAttackerPlayerID() == "me" and log:getDefenserPlayerID() == "p1")
    assert(log:getAttackerInfoPtr():getName() == "a me")
    assert(log:getAttackerPlayerName() == "a me" and log:getDefenserPlayerName() == "d p1")
    assert(log:getAttackerPlayerGoldNick() == true and log:getDefenserPlayerGoldNick() == false)
    assert(log:getAttackerPlayerRank() == 9 and log:getDefenserPlayerRank() == 1)
    -- The ratings are the sides' rank records, owned by the log; a side without one reads zeros.
    local rating = log:getAttackerPlayerRating()
    assert(rating:getRank() == 7 and rating:getMedals() == 1500 and rating:isNickGold())
    assert(log:getAttackerPlayerRating():getMedals() == 1500)
    local defender = log:getDefenserPlayerRating()
    assert(defender:getRank() == 0 and defender:getMedals() == 0 and not defender:isNickGold())
    -- The trophies are the rank record's medals, not the player record's trophies.
    assert(log:getAttackerPlayerTrophies() == 1500 and log:getDefenserPlayerTrophies() == 0)
    assert(log:getAttackerCorpID() == "c1" and log:getAttackerCorpName() == "Corp One")
    assert(log:getDefenserCorpID() == "c2" and log:getDefenserCorpName() == "Corp Two")
    assert(log:getAttackerCorpCrystals() == 70)
    assert(MatchLogsHelper:getLog(0, 1):getAttackerCorpCrystals() == -1)

    -- Armies, technologies, heroes and loot; a bad group gives the type count.
    assert(log:getNumSpawnedUnitGroups() == 1 and log:getSpawnedUnitType(0) == 2)
    assert(log:getSpawnedUnitCount(0) == 12 and log:getSpawnedUnitLevel(0) == 3)
    assert(log:getSpawnedUnitType(1) == 10)
    assert(log:getNumSavedUnitGroups() == 1 and log:getSavedUnitType(0) == 1)
    assert(log:getSavedUnitCount(0) == 4 and log:getSavedUnitLevel(0) == 2)
    assert(log:getNumUsedTechGroups() == 1 and log:getUsedTechType(0) == 2)
    assert(log:getUsedTechCount(0) == 1 and log:getUsedTechLevel(0) == 5)
    assert(log:getNumUsedHeroes() == 1 and log:getUsedHeroType(0) == 2)
    assert(log:getUsedHeroLevel(0) == 7 and log:getUsedHeroTimestamp(0) == 33)
    assert(log:getGrabResources(2) == 250 and log:getGrabResources(0) == 0 and log:getGrabResources(3) == 0)
    assert(log:getTechsRecreationCostByResource(1) == 90)

    -- Rewards.
    assert(log:getNumRewardModules() == 2 and log:getNumRewardLockedBoxes() == 1)
    local buggy = log:getRewardModule(0)
    assert(buggy:getUID() == 41 and buggy:getType() == Module.tUnitBuggy and buggy:getTier() == Module.tRare)
    assert(log:getRewardModule(1):getType() == Module.tTowerPlasma)
    assert(log:getRewardModule(2) == nil)
    local box = log:getRewardLockedBox(0)
    assert(box ~= nil and log:getRewardLockedBox(1) == nil)

    -- Recreation: the prices; outside an attack nothing can be recreated.
    assert(log:getUnitsRecreationCostCrystals() == 20)
    assert(log:getUnitsRecreationCostCrystalsWithoutDiscount() == 25)
    assert(log:getUnitsRecreationCostResourceCount() == 500 and log:getUnitsRecreationTime() == 600)
    assert(log:isCanRecreateUnits() and log:isSpaceBaseDetected() and log:getNeedShowAds())
    assert(not log:canRecreateUnitsForCorporationCrystals() and not log:canRecreateUnitsForCrystals())
    assert(not log:canRecreateUnitsForResource())
    assert(MatchLog:getInfo_unitsRecreationCrystalsDiscountPercent() == 15)

    held, heldModule, heldRating = log, buggy, rating
    return true
end

function afterRelease()
    -- The star base and its logs are gone.
    assert(held:getMatchId() == nil and heldModule:getUID() == nil)
    assert(select("#", heldRating:getMedals()) == 0)
    assert(MatchLogsHelper:getNum(0) == 0 and MatchLogsHelper:getLog(0, 0) == nil)
    assert(MatchLogsHelper:getLastLogIndex(0) == -1 and MatchLogsHelper:getNumNewLogs(0) == 0)
    assert(MatchLogsHelper:makeMatchLogsRequest("attack", "MatchLogsTest", "onLoaded") == false)
    return true
end
