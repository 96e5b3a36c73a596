#include "native/tools/encryption.h"

#include "native/core/memory.h"
#include "native/tools/simple_string.h"
#include "native/tools/tools.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Blob {
    std::string bytes;
    bool ok = false;
};

Blob encrypt(const std::string& data, int32_t key) {
    int32_t length = -1;
    void* out = encryption::xorEncryptMD5(data.data(), (uint32_t)data.size(), key, &length);
    Blob blob;
    if (out) {
        blob.bytes.assign((const char*)out, (size_t)length);
        blob.ok = true;
    }
    kiv_free(out);
    return blob;
}

Blob decrypt(const std::string& data, int32_t key) {
    int32_t length = -1;
    char* out = (char*)encryption::xorDecryptMD5(data.data(), (uint32_t)data.size(), key, &length);
    Blob blob;
    if (out) {
        EXPECT_EQ(out[length], 0) << "the payload is zero-terminated";
        blob.bytes.assign(out, (size_t)length);
        blob.ok = true;
    }
    kiv_free(out);
    return blob;
}

TEST(Encryption, RoundTripsWithTheSameKey) {
    const std::string payloads[] = {"x", "dc892963-388c-4a41-adcf-5e4c05b7475f", std::string("a\0b", 3),
                                    std::string(5000, '\xff')};
    const int32_t keys[] = {0, 1, -1, 0x4B495658, INT32_MIN};
    for (const std::string& payload : payloads) {
        for (int32_t key : keys) {
            const Blob sealed = encrypt(payload, key);
            ASSERT_TRUE(sealed.ok);
            EXPECT_EQ(sealed.bytes.size(), payload.size() + encryption::kMD5HeaderSize);
            EXPECT_EQ(sealed.bytes.find(payload.size() > 8 ? payload : "\x01\x02\x03"), std::string::npos)
                << "the payload is not stored in clear";
            const Blob opened = decrypt(sealed.bytes, key);
            ASSERT_TRUE(opened.ok) << key;
            EXPECT_EQ(opened.bytes, payload);
        }
    }
}

// Two sealings with one key share the scrambling, so their XOR is the XOR of the plain forms:
// the 32 hex digits of the payload's MD5, a zero byte, then the payload.
TEST(Encryption, PlainFormIsDigestZeroPayload) {
    const std::string a = "first payload!!", b = "other payload??";
    const Blob sa = encrypt(a, 1234), sb = encrypt(b, 1234);
    SimpleString<33> da, db;
    tools::getMD5Hex(a.data(), (int32_t)a.size(), da);
    tools::getMD5Hex(b.data(), (int32_t)b.size(), db);
    const std::string plainA = std::string(da.c_str()) + '\0' + a;
    const std::string plainB = std::string(db.c_str()) + '\0' + b;
    ASSERT_EQ(sa.bytes.size(), plainA.size());
    for (size_t i = 0; i < plainA.size(); ++i)
        EXPECT_EQ(char(sa.bytes[i] ^ sb.bytes[i]), char(plainA[i] ^ plainB[i])) << i;
}

TEST(Encryption, DamageOrAnotherKeyIsRefused) {
    const std::string id = "0f8fad5b-d9cb-469f-a165-70867728950e";
    const Blob sealed = encrypt(id, 77);
    for (size_t pos = 0; pos < sealed.bytes.size(); ++pos) {
        std::string damaged = sealed.bytes;
        damaged[pos] ^= 0x01;
        if (pos == 32) continue; // the separator is not part of the check
        test::LogCapture log;
        EXPECT_FALSE(decrypt(damaged, 77).ok) << pos;
        EXPECT_TRUE(log.contains("Fail to decrypt buffer! Data is not valid!\n"));
    }
    EXPECT_FALSE(decrypt(sealed.bytes, 78).ok);
    EXPECT_FALSE(decrypt(sealed.bytes.substr(0, sealed.bytes.size() - 1), 77).ok);
}

TEST(Encryption, ShortOrMissingInput) {
    const Blob empty = encrypt("", 5);
    ASSERT_TRUE(empty.ok);
    EXPECT_EQ(empty.bytes.size(), 33u);
    EXPECT_FALSE(decrypt(empty.bytes, 5).ok) << "33 bytes or fewer hold no payload";
    EXPECT_FALSE(decrypt("", 5).ok);
    EXPECT_EQ(encryption::xorDecryptMD5(nullptr, 40, 5, nullptr), nullptr);
    EXPECT_EQ(encryption::xorEncryptMD5(nullptr, 4, 5, nullptr), nullptr);
    void* noLength = encryption::xorEncryptMD5("abc", 3, 5, nullptr);
    EXPECT_NE(noLength, nullptr);
    kiv_free(noLength);
}

} // namespace
