/*
 * Runs the engine's single Render object: it starts and stops the graphics modules in fixed
 * orders, remembers the bound mesh, shader and textures, and keeps layer scales, clip rectangles
 * and two entity lists. Render::init creates the DirectX or OpenGL subclass and then starts the
 * modules; shutdown stops them and deletes the object. A frame sorts the sprites once and draws
 * them in two passes divided at the split layer. Several methods take mRenderLock and call others
 * that take it too, so the lock must let its own thread enter again.
 */
#include "native/graphics/render.h"

#include "native/core/critical_section.h"
#include "native/core/event.h"
#include "native/core/log.h"
#include "native/graphics/2d/ssi/ssi_entity_default.h"
#include "native/graphics/3d/anim/anim.h"
#include "native/graphics/3d/entity.h"
#include "native/graphics/3d/model.h"
#include "native/graphics/render/dx9/render_dx.h"
#include "native/graphics/render/es/render_es.h"
#include "native/graphics/2d/animsprite.h"
#include "native/graphics/2d/meshsprite.h"
#include "native/graphics/2d/profiler_display.h"
#include "native/graphics/2d/ssi/ssi_sprite_batching.h"
#include "native/graphics/2d/ssi/ssi_sprite_color_matrix.h"
#include "native/graphics/2d/ssi/ssi_sprite_default.h"
#include "native/graphics/2d/ssi/ssi_sprite_mesh.h"
#include "native/graphics/material.h"
#include "native/graphics/render/mesh.h"
#include "native/graphics/render/shader.h"
#include "native/graphics/render/texture.h"
#include "native/graphics/textureloader.h"
#include "native/tools/profiler.h"

#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>

namespace {

using Lock = task::ScopedLock;

Render* gInstance = nullptr;
// Both id counters only go up, so the id of a removed entry finds nothing instead of hitting a
// newer entry. As globals they also keep counting when Render is shut down and created again.
int32_t gNextClipRectId = 0;
int32_t gNextLayerScaleId = 0;

profiler::Node gSortNode("sortZLayers");
profiler::Node gVisibilityNodes[2] = {profiler::Node("updateSprVisibility1"),
                                      profiler::Node("updateSprVisibility2")};
profiler::Node gDrawSpritesNodes[2] = {profiler::Node("drawSprites1"), profiler::Node("drawSprites2")};
profiler::Node gDrawBatchesNodes[2] = {profiler::Node("drawBatches1"), profiler::Node("drawBatches2")};

// Gives the start table a plain void function to point to.
void initEntityShaders() {
    SSIEntityDefault::init();
}

// Graphics modules in start order; stop order below.
// The shader items' results are not checked: a sprite without its item is skipped when drawn.
void (*const kStartOrder[])() = {&Mesh::init,
                                 &Texture::init,
                                 &Shader::init,
                                 [] { SSISpriteDefault::init(); },
                                 [] { SSISpriteColorMatrix::init(); },
                                 [] { SSISpriteMesh::init(); },
                                 [] { SSISpriteBatching::init(); },
                                 &initEntityShaders,
                                 &Sprite::init,
                                 &AnimSprite::init,
                                 &MeshSprite::init,
                                 &Model::init,
                                 &Anim::init,
                                 &Entity::init,
                                 &profiler_display::install,
                                 &Material::init,
                                 &TextureLoader::init};
// Not the mirror image of the start order. Mesh, Texture and Shader start first and stop last,
// because the modules in between work with them; a Material, for one, holds Texture pointers. The
// profiler display has no entry, since shutdown uninstalls it before this table runs.
void (*const kStopOrder[])() = {&Entity::shutdown,
                                &Model::shutdown,
                                &Anim::shutdown,
                                &Sprite::shutdown,
                                &AnimSprite::shutdown,
                                &MeshSprite::shutdown,
                                &SSISpriteDefault::shutdown,
                                &SSISpriteColorMatrix::shutdown,
                                &SSISpriteMesh::shutdown,
                                &SSISpriteBatching::shutdown,
                                &SSIEntityDefault::shutdown,
                                &TextureLoader::shutdown,
                                &Material::shutdown,
                                &Mesh::shutdown,
                                &Texture::shutdown,
                                &Shader::shutdown};

// Linear search by id; -1 when no entry has it, so callers test the sign before they cast the
// index to unsigned.
template <class T> int32_t findId(const T& list, int id) {
    for (uint32_t i = 0; i < list.size(); ++i)
        if (list[i].id == id) return int32_t(i);
    return -1;
}

// Scales position and size alike, that is, about the origin: (10, 20, 100, 50) at 2 becomes (20,
// 40, 200, 100).
math::TRect scaled(const math::TRect& rect, float scale) {
    math::TRect out = rect;
    out.x *= scale;
    out.y *= scale;
    out.w *= scale;
    out.h *= scale;
    return out;
}

} // namespace

