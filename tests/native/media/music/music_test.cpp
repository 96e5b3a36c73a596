#include "native/media/music/music.h"

#include "native/media/sound/soundsource.h"
#include "tests/native/media/sound/sound_test_util.h"
#include "tests/support/log_capture.h"

namespace music_test {

using namespace sound_test;

std::string track(int frames, float amplitude, float hz) {
    WavLayout s;
    s.channels = 2;
    s.blockAlign = 4;
    s.data = pcm16(sine(frames, 2, amplitude, hz));
    return buildWav(s);
}

// The music player over a sound device: the wave driver's, or a loopback device whose output the
// test renders frame by frame (RenderedMusic), so that played time follows the frames run.
template <class Device> class MusicOn : public Device {
protected:
    void SetUp() override {
        Device::SetUp();
        this->writeData("media/music/a.wav", track(44100 * 2, 8000.0f, 441.0f));
        this->writeData("media/music/b.wav", track(44100 * 2, 8000.0f, 882.0f));
        this->writeData("media/music/c.wav", track(44100 * 2, 8000.0f, 220.5f));
        this->writeData("media/music/short.wav", track(44100, 8000.0f, 441.0f));
        music::init();
        finished.clear();
        event::registerCallback(EVENT_MUSIC_FINISHED, &onFinished);
    }
    void TearDown() override {
        event::unregisterCallback(EVENT_MUSIC_FINISHED, &onFinished);
        music::shutdown();
        Device::TearDown();
    }
    static void onFinished(uint8_t, void* data) { finished.push_back(static_cast<const char*>(data)); }
    static inline std::vector<std::string> finished;
    const music::Track& current() { return music::_getCurrentTrack(); }
    const music::Track& next() { return music::_getNextTrack(); }
};

class Music : public MusicOn<DeviceFixture> {};
class RenderedMusic : public MusicOn<LoopbackFixture> {};

TEST_F(RenderedMusic, CrossfadeIsRecordedAndTheEndAnnounced) {
    ASSERT_TRUE(music::play("a.wav", "media/music", true, 0.0f));
    EXPECT_TRUE(current().mSource != nullptr);
    EXPECT_FLOAT_EQ(current().mFade, 1.0f);
    EXPECT_FALSE(next().mSource);
    EXPECT_TRUE(music::play("a.wav", "media/music", true, 2.0f)); // the same path alone: nothing changes
    EXPECT_FALSE(next().mSource);
    runFor(0.4f);
    ASSERT_TRUE(music::play("short.wav", "media/music", false, 0.3f));
    EXPECT_STREQ(next().mName.c_str(), "media/music/short.wav");
    // A third of the fade, on the fade's own clock.
    music::update(0.1f);
    EXPECT_NEAR(next().mFade, 1.0f / 3.0f, 1e-4f);
    EXPECT_NEAR(current().mFade, 2.0f / 3.0f, 1e-4f);
    ASSERT_TRUE(runUntil([&] { return !next().mSource; }));
    EXPECT_STREQ(current().mName.c_str(), "media/music/short.wav");
    ASSERT_TRUE(runUntil([] { return !finished.empty(); }));
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0], "media/music/short.wav");
    EXPECT_FALSE(music::isPlaying());
    const std::vector<int16_t> out = closeAndRecord();
    const auto [first, last] = signalSpan(out);
    ASSERT_GE(first, 0);
    // Full level, then the crossfade, then the second track at full level until it ends.
    EXPECT_NEAR(rms(out, size_t(first) + 1000, size_t(first) + 10000) / (8000.0 / std::sqrt(2.0)), 1.0, 0.05);
    EXPECT_NEAR(rms(out, size_t(last) - 8000, size_t(last) - 500) / (8000.0 / std::sqrt(2.0)), 1.0, 0.05);
}

TEST_F(Music, ANonLoopingTrackEndingWhileFadingInIsAnnounced) {
    ASSERT_TRUE(music::play("a.wav", "media/music", true, 0.0f));
    ASSERT_TRUE(music::play("short.wav", "media/music", false, 60.0f));
    ASSERT_TRUE(runUntil([] { return !finished.empty(); }));
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0], "media/music/short.wav");
    EXPECT_FALSE(next().mSource);
    EXPECT_TRUE(current().mSource != nullptr);
}

