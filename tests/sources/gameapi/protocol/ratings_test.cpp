#include "proto/ratings.pb.h"
#include "sources/gameapi/protocol/rules/ratings_rules.h"
#include "tests/sources/gameapi/protocol/protocol_wire_test_util.h"

#include <gtest/gtest.h>

namespace ratings_test {

using namespace game_logic::ratings;
using wire::Bytes;

TEST(Ratings, GoldenBytes) {
    PlayerRating rating;
    rating.set_grade(GRADE_GENERAL_OF_THE_GALAXY);
    rating.set_medals(5);
    rating.set_gold_nick(true);
    SeasonInfo season;
    season.set_name("S1");
    season.set_start_timestamp(100);
    season.set_end_timestamp(200);
    Counter counter;
    counter.set_overall(0x100000001ull);
    counter.set_month(5000000000ull);
    counter.set_week(7);
    counter.set_day(1);
    RatingsSeasonEventInfo event;
    event.set_medals(3);
    event.set_grade(GRADE_CORPORAL);
    event.set_season_year(2024);
    event.set_season_month(11);
    PlayerRatingsInfo row;
    row.set_player_id("p");
    row.set_player_rank(2);
    row.mutable_player_rating_info()->set_medals(1);
    PlayerPerformance performance;
    performance.mutable_pvp();
    struct Case {
        const char* label;
        std::string encoded;
        Bytes expected;
    };
    const Case cases[] = {
        {"rating", rating.SerializeAsString(), {0x08, 0xC8, 0x01, 0x10, 0x05, 0x18, 0x01}},
        {"season", season.SerializeAsString(), {0x0A, 0x02, 'S', '1', 0x10, 0x64, 0x18, 0xC8, 0x01}},
        {"counter",
         counter.SerializeAsString(),
         {0x08, 0x81, 0x80, 0x80, 0x80, 0x10, 0x10, 0x80, 0xE4, 0x97, 0xD0, 0x12, 0x18, 0x07, 0x20, 0x01}},
        {"season event", event.SerializeAsString(), {0x10, 0x03, 0x18, 0x1E, 0x20, 0xE8, 0x0F, 0x28, 0x0B}},
        {"row", row.SerializeAsString(), {0x0A, 0x01, 'p', 0x20, 0x02, 0x2A, 0x02, 0x10, 0x01}},
        {"performance", performance.SerializeAsString(), {0x12, 0x00}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wire::hex(c.encoded), wire::hex(c.expected)) << c.label;
}

TEST(Ratings, GradesAreRankIndexes) {
    struct Case {
        int32_t grade;
        bool valid;
        int32_t rankIndex;
    };
    const Case cases[] = {{10, true, 0},  {20, true, 1},   {200, true, 19},  {0, false, -1},
                          {5, false, -1}, {15, false, -1}, {210, false, -1}, {-10, false, -1}};
    for (const Case& c : cases) {
        EXPECT_EQ(Grade_IsValid(c.grade), c.valid) << c.grade;
        int32_t rankIndex = -1;
        EXPECT_EQ(gameAPI::rankIndexFromGrade(c.grade, &rankIndex), c.valid) << c.grade;
        EXPECT_EQ(rankIndex, c.rankIndex) << c.grade;
        if (c.valid) {
            EXPECT_EQ(gameAPI::gradeFromRankIndex(c.rankIndex), c.grade);
        }
    }
    EXPECT_EQ(gameAPI::gradeFromRankIndex(20), 0);
    EXPECT_EQ(gameAPI::gradeFromRankIndex(-1), 0);
}

TEST(Ratings, EmptyBufferReadsDefaults) {
    PlayerRating rating;
    ASSERT_TRUE(rating.ParseFromString(""));
    EXPECT_FALSE(rating.has_grade());
    EXPECT_EQ(rating.grade(), GRADE_PRIVATE);
    EXPECT_EQ(rating.medals(), 0u);
    EXPECT_FALSE(rating.gold_nick());
    int32_t rankIndex = -1;
    ASSERT_TRUE(gameAPI::rankIndexFromGrade(rating.grade(), &rankIndex));
    EXPECT_EQ(rankIndex, 0);
}

TEST(Ratings, InvalidGradesAndUnknownFieldsSurvive) {
    struct Case {
        const char* label;
        Bytes in;
        Bytes out;
    };
    const Case cases[] = {
        {"grade 15", {0x08, 0x0F, 0x10, 0x02}, {0x10, 0x02, 0x08, 0x0F}},
        {"grade 210", {0x08, 0xD2, 0x01}, {0x08, 0xD2, 0x01}},
        {"flags 4 and 5", {0x20, 0x01, 0x28, 0x01}, {0x20, 0x01, 0x28, 0x01}},
    };
    for (const Case& c : cases) {
        PlayerRating parsed;
        EXPECT_TRUE(wire::parses<PlayerRating>(c.in, &parsed)) << c.label;
        EXPECT_EQ(wire::hex(parsed.SerializeAsString()), wire::hex(c.out)) << c.label;
        if (c.in[0] == 0x08) {
            EXPECT_EQ(parsed.grade(), GRADE_PRIVATE) << c.label;
            EXPECT_FALSE(parsed.has_grade()) << c.label;
        }
    }
    RatingsSeasonEventInfo event;
    EXPECT_EQ(wire::hex(wire::roundTrip<RatingsSeasonEventInfo>({0x08, 0x07, 0x10, 0x03}, &event)),
              "10 03 08 07");
    EXPECT_EQ(event.medals(), 3u);
}

TEST(Ratings, CountersKeepSixtyFourBitsAndFormatAsText) {
    Counter counter;
    counter.set_overall(18446744073709551615ull);
    counter.set_month(4294967296ull);
    counter.set_week(4294967295u);
    counter.set_day(0);
    Counter parsed;
    ASSERT_TRUE(parsed.ParseFromString(counter.SerializeAsString()));
    EXPECT_EQ(parsed.overall(), 18446744073709551615ull);
    EXPECT_EQ(parsed.month(), 4294967296ull);
    const std::array<gameAPI::CounterText, 4> texts = gameAPI::counterTexts(parsed);
    EXPECT_STREQ(texts[0].c_str(), "18446744073709551615");
    EXPECT_STREQ(texts[1].c_str(), "4294967296");
    EXPECT_STREQ(texts[2].c_str(), "4294967295");
    EXPECT_STREQ(texts[3].c_str(), "0");
}

TEST(Ratings, PresenceOfEmbeddedRecordsSurvivesAParse) {
    PlayerPerformance performance;
    ASSERT_TRUE(wire::parses<PlayerPerformance>({0x12, 0x00}, &performance));
    EXPECT_TRUE(performance.has_pvp());
    EXPECT_FALSE(performance.has_duels());
    EXPECT_FALSE(performance.has_corporation_war());
    EXPECT_FALSE(performance.has_titan_looted());
    EXPECT_FALSE(performance.has_energy_looted());
    EXPECT_EQ(performance.duels().overall(), 0u);
}

TEST(Ratings, ResponsesEncodeAsTheServerSendsThem) {
    PlayerProfileResponse profile;
    profile.set_season_state(OutOfSeason);
    profile.set_player_league(3);
    profile.set_corporation_role("lead");
    profile.mutable_corporation_logo();
    profile.set_global_changes(-2);
    EXPECT_EQ(wire::hex(profile.SerializeAsString()),
              "48 FE FF FF FF FF FF FF FF FF 01 68 01 78 03 A2 06 04 6C 65 61 64 AA 06 00");
    PlayersRatingsResponse list;
    list.set_season_state(OutOfSeason);
    EXPECT_EQ(wire::hex(list.SerializeAsString()), "08 01");
    EXPECT_EQ(PlayersRatingsResponse().SerializeAsString(), "");

    PlayerProfileResponse parsed;
    ASSERT_TRUE(parsed.ParseFromString(profile.SerializeAsString()));
    EXPECT_EQ(parsed.global_changes(), -2);
    EXPECT_TRUE(parsed.has_corporation_logo());
    EXPECT_FALSE(parsed.has_performance());
}

TEST(Ratings, EmptyAnswersAndInvalidSeasonStates) {
    PlayerProfileResponse profile;
    ASSERT_TRUE(profile.ParseFromString(""));
    EXPECT_EQ(profile.season_state(), OutOfSeason);
    EXPECT_FALSE(profile.has_player_rating_info());
    EXPECT_FALSE(profile.has_season_info());
    for (int64_t state : {0, 4}) {
        CorporationRatingResponse list;
        const Bytes in =
            wire::cat({wire::vfield(1, state), wire::lfield(2, wire::lfield(1, std::string("c")))});
        EXPECT_EQ(wire::hex(wire::roundTrip<CorporationRatingResponse>(in, &list)),
                  wire::hex(wire::cat(
                      {wire::lfield(2, wire::lfield(1, std::string("c"))), wire::vfield(1, state)})));
        EXPECT_FALSE(list.has_season_state());
        EXPECT_EQ(list.season_state(), OutOfSeason);
    }
    PlayersRatingsResponse three;
    for (const char* id : {"a", "b", "c"})
        three.add_players()->set_player_id(id);
    PlayersRatingsResponse back;
    ASSERT_TRUE(back.ParseFromString(three.SerializeAsString()));
    ASSERT_EQ(back.players_size(), 3);
    EXPECT_EQ(back.players(0).player_id(), "a");
    EXPECT_EQ(back.players(2).player_id(), "c");
    EXPECT_EQ(back.SerializeAsString(), three.SerializeAsString());
}

} // namespace ratings_test
