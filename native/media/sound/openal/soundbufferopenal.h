// The OpenAL sound buffer: one device buffer for static data, two alternating ones for a stream.
// Also the OpenAL error check every OpenAL class of the sound layer calls after its device calls.
#pragma once

#include "native/media/sound/soundbuffer.h"

#include <cstdint>

// Reads the pending OpenAL error; logs it and returns false while the application is active.
// While it is inactive a pending error is consumed without a message.
bool checkError(const char* file, int line);
#define KIV_AL_CHECK() checkError(__FILE__, __LINE__)

class SoundBufferOpenAL : public SoundBuffer {
public:
    SoundBufferOpenAL(const char* name, SoundLoader* loader);
    ~SoundBufferOpenAL() override;
    void destroy() override;
    float getDuration() override;

    bool fillBuffer(unsigned buffer, SoundLoader* loader); // uploads the loader's current data
    bool fillNext(int buffer);                             // -1: the buffer after the one filled last
    unsigned getCurrentBuffer() const;
    bool isStreamEnd() const;
    bool rewind();

private:
    uint32_t mBuffers[2] = {0, 0};
    uint8_t mNumBuffers = 0;
    uint8_t mLastFilledBuffer = 0;
};
