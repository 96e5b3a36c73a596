// Texture loading: turns an image file, or an image in memory, into texels for Texture. The loader
// class is chosen by the file's extension; files are looked up with the platform's preferred
// extension and the ".webp" and ".png" fallbacks, and optionally as "@2x" or "@05x" variants.
// Idle loaders are pooled; decoded WebP images go to the texture cache. A loader's own copy of the
// pixels is charged to the memory ledger's textures share, from its header on, while it lives. Loading runs
// on the main thread and on the resource loader's worker: the pool and the settings are locked, a loader
// itself is used by one thread from its creation to its release.
#pragma once

#include "native/tools/ref_count.h"
#include "native/tools/simple_string.h"

#include <cstdint>

constexpr unsigned kMaxIdleLoaders = 8;
constexpr unsigned kLoaderPathSize = 256; // the longest path a load takes is one less

class TextureLoader : public RefCount {
public:
    enum Type : int32_t {
        ltPNG = 0,
        ltPVR = 1,
        ltATC = 2,
        ltASTC = 3,
        ltJPG = 4,
        ltWEBP = 5,
        ltDDS = 6,
        ltUnknown = 7,
        numTypes = 8,
    };

    // Who owns the bytes handed to readData, and the loader's own buffer.
    enum MemoryMode : int32_t {
        mmTake = 0, // the loader takes the buffer (or one it allocates) and frees it
        mmCopy = 1, // the loader copies what it keeps; the caller keeps its buffer
        mmNone = 2, // the loader owns nothing and may point into the caller's buffer
    };

    enum Error : int32_t {
        leOK = 0,
        leFileNotFound = 1,
        leOpenError = 2,
        leInvalidFormat = 3,
        leInvalidData = 4,
        leNotEnoughMemory = 5,
        leSizeNotPowerOfTwo = 6,
        leSizeNotSquare = 7,
        leUnsupported = 8,
        leUnknown = 9,
    };

    static void init(); // makes the lock; the settings keep their values
    static void shutdown();

    // A reset loader with one reference, from the pool or new; null for a type without a class.
    static TextureLoader* createLoader(int type);
    static int getTypeByExtension(const char* extension); // the text from the last "." on
    // Each returns a loader with one reference even when its error is set; null only without a
    // loader class for the type.
    static TextureLoader* load(const char* path, int storage);
    static TextureLoader* loadFromFolder(const char* name, const char* folder, int storage);
    static TextureLoader* loadFromMemory(const void* data, uint32_t size, int type, int memoryMode);
    static const char* getErrorText(int code);

    static const char* getTextureExtension();
    static void setTextureExtension(const char* extension);
    static bool use2xTextures();
    static void setUse2xTextures(bool use);
    static bool use05xTextures();
    static void setUse05xTextures(bool use);
    static void setConvertTo16Bit(bool convert);
    static void setConvertFilter(bool (*filter)(const char* path));
    static int _getIdleLoaderCount(); // tests

    void destroy() override; // reset, then back to the pool
    virtual int getType() const { return ltUnknown; }
    ~TextureLoader() override;
    // Fills the record from the bytes in the current memory mode, or sets the error.
    virtual void readData(const void* data, uint32_t size);
    virtual bool isCacheable() const { return false; }

    int getError() const { return mError; }
    void setError(int error) { mError = error; }
    int getFormat() const { return mFormat; }
    int getWidth() const { return mWidth; }
    int getHeight() const { return mHeight; }
    uint8_t* getData() const { return mData; }
    uint32_t getDataSize() const { return mDataSize; }
    bool is2x() const { return mIs2x; }
    bool is05x() const { return mIs05x; }
    int getMemoryMode() const { return mMemoryMode; }
    const char* getPath() const { return mPath.c_str(); }

    void reset(); // the record emptied, the owned buffer freed in modes mmTake and mmCopy

    // For the decoders, once the header gave the image and before its pixels are made: takes
    // bytes of the textures' share for the loader's own copy of them, with room beside them for
    // the image's upload; false (error leNotEnoughMemory, the ledger's one line) when they would
    // pass it. Held while the loader keeps the copy: given back by reset and giveBackPixels.
    bool chargePixels(uint64_t bytes, int format, unsigned width, unsigned height);
    void giveBackPixels();
    uint64_t getChargedBytes() const { return mCharged; }

protected:
    TextureLoader();

    // For the decoders: a buffer the loader owns from now on (mode mmTake); null when the size
    // does not fit or the allocation failed.
    uint8_t* allocateOwned(uint64_t size);
    // Frees the input when it was handed over in mode mmTake.
    static void freeInput(const void* data, int entryMode);

    int32_t mFormat;
    int32_t mWidth = 0;
    int32_t mHeight = 0;
    bool mIs2x = false;
    bool mIs05x = false;
    uint8_t* mData = nullptr;
    uint32_t mDataSize = 0;
    int32_t mMemoryMode = mmNone;
    void* mOwnedMemory = nullptr;
    int32_t mError = leOK;
    int32_t mStorage = 7;
    uint64_t mCharged = 0; // bytes of the textures' share for the owned copy
    SimpleString<512> mPath;

private:
    static void recycle(TextureLoader* loader);
    void loadFromFile();
    void loadFromCache();
    void saveToCache();
    void convertTo16Bit();
};

// The texture-cache record of a decoded image: format, width and height as 32-bit little-endian
// values, then the texels.
struct CachedImage {
    int32_t format;
    int32_t width;
    int32_t height;
    const uint8_t* texels; // inside the record
    uint32_t size;         // bytes of the texels
};
constexpr uint32_t kCachedImageHeaderSize = 12;
// leOK, or leInvalidData for a record that is too short, has a format other than the four
// uncompressed ones, a side not above 0 or larger than a texture, or too few texel bytes.
int readCachedImage(const void* record, uint32_t size, CachedImage& out);
// The record's bytes from kiv_malloc, or null; *size receives their count.
void* writeCachedImage(int format, int width, int height, const void* texels, uint32_t texelsSize,
                       uint32_t* size);
