// The star base's resources over its storages, its crystals and experience, and the purchases of
// crystals and resources.
#include "sources/gameapi/logic/starbase/star_base.h"

#include "native/core/assert.h"
#include "native/core/log.h"
#include "sources/gameapi/logic/buildings/building_kinds.h"
#include "sources/gameapi/logic/events/game_api_event_handler.h"
#include "sources/gameapi/logic/resources/resources.h"
#include "sources/gameapi/protocol/protocol.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace gameAPI {

namespace {

// getStorages walks these four building types and no others, so a new kind of storage building
// must be named here before its contents count in capacity, free space or payments.
bool isStorageType(int type) {
    return type == Building::btHeadquarters || type == Building::btTitanStorage ||
           type == Building::btEnergyStorage || type == Building::btSpaceHeadquarters;
}

bool validResource(int resourceType) {
    return resourceType >= 0 && resourceType < resources::numResourceTypes;
}

// Sums over storages are made in 64 bits and cut to the int range here: two storages of
// 2,000,000,000 each give 2,147,483,647 instead of wrapping to a negative number.
int capToInt(int64_t value) {
    return int(std::clamp<int64_t>(value, INT_MIN, INT_MAX));
}

// Whole units a storage can take (storing) or give (spending).
int64_t roomOf(BaseStorage* storage, int resourceType, bool storing) {
    // A negative free space reads as 0, so one overfull storage does not lower the room the others
    // offer.
    if (storing) return std::max(storage->getFreeSpace(resourceType), 0);
    // The cast drops the fraction: a storage holding 7.9 can give 7, and one holding 0.9 can give
    // nothing.
    return std::max<int64_t>(int64_t(storage->getResource(resourceType)), 0);
}

} // namespace

// Fills storages with the built storages (level above 0) that can hold the resource, and tells
// whether there are any. The list is emptied first, so the caller's earlier entries are gone even
// when the resource type is refused.
bool StarBase::getStorages(int resourceType, StorageList& storages, bool withResourceOnly,
                           bool withFreeSpaceOnly) {
    storages.clear();
    if (!KIV_REPORT_MSG(validResource(resourceType), "resourceType < numResourceTypes")) return false;
    for (int type = 0; type < Building::numBuildingTypes; ++type) {
        if (!isStorageType(type)) continue;
        for (Building* building : mBuildings[type]) {
            BaseStorage* storage = building->getStorage();
            if (!KIV_REPORT(storage)) continue;
            if (storage->getLevel() == 0 || !storage->canStoreResource(resourceType)) continue;
            if (withFreeSpaceOnly && storage->getFreeSpace(resourceType) < 1) continue;
            // An amount above zero is enough here, so a storage holding 0.4 is listed although
            // roomOf gives 0 for it; moveResource has to cope with such entries.
            if (withResourceOnly && !(storage->getResource(resourceType) > 0.0)) continue;
            if (KIV_REPORT(storages.canAdd())) storages.add(storage);
        }
    }
    return !storages.empty();
}

// Storing needs storages with at least one free unit, spending needs storages that hold something.
bool StarBase::getStoragesFor(bool forStoring, int resourceType, StorageList& storages) {
    return forStoring ? getStorages(resourceType, storages, false, true)
                      : getStorages(resourceType, storages, true, false);
}

int StarBase::getResource(int resourceType) const {
    if (!KIV_REPORT_MSG(validResource(resourceType), "resourceType < numResourceTypes")) return 0;
    // This is the running total that moveResource keeps in step with the storages; the storages
    // themselves are not asked.
    return mResources[resourceType];
}

int StarBase::getResourceCapacity(int resourceType) {
    if (!KIV_REPORT_MSG(validResource(resourceType), "resourceType < numResourceTypes")) return 0;
    StorageList storages;
    getStorages(resourceType, storages, false, false);
    int64_t sum = 0;
    for (BaseStorage* storage : storages) {
        if (!storage->canStoreResource(resourceType)) continue;
        // The headquarters states its antimatter capacity through a getter of its own; for other
        // resources it answers with getCapacity() like the rest.
        const bool hq =
            resourceType == resources::rtAntimatter && storage->getBuildingType() == Building::btHeadquarters;
        sum += std::max(hq ? storage->getAntimatterCapacity() : storage->getCapacity(), 0);
    }
    return capToInt(sum);
}

