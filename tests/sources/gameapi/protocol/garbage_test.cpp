#include "sources/gameapi/protocol/rules/garbage_rules.h"
#include "tests/sources/gameapi/protocol/base_records_builders.h"
#include "tests/sources/gameapi/protocol/protocol_wire_test_util.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace garbage_test {

using namespace game_logic::garbage;
using game_logic::phantom_objects::PhantomObject;
using wire::Bytes;
namespace rules = gameAPI::garbage;
namespace po = game_logic::phantom_objects;

namespace {

std::string lower(std::string text) {
    for (char& ch : text)
        ch = char(std::tolower(static_cast<unsigned char>(ch)));
    return text;
}

TEST(GarbageWire, GoldenBytes) {
    Garbage g = records::garbage(9, FOREST_BIG_3);
    g.set_sprite(2);
    g.set_decal(5);
    g.set_fallen(true);
    g.set_crystals(12);
    *g.mutable_remove_process()->mutable_process_data() = records::processData(1, 60);
    const Bytes expected = {0x08, 0x09, 0x12, 0x04, 0x08, 0x07, 0x10, 0x08, 0x18, 0x14,
                            0x20, 0x02, 0x28, 0x05, 0x30, 0x01, 0x38, 0x0C, 0x42, 0x08,
                            0x0A, 0x06, 0x10, 0x01, 0x18, 0x3C, 0x20, 0x00};
    EXPECT_EQ(wire::hex(g.SerializeAsString()), wire::hex(expected));
    Garbage decoded;
    ASSERT_TRUE(wire::parses(expected, &decoded));
    EXPECT_EQ(decoded.remove_process().process_data().duration(), 60u);

    const Bytes phantom = {0x08, 0x03, 0x12, 0x04, 0x08, 0x01, 0x10, 0x01, 0x18, 0x06, 0x20, 0x63};
    PhantomObject p = records::phantom(3, po::PHANTOM_DRON_POD);
    p.set_drone_uid(99);
    EXPECT_EQ(wire::hex(p.SerializeAsString()), wire::hex(phantom));
}

TEST(GarbageWire, TypesOutsideTheirSetsFailAndAreKept) {
    struct Case {
        const char* label;
        bool phantom;
        int64_t type;
        bool parses;
    };
    const Case cases[] = {
        {"garbage 1", false, 1, true},    {"garbage 20", false, 20, true}, {"garbage 0", false, 0, false},
        {"garbage 21", false, 21, false}, {"phantom 1", true, 1, true},    {"phantom 6", true, 6, true},
        {"phantom 0", true, 0, false},    {"phantom 7", true, 7, false},
    };
    for (const Case& c : cases) {
        Bytes known;
        if (c.phantom) {
            PhantomObject p = records::phantom(1, po::PHANTOM_TITAN);
            p.clear_type();
            known = wire::bytes(p.SerializePartialAsString());
        } else {
            Garbage g = records::garbage(1, ASTEROID1);
            g.clear_type();
            known = wire::bytes(g.SerializePartialAsString());
        }
        const Bytes data = wire::cat({wire::vfield(3, c.type), known});
        if (c.phantom) {
            EXPECT_EQ(wire::parses<PhantomObject>(data), c.parses) << c.label;
        } else {
            EXPECT_EQ(wire::parses<Garbage>(data), c.parses) << c.label;
        }
        if (c.parses) continue;
        const Bytes again = c.phantom ? wire::roundTrip<PhantomObject>(data) : wire::roundTrip<Garbage>(data);
        EXPECT_EQ(wire::hex(again), wire::hex(wire::cat({known, wire::vfield(3, c.type)}))) << c.label;
    }
}

TEST(GarbageWire, RequiredFields) {
    Garbage full = records::garbage(1, SHIP2);
    *full.mutable_remove_process()->mutable_process_data() = records::processData(0, 10);
    const PhantomObject phantom = records::phantom(2, po::PHANTOM_ARMY);
    const wire::RequiredField fields[] = {
        wire::required<Garbage>("Garbage.uid", full, [](Garbage* g) { g->clear_uid(); }),
        wire::required<Garbage>("Garbage.position", full, [](Garbage* g) { g->clear_position(); }),
        wire::required<Garbage>("Garbage.position.x", full,
                                [](Garbage* g) { g->mutable_position()->clear_x(); }),
        wire::required<Garbage>("Garbage.type", full, [](Garbage* g) { g->clear_type(); }),
        wire::required<Garbage>("Garbage.sprite", full, [](Garbage* g) { g->clear_sprite(); }),
        wire::required<Garbage>("Garbage.decal", full, [](Garbage* g) { g->clear_decal(); }),
        wire::required<Garbage>("Garbage.fallen", full, [](Garbage* g) { g->clear_fallen(); }),
        wire::required<Garbage>("Garbage.crystals", full, [](Garbage* g) { g->clear_crystals(); }),
        wire::required<Garbage>("Garbage.remove_process.process_data", full,
                                [](Garbage* g) { g->mutable_remove_process()->clear_process_data(); }),
        wire::required<Garbage>(
            "Garbage.remove_process.process_data.elapsed_time", full,
            [](Garbage* g) { g->mutable_remove_process()->mutable_process_data()->clear_elapsed_time(); }),
        wire::required<PhantomObject>("PhantomObject.uid", phantom, [](PhantomObject* p) { p->clear_uid(); }),
        wire::required<PhantomObject>("PhantomObject.position", phantom,
                                      [](PhantomObject* p) { p->clear_position(); }),
        wire::required<PhantomObject>("PhantomObject.type", phantom,
                                      [](PhantomObject* p) { p->clear_type(); }),
    };
    wire::expectRequired(fields);
    // Optional parts: no removal at all, and a drone-pod phantom without its drone.
    EXPECT_TRUE(wire::parses<Garbage>(wire::bytes(records::garbage(3, ASTEROID2).SerializeAsString())));
    EXPECT_TRUE(wire::parses<PhantomObject>(
        wire::bytes(records::phantom(4, po::PHANTOM_DRON_POD).SerializeAsString())));
}

TEST(GarbageRules, ProtocolKindsAreTheFirstTwenty) {
    EXPECT_EQ(rules::numGarbageTypes, 26);
    for (int32_t wireValue = -1; wireValue <= 22; ++wireValue) {
        rules::GarbageType kind = rules::numGarbageTypes;
        const bool known = rules::garbageTypeFromWire(wireValue, &kind);
        ASSERT_EQ(known, GarbageType_IsValid(wireValue)) << wireValue;
        if (!known) continue;
        EXPECT_EQ(kind, wireValue - 1);
        EXPECT_EQ(rules::garbageTypeToWire(kind), wireValue);
        EXPECT_EQ(rules::garbageTypeName(kind), lower(GarbageType_Name(GarbageType(wireValue))));
    }
    for (int32_t kind = rules::gtPhantomArmy; kind < rules::numGarbageTypes; ++kind)
        EXPECT_EQ(rules::garbageTypeToWire(kind), 0) << kind;
    rules::GarbageType byName = rules::numGarbageTypes;
    ASSERT_TRUE(rules::garbageTypeByName("phantom_dron_pod", &byName));
    EXPECT_EQ(byName, rules::gtPhantomDronPod);
    EXPECT_FALSE(rules::garbageTypeByName("", nullptr));
}

TEST(GarbageRules, PhantomKindsMapByTable) {
    struct Case {
        po::PhantomObjectType wire;
        rules::GarbageType kind;
        const char* name;
    };
    const Case cases[] = {
        {po::PHANTOM_TITAN, rules::gtPhantomTitan, "phantom_titan"},
        {po::PHANTOM_ENERGY, rules::gtPhantomEnergy, "phantom_energy"},
        {po::PHANTOM_ROCKET, rules::gtPhantomRocket, "phantom_rocket"},
        {po::PHANTOM_ARMY, rules::gtPhantomArmy, "phantom_army"},
        {po::PHANTOM_HERO_PAD, rules::gtPhantomHeroPad, "phantom_hero_pad"},
        {po::PHANTOM_DRON_POD, rules::gtPhantomDronPod, "phantom_dron_pod"},
    };
    for (const Case& c : cases) {
        rules::GarbageType kind = rules::numGarbageTypes;
        ASSERT_TRUE(rules::phantomKindFromWire(c.wire, &kind)) << c.name;
        EXPECT_EQ(kind, c.kind) << c.name;
        EXPECT_EQ(rules::phantomKindToWire(c.kind), c.wire) << c.name;
        EXPECT_STREQ(rules::garbageTypeName(kind), c.name);
        EXPECT_EQ(lower(po::PhantomObjectType_Name(c.wire)), c.name);
    }
    EXPECT_EQ(rules::gtPhantomArmy, 20);
    EXPECT_EQ(rules::gtPhantomTitan, 22);
    EXPECT_FALSE(rules::phantomKindFromWire(0, nullptr));
    EXPECT_FALSE(rules::phantomKindFromWire(7, nullptr));
    EXPECT_EQ(rules::phantomKindToWire(rules::gtAsteroid1), 0);
}

TEST(GarbageRules, SpriteAndDecalNumbersAreBoundsChecked) {
    struct Case {
        rules::GarbageType kind;
        uint32_t sprite;
        int32_t index; // -1: no such variant
    };
    const Case cases[] = {
        {rules::gtAsteroid1, 1, 0},       {rules::gtAsteroid1, 2, 1},   {rules::gtAsteroid1, 3, -1},
        {rules::gtAsteroid1, 0, -1},      {rules::gtSatellite3, 4, 3},  {rules::gtSatellite3, 5, -1},
        {rules::gtSatellite1, 2, -1},     {rules::gtPhantomArmy, 1, 0}, {rules::numGarbageTypes, 1, -1},
        {rules::gtShip3, 0xFFFFFFFF, -1},
    };
    for (const Case& c : cases) {
        int32_t index = -1;
        EXPECT_EQ(rules::spriteIndex(c.kind, c.sprite, &index), c.index >= 0)
            << c.kind << " sprite " << c.sprite;
        if (c.index >= 0) {
            EXPECT_EQ(index, c.index);
        }
    }
    for (uint32_t decal = 0; decal <= 7; ++decal) {
        int32_t index = -1;
        EXPECT_EQ(rules::decalIndex(decal, &index), decal >= 1 && decal <= 5) << decal;
    }
}

TEST(GarbageRules, SpriteAndDecalNumbersWrapIntoTheirRange) {
    const struct {
        rules::GarbageType kind;
        uint32_t sprite;
        uint32_t kept;
    } sprites[] = {
        {rules::gtAsteroid1, 3, 1},     {rules::gtAsteroid1, 2, 2},      {rules::gtAsteroid1, 4, 1},
        {rules::gtAsteroid1, 0, 1},     {rules::gtSatellite3, 7, 3},     {rules::gtSatellite1, 9, 1},
        {rules::numGarbageTypes, 5, 5}, {rules::gtShip3, 0xFFFFFFFF, 1},
    };
    for (const auto& c : sprites)
        EXPECT_EQ(rules::wrappedSprite(c.kind, c.sprite), c.kept) << c.kind << " sprite " << c.sprite;
    const struct {
        uint32_t decal;
        uint32_t kept;
    } decals[] = {{7, 2}, {5, 5}, {10, 1}, {0, 1}, {1, 1}, {0xFFFFFFFF, 1}};
    for (const auto& c : decals)
        EXPECT_EQ(rules::wrappedDecal(c.decal), c.kept) << c.decal;
}

TEST(GarbageRules, OnlyDronePodPhantomsCarryADrone) {
    PhantomObject p = records::phantom(1, po::PHANTOM_DRON_POD);
    EXPECT_EQ(rules::phantomDroneUID(p), 0u);
    p.set_drone_uid(55);
    EXPECT_EQ(rules::phantomDroneUID(p), 55u);
    p.set_type(po::PHANTOM_HERO_PAD);
    EXPECT_EQ(rules::phantomDroneUID(p), 0u);
}

} // namespace

} // namespace garbage_test
