// Mesh sprites: sprites whose picture is a 2-D mesh in sprite-local units, drawn alone through
// their shader item with the sprite's placement. The size serves only the renderer's visibility
// and batch bounds.
#pragma once

#include "native/graphics/2d/sprite.h"

class Mesh;
class Texture;

class MeshSprite : public Sprite {
public:
    // Retains mesh and texture; colour (1, 1, 1, 1); the default shader item until the creator sets one.
    static MeshSprite* create(Mesh* mesh, Texture* texture, int layer, const glm::vec2& size);
    static void remove(MeshSprite* sprite); // null is ignored
    static void init() {}
    static void shutdown() {}

    void destroy() override;
    void setSBatchingEnabled(bool enable) override; // not available
    bool isMeshSprite() const override { return true; }
    ~MeshSprite() override;

    void setMaterial(Material* material, bool resize); // not available
    void setMaterial(const char* name, bool resize);   // not available
    Mesh* getMesh() const { return mMesh; }
    Texture* getTexture() const { return mTexture; }

private:
    MeshSprite(Mesh* mesh, Texture* texture, int layer, const glm::vec2& size);

    Mesh* mMesh;
    Texture* mTexture;
};
