/*
 * Keeps a player's heroes as shared references in joining order, next to a count and a card
 * balance per type. Server records come in through loadHero, which filters clones and builds
 * heroes; rewards and unlocks build them directly, and all three paths end in append, which keeps
 * the list and the counts in step. Look-ups walk the list, so where several heroes match, the
 * earliest to join wins. Code that needs the star base asks base(), because a copy has to resolve
 * a handle that may have died.
 */
#include "sources/gameapi/logic/heroes/heroes_inventory.h"

#include "native/common/config.h"
#include "native/core/assert.h"
#include "native/core/log.h"
#include "proto/heroes.pb.h"
#include "proto/modules.pb.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/protocol/protocol.h"

#include <algorithm>
#include <utility>

namespace gameAPI {

namespace {

// Reports a bad type as well as refusing it, for callers that must pass a real one. validType is
// the silent form, used where an unknown type is tolerated.
bool validInventoryType(int heroType) {
    return KIV_REPORT_MSG(heroType >= 0 && heroType < Hero::numTypes, "heroType < Hero::numTypes");
}

} // namespace

// The base class gets null here, so a copy must go through base() and not through mStarBase.
// Copying the list copies shared references: a hero levelled up through the copy changes in the
// original too, while a hero appended to one list does not appear in the other.
HeroesInventory::HeroesInventory(const HeroesInventory& other)
    : StarBaseModule(nullptr), mHeroes(other.mHeroes), mCountByType(other.mCountByType),
      mCapReported(other.mCapReported), mRecordRefused(other.mRecordRefused),
      mQuietRefusalLogged(other.mQuietRefusalLogged), mLoadedCloneUIDs(other.mLoadedCloneUIDs),
      mRepeatLogged(other.mRepeatLogged), mHeroCards(other.mHeroCards), mIsTutorial(other.mIsTutorial),
      mIsCopy(true) {
    mLoaded = other.mLoaded;
    // Asking other.base() makes a copy of a copy work as well. If that base is already gone the
    // handle stays unset, and base() then answers null.
    if (StarBase* starBase = other.base()) mCopiedBase = luaKiv::attachObject(starBase);
}

HeroesInventory::~HeroesInventory() {
    luaKiv::detachObject(this); // every script handle of the inventory goes dead
}

StarBase* HeroesInventory::base() const {
    if (!mIsCopy) return mStarBase;
    return mCopiedBase.isSet() ? static_cast<StarBase*>(luaKiv::resolveHandle(mCopiedBase)) : nullptr;
}

bool HeroesInventory::validType(int heroType) {
    return heroType >= 0 && heroType < Hero::numTypes;
}

Hero* HeroesInventory::append(std::unique_ptr<Hero> hero) {
    // This is the one place where the count grows, so a hero must not be pushed to the list
    // elsewhere. A hero of an unknown type joins the list uncounted.
    if (validType(hero->getType())) ++mCountByType[size_t(hero->getType())];
    mHeroes.push_back(HeroRef(hero.release()));
    return mHeroes.back().get();
}

bool HeroesInventory::loadedTypeFull(int heroType) {
    if (!validType(heroType) || mCountByType[size_t(heroType)] < kMaxLoadedHeroesPerType) return false;
    if (!std::exchange(mCapReported[size_t(heroType)], true))
        KIV_LOG_WARNING("Heroes of type %d are loaded up to %d: further heroes of it are passed over\n",
                        heroType, kMaxLoadedHeroesPerType);
    return true;
}

bool HeroesInventory::repeatsCloneUID(int heroType, int cloneUID) {
    // The insert both tests and records the uid: second is false when the set already holds it.
    if (!validType(heroType) || mLoadedCloneUIDs[size_t(heroType)].insert(cloneUID).second) return false;
    if (!std::exchange(mRepeatLogged, true))
        KIV_LOG_WARNING("A hero clone of type %d repeats a clone uid of its type (%d): it and later such "
                        "clones are refused\n",
                        heroType, cloneUID);
    return true;
}

bool HeroesInventory::loadHero(const game_logic::heroes::Hero* record, bool skipRepairing) {
    if (!record) return false;
    // Set before any check, so a record that is refused still sets the flag, and the last record
    // read decides it.
    mIsTutorial = record->tutorial();
    // The first record that does not load reports why; later ones are refused quietly, with one
    // log line for them all.
    if (mRecordRefused && !Hero::loadable(*record)) {
        if (!std::exchange(mQuietRefusalLogged, true))
            KIV_LOG_WARNING("Further hero records that do not load are refused without a report\n");
        return false;
    }
    const int type = Hero::typeFromProto(record->type());
    if (record->clones_size() > 0) {
        for (const auto& clone : record->clones()) {
            // Clones in repair are skipped before the cap and the uid checks, so they use up
            // neither a place nor a uid.
            if (skipRepairing && clone.repair_finish_time() != 0) continue;
            // A full type counts as success: the caller sees true although the remaining clones
            // are passed over.
            if (loadedTypeFull(type)) return true;
            // The unsigned uid is limited before the conversion to int, so 4294967295 becomes
            // 2147483647 instead of turning negative.
            if (repeatsCloneUID(type, int(std::min<uint32_t>(clone.clone_uid(), INT32_MAX)))) continue;
            auto hero = std::make_unique<Hero>(base());
            // Each clone gets a hero of its own, filled first from the shared record and then from
            // the clone. A failure of the record goes through refuse() and silences later reports;
            // a failure of the clone does not. Heroes appended before the failure stay.
            if (!KIV_REPORT_MSG(hero->load(*record), "!\"Fail to load hero!\"")) return refuse();
            if (!KIV_REPORT_MSG(hero->loadClone(clone), "!\"Fail to load clone hero info!\"")) return false;
            append(std::move(hero));
        }
        return true;
    }
    if (loadedTypeFull(type)) return true;
    auto hero = std::make_unique<Hero>(base());
    if (!KIV_REPORT_MSG(hero->loadOldFormat(*record), "!\"Fail to load old logic hero info!\""))
        return refuse();
    append(std::move(hero));
    return true;
}

bool HeroesInventory::loadHeroCards(const game_logic::modules::PlayerModules& modules) {
    // Clearing first leaves types that the message does not mention at zero.
    mHeroCards.fill(0);
    for (const auto& card : modules.hero_cards()) {
        const int type = Hero::typeFromProto(card.type());
        if (validInventoryType(type)) mHeroCards[size_t(type)] = card.count(); // all 32 bits
    }
    return true;
}

Hero* HeroesInventory::addHero(int heroType) {
    auto hero = std::make_unique<Hero>(base());
    hero->init(heroType);
    bool held = false;
    // Finds the largest clone uid of the type: with uids 0, 2 and 1 the new hero gets 3. The sum
    // is done in 64 bits, so a uid of INT32_MAX stays there instead of overflowing. Without a hero
    // of the type, the uid from init is kept.
    int64_t largest = 0;
    for (const HeroRef& other : mHeroes)
        if (other->getType() == heroType) {
            largest = held ? std::max<int64_t>(largest, other->getCloneUID()) : other->getCloneUID();
            held = true;
        }
    if (held) hero->setCloneUID(int(std::min<int64_t>(largest + 1, INT32_MAX)));
    return append(std::move(hero));
}

bool HeroesInventory::canUnlockHero(int heroType) const {
    if (!validInventoryType(heroType)) return false;
    return !getHeroByType(heroType) && hasHeroCards(heroType, Hero::getInfo_upgradePrice(heroType, 1));
}

Hero* HeroesInventory::unlockHero(int heroType) {
    if (!canUnlockHero(heroType)) return nullptr;
    // Checked before the cards are taken, so a copy without a star base does not pay for a hero it
    // cannot get.
    if (mIsCopy && !base()) return nullptr; // the copy's star base is gone
    if (!removeHeroCards(heroType, Hero::getInfo_upgradePrice(heroType, 1))) return nullptr;
    auto hero = std::make_unique<Hero>(base());
    hero->init(heroType);
    protocol::starBaseAction(protocol::sbaHeroUpgrade,
                             {protocol::Param("hero_type", Hero::typeToProto(heroType))});
    protocol::sendActions(false);
    return append(std::move(hero));
}

bool HeroesInventory::addHeroCards(int heroType, int cardNum) {
    // Refusing negative numbers keeps an addition from lowering the balance. hasHeroCards applies
    // the same rule to removals, which together with its balance test keeps a removal from going
    // below zero.
    if (!validInventoryType(heroType) || !KIV_REPORT(cardNum >= 0)) return false;
    mHeroCards[size_t(heroType)] += cardNum;
    return true;
}

bool HeroesInventory::hasHeroCards(int heroType, int cardNum) const {
    if (!validInventoryType(heroType) || !KIV_REPORT(cardNum >= 0)) return false;
    return mHeroCards[size_t(heroType)] >= cardNum;
}

bool HeroesInventory::removeHeroCards(int heroType, int cardNum) {
    if (!hasHeroCards(heroType, cardNum)) return false;
    mHeroCards[size_t(heroType)] -= cardNum;
    return true;
}

int64_t HeroesInventory::getHeroCardNum(int heroType) const {
    if (!validInventoryType(heroType)) return 0;
    return mHeroCards[size_t(heroType)];
}

Hero* HeroesInventory::getHeroByID(int id) const {
    if (id < 0 || id >= getHeroesCount()) {
        KIV_LOG_ERROR("Try get hero from HeroesInventory by wrong id(%d), heroes_count = %d!\n", id,
                      getHeroesCount());
        return nullptr;
    }
    return mHeroes[size_t(id)].get();
}

Hero* HeroesInventory::getHeroByType(int heroType) const {
    for (const HeroRef& hero : mHeroes)
        if (hero->getType() == heroType) return hero.get();
    return nullptr;
}

void HeroesInventory::getHeroesByType(HeroList& out, int heroType) const {
    out.clear();
    for (const HeroRef& hero : mHeroes)
        if (hero->getType() == heroType) out.push_back(hero);
}

int HeroesInventory::getHeroesCountByType(int heroType) const {
    // A known type is answered from the kept count; heroes of an unknown type are not counted
    // there and need the scan.
    if (validType(heroType)) return mCountByType[size_t(heroType)];
    return int(std::count_if(mHeroes.begin(), mHeroes.end(),
                             [heroType](const HeroRef& hero) { return hero->getType() == heroType; }));
}

Hero* HeroesInventory::getHeroByTypeAndCloneUID(int heroType, int cloneUID) const {
    for (const HeroRef& hero : mHeroes)
        if (hero->getType() == heroType && hero->getCloneUID() == cloneUID) return hero.get();
    return nullptr;
}

Hero* HeroesInventory::getFirstAvailableHero(int heroType) const {
    for (const HeroRef& hero : mHeroes)
        if (hero->getType() == heroType && !hero->isRepairInProgress() && !hero->isSpawnedInAttack())
            return hero.get();
    return nullptr;
}

int HeroesInventory::getAvailableHeroesCount(int heroType) const {
    // Heroes spawned in the attack count here, although getFirstAvailableHero passes them over. A
    // positive count therefore does not promise a hero from that call.
    return int(std::count_if(mHeroes.begin(), mHeroes.end(), [heroType](const HeroRef& hero) {
        return hero->getType() == heroType && !hero->isRepairInProgress();
    }));
}

Hero* HeroesInventory::getFirstHeroInRepair(int heroType) const {
    for (const HeroRef& hero : mHeroes)
        if (hero->getType() == heroType && hero->isRepairInProgress()) return hero.get();
    return nullptr;
}

int HeroesInventory::getTotalHeroRepairRemainedTime(int heroType) const {
    int longest = 0;
    for (const HeroRef& hero : mHeroes)
        if (hero->getType() == heroType && hero->isRepairInProgress()) {
            const float left = hero->getRepairRemainedTime();
            // The longest remaining repair, not the sum. As a float the limit is 2147483648, and
            // the next smaller float is 2147483520, so the cast only sees values that fit an int.
            longest = std::max(longest, left < 2147483647.0f ? int(left) : INT32_MAX);
        }
    return longest;
}

int HeroesInventory::getTotalHeroRepairTime(int heroType) const {
    int64_t sum = 0;
    for (const HeroRef& hero : mHeroes)
        if (hero->getType() == heroType && hero->isRepairInProgress()) sum += hero->getRepairTotalTime();
    // Summed in 64 bits over the heroes in repair, then limited to what an int holds.
    return int(std::clamp<int64_t>(sum, 0, INT32_MAX));
}

int HeroesInventory::getFreeAttackerSlot() const {
    StarBase* starBase = base();
    // Without a star base the level is -1, which gives no slots and so the answer -1.
    const int level = starBase ? starBase->getHeadquartersLevel() : -1;
    const plist::Elem counts = config::get(config::getIndexByName("heroes")).getElement("attack_slots_count");
    const int slots = level >= 0 ? counts.getElementAt(uint32_t(level)).getInt(0) : 0;
    // Slots are numbered from 1. With three slots, of which 1 and 3 are taken, the answer is 2.
    for (int slot = 1; slot <= slots; ++slot) {
        const bool taken = std::any_of(mHeroes.begin(), mHeroes.end(), [slot](const HeroRef& hero) {
            return hero->getAttackSlotNumber() == slot;
        });
        if (!taken) return slot;
    }
    return -1;
}

bool HeroesInventory::startLevelUp(int heroType) {
    Hero* hero = getHeroByType(heroType);
    if (!hero) return false;
    hero->startLevelUp();
    // True tells that a hero of the type was found, not that the level-up began.
    return true;
}

} // namespace gameAPI
