/*
 * Feeds MD5 mesh and animation text from memory to the loader and compares the resulting vertices,
 * joints, frames and log messages with expected values. Mesh texts come from a shared sample, from
 * oneTriangle, or are built line by line in the test. They go through parse into a MeshBuild,
 * whose packed vertices are read back with vertexOf and firstCorner. The animation tests edit a
 * shared sample clip with replaced, so a case differs from a good file in a few known places, and
 * they release the Anim they receive. The table tests give a case its own build, joints, clip or
 * log capture, so one case cannot colour the next.
 */
#include "native/graphics/3d/md5_loader.h"

#include "native/graphics/3d/anim/anim.h"
#include "tests/native/graphics/3d/model_texts.h"
#include "tests/support/log_capture.h"
#include "tests/support/thread_clock.h"

#include <glm/geometric.hpp>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace md5_loader_test {

// The layout is read through a cast, so order and types must match the bytes of the vertex format:
// 3 + 2 + 3 + 4 + 4 = 16 floats. Joint indices are floats here too, which is why the tests compare
// them with 0.0f and 1.0f.
struct Skinned { // gVertexP3T2N3I4W4
    glm::vec3 pos;
    float s, t;
    glm::vec3 normal;
    float joints[4];
    float weights[4];
};

// The reference points into the memory that build.vertex returns, so it must not be used after the
// build is gone. There is no range check here; callers keep i below numVertices().
const Skinned& vertexOf(const MeshBuild& build, uint32_t i) {
    return *reinterpret_cast<const Skinned*>(build.vertex(i));
}

// A mesh text of joints hanging from the first one and one triangle whose first corner carries
// the given weight lines.
std::string oneTriangle(int numJoints, const std::vector<std::string>& firstWeights) {
    // With two weight lines, corner 0 takes weights 0 and 1, corner 1 takes weight 2, corner 2
    // takes weight 3, and numweights is 4. The corners differ in texture coordinate, which keeps
    // them apart and lets firstCorner find the first one.
    std::string text = "MD5Version 10\nnumJoints " + std::to_string(numJoints) + "\nnumMeshes 1\njoints {\n";
    // The joints sit at the origin without rotation, so a corner's position is just the sum of
    // weight times offset, easy to work out by hand in a test case.
    for (int j = 0; j < numJoints; ++j)
        text += "\t\"j" + std::to_string(j) + "\" " + (j == 0 ? "-1" : "0") + " ( 0 0 0 ) ( 0 0 0 )\n";
    const size_t n = firstWeights.size();
    text += "}\nmesh {\n\tnumverts 3\n\tvert 0 ( 0 0 ) 0 " + std::to_string(n) + "\n";
    text +=
        "\tvert 1 ( 1 0 ) " + std::to_string(n) + " 1\n\tvert 2 ( 0 1 ) " + std::to_string(n + 1) + " 1\n";
    text += "\tnumtris 1\n\ttri 0 0 1 2\n\tnumweights " + std::to_string(n + 2) + "\n";
    // An entry of firstWeights holds the rest of the line after the index: joint, weight, then the
    // offset in parentheses.
    for (size_t w = 0; w < n; ++w)
        text += "\tweight " + std::to_string(w) + " " + firstWeights[w] + "\n";
    text += "\tweight " + std::to_string(n) + " 0 1 ( 1 0 0 )\n\tweight " + std::to_string(n + 1) +
            " 0 1 ( 0 1 0 )\n}\n";
    return text;
}

// The defaults describe a caller who wants no joints back: a null array with room for 0 and no
// place for the count.
bool parse(const std::string& text, MeshBuild& build, Joint* joints = nullptr, unsigned maxJoints = 0,
           unsigned* numJoints = nullptr) {
    return md5_loader::parseMesh(text.data(), uint32_t(text.size()), joints, maxJoints, numJoints, build);
}

// The first corner of the triangle: the vertex whose texture coordinate is (0, 0).
const Skinned* firstCorner(const MeshBuild& build) {
    // Searches by texture coordinate rather than taking vertex 0, so the tests do not depend on
    // the order the vertices end up in. The result is null when no vertex matches, and otherwise
    // points into the build.
    for (uint32_t i = 0; i < build.numVertices(); ++i)
        if (vertexOf(build, i).s == 0 && vertexOf(build, i).t == 0) return &vertexOf(build, i);
    return nullptr;
}

