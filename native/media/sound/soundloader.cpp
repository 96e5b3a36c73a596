/*
 * Turns sound files, memory blocks or pushed bytes into samples for a sound buffer. The factories
 * take a loader from a pool or make one, then fill it whole through setData, or prepare it for
 * streaming through openStream or beginStream. A stream's bytes pass from the read buffer through
 * decodeReadBuffer into a ring of reused chunks, and readNextChunk exposes the front one as the
 * current data. Failures are mostly kept in mError, so callers test the returned loader's error as
 * well as the pointer. One lock guards the pool and the default extension.
 */
#include "native/media/sound/soundloader.h"

#include "native/core/critical_section.h"
#include "native/core/file.h"
#include "native/core/ledger.h"
#include "native/core/log.h"
#include "native/core/memory.h"
#include "native/media/sound/soundloaders/codecs/imaadpcmdecoder.h"
#include "native/media/sound/soundloaders/pcmsoundloader.h"
#include "native/media/sound/soundloaders/wavsoundloader.h"
#include "native/tools/simple_string.h"
#include "native/tools/tools.h"

#include <algorithm>
#include <cstring>

namespace {

task::CriticalSection* gLoaderLock = nullptr;
// Cleared loaders waiting for reuse; access needs gLoaderLock.
SimpleArray<SoundLoader*, SoundLoader::kPoolSize> gFreeLoaders;
SimpleString<8> gDefaultExtension(".wav");

// Indexed by the error code, so the order must match the enumeration, with eUnknown as the last
// entry.
const char* const kErrorStrings[] = {"OK",
                                     "File not found",
                                     "Error while opening file",
                                     "File has invalid format",
                                     "Invalid file data",
                                     "Not enough memory",
                                     "File read error",
                                     "Unknown"};

} // namespace

void SoundLoader::init() {
    if (!gLoaderLock) gLoaderLock = task::createCriticalSection();
    imaadpcm::initTables();
}

void SoundLoader::shutdown() {
    {
        task::ScopedLock lock(gLoaderLock);
        for (SoundLoader* loader : gFreeLoaders)
            delete loader;
        gFreeLoaders.clear();
    }
    task::deleteCriticalSection(gLoaderLock);
    gLoaderLock = nullptr;
}

uint32_t SoundLoader::_getPoolSize() {
    task::ScopedLock lock(gLoaderLock);
    return gFreeLoaders.size();
}

SoundLoader* SoundLoader::createLoader(int type) {
    if (!KIV_ASSERT(type < numTypes)) return nullptr;
    {
        task::ScopedLock lock(gLoaderLock);
        // A pooled loader was cleared by recycle in destroy, so one of the right type can be used
        // like a new one.
        for (uint32_t i = 0; i < gFreeLoaders.size(); ++i) {
            SoundLoader* loader = gFreeLoaders[i];
            if (loader->getType() != type) continue;
            loader->retain();
            gFreeLoaders.remove(i, false);
            return loader;
        }
    }
    switch (type) {
    case ltWAV:
        return new WAVSoundLoader();
    case ltPCM:
        return new PCMSoundLoader();
    default:
        KIV_LOG_ERROR("Couldn't create loader, unknown type ('%d')!\n", type);
        return nullptr;
    }
}

// Null means the name was too long or refused, or no loader exists for the type. Other failures
// come back as a loader with its error set.
SoundLoader* SoundLoader::open(const char* name, const char* folder, int storage, bool stream) {
    if (!name) name = "";
    if (!folder) folder = "";
    // A dot anywhere in the name counts as an extension, so "step.left" gets no default one.
    const bool hasExtension = strchr(name, '.') != nullptr;
    SimpleString<256> path;
    // A cut name could open another file.
    if (strlen(folder) + 1 + strlen(name) + (hasExtension ? 0 : SimpleString<8>::maxLength()) >
        path.maxLength()) {
        KIV_LOG_ERROR("Couldn't open sound '%.63s...': the name is too long!\n", name);
        return nullptr;
    }
    path.assignTruncated(folder);
    if (!path.empty() && path.back() != '/') path.appendTruncated("/");
    path.appendTruncated(name);
    if (!hasExtension) {
        task::ScopedLock lock(gLoaderLock);
        path.appendTruncated(gDefaultExtension.c_str());
    }
    return openFile(path.c_str(), storage, stream);
}

