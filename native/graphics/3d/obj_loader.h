// Wavefront OBJ files of triangles whose corners all give position, texture and normal indices,
// built into one static mesh: gVertexP3T2N3, or gVertexP3T2N3T3B3 with generated tangents. The
// winding is reversed, the vertical texture axis flipped and positions turned by the import
// rotation.
#pragma once

#include "native/graphics/3d/mesh_build.h"

#include <glm/gtc/quaternion.hpp>

#include <cstdint>

class Mesh;

namespace obj_loader {

constexpr uint32_t kLineSize = 512;

// 90 degrees about the y axis.
glm::quat importRotation();

// The mesh of the file in storage, with one reference; null (logged) when refused.
Mesh* loadMesh(const char* path, int storage, bool withTangents);
// The parsing step, on a file's text; false (logged) when the file is refused.
bool parseMesh(const char* data, uint32_t size, bool withTangents, MeshBuild& out);

inline uint32_t getLine(const char* data, uint32_t size, uint32_t pos, char* line, uint32_t capacity) {
    return model_text::getLine(data, size, pos, line, capacity);
}

} // namespace obj_loader
