#include "native/network/chat/chat_message.h"

#include "native/network/gsprotocol/gsprotocol_server_time.h"
#include "tests/native/network/chat/chat_test_util.h"
#include "tests/support/assert_capture.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

namespace chat_message_test {

namespace {

using chat::AbstractMessageResponse;
using chat_test::base64;
using chat_test::FakeMessage;
using chat_test::PlistDoc;
using Attrs = std::map<std::string, std::string>;

Attrs baseAttrs() {
    return {{"type", "text"},        {"version", "1"},         {"userId", "u1"},
            {"_userJID", "u1@host"}, {"displayName", "Plain"}, {"targetJID", "room@muc.host"},
            {"customInfo", "lvl=3,"}};
}

std::string bodyOf(const AbstractMessageResponse& m) {
    return std::string(m.messageBody.c_str(), m.messageBody.length());
}

TEST(ChatMessageSetup, ReadsSenderFieldsAndBody) {
    struct Case {
        const char* name;
        Attrs changes;
        std::optional<std::string> text;
        std::string displayName;
        std::string body;
    };
    const std::string withNul("a\0b", 3);
    const Case cases[] = {
        {"plain body kept as is", {}, "hello", "Plain", "hello"},
        {"base64 body decoded, NUL bytes included",
         {{"encode", "base64"}},
         base64(withNul),
         "Plain",
         withNul},
        {"other encode value keeps text", {{"encode", "hex"}}, "aGk=", "Plain", "aGk="},
        {"base64 name overrides plain", {{"displayName_base64", base64("Ünïcode")}}, "x", "Ünïcode", "x"},
        {"empty base64 name keeps plain", {{"displayName_base64", ""}}, "x", "Plain", "x"},
        {"version 01 counts as 1", {{"version", "01"}}, "x", "Plain", "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Attrs attrs = baseAttrs();
        for (const auto& [k, v] : c.changes)
            attrs[k] = v;
        FakeMessage msg(attrs, c.text);
        AbstractMessageResponse r;
        const int64_t before = GSProtocol::getServerTimeCurrent();
        ASSERT_TRUE(r.setup(msg, "me@host", "system@host"));
        EXPECT_EQ(r.userId, "u1");
        EXPECT_EQ(r.userJID, "u1@host");
        EXPECT_EQ(r.targetJID, "room@muc.host");
        EXPECT_EQ(r.messageType, "text");
        EXPECT_EQ(r.customInfo, "lvl=3,");
        EXPECT_EQ(std::string(r.displayName.c_str()), c.displayName);
        EXPECT_EQ(bodyOf(r), c.body);
        EXPECT_EQ(r.chatroomId, -1);
        EXPECT_FALSE(r.isHistoryMessage);
        EXPECT_GE(r.messageTime, before);
        EXPECT_LE(r.messageTime, GSProtocol::getServerTimeCurrent()) << "the game server's clock";
    }
}

// Bodies come from peers: every refusal is logged and raises no assertion (it runs on the chat
// thread).
TEST(ChatMessageSetup, RefusesUnusableBodies) {
    struct Case {
        const char* name;
        Attrs changes;
        std::vector<std::string> removed;
        std::optional<std::string> text;
        const char* log;
    };
    const Case cases[] = {
        {"no type", {}, {"type"}, "x", "Incoming message has no 'type' param"},
        {"no version", {}, {"version"}, "x", "incoming message has no version param"},
        {"version 2",
         {{"version", "2"}},
         {},
         "x",
         "chat version mismatch: our version is: 1, incoming message version: '2'"},
        {"version beyond int that would wrap to 1",
         {{"version", "4294967297"}},
         {},
         "x",
         "incoming message version: '4294967297'"},
        {"no target", {}, {"targetJID"}, "x", "Incoming message has no 'targetJID' param"},
        {"no text", {}, {}, std::nullopt, "received empty message! body text is NULL!"},
        {"no text and a base64 name",
         {{"displayName_base64", base64("N")}},
         {},
         std::nullopt,
         "received empty message! body text is NULL!"},
        {"base64 body of bad length",
         {{"encode", "base64"}},
         {},
         "abcde",
         "Base64 body of invalid length (5)"},
        {"base64 name of bad length",
         {{"displayName_base64", "abc"}},
         {},
         "x",
         "'displayName_base64' of invalid length"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Attrs attrs = baseAttrs();
        for (const auto& [k, v] : c.changes)
            attrs[k] = v;
        for (const auto& k : c.removed)
            attrs.erase(k);
        FakeMessage msg(attrs, c.text);
        test::AssertCapture asserts;
        test::LogCapture log;
        AbstractMessageResponse r;
        EXPECT_FALSE(r.setup(msg, "me@host", "system@host"));
        EXPECT_TRUE(log.contains(c.log)) << log.text();
        EXPECT_EQ(asserts.count(), 0u) << (asserts.count() ? asserts.expressions()[0] : "");
    }
}

TEST(ChatMessageSetup, SystemMessageTakesFixedSenderAndTarget) {
    Attrs attrs = baseAttrs();
    attrs["type"] = "system";
    attrs.erase("targetJID"); // not read: the target is the own JID
    FakeMessage msg(attrs, "server says");
    AbstractMessageResponse r;
    ASSERT_TRUE(r.setup(msg, "me@host", "system@host"));
    EXPECT_EQ(r.userId, "");
    EXPECT_EQ(r.userJID, "system@host");
    EXPECT_EQ(r.displayName, "system");
    EXPECT_EQ(r.targetJID, "me@host");
    EXPECT_EQ(r.messageType, "system");
    EXPECT_EQ(r.customInfo, "");
    EXPECT_EQ(bodyOf(r), "server says");
}

TEST(ChatMessageSetup, OverlongFieldsAreLoggedAndCut) {
    struct Case {
        const char* attr;
        size_t length;
        const char* log;
        size_t kept;
    };
    const Case cases[] = {
        {"userId", 70, "chat 'userId' field is bigger than buffer, 70 (63 buffer size)", 63},
        {"_userJID", 130, "chat 'userJID' field is bigger than buffer, 130 (127 buffer size)", 127},
        {"targetJID", 200, "chat 'target' field is bigger than buffer, 200 (127 buffer size)", 127},
        {"type", 64, "chat 'type' field is bigger than buffer, 64 (63 buffer size)", 63},
        {"displayName", 100, "chat 'displayName' field is bigger than buffer, 100 (63 buffer size)", 63},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attr);
        Attrs attrs = baseAttrs();
        attrs[c.attr] = std::string(c.length, 'z');
        FakeMessage msg(attrs, "x");
        test::LogCapture log;
        AbstractMessageResponse r;
        ASSERT_TRUE(r.setup(msg, "me@host", "system@host"));
        EXPECT_TRUE(log.contains(c.log)) << log.text();
        const std::string attr = c.attr;
        const size_t kept = attr == "userId"      ? r.userId.length()
                            : attr == "_userJID"  ? r.userJID.length()
                            : attr == "targetJID" ? r.targetJID.length()
                            : attr == "type"      ? r.messageType.length()
                                                  : r.displayName.length();
        EXPECT_EQ(kept, c.kept);
    }

    // A body of 3,000 bytes keeps its first 2,049.
    Attrs attrs = baseAttrs();
    std::string big(3000, 'q');
    big[2048] = 'L';
    FakeMessage msg(attrs, big);
    test::LogCapture log;
    AbstractMessageResponse r;
    ASSERT_TRUE(r.setup(msg, "me@host", "system@host"));
    EXPECT_TRUE(log.contains("chat 'messageBody' is bigger than buffer, 3000 (2049 buffer size)"));
    EXPECT_EQ(bodyOf(r), big.substr(0, 2049));
}

TEST(ChatMessageSetup, FromValuesKeepsFieldsGivenAsNull) {
    AbstractMessageResponse r;
    ASSERT_TRUE(r.setup("u", "u@h", "Name", "t@h", "text", 5, "ab", 2, false, "k=v,"));
    test::AssertCapture asserts;
    ASSERT_TRUE(r.setup(nullptr, nullptr, nullptr, nullptr, "other", 9, "c", 1, true, nullptr));
    EXPECT_TRUE(asserts.has("_targetJID"));
    EXPECT_EQ(r.userId, "u");
    EXPECT_EQ(r.userJID, "u@h");
    EXPECT_EQ(r.displayName, "Name");
    EXPECT_EQ(r.targetJID, "t@h");
    EXPECT_EQ(r.customInfo, "k=v,");
    EXPECT_EQ(r.messageType, "other");
    EXPECT_EQ(r.messageTime, 9);
    EXPECT_EQ(bodyOf(r), "c");
    EXPECT_TRUE(r.isHistoryMessage);
}

TEST(ChatPlistMessage, ReadsHashTextAndAtAttributes) {
    PlistDoc doc("<dict><key>body</key><dict>"
                 "<key>#text</key><string>hi</string>"
                 "<key>@type</key><string>text</string>"
                 "<key>@utc_timestamp</key><string>1565000000</string>"
                 "</dict></dict>");
    chat::PlistMessage msg(doc.root().getElement("body"));
    EXPECT_STREQ(msg.getText(), "hi");
    EXPECT_STREQ(msg.getAttribute("type"), "text");
    EXPECT_STREQ(msg.getAttribute("utc_timestamp"), "1565000000");
    EXPECT_STREQ(msg.getAttribute("version"), "") << "absent attributes read as the empty text";
    EXPECT_TRUE(msg.isHistory());

    PlistDoc noText("<dict><key>body</key><dict><key>@type</key><string>text</string></dict></dict>");
    chat::PlistMessage empty(noText.root().getElement("body"));
    EXPECT_STREQ(empty.getText(), "");
}

TEST(ChatMessageDelay, ReadsStampAsUtc) {
    struct Case {
        const char* stamp;
        bool applied;
        int32_t time;
    };
    const Case cases[] = {
        {"2019-08-02T17:22:55.123Z", true, 1564766575},
        {"2019-08-02T17:22:55Z", true, 1564766575},
        {"1970-01-01T00:00:00Z", true, 0},
        {"2019-08-02", false, 7},
        {"garbage", false, 7},
        // A year past int's range must not wrap into a valid one (2^32 + 2019).
        {"4294969315-08-02T17:22:55Z", false, 7},
        {"2019-4294967304-02T17:22:55Z", false, 7},
        {"0-08-02T17:22:55Z", false, 7},
        {"2019-08-02T-1:22:55Z", false, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stamp);
        test::AssertCapture asserts;
        AbstractMessageResponse r;
        r.messageTime = 7;
        EXPECT_EQ(chat::applyDelayStamp(r, c.stamp), c.applied);
        EXPECT_EQ(r.messageTime, c.time);
        EXPECT_EQ(asserts.count(), 0u) << "a peer's stamp is refused without an assertion";
    }
}

} // namespace

} // namespace chat_message_test
