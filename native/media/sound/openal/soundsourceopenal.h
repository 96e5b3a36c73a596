// The OpenAL sound source: one device source; for a streamed buffer it keeps the device queue
// of two buffers fed while it plays and rewinds the stream to loop.
#pragma once

#include "native/media/sound/soundsource.h"

class SoundBufferOpenAL;

class SoundSourceOpenAL : public SoundSource {
public:
    explicit SoundSourceOpenAL(SoundBuffer* buffer);
    ~SoundSourceOpenAL() override;
    void destroy() override;
    bool setLoop(bool loop) override;
    bool setGain(float gain) override;
    bool setSpeed(float speed) override;
    bool update() override;
    bool setState(int state) override;

    unsigned getALSource() const { return mSource; }
    int getQueuedBuffers() const { return mQueuedBuffers; }

private:
    SoundBufferOpenAL* alBuffer() const;
    bool queueNext(); // fills the next device buffer and queues it
    void unqueueAll();
    bool refill(unsigned name); // refills a processed device buffer, rewinding a looping stream

    uint32_t mSource = 0;
    int mQueuedBuffers = -1; // -1 for a static buffer
};
