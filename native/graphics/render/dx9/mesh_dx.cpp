/*
 * Uploads vertex and index data into Direct3D 9 buffers, draws them, and turns vertex layouts into
 * declarations. Creation validates its arguments, stores the layout and primitive type, then fills
 * the buffers; bind() must come before draw(), which uses whatever streams the device has set.
 * Client-memory drawing skips the buffers and takes its stride from a global that ShaderDX::bind
 * writes. Failed device calls made for a mesh are logged and recorded in its error state, not
 * returned.
 */
#include "native/graphics/render/dx9/mesh_dx.h"

#include "native/core/log.h"

#include <cstring>

using namespace dx9;

// Zero until a shader has been bound. ShaderDX::bind writes it and drawClientVertices reads it, so
// a shader with the matching layout must be bound before client vertices are drawn.
uint16_t VertexInfoDX::gCurrentVertexStride = 0;

namespace {

// Line loops have no Direct3D 9 type: none (refused at creation).
constexpr int32_t kNoType = INT32_MAX;
// Indexed by PrimitiveType, so the entries must stay in the order of that enum.
const int32_t kTypes[numPrimitiveTypes] = {D3DPT_TRIANGLELIST, D3DPT_TRIANGLESTRIP, D3DPT_TRIANGLEFAN,
                                           D3DPT_LINELIST,     D3DPT_LINESTRIP,     kNoType,
                                           D3DPT_POINTLIST};

const uint8_t kUsages[numAttribTypes] = {
    D3DDECLUSAGE_POSITION,     D3DDECLUSAGE_TEXCOORD,    D3DDECLUSAGE_COLOR,   D3DDECLUSAGE_NORMAL,
    D3DDECLUSAGE_BLENDINDICES, D3DDECLUSAGE_BLENDWEIGHT, D3DDECLUSAGE_TANGENT, D3DDECLUSAGE_BINORMAL};

Mesh* newMesh() {
    return new MeshDX();
}

void deleteMesh(Mesh* mesh) {
    delete static_cast<MeshDX*>(mesh);
}

// The range test must come before the table read. Integer division drops an incomplete last
// primitive: 7 vertices drawn as ptTriangles give 7 / 3 = 2 triangles and the seventh vertex is
// ignored.
bool drawClientVertices(const void* vertices, unsigned count, PrimitiveType type) {
    Device9* device = getDevice();
    if (!device || type < 0 || type >= numPrimitiveTypes || kTypes[type] == kNoType) return false;
    const unsigned primitives = type == ptTriangles ? count / 3 : type == ptLines ? count / 2 : count;
    return !failed(device->DrawPrimitiveUP(uint32_t(kTypes[type]), primitives, vertices,
                                           VertexInfoDX::gCurrentVertexStride));
}

// Creates, locks, fills and unlocks a buffer.
template <class BufferType>
HRESULT fill(HRESULT created, BufferType* buffer, const void* data, uint32_t size) {
    // Taking the creation result as an argument lets the caller check creation, lock and unlock
    // with one call.
    if (failed(created)) return created;
    void* target = nullptr;
    const HRESULT locked = buffer->Lock(0, size, &target, 0);
    // Without this return the copy would write through a null target.
    if (failed(locked)) return locked;
    std::memcpy(target, data, size);
    return buffer->Unlock();
}

uint8_t declType(const VertexAttrib& attrib) {
    switch (attrib.componentType) {
    case ctFloat:
    case ctInt:
    case ctUInt:
        if (!KIV_ASSERT(attrib.numComponents > 0 && attrib.numComponents < 5)) return D3DDECLTYPE_FLOAT1;
        // The FLOAT1 to FLOAT4 codes are consecutive, so 3 components give FLOAT1 + 2 = FLOAT3.
        return uint8_t(D3DDECLTYPE_FLOAT1 + attrib.numComponents - 1);
    case ctShort:
        KIV_ASSERT(attrib.numComponents == 2 || attrib.numComponents == 4);
        // The N types are normalised: the shader reads a short of 32767 as 1.0.
        return attrib.numComponents == 4 ? D3DDECLTYPE_SHORT4N : D3DDECLTYPE_SHORT2N;
    case ctUShort:
        KIV_ASSERT(attrib.numComponents == 2 || attrib.numComponents == 4);
        return attrib.numComponents == 4 ? D3DDECLTYPE_USHORT4N : D3DDECLTYPE_USHORT2N;
    case ctChar:
    case ctByte:
        // The component count is not consulted, since D3DCOLOR is four bytes wide.
        return D3DDECLTYPE_D3DCOLOR;
    default:
        return D3DDECLTYPE_FLOAT1;
    }
}

} // namespace

Mesh::Backend MeshDX::backend() {
    return {&newMesh, &deleteMesh, &drawClientVertices};
}

MeshDX::~MeshDX() {
    if (mVertexBuffer) mVertexBuffer->Release();
    if (mIndexBuffer) mIndexBuffer->Release();
}

bool MeshDX::check(HRESULT hr) {
    if (!failed(hr)) return true;
    KIV_LOG_ERROR("FAILED! HRESULT ERROR = '%s'\n", errorText(hr));
    setError(meDeviceError);
    return false;
}

