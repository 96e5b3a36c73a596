/*
 * Turns reward records into items and grants them to a star base. A PlayerReward is loaded from
 * its record, then apply marks it claimed, sends the claim to the server and grants item by item;
 * rewards::claim runs this whole path for a stored record. Grants can run handlers that claim
 * again or release the base, so the claimed flag is set first and the base is checked after each
 * item. Counts are saturated to the int range on the way in, and trimKeptRecord shrinks a record
 * that is to be kept.
 */
#include "sources/gameapi/logic/playerrewards/player_reward.h"

#include "native/core/assert.h"
#include "native/core/call_gate.h"
#include "native/core/log.h"
#include "native/core/object_handles.h"
#include "native/network/gsprotocol/gsprotocol_server_time.h"
#include "proto/modules.pb.h"
#include "proto/rewards.pb.h"
#include "sources/gameapi/logic/heroes/hero.h"
#include "sources/gameapi/logic/heroes/heroes_inventory.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/profile/profile.h"
#include "sources/gameapi/protocol/protocol.h"
#include "sources/gameapi/protocol/rules/rewards_rules.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace gameAPI {

namespace rewards {

// Cuts at the int maximum, where a cast could give a negative count: 5000000000 becomes
// 2147483647.
int clampCount(uint64_t value) {
    return int(std::min<uint64_t>(value, uint64_t(INT32_MAX)));
}

// Adds in 64 bits with both parts limited to the int range, so the sum cannot wrap before it is
// cut: 2000000000 plus 500000000 gives 2147483647. A negative counter counts as 0.
int addSaturated(int counter, uint64_t amount) {
    return clampCount(uint64_t(std::max(counter, 0)) + std::min<uint64_t>(amount, uint64_t(INT32_MAX)));
}

} // namespace rewards

namespace {

// The module of a reward record when the module rules accept it; null otherwise.
std::unique_ptr<Module> rewardModule(const game_logic::rewards::RewardItem& record, bool* isRandom) {
    if (!record.has_module()) return nullptr;
    modules::ModuleType type = modules::numTypes;
    modules::ModuleTier tier = modules::numTiers;
    // Both conversions must succeed before a module is made. On failure isRandom is left untouched
    // as well.
    if (!modules::moduleTypeFromWire(record.module().module_type(), &type) ||
        !modules::tierFromWire(record.module().tier(), &tier))
        return nullptr;
    auto module = std::make_unique<Module>();
    module->load(&record.module());
    *isRandom = record.module().is_random();
    return module;
}

} // namespace

// The module is owned by one item, so a copy gets a module of its own. mAttached is deliberately
// not in the list, as script handles belong to the object they were made for. A new member has to
// be added here and in the move assignment, or copies lose it.
PlayerRewardItem::PlayerRewardItem(const PlayerRewardItem& other)
    : mVisualizationType(other.mVisualizationType), mType(other.mType), mCount(other.mCount),
      mModule(other.mModule ? std::make_unique<Module>(*other.mModule) : nullptr),
      mArtifactType(other.mArtifactType), mDronesDuration(other.mDronesDuration),
      mIsModuleRandom(other.mIsModuleRandom), mMiniBoost(other.mMiniBoost),
      mHeroCardType(other.mHeroCardType), mRandomHeroCard(other.mRandomHeroCard),
      mHeroCloneType(other.mHeroCloneType), mArtifactLevel(other.mArtifactLevel) {}

PlayerRewardItem& PlayerRewardItem::operator=(const PlayerRewardItem& other) {
    if (this == &other) return *this;
    // The temporary makes the deep copy first and is then moved in, so a failed allocation leaves
    // this item unchanged.
    return *this = PlayerRewardItem(other);
}

