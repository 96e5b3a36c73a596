/*
 * Checks the 128-byte header, works out format and size from it, then either copies the texels
 * behind it or points into the bytes it was given. Nothing is charged or allocated until the
 * sides, the format and the length have passed. A failure only sets a local error; one exit at the
 * end gives back the charge and the buffers, so format and sides reach the record on success
 * alone.
 */
#include "native/graphics/textureloaders/dds_loader.h"

#include "native/core/log.h"
#include "native/core/memory.h"
#include "native/graphics/render/texture.h"

#include <cstring>
#include <utility>

namespace {

constexpr uint32_t kHeaderSize = 128; // the magic and the 124-byte surface header
constexpr uint32_t kFourCCFlag = 4;

uint32_t readU32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Zero is ruled out first, since 0 & (0 - 1) is 0 too. For 64, 64 & 63 is 0; for 96, 96 & 95
// leaves 64.
bool isPowerOfTwo(uint32_t value) {
    return value != 0 && (value & (value - 1)) == 0;
}

} // namespace

void DDSTextureLoader::readData(const void* data, uint32_t size) {
    // Kept because allocateOwned switches the loader to mmTake: freeing the input by the changed
    // mode could free a buffer the caller still owns.
    const int entryMode = mMemoryMode;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    int error = leOK;
    int format = Texture::numFormats;
    uint32_t width = 0, height = 0;
    uint64_t dataSize = 0;
    if (!data || size < kHeaderSize) {
        error = leInvalidData;
    } else if (std::memcmp(bytes, "DDS ", 4) != 0) {
        error = leInvalidFormat;
    } else {
        // Offsets count from behind the 4-byte magic, and height comes before width: height is at
        // byte 12, width at 16. The last field read ends before byte 92, inside the 128 checked
        // above.
        height = readU32(bytes + 4 + 8);
        width = readU32(bytes + 4 + 12);
        const uint32_t flags = readU32(bytes + 4 + 76);
        const uint8_t* fourCC = bytes + 4 + 80;
        const uint32_t bitCount = readU32(bytes + 4 + 84);
        // The sides are bounded before anything is sized from them.
        if (width == 0 || height == 0 || width > kMaxTextureSide || height > kMaxTextureSide) {
            error = leInvalidData;
        } else if (!isPowerOfTwo(width) || !isPowerOfTwo(height)) {
            error = leSizeNotPowerOfTwo;
        } else if (flags & kFourCCFlag) {
            if (std::memcmp(fourCC, "DXT1", 4) == 0)
                format = Texture::tfDXT1A;
            else if (std::memcmp(fourCC, "DXT3", 4) == 0)
                format = Texture::tfDXT3;
            else if (std::memcmp(fourCC, "DXT5", 4) == 0)
                format = Texture::tfDXT5;
            else {
                const char code[5] = {char(fourCC[0]), char(fourCC[1]), char(fourCC[2]), char(fourCC[3]), 0};
                KIV_LOG(elError, "Unknown compressed format (%s)", code);
                error = leInvalidData;
            }
        } else if (bitCount == 32) {
            format = Texture::tfRGBA8888;
        } else {
            KIV_LOG(elError, "unknown DDS format (rgb bitcount not 32, not DXT5)");
            error = leInvalidData;
        }
        if (error == leOK) {
            dataSize = Texture::imageSize(format, width, height);
            // Summed in 64 bits, so it cannot wrap. Texels of 64 bytes need a file of at least
            // 192; bytes beyond that are ignored.
            if (uint64_t(size) < kHeaderSize + dataSize) error = leInvalidData;
        }
    }
    if (error == leOK) {
        // A copy in mode mmCopy, and in mode mmNone when the pixels must be swapped: the caller's
        // bytes are never written.
        const bool swap = format == Texture::tfRGBA8888;
        const bool copies = entryMode == mmCopy || (entryMode == mmNone && swap);
        // The loader's copy: the pixels it makes, or the file's bytes it takes.
        const uint64_t kept = copies ? dataSize : entryMode == mmTake ? uint64_t(size) : 0;
        if (!chargePixels(kept, format, width, height)) {
            error = leNotEnoughMemory;
        } else if (copies) {
            uint8_t* copy = allocateOwned(dataSize);
            if (!copy) {
                error = leNotEnoughMemory;
            } else {
                std::memcpy(copy, bytes + kHeaderSize, size_t(dataSize));
                mData = copy;
            }
        } else {
            // The buffer's start is kept apart from the texels because only the start can be
            // freed. The mode stays as it was: with mmTake reset frees the buffer, with mmNone it
            // stays the caller's.
            mOwnedMemory = const_cast<uint8_t*>(bytes);
            mData = const_cast<uint8_t*>(bytes) + kHeaderSize;
        }
        if (error == leOK && swap)
            for (uint64_t i = 0; i < dataSize; i += 4)
                std::swap(mData[i], mData[i + 2]);
    }
    if (error != leOK) {
        // Covers only a buffer made here; the input is left to freeInput, so a taken one is not
        // freed twice.
        if (mOwnedMemory && mOwnedMemory != data && (mMemoryMode == mmTake || mMemoryMode == mmCopy))
            kiv_free(mOwnedMemory);
        giveBackPixels();
        freeInput(data, entryMode);
        mOwnedMemory = nullptr;
        mData = nullptr;
        mMemoryMode = mmNone;
        mError = error;
        return;
    }
    mFormat = format;
    mWidth = int32_t(width);
    mHeight = int32_t(height);
    mDataSize = uint32_t(dataSize);
}
