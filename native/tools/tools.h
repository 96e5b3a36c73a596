// Small shared helpers of the engine: plist tree copies, digests as hexadecimal text, network
// statistics text, UTF-8/UTF-16 conversion, unique names, the platform name and text, angle and
// direction helpers.
#pragma once

#include "native/math/vec.h"
#include "native/tools/request_stats.h"
#include "native/tools/simple_string.h"

#include "native/core/plist/ledger.h"

#include <cstdint>
#include <optional>
#include <string>

namespace plist {
class Allocator;
class Element;
} // namespace plist

namespace tools {

// A deep copy of element named name, built on allocator; members keep their own names and a
// dictionary keeps its order. Null for a null element or when the copy cannot be made.
plist::Element* copyPlistElement(const plist::Element* element, const char* name,
                                 plist::Allocator* allocator);
// The plist document in a file of the given file::StorageType; null when missing or unreadable.
plist::Element* loadPlistFromFile(const char* path, int storage,
                                  std::optional<plist::Kept> kept = std::nullopt);
// Saves the tree in the binary or XML form; the write goes through a temporary file. kept names
// the kind loadPlistFromFile keeps the file as, when it does, and room what of its share that load
// will have. False, the file left as it was, when the file's load would refuse the document
// (plist::save's one line) or the write fails.
bool savePlistToFile(const char* path, int storage, const plist::Element* root, bool binary,
                     std::optional<plist::Kept> kept = std::nullopt, uint64_t room = UINT64_MAX);

// CRC-32 of IEEE 802.3 (reflected polynomial 0xEDB88320, as zlib computes it). Sizes of 0 or
// less give the CRC of no bytes.
uint32_t getCRC32(const void* data, int32_t size);
void getCRC32Hex(const void* data, int32_t size, SimpleString<9>& out); // "%08x"
void getMD5Hex(const void* data, int32_t size, SimpleString<33>& out);  // 32 lowercase digits
void getSHA1Hex(const void* data, int32_t size, SimpleString<41>& out); // 40 lowercase digits

namespace detail {
// "result|%d|", "network_code|%d|" when the code is above 0, then the nine timings when valid.
SimpleString<512> networkStatsText(bool result, const network_stream::RequestStats& timings, int networkCode);
} // namespace detail

// Appends the analytics text of one finished request to out, cut at its capacity, without a
// trailing '|'.
template <uint32_t SIZE>
void formatNetworkStats(SimpleString<SIZE>& out, bool result, const network_stream::RequestStats& timings,
                        int networkCode) {
    out.appendTruncated(detail::networkStatsText(result, timings, networkCode).c_str());
    if (!out.empty() && out.back() == '|') out.removeLast(1);
}

// Whole-string UTF-8 to UTF-16 and back; code points above U+FFFF become surrogate pairs.
// Without an out string the result lies in a process-wide string, valid until the next call of
// the same function without one (callers on other threads pass their own). Malformed input
// becomes U+FFFD. A null text gives an empty one.
const char16_t* utf8ToWide(const char* text, std::u16string* out = nullptr);
const char* wideToUtf8(const char16_t* text, std::string* out = nullptr);

// out = prefix and the next value of a process-wide counter (1, 2, 3 ...); "_noname_%d" when
// the prefix is null or 55 bytes or longer. Safe on any thread.
SimpleString<64>& generateUniqueName(SimpleString<64>& out, const char* prefix);

const char* getPlatform();  // "win32"
const char* getBuildName(); // "win32"
const std::string& getEmptyString();

// The last '.' after the first character (a file extension), or text itself when there is none.
const char* findLastDot(const char* text);
// strncpy of size bytes that always leaves dest terminated.
void safeStrncpy(char* dest, const char* src, int size);
// One '@', not first, and a '.' after it leaving at least two bytes; letters, digits, '_', '-'.
bool emailIsValid(const char* text);

float getAngle(const math::Vec2& v);    // degrees, atan2(y, x)
float getAngleRad(const math::Vec2& v); // radians
math::Vec2 getDirection(float degrees); // (cos, sin)
math::Vec2 getDirectionRad(float radians);

} // namespace tools
