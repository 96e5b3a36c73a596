/*
 * Compiles a vertex and a pixel stage from HLSL, binds them with a vertex declaration, and sets
 * uniforms through the constant tables the compiler returns. Creation runs in a fixed order,
 * vertex stage, declaration, pixel stage, and stops at a stage that fails. A uniform is first
 * looked up by name, which stores its D3DX handle in a list, and later set by its position there.
 * Binding also publishes the vertex stride that the mesh code needs for client-memory drawing.
 */
#include "native/graphics/render/dx9/shader_dx.h"

#include "native/core/log.h"
#include "native/graphics/render/dx9/mesh_dx.h"

using namespace dx9;

namespace {

Shader* newShader(const char* name) {
    return new ShaderDX(name);
}

void deleteShader(Shader* shader) {
    delete static_cast<ShaderDX*>(shader);
}

// Nulling the slot allows the same variable to be filled again, as createImpl does with its code
// buffer.
template <class T> void releaseSlot(T*& slot) {
    if (slot) slot->Release();
    slot = nullptr;
}

// The empty string keeps a null pointer away from the log's %s. The text belongs to the buffer, so
// it must be used before the buffer is released.
const char* bufferText(Buffer* buffer) {
    return buffer ? static_cast<const char*>(buffer->GetBufferPointer()) : "";
}

} // namespace

Shader::Backend ShaderDX::backend() {
    return {&newShader, &deleteShader};
}

ShaderDX::ShaderDX(const char* name) : Shader(name) {}

// Empty slots are skipped, so a shader whose creation stopped halfway is cleaned up too.
ShaderDX::~ShaderDX() {
    releaseSlot(mVertexShader);
    releaseSlot(mPixelShader);
    releaseSlot(mVertexConstants);
    releaseSlot(mPixelConstants);
    releaseSlot(mDeclaration);
}

bool ShaderDX::check(HRESULT hr) {
    if (!failed(hr)) return true;
    KIV_LOG_ERROR("FAILED! HRESULT ERROR = '%s'\n", errorText(hr));
    setError(seApi);
    return false;
}

// Besides the code, which the caller must release, a successful compile leaves the stage's
// constant table in a member, where it stays until destruction.
bool ShaderDX::compile(const char* source, unsigned length, bool pixelStage, Buffer** code) {
    Buffer* errors = nullptr;
    const HRESULT hr = D3DXCompileShader(source, length, nullptr, nullptr, "main",
                                         pixelStage ? "ps_3_0" : "vs_3_0", D3DXSHADER_OPTIMIZATION_LEVEL3,
                                         code, &errors, pixelStage ? &mPixelConstants : &mVertexConstants);
    if (failed(hr)) {
        if (pixelStage)
            KIV_LOG_ERROR("FAILED! shader_ps src =\n%.*s\nHRESULT ERROR = '%s'\nCompilation errors:\n%s\n",
                          int(length), source, errorText(hr), bufferText(errors));
        else
            KIV_LOG_ERROR(
                "FAILED! shader_vs( '%s' ) src = \n%.*s\nHRESULT ERROR(%d) = '%s'\nCompilation errors:\n%s\n",
                getName(), int(length), source, int(hr), errorText(hr), bufferText(errors));
        setError(seInvalidParam);
    }
    // Released after logging, since the log reads its text, and on success too, because a compile
    // with mere warnings can also return messages.
    releaseSlot(errors);
    return !failed(hr);
}

void ShaderDX::createImpl(const char* vsSource, unsigned vsLength, const char* psSource, unsigned psLength,
                          const VertexInfo* layout, const char** attributeNames, int numAttributeNames) {
    // One existing stage is enough to refuse, as a second creation would overwrite pointers that
    // still hold references.
    if (mVertexShader || mPixelShader) {
        KIV_LOG_ERROR("Create shader handle fail, because its already exists!\n");
        setError(seInvalidState);
        return;
    }
    if (!checkCreateArgs("ShaderDX", vsSource, vsLength, psSource, psLength, layout, attributeNames,
                         numAttributeNames))
        return;
    Device9* device = getDevice();
    if (!device) {
        KIV_LOG_ERROR("D3DDEVICE = nullptr!\n");
        return;
    }
    Buffer* code = nullptr;
    if (!compile(vsSource, vsLength, false, &code)) return;
    const bool created = check(device->CreateVertexShader(code->GetBufferPointer(), &mVertexShader));
    // Released before the result is tested, so the early return below does not leak the code.
    releaseSlot(code);
    if (!created) return;
    // Kept as a copy because bind() needs the vertex size long after this call.
    mVertexInfo = *layout;
    VertexInfoDX::create(mVertexInfo, &mDeclaration);
    // A failure here leaves the vertex shader in place with the error set; the destructor releases
    // it.
    if (!compile(psSource, psLength, true, &code)) return;
    check(device->CreatePixelShader(code->GetBufferPointer(), &mPixelShader));
    releaseSlot(code);
}

