#include "sources/gameapi/protocol/rules/decorations_rules.h"
#include "tests/sources/gameapi/protocol/base_records_builders.h"
#include "tests/sources/gameapi/protocol/protocol_wire_test_util.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace decorations_test {

using namespace game_logic::decorations;
using wire::Bytes;
namespace rules = gameAPI::decorations;

namespace {

TEST(DecorationsWire, GoldenBytes) {
    const Bytes expected = {0x08, 0x05, 0x12, 0x04, 0x08, 0x05, 0x10, 0x06, 0x18, 0x13};
    EXPECT_EQ(wire::hex(records::decoration(5, FLAG_USA).SerializeAsString()), wire::hex(expected));
    Decoration d;
    ASSERT_TRUE(wire::parses(expected, &d));
    rules::DecorationType kind = rules::numDecorationTypes;
    ASSERT_TRUE(rules::decorationTypeFromWire(d.type(), &kind));
    EXPECT_EQ(kind, rules::dtFlagUSA);
    EXPECT_STREQ(rules::decorationTypeName(kind), "flag_usa");
}

TEST(DecorationsWire, TypeOutsideOneToTwentyEightFailsAndIsKept) {
    struct Case {
        int64_t type;
        bool parses;
    };
    const Case cases[] = {{1, true}, {28, true}, {0, false}, {29, false}, {-1, false}};
    for (const Case& c : cases) {
        const Bytes known = {0x08, 0x01, 0x12, 0x04, 0x08, 0x00, 0x10, 0x00};
        const Bytes data = wire::cat({known, wire::vfield(3, c.type)});
        EXPECT_EQ(wire::parses<Decoration>(data), c.parses) << c.type;
        if (c.parses) continue;
        Decoration d;
        EXPECT_EQ(wire::hex(wire::roundTrip(data, &d)), wire::hex(data)) << c.type;
        EXPECT_EQ(d.type(), FLAG_RUS);
    }
}

TEST(DecorationsWire, RequiredFields) {
    const Decoration full = records::decoration(1, DEC_BONES);
    const wire::RequiredField fields[] = {
        wire::required<Decoration>("Decoration.uid", full, [](Decoration* d) { d->clear_uid(); }),
        wire::required<Decoration>("Decoration.position", full, [](Decoration* d) { d->clear_position(); }),
        wire::required<Decoration>("Decoration.position.y", full,
                                   [](Decoration* d) { d->mutable_position()->clear_y(); }),
        wire::required<Decoration>("Decoration.type", full, [](Decoration* d) { d->clear_type(); }),
    };
    wire::expectRequired(fields);
}

TEST(DecorationsRules, KindsFollowTheProtocolNumbering) {
    EXPECT_EQ(rules::numDecorationTypes, 28);
    for (int32_t wireValue = -1; wireValue <= 30; ++wireValue) {
        rules::DecorationType kind = rules::numDecorationTypes;
        const bool known = rules::decorationTypeFromWire(wireValue, &kind);
        ASSERT_EQ(known, DecorationType_IsValid(wireValue)) << wireValue;
        if (!known) continue;
        EXPECT_EQ(kind, wireValue - 1);
        EXPECT_EQ(rules::decorationTypeToWire(kind), wireValue);
        // The configuration name is the protocol name in lower case.
        std::string lower = DecorationType_Name(DecorationType(wireValue));
        for (char& ch : lower)
            ch = char(std::tolower(static_cast<unsigned char>(ch)));
        EXPECT_EQ(rules::decorationTypeName(kind), lower);
        rules::DecorationType byName = rules::numDecorationTypes;
        ASSERT_TRUE(rules::decorationTypeByName(lower.c_str(), &byName));
        EXPECT_EQ(byName, kind);
    }
    EXPECT_EQ(rules::decorationTypeToWire(rules::numDecorationTypes), 0);
    EXPECT_STREQ(rules::decorationTypeName(28), "");
    EXPECT_FALSE(rules::decorationTypeByName("FLAG_RUS", nullptr));
}

} // namespace

} // namespace decorations_test
