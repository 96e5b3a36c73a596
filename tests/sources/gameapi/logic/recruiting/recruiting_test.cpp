// Recruiting against the game-server stand-in: the four requests and their keys, one of a kind at
// a time, the request and board answers with their plist forms, the expired flag, and the flags
// of the corporation interface.
#include "proto/recruiting.pb.h"
#include "sources/gameapi/logic/recruiting/recruiting.h"
#include "tests/sources/gameapi/logic/module_server_fixture.h"
#include "tests/support/log_capture.h"

namespace recruiting_test {

namespace rc = game_logic::recruiting;
namespace recruiting = gameAPI::recruiting;
namespace pd = game_logic::profile_data;
namespace ul = game_logic::unlocks;
using test::GameAnswer;
using Asserts = std::vector<std::string>;

// Builds one message for both the player's own request and board entries. The id and grade vary;
// the other values are fixed so tests can check them, such as price 60 and country "fr". The grade
// is cast from a plain number, and the tests expect the rank read back from it to be grade / 10 -
// 1: 10 gives 0, 30 gives 2, 200 gives 19.
rc::RecruitingRequest request(const std::string& id, int grade) {
    rc::RecruitingRequest message;
    message.set_status(rc::Active);
    message.set_player_id(id);
    message.set_player_name("name " + id);
    message.set_grade(game_logic::ratings::Grade(grade));
    message.set_war_destruction(4);
    message.set_assaults(5);
    message.set_price(60);
    message.set_country("fr");
    return message;
}

class RecruitingTest : public test::ModuleServerFixture {
protected:
    // Loads an own profile with the two corporation unlock states, and with the corporate HQ and
    // the expired flag when asked. A test can call it again to replace the profile, as the
    // interface flag table does for each case.
    gameAPI::StarBase* own(ul::UnlockState corporation, ul::UnlockState part2, bool corporateHQ,
                           bool expired) {
        test::ProfileBuilder builder(pd::MODE_OWN);
        builder.unlock(ul::CORPORATION, corporation).unlock(ul::CORPORATION_PART2, part2);
        if (corporateHQ) builder.building(5, gameAPI::Building::btCorporateHQ);
        if (expired) builder.edit().set_recruiting_request_expired(true);
        gameAPI::StarBase* base = loadOwnWithHandler(builder.build());
        // Reading the recorded script calls also empties them, so a later calls() shows just what
        // the test's own answers triggered.
        calls();
        return base;
    }
};

TEST_F(RecruitingTest, EachRequestSendsItsPathAndKeys) {
    ASSERT_NE(own(ul::OPENED, ul::OPENED, true, false), nullptr);
    takeAsserts(); // the test kinds' corporate HQ has no config
    const struct {
        const char* name;
        std::function<bool()> call;
        // What the server received: the path, then each key=value after a space, repeated keys
        // included. An empty string would mean that nothing was sent.
        std::string sent;
    } cases[] = {
        {"own request", [] { return recruiting::getPlayerRecruitingRequest(); },
         "/proto_gs_api/recruiting/request/state"},
        {"two languages", [] { return recruiting::addRequestToBoard("en,de"); },
         "/proto_gs_api/recruiting/request/accept languages=en languages=de"},
        {"an empty piece", [] { return recruiting::addRequestToBoard("en,,de"); },
         "/proto_gs_api/recruiting/request/accept languages=en languages=<0 bytes> languages=de"},
        {"no languages", [] { return recruiting::addRequestToBoard(""); },
         "/proto_gs_api/recruiting/request/accept"},
        {"fourteen languages",
         [] { return recruiting::addRequestToBoard("en,ru,de,fr,it,es,pt,ja,ko,zh,ms,id,cs,fa"); },
         "/proto_gs_api/recruiting/request/accept languages=en languages=ru languages=de languages=fr "
         "languages=it languages=es languages=pt languages=ja languages=ko languages=zh languages=ms "
         "languages=id languages=cs languages=fa"},
        {"board, all keys",
         [] {
             // The keys are expected in the request's own order, not in the order of these
             // arguments. The languages stay one joined value here, while the accept request
             // splits them into repeated keys. The cases below show that an empty cursor, empty or
             // null languages, a zero limit or price and a sort without a name are left out, but
             // that grade is sent even when it is 0.
             return recruiting::getRecruitingBoardState("cur", 20, recruiting::PlayerRank, 3, "en,de", 500);
         },
         "/proto_gs_api/recruiting/board/state sort=player_grade languages=en,de max_price=500 limit=20 "
         "grade=3 "
         "cursor=cur"},
        {"board, no sort",
         [] { return recruiting::getRecruitingBoardState("", 0, recruiting::None, 0, "", 0); },
         "/proto_gs_api/recruiting/board/state grade=0"},
        {"board, sort past the names",
         [] { return recruiting::getRecruitingBoardState("", 0, recruiting::FiltersCount, 1, nullptr, 0); },
         "/proto_gs_api/recruiting/board/state grade=1"},
        {"board, sort out of the table",
         [] { return recruiting::getRecruitingBoardState("", 0, -3, 1, nullptr, 0); },
         "/proto_gs_api/recruiting/board/state grade=1"},
        {"buy", [] { return recruiting::buyRequest("p-4"); },
         "/proto_gs_api/recruiting/board/purchase player_id=p-4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // exchange() returns the sent text, so the call's own result has to come out through this
        // captured variable.
        bool made = false;
        // Several cases in a row are of the same kind, and a second one is refused while the first
        // is in flight. Each exchange therefore has to be finished before the next case starts, or
        // made would be false.
        EXPECT_EQ(exchange([&] { made = c.call(); }, GameAnswer::served()), c.sent);
        EXPECT_TRUE(made);
    }
    // One of a kind at a time.
    server().queueAnswer(GameAnswer::served());
    EXPECT_TRUE(recruiting::buyRequest("a"));
    // The guard goes by the kind of request, not by its content: another player id is refused too
    // while the first purchase waits for its answer.
    EXPECT_FALSE(recruiting::buyRequest("b"));
    // Drains the first purchase, so that no request is still in flight when the test ends.
    ASSERT_TRUE(pumpUntil([] { return !GSProtocol::hasPendingRequests(); }));
    // Covers the whole test since the asserts were cleared after loading: neither the odd sort
    // values nor the refused second purchase may report anything.
    EXPECT_EQ(takeAsserts(), Asserts{});
}

TEST_F(RecruitingTest, AnswersFillTheRequestAndTheBoard) {
    ASSERT_NE(own(ul::OPENED, ul::OPENED, true, false), nullptr);
    // This local hides the fixture's own() for the rest of the test, so the profile has to be
    // loaded before it is declared.
    rc::RecruitingRequest own = request("me", 200);
    EXPECT_NE(exchange([] { recruiting::getPlayerRecruitingRequest(); },
                       GameAnswer::served(own.SerializeAsString())),
              "");
    // Scripts learn of the answer through this callback, which carries no data in the check; they
    // then fetch the request themselves, as the script below does.
    EXPECT_EQ(calls(), "onPlayerRequestResponse");
    EXPECT_EQ(recruiting::getPlayerRequest().rank, 19);
    ASSERT_TRUE(
        run("kept = recruiting_playerRecruitingRequest()\n"
            "assert(kept:getElem('rank'):getInt(-1) == 19 and kept:getElem('price'):getInt(0) == 60)\n"
            "assert(kept:getElem('playerID'):getString('') == 'me')\n"
            "assert(kept:getElem('country'):getString('') == 'fr')\n"
            "assert(kept:getElem('status'):getInt(0) == RecruitingStatus.Active)"))
        << mLastError;
    // kept and again are Lua globals, so they outlive the single run() call. Fetching the form a
    // second time ends the first one: a script must not hold on to an earlier result across calls.
    ASSERT_TRUE(run("again = recruiting_playerRecruitingRequest()"));
    EXPECT_EQ(eval("kept:isValid()"), "false");

    rc::RecruitingBoard board;
    *board.add_requests() = request("a", 10);
    *board.add_requests() = request("b", 30);
    board.add_countries("de");
    // An empty country is dropped while the answer is read. Three are sent and two are kept, so
    // "fr" ends up at index 1 both in the list and in the plist form.
    board.add_countries("");
    board.add_countries("fr");
    EXPECT_NE(exchange([] { recruiting::getRecruitingBoardState("", 0, recruiting::None, 0, "", 0); },
                       GameAnswer::served(board.SerializeAsString())),
              "");
    EXPECT_EQ(calls(), "onRecruitingBoardStateResponse");
    // Stops the test on a wrong size, because the next line reads an element by index.
    ASSERT_EQ(recruiting::getBoard().requests.size(), 2u);
    EXPECT_EQ(recruiting::getBoard().requests[0].rank, 0);
    ASSERT_EQ(recruiting::getBoard().countries.size(), 2u);
    ASSERT_TRUE(run("local b = recruiting_getReqruitingBoardState()\n"
                    "assert(b:getElem('requests'):getNumElems() == 2)\n"
                    "assert(b:getElem('countries'):getNumElems() == 2)"))
        << mLastError;
    const plist::Elem form = recruiting::getBoard().info;
    // Entries of the requests array carry the name "player". Index 1 is request "b", whose grade
    // 30 reads as rank 2.
    EXPECT_STREQ(form.getElement("requests").getElementAt(1).getName(), "player");
    EXPECT_EQ(form.getElement("requests").getElementAt(1).getElement("rank").getInt(-1), 2);
    EXPECT_STREQ(form.getElement("countries").getElementAt(1).getString(""), "fr");

    // A failed answer keeps what was there and still tells the scripts.
    EXPECT_NE(exchange([] { recruiting::getRecruitingBoardState("", 0, 0, 0, "", 0); },
                       GameAnswer::refused(500, "BAD", "")),
              "");
    EXPECT_EQ(calls(), "onRecruitingBoardStateResponse");
    EXPECT_EQ(recruiting::getBoard().requests.size(), 2u);
    // This purchase is answered as served, but its body does not replace the kept request: the
    // player id is still "me". The purchase shares its script callback with the player's own
    // request.
    EXPECT_NE(exchange([] { recruiting::buyRequest("x"); }, GameAnswer::served("\x0a\x09")), "");
    EXPECT_EQ(calls(), "onPlayerRequestResponse");
    EXPECT_STREQ(recruiting::getPlayerRequest().playerID.c_str(), "me");
}

// A script's nil where a text names what the request is about is refused: nothing is sent.
TEST_F(RecruitingTest, NilTextsAreRefused) {
    ASSERT_NE(own(ul::OPENED, ul::OPENED, true, false), nullptr);
    // Taken before the calls and compared after them. Together with the check for pending requests
    // it shows that nothing was sent and nothing is waiting to be sent.
    const size_t sent = server().requestCount();
    const struct {
        const char* call;
        const char* log;
    } cases[] = {
        {"recruiting_buyRequest(nil)", "buyRequest: no player given"},
        {"recruiting_buyRequest()", "buyRequest: no player given"},
        {"recruiting_addRequestToBoard(nil)", "addRequestToBoard: no languages given"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        // A fresh capture for each case, so that a line logged by an earlier case cannot satisfy
        // this one.
        test::LogCapture log;
        EXPECT_EQ(eval(c.call), "false");
        EXPECT_TRUE(log.contains(c.log));
    }
    EXPECT_FALSE(GSProtocol::hasPendingRequests());
    EXPECT_EQ(server().requestCount(), sent);
}

// A request that cannot be made (the game API's queue is gone) tells the script false, with the
// report and the log line of its kind.
TEST_F(RecruitingTest, ARequestThatCannotBeMadeAnswersFalse) {
    ASSERT_NE(own(ul::OPENED, ul::OPENED, true, false), nullptr);
    const struct {
        const char* call;
        const char* log;
    } cases[] = {
        {"recruiting_addRequestToBoard('en,de')", "add request to board error"},
        {"recruiting_buyRequest('p-1')", "buy request error"},
        {"recruiting_getPlayerRecruitingRequest()", "player recruiting request error"},
        {"recruiting_getRecruitingBoardState('', 0, RecruitinigFilter.None, 2, '', 0)",
         "get recruitinig board error"},
    };
    // The order matters: the profile has to load while the game API still runs, and the asserts
    // are emptied after the shutdown so that the loop sees just those of its own calls.
    gameAPI::profile::shutdown();
    takeAsserts();
    const size_t sent = server().requestCount();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        test::LogCapture log;
        EXPECT_EQ(eval(c.call), "false");
        // Exactly one report for each call, compared as a whole list, so an additional assert
        // would fail the case as well.
        EXPECT_EQ(takeAsserts(), Asserts{"handle != 0"});
        EXPECT_NE(log.text().find(c.log), std::string::npos);
        // Nothing is left in flight: the next call tries again.
        EXPECT_EQ(eval(c.call), "false");
        // The assert is what proves the new attempt. A call refused because one of its kind is in
        // flight also gives false, but it reports nothing.
        EXPECT_EQ(takeAsserts(), Asserts{"handle != 0"});
    }
    EXPECT_EQ(server().requestCount(), sent);
}

// The flag comes from the profile. Reporting it as seen sends one request and clears it, and after
// that the same call sends nothing, which exchange() shows as an empty string.
TEST_F(RecruitingTest, TheExpiredRequestIsReportedSeenOnce) {
    ASSERT_NE(own(ul::OPENED, ul::OPENED, true, true), nullptr);
    EXPECT_EQ(eval("recruiting_isPlayerRequestExpired()"), "true");
    EXPECT_EQ(exchange([] { recruiting::setPlayerRequestExpiredSee(); }, GameAnswer::served()),
              "/proto_gs_api/recruiting/request/set_player_see_expired");
    EXPECT_FALSE(recruiting::isPlayerRequestExpired());
    EXPECT_EQ(exchange([] { recruiting::setPlayerRequestExpiredSee(); }, GameAnswer::served()), "");
}

// The cases spell out the rule. A locked corporation hides the interface whatever else is set, and
// an opened one shows it even without the HQ. In the first tutorial the HQ decides, unless the
// second part has reached its own tutorial, which shows the interface without one.
TEST_F(RecruitingTest, TheCorporationInterfaceFlags) {
    const struct {
        const char* name;
        ul::UnlockState corporation, part2;
        bool hq;
        bool show;
    } cases[] = {
        {"opened", ul::OPENED, ul::LOCKED, true, true},
        {"first tutorial", ul::TUTORIAL, ul::LOCKED, true, true},
        {"first tutorial without a corporate HQ", ul::TUTORIAL, ul::LOCKED, false, false},
        {"second tutorial without a corporate HQ", ul::TUTORIAL, ul::TUTORIAL, false, true},
        {"opened without a corporate HQ", ul::OPENED, ul::LOCKED, false, true},
        {"locked", ul::LOCKED, ul::TUTORIAL, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(own(c.corporation, c.part2, c.hq, false), nullptr);
        EXPECT_EQ(recruiting::isShowCorporateUI(), c.show);
    }
    // Starts from the last case, where the corporation is locked and the interface hidden, so the
    // true below can come only from completing the second tutorial.
    ASSERT_TRUE(run("recruiting_tutorial2ndComplete()"));
    EXPECT_TRUE(recruiting::isShowCorporateUI());
    // Joins three constants into one text to check them together: 2, 4 and 4.
    EXPECT_EQ(eval("RecruitinigFilter.CrystalsPrice .. RecruitinigFilter.None .. RecruitingStatus.Purchased"),
              "244");
    // Both calls run in one script with no pumping between them. The first is still in flight when
    // the second is made, so the second is refused.
    ASSERT_TRUE(run(
        "assert(recruiting_getPlayerRecruitingRequest() and not recruiting_getPlayerRecruitingRequest())"))
        << mLastError;
}

} // namespace recruiting_test
