// The music manager over the music player on OpenAL's null device: single tracks, the playlist and
// what follows a finished track (announced here as the player announces it).
#include "sources/tools/music_manager.h"

#include "native/math/random.h"
#include "native/media/music/music.h"
#include "tests/native/media/sound/sound_test_util.h"
#include "tests/support/assert_capture.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace music_manager_test {

using namespace sound_test;

class MusicManager : public DeviceFixture {
protected:
    void SetUp() override {
        setenv("ALSOFT_DRIVERS", "null", 0); // no sound is listened to here
        DeviceFixture::SetUp();
        for (const char* name : {"a.wav", "b.wav", "c.wav", "d.wav", "e.wav"}) {
            WavLayout s;
            s.channels = 2;
            s.blockAlign = 4;
            s.data = pcm16(sine(44100, 2, 4000.0f, 441.0f));
            writeData(std::string("media/music/") + name, buildWav(s));
        }
        music::init();
        musicmanager::init();
        math::seedRandom(3);
    }
    void TearDown() override {
        musicmanager::shutdown();
        music::shutdown();
        DeviceFixture::TearDown();
    }
    static void finished(const char* path) { event::send(EVENT_MUSIC_FINISHED, const_cast<char*>(path)); }
    // The track that sounds last: the one fading in, else the current one.
    static const music::Track& latest() {
        return music::_getNextTrack().mSource ? music::_getNextTrack() : music::_getCurrentTrack();
    }
    static std::string playing() { return latest().mName.c_str(); }
};

TEST_F(MusicManager, ASingleTrackIsStartedOnce) {
    ASSERT_TRUE(musicmanager::playTrack("a.wav", true));
    EXPECT_STREQ(musicmanager::_getCurrentTrack(), "media/music/a.wav");
    EXPECT_EQ(playing(), "media/music/a.wav");
    EXPECT_TRUE(music::isPlaying());
    music::stop();
    EXPECT_TRUE(musicmanager::playTrack("a.wav", true)); // the current track: not started again
    EXPECT_FALSE(music::isPlaying());

    const struct {
        const char* track;
        bool played;
    } refused[] = {{"../a.wav", false}, {"/etc/passwd", false}, {"", false}, {"missing.wav", false}};
    for (const auto& c : refused) {
        EXPECT_EQ(musicmanager::playTrack(c.track, true), c.played) << c.track;
        EXPECT_STREQ(musicmanager::_getCurrentTrack(), "media/music/a.wav") << c.track;
    }
    test::AssertCapture asserts;
    EXPECT_FALSE(musicmanager::playTrack(nullptr, true));
    EXPECT_TRUE(asserts.has("track"));
}

TEST_F(MusicManager, ThePlaylistKeepsFourTracks) {
    test::AssertCapture asserts;
    const char* five[] = {"a.wav", "b.wav", "c.wav", "d.wav", "e.wav"};
    musicmanager::setPlaylist(five, 5);
    EXPECT_EQ(musicmanager::_getPlaylistSize(), 4);
    EXPECT_FALSE(music::isPlaying()); // nothing starts
    musicmanager::setPlaylist(nullptr, 3);
    musicmanager::setPlaylist(five, 0);
    EXPECT_EQ(musicmanager::_getPlaylistSize(), 4);
    EXPECT_EQ(asserts.expressions(),
              (std::vector<std::string>{"tracks && numTracks > 0", "tracks && numTracks > 0"}));
    const char* unsafe[] = {"../x.wav", "b.wav"};
    musicmanager::setPlaylist(unsafe, 2);
    EXPECT_EQ(musicmanager::_getPlaylistSize(), 1);
}

TEST_F(MusicManager, AOneTrackPlaylistLoopsItsTrack) {
    musicmanager::setPlaylist("c.wav");
    musicmanager::playNext();
    EXPECT_EQ(musicmanager::_getCurrentIndex(), 0);
    EXPECT_EQ(playing(), "media/music/c.wav");
    EXPECT_TRUE(latest().mLoop);
}

TEST_F(MusicManager, TwoTracksNeverRepeatInARow) {
    const char* two[] = {"a.wav", "b.wav"};
    musicmanager::setPlaylist(two, 2);
    musicmanager::playRandom(true);
    std::vector<int> order{musicmanager::_getCurrentIndex()};
    for (int i = 0; i < 12; ++i) {
        finished(playing().c_str());
        order.push_back(musicmanager::_getCurrentIndex());
        EXPECT_FALSE(latest().mLoop);
    }
    for (size_t i = 1; i < order.size(); ++i) {
        ASSERT_GE(order[i], 0);
        EXPECT_NE(order[i], order[i - 1]) << i;
    }
}

// What a finished track leads to, by what is current.
TEST_F(MusicManager, AFinishedTrackHandsOverToThePlaylist) {
    // A single track without a playlist: the music stays as it is.
    ASSERT_TRUE(musicmanager::playTrack("a.wav", false));
    finished("media/music/a.wav");
    EXPECT_STREQ(musicmanager::_getCurrentTrack(), "media/music/a.wav");
    EXPECT_EQ(musicmanager::_getCurrentIndex(), -1);
    EXPECT_EQ(playing(), "media/music/a.wav");

    // With a playlist the single track's end starts a playlist track without a fade.
    const char* two[] = {"b.wav", "c.wav"};
    musicmanager::setPlaylist(two, 2);
    finished("media/music/a.wav");
    const int index = musicmanager::_getCurrentIndex();
    ASSERT_GE(index, 0);
    EXPECT_STREQ(musicmanager::_getCurrentTrack(), "");
    const std::string track = playing();
    EXPECT_TRUE(track == "media/music/b.wav" || track == "media/music/c.wav") << track;
    EXPECT_FALSE(music::_getNextTrack().mSource);

    // Another track's end, or another event, leaves the playlist track playing.
    finished("media/music/a.wav");
    finished(nullptr);
    event::send(EVENT_MUSIC_FINISHED + 1, const_cast<char*>(track.c_str()));
    EXPECT_EQ(musicmanager::_getCurrentIndex(), index);
    EXPECT_EQ(playing(), track);
    finished(track.c_str());
    EXPECT_EQ(musicmanager::_getCurrentIndex(), 1 - index);

    // A new single track takes over from the playlist, which stays for later.
    ASSERT_TRUE(musicmanager::playTrack("d.wav", true));
    EXPECT_EQ(musicmanager::_getCurrentIndex(), -1);
    EXPECT_EQ(musicmanager::_getPlaylistSize(), 2);
}

TEST_F(MusicManager, VolumeAndStop) {
    musicmanager::setVolume(0.25f);
    EXPECT_FLOAT_EQ(musicmanager::getVolume(), 0.25f);
    ASSERT_TRUE(musicmanager::playTrack("a.wav", true));
    musicmanager::stop();
    EXPECT_FLOAT_EQ(musicmanager::getVolume(), 0.0f);
    EXPECT_FALSE(music::_getCurrentTrack().mSource);
    EXPECT_FALSE(music::_getNextTrack().mSource);
}

} // namespace music_manager_test
