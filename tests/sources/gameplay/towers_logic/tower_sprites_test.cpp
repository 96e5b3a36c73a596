// The towers' sprites on the recording renderer: frame storages per direction from formatted
// names, the two sprites' layers, places and alphas, their life, and each kind's sprite rule.
#include "sources/gameplay/map/map.h"
#include "sources/gameplay/towers_logic/multi_rocket.h"
#include "sources/gameplay/towers_logic/tesla.h"
#include "sources/gameplay/towers_logic/tower_kinds.h"
#include "tests/sources/gameplay/towers_logic/sprite_stage.h"
#include "tests/sources/gameplay/towers_logic/tower_fixture.h"

#include <algorithm>

namespace tower_sprites_test {

using namespace towers_logic;

// Tower frames "gat_3_<direction>_<frame>" (0..3; direction 6 has two) and shadows
// "gsh_3_<direction>"; a tower that does not rotate has "gat_3_<frame>" and "gsh_3".
class TowerSpritesTest : public test::TowerFixture {
protected:
    void SetUp() override {
        // The base fixture goes first. If the stage fails to start, the ASSERT ends SetUp with a
        // fatal failure, and GoogleTest then skips the test body.
        TowerFixture::SetUp();
        ASSERT_TRUE(stage.start());
        // Names count directions from 1 to 8, while the tower's own direction indices run from 0
        // to 7. Direction 6 gets frames 0 and 1 only, so a test can tell its storage from the
        // others by the frame count.
        for (int d = 1; d <= 8; ++d) {
            const std::string prefix = "gat_3_" + std::to_string(d) + "_%02d";
            stage.frames(prefix.c_str(), 0, d == 6 ? 1 : 3);
            stage.material("gsh_3_" + std::to_string(d));
        }
        stage.frames("gat_3_%02d", 0, 3);
        stage.material("gsh_3");
        // This answer is the 3 in every material name: "gat_%d_%d_%%02d" becomes "gat_3_5_%02d"
        // for the fifth direction, and its frame 0 is then "gat_3_5_00".
        scripts.ints["getVisualLevel"] = 3;
    }
    // A tower of the kind with its sprites; at 31 frames per second a step shows the next frame.
    template <class T> std::unique_ptr<T> dressed(bool rotate, int frames = -1) {
        auto tower = makeTower<T>(100, 16, {20.0f, 20.0f});
        tower->setCanRotate(rotate);
        // The doubled percent sign survives the first formatting, which fills in level and
        // direction, and leaves a "%02d" for the frame number. A tower that does not rotate needs
        // formats without the direction field.
        tower->configureAnimation(rotate ? "gat_%d_%d_%%02d" : "gat_%d_%%02d",
                                  rotate ? "gsh_%d_%d" : "gsh_%d", {0.0f, -10.0f}, 31.0f, frames, 0.5f);
        tower->createSprites();
        // Drops the script calls made during creation, so a test sees only the calls of its own
        // steps.
        scripts.take();
        return tower;
    }
    // The frame the sprite shows after each of n steps.
    template <class T> std::vector<int> frames(T* tower, int n) {
        std::vector<int> shown;
        for (int i = 0; i < n; ++i) {
            // The model's step is advanced by hand before each update, because no full model loop
            // runs here. Whoever updates a tower without this helper has to decide on that as
            // well.
            ++model.step;
            tower->update(test::kStep);
            shown.push_back(tower->getSprite()->getCurFrame());
        }
        return shown;
    }
    // Where both sprites must stand: the tower's centre cell as a position, plus the offset (0,
    // -10). The offset has to equal the one handed to configureAnimation, so this does not fit the
    // plasma towers below, which are configured with a zero offset.
    static math::Vec2 point(const TowerLogicBase& tower) {
        return map::cellToPos(tower.getCenterPosition()) + math::Vec2(0.0f, -10.0f);
    }

