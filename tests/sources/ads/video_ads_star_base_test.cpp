// The video-ad module on a star base: the reward of a finished video reaches the base's
// building, star port or tech centre; the base's mode, rank and banner flag decide what is offered.
#include "native/common/video_ads_service.h"
#include "sources/ads/video_ads.h"
#include "sources/gameapi/profile/profile.h"
#include "tests/sources/ads/ad_placements.h"
#include "tests/support/fake_store.h"
#include "tests/support/speed_up_kinds.h"
#include "tests/support/star_base_support.h"

namespace video_ads_star_base_test {

using gameAPI::Building;
using gameAPI::StarBase;
using test::ProfileBuilder;
namespace pd = game_logic::profile_data;

// Drives the video-ad module through its script functions against a fake ad network and checks
// what reaches the star base, the scripts and the server actions. The usual order is to make a
// base current, preload, show a video and then pump the network, which delivers the result held in
// nextResult. Rewards are read back from the speed-up log, the script tables and the base's watch
// count. That log and the script tables outlive a single table row, so loops that compare them
// clear them or start from a new base.
class VideoAdsStarBaseTest : public test::StarBaseFixture {
protected:
    void SetUp() override {
        StarBaseFixture::SetUp();
        test::registerSpeedUpKinds(true);
        platform::initVideoAds();
        video_ads::init();
        video_ads::setVideoAdsLeft(-1);
        video_ads::setEnabled(true);
        // The metatable answers any missing callback name with a function that appends the name
        // and its argument to gui, so a call with 900 leaves an entry such as
        // 'onSpeedUpUpgradeForVideoAd 900'.
        ASSERT_TRUE(run("gui = {}\n"
                        "GUICallbackCenter = setmetatable({}, {__index = function(t, name)\n"
                        "  return function(seconds) table.insert(gui, name .. ' ' .. seconds) end\n"
                        "end})"));
        test::setPlacements({{"buildings", {{"Unity", "b", false}}},
                             {"units", {{"AdMob", "u", false}}},
                             {"techs", {{"Facebook", "t", false}}}});
        // Each pair is a network number and a placement id, and must match the placements above:
        // Unity is 0, AdMob 1 and Facebook 3. A placement without its pair here is not set up to
        // fill.
        ads.fillable = {{0, "b"}, {1, "u"}, {3, "t"}};
    }
    void TearDown() override {
        // The base goes first, while the module and the platform layer are still up; the rest is
        // undone before the parent fixture's own teardown.
        mBase.reset();
        video_ads::shutdown();
        platform::shutdownVideoAds();
        test::registerSpeedUpKinds(false);
        StarBaseFixture::TearDown();
    }
    StarBase* current(const pd::ProfileData& profile) {
        StarBase* base = make(profile);
        gameAPI::profile::setStarBase(base);
        return base;
    }
    // The ids are the ones the show calls pass: wall 2 for the upgrade, star port 5 for units,
    // tech centre 7 for techs.
    StarBase* ownBase() {
        return current(ProfileBuilder(pd::MODE_OWN)
                           .building(2, Building::btWall)
                           .building(5, Building::btStarPort)
                           .building(7, Building::btTechCenter)
                           .build());
    }
    // The event starts the module's loading and the pump lets the fake network answer. A base must
    // already be current, because its mode decides whether anything is loaded.
    void preload() {
        event::send(EVENT_GAME_START_LISTEN_INPUT, nullptr);
        ads.pump();
    }
    // Joins the logged calls with semicolons, as in 'upgrade 2 900;units 5 900'; an empty string
    // means no speed-up was granted.
    std::string speedUps() const {
        std::string text;
        for (const std::string& call : test::SpeedUpLog::calls)
            text += (text.empty() ? "" : ";") + call;
        return text;
    }

