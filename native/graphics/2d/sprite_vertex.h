// The vertex of sprite quads and batches (the layout gVertexP2T2C4), and the quad of one sprite.
#pragma once

#include <glm/vec2.hpp>

class Sprite;

struct SpriteVertex {
    float x, y; // pixels
    float u, v;
    float r, g, b, a;
};
static_assert(sizeof(SpriteVertex) == 32);

// The sprite's four corners (top-left, top-right, bottom-left, bottom-right of the unrotated
// sprite): half size around the origin, plus the material offset (negated on flipped axes), times
// the scale, rotated by the angle, moved to centre and multiplied by scale; texture coordinates
// swapped on flipped axes; the sprite's colour. The sprite must have a material.
void buildSpriteQuad(const Sprite& sprite, const glm::vec2& centre, float scale, SpriteVertex out[4]);
// The same, with the extremes of the four corners. An unrotated sprite takes no trigonometry.
void buildSpriteQuad(const Sprite& sprite, const glm::vec2& centre, float scale, SpriteVertex out[4],
                     glm::vec2& boundsMin, glm::vec2& boundsMax);
