// A plist answer served by the game server is loaded within its budget or refused before it
// allocates, through the program's request path: the heap over the same answer's bytes that are
// no plist, measured while its finished event runs (the info tree then held), and under the
// sanitizers the peak over the whole request as well. The next request is served as usual.
#include "native/network/gsprotocol/gsprotocol.h"

#include "native/core/plist/plist.h"
#include "native/network/protocol/answer_caps.h"
#include "native/network/protocol/answer_door.h"
#include "tests/native/network/gsprotocol/gsprotocol_fixture.h"
#include "tests/support/game_server.h"
#include "tests/support/heap_bytes.h"
#include "tests/support/log_capture.h"
#include "tests/support/peak_heap.h"
#include "tests/support/plist_bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace gsprotocol_plist_budget_test {

namespace {

test::GameServer& gameServer() {
    static test::GameServer instance;
    return instance;
}

// The heap while the finished event runs, and whether the answer came with its info tree.
size_t gHeapAtEvent = 0;
bool gHadInfo = false;

void onFinished(uint8_t, void* data) {
    // The in-process server's copy of the answer is left out: its thread may end the response
    // after the client's event.
    if (!gameServer().waitForBodiesEnded(60000)) ADD_FAILURE() << "the server still holds the answer";
    gHeapAtEvent = test::heapInUse();
    gHadInfo = static_cast<GSProtocol::Response*>(data)->info.isValid();
}

struct Served {
    bool completed = false;
    bool info = false;
    size_t heapAtEvent = 0;
};

constexpr long long kMiB = 1 << 20;
// The envelope's own bytes around the data, within the transport's size.
constexpr uint32_t kEnvelopeRoom = 4096;

class GSProtocolPlistBudgetTest : public gs_test::GSProtocolFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(gameServer().running());
        gameServer().reset();
        gameServer().setTracksBodies(true);
        startClient(gameServer().baseURL(), gameServer().caFile());
        event::registerCallback(EVENT_GS_REQUEST_FINISHED, &onFinished);
    }
    void TearDown() override {
        event::unregisterCallback(EVENT_GS_REQUEST_FINISHED, &onFinished);
        GSProtocolFixture::TearDown();
    }

    Served serve(const std::string& data) {
        recorder.notices.clear();
        gameServer().queueAnswer(test::GameAnswer::served(data));
        GSProtocol::Request* request =
            GSProtocol::makeRequest("proto_gs_api/info", "x", GSProtocol::getDefaultQueue());
        Served served;
        if (!request || !pumpFinished(request)) return served;
        served.completed = recorder.finished(request)->status == sCompleted;
        served.info = gHadInfo;
        served.heapAtEvent = gHeapAtEvent;
        recorder.notices.clear();
        return served;
    }
};

} // namespace

