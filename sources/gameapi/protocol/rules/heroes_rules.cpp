/*
 * Converts hero messages into the game's records and rejects heroes whose type, level or grade
 * does not fit. readHero() fills the shared fields once, then adds damage and repair times from
 * either the record or its clones, and each result passes the same acceptance check before it
 * reaches the output list. No state is kept between calls; the level limits come from the caller.
 */
#include "sources/gameapi/protocol/rules/heroes_rules.h"

#include "native/core/log.h"
#include "proto/heroes.pb.h"

#include <limits>

namespace gameAPI {
namespace heroes {

namespace {

constexpr const char* kNames[numTypes] = {"tank", "killer", "healer"};

// The fields that a hero takes from its Hero record whatever its instance.
HeroRecord commonFields(const game_logic::heroes::Hero& record) {
    HeroRecord hero;
    // An unknown type leaves hero.type at numTypes, so the result can be ignored here:
    // heroAccepted() turns such a hero away later.
    heroTypeFromWire(record.type(), &hero.type);
    hero.level = record.level();
    hero.grade = record.grade();
    hero.enabledForAttack = record.enabled_for_attack();
    // Slots count from 1; a number that does not fit the game's slot number holds no slot.
    if (record.has_attack_slot_number() &&
        record.attack_slot_number() <= uint32_t(std::numeric_limits<int32_t>::max()))
        hero.attackSlot = int32_t(record.attack_slot_number());
    hero.showNewLevel = record.show_new_level();
    return hero;
}

bool append(HeroRecord hero, std::span<const uint32_t> maxLevelByGrade, std::vector<HeroRecord>* out) {
    if (!heroAccepted(hero, maxLevelByGrade)) {
        KIV_LOG_ERROR("Hero of type %d, level %u, grade %u is not valid\n", int(hero.type), hero.level,
                      hero.grade);
        return false;
    }
    out->push_back(hero);
    return true;
}

} // namespace

bool heroTypeFromWire(int32_t wire, HeroType* out) {
    if (wire < 1 || wire > numTypes) return false;
    if (out) *out = HeroType(wire - 1);
    return true;
}

int32_t heroTypeToWire(int32_t type) {
    return type >= 0 && type < numTypes ? type + 1 : 0;
}

const char* heroTypeName(int32_t type) {
    return type >= 0 && type < numTypes ? kNames[type] : "";
}

bool heroAccepted(const HeroRecord& hero, std::span<const uint32_t> maxLevelByGrade) {
    // Grade is checked from both ends before it serves as an index. With limits {10, 20}, grade 2
    // allows level 20 but not 21, and grade 3 is refused.
    if (hero.type < 0 || hero.type >= numTypes || hero.level < 1 || hero.grade < 1) return false;
    if (hero.grade > maxLevelByGrade.size()) return false;
    return hero.level <= maxLevelByGrade[hero.grade - 1];
}

uint32_t repairTotalTime(uint32_t finishTime, uint32_t startTime) {
    // Plain unsigned subtraction would wrap: finish 5 and start 8 would give 4294967293 instead of
    // 0.
    return finishTime >= startTime ? finishTime - startTime : 0;
}

int64_t repairTimeLeft(uint32_t finishTime, int64_t serverNow) {
    return int64_t(finishTime) - serverNow;
}

bool readHero(const game_logic::heroes::Hero& record, std::span<const uint32_t> maxLevelByGrade,
              bool forAttacker, std::vector<HeroRecord>* out, bool* tutorial) {
    if (tutorial) *tutorial = record.tutorial();
    const HeroRecord common = commonFields(record);
    // Without clones the record's own damage and repair times count, and forAttacker has no
    // effect.
    if (record.clones_size() == 0) {
        HeroRecord hero = common;
        hero.receivedDamage = record.received_damage();
        hero.repairFinishTime = record.repair_finish_time();
        hero.repairTotalTime = repairTotalTime(record.repair_finish_time(), record.repair_start_time());
        return append(hero, maxLevelByGrade, out);
    }
    for (const game_logic::heroes::HeroClones& clone : record.clones()) {
        // A finish time of 0 marks a clone that is not under repair. If every clone is skipped,
        // the call still succeeds and adds nothing.
        if (forAttacker && clone.repair_finish_time() != 0) continue;
        HeroRecord hero = common;
        hero.cloneUID = clone.clone_uid();
        hero.receivedDamage = clone.received_damage();
        hero.repairFinishTime = clone.repair_finish_time();
        hero.repairTotalTime = repairTotalTime(clone.repair_finish_time(), clone.repair_start_time());
        if (!append(hero, maxLevelByGrade, out)) return false;
    }
    return true;
}

void heroCardCounts(const google::protobuf::RepeatedPtrField<game_logic::heroes::HeroCard>& cards,
                    std::array<uint32_t, numTypes>* counts) {
    counts->fill(0);
    for (const game_logic::heroes::HeroCard& card : cards) {
        HeroType type = numTypes;
        // Cards of unknown type are passed over, which also keeps the index below numTypes.
        if (heroTypeFromWire(card.type(), &type)) (*counts)[type] = card.count();
    }
}

bool usedHeroesFromProto(const google::protobuf::RepeatedPtrField<game_logic::heroes::HeroAttack>& heroes,
                         std::vector<UsedHero>* out) {
    out->clear();
    for (const game_logic::heroes::HeroAttack& entry : heroes) {
        UsedHero hero;
        if (!heroTypeFromWire(entry.type(), &hero.type) || entry.level() < 1) {
            KIV_LOG_ERROR("Used hero of type %d and level %u is not valid\n", int(entry.type()),
                          entry.level());
            // All or nothing, unlike readHero(): heroes read before the bad one are dropped too.
            out->clear();
            return false;
        }
        hero.level = entry.level();
        hero.timestamp = entry.timestamp();
        out->push_back(hero);
    }
    return true;
}

bool defenderHeroType(const game_logic::heroes::HeroDefender& defender, HeroType* out) {
    // An unset enum field reads as its default value, so presence is checked first; otherwise a
    // missing type could pass for a real one.
    return defender.has_hero_type() && heroTypeFromWire(defender.hero_type(), out);
}

} // namespace heroes
} // namespace gameAPI
