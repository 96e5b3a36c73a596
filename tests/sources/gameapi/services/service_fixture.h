// Fixture of the service tests: the star-base fixture (configs, Lua state, profile, a recording
// script handler) with the game-server client pointed at the loopback stand-in and the download
// stream at the loopback file server. Requests really travel; frames are pumped until the
// awaited answer has been handled.
#pragma once

#include "native/core/file.h"
#include "native/core/memory.h"
#include "native/core/platform.h"
#include "native/core/plist/plist.h"
#include "native/core/task.h"
#include "native/network/gsprotocol/gsprotocol_info.h"
#include "native/network/stream/impl/kiv_curl.h"
#include "native/network/stream/network_stream.h"
#include "tests/native/network/gsprotocol/gsprotocol_fixture.h"
#include "tests/support/game_server.h"
#include "tests/support/https_server.h"
#include "tests/support/plist_bytes.h"
#include "tests/support/star_base_support.h"

#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

namespace test {

inline std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class ServiceFixture : public StarBaseFixture {
protected:
    static GameServer& gameServer() {
        static GameServer instance;
        return instance;
    }
    static HttpsServer& files() {
        static HttpsServer instance;
        return instance;
    }

    void SetUp() override {
        StarBaseFixture::SetUp();
        mRecorder.uninstall(); // the actions go to the stand-in too
        ASSERT_TRUE(gameServer().running());
        ASSERT_TRUE(files().running());
        gameServer().reset();
        gameServer().setServerTime(uint32_t(kServerNow));
        files().clearFiles();
        // One bundle trusts both loopback servers.
        mCaBundle = mDirs.file("ca-bundle.pem");
        mDirs.write("ca-bundle.pem", readText(gameServer().caFile()) + readText(files().caFile()));
        vary::QueueInfo app = {24, 0.0f, 10.0f, "ENGINE_VARY_APP_QUEUE"};
        ASSERT_TRUE(vary::createQueue(0, app));
        vary::QueueInfo root = {16, 0.0f, 1.0f, "VARY_ROOT_QUEUE"};
        ASSERT_TRUE(vary::createQueue(gameAPI::profile::kRootVaryQueue, root));
        kiv_curl::setCaFile(mCaBundle.c_str());
        platform::setGetParamCallback(&gs_test::fakeParam);
        GSProtocol::InfoSources sources;
        sources.accountId = &gs_test::testAccountId;
        GSProtocol::setInfoSources(sources);
        GSProtocol::setDeviceIds("device-1", "second", "third");
        ASSERT_TRUE(GSProtocol::setBaseURL(gameServer().baseURL().c_str()));
        ASSERT_TRUE(GSProtocol::init());
        event::send(EVENT_ACCOUNT_ID_CHANGED, nullptr); // the client signs with the account from now on
        gs_protocol::Response response;
        response.set_server_time(int32_t(kServerNow));
        GSProtocol::updateFromResponse(response, 0.0);
        ASSERT_TRUE(network_stream::init());
        mStarted = true;
    }
    void TearDown() override {
        gameAPI::profile::setStarBase(nullptr);
        mBase.reset();
        if (mStarted) {
            network_stream::shutdown();
            gameAPI::profile::shutdown();
            GSProtocol::update(0.0f);
            GSProtocol::shutdown();
            GSProtocol::_resetInfo();
            platform::reset();
            kiv_curl::setCaFile(nullptr);
        }
        StarBaseFixture::TearDown();
    }

    // An own base with a recording handler, made current.
    gameAPI::StarBase* ownBase(uint32_t rank = 1) {
        gameAPI::StarBase* base =
            make(ProfileBuilder(pd::MODE_OWN).crystals(100).exp(0, rank).modeRecords().build());
        gameAPI::profile::setStarBase(base);
        return base;
    }

    void frame() {
        task::update(0.0f);
        vary::update(0.016f);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    bool pumpUntil(const std::function<bool()>& done, int seconds = 20) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < deadline) {
            frame();
            if (done()) return true;
        }
        return false;
    }
    // The requests of one path the stand-in received so far.
    std::vector<GameRequest> requestsTo(const std::string& path) const {
        std::vector<GameRequest> out;
        for (const GameRequest& request : gameServer().requests())
            if (request.path == path) out.push_back(request);
        return out;
    }
    std::string documents(const std::string& name) const { return mRoots[file::stDocuments] + "/" + name; }

    std::string mCaBundle;
    bool mStarted = false;
};

} // namespace test
