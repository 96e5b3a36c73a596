// Textures: reference-counted, named GPU textures in one registry sorted by name, created from a
// decoded image, a fill colour, raw texels or a rendered text. This base keeps the registry, the
// pixel-format table, the error codes and the per-frame use counters; the back end of the
// renderer's API (TextureES, TextureDX) makes the API texture. The registry is locked: the
// resource loader's worker creates textures while the main thread does.
//
// Every texture's bytes as uploaded (its padded level as the back end stores it) are charged to
// the memory ledger's textures share from before the upload for as long as it lives, through
// prepareImage, the one step every back end's upload passes; a make past the share is refused
// there with the ledger's one line (error teNotEnoughMemory). The factories ask hasRoomFor
// before any work of their own (a fill, a decode), as they ask the registry.
#pragma once

#include "native/tools/ref_count.h"
#include "native/tools/simple_string.h"

#include <glm/vec2.hpp>

#include <cstdint>

class TextureLoader;

namespace kiv_freetype {
struct TextRenderParams;
struct TextRenderResult;
} // namespace kiv_freetype

constexpr unsigned kMaxTextures = 2048;
constexpr unsigned kMaxTextureSide = 2048; // the back ends' limit, whatever the device's
constexpr uint32_t kTextRenderBufferSize = 524288;

class Texture : public RefCount {
public:
    enum Format : int32_t {
        tfRGBA8888 = 0,
        tfRGBA4444 = 1,
        tfRGB888 = 2,
        tfRGB565 = 3,
        tfPVRTC2 = 4,
        tfPVRTC4 = 5,
        tfETC1 = 6,
        tfETC2 = 7,
        tfCompressed8 = 8,
        tfCompressed9 = 9,
        tfCompressed10 = 10,
        tfDXT1 = 11,
        tfDXT1A = 12,
        tfDXT3 = 13,
        tfDXT5 = 14,
        numFormats = 15, // also "none"
    };

    enum Error : int32_t {
        teOK = 0,
        teInvalidParam = 1,
        teInvalidFormat = 2,
        teSizeNotPowerOfTwo = 3,
        teNotEnoughMemory = 4,
        teApiError = 5,
        teInvalidState = 6,
        teUnknown = 7,
    };

    // The back end's hooks, installed by init.
    struct Backend {
        Texture* (*create)(const char* name); // an unregistered texture object, or null
        void (*remove)(Texture* texture);     // deletes it
        int (*maxSize)();
    };

    // The font rasteriser Texture::renderText calls (kiv_freetype::renderText unless a test sets one).
    using TextRasteriser = bool (*)(const kiv_freetype::TextRenderParams& params, uint32_t* buffer,
                                    uint32_t capacity, kiv_freetype::TextRenderResult* result);
    static void _setTextRasteriser(TextRasteriser rasteriser); // null restores the default

    static void init(); // the hooks of the renderer's API, the lock and the text buffer
    static void shutdown();

    static Texture* createTexture(const char* name); // checked name; unregistered; null on failure
    static Texture* addTexture(Texture* texture);    // into the registry; null (released) on failure
    static void removeTexture(Texture* texture);     // out of the registry, then deleted
    // Registered textures with one reference for the caller; an empty or null name is generated.
    // A texture whose creation failed is still registered with its error.
    static Texture* createFromLoader(TextureLoader* loader, const char* name);
    static Texture* create(int format, unsigned width, unsigned height, uint32_t color, const char* name);
    static Texture* create(int format, unsigned width, unsigned height, const void* texels, unsigned size,
                           const char* name);
    static Texture* renderText(const kiv_freetype::TextRenderParams& params, int* outWidth, int* outHeight);

