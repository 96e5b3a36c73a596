#include "native/graphics/2d/sprite_vertex.h"

#include "native/graphics/2d/sprite.h"
#include "native/graphics/material.h"

#include <cmath>
#include <utility>

void buildSpriteQuad(const Sprite& sprite, const glm::vec2& centre, float scale, SpriteVertex out[4]) {
    const Material* material = sprite.getMaterial();
    const glm::vec2 h = sprite.getSize() * 0.5f;
    glm::vec2 offset(material->getTexOffsetX(), material->getTexOffsetY());
    float tx1 = material->getTexCoordX1(), tx2 = material->getTexCoordX2();
    float ty1 = material->getTexCoordY1(), ty2 = material->getTexCoordY2();
    if (sprite.hasFlag(sfFlipX)) {
        offset.x = -offset.x;
        std::swap(tx1, tx2);
    }
    if (sprite.hasFlag(sfFlipY)) {
        offset.y = -offset.y;
        std::swap(ty1, ty2);
    }
    const glm::vec2 corners[4] = {{-h.x, -h.y}, {h.x, -h.y}, {-h.x, h.y}, {h.x, h.y}};
    const float u[4] = {tx1, tx2, tx1, tx2};
    const float v[4] = {ty1, ty1, ty2, ty2};
    const float angle = sprite.getAngle();
    float c = 1.0f, s = 0.0f;
    if (angle != 0.0f) {
        c = std::cos(angle * 0.017453292f);
        s = std::sin(angle * 0.017453292f);
    }
    const glm::vec4& color = sprite.getColor();
    for (int i = 0; i < 4; ++i) {
        glm::vec2 p = (corners[i] + offset) * sprite.getScale();
        if (angle != 0.0f) p = glm::vec2(p.x * c - p.y * s, p.x * s + p.y * c);
        p = (p + centre) * scale;
        out[i] = SpriteVertex{p.x, p.y, u[i], v[i], color.r, color.g, color.b, color.a};
    }
}
