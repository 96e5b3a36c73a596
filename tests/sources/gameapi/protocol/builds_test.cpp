/*
 * Pins the bytes that building records encode to and the rules that turn decoded records into game
 * values. The BuildsWire tests build a record, serialise it and compare hex, or parse altered
 * bytes to see which of them survive and which make a record incomplete. The BuildsRules tests
 * feed tables of inputs to the functions in the rules namespace and compare results, with the
 * limits of each rule as rows. Wire tests share kGoldenCases, whose first entry is also the input
 * of two decoding tests, so its place and layout matter to them. Records come from the builders in
 * the records namespace, so a change there moves the expected bytes here.
 */
#include "sources/gameapi/protocol/rules/builds_rules.h"
#include "tests/sources/gameapi/protocol/base_records_builders.h"
#include "tests/sources/gameapi/protocol/protocol_wire_test_util.h"

#include <gtest/gtest.h>

#include "tests/support/assert_capture.h"
#include "tests/support/log_capture.h"

#include <cmath>
#include <limits>
#include <vector>

namespace builds_test {

using namespace game_logic::builds;
using wire::Bytes;
namespace rules = gameAPI::builds;

namespace {

// Encoded records next to the bytes the lite runtime must produce for them.
struct GoldenCase {
    const char* label;
    // A plain function pointer, so a case can only be given by a lambda that captures nothing;
    // each one builds its record from scratch.
    std::string (*encode)();
    Bytes expected;
};

// Entry 0 is read by index in GoldenBuildDecodes and TypeOutsideTheSetStaysUnsetAndIsWrittenBack,
// and the latter patches its byte 9. A new case belongs after it, not before. A tag byte is the
// field number times 8 plus the wire type: 0x12 is field 2, length-delimited.
const GoldenCase kGoldenCases[] = {
    {"minimal build",
     [] {
         // The bytes read 08 07 for uid 7, 12 04 and four bytes for the position, 18 2A for type
         // 42, 20 00 for field 4 and 28 03 for level 3. Field 4 appears although this case does
         // not set it, because the builder does, and a set field is written even when it is zero.
         Build b = records::build(7, BUILD_TYPE_SPACE_COMMAND_CENTER);
         *b.mutable_position() = records::position(1, 2);
         b.set_level(3);
         return b.SerializeAsString();
     },
     {0x08, 0x07, 0x12, 0x04, 0x08, 0x01, 0x10, 0x02, 0x18, 0x2A, 0x20, 0x00, 0x28, 0x03}},
    {"unit task with two spend records",
     [] {
         // Each spend record gets its own tag 1A and length 04, so the two stay apart in the order
         // they were added: 08 0A 10 01 is 10 of resource 1, 08 14 10 02 is 20 of resource 2.
         ProductionUnitTask task;
         task.set_unit_type(game_logic::units::SPACE_MARINE);
         task.set_count(5);
         auto* first = task.add_spend_resources();
         first->set_count(10);
         first->set_resource_type(game_logic::resources::TITAN);
         auto* second = task.add_spend_resources();
         second->set_count(20);
         second->set_resource_type(game_logic::resources::ENERGY);
         return task.SerializeAsString();
     },
     {0x08, 0x01, 0x10, 0x05, 0x1A, 0x04, 0x08, 0x0A, 0x10, 0x01, 0x1A, 0x04, 0x08, 0x14, 0x10, 0x02}},
    {"empty unlock process", [] { return ResearchUnlockProcess().SerializeAsString(); }, {}},
    {"unlock process values",
     [] {
         // Field 1 is left unset and so leaves no trace; the bytes start at tag 10, field 2. The
         // case above shows the same for a record with nothing set, which encodes to no bytes at
         // all.
         ResearchUnlockProcess p;
         p.set_value_2(1);
         p.set_value_3(2);
         p.set_value_4(3);
         return p.SerializeAsString();
     },
     {0x10, 0x01, 0x18, 0x02, 0x20, 0x03}},
    {"boost",
     [] {
         // The duration 300 needs two varint bytes, low seven bits first: 300 = 2 * 128 + 44,
         // giving AC (44 with the continuation bit) and 02. The coefficient is a fixed32, tag 25,
         // with the float 2.0 (0x40000000) in little-endian order.
         Boost b;
         b.set_value_1(1);
         b.set_duration(300);
         b.set_elapsed(120);
         b.set_coefficient(2.0f);
         return b.SerializeAsString();
     },
     {0x08, 0x01, 0x10, 0xAC, 0x02, 0x18, 0x78, 0x25, 0x00, 0x00, 0x00, 0x40}},
    {"star ship upgrade",
     [] {
         // The nested record's length is 7: two bytes for 100, three for 600, whose varint is D8
         // 04 (4 * 128 + 88), and two for the zero in field 4. A value that grows past 127
         // therefore changes the length byte as well.
         UpgradeStarShipProcess p;
         *p.mutable_process_data() = records::processData(100, 600);
         p.set_star_ship_id(1);
         return p.SerializeAsString();
     },
     {0x0A, 0x07, 0x10, 0x64, 0x18, 0xD8, 0x04, 0x20, 0x00, 0x10, 0x01}},
    {"hero level-up",
     [] {
         // Here the nested length is 6, since 60 fits one varint byte. The leading zero is still
         // written as 10 00: these fields track presence, so a field set to zero differs from one
         // never set.
         ResearchHeroProcess p;
         *p.mutable_process_data() = records::processData(0, 60);
         p.set_hero_type(game_logic::heroes::HERO_TYPE_HEALER);
         return p.SerializeAsString();
     },
     {0x0A, 0x06, 0x10, 0x00, 0x18, 0x3C, 0x20, 0x00, 0x10, 0x03}},
    {"health 57.9 as fixed32",
     [] {
         // Field 17 no longer fits a one-byte tag: 17 * 8 + 5 = 141, which is written as 8D 01.
         // The four bytes after it are 57.9f, 0x4267999A, lowest byte first, so the fraction
         // travels whole and is cut only by initialHealth.
         Build b = records::build(1, BUILD_TYPE_HEADQUARTERS);
         *b.mutable_position() = records::position(0, 0);
         b.set_level(0);
         b.set_health_percent(57.9f);
         return b.SerializeAsString();
     },
     {0x08, 0x01, 0x12, 0x04, 0x08, 0x00, 0x10, 0x00, 0x18, 0x01,
      0x20, 0x00, 0x28, 0x00, 0x8D, 0x01, 0x9A, 0x99, 0x67, 0x42}},
};

// Both sides go through hex so that a mismatch prints readable bytes, and EXPECT lets the
// remaining cases run after one fails.
TEST(BuildsWire, RecordsEncodeToGoldenBytes) {
    for (const GoldenCase& c : kGoldenCases)
        EXPECT_EQ(wire::hex(c.encode()), wire::hex(c.expected)) << c.label;
}

// The reverse of the first golden case: the fixed bytes are the input, so an error that encoder
// and decoder share cannot cancel out as it could in a round trip.
TEST(BuildsWire, GoldenBuildDecodes) {
    Build b;
    ASSERT_TRUE(wire::parses(kGoldenCases[0].expected, &b));
    EXPECT_EQ(b.uid(), 7u);
    EXPECT_EQ(b.position().x(), 1);
    EXPECT_EQ(b.position().y(), 2);
    EXPECT_EQ(b.type(), BUILD_TYPE_SPACE_COMMAND_CENTER);
    EXPECT_EQ(b.level(), 3u);
    // Starts at the count, which is no kind, so a lookup that returned true without writing its
    // result would fail the comparison below.
    rules::BuildingType kind = rules::numBuildingTypes;
    ASSERT_TRUE(rules::buildingTypeFromWire(b.type(), &kind));
    EXPECT_EQ(kind, rules::btSpaceCommandCenter);
}

// An enum number the schema does not know must not be lost when a record is read and written
// again, nor pass as a valid kind.
TEST(BuildsWire, TypeOutsideTheSetStaysUnsetAndIsWrittenBack) {
    // The golden build with type 41, a value that names no kind.
    Bytes data = kGoldenCases[0].expected;
    // Byte 9 is the value after the type's tag 18 at byte 8. 41 fits one varint byte like the 42
    // it replaces, so no length has to change.
    data[9] = 41;
    // The type is a required field and stays unset for an unknown number, so the strict parse
    // reports the whole build as incomplete.
    EXPECT_FALSE(wire::parses<Build>(data));
    Build b;
    // The round trip is used because it hands back the bytes and the record even though the record
    // lacks a required field.
    const Bytes again = wire::roundTrip(data, &b);
    EXPECT_FALSE(b.has_type());
    // An unset type reads as the enum's default, headquarters. Only has_type tells this from a
    // real headquarters, so readers have to check presence first.
    EXPECT_EQ(b.type(), BUILD_TYPE_HEADQUARTERS);
    // The rejected number comes back as 18 29 at the end, behind level (28 03), because unknown
    // fields are written after the known ones instead of in field order.
    EXPECT_EQ(wire::hex(again), wire::hex(Bytes{0x08, 0x07, 0x12, 0x04, 0x08, 0x01, 0x10, 0x02, 0x20, 0x00,
                                                0x28, 0x03, 0x18, 0x29}));
}

// The same rule one level down: technology type 11 (08 0B) is unknown, so it moves from the front
// of the task to its end, while count and the spend record keep their places.
TEST(BuildsWire, InvalidTaskTypeGoesToUnknownFields) {
    const Bytes data = {0x08, 0x0B, 0x10, 0x02, 0x1A, 0x04, 0x08, 0x0A, 0x10, 0x01};
    ProductionTechnologyTask task;
    const Bytes again = wire::roundTrip(data, &task);
    EXPECT_FALSE(task.has_technology_type());
    EXPECT_EQ(task.technology_type(), game_logic::technology::ROCKET_STRIKE);
    EXPECT_FALSE(task.IsInitialized());
    EXPECT_EQ(wire::hex(again), wire::hex(Bytes{0x10, 0x02, 0x1A, 0x04, 0x08, 0x0A, 0x10, 0x01, 0x08, 0x0B}));

    // The incomplete task is now put inside an otherwise complete build. The partial calls skip
    // the check for required fields, which lets the bad bytes in and out again; the strict parse
    // of the outer build then fails because the check goes down into nested records.
    Build b = records::build(1, BUILD_TYPE_TECH_CENTER);
    ASSERT_TRUE(b.add_production_technology_tasks()->ParsePartialFromString(wire::str(data)));
    EXPECT_FALSE(wire::parses<Build>(wire::bytes(b.SerializePartialAsString())));
}

// The resource numbers in use are 1, 2 and 4. The gap at 3 matters: a check by range alone, from 1
// to 4, would accept it.
TEST(BuildsWire, SpendResourceTypeMustBeAResource) {
    struct Case {
        int64_t resourceType;
        bool complete;
    };
    // An unknown number leaves the required resource_type unset, so the parse result stands for
    // whether the number was accepted.
    const Case cases[] = {{1, true}, {2, true}, {3, false}, {4, true}, {0, false}, {5, false}};
    for (const Case& c : cases) {
        const Bytes data = wire::cat({wire::vfield(1, 10), wire::vfield(2, c.resourceType)});
        EXPECT_EQ(wire::parses<ProductionUnitTaskSpendResource>(data), c.complete) << c.resourceType;
    }
}

// Data this schema cannot place has to survive decoding, encoding and copying byte for byte.
TEST(BuildsWire, UndeclaredFieldsAreKeptAfterKnownOnes) {
    const Build base = records::build(2, BUILD_TYPE_WALL);
    // Fields 16 and 27 are not declared; field 5 sent as a length-delimited field is unexpected.
    const Bytes extra =
        wire::cat({wire::vfield(16, 5), wire::lfield(27, std::string("ab")), wire::lfield(5, Bytes{})});
    // The undeclared fields come first here and are expected last in the output, so the test shows
    // that known fields are written ahead of them wherever they arrived. The level sent with the
    // wrong wire type does not disturb the proper level that follows.
    const Bytes data = wire::cat({extra, wire::bytes(base.SerializeAsString())});
    Build b;
    ASSERT_TRUE(wire::parses(data, &b));
    EXPECT_EQ(wire::hex(b.SerializeAsString()),
              wire::hex(wire::cat({wire::bytes(base.SerializeAsString()), extra})));
    // The copy must carry the unknown fields too; a copy of only the declared fields would
    // serialise shorter.
    Build copy(b);
    EXPECT_EQ(copy.SerializeAsString(), b.SerializeAsString());
}

// An enum field without a value reads as the first value of its enum, not as 0. For Build and
// BuildPreset that is kind 1, both on construction and after Clear has dropped what was set.
TEST(BuildsWire, ConstructedAndClearedRecordsReadKindOne) {
    Build b = records::fullBuild();
    EXPECT_EQ(Build().type(), BUILD_TYPE_HEADQUARTERS);
    EXPECT_EQ(BuildPreset().type(), BUILD_TYPE_HEADQUARTERS);
    b.Clear();
    EXPECT_EQ(b.type(), BUILD_TYPE_HEADQUARTERS);
    EXPECT_FALSE(b.has_upgrade_process());
    ResearchTechnologyProcess research = records::fullBuild().research_technology_process();
    // Clear has to reset the value together with its presence, so the record reads the default
    // again and the nested process data counts as absent.
    research.Clear();
    EXPECT_EQ(research.technology_type(), game_logic::technology::ROCKET_STRIKE);
    EXPECT_FALSE(research.has_technology_type());
    EXPECT_FALSE(research.has_process_data());
    // The unlock process has no required field of its own, so an empty one is complete; this
    // matches its empty golden encoding.
    EXPECT_TRUE(ResearchUnlockProcess().IsInitialized());
}

// Merging happens in the rules, not on the wire: two tasks of the same technology stay two records
// after decoding, and techQueueFromProto adds them into one entry, 2 + 2 = 4.
TEST(BuildsWire, SameTechnologyTasksStayTwoRecords) {
    Build b = records::build(3, BUILD_TYPE_TECH_CENTER);
    for (int i = 0; i < 2; ++i) {
        auto* task = b.add_production_technology_tasks();
        task->set_technology_type(game_logic::technology::FURY);
        task->set_count(2);
    }
    Build decoded;
    ASSERT_TRUE(wire::parses(wire::bytes(b.SerializeAsString()), &decoded));
    EXPECT_EQ(decoded.production_technology_tasks_size(), 2);
    std::vector<rules::QueueEntry> queue;
    ASSERT_TRUE(rules::techQueueFromProto(decoded.production_technology_tasks(), &queue));
    ASSERT_EQ(queue.size(), 1u);
    EXPECT_EQ(queue[0].count, 4u);
}

// Every row names a field by its path and gives a lambda that clears that one field, so a failure
// points to the field. Nested rows show that a gap deep in a record counts for the outer record
// too.
TEST(BuildsWire, RequiredFields) {
    using game_logic::processes::ProcessData;
    // Has to hold at least one element in each repeated field and every nested record used below.
    // Element 0 of an empty list does not exist, and mutable_ on an absent nested record would
    // create an empty one lacking several required fields, so a row would no longer test its own
    // field alone.
    const Build full = records::fullBuild();
    const BuildPreset preset = records::buildPreset(4);
    const wire::RequiredField fields[] = {
        wire::required<Build>("Build.uid", full, [](Build* b) { b->clear_uid(); }),
        wire::required<Build>("Build.position", full, [](Build* b) { b->clear_position(); }),
        wire::required<Build>("Build.position.x", full, [](Build* b) { b->mutable_position()->clear_x(); }),
        wire::required<Build>("Build.position.y", full, [](Build* b) { b->mutable_position()->clear_y(); }),
        wire::required<Build>("Build.type", full, [](Build* b) { b->clear_type(); }),
        wire::required<Build>("Build.value_4", full, [](Build* b) { b->clear_value_4(); }),
        wire::required<Build>("Build.level", full, [](Build* b) { b->clear_level(); }),
        wire::required<Build>("Build.resources.type", full,
                              [](Build* b) { b->mutable_resources(0)->clear_type(); }),
        wire::required<Build>("Build.upgrade_process.process_data", full,
                              [](Build* b) { b->mutable_upgrade_process()->clear_process_data(); }),
        wire::required<Build>(
            "Build.upgrade_process.process_data.elapsed_time", full,
            [](Build* b) { b->mutable_upgrade_process()->mutable_process_data()->clear_elapsed_time(); }),
        wire::required<Build>(
            "Build.upgrade_process.process_data.duration", full,
            [](Build* b) { b->mutable_upgrade_process()->mutable_process_data()->clear_duration(); }),
        wire::required<Build>(
            "Build.upgrade_process.process_data.server_value", full,
            [](Build* b) { b->mutable_upgrade_process()->mutable_process_data()->clear_server_value(); }),
        wire::required<Build>("Build.production_unit_process.process_data", full,
                              [](Build* b) { b->mutable_production_unit_process()->clear_process_data(); }),
        wire::required<Build>("Build.production_unit_process.unit_type", full,
                              [](Build* b) { b->mutable_production_unit_process()->clear_unit_type(); }),
        wire::required<Build>("Build.research_unit_process.process_data", full,
                              [](Build* b) { b->mutable_research_unit_process()->clear_process_data(); }),
        wire::required<Build>("Build.research_unit_process.unit_type", full,
                              [](Build* b) { b->mutable_research_unit_process()->clear_unit_type(); }),
        wire::required<Build>("Build.upgrade_star_ship_process.process_data", full,
                              [](Build* b) { b->mutable_upgrade_star_ship_process()->clear_process_data(); }),
        wire::required<Build>("Build.upgrade_star_ship_process.star_ship_id", full,
                              [](Build* b) { b->mutable_upgrade_star_ship_process()->clear_star_ship_id(); }),
        wire::required<Build>("Build.star_ships.id", full,
                              [](Build* b) { b->mutable_star_ships(0)->clear_id(); }),
        wire::required<Build>("Build.star_ships.level", full,
                              [](Build* b) { b->mutable_star_ships(0)->clear_level(); }),
        wire::required<Build>("Build.units.type", full, [](Build* b) { b->mutable_units(0)->clear_type(); }),
        wire::required<Build>("Build.units.count", full,
                              [](Build* b) { b->mutable_units(0)->clear_count(); }),
        wire::required<Build>("Build.production_unit_tasks.unit_type", full,
                              [](Build* b) { b->mutable_production_unit_tasks(0)->clear_unit_type(); }),
        wire::required<Build>("Build.production_unit_tasks.count", full,
                              [](Build* b) { b->mutable_production_unit_tasks(0)->clear_count(); }),
        wire::required<Build>(
            "Build.production_unit_tasks.spend_resources.count", full,
            [](Build* b) { b->mutable_production_unit_tasks(0)->mutable_spend_resources(0)->clear_count(); }),
        wire::required<Build>("Build.production_unit_tasks.spend_resources.resource_type", full,
                              [](Build* b) {
                                  // The deepest path of the table: a list element inside a list
                                  // element. Both lists need an entry in the full build.
                                  b->mutable_production_unit_tasks(0)
                                      ->mutable_spend_resources(0)
                                      ->clear_resource_type();
                              }),
        wire::required<Build>("Build.unit_levels.level", full,
                              [](Build* b) { b->mutable_unit_levels(0)->clear_level(); }),
        wire::required<Build>("Build.boost.value_1", full,
                              [](Build* b) { b->mutable_boost()->clear_value_1(); }),
        wire::required<Build>("Build.boost.duration", full,
                              [](Build* b) { b->mutable_boost()->clear_duration(); }),
        wire::required<Build>("Build.boost.elapsed", full,
                              [](Build* b) { b->mutable_boost()->clear_elapsed(); }),
        wire::required<Build>("Build.boost.coefficient", full,
                              [](Build* b) { b->mutable_boost()->clear_coefficient(); }),
        wire::required<Build>("Build.limited_time_process.process_data", full,
                              [](Build* b) { b->mutable_limited_time_process()->clear_process_data(); }),
        wire::required<Build>("Build.technologies.count", full,
                              [](Build* b) { b->mutable_technologies(0)->clear_count(); }),
        wire::required<Build>(
            "Build.research_technology_process.technology_type", full,
            [](Build* b) { b->mutable_research_technology_process()->clear_technology_type(); }),
        wire::required<Build>("Build.technology_levels.type", full,
                              [](Build* b) { b->mutable_technology_levels(0)->clear_type(); }),
        wire::required<Build>(
            "Build.production_technology_tasks.technology_type", full,
            [](Build* b) { b->mutable_production_technology_tasks(0)->clear_technology_type(); }),
        wire::required<Build>("Build.production_technology_tasks.count", full,
                              [](Build* b) { b->mutable_production_technology_tasks(0)->clear_count(); }),
        wire::required<Build>("Build.production_technology_tasks.spend_resources.resource_type", full,
                              [](Build* b) {
                                  b->mutable_production_technology_tasks(0)
                                      ->mutable_spend_resources(0)
                                      ->clear_resource_type();
                              }),
        wire::required<Build>(
            "Build.production_technology_process.process_data", full,
            [](Build* b) { b->mutable_production_technology_process()->clear_process_data(); }),
        wire::required<Build>(
            "Build.production_technology_process.technology_type", full,
            [](Build* b) { b->mutable_production_technology_process()->clear_technology_type(); }),
        wire::required<Build>("Build.research_hero_processes.hero_type", full,
                              [](Build* b) { b->mutable_research_hero_processes(0)->clear_hero_type(); }),
        wire::required<Build>("Build.research_hero_processes.process_data.server_value", full,
                              [](Build* b) {
                                  b->mutable_research_hero_processes(0)
                                      ->mutable_process_data()
                                      ->clear_server_value();
                              }),
        wire::required<Build>(
            "Build.research_unlock_process.process_data.duration", full,
            [](Build* b) { b->mutable_research_unlock_process()->mutable_process_data()->clear_duration(); }),
        wire::required<Build>("Build.mine_antimatter_process.process_data", full,
                              [](Build* b) { b->mutable_mine_antimatter_process()->clear_process_data(); }),
        wire::required<Build>("Build.mine_antimatter_process.value_2", full,
                              [](Build* b) { b->mutable_mine_antimatter_process()->clear_value_2(); }),
        wire::required<BuildPreset>("BuildPreset.uid", preset, [](BuildPreset* p) { p->clear_uid(); }),
        wire::required<BuildPreset>("BuildPreset.position", preset,
                                    [](BuildPreset* p) { p->clear_position(); }),
        wire::required<BuildPreset>("BuildPreset.position.x", preset,
                                    [](BuildPreset* p) { p->mutable_position()->clear_x(); }),
        wire::required<BuildPreset>("BuildPreset.type", preset, [](BuildPreset* p) { p->clear_type(); }),
    };
    wire::expectRequired(fields);
}

// Every protocol kind with its game kind and name, as the kind table must hold them.
struct KindCase {
    // The raw number instead of the enum constant, so that a renumbered constant cannot slip
    // through by changing both sides at once.
    int32_t wire;
    rules::BuildingType kind;
    // The name used in configs, which need not follow the constant: btHelicopterPlatform is
    // "helipad" and btTechCenter is "tech_facility".
    const char* name;
};

// Rows stand on both sides of the unused numbers, 40 and 42, 43 and 45, 51 and 54, 57 and 59,
// where a table indexed without regard to gaps would slip by one or more.
const KindCase kKindCases[] = {
    {1, rules::btHeadquarters, "headquarters"},
    {2, rules::btDronPod, "dron_pod"},
    {3, rules::btTitanMine, "titan_mine"},
    {10, rules::btStarPort, "star_port"},
    {16, rules::btCorporateHQ, "corporate_hq"},
    {25, rules::btTitanMine_am, "am_titan_mine"},
    {34, rules::btHelicopterPlatform, "helipad"},
    {35, rules::btTechCenter, "tech_facility"},
    {36, rules::btHeroPad, "hero_pad"},
    {37, rules::btGenerator_TT_am, "antimatter_generator_tt"},
    {40, rules::btSpaceAntiAircraftTower, "space_sb_anti_aircraft_tower"},
    {42, rules::btSpaceCommandCenter, "space_sb_command_center"},
    {43, rules::btSpaceDronPod, "space_sb_dron_pod"},
    {45, rules::btSpaceGattlingTower, "space_sb_gattling_tower"},
    {51, rules::btSpaceRocketLauncher, "space_sb_rocket_launcher"},
    {54, rules::btSpaceTechCenter, "space_sb_tech_facility"},
    {57, rules::btSpaceHeroPad, "space_sb_hero_pad"},
    {59, rules::btGenerator_TE_am, "antimatter_generator_te"},
    {60, rules::btSpaceShuttle, "space_sb_shuttle"},
    {61, rules::btSpaceAmplifyingTower, "space_sb_amplifying_tower"},
};

// Each row is looked up by number and by name and converted back, so an entry that is right in one
// direction only is caught. The results start at the count for the reason given in
// GoldenBuildDecodes.
TEST(BuildsRules, KindTableMapsBothWays) {
    for (const KindCase& c : kKindCases) {
        rules::BuildingType kind = rules::numBuildingTypes;
        ASSERT_TRUE(rules::buildingTypeFromWire(c.wire, &kind)) << c.wire;
        EXPECT_EQ(kind, c.kind) << c.wire;
        EXPECT_EQ(rules::buildingTypeToWire(c.kind), c.wire) << c.name;
        EXPECT_STREQ(rules::buildingTypeName(c.kind), c.name);
        rules::BuildingType byName = rules::numBuildingTypes;
        ASSERT_TRUE(rules::buildingTypeByName(c.name, &byName)) << c.name;
        EXPECT_EQ(byName, c.kind);
    }
}

// Compares the hand-kept kind table with the check generated from the schema, so a kind added to
// one side only is found. The range runs past both ends, as the valid numbers are 1 to 61.
TEST(BuildsRules, KindTableAgreesWithTheEnumCheck) {
    int32_t valid = 0;
    for (int32_t wireValue = -3; wireValue <= 70; ++wireValue) {
        rules::BuildingType kind = rules::numBuildingTypes;
        const bool known = rules::buildingTypeFromWire(wireValue, &kind);
        EXPECT_EQ(known, BuildType_IsValid(wireValue)) << wireValue;
        // Without a kind there is nothing to convert back; kind still holds the count here.
        if (!known) continue;
        ++valid;
        EXPECT_EQ(rules::buildingTypeToWire(kind), wireValue);
    }
    // 61 numbers less the five gaps 41, 44, 52, 53 and 58 leave 56. The fixed count also catches a
    // kind that vanished from both sides.
    EXPECT_EQ(valid, 56);
    // A null result pointer is accepted for numbers that name no kind. The smallest int32_t stands
    // for negative input far outside a table's bounds.
    for (int32_t gap : {0, 41, 44, 52, 53, 58, 62, std::numeric_limits<int32_t>::min()})
        EXPECT_FALSE(rules::buildingTypeFromWire(gap, nullptr)) << gap;
}

// The platform exists in the game only, which is why there are 57 game kinds for 56 protocol
// numbers. Its conversion gives 0, a number no protocol kind has, so callers can tell it from a
// real one.
TEST(BuildsRules, SpacePlatformHasNoProtocolValue) {
    EXPECT_EQ(rules::buildingTypeToWire(rules::btSpacePlatform), 0);
    EXPECT_STREQ(rules::buildingTypeName(rules::btSpacePlatform), "space_platform");
    EXPECT_EQ(rules::numBuildingTypes, 57);
    // The count itself and -1 lie just outside the table; both lookups answer with an empty value,
    // 0 or "", instead of reading past its ends.
    EXPECT_EQ(rules::buildingTypeToWire(rules::numBuildingTypes), 0);
    EXPECT_STREQ(rules::buildingTypeName(-1), "");
    EXPECT_FALSE(rules::buildingTypeByName("castle", nullptr));
    EXPECT_FALSE(rules::buildingTypeByName(nullptr, nullptr));
}

TEST(BuildsRules, SortPutsCreationOrderThenUid) {
    struct Entry {
        uint32_t uid;
        BuildType type;
    };
    // The order of adding is mixed on purpose of the comparison: uid 7 is added before uid 2 of
    // the same type, so an unsorted or merely stable result would not match.
    const Entry entries[] = {{5, BUILD_TYPE_WALL},
                             {9, BUILD_TYPE_STAR_PORT},
                             {3, BUILD_TYPE_HEADQUARTERS},
                             {7, BUILD_TYPE_DRON_POD},
                             {4, BUILD_TYPE_SPACE_AMPLIFYING_TOWER},
                             {2, BUILD_TYPE_DRON_POD},
                             {1, BUILD_TYPE_AMPLIFYING_TOWER},
                             {8, BUILD_TYPE_COMMAND_CENTER},
                             {6, BUILD_TYPE_TESLA_TOWER}};
    google::protobuf::RepeatedPtrField<Build> builds;
    for (const Entry& e : entries)
        *builds.Add() = records::build(e.uid, e.type);
    rules::sortBuilds(&builds);
    std::vector<uint32_t> uids;
    for (const Build& b : builds)
        uids.push_back(b.uid());
    // The drone pods 2 and 7 stand by uid within their type. From 7 to 3 and from 9 to 1 the uid
    // falls, so there the type's creation order decides; sorting by uid alone would put 1 first.
    EXPECT_EQ(uids, (std::vector<uint32_t>{2, 7, 3, 8, 9, 1, 4, 5, 6}));
}

// The stored health counts only for the own base, an epic base, a revenge attack and its replay;
// otherwise the building starts at 100. Where it counts, it is truncated and held within 0 to 100,
// and 0 means destroyed everywhere but in the own base.
TEST(BuildsRules, InitialHealth) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* label;
        bool hasHealth;
        float health;
        rules::HealthContext context;
        int32_t percent;
        bool destroyed;
    };
    // guest sets no flag and relies on the defaults of HealthContext being off.
    rules::HealthContext own, guest, epic, revenge, replay, revengeReplay;
    own.ownBase = true;
    epic.epicBase = true;
    revenge.revengeAttack = true;
    replay.replay = true;
    // A revenge replay carries both flags. With replay alone the building starts whole even at
    // health 0, as the plain replay row shows.
    revengeReplay.replay = revengeReplay.revengeReplay = true;
    // Destruction is judged after truncation: 0.9 becomes 0 and counts as destroyed, while 1.0
    // stands. NaN and infinity have no usable integer value and start whole, unlike 250, which is
    // clamped.
    const Case cases[] = {
        {"own base truncates", true, 57.9f, own, 57, false},
        {"guest visit starts whole", true, 57.9f, guest, 100, false},
        {"plain replay starts whole", true, 0.0f, replay, 100, false},
        {"epic base without health is destroyed", true, 0.5f, epic, 0, true},
        {"revenge without health is destroyed", true, 0.0f, revenge, 0, true},
        {"revenge replay without health is destroyed", true, 0.9f, revengeReplay, 0, true},
        {"own base below one is not destroyed", true, 0.5f, own, 0, false},
        {"epic base at one percent stands", true, 1.0f, epic, 1, false},
        {"above 100 is kept at 100", true, 250.0f, own, 100, false},
        {"negative is kept at 0", true, -3.0f, own, 0, false},
        {"NaN starts whole", true, nan, epic, 100, false},
        {"infinity starts whole", true, inf, own, 100, false},
        {"absent health starts whole", false, 0.0f, epic, 100, false},
    };
    for (const Case& c : cases) {
        Build b = records::build(1, BUILD_TYPE_WALL);
        // Leaving the field unset differs from setting 0: in an epic base an absent health starts
        // whole, whereas a health of 0 would be destroyed.
        if (c.hasHealth) b.set_health_percent(c.health);
        const rules::InitialHealth health = rules::initialHealth(b, c.context);
        EXPECT_EQ(health.percent, c.percent) << c.label;
        EXPECT_EQ(health.destroyed, c.destroyed) << c.label;
    }
}

