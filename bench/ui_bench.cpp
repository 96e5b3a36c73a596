// The interface tree's frame: a page of 2,000 elements (500 buttons, 500 images, 250 bars, 247
// nine-part panels and a vertical scroller of 500 button rows) updated, its list moved by the
// wheel, tapped at a row of the list (the deepest element, reached after every other element has
// been asked) and drawn, against the same sprites drawn without the tree, in one run on OpenGL.
// Five passes run the tree's frame, its update and input alone, and the sprites in turn; the
// targets go through the shared check: the tree's frame at most 1.25 times its sprites in the
// main thread's time, paired within each pass (median and spread printed), no frame after the
// first allocating through operator new or the engine's allocator (the GL driver's own mallocs are
// shown apart), and the tap reaching its row in every frame. Needs a display (make bench runs it
// under Xvfb).
#include "tests/support/data_files.h"
#include "bench/allocation_count.h"
#include "bench/targets.h"
#include "native/core/event.h"
#include "native/core/file.h"
#include "native/graphics/2d/sprite.h"
#include "native/graphics/material.h"
#include "native/graphics/render.h"
#include "native/graphics/render/texture.h"
#include "native/ui/elems/props/uipbar.h"
#include "native/ui/elems/props/uipbutton.h"
#include "native/ui/elems/props/uipimage.h"
#include "native/ui/elems/props/uipscaledbg.h"
#include "native/ui/elems/props/uipscroller.h"
#include "native/ui/elems/props/uipsimple.h"
#include "native/ui/elems/uielement.h"

#include <GL/glew.h>
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n";
}

namespace {

constexpr int kWidth = 1024, kHeight = 768;
constexpr float kFrameTime = 1.0f / 30.0f;
constexpr double kMaxRatio = 1.25; // the tree's frame over its sprites drawn bare
constexpr int kCountedFrames = 20;
constexpr int kRows = 500, kRowPitch = 24;
constexpr float kListTop = 16.0f, kListScroll = 100.0f * kRowPitch; // row 100 at the list's top
constexpr int kTappedRow = 110;

bool openContext() {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return false;
    SDL_Window* window = SDL_CreateWindow("ui", 0, 0, kWidth, kHeight, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window) return false;
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context || SDL_GL_MakeCurrent(window, context) != 0) return false;
    glewExperimental = GL_TRUE;
    if (glewInit() != GLEW_OK) return false;
    glGetError();
    return true;
}

Material* makeMaterial(const char* name, uint32_t argb) {
    Texture* t = Texture::create(Texture::tfRGBA8888, 16, 16, argb, nullptr);
    Material* m = Material::create(t, name, nullptr);
    t->release();
    return m;
}

UIElement* add(UIElement* parent, const char* name, math::Vec2 position, math::Vec2 size, int layer) {
    UIElement* e = UIElement::create(name, true);
    e->setLayer(layer);
    e->setSize(size);
    e->setPosition(position, true);
    parent->addChild(e);
    return e;
}

// Counts the clicks that reach the page.
class Page : public UIElement::Listener {
public:
    bool onButtonClicked(UIElement*, const char*) override { return ++clicks, true; }
    int clicks = 0;
};

struct Tree {
    UIElement* root = nullptr;
    UIElement* list = nullptr; // the scroller
    Page page;
    math::Vec2 target{0.0f, 0.0f}; // the tapped row
    int elements = 0;
    int frames = 0;
};

