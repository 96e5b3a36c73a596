// One-shot SHA-1 digest (FIPS 180-1) and its hexadecimal form; nothing allocates.
#pragma once

#include <cstdint>

namespace tools {

constexpr int kSHA1DigestSize = 20;

// A size of 0 or less digests the empty message.
void sha1Calc(const void* data, int32_t size, uint8_t digest[kSHA1DigestSize]);
// 40 lowercase hexadecimal digits and a terminator (41 bytes).
void sha1ToHex(const uint8_t digest[kSHA1DigestSize], char hex[41]);

} // namespace tools
