#include "sources/gameapi/profile/profile.h"

#include "native/core/memory.h"
#include "native/core/plist/plist.h"
#include "tests/sources/gameapi/profile/profile_server_fixture.h"
#include "tests/support/plist_bytes.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace profile_attack_test {

namespace profile = gameAPI::profile;
namespace pd = game_logic::profile_data;
using Texts = std::vector<std::string>;
using test::describeRequest;

// A served answer whose payload is a plist dictionary the test fills.
test::GameAnswer infoAnswer(const std::function<void(plist::Elem)>& fill) {
    return test::GameAnswer::served(test::plistBytes(fill));
}

// Checks inside the helpers are EXPECTs, so a failed load does not stop the test there; callers
// assert that the returned base is not null before using it.
class ProfileAttackTest : public test::ProfileServerFixture {
protected:
    // The base the request loads from an answer of the given mode; the recorded requests and events
    // are forgotten afterwards.
    gameAPI::StarBase* loadVia(const std::function<bool()>& request, pd::ModeType mode) {
        // The answer has to be queued before the request goes out, so that this load gets it and
        // not some later request.
        server().queueAnswer(profileAnswer(test::ProfileBuilder(mode).modeRecords().build()));
        EXPECT_TRUE(request());
        EXPECT_TRUE(pumpAnswered());
        // Request counts start again from zero here, which is why the finish test can wait with
        // pumpRequests(1) after a load.
        server().reset();
        // Callers compare the events with an exact list, so events left over from the load would
        // fail them.
        mEvents.take();
        return profile::getStarBase();
    }
    // The one request the call made, as the stand-in saw it, after its answer was handled.
    std::string sent(const std::function<bool()>& request) {
        // The count taken before the call is also the index of the request it will add. With two
        // requests already recorded, the call waits for a third and describes requests()[2].
        const size_t before = server().requestCount();
        // A refused call returns at once with a marker text, so a table can expect a refusal in
        // the same column as a request.
        if (!request()) return "<not sent>";
        if (!pumpRequests(before + 1)) return "<no answer>";
        return describeRequest(server().requests()[before]);
    }
};

