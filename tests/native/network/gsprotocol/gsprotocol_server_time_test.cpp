#include "native/network/gsprotocol/gsprotocol_server_time.h"

#include "native/core/time.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

#include <string>

namespace gsprotocol_server_time_test {

namespace {

int64_t gCounter = 0;
int64_t fakeCounter() {
    return gCounter;
}

void advance(double seconds) {
    gCounter += static_cast<int64_t>(seconds * kiv_time::kCounterFrequency);
}

gs_protocol::Response timeAnswer(uint32_t serverTime) {
    gs_protocol::Response response;
    response.set_server_time(static_cast<int32_t>(serverTime));
    return response;
}

class ServerTimeTest : public testing::Test {
protected:
    void SetUp() override {
        GSProtocol::detail::resetServerTime();
        gCounter = 1000 * kiv_time::kCounterFrequency;
        GSProtocol::detail::setCounterSource(&fakeCounter);
        ASSERT_TRUE(GSProtocol::initServerTime());
    }
    void TearDown() override { GSProtocol::detail::resetServerTime(); }
};

TEST_F(ServerTimeTest, CountsFromInitBeforeAnyAnswer) {
    EXPECT_EQ(GSProtocol::getServerTimeLastUpdate(), 0);
    EXPECT_EQ(GSProtocol::getServerTimeCurrent(), 0);
    advance(3.5);
    EXPECT_EQ(GSProtocol::getServerTimeCurrent(), 3);
    EXPECT_EQ(GSProtocol::getServerTimeLastUpdate(), 0);
}

TEST_F(ServerTimeTest, AnswerSetsClockWithWholeFirstByteSeconds) {
    GSProtocol::updateFromResponse(timeAnswer(1000000), 1.9);
    EXPECT_EQ(GSProtocol::getServerTimeLastUpdate(), 1000001);
    EXPECT_EQ(GSProtocol::getServerTimeCurrent(), 1000001);
    advance(2.5);
    EXPECT_EQ(GSProtocol::getServerTimeCurrent(), 1000003);
}

TEST_F(ServerTimeTest, OlderOrEqualAnswerLeavesClockUntouched) {
    GSProtocol::updateFromResponse(timeAnswer(5000), 0);
    advance(10);
    GSProtocol::updateFromResponse(timeAnswer(5000), 0.5);
    GSProtocol::updateFromResponse(timeAnswer(4000), 0);
    EXPECT_EQ(GSProtocol::getServerTimeLastUpdate(), 5000);
    EXPECT_EQ(GSProtocol::getServerTimeCurrent(), 5010);
}

TEST_F(ServerTimeTest, NeverRunsBackwards) {
    GSProtocol::updateFromResponse(timeAnswer(1000), 0);
    advance(100);
    EXPECT_EQ(GSProtocol::getServerTimeCurrent(), 1100);
    // A newer answer below the running estimate: the clock holds until it catches up.
    GSProtocol::updateFromResponse(timeAnswer(1050), 0);
    EXPECT_EQ(GSProtocol::getServerTimeLastUpdate(), 1050);
    EXPECT_EQ(GSProtocol::getServerTimeCurrent(), 1100);
    EXPECT_EQ(GSProtocol::getServerTimeCurrent(), 1100);
    advance(10);
    EXPECT_EQ(GSProtocol::getServerTimeCurrent(), 1110);
}

TEST_F(ServerTimeTest, CounterGoingBackIsIgnored) {
    GSProtocol::updateFromResponse(timeAnswer(2000), 0);
    advance(5);
    EXPECT_EQ(GSProtocol::getServerTimeCurrent(), 2005);
    test::LogCapture log;
    advance(-3);
    EXPECT_EQ(GSProtocol::getServerTimeCurrent(), 2005);
    EXPECT_TRUE(log.contains("Server time from last update is negative -3! Ignore it..."));
    advance(1);
    EXPECT_EQ(GSProtocol::getServerTimeCurrent(), 2006);
}

TEST_F(ServerTimeTest, ClockPast2038) {
    const uint32_t times[] = {2147483647u, 2147483648u, 3000000000u, 4294967295u};
    for (uint32_t t : times) {
        SCOPED_TRACE(t);
        GSProtocol::updateFromResponse(timeAnswer(t), 0);
        EXPECT_EQ(GSProtocol::getServerTimeLastUpdate(), int64_t(t));
        EXPECT_EQ(GSProtocol::getServerTimeCurrent(), int64_t(t));
    }
}

TEST_F(ServerTimeTest, InitResetsClockButKeepsLastResult) {
    GSProtocol::updateFromResponse(timeAnswer(9000), 0);
    EXPECT_EQ(GSProtocol::getServerTimeCurrent(), 9000);
    ASSERT_TRUE(GSProtocol::initServerTime());
    EXPECT_EQ(GSProtocol::getServerTimeLastUpdate(), 0);
    EXPECT_EQ(GSProtocol::getServerTimeCurrent(), 9000);
}

TEST_F(ServerTimeTest, PerAnswerValuesAreKeptWhenPresent) {
    gs_protocol::Response response;
    response.set_server_info(std::string(100, 'i'));
    response.set_debug(true);
    response.set_server_tag(std::string(40, 't'));
    GSProtocol::updateFromResponse(response, 0);
    EXPECT_EQ(std::string(GSProtocol::getServerInfo()), std::string(63, 'i'));
    EXPECT_TRUE(GSProtocol::isDebug());
    EXPECT_EQ(std::string(GSProtocol::getServerTag()), std::string(31, 't'));
    EXPECT_EQ(GSProtocol::getServerTimeLastUpdate(), 0);

    // Absent fields leave the stored values alone.
    GSProtocol::updateFromResponse(timeAnswer(10), 0);
    EXPECT_TRUE(GSProtocol::isDebug());
    EXPECT_EQ(std::string(GSProtocol::getServerTag()), std::string(31, 't'));

    gs_protocol::Response off;
    off.set_debug(false);
    off.set_server_info("s");
    GSProtocol::updateFromResponse(off, 0);
    EXPECT_FALSE(GSProtocol::isDebug());
    EXPECT_STREQ(GSProtocol::getServerInfo(), "s");
}

} // namespace

} // namespace gsprotocol_server_time_test
