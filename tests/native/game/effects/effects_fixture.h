// Helpers of the effect tests: game sprites with the effect pools created, and a runner that
// steps one effect at a fixed frame time and reads a value off its sprite after every step.
#pragma once

#include "native/game/effects/affector_buffer.h"
#include "tests/native/game/gamesprite/gamesprite_fixture.h"

#include <functional>
#include <vector>

namespace test {

class EffectsFixture : public GameSpriteFixture {
protected:
    void SetUp() override {
        GameSpriteFixture::SetUp();
        affector_buffer::createBuffers();
    }
    void TearDown() override {
        vary::clearQueue(kEffectsQueue);
        affector_buffer::destroyBuffers();
        GameSpriteFixture::TearDown();
    }
    GameSprite* gameSprite(glm::vec2 centre = glm::vec2(16, 16)) {
        return GameSprite::createFromSprite(ownedSprite(centre), gsfOwnsSprite, nullptr, -1);
    }
    // Steps the effect once per expected value and reads the sprite after each step; the effect
    // finishes on the last step, and is destroyed then.
    void expectTable(GameSprite::Affector* affector, GameSprite* g, float dt,
                     const std::vector<float>& expected, const std::function<float(Sprite*)>& read,
                     const char* name) {
        for (size_t i = 0; i < expected.size(); ++i) {
            const bool keeps = affector->update(g, dt);
            EXPECT_NEAR(read(g->getSprite()), expected[i], 1e-4f) << name << " step " << i + 1;
            EXPECT_EQ(keeps, i + 1 < expected.size()) << name << " step " << i + 1;
        }
        affector->destroy();
    }
};

} // namespace test
