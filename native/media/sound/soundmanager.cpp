#include "native/media/sound/soundmanager.h"

#include "native/core/ledger.h"
#include "native/core/log.h"
#include "native/media/sound/openal/soundmanageropenal.h"
#include "native/media/sound/soundbuffer.h"
#include "native/media/sound/soundgroup.h"
#include "native/media/sound/soundloader.h"
#include "native/media/sound/sorted_by_name.h"
#include "native/media/sound/sound_resources.h"
#include "native/media/sound/soundsource.h"
#include "native/tools/profiler.h"
#include "native/tools/simple_string.h"
#include "native/tools/tools.h"

#include <cstring>

namespace {

SoundManager* gInstance = nullptr;

} // namespace

bool SoundManager::init(unsigned api) {
    if (gInstance) {
        KIV_LOG_ERROR("Fail to initialize SoundManager instance, because there it's already exist!\n");
        return false;
    }
    if (api == apiOpenAL) gInstance = new SoundManagerOpenAL();
    if (gInstance) {
        sound::registerResourceHandlers();
        return gInstance->_init();
    }
    KIV_LOG_ERROR("Fail to initialize SoundManager instance, because API value is invalid: '%d'!\n",
                  int(api));
    return false;
}

void SoundManager::shutdown() {
    SoundManager* manager = gInstance;
    if (!manager) {
        KIV_LOG_ERROR("Fail to deinitialize SoundManager instance, because there it's not exist!\n");
        return;
    }
    sound::unregisterResourceHandlers();
    {
        task::ScopedLock lock(manager->mCriticalSection);
        while (!manager->mSources.empty()) {
            SoundSource* source = manager->mSources[0];
            source->destroy();
            // A source whose destructor did not leave the list is dropped here.
            if (!manager->mSources.empty() && manager->mSources[0] == source)
                manager->mSources.remove(0, false);
        }
        for (SoundBuffer* buffer : manager->mSoundBuffers)
            buffer->destroy();
        manager->mSoundBuffers.clear();
        for (SoundGroup* group : manager->mGroups)
            delete group;
        manager->mGroups.clear();
    }
    delete manager;
    gInstance = nullptr;
}

SoundManager* SoundManager::getInstance() {
    return gInstance;
}

bool SoundManager::isAvailable() {
    return gInstance && gInstance->isValid();
}

SoundManager::SoundManager() {
    mCriticalSection = task::createCriticalSection();
    event::registerListener(EVENT_APP_ACTIVATED, this);
    event::registerListener(EVENT_APP_DEACTIVATED, this);
}

SoundManager::~SoundManager() {
    event::unregisterListener(EVENT_APP_ACTIVATED, this);
    event::unregisterListener(EVENT_APP_DEACTIVATED, this);
    task::deleteCriticalSection(mCriticalSection);
    mCriticalSection = nullptr;
}

bool SoundManager::_init() {
    const bool res = vary::add(this, kAppQueue);
    KIV_ASSERT(res);
    return res;
}

bool SoundManager::update(float dt) {
    static profiler::Node node("SoundManager::update");
    profiler::ScopedNode scoped(&node);
    task::ScopedLock lock(mCriticalSection);
    for (SoundGroup* group : mGroups)
        group->update(dt);
    for (uint32_t i = 0; i < mSources.size();) {
        SoundSource* source = mSources[i];
        // Held across its update: a listener of its finish event may release it.
        source->retain();
        const bool alive = source->update();
        if (!alive && source->hasFlag(SoundSource::fAutoRelease)) {
            source->removeFlag(SoundSource::fAutoRelease);
            source->release();
        }
        if (source->release() == 0) continue; // destroyed: the last entry moved into this index
        ++i;
    }
    mUnloadTimer -= dt;
    if (mUnloadTimer <= 0.0f) removeUnusedBuffers(false);
    return true;
}

void SoundManager::onEvent(uint8_t eventId, void*) {
    task::ScopedLock lock(mCriticalSection);
    if (eventId == EVENT_APP_ACTIVATED && !mActive)
        setActive(true);
    else if (eventId == EVENT_APP_DEACTIVATED && mActive)
        setActive(false);
}

