// The shader item of a sprite: a small reference-counted object that makes its program current
// with the parameters of one draw, and tells the renderer whether two sprites may share a batch.
#pragma once

#include "native/tools/ref_count.h"

#include <glm/mat4x4.hpp>

class Sprite;

class SpriteShaderInfo : public RefCount {
public:
    enum Kind : int {
        SSI_SPRITE_DEFAULT = 1,
        SSI_SPRITE_COLOR_MATRIX = 2,
        SSI_SPRITE_MESH = 3,
        SSI_SPRITE_BATCHING = 4,
        SSI_ENTITY_DEFAULT = 5,
    };

    void destroy() override { delete this; }
    // sprite is null when the renderer draws a batch of quads; vertices null for a bound mesh.
    virtual void apply(Sprite* sprite, const glm::mat4* projection, const void* vertices) = 0;
    virtual bool isEqual(const SpriteShaderInfo* other) const = 0;
    virtual int getUID() const = 0;

protected:
    ~SpriteShaderInfo() override = default;
};
