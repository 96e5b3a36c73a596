/*
 * Checks the effects that tie a game sprite to a map object or to another sprite: copying a layer,
 * copying a position, moving between two places and stretching between two ends. Tables of
 * factories build each effect, which is then stepped by hand, and the sprite's centre, layer,
 * angle and x scale are compared with worked values. Map objects are fakes whose cells turn into
 * points through the calls a FakeMap installs, so the FakeMap has to be alive when effects on them
 * are created and updated. Further tests cover targets that move, vanish or are null, the map's
 * calls being absent, and cloning.
 */
#include "native/game/effects/follow_affectors.h"

#include "native/graphics/2d/sprite.h"
#include "tests/native/game/effects/effects_fixture.h"
#include "tests/native/game/effects/fake_map.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using glm::vec2;

// What a follow effect writes on its sprite.
struct State {
    vec2 centre;
    int layer;
    float angle;
    // The x scale alone is kept, because the stretch effects show their length there: the distance
    // between the ends divided by the sprite's width of 32.
    float scaleX;
};

class Follows : public test::EffectsFixture {
protected:
    // The base fixture is set up first and torn down last, so the target sprite lives entirely
    // within it.
    void SetUp() override {
        EffectsFixture::SetUp();
        target = ownedSprite(vec2(50, 50));
        target->setAngle(90);
        target->setLayer(42);
    }
    void TearDown() override {
        Sprite::remove(target);
        EffectsFixture::TearDown();
    }
    // Reads values out at once, so a State taken earlier can be compared after the sprite has
    // changed or its target has gone.
    State stateOf(Sprite* s) const {
        return State{s->getCenterPosition(), s->getLayer(), s->getAngle(), s->getScale().x};
    }
    // Positions and angles allow a small error because rotation and square roots do not come out
    // exact; the layer is an integer and must match exactly.
    void expectState(const State& got, const State& want, const std::string& where) const {
        EXPECT_NEAR(got.centre.x, want.centre.x, 1e-3f) << where;
        EXPECT_NEAR(got.centre.y, want.centre.y, 1e-3f) << where;
        EXPECT_EQ(got.layer, want.layer) << where;
        EXPECT_NEAR(got.angle, want.angle, 1e-3f) << where;
        EXPECT_NEAR(got.scaleX, want.scaleX, 1e-4f) << where;
    }

    // Being a member, it installs the map's calls before SetUp runs, and being declared before the
    // objects it is destroyed after them.
    test::FakeMap map;
    test::FakeMapObject a{vec2(2, 3), 700}; // (120, 230) in points
    test::FakeMapObject b{vec2(5, 3), 800}; // (150, 230)
    test::FakeMapObject from{vec2(0, 0)};   // (100, 200)
    test::FakeMapObject to{vec2(4, 0)};     // (140, 200)
    Sprite* target = nullptr;               // centre (50, 50), angle 90, layer 42
};

