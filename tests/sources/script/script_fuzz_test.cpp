// The script fuzzer on a scene with every script class: a star base current for scripts (its
// records and a building of every kind) and a battle on the map (map objects with their logics, an
// entity, sprites, UI elements, a popup page and a game sound). Every class with instance methods
// must be reached on a live object of its own, except those the fixture lists as unable to exist
// here.
//
// `make test` runs the fixed seeds below. ScriptFuzzTest.NewSeed runs the seed in
// KIV_SCRIPT_FUZZ_SEED for KIV_SCRIPT_FUZZ_STEPS steps; `make fuzz` runs it on new seeds
// (fuzz/run-script-fuzzer.sh). KIV_SCRIPT_FUZZ_ANSWERS picks the callback answers (see
// fuzzAnswers); KIV_SCRIPT_FUZZ_FONTS=1 loads the game's fonts, so that the texts calls make are
// fitted and drawn. A fixed seed's failure names the command that repeats it.
#include "tests/sources/script/script_objects_fixture.h"
#include "tests/sources/script/script_fuzzer.h"

#include "native/graphics/text/game_fonts.h"
#include "native/graphics/text/kiv_freetype.h"
#include "sources/gameapi/logic/events/game_api_event_handler.h"
#include "sources/gameapi/profile/profile.h"
#include "sources/gameplay/input/input_manager.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace script_fuzz_test {

using test::ScriptFuzzer;

// The seeds `make test` runs, each of kFixedSteps steps; the last also with the game's fonts.
constexpr uint32_t kFixedSeeds[] = {1, 2, 3, 4, 5, 6, 7, 8};
constexpr uint32_t kFontsSeed = 9;
constexpr int kFixedSteps = 3000;

// The answers of the fixed seeds (bits as KIV_SCRIPT_FUZZ_ANSWERS): every one.
constexpr uint32_t kClearSpriteQueueAnswer = 16;
constexpr uint32_t kAskAfterReleaseAnswer = 32;
constexpr uint32_t kFixedAnswers = 11 | kClearSpriteQueueAnswer | kAskAfterReleaseAnswer;

// The callback answers as bits (1: end what runs, 2: ask for another base, 8: run the paying
// method again from its payment's handler, 16: clear a queue of game sprites, 32: release, then
// ask objects held from before for objects and use those after the safe point); all by default.
inline ScriptFuzzer::Answers fuzzAnswers(uint32_t bits) {
    ScriptFuzzer::Answers answers;
    answers.endWhatRuns = (bits & 1) != 0;
    answers.requestStarBase = (bits & 2) != 0;
    answers.clearSpriteQueue = (bits & kClearSpriteQueueAnswer) != 0;
    answers.runAgainWhilePaying = (bits & 8) != 0;
    answers.askAfterRelease = (bits & kAskAfterReleaseAnswer) != 0;
    return answers;
}

// The command that repeats a seed with every call printed.
inline std::string repeatCommand(const char* test, uint32_t seed, int steps, uint32_t answers, bool fonts) {
    return std::string(fonts ? "KIV_SCRIPT_FUZZ_FONTS=1 " : "") +
           "KIV_SCRIPT_FUZZ_SEED=" + std::to_string(seed) +
           " KIV_SCRIPT_FUZZ_STEPS=" + std::to_string(steps) +
           " KIV_SCRIPT_FUZZ_ANSWERS=" + std::to_string(answers) +
           " KIV_SCRIPT_FUZZ_TRACE=1 kiv_game_tests --gtest_filter=" + test;
}

class ScriptFuzzTest : public test::ScriptObjectsFixture {
protected:
    void TearDown() override {
        ScriptFuzzer::unhookGlobals(luaKiv::getLuaState());
        map::shutdown();
        pathfinder::shutdown();
        // The base went to the profile, as a loaded one does; what the calls left of it goes there.
        gameAPI::profile::releaseStarBase();
        mFuzzer.reset();
        ScriptObjectsFixture::TearDown();
        if (mFonts) kiv_freetype::shutdown();
        mFonts = false;
    }

