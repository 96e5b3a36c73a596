// Zip files of entries that hold only zero bytes, written without holding them: an entry's
// deflate stream repeats one compressed MiB, so an entry that inflates to 1.5 GiB takes about
// 1.5 MB on disk and a few milliseconds to write, and its CRC-32 is combined, not computed.
#pragma once

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace test {

struct ZeroEntry {
    std::string name;
    uint64_t size; // below 4 GiB
};

namespace zero_zip {

// Raw deflate of `size` zeros; `finish` ends the stream, else it ends byte-aligned and not final
// (a sync flush), so that copies of it may follow one another. It references no byte before it.
inline std::string deflateZeros(uint32_t size, bool finish) {
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) return "";
    std::vector<unsigned char> zeros(size ? size : 1, 0);
    std::string out(deflateBound(&stream, size) + 64, '\0');
    stream.next_in = zeros.data();
    stream.avail_in = size;
    stream.next_out = reinterpret_cast<unsigned char*>(out.data());
    stream.avail_out = uInt(out.size());
    const int result = deflate(&stream, finish ? Z_FINISH : Z_SYNC_FLUSH);
    out.resize(out.size() - stream.avail_out);
    deflateEnd(&stream);
    return (finish ? result == Z_STREAM_END : result == Z_OK) ? out : "";
}

inline void put16(std::string& out, uint32_t value) {
    out.push_back(char(value & 0xFF));
    out.push_back(char((value >> 8) & 0xFF));
}
inline void put32(std::string& out, uint32_t value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

} // namespace zero_zip

// Writes the zip file; the entries are deflated and carry their true CRC-32.
inline void makeZeroZip(const std::string& path, const std::vector<ZeroEntry>& entries) {
    using namespace zero_zip;
    constexpr uint32_t kChunk = 1u << 20;
    const std::string chunk = deflateZeros(kChunk, false);
    ASSERT_FALSE(chunk.empty());
    const uLong chunkCrc = crc32(crc32(0, nullptr, 0), std::vector<unsigned char>(kChunk, 0).data(), kChunk);
    FILE* file = fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::string directory;
    uint32_t offset = 0;
    for (const ZeroEntry& entry : entries) {
        ASSERT_LT(entry.size, uint64_t(1) << 32);
        const uint64_t chunks = entry.size / kChunk;
        const uint32_t rest = uint32_t(entry.size % kChunk);
        const std::string tail = deflateZeros(rest, true);
        ASSERT_FALSE(tail.empty());
        uLong crc = crc32(0, nullptr, 0);
        for (uint64_t i = 0; i < chunks; ++i)
            crc = crc32_combine(crc, chunkCrc, kChunk);
        const std::vector<unsigned char> restZeros(rest ? rest : 1, 0);
        crc = crc32_combine(crc, crc32(crc32(0, nullptr, 0), restZeros.data(), rest), rest);
        const uint64_t packed = chunks * chunk.size() + tail.size();
        ASSERT_LT(packed, uint64_t(1) << 32);
        std::string header;
        put32(header, 0x04034b50);
        put16(header, 20); // version needed
        put16(header, 0);  // flags
        put16(header, 8);  // deflate
        put32(header, 0);  // time, date
        put32(header, uint32_t(crc));
        put32(header, uint32_t(packed));
        put32(header, uint32_t(entry.size));
        put16(header, uint32_t(entry.name.size()));
        put16(header, 0);
        header += entry.name;
        fwrite(header.data(), 1, header.size(), file);
        for (uint64_t i = 0; i < chunks; ++i)
            fwrite(chunk.data(), 1, chunk.size(), file);
        fwrite(tail.data(), 1, tail.size(), file);
        put32(directory, 0x02014b50);
        put16(directory, 20); // made by
        directory += header.substr(4, 26);
        put16(directory, 0); // comment
        put16(directory, 0); // disk
        put16(directory, 0); // internal attributes
        put32(directory, 0); // external attributes
        put32(directory, offset);
        directory += entry.name;
        offset += uint32_t(header.size() + packed);
    }
    std::string end;
    put32(end, 0x06054b50);
    put32(end, 0); // disks
    put16(end, uint32_t(entries.size()));
    put16(end, uint32_t(entries.size()));
    put32(end, uint32_t(directory.size()));
    put32(end, offset);
    put16(end, 0);
    fwrite(directory.data(), 1, directory.size(), file);
    fwrite(end.data(), 1, end.size(), file);
    ASSERT_EQ(fclose(file), 0);
}

} // namespace test