    // The towers are locals of the tests, so they and their sprites end before this member is
    // destroyed.
    test::SpriteStage stage;
};

TEST_F(TowerSpritesTest, CreationLoadsAStoragePerDirectionAndPlacesBothSprites) {
    struct Case {
        const char* name;
        bool rotate;
        float rotation;
        const char* tower;
        const char* shadow;
        // Handed to configureAnimation, where it acts as the index of the last frame, not as a
        // count: 2 loads frames 0, 1 and 2, so three are shown. A direction with fewer frames
        // gives what it has, and a negative value loads all four.
        int frames;
        int storages;
        int shownFrames;    // in the storage the sprite shows, -1: no sprite
        const char* first;  // material of the sprite's frame 0
        const char* shade;  // shadow material, null: none
        const char* report; // assertion raised, or null
    };
    // Sectors count from 0 and names from 1, so rotation 0 in sector 4 shows "gat_3_5_00", and
    // rotation 0.8 in sector 5 shows "gat_3_6_00". The failing rows show that tower sprite and
    // shadow are independent: a bad tower format still gives a shadow, and a missing shadow
    // material still gives a tower sprite and raises no assertion.
    const Case cases[] = {
        {"rotating, rotation 0 faces sector 4", true, 0.0f, "gat_%d_%d_%%02d", "gsh_%d_%d", 2, 8, 3,
         "gat_3_5_00", "gsh_3_5", nullptr},
        {"sector 5 has two frames only", true, 0.8f, "gat_%d_%d_%%02d", "gsh_%d_%d", 2, 8, 2, "gat_3_6_00",
         "gsh_3_6", nullptr},
        {"not rotating", false, 0.8f, "gat_%d_%%02d", "gsh_%d", 2, 1, 3, "gat_3_00", "gsh_3", nullptr},
        {"a negative count loads every frame", false, 0.0f, "gat_%d_%%02d", "gsh_%d", -1, 1, 4, "gat_3_00",
         "gsh_3", nullptr},
        {"a text field is no name", false, 0.0f, "gat_%s", "gsh_%d", 2, 0, -1, nullptr, "gsh_3",
         "mSpriteFrameStorageIds[0]>0"},
        {"a direction field too many", true, 0.0f, "gat_%d_%d_%d_%%02d", "gsh_%d_%d", 2, 0, -1, nullptr,
         "gsh_3_5", "mSpriteFrameStorageIds[i]>0"},
        {"no shadow material", false, 0.0f, "gat_%d_%%02d", "none_%d", 2, 1, 3, "gat_3_00", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        auto tower = makeTower<GatlingUpdateLogic>(100, 16, {20.0f, 20.0f});
        // Rotation is set before the sprites are created, because creation picks the storage and
        // the shadow of the direction the tower faces at that moment.
        tower->setCanRotate(c.rotate);
        tower->setRotation(c.rotation);
        tower->configureAnimation(c.tower, c.shadow, {0.0f, -10.0f}, 12.0f, c.frames, 0.5f);
        // Made anew for each case, so the expressions compared below come from this case alone.
        test::AssertCapture asserts;
        tower->createSprites();
        int storages = 0;
        // Counts the directions whose storage holds frames. A tower that does not rotate fills a
        // single entry, and the ids of its other directions must yield no frames, which gives 1
        // instead of 8.
        for (int d = 0; d < TowerLogicBase::kDirections; ++d)
            storages += AnimSprite::getStorageNumFrames(tower->getFrameStorageId(d)) > 0 ? 1 : 0;
        EXPECT_EQ(storages, c.storages) << c.name;
        // Storage 0 is a storage like any other: only a failed load is reported, once per name.
        const std::vector<std::string> reported(c.report ? (c.rotate ? 8 : 1) : 0, c.report ? c.report : "");
        EXPECT_EQ(asserts.expressions(), reported) << c.name;
        AnimSprite* sprite = tower->getSprite();
        // Fatal on a mismatch, and the block below runs only with a sprite, so the rows that
        // expect none never dereference null.
        ASSERT_EQ(sprite != nullptr, c.shownFrames >= 0) << c.name;
        if (sprite) {
            EXPECT_EQ(int(sprite->getNumFrames()), c.shownFrames) << c.name;
            EXPECT_EQ(sprite->getMaterial(), Material::get(c.first)) << c.name;
            EXPECT_EQ(sprite->getFrameRate(), 12.0f) << c.name;
            EXPECT_EQ(sprite->getCurFrame(), 0) << c.name;
            EXPECT_EQ(sprite->getLayer(), tower->getGamePosition()->getZ()) << c.name;
            EXPECT_EQ(sprite->getCenterPosition(), point(*tower)) << c.name;
            EXPECT_TRUE(sprite->isOwned()) << c.name << ": scripts may not destroy it";
        }
        Sprite* shadow = tower->getShadowSprite();
        ASSERT_EQ(shadow != nullptr, c.shade != nullptr) << c.name;
        if (shadow) {
            EXPECT_EQ(shadow->getMaterial(), Material::get(c.shade)) << c.name;
            EXPECT_EQ(shadow->getLayer(), TowerLogicBase::kShadowLayer) << c.name;
            EXPECT_EQ(shadow->getAlpha(), 0.5f) << c.name;
            // The shadow's place is compared only when the tower sprite exists. The two rows with
            // a bad tower format check the shadow's material, layer and alpha alone.
            if (sprite) {
                EXPECT_EQ(shadow->getCenterPosition(), point(*tower)) << c.name;
            }
        }
        // The level is asked for each name; the plate comes last.
        const test::Lines calls = scripts.take();
        // One question for each tower name and one for the shadow name: 8 + 1 = 9 when rotating, 1
        // + 1 = 2 otherwise. The count also holds for the refused formats, so the level is asked
        // before the format is found to be bad.
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "100:getVisualLevel()"), (c.rotate ? 8 : 1) + 1)
            << c.name;
        // Guards the step back by two from the end on the next line.
        ASSERT_GE(calls.size(), 2u);
        EXPECT_EQ(test::Lines(calls.end() - 2, calls.end()),
                  (test::Lines{"100:createPlateIfEmpty()", "100:updatePlatePosition()"}))
            << c.name;
    }
}

