// Sprite frames: 1k, 5k and 20k sprites of 16 x 16 pixels over ten layers, cut from one atlas or
// from eight textures, drawn by the renderer (sorted list, grid batching, one draw per batch) and
// by a naive path (one draw per sprite with its own texture bind and uniforms) in one run. Prints
// draw calls, CPU time per frame, their ratios and the allocations of a frame after the first.
// Needs a display (make bench runs it under Xvfb).
#include "tests/support/data_files.h"
#include "bench/allocation_count.h"
#include "bench/lcg.h"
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
#include <benchmark/benchmark.h>

#include <climits>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n";
}

namespace {

constexpr int kWidth = 1024, kHeight = 768;
constexpr int kLayers = 10;
const int kCounts[] = {1000, 5000, 20000};

int gDraws = 0;
GLApi gRealGL{};

// Counts the draws of the GL table.
void countDraws() {
    gRealGL = gGL;
    gGL.drawArrays = [](GLenum mode, GLint first, GLsizei count) {
        ++gDraws, gRealGL.drawArrays(mode, first, count);
    };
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

struct Scene {
    std::vector<Material*> materials; // 0: the atlas's cells; 1..8: the eight textures
    std::vector<Sprite*> sprites;
};

Scene gScene;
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
    for (Sprite* s : gScene.sprites)
        s->destroy();
    gScene.sprites.clear();
}

void makeSprites(int count, bool atlas) {
    clearSprites();
    bench::Lcg lcg(1234);
    for (int i = 0; i < count; ++i) {
        Material* m = atlas ? gAtlasCells[lcg.below(16)] : gEight[lcg.below(8)];
        Sprite* s = Sprite::create(m, int(lcg.below(kLayers)));
        s->setSize(glm::vec2(16, 16));
        s->setPosition(glm::vec2(float(lcg.below(kWidth - 16)), float(lcg.below(kHeight - 16))));
        gScene.sprites.push_back(s);
    }
    Sprite::sortLayers();
}

void rendererFrame() {
    Render* render = Render::getInstance();
    render->beginFrame();
    render->renderSprites();
    render->endFrame();
}

// One draw per sprite in list order: its texture bound through the renderer (with the filters,
// as every bind of the engine), the program's uniforms set, its six vertices built and drawn.
void naiveFrame(Shader* shader, int projHandle, int textureHandle, std::vector<SpriteVertex>& vertices) {
    Render* render = Render::getInstance();
    render->beginFrame();
    glm::mat4 projection;
    render->getCamera()->getViewProjection(projection);
    vertices.resize(6);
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

std::string name(const char* path, int count, bool atlas) {
    return std::string(path) + "/" + std::to_string(count) + (atlas ? "/atlas" : "/eight");
}

// Allocations of a frame after the first: the whole frame with the GL driver, and the renderer's
// own passes alone (sorting, visibility and batching).
void measureAllocations(int count, bool atlas, std::map<std::string, uint64_t>& allocations) {
    rendererFrame(); // the first frame sizes the arrays
    uint64_t before = bench::allocationCount();
    rendererFrame();
    allocations[name("frame", count, atlas)] = bench::allocationCount() - before;
    Render* render = Render::getInstance();
    const glm::vec2 view = render->getCamera()->getPosition() * render->getContentScale();
    before = bench::allocationCount();
    Sprite::sortLayers();
    render->updateSprVisibility(INT_MIN, INT_MAX, view);
    render->drawSprites(INT_MIN, INT_MAX, view);
    allocations[name("passes", count, atlas)] = bench::allocationCount() - before;
    render->drawBatches();
}

struct Result {
    double cpuSeconds = 0.0;
    double draws = 0.0;
};
std::map<std::string, Result> gResults;

class Reporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred || run.iterations == 0 || run.run_type != Run::RT_Iteration) continue;
            Result& r = gResults[run.run_name.function_name];
            const double cpu = run.cpu_accumulated_time / double(run.iterations);
            if (r.cpuSeconds == 0.0 || cpu < r.cpuSeconds) r.cpuSeconds = cpu;
            auto it = run.counters.find("draws");
            if (it != run.counters.end()) r.draws = it->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (!openContext()) {
        std::fprintf(stderr, "no GL context: %s\n", SDL_GetError());
        return 1;
    }
    static const std::string data = std::string(KIV_SOURCE_DIR) + "/resources.src";
    test::startDataFiles(data.c_str());
    event::init();
    if (!Render::init(raOpenGL)) return 1;
    Render::getInstance()->setViewport(kWidth, kHeight);
    glViewport(0, 0, kWidth, kHeight);
    countDraws();
    makeMaterials();
    Shader* shader = Shader::get("sprite");
    if (!shader) {
        std::fprintf(stderr, "the sprite program did not load\n");
        return 1;
    }
    const int projHandle = shader->getUniformParamHandle("projMat");
    const int textureHandle = shader->getUniformParamHandle("texture");
    std::vector<SpriteVertex> naiveVertices;

    std::map<std::string, uint64_t> allocations;
    for (int count : kCounts)
        for (bool atlas : {true, false}) {
            benchmark::RegisterBenchmark(name("renderer", count, atlas).c_str(),
                                         [=, &allocations](benchmark::State& st) {
                                             makeSprites(count, atlas);
                                             measureAllocations(count, atlas, allocations);
                                             for (auto _ : st) {
                                                 gDraws = 0;
                                                 rendererFrame();
                                                 glFinish();
                                                 st.counters["draws"] = double(gDraws);
                                             }
                                         })
                ->Unit(benchmark::kMillisecond)
                ->MinTime(0.3);
            benchmark::RegisterBenchmark(name("naive", count, atlas).c_str(),
                                         [=, &naiveVertices](benchmark::State& st) {
                                             makeSprites(count, atlas);
                                             for (auto _ : st) {
                                                 gDraws = 0;
                                                 naiveFrame(shader, projHandle, textureHandle, naiveVertices);
                                                 glFinish();
                                                 st.counters["draws"] = double(gDraws);
                                             }
                                         })
                ->Unit(benchmark::kMillisecond)
                ->MinTime(0.3);
        }
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\n%-22s %10s %10s %12s %12s %10s %8s\n", "frame", "draws", "naive", "draw ratio", "CPU ms",
                "naive ms", "CPU ratio");
    for (int count : kCounts)
        for (bool atlas : {true, false}) {
            const Result ours = gResults[name("renderer", count, atlas)];
            const Result naive = gResults[name("naive", count, atlas)];
            if (naive.draws == 0.0 || naive.cpuSeconds == 0.0) continue;
            std::printf("%-22s %10.0f %10.0f %11.2f%% %12.3f %10.3f %7.2f%%\n",
                        name("", count, atlas).c_str() + 1, ours.draws, naive.draws,
                        100.0 * ours.draws / naive.draws, ours.cpuSeconds * 1e3, naive.cpuSeconds * 1e3,
                        100.0 * ours.cpuSeconds / naive.cpuSeconds);
        }
    std::printf("\nallocations after the first frame (frame: with the GL driver; passes: sorting, visibility "
                "and batching alone):\n");
    for (const auto& [frame, count] : allocations)
        std::printf("  %-20s %llu\n", frame.c_str(), (unsigned long long)count);
    benchmark::Shutdown();
    clearSprites();
    for (Material* m : gAtlasCells)
        m->release();
    for (Material* m : gEight)
        m->release();
    Render::shutdown();
    event::shutdown();
    file::shutdown();
    return 0;
}
