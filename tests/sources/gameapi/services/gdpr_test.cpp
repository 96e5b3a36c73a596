/*
 * Drives the agreements service against a loopback game server: a profile naming agreement ids
 * starts a list download, the list is kept as one file per kind, and accepting sends the held ids
 * back. Requests are asynchronous, so a test starts one, pumps frames until the matching active
 * flag drops, then looks at the service, its files and the requests the server received. The
 * service's state is shared by the whole gdpr namespace, so the fixture brackets each test with
 * init and shutdown; a shutdown and init inside a test plays a restart.
 */
#include "sources/gameapi/services/gdpr.h"

#include "native/common/account_new.h"
#include "proto/news.pb.h"
#include "proto/profile_data.pb.h"
#include "tests/sources/gameapi/services/service_fixture.h"
#include "tests/support/log_capture.h"
#include "tests/support/lua_script_file.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace gdpr_test {

constexpr const char* kListPath = "/proto_gs_api/gdpr/get_gdpr_agreements";
constexpr const char* kAcceptPath = "/proto_gs_api/gdpr/accepted_gdpr_agreements";
constexpr const char* kEmailPath = "/proto_gs_api/gdpr/set_player_email";
constexpr const char* kPlayer = "player-1";

// A list of agreements: ids from 12 on, wire types 1 to 3 in turn.
std::string agreementList(int count, uint32_t finish) {
    game_logic::news::GdprList list;
    const char* texts[] = {"terms text", "privacy text", "opting text"};
    for (int i = 0; i < count; ++i) {
        auto* gdpr = list.add_gdprs();
        // For i = 4 this gives id 16, wire type 2 and the privacy text, so a list longer than
        // three holds several agreements of one kind.
        gdpr->set_gdpr_id(uint32_t(12 + i));
        gdpr->set_effective_timestamp(1000 + uint32_t(i));
        gdpr->set_agreement_type(game_logic::news::GdprAgreementType(1 + i % 3));
        gdpr->set_version("v" + std::to_string(i));
        gdpr->set_name("name " + std::to_string(i));
        gdpr->set_agreement_text(texts[i % 3]);
        auto* localized = gdpr->add_localized_names();
        localized->set_name("nom");
        localized->set_localisation("klingon"); // unknown: the default stays
    }
    // The stored files must carry this value, and the acceptance must send it back as
    // showed_datetime.
    list.set_showed_timestamp(777);
    list.set_accept_finish_timestamp(finish);
    return list.SerializeAsString();
}

class GdprTest : public test::ServiceFixture {
protected:
    void SetUp() override {
        ServiceFixture::SetUp();
        account_new::_setAuthenticatedID(kPlayer, false);
        gdpr::init();
    }
    void TearDown() override {
        // The service stops while the protocol that carries its requests still exists; the base
        // teardown shuts that down.
        gdpr::shutdown();
        ServiceFixture::TearDown();
    }
    game_logic::profile_data::ProfileData profile(std::vector<uint32_t> ids, const char* player = kPlayer) {
        game_logic::profile_data::ProfileData data = test::ProfileBuilder(test::pd::MODE_OWN).build();
        data.set_player_id(player);
        data.set_gdpr_required(true);
        // The deadline lies 1000 past the server's clock, as in the list that download() serves,
        // so the tests stay on the not-expired side.
        data.set_gdpr_finish_time(uint32_t(kServerNow + 1000));
        for (uint32_t id : ids)
            data.add_gdpr_agreement_versions(id);
        return data;
    }
    // Feeds a profile that needs agreements and serves the list; true once it is handled.
    bool download(int count = 3) {
        // The count is captured by value because the server keeps the handler after this function
        // returns and answers later downloads of the same test with it.
        gameServer().setHandler(kListPath, [count](const test::GameRequest&) {
            return test::GameAnswer::served(agreementList(count, uint32_t(kServerNow + 1000)));
        });
        gdpr::loadFromProfile(profile({12, 13, 14}));
        // The flag is checked before pumping: had the profile started no download, the pump would
        // find nothing active after one frame and report success.
        return gdpr::isRequestActive() && pumpUntil([] { return !gdpr::isRequestActive(); });
    }
    // A file that does not parse is recorded as a failure under its name, but the test goes on
    // with the agreement as it then stands.
    gdpr::Agreement fileOf(const char* name) {
        const std::string bytes = test::readText(documents(name));
        gdpr::Agreement agreement;
        EXPECT_TRUE(gdpr::agreementFromFile(bytes.data(), uint32_t(bytes.size()), &agreement)) << name;
        return agreement;
    }
};

