/*
 * Builds and frees sprites that hold a mesh and a texture in place of a material; the constructor
 * takes a reference on both and the destructor gives them back.
 */
#include "native/graphics/2d/meshsprite.h"

#include "native/graphics/render/mesh.h"
#include "native/graphics/render/texture.h"

MeshSprite* MeshSprite::create(Mesh* mesh, Texture* texture, int layer, const glm::vec2& size) {
    return new MeshSprite(mesh, texture, layer, size);
}

void MeshSprite::remove(MeshSprite* sprite) {
    delete sprite;
}

MeshSprite::MeshSprite(Mesh* mesh, Texture* texture, int layer, const glm::vec2& size)
    : Sprite(layer), mMesh(mesh), mTexture(texture) {
    // Either pointer may be null. Without a texture the renderer's walk finds the sprite not
    // visible; without a mesh its batch is passed over when drawn.
    if (mMesh) mMesh->retain();
    if (mTexture) mTexture->retain();
    setSize(size);
    setColorRGBA(1.0f, 1.0f, 1.0f, 1.0f);
}

MeshSprite::~MeshSprite() {
    safeRelease(mMesh);
    safeRelease(mTexture);
}

void MeshSprite::destroy() {
    remove(this);
}

void MeshSprite::setSBatchingEnabled(bool) {
    KIV_ASSERT_MSG(false, "!\"Not available!\"");
}

void MeshSprite::setMaterial(Material*, bool) {
    KIV_ASSERT_MSG(false, "!\"Not available!\"");
}

void MeshSprite::setMaterial(const char*, bool) {
    KIV_ASSERT_MSG(false, "!\"Not available!\"");
}
