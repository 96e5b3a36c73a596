/*
 * Keeps the list of live meshes and passes creation, deletion and client-memory draws to the hooks
 * that init picks for the renderer's API. A mesh is built in two steps: createMesh takes an empty
 * one from the hook and lists it, then createImpl fills it after the lock is released. A mesh
 * whose build failed is therefore still returned and listed, and getError tells the two cases
 * apart. init must run before the other calls, since it makes the lock they take and installs the
 * hooks.
 */
#include "native/graphics/render/mesh.h"

#include "native/core/critical_section.h"
#include "native/core/log.h"
#include "native/graphics/render.h"
#include "native/graphics/render/dx9/mesh_dx.h"
#include "native/graphics/render/es/mesh_es.h"
#include "native/tools/simple_array.h"

namespace {

constinit SimpleArray<Mesh*, kMaxMeshes> gMeshes;
constinit Mesh::Backend gBackend{};
task::CriticalSection* gMeshLock = nullptr;

} // namespace

// Counts in 64 bits so that -1 can't be mistaken for a large unsigned count. A strip of 5 vertices
// gives 3 triangles, while a list of 7 gives -1 because 7 is no multiple of 3. Zero vertices give
// 0 for lists but -1 for strips and fans.
int64_t primitiveCount(PrimitiveType type, unsigned count) {
    const int64_t n = count;
    switch (type) {
    case ptTriangles:
        return n % 3 == 0 ? n / 3 : -1;
    case ptTriangleStrip:
    case ptTriangleFan:
        return n >= 3 ? n - 2 : -1;
    case ptLines:
        return n % 2 == 0 ? n / 2 : -1;
    case ptLineStrip:
        return n >= 1 ? n - 1 : -1;
    case ptLineLoop:
    case ptPoints:
        return n;
    default:
        return -1;
    }
}

void Mesh::init() {
    // Made once and kept through shutdown, so a later init reuses it.
    if (!gMeshLock) gMeshLock = task::createCriticalSection();
    task::ScopedLock lock(gMeshLock);
    Render* render = Render::getInstance();
    const int api = render ? render->getAPI() : -1;
    if (api == raOpenGL)
        gBackend = MeshES::backend();
    else if (api == raDirectX9)
        gBackend = MeshDX::backend();
    else
        KIV_ASSERT_MSG(false, "!\"Fail to initialize Mesh subsystem! Unsupported render API detected!\"");
}

void Mesh::shutdown() {
    {
        task::ScopedLock lock(gMeshLock);
        if (!gMeshes.empty())
            KIV_LOG_ERROR("Not all meshes released while shutdown: %d\n", int(gMeshes.size()));
    }
    // Each call here takes the lock for itself. The hooks are cleared only after the loop, because
    // removeMesh deletes through them.
    while (getNumMeshes() > 0)
        removeMesh(getMesh(0));
    task::ScopedLock lock(gMeshLock);
    gBackend = Backend{};
}

Mesh* Mesh::createMesh() {
    task::ScopedLock lock(gMeshLock);
    if (!gBackend.create) {
        KIV_LOG_ERROR("Fail to create mesh! Mesh subsystem not initialized!\n");
        return nullptr;
    }
    // Tested before the hook runs, so no mesh is made that the list can't hold.
    if (!gMeshes.canAdd()) {
        KIV_LOG_ERROR("Fail to create mesh! Max number of meshes reached!\n");
        return nullptr;
    }
    Mesh* mesh = gBackend.create();
    if (mesh) gMeshes.add(mesh);
    return mesh;
}

Mesh* Mesh::create(const void* vertices, unsigned numVertices, PrimitiveType type, const VertexInfo* info,
                   const void* indices, unsigned numIndices, IndexType indexType) {
    Mesh* mesh = createMesh();
    if (mesh) mesh->createImpl(vertices, numVertices, type, info, indices, numIndices, indexType);
    return mesh;
}

