#include "proto/rewards.pb.h"
#include "sources/gameapi/protocol/rules/rewards_rules.h"
#include "tests/sources/gameapi/protocol/golden_util.h"
#include "tests/sources/gameapi/protocol/profile_records_builders.h"

#include <gtest/gtest.h>

namespace rewards_test {

using namespace game_logic::rewards;
using namespace gameAPI::rewards;
using wire::Bytes;

namespace {

namespace pr = profile_records;

const Bytes kMinusOne = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01};

template <class M> M make(std::function<void(M*)> fill) {
    M m;
    fill(&m);
    return m;
}

} // namespace

TEST(RewardsWire, GoldenBytes) {
    golden::expectCases({
        golden::bytesOf("item with its two required fields", make<RewardItem>([](RewardItem* m) {
                            m->set_visualization_type(GOLD_CHEST);
                            m->set_item_type(TITAN);
                        }),
                        {0x08, 0x01, 0x10, 0x02}),
        golden::bytesOf("war reward group -1 is a ten-byte varint",
                        make<WarEventInfo>([](WarEventInfo* m) { m->set_reward_group(-1); }),
                        wire::cat({{0x08}, kMinusOne})),
        golden::bytesOf("reward fields 16 to 18 take two-byte tags", make<Reward>([](Reward* m) {
                            m->set_value_16(1);
                            m->set_signed_value_17(-1);
                            m->set_value_18(3);
                        }),
                        wire::cat({{0x80, 0x01, 0x01, 0x88, 0x01}, kMinusOne, {0x90, 0x01, 0x03}})),
        golden::bytesOf("duel info in field order, each only when set",
                        make<PVPDuelEventInfo>([](PVPDuelEventInfo* m) {
                            m->set_second_flag(false);
                            m->set_first_flag(true);
                            m->set_value(5);
                        }),
                        {0x08, 0x01, 0x10, 0x05, 0x18, 0x00}),
        golden::bytesOf("event reward with its item", make<EventReward>([](EventReward* m) {
                            m->mutable_reward_item()->set_visualization_type(NO_CHEST);
                            m->mutable_reward_item()->set_item_type(CRYSTALS);
                            m->set_points(10);
                            m->set_highlighted(true);
                        }),
                        {0x0A, 0x04, 0x08, 0x00, 0x10, 0x01, 0x18, 0x0A, 0x20, 0x01}),
        golden::bytesOf("compensation texts are fields 2 and 3",
                        make<CompensationEventInfo>([](CompensationEventInfo* m) {
                            m->set_description("d");
                            m->set_title("t");
                        }),
                        {0x12, 0x01, 't', 0x1A, 0x01, 'd'}),
        golden::bytesOf("player reward items are field 4, claimed field 16",
                        make<PlayerReward>([](PlayerReward* m) {
                            m->set_id(3);
                            m->set_claimed(true);
                            m->add_items()->set_item_type(ENERGY);
                        }),
                        {0x08, 0x03, 0x22, 0x02, 0x10, 0x03, 0x80, 0x01, 0x01}),
    });
}

TEST(RewardsWire, UnknownEnumValuesAndFieldsAreKeptAndWrittenBack) {
    golden::expectCases({
        golden::decodes<RewardItem>("chest 4 goes behind the known fields", {0x08, 0x04, 0x10, 0x01},
                                    {0x10, 0x01, 0x08, 0x04},
                                    [](const RewardItem& m) -> std::string {
                                        if (m.has_visualization_type()) return "chest kept";
                                        return m.IsInitialized() ? "initialised without its chest" : "";
                                    }),
        golden::decodes<PlayerReward>(
            "event type 16 reads as COMPENSATION", {0x08, 0x07, 0x48, 0x10}, {0x08, 0x07, 0x48, 0x10},
            [](const PlayerReward& m) -> std::string {
                return !m.has_event_type() && m.event_type() == COMPENSATION ? "" : "kept";
            }),
        golden::decodes<RewardItem>(
            "mini boost 24 leaves the item without one", {0x08, 0x00, 0x28, 0x18, 0x10, 0x00},
            {0x08, 0x00, 0x10, 0x00, 0x28, 0x18},
            [](const RewardItem& m) -> std::string { return m.has_mini_boost_type() ? "boost kept" : ""; }),
        golden::decodes<HeroCardReward>(
            "hero type 4", {0x08, 0x04, 0x10, 0x01}, {0x10, 0x01, 0x08, 0x04},
            [](const HeroCardReward& m) -> std::string { return m.has_hero_type() ? "hero kept" : ""; }),
        golden::decodes<Reward>(
            "win criterion 5", {0x30, 0x05}, {0x30, 0x05},
            [](const Reward& m) -> std::string { return m.has_win_criteria() ? "criterion kept" : ""; }),
        golden::decodes<CompensationEventInfo>("field 1 of a text record is unknown",
                                               {0x0A, 0x01, 'x', 0x12, 0x01, 't'},
                                               {0x12, 0x01, 't', 0x0A, 0x01, 'x'},
                                               [](const CompensationEventInfo& m) -> std::string {
                                                   return m.title() == "t" ? "" : "title lost";
                                               }),
        golden::decodes<PlayerReward>("known field with another wire type", {0x08, 0x07, 0x4A, 0x01, 0x02},
                                      {0x08, 0x07, 0x4A, 0x01, 0x02},
                                      [](const PlayerReward& m) -> std::string {
                                          return m.has_event_type() ? "event type taken" : "";
                                      }),
    });
}