// A mesh without indices leaves the previous index buffer set on the device; draw() then takes the
// DrawPrimitive path, which does not read it.
void MeshDX::bind() {
    Device9* device = getDevice();
    if (!device) return;
    if (!check(device->SetStreamSource(0, mVertexBuffer, 0, mVertexInfo.size))) return;
    if (mIndexBuffer) check(device->SetIndices(mIndexBuffer));
}

// mType stays at kNoType until createImpl has accepted the layout, so drawing an uncreated mesh
// does nothing.
void MeshDX::draw() {
    Device9* device = getDevice();
    if (!device || mType == kNoType) return;
    if (mIndexBuffer)
        check(device->DrawIndexedPrimitive(uint32_t(mType), 0, 0, mNumVertices, 0, mNumPrimitives));
    else
        check(device->DrawPrimitive(uint32_t(mType), 0, mNumPrimitives));
}

void MeshDX::createImpl(const void* vertices, unsigned numVertices, PrimitiveType type,
                        const VertexInfo* info) {
    if (!checkVertexArgs(mVertexBuffer != nullptr, vertices, numVertices, type, info)) return;
    Device9* device = getDevice();
    if (!device) {
        KIV_LOG_ERROR("D3DDEVICE = nullptr!\n");
        return;
    }
    // Drawn as a line list, a loop would read past its buffer.
    if (type == ptLineLoop) {
        setError(meInvalidParams);
        return;
    }
    if (!storeLayout(numVertices, type, info)) return;
    mType = kTypes[type];
    const uint32_t size = numVertices * info->size;
    // Creation is a statement of its own because fill takes the buffer pointer by value: within
    // one call the old null could be passed. The managed pool keeps a system copy, so the buffer
    // survives the device Reset in RenderDX::setViewport.
    const HRESULT created = device->CreateVertexBuffer(size, 0, 0, D3DPOOL_MANAGED, &mVertexBuffer, nullptr);
    check(fill(created, mVertexBuffer, vertices, size));
}

void MeshDX::createImpl(const void* vertices, unsigned numVertices, PrimitiveType type,
                        const VertexInfo* info, const void* indices, unsigned numIndices,
                        IndexType indexType) {
    // Index arguments and index type are checked before any vertex work, so a mesh refused for its
    // indices owns no vertex buffer.
    if (!checkIndexArgs(mIndexBuffer != nullptr, indices, numIndices, indexType)) return;
    Device9* device = getDevice();
    if (!device) {
        KIV_LOG_ERROR("D3DDEVICE = nullptr!\n");
        return;
    }
    if (indexType == itUByte) {
        KIV_LOG_ERROR("BYTE Index buffers don't support!\n");
        setError(meUnsupportedIndexType);
        return;
    }
    createImpl(vertices, numVertices, type, info);
    // The vertex overload returns nothing, so mError is the way to learn that it failed.
    if (mError != meNone) return;
    // Indices are 16 bits wide: 36 of them take 72 bytes.
    const uint32_t size = numIndices * 2;
    const HRESULT created = device->CreateIndexBuffer(size, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16,
                                                      D3DPOOL_MANAGED, &mIndexBuffer, nullptr);
    check(fill(created, mIndexBuffer, indices, size));
}

void VertexInfoDX::create(const VertexInfo& layout, VertexDeclaration9** out) {
    *out = nullptr;
    Device9* device = getDevice();
    if (!device) return;
    // The extra element leaves room for the end marker when all kMaxVertexAttribs slots are used.
    D3DVERTEXELEMENT9 elements[kMaxVertexAttribs + 1];
    int n = 0;
    for (; n < layout.numAttribs && n < kMaxVertexAttribs; ++n) {
        const VertexAttrib& attrib = layout.attribs[n];
        // An attribute type outside the table falls back to 0, which is D3DDECLUSAGE_POSITION.
        const uint8_t usage = attrib.type >= 0 && attrib.type < numAttribTypes ? kUsages[attrib.type] : 0;
        // The stream is 0, matching SetStreamSource in bind(). The usage index is also 0, so a
        // layout can tell apart only attributes of different types.
        elements[n] = {0, uint16_t(attrib.offset), declType(attrib), D3DDECLMETHOD_DEFAULT, usage, 0};
    }
    // Direct3D reads elements until it meets this marker, so it must directly follow the last one
    // filled.
    elements[n] = D3DDECL_END;
    const HRESULT hr = device->CreateVertexDeclaration(elements, out);
    if (!failed(hr)) return;
    *out = nullptr;
    KIV_LOG_ERROR(
        "FAIL to create Vertex declaration( HRESULT_ERROR = '%s' )!\nVertexInfo Size(%d), components:\n",
        errorText(hr), int(layout.size));
    for (int i = 0; i < layout.numAttribs && i < kMaxVertexAttribs; ++i)
        KIV_LOG_ERROR("    %d. %s: %s(%d)\n", i, attribTypeName(layout.attribs[i].type),
                      componentTypeName(layout.attribs[i].componentType),
                      int(layout.attribs[i].numComponents));
}