PlayerRewardItem& PlayerRewardItem::operator=(PlayerRewardItem&& other) noexcept {
    // Without this test an assignment to itself would detach the item's script handles.
    if (this == &other) return *this;
    // Handles to the replaced contents go dead. Clearing the flag in the same step keeps the
    // destructor from detaching a second time; the flag of the other item stays with that item.
    if (std::exchange(mAttached, false)) luaKiv::detachObject(this);
    mVisualizationType = other.mVisualizationType;
    mType = other.mType;
    mCount = other.mCount;
    mModule = std::move(other.mModule);
    mArtifactType = other.mArtifactType;
    mDronesDuration = other.mDronesDuration;
    mIsModuleRandom = other.mIsModuleRandom;
    mMiniBoost = other.mMiniBoost;
    mHeroCardType = other.mHeroCardType;
    mRandomHeroCard = other.mRandomHeroCard;
    mHeroCloneType = other.mHeroCloneType;
    mArtifactLevel = other.mArtifactLevel;
    return *this;
}

PlayerRewardItem::~PlayerRewardItem() {
    if (mAttached) luaKiv::detachObject(this); // every script handle of the item goes dead
}

// The visualization, type and count are replaced by every load, while an optional field that the
// record lacks keeps its earlier value.
void PlayerRewardItem::load(const game_logic::rewards::RewardItem& record) {
    const rewards::RewardItemCopy copy = rewards::copyRewardItem(record);
    mVisualizationType = copy.visualizationType;
    mType = copy.itemType;
    mCount = rewards::clampCount(copy.count);
    // A module that is already held stays, together with its random flag, even if the record
    // brings another one.
    if (!mModule) {
        bool isRandom = false;
        mModule = rewardModule(record, &isRandom);
        if (mModule) mIsModuleRandom = isRandom;
    }
    if (record.has_artifact_type()) mArtifactType = copy.artifactType;
    if (record.has_mini_boost_type()) mMiniBoost = copy.miniBoost;
    // A negative duration is raised to 0 before the cast; as an unsigned number it would turn huge
    // and be cut to the longest duration instead.
    if (record.has_drones_duration())
        mDronesDuration = rewards::clampCount(uint64_t(std::max<int64_t>(copy.dronesDuration, 0)));
    if (record.has_hero_card()) {
        if (record.hero_card().has_hero_type()) mHeroCardType = copy.heroCardType;
        // The flag is only ever raised here, so a later record without it does not reset it.
        if (copy.randomHeroCard) mRandomHeroCard = true;
    }
    if (record.has_hero_clone_type()) mHeroCloneType = copy.heroCloneType;
    if (record.has_artifact_level()) mArtifactLevel = rewards::clampCount(copy.artifactLevel);
}

