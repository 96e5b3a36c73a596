/*
 * Draws entities with one of a fixed set of shader materials, each a program plus the handles of
 * its uniforms. init builds the plain and the skinned material and looks up their uniforms; apply
 * then binds mesh, texture and program and uploads the values of one entity. The materials are
 * global and shared by all users, while obtain hands out counted references to a single instance.
 * shutdown releases both, so no entity can be drawn through these materials until init has run
 * again.
 */
#include "native/graphics/2d/ssi/ssi_entity_default.h"

#include "native/core/file.h"
#include "native/core/log.h"
#include "native/graphics/3d/entity.h"
#include "native/graphics/3d/model.h"
#include "native/graphics/material.h"
#include "native/graphics/render.h"
#include "native/graphics/render/shader.h"

#include <glm/ext/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cstdio>
#include <initializer_list>
#include <new>

namespace {

// How setUniform passes a value on: its type, and whether it belongs to the pixel stage rather
// than the vertex stage. The table below must keep the order of the uniform indices, because it is
// read by index alone.
struct UniformKind {
    UniformValueType type;
    bool pixelStage;
};

// By uniform index.
constexpr UniformKind kUniforms[SSIEntityDefault::ShaderMaterial::numUniforms] = {
    {uvtMat4, false},   {uvtMat4, false},   {uvtMat4, false},   {uvtVec4, true},    {uvtVec4, true},
    {uvtSampler, true}, {uvtSampler, true}, {uvtSampler, true}, {uvtSampler, true}, {uvtSampler, true},
    {uvtSampler, true}, {uvtSampler, true}, {uvtSampler, true}, {uvtMat4, false},   {uvtVec4, false},
    {uvtVec3, false},   {uvtVec4, false},
};

SSIEntityDefault::ShaderMaterial gMaterials[SSIEntityDefault::kNumMaterials];
SSIEntityDefault* gInstance = nullptr;

// The bound 12 is the last sampler entry of kUniforms and has to move with the table.
bool isSampler(int index) {
    return index >= SSIEntityDefault::ShaderMaterial::uTexture && index <= 12;
}

} // namespace

// ShaderMaterial

SSIEntityDefault::ShaderMaterial::ShaderMaterial() {
    // -1 marks a uniform the program does not have; 0 is a valid handle.
    for (int& handle : mHandles)
        handle = -1;
}

SSIEntityDefault::ShaderMaterial::~ShaderMaterial() {
    release();
}

// Handles belong to the program they were looked up in, so they are forgotten together with it.
void SSIEntityDefault::ShaderMaterial::release() {
    safeRelease(mProgram);
    for (int& handle : mHandles)
        handle = -1;
    mFound.clear();
}

void SSIEntityDefault::ShaderMaterial::setup(const char* name, const char* vs, const char* ps,
                                             const VertexInfo* layout, const char** attributes, int count) {
    Render* render = Render::getInstance();
    // Without a renderer the GLSL files are chosen. For "3d/model_skinned" the vertex shader is
    // shaders/glsl/3d/model_skinned.vs, or shaders/hlsl/3d/model_skinned_vs.hlsl under DirectX 9.
    mOpenGL = !render || render->getAPI() != raDirectX9;
    char vsPath[file::kPathSize], psPath[file::kPathSize];
    if (mOpenGL) {
        std::snprintf(vsPath, sizeof(vsPath), "shaders/glsl/%s.vs", vs);
        std::snprintf(psPath, sizeof(psPath), "shaders/glsl/%s.ps", ps);
    } else {
        std::snprintf(vsPath, sizeof(vsPath), "shaders/hlsl/%s_vs.hlsl", vs);
        std::snprintf(psPath, sizeof(psPath), "shaders/hlsl/%s_ps.hlsl", ps);
    }
    if (!file::isExists(file::stData, vsPath)) {
        KIV_LOG_ERROR("Couldn't load vertex shader('%s'), because files do not exist!\n", vsPath);
        return;
    }
    if (!file::isExists(file::stData, psPath)) {
        KIV_LOG_ERROR("Couldn't load pixel shader('%s'), because files do not exist!\n", psPath);
        return;
    }
    // Only now, with both files found, is the old program given up; a missing file leaves it in
    // place.
    release();
    mProgram = Shader::createFromFiles(name, vsPath, psPath, file::stData, layout, attributes, count);
    if (!mProgram) KIV_LOG_ERROR("Can't create shader(vs = '%s', ps = '%s')!\n", vs, ps);
}

void SSIEntityDefault::ShaderMaterial::getUniformByName(int index, const char* name) {
    if (!mProgram) return;
    // Under DirectX 9 a sampler is not looked up by name and takes handle 0, which counts as
    // found.
    const int handle = !mOpenGL && isSampler(index) ? 0 : mProgram->getUniformParamHandle(name);
    // The index is checked before mHandles is written, and a full mFound refuses the uniform
    // altogether, so the two stay in step.
    if (index < 0 || index >= numUniforms || handle < 0 || !mFound.canAdd()) {
        KIV_LOG_ERROR("Faild to set uniform type(%d) by name '%s', uniformID = %d! shaderName = %s\n", index,
                      name, handle, mProgram->getName());
        return;
    }
    mHandles[index] = handle;
    mFound.add({index, handle});
}

