// The game's video-ad module and its script functions, with the fake ad networks and placements
// from the game config.
#include "native/common/config.h"
#include "native/common/video_ads_service.h"
#include "native/core/event.h"
#include "native/core/plist/plist.h"
#include "native/core/task.h"
#include "native/math/random.h"
#include "sources/ads/video_ads.h"
#include "tests/native/lua/lua_fixture.h"
#include "tests/sources/ads/ad_placements.h"
#include "tests/support/assert_capture.h"
#include "tests/support/fake_store.h"
#include "tests/sources/gameapi/protocol/profile_records_builders.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/profile/profile.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace video_ads_test {

namespace {

using test::Placements;

// Sets up the ad modules anew for each test on top of the script fixture, with ads enabled. A test
// usually sets the placements and ads.fillable first and then calls preload(), because a unit the
// fake networks cannot fill at that moment does not load.
class VideoAdsTest : public test::LuaFixture {
protected:
    void SetUp() override {
        // The script fixture comes up before everything else and goes down last; TearDown shuts
        // the modules between them down in the reverse of the order used here.
        LuaFixture::SetUp();
        plist::init();
        event::_reset();
        event::init();
        task::init();
        config::init();
        platform::initVideoAds();
        video_ads::init();
        // -1 means no limit: shown videos leave it at -1, while a limit of 0 or more is counted
        // down.
        video_ads::setVideoAdsLeft(-1);
        video_ads::setEnabled(true);
        // A fixed seed makes the random choice among placements repeatable, so the counts in
        // RandomPlacementsShareTheChoice do not vary from run to run.
        math::seedRandom(11);
        createState();
        // Videos are preloaded for the own base.
        game_logic::profile_data::ProfileData profile =
            profile_records::profile(game_logic::profile_data::MODE_OWN);
        // mBase holds the base for the length of the test, while the profile module is handed the
        // bare pointer. The profile record itself is a local of SetUp and is gone once the base
        // has been built.
        mBase = gameAPI::StarBasePtr(new gameAPI::StarBase(&profile));
        gameAPI::profile::setStarBase(mBase.get());
    }
    void TearDown() override {
        // Released before the modules, so whatever its release triggers still finds events, tasks
        // and config running.
        mBase.reset();
        video_ads::shutdown();
        platform::shutdownVideoAds();
        config::shutdown();
        task::shutdown();
        event::_reset();
        LuaFixture::TearDown();
    }

    void setPlacements(const Placements& placements) { test::setPlacements(placements); }
    // Lets every placement load (those the fake networks can fill).
    void preload() {
        // The event makes the module ask the networks for its units; the answers arrive only with
        // pump(), so both steps are needed before an ad counts as loaded.
        event::send(EVENT_GAME_START_LISTEN_INPUT, nullptr);
        ads.pump();
    }

