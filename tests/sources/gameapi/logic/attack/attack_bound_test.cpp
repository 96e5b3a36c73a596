// A battle whose attack log refused a record: the battle ends where the log ends, for the model,
// for the actions the server gets and for the replay of what it got.
#include "sources/gameapi/logic/attack/attack_info.h"

#include "native/core/vary.h"
#include "proto/user_actions.pb.h"
#include "sources/gameapi/logic/buildings/building.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/logic/technology/techs.h"
#include "sources/gameapi/profile/profile.h"
#include "sources/gameapi/protocol/protocol.h"
#include "tests/sources/gameapi/logic/attack/attack_fixture.h"
#include "tests/support/log_capture.h"
#include "tests/support/star_base_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace attack_bound_test {

namespace pd = game_logic::profile_data;
namespace gh = game_logic::heroes;
using gameAPI::AttackInfo;
using gameAPI::AttackLog;
using gameAPI::Building;
using gameAPI::Hero;

constexpr uint32_t kStorage = 900;

// The attack target of the attack tests with a tank hero (clone 3), a rocket strike, a titan
// storage of 1,000 titan that gives half of it, and heroes of 400 health.
class AttackBoundTest : public test::AttackFixture {
protected:
    void SetUp() override {
        AttackFixture::SetUp();
        installHeroes().addInt("max_heroes_in_battle", 5);
        install(gameAPI::techs::kTechnologiesConfig).addArray("rocket_strike").addDict(nullptr);
        plist::Elem storage = config::get(config::getIndexByName("mining")).getElement("titan_storage");
        for (uint32_t level = 0; level < storage.getNumElems(); ++level) {
            storage.getElementAt(level).removeElement("capacity");
            storage.getElementAt(level).addInt("capacity", 5000);
        }
    }
    static pd::ProfileData targetProfile() {
        pd::ProfileData profile = attackProfile(pd::MODE_ATTACK);
        profile.mutable_star_base()->MergeFrom(
            test::ProfileBuilder(pd::MODE_ATTACK)
                .storage(kStorage, Building::btTitanStorage, test::Stock{5000, 1000, 0, 0, 0, 1})
                .build()
                .star_base());
        pd::AttackModeData* data = profile.mutable_attack_mode_data();
        data->mutable_grab_resource_percent()->set_storages_percent(50);
        gh::Hero* tank = data->add_heroes();
        tank->set_type(gh::HERO_TYPE_TANK);
        tank->set_level(1);
        tank->set_grade(1);
        tank->add_clones()->set_clone_uid(3);
        auto* tech = data->add_technologies();
        tech->set_type(game_logic::technology::ROCKET_STRIKE);
        tech->set_count(2);
        tech->set_level(0);
        return profile;
    }
    static test::GameRequest finishRequest() {
        for (const test::GameRequest& request : server().requests())
            if (request.path.find("/attack/finish") != std::string::npos) return request;
        return test::GameRequest();
    }
};

