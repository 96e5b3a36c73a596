#include "sources/root/gs_async.h"
#include "native/common/config.h"
#include "native/core/plist/plist.h"
#include "native/core/vary.h"
#include "native/lua/luakiv.h"
#include "proto/gs_protocol.pb.h"
#include "sources/gameapi/profile/profile.h"
#include "tests/sources/gameapi/protocol/profile_client_fixture.h"
#include "tests/support/assert_capture.h"
#include "tests/support/game_server.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace profile = gameAPI::profile;

struct Finished {
    uint64_t id;
    int status;
    int errorCode;
};
std::vector<Finished> gFinished;
// What the callback does while it runs, once.
std::function<void()> gDuringCallback;

void record(GSProtocol::Response* response) {
    gFinished.push_back({GSAsync::findRequestId(response->request), response->status, response->errorCode});
    if (gDuringCallback) {
        std::function<void()> action;
        action.swap(gDuringCallback);
        action();
    }
}

class GSAsyncTest : public test::ProfileClientFixture {
protected:
    void SetUp() override {
        ProfileClientFixture::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(GSAsync::init());
        gFinished.clear();
        gDuringCallback = nullptr;
    }
    void TearDown() override {
        GSAsync::shutdown();
        gDuringCallback = nullptr;
        ProfileClientFixture::TearDown();
    }
    uint64_t make(bool gameAPIQueue = false) {
        gs_protocol::KeyValues none;
        return GSAsync::makeRequest("proto_gs_api/script/call", &none, &record, gameAPIQueue);
    }
    std::vector<uint64_t> finishedIds() const {
        std::vector<uint64_t> ids;
        for (const Finished& f : gFinished)
            ids.push_back(f.id);
        return ids;
    }
};

// The queue holds 32: the 33rd is refused and sends nothing until one has ended.
TEST_F(GSAsyncTest, The33rdRequestWaitsForAFreePlace) {
    server().setDefaultAnswer(test::GameAnswer::served().after(2000));
    std::vector<uint64_t> ids;
    for (uint32_t i = 0; i < GSAsync::kMaxRequests; ++i) {
        ids.push_back(make());
        ASSERT_NE(ids.back(), 0u) << i;
    }
    {
        test::AssertCapture asserts;
        EXPECT_EQ(make(), 0u);
        EXPECT_EQ(asserts.expressions(), std::vector<std::string>{"gRequests.canAdd()"});
    }
    EXPECT_EQ(GSAsync::getNumPending(), GSAsync::kMaxRequests);
    GSAsync::cancelRequest(ids[5]);
    ASSERT_EQ(gFinished.size(), 1u);
    const uint64_t next = make();
    EXPECT_NE(next, 0u);
    for (uint64_t id : ids)
        EXPECT_NE(next, id);
    GSAsync::cancelRequest(next);
}

// Ids are not handles: every request gets a new one, also when the client reuses its handle.
TEST_F(GSAsyncTest, IdsAreNeverReused) {
    server().setDefaultAnswer(test::GameAnswer::served());
    std::vector<uint64_t> ids;
    for (int i = 0; i < 3; ++i) {
        ids.push_back(make());
        ASSERT_NE(ids.back(), 0u);
        ASSERT_TRUE(pumpUntil([&] { return gFinished.size() == size_t(i + 1); }));
    }
    EXPECT_EQ(finishedIds(), ids);
    EXPECT_LT(ids[0], ids[1]);
    EXPECT_LT(ids[1], ids[2]);
    for (const Finished& f : gFinished)
        EXPECT_EQ(f.status, sCompleted);
}

// A cancellation reaches the callback before cancelRequest returns; ids that are not outstanding
// change nothing.
TEST_F(GSAsyncTest, CancelEndsTheRequestAtOnce) {
    server().setDefaultAnswer(test::GameAnswer::served().after(2000));
    const uint64_t id = make();
    ASSERT_NE(id, 0u);
    const std::string text = GSAsync::makeLuaRequest("proto_gs_api/script/other", false);
    ASSERT_NE(text, "0");
    EXPECT_EQ(GSAsync::getNumPending(), 2u);
    const char* const unknown[] = {"0", "", "abc", "-1", "99999999999999999999999", nullptr};
    for (const char* idText : unknown)
        GSAsync::cancelLuaRequest(idText);
    EXPECT_EQ(GSAsync::getNumPending(), 2u);
    EXPECT_TRUE(gFinished.empty());

    GSAsync::cancelRequest(id);
    ASSERT_EQ(gFinished.size(), 1u);
    EXPECT_EQ(gFinished[0].id, id);
    EXPECT_EQ(gFinished[0].status, sCancelled);
    EXPECT_EQ(gFinished[0].errorCode, 0);
    EXPECT_FALSE(GSAsync::isRequestPending(id));
    GSAsync::cancelRequest(id); // ended already
    EXPECT_EQ(gFinished.size(), 1u);

    GSAsync::cancelLuaRequest(text.c_str()); // the script's text names its request
    EXPECT_EQ(GSAsync::getNumPending(), 0u);
}

