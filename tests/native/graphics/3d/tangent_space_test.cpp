/*
 * Checks tangent_space::mend, which welds triangle corners in place, splits them at texture seams
 * and sharp folds, and gives the vertices a normal, tangent and binormal. Small hand-made meshes
 * go in as vertex and index lists. Out come the rewritten lists and a map from new vertices to
 * input vertices. As mend overwrites its arguments, the tests keep a copy of the input where they
 * compare against it and refill the indices before another run. Further tests cover degenerate
 * triangles, running time, the lower bound from countWeldedAtLeast and refused index lists.
 */
#include "native/graphics/3d/tangent_space.h"
#include "tests/support/thread_clock.h"

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace tangent_space_test {

using tangent_space::Vertex;

// Sets position and texture coordinate and leaves the normal, tangent and binormal for mend to
// fill. With s and t left at 0, corners at one position differ in nothing but the direction of
// their face.
Vertex at(float x, float y, float z, float s = 0, float t = 0) {
    Vertex v;
    v.pos = glm::vec3(x, y, z);
    v.s = s;
    v.t = t;
    return v;
}

// The finite check is separate so that a NaN or infinity is reported as such and not just as a
// wrong length.
void expectUnit(const glm::vec3& v, const std::string& what) {
    EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z)) << what;
    EXPECT_NEAR(glm::length(v), 1.0f, 1e-5f) << what;
}

// Compares by component, so a failure shows which axis is off.
void expectNear(const glm::vec3& a, const glm::vec3& b, const std::string& what) {
    EXPECT_NEAR(a.x, b.x, 1e-4f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-4f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-4f) << what;
}

// One row of a table test. The indices refer to vertices as they are before mending.
struct Case {
    const char* name;
    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices;
    // The lowest cosine between two face normals at which their shared corners still weld. At 0 a
    // fold of 90 degrees (cosine 0) welds and one with cosine -0.2 splits; at 0.9 even 60 degrees
    // (cosine 0.5) splits.
    float crease;
    size_t welded; // vertices after mending
};

// A unit quad in the xy plane, two triangles of separate corners with texture coordinates = xy.
std::vector<Vertex> quadCorners() {
    // Corners 3 and 4 repeat corners 0 and 2, the ends of the diagonal, so six corners can weld to
    // four vertices.
    return {at(0, 0, 0, 0, 0), at(1, 0, 0, 1, 0), at(1, 1, 0, 1, 1),
            at(0, 0, 0, 0, 0), at(1, 1, 0, 1, 1), at(0, 1, 0, 0, 1)};
}

// Two triangles sharing the edge (0,0,0)-(0,1,0); the second is turned about it so that the
// cosine between the faces is cosine.
std::vector<Vertex> folded(float cosine) {
    // The first face has the normal (0, 0, 1), the second (sine, 0, cosine), so their dot product
    // is the cosine asked for. The argument must lie between -1 and 1, or the root is NaN.
    const float sine = std::sqrt(1 - cosine * cosine);
    return {at(0, 0, 0), at(1, 0, 0), at(0, 1, 0), at(0, 0, 0), at(0, 1, 0), at(-cosine, 0, sine)};
}

