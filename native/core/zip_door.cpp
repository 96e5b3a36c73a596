// The one way to libzip's zip_open: an archive file is opened only once what libzip will read
// is known from what the file declares. libzip reads every end record in the file's last 65,578
// bytes, each one's zip64 record when a locator stands right before it, then each directory it
// names past its count while its declared size has room, a directory whose first row is no row
// failing at once; so the door reads those records first, takes a file only when one of them names
// a directory of rows inside the file, and walks that directory's row headers itself. For a pack
// it also reads each row's local header, which libzip reads later: its two lengths when an entry is
// read or copied (zip_fopen_index, zip_source_zip, zip_close copying a kept entry) and its extra
// fields, parsed and merged into the row's, for every kept entry when zip_close writes the archive,
// copying each kept entry's bytes; so it also holds the rows' entries apart from one another and
// from the directory, and a patch writes at most its pack and itself. What libzip will hold of a
// pack's directory is charged to the open packs' share before zip_open, and refused past it.
// No other object of the program may call zip_open (tools/check-zip-opens.sh).
#include "native/core/file_internal.h"

#include "native/core/ledger.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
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
constexpr uint32_t kLocalBytes = 30;
constexpr uint32_t kWindowBytes = 64 * 1024;
// What libzip holds of an open pack's directory, charged to the packs' share while it stays open:
// the archive's own records, and for each row its entry, its directory entry and its name's string
// with their hash slot, its name and comment (raw, and converted to UTF-8 at up to three bytes a
// byte when a name is asked for), and each extra field's record and bytes. Measured with glibc's
// block sizes: an archive of one row 5.3 KiB; 307 bytes a row of a 5-byte name; a name's byte one
// more; an empty extra field 32 (2,048 rows of 512-byte names and 64 empty fields: 5.6 MiB).
constexpr uint64_t kHeldPerArchive = 8 * 1024;
constexpr uint64_t kHeldPerRow = 384;
constexpr uint64_t kHeldPerNameByte = 4;
constexpr uint64_t kHeldPerField = 48;

// A 32-bit value that names its value in the zip64 field, and the field's id.
constexpr uint32_t kInZip64 = 0xFFFFFFFFu;
constexpr uint16_t kZip64Field = 0x0001;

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
    // The records' bytes: the zip64 record (when read) to the end of the classic record's comment.
    uint64_t recordsStart = 0, recordsEnd = 0;
};

