#include "native/tools/md5.h"

#include "tests/support/random_bytes.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <random>
#include <string>

namespace md5_test {

using test::randomBytes;

namespace {

std::string hex(const uint8_t* bytes, size_t size) {
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < size; ++i) {
        out += kDigits[bytes[i] >> 4];
        out += kDigits[bytes[i] & 15];
    }
    return out;
}

std::string opensslMd5(const std::string& data) {
    uint8_t digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(data.data(), data.size(), digest, &size, EVP_md5(), nullptr);
    return hex(digest, size);
}

std::string md5Pieces(const std::string& data, size_t split) {
    tools::MD5State state;
    tools::md5Init(&state);
    tools::md5Append(&state, data.data(), static_cast<int32_t>(split));
    tools::md5Append(&state, data.data() + split, static_cast<int32_t>(data.size() - split));
    uint8_t digest[tools::kMD5DigestSize];
    tools::md5Finish(&state, digest);
    return hex(digest, sizeof digest);
}

std::string md5(const std::string& data) {
    return md5Pieces(data, data.size());
}

} // namespace

TEST(MD5, Rfc1321Vectors) {
    struct Case {
        const char* text;
        const char* digest;
    };
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(md5(c.text), c.digest) << c.text;
}

TEST(MD5, MatchesOpenSslForEveryLengthAndSplit) {
    std::mt19937 rng(7);
    for (size_t size = 0; size <= 300; ++size) {
        const std::string data = randomBytes(rng, size);
        const std::string expected = opensslMd5(data);
        for (size_t split = 0; split <= size; ++split)
            ASSERT_EQ(md5Pieces(data, split), expected) << "size " << size << " split " << split;
    }
}

TEST(MD5, ManySmallAppendsFromUnalignedAddresses) {
    std::mt19937 rng(8);
    const std::string data = randomBytes(rng, 1000);
    tools::MD5State state;
    tools::md5Init(&state);
    size_t pos = 0;
    for (size_t step = 1; pos < data.size(); step = step % 13 + 1) {
        const size_t n = std::min(step, data.size() - pos);
        tools::md5Append(&state, data.data() + pos, static_cast<int32_t>(n));
        pos += n;
    }
    uint8_t digest[tools::kMD5DigestSize];
    tools::md5Finish(&state, digest);
    EXPECT_EQ(hex(digest, sizeof digest), opensslMd5(data));
}

TEST(MD5, NonPositiveSizesAddNothing) {
    tools::MD5State state;
    tools::md5Init(&state);
    tools::md5Append(&state, "abc", 0);
    tools::md5Append(&state, "abc", -5);
    tools::md5Append(&state, "abc", 3);
    uint8_t digest[tools::kMD5DigestSize];
    tools::md5Finish(&state, digest);
    EXPECT_EQ(hex(digest, sizeof digest), "900150983cd24fb0d6963f7d28e17f72");
}

} // namespace md5_test
