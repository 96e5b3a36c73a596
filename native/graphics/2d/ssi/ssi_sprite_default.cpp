/*
 * Draws sprites whose placement is already in their vertices, so only a change of program requires
 * uniforms to be set.
 */
#include "native/graphics/2d/ssi/ssi_sprite_default.h"

#include "native/graphics/render/shader.h"

// Handles: projection, (unused), sampler.
const ssi::ProgramDesc SSISpriteDefault::kProgram = {
    "sprite",
    {"shaders/glsl/sprite.vs", "shaders/glsl/sprite.ps"},
    {"shaders/hlsl/sprite_vs.hlsl", "shaders/hlsl/sprite_ps.hlsl"},
    &gVertexP2T2C4,
    {"position", "texCoord", "color"},
    3,
    {"projMat", nullptr, "texture"},
};

void SSISpriteDefault::apply(Sprite*, const glm::mat4* projection, const void* vertices) {
    if (!KIV_ASSERT(msState.shader)) return;
    // Binding still passes on the new vertices; while the program stays current, the projection
    // and sampler remain as last set.
    if (!ssi::bindProgram(msState.shader, vertices)) return;
    msState.shader->setUniformParam(msState.handles[0], projection, uvtMat4, 1, false);
    ssi::setSampler(msState, 2);
}