int StarBase::getFreeSpaceForResource(int resourceType) {
    if (!KIV_REPORT_MSG(validResource(resourceType), "resourceType < numResourceTypes")) return 0;
    StorageList storages;
    // The answer can be ignored: with no storage found the list is empty and the sum stays 0.
    getStoragesFor(true, resourceType, storages);
    int64_t sum = 0;
    for (BaseStorage* storage : storages)
        sum += roomOf(storage, resourceType, true);
    return capToInt(sum);
}

bool StarBase::hasEnoughResource(int resourceType, int count) const {
    KIV_REPORT(count >= 0);
    // Developer mode comes before the checks, so there even a negative count or an unknown
    // resource type is answered with true.
    if (mMode == modeDeveloper) return true;
    if (count < 0 || !validResource(resourceType)) return false;
    return mResources[resourceType] >= count;
}

// Spreads count over the storages in even shares, never more than one takes or gives; answers
// the amount moved.
bool StarBase::moveResource(int resourceType, int count, bool storing) {
    StorageList storages;
    // False means that no storage qualified or, when spending, that they hold too little. Storing
    // succeeds as soon as one storage has room, even if not all fits: 100 units into room for 60
    // stores 60, drops 40 and returns true. Callers that need the whole count stored must check
    // the free space first.
    if (!getStoragesFor(storing, resourceType, storages)) return false;
    if (!storing) {
        // Only whole units count: two storages holding 0.6 each can give 0, not 1.
        int64_t held = 0;
        for (BaseStorage* storage : storages)
            held += roomOf(storage, resourceType, false);
        if (held < count) return false; // the storages cannot give it all: nothing is taken
    }
    int64_t remaining = count;
    // Each pass gives every listed storage the same share, bounded by the tightest one. Storing
    // 100 into rooms of 10, 50 and 70: the first share is min(33, 10) = 10, which fills the first
    // storage and leaves 70; the next is min(35, 40) = 35 for the other two. They end with 10, 45
    // and 45.
    while (remaining > 0 && !storages.empty()) {
        int64_t least = INT64_MAX;
        for (BaseStorage* storage : storages)
            least = std::min(least, roomOf(storage, resourceType, storing));
        int64_t share = std::min<int64_t>(remaining / int64_t(storages.size()), least);
        // The share is 0 when fewer units remain than storages, or when a storage holds only a
        // fraction. Offering all that remains keeps the loop moving: 2 units over 3 storages go to
        // the first one that has room for both.
        if (share == 0) share = remaining;
        for (uint32_t i = 0; i < storages.size() && remaining > 0;) {
            BaseStorage* storage = storages[i];
            const int64_t amount = std::min({share, remaining, roomOf(storage, resourceType, storing)});
            storage->addResource(resourceType, storing ? double(amount) : -double(amount));
            remaining -= amount;
            // A storage that is full, or emptied when spending, leaves the list, so later shares
            // are divided among those still able to take part. The index stays where it is after a
            // removal because another entry now stands there.
            if (roomOf(storage, resourceType, storing) < 1)
                storages.remove(i, false);
            else
                ++i;
        }
    }
    const int64_t moved = int64_t(count) - remaining;
    // The total changes by what was really moved, not by count, so it follows the storages when
    // only part was stored.
    mResources[resourceType] = capToInt(int64_t(mResources[resourceType]) + (storing ? moved : -moved));
    return true;
}

bool StarBase::storeResource(int resourceType, int count) {
    if (!KIV_REPORT(count > 0) ||
        !KIV_REPORT_MSG(validResource(resourceType), "resourceType < numResourceTypes"))
        return false;
    return moveResource(resourceType, count, true);
}

