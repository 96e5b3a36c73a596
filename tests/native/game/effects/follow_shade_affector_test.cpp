/*
 * Checks the shade that trails a unit: each update can record where the owner stands, together
 * with the unit's animation and layer, and the shade walks those recorded points at a given speed.
 * The fixture supplies an animated unit sprite, an owner on the fake map and a shade sprite with
 * frames of its own, so that copying from the unit is visible. The tests follow the first copy,
 * the walk, a change of animation while standing, the owner's death, the checks made on creation,
 * and the loss of a target during an update.
 */
#include "native/game/effects/follow_shade_affector.h"

#include "native/graphics/2d/animsprite.h"
#include "tests/native/game/effects/effects_fixture.h"
#include "tests/native/game/effects/fake_map.h"
#include "tests/support/assert_capture.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

namespace {

using glm::vec2;

// The logic kind given to owners that must be accepted. The table of owners below also accepts 2
// and refuses 0 and -1.
constexpr int kUnitLogic = 1;

class FollowShades : public test::EffectsFixture {
protected:
    // The unit stands on frame 2, which its own storage of three frames has and the shade's
    // storage of two lacks, so the shade can show it only after switching storage.
    void SetUp() override {
        EffectsFixture::SetUp();
        Material* frames[] = {material, material, material};
        unitFrames = AnimSprite::addFramesStorage(frames, 3);
        otherFrames = AnimSprite::addFramesStorage(frames, 3);
        shadeFrames = AnimSprite::addFramesStorage(frames, 2);
        unit = AnimSprite::create(unitFrames, 500);
        unit->setFrame(2);
    }
    // Sprites go first, then the queue and then the frame storages they were created from; the
    // base fixture comes last.
    void TearDown() override {
        if (unit) AnimSprite::remove(unit);
        vary::clearQueue(test::kEffectsQueue);
        AnimSprite::removeAllFramesStorages();
        EffectsFixture::TearDown();
    }
    GameSprite* shadeSprite() {
        return GameSprite::createFromSprite(AnimSprite::create(shadeFrames, 0), gsfOwnsSprite, nullptr, -1);
    }
    AnimSprite* shadeOf(GameSprite* g) { return static_cast<AnimSprite*>(g->getSprite()); }
    // The window starts at 0 and by default lasts far longer than the tests step, so an effect
    // ends by time only where a test passes a shorter end.
    FollowShadeAffector* shade(vec2 speed, float end = 10) {
        return FollowShadeAffector::create(0, end, unit, speed, owner.object(), vec2(0, -5));
    }

