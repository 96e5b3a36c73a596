/*
 * Keeps the layout of a star base while it is being edited: copies of its building and decoration
 * records, short entries sorted into groups for listing, and placements that map a uid to a cell.
 * init fills all of these from a profile and an optional preset, cutting lists to what the game
 * would load. Editing then changes the placements alone, while the records keep the saved
 * positions that resetPositions goes back to. Placements and records are matched by uid, buildings
 * and decorations separately. The search for a free cell uses none of this state and relies on a
 * test given by the caller.
 */
#include "sources/gameapi/logic/starbaseeditor/starbaseeditor.h"

#include "native/core/assert.h"
#include "native/core/kept_records.h"
#include "native/core/log.h"
#include "native/core/seams.h"
#include "proto/profile_data.pb.h"
#include "sources/gameapi/logic/buildings/building.h"
#include "sources/gameapi/logic/buildings/military/star_port.h"
#include "sources/gameapi/logic/decoration/decoration.h"
#include "sources/gameapi/logic/heroes/heroes_inventory.h"
#include "sources/gameapi/protocol/rules/heroes_rules.h"
#include "sources/gameapi/protocol/rules/resources_rules.h"
#include "sources/gameapi/protocol/rules/technology_rules.h"
#include "sources/gameapi/protocol/rules/units_rules.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace gameAPI {

