// Sound loaders: turn a sound file, a block of memory or pushed bytes into decoded sample data,
// whole or as a stream of decoded chunks read ahead from a file stream. Loaders are reference
// counted and recycled through a small pool when their last reference goes. What a loader keeps of
// the samples (the decoded PCM, its copy, the file's bytes it took, a stream's chunks) is charged
// to the memory ledger's sounds share from the header on, with room asked beside it for the
// device's copy, until the loader is recycled; past the share the load fails with eNoMemory and
// the ledger's one line.
#pragma once

#include "native/tools/ref_count.h"
#include "native/tools/simple_array.h"

#include <cstdint>

class SoundLoader : public RefCount {
public:
    enum Type { ltWAV = 0, ltPCM = 1, ltReserved = 2, numTypes = 3 };
    enum AudioFormat { afMono8 = 0, afStereo8 = 1, afMono16 = 2, afStereo16 = 3, afUnknown = 4 };
    enum DataMode { dmOwn = 0, dmRef = 1, dmCopy = 2 };
    enum Error {
        eNoError = 0,
        eFileNotFound = 1,
        eOpenError = 2,
        eInvalidFormat = 3,
        eInvalidData = 4,
        eNoMemory = 5,
        eReadError = 6,
        eUnknown = 7,
    };
    static constexpr uint32_t kMaxChunks = 4;
    static constexpr uint32_t kPoolSize = 8;

    struct Chunk {
        uint8_t* data;
        uint32_t size; // decoded bytes held
    };

    static void init();                         // the loader lock and the decoder tables
    static void shutdown();                     // deletes the pooled loaders and the lock
    static SoundLoader* createLoader(int type); // recycled or new, count 1; null for unknown types
    // folder + '/' + name (+ the default extension when the name has none).
    static SoundLoader* open(const char* name, const char* folder, int storage, bool stream);
    static SoundLoader* openFile(const char* path, int storage, bool stream);
    static SoundLoader* loadFromMemory(void* data, unsigned size, int type, int mode);
    static SoundLoader* loadRawFromMemory(void* data, unsigned size, int type, int mode, int audioFormat,
                                          int channels, int bits, int frequency);
    static SoundLoader* createStreamed(int type, int audioFormat, int channels, int bits, int frequency);
    static const char* getDefaultExtension();
    static void setDefaultExtension(const char* extension);
    static const char* getErrorString(int code);
    static uint32_t _getPoolSize(); // tests

    void destroy() override; // back to the pool
    virtual bool rewind();
    virtual unsigned getReadBufferSize() const { return 32768; }
    virtual int getType() const { return ltReserved; }
    ~SoundLoader() override;
    virtual bool readHeader(const void* data, unsigned size);
    virtual unsigned decode(const void* src, unsigned srcSize, void* dst, unsigned dstSize,
                            unsigned* consumed);
    virtual unsigned getDecodedSize(unsigned srcSize) const;
    virtual bool isEncoded() const { return false; } // the data must be decoded to give samples

    int getError() const { return mError; }
    void setError(int code) { mError = code; }
    bool isStream() const { return mIsStream; }
    const void* getData() const { return mCurrentData; }
    unsigned getDataSize() const { return mCurrentSize; }
    int getAudioFormat() const { return mAudioFormat; }
    unsigned getFrequency() const { return mFrequency; }
    unsigned getChannels() const { return mChannels; }
    unsigned getBitsPerSample() const { return mBitsPerSample; }
    unsigned getDataOffset() const { return mDataOffset; }
    unsigned getDeclaredDataSize() const { return mDataSize; }
    unsigned getChunkSize() const { return mChunkSize; }  // a stream's decoded chunk
    uint64_t getChargedBytes() const { return mCharged; } // of the sounds' share
    // The bytes the device's copy of the samples takes: the PCM of a whole sound, a stream's
    // buffers of a chunk each.
    uint64_t getDeviceBytes(unsigned buffers) const;

    bool setData(const void* data, unsigned size, int mode);
    bool openStream(unsigned stream);
    bool beginStream();
    bool allocChunks();
    bool readNextChunk();
    unsigned decodeReadBuffer(unsigned len);
    unsigned pushData(const void* data, unsigned size);
    bool isEnd() const;
    unsigned getBufferedSize() const;

protected:
    SoundLoader() = default;
    void setFormat(int audioFormat, unsigned channels, unsigned bits, unsigned frequency);
    static int audioFormatFor(unsigned channels, unsigned bits);

    bool mFormatValid = false;
    uint32_t mChannels = 0;
    uint32_t mBitsPerSample = 0;
    uint32_t mFrequency = 0;
    int mAudioFormat = 0;
    uint32_t mDataOffset = 0;
    uint32_t mDataSize = 0;
    SimpleArray<uint8_t*, kMaxChunks> mFreeChunks;
    SimpleArray<Chunk, kMaxChunks> mChunks;
    uint32_t mChunkSize = 0;
    bool mOwnsData = false;
    const void* mCurrentData = nullptr;
    uint32_t mCurrentSize = 0;
    bool mIsStream = false;
    uint32_t mStream = 0;
    uint8_t* mReadBuffer = nullptr;
    uint32_t mReadBufferSize = 0;
    uint32_t mReadBufferLen = 0;
    int mError = eNoError;
    bool mFinalBytes = false; // the waiting bytes end the data: a short last block is decoded too
    uint64_t mCharged = 0;    // bytes of the sounds' share, given back when recycled

private:
    void recycle();
    // Takes bytes of the sounds' share for what the loader keeps, with room for device bytes beside
    // them; false (error eNoMemory, the ledger's one line) when they would pass it.
    bool charge(uint64_t bytes, uint64_t device);
    bool streamAtEnd() const;
};