TEST(MD5Mesh, GetLineSplitsLongLinesAndKeepsCarriageReturns) {
    // Covers a carriage return before the newline, empty lines, a line longer than the buffer and
    // a last line without a newline.
    const std::string data = "ab\r\n\n\ncd" + std::string(600, 'x') + "\nlast";
    std::vector<std::string> lines;
    char line[md5_loader::kLineSize];
    // getLine returns the position to go on from, so the loop ends once that reaches the end of
    // the data. The data has no terminator the loader is told about; the size is what bounds it.
    for (uint32_t pos = 0; pos < data.size();) {
        pos = md5_loader::getLine(data.data(), uint32_t(data.size()), pos, line, md5_loader::kLineSize);
        lines.push_back(line);
    }
    // The two empty lines between "ab" and "cd" yield no entries, and the long line yields two.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "ab\r");
    // A piece holds 511 characters plus the terminator: "cd" and 509 of the 600 x. The other 91
    // come back as the next line, so nothing is lost at the cut.
    EXPECT_EQ(lines[1], "cd" + std::string(509, 'x'));
    EXPECT_EQ(lines[2], std::string(91, 'x'));
    EXPECT_EQ(lines[3], "last");
}

TEST(MD5Mesh, TwoJointsAndTwoSquares) {
    MeshBuild build;
    Joint joints[32];
    unsigned numJoints = 0;
    ASSERT_TRUE(parse(test::kTwoJointMesh, build, joints, 32, &numJoints));
    EXPECT_EQ(numJoints, 2u);
    EXPECT_EQ(joints[0].name, "\"root\""); // the quotes stay part of the name
    EXPECT_EQ(joints[1].name, "\"arm\"");
    EXPECT_EQ(joints[0].parent, -1);
    EXPECT_EQ(joints[1].parent, 0);
    // The arm hangs from a root that leaves its position unchanged, so the composed pose can be
    // compared exactly.
    EXPECT_EQ(joints[1].pose.position, glm::vec3(0, 2, 0));
    EXPECT_EQ(build.format, &gVertexP3T2N3I4W4);
    ASSERT_EQ(build.numVertices(), 8u); // each square welds to its four corners
    // Two squares of two triangles each give 4 * 3 = 12 indices, while welding brings the corners
    // down to 8 vertices.
    ASSERT_EQ(build.indices.size(), 12u);
    for (uint32_t i = 0; i < 8; ++i) {
        const Skinned& v = vertexOf(build, i);
        const float joint = i < 4 ? 0.0f : 1.0f; // vertices in first-use order: the root's square first
        EXPECT_EQ(v.joints[0], joint) << i;
        EXPECT_EQ(v.weights[0], 1.0f) << i;
        EXPECT_EQ(v.weights[1], 0.0f) << i;
        EXPECT_NEAR(glm::length(v.normal), 1.0f, 1e-5f) << i;
        // The absolute value accepts a normal facing either way along z; the test does not fix the
        // winding.
        EXPECT_NEAR(std::abs(v.normal.z), 1.0f, 1e-5f) << i;
        // The arm joint stands at y = 2, yet y still equals t, between 0 and 1: the joint's pose
        // is not applied to a vertex fully weighted to it. The squares differ in z, 0 for the root
        // and 0.5 for the arm.
        EXPECT_EQ(v.pos, glm::vec3(v.s, v.t, joint * 0.5f)) << i; // relative to the joint; texture = xy
    }
}

TEST(MD5Mesh, VersionOtherThanTenIsRefused) {
    test::LogCapture log;
    MeshBuild build;
    std::string text = test::kTwoJointMesh;
    // Changes the first "10" in the text, which must be the one on the version line. The
    // replacement has the same length, so the rest of the file is untouched.
    text.replace(text.find("10"), 2, "11");
    EXPECT_FALSE(parse(text, build));
    EXPECT_TRUE(log.contains("Error: bad model version\n"));
    EXPECT_EQ(build.numVertices(), 0u);
}

