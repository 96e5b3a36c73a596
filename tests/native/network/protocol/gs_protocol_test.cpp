#include "proto/gs_protocol.pb.h"

#include "tests/native/network/protocol/message_bytes.h"
#include "tests/support/assert_capture.h"

#include "tests/support/game_server.h"

#include <gtest/gtest.h>

namespace gs_protocol_test {

namespace {

using test::hexBytes;
using test::toHex;

std::string encode(const google::protobuf::MessageLite& message) {
    std::string out;
    EXPECT_TRUE(message.SerializePartialToString(&out));
    return out;
}

TEST(KeyValuesTest, NewListIsEmptyAndEncodesToNothing) {
    gs_protocol::KeyValues list;
    EXPECT_TRUE(list.isEmpty());
    EXPECT_EQ(encode(list), "");
}

TEST(KeyValuesTest, AddsEncodeToGoldenValueBytes) {
    struct Case {
        const char* name;
        void (*add)(gs_protocol::KeyValues&);
        const char* valueHex;
    };
    const Case cases[] = {
        {"empty text", [](gs_protocol::KeyValues& l) { l.addString("k", ""); }, ""},
        {"text", [](gs_protocol::KeyValues& l) { l.addString("k", "ab"); }, "61 62"},
        {"wide text", [](gs_protocol::KeyValues& l) { l.addWideString("k", u"AB"); }, "41 00 42 00"},
        {"wide text above ASCII", [](gs_protocol::KeyValues& l) { l.addWideString("k", u"\u0416"); },
         "16 04"},
        {"int 1", [](gs_protocol::KeyValues& l) { l.addValue("k", int32_t(1)); }, "01 00 00 00"},
        {"int -2", [](gs_protocol::KeyValues& l) { l.addValue("k", int32_t(-2)); }, "FE FF FF FF"},
        {"bool true", [](gs_protocol::KeyValues& l) { l.addValue("k", true); }, "01"},
        {"bool false", [](gs_protocol::KeyValues& l) { l.addValue("k", false); }, "00"},
        {"data with zero bytes", [](gs_protocol::KeyValues& l) { l.addData("k", "\0x\0", 3); }, "00 78 00"},
        {"no data", [](gs_protocol::KeyValues& l) { l.addData("k", nullptr, 0); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gs_protocol::KeyValues list;
        c.add(list);
        ASSERT_EQ(list.values_size(), 1);
        const gs_protocol::KeyValue& pair = list.values(0);
        EXPECT_TRUE(pair.has_key());
        EXPECT_TRUE(pair.has_value());
        EXPECT_FALSE(pair.has_number3());
        EXPECT_EQ(pair.key(), "k");
        EXPECT_EQ(toHex(pair.value()), c.valueHex);
        EXPECT_FALSE(list.isEmpty());
    }
}

TEST(KeyValuesTest, EmptyTextValueEncodesAsPresentField) {
    gs_protocol::KeyValues list;
    list.addString("k", "");
    EXPECT_EQ(toHex(encode(list)), "0A 05 0A 01 6B 12 00");
}

TEST(KeyValuesTest, AddMessageStoresItsEncoding) {
    gs_protocol::Error error;
    error.set_code(3);
    error.set_name("n");
    error.set_message("m");
    gs_protocol::KeyValues list;
    list.addMessage("err", error);
    ASSERT_EQ(list.values_size(), 1);
    EXPECT_EQ(toHex(list.values(0).value()), "08 03 12 01 6E 1A 01 6D");
}

TEST(KeyValuesTest, AddMessageRefusesIncompleteMessage) {
    test::AssertCapture asserts;
    gs_protocol::Error error;
    error.set_code(3);
    gs_protocol::KeyValues list;
    list.addMessage("err", error);
    EXPECT_TRUE(list.isEmpty());
    EXPECT_TRUE(asserts.has("message.IsInitialized()"));
}

TEST(KeyValuesTest, DuplicateKeysAreKeptInOrder) {
    gs_protocol::KeyValues list;
    list.addString("a", "1");
    list.addString("a", "2");
    ASSERT_EQ(list.values_size(), 2);
    EXPECT_EQ(list.values(0).value(), "1");
    EXPECT_EQ(list.values(1).value(), "2");
    list.clear();
    EXPECT_TRUE(list.isEmpty());
}

TEST(KeyValuesTest, AddPairsSplitsAtSeparator) {
    struct Case {
        const char* text;
        std::vector<std::pair<std::string, std::string>> pairs;
    };
    const Case cases[] = {
        {"a,1,b,2", {{"a", "1"}, {"b", "2"}}},
        {"a,1,b", {{"a", "1"}}},
        {"a", {}},
        {"", {}},
        {",x", {{"", "x"}}},
        {"a,,b,2", {{"a", ""}, {"b", "2"}}},
        {"a,1,", {{"a", "1"}}},
        {"a,", {{"a", ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        gs_protocol::KeyValues list(c.text, ',');
        ASSERT_EQ(list.values_size(), static_cast<int>(c.pairs.size()));
        for (size_t i = 0; i < c.pairs.size(); ++i) {
            EXPECT_EQ(list.values(int(i)).key(), c.pairs[i].first);
            EXPECT_EQ(list.values(int(i)).value(), c.pairs[i].second);
            EXPECT_TRUE(list.values(int(i)).has_value());
        }
    }
}

TEST(KeyValuesTest, AddPairsWithNullTextAddsNothing) {
    gs_protocol::KeyValues list;
    list.addPairs(nullptr, ',');
    EXPECT_TRUE(list.isEmpty());
}

TEST(KeyValuesTest, NegativeDataSizeIsRefused) {
    gs_protocol::KeyValues list;
    list.addData("k", "x", -1);
    EXPECT_TRUE(list.isEmpty());
}

TEST(GsResponseTest, EncodesFieldsInNumberOrder) {
    gs_protocol::Response response;
    response.set_server_tag("t");
    response.set_flag7(true);
    response.set_debug(true);
    response.set_data("d");
    response.set_success(true);
    response.set_server_time(5);
    response.set_server_info("i");
    EXPECT_EQ(toHex(encode(response)), "0A 01 69 10 05 18 01 22 01 64 30 01 38 01 42 01 74");
}

TEST(GsResponseTest, CompleteDecodingNeedsRequiredFields) {
    struct Case {
        const char* name;
        const char* hex;
        bool complete;
    };
    const Case cases[] = {
        {"all required", "0A 00 10 01 18 00", true},
        {"no server_info", "10 01 18 00", false},
        {"no server_time", "0A 00 18 00", false},
        {"no success", "0A 00 10 01", false},
        {"error complete", "0A 00 10 01 18 00 2A 06 08 01 12 00 1A 00", true},
        {"error without message", "0A 00 10 01 18 00 2A 04 08 01 12 00", false},
        {"truncated varint", "0A 00 18 00 10 81", false},
        {"length beyond input", "10 01 18 00 0A 05 61", false},
        {"field number 0", "0A 00 10 01 18 00 02 00", false},
        {"wire type 7", "0A 00 10 01 18 00 0F", false},
        {"stray end group", "0A 00 10 01 18 00 0C", false},
        {"input left after tag 0", "0A 00 10 01 18 00 00 01", false},
        {"unknown group skipped", "0A 00 10 01 18 00 4B 50 01 4C", true},
        {"group with wrong end", "0A 00 10 01 18 00 4B 50 01 54", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = hexBytes(c.hex);
        gs_protocol::Response response;
        EXPECT_EQ(response.ParseFromArray(bytes.data(), int(bytes.size())), c.complete);
    }
}

TEST(GsResponseTest, UnknownFieldRoundTripsAfterKnownFields) {
    // Field 9 (varint 7) arrives before field 8; it is written back after it.
    const std::string bytes = hexBytes("0A 00 10 01 18 01 48 07 42 01 74");
    gs_protocol::Response response;
    ASSERT_TRUE(response.ParseFromArray(bytes.data(), int(bytes.size())));
    EXPECT_EQ(response.server_tag(), "t");
    EXPECT_EQ(toHex(encode(response)), "0A 00 10 01 18 01 42 01 74 48 07");
}

TEST(GsResponseTest, BoolFromAnyNonZeroVarint) {
    const std::string bytes = hexBytes("0A 00 10 01 18 02 30 02");
    gs_protocol::Response response;
    ASSERT_TRUE(response.ParseFromArray(bytes.data(), int(bytes.size())));
    EXPECT_TRUE(response.success());
    EXPECT_TRUE(response.debug());
}

TEST(GsResponseTest, ServerTimePastInt32ReadsBackAsUnsigned) {
    gs_protocol::Response response;
    response.set_server_info("");
    response.set_success(true);
    response.set_server_time(static_cast<int32_t>(uint32_t(2200000000u)));
    std::string bytes = encode(response);
    gs_protocol::Response decoded;
    ASSERT_TRUE(decoded.ParseFromString(bytes));
    EXPECT_EQ(static_cast<uint32_t>(decoded.server_time()), 2200000000u);
    // A negative int32 takes ten bytes on the wire.
    EXPECT_EQ(toHex(bytes.substr(2, 11)), "10 80 AC 85 99 F8 FF FF FF FF 01");
}

TEST(GsRequestTest, CompleteRequestEncodesAndDecodes) {
    gs_protocol::Request request;
    EXPECT_FALSE(request.IsInitialized());
    test::fillClientInfo(*request.mutable_client_info());
    gs_protocol::KeyValues list("a,1", ',');
    *request.add_params() = list.values(0);
    request.set_signature("0123");
    request.set_data("raw");
    ASSERT_TRUE(request.IsInitialized());
    std::string bytes;
    ASSERT_TRUE(request.SerializeToString(&bytes));
    gs_protocol::Request decoded;
    ASSERT_TRUE(decoded.ParseFromString(bytes));
    EXPECT_EQ(decoded.client_info().device().device_id().id(), "dev");
    ASSERT_EQ(decoded.params_size(), 1);
    EXPECT_EQ(decoded.params(0).key(), "a");
    EXPECT_EQ(decoded.signature(), "0123");
    EXPECT_EQ(decoded.data(), "raw");
    // A parameter without a value makes the request incomplete.
    decoded.add_params()->set_key("x");
    EXPECT_FALSE(decoded.IsInitialized());
}

TEST(ClientInfoTest, NewInfoIsIncompleteAndEmpty) {
    gs_protocol::ClientInfo info;
    EXPECT_FALSE(info.IsInitialized());
    EXPECT_EQ(encode(info), "");
    test::fillClientInfo(info);
    EXPECT_TRUE(info.IsInitialized());
    info.mutable_device()->mutable_device_id()->clear_id();
    EXPECT_FALSE(info.IsInitialized());
}

TEST(ClientInfoTest, AccountDefaultsAndPresence) {
    gs_protocol::ClientInfo_Account account;
    EXPECT_EQ(account.type(), gs_protocol::ClientInfo_AccountType_ACCOUNT_DEVICE);
    EXPECT_EQ(account.language(), "english");
    EXPECT_FALSE(account.profile_flag());
    EXPECT_EQ(encode(account), "");
    EXPECT_FALSE(account.IsInitialized());
    account.set_id("x");
    account.set_type(gs_protocol::ClientInfo_AccountType_ACCOUNT_PLAYER);
    EXPECT_TRUE(account.IsInitialized());

    gs_protocol::ClientInfo_Account language;
    language.set_language("");
    EXPECT_EQ(toHex(encode(language)), "1A 00");
    language.Clear();
    EXPECT_EQ(language.language(), "english");
}

TEST(ClientInfoTest, InvalidEnumValueIsKeptAsUnknownBytes) {
    const std::string bytes = hexBytes("08 05 12 05") + "win32";
    gs_protocol::ClientInfo_Env env;
    ASSERT_TRUE(env.ParsePartialFromString(bytes));
    EXPECT_FALSE(env.has_type());
    EXPECT_EQ(env.type(), gs_protocol::ClientInfo_EnvType_ENV_TYPE_1);
    EXPECT_EQ(env.name(), "win32");
    EXPECT_EQ(encode(env), hexBytes("12 05") + "win32" + hexBytes("08 05"));
    gs_protocol::ClientInfo_Env complete;
    EXPECT_FALSE(complete.ParseFromString(bytes));
}

TEST(ClientInfoTest, FloatFieldIsFourLittleEndianBytes) {
    gs_protocol::ClientInfo_Device device;
    device.set_number4(1.5f);
    EXPECT_EQ(toHex(encode(device)), "25 00 00 C0 3F");
}

TEST(ClientInfoTest, DeviceIdFlagReadsTrueWhileAbsent) {
    gs_protocol::ClientInfo_DeviceID id;
    EXPECT_TRUE(id.flag3());
    id.set_flag3(false);
    EXPECT_FALSE(id.flag3());
    id.Clear();
    EXPECT_TRUE(id.flag3());
    EXPECT_FALSE(id.has_flag3());
}

TEST(ClientInfoTest, TypeNamesAreFullNames) {
    EXPECT_EQ(gs_protocol::ClientInfo_Env().GetTypeName(), "gs_protocol.ClientInfo.Env");
    EXPECT_EQ(gs_protocol::ClientInfo_DeviceID().GetTypeName(), "gs_protocol.ClientInfo.DeviceID");
    EXPECT_EQ(gs_protocol::KeyValues().GetTypeName(), "gs_protocol.KeyValues");
    EXPECT_EQ(gs_protocol::Response().GetTypeName(), "gs_protocol.Response");
}

} // namespace

} // namespace gs_protocol_test