void build(Tree& tree) {
    tree.root = UIElement::create("screen", true);
    tree.root->setSize({float(kWidth), float(kHeight)});
    UIElement* page = add(tree.root, "page", {0, 0}, {float(kWidth), float(kHeight)}, 0);
    page->addListener(&tree.page);
    int count = 2;
    // The list: lowest layer, so a tap on it is offered to every other element first.
    UIElement* list = add(page, "list", {16, kListTop}, {200, 700}, 1);
    UIPScroller* scroller = list->scroller();
    scroller->setup(UIPScroller::stVert, 2);
    count += 2; // the list and its container
    for (int i = 0; i < kRows; ++i, ++count) {
        UIElement* row = UIElement::create("row", true);
        row->setLayer(1);
        row->setSize({200, float(kRowPitch - 2)});
        row->setPosition({0, float(i * kRowPitch)}, true);
        scroller->add(row);
        row->button()->setStateInfo(0, "btn", {0, 0}, {1, 1}, 0xFFFFFFFF);
        row->button()->setStateInfo(1, "btn_on", {0, 0}, {1, 1}, 0xFFFFFFFF);
    }
    scroller->flush();
    scroller->setScrollPosition({0.0f, kListScroll});
    tree.list = list;
    // The middle of the row; the wheel moves the list by 2 pixels and back, so it stays there.
    tree.target = {60.0f, kListTop + float(kTappedRow * kRowPitch) - kListScroll + 10.0f};
    UIElement* grid = add(page, "grid", {240, 16}, {760, 736}, 5);
    ++count;
    for (int i = 0; i < 500; ++i, ++count) {
        UIElement* b = add(grid, "button", {float(i % 25) * 30, float(i / 25) * 18}, {28, 16}, 1);
        b->button()->setStateInfo(0, "btn", {0, 0}, {1, 1}, 0xFFFFFFFF);
    }
    for (int i = 0; i < 500; ++i, ++count)
        add(grid, "image", {float(i % 25) * 30, 360 + float(i / 25) * 18}, {28, 16}, 2)
            ->image()
            ->setMaterial("img", false);
    for (int i = 0; i < 250; ++i, ++count) {
        UIElement* bar = add(grid, "bar", {float(i % 10) * 76, 720 - float(i / 10) * 14}, {72, 12}, 3);
        bar->bar()->setup("bar", "cap", "cap", UIPBar::bdLeftToRight, 0, true);
        bar->bar()->setProgress(float(i % 100));
    }
    for (int i = 0; i < 247; ++i, ++count)
        add(grid, "panel", {float(i % 13) * 58, float(i / 13) * 38}, {56, 36}, 0)
            ->scaledBg()
            ->setup("frame_%s", true);
    tree.elements = count;
}

app::InputEvent touch(int type, math::Vec2 at) {
    app::InputEvent event;
    event.type = type;
    event.numTouches = 1;
    event.touches[0] = at;
    event.prevTouches[0] = at;
    return event;
}

void draw() {
    Render* render = Render::getInstance();
    render->beginFrame();
    render->renderSprites();
    render->endFrame();
}

app::InputEvent wheel(math::Vec2 at, float delta) {
    app::InputEvent event;
    event.type = app::ieWheel;
    event.scrollPos = at;
    event.scrollDelta = {delta, delta};
    return event;
}

void treeFrame(Tree& tree) {
    tree.root->update(kFrameTime);
    tree.root->handleInput(wheel(tree.target, ++tree.frames % 2 ? 2.0f : -2.0f));
    tree.root->handleInput(touch(app::ieTouchBegan, tree.target));
    tree.root->handleInput(touch(app::ieTouchEnded, tree.target));
    draw();
    UIElement::flushRemoved();
}

struct Allocations {
    uint64_t program = 0, all = 0;
};