// A unit's records fill the log until it refuses one. From that refusal on, the battle is over for
// everything that would go unrecorded: every way into the battle is refused and changes nothing,
// no action is queued, and a hit on a storage frees no loot. The next update finishes the attack
// as when its time runs out (the end record, the finish request, one line); what the server got
// is the whole log, and its replay plays every record up to the end and ends there.
TEST_F(AttackBoundTest, ABattleEndsWhereItsLogEnds) {
    server().queueAnswer(profileAnswer(targetProfile()));
    ASSERT_TRUE(gameAPI::profile::requestStarBaseForAttack("", false, false, false));
    ASSERT_TRUE(pumpAnswered());
    gameAPI::StarBase* base = gameAPI::profile::getStarBase();
    ASSERT_NE(base, nullptr);
    AttackInfo* attack = base->getAttackInfo();
    Building* storage = base->getBuildingByUID(kStorage);
    ASSERT_NE(storage, nullptr);
    server().reset();
    ASSERT_TRUE(attack->startPreview());
    ASSERT_TRUE(attack->goToBattle());
    event::send(AttackInfo::kEventResourcesLoaded, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return attack->getStatus() == AttackInfo::sBattle; }));
    ASSERT_EQ(attack->getAvailableResource(0), 500);

    // Before the bound: a marine, the tank and a quarter of the storage's health.
    ASSERT_TRUE(attack->spawnUnit(AttackInfo::atOwn, 0, {3, 4}, false)); // 10000
    ASSERT_TRUE(attack->spawnHero(Hero::tank, {5, 6}));                  // 10001
    ASSERT_TRUE(storage->makeDamage(25.0));
    attack->buildingDamage(int(kStorage), 25); // as the building's logic records the hit
    ASSERT_EQ(attack->getLootedResource(0), 125);
    int written = 0;
    while (attack->unitAttack(10000))
        ++written;
    AttackLog& log = attack->getAttackLog();
    ASSERT_TRUE(log.isClosed());
    EXPECT_GT(written, 1000000);
    const uint32_t closedAt = log.getDataSize();
    EXPECT_GT(closedAt + gameAPI::attack_log::kEndReserveBytes + 3, gameAPI::attack_log::kMaxAttackLogBytes);
    EXPECT_FALSE(attack->inBattle());
    EXPECT_EQ(attack->getStatus(), AttackInfo::sBattle); // the finish waits for the update

    const struct {
        const char* name;
        std::function<bool()> call;
    } ways[] = {
        {"an own unit's spawn",
         [&] {
             return attack->spawnUnit(AttackInfo::atOwn, 0, {3, 4}, false);
         }},
        {"a mercenary's spawn",
         [&] {
             return attack->spawnUnit(AttackInfo::atMerc, 0, {3, 4}, false);
         }},
        {"a clone",
         [&] {
             return attack->spawnUnit(AttackInfo::atOwn, 0, {3, 4}, true);
         }},
        {"a technology",
         [&] {
             return attack->techUse(AttackInfo::atOwn, 0, {7, 8});
         }},
        {"a hero's damage", [&] { return attack->hitHero(Hero::tank, 10001, 50); }},
        {"a unit's damage", [&] { return attack->hitUnit(10000, 100); }},
        {"a hit on the storage", [&] { return storage->makeDamage(50.0); }},
        {"the model's report of a hit", [&] { return attack->buildingHit(storage, 50.0f); }},
        {"loot", [&] { return attack->lootResource(storage, 0, 10); }},
        {"a unit's record", [&] { return attack->unitAttack(10000); }},
        {"an attack action", [] { return gameAPI::protocol::attackAction(gameAPI::protocol::aaUnitSpawn); }},
        {"a building's damage", [] { return gameAPI::protocol::addBuildingDamage(kStorage, 10.0); }},
    };
    const size_t pending = gameAPI::protocol::getPendingActions().values_size();
    for (const auto& way : ways)
        EXPECT_FALSE(way.call()) << way.name;
    EXPECT_EQ(gameAPI::protocol::getPendingActions().values_size(), pending) << "an action was queued";
    EXPECT_EQ(attack->getUnitGroupNumSpawned(AttackInfo::atOwn, 0), 1);
    EXPECT_EQ(attack->getUnitGroupNumSpawned(AttackInfo::atMerc, 0), 0);
    EXPECT_EQ(attack->getUnitGroupNumKilled(AttackInfo::atOwn, 0), 0);
    EXPECT_EQ(attack->getTechGroupNumUsed(AttackInfo::atOwn, 0), 0);
    EXPECT_EQ(attack->getNumSpawnedUnits(), 2);
    EXPECT_EQ(attack->getSpawnedUnit(10001)->health, 400.0f);
    EXPECT_EQ(storage->getHealth(), 75.0f);
    EXPECT_EQ(attack->getLootedResource(0), 125);
    EXPECT_EQ(log.getDataSize(), closedAt);

    // The next update ends it.
    const test::LogCapture lines;
    attack->update(0.016f);
    EXPECT_EQ(attack->getStatus(), AttackInfo::sFinishing);
    ASSERT_TRUE(pumpUntil([&] { return attack->getStatus() == AttackInfo::sFinished; }));
    EXPECT_EQ(lines.countOf("the battle ends there"), 1u) << lines.text();
    const test::GameRequest finish = finishRequest();
    EXPECT_NE(test::describeRequest(finish).find("end_reason=time_out"), std::string::npos)
        << test::describeRequest(finish);
    EXPECT_EQ(receivedActions(),
              (std::vector<std::string>{"unit_spawn(type=1)", "hero_clones_spawn(hero_type=1,clone_uid=3)",
                                        "building_hit(buildingUID=900,damage=25.000000,titan_grab_count="
                                        "125.000000,energy_grab_count=0.000000)"}));

    // The server holds the whole log; it replays to the same end.
    const std::string received = receivedLog();
    ASSERT_EQ(received.size(), log.getDataSize());
    EXPECT_LE(received.size(), gameAPI::attack_log::kMaxAttackLogBytes);
    const std::vector<std::string> events = replayed(received);
    ASSERT_EQ(events.size(), size_t(written) + 4);
    EXPECT_EQ(std::vector<std::string>(events.begin(), events.begin() + 4),
              (std::vector<std::string>{"onSpawnOwnUnit 0 3 4", "onHeroSpawn 0 5 6",
                                        "onBuildingDamage 900 25", "onUnitAttack 10000"}));
    EXPECT_EQ(events.back(), "onBattleEnd");
    EXPECT_EQ(events[events.size() - 2], "onUnitAttack 10000");
    EXPECT_TRUE(takeAsserts().empty());
}