    // fillable lists the pairs of service number and unit id that may load; loads and shows record
    // the requests in order. In these tests Unity is service 0, AdMob 1, Tapligh 2 and Facebook 3.
    test::FakeAds ads;
    gameAPI::StarBasePtr mBase;
};

// Scripts compare these numbers with the result of video_ads_videoAdState(), which is 0 while
// videos are available and 1 once the limit is used up, so renumbering them would change what
// scripts see.
TEST_F(VideoAdsTest, StateConstantsForScripts) {
    EXPECT_EQ(eval("video_ads.vasOk"), "0");
    EXPECT_EQ(eval("video_ads.vasNeedBanner"), "1");
    EXPECT_EQ(eval("video_ads.vasLocked"), "2");
    EXPECT_EQ(eval("video_ads.numVideoAdStates"), "3");
}

TEST_F(VideoAdsTest, KindNamesAndLabels) {
    // Both arrays are indexed by kind, so their order must follow the enum. The two fortune kinds
    // have an empty label, not a null one.
    const char* names[] = {"buildings", "units", "techs", "fortune", "fortune_force"};
    const char* labels[] = {"building_acceleration", "troop_acceleration", "technology_acceleration", "", ""};
    for (int kind = 0; kind < video_ads::numAdKinds; ++kind) {
        EXPECT_STREQ(video_ads::getKindName(kind), names[kind]);
        EXPECT_EQ(video_ads::getKindByName(names[kind]), kind);
        EXPECT_STREQ(video_ads::getKindLabel(kind), labels[kind]);
    }
    test::LogCapture log;
    // The lookup is case-sensitive: "Units" is not "units". A miss returns numAdKinds, the value
    // that stands for no kind, and is logged.
    EXPECT_EQ(video_ads::getKindByName("Units"), video_ads::numAdKinds);
    EXPECT_TRUE(log.contains("Unknown video ad kind 'Units'"));
}

TEST_F(VideoAdsTest, PreloadAsksForEveryKnownPlacementOnce) {
    // Each entry holds the network, the unit id and whether the unit takes part in the random
    // choice. "Bogus" is no known network, so x1 must not show up among the loads.
    setPlacements({{"units", {{"Unity", "u1", false}, {"Bogus", "x1", false}, {"AdMob", "a1", true}}},
                   {"fortune", {{"Facebook", "f1", false}}}});
    ads.fillable = {{0, "u1"}, {3, "f1"}};
    preload();
    EXPECT_EQ(ads.loads, (std::vector<std::pair<int, std::string>>{{0, "u1"}, {1, "a1"}, {3, "f1"}}));
    preload(); // loaded units are not asked again
    // Three requests from the first round plus one from the second: u1 and f1 were filled, so only
    // a1, which was not, is asked for again.
    EXPECT_EQ(ads.loads.size(), 4u);
    EXPECT_EQ(ads.loads.back(), (std::pair<int, std::string>{1, "a1"}));
}

TEST_F(VideoAdsTest, RandomPlacementsShareTheChoice) {
    // u1 is fixed and would win, but it is not fillable. That leaves the choice to the two random
    // units.
    setPlacements({{"units", {{"Unity", "u1", false}, {"AdMob", "a1", true}, {"Facebook", "f1", true}}}});
    ads.fillable = {{1, "a1"}, {3, "f1"}};
    preload();
    std::map<int, int> chosen;
    for (int i = 0; i < 400; ++i) {
        video_ads::AdUnitId id;
        ++chosen[video_ads::selectAdService(video_ads::akUnits, id)];
    }
    EXPECT_EQ(chosen.size(), 2u);
    // An even split of 400 draws gives about 200 each with a standard deviation of 10, so 140
    // leaves a wide margin and still catches a choice that favours one unit.
    EXPECT_GT(chosen[1], 140);
    EXPECT_GT(chosen[3], 140);
}

TEST_F(VideoAdsTest, LoadedFixedPlacementWinsOverRandomOnes) {
    // The fixed unit is listed second on purpose: it must win because it is fixed, not because it
    // comes first.
    setPlacements({{"buildings", {{"AdMob", "a1", true}, {"Tapligh", "t1", false}}}});
    ads.fillable = {{1, "a1"}, {2, "t1"}};
    preload();
    for (int i = 0; i < 20; ++i) {
        video_ads::AdUnitId id;
        EXPECT_EQ(video_ads::selectAdService(video_ads::akBuildings, id), 2);
        EXPECT_STREQ(id.c_str(), "t1");
    }
    video_ads::AdUnitId id;
    // A kind without placements yields numAdServices as the service and leaves the id empty, so
    // callers must check the result before using it as a service.
    EXPECT_EQ(video_ads::selectAdService(video_ads::akTechs, id), platform::numAdServices);
    EXPECT_TRUE(id.empty());
}

TEST_F(VideoAdsTest, ScriptShowsASpeedUpVideoAndItsEndClearsThePending) {
    setPlacements({{"buildings", {{"Unity", "u1", false}}}});
    ads.fillable = {{0, "u1"}};
    EXPECT_EQ(eval("video_ads_hasVideoAd('buildings')"), "false");
    // Nothing has loaded yet, so the call is refused before it reaches a network.
    EXPECT_EQ(eval("video_ads_showVideoAdForBuildingUpgradeSpeedUp(42)"), "false");
    EXPECT_TRUE(ads.shows.empty());

    preload();
    EXPECT_EQ(eval("video_ads_hasVideoAd('buildings')"), "true");
    EXPECT_EQ(eval("video_ads_showVideoAdForBuildingUpgradeSpeedUp(42)"), "true");
    ASSERT_EQ(ads.shows.size(), 1u);
    EXPECT_EQ(ads.shows[0].adType, video_ads::kVideoAdType);
    EXPECT_EQ(ads.shows[0].service, 0);
    EXPECT_EQ(ads.shows[0].id, "u1");
    EXPECT_TRUE(video_ads::isShowingVideoAd());
    EXPECT_EQ(video_ads::getPendingKind(), video_ads::akBuildings);
    EXPECT_EQ(video_ads::getPendingTarget(), 42u);
    EXPECT_EQ(eval("video_ads_hasVideoAd('buildings')"), "false"); // shown once, then dropped

    event::send(EVENT_APP_ACTIVATED, nullptr); // back from the video: the pending kind stays
    EXPECT_FALSE(video_ads::isShowingVideoAd());
    EXPECT_EQ(video_ads::getPendingKind(), video_ads::akBuildings);
    // Only here does the network report the video's end. Returning to the app merely clears the
    // showing flag, because the reward still needs the pending kind and target until that report.
    ads.pump();
    EXPECT_EQ(video_ads::getPendingKind(), video_ads::numAdKinds);
}

// One script call and what it must leave behind. The wheel calls take no argument, so their target
// is 0.
struct ShowCase {
    const char* call;
    int kind;
    unsigned target;
    const char* id;
};

TEST_F(VideoAdsTest, EveryShowFunctionRecordsItsKind) {
    // Each kind gets a unit id of its own, so the id that was shown proves that the function used
    // the placement of its kind.
    setPlacements({{"buildings", {{"Unity", "b", false}}},
                   {"units", {{"Unity", "u", false}}},
                   {"techs", {{"Unity", "t", false}}},
                   {"fortune", {{"Unity", "f", false}}},
                   {"fortune_force", {{"Unity", "ff", false}}}});
    ads.fillable = {{0, "b"}, {0, "u"}, {0, "t"}, {0, "f"}, {0, "ff"}};
    const ShowCase cases[] = {
        {"video_ads_showVideoAdForBuildingUpgradeSpeedUp(7)", video_ads::akBuildings, 7, "b"},
        {"video_ads_showVideoAdForUnitsProductionSpeedUp(8)", video_ads::akUnits, 8, "u"},
        {"video_ads_showVideoAdForTechsProductionSpeedUp(9)", video_ads::akTechs, 9, "t"},
        {"video_ads_showVideoAdForLuckyWheel()", video_ads::akFortune, 0, "f"},
        {"video_ads_showVideoAdForLuckyWheelForce()", video_ads::akFortuneForce, 0, "ff"},
    };
    for (const ShowCase& c : cases) {
        SCOPED_TRACE(c.call);
        preload();
        EXPECT_EQ(eval(c.call), "true");
        EXPECT_EQ(video_ads::getPendingKind(), c.kind);
        EXPECT_EQ(video_ads::getPendingTarget(), c.target);
        EXPECT_EQ(ads.shows.back().id, c.id);
        // Ends the video, so the next call starts with nothing pending.
        ads.pump();
    }
    EXPECT_EQ(ads.shows.size(), 5u);
}

TEST_F(VideoAdsTest, AdsLeftLimitsVideos) {
    setPlacements({{"fortune", {{"Unity", "f1", false}}}});
    ads.fillable = {{0, "f1"}};
    for (int i = 0; i < 3; ++i) { // no limit
        preload();
        EXPECT_EQ(eval("video_ads_showVideoAdForLuckyWheel()"), "true");
        ads.pump();
    }
    EXPECT_EQ(video_ads::getVideoAdsLeft(), -1);
    EXPECT_EQ(eval("video_ads_videoAdState()"), "0");

    video_ads::setVideoAdsLeft(2);
    // Each shown video takes one off the limit, so 2 allows exactly two more.
    for (int i = 0; i < 2; ++i) {
        preload();
        EXPECT_EQ(eval("video_ads_showVideoAdForLuckyWheel()"), "true");
        ads.pump();
    }
    preload();
    // With the limit used up, both the query and the show refuse, and the state turns to
    // vasNeedBanner.
    EXPECT_EQ(eval("video_ads_hasVideoAd('fortune')"), "false");
    EXPECT_EQ(eval("video_ads_showVideoAdForLuckyWheel()"), "false");
    EXPECT_EQ(eval("video_ads_videoAdState()"), "1");
    // Three videos without a limit plus two under it; the refused call added none.
    EXPECT_EQ(ads.shows.size(), 5u);
}

TEST_F(VideoAdsTest, AVideoThatDoesNotStartKeepsTheEarlierPendingReward) {
    setPlacements({{"buildings", {{"Unity", "b", false}}}, {"fortune", {{"Unity", "f", false}}}});
    ads.fillable = {{0, "b"}, {0, "f"}};
    preload();
    // This video is never pumped to its end, so its reward for target 42 stays pending through the
    // calls below.
    EXPECT_EQ(eval("video_ads_showVideoAdForBuildingUpgradeSpeedUp(42)"), "true");
    // The refused calls cover other kinds and also the pending kind with another target, since
    // overwriting either value would give the player the wrong reward.
    const char* refused[] = {"video_ads_showVideoAdForLuckyWheel()",
                             "video_ads_showVideoAdForLuckyWheelForce()",
                             "video_ads_showVideoAdForUnitsProductionSpeedUp(9)",
                             "video_ads_showVideoAdForTechsProductionSpeedUp(9)",
                             "video_ads_showVideoAdForBuildingUpgradeSpeedUp(9)"};
    video_ads::setVideoAdsLeft(0);
    for (const char* call : refused) {
        EXPECT_EQ(eval(call), "false") << call;
        EXPECT_EQ(video_ads::getPendingKind(), video_ads::akBuildings) << call;
        EXPECT_EQ(video_ads::getPendingTarget(), 42u) << call;
    }
    EXPECT_EQ(ads.shows.size(), 1u);
}

TEST_F(VideoAdsTest, ScriptArgumentsAreChecked) {
    test::LogCapture log;
    test::AssertCapture asserts;
    // Unknown kind names from scripts are refused with a log line, never asserted.
    const char* kinds[] = {"video_ads_hasVideoAd('nope')", "video_ads_hasVideoAd('')",
                           "video_ads_hasVideoAd(nil)", "video_ads_hasVideoAd(7)",
                           "video_ads_hasVideoAd({})"};
    for (const char* call : kinds)
        EXPECT_EQ(eval(call), "false") << call;
    EXPECT_TRUE(asserts.raised().empty());
    EXPECT_TRUE(log.contains("Unknown video ad kind 'nope'"));
    // A name that reaches the lookup as null is logged as 'NULL' instead of being dereferenced.
    EXPECT_TRUE(log.contains("Unknown video ad kind 'NULL'"));
    EXPECT_EQ(eval("video_ads_isEnabled()"), "true");
    video_ads::setEnabled(false);
    EXPECT_EQ(eval("video_ads_isEnabled()"), "false");
}

TEST_F(VideoAdsTest, SpeedUpTimeComesFromTheAdConfig) {
    // Without an ad config the speed-up is 900 seconds.
    EXPECT_EQ(video_ads::getSpeedUpTimeSeconds(), 900);
    plist::Element* root = plist::Element::create(plist::tDict, nullptr, nullptr);
    plist::Elem(root).addInt("videoAdSpeedUpTimeSeconds", 600);
    // The time is read from the config on request, so a config set after init takes effect at
    // once. A failed set would make the next check meaningless, hence the ASSERT.
    ASSERT_TRUE(config::set(video_ads::kAdConfig, root, ""));
    EXPECT_EQ(video_ads::getSpeedUpTimeSeconds(), 600);
}

} // namespace

} // namespace video_ads_test
