#include "native/tools/sha1.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <random>
#include <string>

namespace sha1_test {

namespace {

std::string opensslSha1Hex(const std::string& data) {
    uint8_t digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(data.data(), data.size(), digest, &size, EVP_sha1(), nullptr);
    char hex[41];
    tools::sha1ToHex(digest, hex);
    return hex;
}

std::string sha1Hex(const std::string& data) {
    uint8_t digest[tools::kSHA1DigestSize];
    tools::sha1Calc(data.data(), static_cast<int32_t>(data.size()), digest);
    char hex[41];
    memset(hex, '#', sizeof hex);
    tools::sha1ToHex(digest, hex);
    EXPECT_EQ(hex[40], '\0');
    return hex;
}

} // namespace

TEST(SHA1, Fips180Vectors) {
    struct Case {
        std::string text;
        const char* digest;
    };
    const Case cases[] = {
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        // 56 bytes: the length no longer fits into the first final block
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sha1Hex(c.text), c.digest) << c.text.size() << " bytes";
}

TEST(SHA1, LengthsAroundTheFinalBlockBoundary) {
    for (size_t size : {55u, 56u, 57u, 63u, 64u, 65u, 119u, 120u, 128u}) {
        const std::string data(size, 'x');
        EXPECT_EQ(sha1Hex(data), opensslSha1Hex(data)) << size;
    }
}

TEST(SHA1, MatchesOpenSslOnRandomData) {
    std::mt19937 rng(11);
    for (size_t size = 0; size <= 300; ++size) {
        std::string data(size, '\0');
        for (char& c : data)
            c = static_cast<char>(rng() & 0xff);
        ASSERT_EQ(sha1Hex(data), opensslSha1Hex(data)) << size;
    }
}

} // namespace sha1_test
