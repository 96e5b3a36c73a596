// The engine's ad service layer with the fake ad networks: names, loaded lists, showing, the end
// of a video, and attribution data sent to the loopback game server.
#include "native/common/account_new.h"
#include "native/common/video_ads_service.h"
#include "native/media/music/music.h"
#include "tests/native/common/purchase_harness.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

namespace video_ads_service_test {

namespace {

// One call of the listener. Records are kept in call order, so a test can say which report belongs
// to which load by its index.
struct Availability {
    int service;
    bool available;
};
// Global because the listener is a plain function with no context argument to carry a pointer to
// the fixture. SetUp clears it, so the counts in a test start from zero.
std::vector<Availability> gReports;
void listener(int service, bool available) {
    gReports.push_back({service, available});
}

class FinishedRecorder : public event::Listener {
public:
    std::vector<platform::VideoAdFinished> records;
    // The cast holds only because this listener is registered for EVENT_VIDEO_AD_FINISHED alone.
    // The record is copied out, so a test can read it after the event call has returned.
    void onEvent(uint8_t, void* data) override {
        records.push_back(*static_cast<const platform::VideoAdFinished*>(data));
    }
};

class VideoAdsServiceTest : public purchase_test::PurchaseFixture {
protected:
    void SetUp() override {
        PurchaseFixture::SetUp();
        gReports.clear();
        event::registerListener(EVENT_VIDEO_AD_FINISHED, &finished);
        platform::initVideoAds();
        platform::setVideoAdAvailabilityListener(&listener);
    }
    // The recorder is a member of the fixture, so it has to be unregistered before the fixture is
    // destroyed, or the event system would keep a dangling pointer.
    void TearDown() override {
        platform::shutdownVideoAds();
        event::unregisterListener(EVENT_VIDEO_AD_FINISHED, &finished);
        if (accountSet) account_new::_setAuthenticatedID("", false);
        PurchaseFixture::TearDown();
    }
    // Requests the ad and then pumps the fake networks, so their answer has reached the service
    // when this returns and hasVideoAd can be checked at once.
    void load(int service, const char* id) {
        platform::loadVideoAd(service, id);
        ads.pump();
    }

