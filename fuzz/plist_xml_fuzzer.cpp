// Fuzzes the XML plist loader; anything that loads must round-trip through both forms.
#include "fuzz/plist_round_trip.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Binary documents have a target of their own.
    if (size >= 8 && memcmp(data, "SAS3_PBH", 8) == 0) return 0;
    return fuzz::loadAndRoundTrip(data, size);
}
