// One past battle between players as the server reports it: who attacked whom, the result, the
// armies, technologies and heroes used, and the offer to recreate the spawned units after an
// attack, with the three recreation requests.
#pragma once

#include "native/core/event.h"
#include "native/tools/simple_string.h"
#include "sources/gameapi/logic/heroes/heroes_inventory.h"
#include "sources/gameapi/logic/playerinfo/player_info.h"
#include "sources/gameapi/protocol/protocol.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace game_logic::pvp_match {
class PVPMatch;
}
namespace game_logic::modules {
class PVPMatchRewardModules;
}
namespace GSProtocol {
struct Request;
}

namespace gameAPI {

// Held further down through std::unique_ptr while still incomplete, so the constructor and
// destructor of MatchLog must be defined in a source file that sees both full types; defining
// either inline here would not compile.
class Module;
class LockedBox;

// A log is built empty, filled by load() and then read through its getters. MatchLogList keeps its
// logs in one array and hands out pointers into it, so a log has to stay at the same address while
// lists or scripts refer to it.
class MatchLog : public event::Listener {
public:
    // One group is one entry, whatever its count: ten units of type 4 at level 3 are stored as {4,
    // 10, 3}, so the number of groups is 1 while the count of that group is 10.
    struct UnitsInfo {
        int type, count, level;
    };
    struct TechsInfo {
        int type, count, level;
    };
    // Carries no count, unlike units and technologies: an entry stands for one hero, and its level
    // and timestamp belong to that hero alone.
    struct HeroesInfo {
        int type, level, timestamp;
    };
    static constexpr size_t kMaxGroups = 32;
    static constexpr size_t kMaxRewardModules = 16;
    static constexpr size_t kMaxRewardLockedBoxes = 8;
    // An attack brings no more heroes than its attacker can hold.
    static constexpr size_t kMaxUsedHeroes =
        size_t(HeroesInventory::kMaxLoadedHeroesPerType) * Hero::numTypes;

    MatchLog(); // reachable from scripts while it lives
    ~MatchLog() override;
    // Deleting the copy operations also removes the implicit moves, so logs cannot be elements of
    // a growing std::vector. A member-wise copy would fail anyway on the reward lists, whose
    // unique_ptr elements have one owner.
    MatchLog(const MatchLog&) = delete;
    MatchLog& operator=(const MatchLog&) = delete;

    // A false result keeps the log out of the lists of MatchLogList; a true one still has to pass
    // that class's check of the two player ids.
    bool load(const game_logic::pvp_match::PVPMatch& match);
    // Creates the reward modules and locked boxes; records that do not load are dropped.
    bool _loadRewards(const game_logic::modules::PVPMatchRewardModules& rewards);
    void onEvent(uint8_t eventId, void* data) override;

    const char* getMatchId() const { return mMatchId.c_str(); }
    int64_t getTime() const { return mTime; }
    int64_t getStartTime() const { return mStartTime; }
    // MatchLogList::load() also reads this to recognise a pool slot that is already filled, so it
    // must stay false until the log has been loaded.
    bool isValid() const { return mValid; }
    bool isDeleted() const { return mDeleted; }
    bool isRevenge() const { return mRevenge; }
    bool isAttackerWin() const { return mAttackerWon; }
    bool isNew() const { return mNew; }
    // Changes what MatchLogList::getNumNewLogs() gives next time, since that count is taken from
    // the flags on each call.
    void resetIsNew() { mNew = false; }
    int sharingCountdown() const { return mSharingCountdown; }
    void setSharingCountdown(int seconds) { mSharingCountdown = seconds; }
    int getNumStars() const { return mStars; }
    int getNumTrophies() const { return mTrophies; }
    int getDestroyedPersent() const { return mDestroyedPercent; }
    const char* getAttackerPlayerID() const { return mAttackerId.c_str(); }
    const char* getDefenserPlayerID() const { return mDefenderId.c_str(); }
    // Points at a member of the log, so it is never null and becomes invalid together with the
    // log.
    PlayerInfo* getAttackerInfoPtr() { return &mAttacker; }
    PlayerInfo* getDefenserInfoPtr() { return &mDefender; }
    const char* getAttackerCorpID() const { return mAttackerCorpId.c_str(); }
    const char* getAttackerCorpName() const { return mAttackerCorpName.c_str(); }
    const char* getDefenserCorpID() const { return mDefenderCorpId.c_str(); }
    const char* getDefenserCorpName() const { return mDefenderCorpName.c_str(); }
    int getAttackerCorpCrystals() const { return mAttackerCorpCrystals; } // -1: not reported

