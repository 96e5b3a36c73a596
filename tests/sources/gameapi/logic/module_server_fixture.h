// Fixture of the game modules that talk to the game server: the own base loaded from the
// stand-in, a script handler table that records each callback, the game shell counted as
// started, and one call that makes a module's request and waits for the stand-in's answer.
#pragma once

#include "native/lua/luakiv.h"
#include "sources/gameapi/logic/events/game_api_event_handler.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameplay/game_shell.h"
#include "tests/sources/gameapi/profile/profile_server_fixture.h"
#include "tests/support/star_base_support.h"

#include <functional>

namespace test {

class ModuleServerFixture : public ProfileServerFixture {
protected:
    void SetUp() override {
        ProfileServerFixture::SetUp();
        game::setIsInitedHook([] { return sGameInited; });
        sGameInited = true;
    }
    void TearDown() override {
        game::setIsInitedHook(nullptr);
        ProfileServerFixture::TearDown();
    }
    // The own base of the profile with a recording handler.
    gameAPI::StarBase* loadOwnWithHandler(const pd::ProfileData& profile) {
        gameAPI::StarBase* base = loadOwn(profile);
        if (!base) return nullptr;
        GameAPIEventHandler* handler = makeRecordingHandler();
        EXPECT_NE(handler, nullptr);
        base->setEventHandler(handler);
        return base;
    }
    std::string calls() {
        std::string text = eval("table.concat(calls or {}, ';')");
        run("calls = {}");
        return text;
    }
    // Makes the request, the stand-in answers; the request as "path key=value ...", "" when the
    // call made none.
    std::string exchange(const std::function<void()>& call, const GameAnswer& answer) {
        const size_t seen = baseRequests().size();
        server().queueAnswer(answer);
        call();
        if (!GSProtocol::hasPendingRequests()) {
            server().reset();
            return "";
        }
        EXPECT_TRUE(
            pumpUntil([&] { return baseRequests().size() > seen && !GSProtocol::hasPendingRequests(); }));
        const std::vector<GameRequest> requests = baseRequests();
        return requests.size() > seen ? describeRequest(requests.back()) : "";
    }

    static inline bool sGameInited = true;
};

} // namespace test
