// MD5 (version 10) model files read line by line with fixed patterns: ".md5mesh" files become
// one skinned mesh (gVertexP3T2N3I4W4) and their bind-pose joints, ".md5anim" files an animation
// clip. Entries the file refers to outside its declared counts are skipped like malformed lines.
#pragma once

#include "native/graphics/3d/joint_pose.h"
#include "native/graphics/3d/mesh_build.h"

#include <cstdint>

class Anim;
class Mesh;

namespace md5_loader {

constexpr uint32_t kLineSize = 512;

// The mesh of the file in storage, with one reference; null when unreadable or refused.
Mesh* loadMesh(const char* path, int storage, Joint* joints, unsigned maxJoints, unsigned* numJointsOut);
// The clip of the file in storage, named clipName, with one reference; null when refused.
Anim* loadAnim(const char* path, int storage, const char* clipName);

// The parsing steps, on a file's text. Joints past maxJoints are not written, and weights on
// joints past min(maxJoints, kMaxJoints) do not skin; false (logged) when the file is refused.
bool parseMesh(const char* data, uint32_t size, Joint* joints, unsigned maxJoints, unsigned* numJointsOut,
               MeshBuild& out);
Anim* parseAnim(const char* data, uint32_t size, const char* clipName);

inline uint32_t getLine(const char* data, uint32_t size, uint32_t pos, char* line, uint32_t capacity) {
    return model_text::getLine(data, size, pos, line, capacity);
}

} // namespace md5_loader
