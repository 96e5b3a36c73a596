#include "native/graphics/2d/sprite.h"
#include "native/graphics/3d/entity.h"
#include "native/graphics/3d/mesh_build.h"
#include "native/graphics/3d/model.h"
#include "native/graphics/3d/obj_loader.h"
#include "native/graphics/render.h"
#include "native/graphics/render/es/gl_api.h"
#include "native/graphics/render/mesh.h"
#include "tests/native/graphics/2d/sprite_fixture.h"
#include "tests/native/graphics/3d/model_texts.h"
#include "tests/native/graphics/graphics_fixture.h"

#include <vector>

namespace sprite_entity_pixels_test {

using test::rgba;

// The depth test and culling at each draw of the GL table while it lives.
class DrawStates {
public:
    struct State {
        bool depthTest, culling;
    };
    DrawStates() {
        sStates = &states;
        sReal = gGL;
        gGL.drawArrays = [](GLenum mode, GLint first, GLsizei count) {
            record(), sReal.drawArrays(mode, first, count);
        };
        gGL.drawElements = [](GLenum mode, GLsizei count, GLenum type, const void* indices) {
            record(), sReal.drawElements(mode, count, type, indices);
        };
    }
    ~DrawStates() {
        gGL = sReal;
        sStates = nullptr;
    }
    DrawStates(const DrawStates&) = delete;
    DrawStates& operator=(const DrawStates&) = delete;

    std::vector<State> states;

private:
    static void record() {
        sStates->push_back({glIsEnabled(GL_DEPTH_TEST) == GL_TRUE, glIsEnabled(GL_CULL_FACE) == GL_TRUE});
    }
    static inline std::vector<State>* sStates = nullptr;
    static inline GLApi sReal{};
};

// Sprites with an OBJ square entity carried by a sprite between them; the 3-D camera as the game
// sets it (orthographic, y inverted), so entity positions are pixels from the top left.
class SpriteEntityPixels : public test::GLRenderFixture {
protected:
    void SetUp() override {
        test::GLRenderFixture::SetUp();
        if (HasFatalFailure()) return;
        Camera3D* camera = render->get3DCamera();
        camera->setType(Camera3D::cpOrthographic);
        camera->setYInverted(true);
        MeshBuild build;
        ASSERT_TRUE(
            obj_loader::parseMesh(test::kSquareObj.data(), uint32_t(test::kSquareObj.size()), false, build));
        Mesh* mesh = build.createMesh();
        model = Model::create("square", mesh, nullptr, 0);
        mesh->release();
        model->setMaterial(scene.fill("green", rgba(0, 255, 0)));
        entity = Entity::create(model, "square", kNoRenderList);
        ASSERT_NE(entity, nullptr);
        entity->setPosition(glm::vec3(16, 48, -100)); // covers x 16..48, y 16..48
        entity->setScale(glm::vec3(32));
    }
    void TearDown() override {
        scene.clear();
        if (entity) Entity::remove(entity);
        if (model) model->release();
        test::GLRenderFixture::TearDown();
    }
    Sprite* rect(Material* m, int layer, glm::vec2 position, glm::vec2 size) {
        Sprite* s = scene.add(m, layer, position);
        s->setSize(size);
        return s;
    }

    test::SpriteScene scene;
    Model* model = nullptr;
    Entity* entity = nullptr;
};

TEST_F(SpriteEntityPixels, TheEntityDrawsInItsSpritesPlaceBetweenTheLayers) {
    // The carrier's own quad is not drawn; its texture may be one the other sprites use.
    enum Carrier { ownTexture, lowerTexture, higherTexture };
    const struct {
        const char* name;
        Carrier carrier;
        int split;
    } cases[] = {
        {"own texture", ownTexture, 0},
        {"the lower sprite's texture", lowerTexture, 0},
        {"the higher sprite's texture", higherTexture, 0},
        {"own texture, all in the first pass", ownTexture, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        render->setSplitLayer(c.split);
        Material* red = scene.fill("red", rgba(255, 0, 0));
        Material* blue = scene.fill("blue", rgba(0, 0, 255));
        Material* white = scene.fill("white", rgba(255, 255, 255));
        rect(red, 0, {0, 0}, {32, 32});
        Material* carried = c.carrier == ownTexture ? white : c.carrier == lowerTexture ? red : blue;
        rect(carried, 1, {0, 0}, {64, 64})->setAttachedEntities(entity);
        rect(blue, 2, {32, 32}, {32, 32});
        DrawStates draws;
        render->beginFrame();
        render->renderSprites();
        render->endFrame();
        const struct {
            int x, y;
            test::Rgba colour;
        } pixels[] = {
            {8, 8, {255, 0, 0, 255}},   // the lower sprite alone
            {20, 20, {0, 255, 0, 255}}, // the entity over the lower sprite
            {40, 24, {0, 255, 0, 255}}, // the entity alone
            {24, 40, {0, 255, 0, 255}}, // the entity alone
            {40, 40, {0, 0, 255, 255}}, // the higher sprite over the entity
            {56, 56, {0, 0, 255, 255}}, // the higher sprite alone
            {56, 8, {0, 0, 0, 255}},    // nothing: the carrier's quad is not drawn
        };
        for (const auto& p : pixels) {
            SCOPED_TRACE(::testing::Message() << p.x << ", " << p.y);
            EXPECT_RGBA_NEAR(pixel(p.x, p.y), p.colour.r, p.colour.g, p.colour.b, 255);
        }
        // Lower sprite, entity, higher sprite: the entity with the depth test and its culling,
        // the sprite after it in the 2-D state again.
        ASSERT_EQ(draws.states.size(), 3u);
        EXPECT_FALSE(draws.states[0].depthTest || draws.states[0].culling);
        EXPECT_TRUE(draws.states[1].depthTest && draws.states[1].culling);
        EXPECT_FALSE(draws.states[2].depthTest);
        EXPECT_FALSE(draws.states[2].culling);
        scene.clear(); // the model keeps its material
    }
}

} // namespace sprite_entity_pixels_test