    // The game's fonts, as the program loads them: texts are fitted and drawn, not refused for
    // want of a font.
    void loadFonts() {
        ASSERT_TRUE(kiv_freetype::init());
        mFonts = true;
        ASSERT_GT(kiv_freetype::loadGameFonts(), 0);
    }

    // The process-wide state an earlier run or test left starts again, so that a seed is the same
    // run wherever it runs.
    static void startFromCleanState() {
        gameAPI::Artifact::setUIDCounter(0); // a base that names no last artifact id continues it
        input_manager::shutdown();           // the selected army and technology
    }

    // The scene of one seed, with every callback answered by the fuzzer.
    void buildScene(ScriptFuzzer::Answers answers) {
        startFromCleanState();
        ScriptFuzzer::Hooks hooks;
        hooks.keepOwned = [this](lua_State* L, const std::string& call, int first, int last) {
            keepOwned(L, call, first, last);
        };
        hooks.frame = [] {
            vary::update(1.0f / 30.0f);
            UIElement::flushRemoved();
        };
        hooks.afterStep = [this] { mLog.clear(); };
        mFuzzer = std::make_unique<ScriptFuzzer>(std::move(hooks), answers);
        lua_State* L = luaKiv::getLuaState();
        mFuzzer->installCallback(L);
        // Every map object gets a script whose every method makes calls.
        ASSERT_TRUE(run(R"(
            function LuaCreateGameObject(typeName, native)
                fuzzCallback(typeName, native)
                return setmetatable({typeName = typeName, native = native}, fuzzAnswer)
            end
        )"));
        gameAPI::StarBase* base = seedStarBase();
        ASSERT_NE(base, nullptr);
        mBase.release(); // the profile owns the current base: a request ends it as in the program
        seedEntity();
        seedBattle();
        seedSprites();
        seedPopup();
        seedSound();
        ASSERT_TRUE(run(R"(
            fuzzHandler = setmetatable({}, fuzzAnswer)
            local elements = {}
            for i = 1, 3 do
                elements[i] = UIElement_create('fuzz' .. i, i ~= 2)
                if i > 1 then elements[i - 1]:addChild(elements[i]) end
            end
            fuzzElements = elements
            fuzzAction = createProtocolAction('fuzz')
        )"));
        ASSERT_TRUE(ScriptFuzzer::hookGlobals(L));
        lua_getglobal(L, "fuzzElements");
        const int elements = lua_gettop(L);
        for (int i = 1; i <= 3; ++i) {
            lua_rawgeti(L, elements, i);
            keepOwned(L, "UIElement_create", lua_gettop(L), lua_gettop(L));
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
        // The base's event handler, which the base owns; the base runs, so its processes go on.
        auto* handler = new GameAPIEventHandler();
        lua_getglobal(L, "fuzzHandler");
        handler->setHandlerRef(luaKiv::fromLua<luaKiv::LuaRef>(L, -1));
        lua_pop(L, 1);
        base->setEventHandler(handler);
        ASSERT_TRUE(base->start());
        mFuzzer->index(L, mObjects, {"fuzzAction", "fuzzElements"});
    }

    // The classes with instance methods that no call reached on a live object of theirs.
    std::string unreachedByCalls() {
        std::string text;
        for (const auto& [className, methods] : mFuzzer->live().classes) {
            (void)methods;
            if (!test::kNoObject.count(className) && hasInstanceMethods(className) &&
                !mFuzzer->reached().count(className))
                text += (text.empty() ? "" : " ") + className;
        }
        return text;
    }

    void runAndCheck(const char* test, uint32_t seed, int steps, uint32_t answers) {
        buildScene(fuzzAnswers(answers));
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(mFuzzer->run(seed, steps), "")
            << "repeat with " << repeatCommand(test, seed, steps, answers, mFonts);
        const std::string unreached = unreachedByCalls();
        EXPECT_EQ(unreached, "") << "seed " << seed;
        std::string reached;
        for (const std::string& className : mFuzzer->reached())
            reached += " " + className;
        std::printf("script fuzzer: seed %u, %d steps, %d calls, %ld callbacks, digest %016llx; the %zu "
                    "classes reached "
                    "on a live object:%s\n",
                    seed, steps, mFuzzer->calls(), mFuzzer->callbacks(),
                    (unsigned long long)mFuzzer->digest(), mFuzzer->reached().size(), reached.c_str());
    }

    // The end of this test and the start of a new one, as the next test in this process gets them.
    void restart() {
        TearDown();
        SetUp();
    }

    std::unique_ptr<ScriptFuzzer> mFuzzer;
    bool mFonts = false;
};

class FixedSeed : public ScriptFuzzTest, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(FixedSeed, RunsClean) {
    runAndCheck("ScriptFuzzTest.NewSeed", GetParam(), kFixedSteps, kFixedAnswers);
}

INSTANTIATE_TEST_SUITE_P(ScriptFuzz, FixedSeed, ::testing::ValuesIn(kFixedSeeds));

// Long texts the calls make reach the fitting.
TEST_F(ScriptFuzzTest, RunsCleanWithTheGameFonts) {
    ASSERT_NO_FATAL_FAILURE(loadFonts());
    runAndCheck("ScriptFuzzTest.NewSeed", kFontsSeed, kFixedSteps, kFixedAnswers);
}

// Script callbacks that never end their step stop the run, with the last calls, instead of hanging.
TEST_F(ScriptFuzzTest, AStepWithoutEndIsStopped) {
    buildScene(fuzzAnswers(kFixedAnswers));
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_DEATH(mFuzzer->watch([this] { run("while true do fuzzCallback() end"); }),
                 "script callbacks in one step: a hang");
}

// A seed is the same run wherever it runs: after other seeds' runs in this process it makes the
// same calls with the same arguments, in the same order, as when it ran first.
TEST_F(ScriptFuzzTest, ASeedIsTheSameRunAfterOtherRuns) {
    struct Run {
        uint32_t seed;
        int calls = 0;
        long callbacks = 0;
        uint64_t digest = 0;
    };
    // Seed 4 again after the runs that leave an artifact id counted on and an army selected.
    Run runs[] = {{4}, {1}, {2}, {3}, {4}};
    for (size_t i = 0; i < std::size(runs); ++i) {
        if (i) {
            ASSERT_NO_FATAL_FAILURE(restart());
        }
        SCOPED_TRACE("run " + std::to_string(i) + ", seed " + std::to_string(runs[i].seed));
        ASSERT_NO_FATAL_FAILURE(
            runAndCheck("ScriptFuzzTest.NewSeed", runs[i].seed, kFixedSteps, kFixedAnswers));
        runs[i].calls = mFuzzer->calls();
        runs[i].callbacks = mFuzzer->callbacks();
        runs[i].digest = mFuzzer->digest();
    }
    const Run& first = runs[0];
    const Run& again = runs[std::size(runs) - 1];
    EXPECT_EQ(again.calls, first.calls);
    EXPECT_EQ(again.callbacks, first.callbacks);
    EXPECT_EQ(again.digest, first.digest);
    for (size_t i = 1; i + 1 < std::size(runs); ++i) // the digest tells seeds apart
        EXPECT_NE(runs[i].digest, first.digest) << "seed " << runs[i].seed;
}

// New seeds for `make fuzz`: skipped unless KIV_SCRIPT_FUZZ_SEEDS is set. Each seed is its own run
// of this test (one process per seed: a crash names its seed).
TEST_F(ScriptFuzzTest, NewSeed) {
    const char* seedText = std::getenv("KIV_SCRIPT_FUZZ_SEED");
    if (!seedText || !*seedText) GTEST_SKIP() << "KIV_SCRIPT_FUZZ_SEED is not set";
    if (ScriptFuzzer::envNumber("KIV_SCRIPT_FUZZ_FONTS", 0)) {
        ASSERT_NO_FATAL_FAILURE(loadFonts());
    }
    runAndCheck("ScriptFuzzTest.NewSeed", ScriptFuzzer::envNumber("KIV_SCRIPT_FUZZ_SEED", 1),
                int(ScriptFuzzer::envNumber("KIV_SCRIPT_FUZZ_STEPS", 20000)),
                ScriptFuzzer::envNumber("KIV_SCRIPT_FUZZ_ANSWERS", kFixedAnswers));
}

} // namespace script_fuzz_test