TEST(MD5Mesh, WeightRules) {
    const struct {
        const char* name;
        // Lines for oneTriangle, in file order. The order matters, because the skin slots are
        // filled in that order and there are four of them.
        std::vector<std::string> weights;
        // Room in the joint array. With 2, joints 0 and 1 are kept out of the five declared, so
        // joint 3 exists in the file but has no place in the skin.
        unsigned maxJoints;
        // The position adds up more weights than the skin keeps: five of 0.2 at x = 1 to 5 give
        // 0.2 * 15 = 3, though four slots are filled. Weights that are skipped are not made up
        // for: with joint 5 undeclared, 0.5 * (0 2 0) leaves (0, 1, 0).
        glm::vec3 pos;
        // Expected slots from the first one on. The weights are not scaled back to 1, so four
        // slots of 0.2 add up to 0.8. A skipped weight takes no slot, so the next good one lands
        // in slot 0.
        std::vector<float> skinJoints, skinWeights;
        const char* warning; // null: none
    } cases[] = {
        {"five weights of 0.2",
         {"0 0.2 ( 1 0 0 )", "1 0.2 ( 2 0 0 )", "2 0.2 ( 3 0 0 )", "3 0.2 ( 4 0 0 )", "4 0.2 ( 5 0 0 )"},
         32,
         {3, 0, 0},
         {0, 1, 2, 3},
         {0.2f, 0.2f, 0.2f, 0.2f},
         "Mesh has more than 4 bones on vertex (5)!"},
        {"a weight of 0.0005 is ignored",
         {"1 0.0005 ( 100 0 0 )", "0 1 ( 1 1 1 )"},
         32,
         {1, 1, 1},
         {0, 0},
         {1, 0},
         nullptr},
        {"a weight on a joint past the kept ones moves but does not skin",
         {"3 0.5 ( 2 0 0 )", "0 0.5 ( 0 2 0 )"},
         2,
         {1, 1, 0},
         {0, 0},
         {0.5f, 0},
         nullptr},
        {"a weight on a joint the file does not declare is skipped",
         {"5 0.5 ( 2 0 0 )", "0 0.5 ( 0 2 0 )"},
         32,
         {0, 1, 0},
         {0, 0},
         {0.5f, 0},
         nullptr},
    };
    for (const auto& c : cases) {
        test::LogCapture log;
        MeshBuild build;
        Joint joints[32];
        // Five joints are declared, 0 to 4, which makes joint 4 the last valid one and joint 5 the
        // first undeclared one.
        ASSERT_TRUE(parse(oneTriangle(5, c.weights), build, joints, c.maxJoints)) << c.name;
        const Skinned* v = firstCorner(build);
        ASSERT_NE(v, nullptr) << c.name;
        // The tolerance is tight enough to notice the ignored weight: 0.0005 * 100 would move x by
        // 0.05.
        EXPECT_NEAR(glm::distance(v->pos, c.pos), 0.0f, 1e-5f) << c.name;
        for (size_t i = 0; i < c.skinJoints.size(); ++i) {
            EXPECT_EQ(v->joints[i], c.skinJoints[i]) << c.name << " slot " << i;
            EXPECT_FLOAT_EQ(v->weights[i], c.skinWeights[i]) << c.name << " slot " << i;
        }
        if (c.warning)
            EXPECT_TRUE(log.contains(c.warning)) << c.name;
        else
            EXPECT_FALSE(log.contains("more than 4 bones")) << c.name;
    }
}