// Changes the local star base by the kind of item. A null base is reported and nothing is granted.
void PlayerRewardItem::apply(StarBase* starBase) const {
    if (!KIV_REPORT(starBase)) return;
    // In this mode crystals are the only kind granted; the other kinds are left out without a
    // message.
    if (starBase->isEventOwnMode()) {
        if (mType == CRYSTALS) starBase->addCrystals(mCount, "compensation");
        return;
    }
    switch (mType) {
    case ANTIMATTER:
        starBase->creditResource(resources::rtAntimatter, mCount);
        break;
    case CRYSTALS:
        starBase->addCrystals(mCount, "compensation");
        break;
    case TITAN:
    // For these two kinds mCount is no amount but a share of the base's own capacity, so the same
    // item is worth more to a base with larger stores.
    case ENERGY: {
        const int resource = mType == TITAN ? resources::rtTitan : resources::rtEnergy;
        // A negative capacity has to become 0 before the unsigned cast, which would turn -1 into
        // 4294967295.
        const int capacity = std::max(starBase->getResourceCapacity(resource), 0);
        starBase->creditResource(
            resource, rewards::clampCount(rewards::percentOfCapacity(uint32_t(mCount), uint32_t(capacity))));
        break;
    }
    case GOLD_NICK_NAME:
        starBase->getPlayerInfo()->getPlayerRank()->setGoldNick(true);
        break;
    case MODULE:
        // The module is not added locally: the inventory is asked for its current modules, unless
        // a request is already running.
        if (!starBase->getInventory()->isRequestInProgress())
            starBase->getInventory()->requestCurrentModules();
        break;
    case REINFORCEMENT: {
        PlayerInfo* info = starBase->getPlayerInfo();
        // Saturates, so a counter near the int maximum stays there and does not turn negative.
        info->setForceUnitCounter(rewards::addSaturated(info->getForceUnitCounter(), uint64_t(mCount)));
        break;
    }
    case MINI_BOOST:
        starBase->addMiniBoost(mMiniBoost);
        break;
    case DRONES: {
        Drones* drones = starBase->getDrones();
        // Computed once, so all drones of one item end together. The server time is limited to the
        // 32-bit range before the cast.
        const int64_t end = rewards::droneEndTime(
            uint32_t(std::clamp<int64_t>(GSProtocol::getServerTimeCurrent(), 0, UINT32_MAX)),
            mDronesDuration);
        for (int i = 0; i < mCount; ++i) {
            // Tested before each drone, so a partial grant is possible: with room for 2 and a
            // count of 5, two are added, the log says 2 of 5 and the rest is dropped.
            if (drones->getAdditionalDronesCount() >= Drones::kMaxDrones) {
                KIV_LOG_WARNING("apply(): no room for more drones, %d of %d added.\n", i, mCount);
                break;
            }
            drones->addAdditionalDrone(end, -1);
        }
        break;
    }
    case HERO_CARDS:
        starBase->getHeroesInventory()->addHeroCards(mHeroCardType, mCount);
        break;
    case HERO_CLONE:
        // A type outside the known heroes is skipped without a message.
        if (mHeroCloneType >= 0 && mHeroCloneType < Hero::numTypes)
            starBase->getHeroesInventory()->addHero(mHeroCloneType);
        break;
    default: // MEDALS, ARTIFACT and unknown kinds change nothing here
        break;
    }
}

// The id, event type, claimed flag and timestamp are replaced, but chip counts are added and items
// appended. Loading a record with 3 chips of a tier twice gives 6, unless clear runs in between.
void PlayerReward::load(const game_logic::rewards::PlayerReward& record) {
    mId = record.id();
    mEventType = record.event_type();
    mClaimed = record.claimed();
    mAddTimestamp = record.add_timestamp();
    if (record.has_compensation_event_info()) {
        mCompensationTitle = record.compensation_event_info().title();
        mCompensationDescription = record.compensation_event_info().description();
    }
    const std::array<uint32_t, kNumTiers> chips = rewards::chipCounts(record);
    const std::array<uint32_t, kNumTiers> moduleItems = rewards::moduleCounts(record);
    for (int tier = 0; tier < kNumTiers; ++tier) {
        mChipsCount[tier] = rewards::addSaturated(mChipsCount[tier], chips[tier]);
        mChipsModulesCount[tier] = rewards::addSaturated(mChipsModulesCount[tier], moduleItems[tier]);
    }
    const int kept = std::min(record.items_size(), kMaxItems);
    for (int i = 0; i < kept; ++i) {
        PlayerRewardItem* item = mItems.add();
        if (!item) break; // a reward holds at most kMaxItems, however often it loads
        item->load(record.items(i));
    }
    if (record.has_ratings_season_event_info()) {
        const auto& season = record.ratings_season_event_info();
        mSeasonYear = rewards::clampCount(season.season_year());
        mSeasonMonth = rewards::clampCount(season.season_month());
        mSeasonMedals = rewards::clampCount(season.medals());
        // The same step from grade to rank index as ratings::rankFromGrade: 10 gives 0 and 200
        // gives 19.
        mSeasonRank = int(season.grade()) / 10 - 1;
    }
    if (record.has_league_tournament_event_info()) {
        const auto& league = record.league_tournament_event_info();
        mLeagueRewardGroup = league.reward_group();
        mLeaguePlace = rewards::clampCount(league.place());
        mLeagueLeague = rewards::clampCount(league.league());
        mLeagueGroupId = league.group_id();
    }
    if (record.has_tournament_reward_event_info()) {
        const auto& tournament = record.tournament_reward_event_info();
        mTournamentRewardGroup = tournament.reward_group();
        mTournamentPlace = rewards::clampCount(tournament.place());
        mTournamentWinCriteria = tournament.win_criteria();
        mTournamentCriteriaValue = tournament.win_criteria_value();
        mTournamentForTopPlayer = tournament.for_top_player();
        mTournamentGroupId = tournament.group_id();
        mTournamentId = tournament.tournament_id();
    }
    if (record.has_corporation_war_event_info()) {
        mWarPlayerPlace = rewards::clampCount(record.corporation_war_event_info().player_place());
        mWarCorporationPlace = rewards::clampCount(record.corporation_war_event_info().corporation_place());
    }
    if (record.has_war_event_info()) {
        const auto& war = record.war_event_info();
        mOldWarRewardGroup = war.reward_group();
        mOldWarPlace = rewards::clampCount(war.place());
        mOldWarWarId = rewards::clampCount(war.war_id());
        mOldWarCorporationId = war.corporation_id();
    }
    // Read after the compensation info and stored in the same two fields, so this text wins when a
    // record has both.
    if (record.has_rate_game_event_info()) {
        mCompensationTitle = record.rate_game_event_info().title();
        mCompensationDescription = record.rate_game_event_info().description();
    }
}

