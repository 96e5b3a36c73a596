// The shader item of a sprite: what binds the program and uniforms a sprite batch is drawn with.
// Reference-counted; kinds are told apart by getUID.
#pragma once

#include "native/tools/ref_count.h"

#include <glm/mat4x4.hpp>

class Sprite;

class SpriteShaderInfo : public RefCount {
public:
    enum UID : int {
        SSI_SPRITE_DEFAULT = 1,
        SSI_SPRITE_COLOR_MATRIX = 2,
        SSI_SPRITE_MESH = 3,
        SSI_SPRITE_BATCHING = 4,
        SSI_ENTITY_DEFAULT = 5,
    };

    virtual void apply(Sprite* sprite, const glm::mat4* projection, const void* vertices) = 0;
    virtual bool isEqual(const SpriteShaderInfo* other) const = 0;
    virtual int getUID() const = 0;
};
