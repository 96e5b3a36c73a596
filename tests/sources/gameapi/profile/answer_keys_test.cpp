// Records an answer names twice are told apart: one answer per mode with two entries of one key on
// every repeated path whose records carry a key, loaded through the program's own handler, its
// base ticked past every timer in it, and every reader scripts reach called on what it made. The
// sanitizer build turns a record that names a freed one into a failure here.
#include "native/core/object_handles.h"
#include "native/network/gsprotocol/gsprotocol.h"
#include "proto/profile_data.pb.h"
#include "sources/gameapi/logic/buildings/building_lua.h"
#include "sources/gameapi/logic/decoration/decoration_lua.h"
#include "sources/gameapi/logic/garbage/garbage_lua.h"
#include "sources/gameapi/logic/heroes/hero_lua.h"
#include "sources/gameapi/logic/heroes/heroes.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/profile/profile.h"
#include "sources/gameapi/profile/profile_internal.h"
#include "tests/sources/gameapi/logic/heroes/heroes_config.h"
#include "tests/sources/gameapi/profile/profile_not_kept.h"
#include "tests/sources/gameapi/profile/star_base_answer.h"
#include "tests/sources/script/script_api_manifest.h"
#include "tests/support/answer_fields.h"
#include "tests/support/answer_keys.h"
#include "tests/support/assert_capture.h"
#include "tests/support/log_capture.h"
#include "tests/support/star_base_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace answer_keys_test {

namespace pd = game_logic::profile_data;

class AnswerKeysTest : public test::StarBaseFixture {
protected:
    void SetUp() override {
        StarBaseFixture::SetUp();
        test::fillHeroesConfig(install(config::getIndexByName("heroes")));
    }
    void TearDown() override {
        if (gameAPI::profile::getStarBase()) gameAPI::profile::releaseStarBase();
        StarBaseFixture::TearDown();
    }

    // The sample's answer with its gates open, and a timer on every hero clone: each is in
    // repair until a minute from now, so its twin's repair runs too.
    static std::string sampleAnswer(const char* name) {
        pd::ProfileData answer = test::sampleProfile(name);
        test::openGates(&answer, kServerNow);
        for (pd::StarBase* base : {answer.mutable_star_base(), answer.mutable_space_star_base()})
            for (auto& build : *base->mutable_builds())
                for (auto& hero : *build.mutable_heroes())
                    for (auto& clone : *hero.mutable_clones()) {
                        clone.set_repair_start_time(uint32_t(kServerNow - 60));
                        clone.set_repair_finish_time(uint32_t(kServerNow + 60));
                    }
        return answer.SerializeAsString();
    }

    // The answer through the program's handler, as the answer to the star-base request in
    // flight; its base stays the profile's current one.
    static gameAPI::StarBase* load(const std::string& bytes) {
        test::deliverStarBaseAnswer(bytes);
        return gameAPI::profile::getStarBase();
    }

    // The records of the base scripts hold as objects, in one array on the stack.
    static void pushRecords(lua_State* L, gameAPI::StarBase* base) {
        lua_newtable(L);
        int n = 0;
        const auto keep = [&](auto* object) {
            if (!object) return;
            luaKiv::toLua(L, object);
            lua_rawseti(L, -2, ++n);
        };
        for (int type = 0; type < gameAPI::Building::numBuildingTypes; ++type)
            if (const auto* list = base->getBuildings(type))
                for (gameAPI::Building* building : *list)
                    keep(building);
        for (int i = 0; i < base->getDecorationsCount(); ++i)
            keep(base->getDecoration(i));
        for (int i = 0; i < base->getGarbageCount(); ++i)
            keep(base->getGarbageByIndex(i));
        gameAPI::HeroesInventory* heroes = base->getHeroesInventory();
        for (int i = 0; i < heroes->getHeroesCount(); ++i)
            keep(heroes->getHeroByID(i));
    }

    // The readers of the script interface (its manifest): the rows that take at most two indices.
    static std::vector<test::ReaderRow> readers() {
        const test::ScriptApiManifest manifest = test::loadScriptApiManifest();
        std::vector<test::ReaderRow> rows;
        for (const auto& [name, classRows] : manifest.classes)
            for (const test::ManifestRow& row : classRows)
                if (test::isIndexReader(row.name, row.args, row.result))
                    rows.push_back({name, row.name, row.args, row.classLevel});
        return rows;
    }

    void check(const char* sample, const std::vector<std::string>& mustDouble) {
        test::AnswerFields fields(KIV_ANSWER_FIELDS);
        test::setProfileMakers(&fields, install(config::getIndexByName("quests")), 8);
        const test::AnswerKeys keys(KIV_ANSWER_FIELDS);
        std::vector<std::string> doubled;
        const std::string bytes = test::doubleEveryKeyedPath(
            fields, keys, "game_logic.profile_data.ProfileData", sampleAnswer(sample), &doubled);
        for (const std::string& path : mustDouble)
            EXPECT_NE(std::find(doubled.begin(), doubled.end(), path), doubled.end()) << path;
        test::AssertCapture reports;
        const test::LogCapture log;
        gameAPI::StarBase* base = load(bytes);
        ASSERT_NE(base, nullptr) << log.text();
        // One tick past every timer the answer holds (server times reach 2^32 s).
        advanceSeconds(4294967296.0);
        base->update(0.0f);
        lua_State* L = luaKiv::getLuaState();
        pushRecords(L, base);
        const int calls = test::sweepScriptReaders(L, readers(), -1, 8, 2);
        lua_pop(L, 1);
        EXPECT_GT(calls, 1000);
        for (const test::RaisedAssert& raised : reports.raised())
            EXPECT_FALSE(raised.fatal) << raised.expression;
        if (std::getenv("KIV_ANSWER_VERBOSE")) {
            printf("%s: %zu keyed paths doubled, %d reader calls\n", sample, doubled.size(), calls);
            for (const std::string& path : doubled)
                printf("  %s\n", path.c_str());
        }
    }
};

TEST_F(AnswerKeysTest, TheOwnBaseAnswerTellsTwinRecordsApart) {
    check("profile.pb",
          {"star_base.builds", "star_base.builds.heroes.clones", "star_base.decorations",
           "star_base.garbages", "quests", "player_rewards", "star_base.player_modules.modules"});
}

TEST_F(AnswerKeysTest, TheAttackAnswerTellsTwinRecordsApart) {
    check("target.pb", {"star_base.builds", "attack_mode_data.heroes.clones"});
}

} // namespace answer_keys_test
