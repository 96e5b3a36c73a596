/*
 * Draws entities built from small test models and checks the outcome in two ways: by reading
 * pixels back under OpenGL and by reading the recorded calls under Direct3D 9. EntityScene adds
 * the same camera, green material and clean-up to either render fixture. A test makes a model with
 * square() or body(), puts it into the scene with place(), updates it when it has joints, and
 * passes the first entity of a chain to drawFrame(). Models and entities are kept in the fixture's
 * vectors and let go in TearDown, so tests don't release them.
 */
#include "native/graphics/2d/ssi/ssi_entity_default.h"
#include "native/graphics/3d/anim/anim.h"
#include "native/graphics/3d/entity.h"
#include "native/graphics/3d/md5_loader.h"
#include "native/graphics/3d/model.h"
#include "native/graphics/3d/obj_loader.h"
#include "native/graphics/material.h"
#include "native/graphics/render/mesh.h"
#include "native/graphics/render/shader.h"
#include "native/graphics/render/texture.h"
#include "tests/native/graphics/3d/model_texts.h"
#include "tests/native/graphics/graphics_fixture.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace entity_draw_test {

using dx9::recorder::calls;

// Models of the test files with a texture of one colour, and the 3-D camera the way the game
// sets it: orthographic, y inverted, centred on the view, so entity positions are pixels from
// the top left.
template <class Base> class EntityScene : public Base {
protected:
    void SetUp() override {
        Base::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be asked
        // for here before the renderer is used. The call needs this-> because Base is a template
        // parameter.
        if (this->HasFatalFailure()) return;
        Camera3D* camera = Render::getInstance()->get3DCamera();
        camera->setType(Camera3D::cpOrthographic);
        camera->setYInverted(true);
        // With the centre at (32, 32) the point (0, 0) falls on the top left corner of a 64 by 64
        // view.
        camera->setPosition(glm::vec3(32, 32, 0));
        Render::getInstance()->update3DLayerScale(0);
        // The colour is written as ARGB, so this is opaque green.
        texture = Texture::create(Texture::tfRGBA8888, 4, 4, 0xff00ff00u, "green");
        material = Material::create(texture, "green_mat", nullptr);
    }
    void TearDown() override {
        // Users go before what they use: entities, then models, then the material and its texture.
        // The last two are tested for null because SetUp may have returned before making them.
        for (Entity* entity : entities)
            Entity::remove(entity);
        for (Model* model : models)
            model->release();
        if (material) material->release();
        if (texture) texture->release();
        Base::TearDown();
    }
    // The model holds its own reference to the mesh, so the one from createMesh is given up here.
    // The returned model belongs to the fixture.
    Model* makeModel(const char* name, const MeshBuild& build, const Joint* joints, unsigned numJoints) {
        Mesh* mesh = build.createMesh();
        Model* model = Model::create(name, mesh, joints, numJoints);
        mesh->release();
        model->setMaterial(material);
        models.push_back(model);
        return model;
    }
    Model* square() {
        MeshBuild build;
        // The fatal ASSERT macros return without a value and so can't be used in a function that
        // returns a pointer; a failed parse is reported and the test goes on.
        EXPECT_TRUE(
            obj_loader::parseMesh(test::kSquareObj.data(), uint32_t(test::kSquareObj.size()), false, build));
        return makeModel("square", build, nullptr, 0);
    }
    // A skinned model of two joints, root and arm, with the clip "wave". The model keeps the clip
    // alive after the local reference is released.
    Model* body() {
        MeshBuild build;
        Joint joints[kMaxJoints];
        unsigned numJoints = 0;
        EXPECT_TRUE(md5_loader::parseMesh(test::kTwoJointMesh.data(), uint32_t(test::kTwoJointMesh.size()),
                                          joints, kMaxJoints, &numJoints, build));
        Model* model = makeModel("body", build, joints, numJoints);
        Anim* wave = md5_loader::parseAnim(test::kArmClip.data(), uint32_t(test::kArmClip.size()), "wave");
        model->addAnim(wave);
        wave->release();
        return model;
    }
    // The entity is in no renderer list, so it is drawn only when a test passes it, or the head of
    // its chain, to drawFrame. With this camera one model unit covers scale pixels.
    Entity* place(Model* model, const glm::vec3& position, float scale) {
        Entity* entity = Entity::create(model, model->getName(), kNoRenderList);
        entity->setPosition(position);
        entity->setScale(glm::vec3(scale));
        entities.push_back(entity);
        return entity;
    }
    // One frame: the chain of first drawn the way the sprite batches draw it.
    void drawFrame(Entity* first) {
        Render* render = Render::getInstance();
        render->beginFrame();
        render->setDepthTest(false, false);
        render->setDepthTest(true, true);
        // Both matrices are taken from the camera set in SetUp and serve the whole chain, so one
        // call draws first and the entities linked behind it.
        glm::mat4 projection, view;
        render->get3DCamera()->getOrthoProjection(projection);
        render->get3DCamera()->getView(view);
        render->drawEntityChain(first, projection, view);
        render->endFrame();
    }

    Texture* texture = nullptr;
    Material* material = nullptr;
    std::vector<Model*> models;
    std::vector<Entity*> entities;
};