// The record whose signature starts tail[at], the zip64 record when a locator stands right
// before it (as libzip reads it: the classic fields are then not read at all).
EndRecord readEndRecord(const unsigned char* tail, size_t at, uint64_t tailAt, uint64_t fileSize,
                        WindowReader& reader) {
    EndRecord record;
    const unsigned char* end = tail + at;
    record.recordsStart = tailAt + at;
    record.recordsEnd = std::min(fileSize, record.recordsStart + kEndBytes + get16(end + 20));
    if (at >= kLocatorBytes && isSignature(end - kLocatorBytes, 6, 7)) {
        record.zip64 = true;
        const uint64_t recordAt = get64(end - kLocatorBytes + 8);
        const unsigned char* zip64 = reader.at(recordAt, kZip64EndBytes);
        if (!zip64 || !isSignature(zip64, 6, 6)) return record;
        record.recordsStart = std::min(record.recordsStart, recordAt);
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

// Whether extra fields parse as libzip parses them: each field within what is left, and past the
// last field fewer than 4 bytes, all zero (the padding an aligner of Android packages writes).
bool extraFieldsParse(const unsigned char* fields, uint32_t length) {
    uint32_t at = 0;
    while (length - at >= 4) {
        const uint32_t field = get16(fields + at + 2);
        if (field > length - at - 4) return false;
        at += 4 + field;
    }
    for (; at < length; ++at)
        if (fields[at] != 0) return false;
    return true;
}

// What a row's directory entry holds, from its row with its name and extra fields.
uint64_t heldFor(const unsigned char* row) {
    const uint32_t name = get16(row + 28), extra = get16(row + 30), comment = get16(row + 32);
    uint64_t held = kHeldPerRow + kHeldPerNameByte * (uint64_t(name) + comment) + extra;
    const unsigned char* fields = row + kRowBytes + name;
    for (uint32_t at = 0; extra - at >= 4; at += 4 + get16(fields + at + 2))
        held += kHeldPerField;
    return held;
}

// Where a row's entry lies: its local header's offset and its packed size.
struct Place {
    uint64_t localAt = 0, packed = 0;
};

// The row's place; a value reading 0xFFFFFFFF is taken from the row's first zip64 field, which
// holds, as libzip reads it, exactly the size, the packed size and the offset that read so, in
// that order, then the disk when it reads 0xFFFF. False when the field is missing or holds other.
bool placeOf(const unsigned char* row, Place& place) {
    uint64_t size = get32(row + 24), packed = get32(row + 20), offset = get32(row + 42);
    place = {offset, packed};
    if (size != kInZip64 && packed != kInZip64 && offset != kInZip64) return true;
    const unsigned char* fields = row + kRowBytes + get16(row + 28);
    const uint32_t length = get16(row + 30);
    for (uint32_t at = 0; length - at >= 4; at += 4 + get16(fields + at + 2)) {
        if (get16(fields + at) != kZip64Field) continue;
        const uint32_t field = get16(fields + at + 2);
        const unsigned char* value = fields + at + 4;
        uint32_t used = 0;
        const auto take = [&](uint64_t& out) {
            if (field - used < 8) return false;
            out = get64(value + used);
            used += 8;
            return true;
        };
        if (size == kInZip64 && !take(size)) return false;
        if (packed == kInZip64 && !take(packed)) return false;
        if (offset == kInZip64 && !take(offset)) return false;
        if (get16(row + 34) == 0xFFFF) used += 4;
        if (used != field) return false;
        place = {offset, packed};
        return true;
    }
    return false;
}

// A pack's row within the caps of its name, extra fields and comment, packed with a method libzip
// writes (a patch copies each entry as stored, keeping its method); false with the reason.
bool rowWithinCaps(uint64_t row, const unsigned char* header, Path& refusal) {
    const uint32_t name = get16(header + 28), extra = get16(header + 30), comment = get16(header + 32);
    const unsigned long long index = static_cast<unsigned long long>(row);
    if (name > kMaxPackNameBytes)
        refusal.formatTruncated("its row %llu names %u bytes, %u at most", index, name, kMaxPackNameBytes);
    else if (extra > kMaxPackExtraBytes)
        refusal.formatTruncated("its row %llu holds %u bytes of extra fields, %u at most", index, extra,
                                kMaxPackExtraBytes);
    else if (comment > kMaxPackCommentBytes)
        refusal.formatTruncated("its row %llu holds a comment of %u bytes, %u at most", index, comment,
                                kMaxPackCommentBytes);
    else if (!zip_compression_method_supported(zip_int32_t(get16(header + 10)), 1))
        refusal.formatTruncated("its row %llu is packed with method %u, which a patch cannot copy as stored",
                                index, get16(header + 10));
    else
        return true;
    return false;
}

// Walks the directory's rows: exactly the declared count of rows fills exactly the declared size,
// as the only reading libzip makes of it stops there; a pack's rows each within its caps.
bool walkRows(const EndRecord& record, ZipKind kind, WindowReader& reader, Path& refusal) {
    uint64_t at = record.offset, left = record.size, rows = 0;
    while (left > 0 && rows < record.entries) {
        const unsigned char* row = left >= kRowBytes ? reader.at(at, kRowBytes) : nullptr;
        if (!row || !isSignature(row, 1, 2)) break;
        if (kind == ZipKind::Pack && !rowWithinCaps(rows, row, refusal)) return false;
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

// The bytes of one row's entry, from its local header to the end of its packed data: what
// zip_close copies of a kept entry. A data descriptor after the data is not copied (libzip writes
// the sizes into the new local header instead), so it is not part of them.
struct Span {
    uint64_t start = 0, end = 0;
    uint64_t row = 0; // kDirectorySpan for the directory, kRecordsSpan for the end records
};
constexpr uint64_t kRecordsSpan = ~uint64_t(0) - 1;
constexpr uint64_t kDirectorySpan = ~uint64_t(0);

// The local header of the row's entry, read at its offset with one read of at most the header
// with a name and extra fields at their caps: its signature, its name the row's, its lengths
// within the caps, its extra fields parsing as libzip parses them when zip_close merges them into
// the row's, and its data inside the file; `span` is where the entry lies. False with the reason.
bool localHeaderFits(int fd, uint64_t fileSize, uint64_t index, const unsigned char* row,
                     std::vector<unsigned char>& local, Span& span, Path& refusal) {
    const unsigned long long rowIndex = static_cast<unsigned long long>(index);
    Place place;
    if (!extraFieldsParse(row + kRowBytes + get16(row + 28), get16(row + 30))) {
        refusal.formatTruncated("the extra fields of its row %llu do not parse", rowIndex);
        return false;
    }
    if (!placeOf(row, place)) {
        refusal.formatTruncated("its row %llu leaves a value to a zip64 field that does not hold it",
                                rowIndex);
        return false;
    }
    const unsigned long long at = static_cast<unsigned long long>(place.localAt);
    const uint64_t want = fileSize > place.localAt ? fileSize - place.localAt : 0;
    const size_t count = size_t(want < local.size() ? want : local.size());
    const ssize_t got = count >= kLocalBytes ? pread(fd, local.data(), count, off_t(place.localAt)) : 0;
    if (got < ssize_t(kLocalBytes)) {
        refusal.formatTruncated("the local header of its row %llu at %llu lies past the file", rowIndex, at);
        return false;
    }
    const unsigned char* header = local.data();
    if (!isSignature(header, 3, 4)) {
        refusal.formatTruncated("the local header of its row %llu at %llu has no signature", rowIndex, at);
        return false;
    }
    const uint32_t name = get16(header + 26), extra = get16(header + 28);
    if (name > kMaxPackNameBytes || extra > kMaxPackExtraBytes) {
        refusal.formatTruncated("the local header of its row %llu names %u bytes and holds %u bytes of extra "
                                "fields, %u and %u at most",
                                rowIndex, name, extra, kMaxPackNameBytes, kMaxPackExtraBytes);
        return false;
    }
    if (uint64_t(kLocalBytes) + name + extra > uint64_t(got)) {
        refusal.formatTruncated("the local header of its row %llu at %llu lies past the file", rowIndex, at);
        return false;
    }
    if (name != get16(row + 28) || memcmp(header + kLocalBytes, row + kRowBytes, name) != 0) {
        refusal.formatTruncated("the local header of its row %llu at %llu names another entry", rowIndex, at);
        return false;
    }
    if (!extraFieldsParse(header + kLocalBytes + name, extra)) {
        refusal.formatTruncated("the local extra fields of its row %llu do not parse", rowIndex);
        return false;
    }
    const uint64_t dataAt = place.localAt + kLocalBytes + name + extra;
    if (place.packed > fileSize - dataAt) {
        refusal.formatTruncated("the %llu bytes of data of its row %llu at %llu run past the file",
                                static_cast<unsigned long long>(place.packed), rowIndex,
                                static_cast<unsigned long long>(dataAt));
        return false;
    }
    span = {place.localAt, dataAt + place.packed, index};
    return true;
}

// No byte of the file belongs to two entries, or to an entry and the directory: zip_close copies
// each kept entry's bytes, so rows sharing bytes would make a patch write the shared bytes once
// for each row (2,048 rows naming one entry of 1 MiB: 2 GiB from a pack of 1.1 MB). Spans that
// touch are how writers lay entries out. Sorted by start, two spans share a byte only if some span
// starts before the one before it ends; the spans are the rows within the pack's count, the
// directory, and the end records with the comment (an entry inside the comment would be copied
// beside the comment that holds it).
bool spansApart(std::vector<Span>& spans, Path& refusal) {
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) {
        return a.start != b.start ? a.start < b.start : a.row < b.row;
    });
    for (size_t i = 1; i < spans.size(); ++i) {
        const Span &before = spans[i - 1], &next = spans[i];
        if (next.start >= before.end) continue;
        const unsigned long long first = std::min(before.row, next.row),
                                 second = std::max(before.row, next.row);
        const unsigned long long at = next.start;
        if (first >= kRecordsSpan)
            refusal.formatTruncated("its directory overlaps its end record from byte %llu", at);
        else if (second == kDirectorySpan)
            refusal.formatTruncated("the entry of its row %llu overlaps its directory from byte %llu", first,
                                    at);
        else if (second == kRecordsSpan)
            refusal.formatTruncated("the entry of its row %llu overlaps its end record from byte %llu", first,
                                    at);
        else
            refusal.formatTruncated("the entries of its rows %llu and %llu overlap from byte %llu", first,
                                    second, at);
        return false;
    }
    return true;
}

// Every row's local header fits (the rows walked), and no two rows' entries, nor an entry and the
// directory, share a byte; `held` is what libzip will hold of the rows.
bool localHeadersFit(int fd, uint64_t fileSize, const EndRecord& record, WindowReader& reader, Path& refusal,
                     uint64_t& held) {
    std::vector<unsigned char> local(kMaxPackLocalHeaderBytes);
    std::vector<Span> spans;
    spans.reserve(size_t(record.entries) + 2);
    uint64_t at = record.offset;
    for (uint64_t index = 0; index < record.entries; ++index) {
        const unsigned char* head = reader.at(at, kRowBytes);
        if (!head) return false; // walked before: only a read that fails now
        const uint32_t name = get16(head + 28), extra = get16(head + 30), comment = get16(head + 32);
        const unsigned char* row = reader.at(at, kRowBytes + name + extra);
        Span span;
        if (!row || !localHeaderFits(fd, fileSize, index, row, local, span, refusal)) return false;
        held += heldFor(row);
        spans.push_back(span);
        at += uint64_t(kRowBytes) + name + extra + comment;
    }
    if (record.size > 0) spans.push_back({record.offset, record.offset + record.size, kDirectorySpan});
    spans.push_back({record.recordsStart, record.recordsEnd, kRecordsSpan});
    return spansApart(spans, refusal);
}

// Whether libzip reads rows of the record's directory: it reads none when it declares none in no
// bytes, and fails at the first when that holds no row's signature.
bool namesRows(const EndRecord& record, WindowReader& reader) {
    if (record.size == 0) return record.entries == 0;
    const unsigned char* first = reader.at(record.offset, 4);
    return first && isSignature(first, 1, 2);
}

// The door's decision on the open file; false with the reason. A pack's `held` is what libzip will
// hold of its directory.
bool admits(int fd, ZipKind kind, Path& refusal, uint64_t& held) {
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
    // libzip leaves the locator's room before the first record it looks for in a full window. It
    // makes room for the entries every record inside the file declares, whether it names rows or
    // not (a stored archive in the last entry has its own, naming none of the file's rows).
    WindowReader reader(fd, fileSize);
    EndRecord chosen;
    uint64_t naming = 0, mostEntries = 0;
    const size_t first = tailBytes >= kTailBytes ? kLocatorBytes : 0;
    for (size_t at = first; tailBytes >= kEndBytes && at + kEndBytes <= tailBytes; ++at) {
        if (!isSignature(tail.data() + at, 5, 6)) continue;
        const EndRecord record = readEndRecord(tail.data(), at, fileSize - tailBytes, fileSize, reader);
        if (!record.parses) continue;
        if (record.entries > mostEntries) mostEntries = record.entries;
        if (!namesRows(record, reader)) continue;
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
    if (kind == ZipKind::Pack && mostEntries > kMaxPackEntries) {
        if (mostEntries == chosen.entries)
            refusal.formatTruncated("it declares %llu entries, %u at most",
                                    static_cast<unsigned long long>(mostEntries), kMaxPackEntries);
        else
            refusal.formatTruncated("an end record in it declares %llu entries, %u at most",
                                    static_cast<unsigned long long>(mostEntries), kMaxPackEntries);
        return false;
    }
    if (kind == ZipKind::Pack && chosen.size > kMaxPackDirectoryBytes) {
        refusal.formatTruncated("its directory declares %llu bytes, %u at most",
                                static_cast<unsigned long long>(chosen.size), kMaxPackDirectoryBytes);
        return false;
    }
    if (!walkRows(chosen, kind, reader, refusal)) return false;
    if (kind != ZipKind::Pack) return true;
    held = kHeldPerArchive;
    return localHeadersFit(fd, fileSize, chosen, reader, refusal, held);
}

} // namespace

zip_t* openZip(const char* fullPath, ZipKind kind, Path& refusal, uint64_t& charged) {
    refusal.clear();
    charged = 0;
    const int fd = file::openReadOnly(fullPath);
    if (fd < 0) return nullptr; // as zip_open finds it: no archive there
    uint64_t held = 0;
    const bool admitted = admits(fd, kind, refusal, held);
    close(fd);
    if (!admitted) return nullptr;
    if (held && !ledger::take(ledger::Kept::packDirectories, held)) {
        const ledger::Kept share = ledger::Kept::packDirectories;
        refusal.formatTruncated("its directory would hold %llu bytes, past what the program keeps (%s: %llu "
                                "of %llu held)",
                                static_cast<unsigned long long>(held), ledger::nameOf(share),
                                static_cast<unsigned long long>(ledger::charged(share)),
                                static_cast<unsigned long long>(ledger::shareOf(share)));
        return nullptr;
    }
    int error = 0;
    zip_t* archive = zip_open(fullPath, 0, &error);
    if (archive) {
        charged = held;
    } else {
        ledger::giveBack(ledger::Kept::packDirectories, held);
        zip_error_t reason;
        zip_error_init_with_code(&reason, error);
        refusal.formatTruncated("libzip refuses it: %s", zip_error_strerror(&reason));
        zip_error_fini(&reason);
    }
    return archive;
}

} // namespace file::detail
