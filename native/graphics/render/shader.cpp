/*
 * Keeps the live shaders in a list sorted by name and has them made and deleted by the hooks that
 * init picks for the renderer's API. Both ways of creating one go through createShader, which
 * checks the name, makes the object and lists it, and then hand the sources to createImpl. A null
 * result means that nothing was listed, whereas a failed build returns a listed shader with its
 * error set. init must come first, and shutdown removes what is left before it drops the hooks.
 */
#include "native/graphics/render/shader.h"

#include "native/core/file.h"
#include "native/core/log.h"
#include "native/core/memory.h"
#include "native/graphics/render.h"
#include "native/graphics/render/dx9/shader_dx.h"
#include "native/graphics/render/es/shader_es.h"
#include "native/tools/simple_array.h"
#include "native/tools/sorted_by_name.h"

#include <cstring>

namespace {

constinit SimpleArray<Shader*, kMaxShaders> gShaders;
constinit Shader::Backend gBackend{};

} // namespace

void Shader::init() {
    Render* render = Render::getInstance();
    // With no renderer the value is -1, which matches neither API, so the hooks stay as they were
    // and the error is logged.
    const int api = render ? render->getAPI() : -1;
    if (api == raOpenGL)
        gBackend = ShaderES::backend();
    else if (api == raDirectX9)
        gBackend = ShaderDX::backend();
    else
        KIV_LOG_ERROR("Fail to initialize Shader subsytem! Unsupported render API!");
}

void Shader::shutdown() {
    if (!gShaders.empty())
        KIV_LOG_ERROR("Not all shaders released while shutdown: %d\n", int(gShaders.size()));
    // removeShader takes the first entry out on each pass, which ends the loop. The hooks have to
    // last until then, since they do the deleting.
    while (!gShaders.empty())
        removeShader(gShaders[0]);
    gBackend = Backend{};
}

Shader* Shader::createShader(const char* name) {
    if (!gBackend.create) {
        KIV_LOG_ERROR("Fail to create shader! Shader subsystem not initialized!\n");
        return nullptr;
    }
    // The longest name accepted has 31 characters, which fills the 32 of kShaderNameSize with its
    // terminator.
    if (!name || !name[0] || std::strlen(name) >= kShaderNameSize) {
        KIV_LOG_ERROR("Fail to create shader! Shader name is invalid!\n");
        return nullptr;
    }
    if (!gShaders.canAdd()) {
        KIV_LOG_ERROR("Fail to create shader! Max number of  shaders reached!\n");
        return nullptr;
    }
    // One search serves two ends: an equal name at this index is a duplicate, and otherwise the
    // index is where the new shader keeps the list sorted. With "blur" and "sky" listed, "glow"
    // gets index 1.
    const uint32_t index = lowerBoundByName(gShaders, name);
    if (index < gShaders.size() && std::strcmp(gShaders[index]->getName(), name) == 0) {
        KIV_LOG_ERROR("Fail to create shader! Shader with name '%s' already exist!\n", name);
        return nullptr;
    }
    Shader* shader = gBackend.create(name);
    if (shader) gShaders.insert(shader, gShaders.begin() + index);
    return shader;
}

Shader* Shader::createFromFiles(const char* name, const char* vsPath, const char* psPath, int storage,
                                const VertexInfo* layout, const char** attributeNames,
                                int numAttributeNames) {
    Shader* shader = createShader(name);
    if (!shader) return nullptr;
    // The shader is already listed here, so its name stays taken until it is removed, even though
    // it has no program.
    if (!file::isExists(storage, vsPath) || !file::isExists(storage, psPath)) {
        shader->setError(seNoFiles);
        return shader;
    }
    uint32_t vsLength = 0, psLength = 0;
    char* vs = static_cast<char*>(file::readData(storage, vsPath, file::Reader::Shader, &vsLength));
    char* ps = static_cast<char*>(file::readData(storage, psPath, file::Reader::Shader, &psLength));
    if (vs && ps)
        shader->createImpl(vs, vsLength, ps, psLength, layout, attributeNames, numAttributeNames);
    else
        shader->setError(seNoFiles);
    // Both buffers are released whether or not the build ran, since one read can succeed while the
    // other fails. The sources last only for the createImpl call.
    kiv_free(vs);
    kiv_free(ps);
    return shader;
}

Shader* Shader::createFromSource(const char* name, const char* vsSource, unsigned vsLength,
                                 const char* psSource, unsigned psLength, const VertexInfo* layout,
                                 const char** attributeNames, int numAttributeNames) {
    Shader* shader = createShader(name);
    if (shader)
        shader->createImpl(vsSource, vsLength, psSource, psLength, layout, attributeNames, numAttributeNames);
    return shader;
}

void Shader::removeShader(Shader* shader) {
    if (!shader) return;
    const int32_t index = findIndexByName(gShaders, shader->getName());
    // The pointer is compared as well as the name, so removing an unlisted shader can't take its
    // listed namesake out.
    if (index < 0 || gShaders[uint32_t(index)] != shader)
        KIV_LOG_ERROR("Fail to remove shader from list! Shader with name '%s' not found!\n",
                      shader->getName());
    else
        gShaders.remove(uint32_t(index), true);
    if (gBackend.remove)
        gBackend.remove(shader);
    else
        KIV_LOG_ERROR("Fail to remove shader with name '%s'! Texture subsystem not initialized!\n",
                      shader->getName());
}

Shader* Shader::get(const char* name) {
    if (!name) return nullptr;
    const int32_t index = findIndexByName(gShaders, name);
    return index < 0 ? nullptr : gShaders[uint32_t(index)];
}

unsigned Shader::getNumShaders() {
    return gShaders.size();
}

// An index past the end gives null without an assertion.
Shader* Shader::getShader(unsigned i) {
    return i < gShaders.size() ? gShaders[i] : nullptr;
}

void Shader::destroy() {
    removeShader(this);
}

// The names must match the layout one for one: a layout of 3 attributes with 2 names is refused,
// as is an empty source.
bool Shader::checkCreateArgs(const char* kind, const char* vsSource, unsigned vsLength, const char* psSource,
                             unsigned psLength, const VertexInfo* layout, const char** attributeNames,
                             int numAttributeNames) {
    if (vsSource && vsLength && psSource && psLength && attributeNames && layout &&
        numAttributeNames == layout->numAttribs)
        return true;
    setError(seInvalidParam);
    KIV_LOG_ERROR("%s creating failed, invalide params! shader name = %s\n", kind, getName());
    return false;
}