// Returns the source factor, then the destination factor. Screen, for example, gives src * (1 -
// dst) + dst, so 0.5 over 0.5 becomes 0.75; multiply gives src * dst. A kind without a case gets
// ordinary alpha blending.
BlendFactors blendFactors(int kind) {
    switch (kind) {
    case bmAdditive:
        return {bfSrcAlpha, bfOne};
    case bmMultiply:
        return {bfDstColor, bfZero};
    case bmScreen:
        return {bfInvDstColor, bfOne};
    case bmDstColorOne:
        return {bfDstColor, bfOne};
    case bmDstColorSrcAlpha:
        return {bfDstColor, bfSrcAlpha};
    case bmOpaque:
        return {bfOne, bfZero};
    default:
        return {bfSrcAlpha, bfInvSrcAlpha};
    }
}

// Camera2D

Camera2D::Camera2D() : mLock(task::createCriticalSection()) {}

Camera2D::~Camera2D() {
    task::deleteCriticalSection(mLock);
}

void Camera2D::setPosition(const glm::vec2& position) {
    Lock lock(mLock);
    mPosition = position;
}

// The result is in pixels: position and screen size are multiplied by the content scale first.
// Without a Render the matrix is the identity.
void Camera2D::getViewProjection(glm::mat4& out) const {
    Lock lock(mLock);
    Render* render = Render::getInstance();
    if (!render) {
        out = glm::mat4(1.0f);
        return;
    }
    const float scale = render->getContentScale();
    const glm::vec2 p = mPosition * scale;
    const glm::vec2 s = render->getScreenSize() * scale;
    // The centre is cut to a whole pixel so that sprites don't land between pixels as the camera
    // moves. renderSprites cuts its view position the same way, and the two must stay in step.
    const float x = std::trunc(p.x), y = std::trunc(p.y);
    // Bottom is the larger y, so y grows downwards. With position (100.3, 50), scale 2 and a
    // 1280x720 viewport, the centre is (200, 100), x runs from -440 to 840 and y from -260 at the
    // top to 460 at the bottom.
    out = glm::ortho(x - s.x / 2, x + s.x / 2, y + s.y / 2, y - s.y / 2, -1.0f, 1.0f);
}

// In unscaled units and without the cut to whole pixels, unlike getViewProjection. Without a
// Render the rectangle has no size and lies at the camera position.
math::TRect Camera2D::getViewRect() const {
    Lock lock(mLock);
    Render* render = Render::getInstance();
    const glm::vec2 size = render ? render->getScreenSize() : glm::vec2(0.0f);
    return math::TRect(mPosition - size * 0.5f, size);
}

bool Camera2D::isVisible(const glm::vec2& point) const {
    Lock lock(mLock);
    // Tested here because getViewRect would still return an empty rectangle at the camera
    // position.
    if (!Render::getInstance()) return false;
    return getViewRect().contains(point);
}

// Render: life cycle

Render::Render() = default;

Render::~Render() = default;