// What the model holds of the battle's units and heroes, and what the protocol holds to send.
struct Held {
    int spawned, killed, count, units;
    float marineHealth, tankHealth;
    int tankInBattle, tanksLeft;
    int actions, hits;
    bool operator==(const Held&) const = default;
    friend void PrintTo(const Held& h, std::ostream* os) {
        *os << "spawned " << h.spawned << " killed " << h.killed << " count " << h.count << " units "
            << h.units << " marine " << h.marineHealth << " tank " << h.tankHealth << " tanks in battle "
            << h.tankInBattle << " left " << h.tanksLeft << " actions " << h.actions << " hits " << h.hits;
    }
};

// Every other operation that changes the model or sends an action beside its record, with its own
// record the one the full log refuses: refused whole, the log closed where it was.
TEST_F(AttackBoundTest, AnOperationWhoseRecordTheLogRefusesChangesNothing) {
    const struct {
        const char* name;
        uint32_t recordBytes;
        std::function<bool(AttackInfo*)> call;
    } cases[] = {
        {"a hero's spawn", 6,
         [](AttackInfo* a) {
             return a->spawnHero(Hero::tank, {5, 6});
         }},
        {"a hit on a hero", 4, [](AttackInfo* a) { return a->hitHero(Hero::tank, 10001, 50); }},
        {"a hit on a unit", 4, [](AttackInfo* a) { return a->hitUnit(10000, 100); }},
        {"a unit's respawn", 3,
         [](AttackInfo* a) {
             a->respawnUnit(10000);
             return true;
         }},
        {"a defender from its pad", 3,
         [](AttackInfo* a) {
             return a->defenderSpawn({0, 0}, Hero::tank, 1, 1);
         }},
        {"a unit's reversal", 3,
         [](AttackInfo* a) {
             a->reversibilityUnit(10000);
             return true;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server().reset();
        server().queueAnswer(profileAnswer(targetProfile()));
        ASSERT_TRUE(gameAPI::profile::requestStarBaseForAttack("", false, false, false));
        ASSERT_TRUE(pumpAnswered());
        gameAPI::StarBase* base = gameAPI::profile::getStarBase();
        ASSERT_NE(base, nullptr);
        AttackInfo* attack = base->getAttackInfo();
        ASSERT_TRUE(attack->startPreview());
        ASSERT_TRUE(attack->goToBattle());
        event::send(AttackInfo::kEventResourcesLoaded, nullptr);
        ASSERT_TRUE(pumpUntil([&] { return attack->getStatus() == AttackInfo::sBattle; }));
        ASSERT_TRUE(attack->spawnUnit(AttackInfo::atOwn, 0, {3, 4}, false)); // 10000
        const bool heroFirst = std::string(c.name) != "a hero's spawn";
        if (heroFirst) {
            ASSERT_TRUE(attack->spawnHero(Hero::tank, {5, 6})); // 10001
        }
        ASSERT_TRUE(attack->hitUnit(10000, 30));

        AttackLog& log = attack->getAttackLog();
        const uint32_t bound =
            gameAPI::attack_log::kMaxAttackLogBytes - gameAPI::attack_log::kEndReserveBytes;
        while (bound - log.getDataSize() >= c.recordBytes)
            if (!attack->unitAttack(10000)) break;
        ASSERT_FALSE(log.isClosed());
        const uint32_t filled = log.getDataSize();
        ASSERT_LT(bound - filled, c.recordBytes);
        const auto held = [&] {
            const AttackInfo::SpawnedUnit* tank = heroFirst ? attack->getSpawnedUnit(10001) : nullptr;
            return Held{attack->getUnitGroupNumSpawned(AttackInfo::atOwn, 0),
                        attack->getUnitGroupNumKilled(AttackInfo::atOwn, 0),
                        attack->getUnitGroupCount(AttackInfo::atOwn, 0),
                        attack->getNumSpawnedUnits(),
                        attack->getSpawnedUnit(10000)->health,
                        tank ? tank->health : -1.0f,
                        attack->getHeroCounter(Hero::tank)->inBattle,
                        attack->getAvailableHeroesSizeByType(Hero::tank),
                        gameAPI::protocol::getPendingActions().values_size(),
                        int(gameAPI::protocol::getNumBuildingHits())};
        };
        const Held before = held();
        c.call(attack);
        EXPECT_EQ(held(), before);
        EXPECT_TRUE(log.isClosed());
        EXPECT_EQ(log.getDataSize(), filled);
        attack->update(0.016f);
        ASSERT_TRUE(pumpUntil([&] { return attack->getStatus() == AttackInfo::sFinished; }));
        takeAsserts();
    }
}

} // namespace attack_bound_test
