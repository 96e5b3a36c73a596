#include "native/graphics/2d/internal/static_batching.h"
#include "native/graphics/2d/meshsprite.h"
#include "native/graphics/2d/sprite.h"
#include "native/graphics/2d/ssi/ssi_sprite_color_matrix.h"
#include "native/graphics/2d/ssi/ssi_sprite_default.h"
#include "tests/native/graphics/2d/sprite_fixture.h"
#include "tests/native/graphics/graphics_fixture.h"
#include "tests/support/assert_capture.h"

namespace sprite_test {

using test::rgba;

class SpriteList : public test::DXRenderFixture {
protected:
    void TearDown() override {
        scene.clear();
        test::DXRenderFixture::TearDown();
    }
    Material* material() {
        return scene.materials.empty() ? scene.fill("m", rgba(255, 0, 0)) : scene.materials[0];
    }

    test::SpriteScene scene;
};

TEST_F(SpriteList, SortPlacesMarkedSpritesBehindTheirLayer) {
    struct Case {
        const char* name;
        std::vector<int> layers; // created in this order, sorted once
        int changed;             // index whose layer changes after the first sort, -1 none
        int newLayer;
        std::vector<int> order; // after the second sort
    } cases[] = {
        {"new sprites keep creation order within a layer", {5, 3, 5}, -1, 0, {1, 0, 2}},
        {"a raised sprite lands behind its new layer", {1, 2, 2, 3}, 1, 3, {0, 2, 3, 1}},
        {"a lowered sprite stays behind its new layer", {1, 2, 2, 3}, 3, 2, {0, 1, 2, 3}},
        {"lowered to the front", {4, 5, 6}, 2, 1, {2, 0, 1}},
        {"equal layer does nothing", {1, 1, 1}, 0, 1, {0, 1, 2}},
        {"negative layers", {0, -5, 7, -5}, 2, -10, {2, 1, 3, 0}},
    };
    for (const Case& c : cases) {
        for (int layer : c.layers)
            scene.add(material(), layer);
        Sprite::sortLayers();
        if (c.changed >= 0) scene.sprites[size_t(c.changed)]->setLayer(c.newLayer);
        Sprite::sortLayers();
        EXPECT_EQ(test::listOrder(scene), c.order) << c.name;
        for (Sprite* s = Sprite::getRoot(); s && s->getNext(); s = s->getNext())
            EXPECT_LE(s->getLayer(), s->getNext()->getLayer()) << c.name;
        EXPECT_EQ(Sprite::getTail(), scene.sprites[size_t(c.order.back())]) << c.name;
        for (Sprite* s : scene.sprites)
            s->destroy();
        scene.sprites.clear();
    }
}

// Several sprites marked in one frame: each lands behind every sorted sprite of its new layer, and
// marked sprites of one layer keep their list order behind them, wherever they stood.
TEST_F(SpriteList, OneSortPlacesEveryMarkedSprite) {
    struct Change {
        int index;
        int layer;
    };
    struct Case {
        const char* name;
        std::vector<int> layers;     // created in this order, sorted once
        std::vector<Change> changes; // then made, in this order, and sorted once
        std::vector<int> order;
    } cases[] = {
        {"two raised into one layer keep their list order", {1, 2, 3, 4}, {{1, 4}, {0, 4}}, {2, 3, 0, 1}},
        {"raised and lowered past each other", {1, 2, 3, 4}, {{0, 5}, {3, 0}}, {3, 1, 2, 0}},
        {"every sprite reversed", {1, 2, 3, 4}, {{0, 4}, {1, 3}, {2, 2}, {3, 1}}, {3, 2, 1, 0}},
        {"all into one layer keep the list order", {1, 2, 3}, {{2, 7}, {0, 7}, {1, 7}}, {0, 1, 2}},
        {"into a layer between sorted ones", {1, 1, 5, 5}, {{3, 1}, {0, 3}, {2, 3}}, {1, 3, 0, 2}},
        {"behind sorted sprites of the layer, in front of the next",
         {2, 2, 2, 9},
         {{3, 2}, {0, 3}},
         {1, 2, 3, 0}},
    };
    for (const Case& c : cases) {
        for (int layer : c.layers)
            scene.add(material(), layer);
        Sprite::sortLayers();
        for (const Change& change : c.changes)
            scene.sprites[size_t(change.index)]->setLayer(change.layer);
        Sprite::sortLayers();
        EXPECT_EQ(test::listOrder(scene), c.order) << c.name;
        EXPECT_EQ(Sprite::getNumUnsorted(), 0) << c.name;
        EXPECT_EQ(Sprite::getTail(), scene.sprites[size_t(c.order.back())]) << c.name;
        EXPECT_EQ(Sprite::getRoot()->getPrev(), nullptr) << c.name;
        for (Sprite* s = Sprite::getRoot(); s && s->getNext(); s = s->getNext()) {
            EXPECT_LE(s->getLayer(), s->getNext()->getLayer()) << c.name;
            EXPECT_EQ(s->getNext()->getPrev(), s) << c.name;
        }
        scene.clear();
    }
}

// The sort walks the list only while sprites are marked: the count of marked sprites must follow
// every creation, layer change and destruction, or a moved sprite is left out of order.
TEST_F(SpriteList, SortFollowsTheCountOfMarkedSprites) {
    struct Step {
        char op; // 'l' set the layer, 'd' destroy, 's' sort
        int index = 0;
        int layer = 0;
    };
    struct Case {
        const char* name;
        std::vector<int> layers; // created in this order
        std::vector<Step> steps;
        std::vector<int> order; // creation indices of the live sprites at the end
    } cases[] = {
        {"a marked sprite destroyed before the sort",
         {3, 1, 2},
         {{'d', 0}, {'s'}, {'l', 2, 0}, {'s'}},
         {2, 1}},
        {"a sprite moved twice before one sort",
         {1, 2, 3},
         {{'s'}, {'l', 0, 5}, {'l', 0, 4}, {'s'}},
         {1, 2, 0}},
        {"a sorted sprite destroyed, another moved",
         {1, 2, 3},
         {{'s'}, {'d', 1}, {'l', 2, 0}, {'s'}},
         {2, 0}},
        {"a moved sprite destroyed before the sort",
         {1, 2, 3},
         {{'s'}, {'l', 0, 9}, {'d', 0}, {'l', 1, 7}, {'s'}},
         {2, 1}},
        {"moved back to its layer before the sort",
         {1, 2},
         {{'s'}, {'l', 0, 3}, {'l', 0, 1}, {'s'}, {'l', 1, 0}, {'s'}},
         {1, 0}},
    };
    test::AssertCapture asserts;
    for (const Case& c : cases) {
        std::vector<Sprite*> created;
        for (int layer : c.layers)
            created.push_back(scene.add(material(), layer));
        for (const Step& step : c.steps) {
            Sprite* s = created[size_t(step.index)];
            if (step.op == 'l') s->setLayer(step.layer);
            if (step.op == 'd') {
                scene.destroy(s);
                created[size_t(step.index)] = nullptr;
            }
            if (step.op == 's') Sprite::sortLayers();
            int marked = 0;
            for (Sprite* live : created)
                marked += live && live->needsSort();
            EXPECT_EQ(Sprite::getNumUnsorted(), marked) << c.name << ", after '" << step.op << "'";
        }
        std::vector<int> order;
        for (Sprite* s = Sprite::getRoot(); s; s = s->getNext())
            for (size_t i = 0; i < created.size(); ++i)
                if (created[i] == s) order.push_back(int(i));
        EXPECT_EQ(order, c.order) << c.name;
        scene.clear();
    }
    EXPECT_EQ(asserts.count(), 0u) << (asserts.count() ? asserts.expressions()[0] : "");
}

TEST_F(SpriteList, SettingTheSameLayerDoesNotMarkForSorting) {
    Sprite* s = scene.add(material(), 4);
    Sprite::sortLayers();
    s->setLayer(4);
    EXPECT_FALSE(s->needsSort());
    s->setLayer(5);
    EXPECT_TRUE(s->needsSort());
}

TEST_F(SpriteList, SortByYOrdersOneLayerRun) {
    const float ys[] = {30, 10, 20, 10};
    scene.add(material(), 1, {0, 99});
    for (float y : ys)
        scene.add(material(), 2, {0, y});
    scene.add(material(), 3, {0, -5});
    Sprite::sortLayers();
    Sprite::sortLayerByY(2);
    EXPECT_EQ(test::listOrder(scene), (std::vector<int>{0, 2, 4, 3, 1, 5})) << "equal y keep their order";
    Sprite::sortLayerByY(7); // no such run
    EXPECT_EQ(test::listOrder(scene), (std::vector<int>{0, 2, 4, 3, 1, 5}));
}

TEST_F(SpriteList, DestroyingTheOnlySpriteEmptiesTheList) {
    const int before = Sprite::getNumObtained();
    Sprite* s = Sprite::create(material(), 0);
    EXPECT_EQ(Sprite::getNumObtained(), before + 1);
    s->destroy();
    EXPECT_EQ(Sprite::getRoot(), nullptr);
    EXPECT_EQ(Sprite::getTail(), nullptr);
    EXPECT_EQ(Sprite::getNumObtained(), before);
}

TEST_F(SpriteList, CreateWithoutAMaterialIsRefused) {
    test::AssertCapture asserts;
    EXPECT_EQ(Sprite::create(nullptr, 0), nullptr);
    EXPECT_TRUE(asserts.has("material"));
    EXPECT_EQ(Sprite::getRoot(), nullptr);
}

TEST_F(SpriteList, ColourPacking) {
    Sprite* s = scene.add(material(), 0);
    s->setColorARGB(0x80FF0000u);
    EXPECT_FLOAT_EQ(s->getColorR(), 1.0f);
    EXPECT_FLOAT_EQ(s->getColorG(), 0.0f);
    EXPECT_FLOAT_EQ(s->getAlpha(), 128.0f / 255.0f);
    EXPECT_EQ(s->getColorARGB(), 0x80FF0000u);
    for (uint32_t byte = 0; byte < 256; ++byte) {
        const uint32_t v = byte << 24 | (255 - byte) << 16 | byte << 8 | (byte ^ 0x5A);
        s->setColorARGB(v);
        ASSERT_EQ(s->getColorARGB(), v) << "byte " << byte;
    }
    struct Clamp {
        float r, g, b, a;
        uint32_t argb;
    } clamps[] = {
        {1.5f, 0.0f, 0.0f, 1.0f, 0xFFFF0000u},
        {-0.2f, 2.0f, 0.5f, 1.0f, 0xFF00FF7Fu},
        {0.0f, 0.0f, 0.0f, 1.02f, 0xFF000000u},
    };
    for (const Clamp& c : clamps) {
        s->setColorRGBA(c.r, c.g, c.b, c.a);
        EXPECT_EQ(s->getColorARGB(), c.argb) << c.r << " " << c.g << " " << c.b << " " << c.a;
    }
    s->setColorRGBA(0.2f, 0.0f, 0.0f, 0.5f);
    s->setColorRGBA(1.0f, 0.0f, 0.0f, -1.0f);
    EXPECT_FLOAT_EQ(s->getAlpha(), 0.5f) << "a negative alpha keeps the current one";
    EXPECT_FLOAT_EQ(s->getColorR(), 1.0f);
}

TEST_F(SpriteList, SetMaterialKeepsTheCentreWhenResizing) {
    Material* small = scene.fill("small", rgba(0, 0, 255), 60, 30);
    Material* big = scene.fill("big", rgba(0, 255, 0), 100, 50);
    struct Case {
        bool resize;
        glm::vec2 position, size;
    } cases[] = {{true, {20, 10}, {60, 30}}, {false, {0, 0}, {100, 50}}};
    for (const Case& c : cases) {
        Sprite* s = scene.add(big, 0);
        EXPECT_EQ(s->getSize(), glm::vec2(100, 50));
        const int refs = small->getRefCount();
        s->setMaterial(small, c.resize);
        EXPECT_EQ(s->getPosition(), c.position) << c.resize;
        EXPECT_EQ(s->getSize(), c.size) << c.resize;
        EXPECT_EQ(small->getRefCount(), refs + 1);
        s->setMaterial(small, c.resize);
        EXPECT_EQ(small->getRefCount(), refs + 1) << "the same material again";
    }
    test::AssertCapture asserts;
    scene.sprites[0]->setMaterial(nullptr, true);
    EXPECT_TRUE(asserts.has("material != 0"));
    EXPECT_EQ(scene.sprites[0]->getMaterial(), small);
}

TEST_F(SpriteList, EverySpriteStartsWithTheSharedDefaultItem) {
    Sprite* a = scene.add(material(), 0);
    const int refs = a->getShaderInfo()->getRefCount();
    Sprite* b = scene.add(material(), 0);
    ASSERT_NE(a->getShaderInfo(), nullptr);
    EXPECT_EQ(a->getShaderInfo(), b->getShaderInfo());
    EXPECT_EQ(a->getShaderInfo()->getUID(), SpriteShaderInfo::SSI_SPRITE_DEFAULT);
    EXPECT_EQ(b->getShaderInfo()->getRefCount(), refs + 1);
    EXPECT_TRUE(SSISpriteDefault::init()) << "a second init keeps the program";
    Sprite* c = scene.add(material(), 0);
    EXPECT_EQ(c->getShaderInfo(), a->getShaderInfo());
}

// Static batching marks: a batched, visible sprite tells its batch when what it draws changes.
class SpriteMarks : public SpriteList {
protected:
    // A sprite in a clean batch.
    Sprite* batched() {
        Sprite* s = scene.add(material(), 0);
        s->setSBatchingEnabled(true);
        static_batching::rebuild();
        EXPECT_NE(s->getStaticBatchInfo()->batch, nullptr);
        return s;
    }
    bool dirty(Sprite* s) { return s->getStaticBatchInfo()->batch->dirty; }
};

TEST_F(SpriteMarks, ChangesThatShowMarkTheBatch) {
    struct Case {
        const char* name;
        void (*change)(Sprite&);
        bool marks;
    } cases[] = {
        {"move by 0.0005",
         [](Sprite& s) {
             s.setPosition({0.0005f, 0});
         },
         false},
        {"move by 0.002",
         [](Sprite& s) {
             s.setPosition({0.002f, 0});
         },
         true},
        {"same size", [](Sprite& s) { s.setSize(s.getSize()); }, false},
        {"larger scale",
         [](Sprite& s) {
             s.setScale({2, 1});
         },
         true},
        {"angle", [](Sprite& s) { s.setAngle(10); }, true},
        {"alpha nearly the same", [](Sprite& s) { s.setAlpha(0.9995f); }, false},
        {"red channel", [](Sprite& s) { s.setColorR(0.5f); }, true},
        {"whole colour, unchanged", [](Sprite& s) { s.setColorARGB(0xFFFFFFFFu); }, true},
        {"rgba, unchanged", [](Sprite& s) { s.setColorRGBA(1, 1, 1, 1); }, true},
        {"a new flag", [](Sprite& s) { s.addFlag(sfAdditive); }, true},
        {"a flag not set removed", [](Sprite& s) { s.removeFlag(sfAdditive); }, false},
        {"the same mask", [](Sprite& s) { s.setFlags(s.getFlags()); }, false},
        {"hidden", [](Sprite& s) { s.setVisible(false); }, true},
        {"shown while shown", [](Sprite& s) { s.setVisible(true); }, false},
        {"material, the same", [](Sprite& s) { s.setMaterial(s.getMaterial(), false); }, true},
    };
    for (const Case& c : cases) {
        Sprite* s = batched();
        c.change(*s);
        EXPECT_EQ(dirty(s), c.marks) << c.name;
        scene.destroy(s);
    }
}

TEST_F(SpriteMarks, HiddenSpritesMarkOnlyWhenShown) {
    Sprite* s = batched();
    s->setVisible(false);
    static_batching::rebuild();
    EXPECT_EQ(s->getStaticBatchInfo()->batch, nullptr) << "a hidden sprite has no vertices";
    Sprite* other = scene.add(material(), 0, {40, 0});
    other->setSBatchingEnabled(true);
    static_batching::rebuild();
    ASSERT_NE(other->getStaticBatchInfo()->batch, nullptr);
    s->setPosition({5, 5}); // hidden: no mark
    s->setAngle(30);
    EXPECT_FALSE(other->getStaticBatchInfo()->batch->dirty);
    s->setVisible(true);
    static_batching::rebuild();
    EXPECT_EQ(s->getStaticBatchInfo()->batch, other->getStaticBatchInfo()->batch) << "rebuilt together";
    EXPECT_EQ(s->getStaticBatchInfo()->batch->numSprites, 2);
}

TEST_F(SpriteMarks, OnlyDefaultItemSpritesAreStaticallyBatched) {
    Sprite* s = scene.add(material(), 0);
    ASSERT_NE(SSISpriteColorMatrix::obtainForSprite(s), nullptr);
    s->setSBatchingEnabled(true);
    EXPECT_FALSE(s->isInSBatch()) << "a colour-matrix sprite stays out";
    Sprite* b = batched();
    EXPECT_TRUE(b->isInSBatch());
    b->adjustColor(0.5f, -1, 0);
    EXPECT_FALSE(b->isInSBatch()) << "a colour-matrix item takes it out";
    EXPECT_EQ(static_batching::getNumInfos(), 0);
}

TEST_F(SpriteMarks, DestructionFreesTheStaticEntryAndMarksItsBatch) {
    Sprite* a = batched();
    Sprite* b = scene.add(material(), 0, {30, 0});
    b->setSBatchingEnabled(true);
    static_batching::rebuild();
    ASSERT_EQ(static_batching::getNumInfos(), 2);
    static_batching::StaticBatch* batch = b->getStaticBatchInfo()->batch;
    ASSERT_EQ(batch, a->getStaticBatchInfo()->batch);
    scene.destroy(a);
    EXPECT_EQ(static_batching::getNumInfos(), 1);
    EXPECT_TRUE(batch->dirty);
}

TEST_F(SpriteMarks, ABatchOwnsItsMeshSprite) {
    Sprite* a = batched();
    Sprite* b = scene.add(material(), 0, {30, 0});
    b->setSBatchingEnabled(true);
    static_batching::rebuild();
    const static_batching::StaticBatch* batch = b->getStaticBatchInfo()->batch;
    ASSERT_NE(batch, nullptr);
    EXPECT_EQ(batch->meshSprite->getOwner(), batch) << "scripts cannot destroy it";
    EXPECT_FALSE(a->isOwned());
}

} // namespace sprite_test