bool StarBase::takeResource(int resourceType, int count) {
    if (!KIV_REPORT(count > 0) ||
        !KIV_REPORT_MSG(validResource(resourceType), "resourceType < numResourceTypes"))
        return false;
    // The total must cover the count, and moveResource then checks the storages' whole units as
    // well; if either falls short, nothing is taken.
    if (!KIV_REPORT(mResources[resourceType] >= count)) return false;
    return moveResource(resourceType, count, false);
}

// The sign of count picks storing or taking. A count of 0 returns false, and so does INT_MIN,
// whose negation does not fit an int. Past the canChange() check the handler is told even when
// nothing was moved.
bool StarBase::addResource(int resourceType, int count) {
    if (mMode == modeDeveloper) return true;
    if (!KIV_REPORT(canChange())) return false;
    bool result = false;
    if (count > 0)
        result = storeResource(resourceType, count);
    else if (count < 0 && count != INT_MIN)
        result = takeResource(resourceType, -count);
    if (mEventHandler) mEventHandler->onChangeResourcesCount();
    return result;
}

bool StarBase::spendResource(int resourceType, int count) {
    if (mMode == modeDeveloper) return true;
    if (!KIV_REPORT(count >= 0)) return false;
    // Spending 0 succeeds without reaching addResource, so no handler is called.
    return count == 0 || addResource(resourceType, -count);
}

bool StarBase::creditResource(int resourceType, int count) {
    if (mMode == modeDeveloper) return true;
    if (!KIV_REPORT(count >= 0)) return false;
    // Unlike spending, crediting 0 goes through addResource: it returns false, yet the handler is
    // told.
    return addResource(resourceType, count);
}

// Takes the resource part, then the crystals, and asks stands() after each step whether the
// purchase is still valid. It returns true only if both parts went through; otherwise it gives
// back what was taken, as long as the base is still there.
bool StarBase::payInstantPrice(const InstantPrice& price, const std::function<bool()>& stands) {
    // Each payment's handler may release the base or take what was priced: then nothing more is
    // paid, and what was paid goes back with its reason.
    const BaseObject::Watch watch(nullptr);
    // A taken of 0 or less means the price has no resource part; tookResource then stays false,
    // and nothing is returned for it later.
    const bool tookResource = price.taken > 0 && spendResource(price.resource, price.taken);
    if (!watch.holds()) return false;
    if ((tookResource || price.taken <= 0) && stands()) {
        // A price of 0 crystals runs through spendCrystals only with chargeNoCrystals set, which
        // tells the handler of a change of 0. A negative price skips the charge.
        const bool charge = price.crystals > 0 || (price.crystals == 0 && price.chargeNoCrystals);
        const bool tookCrystals = charge && spendCrystals(std::max(price.crystals, 0), price.reason);
        if (!watch.holds()) return false;
        if ((tookCrystals || !charge) && stands()) return true;
        if (tookCrystals && price.crystals > 0) {
            creditCrystals(price.crystals, price.reason);
            if (!watch.holds()) return false;
        }
    }
    if (tookResource) creditResource(price.resource, price.taken);
    return false;
}

int StarBase::getCrystals() const {
    return mPlayerInfo.getCrystals();
}

bool StarBase::hasEnoughCrystals(int count) const {
    KIV_REPORT(count >= 0);
    if (mMode == modeDeveloper) return true;
    return count >= 0 && mPlayerInfo.getCrystals() >= count;
}

// Takes gains and, as negative counts, spendings. The new balance is worked out in 64 bits and
// must lie between 0 and INT_MAX, or nothing changes; this is also what refuses spending more than
// the player has.
bool StarBase::addCrystals(int count, const char* reason) {
    if (mMode == modeDeveloper) return true;
    KIV_REPORT(reason && strlen(reason) > 0);
    if (!KIV_REPORT(canAddCrystals())) return false;
    const int64_t newCrystals = int64_t(mPlayerInfo.getCrystals()) + count;
    if (!KIV_REPORT(newCrystals >= 0) || !KIV_REPORT(newCrystals <= INT_MAX)) return false;
    mPlayerInfo.setCrystals(int(newCrystals));
    // The balance is set before the call, so the handler reads the new value. The handler may
    // release the base, so no member is touched after it.
    if (mEventHandler) mEventHandler->onCrystalsChange(count, reason);
    return true;
}