// Resets just what load accumulates. The id, the claimed flag and the event details stay until the
// next load.
void PlayerReward::clear() {
    mItems.clear();
    for (int tier = 0; tier < kNumTiers; ++tier)
        mChipsCount[tier] = mChipsModulesCount[tier] = 0;
}

// Grants the reward at most once per object. The claim is sent even when starBase is null; that
// case is reported and the items are skipped.
void PlayerReward::apply(StarBase* starBase) {
    if (mClaimed) {
        KIV_LOG_INFO("applyReward(index = %lld) ERROR already claimed.\n", (long long)mId);
        return;
    }
    KIV_LOG_INFO("applyReward(index = %lld) claimed.\n", (long long)mId);
    // Claimed before the grants: a handler that claims it again gets nothing more.
    mClaimed = true;
    protocol::starBaseAction(protocol::sbaClaimReward, {{"reward_id", uint32_t(mId)}});
    protocol::sendActions(true);
    // The grants' handlers may release the base: nothing more is granted to it.
    const luaKiv::CallScope hold;
    const profile::BaseWatch watch;
    if (KIV_REPORT(starBase))
        for (const PlayerRewardItem& item : mItems) {
            item.apply(starBase);
            // Also leaves out the league step below, since the base that was to receive it is
            // gone.
            if (!watch.holds()) return;
        }
    if (mLeagueRewardGroup != 1) return;
    // The current base is looked up here because starBase may be null at this point.
    StarBase* current = profile::getStarBase();
    if (!current) return;
    PlayerLeague* league = current->getPlayerInfo()->getLeague();
    // The league rises only if the player is still in the one the reward names. With a reward for
    // league 4, a player in 4 moves to 5, but one who has already reached 5 stays there, so the
    // rise is not counted twice.
    if (league->getLeagueId() == mLeagueLeague) league->raiseLeague();
}

const PlayerRewardItem* PlayerReward::getItem(int index) const {
    return index >= 0 && index < getItemsCount() ? &mItems[size_t(index)] : nullptr;
}

// An index out of range gives RewardItemType_END, which callers have to tell apart from a real
// kind.
int PlayerReward::getItemType(int index) const {
    const PlayerRewardItem* item = getItem(index);
    return item ? item->mType : PlayerRewardItem::RewardItemType_END;
}

