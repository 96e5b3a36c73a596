#include "native/media/music/music.h"

#include "native/core/critical_section.h"
#include "native/core/event.h"
#include "native/core/log.h"
#include "native/core/vary.h"
#include "native/math/math.h"
#include "native/media/sound/app_state.h"
#include "native/media/sound/soundmanager.h"
#include "native/media/sound/soundsource.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

namespace music {

namespace {

constexpr int kAppQueue = 0;
constexpr float kSilent = 0.001f;
constexpr float kReleaseAfter = 5.0f;

Track gCurrentTrack;
Track gNextTrack;
float gVolume = 1.0f;
float gFadeSpeed = 0.0f;
float gMuteCountdown = 0.0f;
bool gPaused = false;
task::CriticalSection* gLock = nullptr;

bool sounds(const Track& track) {
    return track.mSource != nullptr;
}

void reset(Track& track, bool release) {
    if (release && track.mSource) {
        track.mSource->stop();
        track.mSource->release();
    }
    track.mSource = nullptr;
    track.mName.clear();
    track.mLoop = true;
    track.mFade = 0.0f;
}

void applyGain(Track& track) {
    if (track.mSource) track.mSource->setGain(track.mFade * gVolume);
}

// The next track becomes the current one.
void promoteNext() {
    reset(gCurrentTrack, true);
    gCurrentTrack = gNextTrack;
    reset(gNextTrack, false);
}

void fadeStep(float dt) {
    if (sounds(gCurrentTrack)) {
        gCurrentTrack.mFade = math::clamp(gCurrentTrack.mFade - dt * gFadeSpeed, 0.0f, 1.0f);
        applyGain(gCurrentTrack);
    }
    gNextTrack.mFade = math::clamp(gNextTrack.mFade + dt * gFadeSpeed, 0.0f, 1.0f);
    applyGain(gNextTrack);
    if (std::fabs(gNextTrack.mFade - 1.0f) < kSilent) promoteNext();
}

// A current track left below full fade with nothing fading in (the track fading in ended or could
// not start) comes back up at the fade speed.
void fadeBack(float dt) {
    if (gFadeSpeed <= 0.0f) gFadeSpeed = 1.0f;
    gCurrentTrack.mFade = math::clamp(gCurrentTrack.mFade + dt * gFadeSpeed, 0.0f, 1.0f);
    applyGain(gCurrentTrack);
}

} // namespace

void init() {
    reset(gCurrentTrack, false);
    reset(gNextTrack, false);
    gVolume = 1.0f;
    gFadeSpeed = 0.0f;
    gMuteCountdown = 0.0f;
    gPaused = false;
    vary::addVaryHandler(&update, kAppQueue);
    event::registerCallback(EVENT_SOUND_SOURCE_FINISHED, &onEvent);
    gLock = task::createCriticalSection();
}

void shutdown() {
    reset(gCurrentTrack, true);
    reset(gNextTrack, true);
    event::unregisterCallback(EVENT_SOUND_SOURCE_FINISHED, &onEvent);
    vary::removeVaryHandler(&update);
    task::deleteCriticalSection(gLock);
    gLock = nullptr;
}

bool play(const char* name, const char* folder, bool loop, float fadeTime) {
    task::ScopedLock lock(gLock);
    if (!name || !*name || !folder) {
        KIV_LOG_ERROR("Fail to play music, invalid param!\n");
        return false;
    }
    SimpleString<256> path;
    if (strlen(folder) + strlen(name) + (*folder ? 1 : 0) > path.maxLength()) {
        KIV_LOG_ERROR("Fail to play music, path of '%s' is too long!\n", name);
        return false;
    }
    if (*folder) {
        path = folder;
        path.append("/");
    }
    path.append(name);
    if (sounds(gCurrentTrack) && gCurrentTrack.mName == path.c_str()) {
        if (!sounds(gNextTrack)) return true;
        const Track current = gCurrentTrack;
        gCurrentTrack = gNextTrack;
        gNextTrack = current;
    }
    if (sounds(gNextTrack) && !(gNextTrack.mName == path.c_str())) promoteNext();
    if (!sounds(gNextTrack)) {
        gNextTrack.mFade = 0.0f;
        gNextTrack.mName = path;
        gNextTrack.mLoop = loop;
        if (gVolume >= kSilent && !playTrack(gNextTrack)) return false;
    }
    if (fadeTime > 0.0f) {
        gFadeSpeed = 1.0f / fadeTime;
    } else {
        gFadeSpeed = 1.0f;
        fadeStep(1000.0f);
    }
    return true;
}

bool playTrack(Track& track) {
    task::ScopedLock lock(gLock);
    SoundManager* manager = SoundManager::getInstance();
    SoundSource* source =
        manager ? manager->createSource(track.mName.c_str(), nullptr, nullptr, "", false, true) : nullptr;
    if (!source) {
        KIV_LOG_ERROR("Couldn't play music track with name '%s'!!!\n", track.mName.c_str());
        return false;
    }
    track.mSource = source;
    source->setLoop(track.mLoop);
    source->setGain(track.mFade * gVolume);
    if (gPaused) return true;
    return source->play();
}

void setVolume(float volume) {
    task::ScopedLock lock(gLock);
    if (std::fabs(volume - gVolume) < kSilent) return;
    if (gVolume < kSilent && !sounds(gCurrentTrack) && !sounds(gNextTrack)) {
        if (!gNextTrack.mName.empty()) {
            gCurrentTrack.mName = gNextTrack.mName;
            gCurrentTrack.mLoop = gNextTrack.mLoop;
            gNextTrack.mName.clear();
        }
        gVolume = volume;
        if (!gCurrentTrack.mName.empty()) {
            gCurrentTrack.mFade = 1.0f;
            playTrack(gCurrentTrack);
        }
    }
    gVolume = volume;
    if (gVolume < kSilent) gMuteCountdown = kReleaseAfter;
    applyGain(gCurrentTrack);
    applyGain(gNextTrack);
}

float getVolume() {
    task::ScopedLock lock(gLock);
    return gVolume;
}

void mute() {
    gVolume = 0.0f;
    for (Track* track : {&gCurrentTrack, &gNextTrack})
        if (track->mSource) {
            track->mSource->stop();
            track->mSource->release();
            track->mSource = nullptr;
        }
    gMuteCountdown = 0.0f;
}

void setPaused(bool paused) {
    task::ScopedLock lock(gLock);
    if (paused == gPaused) return;
    gPaused = paused;
    for (Track* track : {&gCurrentTrack, &gNextTrack})
        if (track->mSource) track->mSource->setPaused(paused);
}

bool isPaused() {
    task::ScopedLock lock(gLock);
    return gPaused;
}

bool isPlaying() {
    task::ScopedLock lock(gLock);
    return sounds(gCurrentTrack) || sounds(gNextTrack);
}

void stop() {
    reset(gCurrentTrack, true);
    reset(gNextTrack, true);
}

void update(float dt) {
    task::ScopedLock lock(gLock);
    if (gPaused || !sound::isAppActive()) return;
    if (sounds(gNextTrack))
        fadeStep(dt);
    else if (sounds(gCurrentTrack) && gCurrentTrack.mFade < 1.0f)
        fadeBack(dt);
    if (gVolume < kSilent && (sounds(gCurrentTrack) || sounds(gNextTrack))) {
        gMuteCountdown -= dt;
        if (gMuteCountdown <= 0.0f) mute();
    }
}

// A non-looping track that ends while fading in is announced too, so a playlist goes on.
void onEvent(uint8_t eventId, void* data) {
    if (eventId != EVENT_SOUND_SOURCE_FINISHED || !data) return;
    task::ScopedLock lock(gLock);
    Track* track = nullptr;
    if (data == gCurrentTrack.mSource)
        track = &gCurrentTrack;
    else if (data == gNextTrack.mSource)
        track = &gNextTrack;
    if (!track) return;
    const SimpleString<256> name = track->mName;
    reset(*track, true);
    event::send(EVENT_MUSIC_FINISHED, const_cast<char*>(name.c_str()));
}

const Track& _getCurrentTrack() {
    return gCurrentTrack;
}

const Track& _getNextTrack() {
    return gNextTrack;
}

} // namespace music
