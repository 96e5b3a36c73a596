#include "native/graphics/2d/ssi/ssi_sprite_mesh.h"

#include "native/graphics/2d/sprite.h"
#include "native/graphics/render/shader.h"

// Handles: model-view-projection, colour, sampler.
const ssi::ProgramSpec SSISpriteMesh::kProgram = {
    "meshSprite",
    {"shaders/glsl/meshSprite.vs", "shaders/glsl/meshSprite.ps"},
    {"shaders/hlsl/meshSprite_vs.hlsl", "shaders/hlsl/meshSprite_ps.hlsl"},
    &gVertexP2T2,
    {"position", "texCoord", nullptr},
    2,
    {"mvp", "color", "texture"},
};

void SSISpriteMesh::apply(Sprite* sprite, const glm::mat4* projection, const void* vertices) {
    if (!KIV_ASSERT(msState.shader)) return;
    if (ssi::bindProgram(msState.shader, vertices)) ssi::setSampler(msState, 2);
    if (!sprite) return;
    const glm::mat4 m = ssi::spriteMatrix(*sprite, *projection);
    const glm::vec4 color = sprite->getColor();
    msState.shader->setUniformParam(msState.handles[0], &m, uvtMat4, 1, false);
    msState.shader->setUniformParam(msState.handles[1], &color, uvtVec4, 1, false);
}
