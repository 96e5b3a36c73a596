// Helpers of the sprite tests: materials over filled or given textures, and a scene that owns
// the sprites and materials it made and frees them, sprites first.
#pragma once

#include "native/graphics/2d/sprite.h"
#include "native/graphics/material.h"
#include "native/graphics/render/texture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace test {

// A texel in memory order R, G, B, A.
constexpr uint32_t rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a = 255) {
    return r | g << 8 | b << 16 | a << 24;
}

// The same colour as ARGB (alpha in the top byte, blue in the lowest).
constexpr uint32_t argb(uint32_t texel) {
    return (texel & 0xFF00FF00u) | (texel & 0xFFu) << 16 | (texel >> 16 & 0xFFu);
}

class SpriteScene {
public:
    SpriteScene() = default;
    SpriteScene(const SpriteScene&) = delete;
    SpriteScene& operator=(const SpriteScene&) = delete;
    ~SpriteScene() { clear(); }

    // A material over a new texture filled with one colour, given as its texel (rgba()); the
    // texture is made from the same colour as ARGB, as the engine's callers pass it.
    Material* fill(const std::string& name, uint32_t texel, unsigned width = 16, unsigned height = 16) {
        return own(Texture::create(Texture::tfRGBA8888, width, height, argb(texel), name.c_str()), name,
                   width, height);
    }
    // A material over a texture of the given texels, rows from the top.
    Material* texels(const std::string& name, unsigned width, unsigned height,
                     const std::vector<uint32_t>& data) {
        return own(Texture::create(Texture::tfRGBA8888, width, height, data.data(), unsigned(data.size() * 4),
                                   name.c_str()),
                   name, width, height);
    }
    Sprite* add(Material* material, int layer, glm::vec2 position = glm::vec2(0.0f)) {
        Sprite* sprite = Sprite::create(material, layer);
        sprite->setPosition(position);
        sprites.push_back(sprite);
        return sprite;
    }
    template <class T> T* keep(T* sprite) {
        sprites.push_back(sprite);
        return sprite;
    }
    void destroy(Sprite* sprite) {
        std::erase(sprites, sprite);
        sprite->destroy();
    }
    void clear() {
        for (Sprite* sprite : sprites)
            sprite->destroy();
        sprites.clear();
        for (Material* material : materials)
            material->release();
        materials.clear();
    }

    std::vector<Sprite*> sprites;
    std::vector<Material*> materials;

private:
    // The material covers the image, not the power-of-two padding around it.
    Material* own(Texture* texture, const std::string& name, unsigned width, unsigned height) {
        EXPECT_NE(texture, nullptr);
        if (!texture) return nullptr;
        EXPECT_EQ(texture->getError(), Texture::teOK);
        Material* material = Material::create(texture, name.c_str(), nullptr);
        material->setTexCoordX2(float(width) / float(texture->getWidth()));
        material->setTexCoordY2(float(height) / float(texture->getHeight()));
        texture->release();
        materials.push_back(material);
        return material;
    }
};

// The sprites of the list from the first, by their index in the scene.
inline std::vector<int> listOrder(const SpriteScene& scene) {
    std::vector<int> order;
    for (Sprite* s = Sprite::getRoot(); s; s = s->getNext())
        for (size_t i = 0; i < scene.sprites.size(); ++i)
            if (scene.sprites[i] == s) order.push_back(int(i));
    return order;
}

} // namespace test