TEST_F(Follows, EachKindPlacesItsSpriteAtAFixedStep) {
    // The game sprite starts at (16, 16) on layer 0, angle 0, scale 1, 32 points wide. Range (0, 1)
    // stepped by 0.5 s: the state at half time, then at the finishing step.
    const State untouched{vec2(16, 16), 0, 0, 1};
    struct Case {
        const char* name;
        // The start is a parameter so that one row yields both an effect that runs at once and one
        // that is still waiting.
        std::function<GameSprite::Affector*(float)> make; // range (start, start + 1)
        State half, end;
    } cases[] = {
        {"layer of an object",
         [&](float s) { return FollowLayerAffector::create(s, s + 1, a.object(), 3); },
         {vec2(16, 16), 703, 0, 1},
         {vec2(16, 16), 703, 0, 1}},
        {"layer of a sprite",
         [&](float s) { return FollowLayerAffector::create(s, s + 1, target, -2); },
         {vec2(16, 16), 40, 0, 1},
         {vec2(16, 16), 40, 0, 1}},
        {"position, layer left alone",
         [&](float s) { return FollowPositionAffector::create(s, s + 1, a.object(), vec2(1, -1), -1); },
         {vec2(121, 229), 0, 0, 1},
         {vec2(121, 229), 0, 0, 1}},
        {"position on the object's draw order",
         [&](float s) { return FollowPositionAffector::create(s, s + 1, a.object(), vec2(0), 0); },
         {vec2(120, 230), 700, 0, 1},
         {vec2(120, 230), 700, 0, 1}},
        {"sprite with rotation",
         [&](float s) { return FollowSpriteAffector::create(s, s + 1, target, vec2(10, 0), true); },
         {vec2(50, 60), 0, 90, 1},
         {vec2(50, 60), 0, 90, 1}},
        {"sprite without rotation",
         [&](float s) { return FollowSpriteAffector::create(s, s + 1, target, vec2(10, 0), false); },
         {vec2(60, 50), 0, 0, 1},
         {vec2(60, 50), 0, 0, 1}},
        {"move between positions",
         [&](float s) {
             // The end is (140, 200) plus the offset (8, 0), so the path is 48 points long and
             // half time lies at 100 + 24 = 124.
             return MoveFromObjectToObjectAffector::create(s, s + 1, from.position(), vec2(0), to.position(),
                                                           vec2(8, 0), false);
         },
         {vec2(124, 200), 0, 0, 1},
         {vec2(148, 200), 0, 0, 1}},
        {"move with acceleration is a quarter of the way at half time",
         [&](float s) {
             // Progress is the square of the time: 0.5 x 0.5 = 0.25, and a quarter of 48 points is
             // 12, giving x = 112. The end is the same as without acceleration.
             return MoveFromObjectToObjectAffector::create(s, s + 1, from.position(), vec2(0), to.position(),
                                                           vec2(8, 0), true);
         },
         {vec2(112, 200), 0, 0, 1},
         {vec2(148, 200), 0, 0, 1}},
        {"stretch between objects",
         [&](float s) {
             // The ends are x = 120 and x = 150, so the centre is 135 and the length 30. The angle
             // is that of the direction from B to A, which here points towards negative x, hence
             // 180.
             return StretchSpriteBetweenPointsWithOverlapAffector::create(
                 s, s + 1, a.object(), vec2(0), vec2(0), b.object(), vec2(0), vec2(0));
         },
         {vec2(135, 230), 0, 180, 30.0f / 32},
         {vec2(135, 230), 0, 180, 30.0f / 32}},
        {"stretch with end A pushed 5 points beyond A",
         [&](float s) {
             // A positive x overlap lengthens the sprite away from the other end: A moves from 120
             // to 115, the length becomes 35 and the centre (115 + 150) / 2 = 132.5.
             return StretchSpriteBetweenPointsWithOverlapAffector::create(
                 s, s + 1, a.object(), vec2(0), vec2(5, 0), b.object(), vec2(0), vec2(0));
         },
         {vec2(132.5f, 230), 0, 180, 35.0f / 32},
         {vec2(132.5f, 230), 0, 180, 35.0f / 32}},
        {"stretch from a sprite to a bare offset",
         [&](float s) {
             // With no second sprite the offset is itself the end point. From (10, 50) to the
             // target at (50, 50) is 40 points along positive x, so the angle is 0.
             return StretchSpriteBetweenSpritesAffector::create(s, s + 1, target, vec2(0), nullptr,
                                                                vec2(10, 50));
         },
         {vec2(30, 50), 0, 0, 40.0f / 32},
         {vec2(30, 50), 0, 0, 40.0f / 32}},
        {"stretch from an object to a sprite",
         [&](float s) {
             // From the target (50, 50) to the object (120, 230) is (70, 180): the angle is
             // atan2(180, 70) = 68.75 degrees and the length is the root of 37300, about 193.13,
             // which over 32 gives 6.035.
             return StretchSpriteBetweenSpritesAffector::create(s, s + 1, a.object(), vec2(0), target,
                                                                vec2(0));
         },
         {vec2(85, 140), 0, 68.749494f, 6.0353775f},
         {vec2(85, 140), 0, 68.749494f, 6.0353775f}},
    };
    for (const Case& c : cases) {
        GameSprite* g = gameSprite();
        GameSprite::Affector* affector = c.make(0);
        ASSERT_NE(affector, nullptr) << c.name;
        EXPECT_TRUE(affector->update(g, 0.5f)) << c.name;
        expectState(stateOf(g->getSprite()), c.half, std::string(c.name) + ", half time");
        // The second half second reaches the end of the window. The update reports the finish but
        // must still write, which the end state checks.
        EXPECT_FALSE(affector->update(g, 0.5f)) << c.name;
        expectState(stateOf(g->getSprite()), c.end, std::string(c.name) + ", end");
        affector->destroy();
        // Nothing is written before the start.
        GameSprite* waiting = gameSprite();
        // Starts at 1 s, so an update to 0.5 s keeps it alive without touching the sprite.
        GameSprite::Affector* late = c.make(1);
        EXPECT_TRUE(late->update(waiting, 0.5f)) << c.name;
        expectState(stateOf(waiting->getSprite()), untouched, std::string(c.name) + ", before the start");
        late->destroy();
    }
}

