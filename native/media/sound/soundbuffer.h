// A named, device-side copy of one sound's samples: static (uploaded once) or streamed (the
// loader is kept and refilled chunk by chunk while a source plays it). The device's bytes are
// charged to the memory ledger's sounds share for the buffer's life.
#pragma once

#include "native/media/sound/soundloader.h"
#include "native/tools/flag_set.h"
#include "native/tools/ref_count.h"
#include "native/tools/simple_string.h"

class SoundBuffer : public RefCount, public FlagSet<uint8_t> {
public:
    enum Flags : uint8_t { fKeep = 1 }; // preloaded to stay: unloaded only when forced

    void destroy() override {}
    virtual float getDuration() { return 0.0f; }
    ~SoundBuffer() override;

    const char* getName() const { return mName.c_str(); }
    bool isStream() const { return mLoader != nullptr; }
    uint64_t getChargedBytes() const { return mCharged; }
    void holdCharge(uint64_t bytes) { mCharged = bytes; } // taken by its maker, given back at the end

protected:
    SoundBuffer(const char* name, SoundLoader* loader);

    SoundLoader* mLoader = nullptr; // held only when it streams
    SimpleString<64> mName;
    uint64_t mCharged = 0; // bytes of the sounds' share
};