SoundLoader* SoundLoader::openFile(const char* path, int storage, bool stream) {
    if (!path) path = "";
    // Names come from configs and scripts: only a checked name reaches the file system.
    file::Path checked;
    if (!file::getCheckedFullPath(storage, path, checked)) {
        KIV_LOG_ERROR("Couldn't open sound '%s': not a safe name!\n", path);
        return nullptr;
    }
    const char* dot = strrchr(path, '.');
    // The comparison is exact: "hit.wav" gets the WAV loader, while "hit.WAV" or a path without a
    // dot gets no loader at all.
    const int type = dot && strcmp(dot, ".wav") == 0 ? ltWAV : ltReserved;
    SoundLoader* loader = createLoader(type);
    if (!loader || loader->getError() != eNoError) return loader;
    if (!file::isExists(storage, path)) {
        loader->setError(eFileNotFound);
        return loader;
    }
    int streamId = 0;
    // A file that fits in the read buffer is loaded whole even if a stream was asked for. The same
    // happens when the stream cannot be opened, so the caller has to ask the loader which form it
    // got.
    if (stream && loader->getReadBufferSize() < file::getFileSize(storage, path))
        streamId = file::streamOpen(storage, path, nullptr, false);
    if (streamId) {
        loader->openStream(unsigned(streamId));
        return loader;
    }
    uint32_t size = 0;
    void* data = file::readData(storage, path, file::Reader::Sound, &size);
    if (!data || size == 0) {
        kiv_free(data);
        loader->setError(eOpenError);
        return loader;
    }
    // On false setData has not taken the block, so it is freed here. On true it has either kept
    // the block or already freed it after decoding.
    if (!loader->setData(data, size, dmOwn)) kiv_free(data);
    return loader;
}

SoundLoader* SoundLoader::loadFromMemory(void* data, unsigned size, int type, int mode) {
    SoundLoader* loader = createLoader(type);
    if (!loader || loader->getError() != eNoError) return loader;
    if (!data || size == 0) {
        loader->setError(eInvalidData);
        return loader;
    }
    if (!loader->setData(data, size, mode) && mode == dmOwn) kiv_free(data);
    return loader;
}

SoundLoader* SoundLoader::loadRawFromMemory(void* data, unsigned size, int type, int mode, int audioFormat,
                                            int channels, int bits, int frequency) {
    SoundLoader* loader = createLoader(type);
    if (!loader || loader->getError() != eNoError) return loader;
    if (!data || size == 0) {
        loader->setError(eInvalidData);
        return loader;
    }
    if (audioFormat < 0 || audioFormat > afUnknown || channels <= 0 || channels > 2 || bits <= 0 ||
        frequency <= 0) {
        loader->setError(eInvalidData);
        if (mode == dmOwn) kiv_free(data);
        return loader;
    }
    // Raw samples carry no header. Setting the format first lets setData go on when readHeader
    // finds nothing.
    loader->setFormat(audioFormat, unsigned(channels), unsigned(bits), unsigned(frequency));
    // setData cuts this size to the bytes present but does not raise it, so it starts at the full
    // block.
    loader->mDataSize = size;
    if (!loader->setData(data, size, mode) && mode == dmOwn) kiv_free(data);
    return loader;
}

SoundLoader* SoundLoader::createStreamed(int type, int audioFormat, int channels, int bits, int frequency) {
    SoundLoader* loader = createLoader(type);
    if (!loader || loader->getError() != eNoError) return loader;
    if (audioFormat < 0 || audioFormat > afUnknown || (channels != 1 && channels != 2) || frequency <= 0) {
        loader->setError(eInvalidData);
        return loader;
    }
    loader->setFormat(audioFormat, unsigned(channels), unsigned(bits), unsigned(frequency));
    // There is no file behind this loader; its data arrives through pushData.
    loader->beginStream();
    return loader;
}

const char* SoundLoader::getDefaultExtension() {
    task::ScopedLock lock(gLoaderLock);
    return gDefaultExtension.c_str();
}

void SoundLoader::setDefaultExtension(const char* extension) {
    task::ScopedLock lock(gLoaderLock);
    gDefaultExtension.assignTruncated(extension ? extension : "");
}

const char* SoundLoader::getErrorString(int code) {
    if (code < 0 || code > eUnknown) return "Unknown error code!";
    return kErrorStrings[code];
}

