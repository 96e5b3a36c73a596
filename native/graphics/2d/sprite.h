// Sprites: the engine's 2-D drawables, textured quads cut from a material with a position (the
// top-left corner), a size, an angle, a scale, an RGBA colour, a shader item, 16 flag bits and a
// layer. Every live sprite is a node of one global list, the draw order: sorted by layer once per
// frame (lazily: only sprites whose layer changed move), equal layers keep their list order.
// Sprites live on the main thread; the list lock guards only the read of the first node.
#pragma once

#include "native/tools/flag_set.h"

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <cstdint>

class Entity;
class Material;
class SpriteShaderInfo;

namespace static_batching {
struct SpriteInfo;
}

enum SpriteFlags : uint16_t {
    sfHidden = 1,
    sfNearestFiltering = 2,
    sfScreenSpace = 4, // the position is relative to the view's top-left corner
    sfAnimLoop = 8,
    sfAnimHoldLast = 16,
    sfAnimKeepSize = 32,
    sfFlipX = 64,
    sfFlipY = 128,
    sfAdditive = 256,
    sfNearestFilteringNoShake = 512, // nearest when enlarged, except while the screen shakes
    sfOnScreen = 0x8000,             // written by the renderer each frame
};

class Sprite : public FlagSet<uint16_t> {
public:
    // Null (assertion "material") for a null material.
    static Sprite* create(Material* material, int layer);
    static void remove(Sprite* sprite); // destroys it; null is ignored

    static void init(); // the list lock and static batching; once until shutdown, later calls are refused
    // Static batching and the list lock. Sprites still alive stay listed for their owners to
    // destroy, without their material and shader item, and unreachable from scripts.
    static void shutdown();
    static Sprite* getRoot();
    static Sprite* getTail() { return msTail; }
    static void sortLayers();            // places every sprite marked since the last sort
    static void sortLayerByY(int layer); // the run of that layer ordered by position y
    static int getNumObtained() { return msNumObtained; }
    static int getNumUnsorted() { return msNumUnsorted; }      // marked since the last sort
    static uint32_t getListVersion() { return msListVersion; } // changes with every link or unlink
    // Runs check(context) with the list's links masked, so that a leak check finds no sprite
    // reachable through the list alone. Nothing may touch the list meanwhile.
    static void runWithListHidden(void (*check)(void* context), void* context);

    Sprite(Material* material, int layer);
    virtual void destroy();
    virtual void setSBatchingEnabled(bool enable);
    virtual bool isMeshSprite() const { return false; }
    virtual ~Sprite();

    Sprite* getNext() const { return mNext; }
    Sprite* getPrev() const { return mPrev; }
    bool isValid() const { return mValid; }
    bool needsSort() const { return mNeedsSort; }

