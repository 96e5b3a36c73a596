// The Direct3D 9 mesh back end (managed vertex and 16-bit index buffers) and the vertex
// declarations made from a VertexInfo.
#pragma once

#include "native/graphics/render/dx9/d3d9.h"
#include "native/graphics/render/mesh.h"

class MeshDX : public Mesh {
public:
    static Backend backend();

    ~MeshDX() override;
    void bind() override;
    void draw() override;
    void unbind() override {}
    void createImpl(const void* vertices, unsigned numVertices, PrimitiveType type, const VertexInfo* info,
                    const void* indices, unsigned numIndices, IndexType indexType) override;
    void createImpl(const void* vertices, unsigned numVertices, PrimitiveType type,
                    const VertexInfo* info) override;

private:
    bool check(dx9::HRESULT hr); // logs a failure and sets meDeviceError

    dx9::VertexBuffer9* mVertexBuffer = nullptr;
    dx9::IndexBuffer9* mIndexBuffer = nullptr;
    int32_t mType = INT32_MAX; // none
};

namespace VertexInfoDX {
// The declaration of the layout; on failure logs the layout and leaves out null.
void create(const VertexInfo& layout, dx9::VertexDeclaration9** out);
// The stride of the layout of the shader bound last, for drawing from client memory.
extern uint16_t gCurrentVertexStride;
} // namespace VertexInfoDX
