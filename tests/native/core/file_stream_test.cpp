#include "native/core/file.h"

#include "tests/native/core/crafted_zip.h"
#include "tests/native/core/file_fixture.h"
#include "tests/native/core/zero_zip.h"
#include "tests/support/assert_capture.h"
#include "tests/support/log_capture.h"

#include <vector>

namespace file_stream_test {

namespace {

using test::FileFixture;

std::string readAll(int id, uint32_t chunk) {
    std::string out;
    std::vector<char> buffer(chunk);
    int got = 0;
    while ((got = file::streamRead(id, buffer.data(), chunk)) > 0)
        out.append(buffer.data(), size_t(got));
    return out;
}

class StreamSources : public FileFixture, public ::testing::WithParamInterface<bool> {};

// The same behaviour over a plain file and over an archive entry.
TEST_P(StreamSources, ReadsMovesAndClamps) {
    std::string bytes(300000, 0);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7 % 251);
    if (GetParam()) {
        dir.write("data/plain.bin", "the plain file is hidden by the pack");
        test::makeZip(dir.file("cache/pack.zip"), {{"Plain.bin", bytes}});
        ASSERT_NE(file::zipOpen(file::stCache, "pack.zip", false), nullptr);
    } else {
        dir.write("data/plain.bin", bytes);
    }
    int size = 0;
    const int id = file::streamOpen(file::stData, "plain.bin", &size, false);
    ASSERT_NE(id, 0);
    EXPECT_EQ(size, int(bytes.size()));
    EXPECT_EQ(readAll(id, 4096), bytes);
    EXPECT_EQ(file::streamGetPosition(id), int(bytes.size()));

    struct Move {
        int target;
        int expected;
    };
    for (const Move& m : {Move{10, 10}, Move{200000, 200000}, Move{5, 5}, Move{-4, 0}}) {
        ASSERT_TRUE(file::streamSetPosition(id, m.target)) << m.target;
        EXPECT_EQ(file::streamGetPosition(id), m.expected);
        char buffer[16];
        ASSERT_EQ(file::streamRead(id, buffer, sizeof(buffer)), 16);
        EXPECT_EQ(std::string(buffer, 16), bytes.substr(size_t(m.expected), 16)) << m.target;
    }
    ASSERT_TRUE(file::streamSetPosition(id, int(bytes.size()) + 100));
    EXPECT_EQ(file::streamGetPosition(id), int(bytes.size()));
    char buffer[4];
    EXPECT_EQ(file::streamRead(id, buffer, sizeof(buffer)), 0);

    test::LogCapture log;
    ASSERT_TRUE(file::streamSetPosition(id, 3));
    EXPECT_EQ(file::streamRead(id, nullptr, 4), 0);
    EXPECT_EQ(file::streamRead(id, buffer, 0), 0);
    EXPECT_EQ(log.countOf("Couldn't read stream next data, output buffer is not valid!"), 2u);
    EXPECT_EQ(file::streamGetPosition(id), 3);
    EXPECT_TRUE(file::streamClose(id));
}

INSTANTIATE_TEST_SUITE_P(PlainAndArchive, StreamSources, ::testing::Bool());

TEST_F(FileFixture, StreamTableIsLimitedAndIdsKeepGrowing) {
    dir.write("documents/s", "abc");
    std::vector<int> ids;
    for (int i = 0; i < file::kMaxStreams; ++i) {
        ids.push_back(file::streamOpen(file::stDocuments, "s", nullptr, false));
        ASSERT_NE(ids.back(), 0);
    }
    test::LogCapture log;
    EXPECT_EQ(file::streamOpen(file::stDocuments, "s", nullptr, false), 0);
    EXPECT_TRUE(log.contains("limit reached (32)"));
    const int last = ids.back();
    for (int id : ids)
        EXPECT_TRUE(file::streamClose(id));
    const int next = file::streamOpen(file::stDocuments, "s", nullptr, false);
    EXPECT_GT(next, last);
    EXPECT_TRUE(file::streamClose(next));
}

// A stream over a pack entry outlives the pack only as a record: once the pack is closed it reads
// as ended and its moves fail, also after the pack is opened again.
TEST_F(FileFixture, StreamsOfAClosedPackFail) {
    std::string bytes(1000, 0);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i % 253);
    test::makeZip(dir.file("cache/pack.zip"), {{"s.bin", bytes}});
    file::Archive* pack = file::zipOpen(file::stCache, "pack.zip", false);
    ASSERT_NE(pack, nullptr);
    ASSERT_EQ(file::zipOpen(file::stCache, "pack.zip", false), pack);
    const int id = file::streamOpen(file::stData, "s.bin", nullptr, false);
    ASSERT_NE(id, 0);
    char buffer[100];
    ASSERT_EQ(file::streamRead(id, buffer, sizeof(buffer)), 100);

    // Closing one of two holders keeps the pack and the stream working.
    ASSERT_TRUE(file::zipClose(pack, true));
    ASSERT_TRUE(file::streamSetPosition(id, 10));
    ASSERT_EQ(file::streamRead(id, buffer, 20), 20);
    EXPECT_EQ(std::string(buffer, 20), bytes.substr(10, 20));

