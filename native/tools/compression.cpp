/*
 * Unpacks the engine's compressed container and wraps liblzo2's LZO1X compressor and decompressor.
 * kiva_decompress checks the header, descrambles the body inside the caller's buffer and passes it
 * to lzo_decompress, which allocates the output. Both scrambling directions read one shared key,
 * so it must not change between writing a container and reading it.
 */
#include "native/tools/compression.h"

#include "native/core/log.h"
#include "native/core/memory.h"

#include <lzo/lzo1x.h>

#include <atomic>
#include <cstring>

namespace compression {
namespace {

constexpr char kKivaMagic[4] = {'k', 'i', 'v', 'a'};
constexpr uint32_t kLzoWorkSize = 131072;
// LZO1X-1 needs 16,384 pointers of work memory, which is exactly 131,072 bytes with 8-byte
// pointers.
static_assert(LZO1X_1_MEM_COMPRESS <= kLzoWorkSize, "LZO1X-1 needs a larger work area");

std::atomic<uint8_t> gKivaKey{kDefaultKivaKey};

// liblzo2 checks once that its build matches the caller's types.
bool lzoReady() {
    // The static runs lzo_init once even with several threads; a failure is kept, so later calls
    // fail and log again.
    static const bool ready = lzo_init() == LZO_E_OK;
    if (!ready) KIV_LOG_ERROR("Fail to initialise LZO library!\n");
    return ready;
}

} // namespace

void setKivaKey(uint8_t key) {
    gKivaKey = key;
}

uint8_t getKivaKey() {
    return gKivaKey;
}

bool isKiva(const void* buffer, uint32_t size) {
    return buffer && size >= sizeof(kKivaMagic) && std::memcmp(buffer, kKivaMagic, sizeof(kKivaMagic)) == 0;
}

// Each byte is XORed with the already scrambled byte before it. With key 0x5A, 11 11 becomes 4B
// 5A.
void kivaScramble(uint8_t* data, uint32_t size) {
    if (!data || !size) return;
    data[0] ^= getKivaKey();
    for (uint32_t i = 1; i < size; ++i)
        data[i] ^= data[i - 1];
}

void kivaDescramble(uint8_t* data, uint32_t size) {
    if (!data || !size) return;
    // Runs from the end so that data[i - 1] is still in its scrambled form; going forward would
    // XOR with restored bytes.
    for (uint32_t i = size - 1; i > 0; --i)
        data[i] ^= data[i - 1];
    data[0] ^= getKivaKey();
}

void* kiva_decompress(void* buffer, uint32_t size, uint32_t* outSize) {
    uint8_t* bytes = (uint8_t*)buffer;
    if (!bytes || size < kKivaHeaderSize) {
        KIV_LOG_ERROR("Fail to decompress KIVA archive, data is too small!\n");
        return nullptr;
    }
    if (!isKiva(bytes, size)) {
        KIV_LOG_ERROR("Fail to decompress KIVA archive, header is invalid!\n");
        return nullptr;
    }
    uint32_t uncompressed = 0;
    for (uint32_t i = 0; i < 4; ++i)
        uncompressed |= uint32_t(bytes[4 + i]) << (8 * i);
    if (uncompressed == 0) return nullptr;
    if (uncompressed > kKivaMaxSize) {
        KIV_LOG_ERROR("Fail to decompress KIVA archive, uncompressed size is invalid (%u)!\n", uncompressed);
        return nullptr;
    }
    if (size == kKivaHeaderSize) return nullptr;
    // This changes the caller's bytes, so a second call needs a fresh copy of the container.
    kivaDescramble(bytes + kKivaHeaderSize, size - kKivaHeaderSize);
    // The announced size is the output limit: data that would produce more is refused.
    uint32_t produced = uncompressed;
    void* out = lzo_decompress(bytes + kKivaHeaderSize, size - kKivaHeaderSize, &produced);
    if (out && produced > 0 && outSize) *outSize = produced;
    return out;
}

void* lzo_decompress(const void* data, uint32_t size, uint32_t* inOutSize) {
    if (!data || !size || !lzoReady()) return nullptr;
    // 64-bit arithmetic keeps 5 x size from wrapping; from 858,993,460 bytes on, the result
    // exceeds 32 bits and is refused below.
    const uint64_t capacity = inOutSize && *inOutSize ? *inOutSize : uint64_t(size) * 5;
    if (capacity > UINT32_MAX) {
        KIV_LOG_ERROR("Fail to decompress LZO data, output size is too large!\n");
        return nullptr;
    }
    uint8_t* out = (uint8_t*)kiv_malloc((uint32_t)capacity);
    if (!out) return nullptr;
    // Goes in as the room in out and comes back as the number of bytes written.
    lzo_uint produced = (lzo_uint)capacity;
    const int res = lzo1x_decompress_safe((const lzo_bytep)data, size, out, &produced, nullptr);
    if (res != LZO_E_OK) {
        KIV_LOG_ERROR("Fail to decompress LZO data, res is '%d'!\n", res);
        kiv_free(out);
        return nullptr;
    }
    if (inOutSize) *inOutSize = (uint32_t)produced;
    return out;
}

void* lzo_compress(const void* data, uint32_t size, int32_t* outSize) {
    if (!data || !size || !lzoReady()) return nullptr;
    // Room for LZO's worst case, since data that does not compress grows: 1,600 bytes need 1,600 +
    // 100 + 67 = 1,767.
    const uint64_t capacity = uint64_t(size) + size / 16 + 67;
    if (capacity > (uint64_t)INT32_MAX) return nullptr;
    uint8_t* out = (uint8_t*)kiv_malloc((uint32_t)capacity);
    void* work = kiv_malloc(kLzoWorkSize);
    if (!out || !work) {
        kiv_free(out);
        kiv_free(work);
        return nullptr;
    }
    lzo_uint produced = 0;
    const int res = lzo1x_1_compress((const lzo_bytep)data, size, out, &produced, work);
    kiv_free(work);
    if (res != LZO_E_OK) {
        KIV_LOG_ERROR("Fail to compress LZO data, res is '%d'!\n", res);
        kiv_free(out);
        return nullptr;
    }
    if (outSize) *outSize = (int32_t)produced;
    return out;
}

} // namespace compression
