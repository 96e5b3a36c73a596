#include "native/network/chat/chat_filter.h"

#include "native/core/memory.h"
#include "native/network/chat/chat_message.h"
#include "native/tools/encryption.h"
#include "native/tools/tools.h"
#include "tests/native/network/chat/chat_test_util.h"
#include "tests/support/assert_capture.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

namespace chat_filter_test {

namespace {

using chat_test::PlistDoc;

class ChatFilterTest : public testing::Test {
protected:
    void TearDown() override { chat::resetSwearingFilter(); }

    static void load(const std::string& dictXml) {
        PlistDoc doc("<dict>" + dictXml + "</dict>");
        chat::setSwearingFilter(doc.root());
    }
};

TEST_F(ChatFilterTest, MasksOrRemovesListedWords) {
    struct Case {
        const char* name;
        std::string config;
        std::string text;
        std::string filtered;
    };
    const std::string badWord = "<key>words</key><array><string>bad</string></array>";
    const Case cases[] = {
        {"masks only the occurrence between delimiters", badWord + "<key>replaceWith</key><string>*</string>",
         "Bad, bad!", "***, bad!"},
        {"removes the word, both spaces stay", badWord, "so bad day", "so  day"},
        {"removes repeated words", badWord, "bad bad bad", "  "},
        {"word inside a longer word stays", badWord + "<key>replaceWith</key><string>#</string>", "badge bad",
         "badge ###"},
        {"listed word with capitals never matches", "<key>words</key><array><string>Bad</string></array>",
         "Bad bad", "Bad bad"},
        {"custom delimiters replace the defaults",
         badWord + "<key>delimeters</key><string>!</string><key>replaceWith</key><string>*</string>",
         "bad!bad,", "***!bad,"},
        {"empty delimiters keep the defaults",
         badWord + "<key>delimeters</key><string></string><key>replaceWith</key><string>*</string>",
         "bad.bad", "***.***"},
        {"other spellings of the delimiter key are not read",
         badWord + "<key>delimiters</key><string>!</string><key>replaceWith</key><string>*</string>", "bad!",
         "bad!"},
        {"empty words are skipped",
         "<key>words</key><array><string></string><string>bad</string></array>"
         "<key>replaceWith</key><string>*</string>",
         "a bad", "a ***"},
        {"non-ASCII text and replacement", badWord + "<key>replaceWith</key><string>ж</string>", "ёж bad",
         "ёж жжж"},
        {"empty list only copies", "", "Bad, bad!", "Bad, bad!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        load(c.config);
        EXPECT_EQ(std::string(chat::_checkForLengthAndSwearing(c.text.c_str())), c.filtered);
    }
}

TEST_F(ChatFilterTest, CutsLongTextsTo1024Characters) {
    struct Case {
        size_t length;
        bool warned;
    };
    for (const Case& c : {Case{1500, true}, Case{1025, true}, Case{1024, false}}) {
        SCOPED_TRACE(c.length);
        std::string text;
        for (size_t i = 0; i < c.length; ++i)
            text += i % 2 ? "й" : "a"; // two-byte characters count once
        test::LogCapture log;
        const std::string out = chat::_checkForLengthAndSwearing(text.c_str());
        EXPECT_EQ(
            log.contains("Message is too long (" + std::to_string(c.length) + "), cutting to (1024)...\n!"),
            c.warned);
        EXPECT_EQ(out, text.substr(0, 512 * 3));
    }
}

struct Sender {
    const char* userId;
    const char* jid;
    const char* name;
};

chat::AbstractMessageResponse received(const Sender& s, const char* sealed, int size) {
    chat::AbstractMessageResponse r;
    r.setup(s.userId, s.jid, s.name, "room@muc", "text", 0, sealed, size, false, "");
    return r;
}

TEST(ChatProtection, SealedBodyOpensForItsSender) {
    const Sender alice{"17", "alice@host", "Alice"};
    for (const std::string text : {"hello", "x", "привет, мир"}) {
        int size = 0;
        char* sealed =
            chat::sealMessage(text.c_str(), alice.userId, alice.jid, alice.name, &size, 0x1234abcd);
        ASSERT_NE(sealed, nullptr);
        EXPECT_EQ(size, static_cast<int>(8 + text.size() + 9));
        chat::AbstractMessageResponse r = received(alice, sealed, size);
        kiv_free(sealed);
        ASSERT_TRUE(chat::decryptMessage(&r, 0x1234abcd));
        EXPECT_EQ(std::string(r.messageBody.c_str(), r.messageBody.length()), text);
    }
}

TEST(ChatProtection, SignatureIsCrcOfTheJoinedSenderFields) {
    char sig[9];
    chat::senderSignature("17", "alice@host", "Alice", sig);
    SimpleString<9> expected;
    const std::string joined = "17alice@hostAlice";
    tools::getCRC32Hex(joined.data(), static_cast<int32_t>(joined.size()), expected);
    EXPECT_STREQ(sig, expected.c_str());
}

TEST(ChatProtection, RefusesBodiesThatDoNotOpen) {
    const Sender alice{"17", "alice@host", "Alice"};
    const uint32_t key = 0x55aa33cc;
    int size = 0;
    char* sealed = chat::sealMessage("hi", alice.userId, alice.jid, alice.name, &size, key);
    ASSERT_NE(sealed, nullptr);
    const std::string good(sealed, size);
    kiv_free(sealed);

    // A body that is only the signature of the sender.
    char sig[9];
    chat::senderSignature(alice.userId, alice.jid, alice.name, sig);
    int32_t sigOnlySize = 0;
    void* sigOnly = encryption::xorEncryptCRC32(sig, 8, key, &sigOnlySize);
    const std::string onlySignature(static_cast<char*>(sigOnly), sigOnlySize);
    kiv_free(sigOnly);

    std::string flipped = good;
    flipped[12] ^= 1;
    struct Case {
        const char* name;
        Sender sender;
        std::string body;
        uint32_t key;
        const char* log;
    };
    const Case cases[] = {
        {"display name changed",
         {"17", "alice@host", "Mallory"},
         good,
         key,
         "Failed to decrypt incoming message! Signature is invalid!"},
        {"user id changed",
         {"18", "alice@host", "Alice"},
         good,
         key,
         "Failed to decrypt incoming message! Signature is invalid!"},
        {"other key", alice, good, key + 1, "Failed to decrypt incoming message! Type is 'text'."},
        {"damaged byte", alice, flipped, key, "Failed to decrypt incoming message! Type is 'text'."},
        {"too short", alice, good.substr(0, 5), key, "Failed to decrypt incoming message! Type is 'text'."},
        {"empty", alice, "", key, "Failed to decrypt incoming message! Type is 'text'."},
        {"nothing after the signature", alice, onlySignature, key,
         "Failed to decrypt incoming message! Invalid length!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        chat::AbstractMessageResponse r = received(c.sender, c.body.data(), static_cast<int>(c.body.size()));
        test::LogCapture log;
        EXPECT_FALSE(chat::decryptMessage(&r, c.key));
        EXPECT_TRUE(log.contains(c.log)) << log.text();
    }
}

TEST(ChatProtection, LongTextIsCutOnACharacterBoundary) {
    std::string text;
    for (int i = 0; i < 600; ++i)
        text += "я"; // 1200 bytes
    int size = 0;
    char* sealed = chat::sealMessage(text.c_str(), "1", "a@h", "A", &size, 7);
    ASSERT_NE(sealed, nullptr);
    EXPECT_EQ(size, 8 + 1016 + 9);
    chat::AbstractMessageResponse r = received({"1", "a@h", "A"}, sealed, size);
    kiv_free(sealed);
    ASSERT_TRUE(chat::decryptMessage(&r, 7));
    EXPECT_EQ(std::string(r.messageBody.c_str(), r.messageBody.length()), text.substr(0, 1016));
}

TEST(ChatProtection, KeyIsASettingWithADefault) {
    EXPECT_EQ(chat::getMessageKey(), chat::kDefaultMessageKey);
    chat::setMessageKey(42);
    EXPECT_EQ(chat::getMessageKey(), 42u);
    chat::setMessageKey(chat::kDefaultMessageKey);
}

} // namespace

} // namespace chat_filter_test
