/*
 * Turns an image file or a memory buffer into pixels held by a loader object, which is chosen by
 * file extension or by type. load looks for a scaled variant of the path, then reads the pixels
 * from the texture cache or has the loader decode the file, converts them to 16 bits if wanted and
 * stores them in the cache. Once a loader exists, failures are reported through its mError.
 * Destroyed loaders are reset and kept in an idle pool for reuse. init creates the lock that
 * guards this pool, so it comes first.
 */
#include "native/graphics/textureloader.h"

#include "native/core/app_state.h"
#include "native/core/critical_section.h"
#include "native/core/file.h"
#include "native/core/ledger.h"
#include "native/core/log.h"
#include "native/core/memory.h"
#include "native/core/seams.h"
#include "native/graphics/render/texture.h"
#include "native/graphics/textureloaders/dds_loader.h"
#include "native/graphics/textureloaders/jpg_loader.h"
#include "native/graphics/textureloaders/pixel_convert.h"
#include "native/graphics/textureloaders/png_loader.h"
#include "native/graphics/textureloaders/pvr_loader.h"
#include "native/graphics/textureloaders/webp_loader.h"
#include "native/tools/simple_array.h"
#include "native/tools/texture_cache.h"

#include <cstdio>
#include <cstring>

namespace {

using Lock = task::ScopedLock;

// Indexed by error code, so the order must match the codes and the last entry belongs to
// leUnknown.
const char* const kErrorTexts[] = {"OK",
                                   "File not found",
                                   "Error while opening file",
                                   "File has invalid format",
                                   "Invalid file data",
                                   "Not enough memory",
                                   "Size not power of two",
                                   "Size not square",
                                   "Unsupported for current configuration",
                                   "Unknown"};

struct Extension {
    const char* text;
    int type;
};
// Compared exactly, dot and case included: ".PNG" is not found.
const Extension kExtensions[] = {
    {".png", TextureLoader::ltPNG},   {".pvrtc", TextureLoader::ltPVR}, {".etc", TextureLoader::ltPVR},
    {".etc2", TextureLoader::ltPVR},  {".4444", TextureLoader::ltPVR},  {".atc", TextureLoader::ltATC},
    {".astc", TextureLoader::ltASTC}, {".jpg", TextureLoader::ltJPG},   {".jpeg", TextureLoader::ltJPG},
    {".webp", TextureLoader::ltWEBP}, {".dds", TextureLoader::ltDDS}};

// Idle loaders ready for reuse, guarded by gLoadersLock. They hold no pixels, because destroy
// resets a loader before it gets here.
constinit SimpleArray<TextureLoader*, kMaxIdleLoaders> gLoaders;
task::CriticalSection* gLoadersLock = nullptr;
bool gUse2x = false;
bool gUse05x = false;
bool gConvertTo16Bit = false;
seams::Slot<bool (*)(const char* path)> gConvertFilter(
    {"TextureLoader::setConvertFilter", seams::kNone, seams::kStart,
     "the performance manager fills it only at a memory level that loads textures in 16 bits"});
SimpleString<8> gTextureExtension(".png");

// The path with "marker" + extension in place of every extension text, when the variant file
// exists; the path stays as it was otherwise.
bool findVariant(SimpleString<kLoaderPathSize>& path, int storage, const char* marker) {
    SimpleString<16> withDot;
    withDot.format("%s.", marker);
    if (path.find(withDot.c_str(), 0) >= 0) return file::isExists(storage, path);
    const char* dot = std::strrchr(path.c_str(), '.');
    if (!dot) return false;
    SimpleString<16> extension(dot);
    SimpleString<32> replacement;
    replacement.format("%s%s", marker, extension.c_str());
    SimpleString<kLoaderPathSize> variant = path;
    if (!variant.replace(extension.c_str(), replacement.c_str())) return false;
    if (!file::isExists(storage, variant)) return false;
    // The caller's path changes only now that the variant is known to exist, so after a failure it
    // can be tried with the next marker.
    path = variant;
    return true;
}

bool shouldConvertTo16Bit(const char* path) {
    Lock lock(gLoadersLock);
    if (!gConvertTo16Bit) return false;
    // Without a filter every path is converted once the setting is on. The filter is called with
    // the lock held.
    return !gConvertFilter || gConvertFilter(path);
}

} // namespace

// Module