using GLEntityScene = EntityScene<test::GLRenderFixture>;
using DXEntityScene = EntityScene<test::DXRenderFixture>;

TEST_F(GLEntityScene, AnOBJEntityIsDrawnWithItsTextureAndColour) {
    Entity* entity = place(square(), glm::vec3(22, 22, -100), 20);
    // The entity's colour multiplies the texture's: green 255 x 0.5 gives 128, while red and blue
    // stay 0 because the texture has none.
    entity->setColor(1.0f, 0.5f, 1.0f, 1.0f);
    drawFrame(entity);
    // The square covers x 22..42 and y 2..22 from the top.
    const struct {
        int x, y;
        int g;
    } cases[] = {{32, 12, 128}, {23, 3, 128}, {41, 21, 128}, {20, 12, 0},
                 {44, 12, 0},   {32, 24, 0},  {32, 40, 0}};
    // (23, 3) and (41, 21) lie just inside two corners, and the black points lie just outside the
    // edges. (32, 40) would be green if y were not inverted, as the square would then reach from
    // 22 to 42.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
        EXPECT_RGBA_NEAR(pixel(c.x, c.y), 0, c.g, 0, 255);
    }
    // Hidden, it is not drawn.
    entity->setHidden(true);
    drawFrame(entity);
    EXPECT_RGBA_NEAR(pixel(32, 12), 0, 0, 0, 255);
}

TEST_F(GLEntityScene, ASkinnedModelFollowsItsClip) {
    Entity* entity = place(body(), glm::vec3(10, 50, -100), 10);
    // With no clip playing, an update by 0 works out the bind pose for the draw without any time
    // passing.
    entity->update(0);
    drawFrame(entity);
    // Bind pose: the root's square at x 10..20, y 40..50; the arm's above it at y 20..30.
    EXPECT_RGBA_NEAR(pixel(15, 45), 0, 255, 0, 255);
    EXPECT_RGBA_NEAR(pixel(15, 25), 0, 255, 0, 255);
    EXPECT_RGBA_NEAR(pixel(35, 45), 0, 0, 0, 255);
    // At the clip's end the arm has moved to (2, 0, 0): beside the root, x 30..40, y 40..50.
    entity->play(entity->getModel()->getAnimIndex("wave"), 0, 0);
    // One second is far past the end of a clip whose middle is frame 1 at 24 frames per second,
    // and a clip that does not loop holds its last pose.
    entity->update(1.0f);
    drawFrame(entity);
    EXPECT_RGBA_NEAR(pixel(15, 45), 0, 255, 0, 255);
    EXPECT_RGBA_NEAR(pixel(15, 25), 0, 0, 0, 255);
    EXPECT_RGBA_NEAR(pixel(35, 45), 0, 255, 0, 255);
    // Half way, at frame 1, the arm stands at (1, 1, 0): x 20..30, y 30..40.
    entity->play(entity->getModel()->getAnimIndex("wave"), 0, 0);
    // The play before this restarted the clip at 0, so 1/24 s lands exactly on frame 1, midway
    // between the arm's offsets (0, 2, 0) and (2, 0, 0).
    entity->update(1.0f / 24.0f);
    drawFrame(entity);
    EXPECT_RGBA_NEAR(pixel(25, 35), 0, 255, 0, 255);
    EXPECT_RGBA_NEAR(pixel(35, 45), 0, 0, 0, 255);
}

