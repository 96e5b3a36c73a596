// Every repeated field of every answer loaded here, filled with many copies of an entry, keeps
// the load bounded: what the load keeps does not grow between n and 2n copies, and its processor
// time stays under a second. The fields come from protoc's descriptors (the table
// tools/answer_fields writes at build time), so a field added to an answer is covered at once.
#include "native/common/config.h"
#include "native/core/plist/plist.h"
#include "native/network/gsprotocol/gsprotocol.h"
#include "native/network/protocol/answer_door.h"
#include "proto/profile_data.pb.h"
#include "proto/pvp_match.pb.h"
#include "proto/quests.pb.h"
#include "proto/unlocks.pb.h"
#include "proto/decorations.pb.h"
#include "sources/gameapi/logic/achievements/achievements.h"
#include "sources/gameapi/logic/artifact/artifact_list.h"
#include "sources/gameapi/logic/attack/attack_info.h"
#include "sources/gameapi/logic/duel/duel_info.h"
#include "sources/gameapi/logic/heroes/hero.h"
#include "sources/gameapi/logic/heroes/heroes_inventory.h"
#include "sources/gameapi/logic/matchlogs/match_log_list.h"
#include "sources/gameapi/logic/modules/inventory.h"
#include "sources/gameapi/logic/modules/locked_box.h"
#include "sources/gameapi/logic/playerrewards/player_rewards.h"
#include "sources/gameapi/logic/processes/production_process.h"
#include "sources/gameapi/logic/ratings/ratings.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/logic/starbaseeditor/starbaseeditor.h"
#include "sources/gameapi/logic/tutorial/tutorial.h"
#include "sources/gameapi/profile/profile_internal.h"
#include "tests/sources/gameapi/profile/profile_not_kept.h"
#include "tests/sources/gameapi/profile/star_base_answer.h"
#include "sources/gameapi/protocol/rules/missions_rules.h"
#include "sources/gameapi/protocol/rules/profile_data_rules.h"
#include "sources/gameapi/protocol/rules/rewards_rules.h"
#include "tests/sources/gameapi/logic/heroes/heroes_config.h"
#include "tests/sources/gameapi/logic/modules/modules_fixture.h"
#include "tests/support/answer_fields.h"
#include "tests/support/answer_loads.h"
#include "tests/support/log_capture.h"
#include "tests/support/star_base_support.h"
#include "tests/support/thread_clock.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>

