// Static batching of sprites a script makes and moves, on the recording renderer with its shader
// items, so that sprites can be batched.
#include "native/graphics/2d/internal/static_batching.h"
#include "tests/sources/gameplay/map/map_fixture.h"
#include "tests/sources/gameplay/towers_logic/sprite_stage.h"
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

} // namespace static_batching_script_test
