/*
 * Opens the output device, creates its context and makes sources and buffers on top of them. _init
 * runs initImpl once and remembers a failure; setActive uses that mark to try again when the
 * application asks for sound and there is still no device. Teardown goes the opposite way, context
 * first and device last.
 */
#include "native/media/sound/openal/soundmanageropenal.h"

#include "native/core/log.h"
#include "native/media/sound/openal/soundbufferopenal.h"
#include "native/media/sound/openal/soundsourceopenal.h"

#include <AL/al.h>
#include <AL/alc.h>

SoundManagerOpenAL::~SoundManagerOpenAL() {
    if (mContext) {
        // A context must not be current when it is destroyed, and a device cannot be closed while
        // it still has contexts.
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(mContext);
    }
    mContext = nullptr;
    if (mDevice && !alcCloseDevice(mDevice)) {
        const ALCenum code = alcGetError(mDevice);
        KIV_LOG_ERROR("Fail to close OpenAL device! Error is '%d'('0x%x')\n", int(code), unsigned(code));
    }
    mDevice = nullptr;
}

bool SoundManagerOpenAL::_init() {
    // A failed device start is only noted here; the returned result is the base class's.
    if (!initImpl()) mInitFailed = true;
    return SoundManager::_init();
}

bool SoundManagerOpenAL::initImpl() {
    // An existing device or context is kept, so a repeated call does not open a second one.
    if (!mDevice) mDevice = alcOpenDevice(nullptr);
    if (!mDevice) {
        const ALCenum code = alcGetError(mDevice);
        KIV_LOG_ERROR("Couldn't open OpenAL device! Error is '%d'('0x%x')\n", int(code), unsigned(code));
        return false;
    }
    if (!mContext) mContext = alcCreateContext(mDevice, nullptr);
    if (!mContext) {
        const ALCenum code = alcGetError(mDevice);
        KIV_LOG_ERROR("Couldn't create OpenAL context! Error is '%d'('0x%x')\n", int(code), unsigned(code));
        return false;
    }
    if (!alcMakeContextCurrent(mContext)) {
        const ALCenum code = alcGetError(mDevice);
        KIV_LOG_ERROR("Couldn't make OpenAL context current! Error is '%d'('0x%x')\n", int(code),
                      unsigned(code));
        return false;
    }
    KIV_AL_CHECK();
    return true;
}

SoundSource* SoundManagerOpenAL::_createSource(SoundBuffer* buffer) {
    // The object is returned even when its device calls failed; such errors are only logged.
    SoundSource* source = new SoundSourceOpenAL(buffer);
    KIV_AL_CHECK();
    return source;
}

SoundBuffer* SoundManagerOpenAL::_createBuffer(const char* name, SoundLoader* loader) {
    SoundBuffer* buffer = new SoundBufferOpenAL(name, loader);
    KIV_AL_CHECK();
    return buffer;
}

// After the device opens on a retry the manager is active at once (sources can be made).
void SoundManagerOpenAL::setActive(bool active) {
    task::ScopedLock lock(mCriticalSection);
    if (mDevice) {
        SoundManager::setActive(active);
        KIV_AL_CHECK();
    } else if (active && mInitFailed) {
        // The mark is cleared before the attempt, so one failed start allows one retry. If that
        // finds no device either, later calls end in the error message below.
        mInitFailed = false;
        if (initImpl()) SoundManager::setActive(true);
    } else {
        KIV_LOG_ERROR("Fail to activate Sound Manager, OpenAL Device not exists!\n");
    }
}