TEST_F(ProfileAttackTest, AttackStartSendsWhatTheLoadedTargetNeeds) {
    // The whole request text is compared, so a missing, extra or renamed parameter fails. The
    // identity sent is the loaded base's and not the one asked for: the tutorial is requested with
    // "c5" but starts with company_mission_id=player. The 5 given to requestAttackStart comes back
    // as star_port_build_id.
    const struct {
        const char* name;
        std::function<bool()> load;
        const char* sent;
    } cases[] = {
        {"tutorial", [] { return profile::requestStarBaseForTutorialAttack("c5"); },
         "/proto_gs_api/tutorial/attack/enter company_mission_id=player star_port_build_id=5"},
        {"revenge", [] { return profile::requestStarBaseForRevenge(3); },
         "/proto_gs_api/star_base/revenge/enter star_port_build_id=5"},
        {"war", [] { return profile::requestStarBaseForWarAttack(2, 9); },
         "/proto_gs_api/corporation_war_v2_attack/enter star_base_id=0 star_port_build_id=5"},
        {"search", [] { return profile::requestStarBaseForAttack("", false, true, false); },
         "/proto_gs_api/star_base/attack/enter player_id=player add_reinforcment_squad=true "
         "star_port_build_id=5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gameAPI::StarBase* base = loadVia(c.load, pd::MODE_ATTACK);
        // The base is dereferenced next, so a failed load ends the whole test, including the cases
        // still to come.
        ASSERT_NE(base, nullptr);
        base->getAttackInfo()->setStatus(gameAPI::AttackInfo::sGoingToBattle);
        EXPECT_EQ(sent([] { return profile::requestAttackStart(5); }), c.sent);
        EXPECT_EQ(mEvents.take(), Texts{"started"});
    }
    EXPECT_TRUE(takeAsserts().empty());
}

// Requests refused while a search runs change nothing of it: its base stays an ordinary target
// that brings the reinforcement squad.
TEST_F(ProfileAttackTest, RefusedRequestsLeaveTheRunningSearchsFlags) {
    gameAPI::StarBase* base = loadVia(
        [] {
            // The two refused calls must run inside this lambda: loadVia pumps only after it
            // returns, so the search is still in flight when they are made. They ask for a war
            // attack and for a search without the squad, so either one leaking its flags would
            // change the start request expected below.
            const bool sent = profile::requestStarBaseForAttack("", false, true, false);
            EXPECT_FALSE(profile::requestStarBaseForWarAttack(2, 9));
            EXPECT_FALSE(profile::requestStarBaseForAttack("p2", false, false, false));
            return sent;
        },
        pd::MODE_ATTACK);
    EXPECT_EQ(takeAsserts(), (Texts{"!isStarBaseRequesting()", "!isStarBaseRequesting()"}));
    ASSERT_NE(base, nullptr);
    base->getAttackInfo()->setStatus(gameAPI::AttackInfo::sGoingToBattle);
    EXPECT_EQ(sent([] { return profile::requestAttackStart(5); }),
              "/proto_gs_api/star_base/attack/enter player_id=player add_reinforcment_squad=true "
              "star_port_build_id=5");
}

TEST_F(ProfileAttackTest, DeveloperAttackGroupsGoWithTheStart) {
    // Group 12 takes a different place in each case. For a player's base it is sent as
    // star_port_build_id and the 5 passed to the start is not sent; for a company it goes as
    // attack_unit_group_id and the 5 stays the port.
    const struct {
        bool company;
        const char* sent;
    } cases[] = {
        {false, "/proto_gs_api/star_base/attack_debug/enter player_id=player star_port_build_id=12"},
        {true, "/proto_gs_api/company/attack_debug/enter player_id=player attack_unit_group_id=12 "
               "star_port_build_id=5"},
    };
    for (const auto& c : cases) {
        pd::ProfileData developer = test::ProfileBuilder(pd::MODE_OWN).build();
        developer.add_debug_units_attack_groups()->set_group_id(12);
        profile::releaseStarBase(); // the attack base of the case before goes
        // The group is set on the base in place before the attack load, so finding 12 in the start
        // request shows that it outlives that load.
        profile::setStarBase(new gameAPI::StarBase(&developer));
        gameAPI::StarBase* base = loadVia(
            [&] { return profile::devRequestStarBaseForAttack("p", 0, c.company, false); }, pd::MODE_ATTACK);
        ASSERT_NE(base, nullptr);
        base->getAttackInfo()->setStatus(gameAPI::AttackInfo::sGoingToBattle);
        EXPECT_EQ(sent([] { return profile::requestAttackStart(5); }), c.sent);
    }
}

TEST_F(ProfileAttackTest, AttackFinishSendsOnlyWhatItHasAndPostsByState) {
    // Empty or null texts, a false flag and a battle time of -1 are left out of the request, while
    // a time of 0 is sent as battle_time=0. The event depends on the status when the answer
    // arrives as well as on the answer: a served one still posts "error 0" if the base is no
    // longer in sFinishing.
    const struct {
        std::function<bool()> finish;
        test::GameAnswer answer;
        int statusAtAnswer;
        const char* sent;
        const char* event;
    } cases[] = {
        {[] { return profile::requestAttackFinish(false, "", nullptr, "", -1); }, test::GameAnswer::served(),
         gameAPI::AttackInfo::sFinishing, "/proto_gs_api/star_base/guest/finish", "finished 0"},
        {[] { return profile::requestAttackFinish(true, "st", "su", "er", 90); }, test::GameAnswer::served(),
         gameAPI::AttackInfo::sFinishing,
         "/proto_gs_api/star_base/guest/finish suka=true stats=st battle_time=90 saved_units=su "
         "end_reason=er",
         "finished 0"},
        {[] { return profile::requestAttackFinish(false, "", "", "", 0); }, test::GameAnswer::served(),
         gameAPI::AttackInfo::sBattle, "/proto_gs_api/star_base/guest/finish battle_time=0", "error 0"},
        {[] { return profile::requestAttackFinish(false, "", "", "", -1); },
         test::GameAnswer::refused(500, "FAILED", ""), gameAPI::AttackInfo::sFinishing,
         "/proto_gs_api/star_base/guest/finish", "error 500"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sent);
        gameAPI::StarBase* base = loadVia([] { return profile::requestGuestStarBase("p"); }, pd::MODE_ATTACK);
        ASSERT_NE(base, nullptr);
        base->getAttackInfo()->setStatus(gameAPI::AttackInfo::sFinishing);
        // Queued after loadVia, whose own request would otherwise be the next one to be answered.
        server().queueAnswer(c.answer);
        ASSERT_TRUE(c.finish());
        // Changed between the call and its answer: the request is accepted only in sFinishing, and
        // the case's status is the one the answer handler finds.
        base->getAttackInfo()->setStatus(c.statusAtAnswer);
        ASSERT_TRUE(pumpRequests(1));
        EXPECT_EQ(describeRequest(server().lastRequest()), c.sent);
        EXPECT_EQ(mEvents.take(), Texts{c.event});
    }
}

TEST_F(ProfileAttackTest, RequestsOnTheBaseAreRefusedWithoutTheirPreconditions) {
    // No base has been loaded in this test yet; each of the three calls is refused and leaves its
    // own assert, in call order.
    EXPECT_FALSE(profile::requestAttackStart(1));
    EXPECT_FALSE(profile::requestAttackFinish(false, "", "", "", -1));
    EXPECT_FALSE(profile::requestToSetupPlayerName("Zed", false));
    EXPECT_EQ(takeAsserts(),
              (Texts{"gStarBase && *gStarBase->getPlayerId()",
                     "gStarBase && gStarBase->getAttackInfo().getStatus() == AttackInfo::sFinishing",
                     "gStarBase && gStarBase->canChange() && playerName && *playerName"}));
    gameAPI::StarBase* guest = loadVia([] { return profile::requestGuestStarBase("p"); }, pd::MODE_GUEST);
    ASSERT_NE(guest, nullptr);
    EXPECT_FALSE(profile::requestToSetupPlayerName("Zed", false)); // not the own base
    ASSERT_NE(loadOwn(test::ProfileBuilder(pd::MODE_OWN).build()), nullptr);
    EXPECT_FALSE(profile::requestToSetupPlayerName("", false));
    EXPECT_EQ(takeAsserts(), Texts(2, "gStarBase && gStarBase->canChange() && playerName && *playerName"));
    // A running player search counts as a base request, so the name change is now refused by the
    // in-flight check although the own base and the name are both fine.
    ASSERT_TRUE(profile::searchStarBase(profile::sbspFBId, "fb", ""));
    EXPECT_FALSE(profile::requestToSetupPlayerName("Zed", false)); // a search is in flight
    EXPECT_EQ(takeAsserts(), Texts{"!gRequestBaseUrl.empty() && !isStarBaseRequesting()"});
    // Lets the pending search be answered before the test ends.
    ASSERT_TRUE(pumpAnswered());
}

TEST_F(ProfileAttackTest, TheNameAnswerGivesTheScriptsACode) {
    // The event carries a code and the name, which is empty on failure, hence the trailing space.
    // Three refusal codes have results of their own (555400 gives 1, 555405 gives 2, 555406 gives
    // 4); another refusal, such as 500, gives 3, and so does a served answer without player_name,
    // which also leaves an assert.
    const struct {
        test::GameAnswer answer;
        const char* event;
        Texts asserts;
    } cases[] = {
        {infoAnswer([](plist::Elem info) { info.addString("player_name", "Zed"); }), "name 0 Zed", {}},
        {infoAnswer([](plist::Elem) {}), "name 3 ", {"!\"wtf?\""}},
        {test::GameAnswer::refused(555400, "BAD", ""), "name 1 ", {}},
        {test::GameAnswer::refused(555405, "BAD", ""), "name 2 ", {}},
        {test::GameAnswer::refused(555406, "BAD", ""), "name 4 ", {}},
        {test::GameAnswer::refused(500, "BAD", ""), "name 3 ", {}},
    };
    ASSERT_NE(loadOwn(test::ProfileBuilder(pd::MODE_OWN).build()), nullptr);
    mEvents.take();
    // The server is not reset between these cases, so the running count, raised by one per case,
    // tells pumpRequests which request to wait for.
    size_t seen = server().requestCount();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.event);
        server().queueAnswer(c.answer);
        ASSERT_TRUE(profile::requestToSetupPlayerName("Zed", true));
        ASSERT_TRUE(pumpRequests(++seen));
        EXPECT_EQ(describeRequest(server().lastRequest()),
                  "/proto_gs_api/star_base/owner/set_name name=Zed set_to_zero=true");
        EXPECT_EQ(mEvents.take(), Texts{c.event});
        EXPECT_EQ(takeAsserts(), c.asserts);
    }
}

