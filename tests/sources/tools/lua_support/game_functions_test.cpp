// The music and sound switches and the module tutorial's stages, called from scripts on their
// facades' class tables.
#include "native/game/gamesound/gamesound.h"
#include "native/media/music/music.h"
#include "sources/gameapi/logic/tutorial/tutorial.h"
#include "tests/support/log_capture.h"
#include "tests/support/star_base_support.h"

#include <optional>

namespace game_functions_test {

using test::ProfileBuilder;
namespace pd = game_logic::profile_data;

// Starts music before each test and stops it afterwards, so every case drives a running music
// module through the Lua facades. The tests evaluate a Lua expression as text, then compare the
// C++ side's own state, log or recorded actions with it.
class GameFunctionsTest : public test::StarBaseFixture {
protected:
    void SetUp() override {
        StarBaseFixture::SetUp();
        music::init();
    }
    void TearDown() override {
        music::shutdown();
        // Lifts the mute here as well, so a test that ends with sound muted does not pass that on
        // to the next one.
        GameSound::unmute();
        StarBaseFixture::TearDown();
    }
};

// Muting brings the volume to 0, and unmuting takes it from the game setting, a percentage, rather
// than from the level before the mute.
TEST_F(GameFunctionsTest, MusicVolumeComesBackFromTheGameSetting) {
    struct Case {
        std::optional<float> percent; // "game.musicVolume"; none: no such key
        const char* volume;           // after mute and unmute
    };
    // The percentage is divided by 100 and held within 0 to 1: 40 gives 0.4, 250 gives 1 and -5
    // gives 0. Without the key the volume is full.
    const Case cases[] = {{std::nullopt, "1"}, {40.0f, "0.4"}, {0.0f, "0"}, {250.0f, "1"}, {-5.0f, "0"}};
    for (const Case& c : cases) {
        plist::Elem game = install(0).addDict("game");
        if (c.percent) game.addFloat("musicVolume", *c.percent);
        EXPECT_EQ(eval("MusicManager:mute()"), "0");
        EXPECT_EQ(eval("MusicManager:getVolume()"), "0");
        EXPECT_EQ(eval("MusicManager.unmute(MusicManager)"), "0");
        // The %g format rounds to six digits; plain tostring would show the float error of 0.4.
        EXPECT_EQ(eval("string.format('%g', MusicManager:getVolume())"), c.volume)
            << (c.percent ? *c.percent : -1.0f);
    }
}

// The rows run in order and share state: one row flips a switch and the next reads it back, so
// they can't be reordered freely.
TEST_F(GameFunctionsTest, PauseAndSoundMuteSwitchesFollowTheScript) {
    struct Case {
        const char* call;
        const char* result; // of the call; select('#', ...) counts the values a call pushes
        bool musicPaused, soundMuted;
    };
    const Case cases[] = {
        {"MusicManager:isPaused()", "false", false, false},
        {"select('#', MusicManager:setPaused(true))", "0", true, false},
        {"MusicManager:isPaused()", "true", true, false},
        {"select('#', MusicManager:setPaused(false))", "0", false, false},
        {"SoundManagerHelper:isMute()", "false", false, false},
        {"select('#', SoundManagerHelper:mute())", "0", false, true},
        {"SoundManagerHelper:isMute()", "true", false, true},
        {"select('#', SoundManagerHelper.unmute(SoundManagerHelper))", "0", false, false},
        {"SoundManagerHelper:isMute()", "false", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(eval(c.call), c.result) << c.call;
        // Both switches are compared after every row, which also shows that pausing music leaves
        // sound unmuted and muting sound leaves music unpaused.
        EXPECT_EQ(music::isPaused(), c.musicPaused) << c.call;
        EXPECT_EQ(GameSound::isMute(), c.soundMuted) << c.call;
    }
}

TEST_F(GameFunctionsTest, TemporaryTracksArePlayedFromTheMusicFolderOnly) {
    struct Case {
        const char* call;
        const char* track;  // the track music was asked for; "" when it was not asked
        const char* logged; // a line of the log
    };
    // Accepted names get the folder put in front, subfolders included. A parent path, an absolute
    // path or a name with a space is refused before music is asked for a track.
    const Case cases[] = {
        {"MusicManager:playTemp('battle.ogg', true)", "media/music/battle.ogg",
         "Couldn't play music track with name 'media/music/battle.ogg'"},
        {"MusicManager:playTemp('sets/boss_2.ogg', false)", "media/music/sets/boss_2.ogg", "boss_2.ogg"},
        {"MusicManager:playTemp('../profile.plist', true)", "", "refused track name '../profile.plist'"},
        {"MusicManager:playTemp('/etc/passwd', true)", "", "refused track name '/etc/passwd'"},
        {"MusicManager:playTemp('a b.ogg', true)", "", "refused track name 'a b.ogg'"},
        {"MusicManager:playTemp('', true)", "", "refused track name ''"},
        {"MusicManager:playTemp(nil, true)", "", ""},
    };
    for (const Case& c : cases) {
        // A restart drops the track requested by the previous row; otherwise a refused name could
        // still show that one as next.
        music::shutdown();
        music::init();
        test::LogCapture log;
        EXPECT_EQ(eval(c.call), "0") << c.call;
        // The requested name is recorded even when the track can't be played, as in the first row.
        EXPECT_STREQ(music::_getNextTrack().mName.c_str(), c.track) << c.call;
        EXPECT_TRUE(log.contains(c.logged)) << c.call << "\n" << log.text();
    }
}

// Stage 1 is needed until its flag is true; stage 2 is needed only once stage 1 is done and its
// own flag is not. So 0,1 still asks for stage 1 alone, and 1,1 asks for neither.
TEST_F(GameFunctionsTest, ModuleTutorialStagesFollowTheThemeParameters) {
    struct Case {
        int stage1, stage2; // -1: the parameter is not set; -2: no theme at all
        const char* need1;
        const char* need2;
    };
    const Case cases[] = {
        {-2, -2, "true", "false"}, {-1, -1, "true", "false"}, {0, 1, "true", "false"},
        {1, -1, "false", "true"},  {1, 0, "false", "true"},   {1, 1, "false", "false"},
    };
    for (const Case& c : cases) {
        gameAPI::Tutorial* tutorial = make(ProfileBuilder(pd::MODE_OWN).build())->getTutorial();
        gameAPI::profile::setStarBase(mBase.get());
        if (c.stage1 != -2) {
            const int theme = tutorial->addNewTheme("module_tutorial");
            if (c.stage1 >= 0) tutorial->setThemeParamBool(theme, "stage1done", c.stage1 == 1);
            if (c.stage2 >= 0) tutorial->setThemeParamBool(theme, "stage2done", c.stage2 == 1);
        }
        // Drops whatever the setup above recorded, so that only actions caused by the two calls
        // below are compared.
        mRecorder.clear();
        // This call must come first: with no theme it adds one, and the needTutor2 call then finds
        // it, which is why a single action is expected.
        EXPECT_EQ(eval("TutorialModuleHelper:needTutor1()"), c.need1) << c.stage1 << "," << c.stage2;
        EXPECT_EQ(eval("TutorialModuleHelper.needTutor2(TutorialModuleHelper)"), c.need2)
            << c.stage1 << "," << c.stage2;
        EXPECT_EQ(tutorial->getThemeIndex("module_tutorial"), 0);
        // A missing theme is added once and reported to the server.
        EXPECT_EQ(actions(), c.stage1 == -2
                                 ? "set_tutorial_info(tutorial_name=module_tutorial,is_complete=false,"
                                   "complete_steps=1)"
                                 : "")
            << c.stage1;
        // The current base is a plain pointer to the one mBase holds, so it is cleared before the
        // next pass builds another.
        gameAPI::profile::setStarBase(nullptr);
    }
}

// Without a base both questions answer false, each logging one line, and no assert is raised.
TEST_F(GameFunctionsTest, ModuleTutorialWithoutAStarBaseNeedsNothing) {
    test::LogCapture log;
    EXPECT_EQ(eval("TutorialModuleHelper:needTutor1()"), "false");
    EXPECT_EQ(eval("TutorialModuleHelper:needTutor2()"), "false");
    EXPECT_EQ(log.countOf("TutorialModuleHelper: no star base"), 2u);
    EXPECT_TRUE(takeAsserts().empty());
}

} // namespace game_functions_test
