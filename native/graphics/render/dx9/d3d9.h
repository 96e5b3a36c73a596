// Our own Direct3D 9 interfaces: the device, resources, constant table and shader compiler the
// Direct3D back ends call, with the numeric values they use. The only implementation on this
// platform is the recording device (d3d9_recorder.h).
#pragma once

#include <cstdint>

namespace dx9 {

using HRESULT = int32_t;
constexpr HRESULT D3D_OK = 0;
// The unsigned literals have the top bit set, so the cast to HRESULT makes them negative:
// 0x8876086C becomes -2005530516. failed() depends on that sign.
constexpr HRESULT D3DERR_INVALIDCALL = HRESULT(0x8876086Cu);
constexpr HRESULT D3DERR_OUTOFVIDEOMEMORY = HRESULT(0x8876017Cu);
constexpr HRESULT D3DERR_DEVICELOST = HRESULT(0x88760868u);
constexpr HRESULT E_FAIL = HRESULT(0x80004005u);
constexpr HRESULT E_OUTOFMEMORY = HRESULT(0x8007000Eu);
// Tests the sign instead of comparing with D3D_OK, so a positive success code does not count as a
// failure.
inline bool failed(HRESULT hr) {
    return hr < 0;
}
// The result is a string literal, so the caller must not free it. A code without its own entry,
// E_FAIL included, gives the general "Unspecified error".
const char* errorText(HRESULT hr); // the system's text of the code

constexpr uint32_t D3D_SDK_VERSION = 32;

// Unscoped with a uint32_t base, so the values pass straight to the uint32_t parameters below.
// Several groups reuse the same numbers (D3DBLEND_ZERO, D3DCULL_NONE and D3DTEXF_POINT are all 1),
// so the compiler cannot catch a constant from the wrong group.
enum : uint32_t {
    // render states
    D3DRS_ZENABLE = 7,
    D3DRS_FILLMODE = 8,
    D3DRS_ZWRITEENABLE = 14,
    D3DRS_SRCBLEND = 19,
    D3DRS_DESTBLEND = 20,
    D3DRS_CULLMODE = 22,
    D3DRS_ALPHABLENDENABLE = 27,
    // blend factors
    D3DBLEND_ZERO = 1,
    D3DBLEND_ONE = 2,
    // These numbers differ from BlendFactor in render.h: bfSrcAlpha is 2, which is D3DBLEND_ONE
    // here. A BlendFactor has to go through a table before it reaches SetRenderState.
    D3DBLEND_SRCALPHA = 5,
    D3DBLEND_INVSRCALPHA = 6,
    D3DBLEND_DESTCOLOR = 9,
    D3DBLEND_INVDESTCOLOR = 10,
    // culling and fill
    D3DCULL_NONE = 1,
    D3DCULL_CCW = 3,
    D3DFILL_SOLID = 3,
    // sampler states and values
    D3DSAMP_ADDRESSU = 1,
    D3DSAMP_ADDRESSV = 2,
    D3DSAMP_MAGFILTER = 5,
    D3DSAMP_MINFILTER = 6,
    D3DTEXF_POINT = 1,
    D3DTEXF_LINEAR = 2,
    D3DTADDRESS_WRAP = 1,
    D3DTADDRESS_CLAMP = 3,
    // clear flags
    D3DCLEAR_TARGET = 1,
    D3DCLEAR_ZBUFFER = 2,
    // primitive types
    D3DPT_POINTLIST = 1,
    D3DPT_LINELIST = 2,
    D3DPT_LINESTRIP = 3,
    D3DPT_TRIANGLELIST = 4,
    D3DPT_TRIANGLESTRIP = 5,
    D3DPT_TRIANGLEFAN = 6,
    // formats, pools, usages
    D3DFMT_UNKNOWN = 0,
    D3DFMT_R8G8B8 = 20,
    D3DFMT_A8R8G8B8 = 21,
    D3DFMT_R5G6B5 = 23,
    D3DFMT_A4R4G4B4 = 26,
    D3DFMT_DXT1 = 0x31545844, // the four characters "DXT1", first in the low byte
    D3DFMT_DXT3 = 0x33545844,
    D3DFMT_DXT5 = 0x35545844,
    // Bits for the flags argument of Lock and LockRect, not formats, despite their place in the
    // list.
    D3DLOCK_DISCARD = 0x2000,
    D3DLOCK_DONOTWAIT = 0x4000,
    D3DFMT_D24S8 = 75,
    // Two bytes per index, so n indices need a buffer of 2 * n bytes and a single index cannot
    // exceed 65535.
    D3DFMT_INDEX16 = 101,
    D3DPOOL_MANAGED = 1,
    D3DUSAGE_WRITEONLY = 8,
    D3DMULTISAMPLE_NONE = 0,
    D3DSWAPEFFECT_DISCARD = 1,
    D3DPRESENT_INTERVAL_ONE = 1,
    D3DADAPTER_DEFAULT = 0,
    D3DDEVTYPE_HAL = 1,
    D3DCREATE_HARDWARE_VERTEXPROCESSING = 0x40,
    D3DCREATE_MULTITHREADED = 0x4,
    D3DXSHADER_OPTIMIZATION_LEVEL3 = 0x8000,
    // vertex declaration element types, methods and usages
    D3DDECLTYPE_FLOAT1 = 0,
    D3DDECLTYPE_FLOAT2 = 1,
    D3DDECLTYPE_FLOAT3 = 2,
    D3DDECLTYPE_FLOAT4 = 3,
    D3DDECLTYPE_D3DCOLOR = 4,
    // The types ending in N are normalised integers: the shader reads SHORT values as -1 to 1 and
    // USHORT values as 0 to 1.
    D3DDECLTYPE_SHORT2N = 9,
    D3DDECLTYPE_SHORT4N = 10,
    D3DDECLTYPE_USHORT2N = 13,
    D3DDECLTYPE_USHORT4N = 14,
    D3DDECLTYPE_UNUSED = 17,
    D3DDECLMETHOD_DEFAULT = 0,
    D3DDECLUSAGE_POSITION = 0,
    D3DDECLUSAGE_BLENDWEIGHT = 1,
    D3DDECLUSAGE_BLENDINDICES = 2,
    D3DDECLUSAGE_NORMAL = 3,
    D3DDECLUSAGE_TEXCOORD = 5,
    D3DDECLUSAGE_TANGENT = 6,
    D3DDECLUSAGE_BINORMAL = 7,
    D3DDECLUSAGE_COLOR = 10,
};

// The caller fills it and passes it by pointer to CreateDevice and again to Reset. The recording
// device reads just the back buffer size from it.
struct D3DPRESENT_PARAMETERS {
    uint32_t BackBufferWidth;
    uint32_t BackBufferHeight;
    uint32_t BackBufferFormat;
    uint32_t BackBufferCount;
    uint32_t MultiSampleType;
    uint32_t MultiSampleQuality;
    uint32_t SwapEffect;
    void* hDeviceWindow;
    int32_t Windowed;
    int32_t EnableAutoDepthStencil;
    uint32_t AutoDepthStencilFormat;
    uint32_t Flags;
    uint32_t FullScreen_RefreshRateInHz;
    uint32_t PresentationInterval;
};

struct D3DVIEWPORT9 {
    uint32_t X, Y, Width, Height;
    float MinZ, MaxZ;
};

// One field of a vertex. Offset counts bytes from the start of the vertex: a FLOAT3 position at 0
// takes 12 bytes, so a FLOAT2 texture coordinate right after it has offset 12. UsageIndex tells
// apart fields of equal usage, such as two sets of texture coordinates.
struct D3DVERTEXELEMENT9 {
    uint16_t Stream;
    uint16_t Offset;
    uint8_t Type;
    uint8_t Method;
    uint8_t Usage;
    uint8_t UsageIndex;
};
// Must close an element array: CreateVertexDeclaration gets no count and walks on until it meets
// Stream 0xFF.
constexpr D3DVERTEXELEMENT9 D3DDECL_END = {0xFF, 0, D3DDECLTYPE_UNUSED, 0, 0, 0};

struct RECT {
    int32_t left, top, right, bottom;
};

struct D3DLOCKED_RECT {
    int32_t Pitch; // bytes from one row (of blocks, for a compressed format) to the next
    void* pBits;
};

// Every object is reference counted; Release frees it at zero.
class Unknown {
public:
    // Returns the references left. The destructor is protected, so an object cannot be deleted
    // through its interface; Release is the way to give it up, and the pointer is dead once this
    // returns 0.
    virtual uint32_t Release() = 0;

protected:
    virtual ~Unknown() = default;
};

class Buffer : public Unknown { // compiled code or compiler messages
public:
    virtual const void* GetBufferPointer() = 0;
    virtual uint32_t GetBufferSize() = 0;
};

class VertexBuffer9 : public Unknown {
public:
    // On success data points at the byte at offset, for use until Unlock.
    virtual HRESULT Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags) = 0;
    virtual HRESULT Unlock() = 0;
};

