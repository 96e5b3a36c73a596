/*
 * Creates, moves and removes the decorations of a base and reports these changes to the server.
 * Decorations from a server record are only registered, while bought and tutorial ones are also
 * reported and then offered to the map through the event handler, which may refuse them. Sales and
 * tutorial removals go through leave, which ends the script object, sends the action, refunds and
 * finally destroys the decoration. Handlers can release the base or the decoration in the middle
 * of a call, so watches guard the steps that follow. Prices and limits come from the config by
 * type name.
 */
#include "sources/gameapi/logic/decoration/decoration.h"
#include "sources/gameapi/profile/profile.h"

#include "native/lua/binding.h"
#include "native/common/config.h"
#include "native/core/assert.h"
#include "native/core/log.h"
#include "native/core/object_handles.h"
#include "proto/decorations.pb.h"
#include "sources/gameapi/logic/buildings/building.h"
#include "sources/gameapi/logic/events/game_api_event_handler.h"
#include "sources/gameapi/logic/resources/resources.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/protocol/protocol.h"

#include <cmath>

namespace gameAPI {

namespace {

bool validDecorationType(int type) {
    return KIV_REPORT_MSG(type >= 0 && type < Decoration::numDecorationTypes, "type < numDecorationTypes");
}

// Compares whole cells: (3.2, 5.9) and (3.8, 5.1) are the same cell, since both truncate to (3,
// 5).
bool sameCell(const math::Vec2& a, const math::Vec2& b) {
    return std::trunc(a.x) == std::trunc(b.x) && std::trunc(a.y) == std::trunc(b.y);
}

// Keeps NaN and infinity out of stored positions and out of the conversion to server coordinates.
bool finiteCell(const math::Vec2& cell) {
    return std::isfinite(cell.x) && std::isfinite(cell.y);
}

// The share of a decoration's price its sale gives back.
int saleShare(int type) {
    // Held in 64 bits so that the product cannot overflow an int. Multiplying before dividing
    // keeps the precision, and the result is rounded down: a price of 25 at 50 percent gives 1250
    // / 100 = 12.
    const int64_t price = Decoration::getInfo_costCrystalsCount(type);
    return int(price * resources::getCancelResourceRestorePercent() / 100);
}

} // namespace

Decoration::Decoration(uint32_t uid, int type, StarBase* starBase, const math::Vec2& cell)
    : BaseObjectUID(uid, starBase), mType(type), mCell(cell) {
    luaKiv::attachObject(this);
}

void Decoration::onEnd() {
    // mRegistered is set after the base accepted the decoration, so one that was refused is not
    // removed from a list it never joined.
    if (mRegistered && mStarBase) mStarBase->removeDecoration(this);
    mRegistered = false;
    BaseObjectUID::onEnd();
}

// Common step of all ways to make a decoration: construct it and register it with the base. It
// neither charges, sends nor calls the map, which is left to the callers. Null means that nothing
// remains to clean up.
Decoration* Decoration::place(int type, uint32_t uid, StarBase* starBase, const math::Vec2& cell) {
    if (!KIV_REPORT(starBase) || !validDecorationType(type)) return nullptr;
    Decoration* decoration = new Decoration(uid, type, starBase, cell);
    if (!starBase->addDecoration(decoration)) {
        KIV_LOG_ERROR("Decoration uid=%u is not registered\n", decoration->getUID());
        destroy(decoration);
        return nullptr;
    }
    decoration->mRegistered = true;
    return decoration;
}

// Asks the handler to make the map object. Without a handler nobody can refuse, so the decoration
// counts as accepted.
bool Decoration::establish(Decoration* decoration) {
    GameAPIEventHandler* handler = decoration->getStarBase()->getEventHandler();
    return !handler || handler->onDecorationCreated(decoration);
}

Decoration* Decoration::create(const game_logic::decorations::Decoration& record, StarBase* starBase) {
    if (!KIV_REPORT_MSG(starBase, "starBase && info")) return nullptr;
    const int type = typeFromProto(record.type());
    // Catches both an unset wire type, which typeFromProto turns into numDecorationTypes, and a
    // type beyond the known range.
    if (type >= numDecorationTypes) return nullptr;
    // The stored position is shifted by 2 on both axes, so a record at (10, 7) is placed at (12, 7
    // + 2 = 9). Widening to 64 bits first keeps the addition from overflowing on extreme values.
    const math::Vec2 cell(float(int64_t(record.position().x()) + 2),
                          float(int64_t(record.position().y()) + 2));
    return place(type, record.uid(), starBase, cell);
}

// Sends a new decoration with its type and cell. The type goes out in wire numbering, one higher
// than the local value.
void Decoration::sendPlacement(int action) const {
    protocol::starBaseAction(action, {protocol::Param("objUID", int(getUID())),
                                      protocol::Param("decoration_type", typeToProto(mType)),
                                      protocol::Param("x", Building::toServerCoordinate(mCell.x)),
                                      protocol::Param("y", Building::toServerCoordinate(mCell.y))});
}

// Checks first, then payment, registration, report and map object, in that order. Null means that
// no decoration was left standing, though a refusal by the map may have cost part of the price.
Decoration* Decoration::buy(int type, StarBase* starBase, const math::Vec2& cell) {
    if (!KIV_REPORT(starBase) || !validDecorationType(type) || !finiteCell(cell)) return nullptr;
    // The limit is strict: with a maximum of 3, a third decoration may be bought while 2 stand,
    // and a fourth is refused.
    if (!KIV_REPORT_MSG(starBase->getDecorationsCount(type) <
                            getInfo_maxCount(type, starBase->getHeadquartersLevel()),
                        "!\"Can't buy decoration! Limit reached!\""))
        return nullptr;
    const int price = getInfo_costCrystalsCount(type);
    if (!KIV_REPORT_MSG(starBase->hasEnoughCrystals(price),
                        "!\"Can't buy decoration! Not enough crystals!\""))
        return nullptr;
    // Paid, placed and reported before its map object is made: the map-object script may sell
    // it, and a sale reaches the server after its purchase and gives back a share of a price
    // that was taken. The payment's handler (outside a held call) may release the base.
    const BaseObject::Watch base(nullptr);
    // A price of 0 skips the payment altogether. A failed payment ends the purchase before
    // anything is created or sent.
    if (price != 0 && !starBase->spendCrystals(price, "Decor buy")) return nullptr;
    if (!base.holds()) return nullptr;
    Decoration* decoration = place(type, 0, starBase, cell);
    if (!decoration) {
        // The base did not accept the decoration and the server has heard nothing of it, so the
        // full price goes back, not just the sale share.
        if (price > 0) starBase->creditCrystals(price, "Decor buy");
        return nullptr;
    }
    decoration->sendPlacement(protocol::sbaDecorationBuy);
    // Refused by the map, the bought decoration goes back as a sale.
    return establishOrTakeBack(decoration, protocol::sbaDecorationSell, saleShare(type));
}

// Offers a reported decoration to the map and undoes it if it does not stay. The action and refund
// describe the undo: a sale with its share for a purchase, a plain removal with 0 for the
// tutorial. It returns the decoration only if the map accepted it and it is still alive.
Decoration* Decoration::establishOrTakeBack(Decoration* decoration, int action, int refund) {
    StarBase* starBase = decoration->getStarBase();
    // Base and uid are copied beforehand, because the decoration may have ended by the time they
    // are needed.
    const uint32_t uid = decoration->getUID();
    // The map's hook may release the base, or end, sell or remove the decoration. While the
    // watch lives an ended decoration is not freed: its own record says whether it left with an
    // action of its own.
    const BaseObject::Watch base(nullptr);
    const Watch watch(decoration);
    // Acceptance alone is not enough: the hook may return true after the decoration was ended, and
    // returning it then would give the caller a dead object.
    if (establish(decoration) && watch.holds()) return decoration;
    // One its script sold or removed, or a released base, has nothing more to undo.
    if (watch.holds()) {
        // Still alive but refused, so the regular way out is used, including the script object and
        // the sold event.
        decoration->leave(action, refund);
    } else if (base.holds() && !decoration->mLeft) {
        // The decoration ended without sending an action of its own, so the server still counts it
        // as placed. The undo is sent with the saved uid, and the refund is paid directly.
        protocol::starBaseAction(action, {protocol::Param("objUID", int(uid))});
        if (refund > 0) starBase->creditCrystals(refund, "Decor sell");
    }
    return nullptr;
}

// Places a decoration for the tutorial without checking the limit or the price, and takes no
// payment. An undo therefore refunds nothing.
Decoration* Decoration::tutor_create(int type, StarBase* starBase, const math::Vec2& cell) {
    if (!KIV_REPORT(starBase) || !validDecorationType(type) || !finiteCell(cell)) return nullptr;
    Decoration* decoration = place(type, 0, starBase, cell);
    if (!decoration) return nullptr;
    // Reported before its map object is made: a removal by the map-object script reaches the
    // server after the placement it takes back. Refused by the map, it is removed again.
    decoration->sendPlacement(protocol::sbaDecorationSet);
    return establishOrTakeBack(decoration, protocol::sbaDecorationRemove, 0);
}

void Decoration::destroy(Decoration* decoration) {
    release(decoration);
}

bool Decoration::setPosition(const math::Vec2& cell) {
    // A move inside the same cell changes nothing and sends nothing: from x 4.1 to 4.9 the old
    // position is kept and the result is false.
    if (!finiteCell(cell) || sameCell(cell, mCell)) return false;
    mCell = cell;
    const protocol::Param params[] = {protocol::Param("objUID", int(getUID())),
                                      protocol::Param("x", Building::toServerCoordinate(cell.x)),
                                      protocol::Param("y", Building::toServerCoordinate(cell.y))};
    // The editor has its own action for moving a decoration; the parameters are the same in both
    // cases.
    if (mStarBase && mStarBase->getMode() == StarBase::modeEditor)
        protocol::starBaseEditorAction(protocol::sbeaDecorationSetPosition, params, 3);
    else
        protocol::starBaseAction(protocol::sbaDecorationSetPosition, params, 3);
    return true;
}

bool Decoration::dev_setPosition(const math::Vec2& cell) {
    // Tested before the developer check, so a move that changes nothing returns false without a
    // report.
    if (!finiteCell(cell) || sameCell(cell, mCell)) return false;
    if (!KIV_REPORT_MSG(mStarBase && mStarBase->isDeveloper(),
                        "getStarBase() && getStarBase()->isDeveloper()"))
        return false;
    mCell = cell;
    protocol::starBaseDeveloperAction(protocol::sbdaDecorationSetPosition,
                                      {protocol::Param("objUID", int(getUID())),
                                       protocol::Param("x", Building::toServerCoordinate(cell.x)),
                                       protocol::Param("y", Building::toServerCoordinate(cell.y))});
    return true;
}

// Common exit for sales and removals. The decoration is destroyed at the end or may already be
// gone through a handler, so callers must not touch its members after this returns.
void Decoration::leave(int action, int refund) {
    // Scripts lose the decoration before their handler hears of it: a handler that reaches it
    // again finds it gone instead of deleting it a second time.
    luaKiv::endObject(this);
    // Records that an action for this departure is being sent. establishOrTakeBack reads the mark,
    // so a decoration that its script sold during placement is not taken back and refunded a
    // second time.
    mLeft = true;
    protocol::starBaseAction(action, {protocol::Param("objUID", int(getUID()))});
    // Either handler may release the base; a released base takes its decorations with it.
    const Watch watch(this);
    if (refund > 0 && mStarBase) mStarBase->creditCrystals(refund, "Decor sell");
    // A failed watch means that this object has ended, so neither mStarBase may be read nor
    // destroy called.
    if (!watch.holds()) return;
    if (GameAPIEventHandler* handler = mStarBase ? mStarBase->getEventHandler() : nullptr)
        handler->onDecorationSold(this);
    if (!watch.holds()) return;
    destroy(this);
}

// The refund is computed before leave starts, while mType is certain to be readable.
bool Decoration::sell() {
    if (!KIV_REPORT_MSG(canSell(), "can")) return false;
    leave(protocol::sbaDecorationSell, saleShare(mType));
    return true;
}

// Tutorial removal: no canSell check and no refund, and the server is told of a removal instead of
// a sale.
bool Decoration::tutor_sell() {
    leave(protocol::sbaDecorationRemove, 0);
    return true;
}

const char* Decoration::getTypeName(int type) {
    if (!validDecorationType(type)) return "";
    return decorations::decorationTypeName(type);
}

int Decoration::getTypeByName(const char* name) {
    decorations::DecorationType type;
    if (decorations::decorationTypeByName(name, &type)) return type;
    KIV_REPORT_MSG(false, "!\"Unknown decoration type name!\"");
    // numDecorationTypes serves as the answer for an unknown name, and validDecorationType refuses
    // it if it is passed on.
    return numDecorationTypes;
}

int Decoration::getSizeByType(int type) {
    if (type >= decorations::dtFlagRus && type <= decorations::dtAncientIdol_5) return 2;
    if (type == decorations::dtAtomium || type == decorations::dtBones) return 6;
    if (type == decorations::dtOldSpaceship) return 8;
    KIV_REPORT_MSG(false, "false");
    return 0;
}

// Wire types start at 1 and local ones at 0: wire 1 gives 0, and wire 0 would give -1 and becomes
// numDecorationTypes. A type above the range is reported but returned unchanged, so callers have
// to compare with >= and not with ==.
int Decoration::typeFromProto(int wire) {
    const int type = wire - 1;
    KIV_REPORT_MSG(type < numDecorationTypes, "decorationType < numDecorationTypes");
    return type >= 0 ? type : numDecorationTypes;
}

int Decoration::typeToProto(int type) {
    KIV_REPORT_MSG(type < numDecorationTypes, "decorationType < numDecorationTypes");
    return type + 1;
}

// Looks the price up by type name in the decorations config. An entry without cost_crystals gives
// 0, which buy treats as free.
int Decoration::getInfo_costCrystalsCount(int type) {
    const plist::Elem attr = config::get(config::getIndexByName("decorations")).getElement(getTypeName(type));
    KIV_REPORT(attr.isValid());
    return attr.getElement("cost_crystals").getInt(0);
}

// The list is indexed by the headquarters level itself, so its element 0 is never read. A list of
// 4 elements covers levels 1 to 3; any other level is reported and gives 0, which lets nothing be
// bought.
int Decoration::getInfo_maxCount(int type, int headquartersLevel) {
    const plist::Elem limitElem =
        config::get(config::getIndexByName("decoration_limit")).getElement(getTypeName(type));
    const bool valid = limitElem.isValid() && headquartersLevel >= 1 &&
                       uint32_t(headquartersLevel) < limitElem.getNumElems();
    if (!KIV_REPORT_MSG(
            valid,
            "limitElem.isValid() && headquartersLevel < limitElem.getNumElems() && headquartersLevel >= 1"))
        return 0;
    return limitElem.getElementAt(uint32_t(headquartersLevel)).getInt(0);
}

} // namespace gameAPI

