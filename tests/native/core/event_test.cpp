#include "native/core/event.h"

#include "tests/support/assert_capture.h"

#include <gtest/gtest.h>

#include <ostream>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace event_test {

namespace {

constexpr uint8_t kId = 42;

std::vector<std::string> gCalls;

struct Receiver : event::Listener {
    explicit Receiver(std::string n) : name(std::move(n)) {}
    void onEvent(uint8_t eventId, void* data) override {
        gCalls.push_back(name);
        lastId = eventId;
        lastData = data;
        if (action) action();
    }
    std::string name;
    std::function<void()> action;
    uint8_t lastId = 0;
    void* lastData = nullptr;
};

void callbackX(uint8_t, void*) {
    gCalls.push_back("x");
}
void callbackY(uint8_t, void*) {
    gCalls.push_back("y");
}

using Calls = std::vector<std::string>;

class EventTest : public testing::Test {
protected:
    void SetUp() override {
        event::_reset();
        event::init();
        gCalls.clear();
    }
    // Dropping the lists also clears the listeners' counts, so the members can be destroyed.
    void TearDown() override { event::_reset(); }

    Calls sendAndTake(uint8_t id = kId, void* data = nullptr) {
        gCalls.clear();
        event::send(id, data);
        return gCalls;
    }