    // Groups and heroes; a bad index reports and gives the type count or 0.
    int getNumSpawnedUnitGroups() const { return int(mSpawnedUnits.size()); }
    int getSpawnedUnitType(int group) const;
    int getSpawnedUnitCount(int group) const;
    int getSpawnedUnitLevel(int group) const;
    int getNumSavedUnitGroups() const { return int(mSavedUnits.size()); }
    int getSavedUnitType(int group) const;
    int getSavedUnitCount(int group) const;
    int getSavedUnitLevel(int group) const;
    int getNumUsedTechGroups() const { return int(mUsedTechs.size()); }
    int getUsedTechType(int group) const;
    int getUsedTechCount(int group) const;
    int getUsedTechLevel(int group) const;
    int getNumUsedHeroes() const { return int(mUsedHeroes.size()); }
    int getUsedHeroType(int index) const;
    int getUsedHeroLevel(int index) const;
    int getUsedHeroTimestamp(int index) const;
    int getGrabResources(int resourceType) const;
    int getTechsRecreationCostByResource(int resourceType) const;
    // Rewards of the match, owned by the log; null (reported) for a bad index.
    int getNumRewardModules() const { return int(mRewardModules.size()); }
    Module* getRewardModule(int index) const;
    int getNumRewardLockedBoxes() const { return int(mRewardLockedBoxes.size()); }
    LockedBox* getRewardLockedBox(int index) const;

    // Recreating the units spawned in the attack that just finished.
    int getUnitsRecreationCostCrystals() const { return mRecreationCrystals; }
    int getUnitsRecreationCostCrystalsWithoutDiscount() const { return mRecreationCrystalsFull; }
    int getUnitsRecreationCostResourceCount() const { return mRecreationResourceCost; }
    int getUnitsRecreationTime() const { return mRecreationTime; }
    bool isCanRecreateUnits() const { return mCanRecreateUnits; }
    bool isSpaceBaseDetected() const { return mSpaceBase; }
    bool getNeedShowAds() const { return mNeedShowAds; }
    // Static, so scripts can ask for the percentage without holding a log.
    static int getInfo_unitsRecreationCrystalsDiscountPercent();
    bool canRecreateUnitsForCorporationCrystals();
    bool canRecreateUnitsForCrystals();
    bool canRecreateUnitsForResource();
    bool recreateUnitsForCorporationCrystals();
    bool recreateUnitsForCrystals();
    bool recreateUnitsForResource();

private:
    bool _makeRecreationRequest(const char* url, bool tracked);
    bool recreate(bool can, const char* path, bool tracked);
    bool crystalRecreationOpen() const; // after a finished attack, none pending, a price set

    // The defaults from here on describe a log that was never loaded: the recreation prices are 0,
    // the group lists are empty and the flags are false, so the plain getters can be called before
    // load().
    bool mValid = false;
    bool mDeleted = false;
    int mSharingCountdown = 0;
    SimpleString<64> mMatchId;
    int64_t mTime = 0;
    int64_t mStartTime = 0;
    PlayerInfo mAttacker;
    PlayerInfo mDefender;
    int mStars = 0;
    int mTrophies = 0;
    int mDestroyedPercent = 0;
    bool mAttackerWon = false;
    bool mNew = false;
    std::vector<UnitsInfo> mSpawnedUnits;
    std::vector<UnitsInfo> mSavedUnits;
    std::vector<TechsInfo> mUsedTechs;
    std::vector<HeroesInfo> mUsedHeroes;
    // Holds three amounts, at indexes 0 to 2, the same size as mTechsRecreationCost; a further
    // resource type would need both arrays enlarged.
    int mGrabResources[3] = {};
    SimpleString<64> mAttackerId;
    SimpleString<64> mDefenderId;
    bool mRevenge = false;
    SimpleString<64> mAttackerCorpId;
    SimpleString<64> mAttackerCorpName;
    int mAttackerCorpCrystals = -1;
    SimpleString<64> mDefenderCorpId;
    SimpleString<64> mDefenderCorpName;
    std::vector<std::unique_ptr<Module>> mRewardModules;
    std::vector<std::unique_ptr<LockedBox>> mRewardLockedBoxes;
    int mRecreationResourceType = 3;
    int mRecreationResourceCost = 0;
    int mRecreationCrystals = 0;
    int mRecreationCrystalsFull = 0;
    int mRecreationTime = 0;
    bool mNeedShowAds = false;
    int mTechsRecreationCost[3] = {};
    // One slot serves the recreation requests, so a log can hold one of them at a time.
    protocol::HeldRequest mRecreationUnitsRequest;
    bool mCanRecreateUnits = false;
    bool mSpaceBase = false;
};

} // namespace gameAPI
