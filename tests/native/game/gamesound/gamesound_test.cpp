/*
 * Checks the life of a sound: its states, the playing list, its affectors and its reference
 * counts. Playing puts a sound in the list, which holds a reference beside the creator's, and each
 * simulated frame hands changed values down and drops sounds that have ended. Most tests use a
 * kind that records those calls; the last ones load a sounds document, and one of them measures
 * the tone really played.
 */
#include "native/game/gamesound/gamesound.h"

#include "native/media/sound/soundsource.h"
#include "native/game/gamesound/single/gamesoundsingle.h"
#include "tests/native/game/gamesound/gamesound_test_util.h"
#include "tests/support/log_capture.h"

namespace gamesound_test_base {

using namespace gamesound_test;

// A kind that records what the base hands down.
struct Recorder : GameSound {
    void destroy() override { delete this; }
    float getDuration() override { return 1.0f; }
    void onStateChanged(int state) override { states.push_back(state); }
    void applyVolume(float volume) override { volumes.push_back(volume); }
    void applySpeed(float speed) override { speeds.push_back(speed); }
    ~Recorder() override { ++destroyed; }
    std::vector<int> states;
    std::vector<float> volumes;
    std::vector<float> speeds;
    static inline int destroyed = 0;
};

class Base : public GameSoundFixture {};

TEST_F(Base, StatesAndSetters) {
    auto* sound = new Recorder();
    EXPECT_EQ(sound->getState(), GameSound::sCreated);
    EXPECT_TRUE(sound->play());
    // Playing twice is refused and adds no second reference: one belongs to the creator and one to
    // the list.
    EXPECT_FALSE(sound->play());
    EXPECT_EQ(sound->states, std::vector<int>{GameSound::sPlaying});
    EXPECT_EQ(sound->getRefCount(), 2);
    EXPECT_TRUE(sound->hasFlag(GameSound::fInPlayList));
    EXPECT_TRUE(sound->setVolume(0.5f));
    // Cleared by hand so that the next call can show that setting an equal volume does not mark it
    // again.
    sound->removeFlag(GameSound::fVolumeDirty);
    EXPECT_FALSE(sound->setVolume(0.5f));
    EXPECT_FALSE(sound->hasFlag(GameSound::fVolumeDirty));
    EXPECT_TRUE(sound->setLoop(true));
    EXPECT_FALSE(sound->setLoop(true));
    EXPECT_TRUE(sound->setPaused(true));
    EXPECT_TRUE(sound->setSpeed(1.5f));
    EXPECT_TRUE(sound->setVolume(0.25f));
    // Values are handed down once a frame, so the 0.5 set earlier, replaced before a frame ran,
    // never reaches the recorder.
    frames(1);
    // Paused: volume and speed still handed down; without a group the position changes nothing.
    EXPECT_EQ(sound->volumes, std::vector<float>{0.25f});
    EXPECT_EQ(sound->speeds, std::vector<float>{1.5f});
    EXPECT_TRUE(sound->setPosition({500.0f, 0.0f}));
    frames(1);
    EXPECT_EQ(sound->volumes.back(), 0.25f);
    EXPECT_TRUE(sound->setPaused(false)); // unpausing plays
    EXPECT_TRUE(sound->stop());
    frames(1);
    EXPECT_EQ(GameSound::getNumPlaying(), 0u);
    EXPECT_EQ(sound->getRefCount(), 1);
    EXPECT_TRUE(sound->play()); // a stopped sound re-enters the list
    EXPECT_EQ(GameSound::getNumPlaying(), 1u);
    // Gives up the creator's reference while the list still holds its own.
    sound->release();
}

TEST_F(Base, PlayingListHolds128) {
    std::vector<Recorder*> sounds;
    for (int i = 0; i < 129; ++i)
        sounds.push_back(new Recorder());
    for (int i = 0; i < 128; ++i)
        ASSERT_TRUE(sounds[i]->play());
    // The 129th is refused and stays as created, so it can be played later, once a place is free.
    EXPECT_FALSE(sounds[128]->play());
    EXPECT_EQ(sounds[128]->getState(), GameSound::sCreated);
    sounds[0]->stop();
    frames(1);
    EXPECT_TRUE(sounds[128]->play());
    // Sounds in the list survive this on the list's reference, and removeAll then lets go of them.
    // The pointers in the vector must not be used after that.
    for (Recorder* s : sounds)
        s->release();
    GameSound::removeAll();
    EXPECT_EQ(GameSound::getNumPlaying(), 0u);
}

TEST_F(Base, AffectorsRunAndBind) {
    auto* sound = new Recorder();
    // The argument is the number of updates until the affector ends; those made with -1 keep
    // running here.
    auto* first = new TestAffector(1);
    auto* second = new TestAffector(-1);
    auto* third = new TestAffector(-1);
    for (TestAffector* a : {first, second, third}) {
        EXPECT_TRUE(sound->addAffector(a));
        // The sound holds its own reference, so the maker's can go at once; the pointers stay
        // usable while the sound keeps the affectors.
        a->release();
    }
    auto* fourth = new TestAffector(-1);
    EXPECT_TRUE(sound->addAffector(fourth));
    auto* fifth = new TestAffector(-1);
    // Four is the limit. A refused affector still belongs to the caller, which is why it is
    // released below.
    EXPECT_FALSE(sound->addAffector(fifth));
    EXPECT_FALSE(sound->addAffector(nullptr));
    fifth->release();
    fourth->release();
    sound->play();
    frames(1);
    // The first ended; the last moved into its slot and still ran this frame.
    EXPECT_EQ(sound->getNumAffectors(), 3u);
    EXPECT_EQ(third->updates, 1);
    sound->setPaused(true);
    frames(2);
    EXPECT_EQ(third->updates, 1);
    sound->setPaused(false);
    sound->release();

    // Bound to its affectors: ends in the frame its last affector ends; without any it is not.
    auto* bound = new Recorder();
    bound->setStopWithAffectors(true);
    bound->play();
    frames(2);
    // Still two references, creator and list: a sound told to stop with its affectors plays on
    // while it has had none.
    EXPECT_EQ(bound->getRefCount(), 2);
    auto* last = new TestAffector(3);
    bound->addAffector(last);
    last->release();
    // Two of the three updates pass here, so the sound is still listed; the third ends the
    // affector and the sound with it.
    frames(2);
    EXPECT_TRUE(bound->hasFlag(GameSound::fInPlayList));
    frames(1);
    EXPECT_FALSE(bound->hasFlag(GameSound::fInPlayList));
    bound->release();
}

// The callback is a plain function without an object, so its results and its switch are static and
// must be reset before use.
struct Finished {
    static inline std::vector<GameSound*> sounds;
    static inline bool removeInListener = false;
    static void onEvent(uint8_t, void* data) {
        auto* sound = static_cast<GameSound*>(data);
        sounds.push_back(sound);
        EXPECT_GT(sound->getRefCount(), 0);
        // Drops a reference during the notification, to show that the list copes with a sound
        // being removed under it.
        if (removeInListener) GameSound::remove(sound);
    }
};

TEST_F(Base, FinishedIsSentOnceWhileAlive) {
    Finished::sounds.clear();
    Finished::removeInListener = false;
    event::registerCallback(EVENT_GAME_SOUND_FINISHED, &Finished::onEvent);
    Recorder::destroyed = 0;
    auto* sound = new Recorder();
    sound->play();
    sound->release(); // the list keeps it
    sound->stop();
    // The second frame would reveal a repeated event. The sound lived on the list's reference
    // alone, so it is destroyed when the list lets go.
    frames(2);
    EXPECT_EQ(Finished::sounds.size(), 1u);
    EXPECT_EQ(Recorder::destroyed, 1);

    // A listener that removes the sound (the creator's reference) while the list lets go of it.
    Finished::removeInListener = true;
    auto* held = new Recorder();
    held->play();
    held->stop();
    // The listener gives up the creator's reference and the list its own, yet the destructor must
    // run just once, taking the count from 1 to 2.
    frames(1);
    EXPECT_EQ(Recorder::destroyed, 2);
    // Paired with the registration above, or the listener would still be called by later tests.
    event::unregisterCallback(EVENT_GAME_SOUND_FINISHED, &Finished::onEvent);
}

TEST_F(Base, RemoveDropsTheListAndTheCaller) {
    Recorder::destroyed = 0;
    auto* shared = new Recorder();
    shared->play();
    shared->retain(); // another holder
    // Of three references, creator, list and the extra holder, this drops the first two. The sound
    // is stopped but lives until the holder releases it.
    GameSound::remove(shared);
    EXPECT_EQ(Recorder::destroyed, 0);
    EXPECT_EQ(shared->getState(), GameSound::sStopped);
    EXPECT_EQ(GameSound::getNumPlaying(), 0u);
    EXPECT_EQ(shared->getRefCount(), 1);
    shared->release();
    EXPECT_EQ(Recorder::destroyed, 1);
    GameSound::remove(nullptr);

    auto* a = new Recorder();
    auto* b = new Recorder();
    a->play();
    b->play();
    b->release();
    // Drops only the list's references: b is destroyed, while a is stopped and still belongs to
    // the test.
    GameSound::removeAll();
    EXPECT_EQ(Recorder::destroyed, 2); // b had only the list
    EXPECT_EQ(a->getState(), GameSound::sStopped);
    a->release();
}

TEST_F(Base, MuteAndUnknownNames) {
    SoundsDocument doc(key("sounds") + dict(key("click") + dict(key("single") + str("a"))));
    ASSERT_TRUE(load(doc));
    test::LogCapture log;
    EXPECT_FALSE(GameSound::play("nobody", nullptr));
    EXPECT_EQ(GameSound::create("", nullptr), nullptr);
    // An unknown or empty name fails quietly, without a log line.
    EXPECT_EQ(log.text(), "");
    GameSound::mute();
    EXPECT_TRUE(GameSound::isMute());
    // The name is known here, so the null comes from muting; after unmute the same call succeeds.
    EXPECT_EQ(GameSound::create("click", nullptr), nullptr);
    GameSound::unmute();
    GameSound* sound = GameSound::create("click", nullptr);
    ASSERT_NE(sound, nullptr);
    sound->release();
}

// A single sound plays its file through the device and ends when its source finishes.
TEST_F(Base, SingleSoundPlaysAndEnds) {
    SoundsDocument doc(key("sounds") +
                       dict(key("click") + dict(key("single") + str("long") + key("volume") + integer(50))));
    ASSERT_TRUE(load(doc));
    EXPECT_TRUE(GameSound::play("click", nullptr));
    EXPECT_EQ(GameSound::getNumPlaying(), 1u);
    // It ends with its source; the recording shows the whole tone played before.
    ASSERT_TRUE(runUntil([] { return GameSound::getNumPlaying() == 0u; }));
    // Fetched after the list has emptied, so the recording holds the complete sound.
    const std::vector<int16_t> out = closeAndRecord();
    const auto [first, last] = signalSpan(out);
    // A negative first position means no signal was found, and the length below would be
    // meaningless.
    ASSERT_GE(first, 0);
    // The tone lasts 0.6 s, or 26460 samples at 44100 a second; the tolerance of 400 is about 9
    // ms.
    EXPECT_NEAR(double(last - first), 0.6 * 44100, 400.0);
}

} // namespace gamesound_test_base
