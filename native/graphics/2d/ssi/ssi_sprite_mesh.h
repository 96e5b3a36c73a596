// The shader item of mesh sprites: the "meshSprite" program draws the sprite's bound mesh with a
// model-view-projection built from the sprite's placement, tinted by its colour. One shared
// instance; no two mesh sprites share a batch.
#pragma once

#include "native/graphics/2d/ssi/ssi_program.h"

class SSISpriteMesh : public ssi::SharedItem<SSISpriteMesh> {
public:
    static constexpr int kUID = SSI_SPRITE_MESH;
    static const ssi::ProgramDesc kProgram;

    void apply(Sprite* sprite, const glm::mat4* projection, const void* vertices) override;
    bool isEqual(const SpriteShaderInfo*) const override { return false; }
};