// Fails when an instance exists or the api value is unknown; in both cases no module has been
// started by this call.
bool Render::init(int api) {
    if (gInstance) {
        KIV_LOG_ERROR("Fail to initialize Render instance, because there it's already exist!\n");
        return false;
    }
    if (api == raDirectX9)
        gInstance = new RenderDX();
    else if (api == raOpenGL)
        gInstance = new RenderES();
    else {
        KIV_LOG_ERROR("Fail to initialize Render instance, because API value is invalid: '%d'!\n", api);
        return false;
    }
    // gInstance is already set here, so start functions can reach it through getInstance.
    // mRenderLock is created after them, in initInstance.
    for (void (*start)() : kStartOrder)
        start();
    return gInstance->initInstance();
}

void Render::shutdown() {
    if (!gInstance) return;
    profiler_display::uninstall(); // its sprites are the engine's own, not forgotten ones
    // Entities are removed while the modules are still running, as Entity::remove needs its module
    // and the lists. The instance itself goes last, so getInstance still answers during the stop
    // functions.
    gInstance->destroy();
    for (void (*stop)() : kStopOrder)
        stop();
    delete gInstance;
    gInstance = nullptr;
}

Render* Render::getInstance() {
    return gInstance;
}

bool Render::initInstance() {
    mRenderLock = task::createCriticalSection();
    return mRenderLock != nullptr;
}

// Counts sprites that are still alive but leaves them alone; entities still in a render list are
// counted and removed.
Render* Render::destroy() {
    int forgotten = 0;
    for (Sprite* sprite = Sprite::getRoot(); sprite; sprite = sprite->getNext())
        ++forgotten;
    if (forgotten > 0) KIV_LOG_INFO("num forgotten sprites on render::shutdown is %d", forgotten);
    uint32_t forgottenEntities = 0;
    // Takes the first entity each time because removal moves another one into its slot. The loop
    // ends only if Entity::remove also takes the entity out of its list and so lowers the count.
    for (EntityList& list : mEntityLists) {
        forgottenEntities += list.count;
        while (list.count > 0)
            Entity::remove(list.entities[0]);
    }
    if (forgottenEntities > 0)
        KIV_LOG_INFO("num forgotten entities on render::shutdown is %d", int(forgottenEntities));
    task::deleteCriticalSection(mRenderLock);
    mRenderLock = nullptr;
    return this;
}

void Render::beginFrame() {
    Lock lock(mRenderLock);
    checkError(__FILE__, __LINE__);
    // Sent with the lock held, as are the events of endFrame and setViewport.
    event::send(EVENT_FRAME_BEGIN, nullptr);
}

void Render::endFrame() {
    Lock lock(mRenderLock);
    checkError(__FILE__, __LINE__);
    // Clears the remembered bindings along with the device's, so that the next frame's first set
    // calls bind again. Only texture stage 0 is cleared.
    setShader(nullptr, nullptr);
    setMesh(nullptr);
    setTexture(nullptr, 0);
    checkError(__FILE__, __LINE__);
    event::send(EVENT_FRAME_END, nullptr);
}

// Takes pixels. A new size moves the 2D camera to the middle of the screen in unscaled units:
// 1280x720 at content scale 2 is a 640x360 screen, so the camera goes to (320, 180). The same size
// again neither moves the camera nor sends the event.
void Render::setViewport(int width, int height) {
    Lock lock(mRenderLock);
    if (width == mViewportWidth && height == mViewportHeight) return;
    mViewportWidth = width;
    mViewportHeight = height;
    mCamera2D.setPosition(getScreenSize() * 0.5f);
    event::send(EVENT_SCREEN_SIZE_CHANGED, nullptr);
}

// Render: state binding

bool Render::setMesh(Mesh* mesh) {
    // The comparison is by pointer, so meshes have to be bound through this method; one bound
    // elsewhere would make mCurrentMesh wrong and a needed bind would be skipped. The return value
    // tells whether the binding was touched.
    if (mesh == mCurrentMesh) return false;
    if (mesh)
        mesh->bind();
    else if (mCurrentMesh)
        mCurrentMesh->unbind();
    mCurrentMesh = mesh;
    return true;
}