TEST_F(Follows, TargetsAreReadAfreshOnEveryUpdate) {
    GameSprite* g = gameSprite();
    GameSprite::Affector* follow = FollowPositionAffector::create(0, 1, a.object(), vec2(0), 0);
    follow->update(g, 0.25f);
    // Cell (3, 3) is (130, 230) in points. Both the place and the draw order change between
    // updates, so a value cached at creation would fail here.
    a.centre = vec2(3, 3);
    a.z = 710;
    follow->update(g, 0.25f);
    EXPECT_EQ(g->getSprite()->getCenterPosition(), vec2(130, 230));
    EXPECT_EQ(g->getSprite()->getLayer(), 710);
    follow->destroy();

    GameSprite::Affector* stretch =
        StretchSpriteBetweenSpritesAffector::create(0, 1, target, vec2(0), nullptr, vec2(10, 50));
    stretch->update(g, 0.25f);
    // The ends are now x = 74 and x = 10: the centre is 42 and the length 64, twice the sprite's
    // width.
    target->setCenterPosition(vec2(74, 50));
    stretch->update(g, 0.25f);
    EXPECT_EQ(g->getSprite()->getCenterPosition(), vec2(42, 50));
    EXPECT_FLOAT_EQ(g->getSprite()->getScale().x, 2.0f);
    stretch->destroy();
}

TEST_F(Follows, ATargetThatGoesAwayEndsTheEffect) {
    // Each window runs to 9 s while the updates add up to 0.2 s, so an update that returns false
    // can only mean the target was missed, not that time ran out.
    struct Case {
        const char* name;
        std::function<GameSprite::Affector*(GameLuaObject*, Sprite*)> make;
        bool removeSprite; // else the map object goes
    } cases[] = {
        {"layer of an object",
         [](GameLuaObject* o, Sprite*) { return FollowLayerAffector::create(0, 9, o, 0); }, false},
        {"layer of a sprite",
         [](GameLuaObject*, Sprite* s) { return FollowLayerAffector::create(0, 9, s, 0); }, true},
        {"position",
         [](GameLuaObject* o, Sprite*) { return FollowPositionAffector::create(0, 9, o, vec2(0), 0); },
         false},
        {"sprite",
         [](GameLuaObject*, Sprite* s) { return FollowSpriteAffector::create(0, 9, s, vec2(0), true); },
         true},
        {"move",
         [](GameLuaObject* o, Sprite*) {
             // The cast works because a fake hands out its own address both as the object and as
             // the position. One object serves as both ends, so deleting it takes away both.
             return MoveFromObjectToObjectAffector::create(0, 9, reinterpret_cast<GamePosition*>(o), vec2(0),
                                                           reinterpret_cast<GamePosition*>(o), vec2(0),
                                                           false);
         },
         false},
        {"stretch between objects",
         [](GameLuaObject* o, Sprite*) {
             // The same object is at both ends again; the offset (1, 1) on B keeps the two points
             // apart, so the stretch has a length and a direction.
             return StretchSpriteBetweenPointsWithOverlapAffector::create(0, 9, o, vec2(0), vec2(0), o,
                                                                          vec2(1), vec2(0));
         },
         false},
        {"stretch from a sprite",
         [](GameLuaObject*, Sprite* s) {
             return StretchSpriteBetweenSpritesAffector::create(0, 9, s, vec2(0), nullptr, vec2(1));
         },
         true},
        {"stretch to a sprite",
         [](GameLuaObject* o, Sprite* s) {
             // The sprite is the one removed here while the map object at the other end lives on:
             // losing one end is enough to finish the effect.
             return StretchSpriteBetweenSpritesAffector::create(0, 9, o, vec2(0), s, vec2(1));
         },
         true},
    };
    for (const Case& c : cases) {
        // On the heap so that it can be deleted in the middle of the effect, which detaches it as
        // a dying map object would be.
        auto* object = new test::FakeMapObject(vec2(1, 1), 5);
        Sprite* sprite = ownedSprite(vec2(40, 40));
        GameSprite* g = gameSprite();
        GameSprite::Affector* affector = c.make(object->object(), sprite);
        ASSERT_NE(affector, nullptr) << c.name;
        EXPECT_TRUE(affector->update(g, 0.1f)) << c.name;
        // Taken after one successful update, so the later comparison shows that the last good
        // state stays and is not reset.
        const State before = stateOf(g->getSprite());
        if (c.removeSprite) {
            Sprite::remove(sprite);
            // The cleanup below runs for both targets, so the pointer to the one already gone is
            // cleared to keep it from being freed twice.
            sprite = nullptr;
        } else {
            delete object;
            object = nullptr;
        }
        EXPECT_FALSE(affector->update(g, 0.1f)) << c.name << ": ends at once";
        expectState(stateOf(g->getSprite()), before, std::string(c.name) + ": left as it was");
        affector->destroy();
        delete object;
        Sprite::remove(sprite);
    }
}

