// Every repeated field of the service and mode answers, filled with many copies of an entry, keeps
// each load bounded (tests/support/answer_loads.h): the agreements, the news, the war games, the
// corporation war, the recruiting board and own request, the duel state and history, the match
// logs, the modules of an applied offer, and the envelope every answer arrives in. Each answer goes
// through the handler the program runs on it.
#include "native/common/account_new.h"
#include "native/core/event.h"
#include "native/network/gsprotocol/gsprotocol.h"
#include "proto/corporation_war.pb.h"
#include "proto/modules.pb.h"
#include "proto/news.pb.h"
#include "proto/pvp_duel.pb.h"
#include "proto/pvp_duel_tournament.pb.h"
#include "proto/pvp_match.pb.h"
#include "proto/recruiting.pb.h"
#include "sources/gameapi/logic/authorization/authorization.h"
#include "sources/gameapi/logic/corporatewars/corporate_wars.h"
#include "sources/gameapi/logic/duel/duel_info.h"
#include "sources/gameapi/logic/matchlogs/match_log_list.h"
#include "sources/gameapi/logic/playerinfo/player_info.h"
#include "sources/gameapi/logic/recruiting/recruiting.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/logic/wargames/war_games.h"
#include "sources/gameapi/protocol/news.h"
#include "sources/gameapi/services/gdpr.h"
#include "tests/sources/gameapi/logic/duel/duel_records.h"
#include "tests/sources/gameapi/logic/modules/modules_fixture.h"
#include "tests/sources/gameapi/services/service_fixture.h"
#include "tests/support/answer_fields.h"
#include "tests/support/answer_loads.h"
#include "tests/support/log_capture.h"
#include "tests/support/thread_clock.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace answer_loads_services_test {

namespace pd = game_logic::profile_data;
using gameAPI::StarBase;
using test::AnswerLoad;

// A provider that reports itself logged in from the start and whose login and logout do nothing,
// so the modules check can hand it to an Authorization without going through a login first.
class OfferProvider : public gameAPI::Authorization::Provider {
public:
    int getType() const override { return gameAPI::Authorization::GAME_CENTER; }
    bool isLoggedIn() const override { return true; }
    void login() override {}
    void logout() override {}
};

// Counts the finished requests whose answer reached the program.
class Finished : public event::Listener {
public:
    // The object listens from construction to destruction, so it has to exist before the request
    // whose answer it counts. A fresh one for each load starts again at a count of 0.
    Finished() { event::registerListener(EVENT_GS_REQUEST_FINISHED, this); }
    ~Finished() override { event::unregisterListener(EVENT_GS_REQUEST_FINISHED, this); }
    void onEvent(uint8_t, void* data) override {
        const auto* response = static_cast<const GSProtocol::Response*>(data);
        ++count;
        // Holds the outcome of the latest event only. A null response still raises the count but
        // leaves this false, so a waiter looks at the count to stop and at this flag to judge.
        completed = response && response->status == sCompleted;
    }
    int count = 0;
    bool completed = false;
};

// The paths whose entries a load keeps nothing more of from half the door's cap on, and why.
const test::NotKept kNotKept = {
    {"requests", "the recruiting board keeps its first 200 requests, below half the door's cap; one line"},
    {"countries",
     "the recruiting board keeps its first kMaxBoardCountries (256), below half the door's cap; one line"},
    {"scoreboard", "the war games keep the first WarGames::kMaxScoreboardRows (1024) rows; one line"},
    {"corporations", "the war keeps the first kMaxCorporations in a fixed table, no heap"},
    {"last_war_results", "the war keeps the first kMaxLastResults in a fixed table, no heap"},
    {"players", "the duel keeps the first DuelState::kMaxPlayers in a fixed table, no heap"},
    {"texts_8", "not read by the program"},
    {"requests.texts_8", "not read by the program"},
};

