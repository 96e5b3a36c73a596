/*
 * Draws a sprite's mesh through the shared placed-mesh path, with the matrix and colour sent per
 * sprite; false selects the vertex stage for the colour.
 */
#include "native/graphics/2d/ssi/ssi_sprite_mesh.h"

#include "native/graphics/render/vertex_info.h"

// Handles: model-view-projection, colour, sampler.
const ssi::ProgramDesc SSISpriteMesh::kProgram = {
    "meshSprite",
    {"shaders/glsl/meshSprite.vs", "shaders/glsl/meshSprite.ps"},
    {"shaders/hlsl/meshSprite_vs.hlsl", "shaders/hlsl/meshSprite_ps.hlsl"},
    &gVertexP2T2,
    {"position", "texCoord", nullptr},
    2,
    {"mvp", "color", "texture"},
};

void SSISpriteMesh::apply(Sprite* sprite, const glm::mat4* projection, const void* vertices) {
    ssi::applyPlaced(msState, sprite, projection, vertices, false);
}