// The allocations of the call: the program's own and all of them (the GL driver's included).
template <class F> Allocations allocationsOf(F&& call) {
    const uint64_t program = bench::programAllocationCount(), all = bench::allocationCount();
    call();
    return {bench::programAllocationCount() - program, bench::allocationCount() - all};
}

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
    std::vector<Material*> materials = {makeMaterial("btn", 0xFF3050A0), makeMaterial("btn_on", 0xFF80A0F0),
                                        makeMaterial("img", 0xFF20A040), makeMaterial("bar", 0xFFE0C020),
                                        makeMaterial("cap", 0xFFA08010)};
    for (const char* part : {"lt", "ct", "rt", "lc", "c", "rc", "lb", "cb", "rb"})
        materials.push_back(makeMaterial((std::string("frame_") + part).c_str(), 0xFF404040));

    Tree tree;
    build(tree);
    int sprites = 0;
    for (Sprite* s = Sprite::getRoot(); s; s = s->getNext())
        ++sprites;

    treeFrame(tree); // the first frame sizes the arrays
    const int clicksBefore = tree.page.clicks;
    const Allocations frames = allocationsOf([&tree] {
        for (int i = 0; i < kCountedFrames; ++i)
            treeFrame(tree);
    });
    const int tapsReached = tree.page.clicks - clicksBefore; // one per frame
    // The same frame by parts.
    const Allocations update = allocationsOf([&tree] { tree.root->update(kFrameTime); });
    const Allocations input = allocationsOf([&tree] {
        tree.root->handleInput(wheel(tree.target, ++tree.frames % 2 ? 2.0f : -2.0f));
        tree.root->handleInput(touch(app::ieTouchBegan, tree.target));
        tree.root->handleInput(touch(app::ieTouchEnded, tree.target));
    });
    const Allocations drawn = allocationsOf(&draw);

    benchmark::RegisterBenchmark("tree",
                                 [&tree](benchmark::State& st) {
                                     for (auto _ : st) {
                                         treeFrame(tree);
                                         glFinish();
                                     }
                                 })
        ->Unit(benchmark::kMillisecond)
        ->MinTime(0.5);
    benchmark::RegisterBenchmark("update and tap",
                                 [&tree](benchmark::State& st) {
                                     for (auto _ : st) {
                                         tree.root->update(kFrameTime);
                                         tree.root->handleInput(
                                             wheel(tree.target, ++tree.frames % 2 ? 2.0f : -2.0f));
                                         tree.root->handleInput(touch(app::ieTouchBegan, tree.target));
                                         tree.root->handleInput(touch(app::ieTouchEnded, tree.target));
                                     }
                                 })
        ->Unit(benchmark::kMicrosecond)
        ->MinTime(0.5);
    benchmark::RegisterBenchmark("sprites",
                                 [](benchmark::State& st) {
                                     for (auto _ : st) {
                                         draw();
                                         glFinish();
                                     }
                                 })
        ->Unit(benchmark::kMillisecond)
        ->MinTime(0.5);
    bench::RecordingReporter reporter;
    bench::runPasses(reporter, 5);

    const bench::Spread walk = bench::spreadOf(reporter.cpuSecondsSamples("update and tap"));
    std::printf("\n%d elements, %d sprites; update and input alone, main thread: median %.3f ms per frame\n",
                tree.elements, sprites, walk.median * 1e3);
    std::printf("allocations by part, own / all with the GL driver: update %llu / %llu, input %llu / %llu, "
                "draw %llu / %llu; %d whole frames %llu / %llu\n",
                (unsigned long long)update.program, (unsigned long long)update.all,
                (unsigned long long)input.program, (unsigned long long)input.all,
                (unsigned long long)drawn.program, (unsigned long long)drawn.all, kCountedFrames,
                (unsigned long long)frames.program, (unsigned long long)frames.all);
    const bool ratioMet = bench::checkAtMost("ui: tree frame over its sprites, main thread",
                                             bench::pairedCpuRatios(reporter, "tree", "sprites"), kMaxRatio);
    const bool allocationsMet = bench::checkEveryAtMost(
        "ui: the program's allocations in the frames after the first", {double(frames.program)}, 0.0);
    const bool reachedMet = bench::checkEveryAtMost("ui: frames whose tap missed the deepest row",
                                                    {double(kCountedFrames - tapsReached)}, 0.0);

    benchmark::Shutdown();
    UIElement::remove(tree.root);
    UIElement::flushRemoved();
    for (Material* m : materials)
        m->release();
    Render::shutdown();
    event::shutdown();
    file::shutdown();
    return bench::exitCode(reporter, ratioMet && allocationsMet && reachedMet);
}
