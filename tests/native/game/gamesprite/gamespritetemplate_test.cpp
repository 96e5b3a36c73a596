/*
 * Checks the templates that game sprites are made from: a sorted, bounded registry of names, each
 * with materials or animation storages, sprite settings and prototype effects. A template is
 * filled first, then obtain picks one of its pictures at random, builds the sprite and gives the
 * game sprite clones of the effects. Refusals are told apart by their log lines, captured around
 * the call. Additions are checked for what they may mix and how many fit, while an unusable
 * animation storage shows up later, when obtain returns null.
 */
#include "native/game/gamesprite/gamespritetemplate.h"
#include "native/graphics/2d/animsprite.h"
#include "native/math/random.h"
#include "tests/native/game/gamesprite/gamesprite_fixture.h"
#include "tests/support/assert_capture.h"
#include "tests/support/log_capture.h"

#include <set>

namespace gamespritetemplate_test {

using test::TimedAffector;

class Templates : public test::GameSpriteFixture {
protected:
    GameSprite* obtainAndRun(GameSpriteTemplate* t) {
        GameSprite* g = t->obtain();
        return g;
    }
};

TEST_F(Templates, NamesAreUniqueSortedAndBounded) {
    // Created out of order, so the indices 0, 1 and 2 below come from sorting by name and not from
    // the order of creation.
    for (const char* name : {"b", "a", "c"})
        ASSERT_NE(GameSpriteTemplate::create(name, 0, 1, -1), nullptr);
    EXPECT_EQ(GameSpriteTemplate::indexOf("a"), 0);
    EXPECT_EQ(GameSpriteTemplate::indexOf("b"), 1);
    EXPECT_EQ(GameSpriteTemplate::indexOf("c"), 2);
    EXPECT_EQ(GameSpriteTemplate::indexOf("d"), -1);
    EXPECT_EQ(GameSpriteTemplate::indexOf(""), -1);
    EXPECT_EQ(GameSpriteTemplate::indexOf(nullptr), -1);
    GameSpriteTemplate* b = GameSpriteTemplate::get("b");
    struct Case {
        std::string name;
        const char* log;
    } cases[] = {
        {"b", "Couldn't create Game Sprite Template with name 'b' because it's already exists!"},
        {"", "Couldn't create Game Sprite Template! Invalid name!"},
        {std::string(32, 'x'), "Couldn't create Game Sprite Template! Invalid name!"},
    };
    // The last case has 32 characters, one more than a name may have; the name of 31 created after
    // the loop is accepted.
    for (const Case& c : cases) {
        test::LogCapture log;
        EXPECT_EQ(GameSpriteTemplate::create(c.name.c_str(), 0, 1, -1), nullptr) << c.name;
        EXPECT_TRUE(log.contains(c.log)) << c.name;
    }
    // The refused duplicate has not replaced or moved the template that held the name first.
    EXPECT_EQ(GameSpriteTemplate::get("b"), b);
    EXPECT_NE(GameSpriteTemplate::create(std::string(31, 'x').c_str(), 0, 1, -1), nullptr);
    GameSpriteTemplate::remove(b);
    // Removing b closes the gap and c moves from 2 to 1, so an index is good only until the next
    // creation or removal.
    EXPECT_EQ(GameSpriteTemplate::indexOf("c"), 1);
    GameSpriteTemplate::removeAll();
    EXPECT_EQ(GameSpriteTemplate::getCount(), 0);
}

// Templates up to the cap are made; one more is refused with its log line, and one fits again
// once a template is removed.
TEST_F(Templates, NoMoreThanTheCapAreHeld) {
    // The registry must be empty at this point, or the cap would be reached before the loop ends.
    for (unsigned i = 0; i < kMaxTemplates; ++i)
        ASSERT_NE(GameSpriteTemplate::create(("t" + std::to_string(i)).c_str(), 0, 1, -1), nullptr) << i;
    test::LogCapture log;
    EXPECT_EQ(GameSpriteTemplate::create("extra", 0, 1, -1), nullptr);
    EXPECT_TRUE(
        log.contains("Couldn't create Game Sprite Template 'extra': 1024 templates are held at most"));
    EXPECT_EQ(GameSpriteTemplate::getCount(), int(kMaxTemplates));
    EXPECT_EQ(GameSpriteTemplate::get("extra"), nullptr);
    // Removing one template makes room for exactly the name that was refused before, so the
    // refusal left nothing behind under it.
    GameSpriteTemplate::removeByName("t0");
    EXPECT_NE(GameSpriteTemplate::create("extra", 0, 1, -1), nullptr);
    GameSpriteTemplate::removeAll();
}

TEST_F(Templates, AdditionsAreAllOrNothing) {
    GameSpriteTemplate* t = GameSpriteTemplate::create("t", 0, 1, -1);
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing; template and
        // material come in as arguments.
        bool (*add)(GameSpriteTemplate&, Material*);
        bool accepted;
        const char* log;
    } cases[] = {
        {"a material", [](GameSpriteTemplate& t, Material* m) { return t.addMaterial(m); }, true, nullptr},
        {"a null material", [](GameSpriteTemplate& t, Material*) { return t.addMaterial(nullptr); }, false,
         "Couldn't add material to template with name 't'"},
        {"frames after materials", [](GameSpriteTemplate& t, Material*) { return t.addAnimFrame(0); }, false,
         "Couldn't add anim frame to template with name 't'"},
        {"twelve more, some null",
         [](GameSpriteTemplate& t, Material* m) {
             // The other nine entries are null as well. The length of the list is what counts
             // against the limit of twelve, not its usable entries: one material is held already,
             // and 1 + 12 is too many.
             Material* many[12] = {m, nullptr, m};
             return t.addMaterials(many, 12);
         },
         false, "Couldn't add some materials to template with name 't'"},
        {"eleven more, some null",
         [](GameSpriteTemplate& t, Material* m) {
             // 1 + 11 = 12 just fits. It would not if the refused list before had left its two
             // materials behind, since 3 + 11 is 14. Nulls inside a list are accepted, while a
             // single null material is refused.
             Material* many[11] = {m, nullptr, m};
             return t.addMaterials(many, 11);
         },
         true, nullptr},
        {"a null affector", [](GameSpriteTemplate& t, Material*) { return t.addAffector(nullptr); }, false,
         "Couldn't add affector to template with name 't'"},
    };
    // The cases share one template and depend on their order: the first material decides that
    // frames are refused, and it counts towards the limit in the later cases.
    for (const Case& c : cases) {
        test::LogCapture log;
        EXPECT_EQ(c.add(*t, material), c.accepted) << c.name;
        if (c.log) {
            EXPECT_TRUE(log.contains(c.log)) << c.name;
        }
    }
    GameSpriteTemplate* f = GameSpriteTemplate::create("f", 0, 1, -1);
    // No storage with this id is needed yet; a template takes the number as it is and the storage
    // matters when obtain uses it.
    EXPECT_TRUE(f->addAnimFrame(3));
    EXPECT_FALSE(f->addMaterial(material)) << "materials after frames";
    EXPECT_FALSE(f->addAnimFrame(-1));
    const int ids[] = {1, -4, 2};
    // A negative id inside a list does not refuse the list, though the same kind of id is refused
    // on its own, just as with null materials.
    EXPECT_TRUE(f->addAnimFrames(ids, 3));
}