// A boost runs while elapsed is below duration, with the difference as its seconds left: 300 - 120
// = 180, and 300 - 300 ends it. A duration above 2147483647 does not fit the signed result and
// gives no boost; exactly that number still does.
TEST(BuildsRules, BoostSecondsLeftAndCoefficient) {
    struct Case {
        uint32_t duration;
        uint32_t elapsed;
        float coefficient;
        bool boosting;
        int32_t secondsLeft;
        // The coefficient after the check. Zero, negative and NaN are replaced by the fallback 1.5
        // passed to boostFromProto, since they could not serve as a speed-up factor.
        float kept;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {300, 120, 2.0f, true, 180, 2.0f},
        {300, 300, 2.0f, false, 0, 0},
        {300, 301, 2.0f, false, 0, 0},
        // Elapsed far beyond the duration: a 32-bit difference would wrap into a long boost.
        {100, 3000000000u, 2.0f, false, 0, 0},
        {3000000000u, 0, 2.0f, false, 0, 0},
        {2147483647u, 0, 2.0f, true, 2147483647, 2.0f},
        {60, 0, 0.0f, true, 60, 1.5f},
        {60, 0, -2.0f, true, 60, 1.5f},
        {60, 0, nan, true, 60, 1.5f},
    };
    for (const Case& c : cases) {
        Boost boost;
        boost.set_value_1(0);
        boost.set_duration(c.duration);
        boost.set_elapsed(c.elapsed);
        boost.set_coefficient(c.coefficient);
        rules::BoostState state;
        ASSERT_EQ(rules::boostFromProto(boost, 1.5f, &state), c.boosting) << c.duration << " " << c.elapsed;
        // The state is examined only for a running boost, so the zeros in the other rows are
        // placeholders that nothing compares.
        if (!c.boosting) continue;
        EXPECT_EQ(state.secondsLeft, c.secondsLeft);
        EXPECT_EQ(state.coefficient, c.kept);
    }
}

