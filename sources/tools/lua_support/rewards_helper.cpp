// PlayerRewardsHelper: a reward is the first of its list with the id, an item its index in the
// reward. Without a current star base every reward is one not found, after the report.
#include "sources/tools/lua_support/rewards_helper.h"

#include "sources/gameapi/logic/modules/module_lua.h"
#include "sources/gameapi/logic/playerrewards/player_reward_item_lua.h"
#include "sources/gameapi/logic/playerrewards/player_rewards.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/profile/profile.h"
#include "sources/tools/lua_support/progress_helpers.h"

namespace lua_support::rewards_helper {

using gameAPI::PlayerReward;
using gameAPI::PlayerRewardItem;
using gameAPI::PlayerRewards;

// Asks for the base anew on each call and keeps no pointer, so a change of base between two script
// calls is picked up. When this gives null the report has already been made, and a caller only has
// to choose its fallback.
PlayerRewards* currentRewards() {
    gameAPI::StarBase* base = gameAPI::getStarBaseChecked();
    return base ? base->getPlayerRewards() : nullptr;
}

// Null stands for two cases, no base and no reward with that id in the list, so the callers built
// on it give one answer for both. The pointer leads into the rewards object and is not kept past
// the call.
const PlayerReward* findReward(int listType, int64_t rewardId) {
    PlayerRewards* rewards = currentRewards();
    return rewards ? rewards->getReward(listType, rewardId) : nullptr;
}

// 0 without a base, so a script looping over the count simply does nothing.
int getCount(int listType) {
    const PlayerRewards* rewards = currentRewards();
    return rewards ? rewards->getCount(listType) : 0;
}

// The step from position to identity: a script walks a list by index here, then hands the id to
// the other functions, which look rewards up by id. An index that finds no reward gives -1, as
// does a missing base.
int64_t getRewardId(int listType, int index) {
    PlayerRewards* rewards = currentRewards();
    const PlayerReward* reward = rewards ? rewards->getRewardByIndex(listType, index) : nullptr;
    return reward ? reward->mId : -1;
}

bool isPlayerSee() {
    const PlayerRewards* rewards = currentRewards();
    return rewards && rewards->isPlayerSee();
}

// False also covers the missing base, so a script can't tell that case from a load the rewards
// object turned down.
bool loadEventsRewardsList(int eventType) {
    PlayerRewards* rewards = currentRewards();
    return rewards && rewards->loadEventsRewardsList(eventType);
}

// A step's item of the event's reward track, owned by the track.
PlayerRewardItem* getRewardItem(gameAPI::EventRewards& track, int index) {
    // The track gives out a const pointer and the script gets a plain one, hence the cast. Nothing
    // is copied, so the script must not keep the item longer than the track does.
    return const_cast<PlayerRewardItem*>(track.getRewardItem(index));
}

// Returns nothing: a script isn't told whether the claim took place, and without a base none does.
void applyReward(int listType, int64_t rewardId) {
    if (PlayerRewards* rewards = currentRewards()) rewards->applyReward(listType, rewardId);
}

// A field of the reward; the value given when there is no such reward.
template <class V, V PlayerReward::*Field, V NotFound> V field(int listType, int64_t rewardId) {
    // The field and the fallback are template arguments, so each registration below becomes a
    // plain function of its own. With NotFound 0, as for mSeasonRank, an unknown id and a stored
    // rank of 0 read the same.
    const PlayerReward* reward = findReward(listType, rewardId);
    return reward ? reward->*Field : NotFound;
}
// Returns the characters held by the reward's own string, not a copy, so they must be used before
// the reward changes or goes away. The fallback is a literal and has no such limit.
template <std::string PlayerReward::*Field> const char* text(int listType, int64_t rewardId) {
    const PlayerReward* reward = findReward(listType, rewardId);
    return reward ? (reward->*Field).c_str() : "";
}
template <int (PlayerRewards::*Count)(int, int64_t, int)>
int chips(int listType, int64_t rewardId, int tier) {
    // Calls the counting method on the whole rewards object and not on one reward, so an id that
    // isn't in the list is that method's to answer. The 0 here stands only for a missing base.
    PlayerRewards* rewards = currentRewards();
    return rewards ? (rewards->*Count)(listType, rewardId, tier) : 0;
}
int getItemsCount(int listType, int64_t rewardId) {
    const PlayerReward* reward = findReward(listType, rewardId);
    return reward ? reward->getItemsCount() : 0;
}

// An item's value read by the reward itself, which answers for a missing item.
template <class V, V (PlayerReward::*Get)(int) const, V NoReward>
V rewardItem(int listType, int64_t rewardId, int index) {
    // Only a missing reward is settled here; the index goes on unchecked to the reward's getter.
    const PlayerReward* reward = findReward(listType, rewardId);
    return reward ? (reward->*Get)(index) : NoReward;
}

// An item's value; one value when the reward is missing, another when the item is.
template <class V, V (PlayerRewardItem::*Get)() const, V NoReward, V NoItem>
V item(int listType, int64_t rewardId, int index) {
    // Two lookups with separate fallbacks. For getItemMiniBoostTarget an unknown reward id gives
    // 0, while a known reward without an item at that index gives -1.
    const PlayerReward* reward = findReward(listType, rewardId);
    if (!reward) return NoReward;
    const PlayerRewardItem* found = reward->getItem(index);
    return found ? (found->*Get)() : NoItem;
}
// Reads a field, not a getter, so the item template above can't serve it. A missing reward and a
// missing item both read as no chest.
int visualizationType(int listType, int64_t rewardId, int index) {
    const PlayerReward* reward = findReward(listType, rewardId);
    const PlayerRewardItem* found = reward ? reward->getItem(index) : nullptr;
    return found ? found->mVisualizationType : int(PlayerRewardItem::NO_CHEST);
}

constexpr int kNoEvent = PlayerReward::RewardEventType_END;
constexpr int kNoItemType = PlayerRewardItem::RewardItemType_END;
// This number and the next two are written out, not taken from their enums, so they must grow with
// them. With a 23rd artifact type numbered 22, a real artifact would read as none.
constexpr int kNoArtifact = 22; // the artifact type count
constexpr int kNoHero = 3;      // the hero type count
constexpr int kNoMiniBoost = 7; // the mini-boost parameter count
constexpr int kNoBoostTarget = -1;

using R = PlayerReward;
using I = PlayerRewardItem;

// clang-format off
KIV_LUA_REGISTER_CLASS_WITH_PUBLIC_DESTRUCTOR(PlayerRewardsHelper, classFunctions);
KIV_LUA_CLASS_FUNCTION(PlayerRewardsHelper, getCount, &getCount);
KIV_LUA_CLASS_FUNCTION(PlayerRewardsHelper, getRewardId, &getRewardId);
KIV_LUA_CLASS_FUNCTION(PlayerRewardsHelper, applyReward, &applyReward);
KIV_LUA_CLASS_FUNCTION(PlayerRewardsHelper, isPlayerSee, &isPlayerSee);
KIV_LUA_CLASS_FUNCTION(PlayerRewardsHelper, loadEventsRewardsList, &loadEventsRewardsList);
// The extra parentheses keep the commas of the template arguments from splitting the macro's
// arguments; text and chips take one argument and do without them. The script's reward type is the
// reward's event type.
KIV_LUA_CLASS_FUNCTION(PlayerRewardsHelper, getRewardType, (&field<int, &R::mEventType, kNoEvent>));
// A missing reward counts as claimed, so a script that offers what is unclaimed won't offer a
// reward that isn't there.
KIV_LUA_CLASS_FUNCTION(PlayerRewardsHelper, getRewardClaimed, (&field<bool, &R::mClaimed, true>));
KIV_LUA_CLASS_FUNCTION(PlayerRewardsHelper, getAddTimestamp, (&field<int64_t, &R::mAddTimestamp, 0>));
KIV_LUA_CLASS_FUNCTION(PlayerRewardsHelper, getCompensationTitle, &text<&R::mCompensationTitle>);
KIV_LUA_CLASS_FUNCTION(PlayerRewardsHelper, getCompensationDescription, &text<&R::mCompensationDescription>);
KIV_LUA_CLASS_FUNCTION(PlayerRewardsHelper, getSeasonMedals, (&field<int, &R::mSeasonMedals, 0>));
KIV_LUA_CLASS_FUNCTION(PlayerRewardsHelper, getSeasonRank, (&field<int, &R::mSeasonRank, 0>));
KIV_LUA_CLASS_FUNCTION(PlayerRewardsHelper, getSeasonYear, (&field<int, &R::mSeasonYear, 0>));
KIV_LUA_CLASS_FUNCTION(PlayerRewardsHelper, getSeasonMonth, (&field<int, &R::mSeasonMonth, 0>));
KIV_LUA_CLASS_FUNCTION(PlayerRewardsHelper, getLeagueRewardGroup, (&field<int, &R::mLeagueRewardGroup, 0>));
KIV_LUA_CLASS_FUNCTION(PlayerRewardsHelper, getLeaguePlace, (&field<int, &R::mLeaguePlace, 0>));
KIV_LUA_CLASS_FUNCTION(PlayerRewardsHelper, getLeagueLeague, (&field<int, &R::mLeagueLeague, 0>));
KIV_LUA_CLASS_FUNCTION(PlayerRewardsHelper, getLeagueGroupId, &text<&R::mLeagueGroupId>);
KIV_LUA_CLASS_FUNCTION(PlayerRewardsHelper, getTournamentRewardGroup, (&field<int, &R::mTournamentRewardGroup, 0>));
KIV_LUA_CLASS_FUNCTION(PlayerRewardsHelper, getTournamentPlace, (&field<int, &R::mTournamentPlace, 0>));
KIV_LUA_CLASS_FUNCTION(PlayerRewardsHelper, getTournamentWinCriteria, (&field<int, &R::mTournamentWinCriteria, 0>));
KIV_LUA_CLASS_FUNCTION(PlayerRewardsHelper, getTournamentCriteriaValue, (&field<int, &R::mTournamentCriteriaValue, 0>));
KIV_LUA_CLASS_FUNCTION(PlayerRewardsHelper, getTournamentId, (&field<int, &R::mTournamentId, 0>));
KIV_LUA_CLASS_FUNCTION(PlayerRewardsHelper, getTournamentForTopPlayer, (&field<bool, &R::mTournamentForTopPlayer, false>));
KIV_LUA_CLASS_FUNCTION(PlayerRewardsHelper, getTournamentGroupId, &text<&R::mTournamentGroupId>);
KIV_LUA_CLASS_FUNCTION(PlayerRewardsHelper, getWarPlayerPlace, (&field<int, &R::mWarPlayerPlace, 0>));
KIV_LUA_CLASS_FUNCTION(PlayerRewardsHelper, getWarCorporationPlace, (&field<int, &R::mWarCorporationPlace, 0>));
KIV_LUA_CLASS_FUNCTION(PlayerRewardsHelper, getOldWarRewardGroup, (&field<int, &R::mOldWarRewardGroup, 0>));
KIV_LUA_CLASS_FUNCTION(PlayerRewardsHelper, getOldWarPlace, (&field<int, &R::mOldWarPlace, 0>));
KIV_LUA_CLASS_FUNCTION(PlayerRewardsHelper, getOldWarWarId, (&field<int, &R::mOldWarWarId, 0>));
KIV_LUA_CLASS_FUNCTION(PlayerRewardsHelper, getOldWarCorporationId, &text<&R::mOldWarCorporationId>);
KIV_LUA_CLASS_FUNCTION(PlayerRewardsHelper, getItemsCount, &getItemsCount);
// These two take a tier as a third script argument, after list type and reward id.
KIV_LUA_CLASS_FUNCTION(PlayerRewardsHelper, getChipsCount, &chips<&PlayerRewards::getChipsCount>);
KIV_LUA_CLASS_FUNCTION(PlayerRewardsHelper, getChipsModulesCount, &chips<&PlayerRewards::getChipsModulesCount>);
KIV_LUA_CLASS_FUNCTION(PlayerRewardsHelper, getItemType, (&rewardItem<int, &R::getItemType, kNoItemType>));
KIV_LUA_CLASS_FUNCTION(PlayerRewardsHelper, getItemRewardVisualizationType, &visualizationType);
KIV_LUA_CLASS_FUNCTION(PlayerRewardsHelper, getItemPrizeCount, (&rewardItem<int, &R::getItemPrizeCount, 0>));
// Gives the module object itself, not a number; a missing reward gives null.
KIV_LUA_CLASS_FUNCTION(PlayerRewardsHelper, getItemModule, (&rewardItem<gameAPI::Module*, &R::getItemModule, nullptr>));
KIV_LUA_CLASS_FUNCTION(PlayerRewardsHelper, getItemArtifact, (&item<int, &I::getArtifactType, kNoArtifact, kNoArtifact>));
KIV_LUA_CLASS_FUNCTION(PlayerRewardsHelper, getItemArtifactLevel, (&item<int, &I::getArtifactLevel, 0, 0>));
KIV_LUA_CLASS_FUNCTION(PlayerRewardsHelper, getItemDronesDuration, (&item<int, &I::getDronesDuration, 0, 0>));
KIV_LUA_CLASS_FUNCTION(PlayerRewardsHelper, getItemHeroCardType, (&item<int, &I::getHeroCardType, kNoHero, kNoHero>));
KIV_LUA_CLASS_FUNCTION(PlayerRewardsHelper, getItemHeroCloneType, (&item<int, &I::getHeroCloneType, kNoHero, kNoHero>));
KIV_LUA_CLASS_FUNCTION(PlayerRewardsHelper, getItemMiniBoostType, (&item<int, &I::getMiniBoostType, kNoMiniBoost, kNoMiniBoost>));
// The one registration of item whose two fallbacks differ.
KIV_LUA_CLASS_FUNCTION(PlayerRewardsHelper, getItemMiniBoostTarget, (&item<int, &I::getMiniBoostTarget, 0, kNoBoostTarget>));
// clang-format on

KIV_LUA_METHOD(gameAPI::EventRewards, getRewardItem, &getRewardItem);

} // namespace lua_support::rewards_helper