TEST_F(Templates, ObtainPicksAtRandomAndClonesTheEffects) {
    Material* others[] = {scene.fill("o1", test::rgba(1, 0, 0)), scene.fill("o2", test::rgba(2, 0, 0))};
    GameSpriteTemplate* one = GameSpriteTemplate::create("one", 7, gsfOwnsSprite, -1);
    one->addMaterial(material);
    one->setSpriteFlags(sfAdditive | sfFlipX);
    one->addAffector(new TimedAffector("E", 1.0f, &log));
    // With a single material the random pick has one possible result. Obtaining repeatedly shows
    // that every game sprite gets one clone and that the prototype is not used up.
    for (int i = 0; i < 5; ++i) {
        GameSprite* g = one->obtain();
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->getSprite()->getMaterial(), material);
        EXPECT_EQ(g->getSprite()->getLayer(), 7);
        EXPECT_EQ(g->getSprite()->getFlags(), sfAdditive | sfFlipX);
        EXPECT_EQ(g->getNumAffectors(), 1u);
    }
    EXPECT_EQ(log.back(), "E' update") << "a clone ran its first update";
    GameSpriteTemplate* three = GameSpriteTemplate::create("three", 0, gsfOwnsSprite, -1);
    three->addMaterial(material);
    three->addMaterials(others, 2);
    // A fixed seed makes the 60 draws repeatable, so whether all three materials turn up does not
    // change from run to run.
    math::seedRandom(11);
    std::set<Material*> seen;
    for (int i = 0; i < 60; ++i)
        seen.insert(three->obtain()->getSprite()->getMaterial());
    EXPECT_EQ(seen.size(), 3u);
    GameSpriteTemplate* empty = GameSpriteTemplate::create("empty", 0, gsfOwnsSprite, -1);
    // A template without materials or frames has nothing to show, so obtain gives null instead of
    // an empty game sprite.
    EXPECT_EQ(empty->obtain(), nullptr);
    GameSprite* placed = GameSprite::createFromTemplate("one", {50, 60}, nullptr);
    ASSERT_NE(placed, nullptr);
    // The point given is where the centre of the sprite goes, not its corner.
    EXPECT_EQ(placed->getSprite()->getCenterPosition(), glm::vec2(50, 60));
    EXPECT_EQ(GameSprite::createFromTemplate("none", {0, 0}, nullptr), nullptr);
}

