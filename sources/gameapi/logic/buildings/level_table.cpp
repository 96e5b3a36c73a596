/*
 * Fills the per-kind cache behind the building look-ups. The inline kind() returns a cached entry
 * while its generation is current and otherwise calls refill, which has fill read the kind's
 * arrays and then each level. A refill replaces the kind's vector in place, so a Level pointer
 * must not be kept across a config change.
 */
#include "sources/gameapi/logic/buildings/level_table.h"

#include "native/common/config.h"
#include "sources/gameapi/logic/config/config_numbers.h"
#include "sources/gameapi/logic/resources/resources.h"
#include "sources/gameapi/protocol/rules/builds_rules.h"
#include "sources/gameapi/protocol/rules/config_time.h"

#include <algorithm>
#include <cstring>

namespace gameAPI {
namespace level_table {

namespace {

// Shared result for types out of range: it has no entries and maxLevel -1, so level() gives null
// for it.
const Kind kNoKind;

plist::Elem kindIn(const char* configName, const char* typeName) {
    return config::get(config::getIndexByName(configName)).getElement(typeName);
}

const char* textOf(plist::Elem elem) {
    return elem.isValid() ? elem.getString("") : "";
}

void readLevel(plist::Elem entry, Level& level) {
    level.entry = entry;
    if (!entry.isValid()) return;
    level.health = configInt(entry.getElement("health"), 0);
    level.hqLevel = configInt(entry.getElement("hq_level"), 0);
    level.cost = configInt(entry.getElement("cost"), 0);
    level.costName = textOf(entry.getElement("cost_resource"));
    int resource = resources::numResourceTypes;
    for (int type = 0; type < resources::numResourceTypes; ++type)
        if (std::strcmp(level.costName, resources::getResourceTypeName(type)) == 0) resource = type;
    level.costResource = resource;
    level.buildTime = game_tools::parseConfigTimeStr(textOf(entry.getElement("build_time")));
}

void readMining(plist::Elem entry, Level& level) {
    level.mining = entry;
    if (!entry.isValid()) return;
    const plist::Elem capacity = entry.getElement("capacity");
    // Keeps a missing capacity apart from a configured 0, as both leave the number at 0.
    level.hasCapacity = capacity.isValid();
    level.capacity = configInt(capacity, 0);
    level.amCapacity = configInt(entry.getElement("am_capacity"), 0);
    level.rph = configInt(entry.getElement("rph"), 0);
}

void fill(int type, Kind& kind) {
    const char* name = builds::buildingTypeName(type);
    // Starting from an empty kind keeps values of the previous generation from surviving where the
    // new config has no entry.
    kind = Kind();
    kind.levels = kindIn("buildings", name);
    kind.crystals = kindIn("buildings_crystals", name);
    kind.limitedTime = kindIn("buildings_limited_time", name);
    kind.limits = kindIn("building_limits", name);
    kind.levelLimit = kindIn("building_level_limits", name);
    kind.crystalBought = kind.crystals.getElementAt(0).isValid();
    const plist::Elem mining = kindIn("mining", name);
    const uint32_t levels = kind.levels.getNumElems();
    const uint32_t miningLevels = mining.getNumElems();
    kind.maxLevel = int(std::min<uint32_t>(levels, uint32_t(INT32_MAX))) - 1;
    // Sized by the longer array: with 3 building levels and 5 mining levels there are 5 entries,
    // the last two without a building entry, and maxLevel is 2.
    kind.entries.resize(std::max(levels, miningLevels));
    for (uint32_t index = 0; index < kind.entries.size(); ++index) {
        Level& level = kind.entries[index];
        if (index < levels) readLevel(kind.levels.getElementAt(index), level);
        if (index < miningLevels) readMining(mining.getElementAt(index), level);
    }
}

} // namespace

namespace detail {

Cached gKinds[kNumKinds];

const Kind& refill(int type) {
    if (type < 0 || type >= kNumKinds) return kNoKind;
    Cached& cached = gKinds[type];
    // The generation is noted before reading, so a config replaced during the read would make the
    // next look-up read again.
    cached.generation = config::getGeneration();
    fill(type, cached.kind);
    cached.filled = true;
    return cached.kind;
}

} // namespace detail

static_assert(kNumKinds == builds::numBuildingTypes, "one entry per building kind");

} // namespace level_table
} // namespace gameAPI
