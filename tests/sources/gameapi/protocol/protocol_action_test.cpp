/*
 * Checks actions made from Lua scripts and from native Action objects: how they are queued,
 * numbered, timed, cut and sent. Each test brings the protocol to a known state first, then runs a
 * script or builds actions and reads the result from the pending queue or from the fixture's
 * actions() text. Queue, mode and next number belong to the protocol and outlive a single step, so
 * tests reset between passes. The last test also attaches a started base and steps time by whole
 * seconds to reach the no-action limit.
 */
#include "sources/gameapi/protocol/protocol_action.h"

#include "native/core/vary.h"
#include "sources/gameapi/protocol/protocol.h"
#include "tests/support/lua_script_file.h"
#include "tests/support/star_base_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace protocol_action_test {

using namespace gameAPI::protocol;
namespace profile = gameAPI::profile;

// An entry that does not parse yields 0 in its place, so the list keeps the queue's length and
// order and a bad entry shows up as a wrong number.
std::vector<uint32_t> pendingNumbers() {
    std::vector<uint32_t> numbers;
    for (const auto& value : getPendingActions().values()) {
        game_logic::user_actions::StarBaseUserAction action;
        numbers.push_back(action.ParseFromString(value.value()) ? action.uid() : 0);
    }
    return numbers;
}

class ProtocolActionTest : public test::StarBaseFixture {
protected:
    void SetUp() override {
        StarBaseFixture::SetUp();
        vary::QueueInfo root = {16, 0.0f, 1.0f, "VARY_ROOT_QUEUE"};
        vary::createQueue(profile::kRootVaryQueue, root);
    }
    // The recorder is cleared last because reset() sends what is still pending, and that send must
    // not count for the test. Actions are then numbered from 40, with a send delay of 1000 ms.
    void start(int mode) {
        reset();
        init(mode, false, "apply_actions", 1000, 40);
        mRecorder.clear();
    }
};

// In every mode (and before a start) script actions are queued, numbered in order.
TEST_F(ProtocolActionTest, ScriptActionsAreQueuedInAnyMode) {
    const std::string script = test::luaScriptFile("tests/sources/gameapi/protocol/lua/protocol_action.lua");
    ASSERT_FALSE(script.empty());
    // profile::numModes is no mode here: it stands for the pass that never calls init().
    const int modes[] = {profile::modeOwn,    profile::modeGuest,     profile::modeAttack,
                         profile::modeReplay, profile::modeDeveloper, profile::modeEditor,
                         profile::numModes};
    for (int mode : modes) {
        SCOPED_TRACE(mode);
        if (mode == profile::numModes) {
            reset();
            mRecorder.clear();
        } else {
            start(mode);
        }
        // Read instead of assumed, since the pass without a start does not begin at 40. After a
        // start the three actions take 40, 41 and 42, and 43 is next.
        const uint32_t first = getActionNumber();
        ASSERT_TRUE(run(script)) << mLastError;
        EXPECT_EQ(actions(), "script_action(count=7,flag=true,text=hello);"
                             "full(p1=1,p2=2,p3=3,p4=4,p5=5,p6=6);after");
        EXPECT_EQ(pendingNumbers(), (std::vector<uint32_t>{first, first + 1, first + 2}));
        EXPECT_EQ(getActionNumber(), first + 3);
        // One canAdd() assert is expected in each pass. Taking it here keeps it out of the next
        // pass's list.
        EXPECT_EQ(takeAsserts(), std::vector<std::string>{"canAdd()"});
        reset();
    }
    start(profile::modeOwn); // what was queued before the start goes out with the next reset
    reset();
}