TEST(RewardsWire, RequiredFieldsFailTheParse) {
    const RewardItem item = pr::moduleItem(game_logic::modules::TIER_TYPE_SIMPLE);
    const Reward reward = pr::reward();
    Rewards rewards;
    *rewards.add_rewards() = reward;
    const PlayerReward player = pr::fullPlayerReward();
    PlayerRewards answer;
    *answer.add_rewards() = player;
    const EventReward event = pr::eventReward(5, false);
    const std::vector<wire::RequiredField> fields = {
        wire::required<RewardItem>("RewardItem.visualization_type", item,
                                   [](RewardItem* m) { m->clear_visualization_type(); }),
        wire::required<RewardItem>("RewardItem.item_type", item, [](RewardItem* m) { m->clear_item_type(); }),
        wire::required<RewardItem>("RewardItem.module.tier", item,
                                   [](RewardItem* m) { m->mutable_module()->clear_tier(); }),
        wire::required<Reward>("Reward.event_type", reward, [](Reward* m) { m->clear_event_type(); }),
        wire::required<Reward>("Reward.value_2", reward, [](Reward* m) { m->clear_value_2(); }),
        wire::required<Reward>("Reward.text_3", reward, [](Reward* m) { m->clear_text_3(); }),
        wire::required<Reward>("Reward.value_4", reward, [](Reward* m) { m->clear_value_4(); }),
        wire::required<Reward>("Reward.value_5", reward, [](Reward* m) { m->clear_value_5(); }),
        wire::required<Reward>("Reward.win_criteria", reward, [](Reward* m) { m->clear_win_criteria(); }),
        wire::required<Reward>("Reward.signed_value_7", reward, [](Reward* m) { m->clear_signed_value_7(); }),
        wire::required<Reward>("Reward.signed_value_8", reward, [](Reward* m) { m->clear_signed_value_8(); }),
        wire::required<Reward>("Reward.value_9", reward, [](Reward* m) { m->clear_value_9(); }),
        wire::required<Reward>("Reward.value_10", reward, [](Reward* m) { m->clear_value_10(); }),
        wire::required<Reward>("Reward.flag_11", reward, [](Reward* m) { m->clear_flag_11(); }),
        wire::required<Reward>(
            "Reward.reward_modules.locked_boxes[0].tier", reward,
            [](Reward* m) { m->mutable_reward_modules()->mutable_locked_boxes(0)->clear_tier(); }),
        wire::required<Rewards>("Rewards.rewards[0].value_9", rewards,
                                [](Rewards* m) { m->mutable_rewards(0)->clear_value_9(); }),
        wire::required<PlayerReward>("PlayerReward.id", player, [](PlayerReward* m) { m->clear_id(); }),
        wire::required<PlayerReward>("PlayerReward.items[1].item_type", player,
                                     [](PlayerReward* m) { m->mutable_items(1)->clear_item_type(); }),
        wire::required<PlayerReward>(
            "PlayerReward.chips_remove_event_info.chips[0].tier", player,
            [](PlayerReward* m) { m->mutable_chips_remove_event_info()->mutable_chips(0)->clear_tier(); }),
        wire::required<PlayerRewards>("PlayerRewards.rewards[0].id", answer,
                                      [](PlayerRewards* m) { m->mutable_rewards(0)->clear_id(); }),
        wire::required<EventReward>(
            "EventReward.reward_item.visualization_type", event,
            [](EventReward* m) { m->mutable_reward_item()->clear_visualization_type(); }),
    };
    wire::expectRequired(fields);
}