TEST(MD5Mesh, JointLines) {
    // These two lengths lie on either side of the longest name a joint line may carry: 63
    // characters are read, 64 make the line fail.
    const std::string name63(63, 'n'), name64(64, 'n');
    const struct {
        const char* name;
        std::string lines;
        unsigned maxJoints;
        // A joint's slot follows from its line, not from how many lines were good: when the first
        // line is refused, the second still fills joint 1. The 63-character name is read whole but
        // stored as its first 31 characters.
        std::vector<std::string> written; // names, "" for a joint left as it was
    } cases[] = {
        {"plain", "\"a\" -1 ( 0 0 0 ) ( 0 0 0 )\n\"b\" 0 ( 1 0 0 ) ( 0 0 0 )\n", 32, {"\"a\"", "\"b\""}},
        {"a name with a blank",
         "\"a b\" -1 ( 0 0 0 ) ( 0 0 0 )\n\"c\" -1 ( 1 0 0 ) ( 0 0 0 )\n",
         32,
         {"", "\"c\""}},
        {"a parent that comes later",
         "\"a\" 1 ( 0 0 0 ) ( 0 0 0 )\n\"b\" -1 ( 1 0 0 ) ( 0 0 0 )\n",
         32,
         {"", "\"b\""}},
        {"its own parent", "\"a\" -1 ( 0 0 0 ) ( 0 0 0 )\n\"b\" 1 ( 1 0 0 ) ( 0 0 0 )\n", 32, {"\"a\"", ""}},
        {"past maxJoints", "\"a\" -1 ( 0 0 0 ) ( 0 0 0 )\n\"b\" 0 ( 1 0 0 ) ( 0 0 0 )\n", 1, {"\"a\"", ""}},
        {"a name of 63 characters",
         name63 + " -1 ( 0 0 0 ) ( 0 0 0 )\n\"b\" 0 ( 0 0 0 ) ( 0 0 0 )\n",
         32,
         {name63.substr(0, 31), "\"b\""}},
        {"a name of 64 characters",
         name64 + " -1 ( 0 0 0 ) ( 0 0 0 )\n\"b\" -1 ( 0 0 0 ) ( 0 0 0 )\n",
         32,
         {"", "\"b\""}},
        {"too few values", "\"a\" -1 ( 0 0 0 ) ( 0 0 )\n\"b\" -1 ( 0 0 0 ) ( 0 0 0 )\n", 32, {"", "\"b\""}},
    };
    for (const auto& c : cases) {
        const std::string text = "MD5Version 10\nnumJoints 2\njoints {\n" + c.lines + "}\n";
        MeshBuild build;
        Joint joints[32];
        // A start value no case expects, so the check below fails if the parser leaves the count
        // unwritten.
        unsigned numJoints = 99;
        parse(text, build, joints, c.maxJoints, &numJoints); // no triangles: nothing to mend
        // The count stays 2 even when a line is refused or maxJoints is 1, so a caller must not
        // take it as the number of joints written to its array.
        EXPECT_EQ(numJoints, 2u) << c.name;                  // as declared
        for (size_t i = 0; i < c.written.size(); ++i)
            EXPECT_EQ(std::string(joints[i].name.c_str()), c.written[i]) << c.name << " joint " << i;
    }
}

TEST(MD5Mesh, ThirtyJointsWithRoomForThirtyTwo) {
    MeshBuild build;
    Joint joints[32];
    unsigned numJoints = 0;
    // Puts the whole weight of the first corner on the last of the 30 joints, past the skinning
    // limit but inside the array of 32.
    std::string text = oneTriangle(30, {"29 1 ( 0 0 0 )"});
    ASSERT_TRUE(parse(text, build, joints, 32, &numJoints));
    EXPECT_EQ(numJoints, 30u);
    // Storing joints and skinning with them have separate limits: joint 29 is written because the
    // array has room for it.
    EXPECT_EQ(joints[29].name, "\"j29\"");
    EXPECT_EQ(joints[29].parent, 0);
    // Bone indices stop at the shader's 24 matrices: the weight on joint 29 does not skin.
    EXPECT_EQ(firstCorner(build)->weights[0], 0.0f);
}

