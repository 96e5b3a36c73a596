/*
 * Compiles a vertex and a fragment stage, links them, and resolves each layout attribute to a GL
 * location by name. createImpl stops at the first failure with an error set, and handles made up
 * to then stay in the members for the destructor. bind() then walks the stored layout and points
 * each resolved attribute at the vertex data, so it depends on both the locations and the layout
 * that creation recorded. Uniforms go to the program in use, so bind() comes before
 * setUniformParam().
 */
#include "native/graphics/render/es/shader_es.h"

#include "native/core/log.h"
#include "native/core/memory.h"
#include "native/graphics/render/es/gl_api.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr char kFragmentPrefix[] = "#version 130\n";
// sizeof counts the terminator, so 14 - 1 gives the 13 characters that are copied.
constexpr unsigned kFragmentPrefixLength = sizeof(kFragmentPrefix) - 1;

// Indexed by componentType, so the order must match that enum; bind() uses GL_FLOAT for a value
// outside the table.
const GLenum kComponentTypes[numComponentTypes] = {GL_FLOAT,          GL_INT,  GL_UNSIGNED_INT, GL_SHORT,
                                                   GL_UNSIGNED_SHORT, GL_BYTE, GL_UNSIGNED_BYTE};

Shader* newShader(const char* name) {
    return new ShaderES(name);
}

void deleteShader(Shader* shader) {
    delete static_cast<ShaderES*>(shader);
}

} // namespace

Shader::Backend ShaderES::backend() {
    return {&newShader, &deleteShader};
}

ShaderES::ShaderES(const char* name) : Shader(name) {}

ShaderES::~ShaderES() {
    if (mVertexShader) gGL.deleteShader(mVertexShader);
    if (mFragmentShader) gGL.deleteShader(mFragmentShader);
    if (mProgram) gGL.deleteProgram(mProgram);
}

// Returns the compiled shader, or 0 after logging the source and the driver's message. The length
// is passed explicitly, so the source need not end in a null, and the log prints it with a
// precision for the same reason. A failed shader object is deleted here, so the caller has nothing
// to release.
GLuint ShaderES::createShaderFromSource(GLenum type, const char* source, unsigned length) {
    const GLuint shader = gGL.createShader(type);
    const GLint glLength = GLint(length);
    gGL.shaderSource(shader, 1, &source, &glLength);
    {
        GLDriverCompileScope compile;
        gGL.compileShader(shader);
    }
    GLint status = GL_FALSE;
    gGL.getShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (status == GL_TRUE) return shader;
    KIV_LOG_ERROR("Shader source:\n'%.*s'\n", int(length), source);
    // Zero-filled, so it prints as an empty string if the driver writes nothing; longer messages
    // are cut to 1023 characters.
    char log[1024] = {};
    gGL.getShaderInfoLog(shader, sizeof(log), nullptr, log);
    KIV_LOG_ERROR("%s shader ('%s') has a compile error:\n'%s'\n",
                  type == GL_VERTEX_SHADER ? "Vertex" : "Fragment", getName(), log);
    gGL.deleteShader(shader);
    return 0;
}

void ShaderES::createImpl(const char* vsSource, unsigned vsLength, const char* psSource, unsigned psLength,
                          const VertexInfo* layout, const char** attributeNames, int numAttributeNames) {
    // Handles left by a failed attempt count as well: after a fragment compile error mVertexShader
    // is still set, so a retry on the same object ends here.
    if (mVertexShader || mFragmentShader || mProgram) {
        KIV_LOG_ERROR("Create shader handle fail, because its already exists!\n");
        setError(seInvalidState);
        return;
    }
    if (!checkCreateArgs("ShaderES", vsSource, vsLength, psSource, psLength, layout, attributeNames,
                         numAttributeNames))
        return;
    mVertexShader = createShaderFromSource(GL_VERTEX_SHADER, vsSource, vsLength);
    if (!mVertexShader) {
        setError(seCompile);
        return;
    }
    const uint32_t fragmentLength = psLength + kFragmentPrefixLength;
    char* fragment = static_cast<char*>(kiv_malloc(fragmentLength + 1));
    if (!fragment) {
        setError(seNoMemory);
        return;
    }
    std::memcpy(fragment, kFragmentPrefix, kFragmentPrefixLength);
    std::memcpy(fragment + kFragmentPrefixLength, psSource, psLength);
    fragment[fragmentLength] = 0;
    mFragmentShader = createShaderFromSource(GL_FRAGMENT_SHADER, fragment, fragmentLength);
    // glShaderSource has already copied the text, so the buffer can go before the result is looked
    // at.
    kiv_free(fragment);
    if (!mFragmentShader) {
        setError(seCompile);
        return;
    }
    mProgram = gGL.createProgram();
    gGL.attachShader(mProgram, mVertexShader);
    gGL.attachShader(mProgram, mFragmentShader);
    {
        GLDriverCompileScope link;
        gGL.linkProgram(mProgram);
    }
    GLint linked = GL_FALSE;
    gGL.getProgramiv(mProgram, GL_LINK_STATUS, &linked);
    if (gGL.getError() != GL_NO_ERROR || linked != GL_TRUE) {
        char log[1024] = {};
        gGL.getProgramInfoLog(mProgram, sizeof(log), nullptr, log);
        KIV_LOG_ERROR("Shader program ('%s') has a link error:\n'%s'\n", getName(), log);
        setError(seApi);
        return;
    }
    for (int i = 0; i < layout->numAttribs; ++i) {
        if (layout->attribs[i].offset % 4 != 0)
            KIV_LOG_WARNING(
                "Shader with name '%s' has not aligned by 4 bytes offset of attribute with name '%s'\n",
                getName(), attributeNames[i]);
        // GL gives -1 for a misspelt name and also for an attribute the linker dropped as unused,
        // so a layout may list only attributes the shader really reads.
        const GLint location = gGL.getAttribLocation(mProgram, attributeNames[i]);
        if (location < 0) {
            KIV_LOG_ERROR("Couldn't find attribute location with name '%s' in shader '%s'\n",
                          attributeNames[i], getName());
            setError(seAttribute);
            return;
        }
        mAttribLocations[i] = location;
    }
    // Stored only once every attribute is resolved; the early returns above leave the layout
    // untouched.
    mVertexInfo = *layout;
}

