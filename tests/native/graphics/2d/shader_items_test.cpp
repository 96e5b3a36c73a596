/*
 * Checks the shader items that sprites draw with: colour matrix results, equality between items,
 * shared instances and reference counts, and how items behave when not initialised. A helper runs
 * each item's init() against a temporary storage with files missing or, on OpenGL, with a program
 * lacking uniforms, and then checks that a proper init() succeeds. The last test compares the
 * matrix built for a sprite with matrices composed by hand from content scale, layer scale, shake
 * and screen space.
 */
#include "tests/support/data_files.h"
#include "native/graphics/2d/meshsprite.h"
#include "native/graphics/2d/ssi/ssi_sprite_batching.h"
#include "native/graphics/2d/ssi/ssi_sprite_color_matrix.h"
#include "native/graphics/2d/ssi/ssi_sprite_default.h"
#include "native/graphics/2d/ssi/ssi_sprite_mesh.h"
#include "native/graphics/render/mesh.h"
#include "native/graphics/render/shader.h"
#include "tests/native/graphics/2d/sprite_fixture.h"
#include "tests/native/graphics/graphics_fixture.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"

#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>

#include <filesystem>
#include <fstream>

namespace shader_items_test {

using test::rgba;

// The fourth component is 1 so that the matrix's last column, which carries the brightness offset,
// is added to the colour.
glm::vec4 apply(const glm::mat4& m, glm::vec3 rgb) {
    return m * glm::vec4(rgb, 1.0f);
}

class ShaderItems : public test::DXRenderFixture {
protected:
    void TearDown() override {
        scene.clear();
        test::DXRenderFixture::TearDown();
    }
    // Each call adds a new sprite and reuses the first material. The cast relies on adjustColor()
    // having given the sprite a colour matrix item. The sprite stays in the scene until
    // TearDown(), so the returned pointer can be used through the whole test.
    SSISpriteColorMatrix* recoloured(float hue, float saturation, float brightness) {
        Sprite* s =
            scene.add(scene.materials.empty() ? scene.fill("m", rgba(1, 2, 3)) : scene.materials[0], 0);
        s->adjustColor(hue, saturation, brightness);
        return static_cast<SSISpriteColorMatrix*>(s->getShaderInfo());
    }
    test::SpriteScene scene;
};

// Saturation -1 means unchanged and gives the same result as 1, while 0 gives grey: pure red turns
// into its weight 0.3086 in all three channels. Brightness is added to each channel, so 0.5 with
// 0.25 becomes 0.75.
TEST_F(ShaderItems, ColourMatricesTransformColours) {
    struct Case {
        const char* name;
        float hue, saturation, brightness;
        glm::vec3 in;
        glm::vec4 out;
    } cases[] = {
        {"neutral", 0, -1, 0, {0.2f, 0.4f, 0.6f}, {0.2f, 0.4f, 0.6f, 1}},
        {"saturation 1", 0, 1, 0, {0.2f, 0.4f, 0.6f}, {0.2f, 0.4f, 0.6f, 1}},
        {"grey", 0, 0, 0, {1, 0, 0}, {0.3086f, 0.3086f, 0.3086f, 1}},
        {"brighter", 0, -1, 0.25f, {0.5f, 0.5f, 0.5f}, {0.75f, 0.75f, 0.75f, 1}},
        {"half turn keeps white", 3.14159265f, -1, 0, {1, 1, 1}, {1, 1, 1, 1}},
        {"brightness acts before saturation", 0, 0, 0.5f, {0, 0, 0}, {0.5f, 0.5f, 0.5f, 1}},
    };
    for (const Case& c : cases) {
        SSISpriteColorMatrix* item = recoloured(c.hue, c.saturation, c.brightness);
        ASSERT_NE(item, nullptr);
        const glm::vec4 out = apply(item->getMatrix(), c.in);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(out[i], c.out[i], 1e-4f) << c.name << " channel " << i;
    }
    SSISpriteColorMatrix* item = recoloured(0.7f, 0.3f, 0.1f);
    // With column vectors the rightmost matrix acts first: brightness, then saturation, then hue.
    // The comparison is exact, so the item has to multiply in this same order.
    EXPECT_EQ(item->getMatrix(), hueMatrix(0.7f) * saturationMatrix(0.3f) * brightnessMatrix(0.1f));
    // setHue() replaces the whole matrix; the saturation and brightness set before are gone.
    item->setHue(0.7f);
    EXPECT_EQ(item->getMatrix(), hueMatrix(0.7f));
}

// Colour matrix items are compared by their matrices, so a and b are equal though they belong to
// different sprites. The mesh item is not equal even to itself, which keeps mesh sprites from
// sharing a batch.
TEST_F(ShaderItems, EqualityDecidesWhoSharesABatch) {
    SSISpriteColorMatrix* a = recoloured(0.5f, 0.2f, 0);
    SSISpriteColorMatrix* b = recoloured(0.5f, 0.2f, 0);
    SSISpriteColorMatrix* c = recoloured(0.5f, 0.3f, 0);
    SSISpriteDefault* def = SSISpriteDefault::obtain();
    SSISpriteBatching* batching = SSISpriteBatching::obtain();
    SSISpriteMesh* mesh = SSISpriteMesh::obtain();
    ASSERT_TRUE(def && batching && mesh);
    struct Case {
        const char* name;
        const SpriteShaderInfo* x;
        const SpriteShaderInfo* y;
        bool equal;
    } cases[] = {
        {"same matrices", a, b, true},
        {"other matrices", a, c, false},
        {"matrix and default", a, def, false},
        {"default and matrix", def, a, false},
        {"default and itself", def, def, true},
        {"default and batching", def, batching, false},
        {"batching and itself", batching, batching, true},
        {"mesh and itself", mesh, mesh, false},
        {"anything and null", def, nullptr, false},
    };
    for (const Case& k : cases)
        EXPECT_EQ(k.x->isEqual(k.y), k.equal) << k.name;
    EXPECT_EQ(a->getUID(), 2);
    EXPECT_EQ(mesh->getUID(), 3);
    EXPECT_EQ(batching->getUID(), 4);
    // obtain() hands out one shared instance and adds a reference for each call.
    const int refs = mesh->getRefCount();
    SSISpriteMesh* again = SSISpriteMesh::obtain();
    EXPECT_EQ(again, mesh);
    EXPECT_EQ(mesh->getRefCount(), refs + 1);
    // One release for each obtain(): mesh and again are the same object and hold two references.
    // The colour matrix items belong to their sprites and are not released here.
    for (SpriteShaderInfo* item : std::initializer_list<SpriteShaderInfo*>{def, batching, mesh, again})
        item->release();
}

TEST_F(ShaderItems, ObtainFailsBeforeInitAndAfterShutdown) {
    SSISpriteDefault::shutdown();
    SSISpriteColorMatrix::shutdown();
    SSISpriteMesh::shutdown();
    SSISpriteBatching::shutdown();
    test::LogCapture log;
    EXPECT_EQ(SSISpriteDefault::obtain(), nullptr);
    EXPECT_EQ(SSISpriteColorMatrix::obtain(), nullptr);
    EXPECT_EQ(SSISpriteMesh::obtain(), nullptr);
    EXPECT_EQ(SSISpriteBatching::obtain(), nullptr);
    // Counted before a sprite is created, so the four lines come from the four calls above alone.
    EXPECT_EQ(log.countOf("Fail to obtain, because it's not initialized!"), 4u);
    Sprite* s = scene.add(scene.fill("m", rgba(1, 2, 3)), 0);
    EXPECT_EQ(s->getShaderInfo(), nullptr) << "a sprite without item";
    s->adjustColor(1, 0, 0);
    EXPECT_EQ(s->getShaderInfo(), nullptr) << "recolouring changes nothing";
    // Without a shader item the sprite must stay out of static batches even when batching is
    // enabled for it.
    s->setSBatchingEnabled(true);
    EXPECT_FALSE(s->isInSBatch());
}

// Each item's init with one of its two files missing from the storage and, on OpenGL (where a
// missing uniform has no handle), with a vertex program that lacks the item's uniforms.
void checkInitRefusals(int api) {
    test::TempDir dir;
    const bool gl = api == raOpenGL;
    const std::string real = std::string(KIV_SOURCE_DIR) + "/resources.src/";
    // Only the folder exists so far. Render::init() below must therefore succeed without any
    // shader file in the storage.
    std::filesystem::create_directories(dir.file(gl ? "shaders/glsl" : "shaders/hlsl"));
    struct Item {
        const char* name;
        bool (*init)();
        void (*shutdown)();
        const ssi::ProgramDesc& desc;
    } items[] = {
        {"default", &SSISpriteDefault::init, &SSISpriteDefault::shutdown, SSISpriteDefault::kProgram},
        {"colour matrix", &SSISpriteColorMatrix::init, &SSISpriteColorMatrix::shutdown,
         SSISpriteColorMatrix::kProgram},
        {"mesh", &SSISpriteMesh::init, &SSISpriteMesh::shutdown, SSISpriteMesh::kProgram},
        {"batching", &SSISpriteBatching::init, &SSISpriteBatching::shutdown, SSISpriteBatching::kProgram},
    };
    test::startDataFiles(dir.path().c_str());
    event::init();
    ASSERT_TRUE(Render::init(api));
    // Overwriting is needed because the OpenGL part replaces a file with its own text and later
    // restores the real one.
    const auto copy = [&](const char* path) {
        std::filesystem::copy_file(real + path, dir.file(path),
                                   std::filesystem::copy_options::overwrite_existing);
    };
    for (const Item& item : items) {
        const char* const* files = gl ? item.desc.glslFiles : item.desc.hlslFiles;
        // An item that is already initialised would answer true without reading its files, so it
        // is shut down first.
        item.shutdown();
        copy(files[0]);
        // Removing a file that is not there is no error. The call matters if an earlier item has
        // already copied the same file.
        std::filesystem::remove(dir.file(files[1]));
        {
            // The inner scope ends this capture before the next one begins, so each check sees
            // only the messages of its own init().
            test::LogCapture log;
            EXPECT_FALSE(item.init()) << item.name;
            EXPECT_TRUE(log.contains("Couldn't load shader, because files do not exist!")) << item.name;
        }
        copy(files[1]);
        if (gl) {
            // Every attribute of the item, no uniform.
            const bool coloured = item.desc.numAttributes == 3;
            // The stream is a temporary and is closed at the end of the statement, so the text is
            // completely written before init() reads it.
            std::ofstream(dir.file(files[0]))
                << "attribute vec2 position; attribute vec2 texCoord;\n"
                << (coloured ? "attribute vec4 color;\n" : "")
                << "varying vec2 vTexCoord; varying vec4 vColor;\n"
                << "void main() { gl_Position = vec4(position, 0.0, 1.0); vTexCoord = texCoord; vColor = "
                << (coloured ? "color" : "vec4(1.0)") << "; }\n";
            test::LogCapture log;
            EXPECT_FALSE(item.init()) << item.name;
            EXPECT_TRUE(log.contains("Couldn't load shader! Fail to get uniform handles!")) << item.name;
            // The program was loaded before its uniforms were looked up, so the refusal must also
            // remove it from the registered shaders.
            EXPECT_EQ(Shader::get(item.desc.name), nullptr) << "released: " << item.name;
            copy(files[0]);
        }
        EXPECT_TRUE(item.init()) << item.name;
        // The unchanged count shows that the second init() loads no further program.
        const unsigned shaders = Shader::getNumShaders();
        EXPECT_TRUE(item.init()) << "a second init keeps the program: " << item.name;
        EXPECT_EQ(Shader::getNumShaders(), shaders) << item.name;
    }
    test::stopEngine();
}

TEST(ShaderItemInit, RefusesMissingFilesOnDirect3D) {
    checkInitRefusals(raDirectX9);
}

class ShaderItemInitGL : public test::GLFixture {};

TEST_F(ShaderItemInitGL, RefusesMissingFilesAndUniforms) {
    allowGLErrors(true);
    checkInitRefusals(raOpenGL);
}

// Lengths in the world grow by content scale times layer scale, 2 x 1.5 = 3. Position (5, 1)
// therefore moves the sprite by (15, 3), and its own scale (1, 2) ends as (3, 6). A shake of (1,
// 2) counts twice and moves it by (6, 12).
TEST_F(ShaderItems, BatchingMatrixFollowsLayerScaleShakeAndScreenSpace) {
    render->setContentScale(2.0f);
    const int id = render->addLayerScale(3, 3, 1.5f);
    const float quad[] = {0, 0, 0, 0};
    Mesh* mesh = Mesh::create(quad, 1, ptPoints, &gVertexP2T2);
    // Created in layer 3, the one layer that the layer scale above is given for.
    MeshSprite* s = scene.keep(MeshSprite::create(mesh, nullptr, 3, {10, 10}));
    mesh->release();
    const glm::mat4 p = glm::ortho(0.0f, 64.0f, 64.0f, 0.0f, -1.0f, 1.0f);
    const float l = 3.0f; // content scale x layer scale
    // The screen space row reads the camera position and screen size while the table is built, so
    // neither may change before the loop. Its offset uses the content scale 2 alone, without the
    // layer scale, but the sprite's size is still scaled by 3.
    struct Case {
        const char* name;
        glm::vec2 position, scale;
        float angle;
        uint16_t flags;
        glm::vec2 shake;
        glm::mat4 expected;
    } cases[] = {
        {"at rest", {0, 0}, {1, 1}, 0, 0, {0, 0}, glm::scale(p, glm::vec3(l, l, 1))},
        {"shaking",
         {0, 0},
         {1, 1},
         0,
         0,
         {1, 2},
         glm::scale(glm::translate(p, glm::vec3(l * 2 * 1, l * 2 * 2, 0)), glm::vec3(l, l, 1))},
        {"moved and scaled",
         {5, 1},
         {1, 2},
         0,
         0,
         {0, 0},
         glm::scale(glm::scale(glm::translate(p, glm::vec3(5 * l, 1 * l, 0)), glm::vec3(1, 2, 1)),
                    glm::vec3(l, l, 1))},
        {"screen space ignores the shake",
         {0, 0},
         {1, 1},
         0,
         sfScreenSpace,
         {1, 2},
         glm::scale(glm::translate(p, glm::vec3(2.0f * (render->getCamera()->getPosition() -
                                                        0.5f * render->getScreenSize()),
                                                0)),
                    glm::vec3(l, l, 1))},
    };
    for (const Case& c : cases) {
        s->setPosition(c.position);
        s->setScale(c.scale);
        s->setAngle(c.angle);
        s->setFlags(c.flags);
        render->setShakeOffset(c.shake);
        const glm::mat4 m = ssi::spriteMatrix(*s, p);
        // glm matrices are indexed by column first, so the translation stands in m[3].
        for (int col = 0; col < 4; ++col)
            for (int row = 0; row < 4; ++row)
                EXPECT_NEAR(m[col][row], c.expected[col][row], 1e-4f)
                    << c.name << " [" << col << "][" << row << "]";
    }
    render->removeLayerScale(id);
}

} // namespace shader_items_test