// Runs the inflated answers through their handlers. check makes a type's sample and goes through
// its repeated fields; for each set of bytes it calls the load it was given, which in turn goes
// through measured (a request and its answer) or measuredCall (a plain function of the bytes). The
// loads of one type share the module's state and mBaseline, so they depend on running one after
// another.
class AnswerLoadsServicesTest : public test::ServiceFixture {
protected:
    void SetUp() override {
        ServiceFixture::SetUp();
        mRecorder.install(); // the module requests get the recorder's handles
        // The war games and the corporation war keep state at class level that outlives a base, so
        // it is reset here and again in TearDown. Otherwise one test's state would be in place
        // when the next one takes its measurements.
        gameAPI::WarGames::resetClassState();
        gameAPI::CorporateWars::resetClassState();
        gameAPI::DuelInfo::setHooks(test::duel_records::recordingHooks());
        test::fillModulesConfig(install(config::getIndexByName("modules")), 9, 9);
        account_new::_setAuthenticatedID("player-1", false);
        gdpr::init();
        gameAPI::news::init();
        gameAPI::recruiting::init();
    }
    void TearDown() override {
        // The services go down first and the fixture's own parts last, since the fixture was set
        // up before everything else here. The empty hooks take the recording ones back out of
        // DuelInfo.
        gameAPI::news::shutdown();
        gdpr::shutdown();
        gameAPI::DuelInfo::setHooks({});
        gameAPI::CorporateWars::resetClassState();
        gameAPI::WarGames::resetClassState();
        ServiceFixture::TearDown();
    }

    // The own base every module answer is loaded into: a corporation (for its war), a duel
    // record, heroes open and an offer record of an hour.
    StarBase* ownBase() {
        pd::ProfileData profile = test::duel_records::ownProfile();
        profile.set_corporation_id("corp-1");
        profile.mutable_authorization_special_offer()->set_duration(3600);
        auto* unlock = profile.mutable_player_info()->add_unlocks();
        unlock->set_type(game_logic::unlocks::HEROES);
        unlock->set_state(game_logic::unlocks::OPENED);
        StarBase* base = make(profile);
        // Also makes this the profile's current base, so code that asks the profile for the base,
        // instead of being handed a pointer, finds the same one.
        gameAPI::profile::setStarBase(base);
        return base;
    }

    // The answer to the request the recorder saw last, handed to the handler.
    static void answer(const std::string& bytes, const std::function<void(GSProtocol::Response&)>& handle,
                       GSProtocol::Request* request) {
        // The response only points into bytes and lives on this stack frame. The handler therefore
        // has to be done with both when it returns, and the caller's string has to last for the
        // whole call.
        GSProtocol::Response response(request, nullptr, "", 0, nullptr);
        response.status = sCompleted;
        response.data = bytes.data();
        response.dataSize = uint32_t(bytes.size());
        handle(response);
    }

    // The live bytes after a load over those after the type's first load (the sample's), the
    // answer's bytes apart: the
    // state a module keeps between answers (a list's room, say) counts as kept.
    long long keptSinceFirstLoad(const std::string& bytes) {
        // The answer's own string belongs to the test and is longer for 2n copies than for n, so
        // leaving it in would look like growth. With 5,000,000 live bytes and a 400,000 byte
        // answer, now is 4,600,000.
        const size_t now = test::liveBytes() - test::heapBytes(bytes);
        // Zero stands for not yet taken, so the first load measured for a type sets the baseline
        // and returns exactly 0. If a later load leaves now at 4,600,064 against a baseline of
        // 4,600,000, it returns 64.
        if (!mBaseline) mBaseline = now;
        // Both sides become signed before the subtraction, because a load may leave less behind
        // than the first one did and an unsigned difference would wrap to a huge number.
        return (long long)(now) - (long long)(mBaseline);
    }
    // Shared by the loads of one type and set back to 0 by check before the next type.
    size_t mBaseline = 0;