TEST_F(TowerSpritesTest, SpritesAndStoragesLiveFromCreationToDestructionOnly) {
    // Live sprites are compared with this starting count, so the test does not depend on how many
    // exist before it.
    const int before = test::SpriteStage::liveSprites();
    auto tower = dressed<RocketLauncherUpdateLogic>(true);
    EXPECT_EQ(test::SpriteStage::liveSprites(), before + 2);
    const int oldStorage = tower->getFrameStorageId(0);
    // Creating again replaces both sprites, every storage and the plate.
    tower->createSprites();
    EXPECT_EQ(test::SpriteStage::liveSprites(), before + 2);
    const test::Lines calls = scripts.take();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front(), "100:destroyPlate()");
    EXPECT_EQ(calls.back(), "100:updatePlatePosition()");
    // Scans the whole storage table rather than the tower's own ids. Eight old storages that were
    // not freed would raise the total to 16.
    int storages = 0;
    for (int id = 0; id < kMaxFrameStorages; ++id)
        storages += AnimSprite::getStorageNumFrames(id) > 0 ? 1 : 0;
    EXPECT_EQ(storages, 8) << "the old storages were freed";
    // An old id may be in use again, since new storages take the lowest free ids. With the eight
    // new ones in ids 0 to 7, an old id of 3 must have frames and an old id of 12 must have none.
    EXPECT_EQ(AnimSprite::getStorageNumFrames(oldStorage) > 0,
              oldStorage == tower->getFrameStorageId(0) || oldStorage < 8);
    // Steps keep the plate on the tower while the sprites exist.
    tower->update(test::kStep);
    // The calls made by creation were taken above, so the single match belongs to this one update.
    EXPECT_EQ(std::count(scripts.calls.begin(), scripts.calls.end(), "100:updatePlatePosition()"), 1);
    tower->setVisible(false);
    EXPECT_FALSE(tower->getSprite()->isVisible());
    EXPECT_FALSE(tower->getShadowSprite()->isVisible());
    tower->setVisible(true);
    // Kept before destroySprites, which resets the tower's ids to -1; afterwards the tower could
    // no longer tell which storage to look up.
    const int storage = tower->getFrameStorageId(3);
    tower->destroySprites();
    EXPECT_EQ(test::SpriteStage::liveSprites(), before);
    EXPECT_EQ(tower->getSprite(), nullptr);
    EXPECT_EQ(tower->getShadowSprite(), nullptr);
    EXPECT_EQ(AnimSprite::getStorageNumFrames(storage), 0);
    EXPECT_EQ(tower->getFrameStorageId(3), -1);
    scripts.take();
    tower->update(test::kStep);
    for (const std::string& call : scripts.take())
        EXPECT_NE(call, "100:updatePlatePosition()") << "no plate after destroySprites";
    // A destroyed tower hides them; deleting the tower frees them and its storages.
    tower->createSprites();
    tower->setDestroyed();
    EXPECT_FALSE(tower->getSprite()->isVisible());
    EXPECT_FALSE(tower->getShadowSprite()->isVisible());
    const int kept = tower->getFrameStorageId(0);
    tower.reset();
    EXPECT_EQ(test::SpriteStage::liveSprites(), before);
    EXPECT_EQ(AnimSprite::getStorageNumFrames(kept), 0);
}