    test::FakeAds ads;
};

TEST_F(VideoAdsStarBaseTest, AFinishedVideoSpeedsUpItsTarget) {
    // Results 1 and 2 both earn the reward, while 0 and -1 earn nothing and leave the watch count
    // at 0.
    const struct {
        const char* show;
        const char* kind;
        int result;
        const char* speedUp;
        const char* script;
        const char* label;
        int watched;
    } cases[] = {
        {"video_ads_showVideoAdForBuildingUpgradeSpeedUp(2)", "buildings", 1, "upgrade 2 900",
         "onSpeedUpUpgradeForVideoAd 900", "building_acceleration", 1},
        {"video_ads_showVideoAdForUnitsProductionSpeedUp(5)", "units", 1, "units 5 900",
         "onSpeedUpUnitProductionForVideoAd 900", "troop_acceleration", 1},
        {"video_ads_showVideoAdForTechsProductionSpeedUp(7)", "techs", 2, "techs 7 900",
         "onSpeedUpTechProductionForVideoAd 900", "technology_acceleration", 1},
        {"video_ads_showVideoAdForBuildingUpgradeSpeedUp(2)", "buildings", 0, "", "", "building_acceleration",
         0},
        {"video_ads_showVideoAdForBuildingUpgradeSpeedUp(2)", "buildings", -1, "", "",
         "building_acceleration", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.show) + " result " + std::to_string(c.result));
        // A new base for each row starts the watch count again, which is why the third row expects
        // 1 and not 3.
        StarBase* base = ownBase();
        test::SpeedUpLog::calls.clear();
        run("gui = {}");
        preload();
        ads.nextResult = c.result; // what the network reports at the end of the video
        // eval hands back the script value as text, hence the comparison with a string.
        EXPECT_EQ(eval(std::string("video_ads_hasVideoAd('") + c.kind + "')"), "true");
        EXPECT_EQ(eval(c.show), "true");
        EXPECT_EQ(actions(), std::string("start_watch_video(label=") + c.label + ")");
        // Sent at once: nothing is left pending.
        EXPECT_EQ(gameAPI::protocol::getPendingActions().values_size(), 0);
        // The show call alone grants nothing; the speed-up waits for the network's result.
        EXPECT_EQ(speedUps(), "");
        ads.pump(); // the network plays the video to its end
        EXPECT_EQ(speedUps(), c.speedUp);
        EXPECT_EQ(eval("table.concat(gui, ';')"), c.script);
        // Reading the actions does not consume them, so the start action is still listed ahead of
        // the finish.
        EXPECT_EQ(actions(), std::string("start_watch_video(label=") + c.label +
                                 ");finish_watch_video(label=" + c.label + ")");
        EXPECT_EQ(base->getVideoWatchCount(), c.watched);
        // numAdKinds stands for no pending kind, and it must be restored after unrewarded results
        // too.
        EXPECT_EQ(video_ads::getPendingKind(), video_ads::numAdKinds);
        EXPECT_FALSE(video_ads::isShowingVideoAd());
    }
}

// A network that plays the video to its end before its show call returns.
int gShownAtOnce = 0;
// Because onDone runs inside the show call, the module has to record its pending reward before
// calling the network. Recorded afterwards, it would be missing when the result arrives and left
// over for the next video.
bool finishAtOnce(int, int service, const char*, platform::VideoAdShowCallback onDone) {
    ++gShownAtOnce;
    onDone(service, 1);
    return true;
}

TEST_F(VideoAdsStarBaseTest, AVideoThatEndsBeforeItsShowReturnsStillRewards) {
    test::setPlacements({{"buildings", {{"Unity", "b", false}}},
                         {"units", {{"AdMob", "u", false}}},
                         {"techs", {{"Facebook", "t", false}}},
                         {"fortune", {{"Unity", "f", false}}}});
    ads.fillable = {{0, "b"}, {1, "u"}, {3, "t"}, {0, "f"}};
    // The speed-up rows expect no script call here because their callbacks go to the gui table,
    // which this test does not read. The wheel has an empty label, so its actions read
    // 'start_watch_video(label=);finish_watch_video(label=)'.
    const struct {
        const char* show;
        const char* speedUp;
        const char* script;
        const char* label;
    } cases[] = {
        {"video_ads_showVideoAdForBuildingUpgradeSpeedUp(2)", "upgrade 2 900", "", "building_acceleration"},
        {"video_ads_showVideoAdForUnitsProductionSpeedUp(5)", "units 5 900", "", "troop_acceleration"},
        {"video_ads_showVideoAdForTechsProductionSpeedUp(7)", "techs 7 900", "", "technology_acceleration"},
        {"video_ads_showVideoAdForLuckyWheel()", "", "onVideoForLuckyWheelCallback 1", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.show);
        ownBase();
        preload();
        test::SpeedUpLog::calls.clear();
        clearCalls();
        gShownAtOnce = 0;
        // Only the show step is replaced; loading still goes through the fake network, and the
        // result needs no pump.
        platform::setShowVideoAdCallback(&finishAtOnce);
        EXPECT_EQ(eval(c.show), "true");
        EXPECT_EQ(gShownAtOnce, 1);
        EXPECT_EQ(speedUps(), c.speedUp);
        EXPECT_EQ(calls(), c.script);
        EXPECT_EQ(actions(), std::string("start_watch_video(label=") + c.label +
                                 ");finish_watch_video(label=" + c.label + ")");
        // Nothing is left pending for the next video to grant.
        EXPECT_EQ(video_ads::getPendingKind(), video_ads::numAdKinds);
        EXPECT_FALSE(video_ads::isShowingVideoAd());
    }
}

