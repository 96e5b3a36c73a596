/*
 * Moves sample data from a SoundLoader into OpenAL buffers. A static sound is uploaded once in the
 * constructor; a stream starts with two empty device buffers, and fillNext later pulls one decoded
 * chunk from the loader and uploads it. mLastFilledBuffer links the two steps: fillBuffer records
 * the index it filled, and getCurrentBuffer and the next fillNext(-1) read it.
 */
#include "native/media/sound/openal/soundbufferopenal.h"

#include "native/core/log.h"
#include "native/media/sound/app_state.h"

#include <AL/al.h>

namespace {

// Indexed by the loader's audio format, so the order must match that enumeration.
const ALenum openALFormats[] = {AL_FORMAT_MONO8, AL_FORMAT_STEREO8, AL_FORMAT_MONO16, AL_FORMAT_STEREO16, 0};

} // namespace

bool checkError(const char* file, int line) {
    const ALenum code = alGetError();
    // alGetError clears the error it returns, so it is called before the activity test; an error
    // met while inactive cannot surface at a later check.
    if (code != AL_NO_ERROR && sound::isAppActive()) {
        KIV_LOG_ERROR("Error has occurred: 0x%x, file: '%s' at line '%d'\n", unsigned(code), file, line);
        return false;
    }
    return true;
}

SoundBufferOpenAL::SoundBufferOpenAL(const char* name, SoundLoader* loader) : SoundBuffer(name, loader) {
    // A refused loader leaves mNumBuffers at 0, which makes the destructor skip the delete and
    // getDuration return 0.
    if (!KIV_ASSERT(loader && loader->getError() == SoundLoader::eNoError)) return;
    mNumBuffers = loader->isStream() ? 2 : 1;
    alGenBuffers(mNumBuffers, mBuffers);
    if (!loader->isStream()) fillBuffer(mBuffers[0], loader);
    KIV_AL_CHECK();
}

SoundBufferOpenAL::~SoundBufferOpenAL() {
    if (mNumBuffers > 0) alDeleteBuffers(mNumBuffers, mBuffers);
    KIV_AL_CHECK();
}

void SoundBufferOpenAL::destroy() {
    delete this;
    // The check is a free function and touches no member, so it may follow the delete.
    KIV_AL_CHECK();
}

bool SoundBufferOpenAL::fillBuffer(unsigned buffer, SoundLoader* loader) {
    const int audioFormat = loader->getAudioFormat();
    if (!KIV_ASSERT(audioFormat >= 0 && audioFormat < int(sizeof(openALFormats) / sizeof(openALFormats[0]))))
        return false;
    bool result = false;
    const void* data = loader->getData();
    const unsigned size = loader->getDataSize();
    if (!data || size == 0) {
        KIV_LOG_ERROR("fail to fill buffer with name '%s', audio data is invalid!\n", mName.c_str());
    } else {
        alBufferData(buffer, openALFormats[audioFormat], data, ALsizei(size),
                     ALsizei(loader->getFrequency()));
        const ALenum code = alGetError();
        if (code != AL_NO_ERROR) {
            KIV_LOG_ERROR("Error 0x%x while filling buffer with name '%s'\n", unsigned(code), mName.c_str());
        } else if (buffer == mBuffers[0] || (mNumBuffers > 1 && buffer == mBuffers[1])) {
            // The index moves on after a successful upload only, so a failed one leaves
            // getCurrentBuffer at the previous buffer.
            mLastFilledBuffer = buffer == mBuffers[0] ? 0 : 1;
            result = true;
        } else {
            KIV_ASSERT_MSG(false, "Unknown buffer!");
        }
    }
    KIV_AL_CHECK();
    return result;
}

bool SoundBufferOpenAL::fillNext(int buffer) {
    if (!mLoader || !mLoader->readNextChunk()) {
        KIV_AL_CHECK();
        return false;
    }
    // With two buffers and index 0 filled last, (0 + 1) % 2 picks index 1, so the first fill of a
    // new stream goes to mBuffers[1].
    if (buffer == -1) buffer = int(mBuffers[(mLastFilledBuffer + 1) % mNumBuffers]);
    KIV_AL_CHECK();
    return fillBuffer(unsigned(buffer), mLoader);
}

unsigned SoundBufferOpenAL::getCurrentBuffer() const {
    if (!KIV_ASSERT(mLastFilledBuffer < (sizeof(mBuffers) / sizeof(mBuffers[0])))) return 0;
    return mBuffers[mLastFilledBuffer];
}

bool SoundBufferOpenAL::isStreamEnd() const {
    return mLoader && mLoader->isEnd();
}

bool SoundBufferOpenAL::rewind() {
    return mLoader && mLoader->rewind();
}

float SoundBufferOpenAL::getDuration() {
    if (mLoader || mNumBuffers == 0) return 0.0f;
    ALint size = 0, channels = 0, bits = 0, frequency = 0;
    alGetBufferi(mBuffers[0], AL_SIZE, &size);
    alGetBufferi(mBuffers[0], AL_CHANNELS, &channels);
    alGetBufferi(mBuffers[0], AL_BITS, &bits);
    alGetBufferi(mBuffers[0], AL_FREQUENCY, &frequency);
    const int64_t perSample = int64_t(channels) * bits;
    // The sum is done in 64 bits because size * 8 can pass the 32-bit range. For 176400 bytes of
    // 16-bit stereo, 176400 * 8 / 32 gives 44100 samples, one second at 44100 Hz.
    const int64_t samples = perSample < 1 ? 0 : int64_t(size) * 8 / perSample;
    KIV_AL_CHECK();
    return frequency > 0 ? float(samples) / float(frequency) : 0.0f;
}