TEST(MD5Mesh, ChildJointsAreComposedWithTheirParents) {
    // The root turned a quarter about z (x, y, z = 0, 0, 0.7071; w is derived negative).
    const std::string text = "MD5Version 10\nnumJoints 2\njoints {\n\"r\" -1 ( 5 0 0 ) ( 0 0 0.70710678 )\n"
                             "\"c\" 0 ( 1 0 0 ) ( 0 0 0 )\n}\n";
    MeshBuild build;
    Joint joints[2];
    parse(text, build, joints, 2);
    // With z = 0.7071 and w = -0.7071 the half angle is 135 degrees, a turn of 270, which is a
    // quarter turn clockwise. It takes the child's (1, 0, 0) to (0, -1, 0), and the root's (5, 0,
    // 0) is added. A positive w would give (5, 1, 0) instead.
    EXPECT_NEAR(glm::distance(joints[1].pose.position, glm::vec3(5, -1, 0)), 0.0f, 1e-5f);
    EXPECT_NEAR(glm::length(joints[1].pose.orientation), 1.0f, 1e-5f);
}

TEST(MD5Mesh, EntriesOutsideTheDeclaredCountsAreSkipped) {
    const struct {
        const char* name;
        std::string replace, with;
        // Losing triangle 3 leaves the second square with one triangle, so 4 + 3 = 7 vertices
        // remain. A fault in the weights alone costs no triangle, and the count stays 8.
        uint32_t vertices; // after mending
    } cases[] = {
        {"a triangle index past numtris", "tri 3 4 7 6", "tri 4 4 7 6", 7},
        {"a triangle corner past numverts", "tri 3 4 7 6", "tri 3 4 8 6", 7},
        {"a negative triangle corner", "tri 3 4 7 6", "tri 3 -4 7 6", 7},
        {"a vertex index past numverts", "vert 7 ( 0 1 ) 7 1", "vert 8 ( 0 1 ) 7 1", 7},
        {"weights past numweights", "vert 7 ( 0 1 ) 7 1", "vert 7 ( 0 1 ) 7 1000000", 8},
        {"a weight index past numweights", "weight 7 1", "weight 8 1", 8},
        {"a negative weight start", "vert 7 ( 0 1 ) 7 1", "vert 7 ( 0 1 ) -2000000000 2000000000", 8},
    };
    for (const auto& c : cases) {
        std::string text = test::kTwoJointMesh;
        const size_t at = text.find(c.replace);
        // Without this check a change to the sample text could leave a case testing nothing, or
        // make the replace below throw.
        ASSERT_NE(at, std::string::npos) << c.name;
        text.replace(at, c.replace.size(), c.with);
        MeshBuild build;
        Joint joints[2];
        ASSERT_TRUE(parse(text, build, joints, 2)) << c.name;
        EXPECT_EQ(build.numVertices(), c.vertices) << c.name;
        // After an entry is dropped, the remaining indices must still point at vertices that
        // exist.
        for (uint16_t index : build.indices)
            EXPECT_LT(index, build.numVertices()) << c.name;
    }
}

TEST(MD5Mesh, AMeshPast16BitIndicesIsRefused) {
    // 21846 triangles of separate corners: 65538 vertices.
    const int numTris = 21846, numVerts = numTris * 3;
    std::string text = "MD5Version 10\nnumJoints 1\nnumMeshes 1\njoints {\n\"r\" -1 ( 0 0 0 ) ( 0 0 0 )\n}\n";
    text += "mesh {\nnumverts " + std::to_string(numVerts) + "\nnumtris " + std::to_string(numTris) +
            "\nnumweights " + std::to_string(numVerts) + "\n";
    // Texture coordinates are the same throughout, so the position has to keep the corners apart:
    // x is the vertex number, which no two share, and nothing can weld.
    for (int v = 0; v < numVerts; ++v) {
        text += "vert " + std::to_string(v) + " ( 0 0 ) " + std::to_string(v) + " 1\n";
        text += "weight " + std::to_string(v) + " 0 1 ( " + std::to_string(v) + " " + std::to_string(v % 3) +
                " 0 )\n";
    }
    for (int t = 0; t < numTris; ++t)
        text += "tri " + std::to_string(t) + " " + std::to_string(3 * t) + " " + std::to_string(3 * t + 1) +
                " " + std::to_string(3 * t + 2) + "\n";
    text += "}\n";
    test::LogCapture log;
    MeshBuild build;
    EXPECT_FALSE(parse(text, build));
    EXPECT_TRUE(log.contains("Mesh needs 65538 vertices, more than 16-bit indices reach (65536)!"));
    // One triangle fewer fits.
    test::LogCapture log2;
    // Cuts the last triangle line with its newline but leaves numtris as declared. The 21845
    // triangles left need 65535 vertices, just within reach of 16-bit indices.
    const size_t lastTri = text.rfind("tri ");
    text.erase(lastTri, text.find('\n', lastTri) + 1 - lastTri);
    EXPECT_TRUE(parse(text, build));
    // The build is the one the refused parse was given, so this also shows that nothing from that
    // attempt is added to the new result.
    EXPECT_EQ(build.numVertices(), 65535u);
}