TEST(RewardsRules, ItemCopyDefaultsAndConversions) {
    RewardItem bare;
    bare.set_visualization_type(BRONZE_CHEST);
    bare.set_item_type(MEDALS);
    const RewardItemCopy plain = copyRewardItem(bare);
    EXPECT_EQ(plain.visualizationType, BRONZE_CHEST);
    EXPECT_EQ(plain.itemType, MEDALS);
    EXPECT_EQ(plain.count, 0u);
    EXPECT_FALSE(plain.hasModule);
    EXPECT_FALSE(plain.moduleRandom);
    EXPECT_EQ(plain.artifactType, kNoArtifactType);
    EXPECT_EQ(plain.artifactLevel, 0u);
    EXPECT_EQ(plain.miniBoost.param, gameAPI::mini_boosts::numMiniBoostParams);
    EXPECT_EQ(plain.miniBoost.target, -1);
    EXPECT_EQ(plain.heroCardType, kNoHeroType);
    EXPECT_EQ(plain.heroCloneType, kNoHeroType);
    EXPECT_EQ(plain.dronesDuration, 0);
    EXPECT_FALSE(plain.randomHeroCard);

    RewardItem full = pr::moduleItem(game_logic::modules::TIER_TYPE_LEGENDARY);
    full.mutable_module()->set_is_random(true);
    full.set_artifact_type(game_logic::modules::ARTIFACT_TYPE_RESURRECTION);
    full.set_artifact_level(0);
    full.set_hero_clone_type(game_logic::heroes::HERO_TYPE_TANK);
    full.mutable_hero_card()->set_hero_type(game_logic::heroes::HERO_TYPE_HEALER);
    full.mutable_hero_card()->set_is_random(true);
    full.set_drones_duration("1d12h");
    full.set_mini_boost_type(game_logic::mini_boosts::GRAB_TITAN);
    const RewardItemCopy copy = copyRewardItem(full);
    EXPECT_TRUE(copy.hasModule);
    EXPECT_TRUE(copy.moduleRandom);
    EXPECT_EQ(copy.moduleTier, 2);
    EXPECT_EQ(copy.artifactType, 0);
    EXPECT_EQ(copy.artifactLevel, 1u);
    EXPECT_EQ(copy.heroCloneType, 0);
    EXPECT_EQ(copy.heroCardType, 2);
    EXPECT_TRUE(copy.randomHeroCard);
    EXPECT_EQ(copy.dronesDuration, 129600);
    gameAPI::mini_boosts::MiniBoostKey grabTitan;
    ASSERT_TRUE(gameAPI::mini_boosts::keyFromWire(game_logic::mini_boosts::GRAB_TITAN, &grabTitan));
    EXPECT_TRUE(copy.miniBoost == grabTitan);

    RewardItem notRandom = bare;
    notRandom.mutable_hero_card()->set_is_random(false);
    EXPECT_FALSE(copyRewardItem(notRandom).randomHeroCard);
}

TEST(RewardsRules, DroneEndTimes) {
    EXPECT_EQ(droneEndTime(1000, 172800), 173800);
    EXPECT_EQ(droneEndTime(4294967295u, 10), 4294967305LL);
}

TEST(RewardsRules, PercentOfCapacityIsExactInIntegers) {
    const struct {
        uint32_t percent;
        uint32_t capacity;
        uint64_t amount;
    } cases[] = {
        {50, 1001, 500}, {100, 1001, 1001}, {0, 5000, 0},
        {1, 99, 0},      {29, 100, 29}, // 0.29f × 100 would round below 29
        {57, 100, 57},   {200, 1000, 2000}, {4294967295u, 4294967295u, 184467440651196170ULL},
    };
    for (const auto& c : cases)
        EXPECT_EQ(percentOfCapacity(c.percent, c.capacity), c.amount) << c.percent << "% of " << c.capacity;
}

TEST(RewardsRules, OnlyCrystalsApplyOnTheEventBase) {
    for (int32_t type = 0; type < RewardItemType_END; ++type)
        EXPECT_EQ(appliesOnEventOwnBase(type), type == CRYSTALS) << type;
}

TEST(RewardsRules, TitleAndDescription) {
    PlayerReward both = pr::playerReward(1, COMPENSATION);
    both.mutable_compensation_event_info()->set_title("comp");
    both.mutable_compensation_event_info()->set_description("comp text");
    both.mutable_rate_game_event_info()->set_title("rate");
    PlayerReward onlyCompensation = both;
    onlyCompensation.clear_rate_game_event_info();
    const struct {
        const char* name;
        PlayerReward reward;
        const char* title;
        const char* description;
    } cases[] = {
        {"rate game wins, unset fields become empty", both, "rate", ""},
        {"compensation alone", onlyCompensation, "comp", "comp text"},
        {"no event info", pr::playerReward(2, RAID), "", ""},
    };
    for (const auto& c : cases) {
        const RewardTexts texts = rewardTexts(c.reward);
        EXPECT_EQ(texts.title, c.title) << c.name;
        EXPECT_EQ(texts.description, c.description) << c.name;
    }
}