void SoundManager::setActive(bool active) {
    task::ScopedLock lock(mCriticalSection);
    if (active == mActive) return;
    mActive = active;
    for (uint32_t i = 0; i < mSources.size(); ++i) {
        SoundSource* source = mSources[i];
        if (active && source->hasFlag(SoundSource::fPausedByManager)) {
            source->setPaused(false);
            source->removeFlag(SoundSource::fPausedByManager);
        } else if (!active && source->isPlaying()) {
            source->addFlag(SoundSource::fPausedByManager);
            source->setPaused(true);
        }
    }
}

SoundSource* SoundManager::createSource(const char* name, SoundGroup* group, const math::Vec2* position,
                                        const char* folder, bool autoplay, bool stream) {
    task::ScopedLock lock(mCriticalSection);
    if (!mActive) return nullptr;
    if (!name || !*name) {
        KIV_LOG_ERROR("Couldn't create SoundSource, name is invalid!\n");
        return nullptr;
    }
    if (strlen(name) > SimpleString<64>::maxLength()) {
        KIV_LOG_ERROR("Couldn't create SoundSource, name '%.63s...' is too long!\n", name);
        return nullptr;
    }
    if (group && !group->canAddSource(position)) return nullptr;
    if (!mSources.canAdd()) {
        KIV_LOG_WARNING("Couldn't create SoundSource because limit was reached (%d)!\n", int(kMaxSources));
        return nullptr;
    }
    SoundBuffer* buffer = stream ? nullptr : findBuffer(name);
    if (!buffer) {
        SoundLoader* loader = SoundLoader::open(name, folder ? folder : "", 0, stream);
        if (loader && loader->getError() == SoundLoader::eNoMemory) {
            // Refused by the sounds' share: the ledger's line is all that is said.
            safeRelease(loader);
            return nullptr;
        }
        if (!loader || loader->getError() != SoundLoader::eNoError) {
            KIV_LOG_ERROR("Fail to load sound with name '%s'. Error is '%s'.\n", name,
                          loader ? SoundLoader::getErrorString(loader->getError()) : "null");
        } else {
            SimpleString<64> bufferName;
            if (loader->isStream())
                tools::generateUniqueName(bufferName, "_stream_");
            else
                bufferName = name;
            buffer = createBufferImpl(bufferName.c_str(), loader, false);
        }
        safeRelease(loader);
    }
    if (!buffer) {
        KIV_LOG_ERROR("Couldn't create SoundSource because couldn't create buffer with name '%s'!\n", name);
        return nullptr;
    }
    SoundSource* source = _createSource(buffer);
    if (!source) return nullptr;
    mSources.add(source);
    if (position) source->setPosition(*position);
    if (group)
        source->setGroup(group);
    else
        source->updateGain();
    if (autoplay && (!group || !group->isPaused())) source->play();
    return source;
}

bool SoundManager::playSound(const char* name, SoundGroup* group, const math::Vec2* position) {
    task::ScopedLock lock(mCriticalSection);
    SoundSource* source = createSource(name, group, position, "media/sfx", true, false);
    if (!source) return false;
    source->addFlag(SoundSource::fAutoRelease);
    return true;
}

bool SoundManager::preloadBuffer(const char* name, SoundLoader* loader, bool keep) {
    task::ScopedLock lock(mCriticalSection);
    return createBufferImpl(name, loader, keep) != nullptr;
}