// Corners that no welding can bring under the limit are refused before the mending, which on
// 90000 corners at one position took minutes.
TEST(MD5Mesh, AMeshPast16BitIndicesIsRefusedBeforeItIsMended) {
    const int numTris = 30000, numVerts = numTris * 3;
    std::string text = "MD5Version 10\nnumJoints 1\nnumMeshes 1\njoints {\n\"r\" -1 ( 0 0 0 ) ( 0 0 0 )\n}\n";
    text += "mesh {\nnumverts " + std::to_string(numVerts) + "\nnumtris " + std::to_string(numTris) +
            "\nnumweights 1\nweight 0 0 1 ( 0 0 0 )\n";
    // Here the corners share one position and differ in their texture coordinate, so they cannot
    // weld either, while a search by position would find 90000 candidates at one point.
    for (int v = 0; v < numVerts; ++v)
        text += "vert " + std::to_string(v) + " ( " + std::to_string(v) + " 0 ) 0 1\n";
    for (int t = 0; t < numTris; ++t)
        text += "tri " + std::to_string(t) + " " + std::to_string(3 * t) + " " + std::to_string(3 * t + 1) +
                " " + std::to_string(3 * t + 2) + "\n";
    text += "}\n";
    test::LogCapture log;
    MeshBuild build;
    // The clock starts after the text is built, so the limit applies to the parse alone. It is
    // generous on purpose of telling seconds from minutes, not of measuring speed.
    const double start = test::threadSeconds();
    EXPECT_FALSE(parse(text, build));
    EXPECT_LT(test::threadSeconds() - start, 20.0);
    EXPECT_TRUE(log.contains("Mesh needs 90000 vertices, more than 16-bit indices reach (65536)!"));
}

// Animation files

Anim* parseAnim(const std::string& text, const char* name = "walk") {
    // The caller owns one reference to the returned clip and must release it; a refused text gives
    // null.
    return md5_loader::parseAnim(text.data(), uint32_t(text.size()), name);
}

// Works on its own copy and changes the first match. Text without a match comes back unchanged, so
// a case has to quote the clip exactly, tabs included.
std::string replaced(std::string text, const std::string& what, const std::string& with) {
    const size_t at = text.find(what);
    if (at != std::string::npos) text.replace(at, what.size(), with);
    return text;
}

TEST(MD5Anim, ThreeFramesOfTwoJoints) {
    Anim* anim = parseAnim(test::kArmClip, "arm_wave");
    ASSERT_NE(anim, nullptr);
    EXPECT_STREQ(anim->getName(), "arm_wave");
    EXPECT_EQ(anim->getNumFrames(), 3);
    EXPECT_EQ(anim->getNumJoints(), 2);
    EXPECT_EQ(anim->getFrameRate(), 24);
    const glm::vec3 arm[3] = {{0, 2, 0}, {1, 1, 0}, {2, 0, 0}};
    for (int f = 0; f < 3; ++f) {
        // Frames lie one after another with one pose per joint, so frame f starts at f * 2 and the
        // arm is the second pose in it.
        const JointPose* frame = anim->getFrames() + f * 2;
        EXPECT_EQ(frame[0].position, glm::vec3(0.0f)) << f;
        EXPECT_EQ(frame[1].position, arm[f]) << f;
        // A quaternion and its negative are the same rotation, so w may be 1 or -1 for an
        // unrotated joint.
        EXPECT_NEAR(std::abs(frame[1].orientation.w), 1.0f, 1e-6f) << f;
    }
    anim->release();
}

