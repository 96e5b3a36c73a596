/*
 * Keeps the live textures in a list sorted by name, builds them through the hooks of the
 * renderer's API and charges their bytes to the ledger. The creating functions share one path:
 * createTexture makes an unlisted object, the build gives it an image or an error, and addTexture
 * lists it either way, so callers must look at the error as well as for null. They hold the lock
 * over the whole path while the functions they call take it again, so it must allow nested locking
 * by one thread. prepareImage charges an image's bytes, and the texture's destructor returns them.
 */
#include "native/graphics/render/texture.h"

#include "native/core/cap_notice.h"
#include "native/core/critical_section.h"
#include "native/core/ledger.h"
#include "native/core/log.h"
#include "native/core/memory.h"
#include "native/core/object_handles.h"
#include "native/core/seams.h"
#include "native/graphics/render.h"
#include "native/graphics/render/dx9/texture_dx.h"
#include "native/graphics/render/es/texture_es.h"
#include "native/graphics/text/kiv_freetype.h"
#include "native/graphics/textureloader.h"
#include "native/graphics/textureloaders/pixel_convert.h"
#include "native/tools/simple_array.h"
#include "native/tools/tools.h"

#include <cstring>

namespace {

using Lock = task::ScopedLock;

struct FormatInfo {
    bool compressed;
    bool alpha;
    int bits;
};

// Indexed by the format's number, so the rows must stay in the order of the enumeration. Two
// compressed rows have 0 bits, which makes getUsedMemory count nothing for textures of those
// formats.
constexpr FormatInfo kFormats[Texture::numFormats] = {
    {false, true, 32}, {false, true, 16}, {false, false, 24}, {false, false, 16}, {true, true, 2},
    {true, true, 4},   {true, false, 4},  {true, true, 8},    {true, true, 0},    {true, false, 0},
    {true, true, 4},   {true, false, 4},  {true, false, 4},   {true, true, 8},    {true, true, 8},
};

// Indexed by the error code, with teUnknown as the last valid index in getErrorText. A new code
// needs its text at the same position.
const char* const kErrorTexts[] = {
    "OK",        "Invalid param", "Invalid format", "Size not power of two", "Not enough memory",
    "API error", "Invalid state", "Unknown"};

// Sorted by name at all times, because lowerBound searches by halving.
constinit SimpleArray<Texture*, kMaxTextures> gTextures;
constinit Texture::Backend gBackend{};
task::CriticalSection* gTexturesLock = nullptr;
CapNotice gFullNotice; // said once each time the registry is full; under the lock
// Owned here and shared by all text rendering under the lock. renderText may replace it with a
// larger one, and the size beside it, in bytes, must change with it.
uint32_t* gTextRenderBuffer = nullptr;
uint32_t gTextRenderBufferSize = 0;
int gFrameUseCount = 0;
seams::Slot<Texture::TextRasteriser> gRasteriser({"Texture::_setTextRasteriser", seams::kNone, seams::kStart,
                                                  "a test double: the default rasterises through FreeType"},
                                                 &kiv_freetype::renderText,
                                                 [](const Texture::TextRasteriser& rasteriser) {
                                                     // True when something other than the default
                                                     // rasteriser is installed.
                                                     return rasteriser != &kiv_freetype::renderText;
                                                 });

// Index of the first entry whose name is not below the name.
uint32_t lowerBound(const char* name) {
    // Entries before lo are below the name and entries from hi on are not, until the two meet. For
    // "d" in a, c, e, the first middle is c, so lo becomes 2; the next is e, so hi becomes 2, and
    // 2 is the answer. A name above all others gives the list's size, so callers test the index
    // before reading.
    uint32_t lo = 0, hi = gTextures.size();
    while (lo < hi) {
        const uint32_t mid = (lo + hi) / 2;
        if (std::strcmp(gTextures[mid]->getName(), name) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

int32_t findIndex(const char* name) {
    const uint32_t i = lowerBound(name);
    return i < gTextures.size() && std::strcmp(gTextures[i]->getName(), name) == 0 ? int32_t(i) : -1;
}

// The name to create under: the given one, or a generated one with the prefix.
const char* nameOrGenerated(const char* name, const char* prefix, SimpleString<64>& generated) {
    // The result may point into generated, so the caller keeps that string alive while it uses the
    // name.
    if (name && name[0]) return name;
    return tools::generateUniqueName(generated, prefix).c_str();
}

// Under the lock: whether the registry takes one more; at its cap, the cap's line once.
bool hasRoomLocked() {
    if (gTextures.canAdd()) return true;
    if (gFullNotice.tell()) KIV_LOG_ERROR("Fail to create texture! Max number of  textures reached!\n");
    return false;
}

// The format the back end stores an image of the format in: Direct3D takes 24-bit pixels as 32.
int uploadedFormatOf(int format) {
    Render* render = Render::getInstance();
    const bool direct3d = render && render->getAPI() == raDirectX9;
    return direct3d && format == Texture::tfRGB888 ? int(Texture::tfRGBA8888) : format;
}

// Under the lock: whether the textures' share takes bytes more now; else the ledger's line.
bool sharedRoomFor(uint64_t bytes) {
    if (ledger::fits(ledger::Kept::textures, bytes)) return true;
    ledger::reportRefusal(ledger::Kept::textures, "a texture", bytes);
    return false;
}

// The range is tested first because isCompressed asserts on a number outside the table.
bool isUploadable(int format) {
    return format >= 0 && format < Texture::numFormats && !Texture::isCompressed(format);
}

// Copies bytes, so texels of 2, 3 or 4 bytes need no alignment in the output.
void fill(uint8_t* out, uint64_t count, const void* texel, unsigned texelSize) {
    for (uint64_t i = 0; i < count; ++i)
        std::memcpy(out + i * texelSize, texel, texelSize);
}

} // namespace

// Gives 128 for 100, leaves 128 as it is and gives 1 for 0. The second condition stops at the top
// bit: one more shift would turn p into 0 and the loop would never end. Values above 0x80000000
// therefore give 0x80000000.
uint32_t nextPowerOfTwo(uint32_t value) {
    uint32_t p = 1;
    while (p < value && p < 0x80000000u)
        p <<= 1;
    return p;
}

// Life cycle

void Texture::_setTextRasteriser(TextRasteriser rasteriser) {
    // Null puts the default rasteriser back.
    gRasteriser = rasteriser ? rasteriser : &kiv_freetype::renderText;
}

void Texture::init() {
    if (!gTexturesLock) gTexturesLock = task::createCriticalSection();
    Lock lock(gTexturesLock);
    Render* render = Render::getInstance();
    const int api = render ? render->getAPI() : -1;
    if (api == raOpenGL)
        gBackend = TextureES::backend();
    else if (api == raDirectX9)
        gBackend = TextureDX::backend();
    else
        KIV_ASSERT_MSG(false, "!\"Fail to initialize! Unsupported render API detected!\"");
    // Allocated only if no buffer is held, so a repeated init doesn't leak one. A failed
    // allocation doesn't stop init; the size then becomes 0 to match the null pointer.
    if (!gTextRenderBuffer) {
        gTextRenderBufferSize = kTextRenderBufferSize;
        gTextRenderBuffer = static_cast<uint32_t*>(kiv_malloc(gTextRenderBufferSize));
        if (!gTextRenderBuffer) gTextRenderBufferSize = 0;
    }
    gFrameUseCount = 0;
}

void Texture::shutdown() {
    {
        Lock lock(gTexturesLock);
        if (!gTextures.empty())
            KIV_LOG_ERROR("Not all textures released while shutdown: %d\n", int(gTextures.size()));
        // removeTexture takes the lock again inside this one and deletes through the hooks, which
        // is why they are cleared after the loop.
        while (!gTextures.empty())
            removeTexture(gTextures[0]);
        gBackend = Backend{};
        kiv_free(gTextRenderBuffer);
        gTextRenderBuffer = nullptr;
        gTextRenderBufferSize = 0;
    }
    // The block above has ended, so the lock is released before its section is deleted. Clearing
    // the pointer lets a later init make a new one.
    task::deleteCriticalSection(gTexturesLock);
    gTexturesLock = nullptr;
}

// Registry

Texture* Texture::createTexture(const char* name) {
    // The new texture isn't listed yet: the caller fills it and passes it to addTexture. The
    // creating functions hold the lock across both calls, so a name found free here can't be taken
    // in between.
    Lock lock(gTexturesLock);
    if (!gBackend.create) {
        KIV_LOG_ERROR("Fail to create texture! Texture subsystem not initialized!\n");
        return nullptr;
    }
    if (!name || !name[0] || std::strlen(name) > 127) {
        KIV_LOG_ERROR("Fail to create texture! Texture name is invalid!\n");
        return nullptr;
    }
    if (!hasRoomLocked()) return nullptr;
    if (findIndex(name) >= 0) {
        KIV_LOG_ERROR("Fail to create texture! Texture with name '%s' already exist!\n", name);
        return nullptr;
    }
    Texture* texture = gBackend.create(name);
    if (!texture) KIV_LOG_ERROR("Fail to create texture with name '%s'!\n", name);
    return texture;
}

Texture* Texture::addTexture(Texture* texture) {
    if (!texture) return nullptr;
    Lock lock(gTexturesLock);
    if (!gTextures.canAdd()) {
        KIV_ASSERT_MSG(false, "!\"!gTextures.canAdd()! Wtf?\"");
        // Takes over the caller's reference. After a null result from this function the caller
        // must not touch the texture again.
        texture->release();
        return nullptr;
    }
    const uint32_t index = lowerBound(texture->getName());
    if (index < gTextures.size() && std::strcmp(gTextures[index]->getName(), texture->getName()) == 0) {
        KIV_LOG_WARNING("Attempt to add texture with duplicated name: '%s'\n", texture->getName());
        KIV_ASSERT_MSG(false, "!\"!Duplicate texture! Wtf?\"");
        // Not registered: delete it through the back end without touching the namesake's entry.
        if (gBackend.remove) gBackend.remove(texture);
        return nullptr;
    }
    // Inserting at the lower bound keeps the list sorted.
    gTextures.insert(texture, gTextures.begin() + index);
    luaKiv::attachObject(texture);
    return texture;
}

void Texture::removeTexture(Texture* texture) {
    if (!texture) return;
    Lock lock(gTexturesLock);
    const int32_t index = findIndex(texture->getName());
    // The entry must be this very object and not just one of the same name, or removing an
    // unlisted texture would unlist its namesake.
    if (index < 0 || gTextures[uint32_t(index)] != texture)
        KIV_LOG_ERROR("Fail to remove texture from list! Texture with name '%s' not found!\n",
                      texture->getName());
    else
        gTextures.remove(uint32_t(index), true);
    // Lets the message about a full registry be logged again the next time it fills up.
    gFullNotice.room();
    if (!gBackend.remove) {
        KIV_LOG_ERROR("Fail to remove texture with name '%s'! Texture subsystem not initialized!\n",
                      texture->getName());
        return;
    }
    // Undoes the attachObject of addTexture, and must come before the hook deletes the object.
    luaKiv::detachObject(texture);
    gBackend.remove(texture);
}

bool Texture::hasRoom() {
    Lock lock(gTexturesLock);
    return hasRoomLocked();
}

// Only asks and reserves nothing. The bytes are taken later, by create for its fill and by
// prepareImage for the image, and that can still fail.
bool Texture::hasRoomFor(int format, unsigned width, unsigned height, uint64_t cpuBytes) {
    Lock lock(gTexturesLock);
    if (!hasRoomLocked()) return false;
    // An image no back end takes is refused by its make with its own error.
    const uint64_t upload = uploadSize(format, width, height);
    return upload == 0 || sharedRoomFor(upload + cpuBytes);
}

// Counts the image as it will be stored, with sides rounded up and the back end's format. A 100 by
// 60 tfRGB888 image becomes 128 by 64, which is 24576 bytes on OpenGL and 32768 on Direct3D. The
// result 0 means that the format or a side is out of range.
uint64_t Texture::uploadSize(int format, unsigned width, unsigned height) {
    if (format < 0 || format >= numFormats || width == 0 || height == 0 || width > kMaxTextureSide ||
        height > kMaxTextureSide)
        return 0;
    return imageSize(uploadedFormatOf(format), nextPowerOfTwo(width), nextPowerOfTwo(height));
}

Texture* Texture::get(const char* name) {
    if (!name || !name[0]) return nullptr;
    Lock lock(gTexturesLock);
    const int32_t index = findIndex(name);
    return index < 0 ? nullptr : gTextures[uint32_t(index)];
}

int Texture::getTexturesCount() {
    Lock lock(gTexturesLock);
    return int(gTextures.size());
}

int Texture::getNumTextures() {
    return int(gTextures.size());
}

Texture* Texture::getByIndex(unsigned i) {
    // Indices follow the sorted names, so adding or removing a texture can change which one an
    // index means.
    if (!KIV_ASSERT_MSG(i < gTextures.size(), "i < gTextures.size()")) return nullptr;
    return gTextures[i];
}

// The callback runs under the lock and must not add or remove textures. The same thread can take
// the lock again, so nothing would stop it from shifting the list being walked.
void Texture::forEach(void (*func)(Texture* texture)) {
    Lock lock(gTexturesLock);
    for (Texture* texture : gTextures)
        func(texture);
}

uint32_t Texture::getUsedMemory() {
    Lock lock(gTexturesLock);
    uint64_t total = 0;
    // A texture without an image still has numFormats as its format, which is outside the table
    // and would set off the assertion in getBitsPerPixel.
    for (const Texture* t : gTextures)
        if (t->mFormat != numFormats)
            total += uint64_t(t->mHeight) * (uint64_t(t->mWidth) * getBitsPerPixel(t->mFormat)) / 8;
    return uint32_t(total);
}

void Texture::_debugPrintAllTextures() {
    Lock lock(gTexturesLock);
    uint64_t total = 0;
    for (const Texture* t : gTextures) {
        if (t->mFormat == numFormats) continue;
        const uint64_t size = uint64_t(t->mHeight) * (uint64_t(t->mWidth) * getBitsPerPixel(t->mFormat)) / 8;
        KIV_LOG_INFO("texture name: '%s', size: %dx%d, texture mem size: %d \n", t->getName(), int(t->mWidth),
                     int(t->mHeight), int(size));
        total += size;
    }
    KIV_LOG_INFO("total texture mem size: %d\n", int(total));
}

int Texture::getMaxTextureSize() {
    Lock lock(gTexturesLock);
    return gBackend.maxSize ? gBackend.maxSize() : 0;
}

// Formats and errors

int Texture::getBitsPerPixel(int format) {
    if (!KIV_ASSERT(format >= 0 && format < numFormats)) return 0;
    return kFormats[format].bits;
}

bool Texture::hasAlpha(int format) {
    if (!KIV_ASSERT(format >= 0 && format < numFormats)) return false;
    return kFormats[format].alpha;
}

bool Texture::isCompressed(int format) {
    if (!KIV_ASSERT(format >= 0 && format < numFormats)) return false;
    return kFormats[format].compressed;
}

// Block formats store 4 by 4 texels in 8 or 16 bytes, and a partly filled block counts in full. A
// 5 by 5 image needs 2 by 2 blocks, so 32 bytes as tfDXT1 and 64 as tfDXT5. The products are
// formed in 64 bits, and an unknown format gives 0 without an assertion.
uint64_t Texture::imageSize(int format, unsigned width, unsigned height) {
    if (format < 0 || format >= numFormats) return 0;
    switch (format) {
    case tfDXT1:
    case tfDXT1A:
        return uint64_t((width + 3) / 4) * ((height + 3) / 4) * 8;
    case tfDXT3:
    case tfDXT5:
        return uint64_t((width + 3) / 4) * ((height + 3) / 4) * 16;
    default:
        return uint64_t(width) * height * uint64_t(kFormats[format].bits) / 8;
    }
}

const char* Texture::getErrorText(int code) {
    if (code < 0 || code > teUnknown) return "Unknown error!";
    return kErrorTexts[code];
}

// Frame counters

void Texture::resetFrameStats() {
    Lock lock(gTexturesLock);
    for (Texture* t : gTextures) {
        t->mBatchIndex = -1;
        t->mUseCount = 0;
    }
    gFrameUseCount = 0;
}

int Texture::getFrameUseCount() {
    return gFrameUseCount;
}

// Raises the texture's own count and the total together; resetFrameStats clears both. The total
// keeps the uses of textures that were removed since the last reset.
void Texture::addUse() {
    ++mUseCount;
    ++gFrameUseCount;
}

// Creation

Texture* Texture::createFromLoader(TextureLoader* loader, const char* name) {
    SimpleString<64> generated;
    Lock lock(gTexturesLock);
    Texture* texture = createTexture(nameOrGenerated(name, "_tex_", generated));
    if (!texture) return nullptr;
    // A missing or failed loader still yields a listed texture, which carries teInvalidParam.
    if (!loader || loader->getError() != 0) {
        texture->setError(teInvalidParam);
    } else {
        Render* render = Render::getInstance();
        // Direct3D wants blue first, so the swap is made in place and the loader's own pixels are
        // changed after this call.
        if (render && render->getAPI() == raDirectX9 && loader->getFormat() == tfRGBA8888 &&
            loader->getData()) {
            const uint64_t count = uint64_t(loader->getWidth()) * uint64_t(loader->getHeight());
            // The swap runs only if the data holds 4 bytes for each pixel, so it can't run past
            // the end.
            if (count * 4 <= loader->getDataSize())
                swapRedBlue(loader->getData(), loader->getData(), uint32_t(count));
        }
        texture->createImpl(loader->getFormat(), unsigned(loader->getWidth()), unsigned(loader->getHeight()),
                            loader->getData(), loader->getDataSize());
    }
    // Only the reported sides change, since the image has already been handed over: a width of 256
    // is reported as 128 for a 2x image and as 512 for a 05x one.
    if (loader && loader->is2x()) {
        texture->mWidth /= 2;
        texture->mHeight /= 2;
    } else if (loader && loader->is05x()) {
        texture->mWidth *= 2;
        texture->mHeight *= 2;
    }
    return addTexture(texture);
}

// A full registry or a refused share gives null, while a bad format or side gives a listed texture
// with the error set. The colour is packed into one texel, which is then repeated over a temporary
// buffer.
Texture* Texture::create(int format, unsigned width, unsigned height, uint32_t color, const char* name) {
    SimpleString<64> generated;
    Lock lock(gTexturesLock);
    // The sides are checked before the fill buffer is sized, so no size can overflow it; the fill
    // and its upload are asked for before the registry makes anything.
    const bool valid = isUploadable(format) && width > 0 && height > 0 && width <= kMaxTextureSide &&
                       height <= kMaxTextureSide;
    const uint64_t size = valid ? imageSize(format, width, height) : 0;
    if (valid && !hasRoomFor(format, width, height, size)) return nullptr;
    Texture* texture = createTexture(nameOrGenerated(name, "_tex_", generated));
    if (!texture) return nullptr;
    if (!isUploadable(format))
        texture->setError(teInvalidFormat);
    else if (!valid)
        texture->setError(teInvalidParam);
    uint8_t* buffer = nullptr;
    bool bufferCharged = false;
    if (texture->mError == teOK) {
        // The fill buffer is charged before it is allocated. If the allocation fails,
        // bufferCharged stays true and the charge is still returned at the end.
        bufferCharged = ledger::take(ledger::Kept::textures, size);
        if (bufferCharged) buffer = static_cast<uint8_t*>(kiv_malloc(uint32_t(size)));
        if (!bufferCharged) ledger::reportRefusal(ledger::Kept::textures, "a texture's fill", size);
        if (!buffer) texture->setError(teNotEnoughMemory);
    }
    if (texture->mError == teOK) {
        const uint64_t count = uint64_t(width) * height;
        // The colour is ARGB; texels are written in the byte order the back end uploads as is:
        // R, G, B, A on OpenGL, B, G, R, A on Direct3D (whose upload turns R, G, B into B, G, R, A).
        const uint32_t c = color;
        // The colour 0x80FF4020 splits into alpha 0x80, red 0xFF, green 0x40 and blue 0x20.
        const uint8_t a = uint8_t(c >> 24), r = uint8_t(c >> 16), g = uint8_t(c >> 8), b = uint8_t(c);
        Render* render = Render::getInstance();
        const bool direct3d = render && render->getAPI() == raDirectX9;
        // Zero has the same bytes in each layout, so no texel has to be packed.
        if (c == 0) {
            std::memset(buffer, 0, size);
        } else if (format == tfRGBA8888) {
            const uint8_t t[4] = {direct3d ? b : r, g, direct3d ? r : b, a};
            fill(buffer, count, t, 4);
        } else if (format == tfRGBA4444) {
            // Each channel keeps its top 4 bits. The colour 0xFF804020 becomes 0xF842 on Direct3D
            // and 0x842F on OpenGL.
            const uint16_t t = direct3d ? uint16_t((a >> 4) << 12 | (r >> 4) << 8 | (g >> 4) << 4 | b >> 4)
                                        : uint16_t((r >> 4) << 12 | (g >> 4) << 8 | (b >> 4) << 4 | a >> 4);
            fill(buffer, count, &t, 2);
        } else if (format == tfRGB888) {
            const uint8_t t[3] = {r, g, b};
            fill(buffer, count, t, 3);
        } else if (format == tfRGB565) {
            // Red and blue keep 5 bits and green keeps 6, so 0xFF804020 becomes 0x8204; alpha is
            // dropped.
            const uint16_t t = uint16_t((r >> 3) << 11 | (g >> 2) << 5 | b >> 3);
            fill(buffer, count, &t, 2);
        } else {
            KIV_LOG_WARNING("Wrong format for fill color: %d\n", format);
            texture->setError(teInvalidFormat);
        }
    }
    if (texture->mError == teOK) texture->createImpl(format, width, height, buffer, uint32_t(size));
    kiv_free(buffer);
    // Returns the charge of the temporary buffer only. The charge for the image itself stays with
    // the texture until it is deleted.
    if (bufferCharged) ledger::giveBack(ledger::Kept::textures, size);
    return addTexture(texture);
}

// The size must equal the image's bytes exactly, where prepareImage only asks for enough: 10 by 10
// texels of tfRGB565 take 200 bytes, and 201 is refused here. The caller keeps ownership of the
// texels.
Texture* Texture::create(int format, unsigned width, unsigned height, const void* texels, unsigned size,
                         const char* name) {
    SimpleString<64> generated;
    Lock lock(gTexturesLock);
    Texture* texture = createTexture(nameOrGenerated(name, "_tex_", generated));
    if (!texture) return nullptr;
    if (!isUploadable(format)) {
        texture->setError(teInvalidFormat);
    } else if (uint64_t(size) != imageSize(format, width, height)) {
        texture->setError(teInvalidParam);
        KIV_LOG_WARNING("Invalid texels size while creating texture\n");
    }
    if (texture->mError == teOK) texture->createImpl(format, width, height, texels, size);
    return addTexture(texture);
}

Texture* Texture::renderText(const kiv_freetype::TextRenderParams& params, int* outWidth, int* outHeight) {
    Lock lock(gTexturesLock);
    if (!hasRoomLocked()) return nullptr; // nothing rendered for a texture the registry refuses
    kiv_freetype::TextRenderResult result;
    if (!gRasteriser(params, gTextRenderBuffer, gTextRenderBufferSize, &result)) {
        // Starts from a fresh result, so nothing a failed rasteriser left behind is read below.
        result = kiv_freetype::TextRenderResult();
    } else if (result.pixels && result.pixels != gTextRenderBuffer) {
        KIV_LOG_INFO("Text render buffer was enlarged from %d to %d bytes\n", int(gTextRenderBufferSize),
                     int(result.bufferSize));
        // The rasteriser returned a buffer of its own. It replaces the old one and is owned here
        // from now on, so later texts can use the larger size. This happens before createTexture,
        // so the buffer is kept even if no texture can be made.
        kiv_free(gTextRenderBuffer);
        gTextRenderBuffer = result.pixels;
        gTextRenderBufferSize = result.bufferSize;
    }
    SimpleString<64> generated;
    Texture* texture = createTexture(tools::generateUniqueName(generated, "_txt_").c_str());
    if (!texture) return nullptr;
    // Reckoned at 4 bytes a pixel whichever format the result names, so 256 by 64 needs 65536
    // bytes.
    const uint64_t needed = uint64_t(result.textureWidth) * result.textureHeight * 4;
    if (result.pixels && needed <= result.bufferSize) {
        // 32-bit pixels: only the texels of the texture's size reach the upload.
        texture->createImpl(result.format ? tfRGBA4444 : tfRGBA8888, result.textureWidth,
                            result.textureHeight, result.pixels,
                            uint32_t(imageSize(result.format ? tfRGBA4444 : tfRGBA8888, result.textureWidth,
                                               result.textureHeight)));
    } else {
        texture->setError(teInvalidParam);
    }
    if (texture->mError == teOK) {
        // These are the sizes of the rendered text, which can differ from the texture's. They are
        // left untouched when the build failed.
        if (outWidth) *outWidth = int(result.width);
        if (outHeight) *outHeight = int(result.height);
    }
    return addTexture(texture);
}

// Object

Texture::Texture(const char* name) : mName(name) {}

// Returns what prepareImage charged for the uploaded image, so the charge lasts as long as the
// texture.
Texture::~Texture() {
    ledger::giveBack(ledger::Kept::textures, mCharged);
}

void Texture::destroy() {
    removeTexture(this);
}

// Takes only a rectangle that lies wholly inside the texture, and nothing is clipped. In 32 bits
// an x of 0xFFFFFFFF plus a width of 2 would come to 1 and pass. The format is compared with
// numFormats before isCompressed, which would assert on it.
bool Texture::writeTexels(unsigned x, unsigned y, unsigned width, unsigned height, const void* texels) {
    if (mError != teOK || mFormat == numFormats || isCompressed(mFormat) || !texels) return false;
    // Compared in 64 bits: no sum wraps around.
    if (uint64_t(x) + width > mWidth || uint64_t(y) + height > mHeight) return false;
    return writeTexelsImpl(x, y, width, height, texels);
}

// The padded copy and its charge live as long as the Image. A back end has to keep the Image until
// its upload is done, because texels may point into the copy.
Texture::Image::~Image() {
    kiv_free(padded);
    ledger::giveBack(ledger::Kept::textures, charged);
}

// Checks the arguments, charges the bytes and widens the image to power-of-two sides where needed.
// On success out.texels is either the caller's memory or the padded copy, and the texture has its
// format and sides. On failure mError says why and those stay unchanged.
bool Texture::prepareImage(bool apiTextureExists, bool formatSupported, int format, int uploadedFormat,
                           unsigned width, unsigned height, const void* texels, unsigned size, Image& out) {
    out.texels = texels;
    out.size = size;
    // Comes first, so a second build can't overwrite mCharged and lose the first image's charge.
    if (apiTextureExists) {
        KIV_LOG_ERROR("Create texture handle fail, because its already exists!\n");
        mError = teInvalidState;
        return false;
    }
    if (format < 0 || format >= numFormats || width == 0 || height == 0 || width > kMaxTextureSide ||
        height > kMaxTextureSide) {
        mError = teInvalidParam;
        return false;
    }
    if (!formatSupported) {
        mError = teInvalidFormat;
        return false;
    }
    const uint32_t pw = nextPowerOfTwo(width), ph = nextPowerOfTwo(height);
    const bool compressed = isCompressed(format);
    // The texels must cover the image they claim, or the upload would read past them.
    if (!texels || uint64_t(size) < imageSize(format, width, height)) {
        mError = teInvalidParam;
        return false;
    }
    // Compressed texels are stored in blocks and can't be padded by the row copy below, so their
    // sides must already be powers of two.
    if (compressed && (pw != width || ph != height)) {
        mError = teSizeNotPowerOfTwo;
        return false;
    }
    // The upload's bytes, and the padded copy's beside them, are taken before either is made.
    const uint64_t uploaded = imageSize(uploadedFormat, pw, ph);
    // Comes to 0 for compressed formats below 8 bits, which does no harm: their sides are powers
    // of two by now, so there is no padded copy.
    const uint32_t bytes = uint32_t(getBitsPerPixel(format) / 8);
    // A 100 by 60 image in tfRGBA8888 grows to 128 by 64, so its copy takes 32768 bytes. Sides
    // that already fit need no copy and give 0.
    const uint64_t paddedSize = pw != width || ph != height ? uint64_t(pw) * ph * bytes : 0;
    // Both amounts are taken in one call, so a refusal leaves nothing charged that would have to
    // be returned.
    if (!ledger::take(ledger::Kept::textures, uploaded + paddedSize)) {
        ledger::reportRefusal(ledger::Kept::textures, "a texture", uploaded + paddedSize);
        mError = teNotEnoughMemory;
        return false;
    }
    // From here each amount has an owner that returns it in its destructor, the texture or the
    // Image, so the failed allocation below needs no clean-up of its own.
    mCharged = uploaded;
    out.charged = paddedSize;
    if (paddedSize) {
        uint8_t* copy = static_cast<uint8_t*>(kiv_malloc(uint32_t(paddedSize)));
        if (!copy) {
            mError = teNotEnoughMemory;
            return false;
        }
        // Leaves the added columns on the right and the added rows at the end zero.
        std::memset(copy, 0, paddedSize);
        const uint8_t* src = static_cast<const uint8_t*>(texels);
        // Rows are packed at the old width in the source and at the new width in the copy. With
        // 4-byte texels and 100 widened to 128, row 1 is read from byte 400 and written at byte
        // 512.
        for (uint32_t row = 0; row < height; ++row)
            std::memcpy(copy + uint64_t(row) * pw * bytes, src + uint64_t(row) * width * bytes,
                        size_t(width) * bytes);
        out.texels = copy;
        out.size = paddedSize;
        out.padded = copy;
    }
    // Set only after everything has passed, since a format other than numFormats marks a texture
    // that has an image. The sides kept are the rounded ones, so a 100 by 60 image reports 128 by
    // 64.
    mFormat = format;
    mWidth = pw;
    mHeight = ph;
    return true;
}