void TextureLoader::init() {
    // A repeated call keeps the existing lock.
    if (!gLoadersLock) gLoadersLock = task::createCriticalSection();
}

void TextureLoader::shutdown() {
    {
        // The inner block releases the lock before it is deleted below.
        Lock lock(gLoadersLock);
        for (TextureLoader* loader : gLoaders)
            delete loader;
        gLoaders.clear();
    }
    task::deleteCriticalSection(gLoadersLock);
    gLoadersLock = nullptr;
}

TextureLoader* TextureLoader::createLoader(int type) {
    // The assertion's value is tested as well, so a bad type ends in a null loader.
    if (!KIV_ASSERT(type >= 0 && type < numTypes)) return nullptr;
    {
        Lock lock(gLoadersLock);
        for (uint32_t i = 0; i < gLoaders.size(); ++i) {
            TextureLoader* loader = gLoaders[i];
            if (loader->getType() != type) continue;
            // An idle loader gets its reference back through retain. It leaves the pool under the
            // same lock, so two threads cannot be given the same one.
            loader->retain();
            gLoaders.remove(i, false);
            return loader;
        }
    }
    switch (type) {
    case ltPNG:
        return new PNGTextureLoader();
    case ltPVR:
        return new PVRTextureLoader();
    case ltJPG:
        return new JPGTextureLoader();
    case ltWEBP:
        return new WEBPTextureLoader();
    case ltDDS:
        return new DDSTextureLoader();
    default:
        KIV_LOG_ERROR("Couldn't create loader, unknown type ('%d')!\n", type);
        return nullptr;
    }
}

void TextureLoader::recycle(TextureLoader* loader) {
    Lock lock(gLoadersLock);
    if (!app::isRunning()) {
        delete loader;
        return;
    }
    // A loader pooled twice could be handed to two users at once.
    if (gLoaders.find(loader) >= 0) return;
    // A full pool makes room by deleting the loader at its front. The destructor only resets the
    // loader, so it does not come back here for the lock.
    if (!gLoaders.canAdd()) delete gLoaders.popFront();
    gLoaders.add(loader);
}

int TextureLoader::_getIdleLoaderCount() {
    Lock lock(gLoadersLock);
    return int(gLoaders.size());
}

int TextureLoader::getTypeByExtension(const char* extension) {
    if (!extension) return ltUnknown;
    for (const Extension& e : kExtensions)
        if (std::strcmp(extension, e.text) == 0) return e.type;
    return ltUnknown;
}

const char* TextureLoader::getErrorText(int code) {
    if (code < 0 || code > leUnknown) return "Unknown error code!";
    return kErrorTexts[code];
}

// Settings

const char* TextureLoader::getTextureExtension() {
    Lock lock(gLoadersLock);
    return gTextureExtension.c_str();
}

void TextureLoader::setTextureExtension(const char* extension) {
    Lock lock(gLoadersLock);
    gTextureExtension = extension ? extension : "";
}

bool TextureLoader::use2xTextures() {
    Lock lock(gLoadersLock);
    return gUse2x;
}

void TextureLoader::setUse2xTextures(bool use) {
    Lock lock(gLoadersLock);
    gUse2x = use;
}

bool TextureLoader::use05xTextures() {
    Lock lock(gLoadersLock);
    return gUse05x;
}

void TextureLoader::setUse05xTextures(bool use) {
    Lock lock(gLoadersLock);
    gUse05x = use;
}

void TextureLoader::setConvertTo16Bit(bool convert) {
    Lock lock(gLoadersLock);
    gConvertTo16Bit = convert;
}

void TextureLoader::setConvertFilter(bool (*filter)(const char* path)) {
    gConvertFilter = filter;
}

// Loading

