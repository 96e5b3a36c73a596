// Sprite frames: 1k, 5k and 20k sprites of 16 x 16 pixels over ten layers, cut from one atlas or
// from eight textures, drawn by the renderer with the GL calls recorded but not executed, so that
// only the renderer's own work is timed (a software GL driver would do the vertex work on this
// thread). Prints the nanoseconds per sprite of the whole frame and of each pass (sorting,
// visibility, batching with the vertex building, the batches' submission), the draw and GL calls
// of a frame, the same frame with one draw per sprite as the reference, and the allocations of
// frames after the first. Targets, through the shared check over every size: at most 4 draw calls
// for a one-atlas frame, and no allocation in a frame after the first. Needs a display for the
// context the renderer starts with (make bench runs it under Xvfb).
#include "tests/support/data_files.h"
#include "bench/allocation_count.h"
#include "bench/lcg.h"
#include "bench/targets.h"
#include "native/core/event.h"
#include "native/core/file.h"
#include "native/graphics/2d/sprite.h"
#include "native/graphics/2d/sprite_vertex.h"
#include "native/graphics/material.h"
#include "native/graphics/render.h"
#include "native/graphics/render/es/gl_api.h"
#include "native/graphics/render/mesh.h"
#include "native/graphics/render/shader.h"
#include "native/graphics/render/texture.h"

#include <GL/glew.h>
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <string>
#include <type_traits>
#include <vector>

extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n";
}

namespace {

constexpr int kWidth = 1024, kHeight = 768;
constexpr int kLayers = 10;
constexpr int kMaxAtlasDraws = 4;
constexpr int kCountedFrames = 10;
constexpr int kRepetitions = 9;       // timings are the fastest repetition
constexpr double kRepetitionNs = 2e7; // each repetition runs frames for about 20 ms
const int kCounts[] = {1000, 5000, 20000};

// The recorded GL: every entry of the table counts its call and does nothing; a draw is counted
// apart. Queries answer zero (no error, no value).
uint64_t gCalls = 0, gDraws = 0;

template <class F> struct Recorded;
template <class R, class... A> struct Recorded<R (*)(A...)> {
    static R call(A...) {
        ++gCalls;
        if constexpr (!std::is_void_v<R>) return R{};
    }
};

void recordGL() {
#define KIV_RECORD(member, function) gGL.member = &Recorded<decltype(gGL.member)>::call;
    KIV_GL_FUNCTIONS(KIV_RECORD)
#undef KIV_RECORD
    gGL.drawArrays = [](GLenum, GLint, GLsizei) { ++gCalls, ++gDraws; };
    gGL.drawElements = [](GLenum, GLsizei, GLenum, const void*) { ++gCalls, ++gDraws; };
}

bool openContext() {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return false;
    SDL_Window* window =
        SDL_CreateWindow("sprites", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window) return false;
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context || SDL_GL_MakeCurrent(window, context) != 0) return false;
    glewExperimental = GL_TRUE;
    if (glewInit() != GLEW_OK) return false;
    glGetError();
    return true;
}

std::vector<Sprite*> gSprites;
Material* gAtlasCells[16];
Material* gEight[8];

void makeMaterials() {
    std::vector<uint32_t> texels(64 * 64);
    for (size_t i = 0; i < texels.size(); ++i)
        texels[i] = 0xFF000000u | uint32_t(i * 2654435761u);
    Texture* atlas = Texture::create(Texture::tfRGBA8888, 64, 64, texels.data(), 64 * 64 * 4, "atlas");
    for (int i = 0; i < 16; ++i) {
        gAtlasCells[i] = Material::create(atlas, ("cell" + std::to_string(i)).c_str(), nullptr);
        const float x = float(i % 4) / 4.0f, y = float(i / 4) / 4.0f;
        gAtlasCells[i]->setTexCoordX1(x);
        gAtlasCells[i]->setTexCoordY1(y);
        gAtlasCells[i]->setTexCoordX2(x + 0.25f);
        gAtlasCells[i]->setTexCoordY2(y + 0.25f);
    }
    atlas->release();
    for (int i = 0; i < 8; ++i) {
        Texture* t =
            Texture::create(Texture::tfRGBA8888, 16, 16, 0xFF000000u | uint32_t(i * 0x1F3D5B), nullptr);
        gEight[i] = Material::create(t, ("eight" + std::to_string(i)).c_str(), nullptr);
        t->release();
    }
}

