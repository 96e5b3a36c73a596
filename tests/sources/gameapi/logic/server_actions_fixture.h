// An own base whose queued actions and other requests go to the game-server stand-in: the protocol,
// profile, configs and script state started, the batches the stand-in received decoded as
// "name(param=value,...)", the server clock set through the stand-in.
#pragma once

#include "native/common/config.h"
#include "native/core/plist/plist.h"
#include "native/core/vary.h"
#include "native/network/gsprotocol/gsprotocol_server_time.h"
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
        // Every star base loads its module inventory, which needs the highest module levels.
        install(config::getIndexByName("modules")).addInt("module_max_level", 9);
    }
    void TearDown() override {
        mBase.reset();
        mAsserts.reset();
        gameAPI::profile::shutdown();
        luaKiv::destroy();
        config::shutdown();
        GSProtocolFixture::TearDown();
        GSProtocol::detail::resetServerTime(); // the next test starts without a server time
        registerTestBuildingKinds(false);
    }
    // The test building kinds, whose storages hold what their records say, with every kind at
    // levels 0 to 2 of 500 health; TearDown puts the real kinds back.
    static void useTestBuildingKinds() {
        registerTestBuildingKinds(true);
        installBuildingLevels(3, 500);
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
            !server().waitForRequests(1, 15000)) {
            ADD_FAILURE() << "the actions did not reach the server";
            return {};
        }
        EXPECT_EQ(server().lastRequest().path, "/proto_gs_api/star_base/owner/apply_actions");
        return received();
    }

    // The stand-in's clock at seconds, and the client's too after one answer of the stand-in; a
    // client clock that would have to run backwards is restarted first.
    void setClock(uint32_t seconds) {
        server().setServerTime(seconds);
        if (GSProtocol::getServerTimeCurrent() > int64_t(seconds)) {
            GSProtocol::detail::resetServerTime();
            GSProtocol::initServerTime();
        }
        gs_protocol::KeyValues none;
        GSProtocol::Request* request =
            GSProtocol::makeRequest("proto_gs_api/clock", &none, GSProtocol::getDefaultQueue());
        ASSERT_NE(request, nullptr);
        ASSERT_TRUE(pumpFinished(request));
        ASSERT_EQ(GSProtocol::getServerTimeLastUpdate(), int64_t(seconds));
    }
    // The answers announced so far to requests whose address ends in path.
    size_t answered(const std::string& path) const {
        size_t count = 0;
        for (const gs_test::Notice& notice : recorder.of(EVENT_GS_REQUEST_FINISHED))
            if (notice.url.size() >= path.size() &&
                notice.url.compare(notice.url.size() - path.size(), path.size(), path) == 0)
                ++count;
        return count;
    }
    // Frames until count answers to path have been announced.
    bool pumpAnswered(const std::string& path, size_t count) {
        return pumpUntil([&] { return answered(path) >= count; });
    }
    // The paths the stand-in received since its last reset, in order.
    static std::vector<std::string> receivedPaths() {
        std::vector<std::string> out;
        for (const GameRequest& request : server().requests())
            out.push_back(request.path);
        return out;
    }
    // The base reports to a script handler that records each call (see calls()).
    void attachRecordingHandler() { ASSERT_TRUE(test::attachRecordingHandler(mBase.get())); }
    // The handler's calls so far as "name arg;name arg", then forgotten.
    std::string calls() { return recordedCalls(true); }

    game_logic::profile_data::ProfileData mProfile;
    gameAPI::StarBasePtr mBase;
    std::unique_ptr<AssertCapture> mAsserts;
};

} // namespace test