// The stride changes only after both the vertex shader and the declaration were accepted, so it
// describes the layout the device really uses.
void ShaderDX::bind(const void*) {
    Device9* device = getDevice();
    if (!device) return;
    if (mPixelShader && !check(device->SetPixelShader(mPixelShader))) return;
    if (!mVertexShader) return;
    if (check(device->SetVertexShader(mVertexShader)) && check(device->SetVertexDeclaration(mDeclaration)))
        VertexInfoDX::gCurrentVertexStride = mVertexInfo.size;
}

// Returns -1 for a shader in error or a null name, 0 when the name is unknown or the list is full,
// and otherwise a position from 1. Each successful lookup adds an entry, even for a name asked
// before, so callers should look a name up once and keep the result.
int ShaderDX::getUniformParamHandle(const char* name) {
    if (mError != seOk || !name) return -1;
    D3DXHANDLE found = mVertexConstants ? mVertexConstants->GetConstantByName(nullptr, name) : nullptr;
    // The vertex table wins when both stages declare the name. The handle does not record its
    // table; setUniformParam picks one from pixelStage.
    if (!found && mPixelConstants) found = mPixelConstants->GetConstantByName(nullptr, name);
    if (!found) {
        KIV_LOG_ERROR("Failed to get param name '%s' from shader '%s'!\n", name, getName());
        return 0;
    }
    if (!KIV_ASSERT(mHandles.canAdd())) return 0;
    mHandles.add(found);
    return int(mHandles.size());
}

void ShaderDX::setUniformParam(int handle, const void* data, UniformValueType type, unsigned count,
                               bool pixelStage) {
    // A handle of 0 or -1 from a failed lookup ends here without a log line.
    if (handle < 1 || handle > 8 || uint32_t(handle) > mHandles.size() || !data || type < 0 ||
        type >= numUniformValueTypes)
        return;
    if (mError != seOk) {
        KIV_LOG_WARNING("Setup uniform param fail, because shader program is invalid!\n\n");
        return;
    }
    ConstantTable* table = pixelStage ? mPixelConstants : mVertexConstants;
    if (!table) return;
    // Handles count from 1 and the list from 0: handle 1 reads entry 0.
    const D3DXHANDLE constant = mHandles[uint32_t(handle - 1)];
    const float* f = static_cast<const float*>(data);
    const int* i = static_cast<const int*>(data);
    HRESULT hr = D3D_OK;
    switch (type) {
    case uvtFloat:
        // Only the first value is sent; count has no effect for a single float.
        hr = table->SetFloat(constant, f[0]);
        break;
    case uvtVec2:
        // The array setters count floats, not vectors: 3 two-part vectors are 6 floats.
        hr = table->SetFloatArray(constant, f, count * 2);
        break;
    case uvtVec3:
        hr = table->SetFloatArray(constant, f, count * 3);
        break;
    case uvtVec4:
        hr = table->SetFloatArray(constant, f, count * 4);
        break;
    // No matrix setters below 4x4 exist: 2x2 and 3x3 matrices go as their float arrays.
    case uvtMat2:
        hr = table->SetFloatArray(constant, f, count * 4);
        break;
    case uvtMat3:
        hr = table->SetFloatArray(constant, f, count * 9);
        break;
    case uvtMat4:
        // The transposing setters take matrices stored column by column, whereas plain SetMatrix
        // expects them row by row.
        hr = count == 1 ? table->SetMatrixTranspose(constant, f)
                        : table->SetMatrixTransposeArray(constant, f, count);
        break;
    case uvtSampler:
        break; // samplers are bound by texture stage
    case uvtInt:
        hr = table->SetInt(constant, i[0]);
        break;
    case uvtIVec2:
        hr = table->SetIntArray(constant, i, count * 2);
        break;
    case uvtIVec3:
        hr = table->SetIntArray(constant, i, count * 3);
        break;
    case uvtIVec4:
        hr = table->SetIntArray(constant, i, count * 4);
        break;
    default:
        break;
    }
    // hr starts as D3D_OK, so types that send nothing, such as samplers, pass this check.
    check(hr);
}