TEST_F(Follows, NilTargetsAreRefused) {
    struct Case {
        const char* name;
        // The layer rows cast their null because create is overloaded for objects and sprites, and
        // a bare nullptr would not choose between them.
        std::function<GameSprite::Affector*()> make;
    } cases[] = {
        {"layer, no object", [] { return FollowLayerAffector::create(0, 1, (GameLuaObject*)nullptr, 0); }},
        {"layer, no sprite", [] { return FollowLayerAffector::create(0, 1, (Sprite*)nullptr, 0); }},
        {"position, no object", [] { return FollowPositionAffector::create(0, 1, nullptr, vec2(0), 0); }},
        {"sprite, no sprite", [] { return FollowSpriteAffector::create(0, 1, nullptr, vec2(0), false); }},
        {"move, no start",
         [&] {
             // Each row with two ends leaves out just one and gives a valid other, so neither
             // check can hide behind the other.
             return MoveFromObjectToObjectAffector::create(0, 1, nullptr, vec2(0), to.position(), vec2(0),
                                                           false);
         }},
        {"move, no end",
         [&] {
             return MoveFromObjectToObjectAffector::create(0, 1, from.position(), vec2(0), nullptr, vec2(0),
                                                           true);
         }},
        {"stretch, no object A",
         [&] {
             return StretchSpriteBetweenPointsWithOverlapAffector::create(0, 1, nullptr, vec2(0), vec2(0),
                                                                          b.object(), vec2(0), vec2(0));
         }},
        {"stretch, no object B",
         [&] {
             return StretchSpriteBetweenPointsWithOverlapAffector::create(0, 1, a.object(), vec2(0), vec2(0),
                                                                          nullptr, vec2(0), vec2(0));
         }},
    };
    for (const Case& c : cases) {
        // A fresh capture for each row, so a message logged by an earlier row cannot satisfy this
        // one.
        test::LogCapture logs;
        EXPECT_EQ(c.make(), nullptr) << c.name;
        EXPECT_FALSE(logs.text().empty()) << c.name << ": says why";
    }
}

TEST_F(Follows, MapObjectsNeedTheMap) {
    // The objects themselves stay valid; with the calls gone there is no way to ask where they
    // are, so create has to refuse.
    effects::setMapObjectCalls(nullptr);
    EXPECT_EQ(FollowLayerAffector::create(0, 1, a.object(), 0), nullptr);
    EXPECT_EQ(FollowPositionAffector::create(0, 1, a.object(), vec2(0), 0), nullptr);
    EXPECT_EQ(
        MoveFromObjectToObjectAffector::create(0, 1, from.position(), vec2(0), to.position(), vec2(0), false),
        nullptr);
    // One map object among the ends is enough to need the calls, even though the other end is a
    // sprite.
    EXPECT_EQ(StretchSpriteBetweenSpritesAffector::create(0, 1, a.object(), vec2(0), target, vec2(0)),
              nullptr);
    // Sprites alone need no map.
    GameSprite::Affector* sprites =
        StretchSpriteBetweenSpritesAffector::create(0, 1, target, vec2(0), nullptr, vec2(0));
    EXPECT_NE(sprites, nullptr);
    sprites->destroy();
    // Puts back what the FakeMap member installed, so the fixture ends in the state it began with.
    effects::setMapObjectCalls(&test::kFakeMapCalls);
}

TEST_F(Follows, ClonesContinueExceptTheMoveWhichStartsAgain) {
    GameSprite* g = gameSprite();
    GameSprite::Affector* follow = FollowPositionAffector::create(0, 1, a.object(), vec2(0), -1);
    GameSprite::Affector* move =
        MoveFromObjectToObjectAffector::create(0, 1, from.position(), vec2(0), to.position(), vec2(0), false);
    follow->update(g, 0.5f);
    move->update(g, 0.5f);
    GameSprite::Affector* followCopy = follow->clone();
    GameSprite::Affector* moveCopy = move->clone();
    // The copy took over the elapsed 0.5 s, so another 0.5 s reaches the end of the window at 1 s.
    EXPECT_FALSE(followCopy->update(g, 0.5f)) << "continues from 0.5 s and finishes";
    EXPECT_TRUE(moveCopy->update(g, 0.5f)) << "starts again at 0";
    // Half way from x = 100 to x = 140 at y = 200. The follow copy wrote (120, 230) just before,
    // so y shows that the move wrote last; a move that had continued would stand at (140, 200).
    EXPECT_EQ(g->getSprite()->getCenterPosition(), vec2(120, 200));
    for (GameSprite::Affector* affector : {follow, move, followCopy, moveCopy})
        affector->destroy();
}

} // namespace
