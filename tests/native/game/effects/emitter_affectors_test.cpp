/*
 * Steps emitters, effects that make particles from a template at an interval, and checks how many
 * appear, where, and on which layer and angle. Particles go to a queue of their own, apart from
 * the emitter's game sprite, so the size of that queue is the number made. Most tests call update
 * directly to choose the exact frame time; such an emitter belongs to the test, which destroys it.
 * One given to addAffector belongs to its game sprite.
 */
#include "native/game/effects/emitter_affectors.h"

#include "native/game/effects/fade_affectors.h"

#include "native/game/gamesprite/gamespritetemplate.h"
#include "native/graphics/2d/sprite.h"
#include "native/math/random.h"
#include "tests/native/game/effects/effects_fixture.h"
#include "tests/native/game/effects/fake_map.h"
#include "tests/support/assert_capture.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

namespace {

constexpr int kParticlesQueue = 15;

class Emitters : public test::EffectsFixture {
protected:
    // The base comes first, since it sets up the effect pools and the material that the template
    // needs.
    void SetUp() override {
        EffectsFixture::SetUp();
        vary::QueueInfo info = {1024, 0.0f, 1.0f, "particles"};
        ASSERT_TRUE(vary::createQueue(kParticlesQueue, info));
        recipe = GameSpriteTemplate::create("spark", 0, gsfOwnsSprite, kParticlesQueue);
        ASSERT_TRUE(recipe && recipe->addMaterial(material));
    }
    // Particles may carry effects from the pools, so they go before the base destroys the pools.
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
    // Null when there are fewer particles, so the tests assert the count before they use the
    // result.
    GameSprite* particle(int index) {
        int count = 0;
        Vary** objects = vary::getObjects(kParticlesQueue, &count);
        return index < count ? static_cast<GameSprite*>(objects[index]) : nullptr;
    }
    // An emitter sprite that stays alive while the queues run.
    GameSprite* keptSprite(glm::vec2 centre) {
        GameSprite* g = gameSprite(centre);
        // The queues drop a game sprite that has no effects left; this one lasts 1000 s.
        g->addAffector(new AlphaAffector(0, 1000, 1, 1));
        return g;
    }

