/*
 * Turns gathered vertex floats and indices into a mesh, and gives the model loaders their text
 * input: a whole file as one buffer, then one line at a time.
 */
#include "native/graphics/3d/mesh_build.h"

#include "native/core/file.h"
#include "native/core/memory.h"
#include "native/graphics/render/mesh.h"

#include <cstring>

uint32_t MeshBuild::numVertices() const {
    return format ? uint32_t(vertices.size() * sizeof(float) / format->size) : 0;
}

const float* MeshBuild::vertex(uint32_t i) const {
    return vertices.data() + size_t(i) * (format->size / sizeof(float));
}

Mesh* MeshBuild::createMesh() const {
    if (!format) return nullptr;
    if (indices.empty()) return Mesh::create(vertices.data(), numVertices(), ptTriangles, format);
    return Mesh::create(vertices.data(), numVertices(), ptTriangles, format, indices.data(),
                        uint32_t(indices.size()), itUShort);
}

namespace model_text {

char* readText(const char* path, int storage, uint32_t& size) {
    size = 0;
    char* data =
        path ? static_cast<char*>(file::readData(storage, path, file::Reader::Mesh, &size)) : nullptr;
    // An empty file counts as a failure, so its buffer is freed here; otherwise the caller frees
    // it.
    if (data && size > 0) return data;
    kiv_free(data);
    return nullptr;
}

uint32_t getLine(const char* data, uint32_t size, uint32_t pos, char* line, uint32_t capacity) {
    uint32_t end = pos;
    while (end < size && data[end] != '\n')
        ++end;
    uint32_t copied = end - pos;
    // A longer line is cut, and its remainder comes back as the next line; capacity must be at
    // least 2 for the position to advance.
    if (copied > capacity - 1) copied = capacity - 1;
    std::memcpy(line, data + pos, copied);
    line[copied] = 0;
    pos += copied;
    while (pos < size && (data[pos] == '\n' || data[pos] == '\r'))
        ++pos;
    return pos;
}

} // namespace model_text
