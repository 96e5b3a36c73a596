#include "sources/gameapi/profile/profile.h"

#include "native/common/config.h"
#include "native/common/notification.h"
#include "native/core/memory.h"
#include "native/core/plist/plist.h"
#include "native/network/analytics/game_analytics.h"
#include "native/tools/tools.h"
#include "sources/gameapi/protocol/protocol.h"
#include "tests/sources/gameapi/profile/profile_server_fixture.h"
#include "tests/support/log_capture.h"
#include "tests/support/plist_bytes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

namespace profile_requests_test {

namespace profile = gameAPI::profile;
namespace pd = game_logic::profile_data;
using Texts = std::vector<std::string>;
using test::describeRequest;

// The hooks are plain functions without an object, so what they record lies in static members.
class ProfileRequestsTest : public test::ProfileServerFixture {
protected:
    void SetUp() override {
        ProfileServerFixture::SetUp();
        // Static members outlive a test, so the records of the one before must go. sGameInited is
        // not reset here; a test that clears it has to set it back.
        sSavedProfiles.clear();
        sLoadedProfiles = 0;
        profile::setGameHooks(&recordSavedProfile, &gameInited);
        profile::setProfileLoadedHook(&recordLoadedProfile);
    }
    // A current base of the mode, made here without a request.
    gameAPI::StarBase* place(const pd::ProfileData& data) {
        profile::releaseStarBase(); // a base current before goes
        // Handed over by setStarBase(): the profile keeps the base until releaseStarBase(), and
        // the test does not delete it.
        gameAPI::StarBase* base = new gameAPI::StarBase(&data);
        profile::setStarBase(base);
        return base;
    }

    // The size is used because the data need not end in a zero. Data and digest are joined with
    // '|', so a profile saved with an empty digest reads "<plist/>|".
    static void recordSavedProfile(const void* data, uint32_t size, const char* md5) {
        sSavedProfiles.push_back(std::string(static_cast<const char*>(data), size) + "|" + md5);
    }
    static void recordLoadedProfile(const pd::ProfileData&) { ++sLoadedProfiles; }
    static bool gameInited() { return sGameInited; }

