// Heroes on an own base built from a profile: the headquarters' hero records and processes, the
// inventory's look-ups, cards and slots, and the level-up, grade, repair and attack operations
// with their payments, script events and actions.
#include "proto/modules.pb.h"
#include "sources/gameapi/logic/buildings/civil/storages.h"
#include "sources/gameapi/logic/heroes/heroes.h"
#include "sources/gameapi/logic/processes/hero_level_up_process.h"
#include "sources/gameapi/logic/processes/hero_repair_process.h"
#include "tests/sources/gameapi/logic/heroes/heroes_config.h"
#include "tests/support/log_capture.h"
#include "tests/support/star_base_support.h"

#include <cmath>
#include <functional>
#include <utility>

namespace heroes_test {

using gameAPI::Building;
using gameAPI::Hero;
using gameAPI::HeroesInventory;
using gameAPI::StarBase;
using test::ProfileBuilder;
namespace pd = game_logic::profile_data;
namespace gh = game_logic::heroes;
using Asserts = std::vector<std::string>;

// Runs hero operations on bases built from profile records and compares the heroes, payments,
// script events and sent actions with what is expected. own() puts hero records into the
// headquarters and makes the base; the inventory then holds the heroes, while the headquarters
// holds their running repairs and level-ups. Time moves through the fixture's clock, and processes
// end when the base is next updated, so a test advances first and updates after. Events, actions
// and assertions pile up in shared recorders, which is why tests drain or clear them between
// steps.
constexpr uint32_t kHQ = 1, kStorage = 2;

// One clone of a hero record, with repair times given relative to a moment passed to heroRecord().
// A negative repairFinish describes a repair that has already run out.
struct Clone {
    uint32_t uid;
    int64_t repairFinish = 0; // from now; 0: not damaged
    // Length of the whole repair in seconds; it has no effect while repairFinish is 0.
    uint32_t repairTotal = 0;
    uint32_t damage = 0;
};

// With now as the base, {0, 30, 60} becomes a repair that started 30 seconds ago and ends in 30.
// An empty clone list gives the older form of record, whose hero loads with clone uid 0.
gh::Hero heroRecord(gh::HeroType type, uint32_t level, uint32_t grade, const std::vector<Clone>& clones,
                    int64_t now) {
    gh::Hero record = records::hero(type, level, grade);
    for (const Clone& clone : clones) {
        gh::HeroClones* entry = record.add_clones();
        entry->set_clone_uid(clone.uid);
        entry->set_received_damage(clone.damage);
        // Zero means that no times are written, so a repair ending exactly at now cannot be
        // described this way.
        if (clone.repairFinish != 0) {
            // The sum is made in 64 bits and narrowed afterwards, so ends up to UINT32_MAX come
            // through unchanged.
            entry->set_repair_finish_time(uint32_t(now + clone.repairFinish));
            entry->set_repair_start_time(uint32_t(now + clone.repairFinish - clone.repairTotal));
        }
    }
    return record;
}

class HeroesTest : public test::StarBaseFixture {
protected:
    void SetUp() override {
        StarBaseFixture::SetUp();
        test::fillHeroesConfig(install(config::getIndexByName("heroes")));
        // A cancelled level-up to level 2 gives back 33 percent of 999, which is 329.67 and is
        // truncated to 329.
        config::get(gameAPI::resources::kResourcesConfig).addInt("cancelResourceRestorePercent", 33);
    }
    // An own base: the headquarters with the hero records, a titan storage, crystals and drones.
    StarBase* own(const std::vector<gh::Hero>& heroes, int titan = 2000, int drones = 1,
                  pd::ModeType mode = pd::MODE_OWN) {
        ProfileBuilder builder(mode);
        builder.building(kHQ, Building::btHeadquarters, 2)
            .storage(kStorage, Building::btTitanStorage, {10000, titan})
            .crystals(5000);
        // The uids start at 60 to stay clear of the buildings; with a count of 0 the base has no
        // drone and an ordinary level-up cannot start.
        for (int i = 0; i < drones; ++i)
            builder.drone(uint32_t(60 + i));
        // Index 0 is the headquarters because it was the first building added.
        auto* hq = builder.edit().mutable_star_base()->mutable_builds(0);
        for (const gh::Hero& hero : heroes)
            *hq->add_heroes() = hero;
        if (mode != pd::MODE_OWN) builder.modeRecords();
        return make(builder.build());
    }
    HeroesInventory* inventory() { return mBase->getHeroesInventory(); }
    gameAPI::Headquarters* hq() { return mBase->getBuildingByUID(int(kHQ))->getHeadquarters(); }
    // Moves the clock and then updates with a zero step: processes go by the clock, but finished
    // ones are handled in the update.
    void tick(double seconds) {
        advanceSeconds(seconds);
        mBase->update(0.0f);
    }
    int titan() const { return mBase->getResource(gameAPI::resources::rtTitan); }
    // The script events of the heroes among the calls, in order.
    std::string heroEvents() {
        // The added semicolon ends the last call too, so the loop needs no special case for it.
        // From "onDronesStateChanged;onHeroLevelUpStarted 1" just the second part is kept.
        std::string events, all = calls() + ";";
        for (size_t at = 0, end; (end = all.find(';', at)) != std::string::npos; at = end + 1)
            if (all.compare(at, 6, "onHero") == 0)
                events += (events.empty() ? "" : ";") + all.substr(at, end - at);
        return events;
    }
    // Clone uids of one type in the order the inventory lists them, which the tests use to see
    // which records were kept.
    std::vector<int> cloneUids(int type) {
        HeroesInventory::HeroList list;
        inventory()->getHeroesByType(list, type);
        std::vector<int> uids;
        for (const auto& hero : list)
            uids.push_back(hero->getCloneUID());
        return uids;
    }
};

TEST_F(HeroesTest, RecordsGiveOneHeroPerClone) {
    const int64_t now = kServerNow;
    const struct {
        const char* name;
        gh::Hero record;
        // When set, a clone whose repair is still running is left out: of {1}, {2, 50} and {3},
        // clones 1 and 3 remain.
        bool skipRepairing;
        bool loaded;
        std::vector<int> clones;
        // Grade 1 allows levels up to 3, so level 4 is refused; grade 3 has no config entry and
        // therefore also fails the look-up of its maximum.
        Asserts asserts;
    } cases[] = {
        {"clones",
         heroRecord(gh::HERO_TYPE_KILLER, 2, 1, {{1}, {2, 50}, {3}}, now),
         false,
         true,
         {1, 2, 3},
         {}},
        {"attacker's clones skip repairs",
         heroRecord(gh::HERO_TYPE_KILLER, 2, 1, {{1}, {2, 50}, {3}}, now),
         true,
         true,
         {1, 3},
         {}},
        {"older form without clones", heroRecord(gh::HERO_TYPE_KILLER, 2, 1, {}, now), true, true, {0}, {}},
        {"level above the grade's maximum",
         heroRecord(gh::HERO_TYPE_KILLER, 4, 1, {{1}}, now),
         false,
         false,
         {},
         {"!\"Fail to load, invalid hero params!\"", "!\"Fail to load hero!\""}},
        {"grade without an entry",
         heroRecord(gh::HERO_TYPE_KILLER, 1, 3, {}, now),
         false,
         false,
         {},
         {"attr.isValid()", "maxLevel > 0", "!\"Fail to load, invalid hero params!\"",
          "!\"Fail to load old logic hero info!\""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new inventory for each case, since one inventory reports refused records just once and
        // later cases would otherwise stay silent.
        own({});
        // Drops whatever building the base raised, leaving the assertions of loadHero alone.
        takeAsserts();
        EXPECT_EQ(inventory()->loadHero(&c.record, c.skipRepairing), c.loaded);
        EXPECT_EQ(cloneUids(Hero::killer), c.clones);
        EXPECT_EQ(takeAsserts(), c.asserts);
    }
    EXPECT_FALSE(inventory()->loadHero(nullptr, false));
}

// Records that do not load report once per inventory: the first gives its reports, later ones
// are refused with one log line for them all, and a good record among them still loads.
TEST_F(HeroesTest, RefusedRecordsReportOncePerInventory) {
    const int64_t now = kServerNow;
    const gh::Hero noGrade = heroRecord(gh::HERO_TYPE_KILLER, 1, 3, {}, now);
    const gh::Hero tooHigh = heroRecord(gh::HERO_TYPE_KILLER, 4, 1, {{1}}, now);
    const gh::Hero good = heroRecord(gh::HERO_TYPE_KILLER, 2, 1, {{7}}, now);
    own({});
    takeAsserts();
    const test::LogCapture log;
    EXPECT_FALSE(inventory()->loadHero(&noGrade, false));
    const Asserts first = takeAsserts();
    // These are the four assertions of a grade without an entry, listed in full in the test above.
    EXPECT_EQ(first.size(), 4u);
    // Two thousand further refusals, of both kinds and with both values of the skip flag, all
    // without an assertion.
    for (int i = 0; i < 1000; ++i) {
        EXPECT_FALSE(inventory()->loadHero(i % 2 ? &noGrade : &tooHigh, false));
        EXPECT_FALSE(inventory()->loadHero(&tooHigh, true));
    }
    EXPECT_TRUE(inventory()->loadHero(&good, false));
    EXPECT_EQ(takeAsserts(), Asserts{});
    EXPECT_EQ(log.countOf("refused without a report"), 1u);
    EXPECT_EQ(cloneUids(Hero::killer), std::vector<int>{7});
}

// One answer adds at most kMaxLoadedHeroesPerType heroes of a type, clones and older records
// alike, with one log line per full type; the kept heroes still get their repairs.
TEST_F(HeroesTest, TheHeadquartersKeepsNoMoreHeroesOfATypeThanTheCap) {
    constexpr int kCap = HeroesInventory::kMaxLoadedHeroesPerType;
    std::vector<Clone> clones;
    // Runs to kCap inclusive, one clone more than fits. Clone 0 alone has a repair, to show that
    // the cap does not cost a kept hero its process.
    for (int i = 0; i <= kCap; ++i)
        clones.push_back({uint32_t(i), i == 0 ? 50 : 0, 60});
    std::vector<gh::Hero> records = {heroRecord(gh::HERO_TYPE_KILLER, 2, 1, clones, kServerNow)};
    for (int i = 0; i <= kCap; ++i)
        records.push_back(heroRecord(gh::HERO_TYPE_HEALER, 1, 1, {}, kServerNow));
    // A further killer after the type is already full; it must neither load nor add a second log
    // line.
    records.push_back(heroRecord(gh::HERO_TYPE_KILLER, 2, 1, {{9000}}, kServerNow));
    const test::LogCapture log;
    own(records);
    EXPECT_EQ(inventory()->getHeroesCountByType(Hero::killer), kCap);
    EXPECT_EQ(inventory()->getHeroesCountByType(Hero::healer), kCap);
    EXPECT_EQ(inventory()->getHeroesCount(), 2 * kCap);
    EXPECT_EQ(cloneUids(Hero::killer).back(), kCap - 1); // the first clones, in order
    // One line for the killers and one for the healers, although the killers overflow twice.
    EXPECT_EQ(log.countOf("are loaded up to"), 2u);
    int repairing = 0;
    for (int i = 0; i < inventory()->getHeroesCount(); ++i)
        repairing += inventory()->getHeroByID(i)->getRepairProcess() != nullptr;
    EXPECT_EQ(repairing, 1);
}

TEST_F(HeroesTest, OlderRecordsCarryTheirOwnRepair) {
    own({});
    gh::Hero record = records::hero(gh::HERO_TYPE_HEALER, 3, 2);
    // The repair began 60 seconds ago and ends in 40, which gives the total of 100 read below.
    record.set_repair_finish_time(uint32_t(kServerNow + 40));
    record.set_repair_start_time(uint32_t(kServerNow - 60));
    record.set_received_damage(77);
    record.set_enabled_for_attack(true);
    record.set_attack_slot_number(2);
    record.set_show_new_level(true);
    record.set_tutorial(true);
    ASSERT_TRUE(inventory()->loadHero(&record, false));
    Hero* hero = inventory()->getHeroByType(Hero::healer);
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(hero->getCloneUID(), 0);
    EXPECT_EQ(hero->getReceiveDamage(), 77);
    EXPECT_EQ(hero->getFinishRepairTimestamp(), kServerNow + 40);
    EXPECT_EQ(hero->getRepairTotalTime(), 100);
    EXPECT_EQ(hero->getAttackSlotNumber(), 2);
    EXPECT_TRUE(hero->isEnabledForAttack());
    EXPECT_TRUE(hero->isNeedShowNewLevel());
    // The tutorial flag of the record ends up on the inventory, not on the hero.
    EXPECT_TRUE(inventory()->isTutorial());
    // Grade 2 allows levels up to 2 * 6 / 2 = 6, and as the last configured grade it leaves
    // nothing to upgrade to.
    EXPECT_EQ(hero->getMaxLevel(), 6);
    EXPECT_FALSE(hero->isUpgradeAvailable());
}

TEST_F(HeroesTest, TheHeadquartersStartsRepairsStillRunning) {
    const int64_t now = kServerNow;
    // Two records of one type: each hero gets one repair, not one per record.
    own({heroRecord(gh::HERO_TYPE_TANK, 1, 1, {{0, 30, 60}, {1, -5, 60}, {2, 125, 200}}, now),
         heroRecord(gh::HERO_TYPE_TANK, 1, 1, {{5}}, now)});
    EXPECT_EQ(takeAsserts(), Asserts{});
    EXPECT_EQ(cloneUids(Hero::tank), (std::vector<int>{0, 1, 2, 5}));
    // Clones 0 and 2 are in repair. Clone 1's end lies 5 seconds in the past, so it gets no
    // process and counts as available together with clone 5.
    EXPECT_EQ(hq()->getHeroRepairProcesses().size(), 2u);
    EXPECT_EQ(inventory()->getAvailableHeroesCount(Hero::tank), 2);
    EXPECT_EQ(inventory()->getFirstHeroInRepair(Hero::tank)->getCloneUID(), 0);
    EXPECT_EQ(inventory()->getFirstAvailableHero(Hero::tank)->getCloneUID(), 1);
    // Sum of the full lengths of the running repairs, 60 + 200; the 60 seconds of clone 1's
    // finished repair are not counted.
    EXPECT_EQ(inventory()->getTotalHeroRepairTime(Hero::tank), 260);
    advanceSeconds(0.3);
    // The remaining time is the longest one, not a sum, and the 124.7 seconds left are not cut
    // down to 124.
    EXPECT_EQ(inventory()->getTotalHeroRepairRemainedTime(Hero::tank), 125);
    // The clone spawned in an attack still counts as available but is not the first available.
    inventory()->getHeroByTypeAndCloneUID(Hero::tank, 1)->setSpawnedInAttack(true);
    EXPECT_EQ(inventory()->getAvailableHeroesCount(Hero::tank), 2);
    EXPECT_EQ(inventory()->getFirstAvailableHero(Hero::tank)->getCloneUID(), 5);
    // The first repair runs out: the clone is repaired and its process leaves the list.
    tick(31.0);
    Hero* first = inventory()->getHeroByTypeAndCloneUID(Hero::tank, 0);
    EXPECT_FALSE(first->isRepairInProgress());
    EXPECT_EQ(first->getReceiveDamage(), 0);
    EXPECT_EQ(first->getFinishRepairTimestamp(), 0);
    EXPECT_EQ(hq()->getHeroRepairProcesses().size(), 1u);
    // Script events number the types from 0, here the tank, while actions send the wire type,
    // which is 1 for the tank.
    EXPECT_EQ(calls(), "onHeroRepairCallback 0");
}

// A clone uid held twice within a hero type is refused at the load, the first clone kept, with
// one line for the answer; the same uid in another type, and records without clones, still load.
TEST_F(HeroesTest, ACloneUidRepeatedWithinItsTypeIsRefused) {
    const int64_t now = kServerNow;
    const test::LogCapture log;
    // Refused here are the second 4 of the first record and the 5 and 4 of the next one. That
    // leaves 4, 5 and 6, followed by the two records without clones, which both keep uid 0.
    own({heroRecord(gh::HERO_TYPE_TANK, 1, 1, {{4, 30, 60}, {4, 50, 60}, {5}}, now),
         heroRecord(gh::HERO_TYPE_TANK, 1, 1, {{5, 70, 80}, {6}, {4}}, now),
         heroRecord(gh::HERO_TYPE_KILLER, 1, 1, {{4, 40, 60}}, now),
         heroRecord(gh::HERO_TYPE_TANK, 1, 1, {}, now), heroRecord(gh::HERO_TYPE_TANK, 1, 1, {}, now)});
    EXPECT_EQ(takeAsserts(), Asserts{});
    EXPECT_EQ(cloneUids(Hero::tank), (std::vector<int>{4, 5, 6, 0, 0}));
    EXPECT_EQ(cloneUids(Hero::killer), std::vector<int>{4});
    EXPECT_EQ(log.countOf("repeats a clone uid"), 1u) << log.text();
    // The kept twin is the first: its repair is the one that runs.
    EXPECT_EQ(hq()->getHeroRepairProcesses().size(), 2u);
    EXPECT_NEAR(inventory()->getHeroByTypeAndCloneUID(Hero::tank, 4)->getRepairRemainedTime(), 30.0f, 0.1f);
    // The refused twin of clone 5 had a repair of its own, which must not pass to the kept clone.
    EXPECT_FALSE(inventory()->getHeroByTypeAndCloneUID(Hero::tank, 5)->isRepairInProgress());
}

// Records without clones all carry clone uid 0: each repair still ends on the hero it was made
// for, and every clone's repair questions stay answerable before, between and after the ends.
TEST_F(HeroesTest, RepairsOfRecordsWithoutClonesEndOnTheirOwnHero) {
    std::vector<gh::Hero> records;
    for (uint32_t left : {30u, 50u}) {
        gh::Hero record = records::hero(gh::HERO_TYPE_TANK, 1, 1);
        record.set_repair_finish_time(uint32_t(kServerNow + left));
        record.set_repair_start_time(uint32_t(kServerNow - 10));
        record.set_received_damage(left);
        records.push_back(record);
    }
    own(records);
    EXPECT_EQ(cloneUids(Hero::tank), (std::vector<int>{0, 0}));
    ASSERT_EQ(hq()->getHeroRepairProcesses().size(), 2u);
    // Fetched by inventory index, because type and clone uid are the same for both heroes and
    // could not tell them apart.
    Hero* first = inventory()->getHeroByID(0);
    Hero* second = inventory()->getHeroByID(1);
    // Asks each hero the repair questions for the sake of asking, whatever they return, and gives
    // back the longest remaining time of the type.
    const auto ask = [&] {
        for (Hero* hero : {first, second}) {
            hero->getRepairRemainedTime();
            hero->canFinishRepair();
            hero->getNumCrystalsForFinishRepair();
        }
        return inventory()->getTotalHeroRepairRemainedTime(Hero::tank);
    };
    EXPECT_EQ(ask(), 50);
    // After 31 seconds the 30 second repair is over and 50 - 31 = 19 remain on the other; after 51
    // both are over. The calls are not cleared between steps, so the second row repeats the first
    // callback.
    const struct {
        double seconds;
        bool firstInRepair, secondInRepair;
        int longest;
        const char* calls;
    } steps[] = {
        {31.0, false, true, 19, "onHeroRepairCallback 0"},
        {20.0, false, false, 0, "onHeroRepairCallback 0;onHeroRepairCallback 0"},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.seconds);
        tick(s.seconds);
        EXPECT_EQ(first->isRepairInProgress(), s.firstInRepair);
        EXPECT_EQ(second->isRepairInProgress(), s.secondInRepair);
        EXPECT_EQ(ask(), s.longest);
        EXPECT_EQ(calls(), s.calls);
        takeAsserts(); // the repaired clones' questions report that no repair runs
    }
    EXPECT_EQ(second->getReceiveDamage(), 0);
    EXPECT_TRUE(hq()->getHeroRepairProcesses().empty());
    // With no repair left, the request is refused and sends no action.
    EXPECT_FALSE(first->finishRepair());
    EXPECT_FALSE(second->finishRepair());
    EXPECT_EQ(actions(), "");
}

// A level-up is the hero type's: whichever clone starts it pays and sends it once, every clone
// of the type is levelling and rises at its end, and the events come once per level-up.
TEST_F(HeroesTest, ALevelUpIsTheTypesWhicheverCloneStartsIt) {
    const struct {
        const char* name;
        // Index in the inventory, which here equals the clone uid.
        int starter;
        int second; // a clone that tries to start another level-up meanwhile; -1: none
        // How the level-up ends: by letting its 200 seconds pass, or by a cancel from a clone that
        // did not start it.
        std::function<void()> end;
        std::vector<int> levels;
        const char* calls;
        const char* actions;
    } cases[] = {
        {"from the first clone",
         0,
         -1,
         [this] { tick(201.0); },
         {2, 2, 2},
         "onHeroLevelUpStarted 0;onHeroLevelUpComplete 0",
         "hero_research_start(hero_type=1)"},
        {"from a later clone",
         2,
         -1,
         [this] { tick(201.0); },
         {2, 2, 2},
         "onHeroLevelUpStarted 0;onHeroLevelUpComplete 0",
         "hero_research_start(hero_type=1)"},
        {"a second start from another clone",
         1,
         0,
         [this] { tick(201.0); },
         {2, 2, 2},
         "onHeroLevelUpStarted 0;onHeroLevelUpComplete 0",
         "hero_research_start(hero_type=1)"},
        {"cancelled from another clone",
         1,
         -1,
         [this] {
             EXPECT_TRUE(inventory()->getHeroByID(2)->cancelLevelUp());
             tick(0.1); // the cancelled process leaves the base's list
         },
         {1, 1, 1},
         "onHeroLevelUpStarted 0;onHeroLevelUpCancel 0",
         "hero_research_start(hero_type=1);hero_research_cancel(hero_type=1)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Two drones: a second level-up would find one.
        own({heroRecord(gh::HERO_TYPE_TANK, 1, 1, {{0}, {1}, {2}}, kServerNow)}, 3000, 2);
        Hero* starter = inventory()->getHeroByID(c.starter);
        ASSERT_TRUE(starter->startLevelUp());
        if (c.second >= 0) {
            Hero* other = inventory()->getHeroByID(c.second);
            EXPECT_FALSE(other->canLevelUp());
            EXPECT_FALSE(other->startLevelUp());
            EXPECT_EQ(takeAsserts(), Asserts{"can"});
            // The headquarters refuses a second process for the type as well, independently of the
            // check made by the hero.
            EXPECT_EQ(hq()->createHeroLevelUpProcess(Hero::tank, 2), nullptr);
        }
        EXPECT_EQ(titan(), 3000 - 999);
        // The one process is counted by the base and also listed by the headquarters; both must
        // let go of it at the end.
        EXPECT_EQ(mBase->getProcessesCount(), 1);
        EXPECT_EQ(hq()->getHeroLevelUpProcesses().size(), 1u);
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(inventory()->getHeroByID(i)->isLevelUpInProgress()) << i;
            EXPECT_NEAR(inventory()->getHeroByID(i)->getLevelUpRemainedTime(), 200.0f, 0.1f) << i;
        }
        c.end();
        std::vector<int> levels;
        for (int i = 0; i < 3; ++i) {
            levels.push_back(inventory()->getHeroByID(i)->getLevel());
            EXPECT_FALSE(inventory()->getHeroByID(i)->isLevelUpInProgress()) << i;
        }
        EXPECT_EQ(levels, c.levels);
        EXPECT_TRUE(hq()->getHeroLevelUpProcesses().empty());
        EXPECT_EQ(mBase->getProcessesCount(), 0);
        // Compares hero events alone, leaving out the drone and resource events recorded along
        // with them.
        EXPECT_EQ(heroEvents(), c.calls);
        EXPECT_EQ(actions(), c.actions);
        EXPECT_EQ(takeAsserts(), Asserts{});
    }
}

// An instant level-up and a grade raise from any clone raise the whole type, paid and sent once.
TEST_F(HeroesTest, InstantLevelUpsAndGradesRaiseTheWholeType) {
    const struct {
        const char* name;
        // A plain function pointer is enough, because the lambdas in the rows capture nothing.
        bool (*raise)(Hero*);
        int level, grade;
        const char* action;
    } cases[] = {
        {"instantly", [](Hero* hero) { return hero->levelUpInstantly(false); }, 2, 1,
         "hero_research_finish_instantly(hero_type=1)"},
        {"grade", [](Hero* hero) { return hero->upgrade(); }, 1, 2, "hero_upgrade(hero_type=1)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        own({heroRecord(gh::HERO_TYPE_TANK, 1, 1, {{0}, {1}, {2}}, kServerNow)});
        // Grade 2 costs 2 * 5 = 10 cards, so 2 of the 12 are left after the raise. Paying per
        // clone would need 30.
        inventory()->addHeroCards(Hero::tank, 12);
        const int crystals = mBase->getCrystals();
        ASSERT_TRUE(c.raise(inventory()->getHeroByID(1)));
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(inventory()->getHeroByID(i)->getLevel(), c.level) << i;
            EXPECT_EQ(inventory()->getHeroByID(i)->getGrade(), c.grade) << i;
        }
        EXPECT_EQ(actions(), c.action);
        EXPECT_EQ(inventory()->getHeroCardNum(Hero::tank), c.grade == 2 ? 2 : 12);
        // The base has titan enough for the cost of 999, so an instant level-up pays crystals for
        // the 200 seconds alone. A grade takes cards and no crystals.
        EXPECT_EQ(crystals - mBase->getCrystals(),
                  c.level == 2 ? gameAPI::resources::getCrystalsForTime(200) : 0);
        takeAsserts(); // the crystal table is not configured
    }
}

TEST_F(HeroesTest, RepairEndsKeepTheServersWholeRange) {
    const int64_t now = kServerNow;
    // Held in 64 bits so that top + 1 below does not overflow.
    const int64_t top = INT32_MAX;
    const struct {
        // Ends at, just above and far above the largest signed 32-bit value; a signed timestamp
        // would turn the last two negative.
        uint32_t uid;
        int64_t end;
    } clones[] = {{1, top}, {2, top + 1}, {3, UINT32_MAX}};
    std::vector<Clone> records;
    for (const auto& c : clones)
        records.push_back({c.uid, c.end - now, 100});
    own({heroRecord(gh::HERO_TYPE_TANK, 1, 1, records, now)});
    EXPECT_EQ(hq()->getHeroRepairProcesses().size(), 3u);
    for (const auto& c : clones) {
        SCOPED_TRACE(c.uid);
        const Hero* hero = inventory()->getHeroByTypeAndCloneUID(Hero::tank, int(c.uid));
        ASSERT_NE(hero, nullptr);
        EXPECT_EQ(hero->getFinishRepairTimestamp(), c.end);
        EXPECT_TRUE(hero->isRepairInProgress());
    }
    // Past 2^31 the first two are repaired; the last runs on and has its price.
    tick(double(top + 1000 - now));
    const std::vector<bool> inRepair = {false, false, true};
    for (size_t i = 0; i < inRepair.size(); ++i) {
        SCOPED_TRACE(clones[i].uid);
        Hero* hero = inventory()->getHeroByTypeAndCloneUID(Hero::tank, int(clones[i].uid));
        EXPECT_EQ(hero->isRepairInProgress(), bool(inRepair[i]));
    }
    Hero* last = inventory()->getHeroByTypeAndCloneUID(Hero::tank, 3);
    // Its duration is at most INT32_MAX seconds: it still has more than 2^30 to go.
    EXPECT_GT(last->getRepairRemainedTime(), float(1 << 30));
    // A remaining time this large must still give a positive price and not wrap around in the
    // calculation.
    EXPECT_GT(last->getNumCrystalsForFinishRepair(), 0);
    EXPECT_EQ(hq()->getHeroRepairProcesses().size(), 1u);
}

TEST_F(HeroesTest, FinishingARepairMovesTheOthersOfTheType) {
    const int64_t now = kServerNow;
    // Three killers with 125, 30 and 500 seconds left, and a healer to show that other types are
    // untouched.
    own({heroRecord(gh::HERO_TYPE_KILLER, 1, 1, {{3, 125, 200}, {4, 30, 60}, {6, 500, 600}}, now),
         heroRecord(gh::HERO_TYPE_HEALER, 1, 1, {{1, 50, 60}}, now)});
    Hero* longest = inventory()->getHeroByTypeAndCloneUID(Hero::killer, 6);
    Hero* middle = inventory()->getHeroByTypeAndCloneUID(Hero::killer, 3);
    // Read before finishing, since the price follows from the remaining time and is needed
    // afterwards to check the crystals.
    const int price = longest->getNumCrystalsForFinishRepair();
    EXPECT_EQ(price, gameAPI::resources::getCrystalsForTime(500));
    ASSERT_TRUE(longest->canFinishRepair());
    EXPECT_TRUE(longest->finishRepair());
    EXPECT_FALSE(longest->isRepairInProgress());
    EXPECT_EQ(mBase->getCrystals(), 5000 - price);
    // A single action naming clone 6; the other killers ending early is not sent separately.
    EXPECT_EQ(actions(), "hero_repair_finish_now(hero_type=2,clone_uid=6)");
    // The other killers end at once on the next tick; the healer keeps its time.
    EXPECT_FLOAT_EQ(middle->getRepairRemainedTime(), 0.0f);
    tick(0.01);
    EXPECT_EQ(inventory()->getAvailableHeroesCount(Hero::killer), 3);
    EXPECT_NEAR(inventory()->getHeroByType(Hero::healer)->getRepairRemainedTime(), 50.0f, 0.1f);
    // One payment followed by three callbacks with type 1, one for each killer.
    EXPECT_EQ(calls(),
              "onCrystalsChange -" + std::to_string(price) +
                  " finish hero repair;onHeroRepairCallback 1;onHeroRepairCallback 1;onHeroRepairCallback 1");
    EXPECT_FALSE(middle->finishRepair());
    EXPECT_EQ(takeAsserts(), Asserts{});
}

TEST_F(HeroesTest, LevelUpRecordsAttachToTheirHero) {
    // Built by hand instead of through own(), because the headquarters also needs level-up
    // records.
    ProfileBuilder builder(pd::MODE_OWN);
    builder.building(kHQ, Building::btHeadquarters, 2).drone(60);
    auto* hq = builder.edit().mutable_star_base()->mutable_builds(0);
    *hq->add_heroes() = heroRecord(gh::HERO_TYPE_TANK, 1, 1, {}, kServerNow);
    // The healer gets a level-up record but no hero, so one of the two cannot be attached.
    for (gh::HeroType type : {gh::HERO_TYPE_TANK, gh::HERO_TYPE_HEALER}) {
        auto* research = hq->add_research_hero_processes();
        *research->mutable_process_data() = records::processData(50, 200);
        research->set_hero_type(type);
    }
    make(builder.build());
    EXPECT_EQ(takeAsserts(), Asserts{"hero"}); // the healer's level-up has no hero
    Hero* tank = inventory()->getHeroByType(Hero::tank);
    ASSERT_TRUE(tank->isLevelUpInProgress());
    // The local variable hq hides the fixture's method, hence this->.
    EXPECT_EQ(this->hq()->getHeroLevelUpProcesses().size(), 1u);
    // 50 of the 200 seconds have already passed in the record.
    EXPECT_NEAR(tank->getLevelUpRemainedTime(), 150.0f, 0.01f);
    EXPECT_FLOAT_EQ(tank->getLevelUpTotalTime(), 200.0f);
    EXPECT_EQ(mBase->getProcessesCount(), 1);
    tick(151.0);
    EXPECT_EQ(tank->getLevel(), 2);
    EXPECT_TRUE(tank->isNeedShowNewLevel());
    EXPECT_TRUE(this->hq()->getHeroLevelUpProcesses().empty());
    // Attaching a recorded level-up raises no start event; just its end is announced.
    EXPECT_EQ(calls(), "onHeroLevelUpComplete 0");
}

// A level-up its cancel's handler starts again runs, and the server hears of the cancel first.
TEST_F(HeroesTest, ALevelUpTheCancelsHandlerStartsAgainRuns) {
    own({heroRecord(gh::HERO_TYPE_KILLER, 1, 1, {}, kServerNow)});
    Hero* killer = inventory()->getHeroByType(Hero::killer);
    ASSERT_TRUE(killer->startLevelUp());
    // Lets the handler start a new level-up one time; std::exchange clears the flag before the
    // start is made.
    bool armed = true;
    hookOn("onHeroLevelUpCancel", [&] {
        if (std::exchange(armed, false)) {
            EXPECT_TRUE(killer->startLevelUp());
        }
    });
    ASSERT_TRUE(killer->cancelLevelUp());
    // Replaces the handler, which refers to local variables of this test, with one that does
    // nothing.
    hookOn("onHeroLevelUpCancel", [] {});
    EXPECT_FALSE(armed);
    EXPECT_TRUE(killer->isLevelUpInProgress());
    // Two starts and one refund leave 331. The refund's event comes after the cancel event, so the
    // second start is paid from the 1001 titan left by the first.
    EXPECT_EQ(titan(), 2000 - 999 - 999 + 329);
    EXPECT_EQ(actions(), "hero_research_start(hero_type=2);hero_research_cancel(hero_type=2);"
                         "hero_research_start(hero_type=2)");
    EXPECT_EQ(takeAsserts(), Asserts());
}

TEST_F(HeroesTest, LevelUpStartsCancelsAndFinishes) {
    own({heroRecord(gh::HERO_TYPE_KILLER, 1, 1, {}, kServerNow)});
    Hero* killer = inventory()->getHeroByType(Hero::killer);
    // With no level-up running the remaining time reads as -1 and an assertion is raised, so
    // callers should ask isLevelUpInProgress() first.
    EXPECT_FLOAT_EQ(killer->getLevelUpRemainedTime(), -1.0f);
    EXPECT_EQ(takeAsserts(), Asserts{"mLevelUpProcess"});
    // Start: a drone, the cost, the event and the action with the wire type.
    ASSERT_TRUE(killer->canLevelUp());
    ASSERT_TRUE(inventory()->startLevelUp(Hero::killer));
    EXPECT_TRUE(killer->isLevelUpInProgress());
    EXPECT_TRUE(killer->hasDrone());
    EXPECT_EQ(titan(), 2000 - 999);
    // The drone is taken and the cost paid before the start event, so a script handling it sees
    // the new state.
    EXPECT_EQ(calls(), "onDronesStateChanged;onChangeResourcesCount;onHeroLevelUpStarted 1");
    EXPECT_FALSE(killer->canLevelUp());
    // Cancel: a third of 999 comes back, truncated.
    clearCalls();
    ASSERT_TRUE(killer->cancelLevelUp());
    EXPECT_FALSE(killer->isLevelUpInProgress());
    EXPECT_EQ(killer->getLevel(), 1);
    EXPECT_EQ(titan(), 2000 - 999 + 329);
    EXPECT_EQ(calls(), "onDronesStateChanged;onHeroLevelUpCancel 1;onChangeResourcesCount");
    // The update after the cancel comes before the check that the drone is free and before the
    // next start, which needs that drone.
    mBase->update(0.1f);
    EXPECT_TRUE(mBase->getDrones()->hasFreeDrone(false));
    // Start again and finish early for crystals.
    ASSERT_TRUE(killer->startLevelUp());
    const int price = killer->getNumCrystalsForFinishLevelUp();
    // The clock has not moved since the start, so the price covers the full 200 seconds.
    EXPECT_EQ(price, gameAPI::resources::getCrystalsForTime(200));
    clearCalls();
    ASSERT_TRUE(killer->finishLevelUp());
    EXPECT_EQ(killer->getLevel(), 2);
    EXPECT_EQ(mBase->getCrystals(), 5000 - price);
    EXPECT_TRUE(mBase->getDrones()->hasFreeDrone(false));
    EXPECT_EQ(calls(), "onCrystalsChange -" + std::to_string(price) +
                           " finish hero upgrade;onHeroLevelUpComplete 1;onDronesStateChanged");
    // The list runs from the beginning of the test: clearCalls() empties the script events but
    // leaves the actions.
    EXPECT_EQ(actions(), "hero_research_start(hero_type=2);hero_research_cancel(hero_type=2);"
                         "hero_research_start(hero_type=2);hero_research_finish_now(hero_type=2)");
    // Nothing is running any more, so finishing is refused without an assertion or a further
    // payment.
    EXPECT_FALSE(killer->finishLevelUp());
    EXPECT_EQ(takeAsserts(), Asserts{});
}

TEST_F(HeroesTest, InstantLevelUpPaysTheMissingResourceInCrystals) {
    // Level 3 costs 1000 titan, of which 300 are there, and the base has no drone.
    own({heroRecord(gh::HERO_TYPE_HEALER, 2, 1, {}, kServerNow)}, 300, 0);
    Hero* healer = inventory()->getHeroByType(Hero::healer);
    EXPECT_FALSE(healer->canLevelUp()); // neither the resource nor a drone
    // The time is priced as usual and the 700 missing titan are bought on top; the 300 at hand are
    // spent too, leaving 0.
    const int price = gameAPI::resources::getCrystalsForTime(200) +
                      gameAPI::resources::getCrystalsForResources(gameAPI::resources::rtTitan, 700);
    EXPECT_EQ(healer->getNumCrystalsForLevelUpInstantly(), price);
    takeAsserts(); // the crystal table is not configured
    ASSERT_TRUE(healer->canLevelUpInstantly());
    ASSERT_TRUE(healer->levelUpInstantly(false));
    EXPECT_EQ(healer->getLevel(), 3);
    EXPECT_EQ(titan(), 0);
    EXPECT_EQ(mBase->getCrystals(), 5000 - price);
    EXPECT_TRUE(healer->isNeedShowNewLevel());
    EXPECT_EQ(actions(), "hero_research_finish_instantly(hero_type=3)");
    // At the grade's maximum nothing more is possible.
    EXPECT_FALSE(healer->isLevelUpAvailable());
    EXPECT_FALSE(healer->canLevelUpInstantly());
    EXPECT_FALSE(healer->levelUpInstantly(false));
    EXPECT_FALSE(healer->startLevelUp());
    // Looks at the last assertion alone, since the price calculations may raise others before it.
    EXPECT_EQ(takeAsserts().back(), "can");
    EXPECT_EQ(mBase->getCrystals(), 5000 - price); // nothing more was paid
    EXPECT_EQ(healer->getLevel(), 3);
    // The new level is shown once.
    healer->newLevelShowed();
    // The first call cleared the flag, so this one sends nothing.
    healer->newLevelShowed();
    EXPECT_EQ(actions(),
              "hero_research_finish_instantly(hero_type=3);clear_show_new_hero_level(hero_type=3)");
}

TEST_F(HeroesTest, ARefusedPaymentChangesNothing) {
    own({heroRecord(gh::HERO_TYPE_TANK, 1, 1, {}, kServerNow)});
    Hero* tank = inventory()->getHeroByType(Hero::tank);
    // The storage is gone: the base still counts its titan, but nothing can be taken from it.
    mBase->getBuildingByUID(int(kStorage))->setDestroyed(true);
    clearCalls();
    const struct {
        const char* name;
        std::function<bool()> call;
    } cases[] = {
        {"start", [&] { return tank->startLevelUp(); }},
        {"instantly", [&] { return tank->levelUpInstantly(false); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(c.call());
        EXPECT_EQ(tank->getLevel(), 1);
        EXPECT_FALSE(tank->isLevelUpInProgress());
        // The instant level-up also has a price in crystals; none may be lost when the titan
        // cannot be taken.
        EXPECT_EQ(mBase->getCrystals(), 5000);
        EXPECT_EQ(mBase->getProcessesCount(), 0);
        EXPECT_TRUE(mBase->getDrones()->hasFreeDrone(false));
        EXPECT_EQ(actions(), "");
        // No "can" assertion here: the check before the start passes, and it is the payment itself
        // that refuses.
        EXPECT_EQ(takeAsserts(), Asserts{});
    }
    EXPECT_TRUE(hq()->getHeroLevelUpProcesses().empty());
}

TEST_F(HeroesTest, HeroesOutsideTheOwnBaseHaveNoHeadquarters) {
    // Both modes load the hero itself but give it no link to a headquarters, so operations that
    // need one are refused.
    for (pd::ModeType mode : {pd::MODE_GUEST, pd::MODE_ATTACK}) {
        SCOPED_TRACE(mode);
        own({heroRecord(gh::HERO_TYPE_TANK, 1, 1, {{0, 60, 60}}, kServerNow)}, 2000, 1, mode);
        takeAsserts();
        Hero* tank = inventory()->getHeroByType(Hero::tank);
        ASSERT_NE(tank, nullptr);
        EXPECT_FALSE(tank->isRepairInProgress()); // processes only on the own base
        EXPECT_FALSE(tank->startLevelUp());
        EXPECT_FALSE(tank->finishLevelUp());
        EXPECT_FALSE(tank->finishRepair());
        EXPECT_FALSE(tank->canFinishLevelUp());
        EXPECT_EQ(tank->getNumCrystalsForFinishRepair(), 0);
        // One assertion for each of the five calls from startLevelUp() on; asking whether a repair
        // is in progress raises none.
        EXPECT_EQ(takeAsserts(), Asserts(5, "mHQ != nullptr"));
    }
}

TEST_F(HeroesTest, LevelUpNeedsAFreeDroneButInstantDoesNot) {
    own({heroRecord(gh::HERO_TYPE_TANK, 1, 1, {}, kServerNow),
         heroRecord(gh::HERO_TYPE_KILLER, 1, 1, {}, kServerNow)});
    // Takes the single drone of the base, which is what stops the killer below.
    ASSERT_TRUE(inventory()->getHeroByType(Hero::tank)->startLevelUp());
    Hero* killer = inventory()->getHeroByType(Hero::killer);
    // 2000 - 999 leaves 1001, so the resource is not the reason for the refusal.
    EXPECT_TRUE(mBase->hasEnoughResource(gameAPI::resources::rtTitan, 999));
    EXPECT_FALSE(killer->canLevelUp());
    EXPECT_TRUE(killer->canLevelUpInstantly());
    EXPECT_FALSE(killer->startLevelUp());
    EXPECT_EQ(takeAsserts(), Asserts{"can"});
    // The base has no healer, so there is no hero to start with.
    EXPECT_FALSE(inventory()->startLevelUp(Hero::healer));
}

TEST_F(HeroesTest, AttackSlotsAndActions) {
    own({heroRecord(gh::HERO_TYPE_TANK, 1, 1, {{0}, {1}}, kServerNow)});
    Hero* first = inventory()->getHeroByID(0);
    Hero* second = inventory()->getHeroByID(1);
    const struct {
        const char* name;
        Hero* hero;
        bool enable;
        int slot;
        bool changed;
        int slotAfter;
        // The lowest unused slot after the step. With heroes in 1 and 3 it is 2; once slot 1 is
        // given up it is 1.
        int freeSlot;
        std::string action;
    } steps[] = {
        {"enable", first, true, 1, true, 1, 2, "hero_enable_to_attack(hero_type=1,slot_number=1)"},
        {"enable again", first, true, 2, false, 1, 2, ""},
        {"second into slot 3", second, true, 3, true, 3, 2,
         "hero_enable_to_attack(hero_type=1,slot_number=3)"},
        {"disable", first, false, 5, true, -1, 1, "hero_disable_to_attack(hero_type=1)"},
    };
    // The steps share the two heroes and build on each other. Enabling a hero that already has a
    // slot does not move it, and the slot passed when disabling is ignored.
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        mRecorder.clear();
        EXPECT_EQ(s.hero->setToAttack(s.enable, s.slot), s.changed);
        EXPECT_EQ(s.hero->getAttackSlotNumber(), s.slotAfter);
        EXPECT_EQ(inventory()->getFreeAttackerSlot(), s.freeSlot);
        EXPECT_EQ(actions(), s.action);
    }
    // Slot 3 is still held by the second clone, so with 1 and 2 taken all three are full and -1 is
    // returned.
    first->setToAttack(true, 1);
    inventory()->addHero(Hero::healer)->setToAttack(true, 2);
    EXPECT_EQ(inventory()->getFreeAttackerSlot(), -1);
}

TEST_F(HeroesTest, HeroesOutOfRangeAreLoggedNotAsserted) {
    own({heroRecord(gh::HERO_TYPE_TANK, 1, 1, {}, kServerNow)});
    test::LogCapture log;
    // One hero is loaded, so index 0 is the one valid value; both sides of the range give null and
    // a log line.
    EXPECT_EQ(inventory()->getHeroByID(1), nullptr);
    EXPECT_EQ(inventory()->getHeroByID(-1), nullptr);
    EXPECT_NE(log.text().find("Try get hero from HeroesInventory by wrong id(1), heroes_count = 1!"),
              std::string::npos);
    EXPECT_NE(log.text().find("wrong id(-1)"), std::string::npos);
    EXPECT_EQ(takeAsserts(), Asserts{});
}

TEST_F(HeroesTest, CardsUnlockAndUpgradeHeroes) {
    // Level 3 is the maximum at grade 1, and the gap between clone uids 0 and 3 matters for the
    // uid given out further down.
    own({heroRecord(gh::HERO_TYPE_TANK, 3, 1, {{0}, {3}}, kServerNow)});
    game_logic::modules::PlayerModules modules;
    const struct {
        gh::HeroType type;
        uint32_t count;
    } cards[] = {{gh::HERO_TYPE_KILLER, 2},
                 {gh::HERO_TYPE_KILLER, 7},
                 {gh::HERO_TYPE_TANK, 12},
                 {gh::HERO_TYPE_HEALER, 0x80000000u}};
    for (const auto& card : cards) {
        auto* entry = modules.add_hero_cards();
        entry->set_type(card.type);
        entry->set_count(card.count);
    }
    EXPECT_TRUE(inventory()->loadHeroCards(modules));
    EXPECT_EQ(takeAsserts(), Asserts{});
    // A later entry of the same type replaces the earlier one: 7, not 2 + 7.
    EXPECT_EQ(inventory()->getHeroCardNum(Hero::killer), 7);
    EXPECT_EQ(inventory()->getHeroCardNum(Hero::tank), 12);
    EXPECT_EQ(inventory()->getHeroCardNum(Hero::healer), int64_t(0x80000000u)); // all 32 bits held
    EXPECT_TRUE(inventory()->addHeroCards(Hero::healer, INT32_MAX));
    EXPECT_EQ(inventory()->getHeroCardNum(Hero::healer), int64_t(0x80000000u) + INT32_MAX);
    // The amount is a signed int, so the 4294967295 cards need two removals of 2147483647 to come
    // down to 1.
    EXPECT_TRUE(inventory()->removeHeroCards(Hero::healer, INT32_MAX));
    EXPECT_TRUE(inventory()->removeHeroCards(Hero::healer, INT32_MAX));
    EXPECT_EQ(inventory()->getHeroCardNum(Hero::healer), 1);
    EXPECT_TRUE(inventory()->removeHeroCards(Hero::healer, 1));
    // A held type cannot be unlocked, whatever the cards.
    EXPECT_FALSE(inventory()->canUnlockHero(Hero::tank));
    EXPECT_TRUE(inventory()->canUnlockHero(Hero::killer));
    // Unlocking costs the price of grade 1, 5 of the 7 cards, and is sent as the same action as a
    // grade raise.
    Hero* killer = inventory()->unlockHero(Hero::killer);
    ASSERT_NE(killer, nullptr);
    EXPECT_EQ(killer->getLevel(), 1);
    EXPECT_EQ(killer->getGrade(), 1);
    EXPECT_EQ(inventory()->getHeroCardNum(Hero::killer), 2);
    EXPECT_EQ(gameAPI::protocol::getPendingActions().values_size(), 0); // sent at once
    EXPECT_EQ(actions(), "hero_upgrade(hero_type=2)");
    EXPECT_EQ(inventory()->unlockHero(Hero::healer), nullptr);
    // A grade for cards: the level stays, the maximum rises.
    Hero* tank = inventory()->getHeroByType(Hero::tank);
    mRecorder.clear();
    // Level 3 is all that grade 1 allows; the 12 cards pay the 10 for grade 2, which raises the
    // limit to 6.
    EXPECT_FALSE(tank->isLevelUpAvailable());
    ASSERT_TRUE(tank->canUpgrade());
    EXPECT_TRUE(tank->upgrade());
    EXPECT_EQ(tank->getGrade(), 2);
    EXPECT_EQ(tank->getLevel(), 3);
    EXPECT_TRUE(tank->isLevelUpAvailable());
    EXPECT_EQ(inventory()->getHeroCardNum(Hero::tank), 2);
    EXPECT_FALSE(inventory()->getHeroByID(1)->upgrade()); // no cards left for the clone
    EXPECT_EQ(actions(), "hero_upgrade(hero_type=1)");
    // Rewards: further clones take the next clone uid.
    EXPECT_EQ(inventory()->addHero(Hero::tank)->getCloneUID(), 4);
    EXPECT_EQ(inventory()->addHero(Hero::healer)->getCloneUID(), 0);
    EXPECT_EQ(inventory()->getHeroesCountByType(Hero::tank), 3);
    const struct {
        int type;
        int count;
        bool added;
        Asserts asserts;
    } adds[] = {
        {Hero::healer, 3, true, {}},
        {Hero::healer, -1, false, {"cardNum >= 0"}},
        {3, 1, false, {"heroType < Hero::numTypes"}},
    };
    for (const auto& a : adds) {
        EXPECT_EQ(inventory()->addHeroCards(a.type, a.count), a.added);
        EXPECT_EQ(takeAsserts(), a.asserts);
    }
    // Asking for more than the 3 cards held is refused as a whole; the next removal shows that
    // none were taken.
    EXPECT_FALSE(inventory()->removeHeroCards(Hero::healer, 4));
    EXPECT_TRUE(inventory()->removeHeroCards(Hero::healer, 3));
    EXPECT_EQ(inventory()->getHeroCardNum(Hero::healer), 0);
}

} // namespace heroes_test