bool StarBase::spendCrystals(int count, const char* reason) {
    if (mMode == modeDeveloper) return true;
    if (!KIV_REPORT(count >= 0)) return false;
    return addCrystals(-count, reason);
}

bool StarBase::creditCrystals(int count, const char* reason) {
    if (mMode == modeDeveloper) return true;
    if (!KIV_REPORT(count >= 0)) return false;
    return addCrystals(count, reason);
}

int StarBase::getExp() const {
    return mPlayerInfo.getExp();
}

int StarBase::getRank() const {
    return mPlayerInfo.getRank();
}

int StarBase::getTrophies() const {
    return mPlayerInfo.getTrophies();
}

int StarBase::getExpForRankUp() const {
    const int expPerRank = resources::getExpPerRank();
    KIV_REPORT(expPerRank > 0);
    // The cost of a rank grows with the rank: at 100 per rank, leaving rank 3 takes 300.
    return capToInt(int64_t(expPerRank) * mPlayerInfo.getRank());
}

bool StarBase::addExp(int exp) {
    if (mMode == modeDeveloper) return true;
    if (!KIV_REPORT(canChange()) || !KIV_REPORT(exp >= 0)) return false;
    const int oldExp = mPlayerInfo.getExp();
    const int oldRank = mPlayerInfo.getRank();
    int64_t total = int64_t(oldExp) + exp;
    int64_t rank = oldRank;
    const int64_t expPerRank = resources::getExpPerRank();
    KIV_REPORT(expPerRank > 0);
    // With a step of 0 the condition would hold on every turn and drive the rank to INT_MAX, so
    // the loop runs only for a positive step. At 100 per rank, rank 2 with 150 exp gaining 400 has
    // 550: 200 buys rank 3, 300 buys rank 4, and 50 stays as progress.
    if (expPerRank >= 1)
        while (total >= expPerRank * rank && rank < INT_MAX) {
            total -= expPerRank * rank;
            ++rank;
        }
    // Checked before either value is written, so a refusal leaves both exp and rank as they were.
    if (!KIV_REPORT(total <= INT_MAX)) return false;
    if (total != oldExp) mPlayerInfo.setExp(int(total));
    if (rank != oldRank) mPlayerInfo.setRank(int(rank));
    if (mEventHandler) {
        // The rank's handler may release the base.
        const BaseObject::Watch watch(nullptr);
        if (rank != oldRank) mEventHandler->onRankChanged();
        // The exp has already been added by now, so a base released by the handler still counts as
        // success.
        if (!watch.holds()) return true;
        if (total != oldExp) mEventHandler->onExpChanged();
    }
    return true;
}

bool StarBase::addExpForTime(int seconds) {
    if (seconds <= 0) return false;
    // The gain is the square root of the time, cut to a whole number: 3600 seconds give 60, 10
    // seconds give 3.
    return addExp(int(std::sqrt(double(seconds))));
}

bool StarBase::buyCrystals(int crystals, const char* transactionId, const char* purchaseItem) {
    KIV_REPORT(crystals > 0 && transactionId && purchaseItem);
    if (crystals < 1) return false;
    // Repeats the conditions of addCrystals, because the action is sent before the credit and a
    // credit refused afterwards could not call it back.
    const bool fits = mMode == modeDeveloper ||
                      (canAddCrystals() && int64_t(mPlayerInfo.getCrystals()) + crystals <= INT_MAX);
    if (!KIV_REPORT_MSG(fits, "the bought crystals can be added")) return false;
    // Queued before the credit: its handler may release the base, which sends what is queued and
    // takes nothing more, and with it what the names may point into.
    protocol::starBaseAction(protocol::sbaBuyCrystals,
                             {{"count", int32_t(crystals)},
                              {"transaction_id", transactionId ? transactionId : ""},
                              {"purchase_key", purchaseItem ? purchaseItem : ""}});
    creditCrystals(crystals, "buy crystals");
    return true;
}