// The scripts told of a reward start the next video: it keeps its own pending reward and earns it.
TEST_F(VideoAdsStarBaseTest, AVideoStartedByTheRewardsHandlerKeepsItsReward) {
    StarBase* base = ownBase();
    preload();
    test::SpeedUpLog::calls.clear();
    ads.nextResult = 1;
    // A field assigned directly takes precedence over the metatable's fallback, so just this
    // callback changes. nextShown is a global so that eval can read it later.
    ASSERT_TRUE(run("GUICallbackCenter.onSpeedUpUpgradeForVideoAd = function(...)\n"
                    "  table.insert(gui, 'upgrade')\n"
                    "  nextShown = video_ads_showVideoAdForUnitsProductionSpeedUp(5)\n"
                    "end"));
    EXPECT_EQ(eval("video_ads_showVideoAdForBuildingUpgradeSpeedUp(2)"), "true");
    ads.pump(); // the first video ends; its handler starts the second
    EXPECT_EQ(eval("nextShown"), "true");
    EXPECT_EQ(speedUps(), "upgrade 2 900");
    // The second video sets its pending kind while the first result is still being handled.
    // Clearing the pending kind after the scripts are told would wipe akUnits and lose the second
    // reward.
    EXPECT_EQ(video_ads::getPendingKind(), video_ads::akUnits);
    EXPECT_TRUE(video_ads::isShowingVideoAd());
    ads.pump(); // the second video ends
    EXPECT_EQ(speedUps(), "upgrade 2 900;units 5 900");
    EXPECT_EQ(base->getVideoWatchCount(), 2);
    EXPECT_EQ(video_ads::getPendingKind(), video_ads::numAdKinds);
    EXPECT_FALSE(video_ads::isShowingVideoAd());
}

TEST_F(VideoAdsStarBaseTest, OnlyTheOwnBaseOffersAndPreloadsVideos) {
    current(ProfileBuilder(pd::MODE_GUEST).modeRecords().build());
    preload();
    EXPECT_TRUE(ads.loads.empty());
    EXPECT_EQ(eval("video_ads_hasVideoAd('buildings')"), "false");

    ownBase();
    preload();
    // One load for each of the three placements made in SetUp.
    EXPECT_EQ(ads.loads.size(), 3u);
    EXPECT_EQ(eval("video_ads_hasVideoAd('buildings')"), "true");
    // The videos loaded for the own base are still there, yet the offer is refused: the mode is
    // checked when the script asks, not just when loading.
    current(ProfileBuilder(pd::MODE_ATTACK).modeRecords().build());
    EXPECT_EQ(eval("video_ads_hasVideoAd('buildings')"), "false");
}

TEST_F(VideoAdsStarBaseTest, AVideoForAnotherBaseGrantsNothing) {
    ownBase();
    preload();
    EXPECT_EQ(eval("video_ads_showVideoAdForBuildingUpgradeSpeedUp(2)"), "true");
    // The guest base also has a building 2, so finding the target by id alone would speed up the
    // wrong base. The pending reward is dropped, not kept for a return to the own base.
    current(ProfileBuilder(pd::MODE_GUEST).modeRecords().building(2, Building::btWall).build());
    ads.pump();
    EXPECT_EQ(speedUps(), "");
    EXPECT_EQ(video_ads::getPendingKind(), video_ads::numAdKinds);
}

