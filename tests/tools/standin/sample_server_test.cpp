#include "tools/standin/sample_server.h"

#include "proto/user_actions.pb.h"

#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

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
                   bool asInts = false) {
    game_logic::user_actions::StarBaseUserAction message;
    message.set_name(name);
    message.set_time(0);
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

} // namespace
} // namespace sample_server_test
