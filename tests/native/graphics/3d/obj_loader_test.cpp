/*
 * Runs OBJ texts through obj_loader::parseMesh and reads the resulting vertices back from the
 * MeshBuild it fills. The texts are held in memory, so no file is opened. Without tangents the
 * result is a plain run of three vertices per face, with tangents a welded vertex list plus
 * indices. Refusals are recognised by the false return together with the message caught by a
 * LogCapture, which has to exist before the parse starts.
 */
#include "native/graphics/3d/obj_loader.h"

#include "tests/native/graphics/3d/model_texts.h"
#include "tests/support/log_capture.h"

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include <string>

namespace obj_loader_test {

// Laid over raw vertex bytes by vertexOf, so the order and types of the fields must match the
// format: 12 bytes of position, 8 of texture coordinate and 12 of normal, 32 in all.
struct Plain { // gVertexP3T2N3
    glm::vec3 pos;
    float s, t;
    glm::vec3 normal;
};

// The same layout with two more vectors at the end, 56 bytes a vertex.
struct Tangent { // gVertexP3T2N3T3B3
    glm::vec3 pos;
    float s, t;
    glm::vec3 normal, tangent, binormal;
};

// The cast is unchecked: V must fit build.format and i must lie below numVertices(), which is why
// the tests assert the vertex count before they read. The result refers to the build's own memory
// and is no copy.
template <class V> const V& vertexOf(const MeshBuild& build, uint32_t i) {
    return *reinterpret_cast<const V*>(build.vertex(i));
}

// The length is passed separately and leaves out the string's terminating null.
bool parse(const std::string& text, MeshBuild& build, bool withTangents = false) {
    return obj_loader::parseMesh(text.data(), uint32_t(text.size()), withTangents, build);
}

void expectNear(const glm::vec3& a, const glm::vec3& b, const std::string& what) {
    EXPECT_NEAR(glm::distance(a, b), 0.0f, 1e-5f)
        << what << ": (" << a.x << ", " << a.y << ", " << a.z << ")";
}

// The three positions lie on different axes, so a wrong corner order or a swapped axis shows up in
// the comparison.
const char kTriangle[] = "v 1 0 0\nv 0 1 0\nv 0 0 1\nvt 0.25 0.75 0\nvt 1 0 0\nvt 0 1 0\nvn 0 0 1\n"
                         "f 1/1/1 2/2/1 3/3/1\n";

TEST(OBJLoader, OneTriangleReversedFlippedAndRotated) {
    MeshBuild build;
    ASSERT_TRUE(parse(kTriangle, build));
    // Formats are compared by address, so the build must point at the shared format object itself.
    EXPECT_EQ(build.format, &gVertexP3T2N3);
    ASSERT_EQ(build.numVertices(), 3u);
    EXPECT_TRUE(build.indices.empty());
    // Corners in the order 3, 2, 1 of the file; a position x becomes -z.
    expectNear(vertexOf<Plain>(build, 0).pos, glm::vec3(1, 0, 0), "corner 3 (0, 0, 1)");
    expectNear(vertexOf<Plain>(build, 1).pos, glm::vec3(0, 1, 0), "corner 2 (0, 1, 0)");
    expectNear(vertexOf<Plain>(build, 2).pos, glm::vec3(0, 0, -1), "corner 1 (1, 0, 0)");
    // Texture (0.25, 0.75) becomes (0.25, 0.25); the normal keeps the file's direction.
    EXPECT_FLOAT_EQ(vertexOf<Plain>(build, 2).s, 0.25f);
    EXPECT_FLOAT_EQ(vertexOf<Plain>(build, 2).t, 0.25f);
    EXPECT_EQ(vertexOf<Plain>(build, 1).t, 1.0f); // (1, 0) flipped
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(vertexOf<Plain>(build, i).normal, glm::vec3(0, 0, 1));
}

// Indices in a face line count from 1, so 0 is refused. The indented "v" line is not counted,
// which leaves one position and puts the face's index 2 out of range.
TEST(OBJLoader, AcceptedAndRefusedLines) {
    const struct {
        const char* name;
        std::string text;
        const char* log;      // null: accepted
        uint32_t numVertices; // when accepted
    } cases[] = {
        {"a face of four corners is a triangle of three",
         "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0 0\nvn 0 0 1\nf 1/1/1 2/1/1 3/1/1 4/1/1\n", nullptr, 3},
        {"comments, groups, objects and smoothing lines",
         std::string("# c\no a\ng b\ns 1\nusemtl m\n") + kTriangle, nullptr, 3},
        {"position//normal", "v 0 0 0\nvn 0 0 1\nf 1//1 1//1 1//1\n", "Couldn't read faces data!\n", 0},
        {"a position index of 0", "v 0 0 0\nvt 0 0 0\nvn 0 0 1\nf 0/1/1 1/1/1 1/1/1\n",
         "Couldn't read faces data!\n", 0},
        {"a negative texture index", "v 0 0 0\nvt 0 0 0\nvn 0 0 1\nf 1/-1/1 1/1/1 1/1/1\n",
         "Couldn't read faces data!\n", 0},
        {"a normal index past the normals", "v 0 0 0\nvt 0 0 0\nvn 0 0 1\nf 1/1/1 1/1/1 1/1/2\n",
         "Couldn't read faces data!\n", 0},
        {"an indented position is not one", "v 0 0 0\n  v 1 0 0\nvt 0 0 0\nvn 0 0 1\nf 1/1/1 2/1/1 1/1/1\n",
         "Couldn't read faces data!\n", 0},
        {"a texture line of two values", "vt 0.5 0.5\n", "Couldn't read texture coords data!\n", 0},
        {"a position line of two values", "v 0 0\n", "Couldn't read position data!\n", 0},
        {"a normal line of one value", "vn 1\n", "Couldn't read normal data!\n", 0},
        {"a face line of text", "f a b c\n", "Couldn't read faces data!\n", 0},
    };
    for (const auto& c : cases) {
        // A new capture for each case keeps a message of an earlier row from satisfying a later
        // one.
        test::LogCapture log;
        MeshBuild build;
        const bool parsed = parse(c.text, build);
        EXPECT_EQ(parsed, c.log == nullptr) << c.name;
        if (c.log)
            EXPECT_TRUE(log.contains(c.log)) << c.name << "\n" << log.text();
        else
            EXPECT_EQ(build.numVertices(), c.numVertices) << c.name;
    }
}

// The square's two faces have six corners, of which two pairs agree in position and texture
// coordinate, so four vertices and six indices remain.
TEST(OBJLoader, TheTangentFormWeldsAndRotatesItsFrame) {
    MeshBuild build;
    ASSERT_TRUE(parse(test::kSquareObj, build, true));
    EXPECT_EQ(build.format, &gVertexP3T2N3T3B3);
    ASSERT_EQ(build.numVertices(), 4u);
    ASSERT_EQ(build.indices.size(), 6u);
    // The normal is compared by absolute value, so +z and -z both pass, while tangent and binormal
    // must have the right sign. File corner (0, 0, 1) with texture (1, 1) ends at x 1, y 0 with s
    // 1, t 0.
    for (uint32_t i = 0; i < 4; ++i) {
        const Tangent& v = vertexOf<Tangent>(build, i);
        // The square faces the viewer after the rotation, its texture s along x and t along y.
        expectNear(glm::abs(v.normal), glm::vec3(0, 0, 1), "normal");
        expectNear(v.tangent, glm::vec3(1, 0, 0), "tangent");
        expectNear(v.binormal, glm::vec3(0, 1, 0), "binormal");
        EXPECT_FLOAT_EQ(v.s, v.pos.x);
        EXPECT_FLOAT_EQ(v.t, v.pos.y); // the file's t runs down: flipped, it runs up y
    }
}

TEST(OBJLoader, TheTangentFormRefusesMeshesPast16BitIndices) {
    // 21846 triangles of separate corners, 65538 vertices; without tangents no indices are needed.
    std::string text = "vt 0 0 0\nvn 0 0 1\n";
    // The smallest count of whole triangles that passes the limit: 21845 would need 65535
    // vertices, 21846 need 65538.
    const int numTris = 21846;
    // A different x for each position rules out welding, so the vertex count stays at three per
    // triangle.
    for (int v = 0; v < numTris * 3; ++v)
        text += "v " + std::to_string(v) + " " + std::to_string(v % 3) + " 0\n";
    for (int t = 0; t < numTris; ++t)
        text += "f " + std::to_string(3 * t + 1) + "/1/1 " + std::to_string(3 * t + 2) + "/1/1 " +
                std::to_string(3 * t + 3) + "/1/1\n";
    test::LogCapture log;
    MeshBuild build;
    EXPECT_FALSE(parse(text, build, true));
    EXPECT_TRUE(log.contains("Mesh needs 65538 vertices, more than 16-bit indices reach (65536)!"));
    // The build of the refused parse is used again, and the exact count below shows that nothing
    // of the first attempt is left in it.
    EXPECT_TRUE(parse(text, build, false));
    EXPECT_EQ(build.numVertices(), 65538u);
}

} // namespace obj_loader_test
