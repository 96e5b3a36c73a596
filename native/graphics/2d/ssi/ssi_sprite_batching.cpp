#include "native/graphics/2d/ssi/ssi_sprite_batching.h"

#include "native/graphics/2d/sprite.h"
#include "native/graphics/render/shader.h"

// Handles: projection, colour, sampler.
const ssi::ProgramSpec SSISpriteBatching::kProgram = {
    "sprite_batching",
    {"shaders/glsl/sprite.vs", "shaders/glsl/spriteColor.ps"},
    {"shaders/hlsl/sprite_vs.hlsl", "shaders/hlsl/spriteColor_ps.hlsl"},
    &gVertexP2T2C4,
    {"position", "texCoord", "color"},
    3,
    {"projMat", "u_color", "u_texture"},
};

void SSISpriteBatching::apply(Sprite* sprite, const glm::mat4* projection, const void* vertices) {
    if (!KIV_ASSERT(msState.shader)) return;
    if (ssi::bindProgram(msState.shader, vertices)) ssi::setSampler(msState, 2);
    if (!sprite) return;
    const glm::mat4 m = ssi::spriteMatrix(*sprite, *projection);
    const glm::vec4 color = sprite->getColor();
    msState.shader->setUniformParam(msState.handles[0], &m, uvtMat4, 1, false);
    msState.shader->setUniformParam(msState.handles[1], &color, uvtVec4, 1, true);
}