TextureLoader* TextureLoader::load(const char* path, int storage) {
    // A null path or an unknown extension gives no loader, and the return below comes before the
    // path's length is measured.
    const char* dot = path ? std::strrchr(path, '.') : nullptr;
    TextureLoader* loader = createLoader(getTypeByExtension(dot));
    if (!loader || loader->mError != leOK) return loader;
    // reset leaves both scale flags alone, so a reused loader may still carry those of its
    // previous texture.
    loader->mMemoryMode = mmTake;
    loader->mIs2x = false;
    loader->mIs05x = false;
    // A longer path is refused, never cut to the name of another file.
    if (std::strlen(path) >= kLoaderPathSize) {
        KIV_LOG_ERROR("Texture path is too long: '%s'\n", path);
        loader->mError = leFileNotFound;
        return loader;
    }
    SimpleString<kLoaderPathSize> current(path);
    bool found = false;
    // The double-size variant is preferred, the half-size one is tried next, and the plain path is
    // used when neither is found.
    if (use2xTextures()) found = loader->mIs2x = findVariant(current, storage, "@2x");
    if (!found && use05xTextures()) found = loader->mIs05x = findVariant(current, storage, "@05x");
    if (!found && !file::isExists(storage, current)) {
        loader->mError = leFileNotFound;
        return loader;
    }
    loader->mStorage = storage;
    loader->mPath = current.c_str();
    if (texture_cache::isEnabled()) {
        if (loader->isCacheable() && texture_cache::isCached(storage, current)) {
            loader->loadFromCache();
            if (loader->mError == leOK) return loader;
            // A record that could not be used is dropped along with its buffer and its charge, and
            // the file is read instead.
            loader->reset();
        }
        loader->mError = leOK;
        // Needed again because reset leaves the mode at mmNone.
        loader->mMemoryMode = mmTake;
        loader->loadFromFile();
        // The pixels are stored after any 16-bit conversion, so a later cache hit returns them in
        // that format without converting. A failed load is not stored.
        if (loader->isCacheable() && loader->mError == leOK) loader->saveToCache();
    } else {
        loader->loadFromFile();
    }
    return loader;
}

TextureLoader* TextureLoader::loadFromFolder(const char* name, const char* folder, int storage) {
    if (!name || !folder) return nullptr;
    // A dot anywhere in the name counts as an extension; such a name is tried once, without
    // fallbacks.
    const bool hasExtension = std::strchr(name, '.') != nullptr;
    SimpleString<8> suffix(hasExtension ? "" : getTextureExtension());
    // The buffer is longer than the longest path load accepts. A name cut off by snprintf is
    // therefore still too long and is refused, not mistaken for another file.
    char path[kLoaderPathSize + 64];
    std::snprintf(path, sizeof(path), "%s/%s%s", folder, name, suffix.c_str());
    TextureLoader* loader = load(path, storage);
    if (hasExtension) return loader;
    for (const char* fallback : {".webp", ".png"}) {
        // Only a missing file leads to the next extension. A file that exists but cannot be
        // decoded ends the search, and its loader is returned with the error.
        if (!loader || loader->mError != leFileNotFound) break;
        // The failed loader is released before its pointer is overwritten by the next attempt.
        loader->release();
        std::snprintf(path, sizeof(path), "%s/%s%s", folder, name, fallback);
        loader = load(path, storage);
    }
    return loader;
}

TextureLoader* TextureLoader::loadFromMemory(const void* data, uint32_t size, int type, int memoryMode) {
    // A buffer handed over is freed on every refusal too.
    if (type < 0 || type >= numTypes) {
        freeInput(data, memoryMode);
        return nullptr;
    }
    TextureLoader* loader = createLoader(type);
    if (!loader || loader->mError != leOK) {
        freeInput(data, memoryMode);
        return loader;
    }
    // An empty buffer or an unknown mode is reported on the loader, unlike a bad type, for which
    // there is no loader to report on.
    if (!data || size == 0 || memoryMode < mmTake || memoryMode > mmNone) {
        freeInput(data, memoryMode);
        loader->mError = leInvalidData;
        return loader;
    }
    // Set before decoding, because the mode tells who owns the input buffer.
    loader->mMemoryMode = memoryMode;
    loader->readData(data, size);
    loader->convertTo16Bit();
    return loader;
}

// The largest texture with its mip chain fits the texture reader's cap.
static_assert(uint64_t(kMaxTextureSide) * kMaxTextureSide * 4 * 4 / 3 < file::kTextureCap,
              "the texture reader takes the largest texture");

void TextureLoader::loadFromFile() {
    uint32_t size = 0;
    void* data = file::readData(mStorage, mPath, file::Reader::Texture, &size);
    if (!data || size == 0) {
        // The reader may return a buffer of size 0, which still has to be freed.
        kiv_free(data);
        mError = leOpenError;
        return;
    }
    // The file's buffer is handed over with mmTake, so it is not freed here after decoding.
    mMemoryMode = mmTake;
    readData(data, size);
    convertTo16Bit();
}