TEST_F(ProfileAttackTest, ThePlayerSearchSendsOneIdentityAndAlwaysReports) {
    // The type picks which text is sent: sbspPlayerName sends the name and drops "v", the other
    // types here use the value. If the picked text is empty, nothing is sent and no event is
    // posted, even when the other one is filled. A refused answer still posts an event, with an
    // empty id and offline.
    const struct {
        int type;
        const char* value;
        const char* name;
        const char* sent; // "<not sent>" when refused
        test::GameAnswer answer;
        const char* event;
    } cases[] = {
        {profile::sbspGameCenter, "gc", "n",
         "/proto_gs_api/star_base/developer/search_player_id game_center_id=gc",
         infoAnswer([](plist::Elem info) {
             info.addString("player_id", "p9");
             info.addBool("player_online", true);
         }),
         "found p9 online"},
        {profile::sbspPlayerName, "v", "Zed",
         "/proto_gs_api/star_base/developer/search_player_id player_name=Zed",
         test::GameAnswer::refused(500, "F", ""), "found  offline"},
        {profile::sbspEmail, "", "Zed", "<not sent>", test::GameAnswer::served(), ""},
        {profile::sbspPlayerName, "v", "", "<not sent>", test::GameAnswer::served(), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sent);
        server().reset();
        server().queueAnswer(c.answer);
        EXPECT_EQ(sent([&] { return profile::searchStarBase(c.type, c.value, c.name); }), c.sent);
        EXPECT_EQ(mEvents.take(), *c.event ? Texts{c.event} : Texts{});
    }
    // One past the last type and -1 are both stopped by the same check. The exact list of two
    // asserts also shows that the empty-text refusals above leave none.
    EXPECT_FALSE(profile::searchStarBase(profile::numStarBaseSearchParams, "v", "n"));
    EXPECT_FALSE(profile::searchStarBase(-1, "v", "n"));
    EXPECT_EQ(takeAsserts(), Texts(2, "!isStarBaseRequesting() && type < numStarBaseSearchParams"));
}

} // namespace profile_attack_test
