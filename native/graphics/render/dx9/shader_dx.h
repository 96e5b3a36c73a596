// The Direct3D 9 shader back end: HLSL stages compiled with entry "main" for vs_3_0 and ps_3_0,
// a vertex declaration made from the layout, uniforms reached through constant-table handles
// (1-based positions in a list of at most 32, of which 1 to 8 can be set).
#pragma once

#include "native/graphics/render/dx9/d3d9.h"
#include "native/graphics/render/shader.h"
#include "native/tools/simple_array.h"

class ShaderDX : public Shader {
public:
    static Backend backend();

    explicit ShaderDX(const char* name);
    ~ShaderDX() override;

    void bind(const void* vertexBase) override;
    void unbind() override {}
    int getUniformParamHandle(const char* name) override;
    void setUniformParam(int handle, const void* data, UniformValueType type, unsigned count,
                         bool pixelStage) override;
    int getAttributeLocation(unsigned) override { return -1; }
    void createImpl(const char* vsSource, unsigned vsLength, const char* psSource, unsigned psLength,
                    const VertexInfo* layout, const char** attributeNames, int numAttributeNames) override;

private:
    // Compiles one stage; false (logged, seInvalidParam) on failure.
    bool compile(const char* source, unsigned length, bool pixelStage, dx9::Buffer** code);
    // Logs a failed call and sets seApi; true when hr succeeded.
    bool check(dx9::HRESULT hr);

    dx9::VertexShader9* mVertexShader = nullptr;
    dx9::PixelShader9* mPixelShader = nullptr;
    dx9::ConstantTable* mVertexConstants = nullptr;
    dx9::ConstantTable* mPixelConstants = nullptr;
    dx9::VertexDeclaration9* mDeclaration = nullptr;
    SimpleArray<dx9::D3DXHANDLE, 32> mHandles;
};
