// The own player's rename against the game-server stand-in: the request, the server's result
// reaching the player through the profile, and the script callback.
#include "native/lua/luakiv.h"
#include "sources/gameapi/logic/playerinfo/player_info.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "tests/sources/gameapi/profile/profile_server_fixture.h"
#include "tests/support/log_capture.h"
#include "tests/support/plist_bytes.h"
#include "tests/support/star_base_support.h"

namespace player_name_test {

using Asserts = std::vector<std::string>;

// Builds a successful answer whose property list holds just the name. The player takes its new
// name from this answer.
test::GameAnswer nameAnswer(const std::string& name) {
    return test::GameAnswer::served(
        test::plistBytes([&](plist::Elem info) { info.addString("player_name", name.c_str()); }));
}

class PlayerNameTest : public test::ProfileServerFixture {
protected:
    // Loads an own base through the profile, with the name "old" and the given rename counter. The
    // script table is made afresh on each call, so results from an earlier row do not add up. It
    // returns null if the load failed, and callers have to check that before going on.
    gameAPI::PlayerInfo* own(int countNameSelected) {
        test::ProfileBuilder builder(game_logic::profile_data::MODE_OWN);
        builder.edit().mutable_player_info()->set_name("old");
        builder.edit().mutable_player_info()->set_count_name_selected(countNameSelected);
        gameAPI::StarBase* base = loadOwn(builder.build());
        EXPECT_NE(base, nullptr);
        EXPECT_TRUE(run("names = {}\nGUICallbackCenter = {onPlayerNameSetup = function(r) "
                        "table.insert(names, r) end}"));
        return base ? base->getPlayerInfo() : nullptr;
    }
};

TEST_F(PlayerNameTest, ARenameEndsWithTheServersResult) {
    // All rows start from a counter of 3. A refusal keeps both name and counter and tells the
    // script 2. Success tells it 0 and either clears the counter or takes one off, 3 - 1 = 2,
    // depending on the flag given with the rename.
    const struct {
        const char* name;
        test::GameAnswer answer;
        bool setToZero;
        std::string stored;
        int count;
    } cases[] = {
        {"refused", test::GameAnswer::refused(555405, "BAD", ""), false, "old", 3},
        {"accepted, to zero", nameAnswer("Zed"), true, "Zed", 0},
        {"accepted, one fewer", nameAnswer("Zed"), false, "Zed", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gameAPI::PlayerInfo* player = own(3);
        ASSERT_NE(player, nullptr);
        // Loading and earlier rows may have made requests of their own, so the test waits for one
        // more than the count at this point and not for a fixed number.
        const size_t seen = server().requestCount();
        // Queued before the rename, so that the answer is ready when the request arrives.
        server().queueAnswer(c.answer);
        EXPECT_TRUE(player->setPlayerName("Zed", c.setToZero));
        ASSERT_TRUE(pumpRequests(seen + 1));
        EXPECT_EQ(server().lastRequest().path, "/proto_gs_api/star_base/owner/set_name");
        EXPECT_EQ(player->getName(), c.stored);
        EXPECT_EQ(player->countNameSelected(), c.count);
        EXPECT_EQ(eval("table.concat(names, ',')"), c.stored == "old" ? "2" : "0");
    }
    EXPECT_EQ(takeAsserts(), Asserts{});
}

// While a name request is out, another is not sent (one line each), however often it is asked;
// once its answer came the next is sent.
TEST_F(PlayerNameTest, ARenameWhilePendingIsNotSent) {
    gameAPI::PlayerInfo* player = own(0);
    ASSERT_NE(player, nullptr);
    const size_t seen = server().requestCount();
    server().queueAnswer(nameAnswer("One"));
    // The second answer must still be there after the thousand refused attempts. Had one of them
    // gone out, it would have used up this answer and raised the request count checked at the end.
    server().queueAnswer(nameAnswer("Two"));
    EXPECT_TRUE(player->setPlayerName("One", false));
    {
        const test::LogCapture log;
        for (int i = 0; i < 1000; ++i)
            EXPECT_FALSE(player->setPlayerName("Two", false));
        EXPECT_EQ(log.countOf("a name request is pending"), 1000u);
    }
    ASSERT_TRUE(pumpRequests(seen + 1));
    EXPECT_STREQ(player->getName(), "One");
    // One result only: the refused attempts return false at once and do not call the script.
    EXPECT_EQ(eval("table.concat(names, ',')"), "0");
    EXPECT_TRUE(player->setPlayerName("Two", false));
    ASSERT_TRUE(pumpRequests(seen + 2));
    EXPECT_EQ(server().requestCount(), seen + 2);
    EXPECT_STREQ(player->getName(), "Two");
    EXPECT_EQ(eval("table.concat(names, ',')"), "0,0");
    EXPECT_EQ(takeAsserts(), Asserts{});
}

} // namespace player_name_test
