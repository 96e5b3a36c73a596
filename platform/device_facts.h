// Answers to the engine's questions about the device and the system, installed as platform hooks.
#pragma once

#include "native/core/platform.h"
#include "native/tools/simple_string.h"

#include <cstdint>

namespace kiv_win32 {

// Device parameter ids of getParam.
enum DeviceParam {
    dpDeviceModel = 0,
    dpSystemName = 1,
    dpSystemVersion = 2,
    dpTimeZone = 3,       // standard name of the current time zone
    dpTimeZoneOffset = 4, // whole hours of (UTC - local standard time), "+%d" or "%d"
    dpLocale = 5,         // language-REGION, e.g. en-US
    dpBundleId = 6,
    dpDeviceVendor = 7,
    dpCountry = 8,
};

// Network states of getNetworkType (the engine's indices).
enum NetworkType { ntNoNet = 0, ntWifi = 1, nt3G = 2, ntUnknown = 3, ntLan = 4 };

constexpr int kUnknownLanguage = platform::kNoLanguage;

void generateUUID(platform::UUIDString& out); // 36 lower-case hex digits in 8-4-4-4-12 groups
int getLanguage();                            // language index of the system locale, 14 for none
// The parameter's text cut to outSize bytes with the terminator; an unknown id gives "".
bool getParam(int param, char* out, int outSize);
int getNetworkType();
int64_t getTotalMemory();                // KiB of physical memory, 0 when unknown
bool getCpuFrequency(int* frequencyMHz); // the processor's clock limit
int64_t getFreeSpace(const char* path);  // bytes available on the volume of path, 0 when unknown

// Pieces of the answers above, exposed for tests.
namespace detail {

using LocaleName = SimpleString<85>;

// The system locale as language-REGION ("pt_BR.UTF-8@x" gives "pt-BR"); false for none, "C" and
// "POSIX".
bool getSystemLocaleName(LocaleName& out);
// The language index for a locale name by its first letters, 14 when none matches.
int languageOfLocale(const char* name);

struct NetInterface {
    const char* name;
    unsigned flags; // IFF_* bits
    int family;     // AF_* of the address, 0 for none
};
// ntNoNet without a running interface other than loopback that has an address, ntWifi (the
// modem answer) when the only ones are dial-up links, ntLan otherwise.
int networkTypeOf(const NetInterface* interfaces, int count);

} // namespace detail

} // namespace kiv_win32
