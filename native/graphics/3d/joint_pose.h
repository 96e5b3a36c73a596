// The transform of one skeleton joint in model space, shared by models, clips and entities.
#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

constexpr unsigned kMaxJoints = 24; // joints of a model, a clip and an entity pose; bone matrices

struct JointPose {
    glm::vec3 position{0.0f};
    glm::quat orientation{1.0f, 0.0f, 0.0f, 0.0f}; // stored x, y, z, w
};
static_assert(sizeof(JointPose) == 28, "position and orientation, seven floats");

#include "native/tools/simple_string.h"

// One bind-pose joint of a model. MD5 joint names keep their double quotes.
struct Joint {
    int parent = -1; // index of an earlier joint, -1 for a root
    SimpleString<32> name;
    JointPose pose;
};