namespace {

// A server coordinate as a client cell.
int32_t cellFromServer(int64_t coordinate) {
    // Server position 5 is client cell 7. Preset and saved positions both pass through here, so
    // all placements share one set of coordinates.
    return int32_t(coordinate + 2);
}

bool validGroup(int group) {
    return KIV_REPORT_MSG(group >= 0 && group < StarBaseEditor::numBuildGroups,
                          "bg != BuildGroup::numBuildGroups");
}

// Every query: the map answers each.
seams::Slot<const EditorMapQueries*> gMapQueries({"gameAPI::StarBaseEditor::setMapQueries", seams::kProgram,
                                                  seams::kScene, "the map (map::init)"},
                                                 nullptr, [](const EditorMapQueries* const& q) {
                                                     // A null pointer or a set lacking one of the four
                                                     // functions does not pass this check, so users of
                                                     // accepted queries need not test each function.
                                                     return q && q->isPrebuilderMode && q->getBuildingCell &&
                                                            q->getScreenCentreCell && q->checkEstablishHere;
                                                 });

template <class Entry> using List = google::protobuf::RepeatedPtrField<Entry>;

// Keeps the entries keep(entry, index) holds to, in their order, in a list of their size (a list
// keeps the room of entries it deleted); returns how many were dropped.
template <class Entry, class Keep> int keepWhere(List<Entry>* list, Keep keep) {
    // Kept entries are swapped across rather than copied. The test runs once per entry, in list
    // order, and gets a pointer it may change the entry through; the callers below count and trim
    // inside it.
    List<Entry> kept;
    for (int i = 0; i < list->size(); ++i)
        if (keep(list->Mutable(i), i)) kept.Add()->Swap(list->Mutable(i));
    const int dropped = list->size() - kept.size();
    list->Swap(&kept);
    return dropped;
}

// Frees a list with its entries (clearing keeps them for reuse).
template <class Entry> void dropAll(List<Entry>* list) {
    List<Entry> none;
    list->Swap(&none);
}

// The game's type of a wire type; -1 for none.
template <class Type> int gameType(bool (*fromWire)(int32_t, Type*), int32_t wire) {
    Type type{};
    // Brings each wire enum to a plain int, so keepLastOfEachType can use it as an index and treat
    // -1 as unknown.
    return fromWire(wire, &type) ? int(type) : -1;
}

// Keeps the last entry of each of the Types types typeOf gives (-1 for none): a building's load
// lets a later entry of a type overwrite an earlier one.
template <int Types, class Entry, class TypeOf> int keepLastOfEachType(List<Entry>* list, TypeOf typeOf) {
    std::array<int, Types> last;
    // The first pass notes the last index of each type, the second keeps only the entries at those
    // indices. For types 3, 5, 3 the notes are 2 for type 3 and 1 for type 5, so the list becomes
    // 5, 3 and one entry is dropped. Entries of unknown type are dropped and counted too.
    last.fill(-1);
    for (int i = 0; i < list->size(); ++i) {
        const int type = typeOf(list->Get(i));
        if (type >= 0 && type < Types) last[size_t(type)] = i;
    }
    return keepWhere(list, [&](Entry* entry, int i) {
        const int type = typeOf(*entry);
        return type >= 0 && type < Types && last[size_t(type)] == i;
    });
}

// The headquarters loads the heroes of loadable records (one per clone) up to the inventory's cap
// of each type.
int keepLoadedHeroes(List<game_logic::heroes::Hero>* records) {
    std::array<int, heroes::numTypes> held{};
    int clonesCut = 0;
    const int recordsCut = keepWhere(records, [&](game_logic::heroes::Hero* record, int) {
        heroes::HeroType type = heroes::numTypes;
        // This must come before held is indexed: without a match the type would still be numTypes,
        // one past the end of the array.
        if (!heroes::heroTypeFromWire(record->type(), &type)) return false;
        const int room = HeroesInventory::kMaxLoadedHeroesPerType - held[size_t(type)];
        if (room <= 0 || !Hero::loadable(*record)) return false;
        // A record that fits only in part is shortened, not dropped: with room for 3 and 5 clones,
        // the first 3 stay and 2 are counted as cut.
        if (record->clones_size() > room)
            clonesCut += keepWhere(record->mutable_clones(), [room](auto*, int i) { return i < room; });
        // Read after the trimming, so only kept clones use up room. A record without clones still
        // stands for one hero.
        held[size_t(type)] += std::max(record->clones_size(), 1);
        return true;
    });
    return recordsCut + clonesCut;
}

// The star port loads its ships in id order, 1 first, up to its cap.
int keepLoadedShips(List<game_logic::builds::StarShip>* ships) {
    if (ships->empty()) return 0;
    const int maxLevel = StarPort::getInfo_shipMaxLevel();
    int held = 0;
    return keepWhere(ships, [&](game_logic::builds::StarShip* ship, int) {
        // The id must be the next one in turn, so ids 1, 3, 2 leave 1 and 2. A ship refused for
        // its level also blocks those after it: if ship 2 is over the maximum, ship 3 is dropped
        // because 2 is still awaited.
        const bool loads = held < StarPort::kMaxShips && ship->id() == uint32_t(held) + 1 &&
                           int64_t(ship->level()) <= maxLevel;
        if (loads) ++held;
        return loads;
    });
}

// Trims a building record to what the building's load reads in the editor: the lists it reads to
// their caps, the ones only an own base reads (stores, queues, hero level-ups) dropped whole.
// Returns the entries cut from the lists it reads.
int keepLoaded(game_logic::builds::Build* record) {
    // These five lists are not part of the returned count, so emptying them does not lead to the
    // warning in init.
    dropAll(record->mutable_units());
    dropAll(record->mutable_technologies());
    dropAll(record->mutable_production_unit_tasks());
    dropAll(record->mutable_production_technology_tasks());
    dropAll(record->mutable_research_hero_processes());
    int cut = keepLoadedHeroes(record->mutable_heroes());
    cut += keepLoadedShips(record->mutable_star_ships());
    cut +=
        keepLastOfEachType<resources::numResourceTypes>(record->mutable_resources(), [](const auto& entry) {
            return gameType(&resources::resourceTypeFromWire, entry.type());
        });
    cut += keepLastOfEachType<units::numUnitTypes>(record->mutable_unit_levels(), [](const auto& entry) {
        return gameType(&units::unitTypeFromWire, entry.type());
    });
    cut +=
        keepLastOfEachType<techs::numTechTypes>(record->mutable_technology_levels(), [](const auto& entry) {
            return gameType(&techs::techTypeFromWire, entry.type());
        });
    return cut;
}

} // namespace

