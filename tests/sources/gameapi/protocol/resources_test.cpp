#include "proto/resources.pb.h"
#include "sources/gameapi/protocol/rules/resources_rules.h"
#include "tests/sources/gameapi/protocol/protocol_wire_test_util.h"

#include <gtest/gtest.h>

namespace resources_test {

using namespace game_logic::resources;
using wire::Bytes;

namespace {

Resource resource(ResourcesType type, uint32_t count) {
    Resource m;
    m.set_type(type);
    m.set_count(count);
    return m;
}

ResourceMaxCount capacity(ResourcesType type, uint32_t max) {
    ResourceMaxCount m;
    m.set_type(type);
    m.set_max_count(max);
    return m;
}

} // namespace

TEST(Resources, GoldenBytes) {
    Resource titanOnly;
    titanOnly.set_type(TITAN);
    EXPECT_EQ(wire::hex(resource(ENERGY, 500).SerializeAsString()), "08 02 10 F4 03");
    EXPECT_EQ(wire::hex(titanOnly.SerializeAsString()), "08 01");
    EXPECT_EQ(wire::hex(capacity(TITAN, 2000).SerializeAsString()), "08 01 10 D0 0F");
}

TEST(Resources, GameResourcesConvertByTable) {
    struct Case {
        int32_t wire;
        bool valid;
        gameAPI::resources::ResourceType game;
        const char* name;
    };
    const Case cases[] = {
        {1, true, gameAPI::resources::rtTitan, "titan"},
        {2, true, gameAPI::resources::rtEnergy, "energy"},
        {4, true, gameAPI::resources::rtAntimatter, "antimatter"},
        {0, false, gameAPI::resources::numResourceTypes, ""},
        {3, false, gameAPI::resources::numResourceTypes, ""},
        {8, false, gameAPI::resources::numResourceTypes, ""},
        {-1, false, gameAPI::resources::numResourceTypes, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ResourcesType_IsValid(c.wire), c.valid) << c.wire;
        gameAPI::resources::ResourceType game = gameAPI::resources::numResourceTypes;
        EXPECT_EQ(gameAPI::resources::resourceTypeFromWire(c.wire, &game), c.valid) << c.wire;
        EXPECT_EQ(game, c.game) << c.wire;
        if (!c.valid) continue;
        EXPECT_EQ(gameAPI::resources::resourceTypeToWire(game), c.wire);
        EXPECT_STREQ(gameAPI::resources::resourceTypeName(game), c.name);
    }
    EXPECT_EQ(gameAPI::resources::resourceTypeToWire(3), 0);
    EXPECT_EQ(gameAPI::resources::resourceTypeToWire(-1), 0);
}

TEST(Resources, InvalidTypeIsKeptAsUnknownBytes) {
    for (int64_t value : {3, 0, 8}) {
        const Bytes in = wire::cat({wire::vfield(1, value), wire::vfield(2, 5)});
        Resource parsed;
        EXPECT_EQ(wire::hex(wire::roundTrip<Resource>(in, &parsed)),
                  wire::hex(wire::cat({wire::vfield(2, 5), wire::vfield(1, value)})))
            << value;
        EXPECT_FALSE(parsed.has_type()) << value;
        EXPECT_EQ(parsed.count(), 5u);
        EXPECT_FALSE(parsed.IsInitialized());
    }
}

TEST(Resources, EmptyAndPartialRecords) {
    Resource empty;
    ASSERT_TRUE(empty.ParsePartialFromString(""));
    EXPECT_FALSE(empty.IsInitialized());
    EXPECT_EQ(empty.type(), TITAN);
    EXPECT_EQ(empty.count(), 0u);
    Resource typeOnly;
    ASSERT_TRUE(typeOnly.ParseFromString(wire::str({0x08, 0x04})));
    EXPECT_EQ(typeOnly.count(), 0u);
    EXPECT_EQ(wire::hex(typeOnly.SerializeAsString()), "08 04");
}

TEST(Resources, RequiredFields) {
    const wire::RequiredField fields[] = {
        wire::required<Resource>("Resource.type", resource(ENERGY, 1), [](Resource* m) { m->clear_type(); }),
        wire::required<ResourceMaxCount>("ResourceMaxCount.type", capacity(ENERGY, 1),
                                         [](ResourceMaxCount* m) { m->clear_type(); }),
        wire::required<ResourceMaxCount>("ResourceMaxCount.max_count", capacity(ENERGY, 1),
                                         [](ResourceMaxCount* m) { m->clear_max_count(); }),
    };
    wire::expectRequired(fields);
}

} // namespace resources_test
