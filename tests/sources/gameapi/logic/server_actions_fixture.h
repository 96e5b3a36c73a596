// An own base whose queued actions go to the game-server stand-in: the protocol, profile, configs
// and script state started, the batches the stand-in received decoded as "name(param=value,...)".
#pragma once

#include "native/common/config.h"
#include "native/core/plist/plist.h"
#include "native/core/vary.h"
#include "native/lua/luakiv.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/profile/profile.h"
#include "sources/gameapi/protocol/protocol.h"
#include "tests/native/network/gsprotocol/gsprotocol_fixture.h"
#include "tests/support/assert_capture.h"
#include "tests/support/game_server.h"
#include "tests/support/star_base_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace test {

class ServerActionsFixture : public gs_test::GSProtocolFixture {
protected:
    static GameServer& server() {
        static GameServer instance;
        return instance;
    }
    void SetUp() override {
        ASSERT_TRUE(server().running());
        server().reset();
        startClient(server().baseURL(), server().caFile());
        plist::init();
        config::init();
        luaKiv::create(nullptr);
        vary::QueueInfo root = {16, 0.0f, 1.0f, "VARY_ROOT_QUEUE"};
        vary::createQueue(gameAPI::profile::kRootVaryQueue, root);
        gameAPI::profile::init();
        gameAPI::protocol::init(gameAPI::profile::modeOwn, false,
                                "proto_gs_api/star_base/owner/apply_actions", 1000, 10);
        registerTestBuildingKinds(false);
        mAsserts = std::make_unique<AssertCapture>();
    }
    void TearDown() override {
        mBase.reset();
        mAsserts.reset();
        gameAPI::profile::shutdown();
        luaKiv::destroy();
        config::shutdown();
        GSProtocolFixture::TearDown();
    }
    // Replaces a config by an empty dict and gives its root to fill.
    static plist::Elem install(int index) {
        plist::Element* root = plist::Element::create(plist::tDict, nullptr, nullptr);
        EXPECT_TRUE(config::set(index, root, ""));
        return plist::Elem(root);
    }
    // A started base of the profile; the profile is kept while the base lives.
    gameAPI::StarBase* make(const game_logic::profile_data::ProfileData& profile) {
        mBase.reset();
        mProfile = profile;
        mBase.reset(new gameAPI::StarBase(&mProfile));
        mBase->start();
        return mBase.get();
    }
    // The actions of every batch the server received, as "name(param=value,...)".
    std::vector<std::string> received() const {
        std::vector<std::string> out;
        for (const GameRequest& request : server().requests())
            for (const auto& [key, value] : request.params)
                if (key == "action") out.push_back(describeAction(value));
        return out;
    }
    // Sends the queued actions and gives what the server received since the last reset.
    std::vector<std::string> sendAndReceive() {
        gameAPI::protocol::sendActions(false);
        if (!pumpUntil([] { return !gameAPI::protocol::isActionRequestActive(); }) ||
            !server().waitForRequests(1, 5000)) {
            ADD_FAILURE() << "the actions did not reach the server";
            return {};
        }
        EXPECT_EQ(server().lastRequest().path, "/proto_gs_api/star_base/owner/apply_actions");
        return received();
    }

    // The base reports to a script handler that records each call (see calls()).
    void attachRecordingHandler() {
        lua_State* L = luaKiv::getLuaState();
        ASSERT_EQ(luaL_dostring(L, kRecordingHandlerLua), 0);
        mBase->setEventHandler(makeScriptHandler("handler"));
    }
    // The handler's calls so far as "name arg;name arg", then forgotten.
    std::string calls() {
        lua_State* L = luaKiv::getLuaState();
        const int top = lua_gettop(L);
        std::string text;
        if (luaL_dostring(L, "local t = table.concat(calls or {}, ';') calls = {} return t") == 0 &&
            lua_isstring(L, -1))
            text = lua_tostring(L, -1);
        lua_settop(L, top);
        return text;
    }

    game_logic::profile_data::ProfileData mProfile;
    std::unique_ptr<gameAPI::StarBase> mBase;
    std::unique_ptr<AssertCapture> mAsserts;
};

} // namespace test
