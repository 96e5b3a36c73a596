#include "tools/standin/sample_server.h"

#include "native/network/gsprotocol/gsprotocol_info.h"
#include "proto/gs_protocol.pb.h"
#include "proto/user_actions.pb.h"
#include "tests/support/game_server.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace sample_server_test {
namespace {

// Names from a request become file names in the state folder only when they are plain.
TEST(StandinNames, OnlyPlainNamesAreTaken) {
    const struct {
        std::string name;
        bool taken;
    } cases[] = {
        {"profileServer", true},
        {"sample-0123abcd", true},
        {"a.b_c-D9", true},
        {std::string(64, 'k'), true},
        {std::string(65, 'k'), false},
        {"", false},
        {".", false},
        {"..", false},
        {"../state", false},
        {"values/x", false},
        {"/etc", false},
        {"two words", false},
        {"k\xc3\xa9y", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(standin::isSafeName(c.name), c.taken) << c.name;
}

// Without its answer files the stand-in does not start, and says which file is missing.
TEST(StandinStart, MissingAnswersAreNamed) {
    test::TempDir dir;
    standin::SampleServer server(dir.file("no-answers"), dir.file("state"));
    EXPECT_FALSE(server.start());
    EXPECT_NE(server.error().find("profile.pb"), std::string::npos) << server.error();
    dir.write("profile.pb", "not a profile");
    standin::SampleServer broken(dir.path(), dir.file("state"));
    EXPECT_FALSE(broken.start());
    EXPECT_NE(broken.error().find("not a complete profile"), std::string::npos) << broken.error();
    EXPECT_TRUE(broken.defineURL().empty());
}

// One action's wire form: its name and its arguments, each an int or a float by its value.
std::string action(const std::string& name, const std::vector<std::pair<std::string, double>>& args,
                   bool asInts = false, int number = -1) {
    game_logic::user_actions::StarBaseUserAction message;
    message.set_name(name);
    message.set_time(0);
    if (number >= 0) message.set_uid(uint32_t(number));
    for (const auto& [argName, value] : args) {
        auto* arg = message.add_args();
        arg->set_name(argName);
        if (asInts || argName == "buildingUID")
            arg->set_int_value(int32_t(value));
        else
            arg->set_float_value(float(value));
    }
    return message.SerializeAsString();
}

// The hits an attack's actions carry are read with their grab counts; the other values pass.
TEST(StandinHits, EachBuildingHitIsReadWithItsGrabCounts) {
    const std::string mine =
        action("building_hit",
               {{"buildingUID", 2}, {"damage", 150}, {"titan_grab_count", 50}, {"energy_grab_count", 0}});
    const std::string storage =
        action("building_hit",
               {{"buildingUID", 4}, {"damage", 37.5}, {"titan_grab_count", 0}, {"energy_grab_count", 7.25}});
    const std::string progress =
        action("attack_progress", {{"total_destroyed_persent", 33}, {"hq_destroyed", 0}}, true);
    const struct {
        const char* name;
        std::vector<std::pair<std::string, std::string>> params;
        std::vector<std::string> hits;
    } cases[] = {
        {"no actions", {}, {}},
        {"one hit",
         {{"action", mine}},
         {"building_hit buildingUID=2 damage=150.000000 titan_grab_count=50.000000 "
          "energy_grab_count=0.000000"}},
        {"hits in the order sent, other actions passed over",
         {{"action", storage}, {"action", progress}, {"action", mine}},
         {"building_hit buildingUID=4 damage=37.500000 titan_grab_count=0.000000 energy_grab_count=7.250000",
          "building_hit buildingUID=2 damage=150.000000 titan_grab_count=50.000000 "
          "energy_grab_count=0.000000"}},
        {"a hit under another key is no action", {{"key", mine}}, {}},
        {"bytes that are no action", {{"action", "\x0a\xff"}, {"action", std::string(1, '\0')}}, {}},
    };
    for (const auto& c : cases) {
        test::GameRequest request;
        request.path = "/proto_gs_api/star_base/attack/apply_actions";
        request.params = c.params;
        EXPECT_EQ(standin::buildingHits(request), c.hits) << c.name;
    }
}

// The stand-in program's server, served from the sample's answers with its state in a folder of
// its own, and requests sent to it as the program sends them: signed, over HTTPS.
class StandinServing : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(mServer.start()) << mServer.error(); }

    // The status of a request to path carrying the actions; -1 when none came back.
    int post(const std::string& path, const std::vector<std::string>& actions) {
        return post(mServer, path, actions);
    }
    static int post(const standin::SampleServer& server, const std::string& path,
                    const std::vector<std::string>& actions) {
        gs_protocol::Request envelope;
        test::fillClientInfo(*envelope.mutable_client_info());
        for (const std::string& bytes : actions) {
            gs_protocol::KeyValue* param = envelope.add_params();
            param->set_key("action");
            param->set_value(bytes);
        }
        envelope.set_signature(test::GameServer::expectedSignature(path, envelope.client_info(),
                                                                   GSProtocol::kDefaultSignatureSalt));
        const std::string base = server.serverURL(); // https://127.0.0.1:<port>/
        const int port = std::stoi(base.substr(base.rfind(':') + 1));
        httplib::SSLClient client("127.0.0.1", port);
        client.set_ca_cert_path(server.caFile());
        client.enable_server_certificate_verification(true);
        const httplib::Result result =
            client.Post(path, envelope.SerializeAsString(), "application/octet-stream");
        return result ? result->status : -1;
    }
    std::string logText(const char* name = "requests.log") const {
        return logText(mState.file("state"), name);
    }
    static std::string logText(const std::string& state, const char* name = "requests.log") {
        std::ifstream in(state + "/" + name, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // The energy the logged hits carried, added up.
    double loggedEnergy() const { return loggedEnergy(mState.file("state")); }
    static double loggedEnergy(const std::string& state) {
        std::istringstream lines(logText(state));
        double energy = 0.0;
        for (std::string line; std::getline(lines, line);)
            if (const size_t at = line.find("energy_grab_count="); at != std::string::npos)
                energy += std::stod(line.substr(at + 18));
        return energy;
    }

    test::TempDir mState;
    standin::SampleServer mServer{KIV_SAMPLE_ANSWERS, mState.file("state")};
};

constexpr const char* kAttackEnter = "/proto_gs_api/star_base/attack/enter";
constexpr const char* kAttackActions = "/proto_gs_api/star_base/attack/apply_actions";
constexpr const char* kOwnEnter = "/proto_gs_api/star_base/owner/enter";
constexpr const char* kOwnActions = "/proto_gs_api/star_base/owner/apply_actions";

std::string hit(int number, double energy) {
    return action(
        "building_hit",
        {{"buildingUID", 4}, {"damage", 10}, {"titan_grab_count", 0}, {"energy_grab_count", energy}}, false,
        number);
}

// A request sent again (its answer lost, a restart mid-attack) carries the action numbers it
// carried before: the stand-in applies each number once a session, and a new attack or a new
// entry of the own base numbers from the start again.
// The packs the stand-in serves: its start answer carries the "content" config naming each under
// this platform's packs with its folder, and a download record of each whose address serves it.
TEST_F(StandinServing, TheStartAnswerNamesTheServedPacksAndTheirFilesAreServed) {
    const std::string digest(32, 'a');
    mServer.servePacks({{"deep7", "a/b/c/d/e/f/g", "PK pack bytes", digest}});
    gs_protocol::Request envelope;
    test::fillClientInfo(*envelope.mutable_client_info());
    const std::string path = "/proto_gs_api/application/start";
    envelope.set_signature(
        test::GameServer::expectedSignature(path, envelope.client_info(), GSProtocol::kDefaultSignatureSalt));
    const std::string base = mServer.serverURL();
    httplib::SSLClient game("127.0.0.1", std::stoi(base.substr(base.rfind(':') + 1)));
    game.set_ca_cert_path(mServer.caFile());
    game.enable_server_certificate_verification(true);
    const httplib::Result answer = game.Post(path, envelope.SerializeAsString(), "application/octet-stream");
    ASSERT_TRUE(answer && answer->status == 200);
    gs_protocol::Response response;
    ASSERT_TRUE(response.ParseFromString(answer->body));
    const std::string info = response.data();
    // "content" as base64 of its XML document.
    const std::string config =
        "<key>content_win32</key><dict>\n<key>deep7</key><dict><key>dir</key><string>a/b/c/d/e/f/g</string>"
        "<key>require</key><true/></dict>\n</dict>";
    const size_t at = info.find("<key>content</key><data>");
    ASSERT_NE(at, std::string::npos) << info;
    const std::string encoded = info.substr(at + 24, info.find("</data>", at) - at - 24);
    std::string decoded;
    const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    uint32_t bits = 0;
    int count = 0;
    for (char c : encoded) {
        if (c == '=') break;
        bits = bits << 6 | uint32_t(digits.find(c));
        if ((count += 6) >= 8) decoded.push_back(char((bits >> (count -= 8)) & 0xff));
    }
    EXPECT_NE(decoded.find(config), std::string::npos) << decoded;
    const std::string url =
        mServer.defineURL().substr(0, mServer.defineURL().size() - 7) + "/files/deep7.zip";
    EXPECT_NE(
        info.find("<key>name</key><string>deep7</string><key>type</key><string>full</string><key>url</key>"
                  "<string>" +
                  url + "</string><key>size</key><integer>13</integer><key>state</key><string>" + digest),
        std::string::npos)
        << info;
    httplib::SSLClient files(
        "127.0.0.1", std::stoi(url.substr(url.rfind(':') + 1, url.find('/', 9) - url.rfind(':') - 1)));
    files.set_ca_cert_path(mServer.caFile());
    files.enable_server_certificate_verification(true);
    const httplib::Result pack = files.Get("/files/deep7.zip");
    ASSERT_TRUE(pack && pack->status == 200);
    EXPECT_EQ(pack->body, "PK pack bytes");
}

TEST_F(StandinServing, AnActionNumberIsAppliedOnce) {
    const struct {
        const char* name;
        std::vector<std::pair<const char*, std::vector<std::string>>> requests;
        double energy;
    } cases[] = {
        {"sent twice",
         {{kAttackEnter, {}},
          {kAttackActions, {hit(0, 10), hit(1, 20)}},
          {kAttackActions, {hit(0, 10), hit(1, 20)}}},
         30},
        {"sent again with the next",
         {{kAttackEnter, {}},
          {kAttackActions, {hit(0, 10), hit(1, 20)}},
          {kAttackActions, {hit(1, 20), hit(2, 3)}}},
         33},
        {"a new attack",
         {{kAttackEnter, {}},
          {kAttackActions, {hit(0, 10)}},
          {kAttackEnter, {}},
          {kAttackActions, {hit(0, 10)}}},
         20},
        {"the own base's numbers apart",
         {{kOwnEnter, {}},
          {kAttackEnter, {}},
          {kAttackActions, {hit(5, 1)}},
          {kOwnActions, {hit(5, 2)}},
          {kOwnActions, {hit(5, 2)}}},
         3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(mState.file("state/requests.log"));
        for (const auto& [path, actions] : c.requests)
            ASSERT_EQ(post(path, actions), 200) << path;
        EXPECT_DOUBLE_EQ(loggedEnergy(), c.energy) << logText();
    }
}

// A stand-in started again on the state of one that stopped mid-attack goes on with the action
// numbers that one applied: a request the program sends again after the restart counts once, a
// new session numbers from the start again, and a number whose line a stop cut off was not kept
// (nor does it join the next number kept).
TEST_F(StandinServing, AStandinStartedAgainMidAttackCountsAResentHitOnce) {
    using Requests = std::vector<std::pair<const char*, std::vector<std::string>>>;
    const struct {
        const char* name;
        Requests before; // served by the first stand-in
        const char* cutLine;
        Requests after; // by each one started again on its state
        int starts;
        double energy;
    } cases[] = {
        {"a hit sent again with the next",
         {{kAttackEnter, {}}, {kAttackActions, {hit(0, 10), hit(1, 20)}}},
         "",
         {{kAttackActions, {hit(1, 20), hit(2, 3)}}},
         1,
         33},
        {"the whole request sent again",
         {{kAttackEnter, {}}, {kAttackActions, {hit(0, 10), hit(1, 20)}}},
         "",
         {{kAttackActions, {hit(0, 10), hit(1, 20)}}},
         1,
         30},
        {"a new attack after the restart",
         {{kAttackEnter, {}}, {kAttackActions, {hit(0, 10)}}},
         "",
         {{kAttackEnter, {}}, {kAttackActions, {hit(0, 10)}}},
         1,
         20},
        {"the own base's numbers apart",
         {{kOwnEnter, {}}, {kOwnActions, {hit(5, 2)}}, {kAttackEnter, {}}},
         "",
         {{kAttackActions, {hit(5, 1)}}, {kOwnActions, {hit(5, 2)}}},
         1,
         3},
        {"two restarts",
         {{kAttackEnter, {}}, {kAttackActions, {hit(0, 10)}}},
         "",
         {{kAttackActions, {hit(0, 10), hit(1, 20)}}},
         2,
         30},
        {"a line cut off by a stop",
         {{kAttackEnter, {}}, {kAttackActions, {hit(0, 10)}}},
         "1",
         {{kAttackActions, {hit(0, 10), hit(1, 20)}}},
         2,
         30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const std::string state = dir.file("state");
        {
            standin::SampleServer first(KIV_SAMPLE_ANSWERS, state);
            ASSERT_TRUE(first.start()) << first.error();
            for (const auto& [path, actions] : c.before)
                ASSERT_EQ(post(first, path, actions), 200) << path;
        }
        if (*c.cutLine) std::ofstream(state + "/applied-attack", std::ios::app) << c.cutLine;
        for (int start = 0; start < c.starts; ++start) {
            standin::SampleServer again(KIV_SAMPLE_ANSWERS, state);
            ASSERT_TRUE(again.start()) << again.error();
            for (const auto& [path, actions] : c.after)
                ASSERT_EQ(post(again, path, actions), 200) << path;
        }
        EXPECT_DOUBLE_EQ(loggedEnergy(state), c.energy) << logText(state);
    }
}

// The request log starts again past its bound, the log before kept beside it: the two hold at
// most twice the bound and one request's lines, the newest lines in the current one.
TEST_F(StandinServing, TheRequestLogIsBounded) {
    std::vector<std::string> actions;
    for (int i = 0; i < 2000; ++i)
        actions.push_back(hit(i, 1));
    ASSERT_EQ(post(kAttackEnter, {}), 200);
    const std::string request = std::string(kAttackActions) + "\n";
    size_t entry = 0;
    for (int round = 0; round < 12; ++round) {
        for (std::string& bytes : actions) { // new numbers each time
            game_logic::user_actions::StarBaseUserAction message;
            ASSERT_TRUE(message.ParseFromString(bytes));
            message.set_uid(message.uid() + 2000);
            bytes = message.SerializeAsString();
        }
        const uintmax_t before = std::filesystem::exists(mState.file("state/requests.log"))
                                     ? std::filesystem::file_size(mState.file("state/requests.log"))
                                     : 0;
        ASSERT_EQ(post(kAttackActions, actions), 200);
        const uintmax_t after = std::filesystem::file_size(mState.file("state/requests.log"));
        if (after > before) entry = std::max<size_t>(entry, size_t(after - before));
    }
    ASSERT_GT(entry, 100000u) << "each request logs its hits";
    const uintmax_t current = std::filesystem::file_size(mState.file("state/requests.log"));
    ASSERT_TRUE(std::filesystem::exists(mState.file("state/requests.log.1")));
    const uintmax_t previous = std::filesystem::file_size(mState.file("state/requests.log.1"));
    EXPECT_LE(current, standin::kMaxRequestLogBytes + entry);
    EXPECT_LE(previous, standin::kMaxRequestLogBytes + entry);
    EXPECT_GT(previous, standin::kMaxRequestLogBytes);
    const std::string text = logText();
    EXPECT_EQ(text.rfind(request), text.size() - entry) << "the newest request is in the current log";
}

} // namespace
} // namespace sample_server_test