    Receiver a{"a"}, b{"b"}, c{"c"}, d{"d"};
};

TEST_F(EventTest, DeliversNewestFirstWithIdAndData) {
    event::registerListener(kId, &a);
    event::registerListener(kId, &b);
    event::registerListener(kId, &c);
    int payload = 5;
    EXPECT_EQ(sendAndTake(kId, &payload), (Calls{"c", "b", "a"}));
    EXPECT_EQ(a.lastId, kId);
    EXPECT_EQ(a.lastData, &payload);
    EXPECT_EQ(sendAndTake(kId + 1), Calls{}); // other ids have their own lists
}

TEST_F(EventTest, CallbacksAndListenersShareOneOrder) {
    event::registerCallback(kId, &callbackX);
    event::registerListener(kId, &a);
    event::registerCallback(kId, &callbackY);
    EXPECT_EQ(sendAndTake(), (Calls{"y", "a", "x"}));
    event::unregisterCallback(kId, &callbackX);
    EXPECT_EQ(sendAndTake(), (Calls{"y", "a"}));
    event::unregisterListener(kId, &a);
    event::unregisterCallback(kId, &callbackY);
    EXPECT_EQ(sendAndTake(), Calls{});
}

// What a receiver does to the list while it is called, and who is called then and on the next send.
struct ChangeCase {
    const char* what;
    std::function<void(EventTest*, Receiver&, Receiver&, Receiver&, Receiver&)> arrange;
    Calls first;
    Calls second;
};
// Names the case in test listings.
void PrintTo(const ChangeCase& c, std::ostream* os) {
    *os << c.what;
}

class EventChangeDuringDelivery : public EventTest, public testing::WithParamInterface<ChangeCase> {};

TEST_P(EventChangeDuringDelivery, FollowsTheList) {
    event::registerListener(kId, &a);
    event::registerListener(kId, &b);
    event::registerListener(kId, &c);
    GetParam().arrange(this, a, b, c, d);
    EXPECT_EQ(sendAndTake(), GetParam().first);
    EXPECT_EQ(sendAndTake(), GetParam().second);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EventChangeDuringDelivery,
    testing::Values(ChangeCase{"SelfUnregister",
                               [](EventTest*, Receiver&, Receiver& b, Receiver&, Receiver&) {
                                   b.action = [&b] { event::unregisterListener(kId, &b); };
                               },
                               {"c", "b", "a"},
                               {"c", "a"}},
                    ChangeCase{"UnregisterLaterOne",
                               [](EventTest*, Receiver& a, Receiver&, Receiver& c, Receiver&) {
                                   c.action = [&a] { event::unregisterListener(kId, &a); };
                               },
                               {"c", "b"},
                               {"c", "b"}},
                    ChangeCase{"UnregisterCalledOne",
                               [](EventTest*, Receiver&, Receiver& b, Receiver& c, Receiver&) {
                                   b.action = [&c] { event::unregisterListener(kId, &c); };
                               },
                               {"c", "b", "a"},
                               {"b", "a"}},
                    ChangeCase{"RegisterNew",
                               [](EventTest*, Receiver&, Receiver& b, Receiver&, Receiver& d) {
                                   b.action = [&b, &d] {
                                       event::registerListener(kId, &d);
                                       b.action = nullptr;
                                   };
                               },
                               {"c", "b", "a"},
                               {"d", "c", "b", "a"}},
                    ChangeCase{"ReRegisterSelf",
                               [](EventTest*, Receiver&, Receiver& b, Receiver&, Receiver&) {
                                   b.action = [&b] {
                                       event::unregisterListener(kId, &b);
                                       event::registerListener(kId, &b);
                                       b.action = nullptr;
                                   };
                               },
                               {"c", "b", "a"},
                               {"b", "c", "a"}},
                    ChangeCase{"UnregisterEveryone",
                               [](EventTest*, Receiver& a, Receiver& b, Receiver& c, Receiver&) {
                                   c.action = [&a, &b, &c] {
                                       event::unregisterListener(kId, &a);
                                       event::unregisterListener(kId, &b);
                                       event::unregisterListener(kId, &c);
                                   };
                               },
                               {"c"},
                               {}}),
    [](const testing::TestParamInfo<ChangeCase>& info) { return std::string(info.param.what); });

TEST_F(EventTest, ReceiverMaySendDuringDelivery) {
    event::registerListener(kId, &a);
    event::registerListener(7, &b);
    int sends = 0;
    a.action = [&sends] {
        if (sends++ == 0) {
            event::send(7, nullptr);
            event::send(kId, nullptr); // the same id again
        }
    };
    EXPECT_EQ(sendAndTake(), (Calls{"a", "b", "a"}));
}

TEST_F(EventTest, DuplicateRegistrationAssertsAndAddsNothing) {
    test::AssertCapture asserts;
    event::registerListener(kId, &a);
    event::registerListener(kId, &a);
    event::registerCallback(kId, &callbackX);
    event::registerCallback(kId, &callbackX);
    EXPECT_EQ(asserts.count(), 2u);
    EXPECT_TRUE(asserts.has("!\"this event already registered!\""));
    EXPECT_EQ(a.getNumRegs(), 1);
    EXPECT_EQ(sendAndTake(), (Calls{"x", "a"}));
}

TEST_F(EventTest, SameReceiverForTwoIdsIsAllowed) {
    event::registerCallback(1, &callbackX);
    event::registerCallback(2, &callbackX);
    EXPECT_EQ(sendAndTake(1), Calls{"x"});
    EXPECT_EQ(sendAndTake(2), Calls{"x"});
}

TEST_F(EventTest, RegistrationWithoutReceiverAsserts) {
    test::AssertCapture asserts;
    event::registerCallback(kId, nullptr);
    event::registerListener(kId, nullptr);
    EXPECT_EQ(asserts.count(), 2u);
    EXPECT_TRUE(asserts.has("l || h"));
    EXPECT_EQ(sendAndTake(), Calls{});
}

TEST_F(EventTest, ListenerCountsItsRegistrations) {
    const uint8_t ids[] = {0, 128, 255};
    for (uint8_t id : ids)
        event::registerListener(id, &a);
    EXPECT_EQ(a.getNumRegs(), 3);
    EXPECT_EQ(sendAndTake(255), Calls{"a"});
    event::unregisterListener(kId, &a); // not registered there: nothing
    EXPECT_EQ(a.getNumRegs(), 3);
    for (uint8_t id : ids)
        event::unregisterListener(id, &a);
    EXPECT_EQ(a.getNumRegs(), 0);
    test::AssertCapture asserts;
    { Receiver temporary = a; } // copies hold no registrations either
    EXPECT_EQ(asserts.count(), 0u);
}

TEST_F(EventTest, DestroyingARegisteredListenerAssertsAndUnlinksIt) {
    test::AssertCapture asserts;
    {
        Receiver doomed("doomed");
        event::registerListener(kId, &doomed);
        event::registerListener(9, &doomed);
    }
    EXPECT_TRUE(asserts.has("mNumRegs == 0"));
    event::registerListener(kId, &a);
    EXPECT_EQ(sendAndTake(), Calls{"a"});
    EXPECT_EQ(sendAndTake(9), Calls{});
}

TEST_F(EventTest, SendsBeforeInitReachNoOne) {
    event::_reset();
    event::registerListener(kId, &a);
    event::registerCallback(kId, &callbackX);
    EXPECT_EQ(sendAndTake(), Calls{});
    event::init();
    EXPECT_EQ(sendAndTake(), (Calls{"x", "a"}));
}

TEST_F(EventTest, ShutdownDropsRegistrationsAndLaterCallsDoNothing) {
    event::registerListener(kId, &a);
    event::registerCallback(kId, &callbackX);
    event::shutdown();
    EXPECT_EQ(a.getNumRegs(), 0);
    EXPECT_EQ(sendAndTake(), Calls{});
    event::registerListener(kId, &b);
    EXPECT_EQ(b.getNumRegs(), 0);
    event::unregisterListener(kId, &a);
    event::init();
    EXPECT_EQ(sendAndTake(), Calls{});
    event::registerListener(kId, &c);
    EXPECT_EQ(sendAndTake(), Calls{"c"});
}

TEST_F(EventTest, ShutdownDuringDeliveryStopsIt) {
    event::registerListener(kId, &a);
    event::registerListener(kId, &b);
    b.action = [] { event::shutdown(); };
    EXPECT_EQ(sendAndTake(), Calls{"b"});
    EXPECT_EQ(a.getNumRegs(), 0);
}

// Deliveries from two threads never overlap.
struct Exclusive : event::Listener {
    void onEvent(uint8_t, void*) override {
        if (inside.exchange(true)) overlapped = true;
        ++count;
        inside = false;
    }
    std::atomic<bool> inside{false};
    std::atomic<bool> overlapped{false};
    int count = 0;
};

TEST_F(EventTest, SendsFromThreadsAreSerialised) {
    Exclusive receiver;
    event::registerListener(kId, &receiver);
    auto sender = [] {
        for (int i = 0; i < 2000; ++i)
            event::send(kId, nullptr);
    };
    std::thread first(sender), second(sender);
    first.join();
    second.join();
    EXPECT_FALSE(receiver.overlapped);
    EXPECT_EQ(receiver.count, 4000);
    event::unregisterListener(kId, &receiver);
}

} // namespace

} // namespace event_test