    // One measured load: the sample's answer first, so each load replaces the same state, then
    // the bytes. request makes the request whose answer handle takes.
    template <class Message>
    AnswerLoad measured(const std::string& sample, const std::string& bytes,
                        const std::function<void()>& request,
                        const std::function<void(GSProtocol::Response&)>& handle) {
        AnswerLoad load;
        {
            // The message lives in a block of its own so that its heap is freed before anything is
            // measured. It only tells whether the bytes are a valid answer of this type.
            Message message;
            load.parsed = message.ParseFromString(bytes);
        }
        // Bytes that do not parse end here, before a request is made, so the module's state stays
        // as the last load left it.
        if (!load.parsed) return load;
        request();
        answer(sample, handle, mRecorder.lastRequestHandle());
        // The second answer gets a request of its own, since the first request has already been
        // answered with the sample. Its handle is read before the clock starts, which leaves only
        // the answer itself in the time.
        request();
        GSProtocol::Request* handleOfBytes = mRecorder.lastRequestHandle();
        const double start = test::threadSeconds();
        answer(bytes, handle, handleOfBytes);
        load.seconds = test::threadSeconds() - start;
        // Taken after answer has returned, when its response object is gone, so what counts is
        // what the module itself still holds.
        load.keptBytes = keptSinceFirstLoad(bytes);
        return load;
    }
    // The same for a load that is a function of the bytes.
    template <class Message>
    AnswerLoad measuredCall(const std::string& sample, const std::string& bytes,
                            const std::function<bool(const std::string&)>& load) {
        AnswerLoad result;
        {
            Message message;
            result.parsed = message.ParseFromString(bytes);
        }
        if (!result.parsed) return result;
        // Brings the module to the sample's state, as in measured; the result is not looked at.
        load(sample);
        const double start = test::threadSeconds();
        // The loader's own verdict replaces that of the parse, so bytes that are well formed but
        // refused by the loader are reported as not parsed.
        result.parsed = load(bytes);
        result.seconds = test::threadSeconds() - start;
        result.keptBytes = keptSinceFirstLoad(bytes);
        return result;
    }

    // Checks every repeated field of the type, the sample being a message with its required
    // fields set; load takes the sample and the bytes.
    size_t check(const std::string& type,
                 const std::function<AnswerLoad(const std::string&, const std::string&)>& load) {
        test::AnswerFields fields(KIV_ANSWER_FIELDS);
        // Modules load only with known types and tiers and an attribute.
        fields.setMaker("modules", [](int i) {
            // The type changes with each entry and the tier after each full round of types: entry
            // 0 is type 0 of tier 0, and entry numTypes is type 0 of tier 1. Both wrap around, so
            // any i gives values in range, while the id, 100000 + i, stays distinct.
            return test::moduleRecord(uint32_t(100000 + i), i % gameAPI::Module::numTypes,
                                      (i / gameAPI::Module::numTypes) % gameAPI::Module::numTiers, 1, false)
                .SerializeAsString();
        });
        const std::string sample = fields.made(type);
        // Without this, a type would be compared with the live bytes left after the first load of
        // the type before it.
        mBaseline = 0;
        // The load is bound to the sample here, so the checker only has to supply bytes. The last
        // callback takes the asserts recorded on the way off the fixture, because overfull lists
        // may raise reports that are not what is checked here.
        const size_t paths = test::checkEveryRepeatedField(
            fields, type, sample, kNotKept, [&](const std::string& bytes) { return load(sample, bytes); },
            [this] { takeAsserts(); });
        printf("%s: %zu repeated paths\n", type.c_str(), paths);
        // Lets the caller insist that the type had repeated fields at all.
        return paths;
    }
};