// Download, files per kind, acceptance saved after the server completed it, and the next start.
TEST_F(GdprTest, AgreementsAreDownloadedAcceptedAndKeptInFiles) {
    ASSERT_TRUE(download());
    ASSERT_EQ(gdpr::getAgreements().size(), 3u);
    EXPECT_EQ(gdpr::getAgreementName(gdpr::PRIVACY_POLICY), std::string("name 1"));
    EXPECT_EQ(gdpr::getAgreementVersion(gdpr::OPTING_OUT), std::string("v2"));
    EXPECT_EQ(gdpr::getAgreementEffectiveTimestamp(gdpr::TERMS_OF_SERVICE), 1000);
    const struct {
        const char* file;
        int id;
        const char* text;
    } files[] = {{"terms_of_service", 12, "terms text"},
                 {"privacy_policy", 13, "privacy text"},
                 {"opting_out", 14, "opting text"}};
    for (const auto& f : files) {
        const gdpr::Agreement stored = fileOf(f.file);
        EXPECT_EQ(stored.id, f.id) << f.file;
        EXPECT_EQ(stored.texts[13], f.text) << f.file;
        // The only localised name served has an unknown language, so this slot must hold the
        // default name: id 13 gives 13 - 12 = 1, "name 1". Finding "nom" would mean the unknown
        // language was applied.
        EXPECT_EQ(stored.names[5], "name " + std::to_string(f.id - 12)) << f.file;
        EXPECT_EQ(stored.player_uid, kPlayer);
        EXPECT_EQ(stored.showed_timestamp, 777);
        EXPECT_EQ(stored.accept_timestamp, 0);
    }

    gdpr::accept();
    ASSERT_TRUE(gdpr::isAcceptActive());
    // The need ends as soon as the request is out, before any answer; a refusal brings it back.
    EXPECT_FALSE(gdpr::needAcceptAgreements());
    EXPECT_EQ(fileOf("privacy_policy").accept_timestamp, 0); // not before the server completed it
    ASSERT_TRUE(pumpUntil([] { return !gdpr::isAcceptActive(); }));
    const auto sent = requestsTo(kAcceptPath);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].param("gdpr_ids"), "12,13,14");
    EXPECT_EQ(sent[0].param("showed_datetime"), "777");
    // The flag travels as one raw zero byte. The string is built with a length because a plain
    // "\0" literal would convert to an empty string.
    EXPECT_EQ(sent[0].param("is_expired"), std::string(1, '\0'));
    for (const auto& f : files) {
        // The acceptance is stamped with the server time the fixture set, not with the machine's
        // clock.
        EXPECT_EQ(fileOf(f.file).accept_timestamp, int(kServerNow)) << f.file;
        EXPECT_TRUE(fileOf(f.file).player_see) << f.file;
    }

    // The next start reads them back.
    gdpr::shutdown();
    gdpr::init();
    ASSERT_EQ(gdpr::getAgreements().size(), 3u);
    EXPECT_EQ(gdpr::getAcceptTimestamp(), int(kServerNow));
    EXPECT_TRUE(gdpr::getAgreementSee(gdpr::PRIVACY_POLICY));
    EXPECT_FALSE(gdpr::needAcceptAgreements()); // no profile yet
}

// Every held id goes out, also beyond fifteen characters of text.
TEST_F(GdprTest, AcceptanceSendsEveryId) {
    // Six two-digit ids and five commas make 17 characters, where the usual three ids make 8. The
    // six also share three kinds, so ids must not be dropped for having the same kind.
    ASSERT_TRUE(download(6));
    gdpr::accept();
    ASSERT_TRUE(pumpUntil([] { return !gdpr::isAcceptActive(); }));
    ASSERT_EQ(requestsTo(kAcceptPath).size(), 1u);
    EXPECT_EQ(requestsTo(kAcceptPath)[0].param("gdpr_ids"), "12,13,14,15,16,17");
}

TEST_F(GdprTest, FailedAcceptanceIsNeededAgainAndNotSaved) {
    ASSERT_TRUE(download());
    // Set after the download, so the list still arrives and only the acceptance is refused.
    gameServer().setHandler(
        kAcceptPath, [](const test::GameRequest&) { return test::GameAnswer::refused(500, "E", "e"); });
    gdpr::accept();
    ASSERT_TRUE(pumpUntil([] { return !gdpr::isAcceptActive(); }));
    EXPECT_TRUE(gdpr::needAcceptAgreements());
    EXPECT_EQ(gdpr::getAcceptTimestamp(), 0);
    EXPECT_EQ(fileOf("terms_of_service").accept_timestamp, 0);
    EXPECT_FALSE(fileOf("terms_of_service").player_see);
}

