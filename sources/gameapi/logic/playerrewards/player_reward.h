// A player reward and its items: what the server grants for a reason (a compensation, a war, a
// tournament, a league, an event), loaded from its record and claimed on a star base.
#pragma once

#include "native/core/object_handles.h"
#include "sources/gameapi/protocol/rules/mini_boosts_rules.h"
#include "sources/gameapi/protocol/rules/rewards_rules.h"
#include "sources/gameapi/logic/modules/module.h"

#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <vector>

namespace game_logic::rewards {
class RewardItem;
class PlayerReward;
} // namespace game_logic::rewards

namespace gameAPI {

class StarBase;

// One item of a reward: its kind, count and details, and what claiming it does on a star base.
// An item owns its module; a copy gets a module of its own.
class PlayerRewardItem {
public:
    enum RewardItemType {
        ANTIMATTER,
        CRYSTALS,
        TITAN,
        ENERGY,
        MEDALS,
        GOLD_NICK_NAME,
        MODULE,
        REINFORCEMENT,
        MINI_BOOST,
        DRONES,
        ARTIFACT,
        HERO_CARDS,
        HERO_CLONE,
        RewardItemType_END
    };
    enum RewardVisualizationType {
        NO_CHEST,
        GOLD_CHEST,
        SILVER_CHEST,
        BRONZE_CHEST,
        RewardVisualizationType_END
    };

    PlayerRewardItem() = default;
    PlayerRewardItem(const PlayerRewardItem& other);
    PlayerRewardItem& operator=(const PlayerRewardItem& other);
    PlayerRewardItem(PlayerRewardItem&&) noexcept = default;
    // An item given new contents, or destroyed, is no longer the one scripts were given.
    PlayerRewardItem& operator=(PlayerRewardItem&& other) noexcept;
    ~PlayerRewardItem();

    void load(const game_logic::rewards::RewardItem& record);
    // The local effect of claiming the item; only crystals count on the own base of an event.
    void apply(StarBase* starBase) const;

    int getRewardItemType() const { return mType; }
    int getCount() const { return mCount; }
    Module* getModule() const { return mModule.get(); }
    int getArtifactType() const { return mArtifactType; }
    int getDronesDuration() const { return mDronesDuration; }
    bool getIsModuleRandom() const { return mIsModuleRandom; }
    int getMiniBoostType() const { return mMiniBoost.param; }
    int getMiniBoostTarget() const { return mMiniBoost.target; }
    int getHeroCardType() const { return mHeroCardType; }
    bool isRandomHeroCard() const { return mRandomHeroCard; }
    int getHeroCloneType() const { return mHeroCloneType; }
    int getArtifactLevel() const { return mArtifactLevel; }

    int mVisualizationType = NO_CHEST;
    int mType = RewardItemType_END;
    int mCount = 0; // 0 to INT32_MAX
    std::unique_ptr<Module> mModule;
    int mArtifactType = 22; // the artifact type count: none
    int mDronesDuration = 0;
    bool mIsModuleRandom = false;
    mini_boosts::MiniBoostKey mMiniBoost;
    int mHeroCardType = 3; // the hero type count: none
    bool mRandomHeroCard = false;
    int mHeroCloneType = 3;
    int mArtifactLevel = 0;

private:
    friend luaKiv::ObjectHandle attachForScripts(PlayerRewardItem* item);
    // Set when scripts first get the item: only such an item has handles to end. A list of
    // rewards holds hundreds of items that scripts never see.
    bool mAttached = false;
};

// One reward: its id, reason, items (the first eleven of the record), the reason's data and the
// claimed flag.
class PlayerReward {
public:
    enum RewardEventType {
        COMPENSATION,
        WAR_REWARD,
        TOURNAMENT_REWARD,
        LEAGUE_REWARD,
        PVP_DUEL_REWARD,
        CHIPS_REMOVE,
        RATINGS_SEASON,
        RAID,
        WAR_TUTORIAL,
        CORPORATION_WAR_REWARD,
        MONETIZER_REWARD,
        LEAGUE_TUTORIAL,
        RATE_GAME_REWARD,
        VALUABLE_CARGO,
        PERIODIC_EVENT,
        SPLASHSCREEN,
        RewardEventType_END
    };
    static constexpr int kMaxItems = rewards::kMaxLoadedItems;
    static constexpr int kNumTiers = 3;

    // Appends the record's items, up to kMaxItems in all, and adds to the chip counters; call
    // clear() to reuse a reward.
    void load(const game_logic::rewards::PlayerReward& record);
    void clear(); // the items and the chip counters
    // Claims the reward: the claim action, every item's effect, the claimed flag and the league
    // promotion of a league reward of group 1. A claimed reward only logs.
    void apply(StarBase* starBase);

