// The renderer: one process-wide object made for one graphics API. It owns the shared render
// state and its caches, the viewport and the content scale (logical units times the scale give
// pixels, pixel y grows downwards), the 2-D and 3-D cameras and the registries that shape sprite
// drawing (layer thresholds, layer scales, clip rectangles, the split layer). The back ends
// implement the API work; this base holds the state and the logic.
#pragma once

#include "native/graphics/2d/sprite_batch.h"
#include "native/graphics/camera.h"
#include "native/math/rect.h"
#include "native/tools/simple_array.h"

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>

#include <climits>
#include <cstdint>

class Entity;
class Mesh;
class Shader;
class Texture;

namespace task {
struct CriticalSection;
}

// Engine events of the renderer (no data).
constexpr uint8_t EVENT_FRAME_BEGIN = 10;
constexpr uint8_t EVENT_FRAME_END = 11;
constexpr uint8_t EVENT_SCREEN_SIZE_CHANGED = 20;
constexpr uint8_t EVENT_DEBUG_DRAW_2D = 21;
constexpr uint8_t EVENT_DEBUG_DRAW_3D = 22;

enum RenderAPI : int32_t { raOpenGL = 0, raDirectX9 = 2 };

enum BlendMode : int32_t {
    bmAlpha = 0,
    bmAdditive = 1,
    bmMultiply = 2,
    bmScreen = 3,
    bmDstColorOne = 4,
    bmDstColorSrcAlpha = 5,
    bmOpaque = 6,
    numBlendModes = 7,
};

constexpr int kMaxClipRects = 30;
constexpr unsigned kMaxTextureStages = 8;
constexpr int kMaxLayerScales = 8;
constexpr unsigned kMaxListEntities = 256;

struct ClipRect {
    int32_t id;
    int32_t fromLayer;
    int32_t toLayer;
    math::TRect rect{glm::vec2(0.0f), glm::vec2(0.0f)}; // pixels
    bool inScreenSpace;
};

struct LayerScale {
    int32_t id;
    int32_t fromLayer;
    int32_t toLayer;
    float scale;
};

// One of the renderer's two entity lists; an entity records the index of the list holding it.
struct EntityList {
    Entity* entities[kMaxListEntities];
    uint32_t count;
};

// The 2-D view camera: the centre of the view in logical units.
class Camera2D {
public:
    Camera2D();
    ~Camera2D();
    Camera2D(const Camera2D&) = delete;
    Camera2D& operator=(const Camera2D&) = delete;

    const glm::vec2& getPosition() const { return mPosition; } // no lock
    void setPosition(const glm::vec2& position);
    void getViewProjection(glm::mat4& out) const; // pixels, y down; identity without a renderer
    math::TRect getViewRect() const;              // logical units
    bool isVisible(const glm::vec2& point) const;

private:
    glm::vec2 mPosition{0.0f, 0.0f};
    task::CriticalSection* mLock;
};

class Render {
public:
    static bool init(int api); // false with a live renderer or an API other than 0 and 2
    static void shutdown();
    static Render* getInstance();

    virtual bool initInstance();
    virtual int getAPI() const = 0;
    virtual void beginFrame();
    virtual void endFrame();
    virtual void setViewport(int width, int height);
    virtual void setTextureFilter(int minFilter, int magFilter) = 0; // 1 nearest, other linear
    virtual ~Render();
    virtual Render* destroy();
    virtual void setBlendMode(int kind) = 0;
    virtual void setBlendFunc(int src, int dst) = 0;
    virtual void setDepthTest(bool enable, bool clear) = 0;
    virtual void setDepthWrite(bool enable) = 0;
    virtual void setCulling(bool enable) = 0;
    virtual bool checkError(const char* file, int line) = 0; // true when the API reports none

    // State binding; false when the request changes nothing.
    bool setMesh(Mesh* mesh);
    bool setShader(Shader* shader, const void* vertices);
    // Binds the texture to the stage (0..7); null unbinds the one there. The filters are applied
    // again afterwards.
    bool setTexture(Texture* texture, unsigned stage);
    Texture* getTexture(unsigned stage) const {
        return stage < kMaxTextureStages ? mCurrentTextures[stage] : nullptr;
    }
    Shader* getShader() const { return mCurrentShader; }
    Mesh* getMesh() const { return mCurrentMesh; }