TEST_F(GdprTest, DownloadOnlyWhenAnIdIsNotHeldForThisPlayer) {
    ASSERT_TRUE(download(2));
    const size_t before = requestsTo(kListPath).size();
    // The cases run in order on one service, each starting from what the last one left. Naming
    // some of the held ids is enough to avoid a download; another player, an id that is not held,
    // or an empty id list starts one.
    const struct {
        std::vector<uint32_t> ids;
        const char* player;
        bool download;
    } cases[] = {
        {{12, 13}, kPlayer, false}, {{13}, kPlayer, false}, {{12, 13}, "someone-else", true},
        {{12, 99}, kPlayer, true},  {{}, kPlayer, true},
    };
    // A running total: after the first download it goes 1, 1, 2, 3, 4 over the five cases.
    size_t expected = before;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.player);
        gdpr::loadFromProfile(profile(c.ids, c.player));
        if (c.download) ++expected;
        EXPECT_EQ(gdpr::isRequestActive(), c.download);
        // While the download is in flight nothing is offered.
        if (c.download) {
            EXPECT_FALSE(gdpr::hasAgreements());
            gdpr::accept();
            EXPECT_FALSE(gdpr::isAcceptActive());
        }
        ASSERT_TRUE(pumpUntil([] { return !gdpr::isRequestActive(); }));
        EXPECT_EQ(requestsTo(kListPath).size(), expected);
    }
}

TEST_F(GdprTest, EmailIsKeptOnlyWhenItsRequestWasMade) {
    EXPECT_TRUE(gdpr::setEmail("a@example.org"));
    // A second address is turned down at once while the first is travelling, so the server sees
    // one request.
    EXPECT_FALSE(gdpr::setEmail("b@example.org")); // one in flight
    ASSERT_TRUE(pumpUntil([] { return !gdpr::isEmailActive(); }));
    EXPECT_STREQ(gdpr::getEmail(), "a@example.org");
    EXPECT_FALSE(gdpr::setEmail("a@example.org")); // the stored one
    EXPECT_EQ(requestsTo(kEmailPath).size(), 1u);
    EXPECT_EQ(requestsTo(kEmailPath)[0].param("email"), "a@example.org");

    gameServer().setHandler(kEmailPath,
                            [](const test::GameRequest&) { return test::GameAnswer::refused(1, "E", ""); });
    EXPECT_TRUE(gdpr::setEmail("c@example.org"));
    ASSERT_TRUE(pumpUntil([] { return !gdpr::isEmailActive(); }));
    EXPECT_EQ(gdpr::getEmail(), nullptr); // failed: the same address can be sent again

    // Without a queue no request is made and nothing is kept.
    GSProtocol::Queue* queue = GSProtocol::getDefaultQueue();
    GSProtocol::removeQueue(queue);
    // The removed queue goes away in this update, so the next address finds none to travel on.
    GSProtocol::update(0.0f);
    EXPECT_FALSE(gdpr::setEmail("d@example.org"));
    EXPECT_EQ(gdpr::getEmail(), nullptr);
    // The request that could not be made raises this assert, and comparing the whole list shows
    // that no other is waiting.
    EXPECT_EQ(takeAsserts(), std::vector<std::string>{"gEmailHandle != 0"});
}

// Files of an unknown kind, or not plists at all, are skipped at start.
TEST_F(GdprTest, DamagedFilesAreSkipped) {
    test::LogCapture log;
    gdpr::Agreement odd;
    // This file is a well-formed agreement under a valid file name; only the kind stored inside it
    // is unknown.
    odd.type = 7;
    odd.id = 5;
    const std::vector<uint8_t> bytes = gdpr::agreementToFile(odd);
    mDirs.write("documents/terms_of_service", std::string(bytes.begin(), bytes.end()));
    mDirs.write("documents/privacy_policy", "not a plist");
    gdpr::Agreement good;
    good.type = gdpr::OPTING_OUT;
    good.id = 9;
    const std::vector<uint8_t> goodBytes = gdpr::agreementToFile(good);
    mDirs.write("documents/opting_out", std::string(goodBytes.begin(), goodBytes.end()));
    // The files were written after SetUp had started the service, so it has to start again to read
    // them.
    gdpr::shutdown();
    gdpr::init();
    ASSERT_EQ(gdpr::getAgreements().size(), 1u);
    EXPECT_EQ(gdpr::getAgreements()[0].id, 9);
    EXPECT_TRUE(log.contains("Agreement file 'terms_of_service' is skipped"));
}

TEST_F(GdprTest, ScriptsSeeTheAgreements) {
    ASSERT_TRUE(download());
    const std::string script = test::luaScriptFile("tests/sources/gameapi/services/lua/gdpr.lua");
    ASSERT_FALSE(script.empty());
    ASSERT_TRUE(run(script)) << mLastError;
    EXPECT_TRUE(fileOf("opting_out").player_see); // saved by setAgreementSee
    // Clears the asserts left by the script without checking them.
    takeAsserts();
}

// The view is reported as a star-base action while acceptance is needed.
TEST_F(GdprTest, ViewIsReportedWhileAcceptanceIsNeeded) {
    ownBase();
    gdpr::agreementsView();
    // With no agreements downloaded there is nothing to accept, so viewing them reports no action.
    EXPECT_EQ(actions(), "");
    ASSERT_TRUE(download());
    gdpr::agreementsView();
    EXPECT_EQ(actions(), "agreements_view(is_expired=false)");
}

} // namespace gdpr_test
