/*
 * Checks how the 2-D renderer turns the sorted sprite list into quads and the quads into batches.
 * The fixture's pass() sorts the layers, updates visibility, builds the quads of a layer range and
 * draws the batches. The tests then read the batch count, or the renderer's pass storage with its
 * quads, corners, texture coordinates and bounds. Where a table case makes its own sprites, it
 * destroys them before the next case starts, since leftovers would change the next count or quad
 * list.
 */
#include "native/graphics/2d/internal/static_batching.h"
#include "native/graphics/2d/meshsprite.h"
#include "native/graphics/2d/sprite.h"
#include "native/graphics/2d/ssi/ssi_sprite_color_matrix.h"
#include "native/graphics/render.h"
#include "native/graphics/render/mesh.h"
#include "tests/native/graphics/2d/sprite_fixture.h"
#include "tests/native/graphics/graphics_fixture.h"
#include "tests/support/assert_capture.h"
#include "tests/support/log_capture.h"

#include <algorithm>
#include <climits>
#include <iterator>
#include <vector>

namespace render_sprites_test {

using test::rgba;

// The renderer's passes on the recording device with a 1000 x 750 viewport, so that one grid
// cell is about 10 x 10 pixels and pixels equal screen positions.
class SpritePasses : public test::DXRenderFixture {
protected:
    void SetUp() override {
        test::DXRenderFixture::SetUp();
        render->setViewport(1000, 750);
        // Both are 16 x 16, the size a sprite has here until setSize() or a scale changes it. Two
        // textures are enough to force or allow a shared batch.
        a = scene.fill("a", rgba(255, 0, 0));
        b = scene.fill("b", rgba(0, 255, 0));
    }
    void TearDown() override {
        // The scene's destructor would run only after TearDown(), so the sprites and materials are
        // freed here, ahead of the base fixture's teardown.
        scene.clear();
        test::DXRenderFixture::TearDown();
    }
    // Runs one pass over all layers; the number of batches drawn.
    int pass(int from = INT_MIN, int to = INT_MAX) {
        // The order matters: a layer range is taken from the sorted list, quads are built from the
        // visibility just updated, and drawBatches() draws what drawSprites() collected.
        Sprite::sortLayers();
        render->updateSprVisibility(from, to, view());
        render->drawSprites(from, to, view());
        return render->drawBatches();
    }
    // The centre of the 1000 x 750 viewport. With the view there, position (0, 0) lands on the top
    // left pixel.
    glm::vec2 view() const { return glm::vec2(500.0f, 375.0f); }
    // Answers for the last pass only, as each pass refills the storage. Null means that the pass
    // gave the sprite no quad.
    const SpriteQuad* quadOf(const Sprite* s) const {
        const SpritePassStorage& st = render->getSpritePasses();
        for (uint32_t i = 0; i < st.numQuads; ++i)
            if (st.quads[i].sprite == s) return &st.quads[i];
        return nullptr;
    }

