// The vertex and index arrays a model loader builds, ready for Mesh::create, so parsing can be
// tested without a renderer.
#pragma once

#include "native/graphics/render/vertex_info.h"

#include <cstdint>
#include <vector>

class Mesh;

constexpr uint32_t kMaxIndexedVertices = 65536; // what 16-bit indices reach

struct MeshBuild {
    const VertexInfo* format = nullptr;
    std::vector<float> vertices;   // format->size / 4 floats a vertex
    std::vector<uint16_t> indices; // empty: the vertices are drawn in order

    uint32_t numVertices() const;
    const float* vertex(uint32_t i) const; // its floats, in the format's order
    Mesh* createMesh() const;              // triangles, with 16-bit indices when there are any
};

namespace model_text {

// The whole file, zero-terminated, from kiv_malloc (free with kiv_free); null when it cannot be
// read or is empty.
char* readText(const char* path, int storage, uint32_t& size);

// Copies the text from pos up to the next '\n' (or the end) into line, cut to capacity - 1
// characters, and returns the position after it and after every '\n' and '\r' that follows.
uint32_t getLine(const char* data, uint32_t size, uint32_t pos, char* line, uint32_t capacity);

} // namespace model_text
