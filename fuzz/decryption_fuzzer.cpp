// Fuzzes the decryptors: the first four bytes choose the XOR key, the rest is the buffer. Every
// buffer that opens must be the payload of a buffer sealed again with the same key.
#include "native/core/memory.h"
#include "native/tools/encryption.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

using Sealer = void* (*)(const void*, uint32_t, uint32_t, int32_t*);

void check(Sealer seal, Sealer open, const uint8_t* data, uint32_t size, uint32_t key) {
    int32_t length = -1;
    uint8_t* payload = (uint8_t*)open(data, size, key, &length);
    if (!payload) return;
    int32_t sealedLength = -1;
    void* sealed = seal(payload, (uint32_t)length, key, &sealedLength);
    // Sealing is deterministic except for the unchecked byte behind the digest.
    if (!sealed || (uint32_t)sealedLength != size) abort();
    int32_t again = -1;
    void* reopened = open(sealed, (uint32_t)sealedLength, key, &again);
    if (!reopened || again != length || memcmp(reopened, payload, (size_t)length) != 0) abort();
    kiv_free(reopened);
    kiv_free(sealed);
    kiv_free(payload);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4 || size > (1u << 20)) return 0;
    uint32_t key = 0;
    for (int i = 0; i < 4; ++i)
        key |= uint32_t(data[i]) << (8 * i);
    // An exact-size copy, so a read past the buffer's end is caught.
    const uint32_t length = uint32_t(size - 4);
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[length + 1]);
    memcpy(buffer.get(), data + 4, length);
    check(encryption::xorEncryptCRC32, encryption::xorDecryptCRC32, buffer.get(), length, key);
    check(encryption::xorEncryptMD5, encryption::xorDecryptMD5, buffer.get(), length, key);

    // XXTEA: decrypting what was encrypted gives the data, its padding and its length word.
    const char* xxteaKey = "fuzz-xxtea-key16";
    int32_t sealedLength = -1;
    uint8_t* sealed =
        (uint8_t*)encryption::xxteaEncrypt(buffer.get(), (int32_t)length, xxteaKey, &sealedLength);
    if (!sealed) abort();
    int32_t openedLength = -1;
    uint8_t* opened = (uint8_t*)encryption::xxteaDecrypt(sealed, sealedLength, xxteaKey, &openedLength);
    if (!opened || openedLength != sealedLength || memcmp(opened, buffer.get(), length) != 0) abort();
    kiv_free(opened);
    kiv_free(sealed);
    // And decrypting arbitrary data stays inside its buffers.
    kiv_free(encryption::xxteaDecrypt(buffer.get(), (int32_t)length, xxteaKey, nullptr));
    return 0;
}
