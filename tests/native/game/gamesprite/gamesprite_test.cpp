/*
 * Drives game sprites through their whole life on the fixture's effects queue: creation around a
 * sprite, effects added and updated in order, then an end that reports to a listener and destroys,
 * hides or leaves the sprite. The fixture's run advances the time, while remove and destroy end a
 * game sprite without any update. The tests judge the result from outside, by the count of
 * obtained sprites, the count of objects in the queue, the listener's list and the log the timed
 * effects write to. Counts are taken before the step under test, so the place of each baseline
 * decides what an expectation means.
 */
#include "native/core/call_gate.h"
#include "native/core/object_handles.h"
#include "native/game/gamesprite/gamesprite.h"
#include "native/graphics/2d/animsprite.h"
#include "tests/native/game/gamesprite/gamesprite_fixture.h"
#include "tests/support/assert_capture.h"

namespace gamesprite_test {

using test::TimedAffector;
using Log = std::vector<std::string>;

class GameSprites : public test::GameSpriteFixture {};

TEST_F(GameSprites, WithoutEffectsItEndsAtItsFirstUpdate) {
    test::RecordingListener listener;
    // Taken before ownedSprite() makes the sprite, so the same count at the end means that the
    // sprite has been destroyed.
    const int sprites = Sprite::getNumObtained();
    GameSprite* g = GameSprite::createFromSprite(ownedSprite(), gsfOwnsSprite, &listener, -1);
    ASSERT_NE(g, nullptr);
    // The queue argument -1 puts the game sprite in the effects queue, where it is counted from
    // creation on, before any update.
    EXPECT_EQ(vary::getNumObjects(test::kEffectsQueue), 1);
    run(0.1f);
    EXPECT_EQ(listener.finished, std::vector<GameSprite*>{g});
    EXPECT_EQ(vary::getNumObjects(test::kEffectsQueue), 0);
    EXPECT_EQ(Sprite::getNumObtained(), sprites) << "the owned sprite went with it";
}

TEST_F(GameSprites, HowTheSpriteEnds) {
    struct Case {
        unsigned flags;
        bool destroyed, hidden;
    } cases[] = {{gsfOwnsSprite, true, false}, {gsfHideSprite, false, true}, {0, false, false}};
    for (const Case& c : cases) {
        Sprite* s = c.flags & gsfOwnsSprite ? ownedSprite() : scene.add(material, 0);
        // Unlike the test above, this baseline already includes the sprite, so a destroyed one
        // leaves the count one lower.
        const int sprites = Sprite::getNumObtained();
        ASSERT_NE(GameSprite::createFromSprite(s, c.flags, nullptr, -1), nullptr);
        run(0.1f);
        EXPECT_EQ(Sprite::getNumObtained(), sprites - (c.destroyed ? 1 : 0)) << c.flags;
        // An owned sprite is gone by now and s dangles, so its visibility may be read in the other
        // two cases alone.
        if (!c.destroyed) {
            EXPECT_EQ(s->isVisible(), !c.hidden) << c.flags;
        }
    }
}

TEST_F(GameSprites, EffectsRunInOrderAndFinishedOnesAreReplacedByTheLast) {
    GameSprite* g = GameSprite::createFromSprite(ownedSprite(), gsfOwnsSprite, nullptr, -1);
    EXPECT_TRUE(g->addAffector(new TimedAffector("A", 1.0f, &log)));
    EXPECT_TRUE(g->addAffector(new TimedAffector("B", 0.1f, &log)));
    EXPECT_TRUE(g->addAffector(new TimedAffector("C", 1.0f, &log)));
    // Adding an effect runs its first update inside the call. With a duration of 0 that update
    // already finishes D, so it is destroyed there and does not count among the three that stay.
    EXPECT_TRUE(g->addAffector(new TimedAffector("D", 0.0f, &log))) << "finished at once, still accepted";
    EXPECT_EQ(log, (Log{"A update", "B update", "C update", "D update", "D destroy"}));
    EXPECT_EQ(g->getNumAffectors(), 3u);
    log.clear();
    run(0.1f);
    // B finishes at its 0.1 s and C, the last effect, takes its slot. C is still updated in the
    // same pass, after B's destroy, so the loop must visit the refilled slot again before it moves
    // on.
    EXPECT_EQ(log, (Log{"A update", "B update", "B destroy", "C update"}));
    log.clear();
    run(0.1f);
    EXPECT_EQ(log, (Log{"A update", "C update"})) << "C moved into B's place";
    // Two runs of 0.1 s make 0.2 s; the first updates made while adding effects do not advance the
    // time.
    EXPECT_NEAR(g->getElapsedTime(), 0.2f, 1e-6f);
}

TEST_F(GameSprites, PausedGameSpritesStandStill) {
    GameSprite* g = GameSprite::createFromSprite(ownedSprite(), gsfOwnsSprite, nullptr, -1);
    g->addAffector(new TimedAffector("A", 1.0f, &log));
    g->pause();
    EXPECT_TRUE(g->isPaused());
    // Drops the update that addAffector made before the pause, so an empty log proves that the run
    // made none.
    log.clear();
    run(0.5f);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(g->getElapsedTime(), 0.0f);
    g->play();
    run(0.25f);
    EXPECT_EQ(log, Log{"A update"});
    // The 0.5 s spent paused are not caught up: the time holds the 0.25 s run after play and
    // nothing more.
    EXPECT_FLOAT_EQ(g->getElapsedTime(), 0.25f);
}

TEST_F(GameSprites, WaitingForAnAnimation) {
    Material* frames[] = {material, material};
    const int storage = AnimSprite::addFramesStorage(frames, 2);
    // Two frames at 10 a second last 0.1 s each. The second update of 0.06 s brings the time to
    // 0.12 s, which reaches the last frame, and with sfAnimHoldLast that ends the wait. Without
    // the flag the wait goes on through all six updates, 0.36 s, though the frames have run out by
    // then.
    struct Case {
        uint16_t spriteFlags;
        int updatesToEnd; // -1: never within the run
    } cases[] = {{sfAnimHoldLast, 2}, {0, -1}};
    for (const Case& c : cases) {
        AnimSprite* anim = AnimSprite::create(storage, 0);
        anim->setFlags(c.spriteFlags);
        anim->setFrameRate(10);
        test::RecordingListener listener;
        GameSprite::createFromSprite(anim, gsfOwnsSprite | gsfUpdateAnim | gsfWaitAnimEnd, &listener, -1);
        int ended = -1;
        for (int i = 1; i <= 6 && ended < 0; ++i) {
            run(0.06f);
            if (!listener.finished.empty()) ended = i;
        }
        EXPECT_EQ(ended, c.updatesToEnd) << c.spriteFlags;
        // In the second case the game sprite is still alive here. It is cleared before the round
        // ends because it was given a pointer to this round's listener, which goes out of scope
        // with the round.
        vary::clearQueue(test::kEffectsQueue);
    }
    AnimSprite::removeAllFramesStorages();
}

TEST_F(GameSprites, RemoveEndsWithoutTheListener) {
    test::RecordingListener listener;
    GameSprite* g = GameSprite::createFromSprite(ownedSprite(), gsfOwnsSprite, &listener, -1);
    g->addAffector(new TimedAffector("A", 10.0f, &log));
    const int sprites = Sprite::getNumObtained();
    GameSprite::remove(g);
    // The sprite is gone as soon as remove returns, with no update in between.
    EXPECT_EQ(Sprite::getNumObtained(), sprites - 1);
    EXPECT_EQ(log.back(), "A destroy");
    EXPECT_FALSE(g->isValid());
    {
        test::AssertCapture asserts;
        GameSprite::remove(g);
        EXPECT_TRUE(asserts.has("mGameSpriteIsValid")) << "a second remove is reported and does nothing";
    }
    // A run after the removal shows that no late call reaches the listener and that nothing is
    // left in the queue.
    run(0.1f);
    EXPECT_TRUE(listener.finished.empty());
    EXPECT_EQ(vary::getNumObjects(test::kEffectsQueue), 0);
}

// Destroyed under a call (a listener clearing its own queue), a game sprite ends at once and is
// freed when the call returns; runPass's second destroy does nothing. A free that skips destroy is
// reported.
TEST_F(GameSprites, DestroyEndsAtOnceAndFreesAtTheSafePoint) {
    test::RecordingListener listener;
    GameSprite* g = GameSprite::createFromSprite(ownedSprite(), gsfOwnsSprite, &listener, -1);
    ASSERT_NE(g, nullptr);
    g->addAffector(new TimedAffector("A", 10.0f, &log));
    // The handle has to be taken while the game sprite is alive; after destroy it resolves to null
    // even though the memory is still held.
    const luaKiv::ObjectHandle handle = luaKiv::findObjectHandle(g);
    const int sprites = Sprite::getNumObtained();
    {
        // While this scope lives, ending and freeing are separate steps, which is why g can still
        // be read after destroy. The free comes at the closing brace, and isEndPending turns false
        // there.
        const luaKiv::CallScope hold;
        g->destroy();
        EXPECT_FALSE(g->isValid());
        EXPECT_EQ(vary::getNumObjects(test::kEffectsQueue), 0);
        EXPECT_EQ(luaKiv::resolveHandle(handle), nullptr);
        EXPECT_EQ(log.back(), "A destroy");
        EXPECT_EQ(Sprite::getNumObtained(), sprites - 1);
        EXPECT_EQ(g->getListener(), nullptr);
        EXPECT_TRUE(luaKiv::isEndPending(g));
        g->destroy();
    }
    EXPECT_FALSE(luaKiv::isEndPending(g));
    EXPECT_TRUE(listener.finished.empty());

    GameSprite* direct = GameSprite::createFromSprite(ownedSprite(), gsfOwnsSprite, nullptr, -1);
    ASSERT_NE(direct, nullptr);
    test::AssertCapture asserts;
    {
        const luaKiv::CallScope hold;
        // Deleting through the base class goes round destroy on purpose, under a hold, to provoke
        // the report.
        delete static_cast<Vary*>(direct);
    }
#ifndef NDEBUG
    EXPECT_TRUE(asserts.has("object freed under a call instead of ended"));
#endif
    // Expected in every build, unlike the report: even an object freed this way must leave no
    // entry in the queue.
    EXPECT_EQ(vary::getNumObjects(test::kEffectsQueue), 0);
}

TEST_F(GameSprites, TheSpriteHasOneOwnerUntilTheGameSpriteEnds) {
    // Neither value has gsfOwnsSprite, so the sprite outlives its game sprite, yet it is still
    // marked as owned while that one lives.
    for (unsigned flags : {unsigned(gsfHideSprite), 0u}) {
        Sprite* s = scene.add(material, 0);
        GameSprite* g = GameSprite::createFromSprite(s, flags, nullptr, -1);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(s->getOwner(), g) << flags;
        // This call asks for ownership, and a refused creation destroys a sprite it was to own, as
        // CreationRefusals shows. A sprite that already has an owner is the exception and must
        // survive the refusal.
        EXPECT_EQ(GameSprite::createFromSprite(s, gsfOwnsSprite, nullptr, -1), nullptr) << flags;
        EXPECT_TRUE(s->isValid()) << flags << ": a refused sprite stays with its owner";
        run(0.1f);
        EXPECT_FALSE(s->isOwned()) << flags << ": given up at the end";
    }
}

TEST_F(GameSprites, SetPositionMovesTheSpritesCentre) {
    Sprite* s = scene.add(material, 0);
    s->setCenterPosition({100, 100});
    GameSprite* g = GameSprite::createFromSprite(s, 0, nullptr, -1);
    EXPECT_EQ(g->getPosition(), glm::vec2(100, 100));
    s->setCenterPosition({120, 100}); // moved by someone else: the difference still applies
    // The game sprite keeps its own position and moves the sprite by the change: from (100, 100)
    // to (110, 90) is (+10, -10), which takes the sprite from (120, 100) to (130, 90).
    g->setPosition({110, 90});
    EXPECT_EQ(s->getCenterPosition(), glm::vec2(130, 90));
    EXPECT_EQ(g->getPosition(), glm::vec2(110, 90));
}

TEST_F(GameSprites, CreationRefusals) {
    EXPECT_EQ(GameSprite::createFromSprite(nullptr, gsfOwnsSprite, nullptr, -1), nullptr);
    const int sprites = Sprite::getNumObtained();
    {
        test::AssertCapture asserts;
        // gsfUpdateAnim needs an animated sprite and ownedSprite() gives a plain one. Because
        // gsfOwnsSprite is set, the refused call still disposes of the sprite, so the caller must
        // not use it afterwards.
        EXPECT_EQ(GameSprite::createFromSprite(ownedSprite(), gsfOwnsSprite | gsfUpdateAnim, nullptr, -1),
                  nullptr);
        EXPECT_TRUE(asserts.has("!\"Invalid sprite type!\""));
    }
    EXPECT_EQ(Sprite::getNumObtained(), sprites) << "the owned sprite is destroyed";
    EXPECT_EQ(GameSprite::createFromSprite(ownedSprite(), gsfOwnsSprite, nullptr, 30), nullptr)
        << "no such queue";
    EXPECT_EQ(Sprite::getNumObtained(), sprites);
    GameSprite* g = GameSprite::createFromSprite(ownedSprite(), gsfOwnsSprite, nullptr, -1);
    test::AssertCapture asserts;
    EXPECT_FALSE(g->addAffector(nullptr));
    // Twelve effects fit. They last 5 s, so none finishes during its first update and frees a
    // place.
    for (int i = 0; i < 12; ++i)
        EXPECT_TRUE(g->addAffector(new TimedAffector("x", 5.0f, &log)));
    log.clear();
    EXPECT_FALSE(g->addAffector(new TimedAffector("13th", 5.0f, &log)));
    // addAffector takes over the effect even when it refuses it: the thirteenth is destroyed
    // without a single update, and the caller must not delete it again.
    EXPECT_EQ(log, Log{"13th destroy"});
    EXPECT_TRUE(asserts.has("mAffectors.canAdd()"));
    EXPECT_TRUE(asserts.has("affector"));
}

} // namespace gamesprite_test
