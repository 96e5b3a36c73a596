// The chat's reconnect for a new country: once the chat has disconnected, the base's handler hears
// of the account change and the chat connects again with the base's country, unless the handler
// released the base.
#include "native/core/event.h"
#include "native/network/chat/chat.h"
#include "sources/root/root_events.h"
#include "tests/sources/gameapi/profile/profile_server_fixture.h"
#include "tests/support/star_base_support.h"

#include <gtest/gtest.h>

#include <string>

namespace root_chat_reconnect_test {

namespace pd = game_logic::profile_data;

constexpr uint8_t kEventChatDisconnected = 112;

class ChatReconnectTest : public test::ProfileServerFixture {
protected:
    void SetUp() override {
        ProfileServerFixture::SetUp();
        root::_resetEventState();
        root::subscribeEvents();
        chat::init("1001", "Alice", false);
    }
    void TearDown() override {
        chat::_reset();
        root::unsubscribeEvents();
        root::_resetEventState();
        ProfileServerFixture::TearDown();
    }
    size_t credentialRequests() {
        size_t count = 0;
        for (const test::GameRequest& request : server().requests())
            if (request.path.find("chat/get_credentials") != std::string::npos) ++count;
        return count;
    }
};

TEST_F(ChatReconnectTest, TheChatConnectsAgainOnlyForTheBaseTheHandlerKept) {
    // The handler hears of the change once the event's receivers are through: the reconnect has
    // then been made for the base that was current, whatever the handler does next.
    const struct Case {
        const char* name;
        const char* onChange; // what the handler does besides noting the call
        size_t connects;      // credential requests of the reconnect
    } cases[] = {
        {"the handler keeps the base", "", 1},
        {"the handler asks for another base", "requestGuestStarBase('p2')", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gameAPI::StarBase* base = loadOwn(test::ProfileBuilder(pd::MODE_OWN).playerId("me").build());
        ASSERT_NE(base, nullptr);
        ASSERT_TRUE(run(std::string("told = false\n"
                                    "handler = {onChangeAccountInfo = function(self) told = true; ") +
                        c.onChange + " end}"))
            << mLastError;
        base->setEventHandler(test::makeScriptHandler("handler"));
        server().reset();
        root::reconnectChatForCountry(); // marks the reconnect (the chat was not up to disconnect)
        event::send(kEventChatDisconnected, nullptr);
        EXPECT_EQ(eval("told"), "true");
        ASSERT_TRUE(pumpUntil([] { return !GSProtocol::hasPendingRequests(); }));
        EXPECT_EQ(credentialRequests(), c.connects);
        chat::_reset();
        chat::init("1001", "Alice", false);
    }
}

} // namespace root_chat_reconnect_test