    ASSERT_TRUE(file::zipClose(pack, true));
    for (int round = 0; round < 2; ++round) {
        test::LogCapture log;
        EXPECT_EQ(file::streamRead(id, buffer, sizeof(buffer)), 0) << round;
        EXPECT_FALSE(file::streamSetPosition(id, 0)) << round;
        EXPECT_FALSE(file::streamSetPosition(id, 500)) << round;
        EXPECT_FALSE(file::streamSetPosition(id, 30)) << round;
        int size = 0;
        EXPECT_EQ(file::streamGetPosition(id, &size), 1000) << round;
        EXPECT_EQ(size, 1000) << round;
        EXPECT_TRUE(log.contains("Couldn't set stream position, zip file seek error!")) << round;
        if (round == 0) {
            ASSERT_NE(file::zipOpen(file::stCache, "pack.zip", false), nullptr);
        }
    }
    EXPECT_TRUE(file::streamClose(id));
    EXPECT_EQ(file::streamRead(id, buffer, sizeof(buffer)), -1);
}

TEST_F(FileFixture, StreamFailuresAreReported) {
    test::LogCapture log;
    EXPECT_EQ(file::streamOpen(file::stDocuments, "missing", nullptr, false), 0);
    EXPECT_TRUE(log.contains("file not found!"));
    char buffer[4];
    EXPECT_EQ(file::streamRead(12345, buffer, 4), -1);
    EXPECT_FALSE(file::streamSetPosition(12345, 0));
    EXPECT_EQ(file::streamGetPosition(12345), -1);
    EXPECT_FALSE(file::streamClose(12345));
    EXPECT_TRUE(log.contains("Couldn't close stream, stream does not exists!"));

    test::makeZip(dir.file("cache/p.zip"), {{"x", "xx"}});
    file::Archive* archive = file::zipOpen(file::stCache, "p.zip", false);
    ASSERT_NE(archive, nullptr);
    EXPECT_EQ(file::streamOpen(file::stData, "x", nullptr, false, archive), 0);
    test::AssertCapture asserts;
    EXPECT_EQ(file::streamOpen(file::stData, "x", nullptr, true), 0);
    EXPECT_TRUE(asserts.has("!inBackgroundThread && \"Not implemented yet!\""));
}

// A deflated entry whose row and local header declare `declared` bytes with the CRC of that many
// zero bytes, its deflate stream inflating to `mibs` MiB of them.
std::string deflatedEntry(const std::string& name, uint32_t declared, uint32_t mibs, std::string& row,
                          uint64_t at) {
    namespace crafted = test::crafted_zip;
    std::string data;
    const std::string mib = test::zero_zip::deflateZeros(1u << 20, false);
    for (uint32_t i = 0; i < mibs; ++i)
        data += mib;
    data += test::zero_zip::deflateZeros(0, true);
    const uint32_t crc = crafted::zerosCrc(declared);
    std::string local;
    crafted::put32(local, 0x04034b50);
    crafted::put16(local, 20);
    crafted::put16(local, 0);
    crafted::put16(local, 8); // deflate
    crafted::put32(local, 0);
    crafted::put32(local, crc);
    crafted::put32(local, data.size());
    crafted::put32(local, declared);
    crafted::put16(local, name.size());
    crafted::put16(local, 0);
    crafted::put32(row, 0x02014b50);
    crafted::put16(row, 20);
    row += local.substr(4, 26);
    crafted::put16(row, 0); // comment
    crafted::put16(row, 0); // disk
    crafted::put16(row, 0); // internal attributes
    crafted::put32(row, 0); // external attributes
    crafted::put32(row, at);
    row += name;
    return local + name + data;
}

// An entry declaring 10 bytes whose deflate stream inflates to 64 MiB (its 10 bytes' CRC right, so
// the pack's check takes it): the stream gives its 10 bytes, however large the buffer, and one read
// error; an entry that ends at its size, read with a buffer larger than it, gives it whole and no
// error.
TEST_F(FileFixture, AStreamGivesNoMoreThanItsEntryDeclares) {
    std::string rows;
    std::string bytes = deflatedEntry("lying.bin", 10, 64, rows, 0);
    bytes += deflatedEntry("honest.bin", 1u << 20, 1, rows, bytes.size());
    bytes += test::crafted_zip::endRecord(2, rows.size(), bytes.size()).insert(0, rows);
    dir.write("cache/pack.zip", bytes);
    ASSERT_TRUE(file::validateZipAtPath(file::stCache, "pack.zip"));
    ASSERT_NE(file::zipOpen(file::stCache, "pack.zip", false), nullptr);
    struct Case {
        const char* name;
        int size;
        size_t errors;
    };
    for (const Case& c : {Case{"lying.bin", 10, 1}, Case{"honest.bin", 1 << 20, 0}}) {
        SCOPED_TRACE(c.name);
        int size = 0;
        const int id = file::streamOpen(file::stData, c.name, &size, false);
        ASSERT_NE(id, 0);
        EXPECT_EQ(size, c.size);
        test::LogCapture log;
        EXPECT_EQ(readAll(id, 4u << 20), std::string(size_t(c.size), '\0'));
        EXPECT_EQ(file::streamGetPosition(id), c.size);
        char more[16];
        EXPECT_EQ(file::streamRead(id, more, sizeof(more)), 0);
        EXPECT_EQ(log.countOf("Couldn't read stream data from zip, read error occured! Last stream pos is '" +
                              std::to_string(c.size) + "'."),
                  c.errors)
            << log.text();
        EXPECT_EQ(log.countOf("\n"), c.errors) << log.text();
        // Read again from its start, it reports no more.
        ASSERT_TRUE(file::streamSetPosition(id, 0));
        EXPECT_EQ(readAll(id, 4u << 20).size(), size_t(c.size));
        EXPECT_EQ(log.countOf("\n"), c.errors) << log.text();
        EXPECT_TRUE(file::streamClose(id));
    }
}

} // namespace

} // namespace file_stream_test
