// Meshes: reference-counted GPU geometry (a vertex buffer, optional indices, a primitive type),
// kept in one registry of at most 128 and made by the back end of the renderer's API. Also the
// draw of vertices straight from client memory. The registry is locked: the resource loader's
// worker may create meshes while the main thread does.
#pragma once

#include "native/graphics/render/vertex_info.h"
#include "native/tools/ref_count.h"

#include <cstdint>

enum PrimitiveType : int32_t {
    ptTriangles = 0,
    ptTriangleStrip = 1,
    ptTriangleFan = 2,
    ptLines = 3,
    ptLineStrip = 4,
    ptLineLoop = 5,
    ptPoints = 6,
    numPrimitiveTypes = 7, // also "none"
};

enum IndexType : int32_t { itUByte = 0, itUShort = 1, numIndexTypes = 2 };

enum MeshError : int32_t {
    meNone = 0,
    meInvalidParams = 1,
    meDeviceError = 2,
    meAlreadyCreated = 4,
    meOutOfMemory = 5,
    meUnsupportedIndexType = 6,
};

constexpr unsigned kMaxMeshes = 128;

class Mesh : public RefCount {
public:
    // The back end's hooks, installed by init.
    struct Backend {
        Mesh* (*create)();
        void (*remove)(Mesh* mesh);
        bool (*drawVertices)(const void* vertices, unsigned count, PrimitiveType type);
    };

    static void init(); // the hooks of the renderer's API
    static void shutdown();

    static Mesh* createMesh(); // an empty mesh with one reference, or null
    static Mesh* create(const void* vertices, unsigned numVertices, PrimitiveType type,
                        const VertexInfo* info, const void* indices, unsigned numIndices,
                        IndexType indexType);
    static Mesh* create(const void* vertices, unsigned numVertices, PrimitiveType type,
                        const VertexInfo* info);
    static void removeMesh(Mesh* mesh); // out of the registry, then deleted by the back end
    // Draws count vertices of the format the caller set up; false without a back end or on failure.
    static bool drawVertices(const void* vertices, unsigned count, PrimitiveType type);

    static Mesh* getMesh(unsigned i);
    static unsigned getNumMeshes();
    static void forEach(void (*func)(Mesh* mesh));

    void destroy() override;
    virtual void bind() = 0;
    virtual void draw() = 0;
    virtual void unbind() = 0;
    ~Mesh() override = default;
    virtual void createImpl(const void* vertices, unsigned numVertices, PrimitiveType type,
                            const VertexInfo* info, const void* indices, unsigned numIndices,
                            IndexType indexType) = 0;
    virtual void createImpl(const void* vertices, unsigned numVertices, PrimitiveType type,
                            const VertexInfo* info) = 0;

    MeshError getError() const { return mError; }
    unsigned getNumVertices() const { return mNumVertices; }
    unsigned getNumPrimitives() const { return mNumPrimitives; }
    unsigned getNumIndices() const { return mNumIndices; }
    PrimitiveType getPrimitiveType() const { return mPrimitiveType; }
    const VertexInfo& getVertexInfo() const { return mVertexInfo; }

protected:
    // Reports the failure (assertion "0", not fatal: the mesh keeps its failed state) and keeps it.
    void setError(MeshError error);
    bool calcNumPrimitives(PrimitiveType type);
    // The shared first steps of a vertex-only build; false (error set) when the build stops.
    bool checkVertexArgs(bool hasBuffer, const void* vertices, unsigned numVertices, PrimitiveType type,
                         const VertexInfo* info);
    // Stores the counts, type and layout and derives the primitive count.
    bool storeLayout(unsigned numVertices, PrimitiveType type, const VertexInfo* info);
    // The shared first steps of an indexed build (the index count is stored when they pass).
    bool checkIndexArgs(bool hasBuffer, const void* indices, unsigned numIndices, IndexType indexType);

    unsigned mNumVertices = 0;
    unsigned mNumPrimitives = 0;
    unsigned mNumIndices = 0;
    PrimitiveType mPrimitiveType = numPrimitiveTypes;
    VertexInfo mVertexInfo{};
    MeshError mError = meNone;
};

// Primitive count for n vertices or indices; -1 when n does not fit the type.
int64_t primitiveCount(PrimitiveType type, unsigned n);
