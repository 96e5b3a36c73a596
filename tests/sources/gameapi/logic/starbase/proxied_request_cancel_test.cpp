// Requests the request proxy answers (the offline mode) are cancelled at the proxy when their
// owner ends or gives them up: none is left pending there to be answered to nobody.
#include "native/core/event.h"
#include "sources/gameapi/logic/events/game_events.h"
#include "sources/gameapi/logic/dailyrewards/daily_rewards.h"
#include "sources/gameapi/logic/matchlogs/match_log_list.h"
#include "sources/gameapi/logic/missions/missions.h"
#include "sources/gameapi/logic/ratings/ratings.h"
#include "sources/gameapi/protocol/protocol.h"
#include "tests/support/star_base_support.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace proxied_request_cancel_test {

namespace pd = game_logic::profile_data;

// A proxy that holds every request it is given until it is cancelled.
struct HoldingProxy {
    // The two lists run in parallel: the entry at one index in both belongs to the same request,
    // so whatever adds to or removes from one has to do the same to the other. Being static, they
    // outlive each test.
    static inline std::vector<uintptr_t> held;
    static inline std::vector<std::string> urls;
    static GSProtocol::Request* take(const char* url, GSProtocol::Queue*) {
        // Counting starts at 1 so that no handle is null, and it carries on across cases, so a
        // stale handle from an earlier case can't match a later request.
        static uintptr_t next = 1;
        held.push_back(next);
        urls.emplace_back(url ? url : "");
        return reinterpret_cast<GSProtocol::Request*>(next++);
    }
    static bool holds(const GSProtocol::Request* request) {
        return std::find(held.begin(), held.end(), reinterpret_cast<uintptr_t>(request)) != held.end();
    }
    static bool cancel(GSProtocol::Request* request) {
        const auto found = std::find(held.begin(), held.end(), reinterpret_cast<uintptr_t>(request));
        // An unknown handle, or one already cancelled, changes nothing and gives false.
        if (found == held.end()) return false;
        // The URL goes first, because its position is worked out from an iterator into held, which
        // the erase on held makes invalid.
        urls.erase(urls.begin() + (found - held.begin()));
        held.erase(found);
        return true;
    }
};

class RequestProxyCancelTest : public test::StarBaseFixture {
protected:
    void SetUp() override {
        StarBaseFixture::SetUp();
        HoldingProxy::held.clear();
        HoldingProxy::urls.clear();
        gameAPI::protocol::setRequestProxy(&HoldingProxy::take, &HoldingProxy::holds, &HoldingProxy::cancel);
    }
};

TEST_F(RequestProxyCancelTest, AnOwnerThatEndsOrGivesUpItsRequestCancelsItAtTheProxy) {
    // Each row pairs a way to start one request with the way it is given up. The second callback
    // takes the owning pointer by reference, since two of the rows end the base by resetting it.
    const struct {
        const char* name;
        std::function<void(gameAPI::StarBase&)> ask;
        std::function<void(gameAPI::StarBasePtr&)> giveUp;
    } kCases[] = {
        {"the missions, at their end", [](gameAPI::StarBase& base) { base.getMissions()->requestMissions(); },
         [](gameAPI::StarBasePtr& base) { base.reset(); }},
        {"the daily rewards, at their end",
         [](gameAPI::StarBase& base) { base.getDailyRewards()->requestDailyRewards(); },
         [](gameAPI::StarBasePtr& base) { base.reset(); }},
        {"the match logs, cancelled",
         [](gameAPI::StarBase& base) {
             EXPECT_TRUE(base.getMatchLogList()->makeMatchLogsRequest("attack", "done", "cb"));
         },
         [](gameAPI::StarBasePtr& base) { base->getMatchLogList()->cancelRequests(); }},
        {"the ratings, at the base's release",
         [](gameAPI::StarBase&) { EXPECT_TRUE(gameAPI::ratings::getGlobalRating()); },
         [](gameAPI::StarBasePtr& base) { event::send(EVENT_STAR_BASE_RELEASE, base.get()); }},
    };
    for (const auto& c : kCases) {
        ASSERT_NE(make(test::ProfileBuilder(pd::MODE_OWN).build()), nullptr) << c.name;
        c.ask(*mBase);
        // Without exactly one request held here, the empty list expected after giveUp would prove
        // nothing.
        ASSERT_EQ(HoldingProxy::held.size(), 1u) << c.name;
        c.giveUp(mBase);
        // The message is built only when the expectation fails, and then a request is still held,
        // so urls has a front to read.
        EXPECT_TRUE(HoldingProxy::held.empty()) << c.name << ": " << HoldingProxy::urls.front();
        // Clearing here keeps a request left over from a failed row from upsetting the count of
        // the next one.
        HoldingProxy::held.clear();
        HoldingProxy::urls.clear();
    }
}

} // namespace proxied_request_cancel_test
