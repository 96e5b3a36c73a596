/*
 * Creates garbage pieces, runs their removal and answers questions about their kinds. The
 * factories fill a new object from a record, or from defaults, and hand it to place(), which
 * registers it with the base or ends it. A timed removal goes from startRemove() through the
 * process held in mRemoveProcess to onRemoveProcessFinished() and finishRemove(), which pays the
 * reward; removeInstantly() and removeSilently() pay none. Calls into the base may run handlers
 * that end this very object, so a Watch is tested before members are used again.
 */
#include "sources/gameapi/logic/garbage/garbage.h"

#include "native/lua/binding.h"
#include "native/common/config.h"
#include "native/core/assert.h"
#include "native/core/log.h"
#include "native/core/object_handles.h"
#include "proto/garbage.pb.h"
#include "proto/phantom_objects.pb.h"
#include "sources/gameapi/logic/buildings/building.h"
#include "sources/gameapi/logic/events/game_api_event_handler.h"
#include "sources/gameapi/logic/processes/remove_garbage_process.h"
#include "sources/gameapi/logic/resources/resources.h"
#include "sources/gameapi/logic/starbase/star_base.h"
#include "sources/gameapi/protocol/protocol.h"
#include "sources/gameapi/protocol/rules/config_time.h"

#include <algorithm>
#include <cmath>

