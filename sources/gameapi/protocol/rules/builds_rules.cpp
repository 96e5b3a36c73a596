/*
 * Converts building records from the server into game values and checks them on the way. Kind
 * lookups rest on two constant tables generated from the KIV_BUILDING_TYPES list, one indexed by
 * game kind and one by protocol value. The other functions keep no state: they order records for
 * creation, derive starting health, boosts and stock, check star ships and merge production tasks
 * into queues. Bad input is reported through a return value or replaced by a default, so callers
 * should look at the result before using an output.
 */
#include "sources/gameapi/protocol/rules/builds_rules.h"

#include "native/core/assert.h"
#include "native/core/log.h"
#include "proto/builds.pb.h"
#include "sources/gameapi/protocol/rules/resources_rules.h"
#include "sources/gameapi/protocol/rules/technology_rules.h"
#include "sources/gameapi/protocol/rules/units_rules.h"

#include <algorithm>
#include <vector>
#include <cmath>
#include <cstring>
#include <limits>

namespace gameAPI {
namespace builds {

namespace {

struct KindInfo {
    int32_t wire;
    const char* name;
};

// The enum and this table expand the same list, so a BuildingType is directly the index of its
// row.
constexpr KindInfo kKinds[numBuildingTypes] = {
#define KIV_BUILDING_INFO(kind, wire, name) {wire, name},
    KIV_BUILDING_TYPES(KIV_BUILDING_INFO)
#undef KIV_BUILDING_INFO
};

// Must be at least the largest protocol value in the list. A larger one would index past kinds,
// which stops compilation because kWireTable is a constant expression.
constexpr int32_t kMaxWire = 61;

// Game kind per protocol value, -1 where the value names no kind.
struct WireTable {
    int8_t kinds[kMaxWire + 1];
    constexpr WireTable() : kinds() {
        for (int32_t i = 0; i <= kMaxWire; ++i)
            kinds[i] = -1;
        // Value 0 means that a kind has no protocol value. Skipping it keeps kinds[0] at -1, so
        // btSpacePlatform is never the result of a lookup.
        for (int32_t kind = 0; kind < numBuildingTypes; ++kind)
            if (kKinds[kind].wire > 0) kinds[kKinds[kind].wire] = int8_t(kind);
    }
};

constexpr WireTable kWireTable;

// Compares b with the room left above a, since the sum itself could wrap. With a = 4294967290 and
// b = 10 the room is 5, so the result is the maximum 4294967295.
uint32_t addSaturated(uint32_t a, uint32_t b) {
    return b > std::numeric_limits<uint32_t>::max() - a ? std::numeric_limits<uint32_t>::max() : a + b;
}

// Entries keep the order in which their types first appear: tasks A×2, B×1, A×3 give A×5, B×1.
void addToQueue(std::vector<QueueEntry>* queue, int32_t type, uint32_t count) {
    for (QueueEntry& entry : *queue) {
        if (entry.type == type) {
            entry.count = addSaturated(entry.count, count);
            return;
        }
    }
    queue->push_back({type, count});
}

} // namespace

bool buildingTypeFromWire(int32_t wire, BuildingType* out) {
    // The range test has to come before the table access. On failure out is left untouched.
    if (wire < 1 || wire > kMaxWire || kWireTable.kinds[wire] < 0) return false;
    if (out) *out = BuildingType(kWireTable.kinds[wire]);
    return true;
}

int32_t buildingTypeToWire(int32_t type) {
    return type >= 0 && type < numBuildingTypes ? kKinds[type].wire : 0;
}

const char* buildingTypeName(int32_t type) {
    return type >= 0 && type < numBuildingTypes ? kKinds[type].name : "";
}

bool buildingTypeByName(const char* name, BuildingType* out) {
    if (!name) return false;
    for (int32_t kind = 0; kind < numBuildingTypes; ++kind) {
        if (std::strcmp(kKinds[kind].name, name) == 0) {
            if (out) *out = BuildingType(kind);
            return true;
        }
    }
    return false;
}

// The fallback numBuildingTypes is one past the last kind, so it must not be used as an index.
// buildingTypeToWire and buildingTypeName accept it and give 0 and "".
int32_t buildingTypeOfName(const char* name) {
    BuildingType kind = numBuildingTypes;
    if (buildingTypeByName(name, &kind)) return kind;
    KIV_LOG_ERROR("Can't fins building typename = '%s'\n", name ? name : "");
    KIV_REPORT_MSG(false, "!\"Unknown building type name!\"");
    return numBuildingTypes;
}

namespace {
constexpr const char* kGroupNames[numBuildingGroups] = {"none",  "resource", "tower", "wall",
                                                        "totem", "platform", "tile"};
} // namespace

int32_t buildingGroupByName(const char* name) {
    // A null name ends the loop at once and falls through to the report.
    for (int32_t group = 0; name && group < numBuildingGroups; ++group)
        if (std::strcmp(kGroupNames[group], name) == 0) return group;
    KIV_REPORT_MSG(false, "!\"Unknown building group name!\"");
    return numBuildingGroups;
}

const char* buildingGroupName(int32_t group) {
    if (!KIV_REPORT_MSG(group >= 0 && group < numBuildingGroups, "group < numBuildingGroups")) return "";
    return kGroupNames[group];
}

// Expects the protocol value, not a BuildingType; the two numberings differ.
int32_t buildSortRank(int32_t wire) {
    switch (wire) {
    case game_logic::builds::BUILD_TYPE_DRON_POD:
        return 0;
    case game_logic::builds::BUILD_TYPE_HEADQUARTERS:
        return 1;
    case game_logic::builds::BUILD_TYPE_COMMAND_CENTER:
        return 2;
    case game_logic::builds::BUILD_TYPE_STAR_PORT:
        return 3;
    case game_logic::builds::BUILD_TYPE_AMPLIFYING_TOWER:
    case game_logic::builds::BUILD_TYPE_SPACE_AMPLIFYING_TOWER:
        return 4;
    default:
        return kLastBuildRank;
    }
}

void sortBuilds(google::protobuf::RepeatedPtrField<game_logic::builds::Build>* builds) {
    // One stable pass puts the records into their rank buckets; a bucket is sorted by uid only when
    // its uids are out of order, as records usually come in uid order. The element pointers move,
    // not the records, and equal keys keep their order.
    struct Keyed {
        uint32_t uid;
        uint32_t bucket;
        game_logic::builds::Build* build;
    };
    constexpr uint32_t kBuckets = 6; // ranks 0 to 4, then the last rank
    const size_t count = size_t(builds->size());
    if (count < 2) return;
    // One allocation serves both halves: the first holds the records in their original order, the
    // second receives them by bucket.
    std::vector<Keyed> keyed(count * 2);
    uint32_t starts[kBuckets + 1] = {};
    size_t index = 0;
    for (auto it = builds->pointer_begin(); it != builds->pointer_end(); ++it, ++index) {
        game_logic::builds::Build* build = *it;
        const int32_t rank = buildSortRank(build->type());
        // kLastBuildRank is far too large for an index, so it is folded into the last bucket. A
        // new rank 5 would need a larger kBuckets, or it would mix with the unranked kinds.
        const uint32_t bucket = rank >= 0 && rank < int32_t(kBuckets) - 1 ? uint32_t(rank) : kBuckets - 1;
        keyed[index] = {build->uid(), bucket, build};
        // Counting one place further on lets the running sum below turn counts into start
        // positions. Bucket counts 1, 1, 0, 0, 2, 5 become starts 0, 1, 2, 2, 2, 4, 9.
        ++starts[bucket + 1];
    }
    for (uint32_t bucket = 0; bucket < kBuckets; ++bucket)
        starts[bucket + 1] += starts[bucket];
    Keyed* const sorted = keyed.data() + count;
    uint32_t next[kBuckets];
    // The write positions advance in a copy, because starts is needed again for the bucket bounds.
    std::copy(starts, starts + kBuckets, next);
    for (size_t i = 0; i < count; ++i)
        sorted[next[keyed[i].bucket]++] = keyed[i];
    const auto byUid = [](const Keyed& a, const Keyed& b) { return a.uid < b.uid; };
    for (uint32_t bucket = 0; bucket < kBuckets; ++bucket) {
        Keyed* const first = sorted + starts[bucket];
        Keyed* const last = sorted + starts[bucket + 1];
        if (!std::is_sorted(first, last, byUid)) std::stable_sort(first, last, byUid);
    }
    // Each saved pointer is written back exactly once, so the field still holds every record and
    // none twice.
    auto out = builds->pointer_begin();
    for (size_t i = 0; i < count; ++i)
        *out++ = sorted[i].build;
}

bool healthPercentFromServer(float value, int32_t* percent) {
    // clamp would let NaN through, and converting NaN to an integer is undefined, so this test
    // must come first.
    if (!std::isfinite(value)) return false;
    const float kept = std::clamp(value, 0.0f, 100.0f);
    if (percent) *percent = int32_t(kept);
    return true;
}

InitialHealth initialHealth(const game_logic::builds::Build& build, const HealthContext& context) {
    InitialHealth health;
    // A plain replay is not in this list: replay alone leaves the building whole.
    const bool counts = context.ownBase || context.revengeAttack || context.epicBase || context.revengeReplay;
    if (!counts || !build.has_health_percent()) return health;
    int32_t percent = 0;
    if (!healthPercentFromServer(build.health_percent(), &percent)) {
        KIV_LOG_WARNING("Building %u has a health that is not a number; it starts whole\n", build.uid());
        return health;
    }
    health.percent = percent;
    // Tests the raw float rather than the truncated percent. A health of 0.5 gives 0 percent and
    // destroyed on an epic base, but 0 percent and not destroyed when only ownBase is set.
    health.destroyed =
        (context.epicBase || context.revengeAttack || context.replay) && build.health_percent() < 1.0f;
    return health;
}

bool boostFromProto(const game_logic::builds::Boost& boost, float fallbackCoefficient, BoostState* out) {
    // Computed wide: an elapsed time beyond the duration must not wrap into a long boost.
    const int64_t left = int64_t(boost.duration()) - int64_t(boost.elapsed());
    // A duration of 3600 with 3000 elapsed leaves 600 seconds; with 3700 elapsed it gives -100,
    // and false is returned with out unchanged.
    if (left <= 0 || left > std::numeric_limits<int32_t>::max()) return false;
    BoostState state;
    state.secondsLeft = int32_t(left);
    const float coefficient = boost.coefficient();
    state.coefficient = std::isfinite(coefficient) && coefficient > 0 ? coefficient : fallbackCoefficient;
    if (out) *out = state;
    return true;
}

uint32_t storedAmount(int32_t buildingType, int32_t resourceWire, uint32_t amount, uint32_t capacity) {
    resources::ResourceType resource = resources::numResourceTypes;
    const bool known = resources::resourceTypeFromWire(resourceWire, &resource);
    // An unknown resource never gets the exception and is capped like the rest.
    if (buildingType == btHeadquarters && known && resource == resources::rtAntimatter) return amount;
    return std::min(amount, capacity);
}

bool starShipsValid(const google::protobuf::RepeatedPtrField<game_logic::builds::StarShip>& ships,
                    uint32_t maxCount) {
    const uint32_t limit = std::min(maxCount, kMaxStarShips);
    if (uint32_t(ships.size()) > limit) return false;
    // Ids 1, 2, 3 pass, while 2, 1 or 1, 3 fail. This is what lets starShipIndex turn an id into a
    // place by subtracting 1.
    for (int32_t i = 0; i < ships.size(); ++i)
        if (ships.Get(i).id() != uint32_t(i) + 1) return false;
    return true;
}

int32_t starShipIndex(uint32_t starShipId, int32_t numShips) {
    // numShips is tested for being positive before the cast, as a negative count would become a
    // huge unsigned limit.
    if (starShipId == 0 || numShips <= 0 || starShipId > uint32_t(numShips)) return -1;
    return int32_t(starShipId) - 1;
}

int64_t mercenariesTimeLeft(const game_logic::builds::Build& build, int64_t serverNow) {
    if (!build.has_mercenaries_end_time()) return 0;
    return std::max<int64_t>(0, int64_t(build.mercenaries_end_time()) - serverNow);
}

// Replaces whatever out held. A false result still leaves a usable queue of the tasks whose types
// are known.
bool unitQueueFromProto(
    const google::protobuf::RepeatedPtrField<game_logic::builds::ProductionUnitTask>& tasks,
    std::vector<QueueEntry>* out) {
    out->clear();
    bool ok = true;
    for (const game_logic::builds::ProductionUnitTask& task : tasks) {
        units::UnitType type = units::numUnitTypes;
        if (!units::unitTypeFromWire(task.unit_type(), &type)) {
            KIV_LOG_ERROR("Unit production task with unknown unit type %d left out\n", int(task.unit_type()));
            ok = false;
            continue;
        }
        addToQueue(out, type, task.count());
    }
    return ok;
}

// Works as unitQueueFromProto does, with technology types; the type numbers of the two queues are
// separate and must not be mixed.
bool techQueueFromProto(
    const google::protobuf::RepeatedPtrField<game_logic::builds::ProductionTechnologyTask>& tasks,
    std::vector<QueueEntry>* out) {
    out->clear();
    bool ok = true;
    for (const game_logic::builds::ProductionTechnologyTask& task : tasks) {
        techs::TechType type = techs::numTechTypes;
        if (!techs::techTypeFromWire(task.technology_type(), &type)) {
            KIV_LOG_ERROR("Technology production task with unknown type %d left out\n",
                          int(task.technology_type()));
            ok = false;
            continue;
        }
        addToQueue(out, type, task.count());
    }
    return ok;
}

// Tasks with a count of 0 stay in the queue, so the first entry is not always the current one:
// counts 0, 0, 4 give index 2.
int32_t currentQueueEntry(const std::vector<QueueEntry>& queue) {
    for (size_t i = 0; i < queue.size(); ++i)
        if (queue[i].count > 0) return int32_t(i);
    return -1;
}

} // namespace builds
} // namespace gameAPI
