// Fuzzes the compressed resource container reader with the input as a whole container, and as
// the data behind a valid header announcing a size taken from the first two bytes.
#include "native/core/memory.h"
#include "native/tools/compression.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

void readContainer(const uint8_t* data, size_t size) {
    // An exact-size copy: the reader descrambles in place and must stay inside it.
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[size ? size : 1]);
    if (size) memcpy(buffer.get(), data, size);
    uint32_t produced = 0;
    void* out = compression::kiva_decompress(buffer.get(), (uint32_t)size, &produced);
    if (out && size >= 8) {
        uint32_t announced = 0;
        for (int i = 0; i < 4; ++i)
            announced |= uint32_t(data[4 + i]) << (8 * i);
        if (produced > announced) abort();
    }
    kiv_free(out);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    readContainer(data, size);
    if (size < 2) return 0;
    const uint32_t announced = 1u + data[0] + (uint32_t(data[1]) << 8);
    std::unique_ptr<uint8_t[]> container(new uint8_t[size - 2 + 8]);
    memcpy(container.get(), "kiva", 4);
    for (int i = 0; i < 4; ++i)
        container[4 + i] = uint8_t(announced >> (8 * i));
    memcpy(container.get() + 8, data + 2, size - 2);
    readContainer(container.get(), size - 2 + 8);
    return 0;
}
