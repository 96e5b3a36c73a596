/*
 * Turns a program description into a linked shader with uniform handles, then makes that shader
 * current and feeds it per draw. A load fills local handles first and writes the shared state only
 * once everything has succeeded, so a failed load leaves the state as it was and can be tried
 * again. At draw time the program is bound before its uniforms are set, and the result of the bind
 * tells the caller whether the sampler must be set too.
 */
#include "native/graphics/2d/ssi/ssi_program.h"

#include "native/core/file.h"
#include "native/core/log.h"
#include "native/graphics/2d/sprite.h"
#include "native/graphics/render.h"
#include "native/graphics/render/shader.h"

#include <glm/ext/matrix_transform.hpp>

namespace ssi {

bool loadProgram(const ProgramDesc& desc, ProgramState& state) {
    if (state.shader) return true;
    Render* render = Render::getInstance();
    const bool dx = render && render->getAPI() == raDirectX9;
    const char* const* files = dx ? desc.hlslFiles : desc.glslFiles;
    if (!file::isExists(file::stData, files[0]) || !file::isExists(file::stData, files[1])) {
        KIV_LOG_ERROR("Couldn't load shader, because files do not exist!\n");
        return false;
    }
    Shader* shader = Shader::createFromFiles(desc.name, files[0], files[1], file::stData, desc.layout,
                                             const_cast<const char**>(desc.attributes), desc.numAttributes);
    if (!shader || shader->getError() != seOk) {
        KIV_LOG_ERROR("Couldn't load shader!\n");
        safeRelease(shader);
        return false;
    }
    int handles[kMaxUniforms] = {-1, -1, -1};
    bool found = true;
    for (int i = 0; i < kMaxUniforms; ++i) {
        // A null uniform name keeps handle -1 and does not count as a failure; a named uniform
        // that yields a negative handle fails the whole load.
        if (!desc.uniforms[i]) continue;
        const bool sampler = i == kMaxUniforms - 1;
        handles[i] = sampler && dx ? 0 : shader->getUniformParamHandle(desc.uniforms[i]);
        found = found && handles[i] >= 0;
    }
    if (!found) {
        KIV_LOG_ERROR("Couldn't load shader! Fail to get uniform handles!\n");
        shader->release();
        return false;
    }
    state.shader = shader;
    for (int i = 0; i < kMaxUniforms; ++i)
        state.handles[i] = handles[i];
    return true;
}

void releaseProgram(ProgramState& state) {
    safeRelease(state.shader);
    for (int& handle : state.handles)
        handle = -1;
}

bool bindProgram(Shader* shader, const void* vertices) {
    Render* render = Render::getInstance();
    if (!render) return false;
    // The comparison has to come before setShader, which replaces the current shader. The vertices
    // are handed over even when the program stays the same.
    const bool changed = render->getShader() != shader;
    render->setShader(shader, vertices);
    return changed;
}

void setSampler(const ProgramState& state, int handleIndex) {
    const int unit = 0;
    state.shader->setUniformParam(state.handles[handleIndex], &unit, uvtSampler, 1, false);
}

void logNotInitialised() {
    KIV_LOG_ERROR("Fail to obtain, because it's not initialized!\n");
}

} // namespace ssi

namespace ssi {

// A vertex meets the factors from right to left: layer scale, sprite scale, rotation, translation.
// With layer scale 2, position (10, 5), sprite scale 3 and no rotation or shake, the vertex (1, 0)
// becomes (6, 0) and lands at (26, 10) before projection.
glm::mat4 spriteMatrix(const Sprite& sprite, const glm::mat4& projection) {
    Render* render = Render::getInstance();
    const float s = render->getLayerScale(sprite.getLayer());
    glm::vec2 p = sprite.getPosition() * s;
    // The camera term uses the content scale and not the layer scale; only sprites outside screen
    // space receive the shake.
    if (sprite.hasFlag(sfScreenSpace))
        p +=
            render->getContentScale() * (render->getCamera()->getPosition() - 0.5f * render->getScreenSize());
    else
        p += s * render->getShakeOffset();
    glm::mat4 m = glm::translate(projection, glm::vec3(p.x, p.y, 0.0f));
    // The angle is in degrees: 90 times the factor gives about 1.5708 radians.
    if (sprite.getAngle() != 0.0f)
        m = glm::rotate(m, sprite.getAngle() * 0.017453292f, glm::vec3(0.0f, 0.0f, 1.0f));
    const glm::vec2 scale = sprite.getScale();
    if (scale != glm::vec2(1.0f, 1.0f)) m = glm::scale(m, glm::vec3(scale.x, scale.y, 1.0f));
    return glm::scale(m, glm::vec3(s, s, 1.0f));
}

void applyPlaced(const ProgramState& state, Sprite* sprite, const glm::mat4* projection, const void* vertices,
                 bool colourInPixelStage) {
    if (!KIV_ASSERT_MSG(state.shader, "msShader")) return;
    if (bindProgram(state.shader, vertices)) setSampler(state, 2);
    // Without a sprite or projection the program is still bound, but its matrix and colour keep
    // their former values.
    if (!sprite || !projection) return;
    const glm::mat4 m = spriteMatrix(*sprite, *projection);
    const glm::vec4 color = sprite->getColor();
    state.shader->setUniformParam(state.handles[0], &m, uvtMat4, 1, false);
    state.shader->setUniformParam(state.handles[1], &color, uvtVec4, 1, colourInPixelStage);
}

} // namespace ssi
