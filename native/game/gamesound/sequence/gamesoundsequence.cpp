/*
 * Plays several sounds in turn as one. The template's create makes a sound per entry and hands
 * them to a sequence, which holds a reference to each. Once playing, update watches the current
 * member and, when it falls silent, starts the next, wraps round if looping, or stops the whole.
 */
#include "native/game/gamesound/sequence/gamesoundsequence.h"

#include "native/core/log.h"

GameSoundSequence::GameSoundSequence(GameSound** sounds, uint32_t count) {
    for (uint32_t i = 0; i < count && mSounds.canAdd(); ++i) {
        mSounds.add(sounds[i]);
        sounds[i]->retain();
        // Summed once, so later speed changes do not alter it: members of 1.5 and 2.0 give 3.5.
        mDuration += sounds[i]->getDuration();
    }
}

GameSoundSequence::~GameSoundSequence() {
    for (GameSound* sound : mSounds)
        sound->release();
    mSounds.clear();
}

bool GameSoundSequence::setVolume(float volume) {
    if (!GameSound::setVolume(volume)) return false;
    for (GameSound* sound : mSounds)
        sound->setVolume(volume);
    return true;
}

bool GameSoundSequence::setSpeed(float speed) {
    if (!GameSound::setSpeed(speed)) return false;
    for (GameSound* sound : mSounds)
        sound->setSpeed(speed);
    return true;
}

bool GameSoundSequence::setPosition(math::Vec2 position) {
    if (!GameSound::setPosition(position)) return false;
    for (GameSound* sound : mSounds)
        sound->setPosition(position);
    return true;
}

void GameSoundSequence::onStateChanged(int state) {
    if (mSounds.empty()) return;
    GameSound* current = mSounds[uint32_t(mCurrent)];
    if (state == sPlaying) {
        current->play();
    } else if (state == sPaused) {
        current->setPaused(true);
    } else if (state == sStopped) {
        current->stop();
        // Stopping rewinds to the first member, whereas pausing keeps the place.
        mCurrent = 0;
    }
}

bool GameSoundSequence::update(float dt) {
    if (!GameSound::update(dt)) return false;
    if (mState != sPlaying) return true;
    if (mSounds.empty()) return false;
    if (mSounds[uint32_t(mCurrent)]->isPlaying()) return true;
    // With three members, index 1 moves on to 2; at index 2 the test 3 < 3 fails, which leaves
    // looping or stopping.
    if (uint32_t(mCurrent) + 1 < mSounds.size()) {
        ++mCurrent;
    } else if (isLoop()) {
        mCurrent = 0;
    } else {
        setState(sStopped);
        return false;
    }
    // A member that will not start ends the sequence instead of being skipped.
    if (mSounds[uint32_t(mCurrent)]->play()) return true;
    setState(sStopped);
    return false;
}

GameSound* GameSoundSequenceTemplate::create(const math::Vec2* position) {
    if (mNames.empty() || !canPlay(position)) return nullptr;
    if (!enter()) return nullptr;
    GameSound* members[GameSoundSequence::kMaxMembers];
    uint32_t count = 0;
    for (uint32_t i = 0; i < mNames.size(); ++i) {
        // Entries past the room are not made at all.
        if (count == GameSoundSequence::kMaxMembers) {
            KIV_LOG_ERROR("Game Sound Template '%s' plays %d sounds at most; '%s' is left out!\n", getName(),
                          int(GameSoundSequence::kMaxMembers), mNames[i].c_str());
            continue;
        }
        // An entry that yields no sound is left out. If none does, the sequence is empty and its
        // first update while playing returns false.
        if (GameSound* sound = createEntry(i, position)) members[count++] = sound;
    }
    leave();
    GameSound* sequence = new GameSoundSequence(members, count);
    // The sequence has retained its members, so the references from their creation are dropped
    // here.
    for (uint32_t i = 0; i < count; ++i)
        members[i]->release();
    return sequence;
}
