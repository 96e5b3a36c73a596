#include "native/common/game_center.h"

#include "native/core/event.h"
#include "native/core/platform.h"
#include "tests/support/fake_services.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace game_center_test {

namespace {

struct Seen {
    std::vector<int> status;
    std::vector<game_center::SavedGameResult> saved, loaded;
    std::vector<std::string> loadedBytes;
};
Seen gSeen;

void onEvent(uint8_t id, void* data) {
    if (id == EVENT_GAME_CENTER_LOGIN_STATUS) gSeen.status.push_back(int(reinterpret_cast<intptr_t>(data)));
    if (id == EVENT_GAME_CENTER_GAME_SAVED)
        gSeen.saved.push_back(*static_cast<game_center::SavedGameResult*>(data));
    if (id == EVENT_GAME_CENTER_GAME_LOADED) {
        const auto* result = static_cast<game_center::SavedGameResult*>(data);
        gSeen.loaded.push_back(*result);
        gSeen.loadedBytes.emplace_back(result->data ? static_cast<const char*>(result->data) : "",
                                       result->data ? result->size : 0);
    }
}
const uint8_t kEvents[] = {EVENT_GAME_CENTER_LOGIN_STATUS, EVENT_GAME_CENTER_GAME_SAVED,
                           EVENT_GAME_CENTER_GAME_LOADED};

class GameCenterTest : public testing::Test {
protected:
    void SetUp() override {
        gSeen = Seen();
        event::_reset();
        event::init();
        for (uint8_t id : kEvents)
            event::registerCallback(id, &onEvent);
        fake = std::make_unique<test::FakeServices>();
        fake->gameCenterSupported = true;
        fake->playerName = "Nova";
        fake->playerId = "p-1";
        fake->playerEmail = "nova@example.org";
    }
    void TearDown() override {
        game_center::shutdown();
        game_center::_setServiceKind(game_center::kServiceKindDefault);
        fake.reset();
        platform::reset();
        event::_reset();
    }
    void loginNow() {
        game_center::init();
        ASSERT_TRUE(game_center::login());
        fake->pump();
        ASSERT_TRUE(game_center::isLoggedIn());
    }
    std::unique_ptr<test::FakeServices> fake;
};

TEST_F(GameCenterTest, WithoutPlatformEverythingIsRefused) {
    fake.reset();
    platform::reset();
    test::LogCapture log;
    game_center::init();
    EXPECT_FALSE(game_center::isSupported());
    EXPECT_TRUE(log.contains("Game Center is not supported on this device!"));
    EXPECT_FALSE(game_center::login());
    EXPECT_TRUE(log.contains("Fail to login to Game Center! Unknown error!"));
    EXPECT_TRUE(game_center::isLoginInProgress()); // stays set until a status change
    EXPECT_FALSE(game_center::showAchievemntsUI());
    EXPECT_FALSE(game_center::saveGame("x", 1, "slot"));
    EXPECT_FALSE(game_center::isAchievementsReady());
    EXPECT_FALSE(game_center::reportAchievement("a", 100));
}

TEST_F(GameCenterTest, LoginStatusChangesSendTheirEvent) {
    game_center::init();
    EXPECT_TRUE(fake->hasStatusCallback());
    EXPECT_TRUE(game_center::login());
    EXPECT_TRUE(game_center::isLoginInProgress());
    EXPECT_TRUE(gSeen.status.empty()); // the platform answers on a later frame
    fake->pump();
    EXPECT_EQ(gSeen.status, std::vector<int>{1});
    EXPECT_FALSE(game_center::isLoginInProgress());
    EXPECT_STREQ(game_center::getPlayerName(), "Nova");
    EXPECT_STREQ(game_center::getPlayerId().c_str(), "p-1");

    test::LogCapture log;
    EXPECT_FALSE(game_center::login()); // ignored while logged in, progress not set
    EXPECT_TRUE(log.contains("Attempt to login was ignored, because player is laready logged in."));
    EXPECT_FALSE(game_center::isLoginInProgress());

    EXPECT_TRUE(game_center::logout());
    fake->pump();
    EXPECT_EQ(gSeen.status, (std::vector<int>{1, 0}));
    EXPECT_STREQ(game_center::getPlayerName(), "");

    fake->gameCenterLoginCancelled = true;
    EXPECT_TRUE(game_center::login());
    fake->pump();
    EXPECT_EQ(gSeen.status, (std::vector<int>{1, 0, 2}));
    EXPECT_FALSE(game_center::isLoggedIn());
    EXPECT_FALSE(game_center::logout());
}

TEST_F(GameCenterTest, PlayerIdSplitsForTheGoogleKind) {
    struct Case {
        int kind;
        const char* platformId;
        const char* id;
        const char* google;
    };
    const Case cases[] = {
        {game_center::kServiceKindGoogle, "abc|g123", "abc", "g123"},
        {game_center::kServiceKindGoogle, "abc|", "abc", "abc"},
        {game_center::kServiceKindGoogle, "abc", "abc", "abc"},
        {game_center::kServiceKindDefault, "abc|g123", "abc|g123", "abc|g123"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.platformId);
        game_center::_setServiceKind(c.kind);
        fake->playerId = c.platformId;
        fake->gameCenterLoggedIn = true;
        game_center::init();
        EXPECT_STREQ(game_center::getPlayerId().c_str(), c.id);
        EXPECT_STREQ(game_center::getGoogleAccountId().c_str(), c.google);
        game_center::shutdown();
    }
}

TEST_F(GameCenterTest, GettersWarnOnlyWithoutPlayer) {
    loginNow();
    test::LogCapture log;
    EXPECT_STREQ(game_center::getPlayerEmail(), "nova@example.org");
    EXPECT_FALSE(log.contains("without logged in"));
    ASSERT_TRUE(game_center::logout());
    fake->pump();
    EXPECT_STREQ(game_center::getPlayerEmail(), "");
    EXPECT_STREQ(game_center::getPlayerId().c_str(), "");
    EXPECT_TRUE(log.contains("Request Player Email without logged in!"));
    EXPECT_TRUE(log.contains("Request Player ID without logged in!"));
    EXPECT_STREQ(game_center::getGoogleAccountId().c_str(), "p-1"); // kept until the next login
}

TEST_F(GameCenterTest, CallsNeedAPlayerAndValidParameters) {
    game_center::init();
    test::LogCapture log;
    EXPECT_FALSE(game_center::submitScoreToLeaderboard(10, "board"));
    EXPECT_TRUE(log.contains("Fail to submit score to leaderboard, because player are not logged in!"));
    EXPECT_FALSE(game_center::showLeaderboardsUI("board"));
    EXPECT_TRUE(log.contains("To show leaderboards UI you must login first!"));
    EXPECT_FALSE(game_center::loadGame("slot"));
    EXPECT_TRUE(log.contains("Fail to load game, you must login first!"));

    loginNow();
    log.clear();
    EXPECT_FALSE(game_center::submitScoreToLeaderboard(0, "board"));
    EXPECT_FALSE(game_center::submitScoreToLeaderboard(5, ""));
    EXPECT_FALSE(game_center::submitScoreToLeaderboard(5, nullptr));
    EXPECT_EQ(log.countOf("Fail to submit score to leaderboard, because params are invalid!"), 3u);
    EXPECT_EQ(fake->submittedScore, -1);
    EXPECT_TRUE(game_center::submitScoreToLeaderboard(7, "board"));
    EXPECT_EQ(fake->submittedScore, 7);
    EXPECT_TRUE(game_center::showLeaderboardsUI(nullptr));
    EXPECT_EQ(fake->submittedLeaderboard, "");
    EXPECT_TRUE(game_center::showAchievemntsUI());

    EXPECT_FALSE(game_center::saveGame(nullptr, 4, "slot"));
    EXPECT_FALSE(game_center::saveGame("data", 0, "slot"));
    EXPECT_FALSE(game_center::saveGame("data", 4, ""));
    EXPECT_EQ(log.countOf("Fail to save game, because params are invalid!"), 3u);
    EXPECT_FALSE(game_center::loadGame(""));
    EXPECT_TRUE(log.contains("Fail to load game, because save name is invalid!"));
}

TEST_F(GameCenterTest, SavedGameResultsArriveAsEvents) {
    loginNow();
    fake->saveValue = 77;
    fake->saveResult = false;
    ASSERT_TRUE(game_center::saveGame("data", 4, "slot"));
    EXPECT_EQ(fake->savedData, "data");
    EXPECT_TRUE(gSeen.saved.empty());
    fake->pump();
    ASSERT_EQ(gSeen.saved.size(), 1u);
    EXPECT_FALSE(gSeen.saved[0].success);
    EXPECT_EQ(gSeen.saved[0].value, 77);
    EXPECT_EQ(gSeen.saved[0].data, nullptr);
    EXPECT_EQ(gSeen.saved[0].size, 0u);

    fake->loadData = "bytes";
    ASSERT_TRUE(game_center::loadGame("slot"));
    fake->pump();
    fake->loadData.clear();
    ASSERT_TRUE(game_center::loadGame("slot"));
    fake->pump();
    ASSERT_EQ(gSeen.loaded.size(), 2u);
    EXPECT_TRUE(gSeen.loaded[0].success);
    EXPECT_EQ(gSeen.loadedBytes[0], "bytes");
    EXPECT_EQ(gSeen.loaded[0].value, 77);
    EXPECT_FALSE(gSeen.loaded[1].success); // no data: a failed load
}

} // namespace

} // namespace game_center_test
