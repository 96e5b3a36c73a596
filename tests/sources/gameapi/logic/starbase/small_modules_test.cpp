// The star base's small modules: settings, single-player missions, space platforms, the tutorial
// object with the corporation tutorials, and the special-offer holders with their records.
#include "native/network/gsprotocol/gsprotocol_server_time.h"
#include "native/resources/localization.h"
#include "sources/gameapi/logic/events/game_events.h"
#include "sources/gameapi/logic/processes/process.h"
#include "sources/gameapi/logic/unlocks/unlocks.h"
#include "sources/gameapi/logic/recruiting/recruiting.h"
#include "sources/gameapi/logic/settings/settings.h"
#include "sources/gameapi/logic/singleplayer/singleplayer.h"
#include "sources/gameapi/logic/spacebase/spaceplatforms.h"
#include "sources/gameapi/logic/specialoffers/special_offers.h"
#include "sources/gameapi/logic/tutorial/tutorial.h"
#include "tests/support/star_base_support.h"

namespace small_modules_test {

using gameAPI::Building;
using gameAPI::StarBase;
using test::ProfileBuilder;
namespace pd = game_logic::profile_data;
using Asserts = std::vector<std::string>;

// Gives the tests a working localization with each language marked as supported, so a refused
// language in these tests is refused for its number and not for lack of support.
class SmallModulesTest : public test::StarBaseFixture {
protected:
    void SetUp() override {
        StarBaseFixture::SetUp();
        localization::init();
        for (int language = 0; language < localization::kNumLanguages; ++language)
            localization::setLanguageSupported(language, true);
    }
    void TearDown() override {
        // The base goes before localization is shut down, as its settings work on the localization
        // state. The order is the reverse of SetUp.
        mBase.reset();
        localization::shutdown();
        StarBaseFixture::TearDown();
    }
};

// Settings

TEST_F(SmallModulesTest, ProfileLanguageIsAppliedWithoutAnAction) {
    // The wire number is one above the language index, which leaves 0 free to mean that the
    // profile carries no record. Wire 3 thus gives language 2. Only the row without a record
    // expects a registration, since there the current language counts as a choice still to be
    // dealt with.
    const struct {
        const char* name;
        int current;
        int wire; // 0: no settings record
        int language;
        Asserts asserts;
        int registrations;
    } cases[] = {
        {"record switches", 0, 3, 2, {}, 0},
        {"record equal to current", 2, 3, 2, {}, 0},
        {"no record: current is chosen", 4, 0, 4, {}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mBase.reset();
        // The current language is set before the base is built, because building is what compares
        // it with the profile or adopts it.
        localization::setLanguage(c.current, false);
        ProfileBuilder profile(pd::MODE_OWN);
        if (c.wire != 0)
            profile.edit().mutable_settings()->set_language(game_logic::settings::Language(c.wire));
        StarBase* base = make(profile.build());
        EXPECT_EQ(base->getSettings()->getLanguage(), c.language);
        EXPECT_TRUE(base->getSettings()->isLoaded());
        EXPECT_EQ(base->getSettings()->getNumRegs(), c.registrations);
        // Neither taking the language from the profile nor adopting the current one may send an
        // action while the base is being built.
        EXPECT_EQ(actions(), "");
        EXPECT_EQ(takeAsserts(), c.asserts);
    }
}

TEST_F(SmallModulesTest, ChosenLanguageIsSentOnceTheBaseHasStarted) {
    localization::setLanguage(0, false);
    StarBase* base = make(ProfileBuilder(pd::MODE_OWN).build());
    gameAPI::Settings* settings = base->getSettings();
    ASSERT_EQ(settings->getNumRegs(), 1); // chosen while building: kept local
    EXPECT_TRUE(settings->setLanguage(5));
    EXPECT_EQ(settings->getNumRegs(), 1); // a second choice before the start registers nothing more
    EXPECT_EQ(localization::getLanguage(), 5);
    EXPECT_EQ(actions(), "");
    ASSERT_TRUE(base->start());
    EXPECT_TRUE(settings->setLanguage(5));
    EXPECT_TRUE(settings->setLanguage(1));
    // Language 5 is passed once before the start and once after it, yet a single action for it is
    // expected, followed by one for language 1. The actions carry the index plus one: 5 goes out
    // as 6 and 1 as 2.
    EXPECT_EQ(actions(), "set_localisation(localisation_type=6);set_localisation(localisation_type=2)");
    // One value past the top of the range and one below it: both are refused, and language 1 stays
    // in force.
    for (int language : {14, -1}) {
        EXPECT_FALSE(settings->setLanguage(language));
        EXPECT_EQ(localization::getLanguage(), 1);
    }
    EXPECT_EQ(takeAsserts(), (Asserts{"language < numLanguages", "language < numLanguages"}));
    // The two conversions shift by one in opposite directions. These are the ends of the valid
    // range: index 13 becomes 14, and wire 1 becomes 0.
    EXPECT_EQ(gameAPI::Settings::languageToProto(13), 14);
    EXPECT_EQ(gameAPI::Settings::languageFromProto(1), 0);
    EXPECT_EQ(takeAsserts(), Asserts{});
    // Out of range the shift is still applied and the result handed back, but each call raises an
    // assert: 15 gives 14, 0 gives -1, and -1 gives 0. A caller can't take the returned number as
    // proof that the language is valid.
    EXPECT_EQ(gameAPI::Settings::languageFromProto(15), 14);
    EXPECT_EQ(gameAPI::Settings::languageFromProto(0), -1);
    EXPECT_EQ(gameAPI::Settings::languageToProto(-1), 0);
    EXPECT_EQ(takeAsserts(), Asserts(3, "language < numLanguages"));
    base->stop();
}

TEST_F(SmallModulesTest, HoldersLeaveNoEventRegistrationBehind) {
    localization::setLanguage(0, false);
    // With no settings record in the profile the settings register once, and the active tutorial
    // gives its own registration to check.
    StarBase* base = make(ProfileBuilder(pd::MODE_OWN).tutorial(true).build());
    EXPECT_EQ(base->getSettings()->getNumRegs(), 1);
    EXPECT_EQ(base->getTutorial()->getNumRegs(), 1);
    for (int index = 0; index < StarBase::kNumSpecialOffers; ++index)
        EXPECT_EQ(base->getSpecialOffers(index)->getNumRegs(), 4) << index;
    mBase.reset();
    // A dangling registration would be reached here (and the listener's destructor would have
    // reported its count).
    for (uint8_t id : {EVENT_GAME_START_LISTEN_INPUT, EVENT_ATTACK_STATUS_CHANGED, EVENT_GAME_IMAGE_LOADED,
                       EVENT_GS_REQUEST_FINISHED, EVENT_VIDEO_PACK_LOADED, EVENT_VIDEO_PACK_FAILED})
        event::send(id, nullptr);
    EXPECT_EQ(takeAsserts(), Asserts{});

    gameAPI::Tutorial idle(nullptr); // never registered
    EXPECT_EQ(idle.getNumRegs(), 0);
}

// Single-player missions

pd::CompanyMission mission(const std::string& name, uint32_t extra, bool flagged) {
    pd::CompanyMission record;
    record.set_name(name);
    record.set_played(true);
    record.set_num_stars(2);
    record.set_extra_value(extra);
    // The second value acts as a mark: when it is set, the getters ending in WhenFlagged give the
    // first extra value, and otherwise they give 0.
    if (flagged) record.set_extra_value_2(1);
    return record;
}

TEST_F(SmallModulesTest, MissionsAreCopiedFromTheProfile) {
    ProfileBuilder profile(pd::MODE_OWN);
    // The name is longer than the record can hold. Of its 40 characters 31 are kept, with no
    // assert raised for the cut.
    pd::CompanyMission first = mission(std::string(40, 'm'), 25, false);
    auto* titan = first.add_resources();
    titan->set_type(game_logic::resources::TITAN);
    titan->set_count(100);
    // The same resource appears twice in one list to fix the rule for duplicates: the later count
    // replaces the earlier, so titan ends at 150 and not at 250.
    auto* again = first.add_resources();
    again->set_type(game_logic::resources::TITAN);
    again->set_count(150);
    auto* energy = first.add_extra_resources();
    energy->set_type(game_logic::resources::ENERGY);
    energy->set_count(7);
    *profile.edit().add_company_missions() = first;
    *profile.edit().add_company_missions() = mission("second", 25, true);
    gameAPI::SinglePlayer* missions = make(profile.build())->getSinglePlayer();
    ASSERT_EQ(missions->getNumMissions(), 2);
    EXPECT_STREQ(missions->getMissionName(0), std::string(31, 'm').c_str());
    EXPECT_TRUE(missions->isMissionPlayed(0));
    EXPECT_EQ(missions->getMissionNumStars(1), 2);
    EXPECT_EQ(missions->getMissionResource(0, gameAPI::resources::rtTitan), 150);
    // Energy was given only among the extra resources. The two lists are kept apart, so the first
    // one reads 0 and the second 7.
    EXPECT_EQ(missions->getMissionResource(0, gameAPI::resources::rtEnergy), 0);
    EXPECT_EQ(missions->getMissionSecondResource(0, gameAPI::resources::rtEnergy), 7);
    EXPECT_EQ(missions->getMissionExtraValue(0), 25);
    EXPECT_EQ(missions->getMissionExtraValueWhenFlagged(0), 0);
    EXPECT_EQ(missions->getMissionExtraValueWhenFlagged(1), 25);
    // Both missions carry 25, which makes 50 in total, but only the second is flagged, so the
    // flagged total is 25.
    EXPECT_EQ(missions->getTotalExtraValue(), 50);
    EXPECT_EQ(missions->getTotalExtraValueWhenFlagged(), 25);
    EXPECT_EQ(takeAsserts(), Asserts{});

    // A bad index gives -1 for a number and an empty string for a name, with one assert for each
    // of the three calls.
    EXPECT_EQ(missions->getMissionNumStars(-1), -1);
    EXPECT_EQ(missions->getMissionNumStars(2), -1);
    EXPECT_STREQ(missions->getMissionName(2), "");
    EXPECT_EQ(takeAsserts(), (Asserts{"index >= 0 && index < int(mMissions.size())",
                                      "index >= 0 && index < int(mMissions.size())",
                                      "index >= 0 && index < int(mMissions.size())"}));
    // Both types fail the range check in both getters, which gives two times two asserts. The
    // result is -1, so it can be told from the 0 of a resource that is merely absent.
    for (int type : {3, -1}) {
        EXPECT_EQ(missions->getMissionResource(0, type), -1);
        EXPECT_EQ(missions->getMissionSecondResource(0, type), -1);
    }
    EXPECT_EQ(takeAsserts(), Asserts(4, "resourceType < resources::numResourceTypes"));
}

TEST_F(SmallModulesTest, AtMostSixtyFourMissionsAndTheReferenceNames) {
    ProfileBuilder profile(pd::MODE_OWN);
    // Six records more than the list can hold. The first 64 are kept in order, and the single
    // assert shows that copying stops at the first record refused instead of trying the other
    // five.
    for (int i = 0; i < 70; ++i)
        *profile.edit().add_company_missions() = mission("m" + std::to_string(i), 1, true);
    gameAPI::SinglePlayer* missions = make(profile.build())->getSinglePlayer();
    EXPECT_EQ(missions->getNumMissions(), 64);
    EXPECT_STREQ(missions->getMissionName(63), "m63");
    EXPECT_EQ(takeAsserts(), Asserts{"mMissions.canAdd()"});

    EXPECT_EQ(gameAPI::SinglePlayer::getInfo_getReferenceNumMissions(), 50);
    // Reference names count from 1 with two digits while the index counts from 0, so index 0 is 01
    // and index 49 is 50. Index 50 is past the end and gives an empty string with an assert.
    EXPECT_STREQ(gameAPI::SinglePlayer::getInfo_getReferenceMissionName(0), "singleplayer01");
    EXPECT_STREQ(gameAPI::SinglePlayer::getInfo_getReferenceMissionName(49), "singleplayer50");
    EXPECT_STREQ(gameAPI::SinglePlayer::getInfo_getReferenceMissionName(50), "");
    EXPECT_EQ(takeAsserts(), Asserts{"index >= 0 && index < getInfo_getReferenceNumMissions()"});
}

// Space platforms

class BuildingProcess : public gameAPI::Process {
public:
    // Stands in for a running upgrade. Its remaining time is fixed and its completion does
    // nothing, so it doesn't progress by itself while the platforms are counted.
    BuildingProcess(StarBase* starBase, gameAPI::BaseObject* owner) : Process(starBase, owner, false) {}
    Type getType() const override { return Upgrade; }
    bool update(float) override { return true; }
    bool canFinishNow() const override { return false; }
    float getRemainingTime() const override { return 100.0f; }
    void complete() override {}
};

// Lets a test put a platform under construction without going through a real upgrade.
class TestPlatform : public gameAPI::SpacePlatform {
public:
    using SpacePlatform::SpacePlatform;
    void startBuilding() {
        // The process is stored in the platform's own field and also added to the base's list, so
        // both sides refer to the same object.
        mUpgradeProcess = new BuildingProcess(getStarBase(), this);
        getStarBase()->addProcess(mUpgradeProcess);
    }
};

TEST_F(SmallModulesTest, PlatformsCountWhenStandingOrBeingBuilt) {
    // The maker must be in place before any platform is created: it makes createByType build a
    // TestPlatform, which the static_cast further down relies on.
    Building::registerMaker(Building::btSpacePlatform, &test::makeKind<TestPlatform>);
    // Building 34 is a wall. It exists in the base but is no platform, so findPlatform has to give
    // null for it.
    StarBase* base = make(ProfileBuilder(pd::MODE_OWN).building(34, Building::btWall).build());
    const int levels[] = {0, 1, 0}; // the first is being built, the last stands idle at level 0
    for (int i = 0; i < 3; ++i) {
        Building* platform = Building::createByType(Building::btSpacePlatform, uint32_t(31 + i), base);
        ASSERT_NE(platform, nullptr);
        platform->setLevel(levels[i]);
    }
    static_cast<TestPlatform*>(base->getBuildingByUID(31))->startBuilding();
    gameAPI::SpacePlatforms* platforms = base->getSpacePlatforms();
    // Platform 31 counts because it is being built and 32 because it has level 1. Platform 33, at
    // level 0 with no process, is left out, giving 2.
    EXPECT_EQ(platforms->getNumPlatforms(), 2);
    // Unlike the count, access by index covers all three platforms, idle one included, so
    // getNumPlatforms is not the upper bound for getPlatform.
    for (int index = 0; index < 3; ++index)
        EXPECT_EQ(platforms->getPlatform(index)->getUID(), uint32_t(31 + index));
    EXPECT_EQ(platforms->findPlatform(33), base->getBuildingByUID(33));
    EXPECT_EQ(platforms->findPlatform(34), nullptr);
    EXPECT_EQ(takeAsserts(), Asserts{});
    EXPECT_EQ(platforms->getPlatform(3), nullptr);
    EXPECT_EQ(takeAsserts(), Asserts{"index >= 0 && size_t(index) < mBuildings[buildingType].size()"});
    mBase.reset();
    // The registered maker isn't tied to this base, so it is removed once the base is gone, or
    // later tests would get TestPlatform objects.
    Building::registerMaker(Building::btSpacePlatform, nullptr);
}

// Tutorial

TEST_F(SmallModulesTest, TutorialThemesAndParameters) {
    // Only the PvP count is configured, so the tutorial reports 3 for it and 0 for the war points
    // limit, which this test doesn't set.
    install(config::getIndexByName("attack")).addInt("tutorial_pvp_count", 3);
    StarBase* base = make(ProfileBuilder(pd::MODE_OWN).tutorial(true).build());
    gameAPI::Tutorial* tutorial = base->getTutorial();
    EXPECT_TRUE(tutorial->isActive());
    EXPECT_EQ(tutorial->getTutorialPvpCount(), 3);
    EXPECT_EQ(tutorial->getTutorialPvpMaxWarPoints(), 0);
    // A name of 32 characters is too long and an empty one is no name. Both are refused with null
    // and without an assert, and neither leaves a theme behind, as the count of 1 near the end
    // confirms.
    EXPECT_EQ(tutorial->addTheme(std::string(32, 't').c_str()), nullptr);
    EXPECT_EQ(tutorial->addTheme(""), nullptr);
    gameAPI::Tutorial::Theme* theme = tutorial->addTheme("TutorialAttack5");
    ASSERT_NE(theme, nullptr);
    // A theme added by name begins at stage 1 with both times set to the server's clock, whereas a
    // default-constructed one, checked at the end, has stage 0.
    EXPECT_EQ(theme->stage, 1);
    EXPECT_EQ(theme->createdTime, kServerNow);
    EXPECT_EQ(theme->changedTime, kServerNow);
    EXPECT_FALSE(theme->completed);
    theme->params.emplace_back("count", int32_t(42));
    theme->params.emplace_back("ratio", 0.5f);
    theme->params.emplace_back("seen", true);
    gameAPI::Tutorial::Param empty("flag", "");
    theme->params.push_back(empty);
    // Values are read from a copy to show that the parameters, with their names and stored values,
    // come through copying.
    const gameAPI::Tutorial::Theme copy = *theme;
    ASSERT_EQ(copy.params.size(), 4u);
    EXPECT_STREQ(copy.name.c_str(), "TutorialAttack5");
    EXPECT_EQ(copy.params[0].getValue<int32_t>(), 42);
    EXPECT_FLOAT_EQ(copy.params[1].getValue<float>(), 0.5f);
    EXPECT_TRUE(copy.params[2].getValue<bool>());
    EXPECT_STREQ(copy.params[2].getName(), "seen");
    EXPECT_EQ(takeAsserts(), Asserts{});
    EXPECT_FALSE(copy.params[3].getValue<bool>()); // nothing stored: reported, never fatal
    EXPECT_EQ(copy.params[3].getValue<int32_t>(), 0);
    // The raised asserts are looked at before takeAsserts, which empties the list.
    for (const auto& raised : mAsserts->raised())
        EXPECT_FALSE(raised.fatal) << raised.expression;
    EXPECT_EQ(takeAsserts(), (Asserts{"!\"Data size invalid!\"", "!\"Data size invalid!\""}));
    EXPECT_EQ(tutorial->getNumThemes(), 1);
    EXPECT_EQ(tutorial->getTheme(1), nullptr);

    gameAPI::Tutorial::Theme blank;
    EXPECT_TRUE(blank.name.empty());
    EXPECT_EQ(blank.stage, 0);
    EXPECT_TRUE(blank.params.empty());
}

TEST_F(SmallModulesTest, CorporationTutorialsOpenTheirUnlocksAndShowTheCorporateUI) {
    ProfileBuilder profile(pd::MODE_OWN);
    // Both corporation unlocks start locked, so a state that reads as open later can only come
    // from the tutorial calls.
    profile.unlock(game_logic::unlocks::CORPORATION, game_logic::unlocks::LOCKED)
        .unlock(game_logic::unlocks::CORPORATION_PART2, game_logic::unlocks::LOCKED);
    StarBase* base = make(profile.build());
    EXPECT_EQ(eval("recruiting_isShowCorporateUI()"), "false");
    ASSERT_TRUE(run("recruiting_tutorial1stComplete()"));
    EXPECT_EQ(eval("recruiting_isShowCorporateUI()"), "true");
    EXPECT_FALSE(base->getPlayerInfo()->getUnlocks()->isStateLocked(gameAPI::Unlocks::CORPORATION));
    // Completing the first tutorial again isn't filtered out: its unlock action is sent a second
    // time. That makes two actions for type 10 and one for type 11.
    ASSERT_TRUE(run("recruiting_tutorial1stComplete() recruiting_tutorial2ndComplete()"));
    EXPECT_TRUE(gameAPI::recruiting::isShowCorporateUI());
    EXPECT_EQ(actions(), "set_unlock_state(unlock_type=10,unlock_state=3);"
                         "set_unlock_state(unlock_type=10,unlock_state=3);"
                         "set_unlock_state(unlock_type=11,unlock_state=3)");
    // The flag that shows the corporate UI is reached through free functions and not through the
    // base, so it has to be cleared explicitly.
    gameAPI::recruiting::reset();
    EXPECT_FALSE(gameAPI::recruiting::isShowCorporateUI());
}

// Special offers

class CountedMaterial : public RefCount {
public:
    explicit CountedMaterial(int* destroyed) : mDestroyed(destroyed) {}
    void destroy() override {
        // The counter is raised before the object deletes itself, since the pointer to it is a
        // member and is gone afterwards. Objects of this class must therefore come from new.
        ++*mDestroyed;
        delete this;
    }

private:
    // Points to a counter owned by the test, which must outlive the material.
    int* mDestroyed;
};

TEST_F(SmallModulesTest, HolderKeysAndOfferRecords) {
    StarBase* base = make(ProfileBuilder(pd::MODE_OWN).build());
    gameAPI::SpecialOffers* holder = base->getSpecialOffers(1);
    // The three resource keys are a fixed prefix followed by the holder's index, here 1.
    EXPECT_STREQ(holder->getVideoPackName(), "specialoffervideo1");
    EXPECT_STREQ(holder->getImageDir(), "specialofferimage1");
    EXPECT_STREQ(holder->getShopImageDir(), "specialoffershopimage1");
    EXPECT_EQ(holder->getOffer(), nullptr);

    using Offer = gameAPI::SpecialOffers::OfferInfo;
    // This offer goes on the heap because the holder takes it over later. Its third argument is
    // false, so the stored time of 5 is passed over and the expiry becomes the server's time plus
    // the duration of 3600.
    auto* unseen = new Offer("spring", 5, false, true, true, 3600, 1, false, 1, true, false);
    EXPECT_STREQ(unseen->mButtonMaterialName.c_str(), "OffersButtonspring1");
    EXPECT_STREQ(unseen->mBackgroundMaterialName.c_str(), "OffersBackgroundspring1");
    EXPECT_STREQ(unseen->mShopImageMaterialName.c_str(), "OffersShopImagespring1");
    EXPECT_EQ(unseen->mExpiredTimestamp, int64_t(kServerNow + 3600));
    EXPECT_FALSE(unseen->mIsTimerStarted);
    // Everything else starts empty, whatever the storage held before.
    EXPECT_TRUE(unseen->mIsValid);
    // The two type fields start at the end values of their enums and not at zero.
    EXPECT_EQ(unseen->mPurchaseType, int(gameAPI::SpecialOffers::PT_END));
    EXPECT_EQ(unseen->mFortuneApplyType, int(gameAPI::SpecialOffers::numFortuneApplyType));
    EXPECT_EQ(unseen->mCrystalsPrice, 0);
    EXPECT_TRUE(unseen->mPurchases.empty());
    EXPECT_TRUE(unseen->mPurchasesV2.empty());
    EXPECT_TRUE(unseen->mSharingText.empty());
    EXPECT_TRUE(unseen->mMonetizer.mDescription.empty());
    EXPECT_EQ(unseen->mBuildings.mDiscountPercent, 0);
    EXPECT_EQ(unseen->buttonMaterial.get(), nullptr);
    EXPECT_TRUE(unseen->mIsNeedPlayerRepeatSee && unseen->mIsNeedShowVideo && unseen->mIsNeedShowTimer);
    EXPECT_EQ(unseen->mDiscountBackgroundType, 1);

    // With the third argument true the stored expiry of 777 is kept, the duration of 3600 is not
    // added, and the timer counts as started.
    Offer seen("seen", 777, true, false, false, 3600, 6, true, 0, false, true);
    EXPECT_EQ(seen.mExpiredTimestamp, 777);
    EXPECT_TRUE(seen.mIsTimerStarted && seen.mIsMultiPurchase && seen.mIsAdSee);

    // Materials: each record holds one reference and releases it once.
    int destroyed = 0;
    unseen->buttonMaterial.reset(new CountedMaterial(&destroyed));
    unseen->mJackpotWinners.add(gameAPI::SpecialOffers::JackpotWinner("ann", "id1", 10, 20));
    {
        // Copying the record adds a second reference to the same material, so the count is 2
        // inside this block and drops to 1 when the copy ends. The material itself is not
        // duplicated or destroyed.
        const Offer copy = *unseen;
        EXPECT_EQ(copy.buttonMaterial.get()->getRefCount(), 2);
        EXPECT_STREQ(copy.mJackpotWinners[0].mName.c_str(), "ann");
    }
    EXPECT_EQ(unseen->buttonMaterial.get()->getRefCount(), 1);
    // From here the holder owns the offer, so the test must not delete it, nor use the pointer
    // once the base is gone.
    holder->setOffer(unseen);
    EXPECT_EQ(destroyed, 0);
    mBase.reset(); // the holder frees its offer
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(takeAsserts(), Asserts{});
}

} // namespace small_modules_test
