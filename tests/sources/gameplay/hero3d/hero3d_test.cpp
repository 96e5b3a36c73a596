/*
 * Runs the hero module from its resource files to finished entities, over a recording renderer.
 * Each test writes the files, calls init, creates a hero and looks at the result: its model, its
 * four attached children, their joints, the idle clip and the placement. Heroes made through the
 * fixture are kept in a list, because they refer to models that shutdown releases and so must be
 * removed before it. Init does nothing while the module is already up, so a test that changes the
 * files has to shut down before it can load them.
 */
#include "sources/gameplay/hero3d/hero3d.h"

#include "native/graphics/3d/entity.h"
#include "native/graphics/3d/model.h"
#include "native/graphics/camera.h"
#include "native/graphics/material.h"
#include "native/graphics/render.h"
#include "native/graphics/render/texture.h"
#include "sources/gameapi/logic/buildings/building.h"
#include "sources/gameplay/map/map.h"
#include "native/graphics/render/dx9/d3d9_recorder.h"
#include "sources/gameapi/profile/profile.h"
#include "tests/sources/gameplay/hero3d/hero3d_resources.h"
#include "tests/support/log_capture.h"
#include "tests/support/star_base_support.h"

#include <string>
#include <vector>

namespace hero3d_test {

using gameAPI::Building;
namespace pd = game_logic::profile_data;

// The hero's resource files written into the data storage, over the recording renderer; the
// mesh is the two-joint test mesh with its joints renamed as given.
class Hero3DTest : public test::StarBaseFixture {
protected:
    // The shared fixture comes up first and goes down last, so the renderer lives wholly inside
    // it.
    void SetUp() override {
        StarBaseFixture::SetUp();
        ASSERT_TRUE(Render::init(raDirectX9));
        Render::getInstance()->setViewport(64, 64);
    }
    // The order is the reverse of use: heroes go before the models they show, the models before
    // the renderer, and the recorder is cleared once the renderer is gone.
    void TearDown() override {
        removeHeroes();
        hero3d::shutdown();
        gameAPI::profile::setStarBase(nullptr);
        Render::shutdown();
        dx9::recorder::reset();
        StarBaseFixture::TearDown();
    }
    void writeResources(const std::string& joint0, const std::string& joint1, bool withGun = true) {
        test::writeHeroResources(
            [this](const std::string& name, const std::string& bytes) { writeData(name, bytes); }, joint0,
            joint1, withGun);
    }
    // Puts a hero on the list only when one was made, so tests that expect null can use this too
    // and removeHeroes meets no null entry.
    Entity* create() {
        Entity* hero = hero3d::createHero(math::Vec2(3.0f, 4.0f));
        if (hero) made.push_back(hero);
        return hero;
    }
    // Removes the heroes made with the entities attached to them.
    void removeHeroes() {
        for (Entity* hero : made) {
            // The children are looked up by name under their hero, so they have to be found and
            // removed while it still exists. The spelling of the names must match the one the
            // module gives them.
            for (const char* name : {"gunLeft", "gunRigt", "fireLeft", "fireRigt"})
                if (Entity* e = child(hero, name)) Entity::remove(e);
            Entity::remove(hero);
        }
        made.clear();
    }
    static Entity* child(Entity* hero, const char* name) { return Entity::getEntityByName(hero, name); }

