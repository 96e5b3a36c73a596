// What the sprite shader items share: loading their program from the shader files of the
// renderer's API with its uniform handles, and making it current for a draw.
#pragma once

#include "native/graphics/2d/sprite_shader_info.h"

class Shader;
struct VertexInfo;

namespace ssi {

constexpr int kMaxUniforms = 3;

struct ProgramDesc {
    const char* name;
    const char* glslFiles[2]; // vertex, pixel
    const char* hlslFiles[2];
    const VertexInfo* layout;
    const char* attributes[3];
    int numAttributes;
    const char* uniforms[kMaxUniforms]; // the last one is the sampler, 0 on Direct3D 9 unlooked
};

struct ProgramState {
    Shader* shader = nullptr;
    int handles[kMaxUniforms] = {-1, -1, -1};
};

// Loads the program once; false after logging when the files, the build or a uniform fail.
bool loadProgram(const ProgramDesc& desc, ProgramState& state);
void releaseProgram(ProgramState& state); // the program released, the handles -1
// Makes the program current for the vertices; true when another program was current before.
bool bindProgram(Shader* shader, const void* vertices);
void setSampler(const ProgramState& state, int handleIndex); // texture unit 0
void logNotInitialised(); // "Fail to obtain, because it's not initialized!"

// A stateless item of which one shared instance serves every sprite.
template <class T> class SharedItem : public SpriteShaderInfo {
public:
    static bool init() {
        if (msState.shader) return true;
        if (!loadProgram(T::kProgram, msState)) return false;
        if (!msInstance) msInstance = new T();
        return true;
    }
    static T* obtain() {
        if (!msInstance || !msState.shader) {
            logNotInitialised();
            return nullptr;
        }
        msInstance->retain();
        return msInstance;
    }
    static void shutdown() { releaseProgram(msState); }
    static bool isInitialised() { return msState.shader != nullptr; }

    bool isEqual(const SpriteShaderInfo* other) const override { return other && other->getUID() == T::kUID; }
    int getUID() const override { return T::kUID; }

protected:
    static inline ProgramState msState;
    static inline T* msInstance = nullptr; // kept for the run: sprites may hold it past shutdown
};

} // namespace ssi

namespace ssi {
// The placement of a sprite drawn from a bound mesh: projection x translation (position times
// the layer scale, plus the screen-space or shake offset) x rotation x sprite scale x layer scale.
glm::mat4 spriteMatrix(const Sprite& sprite, const glm::mat4& projection);
// The apply of the items that draw a bound mesh placed by its sprite: the program current, the
// sampler (handle 2) set when it became current, the matrix (handle 0) and the sprite's colour
// (handle 1, in the pixel or the vertex stage) set every time.
void applyPlaced(const ProgramState& state, Sprite* sprite, const glm::mat4* projection, const void* vertices,
                 bool colourInPixelStage);
} // namespace ssi