    test::FakeAds ads;
    FinishedRecorder finished;
    // Set by a test that changes the authenticated id, so that TearDown clears it and later tests
    // don't inherit the account.
    bool accountSet = false;
};

TEST_F(VideoAdsServiceTest, NetworkNames) {
    const char* names[] = {"Unity", "AdMob", "Tapligh", "Facebook"};
    // The index is the service number, checked in both directions: 1 gives "AdMob" and "AdMob"
    // gives 1. The bound comes from the service, so a further network needs a further name here,
    // or the loop reads past the array.
    for (int i = 0; i < platform::numAdServices; ++i) {
        EXPECT_STREQ(platform::getAdServiceName(i), names[i]);
        EXPECT_EQ(platform::getAdServiceByName(names[i]), i);
    }
    EXPECT_EQ(platform::getAdServiceName(4), nullptr);
    EXPECT_EQ(platform::getAdServiceName(-1), nullptr);
    // The name lookup is case-sensitive and answers numAdServices for an unknown or null name,
    // while the number lookup answers null.
    EXPECT_EQ(platform::getAdServiceByName("unity"), platform::numAdServices);
    EXPECT_EQ(platform::getAdServiceByName(nullptr), platform::numAdServices);
}

TEST_F(VideoAdsServiceTest, AvailabilityKeepsTheLoadedList) {
    ads.fillable = {{0, "u1"}, {0, "u2"}};
    load(0, "u1");
    load(0, "u2");
    load(1, "a1"); // not fillable
    EXPECT_EQ(ads.loads.size(), 3u);
    EXPECT_TRUE(platform::hasVideoAd(0, "u1"));
    EXPECT_TRUE(platform::hasVideoAd(0, "u2"));
    EXPECT_FALSE(platform::hasVideoAd(1, "a1"));
    // A load that can't be filled is reported too: two available, then one unavailable for service
    // 1.
    ASSERT_EQ(gReports.size(), 3u);
    EXPECT_EQ(gReports[2].service, 1);
    EXPECT_FALSE(gReports[2].available);

    platform::onVideoAdAvailability(0, "u1", true); // listed once only
    EXPECT_EQ(platform::getNumLoadedVideoAds(0), 2);
    platform::onVideoAdAvailability(7, "u1", true); // unknown network: ignored
    // Three reports came from the loads and the fourth from the repeated "u1". A repeat is still
    // passed to the listener though the list doesn't grow; the call for network 7 adds nothing.
    EXPECT_EQ(gReports.size(), 4u);
    platform::onVideoAdAvailability(0, "u1", false);
    EXPECT_FALSE(platform::hasVideoAd(0, "u1"));
    EXPECT_EQ(platform::getNumLoadedVideoAds(0), 1);
}

TEST_F(VideoAdsServiceTest, OnlyALoadedVideoIsPlayedOnce) {
    // Nothing was loaded, so the request must stop in the service: the platform sees no show, and
    // no end of a video is announced.
    platform::showVideoAd(2, "t1", 1);
    ads.pump();
    EXPECT_TRUE(ads.shows.empty());
    EXPECT_TRUE(finished.records.empty());

    ads.fillable = {{2, "t1"}};
    // The result the fake gives when the video ends; it has to arrive unchanged in the finished
    // record below.
    ads.nextResult = 1;
    load(2, "t1");
    EXPECT_FALSE(music::isPaused());
    platform::showVideoAd(2, "t1", 1);
    EXPECT_TRUE(music::isPaused()); // silent while the ad plays
    ASSERT_EQ(ads.shows.size(), 1u);
    EXPECT_EQ(ads.shows[0].adType, 1);
    EXPECT_EQ(ads.shows[0].service, 2);
    EXPECT_EQ(ads.shows[0].id, "t1");
    EXPECT_FALSE(platform::hasVideoAd(2, "t1")); // must be loaded again
    EXPECT_TRUE(finished.records.empty());       // the end comes on a later frame
    ads.pump();
    EXPECT_FALSE(music::isPaused());
    ASSERT_EQ(finished.records.size(), 1u);
    EXPECT_EQ(finished.records[0].service, 2);
    EXPECT_EQ(finished.records[0].result, 1);

    // A network number out of range still raises the event, but with service -1. If no event came,
    // back() would be the earlier record with service 2 and the check would fail.
    platform::onVideoAdFinished(9, 0);
    EXPECT_EQ(finished.records.back().service, -1);
}

TEST_F(VideoAdsServiceTest, APlatformRefusalResumesTheMusic) {
    ads.fillable = {{1, "a1"}};
    // The fake still records the show request but refuses it, so the shows list has one entry
    // although no video plays.
    ads.acceptShow = false;
    load(1, "a1");
    test::LogCapture log;
    platform::showVideoAd(1, "a1", 1);
    ASSERT_EQ(ads.shows.size(), 1u);
    EXPECT_FALSE(music::isPaused());
    EXPECT_TRUE(log.contains("Couldn't show the AdMob video 'a1'"));
    EXPECT_FALSE(platform::hasVideoAd(1, "a1")); // dropped as a played one is
    // A refused show has no end to announce, even on a later frame.
    ads.pump();
    EXPECT_TRUE(finished.records.empty());
}

TEST_F(VideoAdsServiceTest, AttributionIsSentOnceTheAccountIsKnown) {
    startServer();
    // Set before the id is touched, so the cleanup in TearDown happens even when an assertion ends
    // the test early.
    accountSet = true;
    // Stops the service SetUp started, so that the count below covers only what happens from the
    // second initVideoAds on.
    platform::shutdownVideoAds();
    account_new::_setAuthenticatedID("", false); // no account id yet (other tests may have set one)
    ads.attributionRequests = 0;
    platform::initVideoAds();
    EXPECT_FALSE(platform::requestAttribution());
    EXPECT_EQ(ads.attributionRequests, 0);
    // Setting the id is enough to start the request the service had to turn down above; the test
    // doesn't ask again before checking the count.
    account_new::_setAuthenticatedID("acc-1", false); // announces the id
    EXPECT_EQ(ads.attributionRequests, 1);
    EXPECT_TRUE(platform::requestAttribution());
    EXPECT_EQ(ads.attributionRequests, 1); // once per run
    ads.pump();
    // The data travels over the loopback connection, so its arrival is waited for before the last
    // request is read.
    ASSERT_TRUE(pumpUntil([&] { return server->requestCount() >= 1; }));
    const test::GameRequest request = server->lastRequest();
    EXPECT_EQ(request.path, "/proto_gs_api/kochava/set_player_attribution");
    EXPECT_EQ(request.param("serialised_json_data"), ads.attributionJson);
}

TEST_F(VideoAdsServiceTest, WithoutHooksNothingLoads) {
    // Drops the platform hooks, so loading and showing have nothing to call. Both must return
    // quietly, without listing an ad or raising a finished event.
    platform::reset();
    platform::loadVideoAd(0, "u1");
    platform::showVideoAd(0, "u1", 1);
    EXPECT_FALSE(platform::hasVideoAd(0, "u1"));
    EXPECT_TRUE(finished.records.empty());
}

} // namespace

} // namespace video_ads_service_test