    std::vector<Entity*> made;
};

TEST_F(Hero3DTest, NothingIsMadeBeforeInit) {
    EXPECT_EQ(create(), nullptr);
    EXPECT_EQ(Model::getNumModels(), 0u);
    // Without loaded clips the idle animation still gives index 0, whereas the value 3 gives -1.
    EXPECT_EQ(hero3d::getAnimIndex(hero3d::animIdle), 0);
    EXPECT_EQ(hero3d::getAnimIndex(3), -1);
}

TEST_F(Hero3DTest, MissingResourcesLeaveTheModuleUninitialised) {
    // Only the gun's model file is left out, so init fails with its other resources present and
    // has to undo what it had already loaded.
    writeResources("\"Circle001\"", "\"Circle003\"", false);
    test::LogCapture log;
    EXPECT_FALSE(hero3d::init());
    EXPECT_FALSE(hero3d::isInited());
    EXPECT_EQ(create(), nullptr);
    EXPECT_EQ(Model::getNumModels(), 0u) << "the models loaded before the failure are released";
    EXPECT_EQ(Material::get("lightmech_material"), nullptr);
    EXPECT_NE(log.text().find("heroes run without models"), std::string::npos);
}

TEST_F(Hero3DTest, InitLoadsOnceAndSetsTheOrthographicCamera) {
    writeResources("\"Circle001\"", "\"Circle003\"");
    test::LogCapture log;
    ASSERT_TRUE(hero3d::init());
    EXPECT_TRUE(hero3d::init());
    const std::string text = log.text();
    // The first and the last position of the line agree only if it occurs no more than once.
    EXPECT_EQ(text.find("INIT HERO3D!"), text.rfind("INIT HERO3D!"))
        << "a second init loads and logs nothing";
    for (const char* name : {"hero_model", "gun_model", "fireSplash_model"})
        EXPECT_NE(Model::get(name), nullptr) << name;
    for (const char* name : {"lightmech_material", "gun_material", "fire_material"})
        EXPECT_NE(Material::get(name), nullptr) << name;
    EXPECT_NE(Texture::get("reflect_SSR"), nullptr);
    EXPECT_NE(Texture::get("sky_spheremap"), nullptr);
    // The clip list is name-sorted: fire, idle, walk.
    EXPECT_EQ(hero3d::getAnimIndex(hero3d::animIdle), 1);
    EXPECT_EQ(hero3d::getAnimIndex(hero3d::animWalk), 2);
    EXPECT_EQ(hero3d::getAnimIndex(hero3d::animFire), 0);
    const Camera3D* camera = Render::getInstance()->get3DCamera();
    EXPECT_EQ(camera->getType(), Camera3D::cpOrthographic);
    EXPECT_TRUE(camera->isYInverted());
    EXPECT_EQ(camera->getPosition(), glm::vec3(0, 0, 100));
    // The near distance is negative, so the orthographic view also takes in what lies behind the
    // camera's position at z 100.
    EXPECT_EQ(camera->getNear(), -10000.0f);
    EXPECT_EQ(camera->getFar(), 10000.0f);
}

TEST_F(Hero3DTest, EachHeroIsATreeOfFiveWithHiddenAdditiveFlashesOnTheGunJoints) {
    // The numbers are joint indices in the mesh. The left gun and flash follow "Circle001" and the
    // right ones "Circle003", so swapping the two names swaps 0 and 1. In the last case the right
    // joint's name does not match, and index 0 is used in its place.
    const struct {
        const char* joint0;
        const char* joint1;
        int left, right;
    } cases[] = {
        {"\"Circle001\"", "\"Circle003\"", 0, 1},
        {"\"Circle003\"", "\"Circle001\"", 1, 0},
        {"\"Circle001\"", "Circle003", 0, 0}, // without its quotes the right joint is not found
    };
    // Each case ends with a shutdown, since init would otherwise keep the mesh of the case before
    // and the renamed joints would not be read.
    for (const auto& c : cases) {
        writeResources(c.joint0, c.joint1);
        ASSERT_TRUE(hero3d::init());
        Entity* hero = create();
        ASSERT_NE(hero, nullptr);
        EXPECT_STREQ(hero->getName(), "hero");
        EXPECT_EQ(hero->getModel(), Model::get("hero_model"));
        EXPECT_EQ(hero->getRenderList(), 0);
        const struct {
            const char* name;
            const char* model;
            int joint;
        } children[] = {{"gunLeft", "gun_model", c.left},
                        {"gunRigt", "gun_model", c.right},
                        {"fireLeft", "fireSplash_model", c.left},
                        {"fireRigt", "fireSplash_model", c.right}};
        for (const auto& k : children) {
            Entity* e = child(hero, k.name);
            ASSERT_NE(e, nullptr) << k.name;
            EXPECT_EQ(e->getParent(), hero) << k.name;
            EXPECT_EQ(e->getParentJoint(), k.joint) << k.name << " " << c.joint0;
            EXPECT_EQ(e->getModel(), Model::get(k.model)) << k.name;
            EXPECT_EQ(e->getRenderList(), 0) << k.name;
            // The first letter tells flashes from guns: "fireLeft" and "fireRigt" begin with f,
            // "gunLeft" and "gunRigt" with g.
            const bool flash = k.name[0] == 'f';
            EXPECT_EQ(e->isHidden(), flash) << k.name;
            if (flash) {
                EXPECT_FALSE(e->getRenderState().depthWrite);
                EXPECT_EQ(e->getRenderState().blendMode, 1);
                EXPECT_EQ(e->getColor(), glm::vec4(0, 1, 0.2f, 1));
            }
        }
        const Entity::AnimTrack& idle = hero->getChannel(0)->tracks[0];
        ASSERT_NE(idle.anim, nullptr);
        // The animation's index leads back to the very clip that plays on the first track of
        // channel 0, which ties getAnimIndex to the model's own clip list.
        EXPECT_EQ(hero->getModel()->getAnim(unsigned(hero3d::getAnimIndex(hero3d::animIdle))), idle.anim);
        EXPECT_TRUE(idle.loop);
        EXPECT_EQ(hero->getPosition(), glm::vec3(0.0f)) << "no star base: at the origin, the offset unused";
        EXPECT_EQ(hero->getScale(), glm::vec3(1.0f));
        removeHeroes();
        hero3d::shutdown();
    }
}

TEST_F(Hero3DTest, AfterShutdownNoHeroIsMadeFromReleasedModels) {
    writeResources("\"Circle001\"", "\"Circle003\"");
    ASSERT_TRUE(hero3d::init());
    hero3d::shutdown();
    EXPECT_FALSE(hero3d::isInited());
    // A hero made now would point to released models, so create has to give null until the next
    // init.
    EXPECT_EQ(create(), nullptr);
    EXPECT_EQ(Model::getNumModels(), 0u);
    ASSERT_TRUE(hero3d::init()) << "a new init loads again";
    EXPECT_NE(create(), nullptr);
}

TEST_F(Hero3DTest, WithAStarBaseTheHeroStandsHalfSizeAtTheHeadquarters) {
    writeResources("\"Circle001\"", "\"Circle003\"");
    ASSERT_TRUE(hero3d::init());
    gameAPI::profile::setStarBase(
        make(test::ProfileBuilder(pd::MODE_OWN).building(1, Building::btHeadquarters, 3).build()));
    Building* hq = gameAPI::getStarBase()->getCurrentHQ();
    ASSERT_NE(hq, nullptr);
    Entity* hero = create();
    ASSERT_NE(hero, nullptr);
    // The expected place is the headquarters' cell turned into a map position. The (3, 4) that
    // create passes is not added here either.
    const math::Vec2 p = map::cellToPos(hq->getPosition());
    EXPECT_EQ(hero->getPosition(), glm::vec3(p.x, p.y, 0.0f));
    EXPECT_EQ(hero->getScale(), glm::vec3(0.5f));
}

} // namespace hero3d_test