    test::SpriteScene scene;
    Material* a = nullptr;
    Material* b = nullptr;
};

// A sprite may join an earlier batch of its texture only if nothing drawn in between shares a grid
// cell with it, because joining moves it below those sprites. Example: b covers 0..400 and a later
// a lies at 300..316, so a needs a new batch and the count is 3. With b at 600..616 the later a
// joins the first one and the count is 2.
TEST_F(SpritePasses, BatchesFollowTheGrid) {
    struct Sprite3 {
        char material; // 'a' or 'b'
        int layer;
        glm::vec2 position;
        glm::vec2 size;
    };
    // In the shared cell case b covers 0..4 and the last a covers 5..9. No pixel overlaps, but
    // both fall into the first cell of about 10 pixels, so the count is 3. Moved to 200 the same
    // sprite joins the first batch.
    struct Case {
        const char* name;
        std::vector<Sprite3> sprites;
        int batches;
    } cases[] = {
        {"one texture over two layers", {{'a', 1, {0, 0}, {16, 16}}, {'a', 5, {300, 300}, {16, 16}}}, 1},
        {"another texture between overlapping both",
         {{'a', 1, {0, 0}, {16, 16}}, {'b', 2, {0, 0}, {400, 400}}, {'a', 3, {300, 300}, {16, 16}}},
         3},
        {"another texture between, elsewhere",
         {{'a', 1, {0, 0}, {16, 16}}, {'b', 2, {600, 600}, {16, 16}}, {'a', 3, {300, 300}, {16, 16}}},
         2},
        {"sharing a grid cell counts as overlap",
         {{'a', 1, {500, 500}, {4, 4}}, {'b', 2, {0, 0}, {4, 4}}, {'a', 3, {5, 5}, {4, 4}}},
         3},
        {"the same arrangement far apart",
         {{'a', 1, {500, 500}, {4, 4}}, {'b', 2, {0, 0}, {4, 4}}, {'a', 3, {200, 200}, {4, 4}}},
         2},
        {"additive sprites draw apart", {{'a', 1, {0, 0}, {16, 16}}, {'A', 2, {300, 300}, {16, 16}}}, 2},
        {"a texture used once makes a closed batch",
         {{'b', 1, {0, 0}, {16, 16}}, {'a', 2, {300, 300}, {16, 16}}},
         2},
    };
    for (const Case& c : cases) {
        for (const Sprite3& s : c.sprites) {
            // 'A' is no third material: it takes material a and gets the additive flag below, so
            // that the blend mode alone must split the batch.
            Sprite* sprite = scene.add(s.material == 'b' ? b : a, s.layer, s.position);
            sprite->setSize(s.size);
            if (s.material == 'A') sprite->addFlag(sfAdditive);
        }
        EXPECT_EQ(pass(), c.batches) << c.name;
        // Iterates over a copy, because destroy() erases the sprite from scene.sprites and would
        // invalidate the loop's iterators.
        for (Sprite* s : std::vector<Sprite*>(scene.sprites))
            scene.destroy(s);
    }
}

// Each sprite is first drawn unchanged and then changed, so the test also shows that a second pass
// takes back the on-screen flag set by the first.
TEST_F(SpritePasses, SpritesThatShowNothingGetNoQuad) {
    struct Case {
        const char* name;
        void (*change)(Sprite&);
    } cases[] = {
        {"alpha 0", [](Sprite& s) { s.setAlpha(0); }},
        {"zero scale",
         [](Sprite& s) {
             s.setScale({0, 1});
         }},
        {"zero size",
         [](Sprite& s) {
             s.setSize({16, 0});
         }},
        {"hidden", [](Sprite& s) { s.setVisible(false); }},
        {"above the threshold", [](Sprite& s) { s.setLayer(50); }},
        {"statically batched",
         [](Sprite& s) {
             // The rebuild comes before the next pass, so that the sprite is already in a static
             // batch when the pass has to leave it out.
             s.setSBatchingEnabled(true);
             static_batching::rebuild();
         }},
        {"off screen",
         [](Sprite& s) {
             s.setPosition({2000, 0});
         }},
        {"left of the screen",
         [](Sprite& s) {
             // The sprite is 16 wide and so ends at -24, wholly left of the viewport. A sprite
             // that reaches past 0 is still drawn, as the bounds test below shows.
             s.setPosition({-40, 0});
         }},
    };
    // Layer 1 lies inside these thresholds and layer 50 above them, so only the threshold case is
    // hidden by its layer.
    render->setLayerThresholds(-10, 10);
    for (const Case& c : cases) {
        Sprite* s = scene.add(a, 1, {100, 100});
        pass();
        // Without this check a sprite that was never drawn would pass the case for the wrong
        // reason.
        ASSERT_TRUE(s->hasFlag(sfOnScreen)) << c.name;
        c.change(*s);
        pass();
        EXPECT_FALSE(s->hasFlag(sfOnScreen)) << c.name;
        EXPECT_EQ(quadOf(s), nullptr) << c.name;
        scene.destroy(s);
    }
}

// A flip leaves vertex 0 at the top left and vertex 3 at the bottom right and swaps the texture
// coordinates instead. The texture offset is mirrored with the image: at x 100 with offset 2 the
// left edge is 102, and with sfFlipX it is 98.
TEST_F(SpritePasses, MirroredSpritesKeepTheirCornersAndSwapCoordinates) {
    a->setTexOffsetX(2);
    a->setTexOffsetY(3);
    struct Case {
        uint16_t flags;
        float u0, u1, v0, v2; // vertex 0 and 1 u, vertex 0 and 2 v
        glm::vec2 topLeft;
    } cases[] = {
        {0, 0, 1, 0, 1, {102, 103}},
        {sfFlipX, 1, 0, 0, 1, {98, 103}},
        {sfFlipY, 0, 1, 1, 0, {102, 97}},
        {sfFlipX | sfFlipY, 1, 0, 1, 0, {98, 97}},
    };
    for (const auto& c : cases) {
        Sprite* s = scene.add(a, 0, {100, 100});
        s->setFlags(c.flags);
        pass();
        const SpriteQuad* q = quadOf(s);
        ASSERT_NE(q, nullptr) << c.flags;
        EXPECT_FLOAT_EQ(q->vertices[0].u, c.u0) << c.flags;
        EXPECT_FLOAT_EQ(q->vertices[1].u, c.u1) << c.flags;
        EXPECT_FLOAT_EQ(q->vertices[0].v, c.v0) << c.flags;
        EXPECT_FLOAT_EQ(q->vertices[2].v, c.v2) << c.flags;
        EXPECT_EQ(glm::vec2(q->vertices[0].x, q->vertices[0].y), c.topLeft) << c.flags;
        // The size stays 16 x 16 under each flip, so vertex 3 is found from the top left corner
        // alone.
        EXPECT_EQ(glm::vec2(q->vertices[3].x, q->vertices[3].y), c.topLeft + glm::vec2(16, 16)) << c.flags;
        scene.destroy(s);
    }
}

// Scaling and turning work about the sprite's centre. At 100 with size 16 the centre is 108; scale
// -2 gives a half size of 16 and bounds 92..124, and the sign must not swap minimum and maximum.
// Turned by 45 degrees the half diagonal is 11.3137, which gives 96.6863..119.3137.
TEST_F(SpritePasses, BoundsAreTheCornersExtremesAlsoForNegativeScales) {
    struct Case {
        glm::vec2 position, scale;
        glm::vec2 min, max;
        float angle = 0.0f; // rotated bounds are compared to a thousandth
    } cases[] = {
        {{100, 100}, {1, 1}, {100, 100}, {116, 116}},
        {{100, 100}, {-1, 1}, {100, 100}, {116, 116}},
        {{100, 100}, {-2, -2}, {92, 92}, {124, 124}},
        {{-10, 100}, {-2, 1}, {-18, 100}, {14, 116}}, // partly on screen: drawn
        // Turned by 45 degrees the extremes are the side corners, not the diagonal's ends.
        {{100, 100}, {1, 1}, {96.6863f, 96.6863f}, {119.3137f, 119.3137f}, 45.0f},
        {{100, 100}, {-1, 2}, {91.0294f, 91.0294f}, {124.9706f, 124.9706f}, -45.0f},
    };
    for (const Case& c : cases) {
        Sprite* s = scene.add(a, 0, c.position);
        s->setScale(c.scale);
        s->setAngle(c.angle);
        pass();
        const SpriteQuad* q = quadOf(s);
        ASSERT_NE(q, nullptr) << c.scale.x << " " << c.angle;
        // Unrotated bounds are whole numbers here and compared exactly; rotated ones pass through
        // sine and cosine and need the tolerance.
        if (c.angle == 0.0f) {
            EXPECT_EQ(q->boundsMin, c.min) << c.scale.x;
            EXPECT_EQ(q->boundsMax, c.max) << c.scale.x;
        } else {
            for (int axis = 0; axis < 2; ++axis) {
                EXPECT_NEAR(q->boundsMin[axis], c.min[axis], 1e-3) << c.angle << " axis " << axis;
                EXPECT_NEAR(q->boundsMax[axis], c.max[axis], 1e-3) << c.angle << " axis " << axis;
            }
        }
        scene.destroy(s);
    }
}

// Clipping moves the cut edge and its texture coordinate together, so the image is cut and not
// squeezed. A clip ending at x 108 halves a quad at 100..116, and u at the cut becomes 0.5.
TEST_F(SpritePasses, ClipRectanglesCutQuadsAndTheirCoordinates) {
    struct Case {
        const char* name;
        // Position, then size: {{300, 300}, {10, 10}} covers 300..310.
        math::TRect clip;
        float angle;
        glm::vec2 scale;
        bool drawn;
        glm::vec2 min, max;
        // A negative scale, unlike a flip flag, moves the corners themselves: vertex 0 is then on
        // the right. Cut at 108 it gets u 0.5, while vertex 3 at x 100 keeps u 1.
        float u0, u3;
    } cases[] = {
        {"inside", {{0, 0}, {500, 500}}, 0, {1, 1}, true, {100, 100}, {116, 116}, 0, 1},
        {"left half", {{0, 0}, {108, 500}}, 0, {1, 1}, true, {100, 100}, {108, 116}, 0, 0.5f},
        {"mirrored, left half", {{0, 0}, {108, 500}}, 0, {-1, 1}, true, {100, 100}, {108, 116}, 0.5f, 1},
        {"top half", {{0, 0}, {500, 108}}, 0, {1, 1}, true, {100, 100}, {116, 108}, 0, 1},
        {"a sliver under half a pixel", {{0, 0}, {100.4f, 500}}, 0, {1, 1}, false, {}, {}, 0, 0},
        {"outside", {{300, 300}, {10, 10}}, 0, {1, 1}, false, {}, {}, 0, 0},
        {"rotated sprites are never clipped", {{300, 300}, {10, 10}}, 30, {1, 1}, true, {}, {}, 0, 0},
    };
    for (const Case& c : cases) {
        const int id = render->addClipRect(0, 0, c.clip, false);
        Sprite* s = scene.add(a, 0, {100, 100});
        s->setAngle(c.angle);
        s->setScale(c.scale);
        pass();
        const SpriteQuad* q = quadOf(s);
        EXPECT_EQ(q != nullptr, c.drawn) << c.name;
        // The rotated case has no expected bounds or coordinates; it only has to be drawn although
        // its rectangle lies elsewhere.
        if (q && c.angle == 0) {
            EXPECT_EQ(q->boundsMin, c.min) << c.name;
            EXPECT_EQ(q->boundsMax, c.max) << c.name;
            EXPECT_FLOAT_EQ(q->vertices[0].u, c.u0) << c.name;
            EXPECT_FLOAT_EQ(q->vertices[3].u, c.u3) << c.name;
        }
        // A rectangle left behind would also clip the sprites of the following cases.
        render->removeClipRect(id);
        scene.destroy(s);
    }
}

// A pass takes exactly the sprites of its layer range, wherever the range starts in the list.
TEST_F(SpritePasses, APassTakesTheSpritesOfItsLayersOnly) {
    render->setLayerThresholds(-10, 10);
    const int layers[] = {-3, -1, 0, 0, 1, 2, 2, 7};
    std::vector<Sprite*> sprites;
    for (int i = 0; i < int(std::size(layers)); ++i)
        sprites.push_back(scene.add(a, layers[i], {float(20 * i), 0}));
    // Both ends belong to the range, and neither has to be a layer in use: -2..0 takes layers -1,
    // 0, 0, which are indices 1, 2, 3. Ranges between, above or below the used layers give no
    // quads.
    struct Case {
        int from, to;
        std::vector<int> expected; // indices into layers, in list order
    } cases[] = {
        {INT_MIN, INT_MAX, {0, 1, 2, 3, 4, 5, 6, 7}},
        {0, 1, {2, 3, 4}},
        {-1, -1, {1}},
        {-2, 0, {1, 2, 3}},
        {2, INT_MAX, {5, 6, 7}},
        {3, 6, {}},
        {8, INT_MAX, {}},
        {INT_MIN, -4, {}},
    };
    for (const Case& c : cases) {
        pass(c.from, c.to);
        const SpritePassStorage& st = render->getSpritePasses();
        std::vector<int> got;
        // A sprite that is not found yields 8, one past the last index, which matches no expected
        // list.
        for (uint32_t i = 0; i < st.numQuads; ++i)
            got.push_back(
                int(std::find(sprites.begin(), sprites.end(), st.quads[i].sprite) - sprites.begin()));
        EXPECT_EQ(got, c.expected) << c.from << ".." << c.to;
    }
}

// A reversed range (5 to 4) and a range without sprites (1 to 9) both draw nothing. The last call
// shows that the sprite itself is drawable.
TEST_F(SpritePasses, EmptyRangesDrawNothing) {
    scene.add(a, 0, {10, 10});
    EXPECT_EQ(pass(5, 4), 0);
    EXPECT_EQ(render->drawSprites(5, 4, view()), 0);
    EXPECT_EQ(pass(1, 9), 0);
    EXPECT_EQ(pass(0, 0), 1);
}

// The passes keep the list as an array between frames: every change of the list in between must
// show in the next frame's quads, which follow the list.
TEST_F(SpritePasses, QuadsFollowTheListWhenItChangesBetweenFrames) {
    struct Case {
        const char* name;
        void (*change)(test::SpriteScene&, Material*);
    } cases[] = {
        {"nothing changed", [](test::SpriteScene&, Material*) {}},
        {"a sprite added",
         [](test::SpriteScene& scene, Material* m) {
             scene.add(m, 1, {200, 200});
         }},
        {"a sprite destroyed", [](test::SpriteScene& scene, Material*) { scene.destroy(scene.sprites[1]); }},
        {"the first sprite destroyed",
         [](test::SpriteScene& scene, Material*) { scene.destroy(scene.sprites[0]); }},
        {"a layer changed", [](test::SpriteScene& scene, Material*) { scene.sprites[0]->setLayer(3); }},
        {"a layer ordered by y",
         [](test::SpriteScene& scene, Material*) {
             // Moves the second sprite of layer 2 to y 50, above its neighbour at y 300, so that
             // ordering by y has something to change.
             scene.sprites[3]->setPosition({400, 50});
             Sprite::sortLayerByY(2);
         }},
        {"all destroyed, one added",
         [](test::SpriteScene& scene, Material* m) {
             for (Sprite* s : std::vector<Sprite*>(scene.sprites))
                 scene.destroy(s);
             scene.add(m, 0, {10, 10});
         }},
    };
    for (const Case& c : cases) {
        scene.add(a, 0, {10, 300});
        scene.add(a, 1, {100, 100});
        scene.add(b, 2, {300, 300});
        scene.add(a, 2, {400, 200});
        // Fills the kept array from the unchanged list; without this pass there would be nothing
        // outdated for the change to expose.
        pass();
        c.change(scene, a);
        pass();
        // All sprites here are visible and on screen, so the quads must equal the whole list, in
        // order.
        std::vector<const Sprite*> list, quads;
        for (const Sprite* s = Sprite::getRoot(); s; s = s->getNext())
            list.push_back(s);
        const SpritePassStorage& st = render->getSpritePasses();
        for (uint32_t i = 0; i < st.numQuads; ++i)
            quads.push_back(st.quads[i].sprite);
        EXPECT_EQ(quads, list) << c.name;
        for (Sprite* s : std::vector<Sprite*>(scene.sprites))
            scene.destroy(s);
    }
}

// The two sprites are recoloured separately with equal values and still share a batch. Changing
// only the saturation of one to 0.2 splits them.
TEST_F(SpritePasses, RecolouredSpritesShareABatchOnlyWithEqualMatrices) {
    Sprite* s1 = scene.add(a, 0, {0, 0});
    Sprite* s2 = scene.add(a, 1, {300, 300});
    s1->adjustColor(0.5f, -1, 0);
    s2->adjustColor(0.5f, -1, 0);
    EXPECT_EQ(pass(), 1);
    s2->adjustColor(0.5f, 0.2f, 0);
    EXPECT_EQ(pass(), 2);
}

// Two sprites in two passes give four occasions to log, yet at most one line is accepted.
TEST_F(SpritePasses, ASpriteWithoutShaderItemIsSkippedWithOneLogLine) {
    Sprite* s = scene.add(a, 0, {10, 10});
    Sprite* t = scene.add(a, 0, {100, 10});
    s->setShaderInfo(nullptr);
    t->setShaderInfo(nullptr);
    test::LogCapture log;
    EXPECT_EQ(pass(), 0);
    EXPECT_EQ(pass(), 0);
    EXPECT_LE(log.countOf("without a shader item"), 1u);
    EXPECT_FALSE(s->hasFlag(sfOnScreen));
}

// Both plain sprites use one texture and lie far apart, so with an ordinary quad between them they
// could share a batch. The mesh sprite between them prevents it, which makes 3 batches.
TEST_F(SpritePasses, AMeshSpriteFormsItsOwnBatch) {
    Sprite* s1 = scene.add(a, 0, {0, 0});
    // Four vertices of x, y, u, v, in triangle strip order.
    const float quad[] = {0, 0, 0, 0, 16, 0, 1, 0, 0, 16, 0, 1, 16, 16, 1, 1};
    Mesh* mesh = Mesh::create(quad, 4, ptTriangleStrip, &gVertexP2T2);
    MeshSprite* m = scene.keep(MeshSprite::create(mesh, a->getTexture(), 1, {16, 16}));
    // Gives up the test's own reference; the mesh sprite goes on using the mesh.
    mesh->release();
    m->setPosition({300, 300});
    Sprite* s2 = scene.add(a, 2, {600, 600});
    EXPECT_EQ(pass(), 3) << "the mesh sprite's batch is closed to the quads after it";
    EXPECT_EQ(quadOf(m)->batch->kind, 1);
    EXPECT_NE(quadOf(s1)->batch, quadOf(s2)->batch);
}

} // namespace render_sprites_test
