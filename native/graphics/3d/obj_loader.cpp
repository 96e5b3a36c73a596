/*
 * Turns OBJ text into vertex arrays in two passes: the first counts lines of each kind to size the
 * tables, the second fills them and expands each face into three separate vertices. Without
 * tangents these go out unindexed; with tangents tangent_space::mend welds them and the result is
 * indexed. loadMesh wraps this with reading the file and creating the mesh.
 */
#include "native/graphics/3d/obj_loader.h"

#include "native/core/log.h"
#include "native/core/memory.h"
#include "native/graphics/3d/tangent_space.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace obj_loader {
namespace {

// Callers include the space in the prefix, so "v " does not match "vn " or "vt " lines.
bool begins(const char* line, const char* prefix) {
    return std::strncmp(line, prefix, std::strlen(prefix)) == 0;
}

void append(std::vector<float>& out, const glm::vec3& v) {
    out.insert(out.end(), {v.x, v.y, v.z});
}

} // namespace

// Turns (1, 2, 3) into (3, 2, -1): y stays, x takes z and z takes minus x.
glm::quat importRotation() {
    return glm::angleAxis(glm::radians(90.0f), glm::vec3(0.0f, 1.0f, 0.0f));
}

bool parseMesh(const char* data, uint32_t size, bool withTangents, MeshBuild& out) {
    char line[kLineSize];
    size_t numPositions = 0, numNormals = 0, numTexCoords = 0, numFaces = 0;
    for (uint32_t pos = 0; pos < size;) {
        pos = getLine(data, size, pos, line, kLineSize);
        numPositions += begins(line, "v ");
        numNormals += begins(line, "vn ");
        numTexCoords += begins(line, "vt ");
        numFaces += begins(line, "f ");
    }
    // Faces are checked against these full counts, so data must come before the faces using it: an
    // entry not read yet is still zero. The second pass matches the same prefixes, so the next
    // counters stay within the tables.
    std::vector<glm::vec3> positions(numPositions, glm::vec3(0.0f)), normals(numNormals, glm::vec3(0.0f)),
        texCoords(numTexCoords, glm::vec3(0.0f));
    size_t nextPosition = 0, nextNormal = 0, nextTexCoord = 0;
    std::vector<tangent_space::Vertex> vertices;
    std::vector<uint32_t> indices;
    for (uint32_t pos = 0; pos < size;) {
        pos = getLine(data, size, pos, line, kLineSize);
        glm::vec3 v;
        if (begins(line, "v ")) {
            if (std::sscanf(line, "v %f %f %f", &v.x, &v.y, &v.z) < 3) {
                KIV_LOG_ERROR("Couldn't read position data!\n");
                return false;
            }
            positions[nextPosition++] = v;
        } else if (begins(line, "vn ")) {
            if (std::sscanf(line, "vn %f %f %f", &v.x, &v.y, &v.z) < 3) {
                KIV_LOG_ERROR("Couldn't read normal data!\n");
                return false;
            }
            normals[nextNormal++] = v;
        } else if (begins(line, "vt ")) {
            // Three numbers are required, though only the first two are used; a line with two is
            // refused.
            if (std::sscanf(line, "vt %f %f %f", &v.x, &v.y, &v.z) < 3) {
                KIV_LOG_ERROR("Couldn't read texture coords data!\n");
                return false;
            }
            texCoords[nextTexCoord++] = v;
        } else if (begins(line, "f ")) {
            int c[3][3]; // position, texture, normal of each corner, 1-based
            const int read = std::sscanf(line, "f %d/%d/%d %d/%d/%d %d/%d/%d", &c[0][0], &c[0][1], &c[0][2],
                                         &c[1][0], &c[1][1], &c[1][2], &c[2][0], &c[2][1], &c[2][2]);
            // A corner without all three indices, as in "f 1//1 2//2 3//3", reads fewer than 9 and
            // is refused before any unset value is looked at. Zero and negative indices are
            // refused too.
            bool valid = read == 9;
            for (int i = 0; valid && i < 3; ++i)
                valid = c[i][0] >= 1 && size_t(c[i][0]) <= numPositions && c[i][1] >= 1 &&
                        size_t(c[i][1]) <= numTexCoords && c[i][2] >= 1 && size_t(c[i][2]) <= numNormals;
            if (!valid) {
                KIV_LOG_ERROR("Couldn't read faces data!\n");
                return false;
            }
            for (int i = 2; i >= 0; --i) { // reversed winding
                tangent_space::Vertex vertex;
                vertex.pos = positions[size_t(c[i][0] - 1)];
                vertex.normal = normals[size_t(c[i][2] - 1)];
                vertex.s = texCoords[size_t(c[i][1] - 1)].x;
                vertex.t = 1.0f - texCoords[size_t(c[i][1] - 1)].y;
                // Each corner gets its own vertex, so indices simply count 0, 1, 2; sharing starts
                // only in mend.
                indices.push_back(uint32_t(vertices.size()));
                vertices.push_back(vertex);
            }
        }
    }
    if (vertices.size() != numFaces * 3) {
        KIV_LOG_ERROR("Couldn't read data!\n");
        return false;
    }
    const glm::quat rotation = importRotation();
    // Until here out is untouched; a refusal further down leaves its arrays empty.
    out.vertices.clear();
    out.indices.clear();
    if (!withTangents) {
        out.format = &gVertexP3T2N3;
        for (const tangent_space::Vertex& vertex : vertices) {
            append(out.vertices, rotation * vertex.pos);
            out.vertices.insert(out.vertices.end(), {vertex.s, vertex.t});
            append(out.vertices, vertex.normal);
        }
        return true;
    }
    std::vector<uint32_t> newToOld;
    // Replaces the file's normals with ones computed from the faces, smoothing those within 90
    // degrees. It also refuses a file without faces, which the branch above accepts as an empty
    // build.
    if (!tangent_space::mend(vertices, indices, newToOld, 0.0f)) {
        KIV_LOG_ERROR("Couldn't mend vertices!!!\n");
        return false;
    }
    // Checked after welding, which lowers the count: two flat triangles sharing an edge and its
    // texture coordinates go from 6 vertices to 4.
    if (vertices.size() > kMaxIndexedVertices) {
        KIV_LOG_ERROR("Mesh needs %u vertices, more than 16-bit indices reach (%u)!\n",
                      unsigned(vertices.size()), kMaxIndexedVertices);
        return false;
    }
    out.format = &gVertexP3T2N3T3B3;
    // 14 floats a vertex, in the format's order. One rotation for all four vectors keeps the frame
    // at right angles.
    for (const tangent_space::Vertex& vertex : vertices) {
        append(out.vertices, rotation * vertex.pos);
        out.vertices.insert(out.vertices.end(), {vertex.s, vertex.t});
        append(out.vertices, rotation * vertex.normal);
        append(out.vertices, rotation * vertex.tangent);
        append(out.vertices, rotation * vertex.binormal);
    }
    // The limit above keeps the largest index at 65535, so narrowing to 16 bits loses nothing.
    out.indices.assign(indices.begin(), indices.end());
    return true;
}

Mesh* loadMesh(const char* path, int storage, bool withTangents) {
    uint32_t size = 0;
    char* data = model_text::readText(path, storage, size);
    if (!data) {
        KIV_LOG_ERROR("Error: couldn't open '%s'!\n", path ? path : "");
        return nullptr;
    }
    MeshBuild build;
    const bool parsed = parseMesh(data, size, withTangents, build);
    // The build holds its own copies, so the text can go before the mesh is made, whether or not
    // parsing succeeded.
    kiv_free(data);
    return parsed ? build.createMesh() : nullptr;
}

} // namespace obj_loader