bool Render::setTexture(Texture* texture, unsigned stage) {
    if (!KIV_ASSERT(stage < kMaxTextureStages)) return false;
    // A null texture passes this check even on an empty stage: nothing is unbound then, but the
    // filter values are still reset and the result is true.
    if (texture && texture == mCurrentTextures[stage]) return false;
    if (texture)
        texture->bind(stage);
    else if (mCurrentTextures[stage])
        mCurrentTextures[stage]->unbind(stage);
    mCurrentTextures[stage] = texture;
    mMinFilter = 2;
    mMagFilter = 2;
    return true;
}

bool Render::setShader(Shader* shader, const void* vertices) {
    if (shader == mCurrentShader && vertices == mCurrentShaderVertices) return false;
    if (shader)
        shader->bind(vertices);
    else if (mCurrentShader)
        mCurrentShader->unbind();
    mCurrentShader = shader;
    // Stored as null whatever was passed, so a call with vertices binds again even for the same
    // shader; only a repeat with null vertices is skipped.
    mCurrentShaderVertices = nullptr;
    return true;
}

// Render: screen, scale and cameras

glm::vec2 Render::getScreenSize() const {
    Lock lock(mRenderLock);
    return glm::vec2(float(mViewportWidth) / mContentScale, float(mViewportHeight) / mContentScale);
}

float Render::getContentScale() const {
    Lock lock(mRenderLock);
    return mContentScale;
}

void Render::setContentScale(float scale) {
    Lock lock(mRenderLock);
    if (!KIV_ASSERT(scale > 0)) return;
    // Clip rectangles are stored in pixels and must follow the scale: going from 1 to 2 doubles
    // each of them. Layer scales need no change, since getLayerScale multiplies by the content
    // scale when asked.
    const float factor = scale / mContentScale;
    for (ClipRect& clip : mClipRects)
        clip.rect = scaled(clip.rect, factor);
    mContentScale = scale;
}

Camera2D* Render::getCamera() const {
    Lock lock(mRenderLock);
    return const_cast<Camera2D*>(&mCamera2D);
}

Camera3D* Render::get3DCamera() const {
    Lock lock(mRenderLock);
    return const_cast<Camera3D*>(&mCamera3D);
}

glm::vec2 Render::getWorldOffset() const {
    Lock lock(mRenderLock);
    return mWorldOffset;
}

void Render::setWorldOffset(const glm::vec2& offset) {
    Lock lock(mRenderLock);
    mWorldOffset = offset * mContentScale;
}

// Render: layers

void Render::setLayerThresholds(int minLayer, int maxLayer) {
    mMinLayer = minLayer;
    mMaxLayer = maxLayer;
}

void Render::setSplitLayer(int layer) {
    Lock lock(mRenderLock);
    mSplitLayer = layer;
}

// Returns the new entry's id, or -1 when the list is full. The layer range includes both ends.
int Render::addLayerScale(int fromLayer, int toLayer, float scale) {
    Lock lock(mRenderLock);
    if (!mLayerScales.canAdd()) return -1;
    const int id = gNextLayerScaleId++;
    mLayerScales.add({id, fromLayer, toLayer, scale});
    return id;
}

bool Render::setLayerScale(int id, float scale) {
    Lock lock(mRenderLock);
    const int32_t index = findId(mLayerScales, id);
    if (index < 0) return false;
    mLayerScales[uint32_t(index)].scale = scale;
    return true;
}

void Render::removeLayerScale(int id) {
    Lock lock(mRenderLock);
    const int32_t index = findId(mLayerScales, id);
    if (index >= 0) mLayerScales.remove(uint32_t(index), false);
}

// Entries that overlap multiply. With content scale 2, layers 1 to 5 at 0.5 and layers 3 to 8 at
// 3, layer 4 gets 2 * 0.5 * 3 = 3 and layer 1 gets 1.
float Render::getLayerScale(int layer) const {
    float scale = mContentScale;
    for (const LayerScale& entry : mLayerScales)
        if (entry.fromLayer <= layer && layer <= entry.toLayer) scale *= entry.scale;
    return scale;
}