TEST_F(AnswerLoadsServicesTest, EveryRepeatedFieldOfTheServiceAnswersKeepsTheLoadBounded) {
    // Turns a loader taking a pointer and a size into the function of a string that measuredCall
    // expects.
    const auto byCall = [](bool (*load)(const void*, uint32_t)) {
        return [load](const std::string& bytes) { return load(bytes.data(), uint32_t(bytes.size())); };
    };
    // A count of 0 would mean that nothing was inflated and the check passed without testing
    // anything, hence the expectation around the call.
    EXPECT_GT(check("game_logic.news.GdprList",
                    [&](const std::string& sample, const std::string& bytes) {
                        return measuredCall<game_logic::news::GdprList>(sample, bytes,
                                                                        byCall(&gdpr::loadList));
                    }),
              0u);
    EXPECT_GT(check("game_logic.news.NewsServiceResponse",
                    [&](const std::string& sample, const std::string& bytes) {
                        return measuredCall<game_logic::news::NewsServiceResponse>(
                            sample, bytes, byCall(&gameAPI::news::load));
                    }),
              0u);
    namespace rc = gameAPI::recruiting;
    // Calls the module's event function directly, so no other listener takes part in the measured
    // time or memory.
    const auto recruitingHandler = [](GSProtocol::Response& response) {
        rc::onEvent(EVENT_GS_REQUEST_FINISHED, &response);
    };
    EXPECT_GT(check("game_logic.recruiting.RecruitingBoard",
                    [&](const std::string& sample, const std::string& bytes) {
                        return measured<game_logic::recruiting::RecruitingBoard>(
                            sample, bytes, [] { rc::getRecruitingBoardState("", 0, rc::None, 0, "", 0); },
                            recruitingHandler);
                    }),
              0u);
    check("game_logic.recruiting.RecruitingRequest",
          [&](const std::string& sample, const std::string& bytes) {
              return measured<game_logic::recruiting::RecruitingRequest>(
                  sample, bytes, [] { rc::getPlayerRecruitingRequest(); }, recruitingHandler);
          });
}