class IndexBuffer9 : public Unknown {
public:
    virtual HRESULT Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags) = 0;
    virtual HRESULT Unlock() = 0;
};

class Texture9 : public Unknown {
public:
    // A null rect locks the whole level.
    virtual HRESULT LockRect(uint32_t level, D3DLOCKED_RECT* locked, const RECT* rect, uint32_t flags) = 0;
    virtual HRESULT UnlockRect(uint32_t level) = 0;
};

class VertexShader9 : public Unknown {};
class PixelShader9 : public Unknown {};
class VertexDeclaration9 : public Unknown {};

using D3DXHANDLE = const void*;

// Sets uniforms by handle. A handle belongs to the table that returned it, so it may be looked up
// once and kept, but used with that table alone and not after its Release.
class ConstantTable : public Unknown {
public:
    virtual D3DXHANDLE GetConstantByName(D3DXHANDLE parent, const char* name) = 0; // null when absent
    virtual HRESULT SetFloat(D3DXHANDLE constant, float value) = 0;
    virtual HRESULT SetFloatArray(D3DXHANDLE constant, const float* values, uint32_t count) = 0;
    virtual HRESULT SetInt(D3DXHANDLE constant, int value) = 0;
    virtual HRESULT SetIntArray(D3DXHANDLE constant, const int* values, uint32_t count) = 0;
    virtual HRESULT SetMatrixTranspose(D3DXHANDLE constant, const float* matrix) = 0;
    // Here count is in whole matrices of 16 floats, while SetFloatArray counts single floats.
    virtual HRESULT SetMatrixTransposeArray(D3DXHANDLE constant, const float* matrices, uint32_t count) = 0;
};

