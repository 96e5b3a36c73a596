// Zip files written byte by byte, holding what libzip's own writer never makes: end records and
// directories that disagree, many end records, rows past a declared count, duplicate names. The
// directory rows of the big ones name entries whose data is not in the file: libzip reads no
// entry's data when it opens an archive, only its directory.
#pragma once

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace test::crafted_zip {

inline void put16(std::string& out, uint64_t value) {
    out.push_back(char(value & 0xFF));
    out.push_back(char((value >> 8) & 0xFF));
}
inline void put32(std::string& out, uint64_t value) {
    put16(out, value & 0xFFFF);
    put16(out, (value >> 16) & 0xFFFF);
}
inline void put64(std::string& out, uint64_t value) {
    put32(out, value & 0xFFFFFFFFu);
    put32(out, value >> 32);
}

// A directory row of a stored entry of `size` bytes with that CRC whose local header is at `at`.
inline void putRow(std::string& out, const std::string& name, uint32_t crc = 0, uint32_t size = 0,
                   uint32_t at = 0) {
    put32(out, 0x02014b50);
    put16(out, 20); // made by
    put16(out, 20); // needed
    put16(out, 0);  // flags
    put16(out, 0);  // stored
    put32(out, 0);  // time, date
    put32(out, crc);
    put32(out, size);
    put32(out, size);
    put16(out, name.size());
    put16(out, 0); // extra
    put16(out, 0); // comment
    put16(out, 0); // disk
    put16(out, 0); // internal attributes
    put32(out, 0); // external attributes
    put32(out, at);
    out += name;
}

// The classic end record; its fields keep the low bits of the values, as a writer that knows no
// zip64 keeps them.
inline std::string endRecord(uint64_t entries, uint64_t size, uint64_t offset) {
    std::string out;
    put32(out, 0x06054b50);
    put32(out, 0); // disks
    put16(out, entries & 0xFFFF);
    put16(out, entries & 0xFFFF);
    put32(out, size & 0xFFFFFFFFu);
    put32(out, offset & 0xFFFFFFFFu);
    put16(out, 0); // comment
    return out;
}

inline std::string zip64Record(uint64_t entries, uint64_t size, uint64_t offset) {
    std::string out;
    put32(out, 0x06064b50);
    put64(out, 44); // the record's size past this field
    put16(out, 45);
    put16(out, 45);
    put32(out, 0); // disk
    put32(out, 0); // the directory's disk
    put64(out, entries);
    put64(out, entries);
    put64(out, size);
    put64(out, offset);
    return out;
}

inline std::string locator(uint64_t zip64At) {
    std::string out;
    put32(out, 0x07064b50);
    put32(out, 0);
    put64(out, zip64At);
    put32(out, 1);
    return out;
}

// Writes `rows` directory rows named by their number in six hexadecimal digits (52 bytes each)
// from the file's start, in pieces; answers their bytes.
inline uint64_t writeRows(FILE* file, uint64_t rows) {
    std::string piece;
    uint64_t bytes = 0;
    char name[16];
    for (uint64_t i = 0; i < rows; ++i) {
        snprintf(name, sizeof(name), "%06llx", static_cast<unsigned long long>(i & 0xFFFFFF));
        putRow(piece, name);
        if (piece.size() >= (1u << 20) || i + 1 == rows) {
            bytes += fwrite(piece.data(), 1, piece.size(), file);
            piece.clear();
        }
    }
    return bytes;
}

inline void writeFile(const std::string& path, uint64_t rows, const std::string& tail) {
    FILE* file = fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    writeRows(file, rows);
    fwrite(tail.data(), 1, tail.size(), file);
    ASSERT_EQ(fclose(file), 0) << path;
}

// `rows` rows under a classic end record declaring `declared` entries (its low 16 bits).
inline void writeRowsUnderCount(const std::string& path, uint64_t rows, uint64_t declared) {
    writeFile(path, rows, endRecord(declared, rows * 52, 0));
}

// `rows` rows, a zip64 record declaring `zip64Entries` of them, its locator, then a classic end
// record declaring `classicEntries` with their size.
inline void writeZip64UnderClassic(const std::string& path, uint64_t rows, uint64_t zip64Entries,
                                   uint64_t classicEntries) {
    writeFile(path, rows,
              zip64Record(zip64Entries, rows * 52, 0) + locator(rows * 52) +
                  endRecord(classicEntries, classicEntries * 52, 0));
}

// `rows` rows and `records` end records after them, each naming that directory.
inline void writeManyEndRecords(const std::string& path, uint64_t rows, uint64_t records) {
    std::string tail;
    for (uint64_t i = 0; i < records; ++i)
        tail += endRecord(rows, rows * 52, 0);
    writeFile(path, rows, tail);
}

using StoredEntries = std::vector<std::pair<std::string, std::string>>; // name, bytes

// A whole archive of stored entries in the given order, equal names allowed; names go as bytes,
// without the UTF-8 flag. `comment` follows the end record.
inline void writeStoredZip(const std::string& path, const StoredEntries& entries,
                           const std::string& comment = "") {
    std::string out, directory;
    for (const auto& [name, data] : entries) {
        const uint32_t crc = uint32_t(
            crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(data.data()), uInt(data.size())));
        const uint32_t at = uint32_t(out.size());
        put32(out, 0x04034b50);
        put16(out, 20);
        put16(out, 0);
        put16(out, 0);
        put32(out, 0);
        put32(out, crc);
        put32(out, data.size());
        put32(out, data.size());
        put16(out, name.size());
        put16(out, 0);
        out += name;
        out += data;
        putRow(directory, name, crc, uint32_t(data.size()), at);
    }
    const uint64_t directoryAt = out.size();
    out += directory;
    std::string end = endRecord(entries.size(), directory.size(), directoryAt);
    end[20] = char(comment.size() & 0xFF);
    end[21] = char(comment.size() >> 8);
    out += end + comment;
    FILE* file = fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    fwrite(out.data(), 1, out.size(), file);
    ASSERT_EQ(fclose(file), 0) << path;
}