TEST_F(AnswerLoadsServicesTest, EveryRepeatedFieldOfTheModeAnswersKeepsTheLoadBounded) {
    StarBase* base = ownBase();
    ASSERT_NE(base, nullptr);
    // The war games, the corporation war and the duel below are reached through base, and the
    // lambdas hold plain pointers to them. The same objects take load after load.
    gameAPI::WarGames* games = base->getWarGames();
    EXPECT_GT(
        check("game_logic.pvp_duel_tournament.TournamentPlayerStateInfo",
              [&](const std::string& sample, const std::string& bytes) {
                  return measured<game_logic::pvp_duel_tournament::TournamentPlayerStateInfo>(
                      sample, bytes, [games] { games->requestCurrentState(); },
                      [games](GSProtocol::Response& r) { games->onEvent(EVENT_GS_REQUEST_FINISHED, &r); });
              }),
        0u);
    gameAPI::CorporateWars* wars = base->getCorporateWars();
    EXPECT_GT(
        check("game_logic.corporation_war.CorporationWarState",
              [&](const std::string& sample, const std::string& bytes) {
                  return measured<game_logic::corporation_war::CorporationWarState>(
                      sample, bytes, [wars] { wars->requestWarStatus(); },
                      [wars](GSProtocol::Response& r) { wars->onEvent(EVENT_GS_REQUEST_FINISHED, &r); });
              }),
        0u);
    gameAPI::DuelInfo* duel = base->getPlayerInfo()->getDuelInfo();
    // The same handler takes the state and the history; only the request made before it and the
    // bytes differ.
    const auto duelHandler = [duel](GSProtocol::Response& r) {
        duel->onEvent(EVENT_GS_REQUEST_FINISHED, &r);
    };
    EXPECT_GT(check("game_logic.pvp_duel.DuelStateInfo",
                    [&](const std::string& sample, const std::string& bytes) {
                        return measured<game_logic::pvp_duel::DuelStateInfo>(
                            sample, bytes, [duel] { duel->requestCurrentDuelState(); }, duelHandler);
                    }),
              0u);
    EXPECT_GT(check("game_logic.pvp_duel.DuelHistory",
                    [&](const std::string& sample, const std::string& bytes) {
                        return measured<game_logic::pvp_duel::DuelHistory>(
                            sample, bytes, [duel] { duel->requestDuelHistory(); }, duelHandler);
                    }),
              0u);
    // A list loads its answer once: each load has a list of its own, the base's current one.
    EXPECT_GT(check("game_logic.pvp_match.PVPMatchLog",
                    [&](const std::string&, const std::string& bytes) {
                        AnswerLoad load;
                        {
                            game_logic::pvp_match::PVPMatchLog message;
                            load.parsed = message.ParseFromString(bytes);
                        }
                        if (!load.parsed) return load;
                        // Made before the measurement and destroyed when this lambda returns, so
                        // the logs it has loaded are still held when the kept bytes are taken but
                        // do not add up from one load to the next.
                        gameAPI::MatchLogList list(base);
                        if (!list.makeMatchLogsRequest("attack", "", "")) return AnswerLoad{};
                        GSProtocol::Request* request = mRecorder.lastRequestHandle();
                        return test::measureAnswerLoad(true, [&] {
                            // Sent as an event to the registered listeners, the list among them,
                            // where the other handlers here are called directly.
                            answer(
                                bytes,
                                [](GSProtocol::Response& r) { event::send(EVENT_GS_REQUEST_FINISHED, &r); },
                                request);
                        });
                    }),
              0u);
    // An offer is applied once: each load applies an offer of its own.
    OfferProvider provider;
    // The request function is empty because applyOffer makes the request itself, inside the
    // handler. The handle that measured put into the response is therefore not the offer's and is
    // replaced before onEvent. The offer is gone when the handler returns, so the kept bytes are
    // those of the base's modules and not of the offer.
    EXPECT_GT(check("game_logic.modules.PlayerModules",
                    [&](const std::string& sample, const std::string& bytes) {
                        return measured<game_logic::modules::PlayerModules>(
                            sample, bytes, [] {},
                            [&](GSProtocol::Response& r) {
                                gameAPI::Authorization offer(base, &provider);
                                // A failure here leaves only this lambda, not the test: the
                                // measurement goes on and the failure is recorded.
                                ASSERT_TRUE(offer.applyOffer());
                                r.request = mRecorder.lastRequestHandle();
                                offer.onEvent(EVENT_GS_REQUEST_FINISHED, &r);
                            });
                    }),
              0u);
}