    // Whether the registry takes one more texture now; at its cap the cap's line, once each time it
    // fills. Asked before the work a texture needs (a decode, a render); the make checks again.
    static bool hasRoom();
    // Whether the registry takes one more texture and the textures' share the upload of a width x
    // height image of the format with cpuBytes of copies beside it; else one line (the registry's
    // or the ledger's). An image out of range is left to its make's error. Costs a count's read.
    static bool hasRoomFor(int format, unsigned width, unsigned height, uint64_t cpuBytes);
    // The bytes a width x height image of the format takes as uploaded: its sides padded to powers
    // of two; 0 for an unknown format or a side out of range.
    static uint64_t uploadSize(int format, unsigned width, unsigned height);
    static Texture* get(const char* name); // no reference added
    static int getTexturesCount();
    static int getNumTextures();            // without the lock, for callers that hold it
    static Texture* getByIndex(unsigned i); // name order, without the lock
    static void forEach(void (*func)(Texture* texture));
    static uint32_t getUsedMemory();
    static void _debugPrintAllTextures();
    static int getMaxTextureSize(); // 0 before init

    static int getBitsPerPixel(int format);
    static bool hasAlpha(int format);
    static bool isCompressed(int format);
    // Bytes of a width x height image of the format (blocks rounded up); 0 for an unknown format.
    static uint64_t imageSize(int format, unsigned width, unsigned height);
    static const char* getErrorText(int code);

    static void resetFrameStats();
    static int getFrameUseCount();

    void destroy() override;
    // Overwrites a rectangle with tight rows in the texture's format; false for a texture with an
    // error, a compressed format, a rectangle outside the texture or no texels.
    virtual bool writeTexels(unsigned x, unsigned y, unsigned width, unsigned height, const void* texels);
    virtual void bind(unsigned stage) = 0;
    virtual void unbind(unsigned stage) = 0;
    virtual void copyFromFramebuffer(glm::uvec2& dstXY, glm::uvec2& dstDXDY, const glm::uvec2& srcXY) = 0;
    ~Texture() override;
    virtual void createImpl(int format, unsigned width, unsigned height, const void* texels,
                            unsigned size) = 0;

    const char* getName() const { return mName.c_str(); }
    int getFormat() const { return mFormat; }
    unsigned getWidth() const { return mWidth; }
    unsigned getHeight() const { return mHeight; }
    int getError() const { return mError; }
    int getUseCount() const { return mUseCount; }
    int getBatchIndex() const { return mBatchIndex; }
    uint64_t getChargedBytes() const { return mCharged; } // of the textures' share
    void setError(int error) { mError = error; }
    void setBatchIndex(int index) { mBatchIndex = index; }
    void addUse(); // one use in this frame

protected:
    explicit Texture(const char* name);

    // The checks, the charge and the padding every back end's createImpl shares. Fails (error
    // set, false) when the API texture exists, the arguments are out of range, the back end has no
    // such format, a compressed image is not a power of two in size or the upload (the padded
    // image in uploadedFormat, the back end's format of it) would pass the textures' share; else
    // the upload is charged for the texture's life, the format and padded size are stored, and
    // texels and size name the padded copy (zero padding, charged while it lives) when one was
    // needed.
    struct Image {
        const void* texels = nullptr;
        uint64_t size = 0;
        void* padded = nullptr; // owned copy
        uint64_t charged = 0;   // the copy's bytes of the textures' share
        Image() = default;
        Image(const Image&) = delete;
        Image& operator=(const Image&) = delete;
        ~Image();
    };
    bool prepareImage(bool apiTextureExists, bool formatSupported, int format, int uploadedFormat,
                      unsigned width, unsigned height, const void* texels, unsigned size, Image& out);
    virtual bool writeTexelsImpl(unsigned x, unsigned y, unsigned width, unsigned height,
                                 const void* texels) = 0;

    SimpleString<128> mName;
    int32_t mFormat = numFormats;
    uint32_t mWidth = 0;
    uint32_t mHeight = 0;
    int32_t mError = teOK;
    int32_t mUseCount = 0;
    int32_t mBatchIndex = -1;
    uint64_t mCharged = 0; // the upload's bytes of the textures' share, given back by the destructor
};

// The next power of two not below the value (1 for 0 and 1).
uint32_t nextPowerOfTwo(uint32_t value);
