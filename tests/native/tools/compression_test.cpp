#include "native/tools/compression.h"

#include "native/core/memory.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>
#include <lzo/lzo1x.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace compression_test {

namespace {

using Bytes = std::vector<uint8_t>;

// LZO1X-1 output straight from liblzo2, independent of the module under test.
Bytes lzoCompress(const Bytes& plain) {
    EXPECT_EQ(lzo_init(), LZO_E_OK);
    Bytes out(plain.size() + plain.size() / 16 + 67);
    std::vector<uint8_t> work(LZO1X_1_MEM_COMPRESS);
    lzo_uint size = 0;
    EXPECT_EQ(lzo1x_1_compress(plain.data(), plain.size(), out.data(), &size, work.data()), LZO_E_OK);
    out.resize(size);
    return out;
}

// A container as the writing tool makes it: magic, size, chained-XOR scrambled LZO1X data.
Bytes container(const Bytes& compressed, uint32_t size, uint8_t key = compression::kDefaultKivaKey) {
    Bytes out = {
        'k', 'i', 'v', 'a', uint8_t(size), uint8_t(size >> 8), uint8_t(size >> 16), uint8_t(size >> 24)};
    uint8_t previous = key;
    for (uint8_t c : compressed) {
        previous = uint8_t(c ^ previous);
        out.push_back(previous);
    }
    return out;
}

// Random data with runs, so LZO1X both copies literals and finds matches.
Bytes randomData(size_t size, uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes out;
    while (out.size() < size) {
        const size_t run = rng() % 40 + 1;
        const uint8_t byte = uint8_t(rng());
        const bool repeat = rng() % 2;
        for (size_t i = 0; i < run && out.size() < size; ++i)
            out.push_back(repeat ? byte : uint8_t(rng()));
    }
    return out;
}

struct Result {
    Bytes data;
    bool ok = false;
    uint32_t outSize = 0;
};

Result decompress(Bytes& buffer, uint32_t outSize = 12345) {
    Result r;
    r.outSize = outSize;
    uint8_t* out = (uint8_t*)compression::kiva_decompress(buffer.data(), (uint32_t)buffer.size(), &r.outSize);
    if (out) {
        r.ok = true;
        r.data.assign(out, out + r.outSize);
    }
    kiv_free(out);
    return r;
}

TEST(Compression, IsKivaNeedsTheLowerCaseMagic) {
    struct Case {
        std::string bytes;
        bool expected;
    };
    const Case cases[] = {{"kiva", true},  {"kivaXXXX", true}, {"kiv", false},
                          {"KIVA", false}, {"kivb", false},    {"", false}};
    for (const Case& c : cases)
        EXPECT_EQ(compression::isKiva(c.bytes.data(), (uint32_t)c.bytes.size()), c.expected) << c.bytes;
    EXPECT_FALSE(compression::isKiva(nullptr, 8));
    EXPECT_FALSE(compression::isKiva("kiva", 3));
}

TEST(Compression, ScrambleChainsOnTheStoredByte) {
    Bytes data = {0x10, 0x20, 0x30};
    compression::kivaScramble(data.data(), 3);
    const uint8_t k = compression::kDefaultKivaKey;
    const uint8_t s0 = 0x10 ^ k, s1 = 0x20 ^ s0, s2 = 0x30 ^ s1;
    EXPECT_EQ(data, (Bytes{s0, s1, s2}));
    for (size_t size = 1; size <= 300; ++size) {
        const Bytes plain = randomData(size, (uint32_t)size);
        Bytes bytes = plain;
        compression::kivaScramble(bytes.data(), (uint32_t)size);
        const Bytes stored = container(plain, 0);
        EXPECT_EQ(bytes, Bytes(stored.begin() + 8, stored.end())) << size;
        compression::kivaDescramble(bytes.data(), (uint32_t)size);
        EXPECT_EQ(bytes, plain) << size;
    }
}

TEST(Compression, ContainersOfLzoOutputDecodeToTheInput) {
    const size_t sizes[] = {1, 2, 15, 100, 4096, 65536 + 7, 1 << 20};
    for (size_t size : sizes) {
        const Bytes plain = randomData(size, (uint32_t)size * 31u);
        const Bytes compressed = lzoCompress(plain);
        Bytes buffer = container(compressed, (uint32_t)size);
        test::LogCapture log;
        const Result r = decompress(buffer);
        ASSERT_TRUE(r.ok) << size;
        EXPECT_EQ(r.outSize, size);
        EXPECT_EQ(r.data, plain) << size;
        EXPECT_EQ(Bytes(buffer.begin() + 8, buffer.end()), compressed)
            << "the input now holds the plain LZO1X data";
        EXPECT_EQ(log.text(), "");
    }
}

TEST(Compression, LargerAnnouncedSizeGivesTheRealSize) {
    const Bytes plain = randomData(1000, 7);
    for (uint32_t announced : {1001u, 5000u, compression::kKivaMaxSize}) {
        Bytes buffer = container(lzoCompress(plain), announced);
        const Result r = decompress(buffer);
        ASSERT_TRUE(r.ok) << announced;
        EXPECT_EQ(r.outSize, 1000u);
        EXPECT_EQ(r.data, plain);
    }
}

TEST(Compression, SmallerAnnouncedSizeStopsWithOutputOverrun) {
    const Bytes plain = randomData(1000, 8);
    for (uint32_t announced : {1u, 999u}) {
        Bytes buffer = container(lzoCompress(plain), announced);
        test::LogCapture log;
        const Result r = decompress(buffer, 77);
        EXPECT_FALSE(r.ok) << announced;
        EXPECT_EQ(r.outSize, 77u) << "no size on failure";
        EXPECT_TRUE(log.contains("Fail to decompress LZO data, res is '-5'!\n")) << log.text();
    }
}

TEST(Compression, BadContainersAreRefused) {
    struct Case {
        std::string bytes;
        const char* log; // empty when the refusal is silent
    };
    const std::string size5("\x05\x00\x00\x00", 4);
    const Case cases[] = {
        {"kiva" + size5, ""},
        {"kiva" + std::string("\x00\x00\x00\x00", 4) + "xyz", ""},
        {std::string("kiva\x05\x00\x00", 7), "Fail to decompress KIVA archive, data is too small!\n"},
        {"", "Fail to decompress KIVA archive, data is too small!\n"},
        {"KIVA" + size5 + "xyz", "Fail to decompress KIVA archive, header is invalid!\n"},
        {std::string("kiva\x01\x00\x40\x06xyz", 11),
         "Fail to decompress KIVA archive, uncompressed size is invalid (104857601)!\n"},
        {"kiva\xff\xff\xff\xffxyz",
         "Fail to decompress KIVA archive, uncompressed size is invalid (4294967295)!\n"},
    };
    for (const Case& c : cases) {
        Bytes buffer(c.bytes.begin(), c.bytes.end());
        test::LogCapture log;
        EXPECT_FALSE(decompress(buffer).ok) << c.log;
        EXPECT_EQ(log.text().empty(), std::string(c.log).empty()) << log.text();
        if (*c.log) {
            EXPECT_TRUE(log.contains(c.log)) << log.text();
        }
        EXPECT_EQ(buffer, Bytes(c.bytes.begin(), c.bytes.end())) << "refused before descrambling";
    }
    test::LogCapture log;
    EXPECT_EQ(compression::kiva_decompress(nullptr, 100, nullptr), nullptr);
    EXPECT_TRUE(log.contains("Fail to decompress KIVA archive, data is too small!\n"));
}

TEST(Compression, GarbageLzoDataIsRefusedWithItsCode) {
    Bytes garbage = {'k', 'i', 'v', 'a', 100, 0, 0, 0};
    const Bytes stream = {0xFF, 0xFF, 0xFF, 0x00, 0x01, 0x02};
    garbage.insert(garbage.end(), stream.begin(), stream.end());
    test::LogCapture log;
    EXPECT_FALSE(decompress(garbage).ok);
    EXPECT_TRUE(log.contains("Fail to decompress LZO data, res is '")) << log.text();
}

TEST(Compression, TheScramblingConstantIsASetting) {
    const Bytes plain = randomData(500, 9);
    const uint8_t other = uint8_t(compression::kDefaultKivaKey ^ 0x81);
    Bytes buffer = container(lzoCompress(plain), 500, other);
    Bytes copy = buffer;
    {
        test::LogCapture log;
        const Result wrong = decompress(copy);
        EXPECT_FALSE(wrong.ok && wrong.data == plain);
    }
    compression::setKivaKey(other);
    EXPECT_EQ(compression::getKivaKey(), other);
    const Result r = decompress(buffer);
    compression::setKivaKey(compression::kDefaultKivaKey);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.data, plain);
}

