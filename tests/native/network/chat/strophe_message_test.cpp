#include "native/network/chat/impl/strophe_message.h"

#include "native/network/gsprotocol/gsprotocol_server_time.h"
#include "tests/native/network/chat/chat_test_util.h"
#include "tests/support/assert_capture.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

namespace strophe_message_test {

namespace {

using chat_test::base64;

class StropheStanzaTest : public testing::Test {
protected:
    void SetUp() override {
        xmpp_initialize();
        mContext = xmpp_ctx_new(nullptr, nullptr);
        ASSERT_NE(mContext, nullptr);
    }
    void TearDown() override { xmpp_ctx_free(mContext); }

    // Reads a stanza given as XML; returns whether it was accepted.
    bool read(const std::string& xml, chat::AbstractMessageResponse& out) {
        xmpp_stanza_t* stanza = xmpp_stanza_new_from_string(mContext, xml.c_str());
        EXPECT_NE(stanza, nullptr) << xml;
        if (!stanza) return false;
        const bool ok = chat::readMessageStanza(mContext, stanza, "me@localhost", "system@localhost", out);
        xmpp_stanza_release(stanza);
        return ok;
    }

    xmpp_ctx_t* mContext = nullptr;
};

using AttrMap = std::map<std::string, std::string>;

// A stanza's attributes (libstrophe keeps them in a hash, so their written order is not fixed).
AttrMap attributes(xmpp_stanza_t* stanza) {
    AttrMap out;
    const char* pairs[64];
    const int n = xmpp_stanza_get_attributes(stanza, pairs, 64);
    for (int i = 0; i + 1 < n; i += 2)
        out[pairs[i]] = pairs[i + 1];
    return out;
}

TEST_F(StropheStanzaTest, PresenceStanzas) {
    struct Case {
        const char* to;
        int unavailable;
        AttrMap attrs;
        bool joins;
    };
    const Case cases[] = {
        {"room@conference.localhost",
         1,
         {{"type", "unavailable"}, {"to", "room@conference.localhost/1001"}},
         false},
        {"room@conference.localhost", 0, {{"to", "room@conference.localhost/1001"}}, true},
        {"", 0, {}, false},
        {"", 1, {{"type", "unavailable"}}, false},
        {"", 2, {}, false}, // only 1 means unavailable
    };
    for (const Case& c : cases) {
        chat::Presence p;
        p.to = c.to;
        p.unavailable = c.unavailable;
        xmpp_stanza_t* stanza = chat::buildPresenceStanza(mContext, p, "1001");
        ASSERT_NE(stanza, nullptr);
        EXPECT_STREQ(xmpp_stanza_get_name(stanza), "presence");
        EXPECT_EQ(attributes(stanza), c.attrs);
        xmpp_stanza_t* child = xmpp_stanza_get_children(stanza);
        if (c.joins) {
            ASSERT_NE(child, nullptr);
            EXPECT_STREQ(xmpp_stanza_get_name(child), "x");
            EXPECT_STREQ(xmpp_stanza_get_ns(child), "http://jabber.org/protocol/muc");
            EXPECT_EQ(xmpp_stanza_get_next(child), nullptr);
        } else {
            EXPECT_EQ(child, nullptr);
        }
        xmpp_stanza_release(stanza);
    }
}

TEST_F(StropheStanzaTest, MessageStanzaCarriesSenderFieldsAndVersion) {
    chat::Credentials sender;
    sender.userId = "1001";
    sender.jid = "alice@localhost";
    sender.displayName = "Al<i>ce";
    sender.customInfo = "level=3,";
    chat::AbstractMessageResponse record;
    record.setup("x", "x@h", "x", "room@conference.localhost", "text", 0, "aGk=", 4, false, "");
    const AttrMap bodyAttrs = {{"type", "text"},
                               {"targetJID", "room@conference.localhost"},
                               {"userId", "1001"},
                               {"_userJID", "alice@localhost"},
                               {"displayName", "Al<i>ce"},
                               {"customInfo", "level=3,"},
                               {"displayName_base64", base64("Al<i>ce")},
                               {"version", "1"},
                               {"encode", "base64"}};
    for (bool privateChat : {false, true}) {
        SCOPED_TRACE(privateChat);
        xmpp_stanza_t* stanza = chat::buildMessageStanza(mContext, record, privateChat, sender);
        ASSERT_NE(stanza, nullptr);
        EXPECT_STREQ(xmpp_stanza_get_name(stanza), "message");
        EXPECT_EQ(attributes(stanza), (AttrMap{{"type", privateChat ? "chat" : "groupchat"},
                                               {"to", "room@conference.localhost"}}));
        xmpp_stanza_t* body = xmpp_stanza_get_children(stanza);
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(xmpp_stanza_get_next(body), nullptr);
        EXPECT_STREQ(xmpp_stanza_get_name(body), "body");
        EXPECT_EQ(attributes(body), bodyAttrs);
        char* text = xmpp_stanza_get_text(body);
        EXPECT_STREQ(text, "aGk=");
        xmpp_free(mContext, text);
        xmpp_stanza_release(stanza);
    }
}

std::string body(const std::string& userId, const std::string& userJID, const std::string& data,
                 const std::string& type = "text") {
    return "<body type=\"" + type + "\" version=\"1\" encode=\"base64\" userId=\"" + userId +
           "\" _userJID=\"" + userJID + "\" displayName=\"N\" targetJID=\"t@localhost\">" + base64(data) +
           "</body>";
}

TEST_F(StropheStanzaTest, ReadsOnlyMessagesFromTheSenderTheyName) {
    struct Case {
        const char* name;
        std::string xml;
        bool accepted;
        const char* log;
    };
    const Case cases[] = {
        {"room message from the named nickname",
         "<message type=\"groupchat\" from=\"room@conference.localhost/1001\">" +
             body("1001", "alice@localhost", "hi") + "</message>",
         true, nullptr},
        {"private message from the named JID",
         "<message type=\"chat\" from=\"alice@localhost/res1\">" + body("1001", "alice@localhost", "hi") +
             "</message>",
         true, nullptr},
        {"JID compared without case",
         "<message type=\"chat\" from=\"Alice@LocalHost/r\">" + body("1001", "alice@localhost", "hi") +
             "</message>",
         true, nullptr},
        {"room nickname differs from the claimed user id",
         "<message type=\"groupchat\" from=\"room@conference.localhost/1001\">" +
             body("2002", "bob@localhost", "hi") + "</message>",
         false, "claims the sender '2002'"},
        {"private message claims another JID",
         "<message type=\"chat\" from=\"mallory@localhost/r\">" + body("1001", "alice@localhost", "hi") +
             "</message>",
         false, "Message from 'mallory@localhost/r' claims the sender"},
        {"user JID claimed by a room occupant",
         "<message type=\"chat\" from=\"room@conference.localhost/1001\">" +
             body("1001", "alice@localhost", "hi") + "</message>",
         false, "claims the sender"},
        {"no from", "<message type=\"chat\">" + body("1001", "alice@localhost", "hi") + "</message>", false,
         "claims the sender"},
        {"no body", "<message type=\"chat\" from=\"a@localhost\"><subject>s</subject></message>", false,
         "Message received but has no 'body' attribute! Skipped..."},
        {"no type", "<message from=\"a@localhost\">" + body("1", "a@localhost", "x") + "</message>", false,
         "Message received but has no 'type' attribute! Skipped..."},
        {"error",
         "<message type=\"error\" from=\"a@localhost\">" + body("1", "a@localhost", "x") +
             "<error type=\"cancel\"><text>gone away</text></error></message>",
         false,
         "Message received, but 'type' attribute is 'error'! Error is 'gone away'. Message skipped..."},
        {"error without text",
         "<message type=\"error\" from=\"a@localhost\">" + body("1", "a@localhost", "x") + "</message>",
         false, "Error is '(null)'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::LogCapture log;
        chat::AbstractMessageResponse out;
        EXPECT_EQ(read(c.xml, out), c.accepted) << log.text();
        if (c.log) {
            EXPECT_TRUE(log.contains(c.log)) << log.text();
        }
        if (c.accepted) {
            EXPECT_EQ(std::string(out.messageBody.c_str(), out.messageBody.length()), "hi");
        }
    }
}

// Malformed stanzas from a peer are logged and dropped on the chat thread; none raises an
// assertion report.
TEST_F(StropheStanzaTest, MalformedStanzasAreDroppedWithoutAssertions) {
    const std::string from = "<message type=\"chat\" from=\"alice@localhost/r\">";
    const std::string sender = "userId=\"1\" _userJID=\"alice@localhost\" displayName=\"N\" ";
    struct Case {
        const char* name;
        std::string xml;
        const char* log;
    };
    const Case cases[] = {
        {"body without text",
         from + "<body type=\"text\" version=\"1\" " + sender + "targetJID=\"t@localhost\"/></message>",
         "received empty message! body text is NULL!"},
        {"no version",
         from + "<body type=\"text\" " + sender + "targetJID=\"t@localhost\">x</body></message>",
         "incoming message has no version param"},
        {"other version",
         from + "<body type=\"text\" version=\"2\" " + sender +
             "targetJID=\"t@localhost\">x</body></message>",
         "chat version mismatch"},
        {"no target", from + "<body type=\"text\" version=\"1\" " + sender + ">x</body></message>",
         "has no 'targetJID' param"},
        {"base64 body of bad length",
         from + "<body type=\"text\" version=\"1\" encode=\"base64\" " + sender +
             "targetJID=\"t@localhost\">abcde</body></message>",
         "Base64 body of invalid length (5)"},
        {"delay stamp that is no date",
         from + body("1", "alice@localhost", "hi") +
             "<delay xmlns=\"urn:xmpp:delay\" stamp=\"garbage\"/></message>",
         "has the delay stamp 'garbage', which is not a date; dropped"},
        {"delay stamp of year 0",
         from + body("1", "alice@localhost", "hi") +
             "<delay xmlns=\"urn:xmpp:delay\" stamp=\"0-08-02T17:22:55Z\"/></message>",
         "which is not a date; dropped"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::AssertCapture asserts;
        test::LogCapture log;
        chat::AbstractMessageResponse out;
        EXPECT_FALSE(read(c.xml, out));
        EXPECT_TRUE(log.contains(c.log)) << log.text();
        EXPECT_EQ(asserts.count(), 0u) << (asserts.count() ? asserts.expressions()[0] : "");
    }
}

TEST_F(StropheStanzaTest, SystemMessagesKeepTheirSenderForTheService) {
    chat::AbstractMessageResponse out;
    ASSERT_TRUE(read("<message type=\"chat\" from=\"system@localhost\">" +
                         body("", "", "maintenance", "system") + "</message>",
                     out));
    EXPECT_EQ(out.messageType, "system");
    EXPECT_EQ(out.fromJID, "system@localhost");
    EXPECT_EQ(out.userJID, "system@localhost");
    EXPECT_EQ(out.targetJID, "me@localhost");
}

TEST_F(StropheStanzaTest, DelayStampSetsTheMessageTime) {
    struct Case {
        std::string delay;
        bool stamped;
    };
    const Case cases[] = {
        {"<delay xmlns=\"urn:xmpp:delay\" stamp=\"2019-08-02T17:22:55.123Z\"/>", true},
        {"", false},
        {"<delay xmlns=\"urn:xmpp:delay\"/>", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.delay);
        chat::AbstractMessageResponse out;
        const int64_t before = GSProtocol::getServerTimeCurrent();
        ASSERT_TRUE(read("<message type=\"chat\" from=\"alice@localhost/r\">" +
                             body("1", "alice@localhost", "hi") + c.delay + "</message>",
                         out));
        if (c.stamped) {
            EXPECT_EQ(out.messageTime, 1564766575);
        } else {
            EXPECT_GE(out.messageTime, before) << "server time of arrival";
            EXPECT_LE(out.messageTime, GSProtocol::getServerTimeCurrent());
        }
    }
}

} // namespace

} // namespace strophe_message_test