// Checks the state, the input and the crystals, but not the room in the storages; buyResource
// checks that separately.
bool StarBase::canBuyResource(int resourceType, int count) const {
    if (!canChange() || !validResource(resourceType) || count <= 0) return false;
    const int price = resources::getCrystalsForResources(resourceType, count);
    return price > 0 && mPlayerInfo.getCrystals() >= price;
}

bool StarBase::buyResource(int resourceType, int count) {
    const bool can = canBuyResource(resourceType, count);
    if (!KIV_REPORT(can)) return false;
    // Nothing is paid for an amount the storages cannot take.
    if (!KIV_REPORT(getFreeSpaceForResource(resourceType) >= count)) return false;
    const char* reason = resourceType == resources::rtTitan    ? "buy titan"
                         : resourceType == resources::rtEnergy ? "buy energy"
                                                               : "buy resource";
    const int price = resources::getCrystalsForResources(resourceType, count);
    // The payment's or the storing's handler may release the base: then nothing more is done or sent.
    const BaseObject::Watch watch(nullptr);
    if (!spendCrystals(price, reason) || !watch.holds()) return false;
    // Outside a held call the payment's handler may have filled the storages (a purchase of its
    // own): what no longer fits is not bought, and the price goes back.
    if (getFreeSpaceForResource(resourceType) < count || !creditResource(resourceType, count)) {
        KIV_LOG_WARNING("The bought resource no longer fits the storages: the price goes back\n");
        if (watch.holds()) creditCrystals(price, reason);
        return false;
    }
    // The credit's own handler may have released the base as well; the action and the mission
    // progress below need it alive.
    if (!watch.holds()) return false;
    protocol::starBaseAction(protocol::sbaResourceBuyV2,
                             {{"resource_type", int32_t(resources::typeToProto(resourceType))},
                              {"resource_count", int32_t(count)},
                              {"crystals_count", int32_t(price)}});
    if (resourceType == resources::rtTitan || resourceType == resources::rtEnergy) {
        EventMissions::Event event;
        // The purchase belongs to no building, so the type is set to the end value, which is not
        // an index of a building type.
        event.buildingType = Building::numBuildingTypes;
        event.amount = count;
        mEventMissions.updateProgress(resourceType == resources::rtTitan ? 5 : 6, event);
    }
    return true;
}

int StarBase::getShopItemResourceCount(const char* name) {
    const int type = resources::getShopItemResourceType(name);
    const int size = resources::getShopItemSize(name);
    if (size < 0 || !validResource(type)) return -1;
    // The item's size is a percentage of the capacity, multiplied before dividing to keep
    // precision: size 10 of a capacity of 25,005 gives 2,500. With only 1,200 free, the result is
    // 1,200.
    const int64_t amount = int64_t(size) * getResourceCapacity(type) / 100;
    return capToInt(std::min<int64_t>(amount, getFreeSpaceForResource(type)));
}

int StarBase::getShopItemCrystalCost(const char* name) {
    // The cost is that of the amount after the cut to the free space, so it falls as the storages
    // fill up.
    return resources::getCrystalsForResources(resources::getShopItemResourceType(name),
                                              getShopItemResourceCount(name));
}

bool StarBase::canBuyResource(const char* name) {
    return canBuyResource(resources::getShopItemResourceType(name), getShopItemResourceCount(name));
}

bool StarBase::buyResource(const char* name) {
    // The amount is worked out anew at the time of purchase. An unknown item gives -1 and full
    // storages give 0, and canBuyResource refuses both.
    return buyResource(resources::getShopItemResourceType(name), getShopItemResourceCount(name));
}

} // namespace gameAPI