// The values scripts name as fields of Decoration.
namespace {
// numDecorationTypes is listed too, so scripts can recognize the result of getTypeByName for an
// unknown name.
constexpr luaKiv::EnumEntry kDecorationScriptConstants[] = {
    {"Decoration", "dtFlagRus", gameAPI::decorations::dtFlagRus},
    {"Decoration", "dtFlagUSA", gameAPI::decorations::dtFlagUSA},
    {"Decoration", "dtFlagAUS", gameAPI::decorations::dtFlagAUS},
    {"Decoration", "dtFlagGBR", gameAPI::decorations::dtFlagGBR},
    {"Decoration", "dtFlagDNK", gameAPI::decorations::dtFlagDNK},
    {"Decoration", "dtFlagDEU", gameAPI::decorations::dtFlagDEU},
    {"Decoration", "dtFlagJPN", gameAPI::decorations::dtFlagJPN},
    {"Decoration", "dtFlagFRA", gameAPI::decorations::dtFlagFRA},
    {"Decoration", "dtFlagMYS", gameAPI::decorations::dtFlagMYS},
    {"Decoration", "dtFlagIND", gameAPI::decorations::dtFlagIND},
    {"Decoration", "dtFlagKOR", gameAPI::decorations::dtFlagKOR},
    {"Decoration", "dtFlagBRA", gameAPI::decorations::dtFlagBRA},
    {"Decoration", "dtFlagIDN", gameAPI::decorations::dtFlagIDN},
    {"Decoration", "dtFlagUKR", gameAPI::decorations::dtFlagUKR},
    {"Decoration", "dtFlagBLR", gameAPI::decorations::dtFlagBLR},
    {"Decoration", "dtFlagVNM", gameAPI::decorations::dtFlagVNM},
    {"Decoration", "dtFlagCAN", gameAPI::decorations::dtFlagCAN},
    {"Decoration", "dtFlagKAZ", gameAPI::decorations::dtFlagKAZ},
    {"Decoration", "dtFlagSWE", gameAPI::decorations::dtFlagSWE},
    {"Decoration", "dtFlagSGP", gameAPI::decorations::dtFlagSGP},
    {"Decoration", "dtAtomium", gameAPI::decorations::dtAtomium},
    {"Decoration", "dtBones", gameAPI::decorations::dtBones},
    {"Decoration", "dtAncientIdol_1", gameAPI::decorations::dtAncientIdol_1},
    {"Decoration", "dtAncientIdol_2", gameAPI::decorations::dtAncientIdol_2},
    {"Decoration", "dtAncientIdol_3", gameAPI::decorations::dtAncientIdol_3},
    {"Decoration", "dtAncientIdol_4", gameAPI::decorations::dtAncientIdol_4},
    {"Decoration", "dtAncientIdol_5", gameAPI::decorations::dtAncientIdol_5},
    {"Decoration", "dtOldSpaceship", gameAPI::decorations::dtOldSpaceship},
    {"Decoration", "numDecorationTypes", gameAPI::decorations::numDecorationTypes},
};
} // namespace
KIV_LUA_ENUMS(kDecorationScriptConstants);