// A callback that cancels another request and makes a new one: afterwards the finished request's
// entry is gone and the others stay, wherever the array moved them.
TEST_F(GSAsyncTest, TheCallbackMayCancelAndMakeRequests) {
    server().setDefaultAnswer(test::GameAnswer::served().after(2000));
    const uint64_t b = make();
    const uint64_t c = make();
    const uint64_t a = make(); // the last entry: the callback's cancellation moves it
    ASSERT_TRUE(a && b && c);
    uint64_t d = 0;
    gDuringCallback = [&] {
        GSAsync::cancelRequest(b);
        d = make();
    };
    GSAsync::cancelRequest(a);
    ASSERT_NE(d, 0u);
    EXPECT_EQ(finishedIds(), (std::vector<uint64_t>{a, b}));
    EXPECT_FALSE(GSAsync::isRequestPending(a));
    EXPECT_FALSE(GSAsync::isRequestPending(b));
    EXPECT_TRUE(GSAsync::isRequestPending(c));
    EXPECT_TRUE(GSAsync::isRequestPending(d));
    EXPECT_EQ(GSAsync::getNumPending(), 2u);
}

// A restart removes the game API's queue, whose requests end without an event: their entries go
// with it, so places do not run out and a later request that gets the same handle is its own.
TEST_F(GSAsyncTest, RequestsOfARemovedQueueAreForgotten) {
    server().setDefaultAnswer(test::GameAnswer::served().after(1000));
    const unsigned capacity = GSProtocol::getQueueCapacity(profile::getGameAPIQueue());
    std::vector<uint64_t> old;
    const unsigned rounds = GSAsync::kMaxRequests / capacity + 2; // more than the places
    for (unsigned round = 0; round < rounds; ++round) {
        for (unsigned i = 0; i < capacity; ++i) {
            old.push_back(make(true));
            ASSERT_NE(old.back(), 0u) << round << " " << i;
        }
        profile::shutdown(); // the game restarts
        profile::init();
        frame();
        EXPECT_EQ(GSAsync::getNumPending(), 0u) << round;
    }
    server().setDefaultAnswer(test::GameAnswer::served());
    const uint64_t fresh = make(true);
    ASSERT_NE(fresh, 0u);
    ASSERT_TRUE(pumpUntil([] { return !gFinished.empty(); }));
    EXPECT_EQ(finishedIds(), std::vector<uint64_t>{fresh});
    for (uint64_t id : old)
        EXPECT_FALSE(GSAsync::isRequestPending(id));
}

// A request of a removed queue ends without an event; another component's request that the client
// makes later at the same address is not the script's, and neither is its answer.
TEST_F(GSAsyncTest, AnotherRequestAtTheAddressOfAForgottenOneIsNotTheScripts) {
    server().setDefaultAnswer(test::GameAnswer::served().after(1000));
    const uint64_t id = make(true);
    ASSERT_NE(id, 0u);
    ASSERT_EQ(GSProtocol::getQueueNumRequests(profile::getGameAPIQueue()), 1u);
    const GSProtocol::Request* freed = profile::getGameAPIQueue()->requests[0];
    profile::shutdown(); // the game restarts: the request goes without an event
    profile::init();
    frame();
    // The answer of a request that took the freed address: only its address is read.
    GSProtocol::Response other(const_cast<GSProtocol::Request*>(freed), GSProtocol::getDefaultQueue(), "", 0,
                               nullptr);
    other.status = sCompleted;
    event::send(EVENT_GS_REQUEST_FINISHED, &other);
    EXPECT_TRUE(gFinished.empty());
    EXPECT_FALSE(GSAsync::isRequestPending(id));
}

// Scripts: shared arguments, the id as text, and the handler in force when a request ends.
TEST_F(GSAsyncTest, ScriptsReceiveTheirRequestsById) {
    server().setDefaultAnswer(test::GameAnswer::served().after(300));
    luaKiv::create(nullptr);
    lua_State* L = luaKiv::getLuaState();
    ASSERT_NE(L, nullptr);
    const char* script = R"(
        ended = {}
        function early(id, response) ended[#ended + 1] = "early " .. id end
        function onDone(id, response)
            ended[#ended + 1] = id .. " " .. response:getStatus() .. " " .. response:getErrorCode()
        end
        GSAsync_setLuaHandlerName("early")
        GSAsync_clearArgs()
        GSAsync_addArgInt("n", 258)
        first = GSAsync_makeRequest("proto_gs_api/script/call", false)
        GSAsync_addArgString("s", "text")
        second = GSAsync_makeRequest("proto_gs_api/script/call", false)
        GSAsync_setLuaHandlerName("onDone")
        GSAsync_cancelRequest(first)
        GSAsync_cancelRequest(first)
        afterCancel = table.concat(ended, ",")
    )";
    ASSERT_EQ(luaL_dostring(L, script), 0) << lua_tostring(L, -1);
    ASSERT_TRUE(pumpUntil([] { return GSAsync::getNumPending() == 0; }));
    ASSERT_EQ(luaL_dostring(L, "return first, second, afterCancel, table.concat(ended, ',')"), 0);
    const std::string first = lua_tostring(L, -4);
    const std::string second = lua_tostring(L, -3);
    EXPECT_EQ(lua_tostring(L, -2), first + " 2 0");
    EXPECT_EQ(lua_tostring(L, -1), first + " 2 0," + second + " 0 0");
    lua_settop(L, 0);
    luaKiv::destroy();

    const std::vector<test::GameRequest> sent = server().requests();
    ASSERT_EQ(sent.size(), 1u); // the first was cancelled before an update could send it
    EXPECT_EQ(sent.back().param("n"), std::string("\x02\x01\x00\x00", 4));
    EXPECT_EQ(sent.back().param("s"), "text");
}

} // namespace