// A full weld turns six corners into four vertices. The texture seam parts one of the two shared
// corners, giving five; a fold beyond the crease parts both, giving six.
TEST(TangentSpace, WeldsAndSplitsByPositionTextureAndCrease) {
    std::vector<Vertex> uvSeam = quadCorners();
    uvSeam[3].s = 0.5f; // the second triangle's copy of (0,0,0) has another texture coordinate
    const Case cases[] = {
        {"flat quad", quadCorners(), {0, 1, 2, 3, 4, 5}, 0.0f, 4},
        {"texture seam", uvSeam, {0, 1, 2, 3, 4, 5}, 0.0f, 5},
        {"folded to 60 degrees", folded(0.5f), {0, 1, 2, 3, 4, 5}, 0.0f, 4},
        {"folded to 90 degrees", folded(0.0f), {0, 1, 2, 3, 4, 5}, 0.0f, 4},
        {"folded past 90 degrees", folded(-0.2f), {0, 1, 2, 3, 4, 5}, 0.0f, 6},
        {"60 degrees with a crease of 0.9", folded(0.5f), {0, 1, 2, 3, 4, 5}, 0.9f, 6},
        {"shared input vertices",
         {at(0, 0, 0), at(1, 0, 0), at(1, 1, 0), at(0, 1, 0)},
         {0, 1, 2, 0, 2, 3},
         0,
         4},
    };
    for (const Case& c : cases) {
        // Copies, because mend rewrites both lists and the loops below still need the input.
        std::vector<Vertex> vertices = c.vertices;
        std::vector<uint32_t> indices = c.indices;
        std::vector<uint32_t> map;
        ASSERT_TRUE(tangent_space::mend(vertices, indices, map, c.crease)) << c.name;
        EXPECT_EQ(vertices.size(), c.welded) << c.name;
        ASSERT_EQ(map.size(), vertices.size()) << c.name;
        ASSERT_EQ(indices.size(), c.indices.size()) << c.name;
        // Mending must keep the order of the corners: corner i of the new list stands for corner i
        // of the old one, although its vertex number may have changed.
        for (size_t i = 0; i < indices.size(); ++i) {
            ASSERT_LT(indices[i], vertices.size()) << c.name;
            // Each corner still shows its input vertex's position and texture coordinate.
            const Vertex& in = c.vertices[c.indices[i]];
            EXPECT_EQ(vertices[indices[i]].pos, in.pos) << c.name << " corner " << i;
            EXPECT_EQ(vertices[indices[i]].s, in.s) << c.name << " corner " << i;
        }
        // The map has one entry for each new vertex and names an input vertex at the same
        // position; its range is asserted before it is used as an index.
        for (size_t v = 0; v < vertices.size(); ++v) {
            ASSERT_LT(map[v], c.vertices.size()) << c.name;
            EXPECT_EQ(vertices[v].pos, c.vertices[map[v]].pos) << c.name << " vertex " << v;
            expectUnit(vertices[v].normal, std::string(c.name) + " normal");
            expectUnit(vertices[v].tangent, std::string(c.name) + " tangent");
            expectUnit(vertices[v].binormal, std::string(c.name) + " binormal");
            EXPECT_NEAR(glm::dot(vertices[v].normal, vertices[v].tangent), 0.0f, 1e-5f) << c.name;
        }
    }
}

TEST(TangentSpace, AFlatQuadHasOneNormalAndTangentsAlongItsTextureAxes) {
    std::vector<Vertex> vertices = quadCorners();
    std::vector<uint32_t> indices = {0, 1, 2, 3, 4, 5}, map;
    ASSERT_TRUE(tangent_space::mend(vertices, indices, map, 0.0f));
    // New vertices are numbered in the order their first corner appears. Corners 3 and 4 find
    // vertices 0 and 2 again, and corner 5 becomes vertex 3, so the map ends in 5.
    EXPECT_EQ(indices, (std::vector<uint32_t>{0, 1, 2, 0, 2, 3}));
    EXPECT_EQ(map, (std::vector<uint32_t>{0, 1, 2, 5}));
    for (const Vertex& v : vertices) {
        expectNear(v.normal, glm::vec3(0, 0, 1), "normal");
        expectNear(v.tangent, glm::vec3(1, 0, 0), "tangent");
        expectNear(v.binormal, glm::vec3(0, 1, 0), "binormal");
    }
    // Mirrored texture: s falls along x, the tangent turns round, the binormal keeps following t.
    vertices = quadCorners();
    for (Vertex& v : vertices)
        v.s = 1 - v.s;
    // The first run has renumbered the list for four vertices, so it is set back to the six
    // separate corners.
    indices = {0, 1, 2, 3, 4, 5};
    ASSERT_TRUE(tangent_space::mend(vertices, indices, map, 0.0f));
    expectNear(vertices[0].tangent, glm::vec3(-1, 0, 0), "mirrored tangent");
    expectNear(vertices[0].binormal, glm::vec3(0, 1, 0), "mirrored binormal");
}