SoundBuffer* SoundManager::createBufferImpl(const char* name, SoundLoader* loader, bool keep) {
    task::ScopedLock lock(mCriticalSection);
    if (!name || !*name || !loader) {
        KIV_LOG_WARNING("Fail to preload SoundBuffer, because some params are invalid!\n");
        return nullptr;
    }
    if (strlen(name) > SimpleString<64>::maxLength()) {
        KIV_LOG_WARNING("Fail to preload SoundBuffer, name '%.63s...' is too long!\n", name);
        return nullptr;
    }
    if (loader->getError() != SoundLoader::eNoError) {
        if (loader->getError() != SoundLoader::eNoMemory)
            KIV_LOG_WARNING("Fail to preload SoundBuffer, sound loader error is '%s'!\n",
                            SoundLoader::getErrorString(loader->getError()));
        return nullptr;
    }
    if (!mSoundBuffers.canAdd()) {
        removeUnusedBuffers(true);
        if (!mSoundBuffers.canAdd()) {
            KIV_LOG_WARNING("Couldn't create SoundBuffer because limit was reached (%d)!\n",
                            int(kMaxBuffers));
            return nullptr;
        }
    }
    const uint32_t at = sound::lowerBoundByName(mSoundBuffers, name);
    if (at < mSoundBuffers.size() && strcmp(mSoundBuffers[at]->getName(), name) == 0)
        return mSoundBuffers[at];
    // The device's copy is charged before it is made, for the buffer's life.
    const uint64_t device = loader->getDeviceBytes(loader->isStream() ? 2 : 1);
    if (!ledger::take(ledger::Kept::sounds, device)) {
        ledger::reportRefusal(ledger::Kept::sounds, "a sound buffer", device);
        return nullptr;
    }
    SoundBuffer* buffer = _createBuffer(name, loader);
    if (!buffer) {
        ledger::giveBack(ledger::Kept::sounds, device);
        return nullptr;
    }
    buffer->holdCharge(device);
    mSoundBuffers.insert(buffer, mSoundBuffers.begin() + at);
    if (keep) buffer->addFlag(SoundBuffer::fKeep);
    return buffer;
}

SoundBuffer* SoundManager::findBuffer(const char* name) {
    task::ScopedLock lock(mCriticalSection);
    return name ? sound::findByName(mSoundBuffers, name) : nullptr;
}

float SoundManager::getBufferDuration(const char* name) {
    task::ScopedLock lock(mCriticalSection);
    SoundBuffer* buffer = findBuffer(name);
    return buffer ? buffer->getDuration() : 0.0f;
}

void SoundManager::removeBuffer(const char* name) {
    task::ScopedLock lock(mCriticalSection);
    SoundBuffer* buffer = findBuffer(name);
    if (!buffer) {
        KIV_LOG_ERROR("Fail to unload buffer with name '%s', it's not found!\n", name ? name : "");
        return;
    }
    if (buffer->hasFlag(SoundBuffer::fKeep)) {
        buffer->removeFlag(SoundBuffer::fKeep);
        removeUnusedBuffers(false);
    }
}

void SoundManager::removeUnusedBuffers(bool force) {
    task::ScopedLock lock(mCriticalSection);
    for (uint32_t i = 0; i < mSoundBuffers.size();) {
        SoundBuffer* buffer = mSoundBuffers[i];
        if (buffer->getRefCount() == 1 && (!buffer->hasFlag(SoundBuffer::fKeep) || force)) {
            mSoundBuffers.remove(i, true);
            buffer->release();
            continue;
        }
        ++i;
    }
    mUnloadTimer = kUnloadPeriod;
}

void SoundManager::removeSource(SoundSource* source) {
    task::ScopedLock lock(mCriticalSection);
    mSources.removeValue(source, false);
    removeUnusedBuffers(false);
}

SoundGroup* SoundManager::createGroup(int maxSources, float maxDistance, float delay) {
    task::ScopedLock lock(mCriticalSection);
    if (!KIV_ASSERT(mGroups.canAdd())) return nullptr;
    auto* group = new SoundGroup(maxSources, maxDistance, delay);
    mGroups.add(group);
    return group;
}

void SoundManager::destroyGroup(SoundGroup* group) {
    if (!group) return;
    task::ScopedLock lock(mCriticalSection);
    const int32_t index = mGroups.find(group);
    if (index < 0) return;
    mGroups.remove(uint32_t(index), false);
    delete group;
}

void SoundManager::setVolume(float volume) {
    task::ScopedLock lock(mCriticalSection);
    mVolume = volume;
    for (SoundSource* source : mSources)
        source->addFlag(SoundSource::fGainDirty);
}

void SoundManager::setListenerPosition(const math::Vec2& position) {
    task::ScopedLock lock(mCriticalSection);
    mListenerPosition = position;
}
