// File streams: a plain file or an stData archive entry read piece by piece. Archive entries read
// forward only; moving backwards reopens the entry. A stream whose archive was closed keeps its
// record but has no handle left: it reads as ended (no bytes, its position at its size) and its
// moves fail until it is closed.
#include "native/core/file.h"

#include "native/core/assert.h"
#include "native/core/file_internal.h"
#include "native/core/log.h"
#include "native/tools/simple_array.h"

#include <algorithm>
#include <cstdio>
#include <zip.h>

namespace file {
namespace {

using detail::gLock;

struct Stream {
    int id;
    FILE* file;
    zip_file_t* entry;
    zip_t* archive;
    int64_t entryIndex;
    int position;
    int size;
    bool endChecked; // the entry was asked for a byte past its size
};

constexpr uint32_t kScratchSize = 131072;

SimpleArray<Stream, kMaxStreams> gStreams;
int gNextId = 1;
char gScratch[kScratchSize];

int32_t findIndex(int id) {
    for (uint32_t i = 0; i < gStreams.size(); ++i)
        if (gStreams[i].id == id) return int32_t(i);
    return -1;
}

Stream* findStream(int id) {
    const int32_t index = findIndex(id);
    return index >= 0 ? &gStreams[uint32_t(index)] : nullptr;
}

void closeHandles(Stream& stream) {
    if (stream.file) fclose(stream.file);
    if (stream.entry) zip_fclose(stream.entry);
    stream.file = nullptr;
    stream.entry = nullptr;
}

bool isDetached(const Stream& stream) {
    return !stream.file && !stream.entry;
}

// Moves an entry forward to target by reading and discarding, reopening it first to go back.
bool seekEntry(Stream& stream, int target) {
    if (!stream.entry || !stream.archive) return false;
    if (target < stream.position) {
        zip_fclose(stream.entry);
        stream.entry = zip_fopen_index(stream.archive, stream.entryIndex, 0);
        if (!stream.entry) return false;
        stream.position = 0;
    }
    if (target - stream.position > stream.size - stream.position) return false;
    int position = stream.position;
    while (position < target) {
        const uint32_t chunk = std::min<uint32_t>(kScratchSize, static_cast<uint32_t>(target - position));
        const zip_int64_t got = zip_fread(stream.entry, gScratch, chunk);
        if (got <= 0) return false;
        position += static_cast<int>(got);
    }
    stream.position = position;
    return true;
}

// Whether an entry read to its declared size ends there: asked for one byte more, libzip gives
// none (and checks the CRC of what it gave). Asked once for the stream, so an entry whose data
// goes on is reported once.
bool endsAtItsSize(Stream& stream) {
    if (!stream.entry || stream.endChecked) return true;
    stream.endChecked = true;
    char past = 0;
    return zip_fread(stream.entry, &past, 1) == 0;
}

} // namespace

namespace detail {

void closeAllStreams() {
    task::ScopedLock lock(gLock);
    KIV_ASSERT(gStreams.empty());
    for (uint32_t i = 0; i < gStreams.size(); ++i)
        closeHandles(gStreams[i]);
    gStreams.clear();
}

void detachStreams(Archive* archive) {
    task::ScopedLock lock(gLock);
    for (uint32_t i = 0; i < gStreams.size(); ++i) {
        Stream& stream = gStreams[i];
        if (stream.archive != archive) continue;
        closeHandles(stream);
        stream.archive = nullptr;
    }
}

} // namespace detail

int streamOpen(int storage, const char* path, int* size, bool inBackgroundThread, Archive* archive) {
    task::ScopedLock lock(gLock);
    Path full;
    if (!getFullPath(storage, path, full)) return 0;
    if (gStreams.size() >= static_cast<uint32_t>(kMaxStreams)) {
        KIV_LOG_ERROR("Couldn't open stream at path '%s', limit reached (%d)\n", full.c_str(), kMaxStreams);
        return 0;
    }
    if (!KIV_ASSERT_MSG(!inBackgroundThread, "!inBackgroundThread && \"Not implemented yet!\"")) return 0;
    if (archive) return 0;
    Stream stream = {0, nullptr, nullptr, nullptr, 0, 0, -1, false};
    if (storage == stData) {
        Archive* found = nullptr;
        int64_t index = 0;
        zip_stat_t st;
        if (detail::findInArchives(full, path, nullptr, &found, &index) &&
            zip_stat_index(found, index, 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE) &&
            st.size <= 0x7FFFFFFF) {
            stream.entry = zip_fopen_index(found, index, 0);
            stream.archive = found;
            stream.entryIndex = index;
            stream.size = static_cast<int>(st.size);
        }
        if (!stream.entry) {
            Path resolved;
            if (detail::resolveDataPath(full, resolved)) full = resolved;
        }
    }
    if (!stream.entry) {
        stream.file = detail::openRead(full);
        long length = -1;
        if (stream.file && fseek(stream.file, 0, SEEK_END) == 0) length = ftell(stream.file);
        if (!stream.file || length < 0 || length > 0x7FFFFFFF || fseek(stream.file, 0, SEEK_SET) != 0) {
            if (stream.file) fclose(stream.file);
            KIV_LOG_ERROR("Couldn't open stream at path '%s', file not found!\n", full.c_str());
            return 0;
        }
        stream.size = static_cast<int>(length);
    }
    stream.id = gNextId++;
    gStreams.add(stream);
    if (size) *size = stream.size;
    return stream.id;
}

int streamRead(int id, void* buffer, uint32_t size) {
    task::ScopedLock lock(gLock);
    Stream* stream = findStream(id);
    if (!stream) {
        KIV_LOG_WARNING("Couldn't read stream next data, stream does not exists!\n");
        return -1;
    }
    if (!buffer || size == 0) {
        KIV_LOG_WARNING("Couldn't read stream next data, output buffer is not valid!\n");
        return 0;
    }
    if (stream->position >= stream->size || isDetached(*stream)) return 0;
    // What is left of the declared size, at most: libzip inflates an entry as far as its deflate
    // stream goes, whatever size its row declares.
    size = std::min(size, static_cast<uint32_t>(stream->size - stream->position));
    int64_t got = -1;
    if (stream->file)
        got = static_cast<int64_t>(fread(buffer, 1, size, stream->file));
    else if (stream->entry)
        got = static_cast<int64_t>(zip_fread(stream->entry, buffer, size));
    if (got > 0) {
        stream->position += static_cast<int>(got);
        if (stream->position < stream->size || endsAtItsSize(*stream)) return static_cast<int>(got);
    }
    // A read that fails, or an entry whose data goes on past its size (its bytes up to the size
    // are given).
    KIV_LOG_WARNING("Couldn't read stream data from %s, read error occured! Last stream pos is '%d'.\n",
                    stream->file ? "file" : "zip", stream->position);
    return got > 0 ? static_cast<int>(got) : 0;
}

bool streamSetPosition(int id, int position) {
    task::ScopedLock lock(gLock);
    Stream* stream = findStream(id);
    if (!stream) {
        KIV_LOG_WARNING("Couldn't rewind stream, stream does not exists!\n");
        return false;
    }
    if (isDetached(*stream)) {
        KIV_LOG_WARNING("Couldn't set stream position, zip file seek error!\n");
        return false;
    }
    int target = position;
    if (stream->size >= 1) target = std::max(0, std::min(position, stream->size));
    if (target == stream->position) return true;
    if (stream->file) {
        const int result = fseek(stream->file, target, SEEK_SET);
        if (result < 0) {
            KIV_LOG_WARNING("Couldn't set stream position, std file seek error! (code is '%d')\n", result);
            return false;
        }
        stream->position = target;
        return true;
    }
    if (target < 0 || !seekEntry(*stream, target)) {
        KIV_LOG_WARNING("Couldn't set stream position, zip file seek error!\n");
        return false;
    }
    return true;
}

int streamGetPosition(int id, int* size) {
    task::ScopedLock lock(gLock);
    Stream* stream = findStream(id);
    if (!stream) {
        KIV_LOG_WARNING("Couldn't get stream position, stream does not exists!\n");
        return -1;
    }
    if (size) *size = stream->size;
    return isDetached(*stream) ? stream->size : stream->position;
}

bool streamClose(int id) {
    task::ScopedLock lock(gLock);
    Stream* stream = findStream(id);
    if (!stream) {
        KIV_LOG_WARNING("Couldn't close stream, stream does not exists!\n");
        return false;
    }
    closeHandles(*stream);
    gStreams.remove(uint32_t(findIndex(id)), false);
    return true;
}

} // namespace file
