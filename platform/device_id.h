// The device id: a UUID made on the first start and kept, scrambled, in "documents/x".
#pragma once

#include "native/tools/simple_string.h"

#include <cstdint>

namespace kiv_win32 {

using DeviceId = SimpleString<64>;

constexpr const char* kDeviceIdFile = "documents/x";
constexpr int32_t kDefaultDeviceIdKey = 0x4B495658;

// The scrambling key of the device id file (a setting; the default above unless changed).
void setDeviceIdKey(int32_t key);
int32_t getDeviceIdKey();

// Reads the id from the file, or makes a new one and writes it; empty when none could be made.
DeviceId obtainDeviceId();

} // namespace kiv_win32