TEST_F(GLEntityScene, AChainIsDrawnParentsFirstAndAWeaponFollowsAJoint) {
    Entity* hero = place(body(), glm::vec3(10, 50, -100), 10);
    Entity* weapon = place(square(), glm::vec3(0), 1);
    weapon->setParent(hero, 1); // the arm
    hero->play(hero->getModel()->getAnimIndex("wave"), 0, 0);
    // The hero has to be updated first: the weapon takes its place from the hero's joint as it
    // stands at that moment. The position and scale given to the weapon in place() are replaced.
    hero->update(1.0f);
    weapon->update(1.0f);
    // The arm's joint: (10, 50) + 10 x (2, 0) with y mirrored; the weapon takes the hero's scale.
    EXPECT_EQ(weapon->getPosition(), glm::vec3(30, 50, -100));
    weapon->setColor(0.0f, 1.0f, 0.0f, 1.0f);
    // Only the hero is passed; setParent has linked the weapon behind it, so the weapon is drawn
    // by the same call.
    drawFrame(hero);
    EXPECT_RGBA_NEAR(pixel(35, 45), 0, 255, 0, 255);
    EXPECT_EQ(Render::getInstance()->getShader(), nullptr); // reset after each entity
    EXPECT_EQ(Render::getInstance()->getMesh(), nullptr);
}

TEST_F(GLEntityScene, TheMaterialsOfBothKindsHaveTheirUniforms) {
    // Index 1 serves models without joints and index 2 those with joints.
    const struct {
        unsigned index;
        const char* program;
        bool bones;
    } cases[] = {{1, "model_default", false}, {2, "model_skinned", true}};
    for (const auto& c : cases) {
        SSIEntityDefault::ShaderMaterial* material = SSIEntityDefault::getShaderMaterial(c.index);
        ASSERT_NE(material->getProgram(), nullptr) << c.program;
        EXPECT_STREQ(material->getProgram()->getName(), c.program);
        EXPECT_EQ(material->getProgram()->getError(), seOk) << c.program;
        for (int uniform : {0, 1, 3, 5})
            EXPECT_GE(material->getHandle(uniform), 0) << c.program << " " << uniform;
        // A negative handle means the program lacks the uniform. Number 13 exists only in the
        // skinned program, which is why that one finds five uniforms and the other four.
        EXPECT_EQ(material->getHandle(13) >= 0, c.bones) << c.program;
        EXPECT_EQ(material->getNumFound(), c.bones ? 5u : 4u) << c.program;
    }
    // These indices are valid and give a material object, but one without a program.
    for (unsigned index : {0u, 3u, 4u, 5u})
        EXPECT_EQ(SSIEntityDefault::getShaderMaterial(index)->getProgram(), nullptr) << index;
    SSIEntityDefault* item = SSIEntityDefault::obtain();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->getUID(), SpriteShaderInfo::SSI_ENTITY_DEFAULT);
    // An item does not even equal itself, so a comparison through isEqual finds no two entity
    // items alike.
    EXPECT_FALSE(item->isEqual(item));
    item->release();
}

