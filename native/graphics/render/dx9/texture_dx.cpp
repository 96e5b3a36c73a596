/*
 * Creates managed Direct3D 9 textures from engine images and overwrites parts of them later. Both
 * paths lock the top level, work out the source row size with sourceRows, and let copyRows move
 * the data row by row. Three-byte RGB texels are stored as four-byte ones and converted during the
 * copy; the other formats are copied byte for byte. Failures end up in mError, and a texture
 * without a handle refuses writes.
 */
#include "native/graphics/render/dx9/texture_dx.h"

#include "native/core/log.h"
#include "native/graphics/textureloaders/pixel_convert.h"

#include <cstring>

using namespace dx9;

namespace {

// The Direct3D format of each engine format; 0: none.
const uint32_t kFormats[Texture::numFormats] = {
    D3DFMT_A8R8G8B8, D3DFMT_A4R4G4B4, D3DFMT_R8G8B8, D3DFMT_R5G6B5, 0, 0, 0, 0, 0, 0, 0,
    D3DFMT_DXT1,     D3DFMT_DXT1,     D3DFMT_DXT3,   D3DFMT_DXT5,
};

Texture* newTexture(const char* name) {
    return new TextureDX(name);
}

void deleteTexture(Texture* texture) {
    delete static_cast<TextureDX*>(texture);
}

int maxSize() {
    return int(kMaxTextureSide);
}

// The range test guards the table read; a 0 entry means the format cannot be created here.
bool supported(int format) {
    return format >= 0 && format < Texture::numFormats && kFormats[format] != 0;
}

// Bytes of one source row of texels (of blocks for a compressed format) and the number of rows.
void sourceRows(int format, unsigned width, unsigned height, unsigned& rowBytes, unsigned& rows) {
    if (Texture::isCompressed(format)) {
        const unsigned block = format == Texture::tfDXT3 || format == Texture::tfDXT5 ? 16 : 8;
        // Blocks cover 4 x 4 texels and partial ones count in full. A 10 x 6 DXT5 image has (10 +
        // 3) / 4 = 3 blocks per row, 48 bytes, and (6 + 3) / 4 = 2 rows.
        rowBytes = (width + 3) / 4 * block;
        rows = (height + 3) / 4;
    } else {
        rowBytes = width * unsigned(Texture::getBitsPerPixel(format) / 8);
        rows = height;
    }
}

} // namespace

Texture::Backend TextureDX::backend() {
    return {&newTexture, &deleteTexture, &maxSize};
}

TextureDX::~TextureDX() {
    if (mHandle) mHandle->Release();
}

bool TextureDX::check(HRESULT hr) {
    if (!failed(hr)) return true;
    KIV_LOG_ERROR("FAILED! HRESULT ERROR = '%s'\n", errorText(hr));
    mError = teApiError;
    return false;
}

void TextureDX::bind(unsigned stage) {
    // A null handle is passed on as it is, which unbinds the stage.
    if (Device9* device = getDevice()) check(device->SetTexture(stage, mHandle));
}

// For a compressed format a row is a row of blocks. texelsPerRow matters only for the RGB
// conversion, rowBytes for stepping through the source and for plain copies.
void TextureDX::copyRows(const D3DLOCKED_RECT& locked, const uint8_t* src, unsigned rows,
                         unsigned texelsPerRow, unsigned rowBytes) {
    uint8_t* dst = static_cast<uint8_t*>(locked.pBits);
    for (unsigned row = 0; row < rows; ++row) {
        // The locked pitch can be larger than the row, so source and target advance by different
        // steps; one large copy would shear the image.
        uint8_t* out = dst + size_t(row) * size_t(locked.Pitch);
        const uint8_t* in = src + size_t(row) * rowBytes;
        if (mFormat == tfRGB888)
            convertRGB888ToBGRA8888(out, in, texelsPerRow);
        else
            std::memcpy(out, in, rowBytes);
    }
}

void TextureDX::createImpl(int format, unsigned width, unsigned height, const void* texels, unsigned size) {
    Image image;
    // RGB888 is announced as RGBA8888 because that is how its texels are stored, four bytes
    // instead of three.
    if (!prepareImage(mHandle != nullptr, supported(format), format,
                      format == tfRGB888 ? int(tfRGBA8888) : format, width, height, texels, size, image))
        return;
    Device9* device = getDevice();
    if (!device) {
        mError = teInvalidState;
        KIV_LOG_ERROR("D3DDEVICE = nullptr!\n");
        return;
    }
    // The table's 24-bit entry only marks RGB888 as supported; the texture itself is made with 32
    // bits per texel.
    const uint32_t d3dFormat = format == tfRGB888 ? uint32_t(D3DFMT_A8R8G8B8) : kFormats[format];
    const HRESULT hr =
        device->CreateTexture(mWidth, mHeight, 0, 0, d3dFormat, D3DPOOL_MANAGED, &mHandle, nullptr);
    if (failed(hr)) {
        KIV_LOG_ERROR("FAILED CREATE TEXTURE(%s)! D3DFORMAT = %d, W = %d, H = %d | HRESULT ERROR = '%s'\n",
                      getName(), int(d3dFormat), int(mWidth), int(mHeight), errorText(hr));
        // Keeps bind, writeTexelsImpl and the destructor from using a pointer left by the failed
        // call.
        mHandle = nullptr;
        mError = teApiError;
        return;
    }
    D3DLOCKED_RECT locked{};
    if (!check(mHandle->LockRect(0, &locked, nullptr, D3DLOCK_DONOTWAIT))) return;
    unsigned rowBytes = 0, rows = 0;
    // Measured in the source format, not the stored one: a 5 texel RGB888 row is 15 bytes here,
    // though it fills 20 in the texture.
    sourceRows(format, mWidth, mHeight, rowBytes, rows);
    copyRows(locked, static_cast<const uint8_t*>(image.texels), rows, mWidth, rowBytes);
    check(mHandle->UnlockRect(0));
}

bool TextureDX::writeTexelsImpl(unsigned x, unsigned y, unsigned width, unsigned height, const void* texels) {
    if (!mHandle) return false;
    // Right and bottom are exclusive: x = 8 with width 4 gives 8 to 12. For compressed formats
    // Direct3D wants the edges on 4 texel block boundaries.
    const RECT rect = {int32_t(x), int32_t(y), int32_t(x + width), int32_t(y + height)};
    D3DLOCKED_RECT locked{};
    if (!check(mHandle->LockRect(0, &locked, &rect, D3DLOCK_DISCARD))) return false;
    KIV_LOG_WARNING("writeTexels to ''%s\n", getName());
    unsigned rowBytes = 0, rows = 0;
    sourceRows(mFormat, width, height, rowBytes, rows);
    // The locked pointer already addresses the rectangle's first texel, so no offset for x and y
    // is added.
    copyRows(locked, static_cast<const uint8_t*>(texels), rows, width, rowBytes);
    return check(mHandle->UnlockRect(0));
}
