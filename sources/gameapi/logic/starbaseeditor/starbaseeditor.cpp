#include "sources/gameapi/logic/starbaseeditor/starbaseeditor.h"

#include "native/core/assert.h"
#include "native/core/log.h"
#include "proto/profile_data.pb.h"
#include "sources/gameapi/logic/buildings/building.h"
#include "sources/gameapi/logic/decoration/decoration.h"

#include <algorithm>
#include <cmath>

namespace gameAPI {

namespace {

// A server coordinate as a client cell.
int32_t cellFromServer(int64_t coordinate) {
    return int32_t(coordinate + 2);
}

bool validGroup(int group) {
    return KIV_REPORT_MSG(group >= 0 && group < StarBaseEditor::numBuildGroups,
                          "bg != BuildGroup::numBuildGroups");
}

const EditorMapQueries* gMapQueries = nullptr;

} // namespace

void StarBaseEditor::setMapQueries(const EditorMapQueries* queries) {
    gMapQueries = queries;
}

const EditorMapQueries* StarBaseEditor::getMapQueries() {
    return gMapQueries;
}

bool StarBaseEditor::findFreeCell(int size, const math::Vec2& start, FitsFn fits, void* context,
                                  math::Vec2* out) {
    if (!fits) return false;
    static const int kSigns[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
    const auto tryOffset = [&](int j, int k) {
        for (const auto& sign : kSigns) {
            const math::Vec2 cell(start.x + float(2 * j * sign[0]), start.y + float(2 * k * sign[1]));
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

void StarBaseEditor::init(const game_logic::profile_data::StarBase& base,
                          const game_logic::profile_data::StarBasePreset* preset) {
    for (auto& group : mGroups)
        group.clear();
    clearPositions();
    const auto add = [](SimpleArray<BuildInfo, kCapacity>& list, const BuildInfo& info) {
        if (KIV_REPORT(list.canAdd())) list.add(info);
    };
    for (const auto& build : base.builds()) {
        const int type = Building::typeFromProto(build.type());
        add(mGroups[getBuildGroup(type)],
            {false, int32_t(build.uid()), type, int32_t(build.level()), build.has_upgrade_process()});
    }
    // Each kind holds at most kCapacity records and placements: what lies beyond is refused at once.
    const auto kept = [](int count, const char* what) {
        if (count > int(kCapacity))
            KIV_LOG_WARNING("StarBaseEditor::init(): %d %s beyond the first %u refused\n",
                            count - int(kCapacity), what, kCapacity);
        return std::min(count, int(kCapacity));
    };
    const int decorations = kept(base.decorations_size(), "decorations");
    for (int i = 0; i < decorations; ++i)
        add(mGroups[Decorations], {true, int32_t(base.decorations(i).uid()),
                                   Decoration::typeFromProto(base.decorations(i).type()), 1, false});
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
    mRecords = std::make_unique<game_logic::profile_data::StarBase>();
    *mRecords->mutable_builds() = base.builds();
    for (int i = 0; i < decorations; ++i)
        *mRecords->add_decorations() = base.decorations(i);
    markLoaded();
}

bool StarBaseEditor::getPlacement(int kind, uint32_t uid, math::Vec2* cell) const {
    if (kind != buildings && kind != decorations) return false;
    return findPosition(kind == decorations, int(uid), cell);
}

StarBaseEditor::BuildGroup StarBaseEditor::getBuildGroup(int type) {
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
        return Buildings;
    }
}

const StarBaseEditor::BuildInfo* StarBaseEditor::getBuildInfo(int group, int index) const {
    if (!validGroup(group)) return nullptr;
    const auto& list = mGroups[group];
    if (!KIV_REPORT_MSG(index >= 0 && uint32_t(index) < list.size(), "index < mNumElems")) return nullptr;
    return &list[uint32_t(index)];
}

int StarBaseEditor::getGroupSize(int group) const {
    return validGroup(group) ? int(mGroups[group].size()) : 0;
}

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
    return int(mBuildingPositions.size()) == getCount(false) &&
           int(mDecorationPositions.size()) == getCount(true);
}

void StarBaseEditor::setPosition(bool isDecor, int uid, const math::Vec2& cell) {
    Placements& list = positions(isDecor);
    if (!KIV_REPORT_MSG(list.canAdd(), "canAdd()")) return;
    const auto whole = [](float v) {
        return std::isfinite(v) ? int32_t(std::trunc(std::fmax(std::fmin(v, 1e9f), -1e9f))) : 0;
    };
    list.add({uid, whole(cell.x), whole(cell.y)});
}

void StarBaseEditor::clearPositions() {
    mBuildingPositions.clear();
    mDecorationPositions.clear();
}

int StarBaseEditor::findIndex(bool isDecor, int uid) const {
    const Placements& list = positions(isDecor);
    for (uint32_t i = 0; i < list.size(); ++i)
        if (list[i].uid == uid) return int(i);
    return -1;
}

bool StarBaseEditor::findPosition(bool isDecor, int uid, math::Vec2* cell) const {
    const int index = findIndex(isDecor, uid);
    if (index < 0) return false;
    const Placement& placement = positions(isDecor)[uint32_t(index)];
    if (cell) *cell = math::Vec2(float(placement.x), float(placement.y));
    return true;
}

void StarBaseEditor::removePosition(bool isDecor, int uid) {
    const int index = findIndex(isDecor, uid);
    if (index >= 0) positions(isDecor).remove(uint32_t(index), false);
}

void StarBaseEditor::resetPositions() {
    if (!mRecords) return;
    const auto reset = [this](bool isDecor, int uid, int64_t x, int64_t y) {
        const int index = findIndex(isDecor, uid);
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
