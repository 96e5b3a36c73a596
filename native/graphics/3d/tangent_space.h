// The tangent-space generator of model meshes: from a triangle list of vertices and indices it
// makes vertices with unit normals, tangents and binormals. Normals are area-weighted sums of the
// faces that meet at a position and lie within the crease threshold of each other; corners that
// then share position, texture coordinate and normal become one vertex.
#pragma once

#include <glm/vec3.hpp>

#include <cstdint>
#include <vector>

namespace tangent_space {

struct Vertex {
    glm::vec3 pos{0.0f};
    glm::vec3 normal{0.0f};
    float s = 0.0f;
    float t = 0.0f;
    glm::vec3 tangent{0.0f};
    glm::vec3 binormal{0.0f};
};

// Rewrites vertices (the welded list), indices (into it) and newToOld (for each new vertex the
// input vertex it came from). Two faces at a position are smoothed together when the cosine of
// the angle between them is at least creaseCosine (0: faces within 90 degrees). False, with
// nothing changed, for an index list that is empty, not whole triangles or out of range.
bool mend(std::vector<Vertex>& vertices, std::vector<uint32_t>& indices, std::vector<uint32_t>& newToOld,
          float creaseCosine);

// The fewest vertices mend can leave: the corners' distinct pairs of position and texture
// coordinate (indices out of range are skipped). Cheap enough to refuse a mesh before mending it.
size_t countWeldedAtLeast(const std::vector<Vertex>& vertices, const std::vector<uint32_t>& indices);

} // namespace tangent_space
