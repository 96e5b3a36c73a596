// The heroes of one player, clones included, and the hero cards per hero type: loading from the
// server's records, unlocking and rewards, look-ups, attack slots and the repair questions.
#pragma once

#include "native/core/object_handles.h"
#include "sources/gameapi/logic/baseobject/star_base_module.h"
#include "sources/gameapi/logic/heroes/hero.h"

#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

namespace game_logic::modules {
class PlayerModules;
}

namespace gameAPI {

class HeroesInventory : public StarBaseModule {
public:
    using HeroRef = std::shared_ptr<Hero>;
    using HeroList = std::vector<HeroRef>;
    // Heroes of one type (clones included) that loading the server's records keeps; records
    // beyond it are passed over with one log line per type.
    static constexpr int kMaxLoadedHeroesPerType = 256;
    explicit HeroesInventory(StarBase* starBase) : StarBaseModule(starBase) {}
    // A copy shares the heroes, while its list, cards and flag are its own. Scripts may keep a
    // copy after its star base is gone: it reaches the base through a checked handle.
    HeroesInventory(const HeroesInventory& other);
    HeroesInventory& operator=(const HeroesInventory&) = delete;
    ~HeroesInventory();

    // Adds the heroes of one record (one per clone) up to kMaxLoadedHeroesPerType of its type;
    // skipRepairing passes over clones in repair. Only the first record that does not load
    // reports; the inventory refuses later ones with one log line. A clone whose clone uid an
    // earlier clone of its type holds is refused, the first kept, with one log line for them all;
    // records without clones (clone uid 0) are not checked.
    bool loadHero(const game_logic::heroes::Hero* record, bool skipRepairing);
    bool loadHeroCards(const game_logic::modules::PlayerModules& modules);
    Hero* addHero(int heroType); // a reward's hero: the next clone of its type
    Hero* unlockHero(int heroType);
    bool canUnlockHero(int heroType) const;
    bool addHeroCards(int heroType, int cardNum);
    bool hasHeroCards(int heroType, int cardNum) const;
    bool removeHeroCards(int heroType, int cardNum);
    int64_t getHeroCardNum(int heroType) const;

    int getHeroesCount() const { return int(mHeroes.size()); }
    Hero* getHeroByID(int id) const;
    Hero* getHeroByType(int heroType) const;
    void getHeroesByType(HeroList& out, int heroType) const;
    int getHeroesCountByType(int heroType) const;
    Hero* getHeroByTypeAndCloneUID(int heroType, int cloneUID) const;
    Hero* getFirstAvailableHero(int heroType) const; // not in repair, not spawned
    int getAvailableHeroesCount(int heroType) const; // not in repair
    Hero* getFirstHeroInRepair(int heroType) const;
    int getTotalHeroRepairRemainedTime(int heroType) const;
    int getTotalHeroRepairTime(int heroType) const;
    int getFreeAttackerSlot() const; // lowest free slot of the headquarters level; -1 when none
    bool startLevelUp(int heroType);
    bool isTutorial() const { return mIsTutorial; }

private:
    Hero* append(std::unique_ptr<Hero> hero);
    static bool validType(int heroType);
    bool loadedTypeFull(int heroType); // logs the first time a type is full
    bool repeatsCloneUID(int heroType, int cloneUID); // logs the first repeat
    bool refuse() {                    // a record failed to load
        mRecordRefused = true;
        return false;
    }
    StarBase* base() const; // null once a copy's star base is gone

    HeroList mHeroes;
    std::array<int, Hero::numTypes> mCountByType = {}; // kept as heroes join, never by a scan
    std::array<bool, Hero::numTypes> mCapReported = {};
    bool mRecordRefused = false; // a record failed and reported: later ones fail quietly
    bool mQuietRefusalLogged = false;
    std::array<std::set<int>, Hero::numTypes> mLoadedCloneUIDs; // of the clone records loaded
    bool mRepeatLogged = false;
    std::array<int64_t, Hero::numTypes> mHeroCards = {}; // the server's counts reach 2^32 - 1
    bool mIsTutorial = false;
    bool mIsCopy = false;
    luaKiv::ObjectHandle mCopiedBase;
};

} // namespace gameAPI