SoundLoader::~SoundLoader() {
    // recycle takes no lock itself, because shutdown and destroy delete pooled loaders while
    // already holding it.
    recycle();
}

void SoundLoader::setFormat(int audioFormat, unsigned channels, unsigned bits, unsigned frequency) {
    mAudioFormat = audioFormat;
    mChannels = channels;
    mBitsPerSample = bits;
    mFrequency = frequency;
    // setData and allocChunks refuse to work until this is set.
    mFormatValid = true;
}

// Covers 8 and 16 bits in mono or stereo, so 2 channels at 16 bits give afStereo16; anything else
// is afUnknown.
int SoundLoader::audioFormatFor(unsigned channels, unsigned bits) {
    if (channels != 1 && channels != 2) return afUnknown;
    if (bits == 8) return channels == 1 ? afMono8 : afStereo8;
    if (bits == 16) return channels == 1 ? afMono16 : afStereo16;
    return afUnknown;
}

// Frees what the loader holds and clears its state; the object itself stays.
void SoundLoader::recycle() {
    // Owned blocks sit either in the chunk list or in the free list, and both are freed. Borrowed
    // data is just forgotten. mCurrentData points into a chunk and must not be freed separately.
    if (mOwnsData) {
        for (Chunk& chunk : mChunks)
            kiv_free(chunk.data);
        for (uint8_t* data : mFreeChunks)
            kiv_free(data);
    }
    mError = eNoError;
    mCurrentData = nullptr;
    mCurrentSize = 0;
    mChunks.clear();
    mFreeChunks.clear();
    mChunkSize = 0;
    mOwnsData = false;
    if (mStream) file::streamClose(int(mStream));
    mStream = 0;
    mIsStream = false;
    kiv_free(mReadBuffer);
    mReadBuffer = nullptr;
    mReadBufferSize = 0;
    mReadBufferLen = 0;
    mFormatValid = false;
    mChannels = mBitsPerSample = mFrequency = 0;
    mAudioFormat = 0;
    mDataOffset = mDataSize = 0;
    mFinalBytes = false;
    ledger::giveBack(ledger::Kept::sounds, mCharged);
    mCharged = 0;
}

bool SoundLoader::charge(uint64_t bytes, uint64_t device) {
    // Room is required for both amounts, but only the loader's own part is taken. With 100 bytes
    // kept and 100 for the device, 200 must fit and 100 are charged; the buffer's maker charges
    // the rest.
    if (ledger::fits(ledger::Kept::sounds, bytes + device) && ledger::take(ledger::Kept::sounds, bytes)) {
        mCharged += bytes;
        return true;
    }
    ledger::reportRefusal(ledger::Kept::sounds, "a sound's samples and their buffer", bytes + device);
    mError = eNoMemory;
    return false;
}

uint64_t SoundLoader::getDeviceBytes(unsigned buffers) const {
    // A stream needs room for a full chunk in each device buffer; a static sound needs just its
    // samples.
    return mIsStream ? uint64_t(buffers) * mChunkSize : mCurrentSize;
}

void SoundLoader::destroy() {
    task::ScopedLock lock(gLoaderLock);
    // The loader is emptied before it enters the pool, so a pooled one holds no samples, open
    // stream or ledger charge.
    recycle();
    if (!KIV_ASSERT(gFreeLoaders.find(this) < 0)) return;
    if (!gFreeLoaders.canAdd()) {
        // A full pool drops its first entry to make room for this one.
        delete gFreeLoaders[0];
        gFreeLoaders.remove(0, true);
    }
    gFreeLoaders.add(this);
}

bool SoundLoader::readHeader(const void*, unsigned) {
    return false;
}

unsigned SoundLoader::decode(const void*, unsigned, void*, unsigned, unsigned*) {
    // This value means that nothing was decoded; decodeReadBuffer tests for it before adding to a
    // chunk's size.
    return unsigned(-1);
}

unsigned SoundLoader::getDecodedSize(unsigned) const {
    // With 0, setData takes the bytes as samples unless isEncoded objects, and allocChunks makes
    // the chunks as large as the read buffer.
    return 0;
}

