/*
 * Builds colour matrices and gives them to the shader that recolours a sprite. The loaded program
 * is shared by all items, while each item keeps its own matrix, so the program must be loaded
 * before an item can be obtained. Drawing sets the projection and sampler when the program becomes
 * current and sends the item's matrix on each call.
 */
#include "native/graphics/2d/ssi/ssi_sprite_color_matrix.h"

#include "native/graphics/2d/sprite.h"
#include "native/graphics/render/shader.h"

#include <cmath>

// Handles: projection, colour matrix, sampler.
const ssi::ProgramDesc SSISpriteColorMatrix::kProgram = {
    "hue_sprite",
    {"shaders/glsl/sprite.vs", "shaders/glsl/rotate_hue.ps"},
    {"shaders/hlsl/sprite_vs.hlsl", "shaders/hlsl/rotate_hue_ps.hlsl"},
    &gVertexP2T2C4,
    {"position", "texCoord", "color"},
    3,
    {"projMat", "colormatrix", "texture"},
};

namespace {

// A matrix from its rows (glm stores columns).
glm::mat4 fromRows(const float (&rows)[4][4]) {
    // The indices are swapped on the way in: the brightness offset in rows[0][3] ends up in
    // m[3][0].
    glm::mat4 m(0.0f);
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            m[column][row] = rows[row][column];
    return m;
}

} // namespace

// Each row's cosine and sine terms cancel and its constants add up to 1, so greys keep their value
// at any angle. At hue 0 the first row is 0.213 + 0.787 = 1, 0, 0, and the whole matrix is the
// identity.
glm::mat4 hueMatrix(float hue) {
    const float c = std::cos(hue), s = std::sin(hue);
    const float rows[4][4] = {
        {0.213f + 0.787f * c - 0.213f * s, 0.715f - 0.715f * c - 0.715f * s, 0.072f - 0.072f * c + 0.928f * s,
         0},
        {0.213f - 0.213f * c + 0.143f * s, 0.715f + 0.285f * c + 0.140f * s, 0.072f - 0.072f * c - 0.283f * s,
         0},
        {0.213f - 0.213f * c - 0.787f * s, 0.715f - 0.715f * c + 0.715f * s, 0.072f + 0.928f * c + 0.072f * s,
         0},
        {0, 0, 0, 1},
    };
    return fromRows(rows);
}

// Mixes each channel with a weighted grey whose weights add up to 1. A value of 1 gives the
// identity, 0 gives pure grey, and 0.5 makes the first diagonal element 0.1543 + 0.5 = 0.6543.
glm::mat4 saturationMatrix(float x) {
    const float t = 1.0f - x;
    const float rows[4][4] = {
        {0.3086f * t + x, 0.6094f * t, 0.082f * t, 0},
        {0.3086f * t, 0.6094f * t + x, 0.082f * t, 0},
        {0.3086f * t, 0.6094f * t, 0.082f * t + x, 0},
        {0, 0, 0, 1},
    };
    return fromRows(rows);
}

// The offset sits in the fourth column and relies on a fourth component of 1: with y = 0.2 a
// channel of 0.5 becomes 0.7.
glm::mat4 brightnessMatrix(float y) {
    const float rows[4][4] = {{1, 0, 0, y}, {0, 1, 0, y}, {0, 0, 1, y}, {0, 0, 0, 1}};
    return fromRows(rows);
}

bool SSISpriteColorMatrix::init() {
    return ssi::loadProgram(kProgram, msState);
}

void SSISpriteColorMatrix::shutdown() {
    ssi::releaseProgram(msState);
}

SSISpriteColorMatrix* SSISpriteColorMatrix::obtain() {
    if (!msState.shader) {
        ssi::logNotInitialised();
        return nullptr;
    }
    return new SSISpriteColorMatrix();
}

SSISpriteColorMatrix* SSISpriteColorMatrix::obtainForSprite(Sprite* sprite) {
    if (!sprite) return nullptr;
    SpriteShaderInfo* current = sprite->getShaderInfo();
    // The kind is checked before the cast. The returned pointer carries no extra reference in
    // either path, so the caller must not release it.
    if (current && current->getUID() == SSI_SPRITE_COLOR_MATRIX)
        return static_cast<SSISpriteColorMatrix*>(current);
    SSISpriteColorMatrix* item = obtain();
    if (!item) return nullptr;
    sprite->setShaderInfo(item);
    // Gives up the creation reference, leaving the item to the sprite.
    item->release();
    return item;
}

// Starts again from the identity, so repeated calls do not accumulate. As the product is hue x
// saturation x brightness, a colour is brightened first, then saturated, then hue-rotated.
void SSISpriteColorMatrix::adjustColor(float hue, float saturation, float brightness) {
    mMatrix = glm::mat4(1.0f);
    if (hue != 0.0f) mMatrix = mMatrix * hueMatrix(hue);
    if (saturation != -1.0f) mMatrix = mMatrix * saturationMatrix(saturation);
    if (brightness != 0.0f) mMatrix = mMatrix * brightnessMatrix(brightness);
}

void SSISpriteColorMatrix::setHue(float hue) {
    mMatrix = hueMatrix(hue);
}

void SSISpriteColorMatrix::apply(Sprite*, const glm::mat4* projection, const void* vertices) {
    if (!KIV_ASSERT(msState.shader)) return;
    if (ssi::bindProgram(msState.shader, vertices)) {
        msState.shader->setUniformParam(msState.handles[0], projection, uvtMat4, 1, false);
        ssi::setSampler(msState, 2);
    }
    // Sent even when the program was already current, because the previous item may have left a
    // different matrix there.
    msState.shader->setUniformParam(msState.handles[1], &mMatrix, uvtMat4, 1, true);
}

bool SSISpriteColorMatrix::isEqual(const SpriteShaderInfo* other) const {
    if (!other || other->getUID() != SSI_SPRITE_COLOR_MATRIX) return false;
    const glm::mat4& m = static_cast<const SSISpriteColorMatrix*>(other)->mMatrix;
    // The comparison is exact; a NaN element makes an item unequal even to itself.
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            if (!(m[c][r] == mMatrix[c][r])) return false;
    return true;
}