TEST(TangentSpace, SmoothedNormalsAreAreaWeightedAndFoldsStayApart) {
    // A large face in the xy plane and a small one in the yz plane, meeting at 90 degrees along y.
    std::vector<Vertex> vertices = {at(0, 0, 0), at(4, 0, 0),  at(0, 1, 0),
                                    at(0, 0, 0), at(0, 0, -1), at(0, 1, 0)};
    std::vector<uint32_t> indices = {0, 1, 2, 3, 4, 5}, map;
    // The faces meet at cosine 0, which just reaches the crease of 0, so the corners along the
    // fold are smoothed together. An unweighted mean would give about (0.71, 0, 0.71) there;
    // weighting by area gives about (0.24, 0, 0.97).
    ASSERT_TRUE(tangent_space::mend(vertices, indices, map, 0.0f));
    // Shared corner: (0,0,4) + (1,0,0) areas weighted, normalised.
    expectNear(vertices[indices[0]].normal, glm::normalize(glm::vec3(1, 0, 4)), "shared corner");
    expectNear(vertices[indices[1]].normal, glm::vec3(0, 0, 1), "corner of the large face only");
    expectNear(vertices[indices[4]].normal, glm::vec3(1, 0, 0), "corner of the small face only");
    EXPECT_EQ(indices[2], indices[5]); // the other shared corner welds too

    // At cosine -0.5, or 120 degrees between the normals, the fold is beyond the crease: corners 0
    // and 3 share a position but must not share a vertex.
    std::vector<Vertex> fold = folded(-0.5f);
    indices = {0, 1, 2, 3, 4, 5};
    ASSERT_TRUE(tangent_space::mend(fold, indices, map, 0.0f));
    expectNear(fold[indices[0]].normal, glm::vec3(0, 0, 1), "first face keeps its own normal");
    EXPECT_NE(indices[0], indices[3]);
}

// Triangles without area give no face direction, and equal texture coordinates give no direction
// for the tangent. The mesh is still accepted in these cases, and the vectors must come out finite
// and of unit length.
TEST(TangentSpace, DegenerateTrianglesGiveUnitVectorsWithoutNaN) {
    // NaN compares unequal even to itself, so the row with it expects its three corners to stay
    // three vertices.
    const float nan = std::nanf("");
    const Case cases[] = {
        {"all corners equal", {at(1, 1, 1), at(1, 1, 1), at(1, 1, 1)}, {0, 1, 2}, 0, 1},
        {"corners on a line", {at(0, 0, 0), at(1, 0, 0), at(2, 0, 0)}, {0, 1, 2}, 0, 3},
        {"same texture coordinate",
         {at(0, 0, 0, 5, 5), at(1, 0, 0, 5, 5), at(0, 1, 0, 5, 5)},
         {0, 1, 2},
         0,
         3},
        {"not a number", {at(nan, 0, 0), at(1, 0, 0), at(0, 1, 0)}, {0, 1, 2}, 0, 3},
    };
    for (const Case& c : cases) {
        std::vector<Vertex> vertices = c.vertices;
        std::vector<uint32_t> indices = c.indices, map;
        ASSERT_TRUE(tangent_space::mend(vertices, indices, map, 0.0f)) << c.name;
        EXPECT_EQ(vertices.size(), c.welded) << c.name;
        for (const Vertex& v : vertices) {
            expectUnit(v.normal, std::string(c.name) + " normal");
            expectUnit(v.tangent, std::string(c.name) + " tangent");
            expectUnit(v.binormal, std::string(c.name) + " binormal");
        }
    }
}

// Rewrites the caller's lists, so the result can be examined after the timing. A failed mend is
// recorded as a test failure, but the time is returned all the same.
double secondsToMend(std::vector<Vertex>& vertices, std::vector<uint32_t>& indices) {
    std::vector<uint32_t> map;
    const double start = test::threadSeconds();
    EXPECT_TRUE(tangent_space::mend(vertices, indices, map, 0.0f));
    return test::threadSeconds() - start;
}