void clearSprites() {
    for (Sprite* s : gSprites)
        s->destroy();
    gSprites.clear();
}

void makeSprites(int count, bool atlas) {
    clearSprites();
    bench::Lcg lcg(1234);
    for (int i = 0; i < count; ++i) {
        Material* m = atlas ? gAtlasCells[lcg.below(16)] : gEight[lcg.below(8)];
        Sprite* s = Sprite::create(m, int(lcg.below(kLayers)));
        s->setSize(glm::vec2(16, 16));
        s->setPosition(glm::vec2(float(lcg.below(kWidth - 16)), float(lcg.below(kHeight - 16))));
        gSprites.push_back(s);
    }
    Sprite::sortLayers();
}

void rendererFrame() {
    Render* render = Render::getInstance();
    render->beginFrame();
    render->renderSprites();
    render->endFrame();
}

// The reference: one draw per sprite in list order, its texture bound through the renderer (with
// the filters, as every bind of the engine), the program's uniforms set, its six vertices built.
struct Naive {
    Shader* shader = nullptr;
    int projHandle = -1, textureHandle = -1;
    std::vector<SpriteVertex> vertices = std::vector<SpriteVertex>(6);

    void frame() {
        Render* render = Render::getInstance();
        render->beginFrame();
        glm::mat4 projection;
        render->getCamera()->getViewProjection(projection);
        for (Sprite* s = Sprite::getRoot(); s; s = s->getNext()) {
            SpriteVertex q[4];
            buildSpriteQuad(*s, s->getCenterPosition(), 1.0f, q);
            const int order[] = {0, 1, 2, 2, 1, 3};
            for (int i = 0; i < 6; ++i)
                vertices[size_t(i)] = q[order[i]];
            render->setTexture(s->getMaterial()->getTexture(), 0);
            render->setTextureFilter(0, 0);
            shader->bind(vertices.data());
            const int unit = 0;
            shader->setUniformParam(projHandle, &projection, uvtMat4, 1, false);
            shader->setUniformParam(textureHandle, &unit, uvtSampler, 1, false);
            Mesh::drawVertices(vertices.data(), 6, ptTriangles);
        }
        shader->unbind();
        render->setTexture(nullptr, 0);
        render->endFrame();
    }
};

using Clock = std::chrono::steady_clock;

double nsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::nano>(Clock::now() - start).count();
}

// The renderer's passes as renderSprites runs them over every layer, each timed; ns per sprite.
enum Pass { kSort, kVisibility, kBatching, kSubmission, kPasses };
const char* const kPassNames[kPasses] = {"sort", "visibility", "batching", "submission"};

struct Figures {
    double frameNs = 0, naiveNs = 0; // per sprite
    double passNs[kPasses] = {};     // per sprite
    uint64_t draws = 0, calls = 0, naiveDraws = 0;
    uint64_t allocations = 0; // of kCountedFrames frames after the first
};

// The fastest repetition of frames, in ns per frame.
template <class F> double bestNsPerFrame(F&& frame) {
    const Clock::time_point probe = Clock::now();
    frame();
    const int frames = std::max(1, int(kRepetitionNs / std::max(1.0, nsSince(probe))));
    double best = 0;
    for (int r = 0; r < kRepetitions; ++r) {
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < frames; ++i)
            frame();
        const double ns = nsSince(start) / frames;
        if (r == 0 || ns < best) best = ns;
    }
    return best;
}

