/*
 * Checks animated sprites and the shared frame storages they play from. A storage is a numbered
 * list of materials that holds references to them; a sprite is created on a storage id, and its
 * update turns elapsed time into frame steps, changing material and, unless told to keep it, size.
 * The fixture fills storage 0 with four frames of 64 by 64. The tests then cover how ids are
 * reused, how loop, hold and plain ends differ, and which calls leave the sprite as it was.
 */
#include "native/graphics/2d/animsprite.h"
#include "tests/native/graphics/2d/sprite_fixture.h"
#include "tests/native/graphics/graphics_fixture.h"
#include "tests/support/log_capture.h"

#include <cmath>

namespace animsprite_test {

using test::rgba;

class AnimSprites : public test::DXRenderFixture {
protected:
    void SetUp() override {
        test::DXRenderFixture::SetUp();
        for (int i = 0; i < 4; ++i)
            frames.push_back(scene.fill("f" + std::to_string(i), rgba(10 * i, 0, 0), 64, 64));
        storage = AnimSprite::addFramesStorage(frames.data(), 4);
    }
    void TearDown() override {
        // The sprites go before the storages they play from, and both before the renderer is taken
        // down.
        scene.clear();
        AnimSprite::removeAllFramesStorages();
        test::DXRenderFixture::TearDown();
    }
    // At the default rate of 10 a frame lasts 0.1 s, the figure behind the times in the tests
    // below.
    AnimSprite* make(uint16_t flags = 0, float rate = 10) {
        AnimSprite* s = scene.keep(AnimSprite::create(storage, 0));
        s->setFlags(flags);
        s->setFrameRate(rate);
        return s;
    }

