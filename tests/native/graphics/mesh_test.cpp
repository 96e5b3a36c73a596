/*
 * Checks meshes on both back ends: on the recording Direct3D 9 device by comparing the recorded
 * calls as text, on OpenGL by drawing a quad and reading pixels. Mesh::create returns a mesh even
 * when the build fails; the error is kept in the mesh, which still has to be released. Null comes
 * back only where the registry is full or not running. The remaining tests cover primitive counts
 * and the translation of vertex layouts into Direct3D declarations.
 */
#include "native/graphics/render/dx9/mesh_dx.h"
#include "native/graphics/render/mesh.h"
#include "native/graphics/render/shader.h"
#include "tests/native/graphics/graphics_fixture.h"
#include "tests/support/assert_capture.h"
#include "tests/support/log_capture.h"

namespace mesh_test {

using Calls = std::vector<std::string>;
using dx9::recorder::calls;
using test::DXRenderFixture;

// Room for 64 vertices of 8 floats, the 32 bytes of gVertexP4C4. The recorder tests compare calls
// and sizes, so the contents do not matter.
const float kVertices[64 * 8] = {};
const uint16_t kShortIndices[36] = {};
// Two triangles of a quad that share the edge from 0 to 2.
const uint8_t kByteIndices[6] = {0, 1, 2, 0, 2, 3};

TEST(MeshPrimitives, CountsFollowTheType) {
    const struct {
        PrimitiveType type;
        unsigned n;
        // -1 marks a vertex count the type cannot use, such as 7 for triangles. Triangles take n /
        // 3, lines n / 2, strips and fans n - 2, line strips n - 1, and loops and points n. A line
        // strip of 1 vertex is valid but draws 0 lines.
        int64_t count;
    } cases[] = {
        {ptTriangles, 6, 2},        {ptTriangles, 7, -1},  {ptTriangles, 9, 3}, {ptTriangleStrip, 2, -1},
        {ptTriangleStrip, 5, 3},    {ptTriangleFan, 3, 1}, {ptLines, 5, -1},    {ptLines, 4, 2},
        {ptLineStrip, 1, 0},        {ptLineStrip, 0, -1},  {ptLineLoop, 4, 4},  {ptPoints, 7, 7},
        {numPrimitiveTypes, 3, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(primitiveCount(c.type, c.n), c.count) << "type " << c.type << " n " << c.n;
}

// Has no fixture, so nothing has started the mesh subsystem. The state after a shutdown is checked
// at the end of the registry test.
TEST(MeshRegistry, RefusesBeforeInitAndAfterShutdown) {
    test::LogCapture log;
    EXPECT_EQ(Mesh::createMesh(), nullptr);
    EXPECT_TRUE(log.contains("Fail to create mesh! Mesh subsystem not initialized!"));
    EXPECT_FALSE(Mesh::drawVertices(kVertices, 3, ptTriangles));
}

TEST_F(DXRenderFixture, MeshRegistryHolds128AndRemovesByMovingTheLast) {
    std::vector<Mesh*> meshes;
    for (unsigned i = 0; i < kMaxMeshes; ++i)
        meshes.push_back(Mesh::create(kVertices, 3, ptTriangles, &gVertexP4C4));
    {
        test::LogCapture log;
        EXPECT_EQ(Mesh::createMesh(), nullptr);
        EXPECT_TRUE(log.contains("Fail to create mesh! Max number of meshes reached!"));
    }
    meshes[5]->release();
    // Removal fills the gap with the last mesh instead of shifting the rest, so an index does not
    // keep naming the same mesh after a release; the pointer does.
    EXPECT_EQ(Mesh::getMesh(5), meshes.back()) << "the last moves into the gap";
    EXPECT_EQ(Mesh::getNumMeshes(), kMaxMeshes - 1);
    Mesh* again = Mesh::createMesh();
    EXPECT_NE(again, nullptr);
    {
        test::AssertCapture asserts;
        // The valid indices end at kMaxMeshes - 1. The capture records the assertion, and the call
        // must still return null.
        EXPECT_EQ(Mesh::getMesh(kMaxMeshes), nullptr);
        EXPECT_TRUE(asserts.has("i < gMeshes.size()"));
    }
    test::LogCapture log;
    Mesh::shutdown();
    // 128 meshes less the released one, plus the one made again, are 128. The pointers in meshes
    // are not used after this shutdown.
    EXPECT_TRUE(log.contains("Not all meshes released while shutdown: 128"));
    EXPECT_EQ(Mesh::getNumMeshes(), 0u);
    // The registry is empty now, so this refusal comes from the shutdown and not from the limit.
    EXPECT_EQ(Mesh::createMesh(), nullptr);
}

TEST_F(DXRenderFixture, MeshBuildsBuffersAndDrawsOnTheRecorder) {
    Mesh* mesh = Mesh::create(kVertices, 24, ptTriangles, &gVertexP4C4, kShortIndices, 36, itUShort);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->getError(), meNone);
    // 36 indices / 3 = 12 triangles; the 24 vertices alone would give 8.
    EXPECT_EQ(mesh->getNumPrimitives(), 12u) << "from the indices";
    // 24 vertices of 32 bytes are 768 bytes, and 36 indices of 2 bytes are 72.
    EXPECT_EQ(calls("Create"),
              (Calls{"CreateVertexBuffer(768, 0, 0, 1)", "CreateIndexBuffer(72, 8, 101, 1)"}));
    // Drops the calls of the build, because the next comparison is with the full list. That list
    // also shows that taking the mesh off again records no call.
    dx9::recorder::clearCalls();
    render->setMesh(mesh);
    mesh->draw();
    render->setMesh(nullptr);
    EXPECT_EQ(calls(), (Calls{"SetStreamSource(0, vb1, 0, 32)", "SetIndices(ib1)",
                              "DrawIndexedPrimitive(4, 0, 0, 24, 0, 12)"}));
    mesh->release();
    EXPECT_EQ(Mesh::getNumMeshes(), 0u);
}

TEST_F(DXRenderFixture, MeshFailuresKeepAConsistentState) {
    const struct {
        const char* what;
        // A line loop of 4 vertices has a valid count, but Direct3D 9 has no such primitive, so
        // this back end refuses it like a wrong count.
        PrimitiveType type;
        unsigned count;
        const void* indices;
        IndexType indexType;
        MeshError error;
        const char* log;
    } cases[] = {
        {"byte indices", ptTriangles, 6, kByteIndices, itUByte, meUnsupportedIndexType,
         "BYTE Index buffers don't support!"},
        {"line loop", ptLineLoop, 4, nullptr, itUShort, meInvalidParams, ""},
        {"7 triangle vertices", ptTriangles, 7, nullptr, itUShort, meInvalidParams, ""},
        {"2 strip vertices", ptTriangleStrip, 2, nullptr, itUShort, meInvalidParams, ""},
        {"no vertices", ptTriangles, 0, nullptr, itUShort, meInvalidParams, ""},
    };
    for (const auto& c : cases) {
        dx9::recorder::clearCalls();
        test::AssertCapture asserts;
        test::LogCapture log;
        Mesh* mesh = c.indices
                         ? Mesh::create(kVertices, c.count, c.type, &gVertexP4C4, c.indices, 6, c.indexType)
                         : Mesh::create(kVertices, c.count, c.type, &gVertexP4C4);
        ASSERT_NE(mesh, nullptr) << c.what;
        EXPECT_EQ(mesh->getError(), c.error) << c.what;
        EXPECT_TRUE(asserts.has("0")) << c.what;
        EXPECT_TRUE(log.contains(c.log)) << c.what;
        // Parameters are checked before the device is asked for anything, so no vertex buffer is
        // left over from a failed build.
        EXPECT_TRUE(calls("CreateVertexBuffer").empty()) << c.what;
        mesh->release();
    }
}

TEST_F(DXRenderFixture, ASecondBuildIsRefusedAndDeviceFailuresAreKept) {
    Mesh* mesh = Mesh::create(kVertices, 3, ptTriangles, &gVertexP4C4);
    test::AssertCapture asserts;
    test::LogCapture log;
    // The mesh already has its buffer. The second build must not create another, which the single
    // recorded call shows, and the error replaces the earlier meNone.
    mesh->createImpl(kVertices, 3, ptTriangles, &gVertexP4C4);
    EXPECT_EQ(mesh->getError(), meAlreadyCreated);
    EXPECT_TRUE(log.contains("Create mesh vertex buffer fail, because its already exists!"));
    EXPECT_EQ(calls("CreateVertexBuffer").size(), 1u);
    mesh->release();

    // The buffer can be created but not locked for filling, so the mesh reports a device error
    // instead of bad parameters.
    dx9::recorder::failCall("Lock", dx9::D3DERR_INVALIDCALL);
    Mesh* failed = Mesh::create(kVertices, 3, ptTriangles, &gVertexP4C4);
    EXPECT_EQ(failed->getError(), meDeviceError);
    EXPECT_TRUE(log.contains("FAILED! HRESULT ERROR = 'Invalid call'"));
    failed->release();
    // numPrimitiveTypes is the end marker of the enumeration and not a type that can be drawn.
    EXPECT_FALSE(Mesh::drawVertices(kVertices, 3, numPrimitiveTypes));
}

TEST_F(DXRenderFixture, VertexDeclarationsFollowTheLayout) {
    VertexInfo shorts = gVertexP3C4b;
    // Changes a copy, so the shared layout stays as it is. Direct3D 9 has no declaration type for
    // three shorts, so this row expects an assertion and yet a declaration.
    shorts.attribs[1] = {tNormal, 3, ctShort, 12};
    const struct {
        const VertexInfo* layout;
        // The first number of each group is the byte offset. In the long layout three floats of
        // position end at 12, two of texture coordinates at 20, three of normal at 32 and a
        // further 16 bytes at 48.
        const char* declaration;
        bool asserts;
    } cases[] = {
        {&gVertexP3C4b, "CreateVertexDeclaration({0, 2, 0, 0} {12, 4, 10, 0})", false},
        {&gVertexP3T2N3I4W4,
         "CreateVertexDeclaration({0, 2, 0, 0} {12, 1, 5, 0} {20, 2, 3, 0} {32, 3, 2, 0} {48, 3, 1, 0})",
         false},
        {&shorts, "CreateVertexDeclaration({0, 2, 0, 0} {12, 9, 3, 0})", true},
    };
    for (const auto& c : cases) {
        dx9::recorder::clearCalls();
        test::AssertCapture asserts;
        dx9::VertexDeclaration9* declaration = nullptr;
        VertexInfoDX::create(*c.layout, &declaration);
        EXPECT_EQ(calls("CreateVertexDeclaration"), Calls{c.declaration});
        EXPECT_EQ(asserts.count() > 0, c.asserts) << c.declaration;
        ASSERT_NE(declaration, nullptr);
        // The caller owns the declaration it was handed.
        declaration->Release();
    }
    dx9::recorder::failCall("CreateVertexDeclaration", dx9::E_FAIL);
    test::LogCapture log;
    dx9::VertexDeclaration9* declaration = nullptr;
    VertexInfoDX::create(gVertexP4C4, &declaration);
    // On failure the pointer stays null and the layout is written to the log, with components
    // numbered from 0, so the colour after the position is number 1.
    EXPECT_EQ(declaration, nullptr);
    EXPECT_TRUE(log.contains("VertexInfo Size(32), components:"));
    EXPECT_TRUE(log.contains("    1. tColor: ctFloat(4)"));
}

// Meshes on OpenGL, drawn with a flat-colour shader.
class MeshES : public test::GLFlatFixture {
protected:
    // Draws within one complete frame, with mesh and shader set before the draw; the tests read
    // their pixels after endFrame.
    void drawMesh(Mesh* mesh) {
        render->beginFrame();
        render->setBlendMode(bmOpaque);
        render->setMesh(mesh);
        render->setShader(shader, nullptr);
        mesh->draw();
        render->endFrame();
    }

    // The left half of the target in red, as a quad of 4 vertices.
    const Vertex quad[4] = {{-1, 1, 0, 1, 1, 0, 0, 1},
                            {0, 1, 0, 1, 1, 0, 0, 1},
                            {0, -1, 0, 1, 1, 0, 0, 1},
                            {-1, -1, 0, 1, 1, 0, 0, 1}};
};

TEST_F(MeshES, IndexedMeshesDrawWithBothIndexTypes) {
    const uint16_t shortIndices[6] = {0, 1, 2, 0, 2, 3};
    // OpenGL takes byte indices, which the Direct3D 9 back end refuses, so both types must give
    // the same picture.
    for (IndexType type : {itUByte, itUShort}) {
        Mesh* mesh =
            Mesh::create(quad, 4, ptTriangles, &gVertexP4C4,
                         type == itUByte ? static_cast<const void*>(kByteIndices) : shortIndices, 6, type);
        ASSERT_EQ(mesh->getError(), meNone);
        EXPECT_EQ(mesh->getNumPrimitives(), 2u);
        drawMesh(mesh);
        // x 8 lies in the red left half and x 56 in the right half, which the quad must leave
        // black.
        EXPECT_RGBA_NEAR(pixel(8, 32), 255, 0, 0, 255);
        EXPECT_RGBA_NEAR(pixel(56, 32), 0, 0, 0, 255);
        mesh->release();
    }
}

TEST_F(MeshES, PlainMeshesDrawTheirVertices) {
    // A fan over the four corners needs no indices: 4 - 2 = 2 triangles, both starting at the
    // first vertex.
    Mesh* mesh = Mesh::create(quad, 4, ptTriangleFan, &gVertexP4C4);
    ASSERT_EQ(mesh->getError(), meNone);
    EXPECT_EQ(mesh->getNumPrimitives(), 2u);
    drawMesh(mesh);
    EXPECT_RGBA_NEAR(pixel(8, 60), 255, 0, 0, 255);
    EXPECT_RGBA_NEAR(pixel(40, 10), 0, 0, 0, 255);
    mesh->release();
    EXPECT_FALSE(Mesh::drawVertices(quad, 4, numPrimitiveTypes));
}

} // namespace mesh_test