namespace answer_loads_test {

namespace pd = game_logic::profile_data;

using Load = test::AnswerLoad;

// The attack finish's match.
const test::NotKept kMatchNotKept = {
    {"attacker_player_info.values_22", "not read by the program"},
    {"defenser_player_info.values_22", "not read by the program"},
    {"spawned_units", "the first MatchLog::kMaxGroups groups are kept, in a fixed count, one report"},
    {"saved_units", "the first MatchLog::kMaxGroups groups are kept, in a fixed count, one report"},
    {"rewards_modules.modules", "the match keeps its first MatchLog::kMaxRewardModules modules, one report"},
};

// Loads whole base answers through the program. The samples are recorded profiles with their gates
// opened; checkEveryRepeatedField inflates one field of a sample at a time and hands the bytes to
// the given loader. The heroes' config is in place before any base is made, so the hero records in
// an answer have a config to load against.
class AnswerLoadsTest : public test::StarBaseFixture {
protected:
    void SetUp() override {
        StarBaseFixture::SetUp();
        test::fillHeroesConfig(install(config::getIndexByName("heroes")));
    }
    // The sample's answer (test::sampleProfile) with its lists' gates open (test::openGates).
    std::string sampleAnswer(const char* name) {
        pd::ProfileData answer = test::sampleProfile(name);
        // The gates are opened relative to the tests' server time, so the lists behind them are
        // loaded instead of being skipped. A skipped list would keep nothing and would pass the
        // check for the wrong reason.
        test::openGates(&answer, kServerNow);
        return answer.SerializeAsString();
    }
    void checkEveryRepeatedField(const std::string& type, const std::string& sample,
                                 const test::NotKept& notKept,
                                 const std::function<Load(const std::string&)>& loadAnswer) {
        test::AnswerFields fields(KIV_ANSWER_FIELDS);
        // The quests' config is given twice as many quests as the door lets through. With a door
        // cap of 100 there would be 200 known quests, so an inflated list reaches the cap with
        // quests the config knows.
        test::setProfileMakers(&fields, install(config::getIndexByName("quests")),
                               int(answer_door::capOf("game_logic.profile_data.ProfileData", "quests") * 2));
        // Guards against a table of fields that came out short: with only a few paths the check
        // below would pass while covering almost nothing.
        EXPECT_GT(fields.repeatedPaths(type).size(), 100u);
        // The qualifier is needed, because this method has the same name and hides the free
        // function it calls.
        test::checkEveryRepeatedField(fields, type, sample, notKept, loadAnswer, [this] { takeAsserts(); });
    }
};

TEST_F(AnswerLoadsTest, EveryRepeatedFieldOfTheOwnBaseAnswerKeepsTheLoadBounded) {
    // The exceptions depend on the mode, since a field that one mode loads may be left unread by
    // the other.
    checkEveryRepeatedField("game_logic.profile_data.ProfileData", sampleAnswer("profile.pb"),
                            test::modeNotKept(pd::MODE_OWN), &test::loadStarBaseAnswer);
}

TEST_F(AnswerLoadsTest, EveryRepeatedFieldOfTheAttackAnswerKeepsTheLoadBounded) {
    // The loader is the one used for the own base; only the sample and the exceptions differ.
    checkEveryRepeatedField("game_logic.profile_data.ProfileData", sampleAnswer("target.pb"),
                            test::modeNotKept(pd::MODE_ATTACK), &test::loadStarBaseAnswer);
}

// The attack finish's match, through the attack's own finish handler on the sample's attack.
TEST_F(AnswerLoadsTest, EveryRepeatedFieldOfTheAttackFinishMatchKeepsTheLoadBounded) {
    pd::ProfileData target;
    ASSERT_TRUE(target.ParseFromString(sampleAnswer("target.pb")));
    // One attack serves every load below. It belongs to the base made here, and the lambda uses it
    // through a plain pointer.
    gameAPI::AttackInfo* attack = make(target, false)->getAttackInfo();
    test::AnswerFields fields(KIV_ANSWER_FIELDS);
    test::setProfileMakers(&fields, install(config::getIndexByName("quests")), 0);
    const std::string type = "game_logic.pvp_match.PVPMatch";
    // The number of paths must be above 10, so a match type that lost its fields in the table
    // cannot pass unnoticed.
    EXPECT_GT(test::checkEveryRepeatedField(
                  fields, type, fields.made(type), kMatchNotKept,
                  [&](const std::string& bytes) {
                      game_logic::pvp_match::PVPMatch match;
                      // The match is parsed while the arguments are evaluated, before the
                      // measurement begins, and lives until the lambda returns. Its heap is there
                      // both before and after the load and does not count as kept.
                      return test::measureAnswerLoad(match.ParseFromString(bytes), [&] {
                          // The previous load left the attack finished, so it is put back into the
                          // finishing state before each answer; the finish handler is meant to run
                          // from there.
                          ASSERT_TRUE(attack->setStatus(gameAPI::AttackInfo::sFinishing));
                          GSProtocol::Response response(nullptr, nullptr, "/finish", 0, nullptr);
                          // The response points into bytes without copying them. That holds
                          // because onEvent is called directly and bytes outlives the call.
                          response.data = bytes.data();
                          response.dataSize = uint32_t(bytes.size());
                          attack->onEvent(gameAPI::AttackInfo::kEventAttackFinished, &response);
                          // Shows that the handler went all the way through. Had it turned the
                          // match away early, almost nothing would be kept and the load would look
                          // bounded.
                          ASSERT_EQ(attack->getStatus(), gameAPI::AttackInfo::sFinished);
                      });
                  },
                  [this] { takeAsserts(); }),
              10u);
}

// A list the answer fills one above its cap keeps the answer's first entries up to the cap, and
// one log line tells of the rest.
TEST_F(AnswerLoadsTest, AListOneAboveItsCapKeepsTheFirstEntries) {
    namespace gm = game_logic::modules;
    using gameAPI::StarBase;
    // Each row fills one list and reads it back. add writes the entry numbered i, counting from 0,
    // and id gives that number back as text, so a single comparison below serves all rows whatever
    // identifies an entry.
    const struct Case {
        const char* name;
        int cap;
        std::function<void(pd::ProfileData*, int)> add; // the entry numbered i
        std::function<int(StarBase*)> kept;
        std::function<std::string(StarBase*, int)> id; // of the kept entry at a position
        const char* logLine;
    } cases[] = {
        {"locked boxes", gameAPI::Inventory::kMaxLockedBoxes,
         [](pd::ProfileData* answer, int i) {
             gm::LockedBox* box = answer->mutable_star_base()->mutable_player_modules()->add_locked_boxes();
             // Box ids start at 1, so entry 0 is box 1 and id takes the 1 off again: a UID of 1
             // reads back as "0". The artifacts do the same.
             box->set_box_id(uint32_t(i + 1));
             box->set_tier(gm::TIER_TYPE_SIMPLE);
         },
         [](StarBase* base) { return base->getInventory()->getNumLockedBoxes(); },
         [](StarBase* base, int at) {
             return std::to_string(base->getInventory()->getLockedBox(unsigned(at))->getUID() - 1);
         },
         "locked boxes: 1 further"},
        {"artifacts", gameAPI::ArtifactList::kMaxArtifacts,
         [](pd::ProfileData* answer, int i) {
             gm::Artifact* artifact = answer->mutable_star_base()->mutable_player_modules()->add_artifacts();
             artifact->set_id(uint32_t(i + 1));
             artifact->set_level(1);
         },
         [](StarBase* base) { return base->getArtifactList()->getArtifactsCount(); },
         [](StarBase* base, int at) {
             return std::to_string(base->getArtifactList()->getArtifactByIndex(at)->getUID() - 1);
         },
         "artifacts: 1 further"},
        {"tutorial themes", gameAPI::Tutorial::kMaxThemes,
         [](pd::ProfileData* answer, int i) {
             auto* theme = answer->mutable_tutorial_data()->add_infos();
             // The theme's name is the entry's number itself, so id returns it as it is.
             theme->set_name(std::to_string(i));
             theme->set_start_time(1);
             theme->set_update_time(1);
             theme->set_complete_steps(1);
             theme->set_is_complete(true);
         },
         [](StarBase* base) { return base->getTutorial()->getNumThemes(); },
         [](StarBase* base, int at) { return std::string(base->getTutorial()->getThemeName(at)); },
         "themes, 1 further"},
        {"achievements", gameAPI::Achievements::kMaxAchievements,
         [](pd::ProfileData* answer, int i) {
             auto* achievement = answer->add_achievements();
             // The name has to match one of those the loop below adds to the achievements' config,
             // which uses the same numbers.
             achievement->set_name(std::to_string(i));
             achievement->set_num_stars(0);
             achievement->set_progress(0);
         },
         [](StarBase* base) { return base->getAchievements()->getNum(); },
         [](StarBase* base, int at) { return std::string(base->getAchievements()->getName(at)); },
         "achievements kept, 1 further"},
        {"new rewards", gameAPI::PlayerRewards::kMaxNewRewards,
         [](pd::ProfileData* answer, int i) { answer->add_player_rewards()->set_id(uint32_t(i)); },
         [](StarBase* base) { return base->getPlayerRewards()->getCount(gameAPI::PlayerRewards::NEW); },
         [](StarBase* base, int at) {
             // Reward ids start at 0 here and are compared without an offset.
             return std::to_string(
                 base->getPlayerRewards()->getRewardByIndex(gameAPI::PlayerRewards::NEW, at)->mId);
         },
         "new rewards kept, 1 further"},
    };
    pd::ProfileData sample;
    ASSERT_TRUE(sample.ParseFromString(sampleAnswer("profile.pb")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a copy of the sample, so what one case adds never reaches the
        // next.
        pd::ProfileData answer = sample;
        // All five lists are emptied, whichever one the case fills. Entries left over from the
        // sample would take places at the front: with 3 boxes already there, position 0 would not
        // hold entry 0 and more than one entry would be refused.
        answer.mutable_star_base()->mutable_player_modules()->clear_locked_boxes();
        answer.mutable_star_base()->mutable_player_modules()->clear_artifacts();
        answer.mutable_tutorial_data()->clear_infos();
        answer.clear_achievements();
        answer.clear_player_rewards();
        // Every achievement the answer names is one the config knows.
        plist::Elem achievements = install(config::getIndexByName("achievements"));
        // The bound is inclusive and so gives one entry more than the cap. With a cap of 50 the
        // entries are 0 to 50, of which 0 to 49 are kept and entry 50 is the one further.
        for (int i = 0; i <= c.cap; ++i) {
            c.add(&answer, i);
            achievements.addArray(std::to_string(i).c_str());
        }
        // Starts after the answer is built and before the base is made, so it holds the lines of
        // this load only.
        const test::LogCapture log;
        StarBase* base = make(answer, false);
        // Refusing an entry may raise a report. They are taken off here without being compared,
        // since this test is about the entries and the log line.
        takeAsserts();
        // Stops the test on a wrong count, because the lookups below need an entry at position cap
        // - 1.
        ASSERT_EQ(c.kept(base), c.cap);
        // The two ends together show which entries were kept. With a cap of 50, position 0 must be
        // "0" and position 49 must be "49"; if the newest were kept instead, position 0 would be
        // "1".
        EXPECT_EQ(c.id(base, 0), "0");
        EXPECT_EQ(c.id(base, c.cap - 1), std::to_string(c.cap - 1));
        EXPECT_EQ(log.countOf(c.logLine), 1u) << log.text();
    }
}

// The editor's groups of buildings refuse what passes their capacity with one report and one
// line for the load, not one report per building.
TEST_F(AnswerLoadsTest, TheEditorRefusesBuildingsPastTheirGroupOnce) {
    pd::ProfileData sample;
    ASSERT_TRUE(sample.ParseFromString(sampleAnswer("profile.pb")));
    // The first building is the pattern for all the added ones, so there has to be one.
    ASSERT_GT(sample.star_base().builds_size(), 0);
    gameAPI::StarBase* base = make(sample, false);
    // Clears what loading the base reported, so the comparison at the end sees the editor's
    // reports alone.
    takeAsserts();
    pd::StarBase records = sample.star_base();
    // Copies of one building all go for the same group, and twice the capacity overfills it
    // whatever the sample already holds: with a capacity of 100, at least 100 of the 200 copies
    // are refused.
    for (uint32_t i = 0; i < 2 * gameAPI::StarBaseEditor::kCapacity; ++i) {
        game_logic::builds::Build* build = records.add_builds();
        *build = sample.star_base().builds(0);
        // Each copy gets an identity of its own, so they are 2 * kCapacity separate buildings and
        // not one building repeated.
        build->set_uid(100000 + i);
    }
    gameAPI::StarBaseEditor editor(base);
    const test::LogCapture log;
    editor.init(records, nullptr);
    // Compares the whole list of reports, so a second report of the same refusal would fail, just
    // as a different one would.
    EXPECT_EQ(takeAsserts(), std::vector<std::string>{"list.canAdd()"});
    EXPECT_EQ(log.countOf("records past their group's"), 1u) << log.text();
}

// The entries an answer is inflated with are distinct: by their identity fields, by value for a
// list of numbers or strings, and as the path's maker gives them.
TEST(AnswerFieldsTest, InflatedEntriesAreDistinct) {
    test::AnswerFields fields(KIV_ANSWER_FIELDS);
    const std::string type = "game_logic.profile_data.ProfileData";
    // Gives each decoration its own uid and its own cell in rows of 84: entry 100 is at x 16, y 1.
    // The 300 entries made below reach y 3.
    fields.setMaker("star_base.decorations", [](int i) {
        game_logic::decorations::Decoration decoration;
        decoration.set_uid(uint32_t(7000 + i));
        decoration.mutable_position()->set_x(i % 84);
        decoration.mutable_position()->set_y(i / 84);
        decoration.set_type(game_logic::decorations::DecorationType(2));
        return decoration.SerializeAsString();
    });
    const struct Case {
        const char* path;
        // Returning a set makes equal entries fall together, so its size is the number of distinct
        // entries and not the length of the list.
        std::function<std::set<std::string>(const pd::ProfileData&)> keys; // one per distinct entry
    } cases[] = {
        {"star_base.builds",
         [](const pd::ProfileData& a) {
             std::set<std::string> keys;
             for (const auto& build : a.star_base().builds())
                 keys.insert(std::to_string(build.uid()));
             return keys;
         }},
        {"star_base.purchased_surfaces",
         [](const pd::ProfileData& a) {
             std::set<std::string> keys;
             for (uint32_t surface : a.star_base().purchased_surfaces())
                 keys.insert(std::to_string(surface));
             return keys;
         }},
        {"quests",
         [](const pd::ProfileData& a) {
             std::set<std::string> keys;
             for (const auto& quest : a.quests())
                 keys.insert(quest.name());
             return keys;
         }},
        {"star_base.decorations",
         [](const pd::ProfileData& a) {
             std::set<std::string> keys;
             // Counts only decorations of the type the maker gives, so the check fails if the path
             // was inflated without asking its maker.
             for (const auto& decoration : a.star_base().decorations())
                 if (decoration.type() == 2) keys.insert(std::to_string(decoration.uid()));
             return keys;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const test::FieldPath* path = nullptr;
        // Kept in a variable for the whole case, because path points into this vector.
        const std::vector<test::FieldPath> paths = fields.repeatedPaths(type);
        for (const test::FieldPath& candidate : paths)
            if (candidate.name() == c.path) path = &candidate;
        // A path missing from the table, for instance after a field was renamed, stops the test
        // here instead of being followed as a null pointer.
        ASSERT_NE(path, nullptr);
        pd::ProfileData answer;
        // A partial parse accepts a message whose required fields are not all set and fails only
        // on malformed bytes, which is enough to read one list back.
        ASSERT_TRUE(answer.ParsePartialFromString(fields.inflate(fields.made(type), *path, 300)));
        // One less than the 300 copies, which leaves room for a single entry that coincides with
        // another.
        EXPECT_GE(c.keys(answer).size(), 299u);
    }
}

// The answer door never cuts a list below what its load keeps: each cap a load applies to a
// repeated answer field is at most the door's cap of that field, so the door only ever drops
// entries the load would not keep either.
TEST(AnswerDoorCapsTest, NoCapIsBelowWhatItsLoadKeeps) {
    using namespace gameAPI;
    // One row for each load cap that answers to a door cap. kept is taken from the loading code's
    // own constant, so raising it there without raising the door's cap fails here.
    const struct Row {
        const char* type;
        const char* field;
        int kept; // the load's own cap
    } rows[] = {
        {"game_logic.profile_data.StarBase", "builds", StarBase::kMaxBuildings},
        {"game_logic.profile_data.StarBase", "garbages", StarBase::kMaxGarbages},
        {"game_logic.profile_data.StarBase", "decorations", StarBase::kMaxDecorations},
        {"game_logic.builds.Build", "production_unit_tasks", ProductionProcess::kMaxQueuedItems},
        {"game_logic.profile_data.AttackModeData", "units", AttackInfo::kMaxArmyUnits},
        {"game_logic.profile_data.AttackModeData", "technologies", AttackInfo::kMaxArmyTechUses},
        {"game_logic.profile_data.AttackModeData", "star_ports", AttackInfo::kMaxStarPorts},
        {"game_logic.modules.PlayerModules", "locked_boxes", Inventory::kMaxLockedBoxes},
        {"game_logic.modules.PlayerModules", "artifacts", ArtifactList::kMaxArtifacts},
        {"game_logic.tutorial.Tutorial", "infos", Tutorial::kMaxThemes},
        {"game_logic.profile_data.ProfileData", "achievements", Achievements::kMaxAchievements},
        {"game_logic.profile_data.ProfileData", "player_rewards", PlayerRewards::kMaxNewRewards},
        {"game_logic.profile_data.ProfileData", "event_rewards", rewards::kMaxEventRewards},
        {"game_logic.profile_data.ProfileData", "event_missions", missions::kMaxEventMissions},
        {"game_logic.profile_data.ProfileData", "event_mission_notifications",
         missions::kMaxEventMissionNotifications},
        {"game_logic.profile_data.ProfileData", "company_missions", profile::kMaxCompanyMissions},
        {"game_logic.profile_data.ProfileData", "debug_units_attack_groups", profile::kMaxDevAttackGroups},
        {"game_logic.profile_data.ProfileData", "drones", profile::kMaxAdditionalDrones},
        {"game_logic.profile_data.ProfileData", "ignored_chat_players", profile::kMaxIgnoredChatPlayers},
        {"game_logic.rewards.PlayerReward", "items", rewards::kMaxLoadedItems},
        {"game_logic.ratings.PlayersRatingsResponse", "players", ratings::kMaxRatingEntries},
        {"game_logic.ratings.CorporationRatingResponse", "corporations", ratings::kMaxRatingEntries},
        {"game_logic.pvp_match.PVPMatchLog", "matches", MatchLogList::kMaxLogs},
        {"game_logic.pvp_duel.DuelHistory", "duels", DuelInfo::kMaxHistory},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.type) + "." + row.field);
        const uint32_t cap = answer_door::capOf(row.type, row.field);
        // Zero is ruled out first, so a row naming a field without a cap at the door fails for
        // that reason and not in the comparison below.
        ASSERT_GT(cap, 0u);
        // Equal caps are fine: the door then cuts exactly where the load would stop.
        EXPECT_GE(cap, uint32_t(row.kept));
        // The door also has a limit for a field summed over the whole answer. A list within its
        // own cap could still be cut by that sum, so the sum has to leave room for at least one
        // full list.
        EXPECT_GE(answer_door::answerCapOf(row.type, row.field), uint32_t(row.kept));
    }
    // What the loads keep over the whole answer: the heroes' clones, up to their cap per type
    // over every record; the own base's and the space base's records.
    const int heroesKept = Hero::numTypes * HeroesInventory::kMaxLoadedHeroesPerType;
    // One answer can carry two bases, so the lists of a base count twice here: if a base kept 300
    // buildings, the door would have to let 600 through.
    const Row answerRows[] = {
        {"game_logic.heroes.Hero", "clones", heroesKept},
        {"game_logic.builds.Build", "heroes", heroesKept},
        {"game_logic.profile_data.StarBase", "builds", 2 * StarBase::kMaxBuildings},
        {"game_logic.profile_data.StarBase", "garbages", 2 * StarBase::kMaxGarbages},
        {"game_logic.profile_data.StarBase", "decorations", 2 * StarBase::kMaxDecorations},
    };
    for (const Row& row : answerRows) {
        SCOPED_TRACE(std::string(row.type) + "." + row.field + " over the answer");
        // Only the sum over the answer is compared, because these amounts are spread over several
        // records and no single list has to hold them.
        EXPECT_GE(answer_door::answerCapOf(row.type, row.field), uint32_t(row.kept));
    }
}

} // namespace answer_loads_test