// An effect that cannot be copied, as a unit's shade.
class Uncopyable : public TimedAffector {
public:
    using TimedAffector::TimedAffector;
    // Null is how an effect says that it has no copy; obtain has to check for it before adding the
    // clone.
    Affector* clone() const override { return nullptr; }
};

TEST_F(Templates, APrototypeThatCannotBeCopiedIsLeftOutOfTheGameSprite) {
    GameSpriteTemplate* t = GameSpriteTemplate::create("shade", 0, gsfOwnsSprite, -1);
    t->addMaterial(material);
    // Added before E on purpose: obtain must go on to the next prototype after one that gives no
    // copy, not stop there.
    t->addAffector(new Uncopyable("U", 1.0f, &log));
    t->addAffector(new TimedAffector("E", 1.0f, &log));
    test::AssertCapture asserts;
    test::LogCapture capture;
    GameSprite* g = t->obtain();
    ASSERT_NE(g, nullptr);
    // addAffector asserts on null, so an assertion here would mean that the missing clone had been
    // passed on to it. The log line is the one report expected.
    EXPECT_EQ(asserts.count(), 0u);
    EXPECT_TRUE(capture.contains("could not be copied"));
    EXPECT_EQ(g->getNumAffectors(), 1u) << "the copy of E";
}

TEST_F(Templates, AnimatedTemplatesSetTheFrameRate) {
    Material* frames[] = {material, material};
    const int storage = AnimSprite::addFramesStorage(frames, 2);
    // A rate of -1 leaves the animated sprite at its own 32 frames a second, whereas 0 is a real
    // setting that makes the animation stand still.
    struct Case {
        int rate;
        float expected;
    } cases[] = {{-1, 32.0f}, {10, 10.0f}, {0, 0.0f}};
    for (const Case& c : cases) {
        GameSpriteTemplate* t = GameSpriteTemplate::create("anim", 0, gsfOwnsSprite | gsfUpdateAnim, -1);
        t->addAnimFrame(storage);
        t->setAnimFrameRate(c.rate);
        GameSprite* g = t->obtain();
        ASSERT_NE(g, nullptr);
        EXPECT_FLOAT_EQ(static_cast<AnimSprite*>(g->getSprite())->getFrameRate(), c.expected) << c.rate;
        // Frees the name, since the next round creates "anim" again and a duplicate would be
        // refused.
        GameSpriteTemplate::remove(t);
    }
    GameSpriteTemplate* bad = GameSpriteTemplate::create("bad", 0, gsfOwnsSprite, -1);
    // The addition is accepted without looking at the storage, so the failure comes out in obtain.
    bad->addAnimFrame(storage + 1); // an empty storage
    test::LogCapture log;
    EXPECT_EQ(bad->obtain(), nullptr);
    AnimSprite::removeAllFramesStorages();
}

TEST_F(Templates, RemovingATemplateLeavesItsGameSprites) {
    GameSpriteTemplate* t = GameSpriteTemplate::create("t", 0, gsfOwnsSprite, -1);
    t->addMaterial(material);
    t->addAffector(new TimedAffector("E", 1.0f, &log));
    GameSprite* g = t->obtain();
    // Drops the first update of the clone, leaving the log to show what removing the template
    // does.
    log.clear();
    GameSpriteTemplate::removeByName("t");
    EXPECT_EQ(log, std::vector<std::string>{"E destroy"}) << "the prototype, not the clone";
    // Half of the effect's second passes, so the clone must still be there, working without the
    // prototype it was copied from.
    run(0.5f);
    EXPECT_EQ(g->getNumAffectors(), 1u);
    EXPECT_EQ(g->getSprite()->getMaterial(), material);
}

} // namespace gamespritetemplate_test
