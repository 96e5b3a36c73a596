// The default shader materials of 3-D entities: material 1 draws models without joints
// ("model_default"), material 2 skinned models ("model_skinned", with the bone matrices). Each
// holds one program and the handles of its uniforms by a fixed numbering. The shared
// SSIEntityDefault item is the matching shader-item kind; it never batches.
#pragma once

#include "native/graphics/2d/sprite_shader_info.h"
#include "native/graphics/render/vertex_info.h"
#include "native/tools/simple_array.h"

class Entity;
class Shader;

class SSIEntityDefault : public SpriteShaderInfo {
public:
    class ShaderMaterial {
    public:
        enum Uniform : int {
            uProjMat = 0,
            uModelViewMat = 1,
            uColor = 3,
            uTexture = 5, // samplers 5 to 12
            uBoneMats = 13,
            numUniforms = 17,
        };
        struct Found {
            int index;
            int handle;
        };

        ShaderMaterial();
        ~ShaderMaterial();
        ShaderMaterial(const ShaderMaterial&) = delete;
        ShaderMaterial& operator=(const ShaderMaterial&) = delete;

        // Creates the program from "shaders/glsl/<vs>.vs" and "<ps>.ps", or on Direct3D 9 from
        // "shaders/hlsl/<vs>_vs.hlsl" and "<ps>_ps.hlsl"; missing files are logged.
        void setup(const char* name, const char* vs, const char* ps, const VertexInfo* layout,
                   const char** attributes, int count);
        void getUniformByName(int index, const char* name);
        void getUniformID(int index, int handle);
        // Binds the entity's mesh, texture and program and sets its matrices, colour and bones; an
        // entity without material, mesh or program is logged and skipped (false: nothing to draw).
        bool apply(Entity* entity, const glm::mat4* projection, const glm::mat4* modelView);
        bool setUniform(int index, const void* data, unsigned count); // false without a program
        void release(); // the program goes and the handles are forgotten

        Shader* getProgram() const { return mProgram; }
        int getHandle(int index) const { return index >= 0 && index < numUniforms ? mHandles[index] : -1; }
        unsigned getNumFound() const { return mFound.size(); }

    private:
        Shader* mProgram = nullptr;
        int mHandles[numUniforms];
        SimpleArray<Found, 32> mFound;
        bool mOpenGL = true;
    };

    static constexpr unsigned kNumMaterials = 6;

    static bool init();                // sets up materials 1 and 2 and the shared item
    static void shutdown();            // releases the materials' programs and the shared item
    static SSIEntityDefault* obtain(); // retained; null (logged) before init
    static ShaderMaterial* getShaderMaterial(unsigned index); // null from kNumMaterials on

    void destroy() override { delete this; }
    void apply(Sprite*, const glm::mat4*, const void*) override {}
    bool isEqual(const SpriteShaderInfo*) const override { return false; }
    int getUID() const override { return SSI_ENTITY_DEFAULT; }

private:
    SSIEntityDefault() = default;
    ~SSIEntityDefault() override = default;
};
