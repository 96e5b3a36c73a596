// Every repeated field of the answers the star base's modules and the other base modes load, filled
// with many copies of an entry, keeps each load bounded (tests/support/answer_loads.h). Each
// answer goes through the program's own path: the module's request is recorded, and the answer is
// delivered as the finished request's event, or the base is made from the profile answer.
#include "native/common/config.h"
#include "native/core/event.h"
#include "native/core/plist/plist.h"
#include "native/network/gsprotocol/gsprotocol.h"
#include "proto/daily_rewards.pb.h"
#include "proto/missions.pb.h"
#include "proto/modules.pb.h"
#include "proto/profile_data.pb.h"
#include "proto/pvp_duel_tournament.pb.h"
#include "proto/quests.pb.h"
#include "proto/ratings.pb.h"
#include "proto/rewards.pb.h"
#include "proto/special_offers.pb.h"
#include "proto/unlocks.pb.h"
#include "sources/gameapi/logic/dailyrewards/daily_rewards.h"
#include "sources/gameapi/logic/missions/missions.h"
#include "sources/gameapi/logic/modules/inventory.h"
#include "sources/gameapi/logic/playerrewards/player_rewards.h"
#include "sources/gameapi/logic/ratings/ratings.h"
#include "sources/gameapi/logic/specialoffers/special_offers.h"
#include "sources/gameapi/protocol/rules/special_offers_rules.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/logic/wargames/war_games.h"
#include "sources/gameapi/profile/profile_internal.h"
#include "tests/sources/gameapi/profile/profile_not_kept.h"
#include "tests/sources/gameapi/profile/star_base_answer.h"
#include "tests/sources/gameapi/logic/heroes/heroes_config.h"
#include "tests/sources/gameapi/logic/modules/modules_fixture.h"
#include "tests/support/answer_fields.h"
#include "tests/support/answer_loads.h"
#include "tests/support/log_capture.h"
#include "tests/support/star_base_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

namespace answer_loads_logic_test {

namespace pd = game_logic::profile_data;
namespace so = game_logic::special_offers;
using gameAPI::SpecialOffers;
using gameAPI::StarBase;
using test::AnswerLoad;

template <class Message> bool parses(const std::string& bytes) {
    Message message;
    return message.ParseFromString(bytes);
}

class AnswerLoadsLogicTest : public test::StarBaseFixture {
protected:
    void SetUp() override {
        StarBaseFixture::SetUp();
        // The program's own building classes load the answers.
        test::registerTestBuildingKinds(false);
        test::fillHeroesConfig(install(config::getIndexByName("heroes")));
        test::fillModulesConfig(install(config::getIndexByName("modules")));
        mOwn = test::sampleProfile("profile.pb");
        mTarget = test::sampleProfile("target.pb");
        test::setProfileMakers(&mFields, install(config::getIndexByName("quests")),
                               int(answer_door::capOf("game_logic.profile_data.ProfileData", "quests") * 2));
    }
    void TearDown() override {
        gameAPI::ratings::clear();
        StarBaseFixture::TearDown();
    }

    // An answer of the type with its required fields set, then changed by the caller.
    template <class Message> std::string answer(const std::function<void(Message&)>& change = {}) {
        Message message;
        EXPECT_TRUE(message.ParseFromString(mFields.made(message.GetTypeName())));
        if (change) change(message);
        return message.SerializeAsString();
    }

    // The own base of the sample, its handler's calls dropped.
    StarBase* ownBase() {
        StarBase* base = make(mOwn);
        run("record = function() end");
        takeAsserts();
        return base;
    }

    // The bytes as the completed answer to the last request made.
    void deliver(const std::string& bytes) {
        GSProtocol::Response response(mRecorder.lastRequestHandle(), nullptr, "", 200, nullptr);
        response.status = sCompleted;
        response.data = bytes.data();
        response.dataSize = uint32_t(bytes.size());
        event::send(EVENT_GS_REQUEST_FINISHED, &response);
    }

    // One load of a module's answer: a new own base, the profile's current one as in the program,
    // the module's request (which must be made), then the answer delivered and measured.
    AnswerLoad moduleAnswer(bool parsed, const std::function<void(StarBase*)>& request,
                            const std::string& bytes) {
        if (!parsed) return {};
        StarBase* base = ownBase();
        base->start();
        gameAPI::profile::setStarBase(mBase.release());
        const size_t requests = mRecorder.requests().size();
        request(base);
        EXPECT_GT(mRecorder.requests().size(), requests) << "no request made";
        const AnswerLoad load = test::measureAnswerLoad(true, [&] { deliver(bytes); });
        takeAsserts();
        gameAPI::ratings::clear();
        if (gameAPI::profile::getStarBase()) gameAPI::profile::releaseStarBase();
        return load;
    }