// `count` empty extra fields of 4 bytes with ids from `firstId` on.
inline std::string emptyFields(uint32_t count, uint32_t firstId) {
    std::string out;
    for (uint32_t i = 0; i < count; ++i) {
        put16(out, firstId + i);
        put16(out, 0);
    }
    return out;
}

// An entry of a crafted archive: its stored data, and what its local header and its row hold.
struct Entry {
    Entry(std::string entryName, std::string bytes) : name(std::move(entryName)), data(std::move(bytes)) {}
    std::string name, data;
    std::string rowExtra, localExtra, comment;
    std::optional<std::string> localName;  // the row's name when unset
    bool offsetInZip64 = false;            // the row's offset reads 0xFFFFFFFF, a zip64 field holds it
    std::optional<uint32_t> declaredBytes; // the row's sizes; the data's when unset
    std::optional<uint64_t> localAt;       // the row's offset; its local header's when unset
};

// The entries' local headers with their data, and their directory's rows.
struct Built {
    std::string entries, directory;
};

inline Built buildEntries(const std::vector<Entry>& entries) {
    Built out;
    for (const Entry& entry : entries) {
        const uint32_t crc =
            uint32_t(crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(entry.data.data()),
                           uInt(entry.data.size())));
        const uint32_t size = entry.declaredBytes ? *entry.declaredBytes : uint32_t(entry.data.size());
        const std::string localName = entry.localName ? *entry.localName : entry.name;
        const uint64_t at = entry.localAt ? *entry.localAt : out.entries.size();
        std::string& local = out.entries;
        put32(local, 0x04034b50);
        put16(local, 20);
        put16(local, 0);
        put16(local, 0);
        put32(local, 0);
        put32(local, crc);
        put32(local, size);
        put32(local, size);
        put16(local, localName.size());
        put16(local, entry.localExtra.size());
        local += localName + entry.localExtra + entry.data;
        std::string extra;
        if (entry.offsetInZip64) {
            put16(extra, 0x0001);
            put16(extra, 8);
            put64(extra, at);
        }
        extra += entry.rowExtra;
        std::string& row = out.directory;
        put32(row, 0x02014b50);
        put16(row, 20);
        put16(row, 20);
        put16(row, 0);
        put16(row, 0);
        put32(row, 0);
        put32(row, crc);
        put32(row, size);
        put32(row, size);
        put16(row, entry.name.size());
        put16(row, extra.size());
        put16(row, entry.comment.size());
        put16(row, 0);
        put16(row, 0);
        put32(row, 0);
        put32(row, entry.offsetInZip64 ? 0xFFFFFFFFu : uint32_t(at));
        row += entry.name + extra + entry.comment;
    }
    return out;
}

inline void writeBytes(const std::string& path, const std::string& bytes) {
    FILE* file = fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    fwrite(bytes.data(), 1, bytes.size(), file);
    ASSERT_EQ(fclose(file), 0) << path;
}

// The whole archive of the entries under a classic end record.
inline std::string archiveOf(const std::vector<Entry>& entries) {
    const Built built = buildEntries(entries);
    return built.entries + built.directory +
           endRecord(entries.size(), built.directory.size(), built.entries.size());
}

inline void writeEntries(const std::string& path, const std::vector<Entry>& entries) {
    writeBytes(path, archiveOf(entries));
}

// `count` entries of one byte named by their number in six hexadecimal digits.
inline std::vector<Entry> numberedEntries(uint32_t count) {
    std::vector<Entry> out;
    char name[16];
    for (uint32_t i = 0; i < count; ++i) {
        snprintf(name, sizeof(name), "%06x", i);
        out.push_back({name, "x"});
    }
    return out;
}

// The CRC-32 of `count` zero bytes, combined from a MiB's.
inline uint32_t zerosCrc(uint64_t count) {
    static const std::vector<unsigned char> zeros(1u << 20, 0);
    static const uLong mib = crc32(crc32(0, nullptr, 0), zeros.data(), uInt(zeros.size()));
    uLong crc = crc32(0, nullptr, 0);
    for (; count >= zeros.size(); count -= zeros.size())
        crc = crc32_combine(crc, mib, zeros.size());
    return uint32_t(crc32_combine(crc, crc32(crc32(0, nullptr, 0), zeros.data(), uInt(count)), count));
}

