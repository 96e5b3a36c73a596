// Base64 with the standard alphabet and '=' padding, on caller-owned buffers. Nothing allocates;
// no line breaks and no terminator are written.
#pragma once

#include <cstdint>

// Length of the text for len bytes: (len + 2) / 3 * 4.
uint32_t base64_encoded_len(uint32_t len);
// Upper bound of the bytes a text of base64len characters gives (padding not subtracted);
// a length that is not a multiple of 4 is reported and gives 0.
uint32_t base64_decoded_len(uint32_t base64len);
// Writes exactly base64_encoded_len(dataSize) characters; an empty input writes nothing.
void base64_encode(const void* data, int32_t dataSize, char* resBuffer, uint32_t resBufferSize);
// Decodes until the length is used up or a character outside the alphabet ('=', a space...)
// is met; returns the number of bytes written. Text whose length is not a multiple of 4 is refused.
int32_t base64_decode(const char* data, int32_t dataSize, void* resBuffer, uint32_t resBufferSize);