class Device9 : public Unknown {
public:
    virtual HRESULT Reset(D3DPRESENT_PARAMETERS* params) = 0;
    virtual HRESULT BeginScene() = 0;
    virtual HRESULT EndScene() = 0;
    virtual HRESULT Present(const void* src, const void* dst, void* window, const void* dirty) = 0;
    virtual HRESULT Clear(uint32_t count, const void* rects, uint32_t flags, uint32_t color, float z,
                          uint32_t stencil) = 0;
    virtual HRESULT SetViewport(const D3DVIEWPORT9* viewport) = 0;
    virtual HRESULT SetRenderState(uint32_t state, uint32_t value) = 0;
    virtual HRESULT SetSamplerState(uint32_t sampler, uint32_t type, uint32_t value) = 0;
    virtual HRESULT CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, uint32_t pool,
                                       VertexBuffer9** out, void* shared) = 0;
    virtual HRESULT CreateIndexBuffer(uint32_t length, uint32_t usage, uint32_t format, uint32_t pool,
                                      IndexBuffer9** out, void* shared) = 0;
    virtual HRESULT SetStreamSource(uint32_t stream, VertexBuffer9* buffer, uint32_t offset,
                                    uint32_t stride) = 0;
    virtual HRESULT SetIndices(IndexBuffer9* buffer) = 0;
    // The count is in primitives, not vertices: 6 vertices make 2 triangles as a list but 4 as a
    // strip.
    virtual HRESULT DrawPrimitive(uint32_t type, uint32_t startVertex, uint32_t primitiveCount) = 0;
    virtual HRESULT DrawIndexedPrimitive(uint32_t type, int32_t baseVertex, uint32_t minIndex,
                                         uint32_t numVertices, uint32_t startIndex,
                                         uint32_t primitiveCount) = 0;
    // Takes the vertices straight from the caller's memory instead of a vertex buffer; stride is
    // the size of one vertex in bytes.
    virtual HRESULT DrawPrimitiveUP(uint32_t type, uint32_t primitiveCount, const void* vertices,
                                    uint32_t stride) = 0;
    virtual HRESULT CreateVertexShader(const void* code, VertexShader9** out) = 0;
    virtual HRESULT CreatePixelShader(const void* code, PixelShader9** out) = 0;
    virtual HRESULT SetVertexShader(VertexShader9* shader) = 0;
    virtual HRESULT SetPixelShader(PixelShader9* shader) = 0;
    virtual HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements, VertexDeclaration9** out) = 0;
    virtual HRESULT SetVertexDeclaration(VertexDeclaration9* declaration) = 0;
    virtual HRESULT CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                                  uint32_t format, uint32_t pool, Texture9** out, void* shared) = 0;
    virtual HRESULT SetTexture(uint32_t stage, Texture9* texture) = 0;
};

class Direct3D9 : public Unknown {
public:
    virtual HRESULT CreateDevice(uint32_t adapter, uint32_t type, void* window, uint32_t flags,
                                 D3DPRESENT_PARAMETERS* params, Device9** out) = 0;
};

// The interface of the SDK version; null when none can be made.
Direct3D9* Direct3DCreate9(uint32_t sdkVersion);

// Compiles HLSL source for the entry and profile; the constant table lists its uniforms.
HRESULT D3DXCompileShader(const char* source, uint32_t length, const void* defines, void* include,
                          const char* entry, const char* profile, uint32_t flags, Buffer** code,
                          Buffer** errors, ConstantTable** constants);

// The back ends' shared device: the one RenderDX created, null when creation failed.
Device9* getDevice();
// Stores the pointer without taking or dropping a reference, so it has to be set to null when the
// device is released, or getDevice would hand out a freed object.
void setDevice(Device9* device);

} // namespace dx9
