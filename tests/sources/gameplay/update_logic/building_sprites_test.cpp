// The building's sprite update list on the recording renderer: sprites kept on the building with
// their offsets, layers and animations, removed, full, and destroyed by their owners.
#include "sources/gameplay/map/map.h"
#include "sources/gameplay/update_logic/building_update_logic.h"
#include "tests/sources/gameplay/towers_logic/sprite_stage.h"
#include "tests/support/assert_capture.h"
#include "tests/support/fake_battle.h"

#include <gtest/gtest.h>

namespace building_sprites_test {

// Owns the sprites its tests list on a local BuildingUpdateLogic. That logic is gone before
// TearDown runs, so the sprites left here outlive the list that points at them.
class BuildingSpritesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The stage has to be up before frames and materials are asked for; if it fails to start,
        // ASSERT_TRUE leaves SetUp at once.
        ASSERT_TRUE(stage.start());
        stage.frames("spin_%d", 0, 3);
        Material* frames[4];
        for (int i = 0; i < 4; ++i)
            frames[i] = Material::get(("spin_" + std::to_string(i)).c_str());
        storage = AnimSprite::addFramesStorage(frames, 4);
        plain = stage.material("plain");
    }
    void TearDown() override {
        for (Sprite* sprite : sprites)
            sprite->destroy();
    }
    // A sprite on layer 5 at (1, 1): animated ones on four frames at 31 frames per second.
    Sprite* make(bool animated) {
        Sprite* sprite = animated ? AnimSprite::create(storage, 5) : Sprite::create(plain, 5);
        // A step of 1/30 s is worth 31 / 30, about 1.03 frames, so one step reaches frame 1
        // without depending on an exact product.
        if (animated) static_cast<AnimSprite*>(sprite)->setFrameRate(31.0f);
        // (1, 1) is the mark the tests compare with to see that a sprite was not moved.
        sprite->setPosition({1.0f, 1.0f});
        sprites.push_back(sprite);
        return sprite;
    }
    void destroy(Sprite* sprite) {
        // The pointer has to leave the vector first, or TearDown would destroy the same sprite a
        // second time.
        std::erase(sprites, sprite);
        sprite->destroy();
    }

    test::SpriteStage stage;
    test::FakeBattleModel model;
    test::FakeScripts scripts;
    std::unique_ptr<GamePosition> position = test::makePosition({20.5f, 20.5f});
    int storage = -1;
    Material* plain = nullptr;
    std::vector<Sprite*> sprites;
};

TEST_F(BuildingSpritesTest, AStepKeepsTheListedSpritesOnTheBuilding) {
    struct Case {
        const char* name;
        math::Vec2 offset;
        int16_t layerOffset;
        bool keepLayer;
        bool animated;
        bool hidden;
        int frame; // after the step; -1 for a plain sprite
    };
    // With z as the building's layer, the expected layers are z + 0, z + 3 and z - 20. The kept
    // layer stays 5, its offset of 7 being ignored.
    const Case cases[] = {
        {"plain", {0.0f, 0.0f}, 0, false, false, false, -1},
        {"offset and layer offset", {12.0f, -30.0f}, 3, false, false, false, -1},
        {"negative layer offset", {0.0f, 4.0f}, -20, false, false, false, -1},
        {"kept layer", {5.0f, 5.0f}, 7, true, false, false, -1},
        {"animated", {0.0f, 0.0f}, 0, false, true, false, 1},
        {"hidden: left alone", {9.0f, 9.0f}, 2, false, true, true, 0},
    };
    BuildingUpdateLogic logic(position.get());
    std::vector<Sprite*> listed;
    for (const Case& c : cases) {
        Sprite* sprite = make(c.animated);
        // Visibility is set before the step, which is when the list decides whether to touch the
        // sprite.
        sprite->setVisible(!c.hidden);
        logic.addSpriteToUpdateList(sprite, c.offset, c.layerOffset, c.keepLayer, c.animated);
        listed.push_back(sprite);
    }
    EXPECT_TRUE(logic.update(1.0f / 30.0f));
    const math::Vec2 centre = map::cellToPos({20.5f, 20.5f});
    const int z = position->getZ();
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        Sprite* sprite = listed[i];
        if (c.hidden) {
            EXPECT_EQ(sprite->getPosition(), glm::vec2(1.0f, 1.0f)) << c.name;
            EXPECT_EQ(sprite->getLayer(), 5) << c.name;
        } else {
            // The list places a sprite by its centre, so the offset is added to the cell's map
            // point whatever the sprite's size is.
            EXPECT_EQ(sprite->getCenterPosition(), centre + c.offset) << c.name;
            EXPECT_EQ(sprite->getLayer(), c.keepLayer ? 5 : z + c.layerOffset) << c.name;
        }
        // The hidden animated sprite is checked too: it expects frame 0, so its animation stands
        // still as well.
        if (c.frame >= 0) {
            EXPECT_EQ(static_cast<AnimSprite*>(sprite)->getCurFrame(), c.frame) << c.name;
        }
    }
    // A hidden sprite keeps its entry.
    EXPECT_EQ(logic.getListedSpritesCount(), int(std::size(cases)));
}

