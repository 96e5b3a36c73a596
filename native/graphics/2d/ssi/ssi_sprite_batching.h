// The shader item of static sprite batches: the "sprite_batching" program draws a batch's mesh
// placed by its mesh sprite and tinted by the mesh sprite's colour. Shared by every batch.
#pragma once

#include "native/graphics/2d/ssi/ssi_program.h"

class SSISpriteBatching : public ssi::SharedItem<SSISpriteBatching> {
public:
    static constexpr int kUID = SSI_SPRITE_BATCHING;
    static const ssi::ProgramDesc kProgram;

    void apply(Sprite* sprite, const glm::mat4* projection, const void* vertices) override;
};
