// The OpenGL mesh back end: static buffer objects, bound to the array and element targets.
#pragma once

#include "native/graphics/render/mesh.h"

#include <GL/glew.h>

class MeshES : public Mesh {
public:
    static Backend backend();

    ~MeshES() override;
    void bind() override;
    void draw() override;
    void unbind() override;
    void createImpl(const void* vertices, unsigned numVertices, PrimitiveType type, const VertexInfo* info,
                    const void* indices, unsigned numIndices, IndexType indexType) override;
    void createImpl(const void* vertices, unsigned numVertices, PrimitiveType type,
                    const VertexInfo* info) override;

private:
    // Uploads into a new buffer of the target; false (error set) when GL reports a failure.
    bool upload(GLenum target, GLuint& buffer, const void* data, size_t size);

    GLuint mVertexBuffer = 0;
    GLint mMode = -1;
    GLuint mIndexBuffer = 0;
    GLint mIndexType = -1;
};