    static inline Texts sSavedProfiles;
    static inline int sLoadedProfiles = 0;
    static inline bool sGameInited = true;
};

// A developer's own base with the roles and one attack group of id 12.
pd::ProfileData developerProfile(bool manageOwn, bool manageOther) {
    pd::ProfileData data = test::ProfileBuilder(pd::MODE_OWN).playerId(gs_test::testAccountId()).build();
    // Action 1 is needed to enter the developer's own base and action 2 to enter someone else's,
    // which the role test below goes through.
    if (manageOwn) data.add_developer_available_actions(pd::DeveloperAvailableAction(1));
    if (manageOther) data.add_developer_available_actions(pd::DeveloperAvailableAction(2));
    data.add_debug_units_attack_groups()->set_group_id(12);
    return data;
}

TEST_F(ProfileRequestsTest, EachRequestKindSendsItsPathAndArguments) {
    // The same id that developerProfile() gives its player, so account and base belong together.
    account_new::_setAuthenticatedID(gs_test::testAccountId(), false);
    // Several rows differ from their neighbour in one argument to show what it decides. An empty
    // player id turns a preview into a search, a star base id of -1 is left out, and "EpicBase1"
    // goes to the company path although its last flag is true, while "p5" with that flag goes to
    // space_company. The 3 of the mission and the 4 of the revenge row do not appear in the
    // request at all.
    const struct {
        const char* name;
        std::function<bool()> request;
        // The path, then name=value pairs parted by spaces. Flags that are false are left out
        // instead of being sent as false.
        const char* sent;
        bool withBase = false; // a developer's own base is current first
    } cases[] = {
        {"guest", [] { return profile::requestGuestStarBase("p7"); },
         "/proto_gs_api/star_base/guest/enter player_id=p7"},
        {"mission", [] { return profile::requestMission(3, "m1"); },
         "/proto_gs_api/company/attack/preview player_id=m1"},
        {"attack preview", [] { return profile::requestStarBaseForAttack("p2", true, true, false); },
         "/proto_gs_api/star_base/attack/preview player_id=p2 add_reinforcment_squad=true "
         "after_download_content=true"},
        {"attack search", [] { return profile::requestStarBaseForAttack("", false, false, true); },
         "/proto_gs_api/star_base/event_attack/search"},
        {"pvp attack", [] { return profile::requestStarBaseForPVPAttack(false); },
         "/proto_gs_api/pvp_duel_attack/preview"},
        {"pvp tournament", [] { return profile::requestStarBaseForPVPAttack(true); },
         "/proto_gs_api/pvp_duel_tournament_attack/preview"},
        {"pvp replay", [] { return profile::requestStarBaseForPVPReplay(true, "m9"); },
         "/proto_gs_api/pvp_duel_tournament_attack/replay match_id=m9"},
        {"replay", [] { return profile::requestStarBaseForReplay("m8", false); },
         "/proto_gs_api/star_base/attack/replay match_id=m8"},
        {"event replay", [] { return profile::requestStarBaseForReplay("m8", true); },
         "/proto_gs_api/star_base/event_attack/replay match_id=m8"},
        {"revenge", [] { return profile::requestStarBaseForRevenge(4); },
         "/proto_gs_api/star_base/revenge/preview"},
        {"tutorial", [] { return profile::requestStarBaseForTutorialAttack("c5"); },
         "/proto_gs_api/tutorial/attack/preview company_mission_id=c5"},
        {"war", [] { return profile::requestStarBaseForWarAttack(3, 77); },
         "/proto_gs_api/corporation_war_v2_attack/preview star_port_build_id=77 star_base_id=3"},
        {"war without base id", [] { return profile::requestStarBaseForWarAttack(-1, 77); },
         "/proto_gs_api/corporation_war_v2_attack/preview star_port_build_id=77"},
        {"dev mission", [] { return profile::devRequestMission("p3", true); },
         "/proto_gs_api/space_company/developer/enter player_id=p3", true},
        {"dev base", [] { return profile::devRequestStarBase("p4", false, true); },
         "/proto_gs_api/space_star_base/developer/enter player_id=p4", true},
        {"dev event base", [] { return profile::devRequestStarBase("", true, false); },
         "/proto_gs_api/star_base/event_developer/enter", true},
        {"dev attack", [] { return profile::devRequestStarBaseForAttack("p5", 0, true, false); },
         "/proto_gs_api/company/attack_debug/preview player_id=p5 attack_unit_group_id=12 "
         "star_port_build_id=12",
         true},
        {"dev space company attack", [] { return profile::devRequestStarBaseForAttack("p5", 0, true, true); },
         "/proto_gs_api/space_company/attack_debug/preview player_id=p5 attack_unit_group_id=12 "
         "star_port_build_id=12",
         true},
        {"dev epic attack", [] { return profile::devRequestStarBaseForAttack("EpicBase1", 0, false, true); },
         "/proto_gs_api/company/attack_debug/preview player_id=EpicBase1 star_port_build_id=12", true},
        {"dev attack search", [] { return profile::devRequestStarBaseForAttack("", 0, false, false); },
         "/proto_gs_api/star_base/attack_debug/search star_port_build_id=12", true},
    };
    // The server is not reset between rows, so the number of requests seen so far is also the
    // index of the next one.
    size_t seen = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Rows without the flag go first and need no base; the developer requests refuse to run
        // without one.
        if (c.withBase) place(developerProfile(true, true));
        ASSERT_TRUE(c.request());
        // The next row's request would be refused while this one is still in flight.
        ASSERT_TRUE(pumpAnswered());
        // Stops the test if the request did not arrive, since the next line indexes the list at
        // `seen`.
        ASSERT_TRUE(server().waitForRequests(seen + 1, 15000));
        EXPECT_EQ(describeRequest(server().requests()[seen]), c.sent);
        ++seen;
    }
    EXPECT_TRUE(takeAsserts().empty());
}

