#include "native/game/effects/emitter_affectors.h"

#include "native/game/gamesprite/gamespritetemplate.h"
#include "native/graphics/2d/sprite.h"
#include "native/math/random.h"
#include "tests/native/game/effects/effects_fixture.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

namespace {

constexpr int kParticlesQueue = 15;

class Emitters : public test::EffectsFixture {
protected:
    void SetUp() override {
        EffectsFixture::SetUp();
        vary::QueueInfo info = {1024, 0.0f, 1.0f, "particles"};
        ASSERT_TRUE(vary::createQueue(kParticlesQueue, info));
        recipe = GameSpriteTemplate::create("spark", 0, gsfOwnsSprite, kParticlesQueue);
        ASSERT_TRUE(recipe && recipe->addMaterial(material));
    }
    void TearDown() override {
        vary::clearQueue(kParticlesQueue);
        EffectsFixture::TearDown();
    }
    std::vector<Sprite*> particles() {
        int count = 0;
        Vary** objects = vary::getObjects(kParticlesQueue, &count);
        std::vector<Sprite*> sprites;
        for (int i = 0; i < count; ++i)
            sprites.push_back(static_cast<GameSprite*>(objects[i])->getSprite());
        return sprites;
    }
    size_t numParticles() { return size_t(vary::getNumObjects(kParticlesQueue)); }

    GameSpriteTemplate* recipe = nullptr;
};

TEST_F(Emitters, AStillEmitterDropsDueParticlesOnItsCentreAndCarriesTheRest) {
    GameSprite* g = gameSprite(glm::vec2(16, 40));
    auto* emitter = EmitterAffector::create(0, 2, recipe, 0.25f, 0, 3);
    ASSERT_TRUE(g->addAffector(emitter));
    EXPECT_EQ(numParticles(), 0u);
    EXPECT_TRUE(emitter->update(g, 0.875f));
    ASSERT_EQ(numParticles(), 3u);
    for (Sprite* p : particles()) {
        EXPECT_EQ(p->getCenterPosition(), glm::vec2(16, 40));
        EXPECT_EQ(p->getLayer(), 1043);
    }
    auto* copy = emitter->clone(); // keeps the 0.125 s carried over
    EXPECT_TRUE(emitter->update(g, 0.125f));
    EXPECT_EQ(numParticles(), 4u);
    EXPECT_TRUE(copy->update(g, 0.125f));
    EXPECT_EQ(numParticles(), 5u);
    copy->destroy();
}

TEST_F(Emitters, DueParticlesSpreadAlongTheWayTheSpriteMoved) {
    GameSprite* g = gameSprite(glm::vec2(0, 0));
    auto* emitter = EmitterAffector::create(0, 2, recipe, 0.25f, 0, 0);
    ASSERT_TRUE(g->addAffector(emitter));
    g->getSprite()->setCenterPosition(glm::vec2(10, 0));
    EXPECT_TRUE(emitter->update(g, 0.5f));
    std::vector<float> xs;
    for (Sprite* p : particles())
        xs.push_back(p->getCenterPosition().x);
    std::sort(xs.begin(), xs.end());
    EXPECT_EQ(xs, (std::vector<float>{5, 10}));
}

TEST_F(Emitters, NothingIsEmittedOrGatheredBeforeTheStart) {
    GameSprite* g = gameSprite();
    auto* emitter = EmitterAffector::create(1, 2, recipe, 0.25f, 0, 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(emitter->update(g, 0.25f));
    EXPECT_EQ(numParticles(), 0u);
    EXPECT_TRUE(emitter->update(g, 0.25f)); // reaches the start
    EXPECT_EQ(numParticles(), 1u);
    EXPECT_FALSE(emitter->update(g, 1.0f)) << "catches up once at the end";
    EXPECT_EQ(numParticles(), 5u);
    emitter->destroy();
}

TEST_F(Emitters, RectangleEmitterPlacesLayersAndTurnsItsParticles) {
    math::seedRandom(5);
    GameSprite* g = gameSprite(glm::vec2(100, 100));
    auto* exact =
        RectEmitterAffector::create(0, 1, recipe, 0.25f, 0, glm::vec2(2, 3), glm::vec2(0), 7, 0, 30, 0);
    EXPECT_TRUE(exact->update(g, 0.5f));
    ASSERT_EQ(numParticles(), 2u);
    for (Sprite* p : particles()) {
        EXPECT_EQ(p->getCenterPosition(), glm::vec2(102, 103));
        EXPECT_EQ(p->getLayer(), 7);
        EXPECT_EQ(p->getAngle(), 30);
    }
    exact->destroy();
    vary::clearQueue(kParticlesQueue);

    auto* spread =
        RectEmitterAffector::create(0, 1, recipe, 0.01f, 0, glm::vec2(0), glm::vec2(10, 4), 7, 3, 30, 45);
    EXPECT_TRUE(spread->update(g, 0.5f));
    EXPECT_GE(numParticles(), 49u);
    for (Sprite* p : particles()) {
        const glm::vec2 c = p->getCenterPosition();
        EXPECT_TRUE(c.x >= 95 && c.x <= 105 && c.y >= 98 && c.y <= 102) << c.x << ", " << c.y;
        EXPECT_TRUE(p->getLayer() >= 7 && p->getLayer() <= 10) << p->getLayer();
        EXPECT_TRUE(p->getAngle() >= 30 && p->getAngle() <= 75) << p->getAngle();
    }
    spread->destroy();
}

TEST_F(Emitters, ScriptArgumentsThatWouldHangOrDivideByZeroAreRefusedOrClamped) {
    test::LogCapture log;
    EXPECT_EQ(EmitterAffector::create(0, 1, nullptr, 0.1f, 0, 0), nullptr);
    EXPECT_EQ(EmitterAffector::create(0, 1, recipe, 0, 0.5f, 0), nullptr) << "an interval of 0 loops forever";
    EXPECT_EQ(RectEmitterAffector::create(0, 1, recipe, -1, 0, {}, {}, 0, 0, 0, 0), nullptr);
    EXPECT_TRUE(log.contains("the interval must be positive"));
    EXPECT_TRUE(log.contains("no game sprite template"));

    GameSprite* g = gameSprite();
    auto* spread = RectEmitterAffector::create(0, 1, recipe, 0.25f, -5, {}, {}, 4, -1, 0, 0);
    ASSERT_NE(spread, nullptr);
    EXPECT_TRUE(log.contains("a layer spread of -1 counts as 0"));
    EXPECT_TRUE(spread->update(g, 0.5f)); // no "max >= min" report: the spread is 0
    ASSERT_EQ(numParticles(), 2u);
    EXPECT_EQ(particles()[0]->getLayer(), 4);
    spread->destroy();

    // A spread past the largest layer is cut there.
    vary::clearQueue(kParticlesQueue);
    auto* top = RectEmitterAffector::create(0, 1, recipe, 0.25f, 0, {}, {}, INT32_MAX - 1, 100, 0, 0);
    EXPECT_TRUE(top->update(g, 0.5f));
    for (Sprite* p : particles())
        EXPECT_GE(p->getLayer(), INT32_MAX - 1);
    top->destroy();
    vary::clearQueue(kParticlesQueue);

    // A tiny interval and a long frame make at most the per-update limit.
    auto* tiny = EmitterAffector::create(0, 10, recipe, 1e-9f, 0, 0);
    EXPECT_TRUE(tiny->update(g, 1.0f));
    EXPECT_EQ(numParticles(), size_t(effects::kMaxEmissionsPerUpdate));
    tiny->destroy();
}

} // namespace
