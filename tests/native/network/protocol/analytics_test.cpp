#include "proto/analytics.pb.h"

#include "tests/native/network/protocol/message_bytes.h"

#include <gtest/gtest.h>

namespace analytics_test {

namespace {

using test::hexBytes;
using test::toHex;

TEST(AnalyticsMessagesTest, KwargWithKeyOnlyWritesKeyRecord) {
    kiv_proto::analytics::EventKwarg kwarg;
    kwarg.set_key("k");
    std::string bytes;
    ASSERT_TRUE(kwarg.SerializeToString(&bytes));
    EXPECT_EQ(toHex(bytes), "0A 01 6B");
}

TEST(AnalyticsMessagesTest, KwargFieldsEncodeWithTheirTags) {
    kiv_proto::analytics::EventKwarg kwarg;
    kwarg.set_second_int_value(3);
    kwarg.set_bytes_value("b");
    kwarg.set_string_value("s");
    kwarg.set_bool_value(true);
    kwarg.set_float_value(1.5f);
    kwarg.set_int_value(-1);
    kwarg.set_key("k");
    std::string bytes;
    ASSERT_TRUE(kwarg.SerializeToString(&bytes));
    EXPECT_EQ(toHex(bytes),
              "0A 01 6B 10 FF FF FF FF FF FF FF FF FF 01 1D 00 00 C0 3F 20 01 2A 01 73 32 01 62 38 03");
}

TEST(AnalyticsMessagesTest, RequiredFieldsDecideInitialisation) {
    kiv_proto::analytics::ExceptionEvent exception;
    EXPECT_FALSE(exception.IsInitialized());
    exception.set_name("n");
    EXPECT_TRUE(exception.IsInitialized());
    exception.add_kwargs();
    EXPECT_FALSE(exception.IsInitialized());

    kiv_proto::analytics::Event event;
    event.set_category("c");
    event.set_action("a");
    EXPECT_FALSE(event.IsInitialized());
    event.set_timestamp(1);
    EXPECT_TRUE(event.IsInitialized());

    kiv_proto::analytics::TrackEventRequest batch;
    EXPECT_TRUE(batch.IsInitialized());
    batch.add_events()->set_category("c");
    EXPECT_FALSE(batch.IsInitialized());
}

TEST(AnalyticsMessagesTest, UnknownFieldsOfExceptionEventRoundTrip) {
    // Fields 2..5 sit between name and kwargs; they come back after both.
    const std::string bytes = hexBytes("0A 01 6E 10 07 1A 01 78 25 01 02 03 04 2A 00 32 03 0A 01 6D");
    kiv_proto::analytics::ExceptionEvent event;
    ASSERT_TRUE(event.ParseFromString(bytes));
    EXPECT_EQ(event.name(), "n");
    ASSERT_EQ(event.kwargs_size(), 1);
    std::string again;
    ASSERT_TRUE(event.SerializeToString(&again));
    EXPECT_EQ(toHex(again), "0A 01 6E 32 03 0A 01 6D 10 07 1A 01 78 25 01 02 03 04 2A 00");
}

TEST(AnalyticsMessagesTest, FullParseFailsWithoutRequiredFieldPartialMergeAccepts) {
    const std::string bytes = hexBytes("12 01 63 1A 01 61"); // Event with category and action only
    kiv_proto::analytics::Event event;
    EXPECT_FALSE(event.ParseFromString(bytes));
    EXPECT_TRUE(event.ParsePartialFromString(bytes));
    EXPECT_EQ(event.action(), "a");
}

TEST(AnalyticsMessagesTest, TypeNames) {
    EXPECT_EQ(kiv_proto::analytics::EventKwarg().GetTypeName(), "kiv_proto.analytics.EventKwarg");
    EXPECT_EQ(kiv_proto::analytics::ExceptionEvent().GetTypeName(), "kiv_proto.analytics.ExceptionEvent");
    EXPECT_EQ(kiv_proto::analytics::TrackEventRequest().GetTypeName(),
              "kiv_proto.analytics.TrackEventRequest");
}

} // namespace

} // namespace analytics_test
