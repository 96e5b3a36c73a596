#include "native/tools/base64.h"

#include "tests/support/assert_capture.h"

#include "tests/support/random_bytes.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <random>
#include <string>
#include <vector>

namespace base64_test {

using test::randomBytes;

namespace {

std::string encode(const std::string& bytes) {
    std::string text(base64_encoded_len(static_cast<uint32_t>(bytes.size())), '\0');
    base64_encode(bytes.data(), static_cast<int32_t>(bytes.size()), text.data(),
                  static_cast<uint32_t>(text.size()));
    return text;
}

// Decodes into a heap buffer of exactly base64_decoded_len bytes, so any write past it is caught.
std::string decode(const std::string& text) {
    std::vector<uint8_t> buffer(text.size() / 4 * 3);
    const int32_t written = base64_decode(text.data(), static_cast<int32_t>(text.size()), buffer.data(),
                                          static_cast<uint32_t>(buffer.size()));
    EXPECT_GE(written, 0);
    EXPECT_LE(static_cast<size_t>(written), buffer.size());
    return std::string(buffer.begin(), buffer.begin() + written);
}

std::string opensslEncode(const std::string& bytes) {
    std::vector<unsigned char> out(4 * ((bytes.size() + 2) / 3) + 1);
    const int n = EVP_EncodeBlock(out.data(), reinterpret_cast<const unsigned char*>(bytes.data()),
                                  static_cast<int>(bytes.size()));
    return std::string(out.begin(), out.begin() + n);
}

} // namespace

TEST(Base64, LengthsFollowGroupsOfThreeAndFour) {
    EXPECT_EQ(base64_encoded_len(0), 0u);
    EXPECT_EQ(base64_encoded_len(1), 4u);
    EXPECT_EQ(base64_encoded_len(3), 4u);
    EXPECT_EQ(base64_encoded_len(4), 8u);
    EXPECT_EQ(base64_decoded_len(0), 0u);
    EXPECT_EQ(base64_decoded_len(8), 6u); // padding is not subtracted
}

TEST(Base64, KnownVectors) {
    struct Case {
        const char* bytes;
        const char* text;
    };
    const Case cases[] = {
        {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},          {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"\xff\xfe\xfd", "//79"}, {"\xfb\xff", "+/8="}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(encode(c.bytes), c.text);
        EXPECT_EQ(decode(c.text), c.bytes);
    }
}

TEST(Base64, MatchesOpenSslOnRandomData) {
    std::mt19937 rng(1234);
    for (size_t size = 0; size <= 300; ++size) {
        for (int round = 0; round < 4; ++round) {
            const std::string bytes = randomBytes(rng, size);
            const std::string expected = opensslEncode(bytes);
            ASSERT_EQ(encode(bytes), expected) << "size " << size;
            ASSERT_EQ(decode(expected), bytes) << "size " << size;
        }
    }
}

TEST(Base64, EncodeWritesExactlyItsLength) {
    char buffer[16];
    memset(buffer, '#', sizeof buffer);
    base64_encode("ab", 2, buffer, sizeof buffer);
    EXPECT_EQ(std::string(buffer, sizeof buffer), "YWI=############");
}

TEST(Base64, EmptyInputWritesNothing) {
    char buffer[4] = {'#', '#', '#', '#'};
    base64_encode("", 0, buffer, sizeof buffer);
    EXPECT_EQ(base64_decode("", 0, buffer, sizeof buffer), 0);
    EXPECT_EQ(std::string(buffer, 4), "####");
}

TEST(Base64, DecodeStopsAtPaddingOrForeignCharacter) {
    struct Case {
        const char* text;
        std::string bytes;
    };
    const Case cases[] = {
        {"Zm9vYg==", "foob"}, // decoded_len says 6, four are written
        {"Zm8=Zm9v", "fo"},   // '=' inside the text ends it
        {"Zm9v YmF", "foo"},  // a space ends it
        {"Zm9v\nmFy", "foo"}, // so does a line break
        {"Zm9vYm F", "foob"}, // a final group of 2 characters gives 1 byte
        {"Zm9vY===", "foo"},  // a single leftover character gives nothing
        {"\x80Zm9", ""},      // bytes above 127 are outside the alphabet
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(decode(c.text), c.bytes);
    }
    EXPECT_EQ(decode("Zm9vYmE F==="), "fooba"); // a final group of 3 characters gives 2 bytes
}

TEST(Base64, TextLengthNotMultipleOfFourIsRefused) {
    test::AssertCapture asserts;
    uint8_t buffer[8] = {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11};
    EXPECT_EQ(base64_decode("Zm9vY", 5, buffer, sizeof buffer), 0);
    EXPECT_TRUE(asserts.has("!(base64len % 4)"));
    for (uint8_t b : buffer)
        EXPECT_EQ(b, 0x11);

    asserts.clear();
    EXPECT_EQ(base64_decoded_len(5), 0u);
    EXPECT_TRUE(asserts.has("!(base64len % 4)"));
}

TEST(Base64, CallerFaultsAreReportedAndWriteNothing) {
    const char* encodeText = "data && dataSize && resBuffer && resBufferSize >= base64_encoded_len(dataSize)";
    const char* decodeText = "data && dataSize && resBuffer && resBufferSize >= base64_decoded_len(dataSize)";
    char buffer[8];
    memset(buffer, '#', sizeof buffer);
    {
        test::AssertCapture asserts;
        base64_encode("abcd", 4, buffer, 7); // needs 8
        EXPECT_TRUE(asserts.has(encodeText));
    }
    {
        test::AssertCapture asserts;
        base64_encode(nullptr, 3, buffer, sizeof buffer);
        base64_encode("abc", 3, nullptr, sizeof buffer);
        base64_encode("abc", -3, buffer, sizeof buffer);
        EXPECT_EQ(asserts.count(), 3u);
        EXPECT_TRUE(asserts.has(encodeText));
    }
    {
        test::AssertCapture asserts;
        EXPECT_EQ(base64_decode("Zm9vYmFy", 8, buffer, 5), 0); // needs 6
        EXPECT_EQ(base64_decode(nullptr, 8, buffer, sizeof buffer), 0);
        EXPECT_EQ(base64_decode("Zm9vYmFy", 8, nullptr, sizeof buffer), 0);
        EXPECT_EQ(base64_decode("Zm9vYmFy", -8, buffer, sizeof buffer), 0);
        EXPECT_EQ(asserts.count(), 4u);
        EXPECT_TRUE(asserts.has(decodeText));
    }
    EXPECT_EQ(std::string(buffer, sizeof buffer), "########");
}

TEST(Base64, ArbitraryTextNeverWritesPastTheBuffer) {
    std::mt19937 rng(99);
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/= \n";
    for (int round = 0; round < 2000; ++round) {
        std::string text(4 * (rng() % 20), '\0');
        for (char& c : text)
            c = (rng() % 8) ? alphabet[rng() % alphabet.size()] : static_cast<char>(rng());
        const std::string bytes = decode(text); // checks the bound on a buffer of exact size
        EXPECT_LE(bytes.size(), text.size() / 4 * 3);
    }
}

} // namespace base64_test
