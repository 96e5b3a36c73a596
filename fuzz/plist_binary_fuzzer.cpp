// Fuzzes the binary plist loader: the input is a document after its "SAS3_PBH" magic (arena
// size field, then the root record). Anything that loads must round-trip through both forms.
#include "fuzz/plist_round_trip.h"

#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 24)) return 0;
    // An exact-size block, so a read past the document's end is caught.
    std::unique_ptr<uint8_t[]> document(new uint8_t[size + 8]);
    memcpy(document.get(), "SAS3_PBH", 8);
    if (size) memcpy(document.get() + 8, data, size);
    return fuzz::loadAndRoundTrip(document.get(), size + 8);
}
