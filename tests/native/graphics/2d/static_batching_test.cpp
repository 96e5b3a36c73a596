/*
 * Opts sprites in to static batching, runs a frame and checks which sprites ended up sharing a
 * mesh. Opting in places a sprite in one ordered list at once, while batches are rebuilt from that
 * list only in render->beginFrame(), so the tests read the order directly but the batches after a
 * frame. Neighbours in the list with the same layer, texture and batching flags form a run, and
 * the visible sprites of a run become one batch. The scene member holds the sprites, and tests
 * that loop over cases must empty it between them, since list and batches are shared by the whole
 * process.
 */
#include "native/graphics/2d/internal/static_batching.h"
#include "native/graphics/2d/meshsprite.h"
#include "native/graphics/2d/sprite_shader_info.h"
#include "native/graphics/render/mesh.h"
#include "tests/native/graphics/2d/sprite_fixture.h"
#include "tests/native/graphics/graphics_fixture.h"
#include "tests/support/assert_capture.h"
#include "tests/support/log_capture.h"

namespace static_batching_test {

using dx9::recorder::calls;
using test::rgba;

class StaticBatching : public test::DXRenderFixture {
protected:
    void SetUp() override {
        test::DXRenderFixture::SetUp();
        a = scene.fill("a", rgba(255, 0, 0));
        b = scene.fill("b", rgba(0, 255, 0));
    }
    void TearDown() override {
        // The sprites go while what the base fixture set up still stands, so this call has to stay
        // ahead of the base TearDown.
        scene.clear();
        test::DXRenderFixture::TearDown();
    }
    // The place in the batching list is settled inside this call, so the order in which a test
    // calls it decides the expected list order.
    Sprite* opted(Material* m, int layer, glm::vec2 position) {
        Sprite* s = scene.add(m, layer, position);
        s->setSBatchingEnabled(true);
        return s;
    }
    // The result is null for a sprite in no batch, such as a hidden one. The info is read
    // unchecked, so the sprite has to be opted in.
    static_batching::StaticBatch* batchOf(const Sprite* s) { return s->getStaticBatchInfo()->batch; }
    // Each sprite adds six vertices to its batch, so 18 stands for three sprites and 12 for two. A
    // null batch counts as 0.
    unsigned vertices(const static_batching::StaticBatch* batch) {
        return batch ? batch->meshSprite->getMesh()->getNumVertices() : 0;
    }

