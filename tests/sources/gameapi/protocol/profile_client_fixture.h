// A game-server client on the stand-in with the configs and the profile module started, as the
// action protocol and the root's modules use them.
#pragma once

#include "native/common/config.h"
#include "native/core/plist/plist.h"
#include "native/core/vary.h"
#include "sources/gameapi/profile/profile.h"
#include "tests/native/network/gsprotocol/gsprotocol_fixture.h"
#include "tests/support/game_server.h"

#include <gtest/gtest.h>

namespace test {

class ProfileClientFixture : public gs_test::GSProtocolFixture {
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
        vary::QueueInfo root = {16, 0.0f, 1.0f, "VARY_ROOT_QUEUE"};
        vary::createQueue(gameAPI::profile::kRootVaryQueue, root);
        gameAPI::profile::init();
    }
    void TearDown() override {
        gameAPI::profile::shutdown();
        config::shutdown();
        GSProtocolFixture::TearDown();
    }
};

} // namespace test
