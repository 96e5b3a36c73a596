/*
 * Validates and owns the key frames of a clip and samples them at a given time. A sample is first
 * written to a shared buffer, interpolated where the time falls between two frames, and then
 * combined with the caller's pose by the chosen mode. The joint limit enforced at creation is what
 * keeps a sample within that buffer.
 */
#include "native/graphics/3d/anim/anim.h"

#include "native/core/log.h"
#include "native/core/memory.h"

#include <cmath>
#include <cstring>
#include <new>

namespace {

JointPose gPoseBuffer[kMaxJoints]; // the latest sample; main thread only

} // namespace

Anim* Anim::create(const char* name, int numFrames, int numJoints, JointPose* frames, int frameRate) {
    // A null name skips the length test and is refused by the next check. Names of up to 31
    // characters pass.
    if (name && std::strlen(name) > 31) {
        KIV_LOG_ERROR("Fail to create anim! Name '%s' is too long!\n", name);
        return nullptr;
    }
    if (!name || !name[0] || numFrames <= 0 || numJoints <= 0 || frameRate <= 0) {
        KIV_LOG_ERROR("Fail to create anim! Param is invalid!\n");
        return nullptr;
    }
    if (numJoints > int(kMaxJoints)) {
        KIV_LOG_ERROR("Fail to create anim! Number of joints (%d) is greater than max allowed (%d)!\n",
                      numJoints, int(kMaxJoints));
        return nullptr;
    }
    if (!frames) {
        KIV_LOG_ERROR("Fail to create anim! Param is invalid!\n");
        return nullptr;
    }
    Anim* anim = new (std::nothrow) Anim();
    if (!anim) return nullptr;
    anim->mName = name;
    anim->mNumFrames = numFrames;
    anim->mNumJoints = numJoints;
    // Ownership of the frames passes here; each earlier return leaves them with the caller.
    anim->mFrames = frames;
    anim->mFrameRate = frameRate;
    return anim;
}

Anim::~Anim() {
    kiv_free(mFrames);
}

void Anim::destroy() {
    delete this;
}

// Counts the last frame as a full frame: 30 frames at 30 per second last 1 second, although the
// last key lies at 29/30.
float Anim::getDuration() const {
    if (mNumFrames == 0 || mNumJoints == 0 || mFrameRate == 0) return 0.0f;
    return float(mNumFrames) / float(mFrameRate);
}

bool Anim::getPose(JointPose* out, int numJoints, float time, int mode, float weight) const {
    if (!out || numJoints != mNumJoints || mFrameRate == 0) return false;
    const float d = 1.0f / float(mFrameRate);
    const int last = mNumFrames - 1;
    // The last frame is the default, also kept for times at or beyond its key, so there is no
    // interpolation back to the first frame.
    int f0 = last, f1 = last;
    if (time >= 0.0f) { // false for NaN and for every negative time
        const float frame = time / d;
        // Comparing as floats first keeps very large times out of the integer conversion.
        if (frame < float(last)) {
            f0 = int(frame);
            f1 = time != float(f0) * d ? f0 + 1 : f0;
            if (f1 > last) f1 = last;
        }
    }
    const JointPose* p0 = mFrames + size_t(f0) * size_t(mNumJoints);
    const JointPose* p1 = mFrames + size_t(f1) * size_t(mNumJoints);
    if (f0 == f1) {
        std::memcpy(gPoseBuffer, p0, sizeof(JointPose) * size_t(mNumJoints));
    } else {
        // At 10 frames per second, time 0.25 gives frames 2 and 3 and w = (0.25 - 0.2) / 0.1 =
        // 0.5.
        const float w = (time - d * float(f0)) / d;
        for (int j = 0; j < mNumJoints; ++j) {
            gPoseBuffer[j].position = p0[j].position + w * (p1[j].position - p0[j].position);
            gPoseBuffer[j].orientation = glm::slerp(p0[j].orientation, p1[j].orientation, w);
        }
    }
    for (int j = 0; j < mNumJoints; ++j) {
        JointPose& o = out[j];
        const JointPose& b = gPoseBuffer[j];
        // Only bmBlend uses the weight: 0.25 moves a position from 4 towards 8 to 5. An unknown
        // mode leaves the pose unchanged, yet the call still returns true.
        switch (mode) {
        case bmAdd:
            o.position += b.position;
            o.orientation = o.orientation * b.orientation;
            break;
        case bmReplace:
            o = b;
            break;
        case bmBlend:
            o.position += weight * (b.position - o.position);
            o.orientation = glm::slerp(o.orientation, b.orientation, weight);
            break;
        case bmSubtract:
            o.position -= b.position;
            o.orientation = glm::inverse(b.orientation) * o.orientation;
            break;
        default:
            break;
        }
    }
    return true;
}
