/*
 * Builds static vertex and index buffers and draws them, or issues a draw for vertices that stay
 * in client memory. Creation checks its arguments, records the layout and GL mode, then uploads;
 * the indexed overload runs the plain one first and adds indices only if that left no error.
 * draw() binds nothing itself and relies on bind() having been called. Creation, drawing and
 * destruction with live buffers all need the GL context current.
 */
#include "native/graphics/render/es/mesh_es.h"

#include "native/core/event.h"
#include "native/graphics/render/es/gl_api.h"
#include "native/resources/resource_loader.h"

#include <cstdint>

namespace {

// Indexed by PrimitiveType, so the entries must keep the order of that enum.
const GLenum kModes[numPrimitiveTypes] = {GL_TRIANGLES,  GL_TRIANGLE_STRIP, GL_TRIANGLE_FAN, GL_LINES,
                                          GL_LINE_STRIP, GL_LINE_LOOP,      GL_POINTS};

Mesh* newMesh() {
    return new MeshES();
}

void deleteMesh(Mesh* mesh) {
    delete static_cast<MeshES*>(mesh);
}

// The vertices reached the shader as its vertex base; only the draw is issued here.
bool drawClientVertices(const void*, unsigned count, PrimitiveType type) {
    if (type < 0 || type >= numPrimitiveTypes) return false;
    {
        GLDriverCompileScope compile;
        gGL.drawArrays(kModes[type], 0, GLsizei(count));
    }
    return gGL.getError() == GL_NO_ERROR;
}

} // namespace

Mesh::Backend MeshES::backend() {
    return {&newMesh, &deleteMesh, &drawClientVertices};
}

MeshES::~MeshES() {
    if (mVertexBuffer) gGL.deleteBuffers(1, &mVertexBuffer);
    if (mIndexBuffer) gGL.deleteBuffers(1, &mIndexBuffer);
}

void MeshES::bind() {
    gGL.bindBuffer(GL_ARRAY_BUFFER, mVertexBuffer);
    // Without indices the element target is left as it was, which is harmless because draw() then
    // takes the drawArrays path.
    if (mIndexBuffer) gGL.bindBuffer(GL_ELEMENT_ARRAY_BUFFER, mIndexBuffer);
}

void MeshES::draw() {
    if (mMode < 0) return; // never built
    GLDriverCompileScope compile;
    // With an element buffer bound, the null index pointer means byte offset 0 in that buffer, not
    // a client address.
    if (mIndexBuffer)
        gGL.drawElements(GLenum(mMode), GLsizei(mNumIndices), GLenum(mIndexType), nullptr);
    else
        gGL.drawArrays(GLenum(mMode), 0, GLsizei(mNumVertices));
}

void MeshES::unbind() {
    gGL.bindBuffer(GL_ARRAY_BUFFER, 0);
    gGL.bindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

bool MeshES::upload(GLenum target, GLuint& buffer, const void* data, size_t size) {
    if (!data || size == 0) {
        setError(meInvalidParams);
        return false;
    }
    gGL.genBuffers(1, &buffer);
    gGL.bindBuffer(target, buffer);
    gGL.bufferData(target, GLsizeiptr(size), data, GL_STATIC_DRAW);
    gGL.bindBuffer(target, 0);
    const GLenum error = gGL.getError();
    // On failure the buffer name stays in the caller's member, so the destructor still deletes it.
    if (error == GL_NO_ERROR) return true;
    if (error == GL_OUT_OF_MEMORY) {
        // Made by the resource loader's worker too: sent once its record is left.
        resource_loader::sendEvent(EVENT_OUT_OF_MEMORY, (void*)(intptr_t)-1, 0);
        setError(meOutOfMemory);
    } else {
        setError(meDeviceError);
    }
    return false;
}

void MeshES::createImpl(const void* vertices, unsigned numVertices, PrimitiveType type,
                        const VertexInfo* info) {
    if (!checkVertexArgs(mVertexBuffer != 0, vertices, numVertices, type, info)) return;
    if (!storeLayout(numVertices, type, info)) return;
    mMode = GLint(kModes[type]);
    upload(GL_ARRAY_BUFFER, mVertexBuffer, vertices, size_t(numVertices) * info->size);
}

void MeshES::createImpl(const void* vertices, unsigned numVertices, PrimitiveType type,
                        const VertexInfo* info, const void* indices, unsigned numIndices,
                        IndexType indexType) {
    // Checked before the vertices, so bad index arguments are refused before a GL buffer is made.
    if (!checkIndexArgs(mIndexBuffer != 0, indices, numIndices, indexType)) return;
    mIndexType = indexType == itUByte ? GL_UNSIGNED_BYTE : GL_UNSIGNED_SHORT;
    createImpl(vertices, numVertices, type, info);
    if (mError != meNone) return;
    // 36 indices take 36 bytes as itUByte and 72 otherwise.
    upload(GL_ELEMENT_ARRAY_BUFFER, mIndexBuffer, indices,
           size_t(numIndices) * (indexType == itUByte ? 1 : 2));
}