// The full shutdown releases every frame storage before a tower ends later: the tower's ids then
// name storages made since, which it leaves alone.
TEST_F(TowerSpritesTest, ATowerEndingAfterAFullReleaseLeavesTheNewStoragesAlone) {
    auto tower = dressed<GatlingUpdateLogic>(true);
    const int id = tower->getFrameStorageId(0);
    ASSERT_GE(id, 0);
    // The tower still holds its eight ids after this, though the storages behind them are gone.
    AnimSprite::removeAllFramesStorages();
    Material* frame = Material::get("gat_3_00");
    ASSERT_NE(frame, nullptr);
    const int other = AnimSprite::addFramesStorage(&frame, 1);
    // The test proves something only if the new storage reuses an id the tower still remembers.
    // With a different id, the tower's end could not touch it and the check below would pass
    // regardless.
    ASSERT_EQ(other, id) << "a new storage takes the lowest free id";
    tower.reset();
    EXPECT_EQ(AnimSprite::getStorageNumFrames(other), 1);
    // The test made this storage, so no tower's end frees it.
    AnimSprite::removeFramesStorage(other);
}

TEST_F(TowerSpritesTest, TheGatlingLoopsWhileItHasATargetAndFacesItsDirection) {
    auto tower = dressed<GatlingUpdateLogic>(true);
    EXPECT_TRUE(tower->getSprite()->hasFlag(sfAnimLoop));
    // The unit stands three cells to the side, which gives the tower a target to turn to and shoot
    // at.
    test::FakeUnit* unit = addUnit(10000, {23.0f, 20.0f});
    // The frames of the direction it turned to, round and round.
    const std::vector<int> shown = frames(tower.get(), 6);
    EXPECT_EQ(tower->getSprite()->getFrameStorageId(), tower->getFrameStorageId(tower->getDirection()));
    // The count is read from the sprite because it depends on the direction: four frames give 1,
    // 2, 3, 0, 1, 2 and two give 1, 0, 1, 0, 1, 0. With a single frame a still sprite would pass
    // too, hence the minimum of 2.
    const int n = tower->getSprite()->getNumFrames();
    ASSERT_GE(n, 2);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(shown[size_t(i)], (i + 1) % n) << "step " << i + 1;
    removeUnit(unit);
    // Without a target the loop does not rest where it stopped but returns to frame 0 in the first
    // step.
    EXPECT_EQ(frames(tower.get(), 2), (std::vector<int>{0, 0}));
}

