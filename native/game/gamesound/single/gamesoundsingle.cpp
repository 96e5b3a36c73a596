/*
 * Plays one sound file through one source from the sound manager. The template reads the file name
 * from a plist, and its create makes the sound, applies the template's settings and then the
 * position. State changes go on to the source, while update watches it and stops the sound once
 * the source has run out. Without a source the sound still answers calls, with a duration of 0.
 */
#include "native/game/gamesound/single/gamesoundsingle.h"

#include "native/core/log.h"
#include "native/core/plist/elem.h"
#include "native/core/plist/element.h"
#include "native/media/sound/soundmanager.h"
#include "native/media/sound/soundsource.h"

#include <cstring>

GameSoundSingle::GameSoundSingle(const char* fileName) {
    if (SoundManager* manager = SoundManager::getInstance())
        mSource = manager->createSource(fileName, nullptr, nullptr, "", false, false);
}

GameSoundSingle::~GameSoundSingle() {
    safeRelease(mSource);
}

float GameSoundSingle::getDuration() {
    return mSource ? mSource->getDuration() : 0.0f;
}

bool GameSoundSingle::setLoop(bool loop) {
    if (!GameSound::setLoop(loop)) return false;
    if (mSource) mSource->setLoop(loop);
    return true;
}

bool GameSoundSingle::setPosition(math::Vec2 position) {
    if (!GameSound::setPosition(position)) return false;
    if (mSource) mSource->setPosition(position);
    return true;
}

bool GameSoundSingle::update(float dt) {
    if (!GameSound::update(dt)) return false;
    // A paused source is not playing either, so it is asked about separately, or a pause would
    // count as the end. A sound without a source stops on its first update while playing.
    if (mState == sPlaying && (!mSource || (!mSource->isPlaying() && !mSource->isPaused()))) {
        setState(sStopped);
        return false;
    }
    return true;
}

void GameSoundSingle::onStateChanged(int state) {
    if (!mSource) return;
    if (state == sPlaying)
        mSource->play();
    else if (state == sStopped)
        mSource->stop();
    else if (state == sPaused)
        mSource->setPaused(true);
}

void GameSoundSingle::applyVolume(float volume) {
    if (mSource) mSource->setGain(volume);
}

void GameSoundSingle::applySpeed(float speed) {
    if (mSource) mSource->setSpeed(speed);
}

GameSound* GameSoundSingleTemplate::create(const math::Vec2* position) {
    if (mFileName.empty() || !canPlay(position)) return nullptr;
    GameSound* sound = new GameSoundSingle(mFileName.c_str());
    applyTo(sound);
    // Without a position the sound keeps the one it was constructed with.
    if (position) sound->setPosition(*position);
    return sound;
}

bool GameSoundSingleTemplate::preload(bool unload) {
    return preloadSound(mFileName.c_str(), unload);
}

bool GameSoundSingleTemplate::load(plist::Elem description) {
    plist::Elem value = description;
    // Three shapes are read: a string, an array whose first element is used, and a dictionary with
    // "name". Other types give an empty name, and so a failed load.
    if (value.getType() == plist::tArray)
        value = value.getElementAt(0);
    else if (value.getType() == plist::tDict)
        value = value.getElement("name");
    const char* name = value.getType() == plist::tString ? value.getString("") : "";
    // A long name is dropped instead of cut, since a cut one would point at another file. The load
    // then fails and loadAll removes the template.
    if (strlen(name) > mFileName.maxLength()) {
        KIV_LOG_ERROR("Sound file name '%.63s...' of Game Sound Template '%s' is too long!\n", name,
                      getName());
        name = "";
    }
    mFileName = name;
    return !mFileName.empty();
}
