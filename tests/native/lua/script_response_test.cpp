#include "native/core/plist/element.h"
#include "native/lua/script_chat.h"
#include "native/network/chat/chat.h"
#include "native/lua/script_response.h"
#include "native/network/gsprotocol/gsprotocol_server_time.h"
#include "tests/native/lua/lua_fixture.h"
#include "tests/support/assert_capture.h"

#include <string>

namespace script_response_test {

namespace {

class LentObjectsTest : public test::LuaFixture {
protected:
    void SetUp() override {
        LuaFixture::SetUp();
        createState();
        L = luaKiv::getLuaState();
    }
    lua_State* L = nullptr;
};

TEST_F(LentObjectsTest, ResponseIsReadableDuringItsCallbackOnly) {
    plist::Element* info = plist::Element::create(plist::tDict, nullptr, nullptr);
    plist::Elem(info).addString("reason", "busy");
    GSProtocol::Response response(nullptr, nullptr, "https://server/proto_gs_api/x", -1, nullptr);
    response.status = sFailed;
    response.errorCode = 17;
    response.info = plist::Elem(info);
    {
        luaKiv::ScopedScriptObject lent(&response);
        luaKiv::toLua(L, &response);
        lua_setglobal(L, "r");
        EXPECT_EQ(eval("r:getStatus() == GSProtocolResponse.sFailed"), "true");
        EXPECT_EQ(eval("r:getErrorCode()"), "17");
        EXPECT_EQ(eval("r:getUrl()"), "https://server/proto_gs_api/x");
        ASSERT_TRUE(run("info = r:getInfo()"));
        EXPECT_EQ(eval("info:getElem('reason'):getString()"), "busy");
        test::LogCapture log;
        ASSERT_TRUE(run("r:getInfo():clear()")); // the response's tree is not the script's to free
        EXPECT_EQ(plist::Elem(info).getNumElems(), 1u);
    }
    // After the callback the values are dead: no access to the freed record or its tree.
    test::LogCapture log;
    EXPECT_EQ(eval("select('#', r:getStatus())"), "0");
    EXPECT_TRUE(log.contains("luaL_Response method called without a live object"));
    EXPECT_EQ(eval("info:isValid()"), "false");
    plist::Element::release(info);
}

TEST_F(LentObjectsTest, ChatMessageFields) {
    chat::AbstractMessageResponse message;
    const char body[] = {'h', 'i', 0, '!'};
    ASSERT_TRUE(message.setup("42", "u42@chat", "Ann", "room@conf", "text", 1234, body, 4, true, "{}"));
    message.chatroomId = 2;
    luaKiv::ScopedScriptObject lent(&message);
    luaKiv::toLua(L, &message);
    lua_setglobal(L, "m");
    struct Case {
        const char* expression;
        const char* expected;
    };
    for (const Case& c :
         {Case{"m:getUserId()", "42"}, Case{"m:getUserJID()", "u42@chat"},
          Case{"m:getUserDisplayName()", "Ann"}, Case{"m:getTargetJID()", "room@conf"},
          Case{"m:getType()", "text"}, Case{"#m:getMessage()", "4"}, Case{"m:getMessage():byte(4)", "33"},
          Case{"m:getCustomInfo()", "{}"}, Case{"m:getMessageTimeSeconds()", "1234"},
          Case{"m:getChatroomId()", "2"}, Case{"m:isHistoryMessage()", "true"}})
        EXPECT_EQ(eval(c.expression), c.expected) << c.expression;
}

TEST_F(LentObjectsTest, ServerTimeFunctions) {
    const int64_t now = GSProtocol::getServerTimeCurrent();
    const int64_t difference = std::stoll(eval("GSProtocol_getTimeDifferenceWithServerTime('100')"));
    EXPECT_NEAR(double(difference), double(100 - now), 2.0);
    const int64_t digits = std::stoll(eval("GSProtocol_getTimeDifferenceWithServerTime('  12abc')"));
    EXPECT_NEAR(double(digits), double(12 - now), 2.0);
    const int64_t none = std::stoll(eval("GSProtocol_getTimeDifferenceWithServerTime('abc')"));
    EXPECT_NEAR(double(none), double(-now), 2.0);
    test::AssertCapture reports;
    EXPECT_EQ(eval("GSProtocol_getTimeDifferenceWithServerTime(nil)"), "0");
    EXPECT_TRUE(reports.has("timestamp != nullptr"));
    EXPECT_EQ(eval("type(getServerTimeCurrent())"), "number");
    EXPECT_EQ(eval("GSProtocol_isDebug()"), GSProtocol::isDebug() ? "true" : "false");
}

TEST_F(LentObjectsTest, ChatFunctionsWithoutAConnection) {
    test::AssertCapture reports; // bad room indexes are reported by the chat service, not fatal
    struct Case {
        const char* call;
        const char* expected;
    };
    const Case cases[] = {
        {"chat_isConnected()", "false"},
        {"chat_isConnecting()", "false"},
        {"chat_hasConnectionError()", "false"},
        {"type(chat_getUserJID())", "string"},
        {"chat_getChatRoom(-1)", "nil"},
        {"chat_getChatRoom(4)", "nil"},
        {"chat_isChatRoomAvailable(7)", "false"},
        {"chat_isRoomReady(-3)", "false"},
        {"chat_getChatRoomHistory(9)", "false"},
        {"chat_sendRoomMessage(9, 'text', 'hi')", "false"},
        {"chat_sendPrivateMessage('a@b', 'text', 'hi')", "false"},
        {"chat_setChatRoom('room@conf', 12)", "false"},
        {"select('#', chat_setAvailable())", "0"},
        {"select('#', chat_setRoomAvailable(-1, true))", "0"},
        {"chat_sendRoomMessage({}, nil, 5)", "false"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(eval(c.call), c.expected) << c.call;
    EXPECT_TRUE(reports.has("index >= 0 && index < gChatRooms.size()"));
    chat::_reset();
}

} // namespace

} // namespace script_response_test
