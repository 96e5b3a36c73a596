/*
 * Draws a batch through the shared placed-mesh path, passing true so that the batch's colour is
 * set in the pixel stage; the vertices carry a colour of their own as well.
 */
#include "native/graphics/2d/ssi/ssi_sprite_batching.h"

#include "native/graphics/render/vertex_info.h"

// Handles: projection, colour, sampler.
const ssi::ProgramDesc SSISpriteBatching::kProgram = {
    "sprite_batching",
    {"shaders/glsl/sprite.vs", "shaders/glsl/spriteColor.ps"},
    {"shaders/hlsl/sprite_vs.hlsl", "shaders/hlsl/spriteColor_ps.hlsl"},
    &gVertexP2T2C4,
    {"position", "texCoord", "color"},
    3,
    {"projMat", "u_color", "u_texture"},
};

void SSISpriteBatching::apply(Sprite* sprite, const glm::mat4* projection, const void* vertices) {
    ssi::applyPlaced(msState, sprite, projection, vertices, true);
}
