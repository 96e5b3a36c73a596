#include "proto/recruiting.pb.h"
#include "sources/gameapi/protocol/rules/recruiting_rules.h"
#include "tests/sources/gameapi/protocol/protocol_wire_test_util.h"

#include <gtest/gtest.h>

namespace recruiting_test {

using namespace game_logic::recruiting;
using wire::Bytes;

TEST(Recruiting, EmptyBodiesReadDefaults) {
    RecruitingRequest request;
    ASSERT_TRUE(request.ParseFromString(""));
    EXPECT_EQ(request.status(), New);
    EXPECT_EQ(request.grade(), game_logic::ratings::GRADE_PRIVATE);
    EXPECT_EQ(gameAPI::recruitingRankIndex(request), 0);
    EXPECT_FALSE(request.flag_10());
    RecruitingBoard board;
    ASSERT_TRUE(board.ParseFromString(""));
    EXPECT_TRUE(board.flag_6());
    EXPECT_FALSE(board.has_flag_6());
    EXPECT_EQ(board.text_7(), "");
    EXPECT_EQ(board.requests_size(), 0);
}

TEST(Recruiting, EncodingOrderAndDefaultsWrittenOnlyWhenSet) {
    RecruitingRequest request;
    request.set_flag_10(true);
    request.set_country("DE");
    request.add_texts_8("a");
    request.add_texts_8("b");
    request.set_price(7);
    request.set_grade(game_logic::ratings::GRADE_PRIVATE);
    request.set_status(Active);
    EXPECT_EQ(wire::hex(request.SerializeAsString()),
              "08 02 20 0A 38 07 42 01 61 42 01 62 4A 02 44 45 50 01");
    RecruitingBoard board;
    board.add_countries("FR");
    board.set_flag_6(true);
    board.add_requests()->set_price(1);
    EXPECT_EQ(wire::hex(board.SerializeAsString()), "2A 02 38 01 30 01 42 02 46 52");
}

TEST(Recruiting, InvalidValuesAndUnusedFieldsAreWrittenBack) {
    // An invalid status or grade leaves its field absent (kept as an unknown field and written
    // back after the known ones); a valid value beside it is still taken.
    struct Case {
        Bytes in;
        Bytes out;
        bool hasStatus;
        bool hasGrade;
        int32_t rankIndex;
    };
    const Case requestCases[] = {
        {{0x20, 0x0F, 0x38, 0x01}, {0x38, 0x01, 0x20, 0x0F}, false, false, 0},
        {{0x20, 0xD2, 0x01}, {0x20, 0xD2, 0x01}, false, false, 0},
        {{0x08, 0x00, 0x38, 0x02}, {0x38, 0x02, 0x08, 0x00}, false, false, 0},
        {{0x08, 0x05}, {0x08, 0x05}, false, false, 0},
        {{0x20, 0x0F, 0x08, 0x02}, {0x08, 0x02, 0x20, 0x0F}, true, false, 0},
        {{0x08, 0x05, 0x20, 0x78}, {0x20, 0x78, 0x08, 0x05}, false, true, 11},
    };
    for (const Case& c : requestCases) {
        RecruitingRequest parsed;
        EXPECT_TRUE(wire::parses<RecruitingRequest>(c.in, &parsed)) << wire::hex(c.in);
        EXPECT_EQ(wire::hex(parsed.SerializeAsString()), wire::hex(c.out));
        EXPECT_EQ(parsed.has_status(), c.hasStatus) << wire::hex(c.in);
        EXPECT_EQ(parsed.has_grade(), c.hasGrade) << wire::hex(c.in);
        EXPECT_EQ(gameAPI::recruitingRankIndex(parsed), c.rankIndex) << wire::hex(c.in);
    }
    const Bytes board =
        wire::cat({wire::vfield(1, 1), wire::lfield(4, std::string("x")), wire::vfield(6, 0)});
    EXPECT_EQ(
        wire::hex(wire::roundTrip<RecruitingBoard>(board)),
        wire::hex(wire::cat({wire::vfield(6, 0), wire::vfield(1, 1), wire::lfield(4, std::string("x"))})));
}

TEST(Recruiting, RankIndexAndCountries) {
    RecruitingRequest request;
    request.set_grade(game_logic::ratings::GRADE_MAJOR);
    EXPECT_EQ(gameAPI::recruitingRankIndex(request), 11);
    RecruitingBoard board;
    for (const char* country : {"", "DE", "", "RU"})
        board.add_countries(country);
    const std::vector<std::string_view> countries = gameAPI::boardCountries(board);
    ASSERT_EQ(countries.size(), 2u);
    EXPECT_EQ(countries[0], "DE");
    EXPECT_EQ(countries[1], "RU");
}

} // namespace recruiting_test
