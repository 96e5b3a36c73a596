// Static batching of sprites a script makes and moves, on the recording renderer with its shader
// items, so that sprites can be batched.
#include "native/graphics/2d/internal/static_batching.h"
#include "native/graphics/render.h"
#include "native/graphics/render/mesh.h"
#include "tests/sources/gameplay/map/map_fixture.h"
#include "tests/sources/gameplay/towers_logic/sprite_stage.h"
#include "tests/support/log_capture.h"
#include "tests/support/work_time.h"

#include <optional>
#include <string>

namespace static_batching_script_test {

class StaticBatchingScript : public test::MapFixture {
protected:
    void SetUp() override {
        MapFixture::SetUp();
        stage.emplace();
        ASSERT_TRUE(stage->start(false));
        stage->material("batched");
        ASSERT_TRUE(run(R"(
            made = {}
            -- Each above the last, opted in; then each moved to the top end, each below the last.
            function placeSprites(n)
                local m = Material:get('batched')
                for i = 1, n do
                    made[i] = Sprite:create(m, i)
                    made[i]:setSBatchingEnabled(true)
                end
                for i = 1, n do made[i]:setLayer(32767 - i) end
            end
            function destroySprites()
                for i = 1, #made do made[i]:destroy() end
                made = {}
            end
        )"));
    }

    void TearDown() override {
        stage.reset(); // the renderer stops before the script host
        MapFixture::TearDown();
    }

    std::optional<test::SpriteStage> stage;
};

// Static batching places each sprite a script opts in or moves by lookups: per sprite, eight
// times the sprites take about what the few take (ratio about 1.2), where placing by a walk of
// every batched sprite takes some 8 times; the bound 3 is near their geometric middle.
TEST_F(StaticBatchingScript, EachSpriteIsPlacedAtTheSameCost) {
    const auto placing = [this](int sprites) {
        return test::Work{[this, sprites] {
                              ASSERT_TRUE(run(("placeSprites(" + std::to_string(sprites) + ")").c_str()));
                              ASSERT_EQ(static_batching::getNumInfos(), sprites);
                              ASSERT_EQ(static_batching::getFirst()->sprite->getLayer(), 32767 - sprites);
                              ASSERT_TRUE(run("destroySprites()"));
                          },
                          double(sprites)};
    };
    EXPECT_TRUE(test::costRatioBelow(3.0, placing(1500), placing(12000)));
}

// Past the renderer's meshes, the runs left without one wait until a mesh is freed: a frame with
// a change asks for at most one mesh and tells of it once, where each run used to ask again on
// every such frame, two lines each (31,744 lines a frame at 16,000 sprites).
TEST_F(StaticBatchingScript, RunsPastTheMeshesAskForNoneUntilOneIsFreed) {
    const int sprites = int(kMaxMeshes) + 200; // each in its own layer: a run each
    ASSERT_TRUE(run(("placeSprites(" + std::to_string(sprites) + ")").c_str()));
    const char* meshLine = "Fail to create mesh! Max number of meshes reached!";
    const char* batchLine = "Couldn't build a static batch";
    struct Frame {
        const char* what;
        const char* script;
        size_t asks, batchLines; // at most: meshes made and refused; batching's lines
    };
    const Frame frames[] = {
        {"the first frame fills the meshes", "", kMaxMeshes + 1, 1},
        {"a sprite moved", "made[3]:setPosition(Vec2(5, 5))", 1, 0},
        {"another moved", "made[320]:setPosition(Vec2(6, 6))", 1, 0},
        {"a batched sprite destroyed frees its mesh", nullptr, 1, 0},
        {"one moved again", "made[300]:setPosition(Vec2(7, 7))", 1, 0},
    };
    for (const Frame& f : frames) {
        std::string script = f.script ? f.script : "";
        for (static_batching::SpriteInfo* i = static_batching::getFirst(); i && !f.script; i = i->next)
            if (i->batch) { // made[n] is on layer 32767 - n; a plain sprite takes its place in made
                const std::string n = std::to_string(32767 - i->sprite->getLayer());
                script =
                    "made[" + n + "]:destroy() made[" + n + "] = Sprite:create(Material:get('batched'), 1)";
                break;
            }
        ASSERT_TRUE(run(script.c_str())) << f.what;
        test::LogCapture log;
        const size_t made = dx9::recorder::calls("CreateVertexBuffer").size();
        Render::getInstance()->beginFrame();
        const size_t asks = dx9::recorder::calls("CreateVertexBuffer").size() - made + log.countOf(meshLine);
        EXPECT_LE(asks, f.asks) << f.what;
        EXPECT_LE(log.countOf(batchLine), f.batchLines) << f.what;
        EXPECT_EQ(Mesh::getNumMeshes(), kMaxMeshes) << f.what;
    }
    ASSERT_TRUE(run("destroySprites()"));
}

} // namespace static_batching_script_test
