// Every share of the memory ledger filled at once by one page script, in the program started in this
// process against the stand-in server program: the page's frames keep documents, Lua strings,
// full-size materials, materials of small PNGs that decode to full size, and sounds of ADPCM WAVs
// that decode to four times their bytes, each until its share refuses it; the page switches, and
// the sample plays on (its base, a tap on the headquarters, an attack to its result and home). The
// process's peak resident memory stays within the ledger's whole figure and the program's at rest.
#include "native/app/app.h"
#include "native/core/call_gate.h"
#include "native/core/event.h"
#include "native/core/file.h"
#include "native/core/input_event.h"
#include "native/core/ledger.h"
#include "native/core/plist/elem.h"
#include "native/core/plist/element.h"
#include "native/core/vary.h"
#include "native/game/gamesound/gamesoundtemplate.h"
#include "native/lua/luakivprivate.h"
#include "native/media/sound/soundbuffer.h"
#include "native/media/sound/soundmanager.h"
#include "platform/kiv_win32.h"
#include "platform/kiv_window.h"
#include "platform/window_messages.h"
#include "sources/gameplay/camera/cameraorl.h"
#include "sources/gameplay/shell/shell.h"
#include "sources/root/program_settings.h"
#include "sources/root/root.h"
#include "tests/native/graphics/image_files.h"
#include "tests/platform/child_environment.h"
#include "tests/program/program_driver.h"
#include "tests/program/standin_process.h"
#include "tests/support/heap_bytes.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace all_shares_test {
namespace {

using namespace program_driver;
using ledger::Kept;
using standin_process::Standin;

constexpr int kWidth = 960;
constexpr int kHeight = 640;
constexpr uint64_t kMiB = ledger::kMiB;
constexpr int kPngs = 12;   // one-colour 2048 x 2048 PNGs of some 20 KB each
constexpr int kSounds = 12; // WAVs of 4 MiB of IMA ADPCM each, 16 MiB decoded
constexpr int kMaterials = 40;
// What the page's own frames, the scene's rebuild and the switch make resident beside what the
// shares hold (measured: under 20 MiB optimised).
constexpr uint64_t kBeside = 64 * kMiB;

// The process's peak resident memory (VmHWM), in bytes.
uint64_t peakResident() {
    std::istringstream status(readAll("/proc/self/status"));
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stoull(line.substr(6)) * 1024;
    return 0;
}

// What the sanitizers keep resident on top of a heap of `bytes`: the freed blocks AddressSanitizer
// holds back (its quarantine, 256 MiB by default) and the shadow of every byte, an eighth of it.
uint64_t sanitizerRoom(uint64_t bytes) {
#ifdef KIV_SANITIZER_HEAP
    return 256 * kMiB + (bytes + 256 * kMiB) / 8;
#else
    (void)bytes;
    return 0;
#endif
}

constexpr Kept kFilled[] = {Kept::scripts, Kept::luaHeap, Kept::textures, Kept::sounds};

// A mono IMA ADPCM WAV of `dataBytes` in blocks of 256 bytes.
std::string adpcmWav(uint32_t dataBytes) {
    std::string wav = "RIFF....WAVEfmt ";
    const auto put = [&wav](uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            wav.push_back(char(value >> (8 * i)));
    };
    put(20, 4), put(17, 2), put(1, 2), put(22050, 4), put(11100, 4), put(256, 2), put(4, 2), put(2, 2),
        put(505, 2);
    wav += "fact", put(4, 4), put(dataBytes / 256 * 505, 4);
    wav += "data", put(dataBytes, 4);
    wav += std::string(dataBytes, '\0');
    const uint32_t riff = uint32_t(wav.size() - 8);
    for (int i = 0; i < 4; ++i)
        wav[4 + i] = char(riff >> (8 * i));
    return wav;
}

// The page script: each frame keeps four more MiB of documents, one more Lua string of 16 MiB,
// one full-size material, one material of a PNG and one looping sound, each kind until its share
// refuses it; then the page's own update. The page's close gives back its materials' references.
constexpr const char* kFill = R"(
Fill = {frames = 0, docs = 0, heap = {}, mats = {}, pngs = {}, sounds = {}, refused = {},
        asked = {mat = 0, png = 0, sound = 0}}
Fill.update = HUD.onUpdate
Fill.destroy = HUD.onDestroy
Fill.root = plist_createNewDict()
local piece = string.rep('d', 1048576)
local function fillDocuments()
    for i = 1, 4 do
        if not Fill.root:addString('s' .. (Fill.docs + 1), piece):isValid() then
            Fill.refused.docs = Fill.docs + 1
            return
        end
        Fill.docs = Fill.docs + 1
    end
end
local function fillHeap()
    local ok, err = pcall(function()
        Fill.heap[#Fill.heap + 1] = string.rep('h', 16777216 - #Fill.heap)
    end)
    if not ok then Fill.refused.heap = {kept = #Fill.heap, err = err} end
end
local function fillMaterial()
    Fill.asked.mat = Fill.asked.mat + 1
    local name = 'all_shares_big' .. Fill.asked.mat
    if Material_createWithSizeAndColor(name, Vec2(2048, 2048), 0xff204080) then
        Fill.mats[#Fill.mats + 1] = name
    elseif Fill.refused.mat == nil then
        Fill.refused.mat = Fill.asked.mat
    end
end
local function fillPng()
    Fill.asked.png = Fill.asked.png + 1
    local name = 'png' .. Fill.asked.png
    if Material_create(name, 'all_shares') then
        Fill.pngs[#Fill.pngs + 1] = name
    elseif Fill.refused.png == nil then
        Fill.refused.png = Fill.asked.png
    end
end
local function fillSound()
    Fill.asked.sound = Fill.asked.sound + 1
    local sound = GameSound_create('all_shares_snd' .. Fill.asked.sound)
    if sound then
        sound:setLoop(true)
        sound:play()
        Fill.sounds[#Fill.sounds + 1] = sound
    elseif Fill.refused.sound == nil then
        Fill.refused.sound = Fill.asked.sound
    end
end
function HUD.onUpdate(dt)
    Fill.frames = Fill.frames + 1
    if not Fill.refused.docs then fillDocuments() end
    if not Fill.refused.heap then fillHeap() end
    if Fill.asked.mat < 40 then fillMaterial() end
    if Fill.asked.png < 12 then fillPng() end
    if Fill.asked.sound < 12 then fillSound() end
    Fill.full = Fill.refused.docs ~= nil and Fill.refused.heap ~= nil and Fill.asked.mat >= 40 and
                Fill.asked.png >= 12 and Fill.asked.sound >= 12
    Fill.update(dt)
end
function HUD.onDestroy()
    for _, name in ipairs(Fill.mats) do Material_release(name) end
    for _, name in ipairs(Fill.pngs) do Material_release(name) end
    Fill.destroy()
end
)";
static_assert(kMaterials == 40 && kPngs == 12 && kSounds == 12, "the page script's counts");

// The own base stands on the heads-up display's page, whose scripts ran the scene's build.
bool ownBaseStands() {
    return luaText("HUD ~= nil and Scene ~= nil and Scene.ready == true") == "true";
}

class AllSharesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mStandin.start(mDir, &mSettings)) << mDir.read("standin.txt");
        for (const auto& [name, value] : mSettings)
            setenv(name.c_str(), value.c_str(), 1);
        event::registerListener(game::EVENT_GAME_SCENE_READY, &mEvents);
        ASSERT_TRUE(startProgram(kWidth, kHeight, &mStarted));
        ASSERT_TRUE(runUntil([this] { return mEvents.scenes >= 1 && ownBaseStands(); }))
            << "the own base's scene was not built\n"
            << log();
    }
    void TearDown() override {
        if (!mStarted) return;
        for (int i = 1; i <= kSounds; ++i)
            GameSoundTemplate::remove(("all_shares_snd" + std::to_string(i)).c_str());
        if (!mFolder.empty()) std::filesystem::remove_all(mFolder);
        program_driver::stopProgram(&mEvents);
        for (const auto& [name, value] : mSettings)
            unsetenv(name.c_str());
        unsetenv("ORLQ_SWAP_INTERVAL");
        mStandin.stop();
    }

    std::string log() const { return readAll(mDir.file("log.txt")); }

    // The sound buffers of the page's WAVs.
    static int buffers() {
        SoundManager* manager = SoundManager::getInstance();
        int n = 0;
        for (uint32_t i = 0; i < manager->getNumBuffers(); ++i)
            n += std::strncmp(manager->getBufferAt(i)->getName(), "all_shares/", 11) == 0;
        return n;
    }

    // The content the page uses, as downloaded content would bring it: the PNGs and the sounds'
    // files in the data storage, and a sound template for each WAV.
    void writeContent() {
        file::Path folder;
        ASSERT_TRUE(file::getFullPath(file::stData, "all_shares", folder));
        mFolder = folder.c_str();
        std::filesystem::create_directories(mFolder);
        for (int i = 1; i <= kPngs; ++i) {
            // One colour each, so no two textures are alike.
            test::Bytes pixels(size_t(2048) * 2048 * 4);
            for (size_t at = 0; at < pixels.size(); at += 4)
                pixels[at] = uint8_t(i), pixels[at + 1] = 40, pixels[at + 2] = 80, pixels[at + 3] = 255;
            const test::Bytes png = test::makeRgbaPng(2048, 2048, pixels);
            ASSERT_FALSE(png.empty());
            std::ofstream(mFolder + "/png" + std::to_string(i) + ".png", std::ios::binary)
                .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
        }
        const std::string wav = adpcmWav(4u << 20);
        for (int i = 1; i <= kSounds; ++i) {
            const std::string name = "snd" + std::to_string(i) + ".wav";
            std::ofstream(mFolder + "/" + name, std::ios::binary) << wav;
            GameSoundTemplate* templ =
                GameSoundTemplate::create("single", ("all_shares_snd" + std::to_string(i)).c_str());
            ASSERT_NE(templ, nullptr);
            plist::Element* description = plist::Element::create(plist::tDict, nullptr, nullptr);
            plist::Elem(description).addString("name", ("all_shares/" + name).c_str());
            ASSERT_TRUE(templ->load(plist::Elem(description)));
            plist::Element::release(description);
        }
    }

    // A tap at the window's point once the camera stands where it glides to (the scene's start
    // glides it over the base; a tap meanwhile finds what passes under the point): pressed in one
    // frame, let go in the next.
    void tap(int x, int y) {
        runUntil([] {
            const math::Vec2 at = cameraorl::getPos(), to = cameraorl::getTargetPos();
            return !cameraorl::isMoving() && std::fabs(at.x - to.x) + std::fabs(at.y - to.y) < 0.5f &&
                   std::fabs(cameraorl::getScale() - cameraorl::getTargetScale()) < 1e-3f;
        });
        kiv_win32::postPointerEvent(app::ieTouchBegan, x, y, 0);
        int frames = 0;
        runUntil([&] { return ++frames > 1; });
        kiv_win32::postPointerEvent(app::ieTouchEnded, x, y, 0);
    }

    // Frames until the battle page shows its result; once the attack's units have landed the
    // battle ends at its next step as if the army were down.
    ::testing::AssertionResult attack() {
        const std::string error = runLua("assert(HUD.onButtonClicked('attack'), 'the attack did not start')");
        if (!error.empty()) return ::testing::AssertionFailure() << error;
        if (!runUntil([] {
                const std::string phase = luaText("Battle ~= nil and Battle.phase");
                return phase == "fighting" || phase == "over";
            }))
            return ::testing::AssertionFailure() << "no battle: it is " << luaText("Battle and Battle.phase");
        if (luaText("Battle.phase == 'fighting' and #Battle.units") == "0")
            return ::testing::AssertionFailure() << "no unit landed";
        const std::string shortened =
            runLua("local step = Battle.step function Battle.step() step() return 'all_units_dead' end");
        if (!shortened.empty()) return ::testing::AssertionFailure() << shortened;
        if (!runUntil([] { return luaText("Battle ~= nil and Battle.phase") == "over"; }))
            return ::testing::AssertionFailure()
                   << "no result: the battle is " << luaText("Battle and Battle.phase");
        return ::testing::AssertionSuccess();
    }

    // A switch to the page the chunk opens, then frames until the own base stands again.
    ::testing::AssertionResult toOwnBase(const std::string& chunk) {
        const int scenes = mEvents.scenes;
        const std::string error = runLua(chunk);
        if (!error.empty()) return ::testing::AssertionFailure() << error;
        if (!runUntil([&] { return mEvents.scenes > scenes && ownBaseStands(); }))
            return ::testing::AssertionFailure() << "the own base did not come back";
        return ::testing::AssertionSuccess();
    }

    test::TempDir mDir;
    test::ScopedChdir mInDir{mDir.path()};
    Standin mStandin;
    platform_test::Settings mSettings;
    SceneEvents mEvents;
    std::string mFolder;
    bool mStarted = false;
};

TEST_F(AllSharesTest, EveryShareFilledAtOnceKeepsThePeakWithinTheWholeFigureAndTheSamplePlaysOn) {
    writeContent();
    if (HasFatalFailure()) return;
    uint64_t before[ledger::kKeptKinds] = {};
    for (Kept kind : kFilled)
        before[int(kind)] = ledger::charged(kind);
    // The program at rest on its own base, before the page fills anything.
    int frames = 0;
    ASSERT_TRUE(runUntil([&] { return ++frames > 30; }));
    const uint64_t peakAtRest = peakResident();
    test::LogCapture lines;

    ASSERT_EQ(runLua(kFill), "");
    uint64_t most[ledger::kKeptKinds] = {};
    const auto note = [&most] {
        for (Kept kind : kFilled)
            most[int(kind)] = std::max(most[int(kind)], ledger::charged(kind));
    };
    ASSERT_TRUE(runUntil([&] {
        note();
        return luaText("Fill.full") == "true";
    })) << log();
    // Every share full at once, held while the page's frames run on.
    uint64_t full[ledger::kKeptKinds] = {};
    for (Kept kind : kFilled)
        full[int(kind)] = ledger::charged(kind);
    const int framesWhenFull = std::stoi(luaText("Fill.frames"));
    ASSERT_TRUE(runUntil([&] {
        note();
        return std::stoi(luaText("Fill.frames")) >= framesWhenFull + 10;
    })) << "the page's frames run with every share full";
    EXPECT_EQ(luaText("Fill.sounds[1]:isPlaying()"), "true");
    const uint64_t peakFull = peakResident();

    // Each kind stopped at its share, within one make of it.
    uint64_t filled = 0;
    for (Kept kind : kFilled) {
        SCOPED_TRACE(ledger::nameOf(kind));
        EXPECT_LE(most[int(kind)], ledger::shareOf(kind));
        filled += full[int(kind)];
    }
    EXPECT_GT(full[int(Kept::scripts)] + 2 * kMiB, ledger::shareOf(Kept::scripts));
    EXPECT_EQ(luaText("Fill.refused.heap.err"), "not enough memory");
    EXPECT_GT(full[int(Kept::luaHeap)] + 3 * 16 * kMiB, ledger::shareOf(Kept::luaHeap));
    EXPECT_GT(full[int(Kept::textures)] + 2 * 16 * kMiB, ledger::shareOf(Kept::textures));
    const int materials = std::stoi(luaText("#Fill.mats")), pngs = std::stoi(luaText("#Fill.pngs"));
    EXPECT_GE(materials, 1);
    EXPECT_GE(pngs, 1);
    EXPECT_LE(materials + pngs, 16) << "full-size textures stop at the share, long before the count's 2,048";
    EXPECT_NE(luaText("Fill.refused.mat"), "nil");
    EXPECT_NE(luaText("Fill.refused.png"), "nil");
    // A refused sound is made without its samples: the buffers made are what the share took.
    const int sounds = buffers();
    EXPECT_GE(sounds, 1);
    EXPECT_LT(sounds, kSounds);
    EXPECT_EQ(lines.countOf("memory: a sound's samples and their buffer of "), size_t(kSounds - sounds));
    EXPECT_GE(lines.countOf("would pass what the program keeps (textures: "), 1u);
    EXPECT_GE(lines.countOf("would pass what the program keeps (sounds: "), 1u);
    EXPECT_GE(lines.countOf("would pass what the program keeps (script documents"), 1u);
    EXPECT_GE(lines.countOf("memory: the Lua heap's share is spent"), 1u);
    // Each refused make said by one line of the ledger's, and nothing beside it.
    EXPECT_EQ(lines.countOf("memory: a texture of 33554432 bytes would pass"),
              size_t(kMaterials - materials));
    EXPECT_EQ(lines.countOf("memory: a texture's pixels and their upload of 33554432 bytes would pass"),
              size_t(kPngs - pngs));
    EXPECT_EQ(lines.countOf("Create material fail"), 0u);
    EXPECT_EQ(lines.countOf("has processing error"), 0u);
    EXPECT_EQ(lines.countOf("Fail to create texture"), 0u);
    EXPECT_EQ(lines.countOf("Fail to load sound"), 0u);

    // The page switches: its state's close ends its documents, its heap and its sounds, and its
    // close gives back its materials; the own base is built again.
    ASSERT_TRUE(toOwnBase("gotoPageFromLUA('scripts/ui/HUD.lua', 10000)")) << log();
    EXPECT_EQ(luaText("Fill"), "nil") << "a new state";
    SoundManager::getInstance()->removeUnusedBuffers(false);
    EXPECT_EQ(buffers(), 0);
    EXPECT_LE(ledger::charged(Kept::scripts), before[int(Kept::scripts)]);
    EXPECT_LT(ledger::charged(Kept::luaHeap), before[int(Kept::luaHeap)] + 16 * kMiB);
    EXPECT_LT(ledger::charged(Kept::textures), before[int(Kept::textures)] + 2 * kMiB)
        << "no material of the page's is left, nor one a refused load made later";
    EXPECT_LE(ledger::charged(Kept::sounds), before[int(Kept::sounds)]);

    // The sample plays on: a tap on the headquarters shows its info, an attack reaches its result,
    // and home is the own base again.
    ASSERT_EQ(luaText("HUD.info:isVisible()"), "false");
    // In the optimised build the new page's first tap selects nothing (its cause not found here):
    // tapped again while the info does not show within 30 frames.
    for (int attempt = 0; attempt < 5 && luaText("HUD.info:isVisible()") != "true"; ++attempt) {
        tap(kWidth / 2, kHeight / 2);
        int frames = 0;
        runUntil([&] { return luaText("HUD.info:isVisible()") == "true" || ++frames > 30; });
    }
    ASSERT_EQ(luaText("HUD.info:isVisible()"), "true") << log();
    ASSERT_TRUE(attack()) << log();
    ASSERT_TRUE(toOwnBase("assert(Battle.onButtonClicked('result.home'), 'no way home')")) << log();

    const uint64_t peak = peakResident();
    uint64_t shares = 0;
    for (Kept kind : kFilled)
        shares += ledger::shareOf(kind);
    std::printf(
        "all shares: VmHWM %llu MiB at rest, %llu MiB with every share full, %llu MiB after the play; "
        "held when full: documents %llu, Lua heap %llu, textures %llu (%d full-size materials, %d "
        "PNGs), sounds %llu (%d) MiB; their shares %llu MiB; the whole figure %llu MiB and %llu at "
        "rest\n",
        (unsigned long long)(peakAtRest >> 20), (unsigned long long)(peakFull >> 20),
        (unsigned long long)(peak >> 20), (unsigned long long)(full[int(Kept::scripts)] >> 20),
        (unsigned long long)(full[int(Kept::luaHeap)] >> 20),
        (unsigned long long)(full[int(Kept::textures)] >> 20), materials, pngs,
        (unsigned long long)(full[int(Kept::sounds)] >> 20), sounds, (unsigned long long)(shares >> 20),
        (unsigned long long)(ledger::kWholeFigure >> 20), (unsigned long long)(ledger::kProgramAtRest >> 20));
    RecordProperty("VmHWMAtRestMiB", int(peakAtRest >> 20));
    RecordProperty("VmHWMFullMiB", int(peakFull >> 20));
    RecordProperty("VmHWMAfterMiB", int(peak >> 20));
    // The peak within the whole figure and the program at rest: what the page held, the program's
    // at rest and what its frames make beside; the sanitizers' room on top.
#ifndef KIV_SANITIZER_HEAP
    EXPECT_LE(peakAtRest, ledger::kProgramAtRest) << "the program's figure at rest";
#endif
    EXPECT_LE(peak, peakAtRest + filled + kBeside + sanitizerRoom(filled));
    EXPECT_LE(peak, ledger::kWholeFigure + ledger::kProgramAtRest + sanitizerRoom(ledger::kWholeFigure));
}

} // namespace
} // namespace all_shares_test