// Covers empty strings, null pointers and the number 0, and the developer requests with no base
// current. The number 0 is refused for the revenge, whose star port id must be at least 1.
TEST_F(ProfileRequestsTest, PreconditionsAreReportedAndSendNothing) {
    const struct {
        const char* name;
        std::function<bool()> request;
        const char* refusal; // "" for a quiet refusal
    } cases[] = {
        {"guest", [] { return profile::requestGuestStarBase(""); }, "playerId && *playerId"},
        {"mission", [] { return profile::requestMission(0, nullptr); }, "missionName && *missionName"},
        {"pvp replay", [] { return profile::requestStarBaseForPVPReplay(false, ""); }, "matchId && *matchId"},
        {"replay", [] { return profile::requestStarBaseForReplay(nullptr, false); }, "matchId && *matchId"},
        {"revenge", [] { return profile::requestStarBaseForRevenge(0); }, "starPortUID > 0"},
        {"dev mission", [] { return profile::devRequestMission("p", false); }, "gStarBase"},
        {"dev base", [] { return profile::devRequestStarBase("p", false, false); }, "gStarBase"},
        {"dev attack without base", [] { return profile::devRequestStarBaseForAttack("p", 0, false, false); },
         ""},
        {"empty path", [] { return profile::requestStarBaseImpl("", "enter", nullptr); },
         "baseUrl && *baseUrl && action && *action"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(c.request()) << c.name;
        // A quiet refusal has to give an empty list; a list with one empty text would not equal
        // it.
        const Texts expected = *c.refusal ? Texts{c.refusal} : Texts{};
        // Taken in every row, so an assert cannot be counted for the row after it.
        EXPECT_EQ(takeAsserts(), expected) << c.name;
    }
    // A refused revenge request must not leave the attack marked as a revenge.
    EXPECT_FALSE(profile::isRevengeAttack());
    EXPECT_EQ(server().requestCount(), 0u);
}

TEST_F(ProfileRequestsTest, OneShotOptionsAreUsedUpEvenByARefusedRequest) {
    // Three options for the next request. All of them appear in the request for p1 and none in the
    // one for p3.
    profile::setAfterVideoAd();
    profile::setMatchTypeAfterVideoAd("duel");
    profile::setPremium(true);
    ASSERT_TRUE(profile::requestGuestStarBase("p1"));
    // Refused because p1 has not been pumped yet; the pump must stay below this line for the
    // refusal to happen.
    EXPECT_FALSE(profile::requestGuestStarBase("p2")); // one in flight
    EXPECT_EQ(takeAsserts(), Texts{"!isStarBaseRequesting()"});
    ASSERT_TRUE(pumpAnswered());
    profile::setPremium(true);
    // The empty action gets this request refused, yet it uses up the premium flag set just before.
    // That is why p3 goes out without is_premium.
    EXPECT_FALSE(profile::requestStarBaseImpl("proto_gs_api/x", "", nullptr));
    takeAsserts();
    ASSERT_TRUE(profile::requestGuestStarBase("p3"));
    ASSERT_TRUE(pumpAnswered());
    // Four calls were made but two requests arrive, so index 1 below is p3 and not p2.
    ASSERT_TRUE(server().waitForRequests(2, 15000));
    EXPECT_EQ(describeRequest(server().requests()[0]), "/proto_gs_api/star_base/guest/enter player_id=p1 "
                                                       "after_video_ad=true match_type=duel is_premium=true");
    EXPECT_EQ(describeRequest(server().requests()[1]), "/proto_gs_api/star_base/guest/enter player_id=p3");
}

TEST_F(ProfileRequestsTest, OwnBaseRequestCarriesDigestsAccountAndPushId) {
    notification::init();
    // Two are queued to show which one is sent: the request carries push-1, the first.
    notification::addNotification("push-1");
    notification::addNotification("push-2");
    profile::setSourceAccountId("old-account");
    ASSERT_TRUE(profile::requestOwnStarBase(profile::btEvent));
    ASSERT_TRUE(pumpAnswered());
    // Both are gone although one id was sent: an event request empties the whole queue.
    EXPECT_EQ(notification::getNumNotifications(), 0u);
    notification::addNotification("push-3");
    ASSERT_TRUE(profile::requestOwnStarBase(profile::btEditor)); // no push id, kept queued
    ASSERT_TRUE(pumpAnswered());
    EXPECT_EQ(notification::getNumNotifications(), 1u);
    notification::shutdown();

    ASSERT_EQ(baseRequests().size(), 2u);
    // A copy, so it does not depend on the list that baseRequests() returned.
    const test::GameRequest event = baseRequests()[0];
    EXPECT_EQ(event.path, "/proto_gs_api/star_base/event_owner/enter");
    EXPECT_EQ(event.param("source_account_id"), "old-account");
    EXPECT_EQ(event.param("push_id"), "push-1");
    gs_protocol::KeyValues digests;
    // The parameter is itself a serialized message that pairs config names with their MD5 digests.
    // From it the server can tell which configs the client already has.
    ASSERT_TRUE(digests.ParseFromString(event.param("configs")));
    EXPECT_EQ(digests.values_size(), config::kNumConfigs - 4); // not the engine's own configs
    EXPECT_EQ(digests.values(0).key(), "buildings");
    EXPECT_EQ(digests.values(0).value(), config::getMD5(config::getIndexByName("buildings")));
    const test::GameRequest editor = baseRequests()[1];
    EXPECT_EQ(editor.path, "/proto_gs_api/star_base/editor/enter");
    EXPECT_FALSE(editor.hasParam("push_id"));
    EXPECT_EQ(editor.param("source_account_id"), "old-account"); // kept until an answer is loaded
}

// What an answer of each mode touches: the protocol's start values, the account flag, the saved
// script profile and the listeners of a loaded own profile.
TEST_F(ProfileRequestsTest, AnAnswerBuildsTheBaseAndStartsTheProtocolForItsMode) {
    // Each row is one answer mode, all of them requested through the guest path, so differences in
    // the result come from the answer and not from the request.
    const struct {
        pd::ModeType mode;
        int baseMode;
        // The profile names 42 in every row, but an attack starts counting at 0.
        uint32_t nextAction;
        // True for the own mode alone, and decides three checks: the saved script profile, the
        // loaded-profile hook and the account flag.
        bool ownFields;
        // 0x80000000 is 2147483648, one more than INT32_MAX, so it is kept as 2147483647;
        // 0xffffffff ends at the same value. The default 3000 passes unchanged.
        uint32_t sendInterval = 3000;
        uint32_t sendDelay = 3000; // an interval past the int range is kept at its top
    } cases[] = {
        {pd::MODE_OWN, profile::modeOwn, 42, true},
        {pd::MODE_GUEST, profile::modeGuest, 42, false, 0x80000000u, uint32_t(INT32_MAX)},
        {pd::MODE_ATTACK, profile::modeAttack, 0, false},
        {pd::MODE_REPLAY, profile::modeReplay, 42, false, 0xffffffffu, uint32_t(INT32_MAX)},
        {pd::MODE_DEVELOPER, profile::modeDeveloper, 42, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        sSavedProfiles.clear();
        sLoadedProfiles = 0;
        pd::ProfileData data = test::ProfileBuilder(c.mode).modeRecords().build();
        data.mutable_star_base()->set_next_action_number(42);
        data.set_send_actions_interval(c.sendInterval);
        data.set_client_account_flag(true);
        auto* records = data.mutable_key_value_storage();
        auto* saved = records->add_values();
        saved->set_key("profileServer");
        saved->set_value("<plist/>");
        // A second record under the same key. The first one counts: "second" must not turn up
        // among the saved profiles.
        auto* second = records->add_values();
        second->set_key("profileServer");
        second->set_value("second");
        server().queueAnswer(test::GameAnswer::served(data.SerializeAsString()));
        ASSERT_TRUE(profile::requestGuestStarBase("p"));
        ASSERT_TRUE(pumpAnswered());
        // "release null" says that no base was current when the request began, which also holds
        // for later rows, as request "q" leaves none behind.
        EXPECT_EQ(mEvents.take(), (Texts{"release null", "ready"}));
        gameAPI::StarBase* base = profile::getStarBase();
        ASSERT_NE(base, nullptr);
        EXPECT_EQ(base->getMode(), c.baseMode);
        EXPECT_EQ(gameAPI::protocol::getMode(), c.baseMode);
        // The url for actions follows the path of the request. Even an own answer gets the guest
        // url here.
        EXPECT_STREQ(gameAPI::protocol::getActionsUrl(), "proto_gs_api/star_base/guest/apply_actions");
        EXPECT_EQ(gameAPI::protocol::getActionNumber(), c.nextAction);
        EXPECT_EQ(gameAPI::protocol::getSendDelay(), c.sendDelay);
        // Nothing follows the '|' because the profile is saved with an empty digest.
        EXPECT_EQ(sSavedProfiles, c.ownFields ? Texts{"<plist/>|"} : Texts{});
        EXPECT_EQ(sLoadedProfiles, c.ownFields ? 1 : 0);
        // The next request carries the account flag only after an own answer.
        ASSERT_TRUE(profile::requestGuestStarBase("q"));
        ASSERT_TRUE(pumpAnswered());
        // Drops the events of request "q", which would otherwise stand before those of the next
        // row.
        mEvents.take();
        EXPECT_EQ(server().lastRequest().clientInfo.account().profile_flag(), c.ownFields);
        // The flag is global and would stay set after the own row, making the next row's check
        // fail.
        GSProtocol::setAccountProfileFlag(false);
    }
}

// Puts good and bad configs into one answer, to show that a bad one is passed over by itself and
// neither the other configs nor the base suffer.
TEST_F(ProfileRequestsTest, CarriedConfigsAreCheckedBeforeTheBaseIsBuilt) {
    // A small plist with a single number, 7, under the given key. The key tells afterwards whose
    // document was loaded.
    const auto document = [](const char* key) {
        return test::plistBytes([&](plist::Elem root) { root.addInt(key, 7); });
    };
    const auto md5 = [](const std::string& bytes) {
        // 32 hex digits and the closing zero.
        SimpleString<33> digest;
        tools::getMD5Hex(bytes.data(), int32_t(bytes.size()), digest);
        return std::string(digest.c_str());
    };
    const int purchases = config::getIndexByName("purchases");
    // Copied into a string before the request, so the comparison at the end is with the digest
    // from before the answer.
    const std::string purchasesDigest = config::getMD5(purchases);
    // A config is taken when its digest matches or when it has none. "ratings" carries the digest
    // of another document and is skipped, "supply_packs" does not parse, "purchases" may not be
    // replaced by an answer, and the last name belongs to no config.
    const struct {
        const char* name;
        std::string data;
        std::string md5;
        const char* key; // read back from the config afterwards; "" when it must stay unchanged
    } entries[] = {
        {"swearing", document("fresh"), md5(document("fresh")), "fresh"},
        {"corporations", document("noDigest"), "", "noDigest"},
        {"ratings", document("forged"), md5(document("other")), ""},
        {"supply_packs", "not a document", "", ""},
        {"purchases", document("never"), "", ""},
        {"no_such_config", document("x"), "", ""},
    };
    pd::ProfileData data = test::ProfileBuilder(pd::MODE_GUEST).modeRecords().build();
    for (const auto& e : entries) {
        auto* config = data.add_configs();
        config->set_name(e.name);
        config->set_data(e.data);
        config->set_md5(e.md5);
    }
    server().queueAnswer(test::GameAnswer::served(data.SerializeAsString()));
    // Has to exist before the request, as the line about the skipped config is logged while the
    // answer is handled.
    test::LogCapture log;
    ASSERT_TRUE(profile::requestGuestStarBase("p"));
    ASSERT_TRUE(pumpAnswered());
    EXPECT_NE(profile::getStarBase(), nullptr);
    for (const auto& e : entries) {
        const int index = config::getIndexByName(e.name);
        // The unknown name has no index, so there is no config to read back.
        if (index < 0) continue;
        // A config that was taken reads 7. Otherwise the lookup falls back to the default, -1.
        EXPECT_EQ(config::get(index).getElement(e.key).getInt(-1), *e.key ? 7 : -1) << e.name;
    }
    // The digest moves along with the document, so the next own request reports the config as it
    // now is.
    EXPECT_EQ(std::string(config::getMD5(config::getIndexByName("swearing"))), md5(document("fresh")));
    EXPECT_EQ(config::getMD5(purchases), purchasesDigest);
    EXPECT_TRUE(log.contains("Config 'ratings' skipped"));
    // One assert for the whole answer: the other refusals pass without one.
    EXPECT_EQ(takeAsserts(), Texts{"e"});
}

// A config the own base's answer carries is cached as the bytes it came in, so the next start
// reads it from the cache with the answer's digest, and a server that sends a config only to a
// client without its digest sends it once. The config is at its dearest XML shape (an Array of
// Bools: 7 bytes a member as text, 2 as binary, 40 heap bytes loaded), which loads within its
// budget while its binary form, 20 heap bytes a byte past the floor, would not.
TEST_F(ProfileRequestsTest, ACarriedConfigIsReadFromTheCacheAfterARestartWithTheAnswersDigest) {
    // 524288 members. At 7 bytes each the text comes to 3670016 bytes, about 3.7 MB.
    constexpr uint32_t kBools = 1u << 19;
    const std::string xml = test::xmlBoolArrayBytes(kBools);
    const std::string digest = test::md5Hex(xml);
    const int index = config::getIndexByName("swearing");
    const pd::ProfileData own = test::ProfileBuilder(pd::MODE_OWN).build();
    // Atomic because the server may run the handler on another thread than the test.
    std::atomic<int> served{0};
    // The handler holds the test's locals by reference, so every request must be answered before
    // the test body ends; the wait in the loop sees to that.
    server().setHandler("/proto_gs_api/star_base/owner/enter", [&](const test::GameRequest& request) {
        gs_protocol::KeyValues digests;
        digests.ParseFromString(request.param("configs"));
        bool known = false;
        for (const auto& value : digests.values())
            known = known || (value.key() == "swearing" && value.value() == digest);
        pd::ProfileData answer = own;
        if (!known) {
            ++served;
            auto* config = answer.add_configs();
            config->set_name("swearing");
            config->set_data(xml);
            config->set_md5(digest);
        }
        return test::GameAnswer::served(answer.SerializeAsString());
    });
    test::LogCapture log;
    for (const bool restarted : {false, true}) {
        SCOPED_TRACE(restarted ? "after a restart" : "first start");
        if (restarted) {
            // The config module is shut down after the profile and started before it. Its shutdown
            // also drops the loaded documents, so what the next two checks find can come only from
            // the cache, as no request has been made yet.
            profile::releaseStarBase();
            profile::shutdown();
            config::shutdown();
            config::init();
            profile::init();
            EXPECT_EQ(std::string(config::getMD5(index)), digest);
            EXPECT_EQ(config::get(index).getNumElems(), kBools) << "read from the cache";
        }
        ASSERT_TRUE(profile::requestOwnStarBase(profile::btOwn));
        // A 3.7 MB answer parsed under the sanitizers beside a busy machine: only a hang reaches it.
        ASSERT_TRUE(pumpUntil([] { return !profile::isStarBaseRequesting(); }, 240));
        EXPECT_NE(profile::getStarBase(), nullptr);
        EXPECT_EQ(config::get(index).getNumElems(), kBools);
        EXPECT_EQ(std::string(config::getMD5(index)), digest);
        // Compared inside EXPECT_TRUE, so a mismatch does not print megabytes of XML.
        EXPECT_TRUE(mDirs.read("cache/swearing.plist") == xml) << "cached as received";
    }
    // Without the cached digest the second start would be sent the document again and the count
    // would be 2.
    EXPECT_EQ(served.load(), 1) << "the second start asked with the answer's digest";
    // The log spans both starts, so it covers the document from the answer as well as the one from
    // the cache.
    EXPECT_FALSE(log.contains("is not a valid plist document")) << log.text();
    EXPECT_FALSE(log.contains("plist: ")) << log.text();
}

// A search that continues a query session and gets a 404 is sent once more without the session.
// Traced: the search with query_session=s-1 gets 404, the search without it gets 404 as well, and
// then the error is posted. A 500 to the same search, or a 404 to a guest request, is final at
// once.
TEST_F(ProfileRequestsTest, FailuresPostTheErrorAndOnlyTheSessionSearchIsRetried) {
    const pd::ProfileData attack = test::ProfileBuilder(pd::MODE_ATTACK).modeRecords().build();
    pd::ProfileData withSession = attack;
    // The session lies in the attack base that is current when the search starts, so every row
    // first loads such a base.
    withSession.mutable_attack_mode_data()->set_query_session("s-1");
    const struct {
        const char* name;
        // Used up in order, one for each request the row is expected to send.
        std::vector<test::GameAnswer> answers;
        std::function<bool()> request;
        Texts paths;  // requests the stand-in saw
        Texts events; // events after the first base was released
    } cases[] = {
        {"no body",
         {test::GameAnswer::served()},
         [] { return profile::requestGuestStarBase("p"); },
         {"/proto_gs_api/star_base/guest/enter player_id=p"},
         {"error 0"}},
        {"bad body",
         {test::GameAnswer::served("garbage")},
         [] { return profile::requestGuestStarBase("p"); },
         {"/proto_gs_api/star_base/guest/enter player_id=p"},
         {"error 0"}},
        {"404 to a guest request",
         {test::GameAnswer::refused(404, "NOT_FOUND", "")},
         [] { return profile::requestGuestStarBase("p"); },
         {"/proto_gs_api/star_base/guest/enter player_id=p"},
         {"error 404"}},
        {"404 to the session search",
         {test::GameAnswer::refused(404, "NOT_FOUND", ""), test::GameAnswer::refused(404, "NOT_FOUND", "")},
         [] { return profile::requestStarBaseForAttack("", false, false, false); },
         {"/proto_gs_api/star_base/attack/search query_session=s-1", "/proto_gs_api/star_base/attack/search"},
         {"release null", "error 404"}},
        {"500 to the session search",
         {test::GameAnswer::refused(500, "FAILED", "")},
         [] { return profile::requestStarBaseForAttack("", false, false, false); },
         {"/proto_gs_api/star_base/attack/search query_session=s-1"},
         {"error 500"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A current attack base whose attack info holds a query session.
        server().reset();
        server().queueAnswer(test::GameAnswer::served(withSession.SerializeAsString()));
        ASSERT_TRUE(profile::requestGuestStarBase("first"));
        ASSERT_TRUE(pumpAnswered());
        ASSERT_NE(profile::getStarBase(), nullptr);
        // Forgets the loading of the first base, so `paths` holds just the requests of the row.
        server().reset();
        mEvents.take();
        for (const auto& answer : c.answers)
            server().queueAnswer(answer);
        ASSERT_TRUE(c.request());
        ASSERT_TRUE(pumpAnswered());
        Texts paths;
        for (const auto& request : server().requests())
            paths.push_back(describeRequest(request));
        EXPECT_EQ(paths, c.paths);
        Texts events = mEvents.take();
        ASSERT_FALSE(events.empty());
        // The request lets the current base go before its answer is known. The retry finds none
        // left, hence the further "release null" in its row.
        EXPECT_EQ(events.front(), "release");
        events.erase(events.begin());
        EXPECT_EQ(events, c.events);
        // The old base does not come back after a failure.
        EXPECT_EQ(profile::getStarBase(), nullptr);
    }
}

TEST_F(ProfileRequestsTest, AKeptBaseServesOnlyTheFirstOwnRequestAfterARestart) {
    const pd::ProfileData own = test::ProfileBuilder(pd::MODE_OWN).build();
    // First round: the own request comes straight after the restart and takes the kept base.
    // Second round: a guest request comes first and the kept base is lost.
    for (const bool otherRequestFirst : {false, true}) {
        SCOPED_TRACE(otherRequestFirst);
        server().reset();
        gameAPI::StarBase* base = loadOwn(own);
        ASSERT_NE(base, nullptr);
        // 2500 and 77 are marks: finding them after the restart shows that the protocol's values
        // were kept with the base and not started anew.
        gameAPI::protocol::init(profile::modeOwn, false, "proto_gs_api/star_base/owner/apply_actions", 2500,
                                77);
        // Must come before shutdown(), while the base is still current.
        profile::keepStarBaseForRestart();
        profile::shutdown();
        profile::init();
        mEvents.take();
        if (otherRequestFirst) {
            ASSERT_TRUE(profile::requestGuestStarBase("p")); // the kept base goes
            EXPECT_FALSE(profile::hasKeptStarBase());
            ASSERT_TRUE(pumpAnswered());
            mEvents.take();
            // With the kept base gone the own request really goes out, so it needs an answer.
            server().queueAnswer(profileAnswer(own));
        }
        const size_t before = server().requestCount();
        ASSERT_TRUE(profile::requestOwnStarBase(profile::btOwn));
        ASSERT_TRUE(pumpAnswered());
        if (otherRequestFirst) {
            EXPECT_EQ(server().requestCount(), before + 1);
            EXPECT_NE(gameAPI::protocol::getActionNumber(), 77u);
        } else {
            // The same address, so the base was handed back and not rebuilt. In the other round
            // `base` points to an object that is gone and must not be used.
            EXPECT_EQ(profile::getStarBase(), base);
            // No request at all: the kept base stands in for the server's answer.
            EXPECT_EQ(server().requestCount(), before);
            EXPECT_EQ(gameAPI::protocol::getActionNumber(), 77u);
            EXPECT_EQ(gameAPI::protocol::getSendDelay(), 2500u);
        }
        // Both ways end with "ready", so listeners need not know where the base came from.
        EXPECT_EQ(mEvents.take().back(), "ready");
        // The kept base is used up, and a second own request would ask the server.
        EXPECT_FALSE(profile::hasKeptStarBase());
    }
}

TEST_F(ProfileRequestsTest, TheDeveloperBaseRequestChecksTheRoles) {
    account_new::_setAuthenticatedID(gs_test::testAccountId(), false);
    // Static so that the lambda can reach it without a capture. It keeps its value between runs of
    // the test, hence the assignment below.
    static int sRestarts = 0;
    sRestarts = 0;
    profile::setRestartGameHook([] { ++sRestarts; });
    static std::string sShown;
    platform::setShowMessageBoxCallback(
        [](const char* title, const char* text, platform::MessageBoxCallback done) {
            sShown = std::string(title) + ": " + text;
            // Answers the box at once, as if the player had closed it, so nothing is left waiting
            // for a click.
            if (done) done();
        });
    // The first row has an empty player id, which counts as the developer's own base: the right to
    // manage others does not help there. The last two rows succeed, one through each right.
    const struct {
        bool manageOwn;
        bool manageOther;
        const char* playerId;
        bool sent;
    } cases[] = {
        {false, true, "", false},
        {true, false, "other", false},
        {true, false, gs_test::testAccountId(), true},
        {true, true, "other", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.playerId);
        sShown.clear();
        sRestarts = 0;
        place(developerProfile(c.manageOwn, c.manageOther));
        EXPECT_EQ(profile::devRequestStarBase(c.playerId, false, false), c.sent);
        EXPECT_EQ(sShown, c.sent ? "" : "error: You have not permission for this action!");
        // A refusal restarts the game once, and this is counted as soon as the request returns.
        EXPECT_EQ(sRestarts, c.sent ? 0 : 1);
        ASSERT_TRUE(pumpAnswered());
        profile::releaseStarBase();
    }
}

TEST_F(ProfileRequestsTest, ConnectionStateReachesTheScriptForTheBaseRequests) {
    // Collects every state passed to the script, so the length of the table is the number of
    // calls.
    ASSERT_TRUE(run("states = {}\n"
                    "function onInternetConnectionStateChanged(s) table.insert(states, s) end"));
    // The answer may be a failure: the base path is set by the request, not by a loaded base.
    server().queueAnswer(test::GameAnswer::refused(500, "F", ""));
    ASSERT_TRUE(profile::requestGuestStarBase("p")); // the base path becomes ".../guest"
    ASSERT_TRUE(pumpAnswered());
    // The script hears of a connection under the current base path, but not of other urls, and of
    // none while the game is not inited.
    const struct {
        const char* url;
        bool inited;
        bool called;
    } cases[] = {
        {"https://127.0.0.1/proto_gs_api/star_base/guest/enter", true, true},
        {"https://127.0.0.1/proto_gs_api/other", true, false},
        {"https://127.0.0.1/proto_gs_api/star_base/guest/apply_actions", false, false},
    };
    // A running total, since `states` is not emptied between rows: 1, 1, 1.
    int expected = 0;
    for (const auto& c : cases) {
        // Read through the gameInited() hook while the event is sent, so it must be set first.
        sGameInited = c.inited;
        GSProtocol::ConnectionState state = {0, c.url};
        event::send(EVENT_GS_CONNECTION_STATE, &state);
        expected += c.called ? 1 : 0;
        EXPECT_EQ(eval("#states"), std::to_string(expected)) << c.url;
    }
    // SetUp() does not restore this, and a later test would find the game not inited.
    sGameInited = true;
}

// The actions of the apply_actions requests and the other paths, as the stand-in decoded them.
Texts seenAtServer(const std::vector<test::GameRequest>& requests) {
    // Gives one text for each request: the path, followed by its decoded actions. Other parameters
    // are left out, unlike in describeRequest().
    Texts out;
    for (const auto& request : requests) {
        std::string text = request.path;
        for (const auto& [key, value] : request.params)
            if (key == "action") text += " " + test::describeAction(value);
        out.push_back(text);
    }
    return out;
}

TEST_F(ProfileRequestsTest, DeveloperAndEditorActionsReachTheServer) {
    // Answers yes to every placement, so the editor can place the wall without a real map. Static,
    // because the editor is given its address.
    static const gameAPI::EditorMapQueries everythingFits = {nullptr, nullptr, nullptr,
                                                             [](const math::Vec2&, int) { return true; }};
    gameAPI::StarBaseEditor::setMapQueries(&everythingFits);
    pd::ProfileData editor = test::ProfileBuilder(pd::MODE_EDITOR)
                                 .building(1, gameAPI::Building::btHeadquarters)
                                 .building(5, gameAPI::Building::btWall)
                                 .build();
    *editor.add_star_base_presets()->add_builds() = records::buildPreset(1);
    // Starts at 3 so that the 40 in the expected action is seen to be the new total and not the
    // difference of 37.
    const pd::ProfileData developer = test::ProfileBuilder(pd::MODE_DEVELOPER).crystals(3).build();
    const struct {
        const char* name;
        pd::ProfileData profile;
        std::function<void(gameAPI::StarBase*)> act;
        Texts seen;
    } cases[] = {
        {"developer",
         developer,
         [](gameAPI::StarBase* base) {
             EXPECT_TRUE(base->dev_setCrystals(40));
             EXPECT_TRUE(base->dev_saveChanges());
         },
         {"/proto_gs_api/star_base/guest/enter",
          "/proto_gs_api/star_base/guest/apply_actions set_crystals(count=40)"}},
        {"editor",
         editor,
         [](gameAPI::StarBase* base) {
             // Leaves an unsent action behind. Publishing must not overtake it, so the expected
             // list has the position of object 5 before the publish request.
             base->editorBuild(false, 5);
             base->editorPublish();
         },
         {"/proto_gs_api/star_base/guest/enter",
          "/proto_gs_api/star_base/guest/apply_actions building_set_position(objUID=5,x=-2,y=-2)",
          "/proto_gs_api/star_base/editor/publish"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server().reset();
        server().queueAnswer(profileAnswer(c.profile));
        // Entered through the guest path, so the actions go to guest/apply_actions. Publishing has
        // a path of its own that does not follow the base path.
        ASSERT_TRUE(profile::requestGuestStarBase("p"));
        ASSERT_TRUE(pumpAnswered());
        ASSERT_NE(profile::getStarBase(), nullptr);
        c.act(profile::getStarBase());
        // Waits for as many requests as the row expects, the one that entered the base included.
        ASSERT_TRUE(pumpRequests(c.seen.size()));
        EXPECT_EQ(seenAtServer(baseRequests()), c.seen);
    }
    // Global state: the next user of the editor must not find the permissive queries.
    gameAPI::StarBaseEditor::setMapQueries(nullptr);
    takeAsserts();
}

} // namespace profile_requests_test