TEST_F(TowerSpritesTest, RocketsPlayForTheShootingAnimationTimeAfterEachShot) {
    // 0.08 s of animation after each shot: frames 1 and 2 (and 3 when the shot fell between two
    // steps), then frame 0 until the next shot.
    auto expectPlaysAfterShots = [this](TowerLogicBase* tower, int steps, const char* kind) {
        // 99 stands for no shot yet. It lies beyond the steps that expect an animation, so frame 0
        // is required until the first shot.
        int sinceShot = 99, shots = 0;
        for (int i = 1; i <= steps; ++i) {
            ++model.step;
            tower->update(test::kStep);
            bool shot = false;
            // The log is taken in each step, so a shot counts for the step that wrote it.
            // Searching backwards from position 0 matches only lines that begin with "shot ".
            for (const std::string& line : model.takeLog())
                shot = shot || line.rfind("shot ", 0) == 0;
            sinceShot = shot ? 0 : sinceShot + 1;
            shots += shot ? 1 : 0;
            const int frame = tower->getSprite()->getCurFrame();
            // Two steps after the shot the animation time may or may not have run out, depending
            // on where in the step the shot fell, so both the last frame and frame 0 are accepted.
            if (sinceShot == 2)
                EXPECT_TRUE(frame == 3 || frame == 0) << kind << " step " << i << ": " << frame;
            else
                EXPECT_EQ(frame, sinceShot == 0 ? 1 : sinceShot == 1 ? 2 : 0) << kind << " step " << i;
        }
        // Two shots make sure that the animation also starts again after a rest, not just the
        // first time.
        EXPECT_EQ(shots, 2) << kind;
    };
    addUnit(10000, {23.0f, 20.0f});
    auto rockets = dressed<RocketLauncherUpdateLogic>(false);
    EXPECT_TRUE(rockets->setShootingAnimationTotalTime(0.08f));
    // A negative time is refused and leaves the earlier value in force: the playback checked below
    // is still that of 0.08 s.
    EXPECT_FALSE(rockets->setShootingAnimationTotalTime(-1.0f));
    EXPECT_TRUE(rockets->getSprite()->hasFlag(sfAnimLoop));
    expectPlaysAfterShots(rockets.get(), 40, "rocket launcher");
    // The next tower has the same id and the same place, so this one has to go first.
    rockets.reset();
    auto multi = dressed<MultiRocketUpdateLogic>(false);
    multi->setShootingAnimationTotalTime(0.08f);
    // The tower is led through kPreparing to kPrepared before it is expected to fire. Setting
    // kPreparing again further down stops the fire.
    multi->setPrepareForAttackState(MultiRocketUpdateLogic::kPreparing);
    multi->setPrepareForAttackState(MultiRocketUpdateLogic::kPrepared);
    expectPlaysAfterShots(multi.get(), 40, "multi-rocket");
    // Folding, it neither fires nor animates.
    multi->setPrepareForAttackState(MultiRocketUpdateLogic::kPreparing);
    // These frames are not checked, since a shot just before the change may still be playing out.
    // The 40 steps after them must all show frame 0.
    frames(multi.get(), 3);
    EXPECT_EQ(frames(multi.get(), 40), std::vector<int>(40, 0)) << "folding";
}

