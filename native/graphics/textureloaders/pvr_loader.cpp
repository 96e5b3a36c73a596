#include "native/graphics/textureloaders/pvr_loader.h"

#include "native/graphics/render/texture.h"

#include <cstring>

namespace {

constexpr uint32_t kMinSize = 56;
constexpr uint32_t kVersion3 = 0x03525650;            // "PVR" and 3
constexpr uint64_t kRGBA4444 = 0x0404040461626772ull; // channels r, g, b, a of 4 bits each

uint32_t readU32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The format the header names, numFormats when it names none; error set for a broken header.
int readFormat(const uint8_t* bytes, uint32_t size, int& error) {
    if (!bytes || size < kMinSize) {
        error = TextureLoader::leInvalidData;
        return Texture::numFormats;
    }
    if (readU32(bytes) == kVersion3) {
        const uint64_t pixelFormat = uint64_t(readU32(bytes + 8)) | uint64_t(readU32(bytes + 12)) << 32;
        switch (pixelFormat) {
        case 1:
            return Texture::tfPVRTC2;
        case 3:
            return Texture::tfPVRTC4;
        case 6:
            return Texture::tfETC1;
        case 23:
            return Texture::tfETC2;
        case kRGBA4444:
            return Texture::tfRGBA4444;
        default:
            error = TextureLoader::leInvalidFormat;
            return Texture::numFormats;
        }
    }
    if (std::memcmp(bytes + 44, "PVR!", 4) != 0) {
        error = TextureLoader::leInvalidData;
        return Texture::numFormats;
    }
    switch (bytes[16]) {
    case 0x18:
        return Texture::tfPVRTC2;
    case 0x19:
        return Texture::tfPVRTC4;
    case 0x36:
        return Texture::tfETC1;
    case 0x10:
        return Texture::tfRGBA4444;
    default:
        error = TextureLoader::leInvalidFormat;
        return Texture::numFormats;
    }
}

} // namespace

// Every recognised format is refused on this platform: no PVR file yields pixels.
void PVRTextureLoader::readData(const void* data, uint32_t size) {
    int error = leOK;
    readFormat(static_cast<const uint8_t*>(data), size, error);
    mError = error != leOK ? error : int(leUnsupported);
    freeInput(data, mMemoryMode);
}