TEST_F(Music, TheTrackFadingOutComesBackWhenTheOneFadingInEnds) {
    ASSERT_TRUE(music::play("a.wav", "media/music", true, 0.0f));
    ASSERT_TRUE(music::play("short.wav", "media/music", false, 2.0f));
    ASSERT_TRUE(runUntil([] { return !finished.empty(); }));
    ASSERT_EQ(finished.size(), 1u);
    // The playlist asks again for the track that was fading out.
    ASSERT_TRUE(music::play("a.wav", "media/music", true, 2.0f));
    ASSERT_TRUE(runUntil([&] { return current().mFade >= 1.0f; }));
    EXPECT_STREQ(current().mName.c_str(), "media/music/a.wav");
    EXPECT_FALSE(next().mSource);
    ASSERT_TRUE(current().mSource != nullptr);
    EXPECT_FLOAT_EQ(current().mFade, 1.0f);
    EXPECT_FLOAT_EQ(current().mSource->getGain(), 1.0f);
}

TEST_F(Music, ChangesDuringACrossfade) {
    ASSERT_TRUE(music::play("a.wav", "media/music", true, 0.0f));
    ASSERT_TRUE(music::play("b.wav", "media/music", true, 1.0f));
    music::update(0.3f); // the fade's own clock: the crossfade is still under way
    const float bFade = next().mFade;
    // A third path drops the one fading out; the one fading in now fades out from where it was.
    ASSERT_TRUE(music::play("c.wav", "media/music", true, 1.0f));
    EXPECT_STREQ(current().mName.c_str(), "media/music/b.wav");
    EXPECT_FLOAT_EQ(current().mFade, bFade);
    EXPECT_STREQ(next().mName.c_str(), "media/music/c.wav");
    // Playing the one fading out turns both around.
    ASSERT_TRUE(music::play("b.wav", "media/music", true, 1.0f));
    EXPECT_STREQ(current().mName.c_str(), "media/music/c.wav");
    EXPECT_STREQ(next().mName.c_str(), "media/music/b.wav");
    EXPECT_FLOAT_EQ(next().mFade, bFade);
}

TEST_F(Music, SilentMusicReleasesItsStreamsAndComesBack) {
    ASSERT_TRUE(music::play("a.wav", "media/music", true, 0.0f));
    music::setVolume(0.0f);
    EXPECT_FLOAT_EQ(current().mSource->getGain(), 0.0f);
    music::update(4.0f);
    EXPECT_TRUE(music::isPlaying());
    music::update(1.1f);
    EXPECT_FALSE(music::isPlaying());
    EXPECT_STREQ(current().mName.c_str(), "media/music/a.wav");
    music::setVolume(0.8f);
    ASSERT_TRUE(music::isPlaying());
    EXPECT_FLOAT_EQ(current().mFade, 1.0f);
    EXPECT_FLOAT_EQ(current().mSource->getGain(), 0.8f);

    // While silent a play is only remembered; raising the volume starts it.
    music::stop();
    music::setVolume(0.0f);
    ASSERT_TRUE(music::play("b.wav", "media/music", true, 0.0f));
    EXPECT_FALSE(music::isPlaying());
    music::setVolume(1.0f);
    EXPECT_TRUE(music::isPlaying());
    EXPECT_STREQ(current().mName.c_str(), "media/music/b.wav");
}

TEST_F(Music, PauseFreezesAndPlayTrackWaits) {
    music::setPaused(true);
    ASSERT_TRUE(music::play("a.wav", "media/music", true, 1.0f));
    ASSERT_TRUE(next().mSource);
    EXPECT_FALSE(next().mSource->isPlaying()); // opened, not started
    music::update(0.5f);
    EXPECT_FLOAT_EQ(next().mFade, 0.0f);
    music::setPaused(false);
    EXPECT_TRUE(next().mSource->isPlaying());
    music::update(0.5f);
    EXPECT_NEAR(next().mFade, 0.5f, 1e-5f);
    music::setPaused(true);
    EXPECT_TRUE(next().mSource->isPaused());
}

TEST_F(Music, RefusalsAreLogged) {
    test::LogCapture log;
    EXPECT_FALSE(music::play("", "media/music", true, 0.0f));
    EXPECT_FALSE(music::play("a.wav", nullptr, true, 0.0f));
    EXPECT_EQ(log.countOf("Fail to play music, invalid param!"), 2u);
    EXPECT_FALSE(music::play("missing.wav", "media/music", true, 0.0f));
    EXPECT_TRUE(log.contains("Couldn't play music track with name 'media/music/missing.wav'!!!"));
    const std::string longName(300, 'x');
    EXPECT_FALSE(music::play(longName.c_str(), "media/music", true, 0.0f));
    // Names from scripts open only checked paths: none leaves the data folder.
    dir.write("escape.wav", track(4410, 8000.0f, 441.0f));
    for (const char* name : {"../../escape.wav", "../escape.wav"}) {
        log.clear();
        EXPECT_FALSE(music::play(name, "media", true, 0.0f)) << name;
        EXPECT_TRUE(log.contains("not a safe name")) << name;
    }
    EXPECT_FALSE(music::isPlaying());
}

} // namespace music_test
