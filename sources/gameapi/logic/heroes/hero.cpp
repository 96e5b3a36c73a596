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

int heroInt(int64_t value) {
    return int(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// Takes an amount of a resource; nothing to take is no payment to refuse.
bool payResource(StarBase* starBase, int resourceType, int amount) {
    return amount <= 0 || starBase->spendResource(resourceType, amount);
}

bool payCrystals(StarBase* starBase, int amount, const char* reason) {
    return amount <= 0 || starBase->spendCrystals(amount, reason);
}

} // namespace

Hero::Hero(StarBase* starBase) {
    if (starBase) mStarBase = luaKiv::attachObject(starBase);
    if (starBase && starBase->getMode() == StarBase::modeOwn) {
        const std::vector<Building*>* hqs = starBase->getBuildings(Building::btHeadquarters);
        Building* hq = hqs && !hqs->empty() ? hqs->front() : nullptr;
        if (KIV_REPORT_MSG(hq && hq->getHeadquarters(), "mHQ")) mHQ = luaKiv::attachObject(hq);
    }
    luaKiv::attachObject(this);
}

Hero::~Hero() {
    luaKiv::detachObject(this); // every script handle of the hero goes dead
}

StarBase* Hero::base() const {
    return mStarBase.isSet() ? static_cast<StarBase*>(luaKiv::resolveHandle(mStarBase)) : nullptr;
}

Headquarters* Hero::hq() const {
    auto* building = mHQ.isSet() ? static_cast<Building*>(luaKiv::resolveHandle(mHQ)) : nullptr;
    return building ? building->getHeadquarters() : nullptr;
}

GameAPIEventHandler* Hero::eventHandler() const {
    return base() ? base()->getEventHandler() : nullptr;
}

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

bool Hero::load(const game_logic::heroes::Hero& record) {
    mType = typeFromProto(record.type());
    mLevel = heroInt(record.level());
    mGrade = heroInt(record.grade());
    const bool valid =
        mType < numTypes && mLevel > 0 && mGrade > 0 && getInfo_maxLevel(mType, mGrade) >= mLevel;
    if (!KIV_REPORT_MSG(valid, "!\"Fail to load, invalid hero params!\"")) return false;
    mEnabledForAttack = record.enabled_for_attack();
    if (record.has_attack_slot_number()) mAttackSlotNumber = heroInt(record.attack_slot_number());
    mNeedShowNewLevel = record.show_new_level();
    return true;
}

bool Hero::loadClone(const game_logic::heroes::HeroClones& clone) {
    mCloneUID = heroInt(clone.clone_uid());
    mReceiveDamage = heroInt(clone.received_damage());
    mFinishRepairTimestamp = clone.repair_finish_time();
    mRepairTotalTime =
        heroInt(heroes::repairTotalTime(clone.repair_finish_time(), clone.repair_start_time()));
    return true;
}

bool Hero::loadOldFormat(const game_logic::heroes::Hero& record) {
    if (!load(record)) return false;
    mReceiveDamage = heroInt(record.received_damage());
    mFinishRepairTimestamp = record.repair_finish_time();
    mRepairTotalTime =
        heroInt(heroes::repairTotalTime(record.repair_finish_time(), record.repair_start_time()));
    return true;
}

void Hero::setLevelUpProcess(HeroLevelUpProcess* process) {
    KIV_REPORT_MSG((mLevelUpProcess && !process) || (!mLevelUpProcess && process),
                   "(mLevelUpProcess && !process) || (!mLevelUpProcess && process)");
    if (process) KIV_REPORT(process->getHeroType() == mType);
    mLevelUpProcess = process;
}

void Hero::setRepairProcess(HeroRepairProcess* process) {
    KIV_REPORT_MSG((mRepairProcess && !process) || (!mRepairProcess && process),
                   "(mRepairProcess && !process) || (!mRepairProcess && process)");
    if (process) KIV_REPORT(process->getHeroType() == mType);
    mRepairProcess = process;
}

void Hero::forgetProcesses(const std::vector<Process*>& levelUps, const std::vector<Process*>& repairs) {
    auto holds = [](const std::vector<Process*>& list, const Process* process) {
        return process && std::find(list.begin(), list.end(), process) != list.end();
    };
    if (holds(levelUps, mLevelUpProcess)) mLevelUpProcess = nullptr;
    if (holds(repairs, mRepairProcess)) mRepairProcess = nullptr;
}

bool Hero::setLevel(int level) {
    if (!KIV_REPORT_MSG(level >= 1 && level <= getInfo_maxLevel(mType, mGrade), "!\"Invalid hero level!\""))
        return false;
    if (level == mLevel) return false;
    mLevel = level;
    return true;
}

bool Hero::hasDrone() const {
    return mLevelUpProcess && mLevelUpProcess->hasDrone();
}

float Hero::getLevelUpRemainedTime() const {
    if (!KIV_REPORT(mLevelUpProcess)) return -1.0f;
    return mLevelUpProcess->getRemainingTime();
}

float Hero::getLevelUpTotalTime() const {
    if (!KIV_REPORT(mLevelUpProcess)) return -1.0f;
    return float(mLevelUpProcess->getDuration());
}

float Hero::getRepairRemainedTime() const {
    if (!KIV_REPORT(mRepairProcess)) return -1.0f;
    return mRepairProcess->getRemainingTime();
}

bool Hero::canFinishLevelUp() const {
    if (!KIV_REPORT_MSG(hq() != nullptr, "mHQ != nullptr")) return false;
    return hq()->canFinishHeroLevelUp(mLevelUpProcess);
}

bool Hero::canFinishRepair() const {
    if (!KIV_REPORT_MSG(hq() != nullptr, "mHQ != nullptr")) return false;
    return hq()->canFinishHeroRepair(mRepairProcess);
}

int Hero::getNumCrystalsForFinishLevelUp() const {
    if (!KIV_REPORT_MSG(hq() != nullptr, "mHQ != nullptr")) return 0;
    return hq()->getNumCrystalsForFinishHeroLevelUp(mLevelUpProcess);
}

int Hero::getNumCrystalsForFinishRepair() const {
    if (!KIV_REPORT_MSG(hq() != nullptr, "mHQ != nullptr")) return 0;
    return hq()->getNumCrystalsForFinishHeroRepair(mRepairProcess);
}

int Hero::nextLevelResource() const {
    return getInfo_levelUpResourceType(mType, mLevel + 1);
}

int Hero::nextLevelCost() const {
    return base() ? base()->getHeroLevelUpCost(mType, mLevel + 1) : 0;
}

int Hero::nextLevelTime() const {
    return base() ? base()->getHeroLevelUpTime(mType, mLevel + 1) : 0;
}

int Hero::getNumCrystalsForLevelUpInstantly() const {
    if (!base()) return 0;
    int64_t crystals = resources::getCrystalsForTime(nextLevelTime());
    const int resource = nextLevelResource();
    const int cost = nextLevelCost();
    const int have = resource < resources::numResourceTypes ? base()->getResource(resource) : 0;
    if (have < cost) crystals += resources::getCrystalsForResources(resource, cost - have);
    return heroInt(crystals);
}

bool Hero::canLevelUp() const {
    return base() && !isLevelUpInProgress() && isLevelUpAvailable() &&
           base()->hasEnoughResource(nextLevelResource(), nextLevelCost()) &&
           base()->getDrones()->hasFreeDrone(false);
}

bool Hero::canLevelUpInstantly() const {
    return base() && !isLevelUpInProgress() && mLevel < getInfo_maxLevel(mType, mGrade) &&
           base()->hasEnoughCrystals(getNumCrystalsForLevelUpInstantly());
}

bool Hero::canUpgrade() const {
    return base() && isUpgradeAvailable() &&
           base()->getHeroesInventory()->hasHeroCards(mType, getInfo_upgradePrice(mType, mGrade + 1));
}

void Hero::heroAction(int action) const {
    protocol::starBaseAction(action, {protocol::Param("hero_type", typeToProto(mType))});
}

bool Hero::startLevelUp() {
    if (!KIV_REPORT_MSG(hq() != nullptr, "mHQ != nullptr")) return false;
    if (!KIV_REPORT_MSG(canLevelUp(), "can")) return false;
    const int resource = nextLevelResource();
    const int cost = nextLevelCost();
    // The drones' and the resources' handlers may release the base or remove the headquarters;
    // the level-up process goes with either.
    const BaseObject::Watch watch(hq());
    Process* process = hq()->createHeroLevelUpProcess(mType, mLevel + 1);
    if (!watch.holds()) return false;
    if (!KIV_REPORT_MSG(process && mLevelUpProcess == process, "mLevelUpProcess")) return false;
    if (!payResource(base(), resource, cost)) {
        if (watch.holds()) hq()->discardHeroLevelUpProcess(process);
        return false;
    }
    if (!watch.holds()) return true;
    heroAction(protocol::sbaHeroResearchStart);
    if (GameAPIEventHandler* handler = eventHandler()) handler->onHeroLevelUpStarted(mType);
    return true;
}

bool Hero::cancelLevelUp() {
    if (!KIV_REPORT(isLevelUpInProgress())) return false;
    const int resource = nextLevelResource();
    const int cost = nextLevelCost();
    StarBase* starBase = base();
    // The drones' handler may release the base or remove the headquarters.
    const BaseObject::Watch watch(hq());
    // A cancel its drones' handler asks for again finds the process cancelled and refunds nothing.
    if (mLevelUpProcess->isCancelled()) return false;
    // Sent first: a level-up the cancel's handler starts again reaches the server after the cancel.
    heroAction(protocol::sbaHeroResearchCancel);
    if (!mLevelUpProcess->cancel() || !watch.holds()) return false;
    const int refund = int(int64_t(cost) * resources::getCancelResourceRestorePercent() / 100);
    if (refund > 0) starBase->creditResource(resource, refund);
    return true;
}

bool Hero::finishLevelUp() {
    if (!KIV_REPORT_MSG(hq() != nullptr, "mHQ != nullptr") || !hq()->canFinishHeroLevelUp(mLevelUpProcess))
        return false;
    const int price = getNumCrystalsForFinishLevelUp();
    Process* const process = mLevelUpProcess;
    // The crystals' and the completion's handlers may release the base or remove the
    // headquarters; the crystals' handler may finish or cancel the level-up itself.
    const BaseObject::Watch watch(hq());
    if (!payCrystals(base(), price, "finish hero upgrade") || !watch.holds()) return false;
    if (mLevelUpProcess != process || process->isCancelled() || !process->finishNow()) {
        if (price > 0) base()->creditCrystals(price, "finish hero upgrade"); // nothing was finished
        return false;
    }
    if (!watch.holds()) return true;
    heroAction(protocol::sbaHeroResearchFinishNow);
    return true;
}

bool Hero::levelUpInstantly(bool) {
    if (!KIV_REPORT_MSG(canLevelUpInstantly(), "can")) return false;
    const int next = mLevel + 1;
    if (!KIV_REPORT_MSG(next >= 1 && next <= getInfo_maxLevel(mType, mGrade), "!\"Invalid hero level!\""))
        return false;
    const int price = getNumCrystalsForLevelUpInstantly();
    const int resource = nextLevelResource();
    const int cost = nextLevelCost();
    const int have = resource < resources::numResourceTypes ? base()->getResource(resource) : 0;
    const int taken = std::min(have, cost);
    // The resources', the crystals' and the completion's handlers may release the base, remove
    // the headquarters or raise the hero themselves: the price of this level is then given back.
    const BaseObject::Watch watch(hq());
    const StarBase::InstantPrice payment{resource, taken, price, "hero upgrade instantly", false};
    const auto stands = [&] {
        return watch.holds() && mLevel == next - 1 && !isLevelUpInProgress() &&
               next <= getInfo_maxLevel(mType, mGrade);
    };
    if (!base()->payInstantPrice(payment, stands)) return false;
    setLevel(next);
    mNeedShowNewLevel = true;
    if (GameAPIEventHandler* handler = eventHandler()) handler->onHeroLevelUpComplete(mType);
    if (!watch.holds()) return true;
    heroAction(protocol::sbaHeroResearchFinishInstantly);
    return true;
}

bool Hero::upgrade() {
    if (!canUpgrade()) return false;
    if (!base()->getHeroesInventory()->removeHeroCards(mType, getInfo_upgradePrice(mType, mGrade + 1)))
        return false;
    ++mGrade;
    heroAction(protocol::sbaHeroUpgrade);
    return true;
}

bool Hero::finishRepair() {
    if (!KIV_REPORT_MSG(hq() != nullptr, "mHQ != nullptr") || !hq()->canFinishHeroRepair(mRepairProcess))
        return false;
    const int price = getNumCrystalsForFinishRepair();
    const Process* const process = mRepairProcess;
    // The crystals' and the repairs' handlers may release the base or remove the headquarters;
    // the crystals' handler may finish the repair itself.
    const BaseObject::Watch watch(hq());
    if (!payCrystals(base(), price, "finish hero repair") || !watch.holds()) return false;
    if (mRepairProcess != process || process->isCancelled()) {
        if (price > 0) base()->creditCrystals(price, "finish hero repair"); // nothing is finished
        return false;
    }
    const int cloneUID = mCloneUID;
    const int type = mType;
    hq()->shortenHeroRepairs(mRepairProcess->getRemainingTime(), mType);
    if (!watch.holds()) return true;
    if (!mRepairProcess || !mRepairProcess->finishNow()) return false;
    if (!watch.holds()) return true;
    protocol::starBaseAction(
        protocol::sbaHeroRepairFinishNow,
        {protocol::Param("hero_type", typeToProto(type)), protocol::Param("clone_uid", cloneUID)});
    return true;
}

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

void Hero::newLevelShowed() {
    if (!mNeedShowNewLevel) return;
    mNeedShowNewLevel = false;
    heroAction(protocol::sbaClearShowNewHeroLevel);
}

void Hero::onLevelUpCanceled() {
    if (!KIV_REPORT(isLevelUpInProgress())) return;
    mLevelUpProcess = nullptr;
    if (GameAPIEventHandler* handler = eventHandler()) handler->onHeroLevelUpCancel(mType);
}

void Hero::onLevelUpFinished() {
    if (!KIV_REPORT(isLevelUpInProgress())) return;
    mLevelUpProcess = nullptr;
    if (mLevel < INT32_MAX) ++mLevel;
    mNeedShowNewLevel = true;
    if (GameAPIEventHandler* handler = eventHandler()) handler->onHeroLevelUpComplete(mType);
}

void Hero::onRepairFinished() {
    if (!KIV_REPORT(isRepairInProgress())) return;
    mRepairProcess = nullptr;
    mReceiveDamage = 0;
    mFinishRepairTimestamp = 0;
    mRepairTotalTime = 0;
    if (GameAPIEventHandler* handler = eventHandler()) handler->onHeroRepairCallback(mType);
}

} // namespace gameAPI

// The values scripts name as fields of heroes, HeroAbility, HeroAbilityType.
namespace {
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