// The entry's own factor, without the content scale; 0 means that the id is unknown.
float Render::getLayerScaleById(int id) const {
    Lock lock(mRenderLock);
    const int32_t index = findId(mLayerScales, id);
    return index < 0 ? 0.0f : mLayerScales[uint32_t(index)].scale;
}

// Stores the scale that drawEntitiy applies to positions and sizes, so it has to be called before
// entities of another layer are drawn.
void Render::update3DLayerScale(int layer) {
    m3DLayerScale = getLayerScale(layer);
}

// Render: clip rectangles

int Render::addClipRect(int fromLayer, int toLayer, const math::TRect& rect, bool inScreenSpace) {
    Lock lock(mRenderLock);
    if (!mClipRects.canAdd()) return -1;
    const int id = gNextClipRectId++;
    // Callers pass unscaled units, but the list holds pixels; getClipRect therefore returns the
    // scaled rectangle.
    mClipRects.add({id, fromLayer, toLayer, scaled(rect, mContentScale), inScreenSpace});
    return id;
}

bool Render::updateClipRect(int id, const math::TRect& rect) {
    Lock lock(mRenderLock);
    const int32_t index = findId(mClipRects, id);
    if (index < 0) return false;
    mClipRects[uint32_t(index)].rect = scaled(rect, mContentScale);
    return true;
}

void Render::removeClipRect(int id) {
    Lock lock(mRenderLock);
    const int32_t index = findId(mClipRects, id);
    if (index >= 0) mClipRects.remove(uint32_t(index), false);
}

unsigned Render::getNumClipRects() const {
    Lock lock(mRenderLock);
    return mClipRects.size();
}

// Returns a copy, which later updates or removals do not change.
ClipRect Render::getClipRect(unsigned index) const {
    Lock lock(mRenderLock);
    return mClipRects.get(index);
}

// Render: entities

void Render::addEntity(Entity* entity, int list) {
    Lock lock(mRenderLock);
    // An entity already in the wanted list is left alone, which keeps duplicates out.
    if (!entity || (list != 0 && list != 1) || entity->getRenderList() == list) return;
    // An entity remembers just one list number, so it must leave its old list before it joins
    // another.
    if (entity->getRenderList() != kNoRenderList) removeEntity(entity);
    EntityList& target = mEntityLists[list];
    if (target.count >= kMaxListEntities) return;
    target.entities[target.count++] = entity;
    entity->setRenderList(list);
}

void Render::removeEntity(Entity* entity) {
    Lock lock(mRenderLock);
    if (!entity) return;
    const int list = entity->getRenderList();
    if (list != 0 && list != 1) return;
    EntityList& source = mEntityLists[list];
    for (uint32_t i = 0; i < source.count; ++i)
        if (source.entities[i] == entity) {
            // The last entity fills the gap, so the order is not kept: removing B from A, B, C, D
            // leaves A, D, C. Code that walks a list by index must allow for this when it removes
            // entities.
            source.entities[i] = source.entities[--source.count];
            entity->setRenderList(kNoRenderList);
            return;
        }
}

unsigned Render::getNumEntities(int list) const {
    Lock lock(mRenderLock);
    return list == 0 || list == 1 ? mEntityLists[list].count : 0;
}

Entity* Render::getEntity(int list, unsigned index) const {
    Lock lock(mRenderLock);
    if ((list != 0 && list != 1) || index >= mEntityLists[list].count) return nullptr;
    return mEntityLists[list].entities[index];
}

