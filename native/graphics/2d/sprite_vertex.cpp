/*
 * Turns a sprite's size, material offset, scale, angle and colour into four coloured, textured
 * corners and their bounds. Flips are settled first, by swapping texture coordinates, so both the
 * unrotated and the rotated path work from the same values.
 */
#include "native/graphics/2d/sprite_vertex.h"

#include "native/graphics/2d/sprite.h"
#include "native/graphics/material.h"

#include <glm/common.hpp>

#include <cmath>
#include <utility>

void buildSpriteQuad(const Sprite& sprite, const glm::vec2& centre, float scale, SpriteVertex out[4],
                     glm::vec2& boundsMin, glm::vec2& boundsMax) {
    const Material* material = sprite.getMaterial();
    const glm::vec2 h = sprite.getSize() * 0.5f;
    glm::vec2 offset(material->getTexOffsetX(), material->getTexOffsetY());
    float tx1 = material->getTexCoordX1(), tx2 = material->getTexCoordX2();
    float ty1 = material->getTexCoordY1(), ty2 = material->getTexCoordY2();
    // A flip leaves the corners in place and mirrors the image inside them. The offset changes
    // sign as well, so that an off-centre cut lands on the mirrored side.
    if (sprite.hasFlag(sfFlipX)) {
        offset.x = -offset.x;
        std::swap(tx1, tx2);
    }
    if (sprite.hasFlag(sfFlipY)) {
        offset.y = -offset.y;
        std::swap(ty1, ty2);
    }
    const glm::vec2& s = sprite.getScale();
    const glm::vec4& color = sprite.getColor();
    const float angle = sprite.getAngle();
    // With size (40, 20), no offset, sprite scale (1, 1), centre (100, 50) and scale 2, left and
    // right are 160 and 240, top and bottom 80 and 120. With a sprite scale of (-1, 1) left is 240
    // and right 160.
    if (angle == 0.0f) {
        // Two distinct values per axis, each with the same operations as the rotated path.
        const float left = ((-h.x + offset.x) * s.x + centre.x) * scale;
        const float right = ((h.x + offset.x) * s.x + centre.x) * scale;
        const float top = ((-h.y + offset.y) * s.y + centre.y) * scale;
        const float bottom = ((h.y + offset.y) * s.y + centre.y) * scale;
        out[0] = SpriteVertex{left, top, tx1, ty1, color.r, color.g, color.b, color.a};
        out[1] = SpriteVertex{right, top, tx2, ty1, color.r, color.g, color.b, color.a};
        out[2] = SpriteVertex{left, bottom, tx1, ty2, color.r, color.g, color.b, color.a};
        out[3] = SpriteVertex{right, bottom, tx2, ty2, color.r, color.g, color.b, color.a};
        // A negative scale mirrors the quad: the extremes are taken as the general case does.
        boundsMin = glm::min(glm::vec2(left, top), glm::vec2(right, bottom));
        boundsMax = glm::max(glm::vec2(left, top), glm::vec2(right, bottom));
        return;
    }
    const glm::vec2 corners[4] = {{-h.x, -h.y}, {h.x, -h.y}, {-h.x, h.y}, {h.x, h.y}};
    const float u[4] = {tx1, tx2, tx1, tx2};
    const float v[4] = {ty1, ty1, ty2, ty2};
    // The angle is in degrees. As y grows downwards, a positive angle turns clockwise on screen:
    // at 90 the point (10, 0) goes to (0, 10).
    const float c = std::cos(angle * 0.017453292f);
    const float sn = std::sin(angle * 0.017453292f);
    for (int i = 0; i < 4; ++i) {
        // The offset is added before scaling and rotation, so it stretches and turns with the
        // sprite; the centre comes after them and stays the pivot.
        glm::vec2 p = (corners[i] + offset) * s;
        p = glm::vec2(p.x * c - p.y * sn, p.x * sn + p.y * c);
        p = (p + centre) * scale;
        out[i] = SpriteVertex{p.x, p.y, u[i], v[i], color.r, color.g, color.b, color.a};
    }
    // Starting from a real corner rather than from zero keeps the origin out of the bounds.
    boundsMin = boundsMax = glm::vec2(out[0].x, out[0].y);
    for (int i = 1; i < 4; ++i) {
        boundsMin = glm::min(boundsMin, glm::vec2(out[i].x, out[i].y));
        boundsMax = glm::max(boundsMax, glm::vec2(out[i].x, out[i].y));
    }
}

void buildSpriteQuad(const Sprite& sprite, const glm::vec2& centre, float scale, SpriteVertex out[4]) {
    glm::vec2 boundsMin, boundsMax;
    buildSpriteQuad(sprite, centre, scale, out, boundsMin, boundsMax);
}