TEST_F(TowerSpritesTest, TheAntiAirPlaysOnceAfterEachShotAndTurnsItsShadow) {
    auto tower = dressed<AntiAirUpdateLogic>(true);
    tower->setTargetType(UnitTarget::ttAll);
    tower->setRotation(0.0f);
    // Differs on purpose from the configured 0.5: a shadow rebuilt from the configuration when the
    // tower turns would show 0.5 and fail the check below.
    tower->getShadowSprite()->setAlpha(0.25f);
    const int live = test::SpriteStage::liveSprites();
    addUnit(10000, {20.0f, 24.0f});
    std::vector<int> afterShot;
    // Collects five frames, beginning with the step of the first shot. The limit of 45 steps ends
    // the loop if the tower never fires, and the comparison then fails on the missing frames.
    for (int step = 0; step < 45 && afterShot.size() < 5; ++step) {
        const std::vector<int> shown = frames(tower.get(), 1);
        if (tower->getShotsFired() > 0) afterShot.push_back(shown[0]);
    }
    // Once from frame 0 after the shot, then it rests on the last frame.
    const int last = tower->getSprite()->getNumFrames() - 1;
    ASSERT_GE(last, 1);
    std::vector<int> expected;
    for (int k = 1; k <= 5; ++k)
        expected.push_back(std::min(k, last));
    EXPECT_EQ(afterShot, expected);
    // It turned to the unit: the frames and the shadow of that direction, the old shadow's alpha
    // kept, the old shadow gone.
    const int direction = tower->getDirection();
    EXPECT_EQ(tower->getSprite()->getFrameStorageId(), tower->getFrameStorageId(direction));
    EXPECT_EQ(tower->getShadowSprite()->getMaterial(),
              Material::get(("gsh_3_" + std::to_string(direction + 1)).c_str()));
    EXPECT_EQ(tower->getShadowSprite()->getAlpha(), 0.25f);
    EXPECT_EQ(tower->getShadowSprite()->getCenterPosition(), point(*tower));
    EXPECT_EQ(tower->getShadowSprite()->getLayer(), TowerLogicBase::kShadowLayer);
    // The count was taken before the turn, so an old shadow left alive beside its replacement
    // would show as one sprite more.
    EXPECT_EQ(test::SpriteStage::liveSprites(), live);
}

TEST_F(TowerSpritesTest, TheTeslaAnimatesEveryStepAndRestsOnItsLastFrame) {
    auto tower = dressed<TeslaUpdateLogic>(false);
    EXPECT_FALSE(tower->getSprite()->hasFlag(sfAnimLoop));
    EXPECT_EQ(frames(tower.get(), 5), (std::vector<int>{1, 2, 3, 3, 3})) << "no target";
    // The sprite rests on frame 3 by now and does not loop, so the frames 1 and 2 that follow can
    // appear only because the shot set it back to frame 0.
    addUnit(10000, {23.0f, 20.0f});
    // The shot shows frame 0 and hands the sprite to the script's effect.
    EXPECT_EQ(frames(tower.get(), 2), (std::vector<int>{1, 2}));
    const test::Lines calls = scripts.take();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "100:startedAttack(anim)"), calls.end());
}

TEST_F(TowerSpritesTest, APlasmaTowerStaysTransparentUntilItHasAppeared) {
    struct Case {
        const char* name;
        float delay;
        float alpha;
        float shadowAlpha;
    };
    // Without a delay the sprites start with their normal alphas, 1 for the tower and the
    // configured 0.5 for the shadow. With a delay both start at 0.
    const Case cases[] = {{"no delay", 0.0f, 1.0f, 0.5f}, {"a delay", 0.2f, 0.0f, 0.0f}};
    for (const Case& c : cases) {
        auto tower = makeTower<PlasmaUpdateLogic>(100, 21, {20.0f, 20.0f});
        // The delay must be set before createSprites, which chooses the starting alphas by it.
        tower->setAppearDelay(c.delay);
        tower->configureAnimation("gat_%d_%%02d", "gsh_%d", {0.0f, 0.0f}, 31.0f, -1, 0.5f);
        tower->createSprites();
        EXPECT_EQ(tower->getSprite()->getAlpha(), c.alpha) << c.name;
        EXPECT_EQ(tower->getShadowSprite()->getAlpha(), c.shadowAlpha) << c.name;
        scripts.take();
    }
    auto tower = makeTower<PlasmaUpdateLogic>(100, 21, {20.0f, 20.0f});
    tower->setAppearDelay(0.2f);
    tower->configureAnimation("gat_%d_%%02d", "gsh_%d", {0.0f, 0.0f}, 31.0f, -1, 0.5f);
    tower->createSprites();
    tower->startAppearTowerSprite();
    addUnit(10000, {23.0f, 20.0f});
    // Empties the log after the setup, so the appearance call found below must come from the three
    // steps with a target.
    scripts.take();
    // The target starts the appearance with both sprites; the sprite plays while it appears.
    EXPECT_EQ(frames(tower.get(), 3), (std::vector<int>{1, 2, 3}));
    const test::Lines calls = scripts.take();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "100:startAppearAnimation(anim,sprite)"), calls.end());
    // Four more steps, seven in all since the target came, carry the tower past its delay of 0.2
    // s. The ASSERT confirms this before the final alphas are compared.
    frames(tower.get(), 4);
    ASSERT_TRUE(tower->hasAppeared());
    EXPECT_EQ(tower->getSprite()->getAlpha(), 1.0f);
    EXPECT_EQ(tower->getShadowSprite()->getAlpha(), 0.5f);
    EXPECT_EQ(frames(tower.get(), 1), std::vector<int>{3}) << "appeared: the last frame";
}