TEST_F(BuildingSpritesTest, RemovalsAndAFullListAreReported) {
    BuildingUpdateLogic logic(position.get());
    Sprite* a = make(false);
    Sprite* b = make(false);
    Sprite* c = make(false);
    // A null sprite takes no entry: four calls with one null leave a count of 3.
    logic.addSpriteToUpdateList(nullptr, {0.0f, 0.0f}, 0, false, false);
    for (Sprite* sprite : {a, b, c})
        logic.addSpriteToUpdateList(sprite, {0.0f, 0.0f}, 0, false, false);
    EXPECT_EQ(logic.getListedSpritesCount(), 3);
    test::AssertCapture asserts;
    logic.removeSpriteFromUpdateList(a);
    logic.removeSpriteFromUpdateList(nullptr);
    EXPECT_EQ(asserts.count(), 0u);
    EXPECT_EQ(logic.getListedSpritesCount(), 2);
    // Removing a sprite that is no longer listed is reported, while the null above passes
    // silently; the exact one-element list proves both.
    logic.removeSpriteFromUpdateList(a);
    EXPECT_EQ(asserts.expressions(), std::vector<std::string>{"index >= 0"});
    // The removed sprite is no longer moved; the others are.
    logic.update(1.0f / 30.0f);
    EXPECT_EQ(a->getPosition(), glm::vec2(1.0f, 1.0f));
    EXPECT_EQ(b->getCenterPosition(), map::cellToPos({20.5f, 20.5f}));
    EXPECT_EQ(c->getCenterPosition(), map::cellToPos({20.5f, 20.5f}));
    logic.removeAllSpritesFromUpdateList();
    EXPECT_EQ(logic.getListedSpritesCount(), 0);
    // 24 entries at most; a plain sprite cannot be animated.
    for (int i = 0; i < BuildingUpdateLogic::kMaxListedSprites; ++i)
        logic.addSpriteToUpdateList(a, {0.0f, 0.0f}, 0, false, false);
    // The list is full of 24 entries for the same sprite, as duplicates are not merged. The 25th
    // call is reported and changes nothing.
    logic.addSpriteToUpdateList(b, {0.0f, 0.0f}, 0, false, false);
    EXPECT_EQ(logic.getListedSpritesCount(), BuildingUpdateLogic::kMaxListedSprites);
    EXPECT_TRUE(asserts.has("canAdd()"));
    logic.removeAllSpritesFromUpdateList();
    // The failed cast to an animated sprite is reported, but the entry is still added and the next
    // step moves it like a plain one.
    logic.addSpriteToUpdateList(b, {0.0f, 0.0f}, 0, false, true);
    EXPECT_TRUE(asserts.has("aminSpr"));
    EXPECT_EQ(logic.getListedSpritesCount(), 1);
    logic.update(1.0f / 30.0f);
    EXPECT_EQ(b->getCenterPosition(), map::cellToPos({20.5f, 20.5f}));
}

TEST_F(BuildingSpritesTest, ASpriteDestroyedByItsOwnerLeavesTheList) {
    BuildingUpdateLogic logic(position.get());
    Sprite* gone = make(true);
    Sprite* kept = make(true);
    logic.addSpriteToUpdateList(gone, {0.0f, 0.0f}, 0, false, true);
    logic.addSpriteToUpdateList(kept, {2.0f, 0.0f}, 1, false, true);
    // The logic is not told about this. The list does not own its sprites and has to notice by
    // itself that one is gone.
    destroy(gone);
    // Another sprite may take the freed memory: it must not be moved in the old one's place.
    Sprite* newcomer = make(false);
    logic.update(1.0f / 30.0f);
    // The count is read after the step, so the test does not fix whether the entry goes at the
    // destruction or during the update.
    EXPECT_EQ(logic.getListedSpritesCount(), 1);
    EXPECT_EQ(kept->getCenterPosition(), map::cellToPos({20.5f, 20.5f}) + math::Vec2(2.0f, 0.0f));
    EXPECT_EQ(static_cast<AnimSprite*>(kept)->getCurFrame(), 1);
    EXPECT_EQ(newcomer->getPosition(), glm::vec2(1.0f, 1.0f));
}

} // namespace building_sprites_test
