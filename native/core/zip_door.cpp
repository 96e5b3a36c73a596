// The one way to libzip's zip_open: an archive file is opened only once what libzip will read
// is known from what the file declares. libzip reads every end record in the file's last 65,578
// bytes, each one's zip64 record when a locator stands right before it, then each chosen
// directory's rows past its count while its declared size has room; so the door reads those
// records first, takes a file only when one of them names a directory inside the file, and walks
// that directory's row headers itself. No other object of the program may call zip_open
// (tools/check-zip-opens.sh).
#include "native/core/file_internal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cstring>
#include <vector>

namespace file::detail {

namespace {

// libzip's search window: the longest comment, the end record and the zip64 locator before it.
constexpr uint64_t kTailBytes = 65536 + 22 + 20;
constexpr uint32_t kEndBytes = 22;
constexpr uint32_t kLocatorBytes = 20;
constexpr uint32_t kZip64EndBytes = 56;
constexpr uint32_t kRowBytes = 46;
constexpr uint32_t kWindowBytes = 64 * 1024;

uint16_t get16(const unsigned char* p) {
    return uint16_t(p[0] | (p[1] << 8));
}
uint32_t get32(const unsigned char* p) {
    return uint32_t(get16(p)) | (uint32_t(get16(p + 2)) << 16);
}
uint64_t get64(const unsigned char* p) {
    return uint64_t(get32(p)) | (uint64_t(get32(p + 4)) << 32);
}
bool isSignature(const unsigned char* p, unsigned char third, unsigned char fourth) {
    return p[0] == 'P' && p[1] == 'K' && p[2] == third && p[3] == fourth;
}

// Reads the file through a fixed window.
class WindowReader {
public:
    WindowReader(int fd, uint64_t size) : mFd(fd), mSize(size), mWindow(kWindowBytes) {}
    // `count` bytes (at most a window) at `at`, or null past the file's end or on a read error.
    const unsigned char* at(uint64_t at, uint32_t count) {
        if (count > kWindowBytes || at > mSize || count > mSize - at) return nullptr;
        if (at < mStart || at + count > mStart + mLength) {
            const uint64_t want = mSize - at < kWindowBytes ? mSize - at : kWindowBytes;
            const ssize_t got = pread(mFd, mWindow.data(), size_t(want), off_t(at));
            if (got < 0 || uint64_t(got) < count) return nullptr;
            mStart = at;
            mLength = uint64_t(got);
        }
        return mWindow.data() + (at - mStart);
    }

private:
    int mFd;
    uint64_t mSize;
    std::vector<unsigned char> mWindow;
    uint64_t mStart = 0, mLength = 0;
};

// What one end record declares; `parses` when its directory lies inside the file.
struct EndRecord {
    bool parses = false;
    bool zip64 = false;
    uint64_t entriesOnDisk = 0, entries = 0, size = 0, offset = 0;
};

// The record whose signature starts tail[at], the zip64 record when a locator stands right
// before it (as libzip reads it: the classic fields are then not read at all).
EndRecord readEndRecord(const unsigned char* tail, size_t at, uint64_t fileSize, WindowReader& reader) {
    EndRecord record;
    const unsigned char* end = tail + at;
    if (at >= kLocatorBytes && isSignature(end - kLocatorBytes, 6, 7)) {
        record.zip64 = true;
        const uint64_t recordAt = get64(end - kLocatorBytes + 8);
        const unsigned char* zip64 = reader.at(recordAt, kZip64EndBytes);
        if (!zip64 || !isSignature(zip64, 6, 6)) return record;
        record.entriesOnDisk = get64(zip64 + 24);
        record.entries = get64(zip64 + 32);
        record.size = get64(zip64 + 40);
        record.offset = get64(zip64 + 48);
    } else {
        record.entriesOnDisk = get16(end + 8);
        record.entries = get16(end + 10);
        record.size = get32(end + 12);
        record.offset = get32(end + 16);
    }
    record.parses = record.offset <= fileSize && record.size <= fileSize - record.offset;
    return record;
}

// Walks the directory's rows: exactly the declared count of rows fills exactly the declared size,
// as the only reading libzip makes of it stops there.
bool walkRows(const EndRecord& record, WindowReader& reader, Path& refusal) {
    uint64_t at = record.offset, left = record.size, rows = 0;
    while (left > 0 && rows < record.entries) {
        const unsigned char* row = left >= kRowBytes ? reader.at(at, kRowBytes) : nullptr;
        if (!row || !isSignature(row, 1, 2)) break;
        const uint64_t length = uint64_t(kRowBytes) + get16(row + 28) + get16(row + 30) + get16(row + 32);
        if (length > left) break;
        at += length;
        left -= length;
        ++rows;
    }
    if (rows == record.entries && left == 0) return true;
    refusal.formatTruncated(
        "its directory's %llu bytes at %llu do not hold exactly the %llu rows it declares",
        static_cast<unsigned long long>(record.size), static_cast<unsigned long long>(record.offset),
        static_cast<unsigned long long>(record.entries));
    return false;
}

// The door's decision on the open file; false with the reason.
bool admits(int fd, ZipKind kind, Path& refusal) {
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        refusal = "it is not a file";
        return false;
    }
    const uint64_t fileSize = uint64_t(st.st_size);
    const uint64_t tailBytes = fileSize < kTailBytes ? fileSize : kTailBytes;
    std::vector<unsigned char> tail(static_cast<size_t>(tailBytes));
    const ssize_t got = pread(fd, tail.data(), size_t(tailBytes), off_t(fileSize - tailBytes));
    if (got < 0 || uint64_t(got) != tailBytes) {
        refusal = "its end could not be read";
        return false;
    }
    // libzip leaves the locator's room before the first record it looks for in a full window.
    WindowReader reader(fd, fileSize);
    EndRecord chosen;
    uint64_t naming = 0;
    const size_t first = tailBytes >= kTailBytes ? kLocatorBytes : 0;
    for (size_t at = first; tailBytes >= kEndBytes && at + kEndBytes <= tailBytes; ++at) {
        if (!isSignature(tail.data() + at, 5, 6)) continue;
        const EndRecord record = readEndRecord(tail.data(), at, fileSize, reader);
        if (!record.parses) continue;
        if (++naming == 1) chosen = record;
    }
    if (naming != 1) {
        if (naming == 0)
            refusal = "no end record names a directory inside it";
        else
            refusal.formatTruncated("%llu end records name a directory inside it, one at most",
                                    static_cast<unsigned long long>(naming));
        return false;
    }
    if (chosen.entriesOnDisk != chosen.entries) {
        refusal.formatTruncated("its end record declares %llu entries and %llu on its disk",
                                static_cast<unsigned long long>(chosen.entries),
                                static_cast<unsigned long long>(chosen.entriesOnDisk));
        return false;
    }
    if (kind == ZipKind::Pack && chosen.entries > kMaxPackEntries) {
        refusal.formatTruncated("it declares %llu entries, %u at most",
                                static_cast<unsigned long long>(chosen.entries), kMaxPackEntries);
        return false;
    }
    if (kind == ZipKind::Pack && chosen.size > kMaxPackDirectoryBytes) {
        refusal.formatTruncated("its directory declares %llu bytes, %u at most",
                                static_cast<unsigned long long>(chosen.size), kMaxPackDirectoryBytes);
        return false;
    }
    return walkRows(chosen, reader, refusal);
}

} // namespace

zip_t* openZip(const char* fullPath, ZipKind kind, Path& refusal) {
    refusal.clear();
    const int fd = open(fullPath, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr; // as zip_open finds it: no archive there
    const bool admitted = admits(fd, kind, refusal);
    close(fd);
    if (!admitted) return nullptr;
    int error = 0;
    return zip_open(fullPath, 0, &error);
}

} // namespace file::detail