namespace gameAPI {

namespace {

// Record coordinates are shifted by two cells on both axes: (0, 5) becomes (2, 7). The sum is made
// in 64 bits because INT32_MAX + 2 would overflow an int32_t.
math::Vec2 cellOf(int32_t x, int32_t y) {
    return math::Vec2(float(int64_t(x) + 2), float(int64_t(y) + 2));
}

bool validGarbageType(int type) {
    return KIV_REPORT_MSG(type >= 0 && type < Garbage::numGarbageTypes, "type < numGarbageTypes");
}

plist::Elem kindConfig(int type) {
    const plist::Elem attr =
        config::get(config::getIndexByName("garbage")).getElement(garbage::garbageTypeName(type));
    KIV_REPORT(attr.isValid());
    return attr;
}

// Relies on the phantom kinds filling the end of the enumeration, from gtPhantomArmy up to the
// count.
bool isPhantom(int type) {
    return type >= garbage::gtPhantomArmy && type < Garbage::numGarbageTypes;
}

} // namespace

Garbage::Garbage(uint32_t uid, int type, StarBase* starBase, const math::Vec2& cell)
    : BaseObjectUID(uid, starBase), mType(type), mCell(cell) {
    luaKiv::attachObject(this);
}

void Garbage::onEnd() {
    // The member is cleared before the process is destroyed, so code reached from that teardown
    // finds no removal in progress.
    Process* process = mRemoveProcess;
    mRemoveProcess = nullptr;
    Process::destroy(process);
    // Only place() sets mRegistered, so a piece the base refused is not taken out of a list it
    // never entered.
    if (mRegistered && mStarBase) mStarBase->removeGarbage(this);
    mRegistered = false;
    BaseObjectUID::onEnd();
}

// On refusal the piece is already destroyed when null comes back, so a caller must go by the
// result and not by the pointer it passed in.
Garbage* Garbage::place(Garbage* garbage) {
    StarBase* starBase = garbage->getStarBase();
    if (!starBase || !starBase->addGarbage(garbage)) {
        KIV_LOG_ERROR("Garbage uid=%u is not registered\n", garbage->getUID());
        destroy(garbage);
        return nullptr;
    }
    garbage->mRegistered = true;
    return garbage;
}

Garbage* Garbage::create(const game_logic::garbage::Garbage& record, StarBase* starBase) {
    if (!KIV_REPORT_MSG(starBase, "starBase && info")) return nullptr;
    const int type = typeFromProto(record.type());
    // One upper bound is enough: typeFromProto() turns wire values of zero or less into
    // numGarbageTypes.
    if (type >= numGarbageTypes) return nullptr;
    const bool own = starBase->getMode() == StarBase::modeOwn;
    Garbage* garbage =
        new Garbage(record.uid(), type, starBase, cellOf(record.position().x(), record.position().y()));
    // Clamped before the cast to int: 3000000000 crystals become 2147483647 instead of a negative
    // number.
    garbage->mCrystals = int(std::min<uint32_t>(record.crystals(), INT32_MAX));
    // On a base that is not the player's own every piece counts as fallen, so setFallen() sends
    // nothing from there.
    garbage->mFallen = record.fallen() || !own;
    garbage->mSprite = int(std::min<uint32_t>(garbage::wrappedSprite(type, record.sprite()), INT32_MAX));
    garbage->mDecal = int(garbage::wrappedDecal(record.decal()));
    if (!place(garbage)) return nullptr;
    // Runs only after place() has accepted the piece. The result is ignored: a process that cannot
    // be loaded leaves the garbage standing with no removal.
    if (record.has_remove_process() && own) garbage->loadRemoveProcess(record.remove_process());
    return garbage;
}

Garbage* Garbage::createFromPhantom(const game_logic::phantom_objects::PhantomObject& record,
                                    StarBase* starBase) {
    if (!KIV_REPORT_MSG(starBase, "starBase && info")) return nullptr;
    garbage::GarbageType type;
    if (!garbage::phantomKindFromWire(record.type(), &type)) return nullptr;
    Garbage* garbage =
        new Garbage(record.uid(), type, starBase, cellOf(record.position().x(), record.position().y()));
    garbage->mSprite = 1;
    garbage->mDecal = 1;
    // Other phantom kinds keep the uid at -1; removeInstantly() reads it for this kind alone.
    if (type == garbage::gtPhantomDronPod)
        garbage->mPhantomDronePadDroneUID = int(std::min<uint32_t>(record.drone_uid(), INT32_MAX));
    return place(garbage);
}

Garbage* Garbage::createNew(int type, StarBase* starBase, const math::Vec2& cell) {
    if (!KIV_REPORT(starBase) || !validGarbageType(type)) return nullptr;
    return place(new Garbage(0, type, starBase, cell));
}

void Garbage::destroy(Garbage* garbage) {
    release(garbage);
}

// A cancelled process can still sit in mRemoveProcess while cancelRemove() is at work, so the
// pointer alone does not prove a removal.
bool Garbage::isRemoving() const {
    return mRemoveProcess && !mRemoveProcess->isCancelled();
}

bool Garbage::hasDrone() const {
    return isRemoving() && mRemoveProcess->hasDrone();
}

int Garbage::droneUID() const {
    return isRemoving() ? mRemoveProcess->getDroneUID() : -1;
}

float Garbage::getRemoveRemainedTime() const {
    if (!KIV_REPORT(mRemoveProcess)) return 0.0f;
    return mRemoveProcess->getRemainingTime();
}

// Gives the full duration of the kind, not what is left, yet still requires a process; without one
// it reports and returns 0.
float Garbage::getRemoveTime() const {
    if (!KIV_REPORT(mRemoveProcess)) return 0.0f;
    return float(getInfo_removeTime(mType));
}

bool Garbage::loadRemoveProcess(const game_logic::garbage::RemoveGarbageProcess& record) {
    Process* process = Process::create(Process::RemoveGarbage, mStarBase, this);
    if (!process) return false;
    // The type is checked before the downcast, and the member is set only once load() succeeds, so
    // a half-loaded process never shows as a removal.
    if (process->getType() != Process::RemoveGarbage ||
        !static_cast<RemoveGarbageProcess*>(process)->load(&record)) {
        Process::destroy(process);
        return false;
    }
    mRemoveProcess = process;
    return true;
}

bool Garbage::canRemove() const {
    if (isRemoving() || !mStarBase) return false;
    const int resource = getInfo_removeCostResource(mType);
    const int cost = getInfo_removeCost(mType);
    // A kind with no resource name gets numResourceTypes and counts as holding 0, so it can be
    // removed only when its cost is 0 too.
    const int held = resource < resources::numResourceTypes ? mStarBase->getResource(resource) : 0;
    return held >= cost && mStarBase->getDrones()->hasFreeDrone(false);
}

bool Garbage::startRemove() {
    if (!KIV_REPORT_MSG(canRemove(), "can")) return false;
    if (!mStarBase->getDrones()->hasFreeDrone(false)) return false;
    // The drones' and the resources' handlers may release the base or remove the garbage.
    const Watch watch(this);
    Process* process = mStarBase->createProcess(Process::RemoveGarbage, this);
    // A removal the drones' handler started (and charged for) meanwhile keeps its process.
    if (!watch.holds() || isRemoving()) {
        Process::destroy(process);
        // True here means that a removal is running, even though it is not the one this call made.
        return watch.holds() && isRemoving();
    }
    if (!KIV_REPORT_MSG(process, "mRemoveProcess")) return false;
    // Taken before the payment: a garbage the payment's handler removes takes its process along.
    mRemoveProcess = process;
    const int cost = getInfo_removeCost(mType);
    if (cost > 0 && !mStarBase->spendResource(getInfo_removeCostResource(mType), cost)) {
        // If the handler ended the piece, onEnd() has destroyed the process with it; destroying it
        // again here would be a second time.
        if (!watch.holds()) return false;
        mRemoveProcess = nullptr;
        Process::destroy(process);
        return false;
    }
    // The price has been paid, so the call succeeds, but the piece is gone and no start message
    // follows.
    if (!watch.holds()) return true;
    protocol::starBaseAction(protocol::sbaGarbageRemoveStart, {protocol::Param("objUID", int(getUID()))});
    return true;
}

bool Garbage::cancelRemove() {
    if (!KIV_REPORT(isRemoving())) return false;
    // The drones' handler may release the base, remove the garbage or start its removal again
    // (the new removal keeps its process).
    const Watch watch(this);
    Process* process = mRemoveProcess;
    // Sent first: a removal the drones' handler starts again reaches the server after the cancel.
    protocol::starBaseAction(protocol::sbaGarbageRemoveCancel, {protocol::Param("objUID", int(getUID()))});
    if (!process->cancel() || !watch.holds()) return false;
    // The comparison spares a new process that a handler may have put in the member during
    // cancel().
    if (mRemoveProcess == process) mRemoveProcess = nullptr;
    // Multiplied in 64 bits, then divided with the fraction dropped: a price of 15 at 50 percent
    // returns 750 / 100 = 7. No member is read after the credit, whose handler may end the piece.
    const int refund =
        int(int64_t(getInfo_removeCost(mType)) * resources::getCancelResourceRestorePercent() / 100);
    if (refund > 0) mStarBase->creditResource(getInfo_removeCostResource(mType), refund);
    return true;
}

void Garbage::announceRemoval() {
    // Scripts lose the garbage before their handler hears of it: a handler that reaches it again
    // finds it gone instead of deleting it a second time.
    luaKiv::endObject(this);
    if (GameAPIEventHandler* handler = mStarBase ? mStarBase->getEventHandler() : nullptr)
        handler->onGarbageRemoved(this);
}

void Garbage::removeInstantly() {
    if (mType == garbage::gtPhantomDronPod && mStarBase)
        mStarBase->getDrones()->queueAdditionalDroneRemoval(mPhantomDronePadDroneUID);
    // Sent while the piece still exists, since removeSilently() may end it and the message needs
    // its uid.
    protocol::starBaseAction(isPhantom(mType) ? protocol::sbaRemovePhantomObject
                                              : protocol::sbaGarbageRemoveForce,
                             {protocol::Param("objUID", int(getUID()))});
    removeSilently();
}

void Garbage::removeSilently() {
    // The handler may release the base or remove the garbage: it is freed after this.
    const Watch watch(this);
    announceRemoval();
    if (watch.holds()) destroy(this);
}

// The flag goes one way: a second call returns false and sends no message.
bool Garbage::setFallen() {
    if (mFallen) return false;
    mFallen = true;
    protocol::starBaseAction(protocol::sbaGarbageMarkFalled, {protocol::Param("objUID", int(getUID()))});
    return true;
}

bool Garbage::dev_setPosition(const math::Vec2& cell) {
    // NaN compares unequal to everything, so it would otherwise pass the next test as a move.
    if (!std::isfinite(cell.x) || !std::isfinite(cell.y)) return false;
    // Only whole cells count: 4.2 to 4.9 is no move and leaves the position as it was, 4.9 to 5.1
    // is one.
    if (std::trunc(cell.x) == std::trunc(mCell.x) && std::trunc(cell.y) == std::trunc(mCell.y)) return false;
    if (!KIV_REPORT_MSG(mStarBase && mStarBase->isDeveloper(),
                        "getStarBase() && getStarBase()->isDeveloper()"))
        return false;
    mCell = cell;
    protocol::starBaseDeveloperAction(protocol::sbdaGarbageSetPosition,
                                      {protocol::Param("objUID", int(getUID())),
                                       protocol::Param("x", Building::toServerCoordinate(cell.x)),
                                       protocol::Param("y", Building::toServerCoordinate(cell.y))});
    return true;
}

bool Garbage::onRemoveProcessFinished(Process* removeGarbageProcess) {
    if (!KIV_REPORT_MSG(removeGarbageProcess && mRemoveProcess == removeGarbageProcess,
                        "removeGarbageProcess && mRemoveProcess == removeGarbageProcess"))
        return false;
    // Let go without being destroyed, so the onEnd() that finishRemove() leads to does not destroy
    // the process passed in.
    mRemoveProcess = nullptr;
    return finishRemove();
}

// Returns true even when a handler ended the piece halfway, and false only without a base.
// Experience comes after the last Watch test and is therefore skipped in that case.
bool Garbage::finishRemove() {
    StarBase* starBase = mStarBase;
    if (!starBase) return false;
    // The crystals' handler may remove the garbage (its own removal is then told) or release the
    // base: this removal stops there.
    const Watch watch(this);
    if (mCrystals > 0) starBase->creditCrystals(mCrystals, "garbage removed");
    if (!watch.holds()) return true;
    announceRemoval();
    if (!watch.holds()) return true;
    starBase->addExpForTime(getInfo_removeTime(mType));
    destroy(this);
    return true;
}

const char* Garbage::getTypeName(int type) {
    if (!validGarbageType(type)) return "";
    return garbage::garbageTypeName(type);
}

// An unknown name is reported and gives numGarbageTypes, which callers must test for before using
// the result as a kind.
int Garbage::getTypeByName(const char* name) {
    garbage::GarbageType type;
    if (garbage::garbageTypeByName(name, &type)) return type;
    KIV_REPORT_MSG(false, "!\"Unknown garbage type name!\"");
    return numGarbageTypes;
}

int Garbage::typeToProto(int type) {
    KIV_REPORT_MSG(type < numGarbageTypes, "garbageType < numGarbageTypes");
    return type + 1;
}

// Wire values are one above the types: wire 1 is type 0, and wire 0 gives numGarbageTypes. A value
// too high is reported but returned unchanged, so callers compare with >=.
int Garbage::typeFromProto(int wire) {
    const int type = wire - 1;
    KIV_REPORT_MSG(type < numGarbageTypes, "garbageType < numGarbageTypes");
    return type >= 0 ? type : numGarbageTypes;
}

int Garbage::getInfo_removeCost(int type) {
    return kindConfig(type).getElement("remove_cost").getInt(0);
}

int Garbage::getInfo_removeCostResource(int type) {
    const char* name = kindConfig(type).getElement("remove_cost_resource").getString("");
    if (!*name) return resources::numResourceTypes;
    return resources::getResourceTypeByName(name);
}

int Garbage::getInfo_removeTime(int type) {
    return game_tools::parseConfigTimeStr(kindConfig(type).getElement("remove_time").getString(""));
}

int Garbage::getInfo_rewardExp(int type) {
    return kindConfig(type).getElement("reward_exp").getInt(0);
}

} // namespace gameAPI

