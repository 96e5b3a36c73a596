// Packs at the door's edge: rows whose entries share bytes, which the door refuses (a patch would
// write the shared bytes once for each row), and the worst shapes it takes, whose entries each have
// their own bytes. Data is zero bytes, left a hole of the file, so a file of a GiB takes no time to
// write and little disk.
#pragma once

#include "native/core/file_caps.h"
#include "tests/native/core/crafted_zip.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace test::pack_shapes {

using crafted_zip::Layout;

// A name of six characters: the row's number in hexadecimal, or five digits and a slash for a
// directory row.
inline std::string nameOf(uint64_t row, bool directory = false) {
    char name[16];
    if (directory)
        snprintf(name, sizeof(name), "%05llx/", static_cast<unsigned long long>(row));
    else
        snprintf(name, sizeof(name), "%06llx", static_cast<unsigned long long>(row));
    return name;
}
constexpr uint64_t kNameBytes = 6;

// `rows` rows naming one local header whose entry holds `bytes` bytes.
inline void rowsNamingOneHeader(Layout& layout, uint64_t rows, uint64_t bytes) {
    const uint64_t at = layout.addLocal("shared", "", bytes);
    for (uint64_t i = 0; i < rows; ++i)
        layout.addRow("shared", at, bytes, crafted_zip::zerosCrc(bytes));
}

// The same at the pack's size cap: the one entry fills the file up to it.
inline void rowsNamingOneHeaderAtTheSizeCap(Layout& layout, uint64_t rows) {
    const uint64_t around = 30 + 6 + rows * (46 + 6) + Layout::kEndBytes;
    rowsNamingOneHeader(layout, rows, file::kPackCap - around);
}

// `rows` entries of a byte, the last of `lastBytes`, each row's data running to the end of the
// last entry's, over the next entries' headers: the first two rows share the second's header, at
// byte 37.
inline void dataOverTheNextHeaders(Layout& layout, uint64_t rows, uint64_t lastBytes, bool directories) {
    std::vector<uint64_t> dataAt;
    for (uint64_t i = 0; i < rows; ++i) {
        const uint64_t at =
            layout.addLocal(nameOf(i, directories), i + 1 < rows ? "x" : "", i + 1 < rows ? 0 : lastBytes);
        dataAt.push_back(at + 30 + kNameBytes);
    }
    for (uint64_t i = 0; i < rows; ++i)
        layout.addRow(nameOf(i, directories), dataAt[i] - 30 - kNameBytes, layout.size() - dataAt[i], 0);
}

// Two entries, the second's data running 10 bytes into the directory (its data ends inside the
// file): at the directory's first byte, 74.
inline void dataIntoTheDirectory(Layout& layout) {
    layout.addLocal(nameOf(0), "x");
    const uint64_t at = layout.addLocal(nameOf(1), "y");
    layout.addRow(nameOf(0), 0, 1, Layout::crcOf("x", 0));
    layout.addRow(nameOf(1), at, 1 + 10, 0);
}

// How the entries of an accepted shape lie.
struct Entries {
    uint64_t rows = file::kMaxPackEntries;
    uint64_t bytes = 1;       // each entry's
    bool directories = false; // every row but the first names a directory holding data
    bool descriptors = false; // each entry is followed by a data descriptor, of 12, 16, 20 or 24 bytes
    bool offsetsInZip64 = false;
    bool reversed = false; // the rows name the entries from the last to the first
};

// The descriptor a streaming writer puts after an entry's data: with or without its signature, its
// sizes of 4 or 8 bytes.
inline std::string descriptorOf(uint64_t kind, uint32_t crc, uint64_t size) {
    std::string out;
    if (kind % 2) crafted_zip::put32(out, 0x08074b50);
    crafted_zip::put32(out, crc);
    for (int i = 0; i < 2; ++i)
        if (kind / 2 % 2)
            crafted_zip::put64(out, size);
        else
            crafted_zip::put32(out, size);
    return out;
}

// Entries one after another, each with its own bytes, touching or with a descriptor between.
inline void ownBytes(Layout& layout, const Entries& shape) {
    const uint32_t crc = crafted_zip::zerosCrc(shape.bytes);
    const uint16_t flags = shape.descriptors ? 8 : 0;
    std::vector<uint64_t> at;
    for (uint64_t i = 0; i < shape.rows; ++i) {
        const std::string after = shape.descriptors ? descriptorOf(i, crc, shape.bytes) : "";
        at.push_back(layout.addLocal(nameOf(i, shape.directories && i > 0), "", shape.bytes, flags, after));
    }
    for (uint64_t n = 0; n < shape.rows; ++n) {
        const uint64_t i = shape.reversed ? shape.rows - 1 - n : n;
        layout.addRow(nameOf(i, shape.directories && i > 0), at[i], shape.bytes, crc, flags,
                      shape.offsetsInZip64);
    }
}

} // namespace test::pack_shapes