Mesh* Mesh::create(const void* vertices, unsigned numVertices, PrimitiveType type, const VertexInfo* info) {
    Mesh* mesh = createMesh();
    if (mesh) mesh->createImpl(vertices, numVertices, type, info);
    return mesh;
}

// The hook is copied under the lock but called after its release, so a deletion doesn't hold up
// other users of the list.
void Mesh::removeMesh(Mesh* mesh) {
    void (*remove)(Mesh*) = nullptr;
    {
        task::ScopedLock lock(gMeshLock);
        const int32_t index = gMeshes.find(mesh);
        if (index >= 0)
            gMeshes.remove(uint32_t(index), false);
        else
            KIV_LOG_ERROR("Fail to remove mesh from list! Mesh not found!\n");
        remove = gBackend.remove;
    }
    if (remove)
        remove(mesh);
    else
        KIV_LOG_ERROR("Fail to remove mesh! Mesh subsystem not initialized!\n");
}

bool Mesh::drawVertices(const void* vertices, unsigned count, PrimitiveType type) {
    return gBackend.drawVertices ? gBackend.drawVertices(vertices, count, type) : false;
}

Mesh* Mesh::getMesh(unsigned i) {
    task::ScopedLock lock(gMeshLock);
    if (!KIV_ASSERT_MSG(i < gMeshes.size(), "i < gMeshes.size()")) return nullptr;
    return gMeshes[i];
}

unsigned Mesh::getNumMeshes() {
    task::ScopedLock lock(gMeshLock);
    return gMeshes.size();
}

// The callback runs with the lock held and must not add or remove meshes, as that would change the
// list being walked.
void Mesh::forEach(void (*func)(Mesh* mesh)) {
    task::ScopedLock lock(gMeshLock);
    for (Mesh* mesh : gMeshes)
        func(mesh);
}

void Mesh::destroy() {
    removeMesh(this);
}

void Mesh::setError(MeshError error) {
    KIV_REPORT_MSG(false, "0");
    mError = error;
}

// Indices decide the count when there are any: 4 vertices with 6 indices make 2 triangles, but 4
// vertices alone fail as a triangle list.
bool Mesh::calcNumPrimitives(PrimitiveType type) {
    const int64_t count = primitiveCount(type, mNumIndices ? mNumIndices : mNumVertices);
    if (count < 0) {
        setError(meInvalidParams);
        return false;
    }
    mNumPrimitives = unsigned(count);
    return true;
}

bool Mesh::checkVertexArgs(bool hasBuffer, const void* vertices, unsigned numVertices, PrimitiveType type,
                           const VertexInfo* info) {
    if (hasBuffer) {
        KIV_LOG_ERROR("Create mesh vertex buffer fail, because its already exists!\n");
        setError(meAlreadyCreated);
        return false;
    }
    if (!vertices || numVertices == 0 || type < 0 || type >= numPrimitiveTypes || !info || info->size == 0 ||
        info->numAttribs == 0) {
        setError(meInvalidParams);
        return false;
    }
    return true;
}

// The layout is copied, so info need not outlive the call. When the count doesn't fit the type,
// the other values stay stored and the primitive count stays 0.
bool Mesh::storeLayout(unsigned numVertices, PrimitiveType type, const VertexInfo* info) {
    mNumVertices = numVertices;
    mNumPrimitives = 0;
    mPrimitiveType = type;
    mVertexInfo = *info;
    return calcNumPrimitives(type);
}

// Has to run before storeLayout in an indexed build, because the primitive count is derived from
// the index count stored here.
bool Mesh::checkIndexArgs(bool hasBuffer, const void* indices, unsigned numIndices, IndexType indexType) {
    if (hasBuffer) {
        KIV_LOG_ERROR("Create mesh index buffer fail, because its already exists!\n");
        setError(meAlreadyCreated);
        return false;
    }
    if (!indices || numIndices == 0 || indexType < 0 || indexType >= numIndexTypes) {
        setError(meInvalidParams);
        return false;
    }
    mNumIndices = numIndices;
    return true;
}