void TextureLoader::loadFromCache() {
    uint32_t size = 0;
    void* record = texture_cache::load(mStorage, mPath, &size);
    if (!record || size == 0) {
        kiv_free(record);
        mError = leOpenError;
        return;
    }
    CachedImage image{};
    mError = readCachedImage(record, size, image);
    // The memory is charged before it is allocated. If the allocation then fails, the charge stays
    // on the loader until load calls reset.
    if (mError == leOK &&
        !chargePixels(image.size, image.format, unsigned(image.width), unsigned(image.height)))
        mError = leNotEnoughMemory;
    if (mError == leOK) {
        uint8_t* texels = allocateOwned(image.size);
        if (!texels) {
            mError = leNotEnoughMemory;
        } else {
            // The texels point into the record, so they are copied out before the record is freed
            // below.
            std::memcpy(texels, image.texels, image.size);
            mFormat = image.format;
            mWidth = image.width;
            mHeight = image.height;
            mData = texels;
            mDataSize = image.size;
            texture_cache::touch(mStorage, mPath);
        }
    }
    kiv_free(record);
}

void TextureLoader::saveToCache() {
    // Asked first, so that no memory is charged or copied for a record that could not be stored.
    if (!texture_cache::canStore()) return;
    // The record is a second copy of the pixels while it is written.
    const uint64_t bytes = uint64_t(mDataSize) + kCachedImageHeaderSize;
    // A refusal only skips the caching; the loaded texture stays usable.
    if (!ledger::take(ledger::Kept::textures, bytes)) {
        ledger::reportRefusal(ledger::Kept::textures, "a texture's cache record", bytes);
        return;
    }
    uint32_t size = 0;
    void* record = writeCachedImage(mFormat, mWidth, mHeight, mData, mDataSize, &size);
    if (record) texture_cache::store(mStorage, mPath, record, int(size));
    kiv_free(record);
    // Gives back exactly what was taken, whether or not a record was written.
    ledger::giveBack(ledger::Kept::textures, bytes);
}

void TextureLoader::convertTo16Bit() {
    // Does nothing after a failed decode, so callers need not check the error first.
    if (mError != leOK || !mData || !shouldConvertTo16Bit(mPath)) return;
    const uint64_t count = uint64_t(mWidth) * uint64_t(mHeight);
    // Converted in place: the texels must be the loader's own.
    if (!mOwnedMemory) return;
    // The size test makes sure that the data covers the whole first level before it is read at
    // four bytes per pixel.
    if (mFormat == Texture::tfRGBA8888 && count * 4 <= mDataSize) {
        convertRGBA8888ToRGBA4444(mData, uint32_t(mWidth), uint32_t(mHeight));
        mFormat = Texture::tfRGBA4444;
    } else if (mFormat == Texture::tfRGB888 && count * 3 <= mDataSize) {
        convertRGB888ToRGB565(mData, uint32_t(mWidth), uint32_t(mHeight));
        mFormat = Texture::tfRGB565;
    } else {
        return;
    }
    // Both target formats take two bytes per pixel: 256 x 256 in RGBA8888 goes from 262,144 bytes
    // to 131,072. The buffer itself is not reallocated and its charge stays as it was.
    mDataSize = uint32_t(count * 2);
}

// Object

TextureLoader::TextureLoader() : mFormat(Texture::numFormats) {}

TextureLoader::~TextureLoader() {
    reset();
}

// The reset comes first, so a pooled loader keeps neither pixels nor a charge.
void TextureLoader::destroy() {
    reset();
    recycle(this);
}

void TextureLoader::readData(const void*, uint32_t) {}

void TextureLoader::reset() {
    mError = leOK;
    mFormat = Texture::numFormats;
    mWidth = 0;
    mHeight = 0;
    mData = nullptr;
    mDataSize = 0;
    // The mode decides whether the buffer is freed, so it must not be cleared before this line.
    // Under mmNone the memory is not the loader's to free.
    if (mMemoryMode == mmTake || mMemoryMode == mmCopy) kiv_free(mOwnedMemory);
    mOwnedMemory = nullptr;
    mMemoryMode = mmNone;
    giveBackPixels();
}

