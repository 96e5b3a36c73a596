#include "sources/gameapi/protocol/rules/common_rules.h"
#include "tests/sources/gameapi/protocol/base_records_builders.h"
#include "tests/sources/gameapi/protocol/protocol_wire_test_util.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace common_test {

using namespace game_logic::common;
using wire::Bytes;
namespace rules = gameAPI::common;

namespace {

TEST(CommonWire, GoldenBytes) {
    struct Case {
        const char* label;
        std::string encoded;
        Bytes expected;
    };
    CorporationLogo logo;
    logo.set_background(1);
    logo.set_shape(3);
    logo.set_fg_color("red");
    StarBaseUserAction action;
    action.set_name("a");
    action.set_time(2);
    StarBaseUserActionArg* arg = action.add_args();
    arg->set_name("b");
    arg->set_value(std::string("\x00", 1));
    const Case cases[] = {
        {"origin", records::position(0, 0).SerializeAsString(), {0x08, 0x00, 0x10, 0x00}},
        {"negative x is ten bytes",
         records::position(-1, 5).SerializeAsString(),
         {0x08, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x10, 0x05}},
        {"logo", logo.SerializeAsString(), {0x08, 0x01, 0x18, 0x03, 0x2A, 0x03, 'r', 'e', 'd'}},
        {"old action",
         action.SerializeAsString(),
         {0x0A, 0x01, 'a', 0x10, 0x02, 0x1A, 0x06, 0x0A, 0x01, 'b', 0x12, 0x01, 0x00}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wire::hex(c.encoded), wire::hex(c.expected)) << c.label;
    Position decoded;
    ASSERT_TRUE(wire::parses(cases[1].expected, &decoded));
    EXPECT_EQ(decoded.x(), -1);
    EXPECT_EQ(decoded.y(), 5);
}

TEST(CommonWire, EmptyLogoReadsZerosAndEmptyTexts) {
    CorporationLogo logo;
    ASSERT_TRUE(wire::parses(Bytes{}, &logo));
    EXPECT_EQ(logo.background() + logo.foreground() + logo.shape(), 0u);
    EXPECT_EQ(logo.bg_color() + logo.fg_color() + logo.shape_color(), "");
}

TEST(CommonWire, UnknownFieldsAreWrittenBack) {
    const Bytes known = {0x08, 0x01, 0x10, 0x02};
    const Bytes extra = wire::cat({wire::vfield(3, 4), wire::f32field(9, 0x01020304)});
    EXPECT_EQ(wire::hex(wire::roundTrip<Position>(wire::cat({extra, known}))),
              wire::hex(wire::cat({known, extra})));
    EXPECT_EQ(wire::hex(wire::roundTrip<CorporationLogo>(extra)),
              wire::hex(wire::cat({wire::vfield(3, 4), wire::f32field(9, 0x01020304)})));
}

TEST(CommonWire, RequiredFields) {
    const Position position = records::position(1, 2);
    StarBaseUserAction action;
    action.set_name("n");
    action.set_time(1);
    StarBaseUserActionArg* arg = action.add_args();
    arg->set_name("k");
    arg->set_value("v");
    const wire::RequiredField fields[] = {
        wire::required<Position>("Position.x", position, [](Position* p) { p->clear_x(); }),
        wire::required<Position>("Position.y", position, [](Position* p) { p->clear_y(); }),
        wire::required<StarBaseUserAction>("StarBaseUserAction.name", action,
                                           [](StarBaseUserAction* a) { a->clear_name(); }),
        wire::required<StarBaseUserAction>("StarBaseUserAction.time", action,
                                           [](StarBaseUserAction* a) { a->clear_time(); }),
        wire::required<StarBaseUserAction>("StarBaseUserAction.args.name", action,
                                           [](StarBaseUserAction* a) { a->mutable_args(0)->clear_name(); }),
        wire::required<StarBaseUserAction>("StarBaseUserAction.args.value", action,
                                           [](StarBaseUserAction* a) { a->mutable_args(0)->clear_value(); }),
    };
    wire::expectRequired(fields);
}

TEST(CommonRules, MapCellsAreServerCellsPlusTwo) {
    struct Case {
        int32_t x, y;
        bool ok;
        int32_t cellX, cellY;
    };
    const int32_t max = std::numeric_limits<int32_t>::max();
    const int32_t min = std::numeric_limits<int32_t>::min();
    const Case cases[] = {
        {0, 0, true, 2, 2},
        {5, -1, true, 7, 1},
        {-2, -2, true, 0, 0},
        {max - 2, 0, true, max, 2},
        {max - 1, 0, false, 0, 0},
        {0, max, false, 0, 0},
        {min, min, true, min + 2, min + 2},
    };
    for (const Case& c : cases) {
        rules::MapCell cell;
        ASSERT_EQ(rules::mapCellFromServer(records::position(c.x, c.y), &cell), c.ok) << c.x << "," << c.y;
        if (!c.ok) continue;
        EXPECT_EQ(cell.x, c.cellX);
        EXPECT_EQ(cell.y, c.cellY);
        int32_t x = 0, y = 0;
        ASSERT_TRUE(rules::serverCellFromMap(cell, &x, &y));
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
    }
    int32_t x = 0, y = 0;
    EXPECT_FALSE(rules::serverCellFromMap({min, 0}, &x, &y));
}

TEST(CommonRules, EmblemColoursAreTakenWholeOrNotAtAll) {
    struct Case {
        const char* label;
        std::string color;
        bool kept;
    };
    const Case cases[] = {
        {"empty", "", true},
        {"short", "#ff0000", true},
        {"exactly 16 bytes", "0123456789abcdef", true},
        {"17 bytes", "0123456789abcdefg", false},
    };
    for (const Case& c : cases) {
        CorporationLogo logo;
        logo.set_background(4);
        logo.set_foreground(5);
        logo.set_shape(6);
        logo.set_bg_color(c.color);
        logo.set_shape_color("blue");
        test::LogCapture log;
        rules::CorporationEmblem emblem;
        EXPECT_EQ(rules::emblemFromLogo(logo, &emblem), c.kept) << c.label;
        EXPECT_EQ(std::string(emblem.backgroundColor.c_str()), c.kept ? c.color : "") << c.label;
        EXPECT_STREQ(emblem.shapeColor.c_str(), "blue") << c.label;
        EXPECT_STREQ(emblem.foregroundColor.c_str(), "") << c.label;
        EXPECT_EQ(emblem.background, 4u);
        EXPECT_EQ(emblem.foreground, 5u);
        EXPECT_EQ(emblem.shape, 6u);
        EXPECT_EQ(log.contains("bg_color"), !c.kept) << c.label;
    }
}

} // namespace

} // namespace common_test
