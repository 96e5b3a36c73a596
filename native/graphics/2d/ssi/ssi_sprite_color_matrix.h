// The recolouring sprite shader item: the "hue_sprite" program transforms each sprite colour by a
// 4 x 4 matrix built from a hue rotation, a saturation and a brightness. Each recoloured sprite
// owns its item; two sprites share a batch only when their matrices are identical.
#pragma once

#include "native/graphics/2d/ssi/ssi_program.h"

class SSISpriteColorMatrix : public SpriteShaderInfo {
public:
    static const ssi::ProgramDesc kProgram;

    static bool init();
    static void shutdown();
    static SSISpriteColorMatrix* obtain(); // a new item (identity) owned by the caller, or null
    // The sprite's own item, or a new one given to the sprite; null (sprite unchanged) on failure.
    static SSISpriteColorMatrix* obtainForSprite(Sprite* sprite);

    // Neutral values: hue 0 (radians), saturation -1, brightness 0.
    void adjustColor(float hue, float saturation, float brightness);
    void setHue(float hue); // the hue rotation alone
    const glm::mat4& getMatrix() const { return mMatrix; }

    void apply(Sprite* sprite, const glm::mat4* projection, const void* vertices) override;
    bool isEqual(const SpriteShaderInfo* other) const override;
    int getUID() const override { return SSI_SPRITE_COLOR_MATRIX; }

private:
    SSISpriteColorMatrix() = default;

    glm::mat4 mMatrix{1.0f};
    static inline ssi::ProgramState msState;
};

// The colour-matrix factors, for column vectors (r, g, b, 1).
glm::mat4 hueMatrix(float hue);
glm::mat4 saturationMatrix(float saturation);
glm::mat4 brightnessMatrix(float brightness);