int PlayerReward::getItemPrizeCount(int index) const {
    const PlayerRewardItem* item = getItem(index);
    return item ? item->mCount : 0;
}

Module* PlayerReward::getItemModule(int index) const {
    const PlayerRewardItem* item = getItem(index);
    return item ? item->getModule() : nullptr;
}

namespace rewards {

// The record must be loaded before it is marked: in the other order the loaded reward would count
// as claimed already and apply would grant nothing. For a record claimed earlier, that same test
// makes the call end without a grant. The record is not used once apply has begun.
void claim(game_logic::rewards::PlayerReward& record, StarBase* starBase) {
    PlayerReward reward;
    reward.load(record);
    // Claimed before the grants, whose handlers may claim it again.
    record.set_claimed(true);
    reward.apply(starBase);
}

// Shrinks a record in place: surplus items are cut from the end, a long chip list is summed per
// tier and repeated module attributes are dropped. A null record is ignored.
void trimKeptRecord(game_logic::rewards::PlayerReward* record) {
    if (!record) return;
    const int items = record->items_size();
    if (items > PlayerReward::kMaxItems)
        record->mutable_items()->DeleteSubrange(PlayerReward::kMaxItems, items - PlayerReward::kMaxItems);
    // Stays 0 unless the chip list is rewritten, so it also tells the final test whether to log.
    int chips = 0;
    if (record->has_chips_remove_event_info() &&
        record->chips_remove_event_info().chips_size() > kNumModuleTiers) {
        chips = record->chips_remove_event_info().chips_size();
        // Summed before the Clear below, which empties the list being rewritten.
        const std::array<uint32_t, kNumModuleTiers> counts = chipCounts(*record);
        auto* kept = record->mutable_chips_remove_event_info()->mutable_chips();
        kept->Clear();
        for (int tier = 0; tier < kNumModuleTiers; ++tier) {
            // Tiers without chips get no entry, so the new list has at most kNumModuleTiers
            // entries.
            if (counts[size_t(tier)] == 0) continue;
            game_logic::modules::Chip* chip = kept->Add();
            // The counts are indexed from 0 but the protocol's tiers start at 1, so index 2 is
            // written as tier 3.
            chip->set_tier(game_logic::modules::TierType(tier + 1));
            chip->set_count(counts[size_t(tier)]);
        }
    }
    // A module's attributes are a set: each kind is kept once.
    int attributes = 0;
    for (game_logic::rewards::RewardItem& item : *record->mutable_items()) {
        if (!item.has_module()) continue;
        auto* kinds = item.mutable_module()->mutable_module_attributes();
        // Adds all entries here and takes off the kept ones below, which leaves the number
        // dropped: 5 entries with 3 distinct kinds add 2.
        attributes += kinds->size();
        google::protobuf::RepeatedField<int> distinct;
        uint32_t seen = 0;
        for (int kind : *kinds) {
            // One bit of seen stands for each kind. The range test has to come first, as shifting
            // a 32-bit value by a negative number or by 32 and more is undefined; kinds outside 0
            // to 31 are dropped and counted with the repeated ones.
            if (kind < 0 || kind >= 32 || (seen & (1u << kind))) continue;
            seen |= 1u << kind;
            distinct.Add(kind);
        }
        attributes -= distinct.size();
        kinds->Swap(&distinct);
    }
    // A fresh copy holds no room for the dropped entries.
    game_logic::rewards::PlayerReward kept(*record);
    record->Swap(&kept);
    // Logs only when something was dropped or summed. The count in items was taken before the cut,
    // so the message can show both numbers.
    if (items > PlayerReward::kMaxItems || chips > 0 || attributes > 0)
        KIV_LOG_WARNING("trimKeptRecord(): reward %u keeps %d of %d items, sums %d chips per tier and drops "
                        "%d repeated module attributes\n",
                        record->id(), record->items_size(), items, chips, attributes);
}

} // namespace rewards

} // namespace gameAPI