    test::SpriteScene scene;
    std::vector<Material*> frames;
    int storage = -1;
};

TEST_F(AnimSprites, StoragesTakeTheLowestFreeId) {
    EXPECT_EQ(storage, 0);
    EXPECT_EQ(AnimSprite::addFramesStorage(frames.data(), 1), 1);
    EXPECT_EQ(AnimSprite::addFramesStorage(frames.data(), 2), 2);
    // Frame 1 is in storages 0 and 2 at this point, and frame 0 in 0, 1 and 2. Once storage 1 lets
    // go, both frames are held equally, so the count of frame 1 serves as the yardstick.
    const int refs = frames[1]->getRefCount();
    AnimSprite::removeFramesStorage(1);
    EXPECT_EQ(frames[0]->getRefCount(), refs) << "frame 0 is held by storages 0 and 2";
    EXPECT_EQ(AnimSprite::getStorageNumFrames(1), 0);
    // The gap at 1 is filled before 3 is used. An id kept after its storage was removed can
    // therefore come to mean different frames.
    EXPECT_EQ(AnimSprite::addFramesStorage(frames.data() + 1, 3), 1);
    EXPECT_EQ(AnimSprite::getStorageFrame(1, 0), frames[1]);
    // The new storage has three frames, so index 3 is just past its end and gives null.
    EXPECT_EQ(AnimSprite::getStorageFrame(1, 3), nullptr);
    EXPECT_EQ(AnimSprite::getStorageFrame(kMaxFrameStorages, 0), nullptr);
    EXPECT_EQ(AnimSprite::getStorageNumFrames(-1), 0);
    AnimSprite::removeFramesStorage(5000); // nothing
    EXPECT_EQ(AnimSprite::addFramesStorage(nullptr, 3), -1);
    EXPECT_EQ(AnimSprite::addFramesStorage(frames.data(), 0), -1);
    // One null refuses the whole list, wherever it stands, and the log names its index.
    Material* withNull[] = {frames[0], nullptr, frames[0]};
    test::LogCapture log;
    EXPECT_EQ(AnimSprite::addFramesStorage(withNull, 3), -1);
    EXPECT_TRUE(log.contains("Coudnt't add frames to storage, because frame 1 is null!"));
    // Only a full release counts: ids taken before it may name other storages after it.
    const uint32_t generation = AnimSprite::getStoragesGeneration();
    AnimSprite::removeFramesStorage(0);
    EXPECT_EQ(AnimSprite::getStoragesGeneration(), generation);
    AnimSprite::removeAllFramesStorages();
    EXPECT_TRUE(AnimSprite::areAllStoragesEmpty());
    EXPECT_EQ(AnimSprite::getStoragesGeneration(), generation + 1);
}

TEST_F(AnimSprites, TheLimitOfStoragesIsLogged) {
    // Starts at 1 because the fixture's storage already has id 0.
    for (int i = 1; i < kMaxFrameStorages; ++i)
        ASSERT_EQ(AnimSprite::addFramesStorage(frames.data(), 1), i);
    test::LogCapture log;
    EXPECT_EQ(AnimSprite::addFramesStorage(frames.data(), 1), -1);
    EXPECT_TRUE(log.contains("Coudnt't add frames to storage, limit is reached!"));
}

TEST_F(AnimSprites, UpdatesStepThroughFrames) {
    // A step is taken while more than a frame's time has gathered. At rate 10, 0.35 s gives three
    // steps and leaves 0.05. A loop over 0.95 s takes nine steps, and nine over four frames ends
    // on frame 1. Exactly 0.1 s is not more than a frame's time, so the sprite stays on frame 0
    // and keeps it.
    struct Case {
        const char* name;
        uint16_t flags;
        float rate;
        std::vector<float> steps;
        int frame;
        // Time that was not used up for steps. At the end of a run without loop it is kept: 1.0 s
        // less three steps of 0.1 s is 0.7. A zero or negative rate gathers no time at all.
        float timeLeft;
        // The two differ at the end: without loop or hold, update returns false and isFinished
        // stays false, while holding the last frame returns true and sets isFinished. A loop does
        // neither.
        bool result, finished;
    } cases[] = {
        {"several frames at once", 0, 10, {0.35f}, 3, 0.05f, true, false},
        {"the end without loop", 0, 10, {1.0f}, 3, 0.7f, false, false},
        {"looping", sfAnimLoop, 10, {0.95f}, 1, 0.05f, true, false},
        {"holding the last", sfAnimHoldLast, 10, {1.0f}, 3, 0.7f, true, true},
        {"exactly one step is not enough", 0, 10, {0.1f}, 0, 0.1f, true, false},
        {"rate 0 stands still", 0, 0, {5.0f}, 0, 0.0f, true, false},
        {"a negative rate stands still", sfAnimLoop, -10, {5.0f}, 0, 0.0f, true, false},
        {"small steps add up", 0, 10, {0.06f, 0.06f, 0.06f}, 1, 0.08f, true, false},
        // Whole rounds of a loop are dropped at once: these never returned when counted frame by frame.
        {"a loop at a rate too large to step through",
         sfAnimLoop,
         std::ldexp(1.0f, 36),
         {1.0f},
         0,
         0.0f,
         true,
         false},
        {"a loop step too large to count down",
         sfAnimLoop,
         0.5f,
         {std::ldexp(1.0f, 100)},
         0,
         0.0f,
         true,
         false},
        {"a loop with an infinite step stands still", sfAnimLoop, 10, {INFINITY}, 0, 0.0f, true, false},
        {"a loop at an infinite rate stands still", sfAnimLoop, INFINITY, {1.0f}, 0, 1.0f, true, false},
    };
    for (const Case& c : cases) {
        AnimSprite* s = make(c.flags, c.rate);
        bool result = true;
        // The result of the last step is the one compared; the earlier ones serve to gather time.
        for (float dt : c.steps)
            result = s->update(dt);
        EXPECT_EQ(s->getCurFrame(), c.frame) << c.name;
        EXPECT_NEAR(s->getFrameTime(), c.timeLeft, 1e-4f) << c.name;
        EXPECT_EQ(result, c.result) << c.name;
        EXPECT_EQ(s->isFinished(), c.finished) << c.name;
        EXPECT_EQ(s->getMaterial(), frames[size_t(c.frame)]) << c.name;
        scene.destroy(s);
    }
}

TEST_F(AnimSprites, FramesChangeSizeAroundTheCentreUnlessKept) {
    Material* small = scene.fill("small", rgba(0, 0, 0), 32, 48);
    Material* two[] = {frames[0], small};
    const int id = AnimSprite::addFramesStorage(two, 2);
    // The second frame is 32 by 48. To keep the centre at (32, 32) the corner moves by half the
    // difference: (64 - 32) / 2 = 16 and (64 - 48) / 2 = 8. With sfAnimKeepSize neither size nor
    // corner changes.
    struct Case {
        uint16_t flags;
        glm::vec2 size, position;
    } cases[] = {{0, {32, 48}, {16, 8}}, {sfAnimKeepSize, {64, 64}, {0, 0}}};
    for (const Case& c : cases) {
        AnimSprite* s = scene.keep(AnimSprite::create(id, 0));
        s->setFlags(c.flags);
        EXPECT_EQ(s->getSize(), glm::vec2(64, 64));
        s->setFrame(1);
        EXPECT_EQ(s->getSize(), c.size) << c.flags;
        EXPECT_EQ(s->getPosition(), c.position) << c.flags;
        EXPECT_EQ(s->getCenterPosition(), glm::vec2(32, 32)) << c.flags;
    }
}

TEST_F(AnimSprites, FramesAndStoragesOutOfRangeChangeNothing) {
    AnimSprite* s = make();
    // 0.25 s makes two steps and leaves 0.05 s, so the zero time checked after the refused calls
    // is a real change.
    s->update(0.25f);
    ASSERT_EQ(s->getCurFrame(), 2);
    for (int frame : {4, -1, 70000})
        s->setFrame(frame);
    EXPECT_EQ(s->getCurFrame(), 2);
    EXPECT_NEAR(s->getFrameTime(), 0.0f, 1e-6f) << "setFrame restarts the time even when refused";
    s->update(0.05f);
    s->changeFrames(storage, false);
    EXPECT_EQ(s->getCurFrame(), 2) << "the same storage keeps running";
    EXPECT_NEAR(s->getFrameTime(), 0.05f, 1e-6f);
    // Forcing a restart does not get a bad id through; the sprite stays on its storage.
    s->changeFrames(-3, true);
    EXPECT_EQ(s->getFrameStorageId(), storage);
    s->changeFrames(storage, true);
    EXPECT_EQ(s->getCurFrame(), 0) << "forced: restarts";
    EXPECT_EQ(s->getNumFrames(), 4);
}

TEST_F(AnimSprites, CreationNeedsAFilledStorage) {
    test::LogCapture log;
    // One id below the range, one inside it but empty, and one just past its end.
    for (int id : {-1, 77, kMaxFrameStorages})
        EXPECT_EQ(AnimSprite::create(id, 0), nullptr) << id;
    EXPECT_TRUE(log.contains("storage 77 is empty or unknown"));
    // Created from a material instead of a storage id, the sprite has no storage and so no frames
    // to step through; setFrame and update must leave its material alone.
    AnimSprite* single = scene.keep(AnimSprite::create(frames[2], 0));
    EXPECT_EQ(single->getFrameStorageId(), -1);
    EXPECT_EQ(single->getNumFrames(), 0);
    single->setFrame(0);
    EXPECT_FALSE(single->update(10.0f)) << "no frames: at its end at once";
    EXPECT_EQ(single->getMaterial(), frames[2]);
    const int live = AnimSprite::getNumAnimSprites();
    scene.destroy(single);
    EXPECT_EQ(AnimSprite::getNumAnimSprites(), live - 1);
}

} // namespace animsprite_test
