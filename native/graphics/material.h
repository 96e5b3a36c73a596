// Materials: named rectangles of a texture (four texture coordinates and a drawing offset) in
// one registry sorted by name. They are made over a texture, from an image file, from a rendered
// text, by cloning, and from texture atlases (one texture plus a plist cutting it into frames).
// The registry is locked: the resource loader's worker creates materials too.
#pragma once

#include "native/tools/ref_count.h"
#include "native/tools/simple_string.h"

#include <cstdint>

class Texture;

constexpr unsigned kMaxMaterials = 24576;

// Engine event of a failed atlas load; data: a Material::AtlasError, valid during the call.
constexpr uint8_t EVENT_ATLAS_LOAD_ERROR = 121;

class Material : public RefCount {
public:
    enum AtlasErrorCode : uint32_t {
        aeTextureLoad = 0,    // text: the atlas name
        aeTextureCreate = 1,  // "%s, err:%d, sz:%dx%d"
        aeInfoLoad = 2,       // the plist path
        aeInfoFormat = 3,     // the atlas name
        aeNameTooLong = 4,    // the frame's key
        aeMaterialCreate = 5, // the material name
    };
    struct AtlasError {
        uint32_t code;
        SimpleString<128> text;
    };

    using MaterialHook = bool (*)(const char* name, const char* folder, int storage);
    using AtlasHook = bool (*)(const char* name, const char* folder, int storage, bool loading);

    static void init(); // the lock; no hooks
    static void shutdown();

    // Registered over the whole texture, one reference for the caller. A null name is generated,
    // an empty one stays empty. A name taken (or taken with ".png") returns the holder, without a
    // reference.
    static Material* create(Texture* texture, const char* name, Texture* texture2);
    // Loads the image and makes texture and material of that name; the caller gets one reference,
    // also on a material that already held the name (left as it was).
    static Material* create(const char* name, const char* folder, int storage);
    // Renders a text into a new material; null when the text is empty, longer than
    // kiv_freetype::kMaxTextCodePoints (logged) or cannot be rendered.
    static Material* createWithText(const void* text, bool isWide, int maxWidth, const char* fontName,
                                    int fontSize, uint32_t color, int extraValue, int maxHeight,
                                    bool alignCenter, bool extraFlag, bool useEllipsis);
    // Whether a material of the name can be made now, with a texture of its own when withTexture;
    // at a cap, that cap's one line (once each time it fills) and false. The makers ask before any
    // work (a decode, a render, a fill) and check again as they register; a caller that writes a
    // line of its own when a make fails asks first, so that a refusal at a cap is said once.
    static bool hasRoom(const char* name, bool withTexture);
    static Material* get(const char* name); // the name, or the name + ".png"; no reference added
    static void remove(Material* material); // out of the registry, then deleted
    static bool loadAtlas(const char* name, const char* folder, int storage);
    // Undoes one successful load; false, releasing nothing, when none is left to undo.
    static bool unloadAtlas(const char* name);
    static int getMaterialsCount();
    static void setMaterialHook(MaterialHook hook);
    static void setAtlasHook(AtlasHook hook);

    Material* clone(const char* newName); // one reference for the caller; null for a taken name

    void destroy() override;

    const char* getName() const { return mName.c_str(); }
    Texture* getTexture() const { return mTexture; }
    Texture* getTexture2() const { return mTexture2; }
    RefCount* getAttachment() const { return mAttachment; }
    bool isFromAtlas() const { return mFromAtlas; }
    unsigned getWidth() const; // pixels: the coordinates' span times the texture's size
    unsigned getHeight() const;
    float getTexCoordX1() const { return mTexCoordX1; }
    float getTexCoordY1() const { return mTexCoordY1; }
    float getTexCoordX2() const { return mTexCoordX2; }
    float getTexCoordY2() const { return mTexCoordY2; }
    float getTexOffsetX() const { return mTexOffsetX; }
    float getTexOffsetY() const { return mTexOffsetY; }
    void setTexCoordX1(float v) { mTexCoordX1 = v; }
    void setTexCoordY1(float v) { mTexCoordY1 = v; }
    void setTexCoordX2(float v) { mTexCoordX2 = v; }
    void setTexCoordY2(float v) { mTexCoordY2 = v; }
    void setTexOffsetX(float v) { mTexOffsetX = v; }
    void setTexOffsetY(float v) { mTexOffsetY = v; }
    void setAttachment(RefCount* attachment);

    // References that scripts took through their create functions and may give back.
    int getScriptRefs() const { return mScriptRefs; }
    void addScriptRef() { ++mScriptRefs; }
    bool takeScriptRef(); // false when scripts hold none

private:
    Material(const char* name, Texture* texture, Texture* texture2);
    ~Material() override;

    SimpleString<128> mName;
    Texture* mTexture;
    Texture* mTexture2;
    RefCount* mAttachment = nullptr;
    float mTexCoordX1 = 0.0f;
    float mTexCoordY1 = 0.0f;
    float mTexCoordX2 = 1.0f;
    float mTexCoordY2 = 1.0f;
    float mTexOffsetX = 0.0f;
    float mTexOffsetY = 0.0f;
    bool mFromAtlas = false;
    int32_t mScriptRefs = 0;
};