    const glm::vec2& getPosition() const { return mPosition; }
    void setPosition(const glm::vec2& position);
    void setPositionX(float x) { setPosition(glm::vec2(x, mPosition.y)); }
    void setPositionY(float y) { setPosition(glm::vec2(mPosition.x, y)); }
    glm::vec2 getCenterPosition() const { return mPosition + mSize * 0.5f; }
    void setCenterPosition(const glm::vec2& centre) { setPosition(centre - mSize * 0.5f); }
    const glm::vec2& getSize() const { return mSize; }
    void setSize(const glm::vec2& size);
    void setSizeX(float x) { setSize(glm::vec2(x, mSize.y)); }
    void setSizeY(float y) { setSize(glm::vec2(mSize.x, y)); }
    const glm::vec2& getScale() const { return mScale; }
    void setScale(const glm::vec2& scale);
    float getAngle() const { return mAngle; }
    void setAngle(float angle);
    float getAlpha() const { return mColor.a; }
    void setAlpha(float alpha);
    float getColorR() const { return mColor.r; }
    float getColorG() const { return mColor.g; }
    float getColorB() const { return mColor.b; }
    void setColorR(float value);
    void setColorG(float value);
    void setColorB(float value);
    const glm::vec4& getColor() const { return mColor; }
    uint32_t getColorARGB() const; // each channel clamped to 0..1, times 255, truncated
    void setColorARGB(uint32_t argb);
    void setColorRGBA(float r, float g, float b, float a); // a negative alpha keeps the current one
    int getLayer() const { return mLayer; }
    void setLayer(int layer);
    Material* getMaterial() const { return mMaterial; }
    // resize: take the material's size around the same centre.
    void setMaterial(Material* material, bool resize);
    SpriteShaderInfo* getShaderInfo() const { return mShaderInfo; }
    void setShaderInfo(SpriteShaderInfo* info);
    void addFlag(uint16_t bits);
    void removeFlag(uint16_t bits);
    void setFlag(uint16_t bits, bool on) { on ? addFlag(bits) : removeFlag(bits); }
    void setFlags(uint16_t mask);
    bool isVisible() const { return !hasFlag(sfHidden); }
    void setVisible(bool visible);
    bool isInSBatch() const { return mStaticBatchInfo != nullptr; }
    bool canBeSBatched() const;
    // A colour-matrix shader item for the sprite with that hue (radians), saturation, brightness.
    void adjustColor(float hue, float saturation, float brightness);
    // The native object that holds the sprite for a while (a game sprite, a tower): scripts may not
    // destroy an owned sprite. False, with the owner kept, when another owner holds it; null gives it up.
    bool setOwner(const void* owner);
    const void* getOwner() const { return mOwner; }
    bool isOwned() const { return mOwner != nullptr; }
    // A sprite a script made, or native code handed to scripts: the only kind a script may destroy
    // or give to an owner, and only while no owner holds it. Every other sprite is the engine's.
    void handToScripts() { mForScripts = true; }
    bool isForScripts() const { return mForScripts; }
    // The scripts that made it are gone while an owner held it: the owner destroys it when it
    // gives it up, even one that does not destroy its sprites otherwise.
    void leaveToOwner() { mLeftToOwner = true; }
    bool isLeftToOwner() const { return mLeftToOwner; }
    Entity* getAttachedEntities() const { return mAttachedEntities; }
    void setAttachedEntities(Entity* entities) { mAttachedEntities = entities; }
    static_batching::SpriteInfo* getStaticBatchInfo() const { return mStaticBatchInfo; }

protected:
    explicit Sprite(int layer); // without a material: size (0, 0), colour left to the class

private:
    void construct(int layer);
    void markIfVisible(bool changed); // marks the static batch when changed and visible
    // Stores the value; marks the static batch when it moved by 0.001 or more and shows.
    template <class T> void setTracked(T& slot, const T& value);
    void markStatic();
    void releaseResources(); // scripts' handles, shader item and material
    void unlink();
    void insertAfter(Sprite* target); // null: at the front

    Entity* mAttachedEntities = nullptr;
    const void* mOwner = nullptr;
    Material* mMaterial = nullptr;
    int32_t mLayer = 0;
    glm::vec2 mPosition{0.0f, 0.0f};
    glm::vec2 mSize{0.0f, 0.0f};
    float mAngle = 0.0f;
    glm::vec2 mScale{1.0f, 1.0f};
    glm::vec4 mColor{1.0f, 1.0f, 1.0f, 1.0f};
    SpriteShaderInfo* mShaderInfo = nullptr;
    static_batching::SpriteInfo* mStaticBatchInfo = nullptr;
    Sprite* mPrev = nullptr;
    Sprite* mNext = nullptr;
    bool mNeedsSort = true;
    bool mValid = false;
    bool mForScripts = false;
    bool mLeftToOwner = false;

    static Sprite* msRoot;
    static Sprite* msTail;
    static int32_t msNumObtained;
    static int32_t msNumUnsorted;
    static uint32_t msListVersion;
};
