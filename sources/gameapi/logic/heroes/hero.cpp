/*
 * Holds one hero's state and carries out the player's operations on it. An operation checks its
 * conditions, takes its price through the star base, changes the hero or its process and queues an
 * action for the server. The star base, the headquarters and the running processes are reached
 * through handles resolved at each use, so a null answer means the object is gone. Payments and
 * process changes can run event handlers that alter or remove these objects, so operations read
 * prices beforehand and test a watch on the headquarters before going on. Processes report their
 * end through the on... methods, which clear the handle before raising an event.
 */
#include "sources/gameapi/logic/heroes/hero.h"

#include "native/lua/binding.h"
#include "native/core/assert.h"
#include "native/core/object_handles.h"
#include "proto/heroes.pb.h"
#include "sources/gameapi/logic/buildings/civil/storages.h"
#include "sources/gameapi/logic/events/game_api_event_handler.h"
#include "sources/gameapi/logic/heroes/heroes_inventory.h"
#include "sources/gameapi/logic/processes/hero_level_up_process.h"
#include "sources/gameapi/logic/processes/hero_repair_process.h"
#include "sources/gameapi/logic/resources/resources.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/protocol/protocol.h"
#include "sources/gameapi/protocol/rules/heroes_rules.h"

#include <algorithm>

