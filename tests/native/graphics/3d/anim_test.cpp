/*
 * Builds small clips whose frames can be worked out by hand and checks how they are created,
 * timed, sampled and combined into a pose. In frame f the joints sit at x = f and are turned by 10
 * f degrees, so a sampled x reads directly as the fractional frame number and the angle as ten
 * times that. A clip that was created owns its frames and frees them with its last release; after
 * a refusal they remain with the caller.
 */
#include "native/graphics/3d/anim/anim.h"

#include "native/core/memory.h"
#include "tests/support/log_capture.h"

#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace anim_test {

glm::quat aboutZ(float degrees) {
    return glm::angleAxis(glm::radians(degrees), glm::vec3(0, 0, 1));
}

// Joint j of frame f sits at (f, j, 0), turned about z by 10 f degrees.
JointPose* makeFrames(int numFrames, int numJoints) {
    // The frames come from kiv_malloc because a created clip takes them over and frees them, and a
    // refused one leaves them to be passed to kiv_free.
    JointPose* frames =
        static_cast<JointPose*>(kiv_malloc(uint32_t(sizeof(JointPose) * numFrames * numJoints)));
    for (int f = 0; f < numFrames; ++f)
        for (int j = 0; j < numJoints; ++j)
            frames[f * numJoints + j] = {glm::vec3(float(f), float(j), 0.0f), aboutZ(10.0f * f)};
    return frames;
}

Anim* makeClip(int numFrames, int numJoints, int frameRate, const char* name = "walk") {
    return Anim::create(name, numFrames, numJoints, makeFrames(numFrames, numJoints), frameRate);
}

// A turn by t about z has w = cos(t/2) and z = sin(t/2), so the arc tangent gives half the angle:
// 90 degrees has z = w = 0.707, 45 doubled. It holds only for turns about z, and q and -q give
// results 360 degrees apart.
float angleAboutZ(const glm::quat& q) {
    return glm::degrees(2.0f * std::atan2(q.z, q.w));
}

TEST(Anim, CreateRefusesBadParametersAndKeepsTheFramesWithTheCaller) {
    // A name may have 31 characters at most, so these two stand on either side of the limit.
    const std::string name31(31, 'a'), name32(32, 'a');
    const struct {
        const char* name;
        int frames, joints, rate;
        bool withPoses;
        const char* log; // null: created
    } cases[] = {
        {name31.c_str(), 3, 2, 24, true, nullptr},
        {name32.c_str(), 3, 2, 24, true,
         "Fail to create anim! Name 'aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa' is too long!"},
        {nullptr, 3, 2, 24, true, "Fail to create anim! Param is invalid!"},
        {"", 3, 2, 24, true, "Fail to create anim! Param is invalid!"},
        {"a", 0, 2, 24, true, "Fail to create anim! Param is invalid!"},
        {"a", 3, 0, 24, true, "Fail to create anim! Param is invalid!"},
        {"a", 3, 2, 0, true, "Fail to create anim! Param is invalid!"},
        {"a", 3, 2, 24, false, "Fail to create anim! Param is invalid!"},
        {"a", 1, 24, 24, true, nullptr},
        {"a", 1, 25, 24, true,
         "Fail to create anim! Number of joints (25) is greater than max allowed (24)!"},
    };
    for (const auto& c : cases) {
        test::LogCapture log;
        // A count of zero still gets a real buffer of at least one pose, so the count itself is
        // the only bad parameter in its case.
        JointPose* frames = c.withPoses ? makeFrames(std::max(c.frames, 1), std::max(c.joints, 1)) : nullptr;
        Anim* anim = Anim::create(c.name, c.frames, c.joints, frames, c.rate);
        if (c.log) {
            EXPECT_EQ(anim, nullptr) << c.log;
            EXPECT_TRUE(log.contains(c.log)) << log.text();
            kiv_free(frames); // still the caller's
        } else {
            ASSERT_NE(anim, nullptr);
            EXPECT_STREQ(anim->getName(), c.name);
            EXPECT_EQ(anim->getNumJoints(), c.joints);
            EXPECT_EQ(anim->getRefCount(), 1);
            anim->release(); // frees the frames
        }
    }
}

// The last frame lasts a full frame period too: 10 frames at 24 per second take 10/24 s, not 9/24,
// and a single frame at rate 1 lasts one second.
TEST(Anim, DurationIsFramesOverFrameRate) {
    const struct {
        int frames, rate;
        float duration;
    } cases[] = {{10, 24, 10.0f / 24.0f}, {3, 30, 0.1f}, {1, 1, 1.0f}, {48, 24, 2.0f}};
    for (const auto& c : cases) {
        Anim* anim = makeClip(c.frames, 1, c.rate);
        EXPECT_FLOAT_EQ(anim->getDuration(), c.duration) << c.frames << "/" << c.rate;
        anim->release();
    }
}

