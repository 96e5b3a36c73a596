// The OpenGL shader back end: GLSL stages compiled and linked, attributes bound by name in layout
// order. Fragment sources get "#version 130" put in front; vertex sources carry their own.
#pragma once

#include "native/graphics/render/shader.h"

#include <GL/glew.h>

class ShaderES : public Shader {
public:
    static Backend backend();

    explicit ShaderES(const char* name);
    ~ShaderES() override;

    void bind(const void* vertexBase) override;
    void unbind() override;
    int getUniformParamHandle(const char* name) override;
    void setUniformParam(int handle, const void* data, UniformValueType type, unsigned count,
                         bool pixelStage) override;
    int getAttributeLocation(unsigned index) override;
    void createImpl(const char* vsSource, unsigned vsLength, const char* psSource, unsigned psLength,
                    const VertexInfo* layout, const char** attributeNames, int numAttributeNames) override;

private:
    GLuint createShaderFromSource(GLenum type, const char* source, unsigned length);

    GLuint mVertexShader = 0;
    GLuint mFragmentShader = 0;
    GLuint mProgram = 0;
    int mAttribLocations[kMaxVertexAttribs] = {-1, -1, -1, -1, -1, -1, -1, -1};
};