// Ownership under dmOwn passes on success only; after false the block still belongs to the caller.
// A failed call leaves its reason in mError.
bool SoundLoader::setData(const void* data, unsigned size, int mode) {
    task::ScopedLock lock(gLoaderLock);
    if (!data || size == 0) {
        mError = eInvalidData;
        return false;
    }
    // A failed header read is accepted if the format was set beforehand, as loadRawFromMemory
    // does.
    if (!readHeader(data, size) && mError == eNoError && !mFormatValid) mError = eUnknown;
    if (mError != eNoError) return false;
    if (!mFormatValid) {
        mError = eUnknown;
        return false;
    }
    // The declared data size is cut to the bytes present.
    if (mDataOffset >= size) {
        mError = eInvalidFormat;
        return false;
    }
    // For 100 bytes with the audio at offset 44 and 1000 declared, min(1000, 56) leaves 56. The
    // test above keeps this subtraction from wrapping.
    mDataSize = std::min(mDataSize, size - mDataOffset);
    const uint8_t* audio = static_cast<const uint8_t*>(data) + mDataOffset;
    const unsigned decodedSize = getDecodedSize(mDataSize);
    // Encoded data too short to decode is refused, never handed over as samples.
    if (decodedSize == 0 && isEncoded()) {
        mError = eInvalidData;
        return false;
    }
    // What the loader keeps (the decoded samples, a copy, or the bytes it takes) and the device's
    // copy of the samples beside it, asked for before anything is decoded or copied.
    const uint64_t samples = decodedSize > 0 ? decodedSize : mDataSize;
    // For a 1000-byte block with audio at offset 44 and no decoding, a copy keeps 956 bytes, dmOwn
    // keeps all 1000 and borrowed data costs 0.
    const uint64_t kept = decodedSize > 0 || mode == dmCopy ? samples : mode == dmOwn ? size : 0;
    // If a later step fails, the charge stays in mCharged until recycle gives it back.
    if (!charge(kept, samples)) return false;
    if (decodedSize > 0) {
        auto* decoded = static_cast<uint8_t*>(kiv_malloc(decodedSize));
        if (!decoded) {
            mError = eNoMemory;
            return false;
        }
        // Set before decoding, so recycle frees the new block even if no samples come out of it.
        mOwnsData = true;
        mChunkSize = decodedSize;
        const unsigned produced = decode(audio, mDataSize, decoded, decodedSize, nullptr);
        mChunks.add({decoded, produced});
        mCurrentData = decoded;
        mCurrentSize = produced;
    } else if (mode == dmCopy) {
        auto* copy = static_cast<uint8_t*>(kiv_malloc(mDataSize));
        if (!copy) {
            mError = eNoMemory;
            return false;
        }
        memcpy(copy, audio, mDataSize);
        mOwnsData = true;
        mChunkSize = mDataSize;
        mChunks.add({copy, mDataSize});
        // The copy begins at the audio itself, so the header offset no longer applies.
        mDataOffset = 0;
        mCurrentData = copy;
        mCurrentSize = mDataSize;
    } else {
        if (mDataSize == 0) {
            mError = eUnknown;
            return false;
        }
        mOwnsData = mode == dmOwn;
        mChunkSize = size;
        // The chunk records the start of the whole block, which is the address to free, while
        // mCurrentData points past the header.
        mChunks.add({static_cast<uint8_t*>(const_cast<void*>(data)), size});
        mCurrentData = audio;
        mCurrentSize = mDataSize;
        // Returns before the free below, because here the block itself is the sample storage.
        return true;
    }
    if (!mCurrentData || mCurrentSize == 0) {
        mError = eUnknown;
        return false;
    }
    // The samples now live in a block of their own, so the source bytes are no longer needed.
    if (mode == dmOwn) kiv_free(const_cast<void*>(data));
    return true;
}

bool SoundLoader::openStream(unsigned stream) {
    if (stream == 0) {
        mError = eUnknown;
        return false;
    }
    mIsStream = true;
    // From here recycle closes the stream, so the failure paths below do not have to.
    mStream = stream;
    mReadBufferSize = getReadBufferSize();
    mReadBuffer = static_cast<uint8_t*>(kiv_malloc(mReadBufferSize));
    if (!mReadBuffer) {
        mError = eNoMemory;
        return false;
    }
    // The header has to lie within this first read.
    const int got = file::streamRead(int(stream), mReadBuffer, mReadBufferSize);
    if (got <= 0) {
        mError = eReadError;
        return false;
    }
    if (!readHeader(mReadBuffer, unsigned(got)) && mError == eNoError) mError = eInvalidData;
    if (mError != eNoError) return false;
    int total = 0;
    file::streamGetPosition(int(stream), &total);
    if (total < 0 || mDataOffset >= unsigned(total)) {
        mError = eInvalidFormat;
        return false;
    }
    mDataSize = std::min(mDataSize, unsigned(total) - mDataOffset);
    if (isEncoded() && getDecodedSize(mDataSize) == 0) {
        mError = eInvalidData;
        return false;
    }
    // The first read went past the header into the audio. rewind returns to mDataOffset, so those
    // samples are read again as normal chunks.
    return allocChunks() && rewind();
}

