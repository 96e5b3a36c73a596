#include "sources/gameapi/protocol/rules/heroes_rules.h"
#include "tests/sources/gameapi/protocol/base_records_builders.h"
#include "tests/sources/gameapi/protocol/protocol_wire_test_util.h"
#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace heroes_test {

using namespace game_logic::heroes;
using wire::Bytes;
namespace rules = gameAPI::heroes;

namespace {

// Maximum hero level per grade 1, 2 and 3.
constexpr uint32_t kMaxLevels[] = {10, 20, 30};

TEST(HeroesWire, GoldenBytes) {
    struct Case {
        const char* label;
        std::string encoded;
        Bytes expected;
    };
    HeroCard card;
    card.set_type(HERO_TYPE_KILLER);
    card.set_count(3);
    Hero hero = records::hero(HERO_TYPE_HEALER, 5, 2);
    HeroClones* clone = hero.add_clones();
    clone->set_clone_uid(300);
    clone->set_repair_finish_time(1000);
    hero.set_value_14(1);
    DebugHeroesAttackGroup group;
    group.set_group_id(2);
    HeroAttack* attack = group.add_heroes();
    attack->set_type(HERO_TYPE_TANK);
    attack->set_count(4);
    const Case cases[] = {
        {"card", card.SerializeAsString(), {0x08, 0x02, 0x10, 0x03}},
        {"hero with a clone",
         hero.SerializeAsString(),
         {0x08, 0x03, 0x10, 0x05, 0x38, 0x02, 0x5A, 0x06, 0x08, 0xAC, 0x02, 0x20, 0xE8, 0x07, 0x70, 0x01}},
        {"debug group", group.SerializeAsString(), {0x08, 0x02, 0x12, 0x04, 0x08, 0x01, 0x28, 0x04}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wire::hex(c.encoded), wire::hex(c.expected)) << c.label;
}

TEST(HeroesWire, InvalidHeroTypesGoToUnknownFields) {
    struct Case {
        const char* label;
        Bytes data;
        Bytes written;
    };
    const Case cases[] = {
        {"card type 4", {0x08, 0x04, 0x10, 0x02}, {0x10, 0x02, 0x08, 0x04}},
        {"card type 0", {0x08, 0x00}, {0x08, 0x00}},
        {"defender type 9", {0x08, 0x09, 0x10, 0x01}, {0x10, 0x01, 0x08, 0x09}},
    };
    HeroCard card;
    wire::roundTrip(cases[0].data, &card);
    EXPECT_FALSE(card.has_type());
    EXPECT_EQ(card.type(), HERO_TYPE_TANK);
    EXPECT_EQ(wire::hex(wire::roundTrip<HeroCard>(cases[0].data)), wire::hex(cases[0].written));
    EXPECT_EQ(wire::hex(wire::roundTrip<HeroCard>(cases[1].data)), wire::hex(cases[1].written));
    HeroDefender defender;
    EXPECT_EQ(wire::hex(wire::roundTrip(cases[2].data, &defender)), wire::hex(cases[2].written));
    EXPECT_FALSE(defender.has_hero_type());
    // A later invalid value leaves an earlier valid one in place.
    HeroCard kept;
    EXPECT_EQ(wire::hex(wire::roundTrip(Bytes{0x08, 0x02, 0x08, 0x04}, &kept)),
              wire::hex(Bytes{0x08, 0x02, 0x08, 0x04}));
    EXPECT_TRUE(kept.has_type());
    EXPECT_EQ(kept.type(), HERO_TYPE_KILLER);
}

TEST(HeroesWire, FieldFourOfAHeroIsKeptAfterTheKnownFields) {
    const Bytes data = {0x08, 0x01, 0x10, 0x05, 0x20, 0x07, 0x70, 0x01};
    Hero hero;
    ASSERT_TRUE(wire::parses(data, &hero));
    EXPECT_EQ(hero.level(), 5u);
    EXPECT_EQ(hero.value_14(), 1u);
    EXPECT_EQ(wire::hex(hero.SerializeAsString()),
              wire::hex(Bytes{0x08, 0x01, 0x10, 0x05, 0x70, 0x01, 0x20, 0x07}));
}

TEST(HeroesWire, RequiredFields) {
    DebugHeroesAttackGroup group;
    group.set_group_id(1);
    group.add_heroes()->set_level(2);
    const wire::RequiredField fields[] = {
        wire::required<DebugHeroesAttackGroup>("DebugHeroesAttackGroup.group_id", group,
                                               [](DebugHeroesAttackGroup* g) { g->clear_group_id(); }),
    };
    wire::expectRequired(fields);
    // Every other record of the file has no required field.
    EXPECT_TRUE(wire::parses<Hero>(Bytes{}));
    EXPECT_TRUE(wire::parses<HeroClones>(Bytes{}));
    EXPECT_TRUE(wire::parses<HeroAttack>(Bytes{}));
    EXPECT_TRUE(wire::parses<HeroCard>(Bytes{}));
    EXPECT_TRUE(wire::parses<HeroDefender>(Bytes{}));
}

TEST(HeroesRules, TypesAndNames) {
    struct Case {
        int32_t wire;
        rules::HeroType type;
        const char* name;
    };
    const Case cases[] = {
        {1, rules::tank, "tank"}, {2, rules::killer, "killer"}, {3, rules::healer, "healer"}};
    for (const Case& c : cases) {
        rules::HeroType type = rules::numTypes;
        ASSERT_TRUE(rules::heroTypeFromWire(c.wire, &type));
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(rules::heroTypeToWire(c.type), c.wire);
        EXPECT_STREQ(rules::heroTypeName(c.type), c.name);
    }
    for (int32_t bad : {0, 4, -1})
        EXPECT_FALSE(rules::heroTypeFromWire(bad, nullptr)) << bad;
    EXPECT_EQ(rules::heroTypeToWire(rules::numTypes), 0);
    EXPECT_STREQ(rules::heroTypeName(3), "");
}

struct CloneSetup {
    uint32_t uid;
    uint32_t damage;
    uint32_t finish;
    uint32_t start;
};

Hero heroWithClones(uint32_t level, uint32_t grade, std::initializer_list<CloneSetup> clones) {
    Hero hero = records::hero(HERO_TYPE_KILLER, level, grade);
    for (const CloneSetup& setup : clones) {
        HeroClones* clone = hero.add_clones();
        clone->set_clone_uid(setup.uid);
        clone->set_received_damage(setup.damage);
        clone->set_repair_finish_time(setup.finish);
        clone->set_repair_start_time(setup.start);
    }
    return hero;
}

TEST(HeroesRules, ClonesBecomeHeroesOfTheSameKind) {
    Hero hero = heroWithClones(7, 1, {{11, 5, 1000, 400}, {12, 0, 0, 0}});
    hero.set_enabled_for_attack(true);
    hero.set_show_new_level(true);
    hero.set_tutorial(true);
    std::vector<rules::HeroRecord> out;
    bool tutorial = false;
    ASSERT_TRUE(rules::readHero(hero, kMaxLevels, false, &out, &tutorial));
    EXPECT_TRUE(tutorial);
    ASSERT_EQ(out.size(), 2u);
    for (const rules::HeroRecord& h : out) {
        EXPECT_EQ(h.type, rules::killer);
        EXPECT_EQ(h.level, 7u);
        EXPECT_EQ(h.grade, 1u);
        EXPECT_TRUE(h.enabledForAttack);
        EXPECT_TRUE(h.showNewLevel);
        EXPECT_EQ(h.attackSlot, -1);
    }
    EXPECT_EQ(out[0].cloneUID, 11u);
    EXPECT_EQ(out[0].receivedDamage, 5u);
    EXPECT_EQ(out[0].repairFinishTime, 1000u);
    EXPECT_EQ(out[0].repairTotalTime, 600u);
    EXPECT_EQ(out[1].cloneUID, 12u);
    EXPECT_EQ(out[1].repairTotalTime, 0u);
}

TEST(HeroesRules, ReadingOneRecord) {
    struct Case {
        const char* label;
        Hero record;
        bool forAttacker;
        bool ok;
        std::vector<uint32_t> cloneUIDs; // heroes taken, by clone uid
    };
    Hero single = records::hero(HERO_TYPE_TANK, 3, 1);
    single.set_received_damage(9);
    single.set_repair_finish_time(500);
    single.set_repair_start_time(800); // starts after it ends: no negative total
    Hero slotTwo = records::hero(HERO_TYPE_TANK, 3, 1);
    slotTwo.set_attack_slot_number(2);
    const Case cases[] = {
        {"single instance", single, false, true, {0}},
        {"slot two", slotTwo, false, true, {0}},
        {"level 0", records::hero(HERO_TYPE_TANK, 0, 1), false, false, {}},
        {"grade 0", records::hero(HERO_TYPE_TANK, 1, 0), false, false, {}},
        {"level above its grade", records::hero(HERO_TYPE_TANK, 11, 1), false, false, {}},
        {"level at its grade's maximum", records::hero(HERO_TYPE_TANK, 20, 2), false, true, {0}},
        {"grade beyond the table", records::hero(HERO_TYPE_TANK, 1, 4), false, false, {}},
        {"attacker passes over clones under repair",
         heroWithClones(2, 1, {{1, 0, 1, 0}, {2, 0, 0, 0}}),
         true,
         true,
         {2}},
        {"own heroes keep clones under repair",
         heroWithClones(2, 1, {{1, 0, 1, 0}, {2, 0, 0, 0}}),
         false,
         true,
         {1, 2}},
        {"stops at the first bad clone", heroWithClones(0, 1, {{1, 0, 0, 0}}), false, false, {}},
    };
    for (const Case& c : cases) {
        test::LogCapture log;
        std::vector<rules::HeroRecord> out;
        EXPECT_EQ(rules::readHero(c.record, kMaxLevels, c.forAttacker, &out, nullptr), c.ok) << c.label;
        std::vector<uint32_t> uids;
        for (const rules::HeroRecord& h : out)
            uids.push_back(h.cloneUID);
        EXPECT_EQ(uids, c.cloneUIDs) << c.label;
        EXPECT_EQ(log.contains("is not valid"), !c.ok) << c.label;
    }
    std::vector<rules::HeroRecord> out;
    ASSERT_TRUE(rules::readHero(single, kMaxLevels, false, &out, nullptr));
    EXPECT_EQ(out[0].receivedDamage, 9u);
    EXPECT_EQ(out[0].repairFinishTime, 500u);
    EXPECT_EQ(out[0].repairTotalTime, 0u);
    out.clear();
    ASSERT_TRUE(rules::readHero(slotTwo, kMaxLevels, false, &out, nullptr));
    EXPECT_EQ(out[0].attackSlot, 2);
}

TEST(HeroesRules, HeroesBeforeABadOneStay) {
    std::vector<rules::HeroRecord> out(1);
    Hero hero = heroWithClones(5, 1, {{1, 0, 0, 0}});
    HeroClones* second = hero.add_clones();
    second->set_clone_uid(2);
    hero.set_grade(9);
    test::LogCapture log;
    EXPECT_FALSE(rules::readHero(hero, kMaxLevels, false, &out, nullptr));
    EXPECT_EQ(out.size(), 1u); // the entry that was there; nothing of this record is accepted
    hero.set_grade(1);
    hero.set_level(5);
    ASSERT_TRUE(rules::readHero(hero, kMaxLevels, false, &out, nullptr));
    EXPECT_EQ(out.size(), 3u);
}

TEST(HeroesRules, RepairTimes) {
    struct Case {
        uint32_t finish;
        uint32_t start;
        int64_t now;
        uint32_t total;
        int64_t left;
    };
    const Case cases[] = {
        {1000, 400, 900, 600, 100},
        {1000, 400, 1200, 600, -200},
        {1, 0, 1700000000, 1, 1 - 1700000000LL},
        {400, 1000, 0, 0, 400},
        {0xFFFFFFFF, 0, 0, 0xFFFFFFFF, 0xFFFFFFFFLL},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rules::repairTotalTime(c.finish, c.start), c.total) << c.finish << " " << c.start;
        EXPECT_EQ(rules::repairTimeLeft(c.finish, c.now), c.left) << c.finish << " " << c.now;
    }
}

TEST(HeroesRules, LaterCardsOfATypeReplaceEarlierOnes) {
    google::protobuf::RepeatedPtrField<HeroCard> cards;
    const std::pair<HeroType, uint32_t> entries[] = {
        {HERO_TYPE_HEALER, 4}, {HERO_TYPE_TANK, 2}, {HERO_TYPE_HEALER, 1}};
    for (const auto& [type, count] : entries) {
        HeroCard* card = cards.Add();
        card->set_type(type);
        card->set_count(count);
    }
    std::array<uint32_t, rules::numTypes> counts = {9, 9, 9};
    rules::heroCardCounts(cards, &counts);
    EXPECT_EQ(counts, (std::array<uint32_t, rules::numTypes>{2, 0, 1}));
}

TEST(HeroesRules, UsedHeroesNeedAValidTypeAndLevel) {
    google::protobuf::RepeatedPtrField<HeroAttack> heroes;
    HeroAttack* first = heroes.Add();
    first->set_type(HERO_TYPE_HEALER);
    first->set_level(3);
    first->set_timestamp(77);
    std::vector<rules::UsedHero> used;
    ASSERT_TRUE(rules::usedHeroesFromProto(heroes, &used));
    ASSERT_EQ(used.size(), 1u);
    EXPECT_EQ(used[0].type, rules::healer);
    EXPECT_EQ(used[0].level, 3u);
    EXPECT_EQ(used[0].timestamp, 77u);
    heroes.Add()->set_level(0);
    test::LogCapture log;
    EXPECT_FALSE(rules::usedHeroesFromProto(heroes, &used));
    EXPECT_TRUE(used.empty());
}

TEST(HeroesRules, DefenderNeedsItsType) {
    HeroDefender defender;
    rules::HeroType type = rules::numTypes;
    EXPECT_FALSE(rules::defenderHeroType(defender, &type));
    defender.set_value_2(5);
    EXPECT_FALSE(rules::defenderHeroType(defender, &type));
    defender.set_hero_type(HERO_TYPE_HEALER);
    ASSERT_TRUE(rules::defenderHeroType(defender, &type));
    EXPECT_EQ(type, rules::healer);
}

} // namespace

} // namespace heroes_test