// The amount is cut to the capacity, 900 to 100 and 101 to 100, with one exception tied to both
// building and resource: antimatter in btHeadquarters stays at 900. Neither titan there nor
// antimatter in btSpaceHeadquarters is exempt.
TEST(BuildsRules, StoredAmountIsCappedExceptHeadquartersAntimatter) {
    struct Case {
        rules::BuildingType building;
        int32_t resource;
        uint32_t amount;
        uint32_t capacity;
        uint32_t stored;
    };
    const Case cases[] = {
        {rules::btHeadquarters, game_logic::resources::ANTIMATTER, 900, 100, 900},
        {rules::btHeadquarters, game_logic::resources::TITAN, 900, 100, 100},
        {rules::btSpaceHeadquarters, game_logic::resources::ANTIMATTER, 900, 100, 100},
        {rules::btTitanStorage, game_logic::resources::TITAN, 900, 100, 100},
        {rules::btTitanStorage, game_logic::resources::TITAN, 40, 100, 40},
        {rules::btAntimatterStorage, game_logic::resources::ANTIMATTER, 101, 100, 100},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rules::storedAmount(c.building, c.resource, c.amount, c.capacity), c.stored)
            << rules::buildingTypeName(c.building);
}

// Ship ids have to count up from 1 without a gap, because starShipIndex turns an id straight into
// a list position. No ships at all is valid.
TEST(BuildsRules, StarShipsAreNumberedFromOne) {
    struct Case {
        std::vector<uint32_t> ids;
        uint32_t maxCount;
        bool valid;
    };
    // A list longer than maxCount fails, as with three ships and a maximum of 2. Five ships fail
    // even with a maximum of 9, so a fixed limit below five applies beside the one passed in.
    const Case cases[] = {
        {{}, 0, true},         {{1, 2}, 4, true}, {{1, 3}, 4, false},          {{2}, 4, false},
        {{1, 2, 3}, 2, false}, {{1, 2}, 2, true}, {{1, 2, 3, 4, 5}, 9, false}, {{0}, 4, false},
    };
    for (const Case& c : cases) {
        google::protobuf::RepeatedPtrField<StarShip> ships;
        for (uint32_t id : c.ids) {
            StarShip* ship = ships.Add();
            ship->set_id(id);
            ship->set_level(1);
        }
        EXPECT_EQ(rules::starShipsValid(ships, c.maxCount), c.valid)
            << c.ids.size() << " ships, max " << c.maxCount;
    }
    struct IndexCase {
        uint32_t id;
        int32_t numShips;
        int32_t index;
    };
    // The index is id - 1, and -1 stands for no ship. Id 0 would wrap when 1 is taken from it
    // unsigned, and 0xFFFFFFFF would read as -1 if made signed before the bounds check, so both
    // have a row.
    const IndexCase indexCases[] = {{1, 2, 0},  {2, 2, 1},  {0, 2, -1},
                                    {3, 2, -1}, {1, 0, -1}, {0xFFFFFFFF, 4, -1}};
    for (const IndexCase& c : indexCases)
        EXPECT_EQ(rules::starShipIndex(c.id, c.numShips), c.index) << c.id << " of " << c.numShips;
}

