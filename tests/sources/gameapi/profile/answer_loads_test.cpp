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
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>

namespace answer_loads_test {

namespace pd = game_logic::profile_data;
namespace gh = game_logic::heroes;

std::string readFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

gh::Hero hero(gh::HeroType type) {
    gh::Hero record;
    record.set_type(type);
    record.set_level(1);
    record.set_grade(1);
    record.add_clones()->set_clone_uid(1);
    return record;
}

using Load = test::AnswerLoad;

// The repeated paths of a star-base answer whose entries the load keeps nothing of, and why; a
// reason that starts with "open" is a path no maker or gate of this test reaches yet.
const test::NotKept kBaseNotKept = {
    {"guest_mode_data.", "read in guest mode only (AnswerLoadsGuestModeTest)"},
    {"replay_mode_data.", "read in replay mode only (AnswerLoadsReplayModeTest)"},
    {"event_mission_notifications", "read in the own event mode only (AnswerLoadsOwnEventModeTest)"},
    {"debug_units_attack_groups", "kept in the base's fixed table of developer attack groups, no heap"},
    {"debug_units_attack_groups.units", "kept in the base's fixed table of developer attack groups, no heap"},
    {"debug_technology_attack_groups", "kept in the base's fixed table of developer attack groups, no heap"},
    {"debug_heroes_attack_groups", "kept in the base's fixed table of developer attack groups, no heap"},
    {"ignored_chat_players", "kept in a fixed array of kMaxIgnoredChatPlayers names, no heap"},
    {"player_info.values_22", "not read by the program"},
    {"matches", "the profile's own match list is not read (match logs come in their own answer)"},
    {"matches.", "the profile's own match list is not read (match logs come in their own answer)"},
    {"event_messages.action_args", "not read by the program"},
    {"strings_30", "not read by the program"},
    {"strings_96", "not read by the program"},
    {"space_maps", "not read by the program"},
    {"special_offers", "not read by the program (the offers are read one per kind)"},
    {"star_base_presets.", "not read by the program"},
    {"configs", "config names the program does not know are passed over"},
    {"key_value_storage.values", "only the saved profile's two keys are read, not kept"},
    {"gdpr_agreement_versions", "compared with the agreements the service holds, not kept"},
    {"event_attack_info.attacker_names", "only the first two names are read, when shown"},
    {"revenge.available_trophies", "the first kNumTrophies are read into a fixed table"},
    {"star_base.decorations",
     "the load keeps the first kMaxDecorations (64), which the sample fills; one line"},
    {"star_base.garbages", "the load keeps the first kMaxGarbages, which the sample fills; one report"},
    {"star_base.phantom_objects", "phantoms share the garbage cap the sample fills"},
    {"star_base.purchased_surfaces", "values past the surface count are refused with one report"},
    {"star_base.space_tiles", "read in the space state only"},
    {"star_base.builds.star_ships",
     "held by the answer's first building, no star port: only ports read ships"},
    {"space_star_base.builds.star_ships", "held by the first building, no star port: only ports read ships"},
    {"space_star_base.builds.heroes.clones", "open: the first building is no headquarters"},
    {"space_star_base.garbages", "open: the separate space base reads its buildings"},
    {"space_star_base.decorations", "open: the separate space base reads its buildings"},
    {"space_star_base.purchased_surfaces", "open: the separate space base reads its buildings"},
    {"space_star_base.phantom_objects", "open: the separate space base reads its buildings"},
    {"space_star_base.player_modules.", "open: the separate space base reads its buildings"},
    {"corporate_hq_reinforcements", "open: read only when the base has a corporate headquarters"},
    {"company_missions", "open: no maker of a known campaign mission"},
    {"drones", "open: no maker of drones the base's drone count takes"},
    {"tutorial_data.infos.args", "open: no maker of a theme's arguments"},
    {"special_offer_fortune.items.sync_action.", "open: a fortune item's sync action applies on purchase"},
    {"special_offer_discount_v2.purchase_product_keys", "open: the offer keeps kMaxDiscountPurchases"},
    {"special_offer_discount_v2.purchase_product_keys_to_crystals",
     "open: the offer keeps kMaxDiscountPurchases"},
};

// The own base's answer: the attack's records are read in attack and replay modes only.
test::NotKept ownNotKept() {
    test::NotKept notKept = kBaseNotKept;
    notKept["attack_mode_data."] = "read in attack and replay modes only (the attack answer's test)";
    return notKept;
}

// The attack's answer (the target's base in attack mode): the own base's lists stay unread.
test::NotKept attackNotKept() {
    test::NotKept notKept = kBaseNotKept;
    for (const char* own : {"player_rewards", "quests", "tutorial_data.infos", "revenge."})
        notKept[own] = "read for the own base only";
    notKept["special_offer_discount.purchase_product_keys"] = "the offers are read for the own base only";
    notKept["special_offer_discount.purchase_product_keys_to_crystals"] =
        "the offers are read for the own base only";
    notKept["attack_mode_data.player_info.values_22"] = "not read by the program";
    notKept["attack_mode_data.tutorial_data.infos.args"] = "open: no maker of a theme's arguments";
    notKept["attack_mode_data.star_ports"] = "the attack keeps the first AttackInfo::kMaxStarPorts ports";
    notKept["attack_mode_data.trophies_by_stars"] = "read for three star counts into a fixed table";
    notKept["attack_mode_data.war_points_by_stars"] = "read for three star counts into a fixed table";
    return notKept;
}

// The attack finish's match.
const test::NotKept kMatchNotKept = {
    {"attacker_player_info.values_22", "not read by the program"},
    {"defenser_player_info.values_22", "not read by the program"},
    {"spawned_units", "the first MatchLog::kMaxGroups groups are kept, in a fixed count, one report"},
    {"saved_units", "the first MatchLog::kMaxGroups groups are kept, in a fixed count, one report"},
    {"rewards_modules.modules", "the match keeps its first MatchLog::kMaxRewardModules modules, one report"},
};

class AnswerLoadsTest : public test::StarBaseFixture {
protected:
    void SetUp() override {
        StarBaseFixture::SetUp();
        test::fillHeroesConfig(install(config::getIndexByName("heroes")));
    }
    // The sample's answer, its configs loaded and taken out; entries it lacks that a load would
    // refuse as made (a hero of the headquarters and of the attacker) are added.
    std::string sampleAnswer(const char* name) {
        pd::ProfileData answer;
        EXPECT_TRUE(answer.ParseFromString(readFile(std::string(KIV_SAMPLE_ANSWERS) + "/" + name)));
        for (const pd::Config& entry : answer.configs()) {
            const int index = config::getIndexByName(entry.name().c_str());
            if (index >= 0)
                config::set(index, plist::load(entry.data().data(), uint32_t(entry.data().size())), "");
        }
        answer.clear_configs();
        for (auto& build : *answer.mutable_star_base()->mutable_builds())
            if (build.type() == game_logic::builds::BUILD_TYPE_HEADQUARTERS)
                *build.add_heroes() = hero(gh::HERO_TYPE_TANK);
        if (answer.has_attack_mode_data())
            *answer.mutable_attack_mode_data()->add_heroes() = hero(gh::HERO_TYPE_KILLER);
        openGates(&answer);
        return answer.SerializeAsString();
    }
    // Every unlock opened, so the lists read only past one (quests, missions, daily rewards) are.
    static void openGates(pd::ProfileData* answer) {
        namespace gu = game_logic::unlocks;
        answer->mutable_player_info()->clear_unlocks();
        for (int type = gu::UnlockType_MIN; type <= gu::UnlockType_MAX; ++type) {
            if (!gu::UnlockType_IsValid(type)) continue;
            auto* unlock = answer->mutable_player_info()->add_unlocks();
            unlock->set_type(gu::UnlockType(type));
            unlock->set_state(gu::OPENED);
        }
    }
    // Makers of the lists whose entries load only with config-known values: modules of every type
    // and tier (the module tests' records), quests of a group the quests config lists, named
    // q<i> (the quest tests' config entries).
    void setMakers(test::AnswerFields* fields, int quests) {
        plist::Elem group = install(config::getIndexByName("quests")).addArray("answer_check");
        for (int i = 0; i < quests; ++i) {
            plist::Elem entry = group.addDict(nullptr);
            entry.addString("name", ("q" + std::to_string(i)).c_str());
            entry.addString("action", "client_manual");
            entry.addInt("amount", 1);
        }
        fields->setMaker("quests", [](int i) {
            game_logic::quests::Quest quest;
            quest.set_name("q" + std::to_string(i));
            quest.set_group("answer_check");
            return quest.SerializeAsString();
        });
        const auto module = [](int i) {
            return test::moduleRecord(uint32_t(100000 + i), i % gameAPI::Module::numTypes,
                                      (i / gameAPI::Module::numTypes) % gameAPI::Module::numTiers, 1, false)
                .SerializeAsString();
        };
        for (const char* path :
             {"star_base.player_modules.modules", "space_star_base.player_modules.modules",
              "attack_mode_data.player_modules.modules", "rewards_modules.modules",
              "revenge.best_match.rewards_modules.modules", "revenge.attack_match.rewards_modules.modules"})
            fields->setMaker(path, module);
    }
    void checkEveryRepeatedField(const std::string& type, const std::string& sample,
                                 const test::NotKept& notKept,
                                 const std::function<Load(const std::string&)>& loadAnswer) {
        test::AnswerFields fields(KIV_ANSWER_FIELDS);
        setMakers(&fields, int(answer_door::capOf("game_logic.profile_data.ProfileData", "quests") * 2));
        EXPECT_GT(fields.repeatedPaths(type).size(), 100u);
        test::checkEveryRepeatedField(fields, type, sample, notKept, loadAnswer, [this] { takeAsserts(); });
    }
};

TEST_F(AnswerLoadsTest, EveryRepeatedFieldOfTheOwnBaseAnswerKeepsTheLoadBounded) {
    checkEveryRepeatedField("game_logic.profile_data.ProfileData", sampleAnswer("profile.pb"), ownNotKept(),
                            &test::loadStarBaseAnswer);
}

TEST_F(AnswerLoadsTest, EveryRepeatedFieldOfTheAttackAnswerKeepsTheLoadBounded) {
    checkEveryRepeatedField("game_logic.profile_data.ProfileData", sampleAnswer("target.pb"), attackNotKept(),
                            &test::loadStarBaseAnswer);
}

// The attack finish's match, through the attack's own finish handler on the sample's attack.
TEST_F(AnswerLoadsTest, EveryRepeatedFieldOfTheAttackFinishMatchKeepsTheLoadBounded) {
    pd::ProfileData target;
    ASSERT_TRUE(target.ParseFromString(sampleAnswer("target.pb")));
    gameAPI::AttackInfo* attack = make(target, false)->getAttackInfo();
    test::AnswerFields fields(KIV_ANSWER_FIELDS);
    setMakers(&fields, 0);
    const std::string type = "game_logic.pvp_match.PVPMatch";
    EXPECT_GT(test::checkEveryRepeatedField(
                  fields, type, fields.made(type), kMatchNotKept,
                  [&](const std::string& bytes) {
                      game_logic::pvp_match::PVPMatch match;
                      return test::measureAnswerLoad(match.ParseFromString(bytes), [&] {
                          ASSERT_TRUE(attack->setStatus(gameAPI::AttackInfo::sFinishing));
                          GSProtocol::Response response(nullptr, nullptr, "/finish", 0, nullptr);
                          response.data = bytes.data();
                          response.dataSize = uint32_t(bytes.size());
                          attack->onEvent(gameAPI::AttackInfo::kEventAttackFinished, &response);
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
             return std::to_string(
                 base->getPlayerRewards()->getRewardByIndex(gameAPI::PlayerRewards::NEW, at)->mId);
         },
         "new rewards kept, 1 further"},
    };
    pd::ProfileData sample;
    ASSERT_TRUE(sample.ParseFromString(sampleAnswer("profile.pb")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pd::ProfileData answer = sample;
        answer.mutable_star_base()->mutable_player_modules()->clear_locked_boxes();
        answer.mutable_star_base()->mutable_player_modules()->clear_artifacts();
        answer.mutable_tutorial_data()->clear_infos();
        answer.clear_achievements();
        answer.clear_player_rewards();
        // Every achievement the answer names is one the config knows.
        plist::Elem achievements = install(config::getIndexByName("achievements"));
        for (int i = 0; i <= c.cap; ++i) {
            c.add(&answer, i);
            achievements.addArray(std::to_string(i).c_str());
        }
        const test::LogCapture log;
        StarBase* base = make(answer, false);
        takeAsserts();
        ASSERT_EQ(c.kept(base), c.cap);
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
    ASSERT_GT(sample.star_base().builds_size(), 0);
    gameAPI::StarBase* base = make(sample, false);
    takeAsserts();
    pd::StarBase records = sample.star_base();
    for (uint32_t i = 0; i < 2 * gameAPI::StarBaseEditor::kCapacity; ++i) {
        game_logic::builds::Build* build = records.add_builds();
        *build = sample.star_base().builds(0);
        build->set_uid(100000 + i);
    }
    gameAPI::StarBaseEditor editor(base);
    const test::LogCapture log;
    editor.init(records, nullptr);
    EXPECT_EQ(takeAsserts(), std::vector<std::string>{"list.canAdd()"});
    EXPECT_EQ(log.countOf("records past their group's"), 1u) << log.text();
}

// The entries an answer is inflated with are distinct: by their identity fields, by value for a
// list of numbers or strings, and as the path's maker gives them.
TEST(AnswerFieldsTest, InflatedEntriesAreDistinct) {
    test::AnswerFields fields(KIV_ANSWER_FIELDS);
    const std::string type = "game_logic.profile_data.ProfileData";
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
             for (const auto& decoration : a.star_base().decorations())
                 if (decoration.type() == 2) keys.insert(std::to_string(decoration.uid()));
             return keys;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const test::FieldPath* path = nullptr;
        const std::vector<test::FieldPath> paths = fields.repeatedPaths(type);
        for (const test::FieldPath& candidate : paths)
            if (candidate.name() == c.path) path = &candidate;
        ASSERT_NE(path, nullptr);
        pd::ProfileData answer;
        ASSERT_TRUE(answer.ParsePartialFromString(fields.inflate(fields.made(type), *path, 300)));
        EXPECT_GE(c.keys(answer).size(), 299u);
    }
}

// The answer door never cuts a list below what its load keeps: each cap a load applies to a
// repeated answer field is at most the door's cap of that field, so the door only ever drops
// entries the load would not keep either.
TEST(AnswerDoorCapsTest, NoCapIsBelowWhatItsLoadKeeps) {
    using namespace gameAPI;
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
        ASSERT_GT(cap, 0u);
        EXPECT_GE(cap, uint32_t(row.kept));
    }
}

} // namespace answer_loads_test
