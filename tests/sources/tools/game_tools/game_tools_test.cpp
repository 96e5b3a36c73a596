// The game tools: angle sectors and steps, frame groups over numbered materials on the recording
// renderer, the administration panel's address, plist documents from memory and the deferred
// restart.
#include "sources/tools/game_tools/game_tools.h"

#include "native/app/app.h"
#include "native/common/account_new.h"
#include "native/core/app_state.h"
#include "native/core/plist/plist.h"
#include "native/core/vary.h"
#include "native/graphics/2d/animsprite.h"
#include "native/graphics/material.h"
#include "native/graphics/render.h"
#include "native/graphics/render/dx9/d3d9_recorder.h"
#include "native/graphics/render/texture.h"
#include "native/network/gsprotocol/gsprotocol_info.h"
#include "sources/gameapi/profile/profile.h"
#include "tests/support/assert_capture.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

namespace game_tools_test {

using game_tools::rotationToIntRange;

// Negative angles wrap into the turn: -0.1 becomes about 6.183, which is 0.984 of a turn, and
// times 8 that is 7.87, so sector 7. Counts of zero or less and angles that are not finite give
// sector 0.
TEST(RotationToIntRange, SectorsOfAngles) {
    const struct {
        float angle;
        int count;
        int sector;
    } cases[] = {
        {-0.1f, 8, 7},        {0.0f, 8, 0},       {3.1415927f, 4, 2},
        {-1.5707964f, 8, 6},  {6.2831855f, 8, 0}, {-1e-9f, 8, 0}, // a turn a rounding short of whole
        {-1e-9f, INT_MAX, 0}, {1.0f, 1, 0},       {1.0f, 0, 0},
        {1.0f, -8, 0},        {NAN, 8, 0},        {INFINITY, 8, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rotationToIntRange(c.angle, c.count), c.sector) << c.angle << " in " << c.count;
}

// Angles just short of a whole turn, where the fraction of the turn is closest to 1: the sector
// stays below the count whatever the count.
TEST(RotationToIntRange, NeverReachesTheCount) {
    // Above 16777216 a float can't hold every integer. 16777217 has no exact float, and INT_MAX
    // rounds up to 2147483648, so a product computed in float could land on or past the count.
    const int counts[] = {1, 3, 8, 360, 16777217, 16777219, 50331649, 1000000007, INT_MAX};
    for (int count : counts)
        for (int k = 1; k <= 400; ++k)
            for (float sign : {-1.0f, 1.0f}) {
                // The negative sign gives angles from -1e-8 down to -4e-6. The positive sign gives
                // angles at or slightly above minus one turn, where the smallest offsets are lost
                // to float rounding.
                const float angle = sign * float(k) * 1e-8f + (sign > 0 ? -6.2831855f : 0.0f);
                const int sector = rotationToIntRange(angle, count);
                EXPECT_GE(sector, 0) << angle << " in " << count;
                EXPECT_LT(sector, count) << angle << " in " << count;
            }
}

// Materials "fr<n>" for the numbers 1 to 600 over one texture each.
class LoadAnimFrames : public ::testing::Test {
protected:
    // The number is above 512, so a there-and-back sequence can outgrow a group, and 601 is the
    // first number missing at the upper end.
    static constexpr int kMaterials = 600;
    void SetUp() override {
        app::setRunState(1, true);
        ASSERT_TRUE(Render::init(raDirectX9));
        for (int n = 1; n <= kMaterials; ++n) {
            const std::string name = "fr" + std::to_string(n);
            // Texture and material share the name, and the frame loader's format must produce that
            // same name to find the material.
            Texture* texture = Texture::create(Texture::tfRGBA8888, 2, 2, 0xFFFFFFFFu, name.c_str());
            ASSERT_NE(Material::create(texture, name.c_str(), nullptr), nullptr);
        }
    }
    void TearDown() override {
        // Storages hold frames that refer to materials, so they are removed while the renderer
        // still exists.
        AnimSprite::removeAllFramesStorages();
        Render::shutdown();
        app::setRunState(0, false);
        dx9::recorder::reset();
    }
    // The numbers of a storage's frames.
    static std::vector<int> numbers(int storage) {
        std::vector<int> out;
        for (int i = 0; i < AnimSprite::getStorageNumFrames(storage); ++i) {
            // The number is read back from the material's name after the two letters "fr". A null
            // frame becomes -1, which no expected list contains, so it shows up as a mismatch.
            Material* frame = AnimSprite::getStorageFrame(storage, i);
            out.push_back(frame ? std::stoi(std::string(frame->getName()).substr(2)) : -1);
        }
        return out;
    }
    // Both ends are included and the direction follows their order: range(5, 3) gives 5, 4, 3, and
    // equal ends give one number.
    static std::vector<int> range(int from, int to) {
        std::vector<int> out;
        for (int n = from; from <= to ? n <= to : n >= to; n += from <= to ? 1 : -1)
            out.push_back(n);
        return out;
    }
};

// Ping-pong doesn't repeat the turning frame, so 1 to 5 gives 2 * 5 - 1 = 9 frames. A last of -1
// leaves the end open and loading stops at the first gap, as 598 does at 601. Missing numbers
// before the first frame are passed over without an error, so -4 to 2 gives 1 and 2. The
// ignoreMissing flag doesn't change the frames of 599 to 602, but turning it off changes the error
// text and raises an assert.
TEST_F(LoadAnimFrames, SequencesAndTheirErrors) {
    const struct {
        const char* format;
        int first, last;
        bool pingPong, ignoreMissing;
        std::vector<int> frames; // empty: no storage
        const char* error;       // a part of the error text, "" for none
        bool reported;
    } cases[] = {
        {"fr%d", 1, 5, false, true, range(1, 5), "", false},
        {"fr%d", 1, 5, true, true, {1, 2, 3, 4, 5, 4, 3, 2, 1}, "", false},
        {"fr%d", 5, 3, false, true, {5, 4, 3}, "", false},
        {"fr%d", 3, 3, true, true, {3}, "", false},
        {"fr%d", 598, -1, false, true, {598, 599, 600}, "Couldn't find material with name 'fr601'\n", false},
        {"fr%d", -4, 2, false, true, {1, 2}, "", false},
        {"fr%d", 599, 602, false, false, {599, 600}, "'fr601'(ignoreNonExistentMats is false)", true},
        {"fr%d", 599, 602, false, true, {599, 600}, "name 'fr601'\n", false},
        {"fr%d", 700, 710, false, true, {}, "numFrames is zero", false},
        {"fr%s", 1, 3, false, true, {}, "no frame name format", false},
        {"fr%d", 1, 2000, false, true, range(1, 600), "'fr601'", false},
        {"fr%d", 1, -1, false, true, range(1, 600), "'fr601'", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " " + std::to_string(c.first) + ".." + std::to_string(c.last));
        test::AssertCapture asserts;
        game_tools::AnimFramesError error;
        const int storage =
            game_tools::_loadAnimFrames(c.format, c.first, c.last, c.pingPong, c.ignoreMissing, &error);
        // Zero is a valid storage handle, so success is judged by the sign.
        EXPECT_EQ(storage >= 0, !c.frames.empty());
        EXPECT_EQ(numbers(storage), c.frames);
        if (*c.error)
            EXPECT_NE(std::string(error.c_str()).find(c.error), std::string::npos) << error.c_str();
        else
            EXPECT_STREQ(error.c_str(), "");
        EXPECT_EQ(asserts.has("mat || last < 0"), c.reported);
        // Each row removes its storage before the next one loads. Rows that made none pass -1
        // here.
        AnimSprite::removeFramesStorage(storage);
    }
    // Without an error text the reasons only go to the log.
    EXPECT_EQ(game_tools::_loadAnimFrames("fr%d", 700, 710, false, true, nullptr), -1);
}

// A way back that does not fit is cut at the group's room: the forward run stays whole.
TEST_F(LoadAnimFrames, PingPongOverFiveHundredTwelveFramesIsCut) {
    // A group has room for 1024 frames. 512 there and back needs 1023 and fits, 513 needs 1025 and
    // loses only its final 1, and 600 would need 1199.
    const struct {
        int last;
        int numFrames;
    } cases[] = {{512, 1023}, {513, 1024}, {600, 1024}};
    for (const auto& c : cases) {
        const int storage = game_tools::_loadAnimFrames("fr%d", 1, c.last, true, true, nullptr);
        ASSERT_GE(storage, 0) << c.last;
        const std::vector<int> frames = numbers(storage);
        ASSERT_EQ(int(frames.size()), c.numFrames) << c.last;
        // Frames before index last count up from 1, and later ones count down from last - 1. For
        // 600, index 599 holds 600, index 600 holds 599, and the cut leaves 176 at index 1023.
        for (int i = 0; i < c.numFrames; ++i)
            EXPECT_EQ(frames[size_t(i)], i < c.last ? i + 1 : 2 * c.last - 1 - i) << c.last << " frame " << i;
        AnimSprite::removeFramesStorage(storage);
    }
}

// Angles are in degrees. From 170 to -170 the short way is 20 degrees through 180, so a step of 10
// gives 180. A whole number of turns, a difference of 0.005 or a NaN target counts as no movement.
TEST(RotateTowards, StepsTheShorterWay) {
    const struct {
        float from, to, step;
        bool moved;
        float angle;
    } cases[] = {
        {0, 90, 10, true, 10},       {90, 0, 10, true, 80},      {0, 5, 10, true, 5},
        {0, -5, 10, true, -5},       {170, -170, 10, true, 180}, {-170, 170, 10, true, -180},
        {175, -175, 20, true, -165}, {0, 360, 10, false, 99},    {0, 720, 10, false, 99},
        {10, 10.005f, 1, false, 99}, {0, NAN, 10, false, 99},
    };
    for (const auto& c : cases) {
        // The value 99 is a marker: when nothing moves, the output must be left as it was.
        float angle = 99;
        EXPECT_EQ(game_tools::rotateTowards(c.from, c.to, c.step, &angle), c.moved)
            << c.from << " to " << c.to;
        EXPECT_FLOAT_EQ(angle, c.angle) << c.from << " to " << c.to;
    }
    glm::vec2 out(9, 9);
    // The vectors are 90 degrees apart, so 45 degrees leads halfway, to (0.7071, 0.7071). The
    // result has length 1, not the target's 2.
    ASSERT_TRUE(game_tools::rotateVectorTowards({1, 0}, {0, 2}, 45, &out));
    EXPECT_NEAR(out.x, 0.70710677f, 1e-5f);
    EXPECT_NEAR(out.y, 0.70710677f, 1e-5f);
    // Vectors that point the same way need no turn, even when their lengths differ.
    EXPECT_FALSE(game_tools::rotateVectorTowards({1, 0}, {3, 0}, 45, &out));
}

// The game server's own host is replaced by the admin host, and a single label before the domain
// gets an "admin-" prefix, with the path kept in both cases. Two labels, as in eu.dev, a foreign
// domain or empty hosts leave the base URL alone.
TEST(AdminPanelUrl, ThePlayersPageBesideOrInsteadOfTheGameServer) {
    const game_tools::AdminPanelHosts hosts = {"example.net", "game.example.net", "admin.example.net"};
    const struct {
        const char* base;
        bool withHosts;
        const char* url;
    } cases[] = {
        {"https://game.example.net/api/", true,
         "https://admin.example.net/api/star_base/players/p7/player_info"},
        {"https://eu.example.net/api/", true,
         "https://admin-eu.example.net/api/star_base/players/p7/player_info"},
        {"https://eu.dev.example.net/", true, "https://eu.dev.example.net/star_base/players/p7/player_info"},
        {"https://stage.other.org/", true, "https://stage.other.org/star_base/players/p7/player_info"},
        {"https://game.example.net/api/", false,
         "https://game.example.net/api/star_base/players/p7/player_info"},
    };
    // The authenticated ID supplies the p7 segment of the expected addresses.
    account_new::_setAuthenticatedID("p7", false);
    for (const auto& c : cases) {
        ASSERT_TRUE(GSProtocol::setBaseURL(c.base)) << c.base;
        game_tools::setAdminPanelHosts(c.withHosts ? hosts : game_tools::AdminPanelHosts{});
        SimpleString<512> url;
        game_tools::getAdminPanelUrl(&url);
        EXPECT_STREQ(url.c_str(), c.url) << c.base;
    }
    // Hosts and base URL are global settings, so they are reset to keep later tests from
    // inheriting them.
    game_tools::setAdminPanelHosts({});
    GSProtocol::_resetInfo();
}

TEST(LoadPlistFromMemory, AFailureNamesItsSource) {
    plist::init();
    const std::string good =
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>v</key><integer>4</integer>"
        "</dict></plist>";
    // The caller owns the returned root and must release it once the values have been read.
    plist::Element* root =
        game_tools::loadPlistFromMemory(good.data(), uint32_t(good.size()), nullptr, "good", "a/b.cpp", 1);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(plist::Elem(root).getElement("v").getInt(0), 4);
    plist::Element::release(root);

    EXPECT_EQ(
        game_tools::loadPlistFromMemory("nothing", 7, nullptr, "dataSize='7'", "/src/game/profile.cpp", 42),
        nullptr);
    // Null data, source text and file together must still end in a plain null result.
    EXPECT_EQ(game_tools::loadPlistFromMemory(nullptr, 0, nullptr, nullptr, nullptr, 0), nullptr);

    // The report keeps just the file name after the last slash, then the line and the description.
    // Null texts count as empty, which leaves ":42, ".
    const struct {
        const char* file;
        const char* what;
        const char* report;
    } reports[] = {
        {"/src/game/profile.cpp", "dataSize='7'", "profile.cpp:42, dataSize='7'"},
        {"a/b.cpp", "x", "b.cpp:42, x"},
        {"/top.cpp", "x", "/top.cpp:42, x"}, // the first character is never a folder's end
        {"plain.cpp", "x", "plain.cpp:42, x"},
        {nullptr, nullptr, ":42, "},
    };
    for (const auto& r : reports)
        EXPECT_STREQ(game_tools::plistLoadReport(r.what, r.file, 42).c_str(), r.report) << r.report;
}

// A restart asked for while the application is inactive waits for it to be active again.
TEST(RestartGame, WaitsForTheActiveApplication) {
    // The hook lambda captures nothing, so its counter has to be static. It is set to 0 again
    // because a static keeps its value if the test is repeated in one process.
    static int restarts = 0;
    restarts = 0;
    vary::init();
    // The root queue has to exist before the restart is requested, since the updates below are
    // what carry the request out.
    ASSERT_TRUE(
        vary::createQueue(gameAPI::profile::kRootVaryQueue, vary::QueueInfo{16, 0.0f, 0.25f, "root"}));
    gameAPI::profile::setRestartGameHook([] { ++restarts; });
    app::onDeactivate();
    game_tools::restartGame();
    game_tools::restartGame(); // joins the first
    test::LogCapture log;
    // While the application is inactive, updates log the wait and keep the request scheduled
    // instead of dropping it.
    vary::update(0.1f);
    vary::update(0.1f);
    EXPECT_EQ(restarts, 0);
    EXPECT_TRUE(game_tools::isRestartScheduled());
    EXPECT_TRUE(log.contains("wait\n"));
    app::onActivate();
    vary::update(0.1f);
    vary::update(0.1f);
    // Two requests lead to one restart, after which the schedule is clear.
    EXPECT_EQ(restarts, 1);
    EXPECT_FALSE(game_tools::isRestartScheduled());
    // The hook is global, so it is removed before the test ends.
    gameAPI::profile::setRestartGameHook(nullptr);
    vary::shutdown();
}

} // namespace game_tools_test
