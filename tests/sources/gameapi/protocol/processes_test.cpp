#include "sources/gameapi/protocol/rules/processes_rules.h"
#include "tests/sources/gameapi/protocol/base_records_builders.h"
#include "tests/sources/gameapi/protocol/protocol_wire_test_util.h"

#include <gtest/gtest.h>

#include <limits>

namespace processes_test {

using game_logic::processes::ProcessData;
using wire::Bytes;
namespace rules = gameAPI::processes;

namespace {

TEST(ProcessesWire, GoldenBytes) {
    struct Case {
        const char* label;
        ProcessData data;
        Bytes expected;
    };
    ProcessData withOptional = records::processData(100, 600);
    withOptional.set_server_value(7);
    withOptional.set_resource_count(3);
    withOptional.set_resource_type(game_logic::resources::ANTIMATTER);
    withOptional.set_start_time(1000);
    withOptional.set_drone_uid(42);
    const Case cases[] = {
        {"required only", records::processData(100, 600), {0x10, 0x64, 0x18, 0xD8, 0x04, 0x20, 0x00}},
        {"every field",
         withOptional,
         {0x10, 0x64, 0x18, 0xD8, 0x04, 0x20, 0x07, 0x28, 0x03, 0x30, 0x04, 0x38, 0xE8, 0x07, 0x40, 0x2A}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(wire::hex(c.data.SerializeAsString()), wire::hex(c.expected)) << c.label;
        ProcessData decoded;
        ASSERT_TRUE(wire::parses(c.expected, &decoded)) << c.label;
        EXPECT_EQ(decoded.SerializeAsString(), c.data.SerializeAsString()) << c.label;
    }
}

TEST(ProcessesWire, UnknownValuesAndFieldsAreWrittenBack) {
    struct Case {
        const char* label;
        Bytes extra;
    };
    const Case cases[] = {
        {"resource type 3", wire::vfield(6, 3)},
        {"resource type 0", wire::vfield(6, 0)},
        {"field 1", wire::vfield(1, 9)},
        {"field 7 as text", wire::lfield(7, std::string("x"))},
    };
    const Bytes known = {0x10, 0x01, 0x18, 0x02, 0x20, 0x03};
    for (const Case& c : cases) {
        ProcessData data;
        const Bytes again = wire::roundTrip(wire::cat({c.extra, known}), &data);
        EXPECT_TRUE(data.IsInitialized()) << c.label;
        EXPECT_FALSE(data.has_resource_type()) << c.label;
        EXPECT_EQ(data.resource_type(), game_logic::resources::TITAN) << c.label;
        EXPECT_FALSE(data.has_start_time()) << c.label;
        EXPECT_EQ(wire::hex(again), wire::hex(wire::cat({known, c.extra}))) << c.label;
    }
}

TEST(ProcessesWire, RequiredFields) {
    const ProcessData full = records::processData(1, 2);
    const wire::RequiredField fields[] = {
        wire::required<ProcessData>("ProcessData.elapsed_time", full,
                                    [](ProcessData* d) { d->clear_elapsed_time(); }),
        wire::required<ProcessData>("ProcessData.duration", full,
                                    [](ProcessData* d) { d->clear_duration(); }),
        wire::required<ProcessData>("ProcessData.server_value", full,
                                    [](ProcessData* d) { d->clear_server_value(); }),
    };
    wire::expectRequired(fields);
}

TEST(ProcessesRules, RemainingTimeStaysWithinTheDuration) {
    struct Case {
        float elapsed;
        uint32_t duration;
        float remaining;
        bool finished;
    };
    const Case cases[] = {
        {0, 60, 60, false},  {100, 600, 500, false},
        {600, 600, 0, true}, {700, 600, 0, true},
        {0, 0, 0, true},     {59.5f, 60, 0.5f, false},
        {-5, 60, 60, false}, {std::numeric_limits<float>::quiet_NaN(), 60, 60, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rules::remainingTime(c.elapsed, c.duration), c.remaining)
            << c.elapsed << " of " << c.duration;
        EXPECT_EQ(rules::isFinished(c.elapsed, c.duration), c.finished) << c.elapsed << " of " << c.duration;
    }
}

TEST(ProcessesRules, TimingTakesTheDroneOnlyWhenPresent) {
    ProcessData data = records::processData(100, 600);
    rules::ProcessTiming timing = rules::timingFromProto(data);
    EXPECT_EQ(timing.elapsed, 100.0f);
    EXPECT_EQ(timing.duration, 600u);
    EXPECT_FALSE(timing.hasDrone);
    data.set_drone_uid(0);
    timing = rules::timingFromProto(data);
    EXPECT_TRUE(timing.hasDrone);
    EXPECT_EQ(timing.droneUID, 0u);
    data.set_drone_uid(77);
    EXPECT_EQ(rules::timingFromProto(data).droneUID, 77u);
}

TEST(ProcessesRules, ProductionStartTime) {
    ProcessData data = records::processData(0, 0);
    EXPECT_EQ(rules::productionStartTime(data, 5000), 5000);
    data.set_start_time(1000);
    EXPECT_EQ(rules::productionStartTime(data, 5000), 1000);
}

} // namespace

} // namespace processes_test