// Only the pixels are charged, but the upload must fit beside them at this moment. If 4,194,304
// bytes of pixels needed as much again for the upload, 8,388,608 would have to be free. Charges
// add up in mCharged over several calls.
bool TextureLoader::chargePixels(uint64_t bytes, int format, unsigned width, unsigned height) {
    const uint64_t upload = Texture::uploadSize(format, width, height);
    if (ledger::fits(ledger::Kept::textures, bytes + upload) && ledger::take(ledger::Kept::textures, bytes)) {
        mCharged += bytes;
        return true;
    }
    ledger::reportRefusal(ledger::Kept::textures, "a texture's pixels and their upload", bytes + upload);
    mError = leNotEnoughMemory;
    return false;
}

void TextureLoader::giveBackPixels() {
    ledger::giveBack(ledger::Kept::textures, mCharged);
    // Zeroed so that a second call does not give the same bytes back twice.
    mCharged = 0;
}

uint8_t* TextureLoader::allocateOwned(uint64_t size) {
    if (size == 0 || size > UINT32_MAX) return nullptr;
    uint8_t* buffer = static_cast<uint8_t*>(kiv_malloc(uint32_t(size)));
    if (!buffer) return nullptr;
    // The old buffer goes only once the new one exists, so a failed allocation leaves it in place.
    // After this line nothing may still read from it.
    if (mMemoryMode == mmTake || mMemoryMode == mmCopy) kiv_free(mOwnedMemory);
    mOwnedMemory = buffer;
    // From now on reset frees the buffer, whatever the mode was before.
    mMemoryMode = mmTake;
    return buffer;
}

void TextureLoader::freeInput(const void* data, int entryMode) {
    // In the other modes the buffer remains the caller's.
    if (entryMode == mmTake) kiv_free(const_cast<void*>(data));
}

// Cache records

namespace {

int32_t readInt32(const uint8_t* p) {
    // The lowest byte comes first whatever the processor's own order: 00 02 00 00 reads as 512.
    // Widening to unsigned before the shift keeps a high top byte from overflowing a signed int.
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

void writeInt32(uint8_t* p, int32_t value) {
    const uint32_t v = uint32_t(value);
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

} // namespace

int readCachedImage(const void* record, uint32_t size, CachedImage& out) {
    // A record of just a header is refused too, and the subtraction below cannot wrap around.
    if (!record || size <= kCachedImageHeaderSize) return TextureLoader::leInvalidData;
    const uint8_t* p = static_cast<const uint8_t*>(record);
    out.format = readInt32(p);
    out.width = readInt32(p + 4);
    out.height = readInt32(p + 8);
    // Format and sides are checked before the image size is computed from them. The fields of out
    // are already overwritten here, so they mean something only when leOK is returned.
    if (out.format < 0 || out.format >= Texture::numFormats || Texture::isCompressed(out.format) ||
        out.width <= 0 || out.height <= 0 || out.width > int32_t(kMaxTextureSide) ||
        out.height > int32_t(kMaxTextureSide))
        return TextureLoader::leInvalidData;
    const uint64_t texels = Texture::imageSize(out.format, unsigned(out.width), unsigned(out.height));
    // A record with too few texels is refused; bytes beyond those needed are ignored.
    if (texels > size - kCachedImageHeaderSize) return TextureLoader::leInvalidData;
    // Points into the record without copying, so the record must outlive its use.
    out.texels = p + kCachedImageHeaderSize;
    out.size = uint32_t(texels);
    return TextureLoader::leOK;
}

void* writeCachedImage(int format, int width, int height, const void* texels, uint32_t texelsSize,
                       uint32_t* size) {
    // The sum is checked in 64 bits because the 32-bit total below could wrap around.
    if (!texels || uint64_t(texelsSize) + kCachedImageHeaderSize > UINT32_MAX) return nullptr;
    const uint32_t total = texelsSize + kCachedImageHeaderSize;
    uint8_t* record = static_cast<uint8_t*>(kiv_malloc(total));
    if (!record) return nullptr;
    // Format, width and height at offsets 0, 4 and 8 are what readCachedImage expects; change both
    // together.
    writeInt32(record, format);
    writeInt32(record + 4, width);
    writeInt32(record + 8, height);
    std::memcpy(record + kCachedImageHeaderSize, texels, texelsSize);
    if (size) *size = total;
    // The caller frees the record with kiv_free.
    return record;
}