// An answer one entry past a cap keeps the cap's count and says so in one log line.
TEST_F(AnswerLoadsServicesTest, AnAnswerOnePastACapKeepsTheCapAndLogsOneLine) {
    namespace rc = gameAPI::recruiting;
    namespace nw = game_logic::news;
    // The serialized string is a temporary that lasts until the end of the full call expression,
    // which is enough because the answer is handled before answer returns.
    const auto board = [this](const game_logic::recruiting::RecruitingBoard& message) {
        rc::getRecruitingBoardState("", 0, rc::None, 0, "", 0);
        answer(
            message.SerializeAsString(),
            [](GSProtocol::Response& r) { rc::onEvent(EVENT_GS_REQUEST_FINISHED, &r); },
            mRecorder.lastRequestHandle());
    };
    // The caps are written out as numbers, so changing one in the program fails this test until
    // its row is changed too.
    const struct Case {
        const char* name;
        size_t cap;
        const char* line;                         // the log line's start
        std::function<size_t(size_t count)> keep; // loads count entries, returns how many are kept
    } cases[] = {
        {"agreements", 42, "Agreements past 42",
         [](size_t count) {
             nw::GdprList list;
             list.set_showed_timestamp(1);
             list.set_accept_finish_timestamp(2);
             for (size_t i = 0; i < count; ++i) {
                 nw::Gdpr* gdpr = list.add_gdprs();
                 gdpr->set_gdpr_id(uint32_t(i + 1));
                 gdpr->set_effective_timestamp(1);
                 gdpr->set_agreement_type(nw::TERMS_OF_SERVICE);
                 gdpr->set_version("v");
                 gdpr->set_name("name");
                 gdpr->set_agreement_text("text");
             }
             const std::string bytes = list.SerializeAsString();
             // A list past its cap is still a successful load: the surplus is dropped, the answer
             // is not refused.
             EXPECT_TRUE(gdpr::loadList(bytes.data(), uint32_t(bytes.size())));
             return gdpr::getAgreements().size();
         }},
        {"board requests", 200, "Recruiting board: 1 of 201",
         [&](size_t count) {
             game_logic::recruiting::RecruitingBoard message;
             for (size_t i = 0; i < count; ++i)
                 message.add_requests()->set_player_id("p" + std::to_string(i));
             board(message);
             return rc::getBoard().requests.size();
         }},
        {"board countries", 256, "Recruiting board: countries past 256",
         [&](size_t count) {
             game_logic::recruiting::RecruitingBoard message;
             // Only two values alternate, so keeping 256 entries also shows that the board counts
             // entries and does not merge equal ones.
             for (size_t i = 0; i < count; ++i)
                 message.add_countries(i % 2 ? "de" : "en");
             board(message);
             return rc::getBoard().countries.size();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new capture for each case, so a line logged by one case cannot count for another.
        test::LogCapture log;
        EXPECT_EQ(c.keep(c.cap), c.cap);
        // Has to come before the next load: a list of exactly the cap is complete and must log
        // nothing. For the agreements, 42 entries give 42 and no line, then 43 give 42 and one
        // line.
        EXPECT_FALSE(log.contains(c.line)) << log.text();
        EXPECT_EQ(c.keep(c.cap + 1), c.cap);
        EXPECT_EQ(log.countOf(c.line), 1u) << log.text();
    }
    // Passing a cap is reported in the log alone; none of the cases may raise an assert.
    EXPECT_EQ(takeAsserts(), std::vector<std::string>{});
}

// The envelope is read by the protocol itself, from the bytes the stand-in server sends.
TEST_F(AnswerLoadsServicesTest, EveryRepeatedFieldOfTheEnvelopeKeepsTheLoadBounded) {
    const test::AnswerFields fields(KIV_ANSWER_FIELDS);
    gs_protocol::Response envelope;
    envelope.set_server_info("stand-in");
    envelope.set_server_time(int32_t(kServerNow));
    envelope.set_success(true);
    envelope.set_data("x");
    // The list of exceptions is empty, so no path of the envelope is excused from the check.
    const size_t paths = test::checkEveryRepeatedField(
        fields, "gs_protocol.Response", envelope.SerializeAsString(), {},
        [&](const std::string& bytes) {
            AnswerLoad load;
            // The handler keeps its own copy of the bytes, because it runs later, when the request
            // reaches the server. Each load puts its handler in place of the previous one on the
            // same path.
            gameServer().setHandler("/proto_gs_api/envelope", [bytes](const test::GameRequest&) {
                return test::GameAnswer::raw(bytes);
            });
            // Registered before the request goes out, so the answer cannot arrive unseen.
            Finished finished;
            // The request carries no values; the cast gives the null pointer a type, so that the
            // overload for KeyValues is chosen.
            if (!GSProtocol::makeRequest("/proto_gs_api/envelope",
                                         static_cast<const gs_protocol::KeyValues*>(nullptr),
                                         GSProtocol::getDefaultQueue()))
                return load;
            bool answered = false;
            load = test::measureAnswerLoad(true,
                                           [&] { answered = pumpUntil([&] { return finished.count > 0; }); });
            // Replaces the true passed in above: the load counts as parsed only if the answer
            // arrived before the pumping gave up and the protocol called it completed.
            load.parsed = answered && finished.completed;
            return load;
        },
        [this] { takeAsserts(); });
    printf("gs_protocol.Response: %zu repeated paths\n", paths);
}

} // namespace answer_loads_services_test