TEST_F(TowerSpritesTest, WithoutSpritesTheSpriteOperationsDoNothing) {
    // Neither configureAnimation nor createSprites is called for the two towers here, so every
    // sprite operation meets null sprites.
    auto tower = makeTower<AntiAirUpdateLogic>(100, 19, {20.0f, 20.0f});
    tower->setCanRotate(true);
    addUnit(10000, {23.0f, 20.0f});
    tower->setVisible(false);
    tower->updateSpritePosition(7);
    tower->setDestroyed();
    // The first tower is already destroyed when the loop starts, so a second, intact one covers
    // the ordinary updates without sprites.
    auto gatling = makeTower<GatlingUpdateLogic>(101, 16, {30.0f, 20.0f});
    for (int i = 0; i < 40; ++i) {
        tower->update(test::kStep);
        gatling->update(test::kStep);
    }
    EXPECT_EQ(tower->getSprite(), nullptr);
    for (const std::string& call : scripts.take()) {
        // "Plate" is part of the names of the create, destroy and update calls alike, so one
        // search covers all three for both towers.
        EXPECT_EQ(call.find("Plate"), std::string::npos) << call;
        EXPECT_EQ(call.find("getVisualLevel"), std::string::npos) << call;
    }
}

TEST(TowerSpriteNameTest, FormatsTakeTheLevelAndTheDirectionAsIntegersOnly) {
    struct Case {
        const char* format;
        int direction;
        bool ok;
        const char* name;
    };
    // Level 3 goes into the first field and the direction into the second, while "%%" becomes a
    // plain percent sign for the later frame number. Fewer fields than values are fine. A
    // direction of -1 means there is none, so a second field is then refused, as are a third
    // field, the conversions %s and %n, and the width 123.
    const Case cases[] = {
        {"tower_%d_%d_%%02d", 5, true, "tower_3_5_%02d"},
        {"tower_%d_%%02d", -1, true, "tower_3_%02d"},
        {"tower_%02d_%i", 8, true, "tower_03_8"},
        {"tower", 2, true, "tower"},
        {"tower_%d", 2, true, "tower_3"},
        {"tower_%d_%d", -1, false, ""},
        {"tower_%s_%d", 1, false, ""},
        {"tower_%d_%s", 1, false, ""},
        {"tower_%d_%d_%d", 1, false, ""},
        {"%n%d", 1, false, ""},
        {"tower_%d_%123d", 1, false, ""},
    };
    for (const Case& c : cases) {
        // Starts with a text of its own to show that a refused format empties the result instead
        // of leaving the old name in it.
        std::string name = "old";
        EXPECT_EQ(TowerLogicBase::formatSpriteName(c.format, 3, c.direction, &name), c.ok) << c.format;
        EXPECT_EQ(name, c.name) << c.format;
    }
    std::string name;
    // A null format is refused like a bad one, without being read.
    EXPECT_FALSE(TowerLogicBase::formatSpriteName(nullptr, 3, 1, &name));
}

} // namespace tower_sprites_test