bool SoundLoader::beginStream() {
    mIsStream = true;
    mStream = 0;
    mReadBufferSize = getReadBufferSize();
    mReadBuffer = static_cast<uint8_t*>(kiv_malloc(mReadBufferSize));
    if (!mReadBuffer) {
        mError = eNoMemory;
        return false;
    }
    return allocChunks();
}

bool SoundLoader::allocChunks() {
    // Free chunks already present mean the storage was set up before; allocating again is refused.
    if (!mFormatValid || !mFreeChunks.empty()) {
        mError = eUnknown;
        return false;
    }
    mOwnsData = true;
    // One chunk is sized for a full read buffer after decoding.
    const unsigned decoded = getDecodedSize(mReadBufferSize);
    mChunkSize = decoded > 0 ? decoded : mReadBufferSize;
    // The chunks and the read buffer, with the device's two buffers of a chunk beside them.
    if (!charge(uint64_t(kMaxChunks) * mChunkSize + mReadBufferSize, 2 * uint64_t(mChunkSize))) return false;
    for (uint32_t i = 0; i < kMaxChunks; ++i) {
        auto* chunk = static_cast<uint8_t*>(kiv_malloc(mChunkSize));
        if (!chunk) {
            mError = eNoMemory;
            return false;
        }
        mFreeChunks.add(chunk);
    }
    return true;
}

bool SoundLoader::rewind() {
    // Pushed data cannot be replayed, so such a loader keeps its waiting chunks and reports false.
    if (!mStream) return false;
    mCurrentData = nullptr;
    mCurrentSize = 0;
    mReadBufferLen = 0;
    // All chunks go back to the free list, the current one included; the data handed out before is
    // no longer valid.
    for (Chunk& chunk : mChunks)
        mFreeChunks.add(chunk.data);
    mChunks.clear();
    return file::streamSetPosition(int(mStream), int(mDataOffset));
}

// The stream position is at or past the end of the audio data (an unreadable one counts as past).
bool SoundLoader::streamAtEnd() const {
    const int position = file::streamGetPosition(int(mStream));
    // The sum is made in 64 bits so that a large offset and size cannot wrap.
    return position < 0 || uint64_t(position) >= uint64_t(mDataOffset) + mDataSize;
}

bool SoundLoader::readNextChunk() {
    // The front chunk is given back only if it was handed out. After pushData mCurrentData can be
    // null with chunks waiting, and the front one must then be kept.
    if (mCurrentData && !mChunks.empty()) mFreeChunks.add(mChunks.popFront().data);
    mCurrentData = nullptr;
    mCurrentSize = 0;
    if (mStream && mReadBuffer) {
        // Tries one read per missing chunk. A round may add to the last chunk instead of starting
        // a new one, so fewer than kMaxChunks can result.
        for (uint32_t attempt = mChunks.size(); attempt < kMaxChunks; ++attempt) {
            unsigned got = 0;
            const int position = file::streamGetPosition(int(mStream));
            const uint64_t end = uint64_t(mDataOffset) + mDataSize;
            if (position >= 0 && uint64_t(position) < end) {
                // Reads no further than the end of the audio or the room left. With 100 bytes to
                // the end and 96 of 4096 already waiting, min(100, 4000) asks for 100.
                const unsigned want =
                    unsigned(std::min<uint64_t>(end - uint64_t(position), mReadBufferSize - mReadBufferLen));
                const int read =
                    want > 0 ? file::streamRead(int(mStream), mReadBuffer + mReadBufferLen, want) : 0;
                if (read > 0) got = unsigned(read);
            }
            if (got == 0 && mReadBufferLen == 0) break;
            // Waiting bytes at the end of the data are decoded too, a short last block included.
            mFinalBytes = streamAtEnd() || got == 0;
            const unsigned before = mReadBufferLen + got;
            const unsigned consumed = decodeReadBuffer(before);
            // Nothing was read and nothing decoded, so another round would change nothing.
            if (got == 0 && consumed == 0) {
                mReadBufferLen = before;
                break;
            }
        }
    }
    // False means that no samples are ready now: the end of a file, or a pushed stream that has
    // run empty.
    if (mChunks.empty()) return false;
    // The chunk stays at the front of the list, and its data is valid until the next call or a
    // rewind.
    mCurrentData = mChunks[0].data;
    mCurrentSize = mChunks[0].size;
    return true;
}

