/*
 * Plays a buffer through one OpenAL source, along two paths chosen by mQueuedBuffers: negative for
 * a static buffer attached once, zero or more for a stream's queue. setState(ssPlaying) rewinds
 * the stream and queues its first buffers; update then takes back the processed ones, refills them
 * and requeues them until the stream runs dry. The counter has to follow each queue and unqueue
 * call, since it decides when to prime, top up or finish.
 */
#include "native/media/sound/openal/soundsourceopenal.h"

#include "native/core/log.h"
#include "native/media/sound/openal/soundbufferopenal.h"

#include <AL/al.h>

SoundSourceOpenAL::SoundSourceOpenAL(SoundBuffer* buffer) : SoundSource(buffer) {
    if (!KIV_ASSERT(buffer)) return;
    alGenSources(1, &mSource);
    if (buffer->isStream())
        mQueuedBuffers = 0;
    else
        alSourcei(mSource, AL_BUFFER, ALint(alBuffer()->getCurrentBuffer()));
    // Read here so that the message can name the buffer; the check below then sees later errors
    // only.
    const ALenum code = alGetError();
    if (code != AL_NO_ERROR)
        KIV_LOG_ERROR("Error 0x%x while creating source with buffer with name '%s'\n", unsigned(code),
                      buffer->getName());
    KIV_AL_CHECK();
}

SoundSourceOpenAL::~SoundSourceOpenAL() {
    if (mSource != 0) {
        alSourceStop(mSource);
        // Setting buffer 0 detaches whatever the source holds; OpenAL refuses to delete a buffer
        // that is still attached to a source.
        alSourcei(mSource, AL_BUFFER, 0);
        alDeleteSources(1, &mSource);
    }
    KIV_AL_CHECK();
}

void SoundSourceOpenAL::destroy() {
    delete this;
    KIV_AL_CHECK();
}

SoundBufferOpenAL* SoundSourceOpenAL::alBuffer() const {
    return static_cast<SoundBufferOpenAL*>(mBuffer);
}

bool SoundSourceOpenAL::setLoop(bool loop) {
    SoundSource::setLoop(loop);
    // Device looping suits a static buffer only. On a queue it would repeat the queued buffers and
    // they would not be reported as processed, so streams loop in refill.
    if (mQueuedBuffers < 0) alSourcei(mSource, AL_LOOPING, hasFlag(fLoop) ? 1 : 0);
    KIV_AL_CHECK();
    return true;
}

bool SoundSourceOpenAL::setGain(float gain) {
    SoundSource::setGain(gain);
    alSourcef(mSource, AL_GAIN, mGain);
    KIV_AL_CHECK();
    return true;
}

bool SoundSourceOpenAL::setSpeed(float speed) {
    SoundSource::setSpeed(speed);
    alSourcef(mSource, AL_PITCH, mSpeed);
    KIV_AL_CHECK();
    return true;
}

bool SoundSourceOpenAL::queueNext() {
    SoundBufferOpenAL* buffer = alBuffer();
    if (!buffer || !buffer->fillNext(-1)) return false;
    ALuint name = buffer->getCurrentBuffer();
    alSourceQueueBuffers(mSource, 1, &name);
    ++mQueuedBuffers;
    return true;
}

void SoundSourceOpenAL::unqueueAll() {
    // At most two device buffers are ever queued.
    ALuint names[2];
    const int count = mQueuedBuffers < 2 ? mQueuedBuffers : 2;
    alSourceUnqueueBuffers(mSource, count, names);
    mQueuedBuffers = 0;
}

bool SoundSourceOpenAL::refill(unsigned name) {
    SoundBufferOpenAL* buffer = alBuffer();
    if (buffer->isStreamEnd() && hasFlag(fLoop)) buffer->rewind();
    if (buffer->isStreamEnd()) return false;
    // The loader does not report its end while the last chunk is still current. This call gives
    // that chunk back, can fail for lack of data, and only then does isStreamEnd turn true.
    bool filled = buffer->fillNext(int(name));
    // The last chunk was handed out: a looping stream goes on from its start without a gap.
    if (!filled && hasFlag(fLoop) && buffer->isStreamEnd() && buffer->rewind())
        filled = buffer->fillNext(int(name));
    if (!filled) return false;
    ALuint queued = name;
    alSourceQueueBuffers(mSource, 1, &queued);
    ++mQueuedBuffers;
    return true;
}

bool SoundSourceOpenAL::setState(int state) {
    if (state == mState) return true;
    switch (state) {
    case ssStopped:
        alSourceStop(mSource);
        break;
    case ssPlaying:
        // Zero means a stream with nothing queued, as on a first start or after a stop. A paused
        // stream still has its queue and simply resumes.
        if (mQueuedBuffers == 0) {
            // A stream fed by pushData has no file position, so its rewind does nothing and
            // playback takes the chunks already waiting.
            alBuffer()->rewind();
            for (int i = 0; i < 2; ++i)
                queueNext();
        }
        alSourcePlay(mSource);
        break;
    case ssPaused:
        alSourcePause(mSource);
        break;
    case ssFinished:
        break;
    default:
        KIV_AL_CHECK();
        return false;
    }
    // Stopping marks all queued buffers as processed, which lets them be unqueued. The count
    // returns to 0, so the next start primes the queue again.
    if ((state == ssStopped || state == ssFinished) && mQueuedBuffers > 0) unqueueAll();
    KIV_AL_CHECK();
    return SoundSource::setState(state);
}

bool SoundSourceOpenAL::update() {
    if (mState == ssPlaying) {
        if (mQueuedBuffers < 0) {
            ALint state = AL_STOPPED;
            alGetSourcei(mSource, AL_SOURCE_STATE, &state);
            if (state == AL_STOPPED) setState(ssFinished);
        } else {
            ALint processed = 0;
            alGetSourcei(mSource, AL_BUFFERS_PROCESSED, &processed);
            const bool anyProcessed = processed > 0;
            while (processed > 0) {
                ALuint name = 0;
                alSourceUnqueueBuffers(mSource, 1, &name);
                // With two queued and one processed, the count goes 2 to 1 here and back to 2 if
                // refill succeeds; at the end of the stream it stays 1 until the last buffer has
                // played.
                --mQueuedBuffers;
                refill(name);
                --processed;
                if (processed == 0 && mQueuedBuffers == 0) setState(ssFinished);
            }
            // The state is tested again because the loop above may have finished the source.
            if (anyProcessed && mState == ssPlaying) {
                if (!alBuffer()->isStreamEnd())
                    for (int attempt = 0; attempt < 2 - mQueuedBuffers; ++attempt)
                        if (!queueNext()) break;
                if (mQueuedBuffers > 0) {
                    ALint state = AL_STOPPED;
                    alGetSourcei(mSource, AL_SOURCE_STATE, &state);
                    // OpenAL stops a source that has played its whole queue. If both buffers ran
                    // out between two updates, the refilled ones stay silent until the source is
                    // started again.
                    if (state == AL_STOPPED) alSourcePlay(mSource);
                }
            }
        }
    }
    KIV_AL_CHECK();
    return SoundSource::update();
}