TEST_F(GLEntityScene, EntitiesWithoutMaterialMeshOrProgramAreSkipped) {
    Model* model = square();
    Entity* entity = place(model, glm::vec3(22, 22, -100), 20);
    {
        // The entity's own material comes first; without it the model's serves.
        Texture* red = Texture::create(Texture::tfRGBA8888, 4, 4, 0xffff0000u, "red"); // ARGB
        Material* redMaterial = Material::create(red, "red_mat", nullptr);
        // The entity holds the material and the material its texture, so both local references can
        // go before the draw.
        entity->setMaterial(redMaterial);
        redMaterial->release();
        red->release();
        drawFrame(entity);
        EXPECT_RGBA_NEAR(pixel(32, 12), 255, 0, 0, 255);
        entity->setMaterial(nullptr);
        drawFrame(entity);
        EXPECT_RGBA_NEAR(pixel(32, 12), 0, 255, 0, 255);
    }
    // The cases change the shared model and run in this order, each on top of what the one before
    // it left behind. Without a material of its own, the entity depends on what the model has.
    const struct {
        const char* name;
        void (*prepare)(Model* model, Material* material);
        const char* warning;
    } cases[] = {
        {"no material", [](Model* m, Material*) { m->setMaterial(nullptr); },
         "Entity with model with name 'square' has no any material and skip for render!"},
        {"no mesh",
         [](Model* m, Material* green) {
             // The case before this took the material away; it is put back so that the mesh is the
             // only thing lacking.
             m->setMaterial(green);
             m->setMesh(nullptr);
         },
         "Entity with model with name 'square' has no any mesh or shader and skip for render!"},
    };
    for (const auto& c : cases) {
        c.prepare(model, material);
        test::LogCapture log;
        drawFrame(entity);
        EXPECT_TRUE(log.contains(c.warning)) << c.name << "\n" << log.text();
        EXPECT_TRUE(log.contains("Entity( 'square' ) isn't draw!\n")) << c.name;
        EXPECT_RGBA_NEAR(pixel(32, 12), 0, 0, 0, 255);
    }
}

TEST_F(DXEntityScene, TheRecorderSeesTheEntityDrawAndItsBoneMatrices) {
    Entity* entity = place(body(), glm::vec3(10, 50, -100), 10);
    entity->update(0);
    // Drops the calls recorded while the model and its texture were set up, so the counts below
    // cover a single frame.
    dx9::recorder::clearCalls();
    drawFrame(entity);
    const std::vector<std::string> draws = calls("DrawIndexedPrimitive");
    ASSERT_EQ(draws.size(), 1u);
    // The model's two squares have four vertices and two triangles each, and both go out in one
    // draw.
    EXPECT_EQ(draws[0], "DrawIndexedPrimitive(4, 0, 0, 8, 0, 4)"); // a triangle list of 4 over 8 vertices
    const std::vector<std::string> bones = calls("SetMatrixTransposeArray");
    ASSERT_EQ(bones.size(), 1u);
    // Two joints: 32 floats; the arm's translation (0, 2, 0) sits in its matrix.
    const std::string& set = bones[0];
    EXPECT_NE(set.find("vs:boneMats"), std::string::npos) << set;
    EXPECT_EQ(std::count(set.begin(), set.end(), ' '), 1 + 31) << set; // after the name, between values
    // The arm's matrix is an identity rotation followed by 0 2 0 1, its translation.
    EXPECT_NE(set.find("1 0 0 0 0 1 0 0 0 0 1 0 0 2 0 1"), std::string::npos) << set;
    // The texture unit is no constant on Direct3D 9; the colour goes to the pixel stage.
    EXPECT_EQ(SSIEntityDefault::getShaderMaterial(2)->getHandle(5), 0);
    EXPECT_FALSE(calls("SetFloatArray(ps:color, 1 1 1 1)").empty());
}

TEST_F(DXEntityScene, ARigidModelSetsNoBones) {
    Entity* entity = place(square(), glm::vec3(22, 22, -100), 20);
    dx9::recorder::clearCalls();
    drawFrame(entity);
    // The open bracket keeps longer names out of the count, DrawPrimitiveUP here and
    // SetMatrixTransposeArray below.
    EXPECT_EQ(calls("DrawPrimitive(").size(), 1u);
    EXPECT_TRUE(calls("SetMatrixTransposeArray").empty());
    EXPECT_EQ(calls("SetMatrixTranspose(").size(), 2u); // projection and model-view
}

} // namespace entity_draw_test