TEST_F(VideoAdsStarBaseTest, RankChecksAndTheBannerFlag) {
    EXPECT_EQ(eval("video_ads_isVideoAdForSpeedupAvailable()"), "false"); // no base
    EXPECT_EQ(eval("video_ads_isVideoAdForCrystalsAvailable()"), "false");
    // An own base gets speed-up videos from rank 5, since 4 is refused, and has crystal videos at
    // 10 but not at 5. An event base gets speed-ups at rank 1. The event row must stay last,
    // because the check after the loop uses the base it leaves current.
    const struct {
        pd::ModeType mode;
        uint32_t rank;
        const char* speedUp;
        const char* crystals;
    } cases[] = {
        {pd::MODE_OWN, 4, "false", "false"},
        {pd::MODE_OWN, 5, "true", "false"},
        {pd::MODE_OWN, 10, "true", "true"},
        {pd::MODE_OWN_EVENT, 1, "true", "false"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rank);
        current(ProfileBuilder(c.mode).exp(0, c.rank).build());
        EXPECT_EQ(eval("video_ads_isVideoAdForSpeedupAvailable()"), c.speedUp);
        EXPECT_EQ(eval("video_ads_isVideoAdForCrystalsAvailable()"), c.crystals);
    }
    video_ads::setEnabled(false); // the event base's rank 1 holds only while ads are enabled
    EXPECT_EQ(eval("video_ads_isVideoAdForSpeedupAvailable()"), "false");

    // With the minimum lowered to 2, an own base of rank 2 qualifies even though ads are still
    // disabled from the step above; that switch affects the event base's exception, not the
    // ordinary rank check.
    install(config::getIndexByName("ad")).addInt("videoAdSpeedupMinrank", 2);
    current(ProfileBuilder(pd::MODE_OWN).exp(0, 2).build());
    EXPECT_EQ(eval("video_ads_isVideoAdForSpeedupAvailable()"), "true");

    EXPECT_EQ(eval("video_ads_videoAdState()"), "0");
    ProfileBuilder banner(pd::MODE_OWN);
    banner.edit().set_video_ads_off(true);
    current(banner.build());
    EXPECT_EQ(eval("video_ads_videoAdState()"), "1");
}

TEST_F(VideoAdsStarBaseTest, TheLuckyWheelHearsEveryResultAndAForcedOneMarksTheNextRequest) {
    test::setPlacements({{"fortune", {{"Unity", "f", false}}}, {"fortune_force", {{"Unity", "ff", false}}}});
    ads.fillable = {{0, "f"}, {0, "ff"}};
    // Results 2 and 0 are passed on to the wheel's callback unchanged, while -1 produces no call.
    // Only the forced variant sets the after-video mark.
    const struct {
        const char* show;
        int result;
        const char* calls;
        bool afterVideoAd;
    } cases[] = {
        {"video_ads_showVideoAdForLuckyWheel()", 2, "onVideoForLuckyWheelCallback 2", false},
        {"video_ads_showVideoAdForLuckyWheel()", 0, "onVideoForLuckyWheelCallback 0", false},
        {"video_ads_showVideoAdForLuckyWheel()", -1, "", false},
        {"video_ads_showVideoAdForLuckyWheelForce()", 1, "onVideoForLuckyWheelCallback 1", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.show) + " " + std::to_string(c.result));
        ownBase();
        preload();
        // Availability changes are recorded among the same calls, so the list is emptied after
        // preloading.
        clearCalls();
        ads.nextResult = c.result;
        EXPECT_EQ(eval(c.show), "true");
        ads.pump();
        EXPECT_EQ(calls(), c.calls);
        EXPECT_EQ(gameAPI::profile::isAfterVideoAd(), c.afterVideoAd);
        EXPECT_EQ(speedUps(), "");
        gameAPI::profile::requestStarBaseImpl("", "", nullptr); // uses the option up, refused
        // Even a refused request clears the mark, so one forced video marks a single request.
        EXPECT_FALSE(gameAPI::profile::isAfterVideoAd());
        takeAsserts();
    }
}

TEST_F(VideoAdsStarBaseTest, AvailabilityChangesReachTheScripts) {
    platform::onVideoAdAvailability(2, "t", true); // no base: nobody to tell
    ownBase();
    clearCalls();
    platform::onVideoAdAvailability(3, "t", true);
    platform::onVideoAdAvailability(1, "u", false);
    // The scripts receive the network number alone: a placement becoming available and one
    // becoming unavailable give calls of the same form.
    EXPECT_EQ(calls(), "onVideoAdAvailabilityChange 3;onVideoAdAvailabilityChange 1");
}

} // namespace video_ads_star_base_test