TEST(RewardsRules, ChipAndModuleCountsPerTier) {
    using game_logic::modules::TIER_TYPE_LEGENDARY;
    using game_logic::modules::TIER_TYPE_RARE;
    using game_logic::modules::TIER_TYPE_SIMPLE;
    PlayerReward chips = pr::playerReward(1, CHIPS_REMOVE);
    *chips.mutable_chips_remove_event_info()->add_chips() = pr::chip(TIER_TYPE_RARE, 3);
    *chips.mutable_chips_remove_event_info()->add_chips() = pr::chip(TIER_TYPE_RARE, 4);
    *chips.mutable_chips_remove_event_info()->add_chips() = pr::chip(TIER_TYPE_LEGENDARY, 1);
    *chips.add_items() = pr::moduleItem(TIER_TYPE_SIMPLE);
    *chips.add_items() = pr::moduleItem(TIER_TYPE_SIMPLE);
    *chips.add_items() = pr::rewardItem(CRYSTALS, 5);

    PlayerReward emptyChips = chips;
    emptyChips.mutable_chips_remove_event_info()->clear_chips();
    PlayerReward noChips = chips;
    noChips.clear_chips_remove_event_info();
    PlayerReward manyItems = emptyChips;
    for (int i = 0; i < 12; ++i)
        *manyItems.add_items() = pr::moduleItem(TIER_TYPE_LEGENDARY);

    const struct {
        const char* name;
        PlayerReward reward;
        std::array<uint32_t, 3> chips;
        std::array<uint32_t, 3> modules;
    } cases[] = {
        {"chips of one tier add up", chips, {0, 7, 1}, {2, 0, 0}},
        {"no chips still counts modules", emptyChips, {0, 0, 0}, {2, 0, 0}},
        {"no chips record counts nothing", noChips, {0, 0, 0}, {0, 0, 0}},
        {"every item counts, also beyond the eleven kept", manyItems, {0, 0, 0}, {2, 0, 12}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(chipCounts(c.reward), c.chips) << c.name;
        EXPECT_EQ(moduleCounts(c.reward), c.modules) << c.name;
    }
}

TEST(RewardsRules, NewRewardOrderPutsTutorialsAndCargoLast) {
    google::protobuf::RepeatedPtrField<PlayerReward> rewards;
    const RewardEventType kinds[] = {VALUABLE_CARGO,  WAR_TUTORIAL, RAID,
                                     LEAGUE_TUTORIAL, COMPENSATION, WAR_REWARD};
    for (uint32_t i = 0; i < 6; ++i)
        *rewards.Add() = pr::playerReward(i, kinds[i]);
    EXPECT_EQ(newRewardOrder(rewards), (std::vector<int>{2, 4, 5, 3, 1, 0}));
}

TEST(RewardsRules, PendingKindsHideTheSeenState) {
    const struct {
        std::vector<int> kinds;
        bool hides;
    } cases[] = {
        {{}, false},
        {{PVP_DUEL_REWARD}, false},
        {{LEAGUE_REWARD}, true},
        {{RAID, WAR_REWARD}, true},
        {{TOURNAMENT_REWARD}, true},
        {{COMPENSATION, SPLASHSCREEN}, false},
    };
    for (const auto& c : cases) {
        google::protobuf::RepeatedField<int> kinds(c.kinds.begin(), c.kinds.end());
        EXPECT_EQ(rewardKindsHidePlayerSee(kinds), c.hides) << c.kinds.size();
    }
}

TEST(RewardsRules, EventTypeParameterIsLittleEndian) {
    EXPECT_EQ(eventTypeParam(3), (std::array<uint8_t, 4>{3, 0, 0, 0}));
    EXPECT_EQ(eventTypeParam(0x01020304), (std::array<uint8_t, 4>{4, 3, 2, 1}));
    EXPECT_EQ(eventTypeParam(-1), (std::array<uint8_t, 4>{0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST(RewardsRules, EventTrackCollection) {
    google::protobuf::RepeatedPtrField<EventReward> track;
    *track.Add() = pr::eventReward(10, true);
    *track.Add() = pr::eventReward(20, false);
    *track.Add() = pr::eventReward(5, false);
    *track.Add() = pr::eventReward(50, false);
    const struct {
        uint32_t points;
        std::vector<int> collected;
        uint32_t left;
        int current;
    } cases[] = {
        {19, {}, 19, 1},
        {25, {1, 2}, 0, 3},
        {100, {1, 2, 3}, 25, -1},
    };
    for (const auto& c : cases) {
        std::vector<EventRewardStep> steps = eventRewardSteps(track);
        EXPECT_EQ(currentEventRewardIndex(steps), 1);
        uint32_t points = c.points;
        EXPECT_EQ(collectEventRewardSteps(steps, &points), c.collected) << c.points;
        EXPECT_EQ(points, c.left) << c.points;
        EXPECT_EQ(currentEventRewardIndex(steps), c.current) << c.points;
    }
    EXPECT_EQ(currentEventRewardIndex({}), -1);
}

} // namespace rewards_test
