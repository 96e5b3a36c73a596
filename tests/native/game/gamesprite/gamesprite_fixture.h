// Helpers of the game sprite tests: the renderer with a game-effects queue, and a sprite effect
// that runs for a set time and records what happened to it.
#pragma once

#include "native/core/vary.h"
#include "native/game/gamesprite/gamesprite.h"
#include "tests/native/graphics/2d/sprite_fixture.h"
#include "tests/native/graphics/graphics_fixture.h"

#include <string>
#include <vector>

namespace test {

// Runs until its time is used up (0: finishes at its first update); logs "<name> update" and
// "<name> destroy".
class TimedAffector : public GameSprite::Affector {
public:
    TimedAffector(std::string name, float time, std::vector<std::string>* log)
        : mName(std::move(name)), mTime(time), mLog(log) {}
    bool update(GameSprite*, float dt) override {
        mLog->push_back(mName + " update");
        mTime -= dt;
        return mTime > 0.0f;
    }
    Affector* clone() const override { return new TimedAffector(mName + "'", mTime, mLog); }
    void destroy() override {
        mLog->push_back(mName + " destroy");
        delete this;
    }

private:
    std::string mName;
    float mTime;
    std::vector<std::string>* mLog;
};

class RecordingListener : public GameSprite::Listener {
public:
    void onGameSpriteFinish(GameSprite* sprite) override { finished.push_back(sprite); }
    std::vector<GameSprite*> finished;
};

constexpr int kEffectsQueue = 12;

class GameSpriteFixture : public DXRenderFixture {
protected:
    void SetUp() override {
        DXRenderFixture::SetUp();
        vary::init();
        vary::QueueInfo info = {256, 0.0f, 1.0f, "effects"};
        ASSERT_TRUE(vary::createQueue(kEffectsQueue, info));
        GameSprite::init(kEffectsQueue);
        material = scene.fill("m", rgba(255, 255, 255), 32, 32);
    }
    void TearDown() override {
        GameSprite::shutdown();
        vary::shutdown();
        scene.clear();
        DXRenderFixture::TearDown();
    }
    void run(float dt) { vary::update(dt); }
    // A sprite that the game sprite owns (not kept in the scene).
    Sprite* ownedSprite(glm::vec2 centre = glm::vec2(16, 16)) {
        Sprite* s = Sprite::create(material, 0);
        s->setCenterPosition(centre);
        return s;
    }

    SpriteScene scene;
    Material* material = nullptr;
    std::vector<std::string> log;
};

} // namespace test