namespace gameAPI {

namespace {

// Clamps to the int range instead of wrapping: a wire value of 3000000000 becomes 2147483647, not
// a negative number.
int heroInt(int64_t value) {
    return int(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// Takes an amount of a resource; nothing to take is no payment to refuse.
[[nodiscard]] bool payResource(StarBase* starBase, int resourceType, int amount) {
    // A zero or negative amount succeeds without calling the star base, so a free level-up needs
    // no special case in the callers.
    return amount <= 0 || starBase->spendResource(resourceType, amount);
}

// Same rule as payResource for crystals; the reason text goes along with the payment.
[[nodiscard]] bool payCrystals(StarBase* starBase, int amount, const char* reason) {
    return amount <= 0 || starBase->spendCrystals(amount, reason);
}

} // namespace

// A null star base is accepted and leaves both handles unset. The headquarters is looked up only
// for a base in own mode, so a hero of another mode has no hq() and its paid process operations
// refuse.
Hero::Hero(StarBase* starBase) {
    if (starBase) mStarBase = luaKiv::attachObject(starBase);
    if (starBase && starBase->getMode() == StarBase::modeOwn) {
        const std::vector<Building*>* hqs = starBase->getBuildings(Building::btHeadquarters);
        Building* hq = hqs && !hqs->empty() ? hqs->front() : nullptr;
        // The handle is made from the Building, not from its Headquarters part, so hq() has to
        // resolve it as a Building first and then ask for the part.
        if (KIV_REPORT_MSG(hq && hq->getHeadquarters(), "mHQ")) mHQ = luaKiv::attachObject(hq);
    }
    // The returned handle is not kept; the call pairs with the detachObject in the destructor.
    luaKiv::attachObject(this);
}

Hero::~Hero() {
    luaKiv::detachObject(this); // every script handle of the hero goes dead
}

StarBase* Hero::base() const {
    // Resolved afresh on each call, so the result should not be kept across code that may release
    // the base.
    return mStarBase.isSet() ? static_cast<StarBase*>(luaKiv::resolveHandle(mStarBase)) : nullptr;
}

// Null in three cases: the handle was never set, the building is gone, or the building has no
// headquarters part.
Headquarters* Hero::hq() const {
    auto* building = mHQ.isSet() ? static_cast<Building*>(luaKiv::resolveHandle(mHQ)) : nullptr;
    return building ? building->getHeadquarters() : nullptr;
}

GameAPIEventHandler* Hero::eventHandler() const {
    // Null without a base, which is why each event is raised only after testing the handler.
    return base() ? base()->getEventHandler() : nullptr;
}

// Starts a hero at level 1 and grade 1 with no damage, no repair and no attack slot. The type is
// stored as given, and the clone uid, hero pad, new-level flag and process handles are left alone.
bool Hero::init(int heroType) {
    mType = heroType;
    mLevel = 1;
    mGrade = 1;
    mFinishRepairTimestamp = 0;
    mRepairTotalTime = 0;
    mReceiveDamage = 0;
    mEnabledForAttack = false;
    mAttackSlotNumber = -1;
    mSpawnedInAttack = false;
    return true;
}

// Fills type, level and grade before checking them, so after a false return the hero still carries
// the refused values, while the attack fields and the new-level flag are untouched.
bool Hero::load(const game_logic::heroes::Hero& record) {
    mType = typeFromProto(record.type());
    mLevel = heroInt(record.level());
    mGrade = heroInt(record.grade());
    // The order of the tests matters: the config is asked for the maximum only once type, level
    // and grade are usable as keys. With a maximum of 10 for the grade, levels 1 to 10 pass and 11
    // fails.
    const bool valid =
        mType < numTypes && mLevel > 0 && mGrade > 0 && getInfo_maxLevel(mType, mGrade) >= mLevel;
    if (!KIV_REPORT_MSG(valid, "!\"Fail to load, invalid hero params!\"")) return false;
    mEnabledForAttack = record.enabled_for_attack();
    // A record without a slot keeps the present one, which is -1 on a new hero.
    if (record.has_attack_slot_number()) mAttackSlotNumber = heroInt(record.attack_slot_number());
    mNeedShowNewLevel = record.show_new_level();
    return true;
}

// Adds only what differs between clones: uid, damage and repair times. Type, level and grade come
// from load. The finish time stays 64-bit, while the total is derived from finish and start and
// clamped to int.
bool Hero::loadClone(const game_logic::heroes::HeroClones& clone) {
    mCloneUID = heroInt(clone.clone_uid());
    mReceiveDamage = heroInt(clone.received_damage());
    mFinishRepairTimestamp = clone.repair_finish_time();
    mRepairTotalTime =
        heroInt(heroes::repairTotalTime(clone.repair_finish_time(), clone.repair_start_time()));
    return true;
}

// Here one record carries both the hero and its repair, so load runs first and its refusal stops
// the rest. The clone uid is not set.
bool Hero::loadOldFormat(const game_logic::heroes::Hero& record) {
    if (!load(record)) return false;
    mReceiveDamage = heroInt(record.received_damage());
    mFinishRepairTimestamp = record.repair_finish_time();
    mRepairTotalTime =
        heroInt(heroes::repairTotalTime(record.repair_finish_time(), record.repair_start_time()));
    return true;
}

HeroLevelUpProcess* Hero::getLevelUpProcess() const {
    return static_cast<HeroLevelUpProcess*>(luaKiv::resolveHandle(mLevelUpProcess));
}

HeroRepairProcess* Hero::getRepairProcess() const {
    return static_cast<HeroRepairProcess*>(luaKiv::resolveHandle(mRepairProcess));
}

// Called with a process to begin holding it and with null to let go. Exactly one of the held and
// the new process should exist; a breach is reported, but the assignment still happens.
void Hero::setLevelUpProcess(HeroLevelUpProcess* process) {
    const bool held = isLevelUpInProgress();
    KIV_REPORT_MSG((held && !process) || (!held && process),
                   "(mLevelUpProcess && !process) || (!mLevelUpProcess && process)");
    if (process) KIV_REPORT(process->getHeroType() == mType);
    mLevelUpProcess = luaKiv::attachObject(process);
}

void Hero::setRepairProcess(HeroRepairProcess* process) {
    // Follows the same alternation rule as setLevelUpProcess: a second repair on top of a live
    // one, or clearing when none is held, is reported.
    const bool held = isRepairInProgress();
    KIV_REPORT_MSG((held && !process) || (!held && process),
                   "(mRepairProcess && !process) || (!mRepairProcess && process)");
    if (process) KIV_REPORT(process->getHeroType() == mType);
    mRepairProcess = luaKiv::attachObject(process);
    if (process) process->setHero(this); // its end tells this clone, whatever its clone uid
}

// Compares the live processes with the lists and clears only the matching handles. Level, damage
// and repair times stay as they are, unlike in onLevelUpFinished and onRepairFinished.
void Hero::forgetProcesses(const std::vector<Process*>& levelUps, const std::vector<Process*>& repairs) {
    // The null test comes first, so a hero without a process never matches.
    auto holds = [](const std::vector<Process*>& list, const Process* process) {
        return process && std::find(list.begin(), list.end(), process) != list.end();
    };
    if (holds(levelUps, getLevelUpProcess())) mLevelUpProcess = {};
    if (holds(repairs, getRepairProcess())) mRepairProcess = {};
}

// With clones A, B and C in the inventory, a call on B gives B, A, C; a hero outside the inventory
// gets only itself, so changing it does not touch the inventory's heroes. The returned pointers do
// not keep the heroes alive, so they are for immediate use.
std::vector<Hero*> Hero::typeClones() {
    std::vector<Hero*> clones{this};
    HeroesInventory::HeroList list;
    if (StarBase* starBase = base()) starBase->getHeroesInventory()->getHeroesByType(list, mType);
    const bool held =
        std::any_of(list.begin(), list.end(), [this](const auto& hero) { return hero.get() == this; });
    for (const auto& hero : list)
        if (held && hero.get() != this) clones.push_back(hero.get());
    return clones;
}

// False means that nothing changed, either because the level is outside 1 to the grade's maximum,
// which is reported, or because the hero already has it, which is not.
bool Hero::setLevel(int level) {
    if (!KIV_REPORT_MSG(level >= 1 && level <= getInfo_maxLevel(mType, mGrade), "!\"Invalid hero level!\""))
        return false;
    if (level == mLevel) return false;
    mLevel = level;
    return true;
}

bool Hero::hasDrone() const {
    const HeroLevelUpProcess* levelUp = getLevelUpProcess();
    return levelUp && levelUp->hasDrone();
}

// Returns -1 after a report when no level-up runs, so callers should test isLevelUpInProgress
// first.
float Hero::getLevelUpRemainedTime() const {
    const HeroLevelUpProcess* levelUp = getLevelUpProcess();
    if (!KIV_REPORT_MSG(levelUp, "mLevelUpProcess")) return -1.0f;
    return levelUp->getRemainingTime();
}

float Hero::getLevelUpTotalTime() const {
    const HeroLevelUpProcess* levelUp = getLevelUpProcess();
    if (!KIV_REPORT_MSG(levelUp, "mLevelUpProcess")) return -1.0f;
    return float(levelUp->getDuration());
}

float Hero::getRepairRemainedTime() const {
    const HeroRepairProcess* repair = getRepairProcess();
    if (!KIV_REPORT_MSG(repair, "mRepairProcess")) return -1.0f;
    return repair->getRemainingTime();
}

// The decision belongs to the headquarters; a hero without one reports it and answers no.
bool Hero::canFinishLevelUp() const {
    if (!KIV_REPORT_MSG(hq() != nullptr, "mHQ != nullptr")) return false;
    return hq()->canFinishHeroLevelUp(getLevelUpProcess());
}

bool Hero::canFinishRepair() const {
    if (!KIV_REPORT_MSG(hq() != nullptr, "mHQ != nullptr")) return false;
    return hq()->canFinishHeroRepair(getRepairProcess());
}

// Zero is also the answer without a headquarters, so it does not by itself mean that finishing is
// free.
int Hero::getNumCrystalsForFinishLevelUp() const {
    if (!KIV_REPORT_MSG(hq() != nullptr, "mHQ != nullptr")) return 0;
    return hq()->getNumCrystalsForFinishHeroLevelUp(getLevelUpProcess());
}

int Hero::getNumCrystalsForFinishRepair() const {
    if (!KIV_REPORT_MSG(hq() != nullptr, "mHQ != nullptr")) return 0;
    return hq()->getNumCrystalsForFinishHeroRepair(getRepairProcess());
}

// Prices are stored under the level being reached: a hero at level 4 reads the entry for level 5.
int Hero::nextLevelResource() const {
    return getInfo_levelUpResourceType(mType, mLevel + 1);
}

// Cost and time come through the star base rather than straight from the config, and are 0 once
// the base is gone.
int Hero::nextLevelCost() const {
    return base() ? base()->getHeroLevelUpCost(mType, mLevel + 1) : 0;
}

int Hero::nextLevelTime() const {
    return base() ? base()->getHeroLevelUpTime(mType, mLevel + 1) : 0;
}

// Adds the crystals for the whole research time to those for the missing resources. With a cost of
// 1000 and 700 in store, only 300 are converted; with 1000 or more, only the time is paid in
// crystals. The sum is kept in 64 bits and clamped at the end.
int Hero::getNumCrystalsForLevelUpInstantly() const {
    if (!base()) return 0;
    int64_t crystals = resources::getCrystalsForTime(nextLevelTime());
    const int resource = nextLevelResource();
    const int cost = nextLevelCost();
    // The out-of-range resource type means that the config names none; it counts as nothing in
    // store and is not used to query the base.
    const int have = resource < resources::numResourceTypes ? base()->getResource(resource) : 0;
    if (have < cost) crystals += resources::getCrystalsForResources(resource, cost - have);
    return heroInt(crystals);
}

// The base is tested first because the later terms use it. A normal level-up needs the full
// resource cost and a free drone.
bool Hero::canLevelUp() const {
    return base() && !isLevelUpInProgress() && isLevelUpAvailable() &&
           base()->hasEnoughResource(nextLevelResource(), nextLevelCost()) &&
           base()->getDrones()->hasFreeDrone(false);
}

// Needs neither a drone nor the full resources, since the crystal price already covers the time
// and any shortage.
bool Hero::canLevelUpInstantly() const {
    return base() && !isLevelUpInProgress() && mLevel < getInfo_maxLevel(mType, mGrade) &&
           base()->hasEnoughCrystals(getNumCrystalsForLevelUpInstantly());
}

// Availability is tested before the price is read, so grade + 1 is always a grade the config
// lists.
bool Hero::canUpgrade() const {
    return base() && isUpgradeAvailable() &&
           base()->getHeroesInventory()->hasHeroCards(mType, getInfo_upgradePrice(mType, mGrade + 1));
}

// Sends the wire form of the type and no clone uid, so the action speaks for the hero type as a
// whole.
void Hero::heroAction(int action) const {
    protocol::starBaseAction(action, {protocol::Param("hero_type", typeToProto(mType))});
}

// Creates the process first and pays afterwards; a refused payment discards the process again. The
// action and the event follow only if the headquarters is still there.
bool Hero::startLevelUp() {
    if (!KIV_REPORT_MSG(hq() != nullptr, "mHQ != nullptr")) return false;
    if (!KIV_REPORT_MSG(canLevelUp(), "can")) return false;
    // Resource and cost are fixed before any handler can run, so the charge matches the level that
    // canLevelUp checked.
    const int resource = nextLevelResource();
    const int cost = nextLevelCost();
    // The drones' and the resources' handlers may release the base or remove the headquarters;
    // the level-up process goes with either.
    const BaseObject::Watch watch(hq());
    Process* process = hq()->createHeroLevelUpProcess(mType, mLevel + 1);
    if (!watch.holds()) return false;
    // Creating the process must also have handed it to this hero through setLevelUpProcess;
    // otherwise the operation stops before any payment.
    if (!KIV_REPORT_MSG(process && getLevelUpProcess() == process, "mLevelUpProcess")) return false;
    if (!payResource(base(), resource, cost)) {
        if (watch.holds()) hq()->discardHeroLevelUpProcess(process);
        return false;
    }
    // The payment has gone through by now, so the result is true even though no action or event
    // can follow.
    if (!watch.holds()) return true;
    heroAction(protocol::sbaHeroResearchStart);
    if (GameAPIEventHandler* handler = eventHandler()) handler->onHeroLevelUpStarted(mType);
    return true;
}

bool Hero::cancelLevelUp() {
    if (!KIV_REPORT(isLevelUpInProgress())) return false;
    // Read before the cancel, because its handlers may change the level from which the price is
    // derived.
    const int resource = nextLevelResource();
    const int cost = nextLevelCost();
    StarBase* starBase = base();
    // The drones' handler may release the base or remove the headquarters.
    const BaseObject::Watch watch(hq());
    HeroLevelUpProcess* const levelUp = getLevelUpProcess();
    // A cancel its drones' handler asks for again finds the process cancelled and refunds nothing.
    if (levelUp->isCancelled()) return false;
    // Sent first: a level-up the cancel's handler starts again reaches the server after the cancel.
    heroAction(protocol::sbaHeroResearchCancel);
    // A cancel that fails refunds nothing. The star base pointer taken earlier is used again only
    // once the watch still holds.
    if (!levelUp->cancel() || !watch.holds()) return false;
    // Multiplied in 64 bits so that a large cost cannot overflow, then rounded down: 333 at 50
    // percent gives 166.
    const int refund = int(int64_t(cost) * resources::getCancelResourceRestorePercent() / 100);
    if (refund > 0) starBase->creditResource(resource, refund);
    return true;
}

// Takes the crystals first and finishes afterwards, giving them back when the payment's handler
// has already ended or replaced the level-up.
bool Hero::finishLevelUp() {
    if (!KIV_REPORT_MSG(hq() != nullptr, "mHQ != nullptr") ||
        !hq()->canFinishHeroLevelUp(getLevelUpProcess()))
        return false;
    // Kept in a local because the same amount may have to be returned, and the price can no longer
    // be asked once the process has gone.
    const int price = getNumCrystalsForFinishLevelUp();
    Process* const process = getLevelUpProcess();
    // The crystals' and the completion's handlers may release the base or remove the
    // headquarters; the crystals' handler may finish or cancel the level-up itself.
    const BaseObject::Watch watch(hq());
    if (!payCrystals(base(), price, "finish hero upgrade") || !watch.holds()) return false;
    // The identity test comes first: the saved pointer is dereferenced only while the hero's
    // handle still resolves to it.
    if (getLevelUpProcess() != process || process->isCancelled() || !process->finishNow()) {
        if (price > 0) base()->creditCrystals(price, "finish hero upgrade"); // nothing was finished
        return false;
    }
    if (!watch.holds()) return true;
    heroAction(protocol::sbaHeroResearchFinishNow);
    return true;
}

// Skips the process entirely and pays resources and crystals together. The argument is ignored.
bool Hero::levelUpInstantly(bool) {
    if (!KIV_REPORT_MSG(canLevelUpInstantly(), "can")) return false;
    const int next = mLevel + 1;
    if (!KIV_REPORT_MSG(next >= 1 && next <= getInfo_maxLevel(mType, mGrade), "!\"Invalid hero level!\""))
        return false;
    const int price = getNumCrystalsForLevelUpInstantly();
    const int resource = nextLevelResource();
    const int cost = nextLevelCost();
    const int have = resource < resources::numResourceTypes ? base()->getResource(resource) : 0;
    // Takes what the store has, up to the cost: 700 of 1000 takes 700 and leaves 300 to the
    // crystals, while 1500 in store takes 1000.
    const int taken = std::min(have, cost);
    // The resources', the crystals' and the completion's handlers may release the base, remove
    // the headquarters or raise the hero themselves: the price of this level is then given back.
    const BaseObject::Watch watch(hq());
    const StarBase::InstantPrice payment{resource, taken, price, "hero upgrade instantly", false};
    // Evaluated against the live hero, not a snapshot, so it notices a level changed during the
    // payment. The watch is tested first, and the captured references are valid only during this
    // call.
    const auto stands = [&] {
        return watch.holds() && mLevel == next - 1 && !isLevelUpInProgress() &&
               next <= getInfo_maxLevel(mType, mGrade);
    };
    if (!base()->payInstantPrice(payment, stands)) return false;
    // The level is the type's: every clone of it rises.
    for (Hero* clone : typeClones()) {
        // This hero goes exactly to the level paid for, while the others rise by one from their
        // own level unless at their maximum: when this one goes from 5 to 6, a clone at 3 goes to
        // 4.
        if (clone == this)
            setLevel(next);
        else if (clone->mLevel < clone->getMaxLevel())
            clone->setLevel(clone->mLevel + 1);
        clone->mNeedShowNewLevel = true;
    }
    if (GameAPIEventHandler* handler = eventHandler()) handler->onHeroLevelUpComplete(mType);
    if (!watch.holds()) return true;
    heroAction(protocol::sbaHeroResearchFinishInstantly);
    return true;
}

// Pays in hero cards at the price of the next grade, so grade 2 pays the amount listed for grade
// 3. The cards are removed before any grade changes, and a refused removal leaves the clones as
// they were.
bool Hero::upgrade() {
    if (!canUpgrade()) return false;
    if (!base()->getHeroesInventory()->removeHeroCards(mType, getInfo_upgradePrice(mType, mGrade + 1)))
        return false;
    // The grade is the type's: every clone of it rises.
    for (Hero* clone : typeClones())
        if (clone == this || clone->mGrade < getInfo_maxGrade(mType)) ++clone->mGrade;
    heroAction(protocol::sbaHeroUpgrade);
    return true;
}

// Pays first, then hands the remaining time to the headquarters for the type's repairs, and
// finally finishes this hero's own repair.
bool Hero::finishRepair() {
    if (!KIV_REPORT_MSG(hq() != nullptr, "mHQ != nullptr") || !hq()->canFinishHeroRepair(getRepairProcess()))
        return false;
    const int price = getNumCrystalsForFinishRepair();
    const Process* const process = getRepairProcess();
    // The crystals' and the repairs' handlers may release the base or remove the headquarters;
    // the crystals' handler may finish the repair itself.
    const BaseObject::Watch watch(hq());
    if (!payCrystals(base(), price, "finish hero repair") || !watch.holds()) return false;
    // As in finishLevelUp, the identity test guards the use of the saved pointer, and the price
    // goes back if the repair is no longer the one paid for.
    if (getRepairProcess() != process || process->isCancelled()) {
        if (price > 0) base()->creditCrystals(price, "finish hero repair"); // nothing is finished
        return false;
    }
    // Copied before the repairs' handlers run, so the action below does not depend on the hero's
    // members afterwards.
    const int cloneUID = mCloneUID;
    const int type = mType;
    // Must come before finishNow, since the amount passed on is the time this repair still has
    // left.
    hq()->shortenHeroRepairs(getRepairProcess()->getRemainingTime(), mType);
    if (!watch.holds()) return true;
    // Looked up again instead of reusing the earlier pointer, because the handle gives null if the
    // repair ended in the call above.
    HeroRepairProcess* const repair = getRepairProcess();
    if (!repair || !repair->finishNow()) return false;
    if (!watch.holds()) return true;
    // Carries the clone uid, unlike heroAction, because a repair belongs to one clone and not to
    // the type.
    protocol::starBaseAction(
        protocol::sbaHeroRepairFinishNow,
        {protocol::Param("hero_type", typeToProto(type)), protocol::Param("clone_uid", cloneUID)});
    return true;
}

// Acts only on a change of state, so an enabled hero cannot be moved directly: with slot 1 taken,
// a call for slot 2 returns false and slot 1 stays. The slot number is ignored when disabling.
bool Hero::setToAttack(bool enable, int slotNumber) {
    if (enable == mEnabledForAttack) return false;
    if (enable) {
        protocol::starBaseAction(
            protocol::sbaHeroEnableToAttack,
            {protocol::Param("hero_type", typeToProto(mType)), protocol::Param("slot_number", slotNumber)});
        mAttackSlotNumber = slotNumber;
    } else {
        heroAction(protocol::sbaHeroDisableToAttack);
        mAttackSlotNumber = -1;
    }
    mEnabledForAttack = enable;
    return true;
}

// A flag that is already clear sends nothing, so repeated calls queue one action.
void Hero::newLevelShowed() {
    if (!mNeedShowNewLevel) return;
    // The server clears the type's flag: so do its clones.
    for (Hero* clone : typeClones())
        clone->mNeedShowNewLevel = false;
    heroAction(protocol::sbaClearShowNewHeroLevel);
}

void Hero::onLevelUpCanceled(bool notify) {
    if (!KIV_REPORT(isLevelUpInProgress())) return;
    // Cleared before the event, so a handler sees a hero without a level-up and may start another.
    mLevelUpProcess = {};
    if (GameAPIEventHandler* handler = notify ? eventHandler() : nullptr) handler->onHeroLevelUpCancel(mType);
}

// Raises this clone by one level and marks it for display. The handle and the level are settled
// before the event, so its handler reads the new level.
void Hero::onLevelUpFinished(bool notify) {
    if (!KIV_REPORT(isLevelUpInProgress())) return;
    mLevelUpProcess = {};
    // The guard keeps the increment from overflowing a signed int.
    if (mLevel < INT32_MAX) ++mLevel;
    mNeedShowNewLevel = true;
    if (GameAPIEventHandler* handler = notify ? eventHandler() : nullptr)
        handler->onHeroLevelUpComplete(mType);
}

// Damage and repair times are reset before the event, so its handler sees a healed hero. There is
// no notify switch, as a repair concerns a single clone.
void Hero::onRepairFinished() {
    if (!KIV_REPORT(isRepairInProgress())) return;
    mRepairProcess = {};
    mReceiveDamage = 0;
    mFinishRepairTimestamp = 0;
    mRepairTotalTime = 0;
    if (GameAPIEventHandler* handler = eventHandler()) handler->onHeroRepairCallback(mType);
}

} // namespace gameAPI

// The values scripts name as fields of heroes, HeroAbility, HeroAbilityType.
namespace {
// Values come from the enumerators themselves, so scripts follow a renumbering. The abilities
// appear under two script names, and only HeroAbility also carries their count.
constexpr luaKiv::EnumEntry kHeroScriptConstants[] = {
    {"heroes", "healer", gameAPI::Hero::healer},
    {"heroes", "killer", gameAPI::Hero::killer},
    {"heroes", "tank", gameAPI::Hero::tank},
    {"heroes", "numTypes", gameAPI::Hero::numTypes},
    {"HeroAbility", "fullShield", gameAPI::Hero::fullShield},
    {"HeroAbility", "criticalDamage", gameAPI::Hero::criticalDamage},
    {"HeroAbility", "healing", gameAPI::Hero::healing},
    {"HeroAbility", "numHeroAbilities", gameAPI::Hero::numAbilityTypes},
    {"HeroAbilityType", "criticalDamage", gameAPI::Hero::criticalDamage},
    {"HeroAbilityType", "healing", gameAPI::Hero::healing},
    {"HeroAbilityType", "fullShield", gameAPI::Hero::fullShield},
};
} // namespace
KIV_LUA_ENUMS(kHeroScriptConstants);
