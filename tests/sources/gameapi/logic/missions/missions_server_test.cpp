// Daily missions against the game-server stand-in: a due slot asks once, its answer replaces the
// slots, failed or unhelpful answers back off, unreadable bodies keep the missions, and claims
// and skips reach the server.
#include "proto/missions.pb.h"
#include "sources/gameapi/logic/missions/missions.h"
#include "tests/sources/gameapi/logic/missions/mission_slots.h"
#include "tests/sources/gameapi/logic/server_actions_fixture.h"

#include <string>
#include <vector>

namespace missions_server_test {

using gameAPI::Missions;
using test::GameAnswer;
using test::GameRequest;
using test::ProfileBuilder;
using test::mission_slots::active;
using test::mission_slots::waiting;
namespace pd = game_logic::profile_data;
namespace gm = game_logic::missions;
namespace ms = gameAPI::missions;

class MissionsServerTest : public test::ServerActionsFixture {
protected:
    // The slots' times are set from the client's clock before a base exists: start it first.
    void SetUp() override {
        ServerActionsFixture::SetUp();
        setClock(1700000000);
    }
    Missions* own(const std::vector<gm::MissionLevel>& slots) {
        ProfileBuilder builder(pd::MODE_OWN);
        builder.unlock(game_logic::unlocks::MISSIONS, game_logic::unlocks::OPENED).crystals(0);
        for (const gm::MissionLevel& slot : slots)
            *builder.edit().add_mission_levels() = slot;
        make(builder.build());
        mBase->stop(); // the count-down runs only by the test's steps
        attachRecordingHandler();
        return mBase->getMissions();
    }
    size_t asked() const {
        size_t count = 0;
        for (const GameRequest& request : server().requests())
            count += request.path == Missions::kUpdatePath;
        return count;
    }
    // Steps the missions by dt and lets a request started finish.
    void step(Missions* missions, float dt) {
        missions->update(dt);
        ASSERT_TRUE(pumpUntil([missions] { return !missions->isRequesting(); }));
    }
    static int64_t now() { return GSProtocol::getServerTimeCurrent(); }
};

TEST_F(MissionsServerTest, ADueSlotAsksOnceAndTheAnswerReplacesTheSlots) {
    // Slot 1 has been due for 5 seconds and slot 2 is 500 seconds away, so a single slot causes
    // the request.
    Missions* missions = own({waiting(1, now() - 5), waiting(2, now() + 500)});
    gm::Missions answer;
    *answer.add_levels() = active(1, ms::dmCollectEnergy, 40);
    *answer.add_levels() = waiting(2, now() + 500);
    server().setHandler(Missions::kUpdatePath,
                        [&](const GameRequest&) { return GameAnswer::served(answer.SerializeAsString()); });
    missions->update(1.0f);
    missions->update(1.0f); // in flight: no second request
    ASSERT_TRUE(pumpUntil([missions] { return !missions->isRequesting(); }));
    EXPECT_EQ(asked(), 1u);
    EXPECT_EQ(missions->getMissionState(0), ms::msActive);
    EXPECT_EQ(missions->getMissionRequired(0), 40);
    EXPECT_EQ(missions->getMissionRewardCrystals(0), 15);
    EXPECT_EQ(calls(), "onMissionsLoaded");
    // The new slot 1 is active and slot 2 is still in the future, so nothing is due and the count
    // stays at 1.
    step(missions, 1.0f);
    EXPECT_EQ(asked(), 1u);
}

TEST_F(MissionsServerTest, FailedOrUnhelpfulAnswersBackOff) {
    Missions* missions = own({waiting(1, now() - 5)});
    const struct {
        const char* name;
        GameAnswer answer;
    } cases[] = {
        {"refused", GameAnswer::refused(500, "INTERNAL", "busy")},
        {"still due", GameAnswer::served([] {
             gm::Missions due;
             *due.add_levels() = waiting(1, 0);
             // An update time of 0 lies in the past, so this answer loads but leaves the slot due.
             // It has to back off like a refusal, or each update would ask again.
             return due.SerializeAsString();
         }())},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the requests seen so far, so asked() counts from zero in each case.
        server().reset();
        server().setHandler(Missions::kUpdatePath, [&](const GameRequest&) { return c.answer; });
        double wait = Missions::kFirstRetryDelay;
        // No wait has built up yet on a new base, so the due slot asks on the first update,
        // however short.
        step(missions, 0.5f);
        EXPECT_EQ(asked(), 1u);
        for (size_t round = 2; round <= 4; ++round) {
            // Every frame of the wait passes without a request; then one goes.
            for (double waited = 0.0; waited + 1.0 < wait; waited += 1.0)
                step(missions, 1.0f);
            EXPECT_EQ(asked(), round - 1) << "round " << round;
            step(missions, 1.0f);
            EXPECT_EQ(asked(), round) << "round " << round;
            // The wait doubles after each unhelpful answer until it reaches the maximum.
            wait = std::min(wait * 2.0, Missions::kMaxRetryDelay);
        }
        // A good answer ends the back-off.
        server().setHandler(Missions::kUpdatePath, [](const GameRequest&) {
            gm::Missions fresh;
            *fresh.add_levels() = active(1, ms::dmDuelParticipate, 2);
            return GameAnswer::served(fresh.SerializeAsString());
        });
        // Four requests have been made by now. The limit of 10 ends the loop if the good answer
        // fails to load the slot.
        while (missions->getMissionState(0) == ms::msInactive && asked() < 10)
            step(missions, 1.0f);
        EXPECT_EQ(missions->getMissionState(0), ms::msActive);
        EXPECT_EQ(missions->getRetryWait(), 0.0);
        missions->abortMission(0); // waits its 24 hours
        EXPECT_EQ(missions->getMissionState(0), ms::msInactive);
        mAsserts->clear();
        // The skipped slot would not be due for a day, so the next case needs a new base with a
        // slot that is due already.
        missions = own({waiting(1, now() - 5)});
    }
}

TEST_F(MissionsServerTest, AnUnreadableBodyKeepsTheMissionsAPartialOneLoads) {
    Missions* missions = own({active(2, ms::dmDuelParticipate, 3), waiting(3, now() - 1)});
    server().setHandler(Missions::kUpdatePath,
                        [](const GameRequest&) { return GameAnswer::served("\x0a\x05\x08"); });
    // Slot 3 is due and triggers the request. The body cannot be parsed, so both slots stay as
    // they were loaded.
    step(missions, 1.0f);
    EXPECT_EQ(missions->missionsCount(), 2);
    EXPECT_EQ(missions->getMissionRequired(0), 3);
    // A slot without its required level loads with the default level.
    gm::Missions partial;
    partial.add_levels()->mutable_mission()->set_type(gm::MissionType(ms::dmDuelParticipate));
    partial.mutable_levels(0)->mutable_mission()->set_required(7);
    server().setHandler(Missions::kUpdatePath, [&](const GameRequest&) {
        // The level's type is required and left unset here. The partial form serializes the
        // message without checking for required fields.
        return GameAnswer::served(partial.SerializePartialAsString());
    });
    // Asks directly instead of through update(), so the delay left by the unreadable answer does
    // not hold it back.
    missions->requestMissions();
    ASSERT_TRUE(pumpUntil([missions] { return !missions->isRequesting(); }));
    ASSERT_EQ(missions->missionsCount(), 1);
    EXPECT_EQ(missions->getMissionRequired(0), 7);
}

TEST_F(MissionsServerTest, ClaimsSkipsAndSeenMarksReachTheServer) {
    gm::MissionLevel done = active(1, ms::dmCollectTitan, 0);
    Missions* missions = own({done, active(2, ms::dmCollectTitan, 9)});
    // The first slot requires 0 and can be claimed, while the second gets to 4 of 9 and is still
    // open when it is skipped. The progress is also the change that lets the seen mark go out.
    missions->updateProgress(ms::dmCollectTitan, 4);
    missions->claimReward(0);
    missions->abortMission(1);
    missions->setMissionsSeen();
    // The actions name the slots by level, 1 and 2, although the calls above took the indexes 0
    // and 1.
    EXPECT_EQ(sendAndReceive(),
              (std::vector<std::string>{"mission_claim_reward(mission_level=1)",
                                        "mission_skip(mission_level=2)", "mission_player_see"}));
    // Only the claimed mission pays its 15 crystals; the skipped one adds nothing.
    EXPECT_EQ(mBase->getCrystals(), 15);
}

} // namespace missions_server_test