// A file laid out piece by piece, as no writer lays one out: local headers where the test puts
// them, their stored data (zero bytes may be left a hole of the file), what follows the data (a data
// descriptor), and rows naming any of them with any sizes: rows sharing an entry, data running over
// the next headers or into the directory.
class Layout {
public:
    // A local header of a stored entry and its data, then `after`; answers the header's offset.
    // `zeros` zero bytes follow `data` as a hole of the file. `flags` 8 says a data descriptor
    // follows, and leaves the header's CRC and sizes 0 as a writer that streams leaves them.
    uint64_t addLocal(const std::string& name, const std::string& data, uint64_t zeros = 0,
                      uint16_t flags = 0, const std::string& after = "") {
        const uint64_t at = mSize;
        append(localHeader(name, data, zeros, flags) + data);
        if (zeros) {
            mSegments.push_back({"", zeros});
            mSize += zeros;
        }
        append(after);
        return at;
    }
    // A stored entry's local header with its name, as addLocal writes it before the data.
    static std::string localHeader(const std::string& name, const std::string& data, uint64_t zeros = 0,
                                   uint16_t flags = 0) {
        const uint64_t size = data.size() + zeros;
        const bool streamed = flags & 8;
        std::string header;
        put32(header, 0x04034b50);
        put16(header, 20);
        put16(header, flags);
        put16(header, 0); // stored
        put32(header, 0);
        put32(header, streamed ? 0 : crcOf(data, zeros));
        put32(header, streamed ? 0 : size);
        put32(header, streamed ? 0 : size);
        put16(header, name.size());
        put16(header, 0);
        return header + name;
    }
    // Bytes between pieces, naming nothing.
    void addGap(const std::string& bytes) { append(bytes); }
    // A row naming the local header at `at`, declaring `packed` bytes of data with that CRC.
    void addRow(const std::string& name, uint64_t at, uint64_t packed, uint32_t crc, uint16_t flags = 0,
                bool offsetInZip64 = false, uint16_t method = 0) {
        std::string extra;
        if (offsetInZip64) {
            put16(extra, 0x0001);
            put16(extra, 8);
            put64(extra, at);
        }
        put32(mDirectory, 0x02014b50);
        put16(mDirectory, 20);
        put16(mDirectory, 20);
        put16(mDirectory, flags);
        put16(mDirectory, method);
        put32(mDirectory, 0);
        put32(mDirectory, crc);
        put32(mDirectory, packed);
        put32(mDirectory, packed);
        put16(mDirectory, name.size());
        put16(mDirectory, extra.size());
        put16(mDirectory, 0);
        put16(mDirectory, 0);
        put16(mDirectory, 0);
        put32(mDirectory, 0);
        put32(mDirectory, offsetInZip64 ? 0xFFFFFFFFu : uint32_t(at));
        mDirectory += name + extra;
        ++mRows;
    }
    // Where the next piece goes, and so where the directory starts once every piece is in.
    uint64_t size() const { return mSize; }
    // The bytes of the rows so far, and of the end record.
    uint64_t directoryBytes() const { return mDirectory.size(); }
    // The end record's comment.
    void setComment(const std::string& bytes) { mComment = bytes; }
    static constexpr uint64_t kEndBytes = 22;

    static uint32_t crcOf(const std::string& data, uint64_t zeros) {
        const uint32_t head = uint32_t(
            crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(data.data()), uInt(data.size())));
        return zeros ? uint32_t(crc32_combine(head, zerosCrc(zeros), zeros)) : head;
    }

    // Writes the pieces, the rows and the end record; the holes stay holes.
    void writeTo(const std::string& path) const {
        FILE* file = fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr) << path;
        for (const Segment& segment : mSegments) {
            if (segment.hole)
                ASSERT_EQ(fseeko(file, off_t(segment.hole), SEEK_CUR), 0);
            else
                ASSERT_EQ(fwrite(segment.bytes.data(), 1, segment.bytes.size(), file), segment.bytes.size());
        }
        std::string tail = mDirectory + endRecord(mRows, mDirectory.size(), mSize);
        tail[tail.size() - 2] = char(mComment.size() & 0xFF);
        tail[tail.size() - 1] = char(mComment.size() >> 8);
        tail += mComment;
        ASSERT_EQ(fwrite(tail.data(), 1, tail.size(), file), tail.size());
        ASSERT_EQ(fclose(file), 0) << path;
    }

private:
    struct Segment {
        std::string bytes;
        uint64_t hole;
    };
    void append(const std::string& bytes) {
        if (bytes.empty()) return;
        if (mSegments.empty() || mSegments.back().hole) mSegments.push_back({"", 0});
        mSegments.back().bytes += bytes;
        mSize += bytes.size();
    }
    std::vector<Segment> mSegments;
    std::string mDirectory, mComment;
    uint64_t mSize = 0, mRows = 0;
};

} // namespace test::crafted_zip
