// Player rewards on an own base: items loaded and applied kind by kind, rewards claimed from the
// NEW and EVENTS lists with their claim action, the league promotion, the order of new rewards,
// the seen flag, and the enumerations as scripts read them.
#include "proto/rewards.pb.h"
#include "sources/gameapi/logic/playerrewards/player_rewards.h"
#include "sources/gameapi/logic/miniboosts/mini_boosts.h"
#include "tests/support/log_capture.h"
#include "tests/support/star_base_support.h"
#include "tests/support/thread_clock.h"

#include <climits>
#include <utility>

namespace player_rewards_test {

using gameAPI::Building;
using gameAPI::PlayerReward;
using gameAPI::PlayerRewardItem;
using gameAPI::PlayerRewards;
using gameAPI::StarBase;
using test::ProfileBuilder;
namespace pd = game_logic::profile_data;
namespace gr = game_logic::rewards;
namespace pr = profile_records;
using Asserts = std::vector<std::string>;

// Gives each test a base of known capacity and balance. Most tests then drive the rewards through
// the base's PlayerRewards, while some load a PlayerReward or a single item and apply it directly.
class PlayerRewardsTest : public test::StarBaseFixture {
protected:
    void SetUp() override { StarBaseFixture::SetUp(); }
    // The global base pointer is cleared before the parent tears down, so it cannot be left
    // pointing at the fixture's base when a failed ASSERT skips a test's own reset.
    void TearDown() override {
        gameAPI::profile::setStarBase(nullptr);
        StarBaseFixture::TearDown();
    }
    // An own (or event) base with titan and energy storages of the given capacity.
    StarBase* base(int capacity, pd::ModeType mode = pd::MODE_OWN,
                   const std::vector<gr::PlayerReward>& rewards = {}) {
        // The capacity argument sizes the titan and energy storages only. Antimatter always has
        // room for 1000 from the headquarters, and the balance starts at 100 crystals, which the
        // expected sums below build on.
        ProfileBuilder builder(mode);
        builder.storage(1, Building::btTitanStorage, {capacity})
            .storage(2, Building::btEnergyStorage, {capacity})
            .storage(3, Building::btHeadquarters, {.amCapacity = 1000})
            .crystals(100);
        // Rewards placed in the profile show up in the NEW list once the base is made.
        for (const gr::PlayerReward& reward : rewards)
            *builder.edit().add_player_rewards() = reward;
        make(builder.build());
        // Drops the notices raised while the base was built, so a test compares only those it
        // causes itself.
        clearCalls();
        // The pointer is borrowed: mBase keeps ownership, so it must not be used after the base is
        // released or replaced.
        return mBase.get();
    }
    static gr::PlayerReward reward(uint32_t id, std::vector<gr::RewardItem> items,
                                   gr::RewardEventType type = gr::COMPENSATION) {
        gr::PlayerReward record = pr::playerReward(id, type);
        for (const gr::RewardItem& item : items)
            *record.add_items() = item;
        return record;
    }
};

// Loads and applies one item at a time, without a surrounding reward, so every case shows the
// effect of its kind alone.
TEST_F(PlayerRewardsTest, EachItemKindTakesItsEffect) {
    gr::RewardItem cards = pr::rewardItem(gr::HERO_CARDS, 4);
    cards.mutable_hero_card()->set_hero_type(game_logic::heroes::HERO_TYPE_HEALER);
    gr::RewardItem drones = pr::rewardItem(gr::DRONES, 2);
    drones.set_drones_duration("1h");
    gr::RewardItem boost = pr::rewardItem(gr::MINI_BOOST, 1);
    boost.set_mini_boost_type(game_logic::mini_boosts::MiniBoostType(1));
    // Five more drones than the base can hold, to show that granting ends at the limit.
    gr::RewardItem manyDrones = pr::rewardItem(gr::DRONES, gameAPI::Drones::kMaxDrones + 5);
    manyDrones.set_drones_duration("1h");
    gr::RewardItem clone = pr::rewardItem(gr::HERO_CLONE, 1);
    clone.set_hero_clone_type(game_logic::heroes::HERO_TYPE_KILLER);
    gameAPI::mini_boosts::MiniBoostKey boostKey;
    // The key is read from the same wire number 1 that the boost item carries, so the lookup in
    // the check finds that boost.
    ASSERT_TRUE(gameAPI::mini_boosts::keyFromWire(1, &boostKey));
    // Titan and energy counts are percentages of the storage's capacity, cut down to a whole
    // number: 3 % of 999 is 29.97 and gives 29. The energy case needs integer arithmetic, because
    // 0.29 * 100 in doubles falls just below 29 and would be cut to 28. Antimatter and crystal
    // counts are plain amounts.
    const struct {
        const char* name;
        gr::RewardItem item;
        int capacity;
        std::function<void(StarBase*)> check;
    } cases[] = {
        {"antimatter", pr::rewardItem(gr::ANTIMATTER, 70), 1000,
         [](StarBase* b) { EXPECT_EQ(b->getResource(gameAPI::resources::rtAntimatter), 70); }},
        {"crystals", pr::rewardItem(gr::CRYSTALS, 25), 1000,
         [this](StarBase* b) {
             // The starting 100 plus the item's 25.
             EXPECT_EQ(b->getCrystals(), 125);
             EXPECT_EQ(calls(), "onCrystalsChange 25 compensation");
         }},
        {"titan: 5 % of 10,000", pr::rewardItem(gr::TITAN, 5), 10000,
         [](StarBase* b) { EXPECT_EQ(b->getResource(gameAPI::resources::rtTitan), 500); }},
        {"titan: 3 % of 999 truncated", pr::rewardItem(gr::TITAN, 3), 999,
         [](StarBase* b) { EXPECT_EQ(b->getResource(gameAPI::resources::rtTitan), 29); }},
        {"energy: 29 % of 100 in integers", pr::rewardItem(gr::ENERGY, 29), 100,
         [](StarBase* b) { EXPECT_EQ(b->getResource(gameAPI::resources::rtEnergy), 29); }},
        {"medals change nothing", pr::rewardItem(gr::MEDALS, 9), 1000,
         [](StarBase* b) { EXPECT_EQ(b->getCrystals(), 100); }},
        {"gold nick", pr::rewardItem(gr::GOLD_NICK_NAME, 1), 1000,
         [](StarBase* b) { EXPECT_TRUE(b->getPlayerInfo()->getPlayerRank()->rating().isNickGold()); }},
        {"module: the inventory is fetched again", pr::moduleItem(game_logic::modules::TIER_TYPE_RARE), 1000,
         [](StarBase* b) { EXPECT_TRUE(b->getInventory()->isRequestInProgress()); }},
        {"reinforcement", pr::rewardItem(gr::REINFORCEMENT, 3), 1000,
         [](StarBase* b) { EXPECT_EQ(b->getPlayerInfo()->getForceUnitCounter(), 3); }},
        {"mini boost without payment", boost, 1000,
         [&](StarBase* b) {
             EXPECT_NE(b->getMiniBoosts()->findBoost(boostKey), nullptr);
             // The balance is untouched, so the boost was started without its price being taken.
             EXPECT_EQ(b->getCrystals(), 100);
         }},
        {"drones lasting an hour", drones, 1000,
         [](StarBase* b) {
             // Asserted first because the next line reads the drone at index 1, the second of the
             // two.
             ASSERT_EQ(b->getDrones()->getAdditionalDronesCount(), 2);
             // The duration text "1h" becomes 3600 seconds counted from the server's time, not the
             // device's.
             EXPECT_EQ(b->getDrones()->getAdditionalDroneEndTimestamp(1),
                       int(GSProtocol::getServerTimeCurrent() + 3600));
         }},
        {"drones stop when there is no room", manyDrones, 1000,
         [](StarBase* b) {
             EXPECT_EQ(b->getDrones()->getAdditionalDronesCount(), gameAPI::Drones::kMaxDrones);
         }},
        {"a hero clone", clone, 1000,
         [](StarBase* b) {
             EXPECT_EQ(b->getHeroesInventory()->getHeroesCountByType(gameAPI::Hero::killer), 1);
             // The total is checked too, so that a clone added under a second type as well would
             // be noticed.
             EXPECT_EQ(b->getHeroesInventory()->getHeroesCount(), 1);
         }},
        {"crystals beyond 31 bits never take any", pr::rewardItem(gr::CRYSTALS, UINT32_MAX), 1000,
         [](StarBase* b) { EXPECT_EQ(b->getCrystals(), 100); }}, // the sum would not fit: refused
        {"antimatter beyond 31 bits fills the store", pr::rewardItem(gr::ANTIMATTER, UINT32_MAX), 1000,
         [](StarBase* b) { EXPECT_EQ(b->getResource(gameAPI::resources::rtAntimatter), 1000); }},
        {"hero cards", cards, 1000,
         [](StarBase* b) { EXPECT_EQ(b->getHeroesInventory()->getHeroCardNum(gameAPI::Hero::healer), 4); }},
        {"artifact changes nothing", pr::rewardItem(gr::ARTIFACT, 1), 1000,
         [](StarBase* b) { EXPECT_EQ(b->getCrystals(), 100); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new base for each case keeps one item's effect out of the next case's balance.
        StarBase* b = base(c.capacity);
        PlayerRewardItem item;
        item.load(c.item);
        item.apply(b);
        c.check(b);
        // Takes whatever asserts the case raised without comparing them; only the state of the
        // base is judged here.
        takeAsserts();
    }
}

TEST_F(PlayerRewardsTest, ItemsAreLoadedWithTheirDefaultsAndCopiedWithOwnModules) {
    gr::RewardItem record = pr::moduleItem(game_logic::modules::TIER_TYPE_LEGENDARY);
    record.mutable_module()->set_is_random(true);
    // The level is set explicitly to 0 and loads as 1, while the plain crystals item further down,
    // given no level here, loads as 0.
    record.set_artifact_level(0);
    PlayerRewardItem item;
    item.load(record);
    EXPECT_EQ(item.getRewardItemType(), PlayerRewardItem::MODULE);
    ASSERT_NE(item.getModule(), nullptr);
    EXPECT_TRUE(item.getIsModuleRandom());
    EXPECT_EQ(item.getArtifactLevel(), 1);
    // The card type and the artifact type were not set in this test, so these are the values an
    // item holds when its record names none.
    EXPECT_EQ(item.getHeroCardType(), 3);
    EXPECT_FALSE(item.isRandomHeroCard());
    EXPECT_EQ(item.getArtifactType(), 22);
    {
        PlayerRewardItem copy(item);
        ASSERT_NE(copy.getModule(), nullptr);
        // Each item owns its module, so a copy must clone it; sharing the pointer would leave one
        // owner with a deleted module after the other dies.
        EXPECT_NE(copy.getModule(), item.getModule());
        EXPECT_EQ(copy.getModule()->getTier(), gameAPI::modules::tLegendary);
        PlayerRewardItem assigned;
        assigned = copy;
        // An assignment that dropped its old module before cloning the source's would lose it
        // here, where both are the same object.
        assigned = assigned; // a self-assignment keeps the module
        ASSERT_NE(assigned.getModule(), nullptr);
    }
    // The inner scope has ended and destroyed both copies, so reading the tier shows that the
    // first item's module was not theirs to delete.
    EXPECT_EQ(item.getModule()->getTier(), gameAPI::modules::tLegendary); // the copies' deaths left it

    PlayerRewardItem plain;
    plain.load(pr::rewardItem(gr::CRYSTALS, 1));
    EXPECT_EQ(plain.getArtifactLevel(), 0);
    EXPECT_EQ(plain.getModule(), nullptr);
    // A count beyond 32 bits of sign stays positive, so no claim takes crystals.
    plain.load(pr::rewardItem(gr::CRYSTALS, 0xFFFFFFF0u));
    // Cast to a signed 32-bit number, 0xFFFFFFF0 would be -16; the count is capped at the largest
    // int instead.
    EXPECT_EQ(plain.getCount(), INT_MAX);
}

TEST_F(PlayerRewardsTest, ARewardKeepsElevenItemsAndCountsEveryModule) {
    // Fourteen module items exceed the eleven that are kept, and two event infos both offer a
    // title, so one record shows the cap and which title wins.
    gr::PlayerReward record = pr::playerReward(4, gr::CHIPS_REMOVE);
    for (int i = 0; i < 14; ++i)
        *record.add_items() = pr::moduleItem(game_logic::modules::TIER_TYPE_RARE);
    *record.mutable_chips_remove_event_info()->add_chips() =
        pr::chip(game_logic::modules::TIER_TYPE_SIMPLE, 6);
    record.mutable_compensation_event_info()->set_title("comp");
    record.mutable_rate_game_event_info()->set_title("rate");
    record.mutable_rate_game_event_info()->set_description("desc");
    record.mutable_ratings_season_event_info()->set_grade(game_logic::ratings::Grade(200));
    PlayerReward reward;
    reward.load(record);
    EXPECT_EQ(reward.getItemsCount(), 11);
    // The index is the tier counted from zero, so the rare tier is 1. All fourteen modules are
    // counted, including the three that found no room in the items.
    EXPECT_EQ(reward.mChipsModulesCount[1], 14);
    EXPECT_EQ(reward.mChipsCount[0], 6);
    // Both titles were set; the one from the rate-game info replaces the compensation's.
    EXPECT_EQ(reward.mCompensationTitle, "rate");
    EXPECT_EQ(reward.mCompensationDescription, "desc");
    EXPECT_EQ(reward.mSeasonRank, 19);
    // One below the first index and one past the last: the getters answer with an end marker, null
    // or zero instead of reading outside the items.
    for (int index : {-1, 11}) {
        EXPECT_EQ(reward.getItemType(index), PlayerRewardItem::RewardItemType_END);
        EXPECT_EQ(reward.getItem(index), nullptr);
        EXPECT_EQ(reward.getItemPrizeCount(index), 0);
        EXPECT_EQ(reward.getItemModule(index), nullptr);
    }
    // Copies own modules of their own; a move takes them over.
    PlayerReward copy(reward);
    ASSERT_EQ(copy.getItemsCount(), 11);
    EXPECT_NE(copy.getItemModule(10), nullptr);
    EXPECT_NE(copy.getItemModule(10), reward.getItemModule(10));
    // Remembered before the move, because the pointer has to be the same afterwards: a move hands
    // the modules over without cloning, and the source is not read again.
    gameAPI::Module* const copied = copy.getItemModule(3);
    PlayerReward moved(std::move(copy));
    EXPECT_EQ(moved.getItemsCount(), 11);
    EXPECT_EQ(moved.getItemModule(3), copied);
    PlayerReward assigned;
    assigned = moved;
    EXPECT_EQ(assigned.getItemsCount(), 11);
    // Assignment from an lvalue clones, so the module differs from the one still held by the
    // moved-to reward.
    EXPECT_NE(assigned.getItemModule(3), copied);
    // A second load appends only up to the same eleven.
    reward.load(record);
    EXPECT_EQ(reward.getItemsCount(), 11);
    // The counters add up over loads, 14 + 14 = 28, although the items were already full. A reward
    // that is to be loaded anew therefore has to be cleared first.
    EXPECT_EQ(reward.mChipsModulesCount[1], 28);
    // Clearing empties the items and the chip counts but leaves the id, so the reward can still be
    // identified.
    reward.clear();
    EXPECT_EQ(reward.getItemsCount(), 0);
    EXPECT_EQ(reward.mChipsCount[0], 0);
    EXPECT_EQ(reward.mId, 4);
    EXPECT_EQ(reward.getItemModule(0), nullptr);
    reward.load(record);
    EXPECT_EQ(reward.getItemsCount(), 11);
    // The last slot holds a module again, so clearing made all eleven places usable once more.
    EXPECT_NE(reward.getItemModule(10), nullptr);
}

TEST_F(PlayerRewardsTest, ClaimingANewRewardSendsTheActionAndLeavesTheList) {
    StarBase* b = base(1000, pd::MODE_OWN,
                       {reward(31, {pr::rewardItem(gr::CRYSTALS, 40), pr::rewardItem(gr::TITAN, 10)}),
                        reward(32, {pr::rewardItem(gr::CRYSTALS, 1)})});
    PlayerRewards* rewards = b->getPlayerRewards();
    ASSERT_EQ(rewards->getCount(PlayerRewards::NEW), 2);
    rewards->applyReward(PlayerRewards::NEW, 31);
    // The starting 100 plus 40 crystals, and below it 10 % of the 1000 titan capacity.
    EXPECT_EQ(b->getCrystals(), 140);
    EXPECT_EQ(b->getResource(gameAPI::resources::rtTitan), 100);
    EXPECT_EQ(actions(), "claim_reward(reward_id=31)");
    EXPECT_EQ(rewards->getCount(PlayerRewards::NEW), 1);
    EXPECT_EQ(rewards->getRewardByIndex(PlayerRewards::NEW, 0)->mId, 32);
    // An unknown id or list does nothing.
    rewards->applyReward(PlayerRewards::NEW, 31);
    // NEW is 1 and EVENTS is 2, so 3 names no list, and reward 32 stays unclaimed although its id
    // exists.
    rewards->applyReward(3, 32);
    // Reading the actions does not empty them here, so the unchanged text shows that neither call
    // added one.
    EXPECT_EQ(actions(), "claim_reward(reward_id=31)");
    EXPECT_EQ(rewards->getCount(PlayerRewards::NEW), 1);
}

// A grant's handler claims again or releases the base: each reward is paid once, another one
// claimed meanwhile is paid too, and a released base is granted nothing more.
TEST_F(PlayerRewardsTest, AGrantsHandlerThatClaimsOrReleasesGetsEachRewardOnce) {
    const struct {
        const char* name;
        int64_t claimAgain; // the reward the handler claims; 0: it releases the base
        // The balances and the number of NEW rewards left after the claim. The zeros of the
        // released case are never compared, since its base is gone by then.
        int crystals, titan, left;
        const char* actions;
    } cases[] = {
        {"the same reward again", 31, 140, 100, 1, "claim_reward(reward_id=31)"},
        {"the other new reward", 32, 141, 100, 0, "claim_reward(reward_id=31);claim_reward(reward_id=32)"},
        {"the base released", 0, 0, 0, 0, "claim_reward(reward_id=31)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StarBase* b = base(1000, pd::MODE_OWN,
                           {reward(31, {pr::rewardItem(gr::CRYSTALS, 40), pr::rewardItem(gr::TITAN, 10)}),
                            reward(32, {pr::rewardItem(gr::CRYSTALS, 1)})});
        // The recorder keeps its actions across bases, so those of the previous case have to be
        // dropped.
        mRecorder.clear();
        PlayerRewards* rewards = b->getPlayerRewards();
        bool claimed = false;
        if (c.claimAgain == 0) {
            // The base is released in the middle of the grant, at the crystals of reward 31 and
            // before its titan.
            releaseOn("onCrystalsChange");
        } else {
            hookOn("onCrystalsChange", [&] {
                // The flag is exchanged before the nested claim, because paying reward 32 raises
                // the same notice and would enter this handler again.
                if (!std::exchange(claimed, true)) rewards->applyReward(PlayerRewards::NEW, c.claimAgain);
            });
        }
        rewards->applyReward(PlayerRewards::NEW, 31);
        // Reward 31's action comes first even when reward 32 is claimed from inside its grant, and
        // it is there even when the base is released: the action is queued before the items are
        // granted.
        EXPECT_EQ(actions(), c.actions);
        // The hook holds references to this pass's locals, so it is replaced before they go out of
        // scope.
        hookOn("onCrystalsChange", [] {});
        if (c.claimAgain == 0) {
            EXPECT_EQ(gameAPI::profile::getStarBase(), nullptr);
            // Both b and rewards point into the released base, so nothing below may touch them.
            continue;
        }
        // With reward 32 claimed from the handler this is 100 + 40 + 1 = 141; with reward 31
        // claimed twice it stays at 140.
        EXPECT_EQ(b->getCrystals(), c.crystals);
        EXPECT_EQ(b->getResource(gameAPI::resources::rtTitan), c.titan);
        EXPECT_EQ(rewards->getCount(PlayerRewards::NEW), c.left);
    }
    takeAsserts();
}

// A grant's handler claims the same record again: it is claimed, granted and sent once.
TEST_F(PlayerRewardsTest, ARecordClaimedAgainByAGrantsHandlerIsGrantedOnce) {
    StarBase* b = base(1000);
    // The record is not in any list of the base, so only its own claimed flag can stop a second
    // grant.
    gr::PlayerReward record = reward(40, {pr::rewardItem(gr::CRYSTALS, 40)});
    bool armed = true;
    hookOn("onCrystalsChange", [&] {
        // The record is captured by reference, so the nested call sees the flag the outer one has
        // set. That flag has to be set before the first item is granted, or the crystals would be
        // paid again.
        if (std::exchange(armed, false)) gameAPI::rewards::claim(record, b);
    });
    gameAPI::rewards::claim(record, b);
    // Shows that the handler really ran and made its nested claim; without it the balance below
    // would prove nothing.
    EXPECT_FALSE(armed);
    EXPECT_TRUE(record.claimed());
    EXPECT_EQ(b->getCrystals(), 140);
    EXPECT_EQ(actions(), "claim_reward(reward_id=40)");
    hookOn("onCrystalsChange", [] {});
}

TEST_F(PlayerRewardsTest, AClaimedNewRewardStillLeavesButSendsNothing) {
    gr::PlayerReward claimed = reward(5, {pr::rewardItem(gr::CRYSTALS, 40)});
    claimed.set_claimed(true);
    StarBase* b = base(1000, pd::MODE_OWN, {claimed});
    b->getPlayerRewards()->applyReward(PlayerRewards::NEW, 5);
    // The reward leaves the list although nothing is paid or sent, so a claimed one cannot linger
    // among the new rewards.
    EXPECT_EQ(b->getPlayerRewards()->getCount(PlayerRewards::NEW), 0);
    EXPECT_EQ(b->getCrystals(), 100);
    EXPECT_EQ(actions(), "");
}

TEST_F(PlayerRewardsTest, OnTheEventsOwnBaseOnlyCrystalsCount) {
    // The mode is what differs from the other tests: on an ordinary own base, 50 % of the 1000
    // capacity would bring 500 titan.
    StarBase* b = base(1000, pd::MODE_OWN_EVENT);
    PlayerReward claim;
    claim.load(reward(8, {pr::rewardItem(gr::CRYSTALS, 30), pr::rewardItem(gr::TITAN, 50)}));
    claim.apply(b);
    EXPECT_EQ(b->getCrystals(), 130);
    EXPECT_EQ(b->getResource(gameAPI::resources::rtTitan), 0);
    // The reward counts as claimed as a whole, even though its titan item was passed over.
    EXPECT_TRUE(claim.mClaimed);
}

TEST_F(PlayerRewardsTest, ALeagueRewardOfGroupOneRaisesThePlayersLeague) {
    // The player starts each case in league 4. For group 1 the result is the reward's league plus
    // one: 4 gives 5, and 3 gives 4 rather than raising the player's own 4 to 5. Group 2 leaves
    // the league alone.
    const struct {
        const char* name;
        int group;
        uint32_t league;
        int after;
    } cases[] = {
        {"group 1 in the player's league", 1, 4, 5},
        {"group 1 of another league", 1, 3, 4},
        {"group 2", 2, 4, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StarBase* b = base(1000);
        gameAPI::profile::setStarBase(b);
        b->getPlayerInfo()->getLeague()->update(4, 0);
        // The reward has no items, so any change of league comes from its event info alone.
        gr::PlayerReward record = reward(9, {}, gr::LEAGUE_REWARD);
        record.mutable_league_tournament_event_info()->set_reward_group(c.group);
        record.mutable_league_tournament_event_info()->set_league(c.league);
        PlayerReward claim;
        claim.load(record);
        claim.apply(b);
        EXPECT_EQ(b->getPlayerInfo()->getLeague()->getLeagueId(), c.after);
        // Cleared before the next pass builds another base, so the global pointer does not stay on
        // this one.
        gameAPI::profile::setStarBase(nullptr);
    }
}

TEST_F(PlayerRewardsTest, NewRewardsAreOrderedByKind) {
    StarBase* b = base(1000, pd::MODE_OWN,
                       {reward(1, {}, gr::VALUABLE_CARGO), reward(2, {}, gr::WAR_TUTORIAL),
                        reward(3, {}, gr::LEAGUE_TUTORIAL), reward(4, {}, gr::COMPENSATION)});
    PlayerRewards* rewards = b->getPlayerRewards();
    std::vector<int> kinds;
    for (int i = 0; i < rewards->getCount(PlayerRewards::NEW); ++i)
        kinds.push_back(rewards->getRewardByIndex(PlayerRewards::NEW, i)->mEventType);
    // Kind 11 stands before 8, so the order follows a ranking of the kinds and not their numbers.
    EXPECT_EQ(kinds, (std::vector<int>{0, 11, 8, 13}));
    EXPECT_EQ(rewards->getCount(0), 0);
    EXPECT_EQ(rewards->getCount(3), 0);
    // An index below zero gives null, here on an EVENTS list that is empty as well.
    EXPECT_EQ(rewards->getRewardByIndex(PlayerRewards::EVENTS, -1), nullptr);
}

TEST_F(PlayerRewardsTest, ChipCountsByTier) {
    gr::PlayerReward chips =
        reward(6, {pr::moduleItem(game_logic::modules::TIER_TYPE_LEGENDARY)}, gr::CHIPS_REMOVE);
    *chips.mutable_chips_remove_event_info()->add_chips() = pr::chip(game_logic::modules::TIER_TYPE_RARE, 12);
    // The two counts have different sources: chips come from the event info, modules from the
    // reward's items.
    PlayerRewards* rewards = base(1000, pd::MODE_OWN, {chips})->getPlayerRewards();
    // Tiers count from zero, so the rare chips are found under 1 and the legendary module under 2.
    EXPECT_EQ(rewards->getChipsCount(PlayerRewards::NEW, 6, 1), 12);
    EXPECT_EQ(rewards->getChipsModulesCount(PlayerRewards::NEW, 6, 2), 1);
    EXPECT_EQ(rewards->getChipsCount(PlayerRewards::NEW, 6, 3), 0);
    // An id that is not in the list gives 0, and so does asking the EVENTS list below for a reward
    // that is only in NEW.
    EXPECT_EQ(rewards->getChipsCount(PlayerRewards::NEW, 7, 1), 0);
    EXPECT_EQ(rewards->getChipsModulesCount(PlayerRewards::EVENTS, 6, 2), 0);
}

// A reply merges into the EVENTS list by id: held ids take the reply's claimed flag, new ids are
// appended in reply order, and an id repeated in the reply is added once.
TEST_F(PlayerRewardsTest, AReplyMergesIntoTheEventsListById) {
    struct Reply {
        uint32_t id;
        bool claimed;
    };
    // Turns the short rows into a reply message; the claimed flag is written only where it is
    // true.
    const auto answer = [](const std::vector<Reply>& replies) {
        gr::PlayerRewards message;
        for (const Reply& reply : replies)
            *message.add_rewards() = pr::playerReward(reply.id, gr::RAID);
        for (int i = 0; i < message.rewards_size(); ++i)
            if (replies[size_t(i)].claimed) message.mutable_rewards(i)->set_claimed(true);
        return message;
    };
    // Each row merges held first and then reply. With 5 held and 4, 5 claimed, 4, 6 answered, 5
    // keeps its place and takes the flag, and 4 and 6 follow once each: "5c 4 6". The flag works
    // both ways: a held claimed 1 answered as unclaimed is listed as "1". The largest 32-bit id
    // must come out unsigned and not as -1.
    const struct {
        const char* label;
        std::vector<Reply> held, reply;
        std::string listed;
    } cases[] = {
        {"nothing held, nothing answered", {}, {}, ""},
        {"nothing held", {}, {{3, false}, {1, false}, {2, false}}, "3 1 2"},
        {"held ids take the flag", {{5, false}}, {{4, false}, {5, true}, {4, false}, {6, false}}, "5c 4 6"},
        {"every id held", {{1, true}, {2, false}}, {{2, true}, {1, false}}, "1 2c"},
        {"repeats in the reply are added once",
         {},
         {{7, false}, {7, false}, {8, false}, {9, false}},
         "7 8 9"},
        {"a repeat takes the added reward's flag",
         {},
         {{7, false}, {8, true}, {7, true}, {8, false}},
         "7c 8"},
        {"id 0 and the largest id",
         {{0, false}},
         {{0, false}, {4294967295u, false}, {4294967295u, false}, {1, false}},
         "0 4294967295 1"},
        {"reply order kept, not id order", {}, {{30, false}, {10, false}, {20, false}}, "30 10 20"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        PlayerRewards* rewards = base(1000)->getPlayerRewards();
        // The held rewards go in through the same merge, so they too are free of repeats before
        // the reply arrives.
        rewards->mergeEventsRewards(answer(c.held));
        rewards->mergeEventsRewards(answer(c.reply));
        std::string listed;
        for (int i = 0; i < rewards->getCount(PlayerRewards::EVENTS); ++i) {
            const PlayerReward* reward = rewards->getRewardByIndex(PlayerRewards::EVENTS, i);
            listed += (i ? " " : "") + std::to_string(reward->mId) + (reward->mClaimed ? "c" : "");
        }
        EXPECT_EQ(listed, c.listed);
    }
}

// The handler told that the events' rewards loaded releases the base: the second notice does not
// reach the released base's handler.
TEST_F(PlayerRewardsTest, TheListsNoticesStopWhereAHandlerReleasedTheBase) {
    PlayerRewards* rewards = base(1000)->getPlayerRewards();
    ASSERT_TRUE(rewards->loadEventsRewardsList(gr::RAID));
    // An empty but valid reply is enough, since only the notices matter. The body is a named
    // string because the response points into it without owning it.
    const std::string body = gr::PlayerRewards().SerializeAsString();
    // Built with the handle of the request just sent, so that the event below is taken as the
    // answer to that load.
    GSProtocol::Response response(mRecorder.lastRequestHandle(), nullptr, PlayerRewards::kRequestPath, 0,
                                  nullptr);
    response.status = sCompleted;
    response.data = body.data();
    response.dataSize = uint32_t(body.size());
    releaseOn("onRewardsLoaded");
    clearCalls();
    // The response is delivered by hand, and the base, together with this rewards object, goes
    // away during the call; rewards is not used afterwards.
    rewards->onEvent(EVENT_GS_REQUEST_FINISHED, &response);
    EXPECT_EQ(gameAPI::profile::getStarBase(), nullptr);
    // Only the first of the two notices was recorded; onAllRewardsLoaded would have followed it on
    // a base that was still there.
    EXPECT_EQ(calls(), "onRewardsLoaded true");
    EXPECT_EQ(takeAsserts(), Asserts{});
}

TEST_F(PlayerRewardsTest, ALargeReplyMergesQuicklyUpToTheListsCap) {
    // A reward takes a few bytes on the wire, so a reply near the transport's size cap holds
    // hundreds of thousands; comparing each with every held id would take minutes, and keeping
    // each would take gigabytes.
    constexpr uint32_t kCap = uint32_t(PlayerRewards::kMaxEventsRewards);
    // Half the cap, which leaves room for exactly as many new rewards as are already held.
    constexpr uint32_t kHeld = kCap / 2;
    constexpr uint32_t kCount = 200000;
    gr::PlayerRewards held;
    for (uint32_t i = 0; i < kHeld; ++i)
        held.add_rewards()->set_id(2 * i); // the even ids below kCap are held
    gr::PlayerRewards reply;
    // Reserving avoids regrowing the message's pointer array while the large reply is built.
    reply.mutable_rewards()->Reserve(int(kCount));
    for (uint32_t i = 0; i < kCount; ++i) {
        gr::PlayerReward* reward = reply.add_rewards();
        // From kHeld up to kCap the even ids are already held and the odd ones are new; from kCap
        // on every id is new.
        reward->set_id(kHeld + i); // from the middle of the held ids up
        reward->set_claimed(true);
    }
    PlayerRewards* rewards = base(1000)->getPlayerRewards();
    rewards->mergeEventsRewards(held);
    test::LogCapture log;
    // Measured in the thread's own time, and only around the large merge, so building the messages
    // does not count.
    const double start = test::threadSeconds();
    rewards->mergeEventsRewards(reply);
    const double elapsed = test::threadSeconds() - start;
    // The held upper half is now claimed; the new ids are appended in reply order (the odd ones
    // below kCap, then kCap on) until the list holds kCap; the rest are refused with one line.
    ASSERT_EQ(rewards->getCount(PlayerRewards::EVENTS), int(kCap));
    // The first appended reward takes the position after the held ones; id kHeld itself is even
    // and already held, so kHeld + 1 comes first.
    EXPECT_EQ(rewards->getRewardByIndex(PlayerRewards::EVENTS, int(kHeld))->mId, int64_t(kHeld + 1));
    // The odd ids below kCap fill kHeld / 2 places, and the other kHeld / 2 are taken by the ids
    // from kCap on, which makes kCap + kHeld / 2 - 1 the last one.
    EXPECT_EQ(rewards->getRewardByIndex(PlayerRewards::EVENTS, int(kCap) - 1)->mId,
              int64_t(kCap + kHeld / 2 - 1));
    // Position i holds id 2 * i, so position kHeld / 2 holds id kHeld, the first one in the reply,
    // and the position before it was not touched.
    EXPECT_FALSE(rewards->getRewardByIndex(PlayerRewards::EVENTS, int(kHeld / 2) - 1)->mClaimed);
    EXPECT_TRUE(rewards->getRewardByIndex(PlayerRewards::EVENTS, int(kHeld / 2))->mClaimed);
    // Of all the ids in the reply, kHeld / 2 were already held and kHeld were appended; the
    // remainder is refused.
    const uint32_t refused = kCount - kHeld / 2 - kHeld;
    EXPECT_EQ(log.countOf("new ones are refused"), 1u);
    EXPECT_TRUE(log.contains(std::to_string(refused) + " new ones are refused")) << log.text();
    // A wide limit: it separates a lookup by id from a comparison of every pair, not one fast
    // machine from another.
    EXPECT_LT(elapsed, 30.0);
    // A later reply still takes the claimed flag of a held id, and adds nothing new.
    gr::PlayerRewards later;
    later.add_rewards()->set_id(0);
    later.mutable_rewards(0)->set_claimed(true);
    // This id lies beyond those merged so far, so it counts as new and meets a full list.
    later.add_rewards()->set_id(kCount * 2);
    rewards->mergeEventsRewards(later);
    EXPECT_TRUE(rewards->getRewardByIndex(PlayerRewards::EVENTS, 0)->mClaimed);
    EXPECT_EQ(rewards->getCount(PlayerRewards::EVENTS), int(kCap));
}

TEST_F(PlayerRewardsTest, TheEnumerationsAreScriptTables) {
    // eval returns text, so the numbers are compared as strings. They pin the values that scripts
    // see under each name; an entry inserted into an enumeration shifts those after it, and the
    // end markers with them.
    EXPECT_EQ(eval("PlayerRewardItem.CRYSTALS"), "1");
    EXPECT_EQ(eval("PlayerRewardItem.RewardItemType_END"), "13");
    EXPECT_EQ(eval("PlayerRewardItem.BRONZE_CHEST"), "3");
    EXPECT_EQ(eval("PlayerReward.PERIODIC_EVENT"), "14");
    EXPECT_EQ(eval("PlayerReward.RewardEventType_END"), "16");
    EXPECT_EQ(eval("PlayerRewards.EVENTS"), "2");
    EXPECT_EQ(eval("PlayerRewards.NEW"), "1");
}

} // namespace player_rewards_test