    glm::vec2 getScreenSize() const; // logical units
    float getContentScale() const;
    void setContentScale(float scale); // asserts "scale > 0"; clip rectangles follow
    Camera2D* getCamera() const;
    Camera3D* get3DCamera() const;
    glm::vec2 getWorldOffset() const;
    void setWorldOffset(const glm::vec2& offset); // logical units, stored in pixels
    // The screen shaker's offset: the world offset.
    void setShakeOffset(const glm::vec2& offset) { setWorldOffset(offset); }
    glm::vec2 getShakeOffset() const { return getWorldOffset(); }
    bool isShaking() const { return mShaking; }
    void setShaking(bool shaking) { mShaking = shaking; }

    void setLayerThresholds(int minLayer, int maxLayer);
    int getMinLayer() const { return mMinLayer; }
    int getMaxLayer() const { return mMaxLayer; }
    void setSplitLayer(int layer);
    int addLayerScale(int fromLayer, int toLayer, float scale); // id, -1 when full
    bool setLayerScale(int id, float scale);
    void removeLayerScale(int id);
    float getLayerScale(int layer) const;  // content scale times every matching entry
    float getLayerScaleById(int id) const; // 0 when none
    void update3DLayerScale(int layer);
    float get3DLayerScale() const { return m3DLayerScale; }

    int addClipRect(int fromLayer, int toLayer, const math::TRect& rect, bool inScreenSpace); // -1 when full
    bool updateClipRect(int id, const math::TRect& rect);
    void removeClipRect(int id);
    unsigned getNumClipRects() const;
    ClipRect getClipRect(unsigned index) const;

    // Entity lists 0 and 1. An entity in the other list moves; a full list leaves it in none.
    void addEntity(Entity* entity, int list);
    void removeEntity(Entity* entity);
    unsigned getNumEntities(int list) const;
    Entity* getEntity(int list, unsigned index) const; // null past the list
    // Draws one entity with its shader material, unless hidden; state is reset afterwards.
    void drawEntitiy(Entity* entity, const glm::mat4& projection, const glm::mat4& view);
    // The entities a sprite carries: the chain from first, then the 2-D depth and culling state.
    void drawEntityChain(Entity* first, const glm::mat4& projection, const glm::mat4& view);

    // The layer range of sprite pass 0 or 1; false when the pass covers no layer.
    bool getPassLayers(int pass, int& fromLayer, int& toLayer) const;
    void renderSprites();

    // The sprite passes over one layer range: visible sprites to quads, quads to batches, batches
    // drawn. view: the pixel position of the view centre.
    void updateSprVisibility(int fromLayer, int toLayer, const glm::vec2& view);
    int drawSprites(int fromLayer, int toLayer, const glm::vec2& view); // quads assigned
    int drawBatches();                                                  // batches drawn
    bool clipQuad(SpriteQuad& quad, int layer, const glm::vec2& view);  // false: nothing left
    const SpritePassStorage& getSpritePasses() const { return mSpritePasses; }

protected:
    Render();

    task::CriticalSection* mRenderLock = nullptr;
    int32_t mViewportWidth = 0;
    int32_t mViewportHeight = 0;
    Camera3D mCamera3D;
    Camera2D mCamera2D;
    float mContentScale = 1.0f;
    glm::vec2 mWorldOffset{0.0f, 0.0f};
    int32_t mMinLayer = INT_MIN;
    int32_t mMaxLayer = INT_MAX;
    bool mShaking = false;
    int32_t mSplitLayer = 0;
    Mesh* mCurrentMesh = nullptr;
    Texture* mCurrentTextures[kMaxTextureStages] = {};
    Shader* mCurrentShader = nullptr;
    const void* mCurrentShaderVertices = nullptr;
    int32_t mMinFilter = 2; // 2: nothing applied
    int32_t mMagFilter = 2;
    int32_t mBlendMode = numBlendModes;
    int32_t mBlendSrc = -1;
    int32_t mBlendDst = -1;
    bool mDepthTest = true;
    bool mDepthWrite = true;
    SimpleArray<ClipRect, kMaxClipRects> mClipRects;
    SimpleArray<LayerScale, kMaxLayerScales> mLayerScales;
    float m3DLayerScale = 0.0f;
    SpritePassStorage mSpritePasses;
    EntityList mEntityLists[2] = {};
};

// The factor pair of a blend kind; any other kind takes the alpha pair. Factors index the table
// the back end gives: {ZERO, ONE, SRC_ALPHA, ONE_MINUS_SRC_ALPHA, DST_COLOR, ONE_MINUS_DST_COLOR}.
struct BlendFactors {
    int src;
    int dst;
};
enum BlendFactor : int32_t {
    bfZero,
    bfOne,
    bfSrcAlpha,
    bfInvSrcAlpha,
    bfDstColor,
    bfInvDstColor,
    numBlendFactors
};
BlendFactors blendFactors(int kind);
