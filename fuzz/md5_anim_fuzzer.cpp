// Fuzzes the MD5 animation reader: the input is parsed as a ".md5anim" text; a clip that comes
// out is sampled at times around and past its length in every blend mode.
#include "native/graphics/3d/anim/anim.h"
#include "native/graphics/3d/md5_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    Anim* anim = md5_loader::parseAnim(reinterpret_cast<const char*>(data), uint32_t(size), "fuzz");
    if (!anim) return 0;
    if (anim->getNumJoints() < 1 || anim->getNumJoints() > int(kMaxJoints)) __builtin_trap();
    JointPose pose[kMaxJoints];
    const float duration = anim->getDuration();
    for (float time : {-1.0f, -0.001f, 0.0f, duration * 0.5f, duration, duration * 2.0f})
        for (int mode = 0; mode < Anim::numBlendModes; ++mode)
            if (!anim->getPose(pose, anim->getNumJoints(), time, mode, 0.5f)) __builtin_trap();
    anim->release();
    return 0;
}