// Records a handle the caller already knows, without asking the program; unlike the lookup by name
// it needs no program.
void SSIEntityDefault::ShaderMaterial::getUniformID(int index, int handle) {
    if (index < 0 || index >= numUniforms || handle < 0 || !mFound.canAdd()) {
        KIV_LOG_ERROR("Faild to set uniform type(%d) by uniformID = %d\n", index, handle);
        return;
    }
    mHandles[index] = handle;
    mFound.add({index, handle});
}

// False only when there is no program. A uniform the program lacks is skipped and still gives
// true, which lets apply set the same values for plain and skinned shaders. count is the number of
// elements, not bytes.
bool SSIEntityDefault::ShaderMaterial::setUniform(int index, const void* data, unsigned count) {
    if (!mProgram) return false;
    const int handle = getHandle(index);
    if (handle >= 0)
        mProgram->setUniformParam(handle, data, kUniforms[index].type, count, kUniforms[index].pixelStage);
    return true;
}

// Returns false, before any render state is touched, when the renderer, model, material, mesh or
// program is missing.
bool SSIEntityDefault::ShaderMaterial::apply(Entity* entity, const glm::mat4* projection,
                                             const glm::mat4* modelView) {
    Render* render = Render::getInstance();
    Model* model = entity ? entity->getModel() : nullptr;
    if (!render || !model) return false;
    // The entity's own material takes precedence over the one of its model.
    Material* material = entity->getMaterial() ? entity->getMaterial() : model->getMaterial();
    if (!material) {
        KIV_LOG_WARNING("Entity with model with name '%s' has no any material and skip for render!",
                        model->getName());
        return false;
    }
    if (!model->getMesh() || !mProgram) {
        KIV_LOG_WARNING("Entity with model with name '%s' has no any mesh or shader and skip for render!",
                        model->getName());
        return false;
    }
    render->setMesh(model->getMesh());
    render->setTexture(material->getTexture(), 0);
    render->setTextureFilter(0, 0);
    // The program is set before its uniforms because OpenGL writes uniforms to the program in use.
    render->setShader(mProgram, nullptr);
    const int unit = 0;
    setUniform(uTexture, &unit, 1);
    setUniform(uProjMat, projection, 1);
    setUniform(uModelViewMat, modelView, 1);
    const glm::vec4 color = entity->getColor();
    setUniform(uColor, &color, 1);
    // Clamped to the size of the bones array below; joints beyond kMaxJoints are not uploaded.
    const unsigned numJoints = model->getNumJoints() < kMaxJoints ? model->getNumJoints() : kMaxJoints;
    // The plain material never looks up uBoneMats, so its handle stays -1 and the work is skipped.
    // The pose must hold at least numJoints entries.
    if (mHandles[uBoneMats] >= 0 && numJoints > 0 && entity->getPose()) {
        glm::mat4 bones[kMaxJoints];
        const JointPose* pose = entity->getPose();
        // Each joint rotates first and then moves: with a quarter turn about z and position (0, 0,
        // 5), the point (1, 0, 0) ends at (0, 1, 5).
        for (unsigned i = 0; i < numJoints; ++i)
            bones[i] =
                glm::translate(glm::mat4(1.0f), pose[i].position) * glm::mat4_cast(pose[i].orientation);
        setUniform(uBoneMats, bones, numJoints);
    }
    return true;
}

// SSIEntityDefault

bool SSIEntityDefault::init() {
    // The names follow the vertex layout passed with them, and the count given to setup must match
    // the array's length.
    const char* defaultAttributes[] = {"position", "texCoord", "normal"};
    ShaderMaterial& plain = gMaterials[1];
    plain.setup("model_default", "3d/model_default", "3d/model_default", &gVertexP3T2N3, defaultAttributes,
                3);
    const char* skinnedAttributes[] = {"position", "texCoord", "normal", "boneInds", "boneWeights"};
    ShaderMaterial& skinned = gMaterials[2];
    // Skinning differs only in the vertex stage, so the pixel shader is the plain one.
    skinned.setup("model_skinned", "3d/model_skinned", "3d/model_default", &gVertexP3T2N3I4W4,
                  skinnedAttributes, 5);
    // Does nothing for a material whose program was not created; apply then returns false for it.
    for (ShaderMaterial* material : {&plain, &skinned}) {
        material->getUniformByName(ShaderMaterial::uProjMat, "projMat");
        material->getUniformByName(ShaderMaterial::uModelViewMat, "modelViewMat");
        material->getUniformByName(ShaderMaterial::uColor, "color");
        material->getUniformByName(ShaderMaterial::uTexture, "texture");
    }
    skinned.getUniformByName(ShaderMaterial::uBoneMats, "boneMats");
    // A repeated init keeps the existing instance, so references already handed out stay valid.
    if (!gInstance) gInstance = new (std::nothrow) SSIEntityDefault();
    return true;
}

void SSIEntityDefault::shutdown() {
    for (ShaderMaterial& material : gMaterials)
        material.release();
    safeRelease(gInstance);
}

// The caller owns the added reference and must release it. Null before init.
SSIEntityDefault* SSIEntityDefault::obtain() {
    if (!gInstance) {
        KIV_LOG_ERROR("Fail to obtain, because it's not initialized!\n");
        return nullptr;
    }
    gInstance->retain();
    return gInstance;
}

// The index is unsigned, so a negative argument turns into a large number and gives null as well.
// Indices 1 and 2 are the plain and skinned materials set up by init.
SSIEntityDefault::ShaderMaterial* SSIEntityDefault::getShaderMaterial(unsigned index) {
    return index < kNumMaterials ? &gMaterials[index] : nullptr;
}
