// Shaders: named, reference-counted GPU programs compiled at run time from a vertex and a pixel
// source, with the vertex layout they read. One registry of at most 32, sorted by name, filled
// through the back end of the renderer's API. Main thread only.
#pragma once

#include "native/graphics/render/vertex_info.h"
#include "native/tools/ref_count.h"
#include "native/tools/simple_string.h"

#include <cstdint>

enum ShaderError : int32_t {
    seOk = 0,
    seCompile = 1,
    seApi = 2,
    seInvalidParam = 3,
    seAttribute = 4,
    seInvalidState = 5,
    seNoFiles = 6,
    seNoMemory = 7,
};

enum UniformValueType : int32_t {
    uvtFloat = 0,
    uvtVec2 = 1,
    uvtVec3 = 2,
    uvtVec4 = 3,
    uvtMat2 = 4,
    uvtMat3 = 5,
    uvtMat4 = 6,
    uvtSampler = 7, // a texture unit, as an int
    uvtInt = 8,
    uvtIVec2 = 9,
    uvtIVec3 = 10,
    uvtIVec4 = 11,
    numUniformValueTypes = 12,
};

constexpr unsigned kMaxShaders = 32;
constexpr unsigned kShaderNameSize = 32;

class Shader : public RefCount {
public:
    struct Backend {
        Shader* (*create)(const char* name);
        void (*remove)(Shader* shader);
    };

    static void init(); // the hooks of the renderer's API
    static void shutdown();

    static Shader* createShader(const char* name); // registered, no program yet; null on refusal
    // The sources are read from the storage; a missing file leaves the shader with seNoFiles.
    static Shader* createFromFiles(const char* name, const char* vsPath, const char* psPath, int storage,
                                   const VertexInfo* layout, const char** attributeNames,
                                   int numAttributeNames);
    static Shader* createFromSource(const char* name, const char* vsSource, unsigned vsLength,
                                    const char* psSource, unsigned psLength, const VertexInfo* layout,
                                    const char** attributeNames, int numAttributeNames);
    static void removeShader(Shader* shader);
    static Shader* get(const char* name); // no reference added
    static unsigned getNumShaders();
    static Shader* getShader(unsigned i); // registry order: by name

    void destroy() override;
    // vertexBase: client-side vertices, or null when a vertex buffer is bound.
    virtual void bind(const void* vertexBase) = 0;
    virtual void unbind() = 0;
    virtual int getUniformParamHandle(const char* name) = 0;
    virtual void setUniformParam(int handle, const void* data, UniformValueType type, unsigned count,
                                 bool pixelStage) = 0;
    virtual int getAttributeLocation(unsigned index) = 0;
    ~Shader() override = default;
    virtual void createImpl(const char* vsSource, unsigned vsLength, const char* psSource, unsigned psLength,
                            const VertexInfo* layout, const char** attributeNames, int numAttributeNames) = 0;

    int getError() const { return mError; }
    const char* getName() const { return mName.c_str(); }
    const VertexInfo& getVertexInfo() const { return mVertexInfo; }

protected:
    explicit Shader(const char* name) : mName(name) {}
    void setError(ShaderError error) { mError = error; }
    // The argument test both back ends share; logs "<kind> creating failed..." when it fails.
    bool checkCreateArgs(const char* kind, const char* vsSource, unsigned vsLength, const char* psSource,
                         unsigned psLength, const VertexInfo* layout, const char** attributeNames,
                         int numAttributeNames);

    SimpleString<kShaderNameSize> mName;
    VertexInfo mVertexInfo{};
    int mError = seOk;
};
