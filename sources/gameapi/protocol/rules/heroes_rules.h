// Hero types and the rules of the hero records: accepted heroes, repair times, hero cards,
// heroes used in an attack and hero-pad defenders.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace google::protobuf {
template <typename T> class RepeatedPtrField;
} // namespace google::protobuf

namespace game_logic::heroes {
class Hero;
class HeroAttack;
class HeroCard;
class HeroDefender;
} // namespace game_logic::heroes

namespace gameAPI {
namespace heroes {

enum HeroType : int32_t {
    tank = 0,
    killer = 1,
    healer = 2,
    numTypes = 3,
};

// One hero as the inventory takes it from a record.
struct HeroRecord {
    HeroType type = numTypes;
    uint32_t level = 0;
    uint32_t grade = 0;
    bool enabledForAttack = false;
    int32_t attackSlot = -1; // -1: the hero holds no attack slot
    bool showNewLevel = false;
    uint32_t cloneUID = 0;
    uint32_t receivedDamage = 0;
    uint32_t repairFinishTime = 0;
    uint32_t repairTotalTime = 0;
};

// A hero used in a logged attack.
struct UsedHero {
    HeroType type = numTypes;
    uint32_t level = 0;
    uint32_t timestamp = 0;
};

// The game hero type of a protocol value (wire − 1); false outside 1 to 3.
bool heroTypeFromWire(int32_t wire, HeroType* out);
// The protocol value of a game hero type (type + 1); 0 outside the game's types.
int32_t heroTypeToWire(int32_t type);
// The configuration name ("tank", "killer", "healer"); "" outside the game's types.
const char* heroTypeName(int32_t type);

// A hero is accepted with a known type, level and grade from 1 and a level at most the maximum
// of its grade (maxLevelByGrade[grade − 1]; a grade beyond the table is not accepted).
bool heroAccepted(const HeroRecord& hero, std::span<const uint32_t> maxLevelByGrade);
// The repair's total time, finish less start; 0 when the start lies after the finish.
uint32_t repairTotalTime(uint32_t finishTime, uint32_t startTime);
// Seconds until a repair finishes; 0 or less when it lies in the past.
int64_t repairTimeLeft(uint32_t finishTime, int64_t serverNow);
// Appends the heroes of one record: one per clone, or the record itself without clones. For the
// attacking player's heroes (forAttacker) a clone under repair is passed over. Stops at the first
// hero not accepted and returns false; the heroes before it stay. *tutorial gets the record's flag.
bool readHero(const game_logic::heroes::Hero& record, std::span<const uint32_t> maxLevelByGrade,
              bool forAttacker, std::vector<HeroRecord>* out, bool* tutorial);

// The hero-card count per game hero type: all start at 0 and a later card of a type replaces an
// earlier one.
void heroCardCounts(const google::protobuf::RepeatedPtrField<game_logic::heroes::HeroCard>& cards,
                    std::array<uint32_t, numTypes>* counts);
// The heroes of a match log; false (out cleared) when one has no valid type or a level below 1.
bool usedHeroesFromProto(const google::protobuf::RepeatedPtrField<game_logic::heroes::HeroAttack>& heroes,
                         std::vector<UsedHero>* out);
// The type whose heroes defend a hero pad; false when the record names none.
bool defenderHeroType(const game_logic::heroes::HeroDefender& defender, HeroType* out);

} // namespace heroes
} // namespace gameAPI