// glVertexAttribPointer captures the buffer bound to GL_ARRAY_BUFFER at the call, so the mesh must
// be bound first. With a buffer bound and a null base, an offset of 12 means byte 12 of that
// buffer; with no buffer bound, base is the client address of the vertices.
void ShaderES::bind(const void* vertexBase) {
    gGL.useProgram(mProgram);
    const uint8_t* base = static_cast<const uint8_t*>(vertexBase);
    for (int i = 0; i < mVertexInfo.numAttribs && i < kMaxVertexAttribs; ++i) {
        const int location = mAttribLocations[i];
        if (location == -1) continue;
        const VertexAttrib& attrib = mVertexInfo.attribs[i];
        const int type = attrib.componentType;
        gGL.enableVertexAttribArray(GLuint(location));
        gGL.vertexAttribPointer(GLuint(location), attrib.numComponents,
                                type >= 0 && type < numComponentTypes ? kComponentTypes[type] : GL_FLOAT,
                                GL_FALSE, mVertexInfo.size, base + attrib.offset);
    }
}

void ShaderES::unbind() {
    gGL.useProgram(0);
}

int ShaderES::getUniformParamHandle(const char* name) {
    if (!mProgram || !name) return -1;
    return gGL.getUniformLocation(mProgram, name);
}

// Slots that creation did not fill keep their initial -1, the same answer as for an index out of
// range.
int ShaderES::getAttributeLocation(unsigned index) {
    return index < kMaxVertexAttribs ? mAttribLocations[index] : -1;
}

// The last parameter is ignored, since a GL program has one set of uniforms for both stages. count
// is in elements of the given type: uvtVec4 with a count of 3 reads 12 floats.
void ShaderES::setUniformParam(int handle, const void* data, UniformValueType type, unsigned count, bool) {
    if (handle < 0 || !data || type < 0 || type >= numUniformValueTypes) {
        KIV_LOG_WARNING("Setup uniform param fail, because param is invalid!\n");
        return;
    }
    if (!mProgram) {
        KIV_LOG_WARNING("Setup uniform param fail, because shader program is invalid!\n");
        return;
    }
    const GLsizei n = GLsizei(count);
    const GLfloat* f = static_cast<const GLfloat*>(data);
    const GLint* i = static_cast<const GLint*>(data);
    switch (type) {
    case uvtFloat:
        gGL.uniform1fv(handle, n, f);
        break;
    case uvtVec2:
        gGL.uniform2fv(handle, n, f);
        break;
    case uvtVec3:
        gGL.uniform3fv(handle, n, f);
        break;
    case uvtVec4:
        gGL.uniform4fv(handle, n, f);
        break;
    case uvtMat2:
        // GL_FALSE means no transpose, so matrices are expected column by column.
        gGL.uniformMatrix2fv(handle, n, GL_FALSE, f);
        break;
    case uvtMat3:
        gGL.uniformMatrix3fv(handle, n, GL_FALSE, f);
        break;
    case uvtMat4:
        gGL.uniformMatrix4fv(handle, n, GL_FALSE, f);
        break;
    // A sampler is set as an integer, the number of the texture unit it reads, which is the stage
    // given to the texture's bind().
    case uvtSampler:
    case uvtInt:
        gGL.uniform1iv(handle, n, i);
        break;
    case uvtIVec2:
        gGL.uniform2iv(handle, n, i);
        break;
    case uvtIVec3:
        gGL.uniform3iv(handle, n, i);
        break;
    case uvtIVec4:
        gGL.uniform4iv(handle, n, i);
        break;
    default:
        break;
    }
}