// Model files are downloaded: many corners at one position must not cost the square of their
// count (these took minutes when every corner there was compared with every face there).
TEST(TangentSpace, ManyCornersAtOnePositionMendInLinearTime) {
    // A cone of 40000 faces: their apex corners share a position, each face its own direction.
    // So many directions at one position are not smoothed together.
    const uint32_t n = 40000;
    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices;
    // The remainder makes rim(n) the very same point as rim(0), so the last face closes the cone
    // exactly; an angle of a full turn could differ from 0 by rounding.
    const auto rim = [&](uint32_t i) {
        const float a = 6.2831853f * float(i % n) / float(n);
        return at(std::cos(a), std::sin(a), 1);
    };
    for (uint32_t i = 0; i < n; ++i) {
        for (const Vertex& v : {at(0, 0, 0), rim(i), rim(i + 1)})
            vertices.push_back(v);
        for (uint32_t k = 0; k < 3; ++k)
            indices.push_back(3 * i + k);
    }
    // Kept because mend replaces the vertices, while the expected normals are worked out from the
    // original corners.
    const std::vector<Vertex> cone = vertices;
    // Comparing all apex corners with all faces would take 40000 x 40000, or 1.6 billion, steps;
    // the generous limit is meant to tell that growth from a slow machine.
    EXPECT_LT(secondsToMend(vertices, indices), 20.0);
    // A cone smoothed all over would have 40000 rim vertices and one apex, 40001 in total, so a
    // single shared apex fails here.
    EXPECT_GT(vertices.size(), n + 2) << "apex corners of other directions stay apart";
    for (uint32_t face : {0u, n / 3, n - 1}) {
        const Vertex& apex = vertices[indices[3 * face]];
        // The apex is the origin, so the two rim positions are also the edges leaving it, and
        // their cross product is the face's normal.
        const glm::vec3 own = glm::normalize(glm::cross(cone[3 * face + 1].pos, cone[3 * face + 2].pos));
        expectNear(apex.normal, own, "apex of face " + std::to_string(face));
    }

    // 60000 faces with all their corners at one position: one direction, one vertex.
    std::vector<Vertex> point(180000, at(2, 2, 2, 0.5f, 0.5f));
    // Three corners for each of the 60000 faces, numbered straight through, so that the welding is
    // left entirely to mend.
    std::vector<uint32_t> pointIndices(point.size());
    for (uint32_t i = 0; i < pointIndices.size(); ++i)
        pointIndices[i] = i;
    EXPECT_LT(secondsToMend(point, pointIndices), 20.0);
    EXPECT_EQ(point.size(), 1u);
    expectUnit(point[0].normal, "point normal");
}

// The bound counts different pairs of position and texture coordinate among the indexed vertices
// and ignores creases, which can only add vertices.
TEST(TangentSpace, WeldedCountsHaveALowerBoundOfPositionAndTextureCoordinate) {
    const std::vector<Vertex> vertices = {at(0, 0, 0), at(1, 0, 0), at(0, 1, 0), at(0, 0, 0, 1, 0),
                                          at(-0.0f, 0, 0)};
    // Vertex 4 equals vertex 0, since -0.0 and 0 compare equal, and vertex 3 differs in s. That
    // leaves 0, 1, 2 and 3.
    EXPECT_EQ(tangent_space::countWeldedAtLeast(vertices, {0, 1, 2, 0, 4, 3}), 4u);
    // Index 9 is past the five vertices and is left out of the count; 0 and 4 count as one.
    EXPECT_EQ(tangent_space::countWeldedAtLeast(vertices, {0, 4, 9}), 1u);
    std::vector<Vertex> mended = vertices;
    std::vector<uint32_t> indices = {0, 1, 2, 3, 1, 2}, map;
    // Must be taken before mend, which changes both lists.
    const size_t least = tangent_space::countWeldedAtLeast(mended, indices);
    ASSERT_TRUE(tangent_space::mend(mended, indices, map, 0.0f));
    EXPECT_GE(mended.size(), least);
}

// The count must be a multiple of three above zero and the indices must be below the vertex count:
// with three vertices, index 3 is the first one refused.
TEST(TangentSpace, RefusesIndexListsThatAreNotWholeTrianglesInRange) {
    const struct {
        const char* name;
        std::vector<uint32_t> indices;
    } cases[] = {
        {"empty", {}},
        {"two corners", {0, 1}},
        {"four corners", {0, 1, 2, 0}},
        {"past the vertices", {0, 1, 3}},
    };
    for (const auto& c : cases) {
        std::vector<Vertex> vertices = {at(0, 0, 0), at(1, 0, 0), at(0, 1, 0)};
        // The 7 is a marker: if it is still there afterwards, a refused call has left the map
        // alone, just like the vertices and indices.
        std::vector<uint32_t> indices = c.indices, map = {7};
        EXPECT_FALSE(tangent_space::mend(vertices, indices, map, 0.0f)) << c.name;
        EXPECT_EQ(vertices.size(), 3u) << c.name;
        EXPECT_EQ(indices, c.indices) << c.name;
        EXPECT_EQ(map, std::vector<uint32_t>{7}) << c.name;
    }
}

} // namespace tangent_space_test