TEST(MD5Anim, FrameRules) {
    const struct {
        const char* name;
        std::string text;
        // The base frame has the arm at (0, 2, 0), and flags 3 replace x and y from the start
        // index on. Start 1 asks for values 1 and 2 of a frame that has 0 and 1, so y stays 2. In
        // the hierarchy case the root's base moves to x = 9: an arm still attached to it would end
        // at (9, 2, 0), not (0, 2, 0).
        glm::vec3 armFrame2; // the arm in the last frame
    } cases[] = {
        {"flags 0 keep the base frame",
         replaced(test::kArmClip, "\"arm\"\t0 3 0", "\"arm\"\t0 0 0"),
         {0, 2, 0}},
        {"three values a line fill three of six slots",
         replaced(replaced(test::kArmClip, "numAnimatedComponents 2", "numAnimatedComponents 8"), "\t2 0\n",
                  "\t7 7 7\n\t5 6 7\n"),
         {7, 7, 0}},
        {"values past the declared ones are skipped",
         replaced(test::kArmClip, "\"arm\"\t0 3 0", "\"arm\"\t0 3 1"),
         {0, 2, 0}},
        {"a start index past the values is skipped",
         replaced(test::kArmClip, "\"arm\"\t0 3 0", "\"arm\"\t0 3 100"),
         {0, 2, 0}},
        {"a negative start index is skipped",
         replaced(test::kArmClip, "\"arm\"\t0 3 0", "\"arm\"\t0 3 -5"),
         {0, 2, 0}},
        {"a hierarchy line whose parent is not earlier is skipped: a root on its base frame",
         replaced(replaced(test::kArmClip, "\"arm\"\t0 3 0", "\"arm\"\t1 3 0"),
                  "( 0 0 0 ) ( 0 0 0 )\n\t( 0 2", "( 9 0 0 ) ( 0 0 0 )\n\t( 0 2"),
         {0, 2, 0}},
        {"a frame past numFrames is ignored",
         replaced(test::kArmClip, "frame 1 {\n\t1 1", "frame 3 {\n\t1 1"),
         {2, 0, 0}},
    };
    for (const auto& c : cases) {
        Anim* anim = parseAnim(c.text);
        ASSERT_NE(anim, nullptr) << c.name;
        // Pose 5 is frame 2 * 2 joints + joint 1. When frame 1 is renumbered to 3, this last frame
        // must stay as it was.
        EXPECT_NEAR(glm::distance(anim->getFrames()[5].position, c.armFrame2), 0.0f, 1e-5f) << c.name;
        anim->release();
    }
}

TEST(MD5Anim, RefusedFiles) {
    // Raises the declared count and adds no joint lines: the limit of 24 is checked against the
    // number in the header.
    std::string manyJoints = replaced(test::kArmClip, "numJoints 2", "numJoints 25");
    const struct {
        const char* name;
        std::string text;
        // A part of the expected message. Three different faults share one text, because frames,
        // joints and rate must be known and plausible by the time the clip is created; numFrames
        // placed after numJoints comes too late.
        const char* log;
    } cases[] = {
        {"version 11", replaced(test::kArmClip, "MD5Version 10", "MD5Version 11"),
         "Error: bad animation version\n"},
        {"joints before frames",
         replaced(replaced(test::kArmClip, "numFrames 3\n", ""), "frameRate 24", "frameRate 24\nnumFrames 3"),
         "Fail to create anim! Param is invalid!"},
        {"no frame rate", replaced(test::kArmClip, "frameRate 24", ""),
         "Fail to create anim! Param is invalid!"},
        {"25 joints", manyJoints,
         "Fail to create anim! Number of joints (25) is greater than max allowed (24)!"},
        {"a frame count longer than the file",
         replaced(test::kArmClip, "numFrames 3", "numFrames 2000000000"),
         "Fail to create anim! Param is invalid!"},
    };
    for (const auto& c : cases) {
        test::LogCapture log;
        EXPECT_EQ(parseAnim(c.text), nullptr) << c.name;
        EXPECT_TRUE(log.contains(c.log)) << c.name << "\n" << log.text();
    }
}

} // namespace md5_loader_test