// The values scripts name as fields of Garbage.
namespace {
// Phantom kinds are not named here, yet numGarbageTypes counts them, so a script looping up to it
// meets them as well.
constexpr luaKiv::EnumEntry kGarbageScriptConstants[] = {
    {"Garbage", "gtAsteroid1", gameAPI::garbage::gtAsteroid1},
    {"Garbage", "gtAsteroid2", gameAPI::garbage::gtAsteroid2},
    {"Garbage", "gtSatellite1", gameAPI::garbage::gtSatellite1},
    {"Garbage", "gtSatellite2", gameAPI::garbage::gtSatellite2},
    {"Garbage", "gtSatellite3", gameAPI::garbage::gtSatellite3},
    {"Garbage", "gtShip1", gameAPI::garbage::gtShip1},
    {"Garbage", "gtShip2", gameAPI::garbage::gtShip2},
    {"Garbage", "gtShip3", gameAPI::garbage::gtShip3},
    {"Garbage", "gtTitanWagon", gameAPI::garbage::gtTitanWagon},
    {"Garbage", "gtRadioModule", gameAPI::garbage::gtRadioModule},
    {"Garbage", "gtOldTurret", gameAPI::garbage::gtOldTurret},
    {"Garbage", "gtOldPlasma", gameAPI::garbage::gtOldPlasma},
    {"Garbage", "gtOldTesla", gameAPI::garbage::gtOldTesla},
    {"Garbage", "gtOldGenerator", gameAPI::garbage::gtOldGenerator},
    {"Garbage", "numGarbageTypes", gameAPI::garbage::numGarbageTypes},
};
} // namespace
KIV_LUA_ENUMS(kGarbageScriptConstants);