Figures measure(int count, bool atlas, Naive& naive) {
    makeSprites(count, atlas);
    Figures f;
    rendererFrame(); // the first frame sizes the arrays
    const uint64_t before = bench::allocationCount();
    for (int i = 0; i < kCountedFrames; ++i)
        rendererFrame();
    f.allocations = bench::allocationCount() - before;
    gDraws = gCalls = 0;
    rendererFrame();
    f.draws = gDraws, f.calls = gCalls;
    f.frameNs = bestNsPerFrame(&rendererFrame) / count;

    Render* render = Render::getInstance();
    const glm::vec2 view = render->getCamera()->getPosition() * render->getContentScale();
    double best[kPasses] = {};
    for (int r = 0; r < kRepetitions; ++r) {
        double ns[kPasses] = {};
        for (int i = 0; i < 4; ++i) {
            render->beginFrame();
            Clock::time_point t = Clock::now();
            Sprite::sortLayers();
            ns[kSort] += nsSince(t), t = Clock::now();
            render->updateSprVisibility(INT_MIN, INT_MAX, view);
            ns[kVisibility] += nsSince(t), t = Clock::now();
            render->drawSprites(INT_MIN, INT_MAX, view);
            ns[kBatching] += nsSince(t), t = Clock::now();
            render->drawBatches();
            ns[kSubmission] += nsSince(t);
            render->endFrame();
        }
        for (int p = 0; p < kPasses; ++p)
            if (r == 0 || ns[p] < best[p]) best[p] = ns[p];
    }
    for (int p = 0; p < kPasses; ++p)
        f.passNs[p] = best[p] / 4 / count;

    gDraws = 0;
    naive.frame();
    f.naiveDraws = gDraws;
    f.naiveNs = bestNsPerFrame([&naive] { naive.frame(); }) / count;
    return f;
}

} // namespace

int main() {
    if (!openContext()) {
        std::fprintf(stderr, "no GL context: %s\n", SDL_GetError());
        return 1;
    }
    static const std::string data = std::string(KIV_SOURCE_DIR) + "/resources.src";
    test::startDataFiles(data.c_str());
    event::init();
    if (!Render::init(raOpenGL)) return 1;
    Render::getInstance()->setViewport(kWidth, kHeight);
    makeMaterials();
    Naive naive;
    naive.shader = Shader::get("sprite");
    if (!naive.shader) {
        std::fprintf(stderr, "the sprite program did not load\n");
        return 1;
    }
    naive.projHandle = naive.shader->getUniformParamHandle("projMat");
    naive.textureHandle = naive.shader->getUniformParamHandle("texture");
    recordGL(); // from here on no call reaches the driver

    bench::Samples atlasDraws, allocations;
    std::printf("ns per sprite, fastest of %d repetitions, GL calls recorded and not executed\n",
                kRepetitions);
    std::printf("%-12s %8s %8s %10s %10s %12s %10s %12s %10s %10s %8s\n", "sprites", "frame", "sort",
                "visibility", "batching", "submission", "draws", "GL calls", "1/sprite", "1/spr draws",
                "allocs");
    for (int count : kCounts)
        for (bool atlas : {true, false}) {
            const Figures f = measure(count, atlas, naive);
            char label[32];
            std::snprintf(label, sizeof(label), "%d %s", count, atlas ? "atlas" : "eight");
            std::printf("%-12s %8.1f %8.1f %10.1f %10.1f %12.1f %10llu %12llu %10.1f %10llu %8llu\n", label,
                        f.frameNs, f.passNs[kSort], f.passNs[kVisibility], f.passNs[kBatching],
                        f.passNs[kSubmission], (unsigned long long)f.draws, (unsigned long long)f.calls,
                        f.naiveNs, (unsigned long long)f.naiveDraws, (unsigned long long)f.allocations);
            if (atlas) atlasDraws.push_back(double(f.draws));
            allocations.push_back(double(f.allocations));
        }
    std::printf("columns: the whole frame and its passes (%s, %s, %s, %s); 1/sprite: the reference frame "
                "with one draw per sprite\n",
                kPassNames[kSort], kPassNames[kVisibility], kPassNames[kBatching], kPassNames[kSubmission]);
    const bool draws = bench::checkEveryAtMost("sprite frames: draw calls of a one-atlas frame", atlasDraws,
                                               double(kMaxAtlasDraws));
    char what[96];
    std::snprintf(what, sizeof(what), "sprite frames: allocations in %d frames after the first",
                  kCountedFrames);
    const bool allocationsMet = bench::checkEveryAtMost(what, allocations, 0.0);

    if (!loadGLApi()) return 1; // the real entry points again for the release of the GL objects
    clearSprites();
    for (Material* m : gAtlasCells)
        m->release();
    for (Material* m : gEight)
        m->release();
    Render::shutdown();
    event::shutdown();
    file::shutdown();
    return bench::exitCode(draws && allocationsMet);
}