// Time times rate gives the frame: 0.1 s at 24 is 2.4, so 40 percent of the way from frame 2 to 3,
// x 2.4 and 24 degrees. Times past the end, negative times and NaN all give the last frame, 9.
// 1e30 is a time whose frame number would fit no int.
TEST(Anim, SamplesByTimeInterpolatingBetweenFrames) {
    const float nan = std::nanf("");
    const struct {
        int frames, rate;
        float time;
        float x;     // joint position x: the (fractional) frame
        float angle; // joint angle about z: 10 degrees a frame
    } cases[] = {
        {10, 24, 0.0f, 0.0f, 0.0f},        {10, 24, 0.1f, 2.4f, 24.0f},    {10, 24, 1.0f, 9.0f, 90.0f},
        {10, 24, -0.5f, 9.0f, 90.0f},      {10, 24, -0.001f, 9.0f, 90.0f}, {10, 24, nan, 9.0f, 90.0f},
        {10, 24, 1e30f, 9.0f, 90.0f},      {10, 8, 0.25f, 2.0f, 20.0f},    {10, 8, 1.0625f, 8.5f, 85.0f},
        {10, 8, 9.0f / 8.0f, 9.0f, 90.0f}, {1, 24, 0.5f, 0.0f, 0.0f},
    };
    for (const auto& c : cases) {
        Anim* anim = makeClip(c.frames, 2, c.rate);
        JointPose out[2];
        ASSERT_TRUE(anim->getPose(out, 2, c.time, Anim::bmReplace, 1.0f));
        const std::string row =
            std::to_string(c.frames) + "@" + std::to_string(c.rate) + " t=" + std::to_string(c.time);
        EXPECT_NEAR(out[0].position.x, c.x, 1e-4f) << row;
        EXPECT_NEAR(out[1].position.y, 1.0f, 1e-6f) << row;
        EXPECT_NEAR(angleAboutZ(out[0].orientation), c.angle, 1e-3f) << row;
        // Interpolated orientations have to stay unit quaternions, or the joints would be scaled
        // along with the turn.
        EXPECT_NEAR(glm::length(out[0].orientation), 1.0f, 1e-5f) << row;
        anim->release();
    }
}

TEST(Anim, AnExactFrameTimeGivesThatFrameUnchanged) {
    Anim* anim = makeClip(10, 1, 8);
    JointPose out[1];
    // 0.25 s at 8 frames per second is frame 2 without rounding. The bytes are compared, so even a
    // tiny interpolation error would show.
    ASSERT_TRUE(anim->getPose(out, 1, 0.25f, Anim::bmReplace, 1.0f));
    EXPECT_EQ(std::memcmp(&out[0], &anim->getFrames()[2], sizeof(JointPose)), 0);
    anim->release();
}

TEST(Anim, CombinesTheSampleIntoThePoseByMode) {
    Anim* anim = makeClip(4, 1, 1); // at time 2: position (2, 0, 0), 20 degrees
    const JointPose start = {glm::vec3(1, 2, 3), aboutZ(30.0f)};
    // Adding gives (1, 2, 3) + (2, 0, 0) and 30 + 20 degrees, subtracting takes the same amounts
    // away, and a blend at 0.5 lands midway at (1.5, 1, 1.5) and 25. Weight counts only for
    // bmBlend: bmReplace at weight 0 still takes the whole sample. A mode out of range leaves the
    // pose alone, yet getPose returns true.
    const struct {
        int mode;
        float weight;
        glm::vec3 position;
        float angle;
    } cases[] = {
        {Anim::bmAdd, 0.0f, {3, 2, 3}, 50.0f},         {Anim::bmReplace, 0.0f, {2, 0, 0}, 20.0f},
        {Anim::bmBlend, 0.0f, {1, 2, 3}, 30.0f},       {Anim::bmBlend, 0.5f, {1.5f, 1, 1.5f}, 25.0f},
        {Anim::bmBlend, 1.0f, {2, 0, 0}, 20.0f},       {Anim::bmSubtract, 0.0f, {-1, 2, 3}, 10.0f},
        {Anim::numBlendModes, 0.0f, {1, 2, 3}, 30.0f}, {-1, 0.0f, {1, 2, 3}, 30.0f},
    };
    for (const auto& c : cases) {
        // getPose works on the pose in place, so each case starts again from a new copy.
        JointPose out[1] = {start};
        EXPECT_TRUE(anim->getPose(out, 1, 2.0f, c.mode, c.weight));
        EXPECT_NEAR(glm::distance(out[0].position, c.position), 0.0f, 1e-5f) << c.mode << " " << c.weight;
        EXPECT_NEAR(angleAboutZ(out[0].orientation), c.angle, 1e-3f) << c.mode << " " << c.weight;
    }
    anim->release();
}

TEST(Anim, AJointCountOtherThanTheClipsLeavesThePoseUntouched) {
    Anim* anim = makeClip(3, 2, 24);
    for (int joints : {0, 1, 3, 24}) {
        // Room for 24 joints, so none of the wrong counts could write past the array even if the
        // call accepted it.
        JointPose out[24];
        for (JointPose& p : out)
            p = {glm::vec3(7.0f), aboutZ(5.0f)};
        EXPECT_FALSE(anim->getPose(out, joints, 0.0f, Anim::bmReplace, 1.0f)) << joints;
        EXPECT_EQ(out[0].position, glm::vec3(7.0f)) << joints;
    }
    EXPECT_FALSE(anim->getPose(nullptr, 2, 0.0f, Anim::bmReplace, 1.0f));
    anim->release();
}

} // namespace anim_test
