/*
 * Runs a building that researches technology levels, produces charges for resources and stores
 * them within a capacity taken from its level. Levels and research are left to mResearch, which
 * works by the table kTechRules; the store and the production queue are handled here. An order is
 * checked against the base's resources, put into the queue, sent as a star base action and then
 * paid; taking one out sends its own action and gives a refund. Prices and places follow the
 * base-wide level from getTechCurrentLevel, not necessarily this building's own. Event handlers
 * may release the building in the middle of an order, so Watch is asked before members are touched
 * again.
 */
#include "sources/gameapi/logic/buildings/military/tech_center.h"

#include "native/common/config.h"
#include "native/core/assert.h"
#include "native/core/kept_records.h"
#include "native/core/log.h"
#include "proto/builds.pb.h"
#include "sources/gameapi/logic/buildings/military/production_queue.h"
#include "sources/gameapi/logic/buildings/store.h"
#include "sources/gameapi/logic/processes/production_tech_process.h"
#include "sources/gameapi/logic/processes/upgrade_tech_process.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/logic/technology/techs.h"
#include "sources/gameapi/protocol/protocol.h"

#include <algorithm>
#include <utility>

namespace gameAPI {

namespace {

// This function and techTime turn calls on the base into plain functions whose addresses fit into
// the rules table. Without a base the answer is 0.
int techCost(StarBase* starBase, int type, int level) {
    return starBase ? starBase->getTechResearchCost(type, level) : 0;
}
int techTime(StarBase* starBase, int type, int level) {
    return starBase ? starBase->getTechResearchTime(type, level) : 0;
}

// Entries go to ResearchRules by position. Two neighbours of the same type, such as the start and
// cancel actions or two of the texts, can be swapped without a compile error, and research would
// then send or report the wrong one.
const ResearchRules kTechRules = {
    techs::numTechTypes,
    Process::UpgradeTech,
    &techs::getInfo_techMaxLevel,
    &techs::getInfo_researcher,
    &techs::getInfo_researcherLevel,
    &techCost,
    &techs::getInfo_researchCostResource,
    &techTime,
    &techs::typeToProto,
    "technology_type",
    protocol::sbaTechnologyResearchStart,
    protocol::sbaTechnologyResearchCancel,
    protocol::sbaTechnologyResearchFinishNow,
    protocol::sbaTechnologyResearchInstantly,
    &GameAPIEventHandler::onTechUpgradeStarted,
    false,
    "finish tech upgrade",
    "tech upgrade instantly",
    "!\"Unknown tech type!\"",
    "techType < techs::numTechTypes",
    "techType < numTechTypes && can",
    "!mUpgradeTechProcess",
    "mUpgradeTechProcess",
    "isTechUpgrading()",
    "upgradeTechProcess && mUpgradeTechProcess == upgradeTechProcess",
};

// Conditions spelled out as report text. They are not tied to the code they describe, so a changed
// check needs its string changed by hand.
constexpr const char* kNoTechQueue = "mProductionTechProcess";
constexpr const char* kNoTechQueueNonZero = "mProductionTechProcess != 0";
constexpr const char* kTechStoreCheck = "techType < numTechTypes && count >= 0";
constexpr const char* kTechStoreIndex = "index >= 0 && index < mStoredTechs.size()";

// Both ends are tested because a type can come from a loaded record or from a caller. Several
// functions below rely on this before they use the type.
bool isTechType(int techType) {
    return techType >= 0 && techType < techs::numTechTypes;
}

// The level is used directly as the index in the list, so level 0 reads the first element. A
// negative level skips the lookup, since the cast would turn -1 into 4294967295. An invalid result
// is reported here once, and callers test isValid() again to pick their fallback.
plist::Elem facilityLevel(int level) {
    plist::Elem params;
    if (level >= 0)
        params = config::get(config::getIndexByName("tech_facility"))
                     .getElement("tech_facility")
                     .getElementAt(uint32_t(level));
    KIV_REPORT_MSG(params.isValid(), "params.isValid()");
    return params;
}

} // namespace

// mResearch gets the pointer to this building while the building is still being constructed;
// init() waits for the body, when the members exist. Derived classes pass through here too, so
// they start with btTechCenter as well.
TechCenter::TechCenter(uint32_t uid, StarBase* starBase)
    : Building(uid, starBase), mResearch(this, kTechRules) {
    mResearch.init(btTechCenter);
}

void TechCenter::onEnd() {
    mResearch.end();
    // The member is cleared before the process is destroyed, so code that runs during the
    // destruction finds no queue instead of one that is half gone.
    Process::destroy(std::exchange(mProductionTechProcess, nullptr));
    Building::onEnd();
}

Process* TechCenter::processOf() const {
    return mProductionTechProcess;
}

// hasDrone() and droneUID() branch on the same condition, so both speak of the same drone: the
// research's while one runs, otherwise the building's. A change to one must be made to the other.
bool TechCenter::hasDrone() const {
    return mResearch.isUpgrading() ? mResearch.hasDrone() : Building::hasDrone();
}

int TechCenter::droneUID() const {
    return mResearch.isUpgrading() ? mResearch.droneUID() : Building::droneUID();
}

// A refusal by Building::load is the one thing that fails the load. Bad levels, stored entries,
// queue or research are logged, and the result is still true.
bool TechCenter::load(const game_logic::builds::Build& info) {
    if (!Building::load(info)) return false;
    RefusedRecords refusedLevels;
    const game_logic::technology::TechnologyLevel* firstLevel = nullptr;
    for (const auto& record : info.technology_levels()) {
        const int type = techs::typeFromProto(record.type());
        // A level too large for int becomes -1 instead of a wrapped number: 3000000000 would
        // otherwise turn into -1294967296.
        const int level = record.level() <= uint32_t(INT32_MAX) ? int(record.level()) : -1;
        if (!mResearch.loadLevel(type, level, btTechCenter) && refusedLevels.refuse()) firstLevel = &record;
    }
    // With a base, tellsRefused() decides whether the line is written; without one there is nobody
    // to ask and it is written. firstLevel points into info, which is still alive here.
    if (refusedLevels &&
        (!mStarBase || mStarBase->tellsRefused("technology levels skipped", refusedLevels.count())))
        KIV_LOG_ERROR("gameAPI::TechCenter::load: technology level %u of type %d skipped (building %u, %d "
                      "levels skipped)\n",
                      firstLevel->level(), int(firstLevel->type()), getUID(), refusedLevels.count());
    if (mStarBase && mStarBase->getMode() == StarBase::modeOwn) {
        RefusedRecords refusedStored;
        int firstStored = 0;
        for (const auto& stored : info.technologies()) {
            const int type = techs::typeFromProto(stored.type());
            // The store holds at most INT32_MAX of a kind: a larger count fills it.
            const int count = int(std::min<uint32_t>(stored.count(), INT32_MAX));
            // Type and count are tested before addTechToStore(), whose own check would raise a
            // report for a bad record. The refusal is counted last, when one of the earlier tests
            // has failed.
            if ((!isTechType(type) || count < 1 || !addTechToStore(type, count)) && refusedStored.refuse())
                firstStored = int(stored.type());
        }
        if (refusedStored && mStarBase->tellsRefused("stored technologies skipped", refusedStored.count()))
            KIV_LOG_ERROR("gameAPI::TechCenter::load: stored technology %d skipped (building %u, %d entries "
                          "skipped)\n",
                          firstStored, getUID(), refusedStored.count());
        // The queue is created even if the record has no production process. Its load() then gets
        // null for that message but still receives the whole record.
        auto* queue =
            static_cast<ProductionTechProcess*>(Process::create(Process::ProductionTech, mStarBase, this));
        const bool res = queue && queue->load(info.has_production_technology_process()
                                                  ? &info.production_technology_process()
                                                  : nullptr,
                                              info);
        // Both branches keep the queue; a failure adds a log line. If the process could not be
        // created the member stays null, and addTechToProduction() tries again with the first
        // order.
        if (res) {
            mProductionTechProcess = queue;
        } else {
            // What the queue took stays; it keeps running as far as it was read.
            KIV_LOG_ERROR("gameAPI::TechCenter::load: production queue partly read (building %u)\n",
                          getUID());
            mProductionTechProcess = queue;
        }
        if (info.has_research_technology_process()) {
            auto* research =
                static_cast<UpgradeTechProcess*>(Process::create(Process::UpgradeTech, mStarBase, this));
            // The order matters: the type is read after a successful load, and its range is
            // checked before mResearch is asked whether it has that type.
            const bool loaded = research && research->load(info.research_technology_process()) &&
                                isTechType(research->getTechType()) &&
                                mResearch.hasType(research->getTechType());
            if (!KIV_REPORT_MSG(loaded, "res")) {
                KIV_LOG_ERROR("gameAPI::TechCenter::load: research process skipped (building %u)\n",
                              getUID());
                // Nothing else refers to the refused process yet, so it has to be destroyed here.
                // An accepted one is handed to mResearch.
                Process::destroy(research);
            } else {
                mResearch.adopt(research);
            }
        }
    }
    // The capacity may come after the store because addTechToStore() does not look at it. A record
    // holding more than the capacity is therefore loaded whole, and the free space turns negative.
    updateCapacity();
    return true;
}

// The building's own parameters are refreshed first, then the research and the capacity that
// depend on the level.
void TechCenter::updateLevelParams() {
    Building::updateLevelParams();
    mResearch.updateLevels();
    updateCapacity();
}

int TechCenter::getTechCurrentLevel(int techType, StarBase* starBase) {
    if (!KIV_REPORT(starBase)) return 0;
    // An unknown type is looked up as if the ground centre researched it, which keeps it away from
    // the techs table; hasType() below has the last word on it.
    const int researcher = isTechType(techType) ? techs::getInfo_researcher(techType, 0) : int(btTechCenter);
    Building* building = starBase->getBuildingOfTypeOrNull(researcher);
    // The fallback applies to technologies of the ground centre. One with a different researcher
    // gets level 0 when that building is absent, even if the base has a ground centre.
    if (!building && researcher == btTechCenter)
        building = starBase->getBuildingOfTypeOrNull(btSpaceTechCenter);
    TechCenter* center = building ? building->getTechCenter() : nullptr;
    if (!center || !center->mResearch.hasType(techType)) return 0;
    return center->getTechLevel(techType);
}

bool TechCenter::onUpgradeTechProcessFinished(Process* upgradeTechProcess) {
    return mResearch.onProcessFinished(upgradeTechProcess);
}

// Store.

bool TechCenter::addTechToStore(int techType, int count) {
    if (!KIV_REPORT_MSG(isTechType(techType) && count > 0, "techType < numTechTypes && count > 0"))
        return false;
    // Free space is not tested here. A caller bound by the capacity asks canAddTechToStore()
    // first.
    return addToStore<StoredTech, &StoredTech::techType>(mStoredTechs, techType, count, 16);
}

bool TechCenter::removeTechFromStore(int techType, int count) {
    // A negative count or an unknown type is reported, while a count of 0 is refused quietly.
    // hasTechInStore() has the same rule, so asking for 0 charges gives false even if the type is
    // stored.
    if (!KIV_REPORT_MSG(isTechType(techType) && count >= 0, kTechStoreCheck) || count <= 0) return false;
    return takeFromStore<StoredTech, &StoredTech::techType>(mStoredTechs, techType, count,
                                                            "mStoredTechs[i].count >= count");
}

bool TechCenter::hasTechInStore(int techType, int count) const {
    if (!KIV_REPORT_MSG(isTechType(techType) && count >= 0, kTechStoreCheck) || count <= 0) return false;
    return storeHolds<StoredTech, &StoredTech::techType>(mStoredTechs, techType, count);
}

// The level is looked up at every call, so finished research can change the places taken by
// charges that are already stored.
int TechCenter::placesOf(int techType) {
    return techs::getInfo_placesCount(techType, getTechCurrentLevel(techType, mStarBase));
}

bool TechCenter::canAddTechToStore(int techType, int count) {
    // The product is taken in 64 bits so that a huge count cannot wrap and seem to fit. With 6
    // places free and 2 per charge, 3 charges need 6 and fit, while 4 need 8 and do not.
    return int64_t(getTotalFreeSpace()) >= int64_t(count) * placesOf(techType);
}

int TechCenter::getStoredTechIndex(int techType) const {
    // The result of this report is not used: the search runs for an unknown type too.
    KIV_REPORT(techType < techs::numTechTypes);
    return findInStore<StoredTech, &StoredTech::techType>(mStoredTechs, techType);
}

int TechCenter::getStoredTechType(int index) const {
    return storeField(mStoredTechs, index, &StoredTech::techType, techs::numTechTypes, kTechStoreIndex);
}

int TechCenter::getStoredTechCount(int index) const {
    return storeField(mStoredTechs, index, &StoredTech::count, techs::numTechTypes, kTechStoreIndex);
}

int TechCenter::getStoredTechsSpaceSize() {
    int64_t used = 0;
    for (const StoredTech& entry : mStoredTechs)
        used += int64_t(entry.count) * placesOf(entry.techType);
    // The 64-bit sum is limited to the int range, so a very full store reads as INT32_MAX instead
    // of wrapping to a negative size that would look like free space.
    return int(std::clamp<int64_t>(used, 0, INT32_MAX));
}

int TechCenter::getInfo_capacity(int level) {
    const plist::Elem params = facilityLevel(level);
    const plist::Elem attr = params.getElement("capacity");
    // A missing level has been reported by facilityLevel() already, so it returns quietly; a level
    // without the attribute gets its own report. Both give 1.
    if (!params.isValid()) return 1;
    if (!KIV_REPORT_MSG(attr.isValid(), "speedAttr.isValid()")) return 1;
    return attr.getInt(1);
}

// Production times are divided by this value, so the fallback 1.0 leaves them as they are.
float TechCenter::getInfo_productionSpeedCoef(int level) {
    const plist::Elem params = facilityLevel(level);
    const plist::Elem attr = params.getElement("speed");
    if (!params.isValid()) return 1.0f;
    if (!KIV_REPORT_MSG(attr.isValid(), "speedAttr.isValid()")) return 1.0f;
    return attr.getFloat(1.0f);
}

// Production.

bool TechCenter::canAddTechToProduction(int techType, int count) {
    if (!KIV_REPORT_MSG(isTechType(techType) && count > 0, "techType < numTechTypes && count > 0") ||
        !mStarBase)
        return false;
    // A technology at level 0 cannot be produced. Room in the queue or the store is not tested
    // here; addToQueue() finds out how much of the order it can take.
    const int level = getTechCurrentLevel(techType, mStarBase);
    if (level <= 0) return false;
    // The price is computed in 64 bits and refused above INT32_MAX before the cast: 3000000
    // charges at 1000 cost 3000000000, which int cannot hold. This bound also lets
    // addTechToProduction() multiply in int, as it charges for no more than was ordered.
    const int64_t price = int64_t(count) * mStarBase->getTechProductionCost(techType, level);
    return price <= INT32_MAX &&
           mStarBase->hasEnoughResource(techs::getInfo_prodCostResource(techType, level), int(price));
}

bool TechCenter::addTechToProduction(int techType, int count) {
    // Checked before anything is created, so an order that cannot be paid leaves no empty process
    // behind.
    if (!canAddTechToProduction(techType, count)) return false;
    // The drones' and the resources' handlers may release the base or remove the building.
    const Watch watch(this);
    // A queue that ended has cleared the member, so the next order creates a new one.
    if (!mProductionTechProcess) {
        Process* process = createOwnProcess(Process::ProductionTech, watch);
        // The building may be gone by now; storing the process into the member without this test
        // could write to freed memory.
        if (!watch.holds()) return false;
        mProductionTechProcess = static_cast<ProductionTechProcess*>(process);
    }
    if (!KIV_REPORT(mProductionTechProcess)) return false;
    const int techLevel = getTechCurrentLevel(techType, mStarBase);
    if (!KIV_REPORT(techLevel > 0)) return false;
    // The drones' handler may have spent what the order costs.
    if (!canAddTechToProduction(techType, count)) return false;
    // A full queue takes part of the order: what it took is what is charged, sent and told.
    int added = 0;
    if (!mProductionTechProcess->addToQueue(techType, count, &added)) return false;
    protocol::starBaseAction(
        protocol::sbaTechnologyProductionAdd,
        {protocol::Param("technology_type", techs::typeToProto(techType)), protocol::Param("value", added)});
    // Checked above with nothing spent since under the hold: a refusal is a fault.
    const bool paid = mStarBase->spendResource(techs::getInfo_prodCostResource(techType, techLevel),
                                               added * mStarBase->getTechProductionCost(techType, techLevel));
    KIV_REPORT_MSG(paid, "the checked order is paid");
    // The order is placed and paid at this point, so the result is true even if the building is
    // gone; just the event is dropped.
    if (!watch.holds()) return true;
    if (GameAPIEventHandler* handler = mStarBase->getEventHandler())
        handler->onTechAddedToProduction(getUID(), techType, added);
    return true;
}

bool TechCenter::removeTechFromProduction(int techType, int count) {
    if (!KIV_REPORT(mProductionTechProcess) || !mStarBase) return false;
    // The queue tells how many it really took out. The action and the refund use that number, not
    // the requested count.
    int removed = 0;
    if (!mProductionTechProcess->removeFromQueue(techType, count, &removed)) return false;
    protocol::starBaseAction(protocol::sbaTechnologyProductionRemove,
                             {protocol::Param("technology_type", techs::typeToProto(techType)),
                              protocol::Param("value", removed)});
    const int level = getTechCurrentLevel(techType, mStarBase);
    const int64_t refund = int64_t(removed) * mStarBase->getTechProductionCost(techType, level);
    // The refund is capped at INT32_MAX to fit the int parameter. Its handlers may remove the
    // building, so no member is touched after this call.
    mStarBase->creditResource(techs::getInfo_prodCostResource(techType, level),
                              int(std::min<int64_t>(refund, INT32_MAX)));
    return true;
}

bool TechCenter::cancelTechProduction() {
    if (!KIV_REPORT(mProductionTechProcess)) return false;
    bool res = true;
    int type = 0, count = 0;
    // Each refund's handler may release the base or remove the building: the loop stops there.
    const Watch watch(this);
    // The first group is taken out whole at each turn until none is left: groups of 5 and 2 take
    // two turns. The pointer is tested every time because the queue clears it when it ends.
    while (res && mProductionTechProcess && mProductionTechProcess->getQueueSize() > 0 &&
           mProductionTechProcess->getItemAt(0, type, count)) {
        res = removeTechFromProduction(type, count);
        // This must come before the loop condition, which reads members of a building that may no
        // longer exist.
        if (!watch.holds()) return true;
    }
    return KIV_REPORT(res);
}

bool TechCenter::speedUpTechProduction(int seconds) {
    return production_queue::speedUp(this, mProductionTechProcess, seconds,
                                     protocol::sbaTechnologyProductionForce);
}

bool TechCenter::finishProduction() {
    return production_queue::finish(this, mProductionTechProcess, protocol::sbaTechnologyProductionFinishNow);
}

bool TechCenter::dev_finishProduction() {
    // The base is tested for null before its mode is asked. After that the edit takes the same
    // path as the player's finish, including the action it sends.
    if (!KIV_REPORT_MSG(mStarBase && mStarBase->isDeveloper(), "getStarBase()->isDeveloper()")) return false;
    return finishProduction();
}

// An existing process is not enough: load() creates one on the own base even with nothing to
// produce, so the queue itself is asked.
bool TechCenter::hasProduction() const {
    return mProductionTechProcess && mProductionTechProcess->hasProduction();
}

// Having no queue is normal here and in startProduction(), so both return without a report.
void TechCenter::recalcProductionTime() {
    if (mProductionTechProcess) mProductionTechProcess->recalcProductionTime();
}

void TechCenter::startProduction() {
    if (mProductionTechProcess) mProductionTechProcess->startProduction();
}

// clang-format off
int TechCenter::getProductionNumTechGroups() const { return production_queue::numGroups(mProductionTechProcess); }
int TechCenter::getProductionTechType(int i) const { return production_queue::groupType(mProductionTechProcess, i, techs::numTechTypes, kNoTechQueue); }
int TechCenter::getProductionTechCount(int i) const { return production_queue::groupCount(mProductionTechProcess, i, kNoTechQueue); }
int TechCenter::getProductionTechCountMax(int i) const { return production_queue::groupCountMax(mProductionTechProcess, i, kNoTechQueue); }
int TechCenter::getProductionTechGroupRemainedTime(int i) const { return production_queue::groupRemainedTime(mProductionTechProcess, i, kNoTechQueue); }
int TechCenter::getProductionCurrentTechType() const { return production_queue::currentType(mProductionTechProcess, techs::numTechTypes, kNoTechQueue); }
int TechCenter::getProductionCurrentTechRemainedTime() const { return production_queue::currentRemainedTime(mProductionTechProcess, kNoTechQueue); }
int TechCenter::getProductionCurrentTechPercent() const { return production_queue::currentPercent(mProductionTechProcess, kNoTechQueueNonZero); }
float TechCenter::getProductionRemainedTime() const { return production_queue::remainedTime(mProductionTechProcess, kNoTechQueueNonZero); }
float TechCenter::getProductionTotalTime() const { return production_queue::totalTime(mProductionTechProcess, kNoTechQueueNonZero); }
// clang-format on

int TechCenter::getProductionRemainedTimeForCrystalsCost() const {
    if (!KIV_REPORT_MSG(mProductionTechProcess, kNoTechQueueNonZero) || !mStarBase) return 0;
    const float left = mProductionTechProcess->getRemainingTime();
    // 2147483520 is the largest float below 2^31, and converting a float of 2^31 or more to int is
    // undefined. Anything from that value up, and NaN, which fails the comparison, becomes
    // INT32_MAX; 90.7 seconds become 90.
    return mStarBase->techTimeForCrystalsCost(left < 2147483520.0f ? int(left) : INT32_MAX);
}

} // namespace gameAPI
