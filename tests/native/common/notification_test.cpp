#include "native/common/notification.h"

#include "native/resources/localization.h"
#include "tests/native/common/account_harness.h"
#include "tests/support/assert_capture.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace notification_test {

namespace {

using account_test::events;
using account_test::game;
using notification::Notification;

std::vector<std::pair<uint32_t, uint32_t>> entries() {
    std::vector<std::pair<uint32_t, uint32_t>> out;
    for (uint32_t i = 0; i < notification::getNumNotifications(); ++i)
        out.emplace_back(notification::getNotification(i).msgStartPos,
                         notification::getNotification(i).msgLen);
    return out;
}

std::string textAt(uint32_t index) {
    return Notification::messagesBuffer + notification::getNotification(index).msgStartPos;
}

class NotificationTest : public account_test::ServicesFixture {
protected:
    void SetUp() override {
        ServicesFixture::SetUp();
        event::send(116, nullptr); // the client info takes the device id as the account
        localization::init();
        notification::init();
    }
    void TearDown() override {
        notification::shutdown();
        localization::shutdown();
        ServicesFixture::TearDown();
    }
    // Config checks that emptying the queue started.
    size_t configChecks() const {
        size_t n = 0;
        for (const test::GameRequest& r : game().requests())
            if (r.path == "/proto_gs_api/configs/check_updates") ++n;
        return n;
    }
};

TEST_F(NotificationTest, TextsArePackedOnFourByteBoundariesAndPoppingKeepsTheRoom) {
    fake->deliverNotificationText("hello");
    fake->deliverNotificationText("abc");
    EXPECT_EQ(entries(), (std::vector<std::pair<uint32_t, uint32_t>>{{0, 6}, {8, 4}}));
    EXPECT_STREQ(notification::getPendingPushId(), "hello");

    EXPECT_TRUE(notification::popNotification());
    // The remaining entry moves to the front with its padding, so no room is lost.
    EXPECT_EQ(entries(), (std::vector<std::pair<uint32_t, uint32_t>>{{0, 4}}));
    EXPECT_EQ(textAt(0), "abc");
    EXPECT_STREQ(notification::getPendingPushId(), "abc");
}

TEST_F(NotificationTest, RepeatedAddAndPopNeverDriftsTowardTheEnd) {
    fake->deliverNotificationText("first");
    for (int i = 0; i < 200; ++i) {
        fake->deliverNotificationText(std::string(1 + i % 7, char('a' + i % 26)).c_str());
        ASSERT_TRUE(notification::popNotification());
        ASSERT_EQ(notification::getNotification(0).msgStartPos, 0u) << i;
    }
    // A text that needs almost the whole buffer still fits behind the one queued entry.
    const uint32_t room = 2047 - ((notification::getNotification(0).msgLen + 3) & ~3u) - 1;
    fake->deliverNotificationText(std::string(room, 'x').c_str());
    EXPECT_EQ(notification::getNumNotifications(), 2u);
}

TEST_F(NotificationTest, AFifthTextDropsTheOldestFirst) {
    for (const char* text : {"one", "two", "three", "four", "five"})
        fake->deliverNotificationText(text);
    ASSERT_EQ(notification::getNumNotifications(), 4u);
    EXPECT_EQ(textAt(0), "two");
    EXPECT_EQ(textAt(3), "five");
    EXPECT_EQ(notification::getNotification(0).msgStartPos, 0u);
}

TEST_F(NotificationTest, BufferLimits) {
    struct Case {
        size_t length;
        bool stored;
    };
    for (const Case& c : {Case{2046, true}, Case{2047, false}, Case{5000, false}}) {
        SCOPED_TRACE(c.length);
        test::AssertCapture asserts;
        notification::init();
        fake->deliverNotificationText(std::string(c.length, 'n').c_str());
        EXPECT_EQ(notification::getNumNotifications(), c.stored ? 1u : 0u);
        EXPECT_EQ(asserts.has("Fail to fill notification buffer!"), !c.stored);
        if (c.stored) {
            EXPECT_EQ(entries().front(), (std::pair<uint32_t, uint32_t>{0, uint32_t(c.length + 1)}));
        }
    }
}

TEST_F(NotificationTest, AFullQueueKeepsItsEntriesWhenTheNewTextCannotFit) {
    for (const char* text : {"aa", "bb", "cc", "dd"})
        fake->deliverNotificationText(text);
    const auto before = entries();
    test::AssertCapture asserts;
    // Even with the oldest dropped there is no room for this one: nothing may be lost for it.
    fake->deliverNotificationText(std::string(2040, 'z').c_str());
    EXPECT_TRUE(asserts.has("Fail to fill notification buffer!"));
    EXPECT_EQ(entries(), before);
    EXPECT_EQ(textAt(0), "aa");
    EXPECT_EQ(configChecks(), 0u);

    // A text that fits once the oldest is gone replaces it.
    fake->deliverNotificationText(std::string(2030, 'y').c_str());
    ASSERT_EQ(notification::getNumNotifications(), 4u);
    EXPECT_EQ(textAt(0), "bb");
    EXPECT_EQ(textAt(3), std::string(2030, 'y'));
}

TEST_F(NotificationTest, PoppingTheLastEntryStartsOneConfigCheck) {
    EXPECT_FALSE(notification::popNotification());
    fake->deliverNotificationText("a");
    fake->deliverNotificationText("b");
    EXPECT_TRUE(notification::popNotification());
    EXPECT_FALSE(notification::popNotification());
    EXPECT_EQ(notification::getPendingPushId(), nullptr);
    ASSERT_TRUE(pumpRequests(1));
    EXPECT_EQ(configChecks(), 1u);
}

TEST_F(NotificationTest, PlatformEventValueIsForwarded) {
    platform::onNotificationEvent(42);
    EXPECT_EQ(events().of(notification::kNotificationEvent), std::vector<int>{42});
    notification::shutdown();
    platform::onNotificationEvent(7);
    fake->deliverNotificationText("after shutdown");
    EXPECT_EQ(events().of(notification::kNotificationEvent), std::vector<int>{42});
    EXPECT_EQ(notification::getNumNotifications(), 0u);
}

TEST_F(NotificationTest, PushRegistrationRequests) {
    struct Case {
        const char* name;
        bool success;
        const char* text;
        bool withTimeZone;
        const char* path;
        std::vector<std::pair<std::string, std::string>> params;
    };
    const Case cases[] = {
        {"token",
         true,
         "tok-123",
         false,
         "/proto_gs_api/push_notifications/register",
         {{"bundle_id", "com.kiv.game"}, {"token", "tok-123"}, {"language", "english"}}},
        {"token with time zone",
         true,
         "tok-9",
         true,
         "/proto_gs_api/push_notifications/register",
         {{"bundle_id", "com.kiv.game"}, {"token", "tok-9"}, {"language", "english"}, {"timezone", "+3"}}},
        {"error",
         false,
         "no service",
         true,
         "/proto_gs_api/push_notifications/register_failed",
         {{"bundle_id", "com.kiv.game"}, {"error", "no service"}}},
    };
    ASSERT_TRUE(localization::setLanguage(localization::getLanguageByName("english"), false));
    fake->platformParams[6] = "com.kiv.game";
    size_t seen = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.withTimeZone) {
            fake->platformParams[4] = "+3";
        } else {
            fake->platformParams.erase(4);
        }
        fake->pushSuccess = c.success;
        fake->pushText = c.text;
        test::LogCapture log;
        ASSERT_TRUE(notification::registerForPushNotifications());
        EXPECT_EQ(game().requestCount(), seen); // the platform answers on a later frame
        ASSERT_TRUE(pumpRequests(++seen));
        const test::GameRequest request = game().lastRequest();
        EXPECT_EQ(request.path, c.path);
        EXPECT_EQ(request.params, c.params);
        EXPECT_TRUE(request.signatureValid);
        if (c.success) {
            EXPECT_FALSE(log.contains(c.text)) << "the device token reached the log";
        }
    }
}

