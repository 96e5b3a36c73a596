// What the music player plays: one named track of the music folder, or a random track of a small
// playlist each time the current track ends (never the same one twice in a row). Main thread.
#pragma once

#include <cstdint>

namespace musicmanager {

constexpr const char* kMusicFolder = "media/music";
constexpr int kMaxPlaylist = 4; // further tracks are dropped

void init(); // forgets track and playlist and listens for finished tracks
void shutdown();

// Plays the track (a file name inside the music folder) with a short crossfade, unless it is the
// track already started. False for a null or unsafe name or when the player refuses it.
bool playTrack(const char* track, bool loop);
// The playlist (at most kMaxPlaylist tracks, unsafe names left out); nothing starts playing.
void setPlaylist(const char* const* tracks, int numTracks);
void setPlaylist(const char* track);
void playNext();                 // a random playlist track, with a fade
void playRandom(bool immediate); // without a fade when immediate
void setVolume(float volume);    // 0..1
float getVolume();
void stop(); // volume 0, the streams released
void onMusicEvent(uint8_t eventId, void* data);

const char* _getCurrentTrack(); // tests: "" when no single track is current
int _getCurrentIndex();         // -1 when no playlist track is current
int _getPlaylistSize();

} // namespace musicmanager
