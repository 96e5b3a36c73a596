#include "native/tools/encryption.h"

#include "native/core/memory.h"
#include "native/tools/simple_string.h"
#include "native/tools/tools.h"
#include "tests/support/assert_capture.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

#include <string>

namespace encryption_test {

namespace {

struct Blob {
    std::string bytes;
    bool ok = false;
};

Blob encrypt(const std::string& data, uint32_t key) {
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

Blob decrypt(const std::string& data, uint32_t key) {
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
    const uint32_t keys[] = {0, 1, 0xFFFFFFFFu, 0x4B495658, 0x80000000u, 0x1234};
    for (const std::string& payload : payloads) {
        for (uint32_t key : keys) {
            const Blob sealed = encrypt(payload, key);
            ASSERT_TRUE(sealed.ok);
            EXPECT_EQ(sealed.bytes.size(), payload.size() + encryption::kMD5HeaderSize);
            // Key 0 leaves the bytes as they are; every other key hides the payload.
            EXPECT_EQ(sealed.bytes.find(payload.size() > 8 ? payload : "\x01\x02\x03") == std::string::npos,
                      key != 0 || payload.size() <= 8)
                << key;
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

TEST(Encryption, XorKeyWidthFollowsTheKeyValue) {
    struct Case {
        uint32_t key;
        std::string expected; // eight zero bytes XORed with the key
    };
    const Case cases[] = {
        {0, std::string(8, '\0')},
        {0x7F, std::string(8, '\x7f')},
        {0xFF, std::string(8, '\xff')},
        {0x0100, std::string("\x00\x01\x00\x01\x00\x01\x00\x01", 8)},
        {0xABCD, "\xcd\xab\xcd\xab\xcd\xab\xcd\xab"},
        {0xFFFF, std::string(8, '\xff')},
        {0x10000, std::string("\x00\x00\x01\x00\x00\x00\x01\x00", 8)},
        {0x12345678, "\x78\x56\x34\x12\x78\x56\x34\x12"},
        {0xFF000000, std::string("\x00\x00\x00\xff\x00\x00\x00\xff", 8)},
    };
    for (const Case& c : cases) {
        std::string out(8, '?');
        encryption::xorBuffer(std::string(8, '\0').data(), 8, out.data(), c.key);
        EXPECT_EQ(out, c.expected) << std::hex << c.key;
        // In place, twice, gives the input back.
        std::string text = "in place";
        encryption::xorBuffer(text.data(), 8, text.data(), c.key);
        encryption::xorBuffer(text.data(), 8, text.data(), c.key);
        EXPECT_EQ(text, "in place");
    }
}

using Sealer = void* (*)(const void*, uint32_t, uint32_t, int32_t*);

struct Variant {
    const char* name;
    Sealer seal;
    Sealer open;
    uint32_t header;
    std::string abcDigest; // the digest text of "abc"
};

const Variant kVariants[] = {
    {"CRC32", encryption::xorEncryptCRC32, encryption::xorDecryptCRC32, 9, "352441c2"},
    {"MD5", encryption::xorEncryptMD5, encryption::xorDecryptMD5, 33, "900150983cd24fb0d6963f7d28e17f72"},
};

TEST(Encryption, SealedAbcReadsDigestZeroPayloadUnderTheKey) {
    for (const Variant& v : kVariants) {
        for (uint32_t key : {0u, 0x41u, 0x4142u, 0x41424344u}) {
            int32_t length = -1;
            uint8_t* sealed = (uint8_t*)v.seal("abc", 3, key, &length);
            ASSERT_NE(sealed, nullptr) << v.name;
            ASSERT_EQ(length, int32_t(v.header + 3)) << v.name;
            EXPECT_EQ(sealed[length], 0) << "one zero byte behind the buffer";
            std::string plain((size_t)length, '\0');
            encryption::xorBuffer(sealed, (uint32_t)length, plain.data(), key);
            EXPECT_EQ(plain, v.abcDigest + std::string(1, '\0') + "abc") << v.name << " " << key;

            int32_t openedLength = -1;
            char* opened = (char*)v.open(sealed, (uint32_t)length, key, &openedLength);
            ASSERT_NE(opened, nullptr) << v.name;
            EXPECT_EQ(openedLength, 3);
            EXPECT_EQ(std::string(opened, (size_t)length), std::string("abc") + std::string(v.header, '\0'))
                << "the payload is followed by zeros up to the input's length";
            kiv_free(opened);
            kiv_free(sealed);
        }
    }
}

TEST(Encryption, WrongKeyOrDamageFailsTheCheckAndLogs) {
    for (const Variant& v : kVariants) {
        // Wrong keys of each width, and key 0 against a buffer sealed with a key.
        const std::pair<uint32_t, uint32_t> keys[] = {
            {7, 8}, {0x1234, 0x1235}, {0x12345678, 0x12345679}, {9, 0}};
        for (const auto& [sealKey, openKey] : keys) {
            int32_t length = 0;
            void* sealed = v.seal("payload", 7, sealKey, &length);
            ASSERT_NE(sealed, nullptr);
            const std::string before((const char*)sealed, (size_t)length);
            test::LogCapture log;
            int32_t outLength = -1;
            EXPECT_EQ(v.open(sealed, (uint32_t)length, openKey, &outLength), nullptr)
                << v.name << " " << openKey;
            EXPECT_EQ(outLength, -1) << "no length on failure";
            EXPECT_TRUE(log.contains("Fail to decrypt buffer! Data is not valid!\n"));
            EXPECT_EQ(std::string((const char*)sealed, (size_t)length), before) << "the input is not changed";
            kiv_free(sealed);
        }
        // Key 0 still checks the digest.
        std::string plain = v.abcDigest + std::string(1, '\0') + "abd";
        test::LogCapture log;
        EXPECT_EQ(v.open(plain.data(), (uint32_t)plain.size(), 0, nullptr), nullptr);
        EXPECT_TRUE(log.contains("Fail to decrypt buffer! Data is not valid!\n"));
        plain.back() = 'c';
        plain[v.header - 1] = 'X'; // the byte behind the digits is not checked
        void* opened = v.open(plain.data(), (uint32_t)plain.size(), 0, nullptr);
        EXPECT_NE(opened, nullptr) << v.name;
        kiv_free(opened);
    }
}

TEST(Encryption, HeaderOnlyBuffersAreRefusedSilently) {
    for (const Variant& v : kVariants) {
        int32_t length = 0;
        void* empty = v.seal("", 0, 5, &length);
        ASSERT_NE(empty, nullptr);
        EXPECT_EQ(length, (int32_t)v.header);
        test::LogCapture log;
        EXPECT_EQ(v.open(empty, (uint32_t)length, 5, nullptr), nullptr) << v.name;
        EXPECT_EQ(v.open(empty, (uint32_t)length - 1, 5, nullptr), nullptr);
        EXPECT_EQ(v.open(nullptr, 100, 5, nullptr), nullptr);
        EXPECT_EQ(log.text(), "");
        EXPECT_EQ(v.seal(nullptr, 3, 5, nullptr), nullptr);
        kiv_free(empty);
    }
}

constexpr const char* kXxteaKey = "0123456789abcdef";

std::string xxtea(bool encrypting, const std::string& data, const char* key = kXxteaKey) {
    int32_t length = -1;
    auto fn = encrypting ? encryption::xxteaEncrypt : encryption::xxteaDecrypt;
    char* out = (char*)fn(data.data(), (int32_t)data.size(), key, &length);
    if (!out) return "<null>";
    EXPECT_EQ(out[length], 0) << "a zero byte behind the result";
    std::string bytes(out, (size_t)length);
    kiv_free(out);
    return bytes;
}

TEST(Encryption, XxteaAppendsTheLengthWordAndRoundTrips) {
    const std::string inputs[] = {"", "a", "hello", "1234", "12345678", std::string(1001, '\x5a')};
    for (const std::string& input : inputs) {
        const std::string sealed = xxtea(true, input);
        const size_t words = (input.size() + 3) / 4 + 1;
        ASSERT_EQ(sealed.size(), 4 * words) << input.size();
        const std::string opened = xxtea(false, sealed);
        ASSERT_EQ(opened.size(), sealed.size());
        std::string expected = input;
        expected.resize(4 * (words - 1), '\0');
        const uint32_t n = (uint32_t)input.size();
        expected += std::string{char(n), char(n >> 8), char(n >> 16), char(n >> 24)};
        EXPECT_EQ(opened, expected) << input.size();
        if (words > 1) {
            EXPECT_NE(sealed, expected) << "more than one word is encrypted";
            EXPECT_NE(xxtea(true, input, "0123456789abcdeF"), sealed) << "the whole key is used";
            EXPECT_NE(xxtea(false, sealed, "1123456789abcdef"), expected);
        } else {
            EXPECT_EQ(sealed, expected) << "a single word is left unchanged";
        }
    }
    const std::string five = xxtea(false, xxtea(true, "12345"));
    ASSERT_EQ(five.size(), 12u);
    EXPECT_EQ(five.substr(8), std::string("\x05\x00\x00\x00", 4));
    EXPECT_EQ(xxtea(false, ""), "<null>") << "no words to decrypt";
    EXPECT_EQ(xxtea(false, "abcd"), "abcd");
}

std::string fromHex(const char* hex) {
    std::string bytes;
    for (size_t i = 0; hex[i] && hex[i + 1]; i += 2)
        bytes += char(std::stoi(std::string(hex + i, 2), nullptr, 16));
    return bytes;
}

// Published XXTEA vectors (the corrected Block TEA test set of crypt.co.za, also shipped with
// Perl's Crypt::XXTEA). Their hex strings are byte sequences in which each group of four bytes is
// one little-endian word, for the key and the data alike: the all-zero vector's ciphertext
// ab043705 808c5d57 is the word pair 0x053704AB 0x575D8C80. That is the layout this engine reads
// and writes, so the bytes go in and come out unconverted. Only vectors whose key holds no zero
// byte can be given as a 16-character key. Decryption takes every word as it is, so a vector's
// ciphertext opens to exactly its plaintext; encryption adds the length word and is pinned by
// the round trips above.
TEST(Encryption, XxteaDecryptsPublishedVectors) {
    struct Case {
        const char* label;
        const char* key;
        const char* plain;
        const char* cipher;
    };
    const Case cases[] = {
        {"key \"johnckendalljohn\", 64-bit message", "6a6f686e636b656e64616c6c6a6f686e", "4142434445464748",
         "cdeb72b9c903ce52"},
        {"key \"johnckendalljohn\", 8-bit message zero-padded", "6a6f686e636b656e64616c6c6a6f686e",
         "4100000000000000", "014e7a34874eeb29"},
        {"64-bit block", "9e3779b99b9773e9b979379e6b695156", "ffffffffffffffff", "67ed0ea8e8973fc5"},
        {"64-bit block, mixed key", "0102040810204080fffefcf8f0e0c080", "fffefcf8f0e0c080",
         "8c3707c01c7fccc4"},
        {"96-bit block", "ffffffffffffffffffffffffffffffff", "157c13a850ba5e57306d7791",
         "b2601cefb078b772abccba6a"},
        {"128-bit block", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "0102040810204080fffefcf8f0e0c080",
         "c0a19f06ebb0d63925aa27f74cc6b2d0"},
        {"224-bit block", "9e3779b99b9773e9b979379e6b695156",
         "3555da434c9d868a1431e73e73372fc0688e09ce11d00b6fd936a764",
         "8e63ae7d8a119566990eb756f16abf94ff87359803ca12fbaa03fdfb"},
        {"256-bit block", "0102040810204080fffefcf8f0e0c080",
         "db9af3c96e36a30c643c6e97f4d75b7a4b51a40e9d8759e581e3c40b341b4436",
         "5ef1b6e010a2227ba337374b59beffc5263503054745fb513000641e2c7dd107"},
    };
    for (const Case& c : cases) {
        const std::string key = fromHex(c.key);
        ASSERT_EQ(std::char_traits<char>::length(key.c_str()), 16u) << c.label;
        EXPECT_EQ(xxtea(false, fromHex(c.cipher), key.c_str()), fromHex(c.plain)) << c.label;
    }
}

TEST(Encryption, XxteaRefusesAKeyThatIsNotSixteenCharacters) {
    const char* keys[] = {nullptr, "", "0123456789abcde", "0123456789abcdef0"};
    for (const char* key : keys) {
        for (bool encrypting : {true, false}) {
            test::AssertCapture asserts;
            EXPECT_EQ(xxtea(encrypting, "12345678", key), "<null>");
            EXPECT_TRUE(asserts.has("keyExactly16Characters && strlen(keyExactly16Characters) == 16"));
        }
    }
    EXPECT_EQ(encryption::xxteaEncrypt("abc", -1, kXxteaKey, nullptr), nullptr);
}

} // namespace

} // namespace encryption_test
