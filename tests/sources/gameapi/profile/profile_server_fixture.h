// The profile module against the game-server stand-in: configs, the script host, the request
// client, the building kinds of the tests, the profile started, and a recorder of the game events
// the profile posts.
#pragma once

#include "native/common/account_new.h"
#include "native/core/platform.h"
#include "native/core/vary.h"
#include "native/network/gsprotocol/gsprotocol.h"
#include "native/network/gsprotocol/gsprotocol_info.h"
#include "native/network/gsprotocol/gsprotocol_server_time.h"
#include "native/network/stream/impl/kiv_curl.h"
#include "proto/gs_protocol.pb.h"
#include "proto/profile_data.pb.h"
#include "sources/gameapi/logic/events/game_events.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/profile/profile.h"
#include "tests/native/network/gsprotocol/gsprotocol_fixture.h"
#include "tests/sources/gameapi/logic/config_fixture.h"
#include "tests/support/game_server.h"
#include "tests/support/star_base_support.h"

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace test {

// The game events of the profile as texts: "ready", "release", "error 404", "started",
// "finished 0", "name 0 Zed", "found p1 online".
class GameEventRecorder : public event::Listener {
public:
    static constexpr uint8_t kIds[] = {
        EVENT_GAME_SERVER_ERROR, EVENT_STAR_BASE_READY,    EVENT_STAR_BASE_RELEASE, EVENT_ATTACK_STARTED,
        EVENT_ATTACK_FINISHED,   EVENT_PLAYER_NAME_RESULT, EVENT_STAR_BASE_FOUND};
    void onEvent(uint8_t id, void* data) override {
        switch (id) {
        case EVENT_GAME_SERVER_ERROR:
            events.push_back("error " +
                             std::to_string(data ? static_cast<GSProtocol::Response*>(data)->errorCode : -1));
            break;
        case EVENT_STAR_BASE_READY:
            events.push_back(data ? "ready" : "ready null");
            break;
        case EVENT_STAR_BASE_RELEASE:
            events.push_back(data ? "release" : "release null");
            break;
        case EVENT_ATTACK_STARTED:
            events.push_back("started");
            break;
        case EVENT_ATTACK_FINISHED:
            events.push_back("finished " +
                             std::to_string(static_cast<GSProtocol::Response*>(data)->errorCode));
            break;
        case EVENT_PLAYER_NAME_RESULT: {
            const auto* result = static_cast<PlayerNameResult*>(data);
            events.push_back("name " + std::to_string(result->code) + " " + result->name);
            break;
        }
        case EVENT_STAR_BASE_FOUND: {
            const auto* found = static_cast<StarBaseFound*>(data);
            events.push_back(std::string("found ") + found->playerId +
                             (found->online ? " online" : " offline"));
            break;
        }
        default:
            break;
        }
    }
    // The events since the last call, then forgotten.
    std::vector<std::string> take() {
        std::vector<std::string> out;
        out.swap(events);
        return out;
    }
    std::vector<std::string> events;
};

class ProfileServerFixture : public ConfigFixture {
protected:
    static GameServer& server() {
        static GameServer instance;
        return instance;
    }
    static constexpr int64_t kServerNow = 1700000000;

    void SetUp() override {
        ConfigFixture::SetUp();
        ASSERT_TRUE(server().running());
        server().reset();
        createState();
        vary::init();
        vary::QueueInfo app = {24, 0.0f, 10.0f, "ENGINE_VARY_APP_QUEUE"};
        ASSERT_TRUE(vary::createQueue(0, app));
        vary::QueueInfo root = {16, 0.0f, 1.0f, "VARY_ROOT_QUEUE"};
        ASSERT_TRUE(vary::createQueue(gameAPI::profile::kRootVaryQueue, root));
        // The tasks hand their results over in queue 0, which exists only now.
        task::shutdown();
        task::init();
        kiv_curl::setCaFile(server().caFile().c_str());
        platform::setGetParamCallback(&gs_test::fakeParam);
        GSProtocol::InfoSources sources;
        sources.accountId = &gs_test::testAccountId;
        GSProtocol::setInfoSources(sources);
        GSProtocol::setDeviceIds("device-1", "second", "third");
        ASSERT_TRUE(GSProtocol::setBaseURL(server().baseURL().c_str()));
        ASSERT_TRUE(GSProtocol::init());
        event::send(116, nullptr);
        GSProtocol::initServerTime();
        gs_protocol::Response time;
        time.set_server_time(int32_t(kServerNow));
        GSProtocol::updateFromResponse(time, 0.0);
        registerTestBuildingKinds(true);
        installBuildingLevels(10, 100);
        gameAPI::profile::init();
        for (uint8_t id : GameEventRecorder::kIds)
            event::registerListener(id, &mEvents);
    }
    void TearDown() override {
        for (uint8_t id : GameEventRecorder::kIds)
            event::unregisterListener(id, &mEvents);
        gameAPI::profile::shutdown();
        gameAPI::profile::dropKeptStarBase();
        gameAPI::profile::setGameHooks(nullptr, nullptr);
        gameAPI::profile::setRestartGameHook(nullptr);
        gameAPI::profile::setProfileLoadedHook(nullptr);
        account_new::_setAuthenticatedID("", false);
        GSProtocol::shutdown();
        GSProtocol::_resetInfo();
        GSProtocol::detail::resetServerTime();
        GSProtocol::shutdownServerTime();
        registerTestBuildingKinds(false);
        vary::shutdown();
        platform::reset();
        kiv_curl::setCaFile(nullptr);
        ConfigFixture::TearDown();
    }

    // Frames until pred holds; the transfers run on the client's worker tasks.
    bool pumpUntil(const std::function<bool()>& pred, int seconds = 20) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < deadline) {
            vary::update(0.016f);
            if (pred()) return true;
            std::this_thread::yield();
        }
        return false;
    }
    // Until no star-base request or search is in flight.
    bool pumpAnswered() {
        return pumpUntil([] { return !gameAPI::profile::isStarBaseRequesting(); });
    }
    // Until the stand-in has seen count requests and their answers were handled.
    bool pumpRequests(size_t count) {
        return pumpUntil(
            [&] { return server().requestCount() >= count && !GSProtocol::hasPendingRequests(); });
    }

    // The requests of the star base's paths, in arrival order (the config module's own update
    // checks left out).
    static std::vector<GameRequest> baseRequests() {
        std::vector<GameRequest> out;
        for (const GameRequest& request : server().requests())
            if (request.path.rfind("/proto_gs_api/configs/", 0) != 0) out.push_back(request);
        return out;
    }

    static GameAnswer profileAnswer(const pd::ProfileData& profile) {
        return GameAnswer::served(profile.SerializeAsString());
    }
    // The own base of a profile, answered by the stand-in and made current.
    gameAPI::StarBase* loadOwn(const pd::ProfileData& profile) {
        server().queueAnswer(profileAnswer(profile));
        EXPECT_TRUE(gameAPI::profile::requestOwnStarBase(gameAPI::profile::btOwn));
        EXPECT_TRUE(pumpAnswered());
        return gameAPI::profile::getStarBase();
    }

    // Gives the base a script handler whose every method appends "name value" to the global
    // table `calls`.
    void attachRecordingHandler(gameAPI::StarBase* base) {
        EXPECT_TRUE(run("calls = {}\n"
                        "handler = setmetatable({}, {__index = function(t, name)\n"
                        "  return function(self, v) table.insert(calls, name .. ' ' .. tostring(v)) end\n"
                        "end})"));
        base->setEventHandler(test::makeScriptHandler("handler"));
    }

    GameEventRecorder mEvents;
};

// A request argument as the tests write it: texts as they are, one byte 1 as "true", four bytes
// as their little-endian integer.
inline std::string shownValue(const std::string& bytes) {
    bool printable = !bytes.empty();
    for (char c : bytes)
        printable = printable && c >= 32 && c < 127;
    if (printable) return bytes;
    if (bytes == std::string(1, '\1')) return "true";
    if (bytes.size() == 4) {
        uint32_t v = 0;
        for (int i = 3; i >= 0; --i)
            v = (v << 8) | uint8_t(bytes[size_t(i)]);
        return std::to_string(int32_t(v));
    }
    return "<" + std::to_string(bytes.size()) + " bytes>";
}

// "path key=value key=value", in the order sent; nested lists show as "<n bytes>".
inline std::string describeRequest(const GameRequest& request) {
    std::string text = request.path;
    for (const auto& [key, value] : request.params)
        text += " " + key + "=" + shownValue(value);
    return text;
}

} // namespace test