    const PlayerRewardItem* getItem(int index) const;
    int getItemsCount() const { return int(mItems.size()); }
    int getItemType(int index) const;       // RewardItemType_END without such an item
    int getItemPrizeCount(int index) const; // 0 without such an item
    Module* getItemModule(int index) const;
    void setClaimed(bool claimed) { mClaimed = claimed; }

    // The items, held in the reward itself: a list of rewards loads without an allocation per
    // reward, and only the items a reward has are constructed.
    class Items {
    public:
        Items() = default;
        Items(const Items& other) { append(other); }
        Items(Items&& other) noexcept {
            for (PlayerRewardItem& item : other.slots())
                new (mStorage + mCount++ * sizeof(PlayerRewardItem)) PlayerRewardItem(std::move(item));
            other.clear();
        }
        Items& operator=(const Items& other) {
            if (this != &other) {
                clear();
                append(other);
            }
            return *this;
        }
        Items& operator=(Items&& other) noexcept {
            if (this != &other) {
                clear();
                for (PlayerRewardItem& item : other.slots())
                    new (mStorage + mCount++ * sizeof(PlayerRewardItem)) PlayerRewardItem(std::move(item));
                other.clear();
            }
            return *this;
        }
        ~Items() { clear(); }

        size_t size() const { return mCount; }
        const PlayerRewardItem& operator[](size_t index) const { return begin()[index]; }
        const PlayerRewardItem* begin() const {
            return std::launder(reinterpret_cast<const PlayerRewardItem*>(mStorage));
        }
        const PlayerRewardItem* end() const { return begin() + mCount; }
        // A new item at the end; null when the reward holds kMaxItems.
        PlayerRewardItem* add() {
            if (mCount >= size_t(kMaxItems)) return nullptr;
            return new (mStorage + mCount++ * sizeof(PlayerRewardItem)) PlayerRewardItem();
        }
        void clear() {
            for (PlayerRewardItem& item : slots())
                item.~PlayerRewardItem();
            mCount = 0;
        }

    private:
        std::span<PlayerRewardItem> slots() {
            return {std::launder(reinterpret_cast<PlayerRewardItem*>(mStorage)), mCount};
        }
        void append(const Items& other) {
            for (const PlayerRewardItem& item : other)
                new (mStorage + mCount++ * sizeof(PlayerRewardItem)) PlayerRewardItem(item);
        }

        alignas(PlayerRewardItem) unsigned char mStorage[kMaxItems * sizeof(PlayerRewardItem)];
        size_t mCount = 0;
    };

    int64_t mId = -1; // the server's 32-bit id; -1 when not loaded
    int mEventType = RewardEventType_END;
    Items mItems;
    std::string mCompensationTitle;
    std::string mCompensationDescription;
    int mChipsCount[kNumTiers] = {};
    int mChipsModulesCount[kNumTiers] = {};
    int mSeasonMedals = 0;
    int mSeasonRank = 0;
    int mSeasonYear = 0;
    int mSeasonMonth = 0;
    int mLeagueRewardGroup = 0;
    int mLeaguePlace = 0;
    int mLeagueLeague = 0;
    std::string mLeagueGroupId;
    int mTournamentRewardGroup = 0;
    int mTournamentPlace = 0;
    int mTournamentWinCriteria = 0;
    int mTournamentCriteriaValue = 0;
    bool mTournamentForTopPlayer = false;
    std::string mTournamentGroupId;
    int mTournamentId = 0;
    int mWarPlayerPlace = 0;
    int mWarCorporationPlace = 0;
    int mOldWarRewardGroup = 0;
    int mOldWarPlace = 0;
    int mOldWarWarId = 0;
    std::string mOldWarCorporationId;
    bool mClaimed = false;
    int64_t mAddTimestamp = 0;
};

namespace rewards {
// A server number as the model keeps it: within 0..INT32_MAX.
int clampCount(uint64_t value);
// Adds to a counter without passing INT32_MAX.
int addSaturated(int counter, uint64_t amount);
// Claims the reward of a record on the base (PlayerReward::apply of its copy) and marks the
// record claimed, so that claiming it again only logs.
void claim(game_logic::rewards::PlayerReward& record, StarBase* starBase);
// Trims a record kept whole for a later claim to what the model reads of it: its first kMaxItems
// items, its chips summed into one per tier and each module's attributes once each. One log line
// when entries were dropped.
void trimKeptRecord(game_logic::rewards::PlayerReward* record);
} // namespace rewards

} // namespace gameAPI