void StarBaseEditor::setMapQueries(const EditorMapQueries* queries) {
    // Only the pointer is stored, so the queries must outlive every use made of them through
    // getMapQueries.
    gMapQueries = queries;
}

const EditorMapQueries* StarBaseEditor::getMapQueries() {
    return gMapQueries;
}

// Searches outward from start in steps of two cells and writes the first cell that fits accepts;
// out must not be null. If nothing fits, it returns false and leaves out as it was.
bool StarBaseEditor::findFreeCell(int size, const math::Vec2& start, FitsFn fits, void* context,
                                  math::Vec2* out) {
    if (!fits) return false;
    static const int kSigns[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
    const auto tryOffset = [&](int j, int k) {
        for (const auto& sign : kSigns) {
            // Each offset is mirrored into the four quadrants: from (10, 10), j = 1 and k = 2 try
            // (12, 14), (12, 6), (8, 14) and (8, 6). An offset of 0 merely tries the same cell
            // again.
            const math::Vec2 cell(start.x + float(2 * j * sign[0]), start.y + float(2 * k * sign[1]));
            // Only the cell itself is checked against the map's edges. Whether something of the
            // given size still lies inside from there is for fits to decide.
            if (cell.x >= 0 && cell.x < kMapSize && cell.y >= 0 && cell.y < kMapSize &&
                fits(cell, size, context)) {
                *out = cell;
                return true;
            }
        }
        return false;
    };
    // Ring r holds the offsets whose larger index is r - 1; the inner ones were tried before and
    // are not tried again. Within a ring the order is j, then k, ascending.
    for (int r = 1; r < kMapSize / 2; ++r) {
        const int edge = r - 1;
        for (int j = 0; j < r; ++j) {
            // For a j below the edge only k = edge belongs to this ring; the last j takes the
            // whole row. Ring 3 is thus (0,2), (1,2), (2,0), (2,1), (2,2).
            if (j < edge) {
                if (tryOffset(j, edge)) return true;
                continue;
            }
            for (int k = 0; k < r; ++k)
                if (tryOffset(j, k)) return true;
        }
    }
    return false;
}

StarBaseEditor::StarBaseEditor(StarBase* starBase) : StarBaseModule(starBase) {}
StarBaseEditor::~StarBaseEditor() = default;

// Replaces whatever was loaded before. Placements come from the preset alone: without one, every
// building and decoration starts unplaced, even though the base's records hold positions.
void StarBaseEditor::init(const game_logic::profile_data::StarBase& base,
                          const game_logic::profile_data::StarBasePreset* preset) {
    for (auto& group : mGroups)
        group.clear();
    clearPositions();
    // Records past their group's room are refused, told of once when the groups are filled.
    RefusedRecords full;
    // Counts refused records instead of warning for each, so a large profile yields a single
    // message.
    const auto add = [&full](SimpleArray<BuildInfo, kCapacity>& list, const BuildInfo& info) {
        if (list.canAdd())
            list.add(info);
        else
            full.refuse();
    };
    for (const auto& build : base.builds()) {
        const int type = Building::typeFromProto(build.type());
        add(mGroups[getBuildGroup(type)],
            {false, int32_t(build.uid()), type, int32_t(build.level()), build.has_upgrade_process()});
    }
    // Each kind holds at most kCapacity records and placements: what lies beyond is refused at once.
    const auto kept = [](int count, const char* what) {
        return keptRecords(count, int(kCapacity), [what](int passedOver) {
            KIV_LOG_WARNING("StarBaseEditor::init(): %d %s beyond the first %u refused\n", passedOver, what,
                            kCapacity);
        });
    };
    // The same limit bounds the copy into mRecords further down, so an index in the Decorations
    // group and one given to getDecoration mean the same decoration.
    const int decorations = kept(base.decorations_size(), "decorations");
    for (int i = 0; i < decorations; ++i)
        add(mGroups[Decorations], {true, int32_t(base.decorations(i).uid()),
                                   Decoration::typeFromProto(base.decorations(i).type()), 1, false});
    if (!KIV_REPORT_MSG(!full, "list.canAdd()"))
        KIV_LOG_WARNING("StarBaseEditor::init(): %d records past their group's %u refused\n", full.count(),
                        kCapacity);
    if (preset) {
        const int builds = kept(preset->builds_size(), "preset buildings");
        for (int i = 0; i < builds; ++i)
            setPosition(false, int(preset->builds(i).uid()),
                        math::Vec2(float(cellFromServer(preset->builds(i).position().x())),
                                   float(cellFromServer(preset->builds(i).position().y()))));
        const int placed = kept(preset->decorations_size(), "preset decorations");
        for (int i = 0; i < placed; ++i)
            setPosition(true, int(preset->decorations(i).uid()),
                        math::Vec2(float(cellFromServer(preset->decorations(i).position().x())),
                                   float(cellFromServer(preset->decorations(i).position().y()))));
    }
    // The editor works on copies, so base and preset are not needed once init returns. Replacing
    // the old records makes pointers handed out earlier by getBuild and getDecoration invalid.
    mRecords = std::make_unique<game_logic::profile_data::StarBase>();
    *mRecords->mutable_builds() = base.builds();
    int cut = 0;
    // The trimming is done on the copies; the caller's profile keeps its full lists.
    for (auto& record : *mRecords->mutable_builds())
        cut += keepLoaded(&record);
    if (cut > 0)
        KIV_LOG_WARNING("StarBaseEditor::init(): %d entries of building records beyond what their buildings "
                        "load refused\n",
                        cut);
    for (int i = 0; i < decorations; ++i)
        *mRecords->add_decorations() = base.decorations(i);
    markLoaded();
}

bool StarBaseEditor::getPlacement(int kind, uint32_t uid, math::Vec2* cell) const {
    if (kind != buildings && kind != decorations) return false;
    return findPosition(kind == decorations, int(uid), cell);
}

StarBaseEditor::BuildGroup StarBaseEditor::getBuildGroup(int type) {
    // These tests rely on the order of the building types: a type placed between the first and
    // last tower of either range counts as a tower.
    if ((type >= Building::btGattlingTower && type <= Building::btPlasmaTower) ||
        (type >= Building::btGattlingTower_am && type <= Building::btPlasmaTower_am))
        return Towers;
    if (type == Building::btWall) return Walls;
    switch (type) {
    case Building::btTitanMine:
    case Building::btEnergyGenerator:
    case Building::btTitanStorage:
    case Building::btEnergyStorage:
    case Building::btTitanMine_am:
    case Building::btEnergyGenerator_am:
        return Resources;
    default:
        // Whatever is not listed above lands here, including a type the game does not know, so
        // every record gets a valid group.
        return Buildings;
    }
}

// The pointer leads into the group's own list and must not be kept across another init, which
// clears and refills it.
const StarBaseEditor::BuildInfo* StarBaseEditor::getBuildInfo(int group, int index) const {
    if (!validGroup(group)) return nullptr;
    const auto& list = mGroups[group];
    if (!KIV_REPORT_MSG(index >= 0 && uint32_t(index) < list.size(), "index < mNumElems")) return nullptr;
    return &list[uint32_t(index)];
}

int StarBaseEditor::getGroupSize(int group) const {
    return validGroup(group) ? int(mGroups[group].size()) : 0;
}

// The index follows the order of the records, not that of a group: buildings are spread over
// several groups, so an index from getBuildInfo does not fit here. Before init the answer is null.
const game_logic::builds::Build* StarBaseEditor::getBuild(int index) const {
    if (!mRecords || index < 0 || index >= mRecords->builds_size()) return nullptr;
    return &mRecords->builds(index);
}

const game_logic::decorations::Decoration* StarBaseEditor::getDecoration(int index) const {
    if (!mRecords || index < 0 || index >= mRecords->decorations_size()) return nullptr;
    return &mRecords->decorations(index);
}

int StarBaseEditor::getCount(bool isDecor) const {
    if (!mRecords) return 0;
    return isDecor ? mRecords->decorations_size() : mRecords->builds_size();
}

bool StarBaseEditor::isAllInstalled() const {
    // Compares numbers only, not uids: with 3 building records it takes 3 building placements, and
    // the decorations must match in the same way.
    return int(mBuildingPositions.size()) == getCount(false) &&
           int(mDecorationPositions.size()) == getCount(true);
}

namespace {

int32_t wholeCell(float v) {
    // Converting a float outside the int32 range is undefined in C++, so the value is first held
    // within a billion either way, and NaN or infinity becomes 0. Truncation goes toward zero: 7.9
    // gives 7 and -0.5 gives 0.
    return std::isfinite(v) ? int32_t(std::trunc(std::fmax(std::fmin(v, 1e9f), -1e9f))) : 0;
}

} // namespace

// Adds a placement without looking whether the uid has one already; placeAt is the call that moves
// an existing one. When the list is full, the placement is left out.
void StarBaseEditor::setPosition(bool isDecor, int uid, const math::Vec2& cell) {
    Placements& list = positions(isDecor);
    if (!KIV_REPORT_MSG(list.canAdd(), "canAdd()")) return;
    list.add({uid, wholeCell(cell.x), wholeCell(cell.y)});
}

void StarBaseEditor::placeAt(bool isDecor, int uid, const math::Vec2& cell) {
    const int index = findIndex(isDecor, uid);
    if (index < 0) return setPosition(isDecor, uid, cell);
    // Changing the entry in place keeps the number of placements, on which isAllInstalled depends,
    // and works even when the list is full.
    Placement& placement = positions(isDecor)[uint32_t(index)];
    placement.x = wholeCell(cell.x);
    placement.y = wholeCell(cell.y);
}

void StarBaseEditor::clearPositions() {
    mBuildingPositions.clear();
    mDecorationPositions.clear();
}

int StarBaseEditor::findIndex(bool isDecor, int uid) const {
    const Placements& list = positions(isDecor);
    // Returns the first match. The index holds only until the list changes, so callers look it up
    // anew each time.
    for (uint32_t i = 0; i < list.size(); ++i)
        if (list[i].uid == uid) return int(i);
    return -1;
}

bool StarBaseEditor::findPosition(bool isDecor, int uid, math::Vec2* cell) const {
    const int index = findIndex(isDecor, uid);
    if (index < 0) return false;
    const Placement& placement = positions(isDecor)[uint32_t(index)];
    // cell may be null when the caller only wants to know whether the uid is placed.
    if (cell) *cell = math::Vec2(float(placement.x), float(placement.y));
    return true;
}

void StarBaseEditor::removePosition(bool isDecor, int uid) {
    const int index = findIndex(isDecor, uid);
    // Removing something that is not placed does nothing. The record stays in mRecords, so
    // isAllInstalled turns false until the object is placed again.
    if (index >= 0) positions(isDecor).remove(uint32_t(index), false);
}

void StarBaseEditor::resetPositions() {
    if (!mRecords) return;
    const auto reset = [this](bool isDecor, int uid, int64_t x, int64_t y) {
        const int index = findIndex(isDecor, uid);
        // Only objects that are placed now go back to their saved cell; one taken off the map
        // stays off and is not added again.
        if (index < 0) return;
        Placement& placement = positions(isDecor)[uint32_t(index)];
        placement.x = cellFromServer(x);
        placement.y = cellFromServer(y);
    };
    for (const auto& build : mRecords->builds())
        reset(false, int(build.uid()), build.position().x(), build.position().y());
    for (const auto& decoration : mRecords->decorations())
        reset(true, int(decoration.uid()), decoration.position().x(), decoration.position().y());
}

int StarBaseEditor::getNumPositions(bool isDecor) const {
    return int(positions(isDecor).size());
}

} // namespace gameAPI