    GameSpriteTemplate* recipe = nullptr;
};

TEST_F(Emitters, AStillEmitterDropsDueParticlesOnItsCentreAndCarriesTheRest) {
    GameSprite* g = gameSprite(glm::vec2(16, 40));
    auto* emitter = EmitterAffector::create(0, 2, recipe, 0.25f, 0, 3);
    ASSERT_TRUE(g->addAffector(emitter));
    EXPECT_EQ(numParticles(), 0u);
    // 0.875 s hold three intervals of 0.25 s, and 0.125 s are left over. The next 0.125 s complete
    // a fourth, for the emitter and for its clone alike.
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
    // Sorted because the order within the queue is not what is tested.
    std::sort(xs.begin(), xs.end());
    EXPECT_EQ(xs, (std::vector<float>{5, 10}));
}

// After three updates only 0.75 s of the 1 s start delay have passed. The fourth makes one
// particle, not four, as the waiting time does not count towards the interval.
TEST_F(Emitters, NothingIsEmittedOrGatheredBeforeTheStart) {
    GameSprite* g = gameSprite();
    auto* emitter = EmitterAffector::create(1, 2, recipe, 0.25f, 0, 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(emitter->update(g, 0.25f));
    EXPECT_EQ(numParticles(), 0u);
    EXPECT_TRUE(emitter->update(g, 0.25f)); // reaches the start
    EXPECT_EQ(numParticles(), 1u);
    // Reaches the end at 2 s. The last second still gives its 1 / 0.25 = 4 particles before the
    // emitter reports that it is done, 5 in all.
    EXPECT_FALSE(emitter->update(g, 1.0f)) << "catches up once at the end";
    EXPECT_EQ(numParticles(), 5u);
    emitter->destroy();
}

TEST_F(Emitters, RectangleEmitterPlacesLayersAndTurnsItsParticles) {
    // Makes the random placement the same on each run.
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
    // The two exact particles would fail the range checks below, or hide a missing one.
    vary::clearQueue(kParticlesQueue);

    auto* spread =
        RectEmitterAffector::create(0, 1, recipe, 0.01f, 0, glm::vec2(0), glm::vec2(10, 4), 7, 3, 30, 45);
    EXPECT_TRUE(spread->update(g, 0.5f));
    // 0.5 s at 0.01 s are about 50 particles; one less is allowed for rounding in the summed
    // steps.
    EXPECT_GE(numParticles(), 49u);
    for (Sprite* p : particles()) {
        const glm::vec2 c = p->getCenterPosition();
        // The area of 10 by 4 lies around the centre (100, 100), so it reaches 5 to each side and
        // 2 up and down. Layer and angle spread upwards only: 7 to 7 + 3 and 30 to 30 + 45.
        EXPECT_TRUE(c.x >= 95 && c.x <= 105 && c.y >= 98 && c.y <= 102) << c.x << ", " << c.y;
        EXPECT_TRUE(p->getLayer() >= 7 && p->getLayer() <= 10) << p->getLayer();
        EXPECT_TRUE(p->getAngle() >= 30 && p->getAngle() <= 75) << p->getAngle();
    }
    spread->destroy();
}

TEST_F(Emitters, ScriptArgumentsThatWouldHangOrDivideByZeroAreRefusedOrClamped) {
    test::LogCapture log;
    EXPECT_EQ(EmitterAffector::create(0, 1, nullptr, 0.1f, 0, 0), nullptr);
    // The positive fifth argument does not make up for an interval of 0.
    EXPECT_EQ(EmitterAffector::create(0, 1, recipe, 0, 0.5f, 0), nullptr) << "an interval of 0 loops forever";
    EXPECT_EQ(RectEmitterAffector::create(0, 1, recipe, -1, 0, {}, {}, 0, 0, 0, 0), nullptr);
    EXPECT_TRUE(log.contains("the interval must be positive"));
    EXPECT_TRUE(log.contains("no game sprite template"));

    GameSprite* g = gameSprite();
    // The fifth argument of -5 is accepted and does not shorten the interval: 0.5 s still give two
    // particles at 0.25 s.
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
    // A second at this interval would be about a billion particles; the limit is what ends the
    // update.
    EXPECT_TRUE(tiny->update(g, 1.0f));
    EXPECT_EQ(numParticles(), size_t(effects::kMaxEmissionsPerUpdate));
    tiny->destroy();
}

TEST_F(Emitters, AFullParticleQueueUsesUpDueEmissionsWithoutMakingSprites) {
    constexpr int kSmallQueue = 16;
    // Room for two particles, so the first update of 0.5 s fills the queue exactly.
    vary::QueueInfo info = {2, 0.0f, 1.0f, "embers"};
    ASSERT_TRUE(vary::createQueue(kSmallQueue, info));
    GameSpriteTemplate* embers = GameSpriteTemplate::create("ember", 0, gsfOwnsSprite, kSmallQueue);
    ASSERT_TRUE(embers && embers->addMaterial(material));
    struct Case {
        const char* name;
        GameSprite::Affector* emitter;
    } cases[] = {
        {"emitter", EmitterAffector::create(0, 10, embers, 0.25f, 0, 0)},
        {"rectangle emitter", RectEmitterAffector::create(0, 10, embers, 0.25f, 0, {}, {}, 0, 0, 0, 0)},
    };
    GameSprite* g = gameSprite();
    for (const Case& c : cases) {
        EXPECT_TRUE(c.emitter->update(g, 0.5f)) << c.name;
        ASSERT_EQ(vary::getNumObjects(kSmallQueue), 2) << c.name << ": the queue is full";
        // The version shows whether the list of sprites was touched, which the particle count
        // alone would not: a sprite made and thrown away leaves the count at 2.
        const uint32_t sprites = Sprite::getListVersion();
        // Four emissions fall due while the queue is full. They are dropped, so after the clearing
        // 0.25 s give one particle and not five.
        EXPECT_TRUE(c.emitter->update(g, 1.0f)) << c.name;
        EXPECT_EQ(Sprite::getListVersion(), sprites) << c.name << ": no sprite made and given up";
        EXPECT_EQ(vary::getNumObjects(kSmallQueue), 2) << c.name;
        vary::clearQueue(kSmallQueue);
        EXPECT_TRUE(c.emitter->update(g, 0.25f)) << c.name;
        EXPECT_EQ(vary::getNumObjects(kSmallQueue), 1)
            << c.name << ": the emissions due meanwhile were used up";
        c.emitter->destroy();
        vary::clearQueue(kSmallQueue);
    }
    // The template names the small queue as the place for its particles, so it goes before the
    // queue does.
    GameSpriteTemplate::remove(embers);
    vary::destroyQueue(kSmallQueue);
}

TEST_F(Emitters, FollowFormsMakeTheirParticlesRideAlong) {
    test::FakeMap map;
    test::FakeMapObject object(glm::vec2(2, 3), 700); // (120, 230) in points
    struct Case {
        const char* name;
        bool onObject;
        glm::vec2 start;       // of every particle
        int layer;             // of every particle
        // Following a sprite puts two effects on each particle, following an object puts one.
        unsigned effects;      // follow effects on each particle
        // The object's particles start at its centre plus the offset, (120, 230) + (1, 2) = (121,
        // 232). One cell in x is 10 points, which gives 131.
        glm::vec2 afterMoving; // the emitter's sprite moves by (50, 20), the object by one cell in x
    } cases[] = {
        {"followed sprite", false, glm::vec2(100, 100), 4 + 3, 2, glm::vec2(150, 120)},
        {"followed object", true, glm::vec2(121, 232), 700 + 3, 1, glm::vec2(131, 232)},
    };
    for (const Case& c : cases) {
        // Set again for each case, as the one before has moved the object.
        object.centre = glm::vec2(2, 3);
        GameSprite* g = keptSprite(glm::vec2(100, 100));
        g->getSprite()->setLayer(4);
        GameSprite::Affector* emitter =
            c.onObject ? RectEmitterAffector::createFollowingObject(0, 1, recipe, 0.25f, 0, glm::vec2(1, 2),
                                                                    glm::vec2(0), 3, object.object(), 0, 10)
                       : RectEmitterAffector::createFollowingSprite(0, 1, recipe, 0.25f, 0, 3, 0, 10);
        ASSERT_NE(emitter, nullptr) << c.name;
        EXPECT_TRUE(emitter->update(g, 0.5f)) << c.name;
        ASSERT_EQ(numParticles(), 2u) << c.name;
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(particle(i)->getSprite()->getCenterPosition(), c.start) << c.name;
            EXPECT_EQ(particle(i)->getSprite()->getLayer(), c.layer) << c.name;
            EXPECT_EQ(particle(i)->getNumAffectors(), c.effects) << c.name;
        }
        g->getSprite()->setCenterPosition(glm::vec2(150, 120));
        object.centre = glm::vec2(3, 3);
        // The emitter is not updated here. The particles move by the follow effects they were
        // given, and the kept sprite survives the run through its long effect.
        run(0.1f);
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(particle(i)->getSprite()->getCenterPosition(), c.afterMoving) << c.name;
        emitter->destroy();
        vary::clearQueue(kParticlesQueue);
        vary::clearQueue(test::kEffectsQueue);
    }
}

TEST_F(Emitters, FollowedObjectsAndTemplatesMustBeThereAndStayThere) {
    test::FakeMap map;
    // On the heap, so that it can go away while an emitter is still following it.
    auto* object = new test::FakeMapObject(glm::vec2(2, 3));
    {
        test::LogCapture log;
        EXPECT_EQ(
            RectEmitterAffector::createFollowingObject(0, 1, recipe, 0.25f, 0, {}, {}, 0, nullptr, 0, 1),
            nullptr);
        EXPECT_TRUE(log.contains("no map object to follow"));
        EXPECT_EQ(
            RectEmitterAffector::createFollowingObject(0, 1, recipe, 0, 0, {}, {}, 0, object->object(), 0, 1),
            nullptr)
            << "an interval of 0 loops forever";
        EXPECT_EQ(RectEmitterAffector::createFollowingSprite(0, 1, nullptr, 0.25f, 0, 0, 0, 1), nullptr);
    }
    GameSprite* g = gameSprite();
    GameSprite::Affector* onObject =
        RectEmitterAffector::createFollowingObject(0, 1, recipe, 0.25f, 0, {}, {}, 0, object->object(), 0, 1);
    EXPECT_TRUE(onObject->update(g, 0.25f));
    delete object;
    // The emitter must notice that the object is gone and finish, without making the particle due
    // in this step.
    EXPECT_FALSE(onObject->update(g, 0.25f)) << "the followed object went away";
    onObject->destroy();
    vary::clearQueue(kParticlesQueue);

    GameSprite::Affector* emitters[] = {
        EmitterAffector::create(0, 1, recipe, 0.25f, 0, 0),
        RectEmitterAffector::createFollowingSprite(0, 1, recipe, 0.25f, 0, 0, 0, 1),
    };
    // Both emitters hold on to a template that is now removed. They must end at their next update
    // and make nothing, although two particles would be due.
    GameSpriteTemplate::remove(recipe);
    for (GameSprite::Affector* emitter : emitters) {
        EXPECT_FALSE(emitter->update(g, 0.5f)) << "the template went away";
        emitter->destroy();
    }
    EXPECT_EQ(numParticles(), 0u);
}

TEST_F(Emitters, AParticleFilledByItsTemplateTakesNoFollowEffects) {
    // The template alone fills every place, so a new particle has none left for the follow
    // effects.
    for (unsigned i = 0; i < kMaxGameSpriteAffectors; ++i)
        ASSERT_TRUE(recipe->addAffector(new AlphaAffector(0, 100, 1, 1)));
    GameSprite* g = keptSprite(glm::vec2(10, 10));
    GameSprite::Affector* emitter =
        RectEmitterAffector::createFollowingSprite(0, 1, recipe, 0.25f, 0, 0, 0, 1);
    test::AssertCapture asserts;
    EXPECT_TRUE(emitter->update(g, 0.25f));
    // The missing room raises nothing: the particle is still made at the emitter's centre, with
    // the template's effects only, and will not ride along.
    EXPECT_EQ(asserts.count(), 0u);
    ASSERT_EQ(numParticles(), 1u);
    EXPECT_EQ(particle(0)->getNumAffectors(), kMaxGameSpriteAffectors);
    EXPECT_EQ(particle(0)->getSprite()->getCenterPosition(), glm::vec2(10, 10));
    emitter->destroy();
    GameSpriteTemplate::remove(recipe); // its prototypes go back before the pools do
}

} // namespace