// Builds the model matrix as translation * rotation * scale, so an entity is scaled and turned
// about its own origin before it is moved.
void Render::drawEntitiy(Entity* entity, const glm::mat4& projection, const glm::mat4& view) {
    if (!entity) return;
    const glm::vec3 offset(mWorldOffset.x, mWorldOffset.y, 0.0f);
    glm::mat4 model = glm::translate(glm::mat4(1.0f), m3DLayerScale * (entity->getPosition() + offset));
    // Only the translation is mirrored, before rotation and scale are multiplied in, so the entity
    // changes place but is not itself flipped: a translation of (20, 40, 0) becomes (20, -40, 0).
    if (mCamera3D.isYInverted()) model[3][1] = -model[3][1];
    model = model * glm::mat4_cast(entity->getRotation());
    model = glm::scale(model, m3DLayerScale * entity->getScale());
    const glm::mat4 modelView = view * model;
    if (entity->isHidden()) return;
    // The shader must be applied before the render state and the mesh; if that fails, the entity
    // is logged and skipped.
    if (entity->applyShader(projection, modelView)) {
        entity->applyRenderState();
        entity->drawMesh();
    } else {
        KIV_LOG_ERROR("Entity( '%s' ) isn't draw!\n", entity->getName());
    }
    // Also runs after a failed applyShader, which may have left something bound.
    setShader(nullptr, nullptr);
    setMesh(nullptr);
    setTexture(nullptr, 0);
    checkError(__FILE__, __LINE__);
}

void Render::drawEntityChain(Entity* first, const glm::mat4& projection, const glm::mat4& view) {
    for (Entity* entity = first; entity; entity = entity->getNext())
        drawEntitiy(entity, projection, view);
    // Leaves depth test and culling off, the state in which renderSprites draws its sprites.
    setDepthTest(false, false);
    setCulling(false);
}

// Render: frame

bool Render::getPassLayers(int pass, int& fromLayer, int& toLayer) const {
    if (pass == 0) {
        fromLayer = mMinLayer;
        toLayer = std::min(mSplitLayer, mMaxLayer);
    } else {
        // The split layer may be INT_MAX: the second pass is then empty.
        fromLayer = mSplitLayer == INT_MAX ? INT_MAX : std::max(mMinLayer, mSplitLayer + 1);
        toLayer = mSplitLayer == INT_MAX ? INT_MIN : mMaxLayer;
    }
    return fromLayer <= toLayer;
}

void Render::renderSprites() {
    Lock lock(mRenderLock);
    const glm::vec2 position = mCamera2D.getPosition();
    // Cut to whole pixels exactly as in Camera2D::getViewProjection.
    const glm::vec2 view(std::trunc(position.x * mContentScale), std::trunc(position.y * mContentScale));
    mCamera3D.setPosition(glm::vec3(position.x, position.y, 0.0f));
    {
        profiler::ScopedNode scope(&gSortNode);
        // Sorted once, before either pass picks its layers.
        Sprite::sortLayers();
    }
    for (int pass = 0; pass < 2; ++pass) {
        int fromLayer = 0, toLayer = 0;
        // The result is not used: an empty pass still runs with fromLayer above toLayer, so the
        // functions below must accept such a range. Its counts are then written too, and none stay
        // from the frame before.
        getPassLayers(pass, fromLayer, toLayer);
        {
            profiler::ScopedNode scope(&gVisibilityNodes[pass]);
            // Visibility is brought up to date for this pass's layers and view before drawSprites
            // runs over the same range.
            updateSprVisibility(fromLayer, toLayer, view);
        }
        if (pass == 0) {
            setCulling(false);
            setDepthTest(false, true); // the depth of the last frame's entities goes
        }
        {
            profiler::ScopedNode scope(&gDrawSpritesNodes[pass]);
            mSpritePasses.lastSpriteCounts[pass] = drawSprites(fromLayer, toLayer, view);
        }
        {
            profiler::ScopedNode scope(&gDrawBatchesNodes[pass]);
            mSpritePasses.lastBatchCounts[pass] = drawBatches();
        }
        if (pass == 0) {
            setDepthTest(true, true);
            setCulling(true);
            setCulling(false);
            setDepthTest(false, false);
        }
    }
    setTexture(nullptr, 0);
}