// Decodes the first len bytes of the read buffer into a chunk and returns how many it used. The
// rest stays at the front of the buffer with mReadBufferLen updated, ready for more bytes behind
// it.
unsigned SoundLoader::decodeReadBuffer(unsigned len) {
    if (len == 0) return 0;
    Chunk* target = nullptr;
    // The current chunk may be in use by the caller and must not grow. The last chunk qualifies if
    // another stands before it, or if none has been handed out.
    const bool mayAppend = mChunks.size() > 1 || (mChunks.size() == 1 && !mCurrentData);
    if (mayAppend) {
        Chunk& last = mChunks.back();
        // With chunks of 4096 bytes and 1000 already in the last, 2000 more are appended; 3096
        // more would just fill it and start a new chunk instead.
        if (uint64_t(getDecodedSize(len)) + last.size < mChunkSize) target = &last;
    }
    if (!target) {
        if (!mChunks.canAdd() || mFreeChunks.empty()) {
            // With no chunk free the bytes are kept, and the 0 tells the caller that nothing
            // moved.
            mReadBufferLen = len;
            return 0;
        }
        target = mChunks.add();
        target->data = mFreeChunks.popFront();
        target->size = 0;
    }
    unsigned consumed = 0;
    const unsigned produced =
        decode(mReadBuffer, len, target->data + target->size, mChunkSize - target->size, &consumed);
    if (produced != unsigned(-1)) target->size += produced;
    if (consumed > len) consumed = len;
    // A chunk that received nothing goes back to the free list.
    if (target->size == 0 && target == &mChunks.back()) mFreeChunks.add(mChunks.pop().data);
    mReadBufferLen = len - consumed;
    // The ranges can overlap, hence memmove. With 960 of 1000 bytes used, the last 40 move to the
    // front.
    if (mReadBufferLen > 0 && consumed > 0) memmove(mReadBuffer, mReadBuffer + consumed, mReadBufferLen);
    return consumed;
}

// Returns how many bytes were accepted, which can be less than size; the caller has to offer the
// rest again after chunks have been read.
unsigned SoundLoader::pushData(const void* data, unsigned size) {
    if (!mIsStream || !mReadBuffer || !data || size == 0) return 0;
    const auto* bytes = static_cast<const uint8_t*>(data);
    unsigned total = 0;
    // More bytes may follow, so a short block at the end is not treated as the last one.
    mFinalBytes = false;
    while (total < size) {
        const unsigned room = mReadBufferSize - mReadBufferLen;
        const unsigned take = std::min(room, size - total);
        memcpy(mReadBuffer + mReadBufferLen, bytes + total, take);
        const unsigned len = mReadBufferLen + take;
        const unsigned consumed = decodeReadBuffer(len);
        // Bytes taken into the buffer count as consumed once the buffer keeps them.
        total += take;
        // Without progress the bytes wait in the read buffer, and the loop ends once it is full.
        // If no chunk is free and the buffer is an empty 4096 bytes, pushing 5000 returns 4096.
        if (consumed == 0) {
            mReadBufferLen = len;
            if (take == 0) break;
            if (mReadBufferLen == mReadBufferSize) break;
        }
    }
    return total;
}

bool SoundLoader::isEnd() const {
    // The chunk being handed out is still in the list, so the end shows only after the next
    // readNextChunk has given it back.
    if (!mChunks.empty()) return false;
    // A loader without a file stream does not report an end, since more data may be pushed.
    if (!mStream) return false;
    return mReadBufferLen == 0 && streamAtEnd();
}

unsigned SoundLoader::getBufferedSize() const {
    task::ScopedLock lock(gLoaderLock);
    // Counts decoded bytes, the current chunk included, but not the undecoded ones in the read
    // buffer.
    unsigned total = 0;
    for (const Chunk& chunk : mChunks)
        total += chunk.size;
    return total;
}