    test::SpriteScene scene;
    Material* a = nullptr;
    Material* b = nullptr;
};

TEST_F(StaticBatching, RunsOfCompatibleSpritesBecomeBatches) {
    struct Opt {
        char material; // 'a', 'b'; upper case: hidden
        int layer;
    };
    struct Case {
        const char* name;
        std::vector<Opt> sprites;
        std::vector<unsigned> batchVertices; // creation order
    } cases[] = {
        {"three of one texture", {{'a', 0}, {'a', 0}, {'a', 0}}, {18}},
        {"a hidden one between", {{'a', 0}, {'A', 0}, {'a', 0}}, {12}},
        {"another texture joins its own run", {{'a', 0}, {'b', 0}, {'a', 0}}, {6, 12}},
        {"layers split batches", {{'a', 0}, {'a', 1}, {'a', 0}}, {6, 12}},
        {"all hidden", {{'A', 0}, {'A', 0}}, {}},
    };
    for (const Case& c : cases) {
        for (const Opt& o : c.sprites) {
            // The letter without its case picks the material and the case alone decides
            // visibility: 'A' is a hidden sprite with material a.
            Sprite* s = opted(std::tolower(o.material) == 'a' ? a : b, o.layer, {0, 0});
            if (std::isupper(o.material)) s->setVisible(false);
        }
        render->beginFrame(); // the rebuild runs at frame begin
        std::vector<unsigned> counts;
        for (int i = 0; i < static_batching::getNumBatches(); ++i)
            counts.push_back(vertices(static_batching::getBatch(i)));
        // Counts are compared in ascending order, so {6, 12} holds whichever of the two batches
        // was built first.
        std::sort(counts.begin(), counts.end());
        EXPECT_EQ(counts, c.batchVertices) << c.name;
        // The loop walks a copy, so destroying a sprite may change scene.sprites without upsetting
        // the iteration.
        for (Sprite* s : std::vector<Sprite*>(scene.sprites))
            scene.destroy(s);
        // Another frame is needed before the batches of the destroyed sprites are gone. Without it
        // the next case would start with leftovers.
        render->beginFrame();
        EXPECT_EQ(static_batching::getNumBatches(), 0) << c.name;
    }
}

// Step by step the list is first; other, first; low, other, first; low, other, second, first. With
// no compatible sprite in its layer a newcomer goes to the front of the layer, as other does;
// second finds first and goes right before it.
TEST_F(StaticBatching, NewSpritesJoinTheirLayerBeforeTheFirstCompatibleOne) {
    Sprite* first = opted(a, 1, {0, 0});
    Sprite* other = opted(b, 1, {0, 0});
    Sprite* low = opted(a, 0, {0, 0});
    Sprite* second = opted(a, 1, {0, 0});
    std::vector<Sprite*> order;
    for (static_batching::SpriteInfo* i = static_batching::getFirst(); i; i = i->next)
        order.push_back(i->sprite);
    EXPECT_EQ(order, (std::vector<Sprite*>{low, other, second, first}));
    // The list follows a layer change at once, with no frame between: second leaves layer 1 and
    // goes before low, the compatible sprite of layer 0.
    second->setLayer(0);
    order.clear();
    for (static_batching::SpriteInfo* i = static_batching::getFirst(); i; i = i->next)
        order.push_back(i->sprite);
    EXPECT_EQ(order, (std::vector<Sprite*>{second, low, other, first}));
}

// A batched sprite whose texture or batching flags change leaves its run and joins the run of its
// new kind (first of the layer when there is none), so each run stays side by side in the order.
TEST_F(StaticBatching, ASpriteThatChangesItsKindJoinsTheRunOfTheNewOne) {
    struct Case {
        const char* name;
        void (*change)(Sprite* s, Material* other);
        // Each new sprite goes before the earlier ones, so an untouched list reads z, y, x, which
        // is {2, 1, 0}. The change is applied to y; when it moves to the front the list becomes
        // {1, 2, 0}.
        std::vector<int> order; // of x, y, z (0, 1, 2), made in that order in one layer
        std::vector<unsigned> batchVertices;
    } cases[] = {
        {"a new texture",
         [](Sprite* s, Material* other) { s->setMaterial(other, false); },
         {1, 2, 0},
         {6, 12}},
        {"an additive flag", [](Sprite* s, Material*) { s->addFlag(sfAdditive); }, {1, 2, 0}, {6, 12}},
        {"flags set whole",
         [](Sprite* s, Material*) { s->setFlags(uint16_t(s->getFlags() | sfNearestFiltering)); },
         {1, 2, 0},
         {6, 12}},
        {"added and taken off again",
         [](Sprite* s, Material*) {
             // The first call moves y to the front as a run of its own. The second brings it back
             // to the kind of z and x, and it joins before z, so the order stays {1, 2, 0} and one
             // batch of 18 vertices results.
             s->setFlag(sfAdditive, true);
             s->setFlag(sfAdditive, false);
         },
         {1, 2, 0},
         {18}},
        {"a flag batching ignores", [](Sprite* s, Material*) { s->addFlag(sfFlipX); }, {2, 1, 0}, {18}},
        {"the same texture again",
         [](Sprite* s, Material*) { s->setMaterial(s->getMaterial(), false); },
         {2, 1, 0},
         {18}},
    };
    for (const Case& c : cases) {
        const std::vector<Sprite*> made = {opted(a, 3, {0, 0}), opted(a, 3, {20, 0}), opted(a, 3, {40, 0})};
        // This frame batches all three, so the change below meets a sprite that is already part of
        // a batch.
        render->beginFrame();
        c.change(made[1], b);
        render->beginFrame();
        std::vector<int> order;
        for (static_batching::SpriteInfo* i = static_batching::getFirst(); i; i = i->next)
            order.push_back(int(std::find(made.begin(), made.end(), i->sprite) - made.begin()));
        EXPECT_EQ(order, c.order) << c.name;
        std::vector<unsigned> counts;
        for (int i = 0; i < static_batching::getNumBatches(); ++i)
            counts.push_back(vertices(static_batching::getBatch(i)));
        std::sort(counts.begin(), counts.end());
        EXPECT_EQ(counts, c.batchVertices) << c.name;
        for (Sprite* s : std::vector<Sprite*>(scene.sprites))
            scene.destroy(s);
        render->beginFrame();
        EXPECT_EQ(static_batching::getNumInfos(), 0) << c.name;
    }
}

TEST_F(StaticBatching, AChangeRebuildsOnlyItsBatchAndShowingJoinsTheNeighbours) {
    Sprite* s1 = opted(a, 0, {0, 0});
    Sprite* hidden = opted(a, 0, {20, 0});
    hidden->setVisible(false);
    Sprite* s3 = opted(a, 0, {40, 0});
    Sprite* other = opted(b, 5, {0, 0});
    render->beginFrame();
    static_batching::StaticBatch* kept = batchOf(other);
    ASSERT_NE(kept, nullptr);
    // The hidden sprite lies between s1 and s3 in the list but does not part them: their 12
    // vertices share one batch, which grows to 18 once it is shown.
    EXPECT_EQ(vertices(batchOf(s1)), 12u);
    EXPECT_EQ(batchOf(hidden), nullptr);
    hidden->setVisible(true);
    render->beginFrame();
    EXPECT_EQ(vertices(batchOf(s1)), 18u);
    EXPECT_EQ(batchOf(s1), batchOf(s3));
    EXPECT_EQ(batchOf(other), kept) << "a batch of other sprites is kept";
    s1->setPosition({1, 1});
    render->beginFrame();
    EXPECT_EQ(batchOf(other), kept);
}

TEST_F(StaticBatching, BatchSpritesTakeTheRunsTextureLayerAndBounds) {
    // The offset is flipped and turned along with the sprite. It moves the flipped s2 left, from x
    // 100 to 99, and the turned s1 down, from y 10 to 11.
    a->setTexOffsetX(1);
    Sprite* s1 = opted(a, 0, {-20, 10});
    Sprite* s2 = opted(a, 0, {100, 0}); // placed before s1 in the list
    s1->setAngle(90);
    s2->addFlag(sfFlipX);
    render->beginFrame();
    ASSERT_EQ(static_batching::getNumBatches(), 1);
    MeshSprite* mesh = static_batching::getBatch(0)->meshSprite;
    EXPECT_EQ(mesh->getShaderInfo()->getUID(), SpriteShaderInfo::SSI_SPRITE_BATCHING);
    EXPECT_EQ(mesh->getLayer(), 0);
    EXPECT_EQ(mesh->getTexture(), a->getTexture());
    // The mesh sprite covers every corner: s1 turned a quarter spans (-20, 11) to (-4, 27), the
    // flipped s2 (99, 0) to (115, 16).
    EXPECT_NEAR(mesh->getPosition().x, -20.0f, 1e-3f);
    EXPECT_NEAR(mesh->getPosition().y, 0.0f, 1e-3f);
    // The two rectangles together reach from x -20 to 115, which is 135 wide, and from y 0 to 27.
    EXPECT_NEAR(mesh->getSize().x, 135.0f, 1e-3f);
    EXPECT_NEAR(mesh->getSize().y, 27.0f, 1e-3f);
}

TEST_F(StaticBatching, OptingInAndOutInOneFrameLeavesNothing) {
    Sprite* s = opted(a, 0, {0, 0});
    s->setSBatchingEnabled(false);
    render->beginFrame();
    EXPECT_EQ(static_batching::getNumBatches(), 0);
    EXPECT_EQ(static_batching::getNumInfos(), 0);
    EXPECT_FALSE(s->isInSBatch());
}

TEST_F(StaticBatching, ABatchWithoutAMeshIsNotBuilt) {
    // Counting starts at the meshes that exist already, so the loop ends with exactly kMaxMeshes
    // and the batch finds no free place.
    for (unsigned i = Mesh::getNumMeshes(); i < kMaxMeshes; ++i)
        Mesh::createMesh(); // the registry full
    Sprite* s = opted(a, 0, {0, 0});
    test::LogCapture log;
    render->beginFrame();
    EXPECT_EQ(static_batching::getNumBatches(), 0);
    EXPECT_TRUE(log.contains("Couldn't build a static batch of 1 sprites: no mesh!"));
    render->renderSprites(); // the sprite draws itself
    EXPECT_TRUE(s->hasFlag(sfOnScreen));
    EXPECT_EQ(calls("DrawPrimitiveUP").size(), 1u);
    // Index 0 names another mesh once the one there is gone, so the loop empties the registry. It
    // ends only because releasing the last reference takes a mesh out.
    while (Mesh::getNumMeshes() > 0)
        Mesh::getMesh(0)->release();
}

TEST_F(StaticBatching, MeshSpritesCannotOptIn) {
    const float quad[] = {0, 0, 0, 0};
    Mesh* mesh = Mesh::create(quad, 1, ptPoints, &gVertexP2T2);
    MeshSprite* m = scene.keep(MeshSprite::create(mesh, a->getTexture(), 0, {4, 4}));
    // Gives up the test's own reference. The mesh pointer stays usable below only as long as the
    // sprite lives.
    mesh->release();
    // Both calls below assert and are expected to change nothing, so the capture has to be in
    // place before them.
    test::AssertCapture asserts;
    m->setSBatchingEnabled(true);
    m->setMaterial(a, true);
    EXPECT_EQ(asserts.count(), 2u);
    EXPECT_TRUE(asserts.has("!\"Not available!\""));
    EXPECT_FALSE(m->isInSBatch());
    EXPECT_EQ(m->getMaterial(), nullptr);
    EXPECT_EQ(mesh->getRefCount(), 1) << "the sprite holds the mesh";
    scene.destroy(m);
    EXPECT_EQ(Mesh::getNumMeshes(), 0u) << "the last reference went with the sprite";
}

} // namespace static_batching_test
