// Animation clips: a named sequence of key frames, each with the pose of every joint, played at a
// fixed frame rate and sampled by time with interpolation between frames.
#pragma once

#include "native/graphics/3d/joint_pose.h"
#include "native/tools/ref_count.h"
#include "native/tools/simple_string.h"

class Anim : public RefCount {
public:
    enum BlendMode : int { bmAdd = 0, bmReplace = 1, bmBlend = 2, bmSubtract = 3, numBlendModes = 4 };

    static void init() {}
    static void shutdown() {}

    // Takes frames (numFrames x numJoints poses, frame after frame, from kiv_malloc) on success;
    // on refusal (logged) they stay the caller's. At most kMaxJoints joints.
    static Anim* create(const char* name, int numFrames, int numJoints, JointPose* frames, int frameRate);

    void destroy() override;

    // Samples the clip at time (seconds; every time below 0 gives the last frame) and combines the
    // result into out. False, out unchanged, when numJoints is not the clip's.
    bool getPose(JointPose* out, int numJoints, float time, int mode, float weight) const;
    float getDuration() const; // numFrames / frameRate seconds

    const char* getName() const { return mName.c_str(); }
    int getNumFrames() const { return mNumFrames; }
    int getNumJoints() const { return mNumJoints; }
    int getFrameRate() const { return mFrameRate; }
    const JointPose* getFrames() const { return mFrames; }

private:
    Anim() = default;
    ~Anim() override;

    SimpleString<32> mName;
    int mNumFrames = 0;
    int mNumJoints = 0;
    JointPose* mFrames = nullptr;
    int mFrameRate = 0;
};