    // One load of a profile answer through the program's handler.
    AnswerLoad profileAnswer(const std::string& bytes) {
        const AnswerLoad load = test::loadStarBaseAnswer(bytes);
        takeAsserts();
        return load;
    }

    // notKept names the paths whose entries the load keeps nothing of (test::NotKept).
    size_t checkModuleAnswer(const std::string& type, const std::string& sample,
                             bool (*parsed)(const std::string&),
                             const std::function<void(StarBase*)>& request,
                             const test::NotKept& notKept = {}) {
        return test::checkEveryRepeatedField(mFields, type, sample, notKept, [&](const std::string& bytes) {
            return moduleAnswer(parsed(bytes), request, bytes);
        });
    }

    test::AnswerFields mFields{KIV_ANSWER_FIELDS};
    pd::ProfileData mOwn;
    pd::ProfileData mTarget;
};

TEST_F(AnswerLoadsLogicTest, EveryRepeatedFieldOfTheInventoryAnswersKeepsTheLoadBounded) {
    const std::string modules = answer<game_logic::modules::PlayerModules>(
        [&](auto& message) { message.MergeFrom(mOwn.star_base().player_modules()); });
    EXPECT_GT(checkModuleAnswer(
                  "game_logic.modules.PlayerModules", modules, &parses<game_logic::modules::PlayerModules>,
                  [](StarBase* base) { EXPECT_TRUE(base->getInventory()->requestCurrentModules()); }),
              0u);
    const std::string purchase = answer<game_logic::modules::BuySupplyPackResponse>(
        [&](auto& message) { EXPECT_TRUE(message.mutable_player_modules()->ParseFromString(modules)); });
    EXPECT_GT(checkModuleAnswer(
                  "game_logic.modules.BuySupplyPackResponse", purchase,
                  &parses<game_logic::modules::BuySupplyPackResponse>,
                  [](StarBase* base) { EXPECT_TRUE(base->getInventory()->buyModule("module", 1, 0)); },
                  {{"player_modules.artifacts",
                    "the purchase's reply loads the inventory, not the artifact list"}}),
              0u);
}

TEST_F(AnswerLoadsLogicTest, EveryRepeatedFieldOfTheEventsRewardsAnswerKeepsTheLoadBounded) {
    EXPECT_GT(checkModuleAnswer("game_logic.rewards.PlayerRewards",
                                answer<game_logic::rewards::PlayerRewards>(),
                                &parses<game_logic::rewards::PlayerRewards>,
                                [](StarBase* base) { base->getPlayerRewards()->loadEventsRewardsList(1); }),
              0u);
}

TEST_F(AnswerLoadsLogicTest, EveryRepeatedFieldOfTheMissionsAnswerKeepsTheLoadBounded) {
    EXPECT_GT(checkModuleAnswer("game_logic.missions.Missions", answer<game_logic::missions::Missions>(),
                                &parses<game_logic::missions::Missions>,
                                [](StarBase* base) { base->getMissions()->requestMissions(); }),
              0u);
}

TEST_F(AnswerLoadsLogicTest, EveryRepeatedFieldOfTheDailyRewardsAnswerKeepsTheLoadBounded) {
    EXPECT_GT(checkModuleAnswer("game_logic.daily_rewards.DailyRewards",
                                answer<game_logic::daily_rewards::DailyRewards>(),
                                &parses<game_logic::daily_rewards::DailyRewards>,
                                [](StarBase* base) { base->getDailyRewards()->requestDailyRewards(); }),
              0u);
}

TEST_F(AnswerLoadsLogicTest, EveryRepeatedFieldOfTheRatingsAnswersKeepsTheLoadBounded) {
    namespace rt = game_logic::ratings;
    namespace ratings = gameAPI::ratings;
    const struct Case {
        const char* name;
        std::string type;
        std::string sample;
        bool (*parsed)(const std::string&);
        std::function<bool()> request;
        bool repeated; // whether the answer has a repeated field
    } cases[] = {
        {"global", "game_logic.ratings.PlayersRatingsResponse", answer<rt::PlayersRatingsResponse>(),
         &parses<rt::PlayersRatingsResponse>, [] { return ratings::getGlobalRating(); }, true},
        {"country", "game_logic.ratings.PlayersRatingsResponse", answer<rt::PlayersRatingsResponse>(),
         &parses<rt::PlayersRatingsResponse>, [] { return ratings::getCountryRating("p-1"); }, true},
        {"corporations", "game_logic.ratings.CorporationRatingResponse",
         answer<rt::CorporationRatingResponse>(), &parses<rt::CorporationRatingResponse>,
         [] { return ratings::getCorporationsRating(); }, true},
        {"profile", "game_logic.ratings.PlayerProfileResponse", answer<rt::PlayerProfileResponse>(),
         &parses<rt::PlayerProfileResponse>, [] { return ratings::getPlayerProfile("p-1"); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t paths =
            checkModuleAnswer(c.type, c.sample, c.parsed, [&](StarBase*) { EXPECT_TRUE(c.request()); });
        EXPECT_EQ(paths > 0, c.repeated);
    }
}

// A list answer just longer than the cap keeps the cap's count of entries, its first ones.
TEST_F(AnswerLoadsLogicTest, ARatingListKeepsAtMostItsCapOfEntries) {
    namespace rt = game_logic::ratings;
    namespace ratings = gameAPI::ratings;
    const int count = ratings::kMaxRatingEntries + 1;
    const std::string lastKept = "p" + std::to_string(ratings::kMaxRatingEntries - 1);
    const struct Case {
        const char* name;
        std::string bytes;
        std::function<bool()> request;
        std::function<size_t()> kept;
        std::function<std::string()> last;
    } cases[] = {
        {"global", answer<rt::PlayersRatingsResponse>([&](auto& message) {
             for (int i = 0; i < count; ++i)
                 message.add_players()->set_player_id("p" + std::to_string(i));
         }),
         [] { return ratings::getGlobalRating(); },
         [] { return ratings::getGlobalRatingData().mEntries.size(); },
         [] { return std::string(ratings::getGlobalRatingData().mEntries.back().playerID.c_str()); }},
        {"corporations", answer<rt::CorporationRatingResponse>([&](auto& message) {
             for (int i = 0; i < count; ++i)
                 message.add_corporations()->set_corporation_id("p" + std::to_string(i));
         }),
         [] { return ratings::getCorporationsRating(); },
         [] { return ratings::getCorporationsRatingData().mEntries.size(); },
         [] {
             return std::string(ratings::getCorporationsRatingData().mEntries.back().corporationID.c_str());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ownBase();
        ASSERT_TRUE(c.request());
        deliver(c.bytes);
        EXPECT_EQ(c.kept(), size_t(ratings::kMaxRatingEntries));
        if (c.kept() > 0) {
            EXPECT_EQ(c.last(), lastKept);
        }
        ratings::clear();
        mBase.reset();
    }
}

// Answers far larger than a player's, each through the program's own path: a load keeps to its
// cap, costs no more than linear in what it keeps, and tells of what it refuses once.
class LargeAnswersTest : public AnswerLoadsLogicTest {};

TEST_F(LargeAnswersTest, ALoadStaysBoundedAndReportsOncePerField) {
    namespace dt = game_logic::pvp_duel_tournament;
    namespace gb = game_logic::builds;
    // The own base with count more buildings of the type, each changed by the caller.
    auto withBuildings = [&](int count, gb::BuildType type, const std::function<void(gb::Build&)>& change) {
        pd::ProfileData profile = mOwn;
        for (int i = 0; i < count; ++i) {
            gb::Build* build = profile.mutable_star_base()->add_builds();
            *build = records::build(uint32_t(1000000 + i), type);
            if (change) change(*build);
        }
        return profile.SerializeAsString();
    };
    uint32_t headquarters = 0;
    for (const gb::Build& build : mOwn.star_base().builds())
        if (build.type() == gb::BUILD_TYPE_HEADQUARTERS) headquarters = build.uid();
    // The purchase of a loaded offer, whose answer applies its sync actions to the current base.
    auto purchase = [&](StarBase* base) {
        base->start();
        gameAPI::profile::setStarBase(mBase.release());
        SpecialOffers* slot = base->getSpecialOffers(SpecialOffers::SOT_CONSTRUCTOR);
        slot->onNewSpecialOffer(nullptr);
        deliver(answer<so::SpecialOffer>([&](so::SpecialOffer& offer) {
            offer.set_name("offer");
            offer.set_finish_timestamp(uint32_t(kServerNow + 86400));
            offer.set_type(so::Type(SpecialOffers::typeToProto(SpecialOffers::SOT_CONSTRUCTOR)));
        }));
        ASSERT_NE(slot->getOffer(), nullptr);
        slot->applyPurchase(nullptr, nullptr);
    };
    const struct Case {
        const char* name;
        std::function<std::string()> bytes;
        std::function<void(StarBase*)> request; // empty: the bytes are the own base's profile
        const char* report;                     // raised once for the load, else none at all
        const char* line;                       // written once for the load
        long long maxKeptBytes;                 // -1: not judged (the load keeps every entry)
        double maxSeconds;
    } cases[] = {
        {"80,000 modules of the own base",
         [&] {
             pd::ProfileData profile = mOwn;
             auto* modules = profile.mutable_star_base()->mutable_player_modules();
             modules->set_aux_value(modules->aux_value());
             modules->set_num_slots(modules->num_slots());
             for (int i = 0; i < 80000; ++i) {
                 game_logic::modules::Module* module = modules->add_modules();
                 module->set_module_id(uint32_t(100000 + i));
                 module->set_module_type(game_logic::modules::ModuleType(1 + i % 8));
                 module->set_tier(game_logic::modules::TierType(1 + i % 3));
                 module->set_module_level(uint32_t(1 + (i / 3) % 9));
                 module->add_module_attributes(game_logic::modules::ModuleAttribute(1));
             }
             return profile.SerializeAsString();
         },
         {},
         nullptr,
         nullptr,
         -1,
         test::kMaxAnswerLoadSeconds},
        {"7,000 buildings of a kind without a class",
         [&] { return withBuildings(7000, gb::BUILD_TYPE_SCIENCE_FACILITY, {}); },
         {},
         "build",
         "7000 building records are refused",
         -1,
         test::kMaxAnswerLoadSeconds},
        {"7,000 buildings of a kind the configs hold no levels of",
         [&] { return withBuildings(7000, gb::BUILD_TYPE_STAR_PORT, {}); },
         {},
         "level >= 0 && level <= maxLevel",
         "7000 records failed the check 'level >= 0 && level <= maxLevel'",
         -1,
         test::kMaxAnswerLoadSeconds},
        {"7,000 buildings past their kind's level",
         [&] { return withBuildings(7000, gb::BUILD_TYPE_WALL, [](gb::Build& b) { b.set_level(100000); }); },
         {},
         "level >= 0 && level <= maxLevel",
         "7000 records failed the check 'level >= 0 && level <= maxLevel'",
         -1,
         test::kMaxAnswerLoadSeconds},
        {"7,000 upgrades past the base's processes",
         [&] {
             return withBuildings(7000, gb::BUILD_TYPE_WALL, [](gb::Build& b) {
                 *b.mutable_upgrade_process()->mutable_process_data() = records::processData(0, 3600);
             });
         },
         {},
         "process && mProcesses.find(process) < 0 && mProcesses.canAdd()",
         "records failed the check 'process && mProcesses",
         -1,
         test::kMaxAnswerLoadSeconds},
        {"7,000 storages holding a resource they cannot",
         [&] {
             return withBuildings(7000, gb::BUILD_TYPE_TITAN_STORAGE, [](gb::Build& b) {
                 game_logic::resources::Resource* held = b.add_resources();
                 held->set_type(game_logic::resources::ANTIMATTER);
                 held->set_count(1);
             });
         },
         {},
         nullptr,
         "resources a storage cannot hold: 7000 entries of 7000 records",
         -1,
         test::kMaxAnswerLoadSeconds},
        {"1,024 locked boxes with guarantee tiers past a box's",
         [&] {
             pd::ProfileData profile = mOwn;
             auto* modules = profile.mutable_star_base()->mutable_player_modules();
             modules->set_aux_value(modules->aux_value());
             modules->set_num_slots(modules->num_slots());
             for (int i = 0; i < 1024; ++i) {
                 game_logic::modules::LockedBox* box = modules->add_locked_boxes();
                 *box = records::lockedBox(uint32_t(100000 + i), game_logic::modules::TIER_TYPE_RARE);
                 for (int tier = 0; tier < 16; ++tier)
                     box->add_guarantee_tiers(game_logic::modules::TIER_TYPE_SIMPLE);
             }
             return profile.SerializeAsString();
         },
         {},
         "mGuaranteeItemTiers.canAdd()",
         "1024 locked box records hold values",
         -1,
         test::kMaxAnswerLoadSeconds},
        {"4,096 bought buildings of a UID in use",
         [&] {
             so::SyncActions actions;
             for (int i = 0; i < 4096; ++i) {
                 so::SyncAction* action = actions.add_actions();
                 action->set_action_type(so::BUILD_ADD);
                 *action->mutable_build() = records::build(headquarters, gb::BUILD_TYPE_TITAN_MINE);
             }
             return actions.SerializeAsString();
         },
         purchase, nullptr, "the UID is already in use, the building is not added: 4096 actions", -1,
         test::kMaxAnswerLoadSeconds},
        {"1,000,000 purchased surfaces past the surface count",
         [&] {
             pd::ProfileData profile = mOwn;
             for (int i = 0; i < 1000000; ++i)
                 profile.mutable_star_base()->add_purchased_surfaces(1000u + uint32_t(i % 100));
             return profile.SerializeAsString();
         },
         {},
         "purchasedSurface < numSurfaces",
         "1000000 purchased surfaces past the surface count",
         -1,
         test::kMaxAnswerLoadSeconds},
        {"100,000 quests of an unknown group",
         [&] {
             pd::ProfileData profile = mOwn;
             auto* unlock = profile.mutable_player_info()->add_unlocks();
             unlock->set_type(game_logic::unlocks::QUESTS);
             unlock->set_state(game_logic::unlocks::OPENED);
             for (int i = 0; i < 100000; ++i) {
                 game_logic::quests::Quest* quest = profile.add_quests();
                 quest->set_name("q" + std::to_string(i));
                 quest->set_group("no_such_group");
             }
             return profile.SerializeAsString();
         },
         {},
         "allQuests.isValid()",
         "100000 quests of groups the config does not list",
         -1,
         test::kMaxAnswerLoadSeconds},
        {"100,000 corporate headquarters' reinforcements of no count or a level the units lack",
         [&] {
             pd::ProfileData profile = mOwn;
             for (int i = 0; i < 100000; ++i) {
                 game_logic::units::UnitAttack* unit = profile.add_corporate_hq_reinforcements();
                 *unit = test::sampleReinforcement(0);
                 if (i % 2)
                     unit->set_count(0);
                 else
                     unit->set_level(100);
             }
             return profile.SerializeAsString();
         },
         {},
         "corporate headquarters' reinforcements refused",
         "100000 corporate headquarters' reinforcements refused",
         -1,
         test::kMaxAnswerLoadSeconds},
        {"128 tutorial themes of 255 parameters each, of a name that does not fit or a text too long",
         [&] {
             pd::ProfileData profile = mOwn;
             auto* tutorial = profile.mutable_tutorial_data();
             tutorial->clear_infos();
             for (int theme = 0; theme < 128; ++theme) {
                 game_logic::tutorial::TutorialTypeDescriptor* info = tutorial->add_infos();
                 info->set_name("T" + std::to_string(theme));
                 info->set_start_time(1);
                 info->set_update_time(1);
                 info->set_complete_steps(1);
                 info->set_is_complete(false);
                 for (int i = 0; i < 255; ++i) {
                     game_logic::user_actions::StarBaseUserActionArg* arg = info->add_args();
                     arg->set_name(i % 2 ? "p" + std::to_string(i) : std::string(40, 'n'));
                     arg->set_string_value(std::string(i % 2 ? 60 : 1, 't'));
                 }
             }
             return profile.SerializeAsString();
         },
         {},
         nullptr,
         "load(): 32640 tutorial theme parameter(s) left out, 16384 of a name that does not fit",
         -1,
         test::kMaxAnswerLoadSeconds},
        {"1,000,000 scoreboard rows",
         [] {
             dt::TournamentPlayerStateInfo state;
             state.set_status(dt::TOURNAMENT_FINISHED);
             state.set_player_id("me");
             for (int i = 0; i < 1000000; ++i) {
                 dt::TournamentPlayerScoreboardInfo* row = state.add_scoreboard();
                 row->set_player_id(i == 999999 ? "me" : "p");
                 row->set_player_name("n");
             }
             return state.SerializeAsString();
         },
         // The door keeps the 1024 rows the load keeps and shows the load the ids of the others.
         [](StarBase* base) { base->getWarGames()->requestCurrentState(); }, nullptr,
         "scoreboard keeps 1024 entries a record, 998976 further dropped", 4 << 20, 30.0},
        {"1,000,000 new events rewards",
         [] {
             game_logic::rewards::PlayerRewards reply;
             for (int i = 0; i < 1000000; ++i)
                 reply.add_rewards()->set_id(uint32_t(i + 1));
             return reply.SerializeAsString();
         },
         // The door keeps 4096 ids, as many as the list holds.
         [](StarBase* base) { base->getPlayerRewards()->loadEventsRewardsList(1); }, nullptr,
         "995904 further dropped", 16 << 20, 30.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = c.bytes();
        StarBase* base = c.request ? ownBase() : nullptr;
        if (c.request) c.request(base);
        takeAsserts();
        test::LogCapture log;
        pd::ProfileData profile;
        AnswerLoad load;
        if (c.request) {
            load = test::measureAnswerLoad(true, [&] { deliver(bytes); });
        } else {
            ASSERT_TRUE(profile.ParseFromString(bytes));
            load = test::measureAnswerLoad(true, [&] { make(profile, false); });
        }
        const std::vector<std::string> raised = takeAsserts();
        if (std::getenv("KIV_ANSWER_VERBOSE"))
            printf("%s: kept %lld bytes, %.2f s, %zu reports, %zu log bytes\n", c.name, load.keptBytes,
                   load.seconds, raised.size(), log.text().size());
        EXPECT_LT(load.seconds, c.maxSeconds);
        if (c.maxKeptBytes >= 0) {
            EXPECT_LT(load.keptBytes, c.maxKeptBytes);
        }
        if (c.report) {
            EXPECT_EQ(std::count(raised.begin(), raised.end(), c.report), 1);
        }
        EXPECT_LT(raised.size(), 8u) << (raised.empty() ? "" : raised.front());
        if (c.line) {
            EXPECT_EQ(log.countOf(c.line), 1u) << log.text().substr(0, 2000);
        }
        EXPECT_LT(log.text().size(), size_t(64 * 1024));
        gameAPI::ratings::clear();
        mBase.reset();
        if (gameAPI::profile::getStarBase()) gameAPI::profile::releaseStarBase();
    }
}

// Lists behind tags the parser reads otherwise (five bytes, bits 32 to 34 set: the parser keeps the
// low 32 bits, the field's own number) refuse the answer whole with the door's one line, through
// the program's own path: the war games' scoreboard and the own base's modules.
TEST_F(LargeAnswersTest, AnAnswerWhoseListsSitBehindOverlongTagsIsRefused) {
    namespace dt = game_logic::pvp_duel_tournament;
    const auto varint = [](std::string* out, uint64_t value) {
        for (; value >= 0x80; value >>= 7)
            out->push_back(char((value & 0x7f) | 0x80));
        out->push_back(char(value));
    };
    // A record of the field, its tag plain or in five bytes with bits 32 to 34 set.
    const auto embedded = [&](std::string* out, uint32_t number, const std::string& record, bool overlong) {
        varint(out, overlong ? uint64_t(number << 3 | 2) | uint64_t(7) << 32 : number << 3 | 2);
        varint(out, record.size());
        *out += record;
    };
    const std::string line = "a tag longer than five bytes or past 32 bits, the answer refused";
    {
        SCOPED_TRACE("1,000,000 scoreboard rows");
        dt::TournamentPlayerStateInfo state;
        state.set_status(dt::TOURNAMENT_FINISHED);
        state.set_player_id("me");
        dt::TournamentPlayerScoreboardInfo row;
        row.set_player_id("p");
        row.set_player_name("n");
        std::string rowEntry;
        embedded(&rowEntry, 5, row.SerializeAsString(), true); // the scoreboard
        std::string bytes = state.SerializeAsString();
        bytes.reserve(bytes.size() + 1000000 * rowEntry.size());
        for (int i = 0; i < 999999; ++i)
            bytes += rowEntry;
        row.set_player_id("me");
        embedded(&bytes, 5, row.SerializeAsString(), true);
        // The parse alone: what a load would hold while it reads the rows.
        EXPECT_LT(test::checkDoorParseHeap(state.GetTypeName(), bytes), 1 << 20);
        StarBase* base = ownBase();
        base->getWarGames()->requestCurrentState();
        takeAsserts();
        test::LogCapture log;
        const AnswerLoad load = test::measureAnswerLoad(true, [&] { deliver(bytes); });
        takeAsserts();
        EXPECT_EQ(log.countOf(line), 1u) << log.text().substr(0, 2000);
        EXPECT_EQ(base->getWarGames()->getScoreboardSize(), 0);
        EXPECT_LT(load.keptBytes, 1 << 20);
        mBase.reset();
    }
    {
        SCOPED_TRACE("1,000,000 modules of the own base");
        std::string modules;
        for (int i = 0; i < 1000000; ++i) {
            game_logic::modules::Module module;
            module.set_module_id(uint32_t(100000 + i));
            module.set_module_type(game_logic::modules::ModuleType(1 + i % 8));
            embedded(&modules, 3, module.SerializeAsString(), true); // PlayerModules.modules
        }
        // A second part of the base's record after its own, which the parser merges into it.
        std::string starBase, bytes = mOwn.SerializeAsString();
        embedded(&starBase, 15, modules, false); // StarBase.player_modules
        embedded(&bytes, 4, starBase, false);    // ProfileData.star_base
        EXPECT_LT(test::checkDoorParseHeap(mOwn.GetTypeName(), bytes), 1 << 20);
        test::LogCapture log;
        const AnswerLoad load = profileAnswer(bytes);
        EXPECT_EQ(log.countOf(line), 1u) << log.text().substr(0, 2000);
        EXPECT_FALSE(load.parsed);
        EXPECT_LT(load.keptBytes, 1 << 20);
    }
}

TEST_F(AnswerLoadsLogicTest, EveryRepeatedFieldOfTheSpecialOffersAnswersKeepsTheLoadBounded) {
    const uint32_t finish = uint32_t(kServerNow + 86400);
    // The slot's offer; one the player has not seen yet sends the player-seen mark.
    auto offer = [&](int slot, bool seen) {
        return [=](auto& message) {
            message.set_name("offer");
            message.set_finish_timestamp(finish);
            message.set_type(so::Type(SpecialOffers::typeToProto(slot)));
            message.set_player_see(seen);
        };
    };
    // The second discount reads a crystals entry beside each of its product keys.
    auto discountV2 = [&](bool seen) {
        return [=](so::SpecialOfferDiscount& message) {
            offer(SpecialOffers::SOT_CRYSTALS_DISCOUNT_V2, seen)(message);
            test::fillDiscountV2Keys(&message);
        };
    };
    // A jackpot segment, the one whose winners the wheel reads.
    auto fortune = [&](bool seen) {
        return [=](so::SpectiaOfferFortune& message) {
            offer(SpecialOffers::SOT_WHELL_OF_FORTUNE, seen)(message);
            message.add_items()->mutable_sync_action()->set_action_type(so::CRYSTALS_JECKPOT_ADD);
        };
    };
    const auto make = [&](int slot, bool seen) {
        switch (slot) {
        case SpecialOffers::SOT_CONSTRUCTOR:
            return answer<so::SpecialOffer>(offer(slot, seen));
        case SpecialOffers::SOT_CRYSTALS_DISCOUNT:
            return answer<so::SpecialOfferDiscount>(offer(slot, seen));
        case SpecialOffers::SOT_CRYSTALS_DISCOUNT_V2:
            return answer<so::SpecialOfferDiscount>(discountV2(seen));
        case SpecialOffers::SOT_WHELL_OF_FORTUNE:
            return answer<so::SpectiaOfferFortune>(fortune(seen));
        case SpecialOffers::SOT_MONETIZER:
            return answer<so::SpecialOfferMonetizer>(offer(slot, seen));
        default:
            return answer<so::SpecialOfferBuildings>(offer(slot, seen));
        }
    };
    const struct Case {
        const char* name;
        int slot;
        std::string type;
        bool (*parsed)(const std::string&);
        test::NotKept notKept; // of the offer's own answer
    } cases[] = {
        {"constructor",
         SpecialOffers::SOT_CONSTRUCTOR,
         "game_logic.special_offers.SpecialOffer",
         &parses<so::SpecialOffer>,
         {}},
        {"discount",
         SpecialOffers::SOT_CRYSTALS_DISCOUNT,
         "game_logic.special_offers.SpecialOfferDiscount",
         &parses<so::SpecialOfferDiscount>,
         {{"purchase_product_keys", "the offer keeps the first kMaxDiscountPurchases in a fixed table"},
          {"purchase_product_keys_to_crystals", "read by the second discount offer only"}}},
        {"discount v2",
         SpecialOffers::SOT_CRYSTALS_DISCOUNT_V2,
         "game_logic.special_offers.SpecialOfferDiscount",
         &parses<so::SpecialOfferDiscount>,
         {{"purchase_product_keys", test::kDiscountV2Keys},
          {"purchase_product_keys_to_crystals", test::kDiscountV2Crystals}}},
        {"fortune",
         SpecialOffers::SOT_WHELL_OF_FORTUNE,
         "game_logic.special_offers.SpectiaOfferFortune",
         &parses<so::SpectiaOfferFortune>,
         {{"items.sync_action.fortune_jeckpot_winners",
           "the wheel keeps kMaxJackpotWinners in a fixed table"},
          {"items.sync_action.build.star_ships",
           "a segment reads its action's type, count, resource and module tier only"},
          {"items.sync_action.build.heroes.clones",
           "a segment reads its action's type, count, resource and module tier only"}}},
        {"monetizer",
         SpecialOffers::SOT_MONETIZER,
         "game_logic.special_offers.SpecialOfferMonetizer",
         &parses<so::SpecialOfferMonetizer>,
         {}},
        {"buildings",
         SpecialOffers::SOT_BUILDINGS,
         "game_logic.special_offers.SpecialOfferBuildings",
         &parses<so::SpecialOfferBuildings>,
         {}},
    };
    // The purchase adds a headquarters with a hero, of a UID the base does not use; the actions
    // path's entries add mines of UIDs of their own.
    namespace gb = game_logic::builds;
    const auto buildAdd = [](uint32_t uid, gb::BuildType type) {
        so::SyncAction action;
        action.set_action_type(so::BUILD_ADD);
        *action.mutable_build() = records::build(uid, type);
        return action;
    };
    const std::string bought = answer<so::SyncActions>([&](so::SyncActions& message) {
        so::SyncAction* action = message.add_actions();
        *action = buildAdd(900000, gb::BUILD_TYPE_HEADQUARTERS);
        *action->mutable_build()->add_heroes() = test::sampleHero(game_logic::heroes::HERO_TYPE_TANK);
    });
    mFields.setMaker("actions", [&](int i) {
        return buildAdd(uint32_t(900000 + i), gb::BUILD_TYPE_TITAN_MINE).SerializeAsString();
    });
    const test::NotKept boughtNotKept = {
        {"actions.build.star_ships", "the action's building is a headquarters: only ports read ships"},
        {"actions.fortune_jeckpot_winners", "read in a wheel's segments only (fortune_rules), not applied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string sample = make(c.slot, true);
        // The current offer's answer.
        EXPECT_GT(checkModuleAnswer(
                      c.type, sample, c.parsed,
                      [&](StarBase* base) { base->getSpecialOffers(c.slot)->onNewSpecialOffer(nullptr); },
                      c.notKept),
                  0u);
        // The offer loaded, then the answers of its player-seen mark and of its purchase.
        const std::string unseen = make(c.slot, false);
        auto loaded = [&](StarBase* base) {
            SpecialOffers* slot = base->getSpecialOffers(c.slot);
            slot->onNewSpecialOffer(nullptr);
            deliver(unseen);
            EXPECT_NE(slot->getOffer(), nullptr);
            return slot;
        };
        // The mark's answer is read for the offer's seen flag and finish time alone.
        test::NotKept markNotKept;
        for (const test::FieldPath& path : mFields.repeatedPaths(c.type))
            markNotKept[path.name()] = "the player-seen mark reads the seen flag and finish time alone";
        EXPECT_GT(
            checkModuleAnswer(
                c.type, sample, c.parsed, [&](StarBase* base) { loaded(base)->setPlayerSee(); }, markNotKept),
            0u);
        EXPECT_GT(checkModuleAnswer(
                      "game_logic.special_offers.SyncActions", bought, &parses<so::SyncActions>,
                      [&](StarBase* base) { loaded(base)->applyPurchase(nullptr, nullptr); }, boughtNotKept),
                  0u);
    }
}

// The profile answer in the modes the own-base and attack test does not load: the base made from
// it. One suite a mode, the longest checks here, so that they run beside each other.
class AnswerLoadsModesTest : public AnswerLoadsLogicTest {
protected:
    void checkMode(pd::ModeType mode) {
        pd::ProfileData profile = mOwn;
        profile.set_mode(mode);
        test::openGates(&profile, kServerNow);
        if (mode == pd::MODE_GUEST)
            *profile.mutable_guest_mode_data()->mutable_player_info() = mOwn.player_info();
        if (mode == pd::MODE_REPLAY) {
            *profile.mutable_attack_mode_data() = mTarget.attack_mode_data();
            profile.mutable_replay_mode_data()->set_replay("log");
        }
        EXPECT_GT(
            test::checkEveryRepeatedField(mFields, "game_logic.profile_data.ProfileData",
                                          profile.SerializeAsString(), test::modeNotKept(mode),
                                          [this](const std::string& bytes) { return profileAnswer(bytes); }),
            100u);
    }
};
class AnswerLoadsOwnEventModeTest : public AnswerLoadsModesTest {};
class AnswerLoadsGuestModeTest : public AnswerLoadsModesTest {};
class AnswerLoadsReplayModeTest : public AnswerLoadsModesTest {};
class AnswerLoadsDeveloperModeTest : public AnswerLoadsModesTest {};
class AnswerLoadsEditorModeTest : public AnswerLoadsModesTest {};

// The event's missions and rewards are loaded in this mode only.
TEST_F(AnswerLoadsOwnEventModeTest, EveryRepeatedFieldOfTheProfileAnswerKeepsTheLoadBounded) {
    checkMode(pd::MODE_OWN_EVENT);
}

TEST_F(AnswerLoadsGuestModeTest, EveryRepeatedFieldOfTheProfileAnswerKeepsTheLoadBounded) {
    checkMode(pd::MODE_GUEST);
}

TEST_F(AnswerLoadsReplayModeTest, EveryRepeatedFieldOfTheProfileAnswerKeepsTheLoadBounded) {
    checkMode(pd::MODE_REPLAY);
}

TEST_F(AnswerLoadsDeveloperModeTest, EveryRepeatedFieldOfTheProfileAnswerKeepsTheLoadBounded) {
    checkMode(pd::MODE_DEVELOPER);
}

// The editor keeps the records of the base it edits.
TEST_F(AnswerLoadsEditorModeTest, EveryRepeatedFieldOfTheProfileAnswerKeepsTheLoadBounded) {
    checkMode(pd::MODE_EDITOR);
}

} // namespace answer_loads_logic_test
