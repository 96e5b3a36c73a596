// The editor's operations on a base in modeEditor: placing objects at free cells, taking
// placements back, restoring them from the records, and publishing the layout.
#include "native/core/assert.h"
#include "native/core/kept_records.h"
#include "native/core/log.h"
#include "native/network/gsprotocol/gsprotocol.h"
#include "proto/gs_protocol.pb.h"
#include "proto/profile_data.pb.h"
#include "sources/gameapi/logic/decoration/decoration.h"
#include "sources/gameapi/logic/events/game_api_event_handler.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/profile/profile.h"
#include "sources/gameapi/protocol/protocol.h"

#include <cmath>

namespace gameAPI {

namespace {

const char kPublishPath[] = "/proto_gs_api/star_base/editor/publish";

// Fits the map's query to the callback that the free cell search takes, hence the unused pointer.
// Without the query no cell counts as free, so placing fails instead of using an unchecked spot.
bool checkEstablish(const math::Vec2& cell, int size, void*) {
    const EditorMapQueries* queries = StarBaseEditor::getMapQueries();
    return queries && queries->checkEstablishHere && queries->checkEstablishHere(cell, size);
}

// Halved, truncated towards zero and doubled: an even cell.
float evenCell(float coordinate) {
    // 7.9 gives 6 and -3 gives -2. NaN and infinity give 0.
    return std::isfinite(coordinate) ? 2.0f * std::trunc(coordinate / 2.0f) : 0.0f;
}

// Undoes the shift of StarBase::toServerCell: server cell 5 is 7 here, and 7 goes back out as 5.
// The sum is made in 64 bits before it becomes a float.
math::Vec2 cellFromServer(int64_t x, int64_t y) {
    return math::Vec2(float(x + 2), float(y + 2));
}

} // namespace

// Reports a base that is not in modeEditor and leaves the method with the fallback. An empty
// fallback makes a plain return for the void methods. The semicolon is written where the macro is
// used.
#define KIV_EDITOR_MODE_OR(fallback)                                                                         \
    if (!KIV_REPORT(mMode == modeEditor)) return fallback

Decoration* StarBase::findDecorationByUID(int uid) {
    for (Decoration* decoration : mDecorations)
        if (int(decoration->getUID()) == uid) return decoration;
    return nullptr;
}

math::Vec2 StarBase::editorStartCell() const {
    const EditorMapQueries* queries = StarBaseEditor::getMapQueries();
    if (!queries) return math::Vec2(0, 0);
    // In prebuilder mode the map names the cell, which is returned unrounded, after a report if a
    // coordinate is -1. Otherwise the search starts at the screen centre, moved to an even cell.
    if (queries->isPrebuilderMode && queries->isPrebuilderMode() && queries->getBuildingCell) {
        const math::Vec2 cell = queries->getBuildingCell();
        KIV_REPORT_MSG(cell.x != -1, "game::editorGetBuildingCell().x != -1");
        KIV_REPORT_MSG(cell.y != -1, "game::editorGetBuildingCell().y != -1");
        return cell;
    }
    const math::Vec2 centre =
        queries->getScreenCentreCell ? queries->getScreenCentreCell() : math::Vec2(0, 0);
    return math::Vec2(evenCell(centre.x), evenCell(centre.y));
}

bool StarBase::findFreeCell(int size, const math::Vec2& start, math::Vec2* cell) const {
    return StarBaseEditor::findFreeCell(size, start, &checkEstablish, nullptr, cell);
}

// Finds the layout's record by uid, looks for a free cell, makes the object, shows it on the map,
// then stores the placement and reports it. The placement comes last, so an earlier failure leaves
// the editor's lists as they were.
bool StarBase::editorBuild(bool isDecor, int uid) {
    KIV_EDITOR_MODE_OR(false);
    const math::Vec2 start = editorStartCell();
    const int count = mEditor.getCount(isDecor);
    int index = 0;
    for (; index < count; ++index) {
        const uint32_t recordUid =
            isDecor ? mEditor.getDecoration(index)->uid() : mEditor.getBuild(index)->uid();
        if (int(recordUid) == uid) break;
    }
    if (!KIV_REPORT_MSG(index < count, "false")) return false;
    // The uid names one object on the map: a second one is not placed.
    if (getBuildingByUID(uid) || findDecorationByUID(uid)) {
        KIV_LOG_ERROR("StarBase::editorBuild: uid %d is already on the map\n", uid);
        return false;
    }
    // The size is taken from the record's type, so the cell is found before an object exists and a
    // full map leaves nothing to undo.
    const int size =
        isDecor ? Decoration::getSizeByType(Decoration::typeFromProto(mEditor.getDecoration(index)->type()))
                : Building::getSizeByType(Building::typeFromProto(mEditor.getBuild(index)->type()));
    math::Vec2 cell;
    if (!KIV_REPORT_MSG(findFreeCell(size, start, &cell), "false")) return false;
    BaseObjectUID* object = nullptr;
    if (isDecor) {
        Decoration* decoration = Decoration::create(*mEditor.getDecoration(index), this);
        if (!KIV_REPORT_MSG(decoration, "decoration")) return false;
        decoration->setCellPosition(cell);
        object = decoration;
    } else {
        Building* building = Building::create(*mEditor.getBuild(index), this);
        if (!KIV_REPORT_MSG(building, "building")) return false;
        building->setCellPosition(cell);
        object = building;
    }
    // The placement is the layout's, kept and reported also for an object the map could not
    // show (the object is gone; the next scene of the layout makes it). A map object's script
    // may release the base: no placement, no action.
    const profile::BaseWatch watch;
    GameAPIEventHandler::establishMapObject(object, isDecor);
    // Once the base is released mEditor is gone with it, so this test has to stay ahead of the
    // member access below.
    if (!watch.holds()) return false;
    // Built again after the map refused it, the uid's placement moves.
    mEditor.placeAt(isDecor, uid, cell);
    // Uses uid and cell and not object, which may no longer exist. Unlike editorRemove, this
    // method does not call sendActions itself.
    protocol::starBaseEditorAction(
        isDecor ? protocol::sbeaDecorationSetPosition : protocol::sbeaBuildingSetPosition,
        {{"objUID", uid}, {"x", toServerCell(cell.x)}, {"y", toServerCell(cell.y)}});
    return true;
}

// Null can mean that there is no such entry or that it already has a placement, so a caller
// stepping through a group should skip a null and not stop at it.
const StarBaseEditor::BuildInfo* StarBase::editorGetGroupBuilding(int group, int index) {
    KIV_EDITOR_MODE_OR(nullptr);
    const StarBaseEditor::BuildInfo* info = mEditor.getBuildInfo(group, index);
    if (!info) return nullptr;
    return mEditor.findPosition(group == StarBaseEditor::Decorations, info->uid, nullptr) ? nullptr : info;
}

int StarBase::editorGetGroupSize(int group) {
    KIV_EDITOR_MODE_OR(0);
    return mEditor.getGroupSize(group);
}

math::Vec2 StarBase::editorGetPosition(bool isDecor, int uid) {
    KIV_EDITOR_MODE_OR(math::Vec2(0, 0));
    math::Vec2 cell(0, 0);
    // A missing placement is reported and gives (0, 0), so the result alone does not tell it from
    // an object placed there.
    if (!KIV_REPORT_MSG(mEditor.findPosition(isDecor, uid, &cell), "false")) return math::Vec2(0, 0);
    return cell;
}

void StarBase::editorPublish() {
    KIV_EDITOR_MODE_OR();
    if (!mEditor.isAllInstalled()) return;
    // Pending edits are sent ahead of the publish request. The request carries an empty KeyValues
    // and no layout, so the placements have to reach the server through the actions.
    protocol::sendActions(false);
    gs_protocol::KeyValues none;
    GSProtocol::Request* handle = GSProtocol::makeRequest(kPublishPath, &none, profile::getGameAPIQueue());
    if (!KIV_REPORT(handle != 0)) KIV_LOG_ERROR("editorPublish() request \"%s\" failed.\n", kPublishPath);
}

// Takes back the placement; destroying the object is the part of editorBuildingRemove and
// editorDecorationRemove. While the object is still on the base, editorBuild refuses its uid.
void StarBase::editorRemove(bool isDecor, int uid) {
    KIV_EDITOR_MODE_OR();
    mEditor.removePosition(isDecor, uid);
    protocol::starBaseEditorAction(isDecor ? protocol::sbeaDecorationRemovePosition
                                           : protocol::sbeaBuildingRemovePosition,
                                   {{"objUID", uid}});
    protocol::sendActions(true);
}

void StarBase::editorRemoveAll() {
    KIV_EDITOR_MODE_OR();
    // This drops the headquarters' placement too. It is put back below from the building's current
    // position, because editorReset skips the headquarters and would not restore it.
    mEditor.clearPositions();
    // Without a headquarters only the lists are emptied.
    if (Building* hq = getBuildingOfTypeOrNull(Building::btHeadquarters))
        mEditor.setPosition(false, int(hq->getUID()), hq->getPosition());
    protocol::starBaseEditorAction(protocol::sbeaRemoveAllPositions, {});
    protocol::sendActions(true);
}

void StarBase::editorReset() {
    KIV_EDITOR_MODE_OR();
    mDrones.clearDrones();
    constexpr int kHeadquartersWire = 1;
    // Objects already on the base stay as they are: only missing ones are made. A placement is
    // added where the uid has none, unless no object could be made of the record; one whose map
    // object failed keeps its placement. A map object's script may release the base: the reset
    // stops there.
    const profile::BaseWatch watch;
    RefusedRecords refused; // records no building was made of, reported once
    uint32_t firstRefused = 0;
    for (int i = 0; i < mEditor.getCount(false); ++i) {
        const auto& record = *mEditor.getBuild(i);
        if (record.type() == kHeadquartersWire) continue;
        const math::Vec2 cell = cellFromServer(record.position().x(), record.position().y());
        if (!getBuildingByUID(int(record.uid()))) {
            Building* building = Building::create(record, this);
            if (!building) {
                if (refused.refuse()) firstRefused = record.uid();
                // Skips the placement as well, so a uid with no object does not count as placed.
                continue;
            }
            building->setCellPosition(cell);
            GameAPIEventHandler::establishMapObject(building, false);
            // The record is a reference into mEditor, so neither may be touched after a release.
            // Returning here also leaves the reset action unsent.
            if (!watch.holds()) return;
        }
        // A placement that already exists wins over the record's position, so an object moved in
        // the editor stays where it was put.
        if (!mEditor.findPosition(false, int(record.uid()), nullptr))
            mEditor.setPosition(false, int(record.uid()), cell);
    }
    if (!KIV_REPORT_MSG(!refused, "building"))
        KIV_LOG_WARNING("StarBase::editorReset: %d building records are refused (the first uid %u)\n",
                        refused.count(), firstRefused);
    for (int i = 0; i < mEditor.getCount(true); ++i) {
        const auto& record = *mEditor.getDecoration(i);
        const math::Vec2 cell = cellFromServer(record.position().x(), record.position().y());
        if (!findDecorationByUID(int(record.uid()))) {
            Decoration* decoration = Decoration::create(record, this);
            // A decoration that cannot be made is passed over and not counted in refused, which
            // has been reported before this loop.
            if (!decoration) continue;
            decoration->setCellPosition(cell);
            GameAPIEventHandler::establishMapObject(decoration, true);
            if (!watch.holds()) return;
        }
        if (!mEditor.findPosition(true, int(record.uid()), nullptr))
            mEditor.setPosition(true, int(record.uid()), cell);
    }
    protocol::starBaseEditorAction(protocol::sbeaResetPositions, {});
    protocol::sendActions(true);
}

// Changes the editor's own data and sends no action, unlike editorReset.
void StarBase::editorResetPositions() {
    KIV_EDITOR_MODE_OR();
    mEditor.resetPositions();
}

// Destroys the object but does not itself touch its placement or send an action; editorRemove does
// both. Neither kind of headquarters can be removed this way.
bool StarBase::editorBuildingRemove(Building* building) {
    if (!KIV_REPORT_MSG(mMode == modeEditor && building, "mMode == modeEditor && building")) return false;
    const int type = building->getBuildingType();
    if (!KIV_REPORT_MSG(type != Building::btHeadquarters && type != Building::btSpaceHeadquarters,
                        "!\"Nobody can create or remove headquaters!\""))
        return false;
    Building::destroy(building);
    return true;
}

bool StarBase::editorDecorationRemove(Decoration* decoration) {
    if (!KIV_REPORT_MSG(mMode == modeEditor && decoration, "mMode == modeEditor && decoration")) return false;
    // As with buildings, taking back the placement is left to editorRemove.
    Decoration::destroy(decoration);
    return true;
}

#undef KIV_EDITOR_MODE_OR

} // namespace gameAPI