// A time set natively travels as it is; 0 means the server's clock.
TEST_F(ProtocolActionTest, TimeAndFloatParametersStayNative) {
    start(profile::modeOwn);
    Action timed("timed");
    EXPECT_TRUE(timed.addParamFloat("f", 0.5f));
    timed.setTime(1234);
    EXPECT_TRUE(timed.go());
    // No time is set on this one, so it must carry the fixture's fixed clock, kServerNow.
    EXPECT_TRUE(Action("now").go());
    ASSERT_EQ(getPendingActions().values_size(), 2);
    game_logic::user_actions::StarBaseUserAction first, second;
    ASSERT_TRUE(first.ParseFromString(getPendingActions().values(0).value()));
    ASSERT_TRUE(second.ParseFromString(getPendingActions().values(1).value()));
    EXPECT_EQ(first.time(), 1234u);
    EXPECT_FLOAT_EQ(first.args(0).float_value(), 0.5f);
    EXPECT_EQ(second.time(), uint32_t(kServerNow));
}

// Over-long names are cut to what the wire holds, never refused as fatal.
TEST_F(ProtocolActionTest, LongNamesAreCut) {
    start(profile::modeOwn);
    Action action(std::string(80, 'a').c_str());
    // The name is already cut before go(): 80 characters become 63, and below a parameter name of
    // 40 becomes 31. Neither cut raises an assert.
    EXPECT_EQ(std::string(action.getName()).size(), 63u);
    EXPECT_TRUE(action.addParamInt(std::string(40, 'n').c_str(), 1));
    EXPECT_TRUE(action.go());
    EXPECT_EQ(actions(), std::string(63, 'a') + "(" + std::string(31, 'n') + "=1)");
    EXPECT_TRUE(takeAsserts().empty());
}

// The three protocol functions: forced send, disabled actions, and the countdown restart.
TEST_F(ProtocolActionTest, ScriptFunctionsDriveTheQueue) {
    auto game = install(0).addDict("game");
    // With a limit of 3 seconds, the 2 + 2 seconds below would end the session unless the script's
    // restart in between took effect.
    game.addInt("max_no_action_time", 3);
    start(profile::modeOwn);
    ASSERT_TRUE(run("createProtocolAction('one'):go() protocol_sendActionsForced()")) << mLastError;
    EXPECT_EQ(getPendingActions().values_size(), 0); // sent
    EXPECT_EQ(actions(), "one");

    ASSERT_TRUE(run("protocol_disableActions(true)"));
    // A dropped action still returns true, so only the empty queue shows that it was dropped.
    EXPECT_TRUE(starBaseAction(sbaCloseRateWindow));
    EXPECT_EQ(getPendingActions().values_size(), 0);
    ASSERT_TRUE(run("protocol_disableActions(false)"));
    EXPECT_TRUE(starBaseAction(sbaCloseRateWindow));
    EXPECT_EQ(getPendingActions().values_size(), 1);

    // The countdown restarts from the script: 2 + 2 seconds pass without the end.
    gameAPI::StarBase* base = make(test::ProfileBuilder(test::pd::MODE_OWN).modeRecords().build(), false);
    // Starting again also clears the close_rate_window action left pending above.
    start(profile::modeOwn);
    profile::setStarBase(base);
    ASSERT_TRUE(base->start());
    const auto pass = [](int seconds) {
        for (int i = 0; i < seconds; ++i)
            vary::update(1.0f);
    };
    pass(2);
    ASSERT_TRUE(run("protocol_resetNoActionTime()"));
    pass(2);
    const uint32_t number = getActionNumber();
    // addAction() returns true both when it queues and when actions are stopped, so the number is
    // what tells the two apart. Here 2 seconds have passed since the restart; the next 2 make 4,
    // past the limit of 3.
    EXPECT_TRUE(addAction("still", nullptr, 0, 0, false, false, false));
    EXPECT_EQ(getActionNumber(), number + 1); // not stopped
    pass(2);
    EXPECT_TRUE(addAction("late", nullptr, 0, 0, false, false, false));
    EXPECT_EQ(getActionNumber(), number + 1); // stopped now
    // This fixture has no TearDown of its own, so the test detaches its base itself.
    profile::setStarBase(nullptr);
    takeAsserts();
}

} // namespace protocol_action_test