// An unset end time and one already past both give 0, not a negative time: 1000 against 1500 is 0,
// not -500.
TEST(BuildsRules, MercenariesTimeLeft) {
    Build b = records::build(1, BUILD_TYPE_STAR_PORT);
    EXPECT_EQ(rules::mercenariesTimeLeft(b, 400), 0);
    b.set_mercenaries_end_time(1000);
    EXPECT_EQ(rules::mercenariesTimeLeft(b, 400), 600);
    EXPECT_EQ(rules::mercenariesTimeLeft(b, 1500), 0);
    b.set_mercenaries_end_time(0xFFFFFFFF);
    // The longest possible wait is above the int32_t range, so the result needs 64 bits; narrowing
    // it would turn it into -1.
    EXPECT_EQ(rules::mercenariesTimeLeft(b, 0), 4294967295LL);
}

// Tasks of one type are summed at the place where the type first appeared: the second helicopter
// task joins entry 1 and gives 2 + 3 = 5, and the marine stays behind it. A type with count 0
// keeps its entry.
TEST(BuildsRules, UnitQueueAddsUpTypesInOrder) {
    struct Task {
        game_logic::units::UnitType type;
        uint32_t count;
    };
    const Task tasks[] = {{game_logic::units::BUGGY, 0},
                          {game_logic::units::HELICOPTER, 2},
                          {game_logic::units::SPACE_MARINE, 1},
                          {game_logic::units::HELICOPTER, 3}};
    google::protobuf::RepeatedPtrField<ProductionUnitTask> records;
    for (const Task& t : tasks) {
        ProductionUnitTask* task = records.Add();
        task->set_unit_type(t.type);
        task->set_count(t.count);
    }
    std::vector<rules::QueueEntry> queue;
    ASSERT_TRUE(rules::unitQueueFromProto(records, &queue));
    ASSERT_EQ(queue.size(), 3u);
    EXPECT_EQ(queue[0].type, 6); // buggy, nothing left to make
    EXPECT_EQ(queue[0].count, 0u);
    EXPECT_EQ(queue[1].type, 5); // helicopter, 2 + 3
    EXPECT_EQ(queue[1].count, 5u);
    // Queue types are game numbers, not protocol ones: the marine is 1 on the wire, as its golden
    // task shows, and 0 here.
    EXPECT_EQ(queue[2].type, 0);
    // The current entry is the first with something left to make, so the empty buggy entry is
    // passed over. A queue that is empty or holds only zero counts has none, given as -1.
    EXPECT_EQ(rules::currentQueueEntry(queue), 1);
    EXPECT_EQ(rules::currentQueueEntry({}), -1);
    EXPECT_EQ(rules::currentQueueEntry({{0, 0}}), -1);
}