TEST(Compression, LzoBuffersRoundTrip) {
    for (size_t size : {1u, 64u, 5000u, 300000u}) {
        const Bytes plain = randomData(size, (uint32_t)size);
        int32_t packedSize = -1;
        uint8_t* packed = (uint8_t*)compression::lzo_compress(plain.data(), (uint32_t)size, &packedSize);
        ASSERT_NE(packed, nullptr);
        EXPECT_EQ(Bytes(packed, packed + packedSize), lzoCompress(plain)) << "LZO1X-1 output";

        uint32_t exact = (uint32_t)size;
        uint8_t* out = (uint8_t*)compression::lzo_decompress(packed, (uint32_t)packedSize, &exact);
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(exact, size);
        EXPECT_EQ(Bytes(out, out + exact), plain);
        kiv_free(out);

        // Without a capacity the output may be five times the input.
        uint32_t unbounded = 0;
        out = (uint8_t*)compression::lzo_decompress(packed, (uint32_t)packedSize, &unbounded);
        const bool fits = size <= 5u * (uint32_t)packedSize;
        EXPECT_EQ(out != nullptr, fits) << size;
        if (out) {
            EXPECT_EQ(Bytes(out, out + unbounded), plain);
        }
        kiv_free(out);
        kiv_free(packed);
    }
    const Bytes zeros(10000, 0);
    int32_t packedSize = 0;
    void* packed = compression::lzo_compress(zeros.data(), 10000, &packedSize);
    ASSERT_NE(packed, nullptr);
    test::LogCapture log;
    EXPECT_EQ(compression::lzo_decompress(packed, (uint32_t)packedSize, nullptr), nullptr)
        << "over 5x the input";
    EXPECT_TRUE(log.contains("Fail to decompress LZO data, res is '-5'!\n"));
    kiv_free(packed);

    EXPECT_EQ(compression::lzo_compress(nullptr, 5, nullptr), nullptr);
    EXPECT_EQ(compression::lzo_compress("abc", 0, nullptr), nullptr);
    EXPECT_EQ(compression::lzo_decompress(nullptr, 5, nullptr), nullptr);
    EXPECT_EQ(compression::lzo_decompress("abc", 0, nullptr), nullptr);
}

} // namespace

} // namespace compression_test
