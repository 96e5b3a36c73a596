// The background-music player: one track at a time streamed from a file, crossfades between
// tracks, a music volume, a pause switch, and the release of the streams after the music has been
// silent for a while. Driven once per frame by Vary queue 0.
#pragma once

#include "native/tools/simple_string.h"

#include <cstdint>

class SoundSource;

constexpr uint8_t EVENT_MUSIC_FINISHED = 72; // data: the track's path as a C string

namespace music {

struct Track {
    SoundSource* mSource = nullptr; // one reference; null while the track does not sound
    SimpleString<256> mName;        // kept when the source is released
    bool mLoop = true;
    float mFade = 0.0f;
};

void init();
void shutdown();
// Starts a track or a crossfade to it; a fade time of 0 switches within the call.
bool play(const char* name, const char* folder, bool loop, float fadeTime);
bool playTrack(Track& track);
void setVolume(float volume);
float getVolume();
void mute(); // volume 0 and the streams released at once
void setPaused(bool paused);
bool isPaused();
bool isPlaying();
void stop();
void update(float dt);
void onEvent(uint8_t eventId, void* data);

const Track& _getCurrentTrack(); // tests
const Track& _getNextTrack();

} // namespace music