// Twice 0xF0000000 is 0x1E0000000, which in 32 bits would wrap to 0xE0000000 and look like a
// plausible count. The sum stops at the largest value instead.
TEST(BuildsRules, QueueCountsDoNotWrap) {
    google::protobuf::RepeatedPtrField<ProductionUnitTask> records;
    for (int i = 0; i < 2; ++i) {
        ProductionUnitTask* task = records.Add();
        task->set_unit_type(game_logic::units::BUGGY);
        task->set_count(0xF0000000u);
    }
    std::vector<rules::QueueEntry> queue;
    ASSERT_TRUE(rules::unitQueueFromProto(records, &queue));
    ASSERT_EQ(queue.size(), 1u);
    EXPECT_EQ(queue[0].count, 0xFFFFFFFFu);
}

} // namespace

TEST(BuildsRules, GroupAndTypeLookupsForConfigReaders) {
    // Listed in the order of the group numbers, as the loop uses the index as the group. A new
    // group needs its name here, or the loop would read past the array.
    const char* const groups[] = {"none", "resource", "tower", "wall", "totem", "platform", "tile"};
    // Has to exist before the lookups, as it records the asserts they raise for the comparison of
    // expressions below.
    test::AssertCapture capture;
    test::LogCapture log;
    for (int32_t group = 0; group < rules::numBuildingGroups; ++group) {
        EXPECT_EQ(rules::buildingGroupByName(groups[group]), group) << groups[group];
        EXPECT_STREQ(rules::buildingGroupName(group), groups[group]);
    }
    EXPECT_EQ(rules::buildingTypeOfName("helipad"), rules::btHelicopterPlatform);
    EXPECT_EQ(rules::buildingTypeOfName("academy"), rules::btAcademy);
    // Valid names raise nothing, so the list compared further down holds the failing lookups
    // alone.
    EXPECT_EQ(capture.count(), 0u);

    // Names from configs that match nothing are reported, never fatal, and give the counts.
    std::vector<std::string> expected;
    // Matching is exact: neither another letter case nor a longer word finds "tower". The cast
    // gives the null the same type as the strings, without which the list's element type could not
    // be deduced.
    for (const char* name : {"Tower", "towers", "", static_cast<const char*>(nullptr)}) {
        EXPECT_EQ(rules::buildingGroupByName(name), rules::numBuildingGroups);
        expected.push_back("!\"Unknown building group name!\"");
    }
    // 7 is the first number past the groups. -1 fails the same assert, so the expected expression
    // is the same for both ends.
    for (int32_t group : {7, -1}) {
        EXPECT_STREQ(rules::buildingGroupName(group), "");
        expected.push_back("group < numBuildingGroups");
    }
    for (const char* name : {"laboratory", static_cast<const char*>(nullptr)}) {
        EXPECT_EQ(rules::buildingTypeOfName(name), rules::numBuildingTypes);
        expected.push_back("!\"Unknown building type name!\"");
    }
    // Compares text and order, one assert for each failing call, so a reworded assert or a lookup
    // that reports twice shows up here.
    EXPECT_EQ(capture.expressions(), expected);
    for (const auto& raised : capture.raised())
        EXPECT_FALSE(raised.fatal) << raised.expression;
    // The log line carries the name that was asked for, which the assert expression does not. It
    // is matched letter for letter with its newline, so the message and this text have to change
    // together.
    EXPECT_TRUE(log.contains("Can't fins building typename = 'laboratory'\n"));
}

} // namespace builds_test
