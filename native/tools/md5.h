// Incremental MD5 digest (RFC 1321) on caller-owned state; nothing allocates.
#pragma once

#include <cstdint>

namespace tools {

struct MD5State {
    uint32_t count[2]; // message length in bits, low word first
    uint32_t abcd[4];  // chaining words
    uint8_t buf[64];   // incomplete block
};

constexpr int kMD5DigestSize = 16;

void md5Init(MD5State* state);
// Sizes of 0 or less add nothing.
void md5Append(MD5State* state, const void* data, int32_t size);
// Pads the message and writes the 16-byte digest.
void md5Finish(MD5State* state, uint8_t digest[kMD5DigestSize]);

} // namespace tools
