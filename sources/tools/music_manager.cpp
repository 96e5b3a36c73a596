/*
 * Turns track names into paths below the music folder and has the player start them, either one
 * named track or a random playlist entry. What is current is kept as a named track's path or as a
 * playlist index, and starting one kind clears the other. init registers the callback through
 * which a finished track leads to the next playlist entry.
 */
#include "sources/tools/music_manager.h"

#include "native/core/assert.h"
#include "native/core/event.h"
#include "native/core/file.h"
#include "native/core/log.h"
#include "native/math/random.h"
#include "native/media/music/music.h"
#include "native/tools/simple_string.h"

#include <algorithm>

namespace musicmanager {

namespace {

using TrackPath = SimpleString<256>;

TrackPath gCurrentTrack;
TrackPath gPlaylist[kMaxPlaylist];
int gPlaylistSize = 0;
int gCurrentIndex = -1;

constexpr float kTrackFade = 0.5f;
constexpr float kPlaylistFade = 2.0f;

// The path of a track name inside the music folder; false for a name the file rules refuse or
// one too long for a path.
bool trackPath(const char* track, TrackPath& path) {
    if (!file::isSafeName(track)) {
        KIV_LOG_WARNING("musicmanager: refused track name '%s'\n", track);
        return false;
    }
    path.formatTruncated("%s/%s", kMusicFolder, track);
    // The formatting cuts silently, so a full buffer counts as cut. A path that fits exactly is
    // refused too.
    if (path.length() == path.maxLength()) {
        KIV_LOG_WARNING("musicmanager: track name '%s' is too long\n", track);
        return false;
    }
    return true;
}

} // namespace

void init() {
    gCurrentIndex = -1;
    gCurrentTrack.clear();
    gPlaylistSize = 0;
    event::registerCallback(EVENT_MUSIC_FINISHED, &onMusicEvent);
}

void shutdown() {
    event::unregisterCallback(EVENT_MUSIC_FINISHED, &onMusicEvent);
}

bool playTrack(const char* track, bool loop) {
    if (!KIV_REPORT(track)) return false;
    TrackPath path;
    if (!trackPath(track, path)) return false;
    if (gCurrentTrack == path.c_str()) return true;
    if (!music::play(path.c_str(), "", loop, kTrackFade)) return false;
    gCurrentTrack = path;
    gCurrentIndex = -1;
    return true;
}

void setPlaylist(const char* const* tracks, int numTracks) {
    if (!KIV_REPORT_MSG(tracks && numTracks > 0, "tracks && numTracks > 0")) return;
    gPlaylistSize = 0;
    gCurrentIndex = -1;
    // Each path is written straight into the next free slot, and the size grows only on success.
    // With the second of three names refused, the first and third end up in slots 0 and 1.
    for (int i = 0; i < numTracks && gPlaylistSize < kMaxPlaylist; ++i)
        if (tracks[i] && trackPath(tracks[i], gPlaylist[gPlaylistSize])) ++gPlaylistSize;
}

void setPlaylist(const char* track) {
    setPlaylist(&track, 1);
}

void playNext() {
    playRandom(false);
}

void playRandom(bool immediate) {
    if (gPlaylistSize == 0) return;
    int index = math::random15() % gPlaylistSize;
    // A repeated draw moves on by one and wraps: with 3 tracks and 2 current, drawing 2 gives (2 +
    // 1) % 3 = 0.
    if (index == gCurrentIndex && gPlaylistSize > 1) index = (index + 1) % gPlaylistSize;
    gCurrentTrack.clear();
    gCurrentIndex = -1;
    // A lone track is looped by the player. The state was cleared above, so a refused start leaves
    // nothing current.
    if (music::play(gPlaylist[index].c_str(), "", gPlaylistSize < 2, immediate ? 0.0f : kPlaylistFade))
        gCurrentIndex = index;
}

void setVolume(float volume) {
    music::setVolume(volume);
}

float getVolume() {
    return music::getVolume();
}

void stop() {
    music::mute(); // the player's silence: volume 0 and both streams released
}

void onMusicEvent(uint8_t eventId, void* data) {
    const char* path = static_cast<const char*>(data);
    if (eventId != EVENT_MUSIC_FINISHED || !path) return;
    if (gCurrentTrack == path) {
        playRandom(true);
    } else if (gCurrentIndex >= 0) {
        // While a playlist track is current, the end of any other track is ignored.
        if (gPlaylist[gCurrentIndex] == path) playRandom(true);
    } else {
        playRandom(true);
    }
}

const char* _getCurrentTrack() {
    return gCurrentTrack.c_str();
}

int _getCurrentIndex() {
    return gCurrentIndex;
}

int _getPlaylistSize() {
    return gPlaylistSize;
}

} // namespace musicmanager