TEST_F(NotificationTest, PushRegistrationWithoutLanguageOrTimeZoneSendsBundleAndToken) {
    // No language has been chosen yet.
    fake->pushText = "tok";
    ASSERT_TRUE(notification::registerForPushNotifications());
    ASSERT_TRUE(pumpRequests(1));
    EXPECT_EQ(game().lastRequest().params,
              (std::vector<std::pair<std::string, std::string>>{{"bundle_id", ""}, {"token", "tok"}}));
}

TEST_F(NotificationTest, PushResultWithoutTextSendsNothing) {
    test::AssertCapture asserts;
    notification::onPushRegisterResult(true, "");
    notification::onPushRegisterResult(false, nullptr);
    EXPECT_EQ(asserts.count(), 2u);
    for (int i = 0; i < 20; ++i)
        vary::update(0.016f);
    EXPECT_EQ(game().requestCount(), 0u);
}

TEST_F(NotificationTest, PushRegistrationWithoutPlatformFails) {
    platform::setRegisterForPushNotificationsCallback(nullptr);
    EXPECT_FALSE(notification::registerForPushNotifications());
}

TEST_F(NotificationTest, LocalNotificationsAreForwardedWhenValid) {
    EXPECT_TRUE(notification::scheduleLocalNotification("title", "body", 60, 2, 1, 0, "extra"));
    ASSERT_EQ(fake->scheduled.size(), 1u);
    const test::FakeServices::Scheduled& s = fake->scheduled[0];
    EXPECT_EQ(s.text1, "title");
    EXPECT_EQ(s.text2, "body");
    EXPECT_EQ(s.value3, 60);
    EXPECT_EQ(s.value4, 2);
    EXPECT_TRUE(s.flag5);
    EXPECT_FALSE(s.flag6);
    EXPECT_EQ(s.extra, "extra");

    test::LogCapture log;
    EXPECT_FALSE(notification::scheduleLocalNotification(nullptr, "body", 1, 0, 0, 0, ""));
    EXPECT_FALSE(notification::scheduleLocalNotification("title", nullptr, 1, 0, 0, 0, ""));
    EXPECT_FALSE(notification::scheduleLocalNotification("title", "body", -1, 0, 0, 0, ""));
    EXPECT_EQ(log.countOf("Fail to schedule local notification, params are invalid!"), 3u);
    EXPECT_EQ(fake->scheduled.size(), 1u);

    EXPECT_TRUE(notification::cancelLocalNotification(5));
    EXPECT_TRUE(notification::cancelAllLocalNotifications());
    EXPECT_EQ(fake->cancelledIds, std::vector<int>{5});
    EXPECT_EQ(fake->cancelledAll, 1);
}

} // namespace

} // namespace notification_test