TEST_F(GSProtocolPlistBudgetTest, PlistAnswersLoadWithinTheirBudgetOrAreRefusedBeforeTheyAllocate) {
    struct Case {
        const char* name;
        std::string bytes;
        bool loads;
        long long atMost;     // heap over the plain answer's, at the event
        long long peakAtMost; // peak over the plain answer's (sanitizer build)
    };
    const uint32_t transport = answer_caps::kAnswerBytes - kEnvelopeRoom;
    const long long budget = (long long)(plist::loadBudgetOf(transport));
    const Case cases[] = {
        // 16,775,159 Bools: 718.8 MiB at the event before the count.
        {"binary Bools", test::boolArrayBytes((33550335 - 17) / 2), false, kMiB, kMiB},
        // Refused once the count passes the budget, the heap taken until then given back.
        {"XML Bools", test::xmlRepeatedBytes("<true/>", transport), false, kMiB, budget},
        {"XML empty dictionaries", test::xmlRepeatedBytes("<dict/>", transport), false, kMiB, budget},
        {"XML integers", test::xmlRepeatedBytes("<integer>1234567890</integer>", transport), true, budget,
         budget},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_LE(c.bytes.size(), transport);
        // The same number of bytes that are no plist: the transport's and the envelope's copies.
        const std::string plain(c.bytes.size(), 'p');
        // The peak of the whole request, where the measure runs in this process.
        const auto measured = [this](const std::string& bytes) {
            if (!test::kHeapPeakInProcess) {
                test::HeapPeak<Served> direct;
                direct.result = serve(bytes);
                return direct;
            }
            return test::measureHeapPeak<Served>([this, &bytes] { return serve(bytes); });
        };
        const test::HeapPeak<Served> base = measured(plain);
        ASSERT_TRUE(base.result.completed);
        EXPECT_FALSE(base.result.info);
        // The in-process server frees its copies of an answer on its own thread, which a loaded
        // machine may run after the client's event: each heap at the event is the least of two
        // serves, what the client holds then being the same each time.
        const size_t plainAtEvent = std::min(base.result.heapAtEvent, serve(plain).heapAtEvent);
        const size_t caseAtEvent = serve(c.bytes).heapAtEvent;
        const test::LogCapture log;
        const test::HeapPeak<Served> served = measured(c.bytes);
        ASSERT_TRUE(served.result.completed);
        const long long overPlain =
            (long long)(std::min(caseAtEvent, served.result.heapAtEvent)) - (long long)(plainAtEvent);
        const long long peakOverPlain = served.peak - base.peak;
        printf(
            "%s of %zu bytes: %s, %.1f MiB at the event and %.1f MiB at the peak over the plain answer's\n",
            c.name, c.bytes.size(), served.result.info ? "loaded" : "refused", double(overPlain) / kMiB,
            double(peakOverPlain) / kMiB);
        EXPECT_EQ(served.result.info, c.loads);
        EXPECT_LE(overPlain, c.atMost);
        if (test::kHeapPeakInProcess) {
            EXPECT_LE(peakOverPlain, c.peakAtMost);
        }
        EXPECT_EQ(log.countOf(", refused"), c.loads ? 0u : 1u) << log.text();
        // The next request is served as usual, its info tree offered.
        const Served next = serve(test::plistBytes("text", 1));
        EXPECT_TRUE(next.completed);
        EXPECT_TRUE(next.info);
    }
}

// What the finished event's handler loaded again of the answer's data, as an offer's second load
// of the same bytes does: the charge of each load until one is refused.
struct Reloads {
    std::vector<uint64_t> charges;
    bool refused = false;
};
Reloads gReloads;

void reloadUntilRefused(uint8_t, void* data) {
    const GSProtocol::Response& response = *static_cast<GSProtocol::Response*>(data);
    if (!response.info.isValid()) return;
    gReloads.charges.push_back(plist::lastLoadCharge()); // the info tree's own load
    for (int i = 0; i < 16 && !gReloads.refused; ++i) {
        plist::Element* again = plist::load(response.data, response.dataSize);
        gReloads.refused = again == nullptr;
        if (again) gReloads.charges.push_back(plist::lastLoadCharge());
        plist::Element::release(again);
    }
}

// The documents one answer leads to share its parse budget: the handler's loads of the same data
// count with the info tree's until one would pass it, and the next answer starts anew.
TEST_F(GSProtocolPlistBudgetTest, TheLoadsOfOneAnswerShareItsBudget) {
    const std::string bytes =
        test::xmlRepeatedBytes("<integer>1234567890</integer>", answer_caps::kAnswerBytes - kEnvelopeRoom);
    event::registerCallback(EVENT_GS_REQUEST_FINISHED, &reloadUntilRefused);
    for (int answer = 0; answer < 2; ++answer) {
        SCOPED_TRACE(answer);
        gReloads = Reloads();
        const test::LogCapture log;
        const Served served = serve(bytes);
        EXPECT_TRUE(served.completed);
        EXPECT_TRUE(served.info);
        ASSERT_TRUE(gReloads.refused);
        uint64_t sum = 0;
        for (uint64_t charge : gReloads.charges)
            sum += charge;
        printf("one answer's loads: %zu of %llu heap bytes each before the shared budget refused one\n",
               gReloads.charges.size(), (unsigned long long)gReloads.charges.front());
        EXPECT_GE(gReloads.charges.size(), 2u);
        EXPECT_LE(sum, answer_door::table::kParseBudget);
        EXPECT_GT(sum + gReloads.charges.front(), answer_door::table::kParseBudget);
        EXPECT_EQ(log.countOf("its answer's loads share"), 1u) << log.text();
    }
    event::unregisterCallback(EVENT_GS_REQUEST_FINISHED, &reloadUntilRefused);
}

} // namespace gsprotocol_plist_budget_test