    test::FakeMap map;
    test::FakeMapObject owner{vec2(0, 0), 0, kUnitLogic}; // (100, 200) in points, the shade at (100, 195)
    int unitFrames = -1, otherFrames = -1, shadeFrames = -1;
    AnimSprite* unit = nullptr;
};

TEST_F(FollowShades, TheFirstUpdateCopiesTheUnitOntoTheOwnersPlace) {
    unit->setColorARGB(0x80402010u);
    unit->setFlags(0x0100);
    unit->setSize(vec2(20, 30));
    unit->setScale(vec2(2, 3));
    GameSprite* g = shadeSprite();
    FollowShadeAffector* affector = shade(vec2(100, 100));
    // The first update has no path to walk yet: it places the shade on the owner's point and
    // copies the unit's look, with the layer one below the unit's 500.
    EXPECT_TRUE(affector->update(g, 0.1f));
    AnimSprite* s = shadeOf(g);
    EXPECT_EQ(s->getCenterPosition(), vec2(100, 195));
    EXPECT_EQ(s->getFrameStorageId(), unitFrames);
    EXPECT_EQ(s->getCurFrame(), 2);
    EXPECT_EQ(s->getLayer(), 499);
    EXPECT_EQ(s->getColorARGB(), 0x80402010u);
    EXPECT_EQ(s->getFlags(), 0x0100);
    EXPECT_EQ(s->getSize(), vec2(20, 30));
    EXPECT_EQ(s->getScale(), vec2(2, 3));
    affector->destroy();
}

TEST_F(FollowShades, WalksTheRecordedPathAtItsSpeed) {
    struct Case {
        const char* name;
        // Points per second for each axis. At 100 an update of 0.1 s covers 10 points, which is
        // exactly one cell.
        vec2 speed;
        vec2 ownerCell; // where the owner goes after the first update
        // The first update records the start, the second records the new place and the third is
        // the first to walk towards it. So three updates at 100 arrive, three at 50 get half way,
        // and two at 1000 have not moved.
        int updates;    // of 0.1 s
        vec2 centre;
    } cases[] = {
        {"reaches the point", vec2(100, 100), vec2(1, 0), 3, vec2(110, 195)},
        {"half way at half the speed", vec2(50, 50), vec2(1, 0), 3, vec2(105, 195)},
        {"speed per axis: straight down", vec2(100, 100), vec2(0, 1), 3, vec2(100, 205)},
        {"no speed along y never reaches a point below", vec2(100, 0), vec2(0, 1), 6, vec2(100, 195)},
        {"lags one update behind the recording", vec2(1000, 1000), vec2(1, 0), 2, vec2(100, 195)},
    };
    for (const Case& c : cases) {
        // The owner is shared by the rows and was moved by the one before, so it goes back to the
        // start before the new shade records its first point.
        owner.centre = vec2(0, 0);
        GameSprite* g = shadeSprite();
        FollowShadeAffector* affector = shade(c.speed);
        affector->update(g, 0.1f);
        owner.centre = c.ownerCell;
        for (int i = 1; i < c.updates; ++i)
            affector->update(g, 0.1f);
        const vec2 centre = g->getSprite()->getCenterPosition();
        EXPECT_NEAR(centre.x, c.centre.x, 1e-3f) << c.name;
        EXPECT_NEAR(centre.y, c.centre.y, 1e-3f) << c.name;
        affector->destroy();
    }
}

TEST_F(FollowShades, AStandingUnitsPointsAreTakenAtOnceWithTheirAnimationAndLayer) {
    GameSprite* g = shadeSprite();
    FollowShadeAffector* affector = shade(vec2(10, 10));
    affector->update(g, 0.1f);
    unit->changeFrames(otherFrames, false);
    unit->setLayer(600);
    // The second point lies at the same place as the first, so there is no distance to walk and
    // its animation and layer are applied in this same update, without the lag of a moving unit.
    affector->update(g, 0.1f);
    EXPECT_EQ(affector->getPath().size(), 2u);
    EXPECT_EQ(shadeOf(g)->getFrameStorageId(), otherFrames);
    EXPECT_EQ(shadeOf(g)->getLayer(), 599);
    EXPECT_EQ(shadeOf(g)->getCenterPosition(), vec2(100, 195));
    affector->destroy();
}

TEST_F(FollowShades, AfterTheUnitDiesTheShadeStopsAtTheLastPointAndEndsWithItsWindow) {
    GameSprite* g = shadeSprite();
    FollowShadeAffector* affector = shade(vec2(100, 100), 1);
    affector->update(g, 0.1f);
    owner.centre = vec2(1, 0);
    affector->update(g, 0.1f); // records (110, 195)
    // Zero health stops the recording. The jump to cell (5, 0) that follows would otherwise add a
    // point at (150, 195) and draw the shade there.
    owner.health = 0;
    owner.centre = vec2(5, 0);
    int updates = 2;
    // Counts the updates that returned true. Two are done already, seven more reach 0.9 s, and the
    // tenth reaches the end at 1 s, returns false and is not counted, which leaves 9.
    while (affector->update(g, 0.1f))
        ++updates;
    EXPECT_EQ(updates, 9) << "the last update reaches 1 s";
    EXPECT_EQ(affector->getPath().size(), 2u) << "nothing recorded after the death";
    EXPECT_EQ(g->getSprite()->getCenterPosition(), vec2(110, 195));
    affector->destroy();
}

TEST_F(FollowShades, OwnersAndTargetsAreChecked) {
    test::FakeMapObject building{vec2(0), 0, 0};
    test::FakeMapObject hero{vec2(0), 0, 2};
    test::FakeMapObject bare{vec2(0), 0, -1};
    struct Case {
        const char* name;
        AnimSprite* target;
        test::FakeMapObject* owner;
        bool made;
    } cases[] = {
        {"no target", nullptr, &owner, false}, {"no owner", unit, nullptr, false},
        {"no logic", unit, &bare, false},      {"a building", unit, &building, false},
        {"a unit", unit, &owner, true},        {"a hero", unit, &hero, true},
    };
    for (const Case& c : cases) {
        test::LogCapture logs;
        FollowShadeAffector* affector = FollowShadeAffector::create(
            0, 1, c.target, vec2(1), c.owner ? c.owner->object() : nullptr, vec2(0));
        EXPECT_EQ(affector != nullptr, c.made) << c.name;
        // The log must name the class exactly when creation is refused, so an accepted owner must
        // not produce the message either.
        EXPECT_EQ(logs.contains("FollowShadeAffector"), !c.made) << c.name;
        if (affector) affector->destroy();
    }
    // The same unit and owner were accepted in the table; without the map's calls they are
    // refused.
    effects::setMapObjectCalls(nullptr);
    EXPECT_EQ(FollowShadeAffector::create(0, 1, unit, vec2(1), owner.object(), vec2(0)), nullptr);
    effects::setMapObjectCalls(&test::kFakeMapCalls);
}

TEST_F(FollowShades, GoneTargetsPlainSpritesAndClonesAreReportedNotFollowed) {
    struct Case {
        const char* name;
        bool removeUnit, plainShade, removeOwner;
        // The text of the failed assertion, compared as written in the condition. A vanished owner
        // is an ordinary end and raises none.
        const char* report; // null: none
    } cases[] = {
        {"the unit's sprite is gone", true, false, false, "mTargetAnimSprite"},
        {"the shade is no animated sprite", false, true, false,
         "dynamic_cast<AnimSprite*>(target->getSprite()) && \"Sprite must be anim!\""},
        {"the owner is gone", false, false, true, nullptr},
    };
    for (const Case& c : cases) {
        // On the heap, so that the owner can go away between the creation of the effect and its
        // first update.
        auto* anOwner = new test::FakeMapObject(vec2(0), 0, kUnitLogic);
        AnimSprite* target = AnimSprite::create(unitFrames, 10);
        FollowShadeAffector* affector =
            FollowShadeAffector::create(0, 1, target, vec2(1), anOwner->object(), vec2(0));
        GameSprite* g = c.plainShade ? gameSprite() : shadeSprite();
        const vec2 before = g->getSprite()->getCenterPosition();
        if (c.removeUnit) AnimSprite::remove(target);
        if (c.removeOwner) delete anOwner;
        // Starts after the effect is made and the targets are removed, so the count covers the
        // update alone.
        test::AssertCapture asserts;
        EXPECT_FALSE(affector->update(g, 0.1f)) << c.name;
        EXPECT_EQ(asserts.count(), c.report ? 1u : 0u) << c.name;
        if (c.report) {
            EXPECT_TRUE(asserts.has(c.report)) << c.name;
        }
        EXPECT_EQ(g->getSprite()->getCenterPosition(), before) << c.name;
        affector->destroy();
        // Frees just what the row has not already removed.
        if (!c.removeUnit) AnimSprite::remove(target);
        if (!c.removeOwner) delete anOwner;
    }
    FollowShadeAffector* affector = shade(vec2(1));
    test::AssertCapture asserts;
    // Cloning a shade raises an assertion and returns null, so callers get no copy to destroy.
    EXPECT_EQ(affector->clone(), nullptr);
    EXPECT_TRUE(asserts.has("!\"Clone not implemented!\""));
    affector->destroy();
}

} // namespace
