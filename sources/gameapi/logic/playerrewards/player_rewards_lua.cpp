// The reward enumerations as scripts read them: fields of the tables PlayerRewardItem,
// PlayerReward and PlayerRewards.
#include "native/lua/binding.h"
#include "sources/gameapi/logic/playerrewards/player_rewards.h"

namespace {

using gameAPI::PlayerReward;
using gameAPI::PlayerRewardItem;
using gameAPI::PlayerRewards;
using luaKiv::EnumEntry;

// One argument gives both the script's field name and the value, so the two cannot drift apart:
// KIV_ITEM(TITAN) becomes { "PlayerRewardItem", "TITAN", PlayerRewardItem::TITAN }. Renaming an
// enumerator breaks the build here, and the new name then also changes the field that scripts have
// to use.
#define KIV_ITEM(name)                                                                                       \
    { "PlayerRewardItem", #name, PlayerRewardItem::name }
#define KIV_REWARD(name)                                                                                     \
    { "PlayerReward", #name, PlayerReward::name }
#define KIV_LIST(name)                                                                                       \
    { "PlayerRewards", #name, PlayerRewards::name }
// Nothing checks this list against the enumerations: an enumerator without a row simply has no
// field from this table. PlayerRewardItem has two groups of rows, each closed by its own _END, and
// both land in the same script table, so a field name must be unique across the two.
constexpr EnumEntry kRewardEnums[] = {
    KIV_ITEM(ANTIMATTER),
    KIV_ITEM(CRYSTALS),
    KIV_ITEM(TITAN),
    KIV_ITEM(ENERGY),
    KIV_ITEM(MEDALS),
    KIV_ITEM(GOLD_NICK_NAME),
    KIV_ITEM(MODULE),
    KIV_ITEM(REINFORCEMENT),
    KIV_ITEM(MINI_BOOST),
    KIV_ITEM(DRONES),
    KIV_ITEM(ARTIFACT),
    KIV_ITEM(HERO_CARDS),
    KIV_ITEM(HERO_CLONE),
    KIV_ITEM(RewardItemType_END),
    KIV_ITEM(NO_CHEST),
    KIV_ITEM(GOLD_CHEST),
    KIV_ITEM(SILVER_CHEST),
    KIV_ITEM(BRONZE_CHEST),
    KIV_ITEM(RewardVisualizationType_END),
    KIV_REWARD(COMPENSATION),
    KIV_REWARD(WAR_REWARD),
    KIV_REWARD(TOURNAMENT_REWARD),
    KIV_REWARD(LEAGUE_REWARD),
    KIV_REWARD(PVP_DUEL_REWARD),
    KIV_REWARD(CHIPS_REMOVE),
    KIV_REWARD(RATINGS_SEASON),
    KIV_REWARD(RAID),
    KIV_REWARD(WAR_TUTORIAL),
    KIV_REWARD(CORPORATION_WAR_REWARD),
    KIV_REWARD(MONETIZER_REWARD),
    KIV_REWARD(LEAGUE_TUTORIAL),
    KIV_REWARD(RATE_GAME_REWARD),
    KIV_REWARD(VALUABLE_CARGO),
    KIV_REWARD(PERIODIC_EVENT),
    KIV_REWARD(SPLASHSCREEN),
    KIV_REWARD(RewardEventType_END),
    KIV_LIST(NEW),
    KIV_LIST(EVENTS),
    KIV_LIST(RewardsListType_END),
};
#undef KIV_ITEM
#undef KIV_REWARD
#undef KIV_LIST

} // namespace

// Takes the array as a whole, so a new row needs no change here.
KIV_LUA_ENUMS(kRewardEnums);
