#include "sources/gameapi/services/coupons.h"

#include "native/network/gsprotocol/gsprotocol.h"
#include "sources/gameapi/profile/profile.h"
#include "tests/sources/gameapi/services/service_fixture.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

namespace coupons_test {

namespace coupons = gameAPI::coupons;
constexpr const char* kPath = "/proto_gs_api/star_base/owner/apply_coupon";

class CouponsTest : public test::ServiceFixture {
protected:
    void SetUp() override {
        ServiceFixture::SetUp();
        coupons::init();
    }
    void TearDown() override {
        coupons::shutdown();
        ServiceFixture::TearDown();
    }
    bool waitForAnswer() {
        return pumpUntil([] { return !coupons::isRequestActive(); });
    }
};

TEST_F(CouponsTest, AnswersCreditCrystalsOrNameTheErrorByCode) {
    const struct {
        test::GameAnswer answer;
        int crystalsAdded;
        const char* callback;
    } cases[] = {
        {test::GameAnswer::served(test::plistBytes([](plist::Elem d) { d.addInt("reward_crystals", 50); })),
         50, "onCouponApplyResult 50 "},
        {test::GameAnswer::served(test::plistBytes([](plist::Elem d) { d.addInt("reward_crystals", 0); })), 0,
         "onCouponApplyResult 0 "},
        {test::GameAnswer::served(), 0, "onCouponApplyResult 0 "},
        {test::GameAnswer::refused(30001, "WRONG", "wrong"), 0, "onCouponApplyResult 0 wrong_key"},
        {test::GameAnswer::refused(30002, "NOT_FOUND", "nf"), 0, "onCouponApplyResult 0 key_not_found"},
        {test::GameAnswer::refused(30003, "APPLIED", "used"), 0,
         "onCouponApplyResult 0 coupon_already_applied"},
        {test::GameAnswer::refused(500, "OTHER", "other"), 0, "onCouponApplyResult 0 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.callback);
        gameAPI::StarBase* base = ownBase();
        const int before = base->getCrystals();
        gameServer().setHandler(kPath, [answer = c.answer](const test::GameRequest&) { return answer; });
        ASSERT_TRUE(coupons::useKey("CODE-1"));
        ASSERT_TRUE(waitForAnswer());
        EXPECT_EQ(base->getCrystals() - before, c.crystalsAdded);
        const std::string calls = this->calls();
        EXPECT_NE(calls.find(c.callback), std::string::npos) << calls;
        EXPECT_EQ(calls.find("onCouponApplyResult"), calls.rfind("onCouponApplyResult"));
        const auto sent = requestsTo(kPath);
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent.back().param("coupon_code"), "CODE-1");
        clearCalls();
    }
}

TEST_F(CouponsTest, RefusedCallsSendNothing) {
    test::LogCapture log;
    EXPECT_FALSE(coupons::useKey("ANY")); // no base
    ownBase();
    EXPECT_FALSE(coupons::useKey(""));
    EXPECT_FALSE(coupons::useKey(nullptr));
    ASSERT_TRUE(run("assert(coupons_useKey('') == false)")) << mLastError; // the script function
    EXPECT_EQ(log.countOf("Coupon key is invalid!\n"), 3u);
    gameServer().setHandler(kPath,
                            [](const test::GameRequest&) { return test::GameAnswer::served().after(200); });
    ASSERT_TRUE(coupons::useKey("FIRST"));
    EXPECT_FALSE(coupons::useKey("SECOND"));
    EXPECT_TRUE(log.contains("Get coupon request is in progress yet!\n"));
    ASSERT_TRUE(waitForAnswer());
    EXPECT_EQ(requestsTo(kPath).size(), 1u);

    // A guest base: refused without a log.
    make(test::ProfileBuilder(test::pd::MODE_GUEST).modeRecords().build());
    gameAPI::profile::setStarBase(mBase.get());
    log.clear();
    EXPECT_FALSE(coupons::useKey("GUEST"));
    EXPECT_EQ(log.text(), "");
}

// An answer arriving after the base changed mode credits nothing and calls nothing back.
TEST_F(CouponsTest, AnswerAfterAModeChangeIsDropped) {
    ownBase();
    gameServer().setHandler(kPath, [](const test::GameRequest&) {
        return test::GameAnswer::served(
                   test::plistBytes([](plist::Elem d) { d.addInt("reward_crystals", 9); }))
            .after(100);
    });
    ASSERT_TRUE(coupons::useKey("LATE"));
    gameAPI::StarBase* guest = make(test::ProfileBuilder(test::pd::MODE_GUEST).modeRecords().build());
    gameAPI::profile::setStarBase(guest);
    ASSERT_TRUE(waitForAnswer());
    EXPECT_EQ(calls().find("onCouponApplyResult"), std::string::npos);
}

// The pending star-base actions reach the server before the coupon request.
TEST_F(CouponsTest, PendingActionsAreSentFirst) {
    ownBase();
    ASSERT_TRUE(gameAPI::protocol::starBaseAction(gameAPI::protocol::sbaCloseRateWindow));
    ASSERT_TRUE(coupons::useKey("AFTER"));
    ASSERT_TRUE(waitForAnswer());
    const auto all = gameServer().requests();
    ASSERT_GE(all.size(), 2u);
    EXPECT_EQ(all[0].path, "/apply_actions");
    EXPECT_EQ(all[1].path, kPath);
}

// A restart of the game side removes the request queue, and with it an unanswered coupon request
// without an answer: a later request, which may take the ended one's address, is not the coupon's.
TEST_F(CouponsTest, ARequestEndedByARestartIsNotTakenForALaterOne) {
    constexpr const char* kOtherPath = "/proto_gs_api/other";
    const auto rewarded = [](const test::GameRequest&) {
        return test::GameAnswer::served(
            test::plistBytes([](plist::Elem d) { d.addInt("reward_crystals", 40); }));
    };
    gameServer().setHandler(
        kPath, [rewarded](const test::GameRequest& request) { return rewarded(request).after(5000); });
    gameServer().setHandler(kOtherPath, rewarded);
    gameAPI::profile::init();
    ownBase();
    ASSERT_TRUE(coupons::useKey("LOST"));
    ASSERT_TRUE(coupons::isRequestActive());
    gameAPI::profile::setStarBase(nullptr); // the fixture owns the base
    gameAPI::profile::shutdown();
    GSProtocol::update(0.0f); // the removed queue goes, its requests with it
    gameAPI::profile::init();
    gameAPI::StarBase* base = ownBase();
    const int crystals = base->getCrystals();
    GSProtocol::Queue* queue = gameAPI::profile::getGameAPIQueue();
    ASSERT_NE(queue, nullptr);
    ASSERT_NE(GSProtocol::makeRequest(kOtherPath, "", queue), nullptr);
    ASSERT_TRUE(pumpUntil([&] { return GSProtocol::getQueueNumRequests(queue) == 0; }));
    ASSERT_EQ(requestsTo(kOtherPath).size(), 1u);
    EXPECT_EQ(calls().find("onCouponApplyResult"), std::string::npos)
        << "another request's answer was the coupon's";
    EXPECT_EQ(base->getCrystals(), crystals);
    EXPECT_FALSE(coupons::isRequestActive());
    EXPECT_TRUE(coupons::useKey("AGAIN")) << "the ended request still blocks a new one";
}

} // namespace coupons_test
